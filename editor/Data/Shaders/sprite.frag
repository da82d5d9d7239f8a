#version 430 core
// A textured sprite tinted by its vertex colour.

in vec2 texCoord;
in vec4 color;

uniform sampler2D spriteTexture;

out vec4 fragmentColor;

void main() {
    fragmentColor = texture(spriteTexture, texCoord) * color;
}
