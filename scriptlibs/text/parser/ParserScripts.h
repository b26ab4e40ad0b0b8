// The parser side's long-lived objects as scripts and other files call them:
// the generator state, the two working buffers, the effect and macro maps,
// the Unicode property tables and the Krutidev tables, with their files'
// global initialisers.
// Invariant: each object is made by its getter's first call, kept in the
// getter's static and never freed or replaced; every later call, from any
// caller, returns that same object.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

// Generator state.
QXL_DECLARE_SCRIPT(__quill_class_generator_state);
QXL_DECLARE_SCRIPT(__quill_class_generator_state___Reset);
QXL_DECLARE_SCRIPT(__quill_get_generator_state);
// Working buffers, effect maps, macros map.
QXL_DECLARE_SCRIPT(__quill_get_buffer_a);
QXL_DECLARE_SCRIPT(__quill_get_buffer_b);
QXL_DECLARE_SCRIPT(__quill_get_effects_map);
QXL_DECLARE_SCRIPT(__quill_get_effects_slash_map);
QXL_DECLARE_SCRIPT(__quill_get_macros_map);
QXL_DECLARE_SCRIPT(__quill_effects_maps_initialize);
// Unicode property tables.
QXL_DECLARE_SCRIPT(__quill_get_glyph_data);
QXL_DECLARE_SCRIPT(__quill_glyph_data_initialize);
// Krutidev tables.
QXL_DECLARE_SCRIPT(__quill_get_krutidev_lookup_map);
QXL_DECLARE_SCRIPT(__quill_krutidev_lookup_map_initialize);
QXL_DECLARE_SCRIPT(__quill_get_krutidev_matra_lookup_map);
QXL_DECLARE_SCRIPT(__quill_krutidev_matra_lookup_map_initialize);
// Generator steps 1 to 3 (self: the model being built), and the Krutidev
// glyph grid read back as a string.
QXL_DECLARE_SCRIPT(__quill_gen_1_model_limits_and_bezier_curves);
QXL_DECLARE_SCRIPT(__quill_gen_2_parser);
QXL_DECLARE_SCRIPT(__quill_gen_3_devanagari);
QXL_DECLARE_SCRIPT(__quill_debug_krutidev);

// Global initialisers (qxl_GlobalScript_<file>): each binds its file's
// scripts to their global names.
RValue* qxl_GlobalScript___quill_class_generator_state(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                       RValue** args);
RValue* qxl_GlobalScript___quill_shared_objects(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                RValue** args);
RValue* qxl_GlobalScript___quill_glyph_data(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                            RValue** args);
RValue* qxl_GlobalScript___quill_gen_2_parser(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                              RValue** args);
RValue* qxl_GlobalScript___quill_gen_1_model_limits_and_bezier_curves(CInstance* self, CInstance* other, RValue* result,
                                                                      int32_t argc, RValue** args);
RValue* qxl_GlobalScript___quill_gen_3_devanagari(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                  RValue** args);
RValue* qxl_GlobalScript___quill_krutidev(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                          RValue** args);
