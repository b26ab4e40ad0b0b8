// Generator step 6: the words cut into lines no wider than the wrap width,
// an overwide word split glyph by glyph, an overflowing space left hanging,
// line and page breaks obeyed, each line as high as its tallest word within
// the height bounds; when the text is fitted to its box, up to seven passes
// at different scales, keeping the last.
// Invariant: every line holds at least one word (an open line with no word
// is never closed), the lines cover the placed words in order, and the grids
// left are those of the pass at the model's final fit scale. Every loop is
// bounded by the word and glyph counts, whatever the settings.
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/layout/LayoutGrid.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/GeneratorState.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_lines {

using namespace quill_layout;

QXL_VAR(_generator_state);
QXL_VAR(__wrap_apply);
QXL_VAR(__wrap_no_pages);
QXL_VAR(__wrap_max_scale);
QXL_VAR(__fit_scale);
QXL_VAR(__wrapped);
QXL_VAR(__width);
QXL_VAR(__quill_gen_6_build_lines);

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int32_t kFitPasses = 7;
constexpr int32_t kSettlePass = 6;
constexpr double kShrink = 0.5;
constexpr double kGrow = 2;
constexpr double kBisect = 0.5;

// Even when its half equals its truncated value halved: whole even numbers
// only, so a height keeps the parity of the tallest word.
bool Even(double v) { return Eq(v / 2, double(CValue(v).Int64Value() / 2)); }

double LineHeight(double h, double least, double most) {
  if (Lt(h, least)) return Even(least) == Even(h) ? least : least + 1;
  if (Gt(h, most)) return Even(most) == Even(h) ? most : most - 1;
  return h;
}

class LineLayout {
 public:
  LineLayout(const CScriptFrame& frame, const CValue& state)
      : f(frame),
        state_(state),
        glyphs_(frame, Var(state, var___glyph_grid).Get()),
        words_(frame, Var(state, var___word_grid).Get()),
        lines_(frame, Var(state, var___line_grid).Get()),
        controls_(frame, Var(state, var___control_grid).Get()),
        temp_(frame, Var(state, var___temp_grid).Get()) {
    const CValue element = Var(state, var___element).Get();
    apply_ = Var(element, var___wrap_apply).Get().Bool();
    noPages_ = Var(element, var___wrap_no_pages).Get().Bool();
    maxScale_ = Var(element, var___wrap_max_scale).Get().Real();
    wordCount_ = Var(state, var___word_count).Get().Int64Value();
    maxWidth_ = Var(state, var___model_max_width).Get().Real();
    maxHeight_ = Var(state, var___model_max_height).Get().Real();
    least_ = Var(state, var___line_height_min).Get().Real();
    most_ = Var(state, var___line_height_max).Get().Real();
    spacingAdd_ = Var(state, var___line_spacing_add).Get().Real();
    spacingMultiply_ = Var(state, var___line_spacing_multiply).Get().Real();
  }

  void Build() {
    QuillFitSearch search(maxScale_);
    double scale = f.Self(var___fit_scale).Real();
    for (;;) {
      Pass(scale);
      if (!noPages_) break;
      const bool fitted = !(Ge(textHeight_, wrapHeight_) || overwide_);
      if (!search.Next(fitted, &scale)) break;
      f.Self(var___fit_scale) = scale;
    }
    Finish();
  }

 private:
  void Pass(double scale) {
    wrapWidth_ = apply_ ? maxWidth_ / scale : kInfinity;
    wrapHeight_ = apply_ ? maxHeight_ / scale : kInfinity;
    lineCount_ = 0;
    lineY_ = 0;
    textHeight_ = 0;
    overwide_ = false;
    if (wordCount_ <= 0) return;
    alignment_ = 0;
    cursor_ = 0;
    runningX_ = 0;
    indentX_ = 0;
    ApplyControls(0, true);
    wordIndex_ = 0;
    advance_ = 0;
    Open(0);
    const int64_t words = wordCount_;
    for (int64_t n = 0; n < words; ++n) {
      advance_ = words_.Get(wordIndex_, WORD_WIDTH);
      const int64_t s = words_.Int(wordIndex_, WORD_GLYPH_START);
      ApplyControls(s, false);
      NoteAlignment();
      if (Gt(runningX_ + advance_, wrapWidth_)) {
        f.Self(var___wrapped) = true;
        if (Ge(advance_, wrapWidth_)) {
          overwide_ = true;
          if (noPages_) break;
          if (words_.Int(wordIndex_, WORD_BIDI) >= BIDI_R2L) {
            // Kept whole, and counted on the line it overflows.
            runningX_ += advance_;
            advance_ = 0;
            Close(wordIndex_);
            Open(wordIndex_ + 1);
          } else {
            Split();
            advance_ = 0;
          }
        } else if (words_.Int(wordIndex_, WORD_BIDI_RAW) == BIDI_WHITESPACE) {
          runningX_ += advance_;
          Close(wordIndex_);
          Open(wordIndex_ + 1);
          advance_ = 0;
        } else if (wordIndex_ > first_) {
          Close(wordIndex_ - 1);
          Open(wordIndex_);
        }
        // Otherwise the line holds no word yet (it starts at an indent): the
        // word goes onto it and overflows.
      } else {
        const double code = glyphs_.Get(s, GLYPH_UNICODE);
        if (Eq(code, 10)) {
          Close(wordIndex_);
          Open(wordIndex_ + 1);
        } else if (Eq(code, 0)) {
          Close(wordIndex_);
          lineY_ = 0;
          Open(wordIndex_ + 1);
          if (wordIndex_ < wordCount_ - 1) lines_.Set(lineCount_, LINE_STARTS_MANUAL_PAGE, CValue(true));
        }
      }
      runningX_ += advance_;
      ++wordIndex_;
    }
    if (wordIndex_ - 1 >= first_) Close(wordIndex_ - 1);
  }

  void NoteAlignment() const {
    const CVariableBinding* flags[] = {&var___uses_halign_left, &var___uses_halign_center, &var___uses_halign_right};
    for (int32_t a = 0; a < 3; ++a)
      if (Eq(alignment_, a)) Var(state_, *flags[a]) = true;
  }

  // The controls before glyph `glyph` not applied yet; at the text's start
  // only alignments matter.
  void ApplyControls(int64_t glyph, bool alignOnly) {
    const int64_t upTo = glyphs_.Int(glyph, GLYPH_CONTROL_COUNT);
    for (; cursor_ < upTo; ++cursor_) {
      const int64_t kind = controls_.Int(cursor_, CONTROL_TYPE);
      if (kind == CONTROL_HALIGN) {
        alignment_ = controls_.Get(cursor_, CONTROL_DATA);
      } else if (alignOnly) {
        continue;
      } else if (kind == CONTROL_INDENT_START) {
        indentX_ = runningX_;
      } else if (kind == CONTROL_INDENT_STOP) {
        indentX_ = 0;
      }
    }
  }

  // A split opens lines at records it then overwrites, and a line opened
  // after the last word starts at the closing record, which has no glyph:
  // neither left offset would count, so neither is read.
  void Open(int64_t first, bool readOffset = true) {
    lines_.Reserve(lineCount_ + 1, "__line_grid");
    lines_.Set(lineCount_, LINE_X, indentX_);
    lines_.Set(lineCount_, LINE_WORD_START, double(first));
    lines_.Set(lineCount_, LINE_HALIGN, alignment_);
    lines_.Set(lineCount_, LINE_STARTS_MANUAL_PAGE, CValue(false));
    if (readOffset && first < wordCount_ && words_.Int(first, WORD_BIDI) < BIDI_R2L) {
      const double offset = glyphs_.Get(words_.Int(first, WORD_GLYPH_START), GLYPH_LEFT_OFFSET);
      if (Gt(offset, 0)) advance_ += offset;
    }
    runningX_ = indentX_;
    first_ = first;
  }

  void Close(int64_t last) {
    const double height = LineHeight(words_.Max(first_, last, WORD_HEIGHT), least_, most_);
    lines_.Set(lineCount_, LINE_WORD_END, double(last));
    lines_.Set(lineCount_, LINE_WIDTH, runningX_);
    lines_.Set(lineCount_, LINE_HEIGHT, height);
    ++lineCount_;
    if (Gt(lineY_ + height, textHeight_)) textHeight_ = lineY_ + height;
    lineY_ += spacingAdd_ + height * spacingMultiply_;
  }

  void WriteFragment(int64_t w, int64_t start, int64_t end, double width) const {
    words_.Set(w, WORD_BIDI_RAW, rawBidi_);
    words_.Set(w, WORD_BIDI, bidi_);
    words_.Set(w, WORD_GLYPH_START, double(start));
    words_.Set(w, WORD_GLYPH_END, double(end));
    words_.Set(w, WORD_WIDTH, width);
    words_.Set(w, WORD_HEIGHT, height_);
  }

  // The current word, too wide for any line, cut into fragments that each
  // end before a glyph would reach the wrap width.
  void Split() {
    int64_t w = wordIndex_;
    const int64_t s = words_.Int(w, WORD_GLYPH_START);
    const int64_t e = words_.Int(w, WORD_GLYPH_END);
    // The words after it, the closing record included, wait in the temp grid.
    const int64_t parked = wordCount_ - (w + 1);
    temp_.Reserve(parked + 1, "__temp_grid");
    words_.Reserve(w + (e - s + 1) + parked + 1, "__word_grid");
    temp_.CopyFrom(words_, w + 1, 0, wordCount_, QUILL_WORD_FIELDS - 1, 0, 0);
    rawBidi_ = words_.Get(w, WORD_BIDI_RAW);
    bidi_ = words_.Get(w, WORD_BIDI);
    height_ = words_.Get(w, WORD_HEIGHT);
    int64_t fragmentStart = s;
    double fragmentX = runningX_;
    double a = glyphs_.Get(s, GLYPH_SEPARATION);
    if (Ge(runningX_ + a, wrapWidth_) && w != first_) {
      Close(w - 1);
      Open(w, false);
      fragmentX = runningX_;
    }
    runningX_ += a;
    for (int64_t g = s + 1; g <= e; ++g) {
      a = glyphs_.Get(g, GLYPH_SEPARATION);
      if (Ge(runningX_ + a, wrapWidth_)) {
        const double width = runningX_ - fragmentX;
        WriteFragment(w, fragmentStart, g - 1, width);
        // The glyphs still to come stand relative to their own fragment.
        glyphs_.Add(g, e, GLYPH_X, -width);
        Close(w);
        Open(w + 1, false);
        fragmentStart = g;
        ++w;
        ++wordCount_;
        fragmentX = runningX_;
      }
      runningX_ += a;
    }
    WriteFragment(w, fragmentStart, e, runningX_ - fragmentX);
    words_.CopyFrom(temp_, 0, 0, parked, QUILL_WORD_FIELDS - 1, w + 1, 0);
    wordIndex_ = w;
  }

  void Finish() const {
    for (int64_t i = 0; i < lineCount_; ++i) {
      const int64_t w = lines_.Int(i, LINE_WORD_START);
      if (words_.Int(w, WORD_BIDI) >= BIDI_R2L) continue;
      const int64_t start = words_.Int(w, WORD_GLYPH_START);
      const double offset = glyphs_.Get(start, GLYPH_LEFT_OFFSET);
      if (!Gt(offset, 0)) continue;
      const int64_t end = words_.Int(w, WORD_GLYPH_END);
      if (end >= start) glyphs_.Add(start, end, GLYPH_X, offset);
      words_.Set(w, WORD_WIDTH, words_.Get(w, WORD_WIDTH) + offset);
    }
    if (apply_) {
      for (int64_t i = 0; i < lineCount_; ++i) {
        const int64_t w = lines_.Int(i, LINE_WORD_END);
        const double width = lines_.Get(i, LINE_WIDTH);
        if (words_.Int(w, WORD_BIDI_RAW) != BIDI_WHITESPACE || !Gt(width, wrapWidth_)) continue;
        // The space gives up its overhang, but never more than its own
        // width: a line already past the width before it (a word on an
        // indented line) keeps its true width.
        const double d = MaxOf(wrapWidth_ - width, -words_.Get(w, WORD_WIDTH));
        lines_.Set(i, LINE_WIDTH, width + d);
        words_.Set(w, WORD_WIDTH, words_.Get(w, WORD_WIDTH) + d);
        const int64_t g = words_.Int(w, WORD_GLYPH_START);
        glyphs_.Set(g, GLYPH_WIDTH, glyphs_.Get(g, GLYPH_WIDTH) + d);
        glyphs_.Set(g, GLYPH_SEPARATION, glyphs_.Get(g, GLYPH_SEPARATION) + d);
      }
    }
    f.Self(var___width) = lineCount_ > 0 ? lines_.Max(0, lineCount_ - 1, LINE_WIDTH) : 0.0;
    Var(state_, var___word_count) = CValue::Int64(wordCount_);
    Var(state_, var___line_count) = CValue::Int64(lineCount_);
  }

  const CScriptFrame& f;
  CValue state_;
  QuillGrid glyphs_, words_, lines_, controls_, temp_;
  bool apply_ = false, noPages_ = false;
  double maxScale_ = 1, maxWidth_ = 0, maxHeight_ = 0, least_ = 0, most_ = 0;
  double spacingAdd_ = 0, spacingMultiply_ = 0;
  int64_t wordCount_ = 0;
  // One pass.
  double wrapWidth_ = 0, wrapHeight_ = 0;
  double runningX_ = 0, indentX_ = 0, alignment_ = 0, advance_ = 0, lineY_ = 0, textHeight_ = 0;
  int64_t cursor_ = 0, wordIndex_ = 0, first_ = 0, lineCount_ = 0;
  bool overwide_ = false;
  // The word being split.
  double rawBidi_ = 0, bidi_ = 0, height_ = 0;
};

}  // namespace quill_lines

bool QuillFitSearch::Next(bool fitted, double* scale) {
  using namespace quill_layout;
  ++passes_;
  if (passes_ >= quill_lines::kFitPasses) return false;
  if (!fitted) {
    upper_ = *scale;
    hasUpper_ = true;
  } else {
    if (Ge(*scale, maxScale_)) return false;
    lower_ = *scale;
    hasLower_ = true;
  }
  double next;
  if (passes_ >= quill_lines::kSettlePass) {
    if (hasLower_ && Eq(*scale, lower_)) return false;
    next = hasLower_ ? lower_ : upper_;
  } else if (!hasLower_) {
    next = *scale * quill_lines::kShrink;
  } else if (hasUpper_) {
    next = lower_ + quill_lines::kBisect * (upper_ - lower_);
  } else {
    next = MinOf(maxScale_, quill_lines::kGrow * *scale);
  }
  // A largest scale that is no number would make every size none: the pass
  // just run stands instead.
  if (!(next > 0) || !std::isfinite(next)) return false;
  *scale = next;
  return true;
}

QXL_SCRIPT(__quill_gen_6_build_lines) {
  namespace ql = quill_lines;
  const CValue state = TextStatic(qxl_id___quill_gen_6_build_lines, ql::var__generator_state, [&] {
                         return f.Call(&qxl_Script___quill_get_generator_state);
                       }).Get();
  ql::LineLayout layout(f, state);
  layout.Build();
}

QXL_GLOBAL_SCRIPT(__quill_gen_6_build_lines) {
  Global(quill_lines::var___quill_gen_6_build_lines) = CValue::Method(&qxl_Script___quill_gen_6_build_lines, nullptr);
}
