#version 430 core
// An untextured sprite: the vertex colour times the instance colour.

in vec2 texCoord;
in vec4 color;

out vec4 fragmentColor;

void main() {
    fragmentColor = color;
}
