#version 430 core
// A collision rectangle's outline, in red.

in vec2 texCoord;
in vec4 color;

out vec4 fragmentColor;

void main() {
    fragmentColor = vec4(1.0, 0.0, 0.0, 1.0);
}
