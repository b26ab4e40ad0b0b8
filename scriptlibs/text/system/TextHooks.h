// The text library's seam: every call from its scripts into a script that
// another piece of the library supplies (start-up's creators, the per-frame
// tick, the project-font walk, the parser's Unicode tables) goes through one
// entry of TextLib_Hooks. An entry is filled by the registration that builds
// its script, or by a test with a fake.
// Invariant: a call through an empty entry raises "<script> is not available
// in this build", and every empty entry is listed with the engine's
// placeholders, so a missing piece is never silent.
#pragma once

#include <cstdint>

#include "engine/script/authoring/ScriptAuthoring.h"

struct TextLibHooks {
  // Start-up's creators that live elsewhere, in start-up order.
  ScriptFunction fontDirectory;          // __quill_get_font_directory
  ScriptFunction generatorState;         // __quill_get_generator_state
  ScriptFunction glyphDataInitialize;    // __quill_glyph_data_initialize
  ScriptFunction fontDataMap;            // __quill_get_font_data_map
  ScriptFunction bufferA;                // __quill_get_buffer_a
  ScriptFunction bufferB;                // __quill_get_buffer_b
  ScriptFunction animProperties;         // __quill_get_anim_properties
  ScriptFunction effectsMapsInitialize;  // __quill_effects_maps_initialize
  ScriptFunction krutidevLookup;         // __quill_krutidev_lookup_map_initialize
  ScriptFunction krutidevMatraLookup;    // __quill_krutidev_matra_lookup_map_initialize
  ScriptFunction animReset;              // quill_anim_reset
  // What the start-up time source runs every frame.
  ScriptFunction tick;  // __quill_tick
  // The system file's project-font walk after start-up.
  ScriptFunction fontAddAllFromProject;  // __quill_font_add_all_from_project
  // Scripts of the system file built elsewhere; bound by name at start.
  ScriptFunction fontData;         // __quill_get_font_data
  ScriptFunction assetIsKrutidev;  // __quill_asset_is_krutidev
  // The parser's Unicode tables, whose bidi map the font adders read.
  ScriptFunction glyphData;  // __quill_get_glyph_data
};
extern TextLibHooks TextLib_Hooks;

using TextLibHook = ScriptFunction TextLibHooks::*;

// The script name of an entry ("__quill_tick").
const char* TextLib_HookName(TextLibHook hook);
// Calls the entry with the frame's self and other, as the script itself
// would be called; an empty entry raises.
CValue TextLib_Call(const CScriptFrame& f, TextLibHook hook, CArgs args = {});
// A method value that calls the entry when it is called (and raises while
// the entry is empty): what the script's global name is bound to.
CValue TextLib_HookMethod(TextLibHook hook);
// Visits every empty entry's script name in table order; returns the count.
int32_t TextLib_ListPlaceholders(void (*visit)(void* user, const char* name), void* user);
