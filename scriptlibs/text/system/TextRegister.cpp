// The library's registration. It sits on the whole engine, so it registers
// every engine area first; then it puts its hook table's empty entries in
// the engine's placeholder listing.
// Invariant: no entry of TextLib_Hooks is filled here until the script that
// owns it is built; each empty entry raises when called and is listed.
#include "engine/all/EngineRegister.h"
#include "engine/script/BuiltinGroups.h"
#include "scriptlibs/text/elements/DrawText.h"
#include "scriptlibs/text/elements/ElementScripts.h"
#include "scriptlibs/text/fonts/RuntimeFonts.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/layout/LayoutScripts.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/system/TextHooks.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/typist/TypistRecord.h"
#include "scriptlibs/text/typist/TypistScripts.h"
#include "scriptlibs/text/typist/TypistServices.h"

// Naming each file's initialiser here also keeps every script file of the
// library in a program that links it.
const ScriptFunction TextLib_FileInitialisers[] = {
    &qxl_GlobalScript___quill_system,
    &qxl_GlobalScript___quill_get_state,
    &qxl_GlobalScript___quill_get_cache_state,
    &qxl_GlobalScript___quill_config_colours,
    &qxl_GlobalScript___quill_class_event,
    &qxl_GlobalScript___quill_class_font,
    &qxl_GlobalScript___quill_font_add_all_from_project,
    &qxl_GlobalScript___quill_font_add_msdf_from_project,
    &qxl_GlobalScript___quill_font_settings,
    &qxl_GlobalScript___quill_font_styles,
    &qxl_GlobalScript___quill_font_add_sprite,
    &qxl_GlobalScript_quill_font_bake_shader,
    &qxl_GlobalScript___quill_font_bake_effects,
    &qxl_GlobalScript___quill_font_copies,
    &qxl_GlobalScript___quill_super,
    &qxl_GlobalScript___quill_glyph_properties,
    &qxl_GlobalScript___quill_class_generator_state,
    &qxl_GlobalScript___quill_shared_objects,
    &qxl_GlobalScript___quill_glyph_data,
    &qxl_GlobalScript___quill_krutidev,
    &qxl_GlobalScript_quill_markdown_format,
    &qxl_GlobalScript_quill_markdown_set_styles,
    &qxl_GlobalScript___quill_gen_1_model_limits_and_bezier_curves,
    &qxl_GlobalScript___quill_gen_2_parser,
    &qxl_GlobalScript___quill_gen_3_devanagari,
    &qxl_GlobalScript___quill_gen_4_build_words,
    &qxl_GlobalScript___quill_gen_5_finalize_bidi,
    &qxl_GlobalScript___quill_gen_6_build_lines,
    &qxl_GlobalScript___quill_gen_7_build_pages,
    &qxl_GlobalScript___quill_gen_8_position_glyphs,
    &qxl_GlobalScript___quill_gen_9_write_vbuffs,
    &qxl_GlobalScript___quill_gen_10_set_padding_flags,
    &qxl_GlobalScript___quill_class_model,
    &qxl_GlobalScript___quill_class_page,
    &qxl_GlobalScript___quill_class_element,
    &qxl_GlobalScript___quill_class_null_element,
    &qxl_GlobalScript___quill_get_anim_properties,
    &qxl_GlobalScript_quill_anim_parameters,
    &qxl_GlobalScript_quill,
    &qxl_GlobalScript_string_width_quill,
    &qxl_GlobalScript_quill_kerning_pair_get,
    &qxl_GlobalScript___quill_tick,
    &qxl_GlobalScript_quill_add_macro,
    &qxl_GlobalScript_draw_text_quill,
    &qxl_GlobalScript_draw_text_quill_ext,
    &qxl_GlobalScript_quill_typists_add_event,
    &qxl_GlobalScript_quill_external_sound,
    &qxl_GlobalScript_quill_color,
    &qxl_GlobalScript_quill_flush_everything,
    &qxl_GlobalScript___quill_class_typist,
};
const int32_t TextLib_FileInitialiserCount =
    int32_t(sizeof TextLib_FileInitialisers / sizeof TextLib_FileInitialisers[0]);

void TextLib_Register() {
  Engine_Register();
  // The generator state, shared buffers and maps, Unicode and Krutidev tables.
  TextLib_Hooks.generatorState = &qxl_Script___quill_get_generator_state;
  TextLib_Hooks.glyphDataInitialize = &qxl_Script___quill_glyph_data_initialize;
  TextLib_Hooks.bufferA = &qxl_Script___quill_get_buffer_a;
  TextLib_Hooks.bufferB = &qxl_Script___quill_get_buffer_b;
  TextLib_Hooks.effectsMapsInitialize = &qxl_Script___quill_effects_maps_initialize;
  TextLib_Hooks.krutidevLookup = &qxl_Script___quill_krutidev_lookup_map_initialize;
  TextLib_Hooks.krutidevMatraLookup = &qxl_Script___quill_krutidev_matra_lookup_map_initialize;
  TextLib_Hooks.glyphData = &qxl_Script___quill_get_glyph_data;
  // The shared animation properties and their reset, start-up's last step.
  TextLib_Hooks.animProperties = &qxl_Script___quill_get_anim_properties;
  TextLib_Hooks.animReset = &qxl_Script_quill_anim_reset;
  // What start-up's time source runs every frame.
  TextLib_Hooks.tick = &qxl_Script___quill_tick;
  ScriptPlaceholders_AddLister(&TextLib_ListPlaceholders);
  ScriptPlaceholders_AddLister(&TextElements_ListPlaceholders);
  // Fonts.
  TextLib_Hooks.fontDirectory = &qxl_Script___quill_get_font_directory;
  TextLib_Hooks.fontDataMap = &qxl_Script___quill_get_font_data_map;
  TextLib_Hooks.fontAddAllFromProject = &qxl_Script___quill_font_add_all_from_project;
  TextLib_Hooks.fontData = &qxl_Script___quill_get_font_data;
  TextLib_Hooks.assetIsKrutidev = &qxl_Script___quill_asset_is_krutidev;
}
