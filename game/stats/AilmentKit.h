// What the gain and the cure of ailments share: whether a kind is held, the
// cure by name, a write to another object that may be missing, and the
// effect sounds by name.
// Invariant: a write to a missing object does nothing; nothing here reads a
// table row out of range.
#pragma once

#include "game/stats/AilmentScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"

namespace ailment_kit {

inline bool Got(const CScriptFrame& f, const CValue& name) { return f.Call(qxl_Script_scr_ailment_got, {name}).Bool(); }

// scr_ailment_cure; `show` undefined shows the effect and plays the sound.
inline void Cure(const CScriptFrame& f, const CValue& name, const CValue& show = CValue()) {
  f.Call(qxl_Script_scr_ailment_cure, {name, show});
}

inline void SetOn(const CScriptFrame& f, const char* object, const CVariableBinding& field, const CValue& value) {
  if (stats_kit::Exists(f, object)) f.Of(stats_kit::Obj(f, object), field) = value;
}

inline void PlaySound(const CScriptFrame& f, const char* sound) {
  Game_CallByName(f, call_scr_sfx_play, {Game_ObjectIndex(f, sound)});
}

}  // namespace ailment_kit
