#version 430 core
// A collision circle: the disc of its texture, filled in half-transparent green.

in vec2 texCoord;
in vec4 color;

uniform sampler2D spriteTexture;

out vec4 fragmentColor;

void main() {
    fragmentColor = vec4(0.0, 1.0, 0.0, 0.6 * texture(spriteTexture, texCoord).a);
}
