// Generator step 4: the glyph rows cut into words, the units that lines and
// pages place. Each glyph's x becomes its offset inside its word (right-to-
// left words laid out from the right) and its animation index its own, or
// the word's first glyph for Arabic and Devanagari words.
// Invariant: the words cover glyphs 0 to the end glyph once each, in text
// order, and are followed by one closing record; the word grid is reserved
// for a record before it is written, so no word is ever dropped.
#include <cmath>
#include <cstdint>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/GeneratorState.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_words {

QXL_VAR(_generator_state);
QXL_VAR(__wrap_per_char);
QXL_VAR(__quill_gen_4_build_words);
QXL_BUILTIN(ds_grid_get);
QXL_BUILTIN(ds_grid_set);
QXL_BUILTIN(ds_grid_set_region);
QXL_BUILTIN(ds_grid_add_region);
QXL_BUILTIN(ds_grid_get_max);

class WordScan {
 public:
  WordScan(const CScriptFrame& frame, const CValue& state) : f(frame) {
    glyphs_ = Var(state, var___glyph_grid).Get();
    words_ = Var(state, var___word_grid).Get();
    count_ = Var(state, var___glyph_count).Get().Int64Value();
    wordBidi_ = Var(state, var___overall_bidi).Get().Int64Value();
    perChar_ = Var(Var(state, var___element).Get(), var___wrap_per_char).Get().Bool();
    inWhitespace_ = wordBidi_ == BIDI_WHITESPACE;
  }

  int64_t Run() {
    if (count_ > 0) {
      wordBidi_ = Glyph(0, GLYPH_BIDI);
      Open(0, wordBidi_);
      Place(0);
    }
    for (int64_t i = 1; i < count_; ++i) {
      Decide(i, Glyph(i, GLYPH_BIDI));
      Place(i);
    }
    Close(count_);
    // The closing record: one past the last glyph, neutral, empty.
    Reserve(wordCount_);
    SetWord(WORD_GLYPH_START, wordEnd_ + 1);
    SetWord(WORD_GLYPH_END, wordEnd_ + 1);
    SetWord(WORD_WIDTH, 0);
    SetWord(WORD_HEIGHT, 0);
    SetWord(WORD_BIDI_RAW, BIDI_SYMBOL);
    SetWord(WORD_BIDI, BIDI_SYMBOL);
    return wordCount_;
  }

 private:
  static bool RightToLeft(int64_t c) { return c >= BIDI_R2L; }

  int64_t Glyph(int64_t i, int32_t field) const {
    return f.Call(fn_ds_grid_get, {glyphs_, CValue::Int64(i), field}).Int64Value();
  }
  double GlyphReal(int64_t i, int32_t field) const {
    return f.Call(fn_ds_grid_get, {glyphs_, CValue::Int64(i), field}).Real();
  }
  void SetGlyph(int64_t i, int32_t field, const CValue& value) const {
    f.Call(fn_ds_grid_set, {glyphs_, CValue::Int64(i), field, value});
  }
  void Reserve(int64_t record) const { QuillGrid_Reserve(f, words_, double(record + 1), "__word_grid"); }
  void SetWord(int32_t field, const CValue& value) const {
    f.Call(fn_ds_grid_set, {words_, CValue::Int64(wordCount_), field, value});
  }
  void SetWord(int32_t field, int64_t value) const { SetWord(field, CValue::Int64(value)); }
  // One field of the glyphs of the word being closed.
  void AddRun(int32_t field, double amount) const {
    f.Call(fn_ds_grid_add_region, {glyphs_, CValue::Int64(wordStart_), field, CValue::Int64(wordEnd_), field, amount});
  }
  void SetRun(int32_t field, int64_t value) const {
    f.Call(fn_ds_grid_set_region,
           {glyphs_, CValue::Int64(wordStart_), field, CValue::Int64(wordEnd_), field, CValue::Int64(value)});
  }

  void Open(int64_t i, int64_t c) {
    width_ = 0;
    wordStart_ = i;
    wordBidi_ = c;
    Reserve(wordCount_);
    SetWord(WORD_GLYPH_START, i);
    SetWord(WORD_BIDI_RAW, c);
    SetWord(WORD_BIDI, c == BIDI_ISOLATED || c == BIDI_ISOLATED_CJK ? int64_t(BIDI_L2R) : c);
  }

  void Close(int64_t i) {
    wordEnd_ = i - 1;
    const double width = std::fabs(width_);
    if (wordBidi_ == BIDI_R2L_ARABIC) {
      AddRun(GLYPH_X, width);
      SetRun(GLYPH_ANIMATION_INDEX, wordStart_);
      SetWord(WORD_BIDI, BIDI_R2L);
    } else if (wordBidi_ == BIDI_L2R_DEVANAGARI) {
      SetRun(GLYPH_ANIMATION_INDEX, wordStart_);
    } else if (wordBidi_ == BIDI_R2L) {
      AddRun(GLYPH_X, width);
    }
    SetWord(WORD_GLYPH_END, wordEnd_);
    SetWord(WORD_WIDTH, CValue(width));
    SetWord(WORD_HEIGHT, f.Call(fn_ds_grid_get_max, {glyphs_, CValue::Int64(wordStart_), GLYPH_FONT_HEIGHT,
                                                     CValue::Int64(wordEnd_), GLYPH_FONT_HEIGHT}));
    ++wordCount_;
  }

  void Break(int64_t i, int64_t c) {
    Close(i);
    Open(i, c);
  }

  // A symbol-only word takes the class of the letter that follows it.
  void Adopt(int64_t i, int64_t c) {
    wordBidi_ = c;
    SetWord(WORD_BIDI_RAW, c);
    SetWord(WORD_BIDI, c);
    if (!RightToLeft(c)) return;
    // Undo each glyph's left-to-right place, then lay it out from the right.
    width_ = 0;
    for (int64_t j = wordStart_; j < i; ++j) {
      double x = GlyphReal(j, GLYPH_X) + width_;
      width_ -= GlyphReal(j, GLYPH_SEPARATION);
      SetGlyph(j, GLYPH_X, CValue(x + width_));
    }
  }

  void Decide(int64_t i, int64_t c) {
    switch (c) {
      case BIDI_WHITESPACE:
        Break(i, c);
        if (!perChar_) inWhitespace_ = true;
        return;
      case BIDI_SYMBOL:
        if (wordBidi_ == BIDI_WHITESPACE || wordBidi_ == BIDI_ISOLATED) {
          Break(i, c);
          inWhitespace_ = false;
        }
        return;
      case BIDI_ISOLATED:
        Break(i, c);
        inWhitespace_ = false;
        return;
      default:
        break;
    }
    if (inWhitespace_) {
      Break(i, c);
      inWhitespace_ = false;
    } else if (wordBidi_ == BIDI_SYMBOL) {
      Adopt(i, c);
    } else if (c == BIDI_ISOLATED_CJK || perChar_ || c != wordBidi_) {
      Break(i, c);
    }
  }

  void Place(int64_t i) {
    const double separation = GlyphReal(i, GLYPH_SEPARATION);
    if (!RightToLeft(wordBidi_)) {
      SetGlyph(i, GLYPH_X, CValue(GlyphReal(i, GLYPH_X) + width_));
      width_ += separation;
      SetGlyph(i, GLYPH_ANIMATION_INDEX, CValue::Int64(i));
      return;
    }
    width_ -= separation;
    SetGlyph(i, GLYPH_X, CValue(GlyphReal(i, GLYPH_X) + width_));
    if (wordBidi_ == BIDI_R2L) SetGlyph(i, GLYPH_ANIMATION_INDEX, CValue::Int64(i));
  }

  const CScriptFrame& f;
  CValue glyphs_, words_;
  int64_t count_ = 0;
  int64_t wordCount_ = 0;
  double width_ = 0;
  int64_t wordStart_ = 0;
  int64_t wordEnd_ = -1;
  int64_t wordBidi_ = BIDI_L2R;
  bool inWhitespace_ = false;
  bool perChar_ = false;
};

}  // namespace quill_words

QXL_SCRIPT(__quill_gen_4_build_words) {
  namespace qw = quill_words;
  const CValue state = TextStatic(qxl_id___quill_gen_4_build_words, qw::var__generator_state, [&] {
                         return f.Call(&qxl_Script___quill_get_generator_state);
                       }).Get();
  qw::WordScan scan(f, state);
  Var(state, var___word_count) = CValue::Int64(scan.Run());
}

QXL_GLOBAL_SCRIPT(__quill_gen_4_build_words) {
  Global(quill_words::var___quill_gen_4_build_words) = CValue::Method(&qxl_Script___quill_gen_4_build_words, nullptr);
}
