// The YIQ colour space (NTSC): luminance Y and the chrominance components I and Q.
vec3 rgbToYiq(vec3 rgb) {
    return vec3(dot(rgb, vec3(0.299, 0.587, 0.114)), dot(rgb, vec3(0.596, -0.274, -0.322)),
                dot(rgb, vec3(0.211, -0.523, 0.312)));
}

vec3 yiqToRgb(vec3 yiq) {
    return vec3(dot(yiq, vec3(1.0, 0.956, 0.621)), dot(yiq, vec3(1.0, -0.272, -0.647)),
                dot(yiq, vec3(1.0, -1.106, 1.703)));
}
