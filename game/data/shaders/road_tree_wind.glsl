#version 330
// Standing sprites (trees, houses) bending in the wind. With corner ids on,
// the vertex colour's low bits tell the quad's corners apart, so the blue
// channel runs 0 at the top edge to 1 at the bottom and the red channel 0
// to 1 left to right; the vertex alpha carries the sprite's height / 255.
// The top of a windy sprite sways sideways (wind 1) with a phase from its
// x (wind_x) and the wind time; its foot stays put. Lookups never leave the
// frame's own columns (uv_sides: its left and right u). The sprite's depth
// (extra_z, 0, 1000, 2000 ...) orders the sprites of overlapping strips. The
// output alpha is the texture's own: the vertex alpha was only a carrier.
layout(std140) uniform PSBlock {
  float time;
  float wind;
  float wind_strength;
  float wind_x;
  vec2 uv_sides;
  float extra_z;
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  float top = 1.0 - clamp(v_colour.b * 255.0 - 254.0, 0.0, 1.0);
  float height_px = max(v_colour.a * 255.0, 1.0);
  float sway_px = wind * wind_strength * sin(time * 0.03 + wind_x * 0.002) * 3.0 * top * top * (height_px / 100.0);
  float texel = 1.0 / float(textureSize(kvg_BaseTexture, 0).x);
  vec2 uv = v_uv - vec2(sway_px * texel, 0.0);
  if (uv.x < min(uv_sides.x, uv_sides.y) || uv.x > max(uv_sides.x, uv_sides.y)) discard;
  vec4 c = texture(kvg_BaseTexture, uv);
  if (c.a < 0.01) discard;
  gl_FragDepth = clamp(1.0 - extra_z / 100000.0, 0.0, 1.0);
  o_colour = vec4(c.rgb, c.a);
}
