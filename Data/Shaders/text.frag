#version 430 core
// A glyph: the atlas holds one coverage value per pixel, used as the alpha of the colour.

in vec2 texCoord;
in vec4 color;
flat in float layer;

uniform sampler2DArray glyphAtlas;

out vec4 fragmentColor;

void main() {
    float coverage = texture(glyphAtlas, vec3(texCoord, layer)).r;
    fragmentColor = vec4(color.rgb, color.a * coverage);
}
