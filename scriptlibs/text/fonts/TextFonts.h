// The fonts of the text library: the font record and its registry, the
// adders that turn the project's font assets and MSDF sprites into records,
// the font-wide settings and the queries on registered fonts, and the
// system file's font lookup, font directory and Krutidev tag test.
// Invariant: every record lives in the one font data map under each name it
// is registered by; the glyph data grid of a record is always
// FONT_GLYPH_PROPERTY_COUNT rows high, one column per glyph.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

// The rows of a record's glyph data grid (FONT_: the generator's own glyph
// grid has GLYPH_ fields of its own).
enum QuillGlyphProperty : int32_t {
  FONT_GLYPH_CHARACTER = 0,
  FONT_GLYPH_UNICODE = 1,
  FONT_GLYPH_BIDI = 2,
  FONT_GLYPH_X_OFFSET = 3,
  FONT_GLYPH_Y_OFFSET = 4,
  FONT_GLYPH_WIDTH = 5,
  FONT_GLYPH_HEIGHT = 6,
  FONT_GLYPH_FONT_HEIGHT = 7,
  FONT_GLYPH_ADVANCE = 8,
  FONT_GLYPH_LEFT_OFFSET = 9,
  FONT_GLYPH_FONT_SCALE = 10,
  FONT_GLYPH_TEXTURE = 11,
  FONT_GLYPH_U0 = 12,
  FONT_GLYPH_U1 = 13,
  FONT_GLYPH_V0 = 14,
  FONT_GLYPH_V1 = 15,
  FONT_GLYPH_MSDF_PXRANGE = 16,
  FONT_GLYPH_MSDF_THICKNESS_OFFSET = 17,
  FONT_GLYPH_BILINEAR = 18,
  FONT_GLYPH_PROPERTY_COUNT = 19,
};

// The folder, relative to the included files, in which MSDF descriptions
// are looked up; empty in this game. Read once, by the first call of
// __quill_get_font_directory.
extern const char* TextFonts_FontSubdirectory;

// Record and registry.
QXL_DECLARE_SCRIPT(__quill_class_font);
QXL_DECLARE_SCRIPT(__quill_get_font_data_map);
QXL_DECLARE_SCRIPT(quill_font_exists);
QXL_DECLARE_SCRIPT(quill_font_get_default);
QXL_DECLARE_SCRIPT(quill_font_set_default);
// The system file's font services.
QXL_DECLARE_SCRIPT(__quill_get_font_data);
QXL_DECLARE_SCRIPT(__quill_get_font_directory);
QXL_DECLARE_SCRIPT(__quill_asset_is_krutidev);
// Adders run at start-up.
QXL_DECLARE_SCRIPT(__quill_font_add_all_from_project);
QXL_DECLARE_SCRIPT(__quill_font_add_from_project);
QXL_DECLARE_SCRIPT(__quill_font_add_msdf_from_project);
// Font-wide settings and retired calls.
QXL_DECLARE_SCRIPT(quill_msdf_thickness_offset);
QXL_DECLARE_SCRIPT(quill_refresh_everything);
QXL_DECLARE_SCRIPT(quill_rgb_to_bgr);
QXL_DECLARE_SCRIPT(quill_font_add_all);
QXL_DECLARE_SCRIPT(quill_font_add_from_sprite);
QXL_DECLARE_SCRIPT(quill_font_add_msdf);
QXL_DECLARE_SCRIPT(quill_font_add);
// Styles, scale, filtering and queries.
QXL_DECLARE_SCRIPT(quill_font_set_style_family);
QXL_DECLARE_SCRIPT(quill_font_scale);
QXL_DECLARE_SCRIPT(quill_font_force_bilinear_filtering);
QXL_DECLARE_SCRIPT(quill_font_get_glyph_ranges);
QXL_DECLARE_SCRIPT(quill_font_has_character);
QXL_DECLARE_SCRIPT(quill_font_rename);

// The bidi class the adders give a code point: the CJK and fullwidth
// ranges first, then the Unicode tables' map (bidiMap), 4 for a code the
// map does not hold.
CValue TextFonts_BidiClass(const CScriptFrame& f, const CValue& bidiMap, double code);
// One cell of a record's glyph data grid.
void TextFonts_SetGlyph(const CScriptFrame& f, const CValue& grid, int32_t column, QuillGlyphProperty property,
                        const CValue& value);
// The pair key of the kerning map: the second code in bits 16-31, the first
// in bits 0-15 (codes taken through the clamping integer conversion).
CValue TextFonts_KerningKey(const CValue& first, const CValue& second);

// One holder of a font's sprite lets go of it; the last one deletes it.
void TextFonts_ReleaseSprite(const CScriptFrame& f, const CValue& sprite);

// Calls a method member of a struct with the struct as self, as
// `record.method(args)` does in a script.
CValue TextFonts_CallMember(const CScriptFrame& f, const CValue& object, const CVariableBinding& method,
                            CArgs args = {});

// The fonts files' global initialisers: each binds its file's functions.
RValue* qxl_GlobalScript___quill_class_font(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                            RValue** args);
RValue* qxl_GlobalScript___quill_font_add_all_from_project(CInstance* self, CInstance* other, RValue* result,
                                                           int32_t argc, RValue** args);
RValue* qxl_GlobalScript___quill_font_add_msdf_from_project(CInstance* self, CInstance* other, RValue* result,
                                                            int32_t argc, RValue** args);
RValue* qxl_GlobalScript___quill_font_settings(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                               RValue** args);
RValue* qxl_GlobalScript___quill_font_styles(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                             RValue** args);
