#version 330
// The bright part of the frame, what the bloom spreads.
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 c = texture(kvg_BaseTexture, v_uv);
  float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  o_colour = vec4(c.rgb * smoothstep(0.7, 1.0, luma), 1.0) * v_colour;
}
