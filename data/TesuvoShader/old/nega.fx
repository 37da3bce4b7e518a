// Nega: every channel turned over, alpha kept.
vec4 technique_tesuvo(vec2 uv, vec4 color) {
    return vec4(vec3(1.0) - color.rgb, color.a);
}
