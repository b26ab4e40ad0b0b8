// The text library's entry points: its registration, its scripts as other
// files and tests call them, and its script-file initialisers.
// Invariant: TextLib_Register is idempotent and registers the whole engine
// first, so the built-ins the scripts call exist before any script runs.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

void TextLib_Register();

// The script files' global initialisers, in the order the game's data runs
// them: each binds its file's functions to global names.
extern const ScriptFunction TextLib_FileInitialisers[];
extern const int32_t TextLib_FileInitialiserCount;

// System file: start-up, messages, colours, UTF-8, utilities.
QXL_DECLARE_SCRIPT(__quill_initialize);
QXL_DECLARE_SCRIPT(__quill_trace);
QXL_DECLARE_SCRIPT(__quill_loud);
QXL_DECLARE_SCRIPT(__quill_error);
QXL_DECLARE_SCRIPT(__quill_process_colour);
QXL_DECLARE_SCRIPT(__quill_random);
QXL_DECLARE_SCRIPT(__quill_array_find_index);
QXL_DECLARE_SCRIPT(__quill_buffer_read_unicode);
QXL_DECLARE_SCRIPT(__quill_buffer_peek_unicode);
QXL_DECLARE_SCRIPT(__quill_buffer_write_unicode);
QXL_DECLARE_SCRIPT(__quill_image_speed_get);
// State, caches and the named colours.
QXL_DECLARE_SCRIPT(__quill_get_state);
QXL_DECLARE_SCRIPT(__quill_get_cache_state);
QXL_DECLARE_SCRIPT(__quill_config_colours);
// Typewriter event records and the two maps.
QXL_DECLARE_SCRIPT(__quill_class_event);
QXL_DECLARE_SCRIPT(__quill_get_typewriter_events_map);
QXL_DECLARE_SCRIPT(__quill_typewrite_events_map_initialize);
QXL_DECLARE_SCRIPT(__quill_get_external_sound_map);
// The per-frame tick and macro registration.
QXL_DECLARE_SCRIPT(__quill_tick);
QXL_DECLARE_SCRIPT(quill_add_macro);

// What registering a named function (a macro or a typist event) checks and
// says: the kind in its messages ("Macro", "Event"), the map it goes into,
// and the one other table beside colours and effects whose names it may not
// take, with that table's word in the warning ("a typist event", "a macro").
struct QuillNamedFunctionKind {
  const char* kind;
  ScriptFunction map;
  ScriptFunction otherMap;
  const char* otherWord;
};
// Start-up first, then the checks in their fixed order: a name that is no
// string, or a function that is neither a method nor an existing script
// index, is the library's fatal error; a name taken by a colour, an effect
// or the other table is a warning and nothing is stored; a replaced
// function is a warning and the new one is stored.
void Quill_AddNamedFunction(const CScriptFrame& f, const QuillNamedFunctionKind& kind, const CValue& name,
                            const CValue& function);

// Global initialisers (qxl_GlobalScript_<file>).
RValue* qxl_GlobalScript___quill_system(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
RValue* qxl_GlobalScript___quill_get_state(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                           RValue** args);
RValue* qxl_GlobalScript___quill_get_cache_state(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                 RValue** args);
RValue* qxl_GlobalScript___quill_config_colours(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                RValue** args);
RValue* qxl_GlobalScript___quill_class_event(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                             RValue** args);
RValue* qxl_GlobalScript___quill_tick(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
RValue* qxl_GlobalScript_quill_add_macro(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                         RValue** args);
