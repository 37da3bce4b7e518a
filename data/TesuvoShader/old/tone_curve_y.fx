// Tone curve (YIQ): the luminance looked up in the tone curve (its red channel), the colour
// (I and Q) kept.
#include "yiq.glsl"

uniform sampler2D ToneCurveTexture;

vec4 technique_tesuvo(vec2 uv, vec4 color) {
    vec3 yiq = rgbToYiq(color.rgb);
    int level = clamp(int(yiq.x * 255.0 + 0.5), 0, 255);
    yiq.x = texelFetch(ToneCurveTexture, ivec2(level, 0), 0).r;
    return vec4(yiqToRgb(yiq), color.a);
}
