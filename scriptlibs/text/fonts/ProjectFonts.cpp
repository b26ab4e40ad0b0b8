// Registration of the project's fonts at start-up: every font asset (up to
// the first gap in the indices) becomes a record built from the engine's
// description of it, and every sprite tagged as an MSDF font goes to the
// MSDF adder.
// Invariant: a font is registered under its asset name exactly once; a
// second registration traces a warning and destroys the first record. A
// font whose description cannot be read stops the game, naming the font.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextHooks.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace project_fonts {

constexpr int32_t kAssetSprite = 1;
constexpr int32_t kAssetFont = 6;
// Upper bound of the index scan, so at most indices 0 to 999 are tried; the first index without a
// font ends the scan sooner.
constexpr int32_t kMaxFonts = 1000;
// Added to the code of a Krutidev glyph whose bidi class is not 0, so that 0x41 is stored as
// 0x10040.
constexpr int64_t kKrutidevShift = 0xFFFF;

// A font is left out when one of its tags equals "quill skip" in any letter case, or when its name
// starts with the run-time prefix. The whole tag must match; a longer tag that merely contains the
// words does not count.
bool Skipped(const CScriptFrame& f, int32_t font) {
  const CValue tags = f.Call(qf::fn_asset_get_tags, {font, kAssetFont});
  const int32_t count = tags.Length();
  for (int32_t i = 0; i < count; ++i) {
    if (f.Call(qf::fn_string_lower, {tags[i]}) == CValue("quill skip")) return true;
  }
  // The engine's run-time fonts are not the project's.
  const CValue name = f.Call(qf::fn_font_get_name, {font});
  // String positions start at 1 and the prefix is nine characters long; a shorter name simply
  // compares unequal.
  return f.Call(qf::fn_string_copy, {name, 1, 9}) == CValue("__newfont");
}

// Fills one record from the engine's description: column i of the grid holds the glyph names[i],
// the glyph map leads from a code to its column, and the kerning map from a pair key to its
// amount. The caller runs this inside Try, so an exception raised here ends in an error that names
// the font.
void AddFont(const CScriptFrame& f, const CValue& font, const CValue& name) {
  const bool krutidev = f.Call(qxl_Script___quill_asset_is_krutidev, {font, kAssetFont}).Bool();
  const CValue bidiMap = Var(TextLib_Call(f, &TextLibHooks::glyphData), qf::var___bidi_map).Get();

  const CValue info = f.Call(qf::fn_font_get_info, {font});
  const CValue glyphs = Var(info, qf::var_glyphs).Get();
  const CValue names = f.Call(qf::fn_variable_struct_get_names, {glyphs});
  const int32_t count = names.Length();

  const CValue asset = f.Call(qf::fn_asset_get_index, {name});
  const CValue texture = f.Call(qf::fn_font_get_texture, {asset});
  const CValue texelWidth = f.Call(qf::fn_texture_get_texel_width, {texture});
  const CValue texelHeight = f.Call(qf::fn_texture_get_texel_height, {texture});

  const CValue record = f.New(qxl_id___quill_class_font, {name, count, false});
  if (krutidev) Var(record, qf::var___is_krutidev) = true;
  const CValue grid = Var(record, qf::var___glyph_data_grid).Get();
  const CValue glyphsMap = Var(record, qf::var___glyphs_map).Get();
  const CValue kerningMap = Var(record, qf::var___kerning_map).Get();

  for (int32_t i = 0; i < count; ++i) {
    const CValue glyph = f.Call(qf::fn_variable_struct_get, {glyphs, names[i]});
    CValue code = Var(glyph, qf::var_char).Get();
    // The class is looked up with the code as the font gives it, before the shift below changes
    // that code. A Krutidev glyph of class 0 keeps both its class and its code.
    CValue bidi = TextFonts_BidiClass(f, bidiMap, code.Real());
    if (krutidev && bidi != 0) {
      bidi = 5;
      code = code + double(kKrutidevShift);
    }

    // Kerning is a flat array of first code and amount in turn, with this glyph as the second of
    // each pair. Halving the length drops an unpaired last element: length 5 gives two pairs, read
    // at 0 and 2. Anything but an array means no kerning.
    const CValue kerning = Var(glyph, qf::var_kerning).Get();
    if (f.Call(qf::fn_is_array, {kerning}).Bool()) {
      const int32_t pairs = kerning.Length() / 2;
      for (int32_t j = 0; j < pairs * 2; j += 2) {
        const CValue first = kerning[j];
        if (first > 0) f.Call(qf::fn_ds_map_set, {kerningMap, TextFonts_KerningKey(first, code), kerning[j + 1]});
      }
    }

    const CValue x = Var(glyph, qf::var_x).Get();
    const CValue y = Var(glyph, qf::var_y).Get();
    const CValue w = Var(glyph, qf::var_w).Get();
    const CValue h = Var(glyph, qf::var_h).Get();
    const CValue offset = Var(glyph, qf::var_offset).Get();
    // Pixel positions become texture coordinates through the texel size. With a texel width of
    // 1/512, x = 64 gives u0 = 0.125, and w = 16 puts u1 at 0.15625.
    const CValue u0 = x * texelWidth;
    const CValue v0 = y * texelHeight;
    const auto set = [&](QuillGlyphProperty property, const CValue& value) {
      TextFonts_SetGlyph(f, grid, i, property, value);
    };
    set(FONT_GLYPH_CHARACTER, f.Call(qf::fn_chr, {code}));
    set(FONT_GLYPH_UNICODE, code);
    set(FONT_GLYPH_BIDI, bidi);
    set(FONT_GLYPH_X_OFFSET, offset);
    set(FONT_GLYPH_Y_OFFSET, 0);
    set(FONT_GLYPH_WIDTH, w);
    set(FONT_GLYPH_HEIGHT, h);
    set(FONT_GLYPH_FONT_HEIGHT, h);
    set(FONT_GLYPH_ADVANCE, Var(glyph, qf::var_shift).Get());
    set(FONT_GLYPH_LEFT_OFFSET, 0 - offset);
    set(FONT_GLYPH_FONT_SCALE, 1);
    set(FONT_GLYPH_TEXTURE, texture);
    set(FONT_GLYPH_U0, u0);
    set(FONT_GLYPH_U1, u0 + w * texelWidth);
    set(FONT_GLYPH_V0, v0);
    set(FONT_GLYPH_V1, v0 + h * texelHeight);
    set(FONT_GLYPH_MSDF_PXRANGE, CValue());
    set(FONT_GLYPH_MSDF_THICKNESS_OFFSET, CValue());
    set(FONT_GLYPH_BILINEAR, CValue());
    // The key is the code after any Krutidev shift, so lookups have to use the shifted code as
    // well.
    f.Call(qf::fn_ds_map_set, {glyphsMap, code, i});
  }

  // Has to follow the loop, because the font's height is taken from glyph data that the loop
  // stores.
  TextFonts_CallMember(f, record, qf::var___calculate_font_height);

  // A font compiled larger than its nominal size is drawn too big; scale it
  // back up to whole multiples so that glyphs stay on pixel boundaries.
  const CValue spaceHeight =
      f.Call(qf::fn_ds_grid_get, {grid, f.Call(qf::fn_ds_map_find_value, {glyphsMap, 32}), FONT_GLYPH_HEIGHT});
  const CValue size = Var(info, qf::var_size).Get();
  // A space without height gives nothing to compare (the quotient would be
  // infinite and the scaling would ruin every metric).
  const CValue scale = spaceHeight > 0 ? size / spaceHeight : CValue(1);
  // A quotient of 1 or less leaves the metrics alone: size 12 over a space height of 16 gives
  // 0.75.
  if (scale > 1) {
    f.Call(qxl_Script___quill_trace,
           {"Warning! Font \"", name, "\" may have been scaled during compilation (font size = ", size,
            ", space height = ", spaceHeight, ", scaling factor = ", scale,
            "). Check that the font is rendering correctly. If it is not, try setting "
            "QUILL_ATTEMPT_FONT_SCALING_FIX to <false>"});
    // Rounding up gives the whole multiple: size 32 over a space height of 20 is 1.6, so the font
    // is scaled by 2.
    f.Call(qxl_Script_quill_font_scale, {name, f.Call(qf::fn_ceil, {scale})});
  }
}

}  // namespace project_fonts

// The fixed ranges win over the map, and a code found in neither gets class 4, so callers never
// receive undefined. For example, 0x3042 returns 3 without a map lookup.
CValue TextFonts_BidiClass(const CScriptFrame& f, const CValue& bidiMap, double code) {
  struct Range {
    double first, last;
    int32_t bidi;
  };
  // Both ends of a range are inclusive, and the ranges do not overlap, so their order does not
  // affect the result.
  static constexpr Range kRanges[] = {
      {0x3000, 0x303F, 1},                       // CJK symbols and punctuation
      {0x3040, 0x30FF, 3},                       // hiragana and katakana
      {0x4E00, 0x9FFF, 3},                       // CJK unified ideographs
      {0xFF00, 0xFF0F, 1},                       // fullwidth punctuation
      {0xFF1A, 0xFF1F, 1}, {0xFF5B, 0xFF64, 1},  // fullwidth and halfwidth punctuation
  };
  for (const Range& r : kRanges)
    if (code >= r.first && code <= r.last) return r.bidi;
  const CValue bidi = f.Call(qf::fn_ds_map_find_value, {bidiMap, code});
  return bidi.IsUndefined() ? CValue(4) : bidi;
}

// The grid has one column per glyph and one row per property, so the enum's value is the row
// number.
void TextFonts_SetGlyph(const CScriptFrame& f, const CValue& grid, int32_t column, QuillGlyphProperty property,
                        const CValue& value) {
  f.Call(qf::fn_ds_grid_set, {grid, column, int32_t(property), value});
}

// The first code fills the low 16 bits and the second the next 16: 0x41 followed by 0x56 gives
// 0x00560041. Order matters, so the reversed pair has another key. The 64-bit value keeps the key
// positive when the second code is 0x8000 or more.
CValue TextFonts_KerningKey(const CValue& first, const CValue& second) {
  return CValue::Int64(((second.Int64Value() & 0xFFFF) << 16) | (first.Int64Value() & 0xFFFF));
}

// Fonts go before sprites, which also decides the default font: the adders set it only while it is
// undefined, so the first font registered keeps it.
QXL_SCRIPT(__quill_font_add_all_from_project) {
  for (int32_t font = 0; font < project_fonts::kMaxFonts; ++font) {
    if (!f.Call(qf::fn_font_exists, {font}).Bool()) break;
    if (!project_fonts::Skipped(f, font)) f.Call(qxl_Script___quill_font_add_from_project, {font});
  }

  CValue sprites = ArrayOf(f, {});
  // Each spelling is asked for separately and the results are not merged, so a sprite listed under
  // two spellings is handed to the adder twice.
  for (const char* form : {"Quill MSDF", "quill MSDF", "Quill msdf", "quill msdf", "quillmsdf"}) {
    const CValue tagged = f.Call(qf::fn_tag_get_assets, {form});
    // Copying to the current length appends: with three names held, two more land at indices 3 and
    // 4.
    f.Call(qf::fn_array_copy, {sprites, sprites.Length(), tagged, 0, tagged.Length()});
  }
  const int32_t count = sprites.Length();
  for (int32_t i = 0; i < count; ++i) {
    const CValue name = sprites[i];
    if (f.Call(qf::fn_asset_get_type, {name}) != project_fonts::kAssetSprite) {
      f.Call(qxl_Script___quill_error,
             {"\"quill msdf\" tag should only be applied to sprite assets (\"", name, "\" had the tag)"});
      // The error call can return while errors are suppressed, so this keeps the asset, and those
      // after it, from reaching the MSDF adder.
      return;
    }
    f.Call(qxl_Script___quill_font_add_msdf_from_project, {f.Call(qf::fn_asset_get_index, {name})});
  }
}

QXL_SCRIPT(__quill_font_add_from_project) {
  const CValue& font = f.Arg(0);
  const CValue map = TextStatic(qxl_id___quill_font_add_from_project, qf::var__font_data_map, [&] {
                       return f.Call(qxl_Script___quill_get_font_data_map);
                     }).Get();
  const CValue name = f.Call(qf::fn_font_get_name, {font});
  if (f.Call(qf::fn_ds_map_exists, {map, name}).Bool()) {
    f.Call(qxl_Script___quill_trace, {"Warning! A font for \"", name,
                                      "\" has already been added. Destroying the old font and creating a new one"});
    // The old record is looked up and destroyed before AddFont makes its replacement under the
    // same name.
    TextFonts_CallMember(f, f.Call(qf::fn_ds_map_find_value, {map, name}), qf::var___destroy);
  }
  const CValue state = f.Call(qxl_Script___quill_get_state);
  if (Var(state, qf::var___default_font).Get().IsUndefined()) Var(state, qf::var___default_font) = name;

  Try([&] { project_fonts::AddFont(f, font, name); },
      [&](const CValue& exception) {
        // The exception is traced first because the error text below does not include it, and the
        // error normally ends the game.
        f.Call(qxl_Script___quill_trace, {exception});
        f.Call(qxl_Script___quill_error,
               {"There was an error whilst reading \"", name,
                "\"\nPlease reimport the font into Quorvane and reset character ranges\nIf this issue persists, "
                "please report it"});
      });
}

QXL_GLOBAL_SCRIPT(__quill_font_add_all_from_project) {
  Global(qf::var___quill_font_add_all_from_project) =
      CValue::Method(&qxl_Script___quill_font_add_all_from_project, nullptr);
  Global(qf::var___quill_font_add_from_project) = CValue::Method(&qxl_Script___quill_font_add_from_project, nullptr);
}
