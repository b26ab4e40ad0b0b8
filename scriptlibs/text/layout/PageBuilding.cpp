// Generator step 7: the lines cut into pages. Each line gets its top within
// its page; a page ends before a line whose bottom would reach the page's
// maximum height (a page's first line always stays) or that follows a page
// break. Each page learns its line and glyph ranges, size and vertical
// bounds, and its glyphs' reveal order restarts from 0 (or is shuffled).
// Invariant: there is always at least one page, the pages cover the lines
// in order without overlap, and a page's renumbering touches only its own
// glyphs. With no line at all there is one empty page (ranges end before
// they start, every count and size 0).
#include <cstdint>
#include <limits>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/layout/LayoutGrid.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/GeneratorState.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

QXL_DECLARE_SCRIPT(__quill_gen_7_random_order);

namespace quill_pages {

using namespace quill_layout;

QXL_VAR(_generator_state);
QXL_VAR(_animation_randomize_array);
QXL_VAR(__randomize_animation);
QXL_VAR(__wrap_no_pages);
QXL_VAR(__fit_scale);
QXL_VAR(__valign);
QXL_VAR(__new_page);
QXL_VAR(__line_start);
QXL_VAR(__line_end);
QXL_VAR(__glyph_start);
QXL_VAR(__glyph_end);
QXL_VAR(__character_count);
QXL_VAR(__width);
QXL_VAR(__height);
QXL_VAR(__min_x);
QXL_VAR(__min_y);
QXL_VAR(__max_x);
QXL_VAR(__max_y);
QXL_VAR(__quill_gen_7_build_pages);
QXL_BUILTIN(array_create);
QXL_BUILTIN(array_resize);
QXL_BUILTIN(array_sort);
QXL_BUILTIN(choose);

constexpr double kInfinity = std::numeric_limits<double>::infinity();

class PageCutter {
 public:
  PageCutter(const CScriptFrame& frame, const CValue& state)
      : f(frame),
        glyphs_(frame, Var(state, var___glyph_grid).Get()),
        words_(frame, Var(state, var___word_grid).Get()),
        lines_(frame, Var(state, var___line_grid).Get()) {
    const CValue element = Var(state, var___element).Get();
    lineCount_ = Var(state, var___line_count).Get().Int64Value();
    spacingAdd_ = Var(state, var___line_spacing_add).Get().Real();
    spacingMultiply_ = Var(state, var___line_spacing_multiply).Get().Real();
    randomize_ = Var(element, var___randomize_animation).Get().Bool();
    pageHeight_ = Var(element, var___wrap_no_pages).Get().Bool()
                      ? kInfinity
                      : Var(state, var___model_max_height).Get().Real() / f.Self(var___fit_scale).Real();
    valign_ = f.Self(var___valign).Get();
  }

  void Build() {
    if (lineCount_ <= 0) {
      EmptyPage();
      return;
    }
    Begin(0);
    for (int64_t i = 0; i < lineCount_; ++i) {
      const double h = lines_.Get(i, LINE_HEIGHT);
      const bool manual = lines_.Get(i, LINE_STARTS_MANUAL_PAGE) > 0.5;
      const double advance = spacingAdd_ + h * spacingMultiply_;
      // A page's first line stays, however tall; only a later one opens a page.
      if (i == startLine_ || (!manual && Lt(y_ + h, pageHeight_))) {
        lines_.Set(i, LINE_Y, y_);
        y_ += advance;
      } else {
        Close(i - 1);
        Begin(i);
        lines_.Set(i, LINE_Y, 0.0);
        y_ = advance;
      }
    }
    Close(lineCount_ - 1);
  }

 private:
  CValue NewPage() const { return f.CallMethod(f.Self(var___new_page).Get()); }

  void Begin(int64_t line) {
    page_ = NewPage();
    startLine_ = line;
    glyphStart_ = words_.Int(lines_.Int(line, LINE_WORD_START), WORD_GLYPH_START);
    Var(page_, var___line_start) = CValue::Int64(line);
    Var(page_, var___glyph_start) = CValue::Int64(glyphStart_);
    y_ = 0;
  }

  void Close(int64_t last) const {
    Var(page_, var___line_end) = CValue::Int64(last);
    Var(page_, var___line_count) = CValue::Int64(1 + last - startLine_);
    const int64_t glyphEnd = words_.Int(lines_.Int(last, LINE_WORD_END), WORD_GLYPH_END);
    const int64_t glyphCount = 1 + glyphEnd - glyphStart_;
    Var(page_, var___glyph_end) = CValue::Int64(glyphEnd);
    Var(page_, var___glyph_count) = CValue::Int64(glyphCount);
    Var(page_, var___width) = lines_.Max(startLine_, last, LINE_WIDTH);
    Var(page_, var___height) = y_;
    double top = 0, bottom = y_;
    if (valign_ == CValue(1)) {
      top = -HalfOf(y_);
      bottom = HalfOf(y_);
    } else if (valign_ == CValue(2)) {
      top = -y_;
      bottom = 0;
    }
    Var(page_, var___min_y) = top;
    Var(page_, var___max_y) = bottom;
    if (glyphCount <= 0) return;
    const double first = glyphs_.Get(glyphStart_, GLYPH_ANIMATION_INDEX);
    const double characters = 1 + glyphs_.Get(glyphEnd, GLYPH_ANIMATION_INDEX) - first;
    Var(page_, var___character_count) = characters;
    if (randomize_) {
      Shuffle(characters, glyphCount);
    } else {
      glyphs_.Add(glyphStart_, glyphEnd, GLYPH_ANIMATION_INDEX, -first);
    }
  }

  // The page's first n glyphs get 0 to n - 1 in a random order; never more
  // numbers than the page has glyphs.
  void Shuffle(double characters, int64_t glyphCount) const {
    int64_t n = CValue(characters).Int64Value();
    if (n > glyphCount) n = glyphCount;
    if (n < 0) n = 0;
    CVarRef order = TextStatic(qxl_id___quill_gen_7_build_pages, var__animation_randomize_array,
                               [&] { return f.Call(fn_array_create, {0}); });
    f.Call(fn_array_resize, {order.Get(), double(n)});
    for (int64_t k = 0; k < n; ++k) order[int32_t(k)] = CValue::Int64(k);
    f.Call(fn_array_sort, {order.Get(), CValue::Method(&qxl_Script___quill_gen_7_random_order, nullptr)});
    const CValue sorted = order.Get();
    for (int64_t k = 0; k < n; ++k) glyphs_.Set(glyphStart_ + k, GLYPH_ANIMATION_INDEX, sorted[int32_t(k)]);
  }

  void EmptyPage() {
    page_ = NewPage();
    Var(page_, var___line_start) = 0;
    Var(page_, var___line_end) = -1;
    Var(page_, var___glyph_start) = 0;
    Var(page_, var___glyph_end) = -1;
  }

  const CScriptFrame& f;
  QuillGrid glyphs_, words_, lines_;
  int64_t lineCount_ = 0;
  double spacingAdd_ = 0, spacingMultiply_ = 0, pageHeight_ = kInfinity;
  bool randomize_ = false;
  CValue valign_;
  // The open page.
  CValue page_;
  int64_t startLine_ = 0, glyphStart_ = 0;
  double y_ = 0;
};

}  // namespace quill_pages

// The shuffle's comparator: either order, at random.
QXL_SCRIPT(__quill_gen_7_random_order) { f.Return(f.Call(quill_pages::fn_choose, {-1, 1})); }

QXL_SCRIPT(__quill_gen_7_build_pages) {
  namespace qpa = quill_pages;
  const CValue state = TextStatic(qxl_id___quill_gen_7_build_pages, qpa::var__generator_state, [&] {
                         return f.Call(&qxl_Script___quill_get_generator_state);
                       }).Get();
  qpa::PageCutter cutter(f, state);
  cutter.Build();
}

QXL_GLOBAL_SCRIPT(__quill_gen_7_build_pages) {
  Global(quill_pages::var___quill_gen_7_build_pages) = CValue::Method(&qxl_Script___quill_gen_7_build_pages, nullptr);
}
