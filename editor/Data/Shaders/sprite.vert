#version 430 core
// Places one instance of a mesh (the editor's 40-byte record, no colour): the vertex is
// scaled, turned and moved by the instance, then mapped to clip space as
// (world - cameraOffset) * worldScale; the mesh's texture coordinates are mapped into the
// instance's UV rectangle.

layout(location = 0) in vec2 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;
layout(location = 2) in vec4 vertexColor;
layout(location = 3) in vec3 instancePlacement;  // x, y, rotation (radians)
layout(location = 4) in vec4 instanceUvRect;     // u0, v0, u1, v1
layout(location = 5) in vec2 instanceScale;
layout(location = 6) in uint instanceRandom;

uniform vec2 worldScale;
uniform vec2 cameraOffset;
uniform float time;

out vec2 texCoord;
out vec4 color;

void main() {
    vec2 local = vertexPosition * instanceScale;
    float c = cos(instancePlacement.z);
    float s = sin(instancePlacement.z);
    vec2 world = vec2(c * local.x - s * local.y, s * local.x + c * local.y) + instancePlacement.xy;
    gl_Position = vec4((world - cameraOffset) * worldScale, 0.0, 1.0);
    texCoord = mix(instanceUvRect.xy, instanceUvRect.zw, vertexTexCoord);
    color = vertexColor;
}
