#version 430 core
// An untextured shape in its vertex colour (the collision outlines).

in vec2 texCoord;
in vec4 color;

out vec4 fragmentColor;

void main() {
    fragmentColor = color;
}
