#version 330
// The map's land. The drawn mask says which land lies where by colour: red
// forest, green desert, blue mountain (their sums blend where they meet);
// its alpha is the land's coverage. Forest takes forest_col, lightened and
// darkened by the forest texture surface; desert takes desert_col; mountain
// takes mountain_col shaded by the gradient (sampled by how strongly the
// pixel is mountain, so a mountain's rim is lighter than its heart) and by
// the mountain tile repeated every 32 pixels from the view's offset.
layout(std140) uniform PSBlock {
  vec2 offset;
  float pixelW;
  float pixelH;
  vec3 mountain_col;
  vec3 forest_col;
  vec3 desert_col;
};
uniform sampler2D kvg_BaseTexture;
uniform sampler2D forest;
uniform sampler2D mountain;
uniform sampler2D mountain_gradient;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  vec4 m = texture(kvg_BaseTexture, v_uv);
  float total = m.r + m.g + m.b;
  if (total <= 0.0 || m.a <= 0.0) discard;
  vec2 px = v_uv / vec2(pixelW, pixelH);
  float grain = luma(texture(forest, v_uv).rgb);
  float tile = luma(texture(mountain, fract((px - offset) / 32.0)).rgb);
  float ramp = luma(texture(mountain_gradient, vec2(clamp(m.b, 0.0, 1.0), 0.5)).rgb);
  vec3 land = forest_col * (0.85 + 0.15 * grain) * m.r + desert_col * m.g +
              mountain_col * (0.8 + 0.1 * ramp + 0.1 * tile) * m.b;
  o_colour = vec4(land / total, m.a * clamp(total, 0.0, 1.0)) * v_colour;
}
