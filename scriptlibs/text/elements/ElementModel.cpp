// The element's model: the model cache name made from its layout settings,
// the fetch (or build) of the shared model under that name, and build,
// refresh and flush.
// Invariant: `__model` is rewritten by every fetch, so an element never
// keeps a model the cache no longer offers under its current name; the name
// is rebuilt only while `__model_cache_name_dirty` is set, and a rebuild
// raises the box and scale-to-box flags (a new name may mean a new size).
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/Parser.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace element_model {

using quill_parser::kBufferString;
using quill_parser::kBufferText;
using quill_parser::kBufferU8;
constexpr int kColon = 58;
constexpr int kComma = 44;

// The key's fields in their order, each written by `string` and followed by
// its separator; the two padded wrap limits are computed where they stand.
void WriteKey(const CScriptFrame& f, const CValue& buffer) {
  const auto field = [&](const CValue& value, int separator) {
    f.Call(qe::fn_buffer_write, {buffer, kBufferText, f.Call(qe::fn_string, {value})});
    f.Call(qe::fn_buffer_write, {buffer, kBufferU8, separator});
  };
  const auto member = [&](const CVariableBinding& name) { return f.Self(name).Get(); };
  for (const CVariableBinding* name :
       {&qe::var___text, &qe::var___starting_font, &qe::var___starting_colour, &qe::var___starting_halign,
        &qe::var___starting_valign, &qe::var___pre_scale, &qe::var___line_height_min, &qe::var___line_height_max,
        &qe::var___line_spacing, &qe::var___wrap_apply})
    field(member(*name), kColon);
  field(member(qe::var___wrap_max_width) - (member(qe::var___padding_l) + member(qe::var___padding_r)), kColon);
  field(member(qe::var___wrap_max_height) - (member(qe::var___padding_t) + member(qe::var___padding_b)), kColon);
  for (const CVariableBinding* name : {&qe::var___wrap_per_char, &qe::var___wrap_no_pages, &qe::var___wrap_max_scale})
    field(member(*name), kColon);
  // Read at 0 to 5: a shorter array (or no array) raises the engine's index error.
  const CValue bezier = member(qe::var___bezier_array);
  for (int32_t i = 0; i < 6; ++i) field(bezier[i], i < 5 ? kComma : kColon);
  for (const CVariableBinding* name :
       {&qe::var___bidi_hint, &qe::var___ignore_command_tags, &qe::var___randomize_animation})
    field(member(*name), kColon);
}

// text == "": only the empty string is equal (read without making one each call).
bool IsEmptyText(const CValue& text) { return text.Text() != nullptr && text.Text()[0] == '\0'; }

// The static null element of a method, made on the method's first call.
CValue NullOf(const CScriptFrame& f, const NameBinding& script) {
  return TextStatic(script, qe::var__null, [&] { return f.New(qxl_id___quill_class_null_element); }).Get();
}

}  // namespace element_model

namespace emod = element_model;

QXL_SCRIPT(__quill_class_element___get_model) {
  const CValue dict = TextStatic(qxl_id___quill_class_element___get_model, qe::var__mcache_dict, [&] {
                        return Var(f.Call(qxl_Script___quill_get_cache_state), qe::var___mcache_dict).Get();
                      }).Get();
  const CValue buffer = TextStatic(qxl_id___quill_class_element___get_model, qe::var__buffer, [&] {
                          return f.Call(qxl_Script___quill_get_buffer_a);
                        }).Get();
  // A flushed element is tested first: its text is not looked at then.
  if (f.Self(qe::var___flushed).Bool() || emod::IsEmptyText(f.Self(qe::var___text).Get())) {
    f.Self(qe::var___model) = CValue();
    f.Return(CValue());
    return;
  }
  if (f.Self(qe::var___model_cache_name_dirty).Bool()) {
    f.Self(qe::var___model_cache_name_dirty) = false;
    f.Self(qe::var___bbox_dirty) = true;
    f.Self(qe::var___scale_to_box_dirty) = true;
    f.Call(qe::fn_buffer_seek, {buffer, 0, 0});
    emod::WriteKey(f, buffer);
    f.Call(qe::fn_buffer_write, {buffer, emod::kBufferU8, 0});
    f.Call(qe::fn_buffer_seek, {buffer, 0, 0});
    f.Self(qe::var___model_cache_name) = f.Call(qe::fn_buffer_read, {buffer, emod::kBufferString});
  }
  const CValue name = f.Self(qe::var___model_cache_name).Get();
  const CValue weak = f.Call(qe::fn_variable_struct_get, {dict, name});
  CValue model;
  if (!weak.IsUndefined() && f.Call(qe::fn_weak_ref_alive, {weak}).Bool()) {
    CValue cached = Var(weak, qe::var_ref).Get();
    if (!Var(cached, qe::var___flushed).Bool()) model = cached;
  }
  // The model's constructor registers itself under the name and lays the text out.
  if (model.IsUndefined() && f.Arg(0).Bool()) model = f.New(qxl_id___quill_class_model, {f.SelfValue(), name});
  f.Self(qe::var___model) = model;
  f.Return(model);
}

QXL_SCRIPT(__quill_class_element_build) {
  const CValue null = emod::NullOf(f, qxl_id___quill_class_element_build);
  f.Self(qe::var___freeze) = f.Arg(0);
  Element_CallMethod(f, f.SelfValue(), qe::var___get_model, {true});
  f.Return(null);
}

QXL_SCRIPT(__quill_class_element_refresh) {
  const CValue model = Element_CallMethod(f, f.SelfValue(), qe::var___get_model, {false});
  if (!model.IsUndefined()) {
    // Flushing takes the model out of the cache, so the fetch builds anew
    // under the same name, for every element that shares it.
    Element_CallMethod(f, model, qe::var___flush);
    Element_CallMethod(f, f.SelfValue(), qe::var___get_model, {true});
  }
  f.Return(f.SelfValue());
}

QXL_SCRIPT(__quill_class_element_flush) {
  const CValue null = emod::NullOf(f, qxl_id___quill_class_element_flush);
  if (f.Self(qe::var___flushed).Bool()) return;
  f.Call(qe::fn_variable_struct_remove, {f.Self(qe::var___ecache_dict), f.Self(qe::var___cache_name)});
  // Every occurrence goes; the name array is left to the tick.
  const CValue array = f.Self(qe::var___ecache_array).Get();
  const int32_t count = f.Call(qe::fn_array_length, {array}).Int();
  int32_t i = 0;
  for (int32_t n = 0; n < count; ++n) {
    if (array[i].Obj() == f.self) {
      f.Call(qe::fn_array_delete, {array, i, 1});
    } else {
      ++i;
    }
  }
  f.Self(qe::var___flushed) = true;
  f.Return(null);
}
