// The text element's class: its method table, its class-level members and
// its constructor, which registers the new element in the element cache.
// Invariant: the class-level members (state, the cache's three containers,
// the 92 methods) are bound once, on the first construction, and refer to
// the cache state's own containers; after a construction the cache holds
// exactly one live, unflushed element under its name, the newest.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Variable.h"
#include "scriptlibs/text/elements/ElementNames.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

// clang-format off
const ElementMethodRow kElementMethods[kElementMethodCount] = {
    {&qe::var_draw, &qxl_Script___quill_class_element_draw},
    {&qe::var_starting_format, &qxl_Script___quill_class_element_starting_format},
    {&qe::var_align, &qxl_Script___quill_class_element_align},
    {&qe::var_blend, &qxl_Script___quill_class_element_blend},
    {&qe::var_gradient, &qxl_Script___quill_class_element_gradient},
    {&qe::var_fog, &qxl_Script___quill_class_element_fog},
    {&qe::var_flash, &qxl_Script___quill_class_element_flash},
    {&qe::var_origin, &qxl_Script___quill_class_element_origin},
    {&qe::var_transform, &qxl_Script___quill_class_element_transform},
    {&qe::var_scale, &qxl_Script___quill_class_element_scale},
    {&qe::var_skew, &qxl_Script___quill_class_element_skew},
    {&qe::var_scale_to_box, &qxl_Script___quill_class_element_scale_to_box},
    {&qe::var_wrap, &qxl_Script___quill_class_element_wrap},
    {&qe::var_fit_to_box, &qxl_Script___quill_class_element_fit_to_box},
    {&qe::var_pin_guide_width, &qxl_Script___quill_class_element_pin_guide_width},
    {&qe::var_line_height, &qxl_Script___quill_class_element_line_height},
    {&qe::var_line_spacing, &qxl_Script___quill_class_element_line_spacing},
    {&qe::var_padding, &qxl_Script___quill_class_element_padding},
    {&qe::var_bezier, &qxl_Script___quill_class_element_bezier},
    {&qe::var_right_to_left, &qxl_Script___quill_class_element_right_to_left},
    {&qe::var_region_detect, &qxl_Script___quill_class_element_region_detect},
    {&qe::var_region_set_active, &qxl_Script___quill_class_element_region_set_active},
    {&qe::var_region_get_active, &qxl_Script___quill_class_element_region_get_active},
    {&qe::var___update_bbox_matrix, &qxl_Script___quill_class_element___update_bbox_matrix},
    {&qe::var_get_left, &qxl_Script___quill_class_element_get_left},
    {&qe::var_get_top, &qxl_Script___quill_class_element_get_top},
    {&qe::var_get_right, &qxl_Script___quill_class_element_get_right},
    {&qe::var_get_bottom, &qxl_Script___quill_class_element_get_bottom},
    {&qe::var_get_width, &qxl_Script___quill_class_element_get_width},
    {&qe::var_get_height, &qxl_Script___quill_class_element_get_height},
    {&qe::var_get_bbox, &qxl_Script___quill_class_element_get_bbox},
    {&qe::var_get_bbox_revealed, &qxl_Script___quill_class_element_get_bbox_revealed},
    {&qe::var_page, &qxl_Script___quill_class_element_page},
    {&qe::var_get_page, &qxl_Script___quill_class_element_get_page},
    {&qe::var_get_pages, &qxl_Script___quill_class_element_get_pages},
    {&qe::var_get_page_count, &qxl_Script___quill_class_element_get_page_count},
    {&qe::var_on_last_page, &qxl_Script___quill_class_element_on_last_page},
    {&qe::var_get_wrapped, &qxl_Script___quill_class_element_get_wrapped},
    {&qe::var_get_text, &qxl_Script___quill_class_element_get_text},
    {&qe::var_get_glyph_data, &qxl_Script___quill_class_element_get_glyph_data},
    {&qe::var_get_glyph_count, &qxl_Script___quill_class_element_get_glyph_count},
    {&qe::var_get_line_count, &qxl_Script___quill_class_element_get_line_count},
    {&qe::var_pre_update_typist, &qxl_Script___quill_class_element_pre_update_typist},
    {&qe::var_reveal, &qxl_Script___quill_class_element_reveal},
    {&qe::var_get_reveal, &qxl_Script___quill_class_element_get_reveal},
    {&qe::var_animation_tick_speed, &qxl_Script___quill_class_element_animation_tick_speed},
    {&qe::var_animation_speed, &qxl_Script___quill_class_element_animation_speed},
    {&qe::var_get_animation_speed, &qxl_Script___quill_class_element_get_animation_speed},
    {&qe::var_is_animated, &qxl_Script___quill_class_element_is_animated},
    {&qe::var_animation_sync, &qxl_Script___quill_class_element_animation_sync},
    {&qe::var_animation_wave, &qxl_Script___quill_class_element_animation_wave},
    {&qe::var_animation_shake, &qxl_Script___quill_class_element_animation_shake},
    {&qe::var_animation_rainbow, &qxl_Script___quill_class_element_animation_rainbow},
    {&qe::var_animation_wobble, &qxl_Script___quill_class_element_animation_wobble},
    {&qe::var_animation_pulse, &qxl_Script___quill_class_element_animation_pulse},
    {&qe::var_animation_wheel, &qxl_Script___quill_class_element_animation_wheel},
    {&qe::var_animation_cycle, &qxl_Script___quill_class_element_animation_cycle},
    {&qe::var_animation_jitter, &qxl_Script___quill_class_element_animation_jitter},
    {&qe::var_animation_blink, &qxl_Script___quill_class_element_animation_blink},
    {&qe::var_msdf_shadow, &qxl_Script___quill_class_element_msdf_shadow},
    {&qe::var_msdf_border, &qxl_Script___quill_class_element_msdf_border},
    {&qe::var_msdf_feather, &qxl_Script___quill_class_element_msdf_feather},
    {&qe::var_build, &qxl_Script___quill_class_element_build},
    {&qe::var_refresh, &qxl_Script___quill_class_element_refresh},
    {&qe::var_flush, &qxl_Script___quill_class_element_flush},
    {&qe::var_get_events, &qxl_Script___quill_class_element_get_events},
    {&qe::var_template, &qxl_Script___quill_class_element_template},
    {&qe::var_ignore_command_tags, &qxl_Script___quill_class_element_ignore_command_tags},
    {&qe::var_randomize_animation, &qxl_Script___quill_class_element_randomize_animation},
    {&qe::var_z, &qxl_Script___quill_class_element_z},
    {&qe::var_get_z, &qxl_Script___quill_class_element_get_z},
    {&qe::var_overwrite, &qxl_Script___quill_class_element_overwrite},
    {&qe::var_debug_draw_bbox, &qxl_Script___quill_class_element_debug_draw_bbox},
    {&qe::var___get_model, &qxl_Script___quill_class_element___get_model},
    {&qe::var___set_standard_uniforms, &qxl_Script___quill_class_element___set_standard_uniforms},
    {&qe::var___set_msdf_uniforms, &qxl_Script___quill_class_element___set_msdf_uniforms},
    {&qe::var___update_scale_to_box_scale, &qxl_Script___quill_class_element___update_scale_to_box_scale},
    {&qe::var___update_matrix, &qxl_Script___quill_class_element___update_matrix},
    {&qe::var_typewriter_off, &qxl_Script___quill_class_element_typewriter_off},
    {&qe::var_typewriter_reset, &qxl_Script___quill_class_element_typewriter_reset},
    {&qe::var_typewriter_in, &qxl_Script___quill_class_element_typewriter_in},
    {&qe::var_typewriter_out, &qxl_Script___quill_class_element_typewriter_out},
    {&qe::var_typewriter_skip, &qxl_Script___quill_class_element_typewriter_skip},
    {&qe::var_typewriter_sound, &qxl_Script___quill_class_element_typewriter_sound},
    {&qe::var_typewriter_sound_per_char, &qxl_Script___quill_class_element_typewriter_sound_per_char},
    {&qe::var_typewriter_function, &qxl_Script___quill_class_element_typewriter_function},
    {&qe::var_typewriter_pause, &qxl_Script___quill_class_element_typewriter_pause},
    {&qe::var_typewriter_unpause, &qxl_Script___quill_class_element_typewriter_unpause},
    {&qe::var_typewriter_ease, &qxl_Script___quill_class_element_typewriter_ease},
    {&qe::var_get_typewriter_state, &qxl_Script___quill_class_element_get_typewriter_state},
    {&qe::var_get_typewriter_paused, &qxl_Script___quill_class_element_get_typewriter_paused},
    {&qe::var_get_typewriter_pos, &qxl_Script___quill_class_element_get_typewriter_pos},
};
// clang-format on

namespace element_class {

// The stand-in of row I: names its method in the error.
template <size_t I>
RValue* Placeholder(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  // The row number is a template argument because the script signature has no parameter that could
  // carry it. Each row thus gets its own function, which can look up its own name.
  Error_Raise("%s is not available in this build", kElementMethods[I].name->m_binding.name);
  return result;
}

// Expands to one function per index, in table order, so entry i raises the error for row i.
// BindClass relies on that when it uses one index for both tables.
template <size_t... I>
constexpr std::array<ScriptFunction, sizeof...(I)> MakePlaceholders(std::index_sequence<I...>) {
  return {&Placeholder<I>...};
}
constexpr std::array<ScriptFunction, kElementMethodCount> kPlaceholders =
    MakePlaceholders(std::make_index_sequence<kElementMethodCount>());

// 0xFFFFFF, all three colour channels at 255.
constexpr double kWhite = 16777215;

// Fills the class statics that all elements share. The constructor takes the presence of
// `__quill_state` there as the sign that this has run, so that member must keep being set here.
void BindClass(const CScriptFrame& f, ZqrObjectBase* statics) {
  Var(statics, qe::var___quill_state) = f.Call(qxl_Script___quill_get_state);
  const CValue cache = f.Call(qxl_Script___quill_get_cache_state);
  // Copied under the same names, so that Element_Register can reach the containers through the
  // element itself without asking for the cache state again.
  for (const CVariableBinding* member : {&qe::var___ecache_array, &qe::var___ecache_dict, &qe::var___ecache_name_array})
    Var(statics, *member) = Var(cache, *member).Get();
  for (int32_t i = 0; i < kElementMethodCount; ++i) {
    const ElementMethodRow& row = kElementMethods[i];
    // A row without a script still gets a callable member, so a call to it fails with the method's
    // name in the error instead of finding nothing under that name. No instance is bound here: one
    // method value serves all elements, and the caller supplies the element.
    Var(statics, *row.name) = CValue::Method(row.script != nullptr ? row.script : kPlaceholders[size_t(i)], nullptr);
  }
}

}  // namespace element_class

namespace ec = element_class;

// Calls a method the way a script would: the member is looked up on the record, the record becomes
// self and the calling frame's self becomes other. The record must hold an object, since its
// instance is taken without a check.
CValue Element_CallMethod(const CScriptFrame& f, const CValue& record, const CVariableBinding& method, CArgs args) {
  // Kept in a local because the call below takes its address, which must stay valid until the call
  // returns.
  CValue callee = Var(record, method).Get();
  // The engine wants an array of pointers, so this one points at the caller's arguments. Nothing
  // may keep these pointers after the call, as the arguments can be temporaries of the calling
  // expression.
  std::vector<RValue*> pointers;
  pointers.reserve(args.size());
  for (const CArg& a : args) pointers.push_back(a.Get());
  CValue result;
  Method_Call(Script_Instance(record.Obj()), Script_Instance(f.self), &result.v, int32_t(pointers.size()), &callee.v,
              pointers.data());
  return result;
}

// Reads an engine variable by name in the context of the frame's self. An unknown name or a failed
// read gives undefined rather than an error.
CValue Element_BuiltinVariable(const CScriptFrame& f, const char* name) {
  RValue out;
  // The value starts as a valid undefined, which is what an unknown name returns, because the read
  // is then skipped.
  out.flags = 0;
  RValue_InitUndefined(&out);
  const int32_t id = BuiltinVariable_Find(name);
  // A failed read may have left something in the output, so it is reset to undefined. The id test
  // comes first so that a negative id is never passed to the read.
  if (id >= 0 && !BuiltinVariable_Get(Script_Instance(f.self), id, ARRAY_INDEX_NONE, &out)) RValue_InitUndefined(&out);
  return CValue::Adopt(out);
}

// The name joins text and id, so equal texts can live side by side in the cache when their ids
// differ: "Hello" without an id becomes "Hello:default", and with the id "menu" it becomes
// "Hello:menu".
CValue Element_CacheName(const CScriptFrame& f, const CValue& text, const CValue& uniqueId) {
  // A text that is no string fails here in the join, as the script's `+` does.
  if (uniqueId == CValue()) return text + CValue(":default");
  // The id is converted first, so a number works as well: 7 gives "Hello:7".
  return text + CValue(":") + f.Call(qe::fn_string, {uniqueId});
}

// Makes the frame's self the holder of the name and flushes a live element that held it before.
// The caller supplies the end of the warning, so the message can state its own reason.
void Element_Register(const CScriptFrame& f, const CValue& name, const char* warningTail) {
  const CValue dict = f.Self(qe::var___ecache_dict).Get();
  // Undefined when the name has no entry yet, in which case there is nothing to flush.
  const CValue weak = f.Call(qe::fn_variable_struct_get, {dict, name});
  // The dictionary holds only weak references, so an entry can outlast its element. The reference
  // must be tested before `ref` is read below.
  if (!weak.IsUndefined() && f.Call(qe::fn_weak_ref_alive, {weak}).Bool()) {
    const CValue owner = Var(weak, qe::var_ref).Get();
    // An owner that was already flushed is simply replaced, without a warning or a second flush.
    if (!Var(owner, qe::var___flushed).Bool()) {
      f.Call(qxl_Script___quill_trace, {"Warning! Flushing element \"", name, warningTail});
      // Done before the new entry is written, so the flush still sees the dictionary with the old
      // owner under this name and cannot disturb the new entry.
      Element_CallMethod(f, owner, qe::var_flush);
    }
  }
  // A name starting "@@" is refused here by the engine's member-name check.
  f.Call(qe::fn_variable_struct_set, {dict, name, f.Call(qe::fn_weak_ref_create, {f.SelfValue()})});
  // Unlike the dictionary, this array holds the element itself and so keeps it alive while it is
  // listed.
  f.Call(qe::fn_array_push, {f.Self(qe::var___ecache_array), f.SelfValue()});
  // Pushed together with the element, so each registration adds one entry to both arrays. Code
  // that pairs them by index depends on these two pushes staying together.
  f.Call(qe::fn_array_push, {f.Self(qe::var___ecache_name_array), name});
}

// Counts the table rows without a script and reports each to the visitor. A null visitor is
// allowed and gives the count alone; a table with every row filled gives 0 and no visits.
int32_t TextElements_ListPlaceholders(void (*visit)(void* user, const char* name), void* user) {
  int32_t missing = 0;
  for (const ElementMethodRow& row : kElementMethods) {
    if (row.script != nullptr) continue;
    ++missing;
    // The full name is built in a temporary string, so the pointer is valid only during the visit.
    // A visitor that wants to keep the name must copy it.
    if (visit != nullptr) visit(user, (std::string("__quill_class_element.") + row.name->m_binding.name).c_str());
  }
  return missing;
}

// The order matters at the start: the class members must be bound before the state and the cache
// containers are read through self, and the name must exist before the element is registered. The
// remaining assignments give each member its starting value.
QXL_CONSTRUCTOR(__quill_class_element) {
  ZqrObjectBase* statics = TextStatics_Of(qxl_id___quill_class_element);
  // Looks only at the statics' own members and binds when the marker is absent, so later
  // constructions skip the work.
  if (statics->FindOwnVariable(qe::var___quill_state.m_binding.id) == nullptr) ec::BindClass(f, statics);
  // The constructor never sets this on the element; the read reaches the class-level member bound
  // above.
  const CValue state = f.Self(qe::var___quill_state).Get();

  const CValue text = f.Arg(0);
  const CValue uniqueId = f.Arg(1);
  f.Self(qe::var___text) = text;
  f.Self(qe::var___unique_id) = uniqueId;
  // Comes before the registration, so a text that cannot be joined fails while the cache is still
  // untouched.
  const CValue name = Element_CacheName(f, text, uniqueId);
  f.Self(qe::var___cache_name) = name;
  // The tail begins with the closing quote of the name, so the warning reads: Warning! Flushing
  // element "Hello:default" due to cache name collision.
  Element_Register(f, name, "\" due to cache name collision");

  const CValue none;
  // A function rather than one shared value: each call creates a new array of six zeros, so the
  // Bezier settings and the reveal window never write into each other's entries.
  const auto zeros = [&] { return f.Call(qe::fn_array_create, {6, 0}); };
  // Element_Register reads this flag on the current owner when another element claims the same
  // name.
  f.Self(qe::var___flushed) = false;
  // Raised from the start, because the key and the model below are still undefined and have to be
  // worked out on first use.
  f.Self(qe::var___model_cache_name_dirty) = true;
  f.Self(qe::var___model_cache_name) = none;
  f.Self(qe::var___model) = none;
  // Starts at the current frame count rather than 0, so a new element counts as just drawn instead
  // of long unused.
  f.Self(qe::var___last_drawn) = Var(state, qe::var___frames).Get();
  f.Self(qe::var___freeze) = false;
  // Copied now, so assigning another default font to the state later does not change elements that
  // already exist.
  f.Self(qe::var___starting_font) = Var(state, qe::var___default_font).Get();
  // The starting colour goes through the library's colour conversion, while the blend and flash
  // colours below are stored as plain numbers.
  f.Self(qe::var___starting_colour) = f.Call(qxl_Script___quill_process_colour, {ec::kWhite});
  // 0 is left and top: debug_draw_bbox shifts its outline only for 1 and 2.
  f.Self(qe::var___starting_halign) = 0;
  f.Self(qe::var___starting_valign) = 0;
  f.Self(qe::var___blend_colour) = ec::kWhite;
  f.Self(qe::var___blend_alpha) = 1;
  f.Self(qe::var___skew_x) = 0;
  f.Self(qe::var___skew_y) = 0;
  // Gradient and flash each have a colour from the start, but their alpha is 0.
  f.Self(qe::var___gradient_colour) = 0;
  f.Self(qe::var___gradient_alpha) = 0;
  f.Self(qe::var___flash_colour) = ec::kWhite;
  f.Self(qe::var___flash_alpha) = 0;
  f.Self(qe::var___randomize_animation) = false;
  // Origin 0, post scales 1 and angle 0 describe an untransformed element. The box update can then
  // take its short path, provided the drawing scale also comes out as 1.
  f.Self(qe::var___origin_x) = 0;
  f.Self(qe::var___origin_y) = 0;
  f.Self(qe::var___pre_scale) = 1;
  f.Self(qe::var___post_xscale) = 1;
  f.Self(qe::var___post_yscale) = 1;
  f.Self(qe::var___post_angle) = 0;
  f.Self(qe::var___matrix_dirty) = true;
  f.Self(qe::var___matrix) = none;
  f.Self(qe::var___matrix_inverse) = none;
  // Undefined rather than 0, because 0 is a real draw position and could be mistaken for one the
  // matrix was built for.
  f.Self(qe::var___matrix_x) = none;
  f.Self(qe::var___matrix_y) = none;
  f.Self(qe::var___wrap_apply) = false;
  // -1 lies outside the range of real sizes, so an unset limit can be told from a set one.
  f.Self(qe::var___wrap_max_width) = -1;
  f.Self(qe::var___wrap_max_height) = -1;
  f.Self(qe::var___wrap_per_char) = false;
  f.Self(qe::var___wrap_no_pages) = false;
  f.Self(qe::var___wrap_max_scale) = 1;
  // The scale itself is still undefined, so the flag starts raised. The box update calls the scale
  // update before anything else for the same reason.
  f.Self(qe::var___scale_to_box_dirty) = true;
  f.Self(qe::var___scale_to_box_width) = 0;
  f.Self(qe::var___scale_to_box_height) = 0;
  f.Self(qe::var___scale_to_box_maximise) = false;
  f.Self(qe::var___scale_to_box_scale) = none;
  f.Self(qe::var___line_height_min) = -1;
  f.Self(qe::var___line_height_max) = -1;
  // A string with a percent sign, not a number, so code that reads this member has to accept text.
  f.Self(qe::var___line_spacing) = "100%";
  f.Self(qe::var___page) = 0;
  f.Self(qe::var___ignore_command_tags) = false;
  f.Self(qe::var___template) = none;
  f.Self(qe::var___bezier_array) = zeros();
  f.Self(qe::var___bezier_using) = false;
  // Undefined means that no reveal was set, which get_bbox_revealed tests for. A 0 would be a real
  // limit and would not take its route to the full box.
  f.Self(qe::var___tw_reveal) = none;
  f.Self(qe::var___tw_reveal_window_array) = zeros();
  // The animation clock starts at the engine's time of construction, not at 0. It is undefined if
  // that variable cannot be read.
  f.Self(qe::var___animation_time) = Element_BuiltinVariable(f, "current_time");
  f.Self(qe::var___animation_speed) = 1;
  f.Self(qe::var___animation_blink_state) = true;
  for (const CVariableBinding* zero :
       {&qe::var___padding_l, &qe::var___padding_t, &qe::var___padding_r, &qe::var___padding_b,
        &qe::var___msdf_shadow_colour, &qe::var___msdf_shadow_alpha, &qe::var___msdf_shadow_xoffset,
        &qe::var___msdf_shadow_yoffset, &qe::var___msdf_shadow_softness, &qe::var___msdf_border_colour,
        &qe::var___msdf_border_thickness})
    f.Self(*zero) = 0;
  // Kept out of the loop above because it is the one MSDF setting here that starts at 1.
  f.Self(qe::var___msdf_feather_thickness) = 1;
  f.Self(qe::var___bidi_hint) = none;
  f.Self(qe::var___z) = 0;
  f.Self(qe::var___region_active) = none;
  for (const CVariableBinding* zero :
       {&qe::var___region_glyph_start, &qe::var___region_glyph_end, &qe::var___region_colour, &qe::var___region_blend})
    f.Self(*zero) = 0;
  // Makes the first query rebuild the box; the values below only hold until then.
  f.Self(qe::var___bbox_dirty) = true;
  f.Self(qe::var___bbox_matrix) = none;
  // Sizes start at 1 to match the inclusive rule: edges 0 and 0 give 1 + 0 - 0 = 1. An element
  // whose first box update finds no model keeps these sizes, because that path resets only the
  // edges and corners.
  f.Self(qe::var___bbox_raw_width) = 1;
  f.Self(qe::var___bbox_raw_height) = 1;
  for (const CVariableBinding* zero :
       {&qe::var___bbox_aabb_left, &qe::var___bbox_aabb_top, &qe::var___bbox_aabb_right, &qe::var___bbox_aabb_bottom})
    f.Self(*zero) = 0;
  f.Self(qe::var___bbox_aabb_width) = 1;
  f.Self(qe::var___bbox_aabb_height) = 1;
  // All four corners start on the anchor, in agreement with the edges above.
  for (const CVariableBinding* zero :
       {&qe::var___bbox_obb_x0, &qe::var___bbox_obb_y0, &qe::var___bbox_obb_x1, &qe::var___bbox_obb_y1,
        &qe::var___bbox_obb_x2, &qe::var___bbox_obb_y2, &qe::var___bbox_obb_x3, &qe::var___bbox_obb_y3})
    f.Self(*zero) = 0;
}

// Publishes the constructor under its global name, so scripts can reach it as a value. The class
// members are not bound here but on the first construction.
QXL_GLOBAL_SCRIPT(__quill_class_element) {
  Global(qe::var___quill_class_element) = CValue::Method(&qxl_Script___quill_class_element, nullptr);
}
