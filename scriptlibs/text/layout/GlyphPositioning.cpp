// Generator step 8: every glyph's final place on its page. Each glyph is
// centred in its line's height and moved by its page's vertical offset; its
// reveal index gains its line's number on the page; each line is aligned
// (left, centre, right, pinned to the text's width, justified, mirrored for
// right-to-left text) and its words laid out in visual order, runs of one
// direction at a time. The pages' and the model's bounds follow.
// Invariant: each glyph is moved once per axis, by region operations over
// its own line's or word's records only; nothing is written back to the
// line grid, and the run and scratch grids are reserved before a line that
// needs more records than they have.
#include <cstdint>
#include <limits>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/layout/LayoutGrid.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/GeneratorState.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_positions {

using namespace quill_layout;

QXL_VAR(_generator_state);
QXL_VAR(__pages);
QXL_VAR(__pages_array);
QXL_VAR(__fit_scale);
QXL_VAR(__width);
QXL_VAR(__height);
QXL_VAR(__line_start);
QXL_VAR(__line_end);
QXL_VAR(__min_x);
QXL_VAR(__min_y);
QXL_VAR(__max_x);
QXL_VAR(__max_y);
QXL_VAR(__quill_gen_8_position_glyphs);

constexpr double kInfinity = std::numeric_limits<double>::infinity();

enum Alignment : int32_t {
  ALIGN_LEFT = 0,
  ALIGN_CENTER = 1,
  ALIGN_RIGHT = 2,
  ALIGN_PIN_LEFT = 3,
  ALIGN_PIN_CENTER = 4,
  ALIGN_PIN_RIGHT = 5,
  ALIGN_JUSTIFY = 6,
};

class GlyphPlacer {
 public:
  GlyphPlacer(const CScriptFrame& frame, const CValue& state)
      : f(frame),
        glyphs_(frame, Var(state, var___glyph_grid).Get()),
        words_(frame, Var(state, var___word_grid).Get()),
        stretches_(frame, Var(state, var___stretch_grid).Get()),
        lines_(frame, Var(state, var___line_grid).Get()),
        temp_(frame, Var(state, var___temp_grid).Get()) {
    lineCount_ = Var(state, var___line_count).Get().Int64Value();
    const CValue overall = Var(state, var___overall_bidi).Get();
    rightToLeft_ = overall == CValue(BIDI_R2L);
    runsBackwards_ = !(overall < CValue(BIDI_R2L));
    glyphCount_ = Var(state, var___glyph_count).Get().Int64Value();
    const double maxWidth = Var(state, var___model_max_width).Get().Real();
    // The same for every page: the box, or the widest line when there is none.
    alignWidth_ = (Eq(maxWidth, kInfinity) ? f.Self(var___width).Real() : maxWidth) / f.Self(var___fit_scale).Real();
  }

  void Build() {
    temp_.Clear(0);
    if (glyphCount_ > 0) glyphs_.Multiply(0, glyphCount_ - 1, GLYPH_ANIMATION_INDEX, 1000);
    double minY = kInfinity, maxY = -kInfinity;
    const int64_t pages = f.Self(var___pages).Get().Int64Value();
    const CValue array = f.Self(var___pages_array).Get();
    for (int64_t p = 0; p < pages; ++p) {
      const CValue page = array[int32_t(p)];
      pageMinX_ = kInfinity;
      pageMaxX_ = -kInfinity;
      const int64_t start = Var(page, var___line_start).Get().Int64Value();
      const int64_t end = Var(page, var___line_end).Get().Int64Value();
      const double pageMinY = Var(page, var___min_y).Real();
      for (int64_t i = start; i <= end; ++i) Line(i, start, end, pageMinY);
      if (Eq(pageMinX_, kInfinity)) pageMinX_ = 0;
      Var(page, var___min_x) = pageMinX_;
      Var(page, var___max_x) = MaxOf(pageMinX_, pageMaxX_);
      minY = MinOf(minY, pageMinY);
      maxY = MaxOf(maxY, Var(page, var___max_y).Real());
    }
    const double minX = Eq(minX_, kInfinity) ? 0 : minX_;
    const double maxX = MaxOf(minX, maxX_);
    f.Self(var___min_x) = minX;
    f.Self(var___min_y) = minY;
    f.Self(var___max_x) = maxX;
    f.Self(var___max_y) = maxY;
    f.Self(var___width) = 1 + maxX - minX;
    f.Self(var___height) = 1 + maxY - minY;
  }

 private:
  void Line(int64_t i, int64_t pageStart, int64_t pageEnd, double pageMinY) {
    const double lineX = lines_.Get(i, LINE_X);
    const double lineY = lines_.Get(i, LINE_Y);
    const int64_t ws = lines_.Int(i, LINE_WORD_START);
    const int64_t we = lines_.Int(i, LINE_WORD_END);
    const double lineHeight = lines_.Get(i, LINE_HEIGHT);
    const int64_t gs = words_.Int(ws, WORD_GLYPH_START);
    const int64_t ge = words_.Int(we, WORD_GLYPH_END);
    const int64_t n = 1 + ge - gs;
    if (n > 0) {
      glyphs_.Add(gs, ge, GLYPH_ANIMATION_INDEX, double(i - pageStart));
      // Centred in the line: y += line top + (line height - font height) / 2.
      temp_.Reserve(n, "__temp_grid");
      temp_.CopyFrom(glyphs_, gs, GLYPH_FONT_HEIGHT, ge, GLYPH_FONT_HEIGHT, 0, 0);
      temp_.Multiply(0, n - 1, 0, -0.5);
      temp_.Add(0, n - 1, 0, 0.5 * lineHeight + lineY);
      glyphs_.AddFrom(temp_, 0, 0, n - 1, 0, gs, GLYPH_Y);
      if (!Eq(pageMinY, 0)) glyphs_.Add(gs, ge, GLYPH_Y, pageMinY);
    }
    const int64_t runs = Runs(ws, we);

    double a = lines_.Get(i, LINE_HALIGN);
    if (Eq(a, ALIGN_JUSTIFY) && i >= lineCount_ - 1) a = ALIGN_PIN_LEFT;
    double gap = 0;
    double w = lines_.Get(i, LINE_WIDTH);
    // A line that is not left-aligned loses one trailing space.
    if (!Eq(a, ALIGN_LEFT) && !Eq(a, ALIGN_PIN_LEFT) && we >= 1 && words_.Int(we, WORD_BIDI_RAW) == BIDI_WHITESPACE &&
        words_.Int(we - 1, WORD_BIDI_RAW) != BIDI_WHITESPACE) {
      w -= words_.Get(we, WORD_WIDTH);
      words_.Set(we, WORD_WIDTH, 0.0);
      const int64_t first = words_.Int(we, WORD_GLYPH_START);
      glyphs_.Set(first, GLYPH_WIDTH, 0.0);
      glyphs_.Set(first, GLYPH_SEPARATION, 0.0);
    }
    double x = rightToLeft_ ? -lineX : lineX;
    if (Eq(a, ALIGN_LEFT) || Eq(a, ALIGN_PIN_LEFT)) {
      if (rightToLeft_) x += alignWidth_ - w;
    } else if (Eq(a, ALIGN_CENTER)) {
      x -= HalfOf(w);
    } else if (Eq(a, ALIGN_RIGHT)) {
      x -= w;
    } else if (Eq(a, ALIGN_PIN_CENTER)) {
      x += HalfOf(alignWidth_ - w);
    } else if (Eq(a, ALIGN_PIN_RIGHT)) {
      x += alignWidth_ - w;
    } else if (Eq(a, ALIGN_JUSTIFY)) {
      const int64_t words = 1 + we - ws;
      if (i != pageEnd && words > 1) gap = (alignWidth_ - w) / double(words - 1);
    }
    pageMinX_ = MinOf(pageMinX_, x);
    pageMaxX_ = MaxOf(pageMaxX_, x + w);
    minX_ = MinOf(minX_, x);
    maxX_ = MaxOf(maxX_, x + w);

    for (int64_t step = 0; step < runs; ++step) {
      const int64_t r = runsBackwards_ ? runs - 1 - step : step;
      const int64_t s = stretches_.Int(r, STRETCH_WORD_START);
      const int64_t e = stretches_.Int(r, STRETCH_WORD_END);
      const bool backwards = stretches_.Int(r, STRETCH_BIDI) >= BIDI_R2L;
      for (int64_t k = 0; k <= e - s; ++k) {
        const int64_t word = backwards ? e - k : s + k;
        const int64_t first = words_.Int(word, WORD_GLYPH_START);
        const int64_t last = words_.Int(word, WORD_GLYPH_END);
        if (last >= first) glyphs_.Add(first, last, GLYPH_X, x);
        x += words_.Get(word, WORD_WIDTH) + gap;
      }
    }
  }

  // The line's runs of words of one direction, into the stretch grid from
  // record 0; their count.
  int64_t Runs(int64_t ws, int64_t we) const {
    int64_t count = 0;
    int64_t start = ws;
    int64_t direction = words_.Int(ws, WORD_BIDI);
    const auto write = [&](int64_t end) {
      stretches_.Reserve(count + 1, "__stretch_grid");
      stretches_.Set(count, STRETCH_WORD_START, double(start));
      stretches_.Set(count, STRETCH_WORD_END, double(end));
      stretches_.Set(count, STRETCH_BIDI, double(direction));
      ++count;
    };
    for (int64_t j = ws + 1; j <= we; ++j) {
      const int64_t bidi = words_.Int(j, WORD_BIDI);
      if (bidi == direction) continue;
      write(j - 1);
      start = j;
      direction = bidi;
    }
    if (we >= ws) write(we);
    return count;
  }

  const CScriptFrame& f;
  QuillGrid glyphs_, words_, stretches_, lines_, temp_;
  int64_t lineCount_ = 0, glyphCount_ = 0;
  bool rightToLeft_ = false, runsBackwards_ = false;
  double alignWidth_ = 0;
  double minX_ = kInfinity, maxX_ = -kInfinity;
  double pageMinX_ = kInfinity, pageMaxX_ = -kInfinity;
};

}  // namespace quill_positions

QXL_SCRIPT(__quill_gen_8_position_glyphs) {
  namespace qpo = quill_positions;
  const CValue state = TextStatic(qxl_id___quill_gen_8_position_glyphs, qpo::var__generator_state, [&] {
                         return f.Call(&qxl_Script___quill_get_generator_state);
                       }).Get();
  qpo::GlyphPlacer placer(f, state);
  placer.Build();
}

QXL_GLOBAL_SCRIPT(__quill_gen_8_position_glyphs) {
  Global(quill_positions::var___quill_gen_8_position_glyphs) =
      CValue::Method(&qxl_Script___quill_gen_8_position_glyphs, nullptr);
}
