// MSDF fonts from sprites: the sprite's first frame is a signed-distance
// atlas, and a JSON description beside the game says where each glyph lies
// on it, how it sits on the line and how pairs are kerned.
// Invariant: the description is outside data, so it is read whole and
// checked (every member's presence, kind and a finite value) before any
// record is made; a bad one stops the game naming the file and the member,
// and the decoded maps are destroyed on every path, the failing one too.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextHooks.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace msdf_fonts {

constexpr int32_t kAssetSprite = 1;
constexpr int32_t kBufferText = 13;
constexpr double kKrutidevShift = 0xFFFF;
constexpr double kLastCodePoint = 0x10FFFF;

struct Bounds {
  bool present = false;
  double left = 0, top = 0, right = 0, bottom = 0;
};
struct Glyph {
  double unicode = 0, advance = 0;
  Bounds plane, atlas;
};
struct Pair {
  double unicode1 = 0, unicode2 = 0, advance = 0;
};
struct Description {
  double size = 0, distanceRange = 0, lineHeight = 0;
  std::vector<Glyph> glyphs;
  std::vector<Pair> kerning;
};

// Reads the decoded description through the engine's map and list
// built-ins; the first bad member stops with the library's error.
class Reader {
 public:
  Reader(const CScriptFrame& f, CValue file) : f_(f), file_(std::move(file)) {}

  // A member that must be a JSON object (a nested map).
  CValue Object(const CValue& map, const char* key, const std::string& path) const {
    if (!Has(map, key) || !f_.Call(qf::fn_ds_map_is_map, {map, key}).Bool()) Fail(path, "an object");
    return f_.Call(qf::fn_ds_map_find_value, {map, key});
  }
  // A member that must be a JSON array (a nested list).
  CValue List(const CValue& map, const char* key, const std::string& path) const {
    if (!Has(map, key) || !f_.Call(qf::fn_ds_map_is_list, {map, key}).Bool()) Fail(path, "an array");
    return f_.Call(qf::fn_ds_map_find_value, {map, key});
  }
  // Element i of a list, which must be an object.
  CValue ObjectAt(const CValue& list, int32_t i, const std::string& path) const {
    if (!f_.Call(qf::fn_ds_list_is_map, {list, i}).Bool()) Fail(path, "an object");
    return f_.Call(qf::fn_ds_list_find_value, {list, i});
  }
  double Number(const CValue& map, const char* key, const std::string& path) const {
    const bool nested = Has(map, key) && (f_.Call(qf::fn_ds_map_is_map, {map, key}).Bool() ||
                                          f_.Call(qf::fn_ds_map_is_list, {map, key}).Bool());
    const CValue value = f_.Call(qf::fn_ds_map_find_value, {map, key});
    const uint32_t kind = value.Kind();
    const bool numeric = !nested && (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64);
    if (!numeric || !std::isfinite(value.Real())) {
      Fail(path, "a finite number");
      return 0;
    }
    return value.Real();
  }
  double CodePoint(const CValue& map, const char* key, const std::string& path) const {
    const double code = Number(map, key, path);
    if (code < 0 || code > kLastCodePoint) {
      Fail(path, "a code point");
      return 0;
    }
    return code;
  }
  bool Has(const CValue& map, const char* key) const { return f_.Call(qf::fn_ds_map_exists, {map, key}).Bool(); }
  int32_t Size(const CValue& list) const { return f_.Call(qf::fn_ds_list_size, {list}).Int(); }

  // Absent bounds are allowed; present ones are checked whole.
  Bounds ReadBounds(const CValue& glyph, const char* key, const std::string& path, bool rightAndBottom) const {
    Bounds b;
    if (!Has(glyph, key)) return b;
    const CValue map = Object(glyph, key, path);
    b.present = true;
    b.left = Number(map, "left", path + ".left");
    b.top = Number(map, "top", path + ".top");
    if (rightAndBottom) {
      b.right = Number(map, "right", path + ".right");
      b.bottom = Number(map, "bottom", path + ".bottom");
    }
    return b;
  }

  Description Read(const CValue& top) const {
    Description d;
    const CValue atlas = Object(top, "atlas", "atlas");
    d.size = Number(atlas, "size", "atlas.size");
    d.distanceRange = Number(atlas, "distanceRange", "atlas.distanceRange");
    d.lineHeight = Number(Object(top, "metrics", "metrics"), "lineHeight", "metrics.lineHeight");
    const CValue glyphs = List(top, "glyphs", "glyphs");
    const int32_t glyphCount = Size(glyphs);
    for (int32_t i = 0; i < glyphCount; ++i) {
      const std::string at = "glyphs[" + std::to_string(i) + "]";
      const CValue glyph = ObjectAt(glyphs, i, at);
      Glyph g;
      g.unicode = CodePoint(glyph, "unicode", at + ".unicode");
      g.advance = Number(glyph, "advance", at + ".advance");
      g.plane = ReadBounds(glyph, "planeBounds", at + ".planeBounds", false);
      g.atlas = ReadBounds(glyph, "atlasBounds", at + ".atlasBounds", true);
      d.glyphs.push_back(g);
    }
    const CValue kerning = List(top, "kerning", "kerning");
    const int32_t pairCount = Size(kerning);
    for (int32_t i = 0; i < pairCount; ++i) {
      const std::string at = "kerning[" + std::to_string(i) + "]";
      const CValue pair = ObjectAt(kerning, i, at);
      Pair p;
      p.unicode1 = CodePoint(pair, "unicode1", at + ".unicode1");
      p.unicode2 = CodePoint(pair, "unicode2", at + ".unicode2");
      p.advance = Number(pair, "advance", at + ".advance");
      d.kerning.push_back(p);
    }
    return d;
  }

 private:
  // Ends the game; returns only while errors are suppressed, and the
  // callers then go on with harmless values.
  void Fail(const std::string& path, const char* expected) const {
    f_.Call(qxl_Script___quill_error, {"Could not read \"", file_, "\": \"", path.c_str(), "\" should be ", expected});
  }

  const CScriptFrame& f_;
  CValue file_;
};

// Loads, decodes and checks the description of the sprite `name`; the
// decoded maps are gone by the time this returns or raises.
Description Load(const CScriptFrame& f, const CValue& name) {
  const CValue directory = f.Call(qxl_Script___quill_get_font_directory);
  CValue file = directory + name + CValue(".json");
  CValue buffer = f.Call(qf::fn_buffer_load, {file});
  if (buffer < 0) {
    file = directory + name;
    buffer = f.Call(qf::fn_buffer_load, {file});
  }
  if (buffer < 0) {
    f.Call(qxl_Script___quill_error, {"Could not find \"", directory + name +
                                                               CValue(".json\"\nPlease add it to the project's "
                                                                      "Included Files")});
    return {};
  }
  // An empty file has no text to read (the read would be outside the buffer).
  const CValue text =
      f.Call(qf::fn_buffer_get_size, {buffer}) > 0 ? f.Call(qf::fn_buffer_read, {buffer, kBufferText}) : CValue("");
  f.Call(qf::fn_buffer_delete, {buffer});
  const CValue top = f.Call(qf::fn_json_decode, {text});
  Description d;
  try {
    d = Reader(f, file).Read(top);
  } catch (...) {
    f.Call(qf::fn_ds_map_destroy, {top});
    throw;
  }
  f.Call(qf::fn_ds_map_destroy, {top});
  return d;
}

double Lerp(double a, double b, double t) { return a + (b - a) * t; }
// Whole pixels, halves to the even neighbour (the language's round).
double RoundEven(double x) { return std::nearbyint(x); }

}  // namespace msdf_fonts

QXL_SCRIPT(__quill_font_add_msdf_from_project) {
  using namespace msdf_fonts;
  const CValue& sprite = f.Arg(0);
  const CValue map = TextStatic(qxl_id___quill_font_add_msdf_from_project, qf::var__font_data_map, [&] {
                       return f.Call(qxl_Script___quill_get_font_data_map);
                     }).Get();

  const CValue name = f.Call(qf::fn_sprite_get_name, {sprite});
  if (f.Call(qf::fn_ds_map_exists, {map, name}).Bool()) {
    f.Call(qxl_Script___quill_trace, {CValue("Warning! An MSDF font for \"") + name +
                                      CValue("\" has already been added. Destroying the old MSDF font and creating "
                                             "a new one")});
    TextFonts_CallMember(f, f.Call(qf::fn_ds_map_find_value, {map, name}), qf::var___destroy);
  }
  const CValue state = f.Call(qxl_Script___quill_get_state);
  if (Var(state, qf::var___default_font).Get().IsUndefined()) Var(state, qf::var___default_font) = name;

  const bool krutidev = f.Call(qxl_Script___quill_asset_is_krutidev, {sprite, kAssetSprite}).Bool();
  const CValue bidiMap = Var(TextLib_Call(f, &TextLibHooks::glyphData), qf::var___bidi_map).Get();

  // The atlas rectangle, widened by what packing trimmed off the frame.
  const double W = f.Call(qf::fn_sprite_get_width, {sprite}).Real();
  const double H = f.Call(qf::fn_sprite_get_height, {sprite}).Real();
  const CValue texture = f.Call(qf::fn_sprite_get_texture, {sprite, 0});
  const CValue uvs = f.Call(qf::fn_sprite_get_uvs, {sprite, 0});
  const double tw = f.Call(qf::fn_texture_get_texel_width, {texture}).Real();
  const double th = f.Call(qf::fn_texture_get_texel_height, {texture}).Real();
  double U[8];
  for (int32_t i = 0; i < 8; ++i) U[i] = uvs[i].Real();
  U[0] = U[0] - tw * U[4];
  U[1] = U[1] - th * U[5];
  U[2] = U[2] + tw * W * (1 - U[6]);
  U[3] = U[3] + th * H * (1 - U[7]);

  const Description d = Load(f, name);
  const double S = d.size;
  const double R = d.distanceRange;
  const double L = S * d.lineHeight;
  const int32_t n = int32_t(d.glyphs.size());

  const CValue record = f.New(qxl_id___quill_class_font, {name, n, true});
  Var(record, qf::var___runtime) = true;
  if (krutidev) Var(record, qf::var___is_krutidev) = true;
  Var(record, qf::var___msdf_pxrange) = R;
  const CValue grid = Var(record, qf::var___glyph_data_grid).Get();
  const CValue glyphsMap = Var(record, qf::var___glyphs_map).Get();
  const CValue kerningMap = Var(record, qf::var___kerning_map).Get();

  for (int32_t c = 0; c < n; ++c) {
    const Glyph& g = d.glyphs[size_t(c)];
    double l = 0, t = 0, r = 0, b = 0;
    if (g.atlas.present) {
      // One pixel in on every side, and y turned to run downwards.
      l = g.atlas.left + 1;
      t = (H - g.atlas.top) + 1;
      r = g.atlas.right - 1;
      b = (H - g.atlas.bottom) - 1;
    }
    double xo = 0, yo = 0;
    if (g.plane.present) {
      xo = S * g.plane.left;
      yo = S - S * g.plane.top;
    }
    const double advance = RoundEven(S * g.advance);

    double u = g.unicode;
    CValue bidi = TextFonts_BidiClass(f, bidiMap, u);
    const CValue character = f.Call(qf::fn_chr, {u});
    if (krutidev && bidi != 0) {
      bidi = 5;
      u += kKrutidevShift;
    }
    const auto set = [&](QuillGlyphProperty property, const CValue& value) {
      TextFonts_SetGlyph(f, grid, c, property, value);
    };
    set(FONT_GLYPH_CHARACTER, character);
    set(FONT_GLYPH_UNICODE, u);
    set(FONT_GLYPH_BIDI, bidi);
    set(FONT_GLYPH_X_OFFSET, xo);
    set(FONT_GLYPH_Y_OFFSET, yo);
    set(FONT_GLYPH_WIDTH, r - l);
    set(FONT_GLYPH_HEIGHT, b - t);
    set(FONT_GLYPH_FONT_HEIGHT, L);
    set(FONT_GLYPH_ADVANCE, advance);
    set(FONT_GLYPH_LEFT_OFFSET, (1 - xo) - 0.5 * R);
    set(FONT_GLYPH_FONT_SCALE, 1);
    set(FONT_GLYPH_TEXTURE, texture);
    set(FONT_GLYPH_U0, Lerp(U[0], U[2], l / W));
    set(FONT_GLYPH_V0, Lerp(U[1], U[3], t / H));
    set(FONT_GLYPH_U1, Lerp(U[0], U[2], r / W));
    set(FONT_GLYPH_V1, Lerp(U[1], U[3], b / H));
    set(FONT_GLYPH_MSDF_PXRANGE, R);
    set(FONT_GLYPH_MSDF_THICKNESS_OFFSET, 0);
    set(FONT_GLYPH_BILINEAR, true);
    // A later glyph of the same code takes the map entry; both columns stay.
    f.Call(qf::fn_ds_map_set, {glyphsMap, u, c});
  }

  if (!f.Call(qf::fn_ds_map_exists, {glyphsMap, 32}).Bool()) {
    f.Call(qxl_Script___quill_trace,
           {CValue("Warning! Space character not found in character set for MSDF font \"") + name + CValue("\"")});
    f.Call(qf::fn_ds_grid_resize, {grid, n + 1, FONT_GLYPH_PROPERTY_COUNT});
    f.Call(qf::fn_ds_map_set, {glyphsMap, 32, n});
    const auto set = [&](QuillGlyphProperty property, const CValue& value) {
      TextFonts_SetGlyph(f, grid, n, property, value);
    };
    set(FONT_GLYPH_CHARACTER, " ");
    set(FONT_GLYPH_UNICODE, 32);
    set(FONT_GLYPH_BIDI, 0);
    set(FONT_GLYPH_X_OFFSET, 0);
    set(FONT_GLYPH_Y_OFFSET, 0);
    set(FONT_GLYPH_WIDTH, 0.5 * L);
    set(FONT_GLYPH_HEIGHT, L);
    set(FONT_GLYPH_FONT_HEIGHT, L);
    set(FONT_GLYPH_ADVANCE, 0.5 * L);
    set(FONT_GLYPH_LEFT_OFFSET, 0);
    set(FONT_GLYPH_FONT_SCALE, 1);
    set(FONT_GLYPH_TEXTURE, texture);
    for (QuillGlyphProperty p : {FONT_GLYPH_U0, FONT_GLYPH_V0, FONT_GLYPH_U1, FONT_GLYPH_V1}) set(p, 0);
    for (QuillGlyphProperty p : {FONT_GLYPH_MSDF_PXRANGE, FONT_GLYPH_MSDF_THICKNESS_OFFSET, FONT_GLYPH_BILINEAR})
      set(p, CValue());
  }
  // The space, found or added, is as wide as its advance and a line high.
  const CValue space = f.Call(qf::fn_ds_map_find_value, {glyphsMap, 32});
  f.Call(qf::fn_ds_grid_set,
         {grid, space, FONT_GLYPH_WIDTH, f.Call(qf::fn_ds_grid_get, {grid, space, FONT_GLYPH_ADVANCE})});
  f.Call(qf::fn_ds_grid_set, {grid, space, FONT_GLYPH_HEIGHT, L});

  for (const Pair& p : d.kerning) {
    const double advance = RoundEven(S * p.advance);
    if (advance == 0) continue;
    f.Call(qf::fn_ds_map_set, {kerningMap, TextFonts_KerningKey(p.unicode1, p.unicode2), advance});
  }

  TextFonts_CallMember(f, record, qf::var___calculate_font_height);
}

QXL_GLOBAL_SCRIPT(__quill_font_add_msdf_from_project) {
  Global(qf::var___quill_font_add_msdf_from_project) =
      CValue::Method(&qxl_Script___quill_font_add_msdf_from_project, nullptr);
}
