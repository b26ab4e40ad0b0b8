// What the save writers, the save controllers and the load request share:
// the names they bind, INI writes with indexed keys, objects by name that may
// be missing, and calls into other parts by their global names.
// Invariant: a missing object is never self (its index reads as noone), and
// nothing here opens or closes the INI; the sequence and the controllers own it.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "engine/platform/Console.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "engine/value/Instance.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"

// Names of these files carry their own prefixes, so that a batch that also
// holds another part's header never meets the same binding twice.
#define SAVE_FN(name) QXL_FUNCTION_NAMED(svfn_##name, #name)
#define SAVE_VAR(name) \
  inline CVariableBinding sv_##name { #name }
#define SAVE_CALL(name) \
  inline CVariableBinding svcall_##name { #name }
// Binds a script of these files to its global name.
#define SAVE_BIND_SCRIPT(name)                  \
  inline CVariableBinding svbind_##name{#name}; \
  QXL_GLOBAL_SCRIPT(name) { Global(svbind_##name) = CValue::Method(&qxl_Script_##name, nullptr); }

inline CVariableBinding svvar_message{"message"};
SAVE_FN(ini_open);
SAVE_FN(ini_open_from_string);
SAVE_FN(ini_close);
SAVE_FN(ini_write_real);
SAVE_FN(ini_write_string);
SAVE_FN(ini_read_real);
SAVE_FN(ini_read_string);
SAVE_FN(buffer_create);
SAVE_FN(buffer_async_group_begin);
SAVE_FN(buffer_async_group_option);
SAVE_FN(buffer_async_group_end);
SAVE_FN(buffer_save_async);
SAVE_FN(buffer_load_async);
SAVE_FN(buffer_write);
SAVE_FN(buffer_read);
SAVE_FN(buffer_get_size);
SAVE_FN(buffer_set_used_size);
SAVE_FN(buffer_delete);
SAVE_FN(file_copy);
SAVE_FN(file_delete);
SAVE_FN(ds_map_find_value);
SAVE_FN(ds_list_size);
SAVE_FN(ds_list_find_value);
SAVE_FN(sprite_exists);
SAVE_FN(sprite_save);
SAVE_FN(sprite_get_name);
SAVE_FN(sprite_get_number);
SAVE_FN(sprite_get_width);
SAVE_FN(sprite_get_height);
SAVE_FN(path_exists);
SAVE_FN(path_get_number);
SAVE_FN(path_get_point_x);
SAVE_FN(path_get_point_y);
SAVE_FN(audio_sound_get_track_position);
SAVE_FN(window_get_fullscreen);
SAVE_FN(window_get_borderless_fullscreen);
SAVE_FN(show_message);
SAVE_FN(show_debug_message);
SAVE_FN(string);
SAVE_FN(irandom);
SAVE_FN(instance_number);
SAVE_FN(instance_find);
SAVE_FN(instance_exists);
SAVE_FN(variable_instance_get);
SAVE_FN(variable_global_exists);
SAVE_FN(alarm_set);
SAVE_FN(room_goto);
SAVE_FN(draw_texture_flush);
SAVE_FN(draw_clear_alpha);
SAVE_FN(draw_sprite);
SAVE_FN(draw_set_colour);
SAVE_FN(draw_rectangle);
SAVE_FN(draw_set_font);
SAVE_FN(draw_set_halign);
SAVE_FN(draw_set_valign);
SAVE_FN(draw_text);

namespace save_kit {

constexpr int kNoone = -4;
constexpr int kBufferGrow = 1, kBufferString = 11;
constexpr int kLoadRoom = 5, kGameRoom = 3, kTitleRoom = 4, kFirstRoom = 0;
constexpr int kCarKinds = 3, kUpgradeSlots = 12, kWheelSlot = 5, kCounters = 83, kUnlocks = 15;
constexpr int kSpriteSaveIcon = 4469, kSpriteLoading = 4363, kFontCaption = 7;
inline const char* const kSaveFile = "savedata/savedata.ini";
inline const char* const kBackupFile = "savedata/prev_savedata.ini";
inline const char* const kSettingsFile = "savedata/settings.ini";

inline CValue Obj(const CScriptFrame& f, const char* name) {
  const CValue index = Game_ObjectIndex(f, name);
  return index.Real() < 0 ? CValue(kNoone) : index;
}
inline bool Exists(const CScriptFrame& f, const char* name) {
  const CValue index = Obj(f, name);
  return index.Real() >= 0 && f.Call(svfn_instance_exists, {index}).Bool();
}
inline bool IsNumber(const CValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}
// A true flag or a non-zero number; undefined, unset and texts are false.
inline bool Flag(const CValue& v) { return IsNumber(v) && v.Bool(); }
inline double Num(const CValue& v, double fallback) { return IsNumber(v) ? v.Real() : fallback; }
inline bool IsText(const CValue& v, const char* text) {
  return v.Text() != nullptr && std::strcmp(v.Text(), text) == 0;
}
// Two values that are the same text, or the same number.
inline bool Same(const CValue& a, const CValue& b) {
  if (a.Text() != nullptr || b.Text() != nullptr)
    return a.Text() != nullptr && b.Text() != nullptr && !std::strcmp(a.Text(), b.Text());
  return IsNumber(a) && IsNumber(b) && a.Real() == b.Real();
}

// A global another part sets; undefined while no one has set it.
inline CValue G(const CScriptFrame& f, const CVariableBinding& name) {
  if (!f.Call(svfn_variable_global_exists, {CValue(name.m_binding.name)}).Bool()) return CValue();
  return Global(name);
}

// A variable of an object's first instance; undefined when it has none.
inline CValue Read(const CScriptFrame& f, const char* object, const CVariableBinding& name) {
  return Exists(f, object) ? CValue(f.Of(Obj(f, object), name)) : CValue();
}
// Writes the variable of every instance of the object (none: nothing).
inline void Write(const CScriptFrame& f, const char* object, const CVariableBinding& name, const CValue& value) {
  QXL_WITH(w, f, Obj(f, object)) w.Self(name) = value;
}
// The engine's own variables of an instance (x, image_index, ...).
inline CValue Builtin(const CScriptFrame& f, const CValue& target, const char* name) {
  return f.Call(svfn_variable_instance_get, {target, CValue(name)});
}
inline std::string TextOf(const CScriptFrame& f, const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  const CValue s = f.Call(svfn_string, {v});
  return s.Text() != nullptr ? s.Text() : "";
}

// Indexed keys: prefix + index, or prefix + index + "_" + inner index.
inline std::string Key(const char* prefix, int i) { return prefix + std::to_string(i); }
inline std::string Key(const char* prefix, int i, int j) {
  return prefix + std::to_string(i) + "_" + std::to_string(j);
}

// INI writes into the open INI. A number that is missing (a field another
// part has not set) is written as 0, a name that is not text as its string
// form, so that one unset field never stops a whole save.
inline void Real(const CScriptFrame& f, const char* section, const std::string& key, const CValue& v) {
  f.Call(svfn_ini_write_real, {CValue(section), CValue(key.c_str()), CValue(Num(v, 0))});
}
inline void Text(const CScriptFrame& f, const char* section, const std::string& key, const CValue& v) {
  const std::string text = TextOf(f, v);
  f.Call(svfn_ini_write_string, {CValue(section), CValue(key.c_str()), CValue(text.c_str())});
}
// A count read from a file that may be hand-edited: whole, at least 0 and
// at most kMaxCount, so a wild number never runs a loop for ever.
constexpr double kMaxCount = 1000;
inline double Count(double v) {
  if (!(v > 0)) return 0;
  return v < kMaxCount ? std::floor(v) : kMaxCount;
}
inline double ReadReal(const CScriptFrame& f, const char* section, const std::string& key, double fallback) {
  return Num(f.Call(svfn_ini_read_real, {CValue(section), CValue(key.c_str()), CValue(fallback)}), fallback);
}
inline CValue ReadText(const CScriptFrame& f, const char* section, const std::string& key, const char* fallback) {
  const CValue v = f.Call(svfn_ini_read_string, {CValue(section), CValue(key.c_str()), CValue(fallback)});
  return v.Text() != nullptr ? v : CValue(fallback);
}

// A script of another part: through its global name when that is bound (a
// test's stand-in, or the owner's binding), else `direct`, the script itself.
inline CValue CallScript(const CScriptFrame& f, const CVariableBinding& name, ScriptFunction direct, CArgs args = {}) {
  const CValue bound = Global(name);
  if (bound.Obj() != nullptr) return f.CallMethod(bound, args);
  return f.Call(direct, args);
}
// One writer of a save. A writer that stops on a script error (a field its
// object does not hold yet) loses its own keys, not the whole save: the save
// goes on and the error is said on the error console.
template <class Body>
void Section(const CScriptFrame& f, const char* writer, Body&& body) {
  Try(body, [&](const CValue& error) {
    const CValue message = error.Obj() != nullptr ? CValue(Var(error, svvar_message)) : error;
    const std::string line = std::string("save: ") + writer + " stopped: " + TextOf(f, message);
    Platform_ConsolePrintf(PlatformConsole::Error, "%s\n", line.c_str());
  });
}

// Game_CallByName with a with-block's self.
inline CValue CallByNameAs(const CWith& w, const CVariableBinding& name, CArgs args = {}) {
  CValue result;
  CScriptFrame inner(Script_Instance(w.Self()), Script_Instance(w.Other()), &result.v, 0, nullptr, "with", 0);
  return Game_CallByName(inner, name, args);
}

}  // namespace save_kit
