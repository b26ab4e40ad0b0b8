// Script shaping on the ordinary glyph path: Arabic letters take the form
// their neighbours ask for (lam-alef as one ligature), Thai marks and vowels
// move to the positioned variants a font keeps in the private-use area, and
// the model learns which scripts the text holds.
// Invariant: every look-ahead peeks at the read position or past marks
// already decoded there, and moves on only over characters it has seen
// decoded (none is the terminator), so no peek or seek passes the zero bytes
// behind the input.
#include <cstddef>

#include "scriptlibs/text/parser/Parser.h"
#include "scriptlibs/text/parser/ParserNames.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_parser {

namespace {

constexpr int64_t kLam = 1604;
constexpr int64_t kShadda = 1617;
constexpr int64_t kSaraAm = 3635;
constexpr int64_t kNikhahit = 3661;

bool InRange(int64_t code, int64_t first, int64_t last) { return code >= first && code <= last; }
bool IsHaraka(int64_t code) { return InRange(code, 1611, 1618); }

// A property map holds a value above 0.5 for its members; a missing key is no member.
bool Holds(const CScriptFrame& f, const CValue& map, int64_t code) {
  const CValue value = f.Call(fn_ds_map_find_value, {map, CValue::Int64(code)});
  return !value.IsUndefined() && value > 0.5;
}

struct ShapingPair {
  int64_t from, to;
};
// Lam before each alef: the ligature.
const ShapingPair kLamAlef[] = {{1570, 65269}, {1571, 65271}, {1573, 65273}, {1575, 65275}};
// An upper vowel on a tall base: its variant shifted left.
const ShapingPair kUpperOnTall[] = {{3633, 63248}, {3636, 63233}, {3637, 63234}, {3638, 63235},
                                    {3639, 63236}, {3661, 63249}, {3655, 63250}};

// The pair's second code for `code`, 0 when the table has none.
template <size_t N>
int64_t ShapingPaired(const ShapingPair (&table)[N], int64_t code) {
  for (const ShapingPair& p : table)
    if (p.from == code) return p.to;
  return 0;
}

}  // namespace

void ParserRun::LoadShapingTables() {
  const auto get = [](const CVariableBinding& name) {
    return TextStatic(qxl_id___quill_gen_2_parser, name, [] { return CValue(); }).Get();
  };
  arabicJoinNextMap = get(var__arabic_join_next_map);
  arabicJoinPrevMap = get(var__arabic_join_prev_map);
  arabicIsolatedMap = get(var__arabic_isolated_map);
  arabicInitialMap = get(var__arabic_initial_map);
  arabicMedialMap = get(var__arabic_medial_map);
  arabicFinalMap = get(var__arabic_final_map);
  thaiBaseMap = get(var__thai_base_map);
  thaiBaseDescenderMap = get(var__thai_base_descender_map);
  thaiBaseAscenderMap = get(var__thai_base_ascender_map);
  thaiTopMap = get(var__thai_top_map);
  thaiLowerMap = get(var__thai_lower_map);
  thaiUpperMap = get(var__thai_upper_map);
}

void ParserRun::OrdinaryPath(int64_t code) {
  if (InRange(code, 1536, 1791)) {
    ArabicPath(code);
  } else {
    arabicJoinsNext = false;
    glyphWriteCode = code;
    if (InRange(code, 2304, 2431)) f.Self(var___has_devanagari) = true;
    if (InRange(code, 3584, 3711)) {
      f.Self(var___has_thai) = true;
      ThaiStep();
    }
    if (InRange(code, 1424, 1535)) f.Self(var___has_hebrew) = true;
    GlyphWrite(glyphWriteCode);
  }
  if (code == 91) literalBracket = true;
}

void ParserRun::ArabicPath(int64_t code) {
  glyphWriteCode = code;
  int64_t join = code;
  f.Self(var___has_arabic) = true;
  const auto peek = [&](int64_t at) {
    return f.Call(qxl_Script___quill_buffer_peek_unicode, {stringBuffer, CValue::Int64(at)}).Int64Value();
  };
  int64_t pos = f.Call(fn_buffer_tell, {stringBuffer}).Int64Value();
  int64_t next = peek(pos);
  if (code == kLam && ShapingPaired(kLamAlef, next) != 0) {
    glyphWriteCode = join = ShapingPaired(kLamAlef, next);
    // The alef is consumed: two bytes, as every alef is encoded.
    pos += 2;
    f.Call(fn_buffer_seek, {stringBuffer, 0, CValue::Int64(pos)});
    next = peek(pos);
  }
  // Marks stand between letters without breaking their joining.
  while (IsHaraka(next)) {
    pos += 2;
    next = peek(pos);
  }
  CValue form;
  const bool nextJoinsBack = Holds(f, arabicJoinPrevMap, next);
  const CValue key = CValue::Int64(glyphWriteCode);
  if (arabicJoinsNext) {
    form = f.Call(fn_ds_map_find_value, {nextJoinsBack ? arabicMedialMap : arabicFinalMap, key});
  } else {
    form = f.Call(fn_ds_map_find_value, {nextJoinsBack ? arabicInitialMap : arabicIsolatedMap, key});
  }
  if (!form.IsUndefined()) glyphWriteCode = form.Int64Value();
  if (!IsHaraka(code)) arabicJoinsNext = Holds(f, arabicJoinNextMap, join);

  const int32_t before = glyphCount;
  GlyphWrite(glyphWriteCode);
  // A shadda over a lam rises clear of the lam's own mark.
  const bool lam = glyphPrevPrev == kLam || InRange(glyphPrevPrev, 65245, 65248);
  if (glyphCount > before && glyphPrev == kShadda && lam) {
    const CValue row(glyphCount - 1);
    const CValue height = f.Call(fn_ds_grid_get, {glyphGrid, row, GLYPH_FONT_HEIGHT});
    f.Call(fn_ds_grid_set,
           {glyphGrid, row, GLYPH_Y, f.Call(fn_ds_grid_get, {glyphGrid, row, GLYPH_Y}) - height * 0.17});
  }
}

void ParserRun::ThaiStep() {
  int64_t g = glyphWriteCode;
  const auto nextCode = [&] {
    return f.Call(qxl_Script___quill_buffer_peek_unicode, {stringBuffer, f.Call(fn_buffer_tell, {stringBuffer})})
        .Int64Value();
  };
  if (Holds(f, thaiTopMap, g) && glyphCount >= 1) {
    int64_t base = glyphPrev;
    if (Holds(f, thaiLowerMap, base) && glyphCount >= 2) base = glyphPrevPrev;
    if (Holds(f, thaiBaseMap, base)) {
      const int64_t next = nextCode();
      const bool am = next == kSaraAm || next == kNikhahit;
      if (Holds(f, thaiBaseAscenderMap, base)) {
        if (am) {
          GlyphWrite(g + 59595);
          g = 63249;
          if (next == kSaraAm) {
            GlyphWrite(63249);
            g = 3634;
          }
          // The sara am or nikhahit is consumed: three bytes, as Thai is encoded.
          f.Call(fn_buffer_seek, {stringBuffer, 1, 3});
        } else {
          g += 59581;
        }
      } else if (!am) {
        g += 59586;
      }
    }
  } else if (Holds(f, thaiUpperMap, g) && glyphCount > 0 && Holds(f, thaiBaseAscenderMap, glyphPrev)) {
    const int64_t variant = ShapingPaired(kUpperOnTall, g);
    if (variant != 0) g = variant;
  } else if (Holds(f, thaiLowerMap, g) && glyphCount > 0 && Holds(f, thaiBaseDescenderMap, glyphPrev)) {
    g += 59616;
  } else {
    const int64_t next = nextCode();
    if (g == 3597 && Holds(f, thaiLowerMap, next)) {
      g = 63247;
    } else if (g == 3600 && Holds(f, thaiLowerMap, next)) {
      g = 63232;
    }
  }
  glyphWriteCode = g;
}

}  // namespace quill_parser
