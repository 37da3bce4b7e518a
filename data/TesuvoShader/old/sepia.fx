// Sepia: the luminance, tinted warm by a fixed in-phase component of the YIQ colour space
// (I = 0.1, Q = 0).
#include "yiq.glsl"

vec4 technique_tesuvo(vec2 uv, vec4 color) {
    float y = dot(color.rgb, vec3(0.299, 0.587, 0.114));
    return vec4(yiqToRgb(vec3(y, 0.1, 0.0)), color.a);
}
