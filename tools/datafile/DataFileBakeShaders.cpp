// The bake shaders' GLSL. An outline is the largest alpha found one (or up
// to two) texels away in four or eight directions (two out: every texel of
// the 5 x 5 square around), painted in the outline
// colour under the glyph; the shadow is the glyph's alpha read back along
// the shadow's offset, in the shadow colour and alpha, under the glyph.
#include "tools/datafile/DataFileBakeShaders.h"

#include <string>
#include <utility>

#include "tools/datafile/DataFileEffectWriter.h"

namespace {

// The glyph (c) over the effect's colour and alpha; where neither covers a
// pixel it stays the atlas's clear white at alpha 0.
const char kOver[] = R"(
  float outAlpha = c.a + effectAlpha * (1.0 - c.a);
  vec3 rgb = outAlpha > 0.0 ? (c.rgb * c.a + effectColour * effectAlpha * (1.0 - c.a)) / outAlpha : vec3(1.0);
  o_colour = vec4(rgb, outAlpha) * v_colour;)";

// Largest neighbour alpha over the listed whole-texel offsets.
std::string OutlineBody(const std::vector<std::pair<int, int>>& offsets) {
  std::string body = "  vec4 c = texture(kvg_BaseTexture, v_uv);\n  float effectAlpha = 0.0;\n";
  for (const auto& [x, y] : offsets) {
    body += "  effectAlpha = max(effectAlpha, texture(kvg_BaseTexture, v_uv + u_vTexel * vec2(" + std::to_string(x) +
            ".0, " + std::to_string(y) + ".0)).a);\n";
  }
  body += "  vec3 effectColour = u_vOutlineColor;";
  return body + kOver;
}

std::vector<std::pair<int, int>> Ring(int distance, bool diagonals) {
  std::vector<std::pair<int, int>> out = {{distance, 0}, {-distance, 0}, {0, distance}, {0, -distance}};
  if (diagonals) {
    for (const auto& d : {std::pair<int, int>{1, 1}, {1, -1}, {-1, 1}, {-1, -1}})
      out.push_back({d.first * distance, d.second * distance});
  }
  return out;
}

DataFileShaderDesc Outline(const char* name, std::vector<std::pair<int, int>> offsets) {
  DataFileFilterShaderDesc d;
  d.effect = name;
  d.uniforms = {{"u_vTexel", false, 2, 0}, {"u_vOutlineColor", false, 3, 0}};
  d.body = OutlineBody(offsets);
  return DataFileFilterShader(d);
}

}  // namespace

std::vector<DataFileShaderDesc> DataFileQuillBakeShaders() {
  // Two pixels out: the eight directions at both distances and the texels
  // between them (a knight's move away), or the outline would have gaps
  // beside thin strokes.
  std::vector<std::pair<int, int>> twoPixels = Ring(1, true);
  for (const auto& o : Ring(2, true)) twoPixels.push_back(o);
  for (const auto& o : {std::pair<int, int>{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}})
    twoPixels.push_back(o);

  DataFileFilterShaderDesc shadow;
  shadow.effect = "__quill_bake_shadow";
  shadow.uniforms = {{"u_vTexel", false, 2, 0}, {"u_vShadowDelta", false, 2, 0}, {"u_vShadowColor", false, 4, 0}};
  shadow.body = std::string(R"(  vec4 c = texture(kvg_BaseTexture, v_uv);
  float effectAlpha = texture(kvg_BaseTexture, v_uv - u_vShadowDelta * u_vTexel).a * u_vShadowColor.a;
  vec3 effectColour = u_vShadowColor.rgb;)") +
                kOver;

  return {Outline("__quill_bake_outline_4dir", Ring(1, false)), Outline("__quill_bake_outline_8dir_2px", twoPixels),
          Outline("__quill_bake_outline_8dir", Ring(1, true)), DataFileFilterShader(shadow)};
}
