#version 330
// The traits list on the page: drawn as it is, with its top and bottom rows
// faded so that text scrolls softly in and out of view.
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 src = texture(kvg_BaseTexture, v_uv) * v_colour;
  float fade = smoothstep(0.0, 0.06, v_uv.y) * smoothstep(0.0, 0.06, 1.0 - v_uv.y);
  o_colour = vec4(src.rgb, src.a * fade);
}
