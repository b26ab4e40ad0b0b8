// Generator step 3: the glyph rows of a text holding Devanagari, rewritten
// from Unicode order and code points into the order and codes a Krutidev
// font draws (its glyphs sit at 65535 + a Latin or Windows-1252 code), then
// refreshed from the font that applies to each. Also the inverse, a glyph
// grid read back as a string, for inspection.
// Invariant: between passes the n glyph records are followed by four
// sentinel records (code 65535, which no key holds); a pass that changes the
// text's length writes it afresh from a copy in a scratch grid wide enough
// for all of it, into a glyph grid reserved for every record first, so no
// look-ahead reads a stale record and no copy is clipped.
#include <cstdint>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/parser/GeneratorState.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextHooks.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_devanagari {

QXL_VAR(_krutidev_lookup_map);
QXL_VAR(_krutidev_matra_lookup_map);
QXL_VAR(_generator_state);
QXL_VAR(__has_devanagari);
QXL_VAR(__quill_gen_3_devanagari);
QXL_VAR(__quill_debug_krutidev);
QXL_BUILTIN(ds_grid_get);
QXL_BUILTIN(ds_grid_set);
QXL_BUILTIN(ds_grid_set_grid_region);
QXL_BUILTIN(ds_map_exists);
QXL_BUILTIN(chr);

constexpr int64_t kOffset = 65535;
constexpr int64_t kSentinel = 65535;
constexpr int64_t kNukta = 0x093C;
constexpr int64_t kVirama = 0x094D;
constexpr int64_t kShortI = 0x093F;
constexpr int64_t kRa = 0x0930;
constexpr int32_t kSentinels = 4;

// Precomposed nukta letters and their base consonants. U+0929 and U+0931
// are left whole: the lookup map draws each from its own entry.
int64_t NuktaBase(int64_t code) {
  switch (code) {
    case 0x0958:
      return 0x0915;
    case 0x0959:
      return 0x0916;
    case 0x095A:
      return 0x0917;
    case 0x095B:
      return 0x091C;
    case 0x095C:
      return 0x0921;
    case 0x095D:
      return 0x0922;
    case 0x095E:
      return 0x092B;
    case 0x095F:
      return 0x092F;
    default:
      return 0;
  }
}

// One run of the step over the generator state's grids.
class Conversion {
 public:
  Conversion(const CScriptFrame& frame, const CValue& state, const CValue& lookup, const CValue& matras)
      : f(frame), lookup_(lookup), matras_(matras) {
    glyphs_ = Var(state, var___glyph_grid).Get();
    controls_ = Var(state, var___control_grid).Get();
    scratch_ = Var(state, var___temp2_grid).Get();
    n_ = Var(state, var___glyph_count).Get().Int64Value() - 1;
  }

  // False when a grid could not grow or a replacement was too long.
  bool Run() {
    if (n_ < 0) n_ = 0;
    finalControls_ = Get(n_, GLYPH_CONTROL_COUNT);
    if (!Reserve(n_)) return false;
    WriteSentinels();
    if (!QuotesAndNuktas() || !ShortI() || !Repha() || !Substitute()) return false;
    Refresh();
    Close();
    return true;
  }
  int64_t Count() const { return n_ + 1; }

 private:
  CValue Get(int64_t record, int32_t field) const {
    return f.Call(fn_ds_grid_get, {glyphs_, CValue::Int64(record), field});
  }
  int64_t Code(int64_t record) const { return Get(record, GLYPH_UNICODE).Int64Value(); }
  void Set(int64_t record, int32_t field, const CValue& value) const {
    f.Call(fn_ds_grid_set, {glyphs_, CValue::Int64(record), field, value});
  }
  void SetCode(int64_t record, int64_t code) const { Set(record, GLYPH_UNICODE, CValue::Int64(code)); }
  void CopyControl(int64_t to, int64_t from) const { Set(to, GLYPH_CONTROL_COUNT, Get(from, GLYPH_CONTROL_COUNT)); }

  // Room for `glyphs` records and their sentinels.
  bool Reserve(int64_t glyphs) {
    const double need = double(glyphs + kSentinels);
    QuillGrid_Reserve(f, glyphs_, need, "__glyph_grid");
    return f.Call(fn_ds_grid_width, {glyphs_}).Real() >= need;
  }
  void WriteSentinels() const {
    for (int64_t k = n_; k < n_ + kSentinels; ++k) SetCode(k, kSentinel);
  }
  // Records first..last, all fields, to start at `to`, through the scratch grid.
  bool MoveRecords(int64_t first, int64_t last, int64_t to) const {
    if (last < first) return true;
    const double count = double(last - first + 1);
    QuillGrid_Reserve(f, scratch_, count, "__temp2_grid");
    if (f.Call(fn_ds_grid_width, {scratch_}).Real() < count) return false;
    const int32_t lastField = QUILL_GLYPH_FIELDS - 1;
    f.Call(fn_ds_grid_set_grid_region,
           {scratch_, glyphs_, CValue::Int64(first), 0, CValue::Int64(last), lastField, 0, 0});
    f.Call(fn_ds_grid_set_grid_region,
           {glyphs_, scratch_, 0, 0, CValue::Int64(last - first), lastField, CValue::Int64(to), 0});
    return true;
  }

  // Pass 1: straight quotes open and close; nukta letters split in two.
  bool QuotesAndNuktas() {
    if (!BeginStream()) return false;
    bool single = false, twin = false;
    const int64_t n = n_;
    for (int64_t s = 0; s < n; ++s) {
      const int64_t code = Source(s);
      if (!Emit(s)) return false;
      if (code == 39) {
        single = !single;
        SetCode(out_ - 1, kOffset + (single ? 94 : 42));
      } else if (code == 34) {
        twin = !twin;
        SetCode(out_ - 1, kOffset + (twin ? 223 : 222));
      } else if (NuktaBase(code) != 0) {
        SetCode(out_ - 1, NuktaBase(code));
        // The nukta takes the fields of the record after the letter.
        if (!Emit(s + 1)) return false;
        SetCode(out_ - 1, kNukta);
        CopyControl(out_ - 1, out_ - 2);
      }
    }
    EndStream();
    return true;
  }

  // Pass 2: the short-i sign moves before its whole syllable.
  bool ShortI() {
    const int64_t last = n_ - 1;
    for (int64_t i = 1; i <= last; ++i) {
      if (Code(i) != kShortI) continue;
      // Back over nuktas and over every consonant a virama joins to the next.
      int64_t j = i - 1;
      for (;;) {
        if (j >= 1 && Code(j) == kNukta) {
          --j;
        } else if (j >= 2 && Code(j - 1) == kVirama) {
          j -= 2;
        } else {
          break;
        }
      }
      if (!MoveRecords(j, i - 1, j + 1)) return false;
      SetCode(j, kOffset + 102);
      CopyControl(j, j + 1);
    }
    return true;
  }

  // A pass that rewrites the whole text reads it from a copy in the scratch
  // grid and writes it afresh from record 0, so no change of length moves
  // the rest of the text (linear, where moving the tail at every change is
  // quadratic). Output record k is written before k + 1, and never before its
  // source record is read, so a record not yet written still holds its source.
  bool BeginStream() {
    const double count = double(n_ + kSentinels);
    QuillGrid_Reserve(f, scratch_, count, "__temp2_grid");
    if (f.Call(fn_ds_grid_width, {scratch_}).Real() < count) return false;
    f.Call(fn_ds_grid_set_grid_region,
           {scratch_, glyphs_, 0, 0, CValue::Int64(n_ + kSentinels - 1), QUILL_GLYPH_FIELDS - 1, 0, 0});
    out_ = 0;
    return true;
  }
  int64_t Source(int64_t record) const {
    return f.Call(fn_ds_grid_get, {scratch_, CValue::Int64(record), GLYPH_UNICODE}).Int64Value();
  }
  // Source record `record` becomes the next output record.
  bool Emit(int64_t record) {
    if (!Reserve(out_ + 1)) return false;
    if (record != out_) {
      const CValue at = CValue::Int64(record);
      f.Call(fn_ds_grid_set_grid_region,
             {glyphs_, scratch_, at, 0, at, QUILL_GLYPH_FIELDS - 1, CValue::Int64(out_), 0});
    }
    ++out_;
    return true;
  }
  void EndStream() {
    n_ = out_;
    WriteSentinels();
  }

  // Pass 3: ra + virama before a syllable is drawn as "Z" after it.
  bool Repha() {
    if (!BeginStream()) return false;
    const int64_t n = n_;
    for (int64_t s = 0; s < n;) {
      // With nothing after the pair there is no syllable to carry it.
      if (Source(s) != kRa || Source(s + 1) != kVirama || s + 2 >= n) {
        if (!Emit(s++)) return false;
        continue;
      }
      int64_t j = s + 2;
      while (j + 1 < n && f.Call(fn_ds_map_exists, {matras_, CValue::Int64(Source(j + 1))}).Bool()) ++j;
      for (int64_t k = s + 2; k <= j; ++k)
        if (!Emit(k)) return false;
      // The mark keeps the fields of the record before the syllable's last.
      if (!Emit(j - 1)) return false;
      SetCode(out_ - 1, kOffset + 90);
      CopyControl(out_ - 1, out_ - 2);
      s = j + 1;
    }
    EndStream();
    return true;
  }

  // The code a record adds to the look-up window: converted glyphs, page
  // breaks and in-line images read as 0xFFFF, which no key holds (a 0 would
  // read as the end of a shorter key, and the glyph before would swallow it).
  uint64_t Field(int64_t record) const {
    const int64_t code = Source(record);
    return code >= kOffset || code <= 0 ? 0xFFFF : uint64_t(code);
  }

  // Pass 4: the longest sequence of up to four that the lookup map knows.
  bool Substitute() {
    if (!BeginStream()) return false;
    const int64_t n = n_;
    uint64_t w[4] = {0, 0, 0, 0};
    bool slide = false;  // the window holds the records from one before s
    for (int64_t s = 0; s < n;) {
      if (slide) {
        w[0] = w[1];
        w[1] = w[2];
        w[2] = w[3];
        w[3] = Field(s + 3);
      } else {
        for (int32_t k = 0; k < 4; ++k) w[k] = Field(s + k);
      }
      CValue replacement;
      int64_t length = 0;
      for (int32_t l = 4; l >= 1 && length == 0; --l) {
        uint64_t key = 0;
        for (int32_t k = l - 1; k >= 0; --k) key = (key << 16) | w[k];
        const CValue found = f.Call(fn_ds_map_find_value, {lookup_, CValue::Int64(int64_t(key))});
        if (!found.IsUndefined()) {
          replacement = found;
          length = l;
        }
      }
      slide = length <= 1;
      if (length == 0) {
        if (!Emit(s++)) return false;
        continue;
      }
      const int64_t r = replacement.Length();
      if (r - length > 2) {
        f.Call(qxl_Script___quill_error, {"Devanagari substring insertion length > 2. Please report this error"});
        return false;
      }
      for (int64_t k = 0; k < r; ++k) {
        // Glyphs beyond the source's take the fields of the record after it
        // and the records of the glyph before them.
        if (!Emit(k < length ? s + k : s + length)) return false;
        SetCode(out_ - 1, kOffset + replacement[int32_t(k)].Get().Int64Value());
        if (k >= length) CopyControl(out_ - 1, out_ - 2);
      }
      s += length;
    }
    EndStream();
    return true;
  }

  void MissingGlyph(int64_t code) const {
    const CValue c = CValue::Int64(code);
    f.Call(qxl_Script___quill_trace,
           {CValue("Couldn't find glyph data for character code ") + f.Call(fn_string, {c}) + CValue(" (") +
            f.Call(fn_chr, {c}) + CValue(") in font \"") + f.Call(fn_string, {fontName_}) + CValue("\"")});
  }

  // Pass 5: each glyph takes its data from the font in force where it stands.
  void Refresh() {
    int64_t control = 0;
    CValue map, grid;
    for (int64_t i = 0; i < n_; ++i) {
      const int64_t until = Get(i, GLYPH_CONTROL_COUNT).Int64Value();
      for (; control < until; ++control) {
        const CValue at = CValue::Int64(control);
        if (f.Call(fn_ds_grid_get, {controls_, at, CONTROL_TYPE}) != CONTROL_FONT) continue;
        fontName_ = f.Call(fn_ds_grid_get, {controls_, at, CONTROL_DATA});
        const CValue font = TextLib_Call(f, &TextLibHooks::fontData, {fontName_});
        map = Var(font, qf::var___glyphs_map).Get();
        grid = Var(font, qf::var___glyph_data_grid).Get();
      }
      const int64_t code = Code(i);
      if (code == kSentinel) {
        f.Call(qxl_Script___quill_trace,
               {"Warning! Devanagari parser extended beyond the end of the available characters"});
        continue;
      }
      if (code < 32 || map.IsUndefined()) continue;
      CValue row = f.Call(fn_ds_map_find_value, {map, CValue::Int64(code)});
      if (row.IsUndefined()) {
        MissingGlyph(code);
        row = f.Call(fn_ds_map_find_value, {map, 63});
        if (row.IsUndefined()) {
          MissingGlyph(63);
          continue;
        }
      }
      if (f.Call(fn_ds_grid_get, {grid, row, FONT_GLYPH_BIDI}) == BIDI_WHITESPACE) continue;
      f.Call(fn_ds_grid_set_grid_region,
             {glyphs_, grid, row, FONT_GLYPH_UNICODE, row, FONT_GLYPH_BILINEAR, CValue::Int64(i), 0});
    }
  }

  void Close() const {
    Set(n_, GLYPH_UNICODE, 0);
    Set(n_, GLYPH_BIDI, CValue::Int64(BIDI_ISOLATED));
    for (int32_t field = GLYPH_X; field <= GLYPH_SEPARATION; ++field) Set(n_, field, 0);
    // The parser's final count, so records after the last glyph stay reachable.
    Set(n_, GLYPH_CONTROL_COUNT, finalControls_);
  }

  const CScriptFrame& f;
  CValue lookup_, matras_, glyphs_, controls_, scratch_, fontName_, finalControls_;
  int64_t n_ = 0;
  int64_t out_ = 0;
};

}  // namespace quill_devanagari

QXL_SCRIPT(__quill_gen_3_devanagari) {
  namespace qd = quill_devanagari;
  const auto stat = [&](const CVariableBinding& name, ScriptFunction getter) {
    return TextStatic(qxl_id___quill_gen_3_devanagari, name, [&] { return f.Call(getter); }).Get();
  };
  const CValue lookup = stat(qd::var__krutidev_lookup_map, &qxl_Script___quill_get_krutidev_lookup_map);
  const CValue matras = stat(qd::var__krutidev_matra_lookup_map, &qxl_Script___quill_get_krutidev_matra_lookup_map);
  const CValue state = stat(qd::var__generator_state, &qxl_Script___quill_get_generator_state);
  if (!f.Self(qd::var___has_devanagari).Bool()) return;
  qd::Conversion run(f, state, lookup, matras);
  if (run.Run()) Var(state, var___glyph_count) = CValue::Int64(run.Count());
}

QXL_SCRIPT(__quill_debug_krutidev) {
  namespace qd = quill_devanagari;
  const CValue grid = f.Arg(0);
  const double width = f.Call(fn_ds_grid_width, {grid}).Real();
  CValue text("");
  for (double i = 0; i < width; ++i) {
    int64_t x = f.Call(qd::fn_ds_grid_get, {grid, i, GLYPH_UNICODE}).Int64Value();
    if (x >= qd::kOffset) x -= qd::kOffset;
    if (x <= 0) break;
    text = text + f.Call(qd::fn_chr, {CValue::Int64(x)});
  }
  f.Return(text);
}

QXL_GLOBAL_SCRIPT(__quill_gen_3_devanagari) {
  namespace qd = quill_devanagari;
  Global(qd::var___quill_gen_3_devanagari) = CValue::Method(&qxl_Script___quill_gen_3_devanagari, nullptr);
  Global(qd::var___quill_debug_krutidev) = CValue::Method(&qxl_Script___quill_debug_krutidev, nullptr);
}
