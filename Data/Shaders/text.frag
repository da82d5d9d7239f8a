#version 430 core
// A glyph: the atlas holds one coverage value per pixel, used as the alpha of the colour.

in vec2 texCoord;
in vec4 color;
flat in float layer;

uniform sampler2DArray glyphAtlas;

out vec4 fragmentColor;

void main() {
    // Kept half a texel inside the cell: the atlas repeats, and filtering across the edge
    // would pull in the glyph's opposite side as a thin line.
    vec2 halfTexel = 0.5 / vec2(textureSize(glyphAtlas, 0).xy);
    vec2 inside = clamp(texCoord, halfTexel, 1.0 - halfTexel);
    float coverage = texture(glyphAtlas, vec3(inside, layer)).r;
    fragmentColor = vec4(color.rgb, color.a * coverage);
}
