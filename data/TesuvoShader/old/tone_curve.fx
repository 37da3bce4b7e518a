// Tone curve (RGB): each channel looked up in its own channel of the tone curve.
uniform sampler2D ToneCurveTexture;

float toneOf(float value, int channel) {
    int level = clamp(int(value * 255.0 + 0.5), 0, 255);
    return texelFetch(ToneCurveTexture, ivec2(level, 0), 0)[channel];
}

vec4 technique_tesuvo(vec2 uv, vec4 color) {
    return vec4(toneOf(color.r, 0), toneOf(color.g, 1), toneOf(color.b, 2), color.a);
}
