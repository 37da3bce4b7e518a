// Grayscale: each pixel's luminance (0.299 red + 0.587 green + 0.114 blue) on all three channels.
vec4 technique_tesuvo(vec2 uv, vec4 color) {
    float y = dot(color.rgb, vec3(0.299, 0.587, 0.114));
    return vec4(vec3(y), color.a);
}
