#version 330
// Blends the drawn texture toward the second texture (tex) by mix_amount (a layer with its blurred copy).
layout(std140) uniform PSBlock {
  float mix_amount;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  o_colour = mix(texture(kvg_BaseTexture, v_uv), texture(tex, v_uv), clamp(mix_amount, 0.0, 1.0)) * v_colour;
}
