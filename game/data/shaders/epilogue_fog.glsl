#version 330
// The epilogue's 3D pass: the texture (times the vertex colour) fades toward
// fog_col with the distance from the eye, linearly from 2 to 64 units, as the
// fixed fog beside it does. The eye distance is the view depth, which the
// perspective projection leaves in 1 / gl_FragCoord.w. "tex" lays a faint
// grain over the walls. The eye position (px, py, pz) is kept for shaders that
// light by it.
layout(std140) uniform PSBlock {
  float px;
  float py;
  float pz;
  vec3 fog_col;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D tex;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 c = texture(kvg_BaseTexture, v_uv) * v_colour;
  float grain = texture(tex, v_uv).r;
  c.rgb *= mix(1.0, grain, 0.1);
  float dist = 1.0 / gl_FragCoord.w;
  float fog = clamp((dist - 2.0) / (64.0 - 2.0), 0.0, 1.0);
  o_colour = vec4(mix(c.rgb, fog_col, fog), c.a);
}
