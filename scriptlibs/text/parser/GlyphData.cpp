// The per-character properties the parser and the font adders look up: the
// library's bidi class of a character, the four contextual forms of each
// Arabic letter and whether it joins its neighbours, and the Thai classes
// that decide how marks stack. One struct of thirteen maps, keyed by code
// point (the bidi map also by the parser's negative codes for images).
// Invariant: every key of the isolated-form map is a key of all six Arabic
// maps, with all four forms set; a character without an entry has none in
// any map (a lookup gives undefined, and each reader picks its default).
// Filling again writes the same values, so the maps never change after
// start-up.
#include <cstdint>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/parser/GeneratorState.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace {

struct CodeRange {
  int32_t first;
  int32_t last;
  QuillBidi bidi;
};

struct SingleCode {
  int32_t code;
  QuillBidi bidi;
};

const SingleCode kBidiSingles[] = {
    {-2, BIDI_SYMBOL},  // an in-line surface
    {-1, BIDI_SYMBOL},  // an in-line sprite
    {0x000A, BIDI_ISOLATED}, {0x0020, BIDI_WHITESPACE}, {0x00A0, BIDI_SYMBOL}, {0x200E, BIDI_L2R}, {0x200F, BIDI_R2L},
};

// Digits, "#", "$", "%" and the letters stay out: they are left to right.
const CodeRange kBidiRanges[] = {
    {0x0000, 0x0009, BIDI_SYMBOL},     {0x000B, 0x000D, BIDI_SYMBOL},         {0x0021, 0x0022, BIDI_SYMBOL},
    {0x0026, 0x002A, BIDI_SYMBOL},     {0x002C, 0x002F, BIDI_SYMBOL},         {0x003A, 0x0040, BIDI_SYMBOL},
    {0x005B, 0x0060, BIDI_SYMBOL},     {0x007B, 0x007E, BIDI_SYMBOL},         {0x0590, 0x05FF, BIDI_R2L},
    {0x0600, 0x06FF, BIDI_R2L_ARABIC}, {0x0900, 0x097F, BIDI_L2R_DEVANAGARI}, {0x202A, 0x202E, BIDI_WHITESPACE},
    {0x2066, 0x2069, BIDI_WHITESPACE}, {0xFB50, 0xFDFF, BIDI_R2L_ARABIC},     {0xFE70, 0xFEFF, BIDI_R2L_ARABIC},
};

// Letters that join only the letter before them: they have no initial or
// medial form of their own.
const int32_t kRightJoining[] = {0x0622, 0x0623, 0x0624, 0x0625, 0x0627, 0x0629,
                                 0x062F, 0x0630, 0x0631, 0x0632, 0x0648, 0x0649};

bool IsRightJoining(int32_t code) {
  for (int32_t c : kRightJoining)
    if (c == code) return true;
  return false;
}

const int32_t kThaiDescender[] = {0x0E0E, 0x0E0F};
const int32_t kThaiAscender[] = {0x0E1B, 0x0E1D, 0x0E1F, 0x0E2C};
const int32_t kThaiTop[] = {0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C};
const int32_t kThaiLower[] = {0x0E38, 0x0E39, 0x0E3A};
const int32_t kThaiUpper[] = {0x0E31, 0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E47, 0x0E4D};

// Writes one key's four forms together.
void SetForms(const CScriptFrame& f, const CValue& data, int32_t code, int32_t isolated, int32_t initial,
              int32_t medial, int32_t final) {
  f.Call(fn_ds_map_set, {Var(data, var___arabic_isolated_map), code, isolated});
  f.Call(fn_ds_map_set, {Var(data, var___arabic_final_map), code, final});
  f.Call(fn_ds_map_set, {Var(data, var___arabic_medial_map), code, medial});
  f.Call(fn_ds_map_set, {Var(data, var___arabic_initial_map), code, initial});
}

void FillBidi(const CScriptFrame& f, const CValue& map) {
  for (const SingleCode& s : kBidiSingles) f.Call(fn_ds_map_set, {map, s.code, int(s.bidi)});
  for (const CodeRange& r : kBidiRanges)
    for (int32_t code = r.first; code <= r.last; ++code) f.Call(fn_ds_map_set, {map, code, int(r.bidi)});
}

void FillArabicForms(const CScriptFrame& f, const CValue& data) {
  // The presentation forms run from U+FE80 in the letters' order: one form
  // for the hamza, two (isolated, final) for a right-joining letter, four
  // (isolated, final, initial, medial) for the others; a missing initial
  // form is the isolated one and a missing medial form the final one.
  int32_t next = 0xFE80;
  for (const int32_t block : {0, 1}) {
    const int32_t first = block == 0 ? 0x0621 : 0x0641;
    const int32_t last = block == 0 ? 0x063A : 0x064A;
    for (int32_t code = first; code <= last; ++code) {
      if (code == 0x0621) {
        SetForms(f, data, code, next, next, next, next);
        next += 1;
      } else if (IsRightJoining(code)) {
        SetForms(f, data, code, next, next, next + 1, next + 1);
        next += 2;
      } else {
        SetForms(f, data, code, next, next + 2, next + 3, next + 1);
        next += 4;
      }
    }
  }
  // The tatweel only stretches a join; it has no other form.
  SetForms(f, data, 0x0640, 0x0640, 0x0640, 0x0640, 0x0640);
  // Lam-alef ligatures come in pairs (isolated, final); both codes are keys.
  for (int32_t pair = 0xFEF5; pair <= 0xFEFB; pair += 2) {
    SetForms(f, data, pair, pair, pair, pair + 1, pair + 1);
    SetForms(f, data, pair + 1, pair, pair, pair + 1, pair + 1);
  }
}

void FillArabicJoining(const CScriptFrame& f, const CValue& data) {
  const CValue isolatedMap = Var(data, var___arabic_isolated_map);
  const CValue initialMap = Var(data, var___arabic_initial_map);
  const CValue medialMap = Var(data, var___arabic_medial_map);
  const CValue prevMap = Var(data, var___arabic_join_prev_map);
  const CValue nextMap = Var(data, var___arabic_join_next_map);
  const CValue keys = f.Call(fn_ds_map_keys_to_array, {isolatedMap});
  for (int32_t i = 0; i < keys.Length(); ++i) {
    const CValue key = keys[i];
    const CValue isolated = f.Call(fn_ds_map_find_value, {isolatedMap, key});
    const CValue initial = f.Call(fn_ds_map_find_value, {initialMap, key});
    const CValue medial = f.Call(fn_ds_map_find_value, {medialMap, key});
    // A letter with a medial form unlike its initial one is joined from the
    // letter before; one with an initial form unlike its isolated one joins
    // the letter after.
    f.Call(fn_ds_map_set, {prevMap, key, initial != medial});
    f.Call(fn_ds_map_set, {nextMap, key, initial != isolated});
  }
  // The tatweel has one form, yet joins both sides.
  f.Call(fn_ds_map_set, {prevMap, 0x0640, true});
  f.Call(fn_ds_map_set, {nextMap, 0x0640, true});
}

void FillThai(const CScriptFrame& f, const CValue& data) {
  const CValue base = Var(data, var___thai_base_map);
  for (int32_t code = 0x0E01; code <= 0x0E2F; ++code) f.Call(fn_ds_map_set, {base, code, true});
  for (const int32_t code : {0x0E30, 0x0E40, 0x0E41}) f.Call(fn_ds_map_set, {base, code, true});
  for (int32_t code : kThaiDescender) f.Call(fn_ds_map_set, {Var(data, var___thai_base_descender_map), code, true});
  for (int32_t code : kThaiAscender) f.Call(fn_ds_map_set, {Var(data, var___thai_base_ascender_map), code, true});
  for (int32_t code : kThaiTop) f.Call(fn_ds_map_set, {Var(data, var___thai_top_map), code, true});
  for (int32_t code : kThaiLower) f.Call(fn_ds_map_set, {Var(data, var___thai_lower_map), code, true});
  for (int32_t code : kThaiUpper) f.Call(fn_ds_map_set, {Var(data, var___thai_upper_map), code, true});
}

}  // namespace

QXL_SCRIPT(__quill_get_glyph_data) {
  // One member a line, name then value.
  // clang-format off
  f.Return(TextStatic(qxl_id___quill_get_glyph_data, var__struct, [&] {
    return StructOf(f, {
        "__bidi_map", f.Call(fn_ds_map_create),
        "__arabic_isolated_map", f.Call(fn_ds_map_create),
        "__arabic_initial_map", f.Call(fn_ds_map_create),
        "__arabic_medial_map", f.Call(fn_ds_map_create),
        "__arabic_final_map", f.Call(fn_ds_map_create),
        "__arabic_join_prev_map", f.Call(fn_ds_map_create),
        "__arabic_join_next_map", f.Call(fn_ds_map_create),
        "__thai_base_map", f.Call(fn_ds_map_create),
        "__thai_base_descender_map", f.Call(fn_ds_map_create),
        "__thai_base_ascender_map", f.Call(fn_ds_map_create),
        "__thai_top_map", f.Call(fn_ds_map_create),
        "__thai_lower_map", f.Call(fn_ds_map_create),
        "__thai_upper_map", f.Call(fn_ds_map_create),
    });
  }).Get());
  // clang-format on
}

QXL_SCRIPT(__quill_glyph_data_initialize) {
  const CValue data = f.Call(qxl_Script___quill_get_glyph_data);
  FillBidi(f, Var(data, var___bidi_map));
  FillArabicForms(f, data);
  FillArabicJoining(f, data);
  FillThai(f, data);
}

QXL_GLOBAL_SCRIPT(__quill_glyph_data) {
  Global(var___quill_get_glyph_data) = CValue::Method(&qxl_Script___quill_get_glyph_data, nullptr);
  Global(var___quill_glyph_data_initialize) = CValue::Method(&qxl_Script___quill_glyph_data_initialize, nullptr);
}
