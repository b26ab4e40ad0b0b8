#version 330
// The text shaders' vertex stage. Each vertex is the corner of a glyph
// quad in the text vertex layout; the quad's centre is its corner moved by
// the signed half sizes, and the corner is rebuilt from the centre, so that
// what moves or scales a glyph works about its centre. The position's z is
// the packed reveal index, not a depth: every glyph lies at depth 0.
layout(std140) uniform VSBlock { mat4 kvg_Matrices[5]; };
// x, y: the corner; z: reveal index x 1000 + line on the page.
layout(location = 0) in vec3 in_Position;
// x: half the width, + at the left corners; y: the sprite word; z: effect flags.
layout(location = 1) in vec3 in_Normal;
layout(location = 2) in vec4 in_Colour;
layout(location = 3) in vec2 in_TextureCoord;
// x: the glyph scale; y: half the height, + at the top corners.
layout(location = 4) in vec2 in_Colour2;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  vec2 halfSize = vec2(in_Normal.x, in_Colour2.y);
  vec2 centre = in_Position.xy + halfSize;
  vec2 corner = centre - halfSize;
  gl_Position = vec4(corner, 0.0, 1.0) * kvg_Matrices[4];
  v_colour = in_Colour;
  v_uv = in_TextureCoord;
}
