#version 330
// The tree bench: the upper texels of a sprite sway sideways with sin(time);
// the foot stays put and no lookup leaves the frame's own region (uvs[0]:
// left, top, right, bottom; uvs[1]: trim offsets and stored ratios). px_w and
// px_h are the sprite's size in pixels: the sway is two pixels at the top.
layout(std140) uniform PSBlock {
  float time;
  float px_w;
  float px_h;
  vec4 uvs[2];
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  float h = max(uvs[0].w - uvs[0].y, 1e-6);
  float up = 1.0 - clamp((v_uv.y - uvs[0].y) / h, 0.0, 1.0);
  float shift = sin(time * 0.05) * 2.0 * up * up * (uvs[0].z - uvs[0].x) / max(px_w, 1.0);
  vec2 uv = vec2(clamp(v_uv.x + shift, uvs[0].x, uvs[0].z), v_uv.y);
  o_colour = texture(kvg_BaseTexture, uv) * v_colour;
}
