// The fonts fixture over a started graphics device (device_fixture.h) with
// the four bake shaders as its assets 0 to 3, the engine's own
// sprite, texture and surface built-ins in place of the fixture's stand-ins,
// and a log of the drawing built-ins the bake calls, in call order.
// Invariant: the graphics tables, the shader table and the render states
// are put back at tear-down.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/gpu/GpuDevice.h"
#include "tests/scriptlibs/text/device_fixture.h"
#include "tests/scriptlibs/text/fonts/font_fixture.h"
#include "tools/datafile/DataFileBakeShaders.h"

namespace bake_fixture {

// The drawing built-ins whose calls are logged.
inline const char* const kLogged[] = {
    "surface_create",       "surface_set_target",   "surface_reset_target",
    "surface_free",         "draw_clear_alpha",     "gpu_set_blendenable",
    "gpu_set_tex_filter",   "vertex_create_buffer", "vertex_submit",
    "vertex_delete_buffer", "shader_set",           "shader_set_uniform_f",
    "shader_reset",         "draw_surface",         "sprite_create_from_surface",
};
constexpr int kLoggedCount = int(sizeof kLogged / sizeof kLogged[0]);

inline std::vector<std::string> g_calls;
inline NativeFunction g_originals[kLoggedCount] = {};

inline std::string ArgText(const RValue& v) {
  const uint32_t kind = RValue_Kind(&v);
  if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", RValue_GetReal(&v));
    return text;
  }
  if (kind == VALUE_STRING) return std::string("\"") + RValue_StringText(&v) + "\"";
  return "#";  // a handle, pointer or reference
}

template <int N>
void Logged(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  std::string line = std::string(kLogged[N]) + "(";
  for (int32_t i = 0; i < argc; ++i) line += (i ? ", " : "") + ArgText(args[i]);
  g_calls.push_back(line + ")");
  g_originals[N](result, self, other, argc, args);
}

template <int... N>
void InstallLogs(std::integer_sequence<int, N...>) {
  ((g_originals[N] = BuiltinFunction_Entry(BuiltinFunction_IndexOf(kLogged[N]))->function,
    BuiltinFunction_Replace(kLogged[N], &Logged<N>)),
   ...);
}
inline void RemoveLogs() {
  for (int i = 0; i < kLoggedCount; ++i)
    if (g_originals[i] != nullptr) BuiltinFunction_Replace(kLogged[i], g_originals[i]);
  g_calls.clear();
}

}  // namespace bake_fixture

class BakeTest : public FontsTest {
 protected:
  static constexpr int32_t kBackBuffer = TextDeviceScope::kBackBuffer;

  void SetUp() override {
    FontsTest::SetUp();
    for (const char* name :
         {"sprite_get_uvs", "sprite_get_texture", "sprite_delete", "sprite_get_width", "sprite_get_height",
          "sprite_get_name", "texture_get_texel_width", "texture_get_texel_height"})
      BuiltinFunction_Replace(name, Original(name));
    device_.Start(DataFileQuillBakeShaders());
    if (HasFatalFailure()) return;
    bake_fixture::InstallLogs(std::make_integer_sequence<int, bake_fixture::kLoggedCount>());
  }
  void TearDown() override {
    bake_fixture::RemoveLogs();
    device_.Stop();
    FontsTest::TearDown();
  }

  static const std::vector<std::string>& Calls() { return bake_fixture::g_calls; }
  static void ClearCalls() { bake_fixture::g_calls.clear(); }

  // A standard font of glyphs sampling `textures[i]` with the size w x h of
  // sizes[i]; the texture coordinates are i / 8 to (i + 1) / 8 across.
  static CValue SourceFont(const char* name, const std::vector<CValue>& textures,
                           const std::vector<std::pair<int32_t, int32_t>>& sizes, int32_t firstCode = 'A') {
    const CValue font = NewFont(name, int32_t(textures.size()));
    const CValue grid = Member(font, "__glyph_data_grid");
    for (size_t i = 0; i < textures.size(); ++i) {
      const int32_t c = int32_t(i);
      CallBuiltin("ds_map_set", {Member(font, "__glyphs_map"), firstCode + c, c});
      const auto set = [&](QuillGlyphProperty p, const CValue& v) {
        CallBuiltin("ds_grid_set", {grid, c, int32_t(p), v});
      };
      set(FONT_GLYPH_CHARACTER, CallBuiltin("chr", {firstCode + c}));
      set(FONT_GLYPH_UNICODE, firstCode + c);
      set(FONT_GLYPH_BIDI, 4);
      set(FONT_GLYPH_X_OFFSET, 1);
      set(FONT_GLYPH_Y_OFFSET, 2);
      set(FONT_GLYPH_WIDTH, sizes[i].first);
      set(FONT_GLYPH_HEIGHT, sizes[i].second);
      set(FONT_GLYPH_FONT_HEIGHT, 12);
      set(FONT_GLYPH_ADVANCE, sizes[i].first + 1);
      set(FONT_GLYPH_LEFT_OFFSET, 0);
      set(FONT_GLYPH_FONT_SCALE, 1);
      set(FONT_GLYPH_TEXTURE, textures[i]);
      set(FONT_GLYPH_U0, c / 8.0);
      set(FONT_GLYPH_U1, (c + 1) / 8.0);
      set(FONT_GLYPH_V0, 0.0);
      set(FONT_GLYPH_V1, 0.5);
    }
    SetMember(font, "__height", 12);
    return font;
  }

  static bool IsGL() { return Gpu_BackendKind() == GpuBackendKind::GL; }

 private:
  static void SetMember(const CValue& object, const char* name, const CValue& value) {
    fonts_fixture::SetMember(object, name, value);
  }
  TextDeviceScope device_;
};
