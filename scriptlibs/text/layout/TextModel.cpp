// The text model: one text laid out under one set of settings, built once
// by the generator's steps and then only asked questions, drawn a page at a
// time, frozen and flushed. Models are shared through the model cache by
// name; the cache holds weak references only.
// Invariant: at most one live, unflushed model is registered under a name,
// and a flushed model draws nothing and is never handed out again.
#include <cstdint>
#include <vector>

#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_model {

QXL_VAR(__quill_class_model);
// Model name to weak reference. The constructor writes an entry here and `__flush` removes it,
// while the name list in `__mcache_name_array` is only appended to in this class.
QXL_VAR(__mcache_dict);
QXL_VAR(__mcache_name_array);
QXL_VAR(_generator_state);
QXL_VAR(ref);
QXL_VAR(__bidi_hint);
QXL_VAR(__cache_name);
QXL_VAR(__frozen);
QXL_VAR(__flushed);
QXL_VAR(__uses_standard_font);
QXL_VAR(__uses_msdf_font);
QXL_VAR(__pages);
QXL_VAR(__width);
QXL_VAR(__height);
QXL_VAR(__min_x);
QXL_VAR(__min_y);
QXL_VAR(__max_x);
QXL_VAR(__max_y);
QXL_VAR(__valign);
QXL_VAR(__fit_scale);
QXL_VAR(__wrapped);
QXL_VAR(__pad_bbox_l);
QXL_VAR(__pad_bbox_t);
QXL_VAR(__pad_bbox_r);
QXL_VAR(__pad_bbox_b);
QXL_VAR(__has_r2l);
QXL_VAR(__has_arabic);
QXL_VAR(__has_thai);
QXL_VAR(__has_hebrew);
QXL_VAR(__has_devanagari);
QXL_VAR(__has_animation);
QXL_VAR(__pages_array);
QXL_VAR(__line_count);
QXL_VAR(__glyph_count);
QXL_VAR(left);
QXL_VAR(top);
QXL_VAR(right);
QXL_VAR(bottom);
// Methods, the model's and the page's.
QXL_VAR(__submit);
QXL_VAR(__freeze);
QXL_VAR(__flush);
QXL_VAR(__reset);
QXL_VAR(__get_bbox);
QXL_VAR(__get_bbox_revealed);
QXL_VAR(__get_width);
QXL_VAR(__get_height);
QXL_VAR(__get_page_array);
QXL_VAR(__get_page_count);
QXL_VAR(__get_text);
QXL_VAR(__get_glyph_data);
QXL_VAR(__get_wrapped);
QXL_VAR(__get_line_count);
QXL_VAR(__get_glyph_count);
QXL_VAR(__get_glyph_data_grid);
QXL_VAR(__new_page);
QXL_VAR(__finalize_vertex_buffers);
QXL_BUILTIN(variable_struct_get);
QXL_BUILTIN(variable_struct_set);
QXL_BUILTIN(variable_struct_remove);
QXL_BUILTIN(weak_ref_create);
QXL_BUILTIN(weak_ref_alive);
QXL_BUILTIN(array_push);
QXL_BUILTIN(array_create);

// Both build-time switches are off in this system.
constexpr bool kAllowTextGetter = false;
constexpr bool kAllowGlyphDataGetter = false;

// The generator's steps in their one order. An empty entry is a step not in
// this build yet and is skipped.
const ScriptFunction kSteps[10] = {
    &qxl_Script___quill_gen_1_model_limits_and_bezier_curves,
    &qxl_Script___quill_gen_2_parser,
    &qxl_Script___quill_gen_3_devanagari,
    &qxl_Script___quill_gen_4_build_words,
    &qxl_Script___quill_gen_5_finalize_bidi,
    &qxl_Script___quill_gen_6_build_lines,
    &qxl_Script___quill_gen_7_build_pages,
    &qxl_Script___quill_gen_8_position_glyphs,
    nullptr,  // vertex buffers
    &qxl_Script___quill_gen_10_set_padding_flags,
};

// A method of `record` called with the record as self.
CValue CallOn(const CScriptFrame& f, const CValue& record, const CVariableBinding& method, CArgs args = {}) {
  // The callee is read through the record itself, so the same binding, such as `__flush`, reaches
  // the model's method on a model and the page's method on a page. An argument list left out
  // becomes a call with zero arguments.
  CValue callee = Var(record, method).Get();
  std::vector<RValue*> pointers;
  // The call takes an array of pointers, not values. They point into `args`, whose values live
  // until the caller's full expression ends, so they stay valid for the whole call.
  pointers.reserve(args.size());
  for (const CArg& a : args) pointers.push_back(a.Get());
  CValue result;
  // The record becomes self for the callee and the calling frame's self goes along as the other
  // instance.
  Method_Call(Script_Instance(record.Obj()), Script_Instance(f.self), &result.v, int32_t(pointers.size()), &callee.v,
              pointers.data());
  return result;
}

// Every page in order, as many as the count says.
template <typename Visit>
void EachPage(const CScriptFrame& f, Visit visit) {
  // Count and array are both read before the first visit, so the walk needs `__pages` to match the
  // array's length. `__new_page` raises both together and `__reset` clears both together.
  const int64_t pages = f.Self(var___pages).Get().Int64Value();
  const CValue array = f.Self(var___pages_array).Get();
  for (int64_t i = 0; i < pages; ++i) visit(array[int32_t(i)]);
}

// The page check; false after the library's fatal error.
bool PageExists(const CScriptFrame& f, const CValue& page) {
  // Valid indexes run from 0 to the count less one. With 3 pages, 2 passes, while 3 is refused and
  // the message names 2 as the maximum. With no pages, as after a reset, every index is refused.
  if (page.Real() < 0) {
    f.Call(qxl_Script___quill_error, {"Page index ", page, " doesn't exist. Minimum page index is 0"});
    return false;
  }
  const CValue pages = f.Self(var___pages).Get();
  if (page.Real() >= pages.Real()) {
    f.Call(qxl_Script___quill_error,
           {"Page index ", page, " doesn't exist. Maximum page index is ", CValue(pages.Real() - 1)});
    return false;
  }
  return true;
}

// Does no range check of its own; the getters that take a page run PageExists first and return
// without a value when it fails.
CValue PageAt(const CScriptFrame& f, const CValue& page) { return f.Self(var___pages_array).Get()[page.Int()]; }

// The rule every box follows: a padding widens the box by its own amount,
// on its own side when its flag is set, else on the opposite one.
CValue PaddedBox(const CScriptFrame& f, double l, double t, double r, double b, const CValue& pl, const CValue& pt,
                 const CValue& pr, const CValue& pb) {
  // With l = 0, r = 100 and a left padding of 5, a set flag gives -5 to 100 and a clear flag gives
  // 0 to 105. The width grows by 5 either way; the flag decides only which edge moves. The other
  // three sides work alike.
  if (f.Self(var___pad_bbox_l).Bool())
    l -= pl.Real();
  else
    r += pl.Real();
  if (f.Self(var___pad_bbox_t).Bool())
    t -= pt.Real();
  else
    b += pt.Real();
  if (f.Self(var___pad_bbox_r).Bool())
    r += pr.Real();
  else
    l -= pr.Real();
  if (f.Self(var___pad_bbox_b).Bool())
    b += pb.Real();
  else
    t -= pb.Real();
  // A new struct is made for each query, so a script that changes its box does not alter the model
  // or an earlier answer.
  CValue box = CValue::NewStruct();
  Var(box, var_left) = l;
  Var(box, var_top) = t;
  Var(box, var_right) = r;
  Var(box, var_bottom) = b;
  return box;
}

}  // namespace quill_model

namespace qm = quill_model;

QXL_SCRIPT(__quill_class_model___submit) {
  // A flushed model has an empty page array, so this exit must come before the page lookup below,
  // which would have nothing to index.
  if (f.Self(qm::var___flushed).Bool()) return;
  // The second pass needs both the caller's request in the third argument and a model marked as
  // holding Arabic or Thai. For other text the request is dropped here and the page draws once.
  const bool second = (f.Self(qm::var___has_arabic).Bool() || f.Self(qm::var___has_thai).Bool()) && f.Arg(2).Bool();
  qm::CallOn(f, qm::PageAt(f, f.Arg(0)), qm::var___submit, {f.Arg(1), second});
}

QXL_SCRIPT(__quill_class_model___freeze) {
  // The constructor leaves `__frozen` undefined, which has to read as false here for the first
  // call to do its work.
  if (f.Self(qm::var___frozen).Bool()) return;
  // A page may have frozen itself already on an earlier draw. Its own `__freeze` returns early
  // then, so calling it for every page is harmless.
  qm::EachPage(f, [&](const CValue& page) { qm::CallOn(f, page, qm::var___freeze); });
  f.Self(qm::var___frozen) = true;
}

QXL_SCRIPT(__quill_class_model___reset) {
  // The pages release their vertex buffers first, while the count and array still lead to them.
  // Clearing either one before this walk would leave the buffers unreleased by it.
  qm::EachPage(f, [&](const CValue& page) { qm::CallOn(f, page, qm::var___flush); });
  // Only page data, extents, alignment and fit scale go back to their starting values. The font,
  // script and padding flags, `__wrapped` and `__frozen` are not touched by a reset.
  for (const CVariableBinding* size : {&qm::var___pages, &qm::var___width, &qm::var___height, &qm::var___min_x,
                                       &qm::var___min_y, &qm::var___max_x, &qm::var___max_y})
    f.Self(*size) = 0;
  f.Self(qm::var___valign) = CValue();
  f.Self(qm::var___fit_scale) = 1;
  f.Self(qm::var___pages_array) = f.Call(qm::fn_array_create, {0});
}

QXL_SCRIPT(__quill_class_model___flush) {
  // The guard does more than save work. A newer model may since have been registered under the
  // same name, and a second flush of this one would remove the newer model's cache entry.
  if (f.Self(qm::var___flushed).Bool()) return;
  qm::CallOn(f, f.SelfValue(), qm::var___reset);
  // With the entry gone, a lookup by this name finds nothing, so the next request has to build a
  // new model.
  f.Call(qm::fn_variable_struct_remove, {f.Self(qm::var___mcache_dict), f.Self(qm::var___cache_name)});
  f.Self(qm::var___flushed) = true;
}

QXL_SCRIPT(__quill_class_model___get_bbox) {
  const CValue page = f.Arg(0);
  CValue source = f.SelfValue();
  // An undefined page asks for the box of the whole model. Model and page use the same four extent
  // names, so one read below serves both sources.
  if (!page.IsUndefined()) {
    if (!qm::PageExists(f, page)) return;
    source = qm::PageAt(f, page);
  }
  // The padding flags come from the model even when the extents come from a page. The extents are
  // used as stored, without the `__fit_scale` factor that the width and height getters apply.
  f.Return(qm::PaddedBox(f, Var(source, qm::var___min_x).Real(), Var(source, qm::var___min_y).Real(),
                         Var(source, qm::var___max_x).Real(), Var(source, qm::var___max_y).Real(), f.Arg(1), f.Arg(2),
                         f.Arg(3), f.Arg(4)));
}

QXL_SCRIPT(__quill_class_model___get_bbox_revealed) {
  if (!qm::kAllowGlyphDataGetter) {
    f.Call(qxl_Script___quill_error,
           {"Getting the revealed glyph bounding box requires QUILL_ALLOW_GLYPH_DATA_GETTER to be set to <true>"});
  }
}

QXL_SCRIPT(__quill_class_model___get_width) {
  // The stored width is in layout units before fitting. A width of 200 with a fit scale of 0.5 is
  // reported as 100.
  f.Return(CValue(f.Self(qm::var___fit_scale).Real() * f.Self(qm::var___width).Real()));
}

QXL_SCRIPT(__quill_class_model___get_height) {
  f.Return(CValue(f.Self(qm::var___fit_scale).Real() * f.Self(qm::var___height).Real()));
}

QXL_SCRIPT(__quill_class_model___get_page_array) { f.Return(f.Self(qm::var___pages_array).Get()); }
QXL_SCRIPT(__quill_class_model___get_page_count) { f.Return(f.Self(qm::var___pages).Get()); }
QXL_SCRIPT(__quill_class_model___get_wrapped) { f.Return(f.Self(qm::var___wrapped).Get()); }

QXL_SCRIPT(__quill_class_model___get_text) {
  // The index is checked before the switch, so a bad page number raises the page error and not the
  // one about the setting.
  if (!qm::PageExists(f, f.Arg(0))) return;
  if (!qm::kAllowTextGetter) {
    f.Call(qxl_Script___quill_error, {"Cannot get text, QUILL_ALLOW_TEXT_GETTER = <false>\n"
                                      "Please set QUILL_ALLOW_TEXT_GETTER to <true> to get text"});
  }
}

QXL_SCRIPT(__quill_class_model___get_glyph_data) {
  // The page is the second argument here, unlike in the other getters; the first is handed on to
  // the page's own method.
  if (!qm::PageExists(f, f.Arg(1))) return;
  qm::CallOn(f, qm::PageAt(f, f.Arg(1)), qm::var___get_glyph_data, {f.Arg(0)});
}

QXL_SCRIPT(__quill_class_model___get_line_count) {
  if (!qm::PageExists(f, f.Arg(0))) return;
  f.Return(Var(qm::PageAt(f, f.Arg(0)), qm::var___line_count).Get());
}

QXL_SCRIPT(__quill_class_model___get_glyph_count) {
  if (!qm::PageExists(f, f.Arg(0))) return;
  // One less than the page's count: the count includes the page's end glyph.
  // The empty page of a text with no line has none and answers 0, not -1.
  const double count = Var(qm::PageAt(f, f.Arg(0)), qm::var___glyph_count).Real();
  // A page with a count of 6 answers 5. A count of 0 takes the other branch.
  f.Return(CValue(count > 0 ? count - 1 : 0.0));
}

QXL_SCRIPT(__quill_class_model___get_glyph_data_grid) {
  if (!qm::PageExists(f, f.Arg(0))) return;
  if (!qm::kAllowGlyphDataGetter) {
    f.Call(qxl_Script___quill_error, {"Getting glyph data requires QUILL_ALLOW_GLYPH_DATA_GETTER to be set to <true>"});
  }
}

QXL_SCRIPT(__quill_class_model___new_page) {
  // This is the method the page-building step calls for each page it opens. The page is appended
  // at once, still without ranges, and the caller fills it in through the returned value.
  const CValue page = f.New(qxl_id___quill_class_page);
  f.Call(qm::fn_array_push, {f.Self(qm::var___pages_array), page});
  // The count moves with the push. EachPage and PageExists trust `__pages` and never look at the
  // array's length.
  f.Self(qm::var___pages) = f.Self(qm::var___pages).Real() + 1;
  f.Return(page);
}

QXL_SCRIPT(__quill_class_model___finalize_vertex_buffers) {
  const CValue array = f.Self(qm::var___pages_array).Get();
  const int32_t length = f.Call(fn_array_length, {array}).Int();
  for (int32_t i = 0; i < length; ++i) qm::CallOn(f, array[i], qm::var___finalize_vertex_buffers, {f.Arg(0)});
}

// The order matters: class-wide members first, then any older model of the same name is retired,
// then this one is registered and given its defaults, and only then do the generator steps run,
// since they read and extend those fields. The first argument is the element, the second the cache
// name.
QXL_CONSTRUCTOR(__quill_class_model) {
  // Class-wide members, bound once.
  const auto stat = [&](const CVariableBinding& name, auto initial) {
    return TextStatic(qxl_id___quill_class_model, name, initial).Get();
  };
  const CValue dict = stat(qm::var___mcache_dict, [&] {
    return Var(f.Call(qxl_Script___quill_get_cache_state), qm::var___mcache_dict).Get();
  });
  const CValue names = stat(qm::var___mcache_name_array, [&] {
    return Var(f.Call(qxl_Script___quill_get_cache_state), qm::var___mcache_name_array).Get();
  });
  const CValue state = stat(qm::var__generator_state, [&] { return f.Call(qxl_Script___quill_get_generator_state); });
  // A method can be reached on a model only through a row in this table. A new script needs its
  // binding, its function and a row here.
  const struct {
    const CVariableBinding& name;
    ScriptFunction script;
  } methods[] = {
      {qm::var___submit, &qxl_Script___quill_class_model___submit},
      {qm::var___freeze, &qxl_Script___quill_class_model___freeze},
      {qm::var___flush, &qxl_Script___quill_class_model___flush},
      {qm::var___reset, &qxl_Script___quill_class_model___reset},
      {qm::var___get_bbox, &qxl_Script___quill_class_model___get_bbox},
      {qm::var___get_bbox_revealed, &qxl_Script___quill_class_model___get_bbox_revealed},
      {qm::var___get_width, &qxl_Script___quill_class_model___get_width},
      {qm::var___get_height, &qxl_Script___quill_class_model___get_height},
      {qm::var___get_page_array, &qxl_Script___quill_class_model___get_page_array},
      {qm::var___get_page_count, &qxl_Script___quill_class_model___get_page_count},
      {qm::var___get_text, &qxl_Script___quill_class_model___get_text},
      {qm::var___get_glyph_data, &qxl_Script___quill_class_model___get_glyph_data},
      {qm::var___get_wrapped, &qxl_Script___quill_class_model___get_wrapped},
      {qm::var___get_line_count, &qxl_Script___quill_class_model___get_line_count},
      {qm::var___get_glyph_count, &qxl_Script___quill_class_model___get_glyph_count},
      {qm::var___get_glyph_data_grid, &qxl_Script___quill_class_model___get_glyph_data_grid},
      {qm::var___new_page, &qxl_Script___quill_class_model___new_page},
      {qm::var___finalize_vertex_buffers, &qxl_Script___quill_class_model___finalize_vertex_buffers},
  };
  // The method values are created without an instance; CallOn names the record to act on at each
  // call.
  for (const auto& m : methods) stat(m.name, [&] { return CValue::Method(m.script, nullptr); });

  const CValue name = f.Arg(1);
  f.Self(qm::var___cache_name) = name;
  const CValue weak = f.Call(qm::fn_variable_struct_get, {dict, name});
  // Three cases need no flush: no entry under the name, an entry whose model has been collected,
  // and a model already flushed. Only a live, unflushed one is retired below.
  if (!weak.IsUndefined() && f.Call(qm::fn_weak_ref_alive, {weak}).Bool()) {
    const CValue old = Var(weak, qm::var_ref).Get();
    if (!Var(old, qm::var___flushed).Bool()) {
      f.Call(qxl_Script___quill_trace, {CValue("Warning! Rebuilding model \"") + name + "\""});
      // This must come before the new entry is written. Flushing removes whatever stands under the
      // name, so in the other order it would unregister the model being built.
      qm::CallOn(f, old, qm::var___flush);
    }
  }
  // A weak reference lets a model be collected once nothing else holds it; a strong one would keep
  // every cached model alive.
  f.Call(qm::fn_variable_struct_set, {dict, name, f.Call(qm::fn_weak_ref_create, {f.SelfValue()})});
  // The name is added without a search for an earlier copy, so a rebuilt name can stand in the
  // list more than once.
  f.Call(qm::fn_array_push, {names, name});

  f.Self(qm::var___frozen) = CValue();
  f.Self(qm::var___flushed) = false;
  f.Self(qm::var___uses_standard_font) = false;
  f.Self(qm::var___uses_msdf_font) = false;
  for (const CVariableBinding* size : {&qm::var___pages, &qm::var___width, &qm::var___height, &qm::var___min_x,
                                       &qm::var___min_y, &qm::var___max_x, &qm::var___max_y})
    f.Self(*size) = 0;
  f.Self(qm::var___valign) = CValue();
  f.Self(qm::var___fit_scale) = 1;
  f.Self(qm::var___wrapped) = false;
  for (const CVariableBinding* flag :
       {&qm::var___pad_bbox_l, &qm::var___pad_bbox_t, &qm::var___pad_bbox_r, &qm::var___pad_bbox_b, &qm::var___has_r2l,
        &qm::var___has_arabic, &qm::var___has_thai, &qm::var___has_hebrew, &qm::var___has_devanagari,
        &qm::var___has_animation})
    f.Self(*flag) = false;
  // An own array for each model, in place before the steps run because `__new_page` pushes into
  // it.
  f.Self(qm::var___pages_array) = f.Call(qm::fn_array_create, {0});

  const CValue element = f.Arg(0);
  // The generator state is shared by all models, so it is reset before this model's element and
  // text direction go in. The steps then start from this text alone.
  qm::CallOn(f, state, var___Reset);
  Var(state, var___element) = element;
  Var(state, var___overall_bidi) = Var(element, qm::var___bidi_hint).Get();
  CInstance* self = Script_Instance(f.self);
  // Steps get no arguments. They exchange data through the generator state and write their results
  // to the model, which is passed as self; page building, for example, reads `__fit_scale` and
  // calls `__new_page` on it.
  for (ScriptFunction step : qm::kSteps) {
    if (step == nullptr) continue;
    // A fresh, undefined result for each step, so a value found afterwards can only come from the
    // step just run.
    CValue result;
    step(self, nullptr, &result.v, 0, nullptr);
    // The parser's stop: the library's error has been raised already.
    if (!result.IsUndefined()) break;
  }
}

QXL_GLOBAL_SCRIPT(__quill_class_model) {
  Global(qm::var___quill_class_model) = CValue::Method(&qxl_Script___quill_class_model, nullptr);
}
