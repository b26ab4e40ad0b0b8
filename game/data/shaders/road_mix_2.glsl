#version 330
// Blends the drawn texture toward the second texture (tex) by mix_amount, only
// where tex has coverage (its alpha weighs the blend).
layout(std140) uniform PSBlock {
  float mix_amount;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 other = texture(tex, v_uv);
  o_colour = mix(texture(kvg_BaseTexture, v_uv), other, clamp(mix_amount, 0.0, 1.0) * other.a) * v_colour;
}
