// Built models drawn by the GL device with the library's text shaders, for
// golden images: font F draws from a small atlas of cells (a block, the
// joined Arabic forms with their connectors, a Thai base and a mark), or an
// MSDF atlas of distances; each draw sends both text shaders the element's
// neutral uniforms (what an element with no setting sends) and then the
// test's own, so a test states only what it changes. These run only under
// ENGINE_GPU=gl (their own ctest entry); on the recording device they skip.
// Invariant: every draw starts from the neutral uniforms, so no value
// carries from one image to the next.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "scriptlibs/text/fonts/TextFonts.h"
#include "tests/scriptlibs/text/device_fixture.h"
#include "tests/scriptlibs/text/text_fixture.h"
#include "tests/support/golden_image.h"

namespace text_golden_fixture {

constexpr int32_t kCell = 8;  // atlas cells are 8 wide; a glyph covers 6 x 10 of one
enum Cell { BLOCK, INITIAL, MEDIAL, FINAL, THAI_BASE, THAI_MARK, CELLS };
// The joined forms of beh, yeh and teh, and Thai marks above a base.
constexpr int32_t kBehInitial = 0xFE91, kYehMedial = 0xFEF4, kTehFinal = 0xFE96;

// The icon sprite's name, as the asset built-ins answer while a test runs.
inline int32_t g_icon = -1;
inline void AssetType(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const char* name = RValue_StringText(&a[0]);
  RValue_SetReal(r, name != nullptr && std::string(name) == "spr_icon" ? 1 : -1);
}
inline void AssetIndex(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(r, g_icon); }

// A uniform value a test sends: floats, or integers for the "u_i" names;
// the "u_a" names and the window array go as arrays.
struct Uniform {
  std::string name;
  std::vector<double> values;
};

// A sprite drawn by `paint` into a w x h surface; `frames` more frames are
// added, frame k painted by paint(k).
template <typename Paint>
CValue SpriteOf(int32_t w, int32_t h, Paint paint, int32_t frames = 1) {
  CValue sprite;
  for (int32_t k = 0; k < frames; ++k) {
    const CValue surface = CallBuiltin("surface_create", {w, h});
    CallBuiltin("surface_set_target", {surface});
    CallBuiltin("draw_clear_alpha", {0xFFFFFF, 0});
    if constexpr (std::is_invocable_v<Paint, int32_t>) {
      paint(k);
    } else {
      paint();
    }
    CallBuiltin("surface_reset_target", {});
    if (k == 0) {
      sprite = CallBuiltin("sprite_create_from_surface", {surface, 0, 0, w, h, false, false, 0, 0});
    } else {
      CallBuiltin("sprite_add_from_surface", {sprite, surface, 0, 0, w, h, false, false});
    }
    CallBuiltin("surface_free", {surface});
  }
  return sprite;
}
inline void Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  CallBuiltin("draw_rectangle", {x1, y1, x2, y2, false});
}

// Font F draws every glyph from one atlas cell; a range makes it an MSDF
// font, else it is a standard font.
inline void UseAtlas(const CValue& sprite, const CValue& range) {
  const CValue texture = CallBuiltin("sprite_get_texture", {sprite, 0});
  const CValue uvs = CallBuiltin("sprite_get_uvs", {sprite, 0});
  const double l = uvs[0].Real(), t = uvs[1].Real(), r = uvs[2].Real(), b = uvs[3].Real();
  CValue font;
  const CValue name("F");
  RValue* args[] = {const_cast<RValue*>(&name.v)};
  qxl_Script___quill_get_font_data(nullptr, nullptr, &font.v, 1, args);
  const CValue grid = text_fixture::MemberOf(font, "__glyph_data_grid");
  const int32_t columns = CallBuiltin("ds_grid_width", {grid}).Int();
  const auto set = [&](int32_t column, QuillGlyphProperty p, const CValue& v) {
    CallBuiltin("ds_grid_set", {grid, column, int32_t(p), v});
  };
  const auto cellOf = [&](double code) {
    if (code == kBehInitial) return INITIAL;
    if (code == kYehMedial) return MEDIAL;
    if (code == kTehFinal) return FINAL;
    if ((code >= 0x0E31 && code <= 0x0E3A) || (code >= 0x0E47 && code <= 0x0E4E) || (code >= 0xF700 && code <= 0xF71A))
      return THAI_MARK;
    if (code >= 0x0E01 && code <= 0x0E30) return THAI_BASE;
    return BLOCK;
  };
  for (int32_t c = 0; c < columns; ++c) {
    const double code = CallBuiltin("ds_grid_get", {grid, c, int32_t(FONT_GLYPH_UNICODE)}).Real();
    const int32_t cell = cellOf(code);
    set(c, FONT_GLYPH_TEXTURE, texture);
    set(c, FONT_GLYPH_U0, l + (r - l) * (cell * kCell) / (CELLS * kCell));
    set(c, FONT_GLYPH_U1, l + (r - l) * (cell * kCell + 6) / (CELLS * kCell));
    set(c, FONT_GLYPH_V0, t);
    set(c, FONT_GLYPH_V1, t + (b - t) * 10 / 16);
    set(c, FONT_GLYPH_MSDF_PXRANGE, range);
    set(c, FONT_GLYPH_MSDF_THICKNESS_OFFSET, 0);
    // A mark takes no room of its own and sits over the glyph before it.
    if (cell == THAI_MARK) {
      set(c, FONT_GLYPH_ADVANCE, 0);
      set(c, FONT_GLYPH_X_OFFSET, -7);
    }
  }
}
// The cells, white on clear: a block; the joined forms (a block with a
// connector along the baseline to the side or sides it joins); a Thai base
// in the cell's lower half and a mark at its top.
inline CValue Atlas() {
  return SpriteOf(CELLS * kCell, 16, [] {
    CallBuiltin("draw_set_colour", {0xFFFFFF});
    Box(0, 0, 5, 9);
    Box(kCell + 2, 2, kCell + 5, 9);
    Box(kCell + 0, 8, kCell + 5, 9);
    Box(2 * kCell + 1, 2, 2 * kCell + 4, 9);
    Box(2 * kCell + 0, 8, 2 * kCell + 5, 9);
    Box(3 * kCell + 0, 2, 3 * kCell + 3, 9);
    Box(3 * kCell + 0, 8, 3 * kCell + 5, 9);
    Box(4 * kCell + 0, 5, 4 * kCell + 5, 9);
    Box(5 * kCell + 2, 0, 5 * kCell + 3, 1);
  });
}
// Distances for an MSDF block in every cell: 0.5 on the block's edge,
// rising by 1/4 a texel inwards (a range of 4), the same in all channels.
// A glyph's quad covers 6 x 10 texels, a texel of room around the block.
inline CValue DistanceAtlas() {
  return SpriteOf(CELLS * kCell, 16, [] {
    for (int32_t y = 0; y < 16; ++y) {
      for (int32_t x = 0; x < CELLS * kCell; ++x) {
        const double cx = x % kCell + 0.5, cy = y + 0.5;
        // Signed distance to the box 1..5 x 1..9 (positive inside).
        const double dx = std::min(cx - 1, 5 - cx), dy = std::min(cy - 1, 9 - cy);
        const double inside = std::min(dx, dy);
        const double outside = std::hypot(std::max(0.0, -dx), std::max(0.0, -dy));
        const double d = inside >= 0 ? inside : -outside;
        const int32_t v = int32_t(std::lround(255 * std::clamp(0.5 + d / 4, 0.0, 1.0)));
        CallBuiltin("draw_set_colour", {v | v << 8 | v << 16});
        Box(x, y, x, y);
      }
    }
  });
}

// What an element with no setting sends both shaders (the animation
// array at its defaults), and the MSDF shader's own values with the
// target's size.
inline std::vector<Uniform> Neutral(int32_t w, int32_t h) {
  return {{"u_fTime", {0}},
          {"u_vColourBlend", {1, 1, 1, 1}},
          {"u_fBlinkState", {1}},
          {"u_vGradient", {0, 0, 0, 0}},
          {"u_vSkew", {0, 0}},
          {"u_vFlash", {0, 0, 0, 0}},
          {"u_vRegionActive", {0, 0}},
          {"u_vRegionColour", {0, 0, 0, 0}},
          {"u_aDataFields",
           {4, 50, 0.2, 2, 0.4, 0.5, 0.01, 40, 0.15, 0.4, 0.1, 1, 0.5, 0.2, 0.5, 180, 255, 0.7, 1.2, 0.4, 0.25}},
          {"u_aBezier", {0, 0, 0, 0, 0, 0}},
          {"u_iTypewriterUseLines", {0}},
          {"u_iTypewriterMethod", {0}},
          {"u_iTypewriterCharMax", {0}},
          {"u_fTypewriterWindowArray", {0, 0, 0, 0, 0, 0}},
          {"u_fTypewriterSmoothness", {0}},
          {"u_vTypewriterStartPos", {0, 0}},
          {"u_vTypewriterStartScale", {1, 1}},
          {"u_fTypewriterStartRotation", {0}},
          {"u_fTypewriterAlphaDuration", {1}},
          {"u_vShadowOffsetAndSoftness", {0, 0, 0}},
          {"u_vShadowColour", {0, 0, 0, 0}},
          {"u_vBorderColour", {0, 0, 0}},
          {"u_fBorderThickness", {0}},
          {"u_vOutputSize", {double(w), double(h)}}};
}
inline void Send(int32_t shader, const Uniform& u) {
  const CValue handle = CallBuiltin("shader_get_uniform", {shader, u.name.c_str()});
  if (handle.Real() < 0) return;  // the standard shader has no MSDF uniform
  std::vector<CValue> args = {handle};
  if (u.name.rfind("u_a", 0) == 0 || u.name == "u_fTypewriterWindowArray") {
    const CValue array = CallBuiltin("array_create", {int32_t(u.values.size()), 0});
    for (size_t i = 0; i < u.values.size(); ++i) CallBuiltin("array_set", {array, int32_t(i), u.values[i]});
    CallBuiltin("shader_set_uniform_f_array", {handle, array});
    return;
  }
  const bool integer = u.name.rfind("u_i", 0) == 0;
  for (double v : u.values) args.push_back(integer ? CValue(int32_t(v)) : CValue(v));
  CallBuiltin(integer ? "shader_set_uniform_i" : "shader_set_uniform_f", args);
}

class TextGoldenFixture : public TextBuildTest {
 protected:
  static constexpr int32_t kMsdfShader = 4, kStandardShader = 5;

  void SetUp() override {
    TextBuildTest::SetUp();
    if (Gpu_BackendKind() != GpuBackendKind::GL) GTEST_SKIP() << "golden images are drawn on the GL device";
    device_.Start(TextDeviceScope::LibraryShaders());
    if (HasFatalFailure()) return;
    Swap("asset_get_type", &AssetType);
    Swap("asset_get_index", &AssetIndex);
  }
  void TearDown() override {
    if (Gpu_BackendKind() == GpuBackendKind::GL) device_.Stop();
    TextBuildTest::TearDown();
  }

  void SendUniforms(int32_t w, int32_t h) const {
    for (int32_t shader : {kMsdfShader, kStandardShader}) {
      CallBuiltin("shader_set", {shader});
      for (const Uniform& u : Neutral(w, h)) Send(shader, u);
      for (const Uniform& u : uniforms_) Send(shader, u);
      CallBuiltin("shader_reset", {});
    }
  }

  // The text built as a model and its first page drawn at (x, y), scaled,
  // into a clear w x h surface, read back.
  std::vector<uint8_t> DrawSized(const char* text, int32_t w, int32_t h, double x, double y, bool twice = false,
                                 double scale = 1) {
    Set("__text", text);
    const CValue model = text_fixture::RootedValue(
        "text_golden_model",
        CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_model.id), element_, CValue(text)}));
    const CValue surface = CallBuiltin("surface_create", {w, h});
    CallBuiltin("surface_set_target", {surface});
    CallBuiltin("draw_clear_alpha", {0, 0});
    SendUniforms(w, h);
    CallBuiltin("matrix_set", {2, CallBuiltin("matrix_build", {x, y, 0, 0, 0, 0, scale, scale, 1})});
    CValue ignored;
    const CValue page(0), feather(1), draw(twice);
    RValue* args[] = {const_cast<RValue*>(&page.v), const_cast<RValue*>(&feather.v), const_cast<RValue*>(&draw.v)};
    qxl_Script___quill_class_model___submit(Script_Instance(model.Obj()), nullptr, &ignored.v, 3, args);
    CallBuiltin("matrix_set", {2, CallBuiltin("matrix_build_identity", {})});
    CallBuiltin("surface_reset_target", {});
    const std::vector<uint8_t> out = SurfacePixelsRGBA(surface.Int(), w, h);
    CallBuiltin("surface_free", {surface});
    qxl_Script___quill_class_model___flush(Script_Instance(model.Obj()), nullptr, &ignored.v, 0, nullptr);
    return out;
  }

  // How many pixels of the image are not clear.
  static int32_t Covered(const std::vector<uint8_t>& image) {
    int32_t n = 0;
    for (size_t i = 3; i < image.size(); i += 4) n += image[i] > 0;
    return n;
  }

  TextDeviceScope device_;
  // Sent after the neutral values at every draw.
  std::vector<Uniform> uniforms_;
};

}  // namespace text_golden_fixture
