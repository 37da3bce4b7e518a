// Unsharpness: a soft blur, the pixel and its eight neighbours weighted 1-2-1 in each direction.
uniform vec4 OneTexelDiff;

vec4 technique_tesuvo(vec2 uv, vec4 color) {
    vec3 sum = vec3(0.0);
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            float weight = float((2 - abs(i)) * (2 - abs(j)));
            sum += weight * tesuvo_picture(uv + vec2(float(i) * OneTexelDiff.x,
                                                     float(j) * OneTexelDiff.y)).rgb;
        }
    return vec4(sum / 16.0, color.a);
}
