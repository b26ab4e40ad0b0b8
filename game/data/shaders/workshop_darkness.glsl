#version 330
// The garage workshop with its lights off: the band is darkened to a third
// and shifted towards blue, alpha kept, so the scene reads as an unlit room.
uniform sampler2D kvg_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main() {
  vec4 c = texture(kvg_BaseTexture, v_uv) * v_colour;
  float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  vec3 cool = mix(c.rgb, vec3(grey * 0.8, grey * 0.9, grey * 1.2), 0.5);
  o_colour = vec4(cool * 0.35, c.a);
}
