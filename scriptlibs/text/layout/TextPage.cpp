// The text page: one screenful of a model, its ranges and extents, and one
// vertex buffer per texture that draws it, submitted with the library's
// text shaders.
// Invariant: every live buffer of a page stands at the same index of the
// cache's two release arrays (a weak reference to its page, the buffer), so
// a page that is collected unflushed still has its buffers released, and a
// flushed page leaves neither array holding its buffers.
#include <cstdint>
#include <vector>

#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextNames.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_page {

QXL_VAR(__quill_class_page);
QXL_VAR(__quill_state);
// Paired by index with `__gc_vbuff_ids`. Any code that adds to or deletes from one must do the
// same to the other at the same position.
QXL_VAR(__gc_vbuff_refs);
QXL_VAR(__gc_vbuff_ids);
QXL_VAR(__frames);
QXL_VAR(__msdf_thickness_offset);
QXL_VAR(_vertex_format);
QXL_VAR(_u_texel);
QXL_VAR(_u_range);
QXL_VAR(_u_thickness);
QXL_VAR(_u_second);
QXL_VAR(__text);
QXL_VAR(__glyph_grid);
QXL_VAR(__created_frame);
QXL_VAR(__frozen);
QXL_VAR(__character_count);
QXL_VAR(__glyph_start);
QXL_VAR(__glyph_end);
QXL_VAR(__glyph_count);
QXL_VAR(__line_start);
QXL_VAR(__line_end);
QXL_VAR(__line_count);
QXL_VAR(__width);
QXL_VAR(__height);
QXL_VAR(__min_x);
QXL_VAR(__min_y);
QXL_VAR(__max_x);
QXL_VAR(__max_y);
QXL_VAR(__vertex_buffer_array);
QXL_VAR(__texture_to_vertex_buffer_dict);
QXL_VAR(__char_events);
QXL_VAR(__line_events);
QXL_VAR(__region_array);
QXL_VAR(__uses_msdf_font);
QXL_VAR(__uses_standard_font);
QXL_VAR(__submit);
QXL_VAR(__freeze);
QXL_VAR(__get_glyph_data);
QXL_VAR(__get_vertex_buffer);
QXL_VAR(__finalize_vertex_buffers);
QXL_VAR(__flush);
QXL_BUILTIN(variable_struct_get);
QXL_BUILTIN(variable_struct_set);
QXL_BUILTIN(weak_ref_create);
QXL_BUILTIN(array_create);
QXL_BUILTIN(array_push);
QXL_BUILTIN(array_delete);
QXL_BUILTIN(array_resize);
QXL_BUILTIN(vertex_format_begin);
QXL_BUILTIN(vertex_format_add_position_3d);
QXL_BUILTIN(vertex_format_add_normal);
QXL_BUILTIN(vertex_format_add_colour);
QXL_BUILTIN(vertex_format_add_texcoord);
QXL_BUILTIN(vertex_format_add_custom);
QXL_BUILTIN(vertex_format_end);
QXL_BUILTIN(vertex_create_buffer);
QXL_BUILTIN(vertex_begin);
QXL_BUILTIN(vertex_end);
QXL_BUILTIN(vertex_freeze);
QXL_BUILTIN(vertex_delete_buffer);
QXL_BUILTIN(vertex_submit);
QXL_BUILTIN(shader_set);
QXL_BUILTIN(shader_reset);
QXL_BUILTIN(shader_get_uniform);
QXL_BUILTIN(shader_set_uniform_f);
QXL_BUILTIN(gpu_get_tex_filter);
QXL_BUILTIN(gpu_set_tex_filter);
QXL_BUILTIN(texture_get_texel_width);
QXL_BUILTIN(texture_get_texel_height);

// The library's text shaders among the game's shader assets.
constexpr int32_t kMsdfShader = 4;
constexpr int32_t kStandardShader = 5;
constexpr int32_t kTriangleList = 4;
// Slots of a vertex-buffer record.
enum : int32_t {
  // Slots 0 to 6 are filled in a loop from a list in this same order, so renumbering them means
  // reordering that list too. Slot 7 is not assigned, and the filter in slot 8 is written
  // separately.
  SLOT_BUFFER = 0,
  SLOT_TEXTURE = 1,
  SLOT_MSDF_RANGE = 2,
  SLOT_MSDF_THICKNESS = 3,
  SLOT_TEXEL_W = 4,
  SLOT_TEXEL_H = 5,
  SLOT_SHADER = 6,
  SLOT_FILTER = 8,
  RECORD_SLOTS = 9,
};
// A page not frozen when it was finished freezes on its first draw in a
// later frame.
constexpr bool kIncrementalFreeze = true;
constexpr bool kAllowGlyphDataGetter = false;

// Reads a class-wide member that the page constructor has already bound. The undefined initial
// value is only there because TextStatic asks for one; a page method cannot run before a page was
// constructed.
CValue Static(const CVariableBinding& name) {
  return TextStatic(qxl_id___quill_class_page, name, [] { return CValue(); }).Get();
}

template <typename Visit>
void EachRecord(const CScriptFrame& f, Visit visit) {
  // The length is taken once, before the first visit, so a visitor must not shorten the array.
  // `__flush` empties it only after its walk has ended.
  const CValue records = f.Self(var___vertex_buffer_array).Get();
  const int32_t count = f.Call(fn_array_length, {records}).Int();
  for (int32_t i = 0; i < count; ++i) visit(records[i]);
}

}  // namespace quill_page

namespace qpg = quill_page;

// Finds or creates the buffer that glyphs of one texture are written to. The arguments are the
// texture, its MSDF range, its MSDF thickness, a texture filter and the model being built.
QXL_SCRIPT(__quill_class_page___get_vertex_buffer) {
  const CValue texture = f.Arg(0);
  const CValue range = f.Arg(1);
  const CValue key = f.Call(fn_string, {texture});
  const CValue dict = f.Self(qpg::var___texture_to_vertex_buffer_dict).Get();
  const CValue found = f.Call(qpg::fn_variable_struct_get, {dict, key});
  // The texture alone decides a match. Range, thickness and filter are stored by the first request
  // for a texture, and those of later requests for it are not looked at.
  if (!found.IsUndefined()) {
    f.Return(found[qpg::SLOT_BUFFER]);
    return;
  }
  const CValue model = f.Arg(4);
  // The range also selects the shader: undefined means the standard one, any other value the MSDF
  // one. The model is marked with the kind of font it uses at the same time.
  const bool msdf = !range.IsUndefined();
  Var(model, msdf ? qpg::var___uses_msdf_font : qpg::var___uses_standard_font) = true;
  CVarRef format = TextStatic(qxl_id___quill_class_page, qpg::var__vertex_format, [] { return CValue(); });
  // The format is built by the first buffer request and then shared by all pages. The order of the
  // add calls fixes the layout of a vertex, so code that writes vertices has to supply position,
  // normal, colour, texture coordinate and the custom value in this order.
  if (format.Get().IsUndefined()) {
    f.Call(qpg::fn_vertex_format_begin);
    f.Call(qpg::fn_vertex_format_add_position_3d);
    f.Call(qpg::fn_vertex_format_add_normal);
    f.Call(qpg::fn_vertex_format_add_colour);
    f.Call(qpg::fn_vertex_format_add_texcoord);
    f.Call(qpg::fn_vertex_format_add_custom, {2, 2});
    format = f.Call(qpg::fn_vertex_format_end);
  }
  const CValue buffer = f.Call(qpg::fn_vertex_create_buffer);
  // The buffer is left open for writing. It has to be closed by `__finalize_vertex_buffers` before
  // it can be frozen or drawn.
  f.Call(qpg::fn_vertex_begin, {buffer, format.Get()});
  // The page is held weakly here, since a strong reference in this shared list would stop it from
  // ever being collected. The buffer's entry follows directly, which keeps the two arrays in step.
  f.Call(qpg::fn_array_push, {qpg::Static(qpg::var___gc_vbuff_refs), f.Call(qpg::fn_weak_ref_create, {f.SelfValue()})});
  f.Call(qpg::fn_array_push, {qpg::Static(qpg::var___gc_vbuff_ids), buffer});
  CValue record = f.Call(qpg::fn_array_create, {qpg::RECORD_SLOTS});
  const CValue slots[] = {buffer,
                          texture,
                          range,
                          f.Arg(2),
                          f.Call(qpg::fn_texture_get_texel_width, {texture}),
                          f.Call(qpg::fn_texture_get_texel_height, {texture}),
                          CValue(msdf ? qpg::kMsdfShader : qpg::kStandardShader)};
  for (int32_t i = 0; i <= qpg::SLOT_SHADER; ++i) record[i] = slots[i];
  record[qpg::SLOT_FILTER] = f.Arg(3);
  // The same record is kept twice: the array gives the draw order, which is the order in which
  // textures were first requested, and the struct gives lookup by texture.
  f.Call(qpg::fn_array_push, {f.Self(qpg::var___vertex_buffer_array), record});
  f.Call(qpg::fn_variable_struct_set, {dict, key, record});
  f.Return(buffer);
}

QXL_SCRIPT(__quill_class_page___finalize_vertex_buffers) {
  const bool freeze = f.Arg(0).Bool();
  qpg::EachRecord(f, [&](const CValue& record) {
    // Ending must come before freezing, because a buffer still open for writing cannot be frozen.
    f.Call(qpg::fn_vertex_end, {record[qpg::SLOT_BUFFER]});
    if (freeze) f.Call(qpg::fn_vertex_freeze, {record[qpg::SLOT_BUFFER]});
  });
  // Storing false when no freeze was asked for leaves the page open to being frozen by a later
  // `__submit`.
  f.Self(qpg::var___frozen) = freeze;
}

QXL_SCRIPT(__quill_class_page___freeze) {
  // Keeps each buffer from being frozen a second time, whether the call comes from the model or
  // from the page's own draw.
  if (f.Self(qpg::var___frozen).Bool()) return;
  qpg::EachRecord(f, [&](const CValue& record) { f.Call(qpg::fn_vertex_freeze, {record[qpg::SLOT_BUFFER]}); });
  f.Self(qpg::var___frozen) = true;
}

QXL_SCRIPT(__quill_class_page___submit) {
  const CValue state = qpg::Static(qpg::var___quill_state);
  // A page created in frame 10 and drawn in frame 10 stays unfrozen; its first draw in frame 11
  // freezes it. Text shown for a single frame therefore never pays for the freeze.
  if (qpg::kIncrementalFreeze && !f.Self(qpg::var___frozen).Bool() &&
      f.Self(qpg::var___created_frame).Real() < Var(state, qpg::var___frames).Real()) {
    CValue ignored;
    qxl_Script___quill_class_page___freeze(Script_Instance(f.self), nullptr, &ignored.v, 0, nullptr);
  }
  const auto uniform = [&](const CVariableBinding& name, const char* text) {
    // The uniform handles are kept as statics of the submit script, so their names are looked up
    // once and not on each draw. All four belong to the MSDF shader.
    return TextStatic(qxl_id___quill_class_page___submit, name,
                      [&] {
                        return f.Call(qpg::fn_shader_get_uniform, {qpg::kMsdfShader, text});
                      })
        .Get();
  };
  const CValue texel = uniform(qpg::var__u_texel, "u_vTexel");
  const CValue range = uniform(qpg::var__u_range, "u_fMSDFRange");
  const CValue thickness = uniform(qpg::var__u_thickness, "u_fMSDFThicknessOffset");
  const CValue second = uniform(qpg::var__u_second, "u_fSecondDraw");
  const double feather = f.Arg(0).Real();
  const bool twice = f.Arg(1).Bool();
  CValue shader;
  qpg::EachRecord(f, [&](const CValue& record) {
    // `shader` starts undefined, so the first record always sets one. After that only a change
    // does: records using shaders 4, 4, 5 cause two switches.
    if (!(record[qpg::SLOT_SHADER] == shader)) {
      shader = record[qpg::SLOT_SHADER];
      f.Call(qpg::fn_shader_set, {shader});
    }
    const CValue filter = record[qpg::SLOT_FILTER];
    CValue kept;
    // The filter is global GPU state. The current value is kept and put back after this record, so
    // neither later records nor the game's own drawing inherit it.
    if (!filter.IsUndefined()) {
      kept = f.Call(qpg::fn_gpu_get_tex_filter);
      f.Call(qpg::fn_gpu_set_tex_filter, {filter});
    }
    const auto draw = [&] {
      f.Call(qpg::fn_vertex_submit, {record[qpg::SLOT_BUFFER], qpg::kTriangleList, record[qpg::SLOT_TEXTURE]});
    };
    // Records with the standard shader are drawn once and set no uniforms, so feather, thickness
    // and the second pass have no effect on them.
    if (!(shader == CValue(qpg::kMsdfShader))) {
      draw();
    } else {
      f.Call(qpg::fn_shader_set_uniform_f, {texel, record[qpg::SLOT_TEXEL_W], record[qpg::SLOT_TEXEL_H]});
      // The caller's feather scales the font's range: a feather of 2 with a range of 4 sends 8.
      f.Call(qpg::fn_shader_set_uniform_f, {range, feather * record[qpg::SLOT_MSDF_RANGE].Real()});
      // The library-wide offset and the font's own are added, so either can be changed without
      // touching the other, and a changed library offset shows on the next draw even on frozen
      // pages.
      f.Call(qpg::fn_shader_set_uniform_f, {thickness, Var(state, qpg::var___msdf_thickness_offset).Real() +
                                                           record[qpg::SLOT_MSDF_THICKNESS].Real()});
      draw();
      // The same buffer is drawn again with the flag raised. It has to go back to 0 straight away,
      // because the value stays in the shader and the next MSDF record's first pass would
      // otherwise run as a second one.
      if (twice) {
        f.Call(qpg::fn_shader_set_uniform_f, {second, 1});
        draw();
        f.Call(qpg::fn_shader_set_uniform_f, {second, 0});
      }
    }
    if (!filter.IsUndefined()) f.Call(qpg::fn_gpu_set_tex_filter, {kept});
  });
  // Runs even when the page has no records, and so returns to the default shader after any page.
  f.Call(qpg::fn_shader_reset);
}

QXL_SCRIPT(__quill_class_page___flush) {
  const CValue refs = qpg::Static(qpg::var___gc_vbuff_refs);
  const CValue ids = qpg::Static(qpg::var___gc_vbuff_ids);
  qpg::EachRecord(f, [&](const CValue& record) {
    const CValue buffer = record[qpg::SLOT_BUFFER];
    // The buffer is deleted here by hand, so its entry must leave the release arrays as well, or
    // it would later be released again under an id that is no longer its own.
    f.Call(qpg::fn_vertex_delete_buffer, {buffer});
    // The position is searched anew for each buffer, since every deletion shifts the entries
    // behind it. A negative result means the buffer is not listed, and then neither array is
    // touched.
    const CValue index = f.Call(qxl_Script___quill_array_find_index, {ids, buffer});
    // Both arrays lose the entry together, so they stay parallel.
    if (index.Real() >= 0) {
      f.Call(qpg::fn_array_delete, {refs, index, 1});
      f.Call(qpg::fn_array_delete, {ids, index, 1});
    }
  });
  // Both lookups are emptied so that no deleted buffer can be drawn or handed out again. A second
  // flush finds no records and deletes nothing.
  f.Self(qpg::var___texture_to_vertex_buffer_dict) = CValue::NewStruct();
  f.Call(qpg::fn_array_resize, {f.Self(qpg::var___vertex_buffer_array), 0});
}

QXL_SCRIPT(__quill_class_page___get_glyph_data) {
  if (!qpg::kAllowGlyphDataGetter) {
    f.Call(qxl_Script___quill_error, {"Cannot get glyph data, QUILL_ALLOW_GLYPH_DATA_GETTER = <false>\n"
                                      "Please set QUILL_ALLOW_GLYPH_DATA_GETTER to <true> to get glyph data"});
  }
}

QXL_CONSTRUCTOR(__quill_class_page) {
  const auto stat = [&](const CVariableBinding& name, auto initial) {
    return TextStatic(qxl_id___quill_class_page, name, initial).Get();
  };
  // These three members must be bound before any page method runs, since the methods read them
  // through Static, which supplies no value of its own.
  const CValue state = stat(qpg::var___quill_state, [&] { return f.Call(qxl_Script___quill_get_state); });
  stat(qpg::var___gc_vbuff_refs,
       [&] { return Var(f.Call(qxl_Script___quill_get_cache_state), qpg::var___gc_vbuff_refs).Get(); });
  stat(qpg::var___gc_vbuff_ids,
       [&] { return Var(f.Call(qxl_Script___quill_get_cache_state), qpg::var___gc_vbuff_ids).Get(); });
  const struct {
    const CVariableBinding& name;
    ScriptFunction script;
  } methods[] = {
      {qpg::var___submit, &qxl_Script___quill_class_page___submit},
      {qpg::var___freeze, &qxl_Script___quill_class_page___freeze},
      {qpg::var___get_glyph_data, &qxl_Script___quill_class_page___get_glyph_data},
      {qpg::var___get_vertex_buffer, &qxl_Script___quill_class_page___get_vertex_buffer},
      {qpg::var___finalize_vertex_buffers, &qxl_Script___quill_class_page___finalize_vertex_buffers},
      {qpg::var___flush, &qxl_Script___quill_class_page___flush},
  };
  for (const auto& m : methods) stat(m.name, [&] { return CValue::Method(m.script, nullptr); });

  f.Self(qpg::var___text) = "";
  f.Self(qpg::var___glyph_grid) = CValue();
  // The frame of creation, which `__submit` compares with the library's current frame to decide
  // whether to freeze.
  f.Self(qpg::var___created_frame) = Var(state, qpg::var___frames).Get();
  f.Self(qpg::var___frozen) = CValue();
  f.Self(qpg::var___character_count) = 0;
  // Ranges stay undefined until page building writes them, while counts and extents start at 0.
  // The empty page relies on this: it gets only its ranges and keeps these zeros.
  f.Self(qpg::var___glyph_start) = CValue();
  f.Self(qpg::var___glyph_end) = CValue();
  f.Self(qpg::var___glyph_count) = 0;
  f.Self(qpg::var___line_start) = CValue();
  f.Self(qpg::var___line_end) = CValue();
  f.Self(qpg::var___line_count) = 0;
  for (const CVariableBinding* size : {&qpg::var___width, &qpg::var___height, &qpg::var___min_x, &qpg::var___min_y,
                                       &qpg::var___max_x, &qpg::var___max_y})
    f.Self(*size) = 0;
  f.Self(qpg::var___vertex_buffer_array) = f.Call(qpg::fn_array_create, {0});
  f.Self(qpg::var___texture_to_vertex_buffer_dict) = CValue::NewStruct();
  f.Self(qpg::var___char_events) = CValue::NewStruct();
  f.Self(qpg::var___line_events) = CValue::NewStruct();
  f.Self(qpg::var___region_array) = f.Call(qpg::fn_array_create, {0});
}

QXL_GLOBAL_SCRIPT(__quill_class_page) {
  Global(qpg::var___quill_class_page) = CValue::Method(&qxl_Script___quill_class_page, nullptr);
}
