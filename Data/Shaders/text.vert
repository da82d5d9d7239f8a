#version 430 core
// A glyph: placed like a sprite; the whole-number part of u0 is the glyph's layer in the
// font atlas (a 2D array texture), the fractions are its rectangle inside that layer.

layout(location = 0) in vec2 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;
layout(location = 2) in vec4 vertexColor;
layout(location = 3) in vec3 instancePlacement;
layout(location = 4) in vec4 instanceUvRect;
layout(location = 5) in vec2 instanceScale;
layout(location = 6) in uint instanceRandom;
layout(location = 7) in vec4 instanceColor;

uniform vec2 worldScale;
uniform vec2 cameraOffset;
uniform float time;

out vec2 texCoord;
out vec4 color;
flat out float layer;

void main() {
    vec2 local = vertexPosition * instanceScale;
    float c = cos(instancePlacement.z);
    float s = sin(instancePlacement.z);
    vec2 world = vec2(c * local.x - s * local.y, s * local.x + c * local.y) + instancePlacement.xy;
    gl_Position = vec4((world - cameraOffset) * worldScale, 0.0, 1.0);
    layer = floor(instanceUvRect.x);
    vec4 cell = instanceUvRect - vec4(layer, 0.0, layer, 0.0);
    texCoord = mix(cell.xy, cell.zw, vertexTexCoord);
    color = vertexColor * instanceColor;
}
