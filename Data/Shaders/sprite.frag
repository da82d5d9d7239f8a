#version 430 core
// A textured sprite: the texture on unit 0 tinted by the vertex and instance colours.

in vec2 texCoord;
in vec4 color;

uniform sampler2D spriteTexture;

out vec4 fragmentColor;

void main() {
    fragmentColor = texture(spriteTexture, texCoord) * color;
}
