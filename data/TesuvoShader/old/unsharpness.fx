// Unsharpness: a soft blur, half the pixel and an eighth of each of its four neighbours.
uniform vec4 OneTexelDiff;

vec4 technique_tesuvo(vec2 uv, vec4 color) {
    vec2 dx = vec2(OneTexelDiff.x, 0.0), dy = vec2(0.0, OneTexelDiff.y);
    vec3 around = tesuvo_picture(uv - dx).rgb + tesuvo_picture(uv + dx).rgb +
                  tesuvo_picture(uv - dy).rgb + tesuvo_picture(uv + dy).rgb;
    return vec4(color.rgb * 0.5 + around * 0.125, color.a);
}
