// The element's current page and its questions about its content, each
// forwarded to the model with the current page as the default page.
// Invariant: `__page` is written only by `page`, clamped to the model's
// pages when there is a model (0 when there is none) and stored as given
// otherwise; an element without a model answers with a neutral value.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace element_pages {

QXL_VAR(_empty_array);
// Indexed by page number; each page keeps its character events and its line events in separate
// structs, keyed by position.
QXL_VAR(__pages_array);
QXL_VAR(__char_events);
QXL_VAR(__line_events);
// The model's getters have leading underscores and the element's own methods do not:
// `on_last_page` asks the element for `get_page_count`, which in turn asks the model for
// `__get_page_count`.
QXL_VAR(__get_page_count);
QXL_VAR(__get_wrapped);
QXL_VAR(__get_text);
QXL_VAR(__get_glyph_data);
QXL_VAR(__get_glyph_count);
QXL_VAR(__get_line_count);

// The result can be undefined even when `create` is true, since a flushed element or an empty text
// has no model; callers therefore test it with `IsStruct` before using it.
CValue Model(const CScriptFrame& f, bool create) {
  return Element_CallMethod(f, f.SelfValue(), qe::var___get_model, {create});
}
bool IsStruct(const CScriptFrame& f, const CValue& value) { return f.Call(qe::fn_is_struct, {value}).Bool(); }
// Only undefined falls back to the current page; 0 is a real page and is kept.
CValue PageOr(const CScriptFrame& f, const CValue& page) {
  return page.IsUndefined() ? f.Self(qe::var___page).Get() : page;
}

// model.getter(page = current), or 0 without a model.
void ForwardWithPage(CScriptFrame& f, const CVariableBinding& getter, const CValue& page) {
  const CValue model = Model(f, true);
  if (!IsStruct(f, model)) {
    f.Return(CValue(0));
    return;
  }
  f.Return(Element_CallMethod(f, model, getter, {PageOr(f, page)}));
}

}  // namespace element_pages

namespace epg = element_pages;

QXL_SCRIPT(__quill_class_element_page) {
  // Taken before any branch writes the member, so the closing comparison sees the value from
  // before the call.
  const CValue before = f.Self(qe::var___page).Get();
  const CValue& page = f.Arg(0);
  // No model is built for this: an element never drawn or queried has none.
  const CValue model = epg::Model(f, false);
  // With no model there is no page count to clamp against, so the request is dropped: page 3 asked
  // for before the first build is stored as 0.
  if (!epg::IsStruct(f, model)) {
    f.Self(qe::var___page) = 0;
  } else if (page < 0) {
    f.Call(qxl_Script___quill_trace, {"Warning! Cannot set a text element's page to less than 0"});
    f.Self(qe::var___page) = 0;
  } else if (page > Element_CallMethod(f, model, epg::var___get_page_count) - 1) {
    // With 3 pages, a request for 7 exceeds 2 and is stored as 2. The store comes before the trace
    // because the message reads the member back as the upper limit.
    f.Self(qe::var___page) = Element_CallMethod(f, model, epg::var___get_page_count) - 1;
    f.Call(qxl_Script___quill_trace, {"Warning! Page ", page, " is too big. Valid pages are from 0 to ",
                                      f.Self(qe::var___page), " (pages are 0-indexed)"});
  } else {
    f.Self(qe::var___page) = page;
  }
  // The clamped result is compared, not the request: asking for 7 while already on the last page,
  // 2, leaves the box flag alone.
  if (f.Self(qe::var___page).Get() != before) f.Self(qe::var___bbox_dirty) = true;
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_get_page) { f.Return(f.Self(qe::var___page).Get()); }

QXL_SCRIPT(__quill_class_element_get_pages) {
  f.Call(qxl_Script___quill_error, {".get_pages() has been replaced by .get_page_count()"});
}

QXL_SCRIPT(__quill_class_element_get_page_count) {
  const CValue model = epg::Model(f, true);
  // Unlike `page`, this builds the model when the cache has none, so a mere question can cost a
  // full text layout.
  f.Return(epg::IsStruct(f, model) ? Element_CallMethod(f, model, epg::var___get_page_count) : CValue(0));
}

QXL_SCRIPT(__quill_class_element_on_last_page) {
  const CValue page = Element_CallMethod(f, f.SelfValue(), qe::var_get_page);
  const CValue count = Element_CallMethod(f, f.SelfValue(), qe::var_get_page_count);
  // The test is `>=` because the stored page is not clamped again when a new model has fewer
  // pages: page 4 of a text now 3 pages long still counts as last. Without a model the count is 0,
  // so page 0 answers true.
  f.Return(CValue(page >= count - 1));
}

QXL_SCRIPT(__quill_class_element_get_wrapped) {
  const CValue model = epg::Model(f, true);
  f.Return(epg::IsStruct(f, model) ? Element_CallMethod(f, model, epg::var___get_wrapped) : CValue(false));
}

QXL_SCRIPT(__quill_class_element_get_text) { epg::ForwardWithPage(f, epg::var___get_text, f.Arg(0)); }
QXL_SCRIPT(__quill_class_element_get_glyph_count) { epg::ForwardWithPage(f, epg::var___get_glyph_count, f.Arg(0)); }
QXL_SCRIPT(__quill_class_element_get_line_count) { epg::ForwardWithPage(f, epg::var___get_line_count, f.Arg(0)); }

QXL_SCRIPT(__quill_class_element_get_glyph_data) {
  const CValue model = epg::Model(f, true);
  if (!epg::IsStruct(f, model)) {
    f.Return(CValue(0));
    return;
  }
  // The glyph index goes through unchanged as the first argument; only the page, which comes
  // second, has a default.
  f.Return(Element_CallMethod(f, model, epg::var___get_glyph_data, {f.Arg(0), epg::PageOr(f, f.Arg(1))}));
}

QXL_SCRIPT(__quill_class_element_get_events) {
  const CValue pageIndex = epg::PageOr(f, f.Arg(1));
  // An omitted third argument selects the character events.
  const bool useLines = !f.Arg(2).IsUndefined() && f.Arg(2).Bool();
  // One shared empty answer, never written.
  const CValue empty = TextStatic(qxl_id___quill_class_element_get_events, epg::var__empty_array, [&] {
                         return f.Call(qe::fn_array_create, {0});
                       }).Get();
  const CValue model = epg::Model(f, true);
  if (!epg::IsStruct(f, model)) {
    f.Return(empty);
    return;
  }
  const CValue page = Var(model, epg::var___pages_array).Get()[pageIndex.Int()];
  const CValue events = Var(page, useLines ? epg::var___line_events : epg::var___char_events).Get();
  // The position is the key into the chosen struct; one without events yields undefined, which the
  // array test below turns into the shared empty array.
  const CValue found = f.Call(qe::fn_variable_struct_get, {events, f.Arg(0)});
  f.Return(f.Call(qe::fn_is_array, {found}).Bool() ? found : empty);
}
