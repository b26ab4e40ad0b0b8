#version 330
// A rain layer masked by the front of the scene: where alpha_tex (the front
// surface) is opaque the rain shows, elsewhere it fades out; `invert` flips
// the mask, `invert_alpha_mask` uses its complement instead, and at `night`
// the rain is dimmed and tinted towards blue.
layout(std140) uniform PSBlock {
  float invert;
  float night;
  float invert_alpha_mask;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D alpha_tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 rain = texture(kvg_BaseTexture, v_uv) * v_colour;
  float mask = texture(alpha_tex, v_uv).a;
  if (invert_alpha_mask > 0.5) mask = 1.0 - mask;
  if (invert > 0.5) mask = 1.0 - mask;
  vec3 col = mix(rain.rgb, rain.rgb * vec3(0.55, 0.65, 0.9), clamp(night, 0.0, 1.0));
  o_colour = vec4(col, rain.a * mask);
}
