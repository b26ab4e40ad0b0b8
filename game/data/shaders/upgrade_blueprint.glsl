#version 330
// The upgrade view's blueprint: a texel shows in the line colour (the vertex
// colour's rgb) where the car's alpha changes between it and a neighbour
// one texel ("pixelW", "pixelH") away; everywhere else stays clear.
layout(std140) uniform PSBlock {
  float pixelW;
  float pixelH;
};
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  float a = texture(kvg_BaseTexture, v_uv).a;
  float edge = 0.0;
  edge = max(edge, abs(a - texture(kvg_BaseTexture, v_uv + vec2(pixelW, 0.0)).a));
  edge = max(edge, abs(a - texture(kvg_BaseTexture, v_uv - vec2(pixelW, 0.0)).a));
  edge = max(edge, abs(a - texture(kvg_BaseTexture, v_uv + vec2(0.0, pixelH)).a));
  edge = max(edge, abs(a - texture(kvg_BaseTexture, v_uv - vec2(0.0, pixelH)).a));
  o_colour = vec4(v_colour.rgb, step(0.5, edge) * v_colour.a);
}
