// Names and small helpers of the destination scene: the strip of the road
// controller, the dots, the special scene objects and the pedestrians.
// Every binding carries a prefix of its own (dsv_ variables, dsf_ built-ins,
// dsc_ global names of scripts), so no file of another folder in the same
// unity batch defines it twice.
// Invariant: calls into other parts go by global name (an unbuilt part
// answers undefined), and every read here treats undefined as "no" or 0.
#pragma once

#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/destination/DestNames.h"
#include "game/destination/DestScripts.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/stats/StatsKit.h"

#define DS_VAR(name) \
  inline CVariableBinding dsv_##name { #name }
#define DS_FN(name) \
  inline CFunctionBinding dsf_##name { #name }
#define DS_CALL(name) \
  inline CVariableBinding dsc_##name { #name }
// Binds a script of this folder to its global name (inside a global script).
#define DS_BIND(name) Global(dsc_##name) = CValue::Method(&qxl_Script_##name, nullptr)

// A body run through a with block (w.Call): a script function of this file
// only, registered nowhere.
#define DS_LOCAL_SCRIPT(name)                                                                            \
  static void name##_body(CScriptFrame& f);                                                              \
  static RValue* name(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) { \
    RValue_Free(result);                                                                                 \
    RValue_InitUndefined(result);                                                                        \
    CScriptFrame f(self, other, result, argc, args, #name, __LINE__);                                    \
    name##_body(f);                                                                                      \
    return result;                                                                                       \
  }                                                                                                      \
  static void name##_body([[maybe_unused]] CScriptFrame& f)

#include "game/destination/SceneNames.h"

namespace dest_scene {

using stats_kit::Exists;
using stats_kit::Flag;
using stats_kit::IsNumber;
using stats_kit::IsText;
using stats_kit::Live;
using stats_kit::Num;
using stats_kit::Obj;
using stats_kit::Read;
using stats_kit::SelfId;

constexpr int kNoone = -4;
// The person key of the story's recurring character; "_drinking" and
// "_laying" make its two other looks.
constexpr const char* kRecurringKey = "wanderer";

inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline bool Ask(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Flag(Game_CallByName(f, name, args));
}
inline CValue RC(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
// A variable of an object's first instance (or of an instance), undefined
// when it has none or never set it: look-ups other scenes call read so.
inline CValue Field(const CScriptFrame& f, const CValue& target, const CVariableBinding& b) {
  CValue out;
  if (target.IsUndefined() || target.Text() != nullptr || target.Real() < 0) return out;
  QXL_WITH(w, f, target) {
    out = w.Self(b).Get();
    break;
  }
  return out.Kind() == VALUE_UNSET ? CValue() : out;
}
// Runs `body` once for every instance of the object, with it as self.
inline void AsEach(const CScriptFrame& f, const CValue& target, ScriptFunction body, CArgs args = {}) {
  if (target.Real() < 0) return;
  QXL_WITH(w, f, target) { w.Call(body, args); }
}
// Argument i, undefined when left out.
inline CValue Opt(const CScriptFrame& f, int32_t i) { return i < f.argc ? f.Arg(i) : CValue(); }
inline bool OptFlag(const CScriptFrame& f, int32_t i) {
  const CValue v = Opt(f, i);
  return !v.IsUndefined() && v.Kind() != VALUE_UNSET && Flag(v);
}
// An id that names nothing: -1, or undefined from a part not in this build.
inline bool NoId(const CValue& v) { return v.IsUndefined() || (IsNumber(v) && v.Real() == -1); }
inline double R(const CValue& v) { return Num(v, 0).Real(); }
inline bool GlobalFlag(const CVariableBinding& name) { return Flag(Global(name).Get()); }

inline double SprW(const CScriptFrame& f, const CValue& s) { return R(f.Call(dsf_sprite_get_width, {s})); }
inline double SprH(const CScriptFrame& f, const CValue& s) { return R(f.Call(dsf_sprite_get_height, {s})); }
inline double SprN(const CScriptFrame& f, const CValue& s) { return R(f.Call(dsf_sprite_get_number, {s})); }

inline CValue Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0, double depth = 0) {
  const CValue index = Obj(f, object);
  if (index.Real() < 0) return CValue(kNoone);
  return f.Call(dsf_instance_create_depth, {CValue(x), CValue(y), CValue(depth), index});
}
// Destroys every instance of the object, when one exists.
inline void DestroyAll(const CScriptFrame& f, const char* object) {
  if (Exists(f, object)) f.Call(dsf_instance_destroy, {Obj(f, object)});
}
inline int32_t Count(const CScriptFrame& f, const char* object) {
  const CValue index = Obj(f, object);
  return index.Real() < 0 ? 0 : f.Call(dsf_instance_number, {index}).Int();
}
inline CValue Find(const CScriptFrame& f, const char* object, int32_t i) {
  return f.Call(dsf_instance_find, {Obj(f, object), CValue(i)});
}

// Quest, item and chance questions of the run, by their global names.
inline CValue QuestId(const CScriptFrame& f, const char* dev) { return Call(f, dsc_scr_quest_get_id, {CValue(dev)}); }
inline bool QuestGot(const CScriptFrame& f, const char* dev) { return Ask(f, dsc_scr_quest_got, {QuestId(f, dev)}); }
inline bool ItemGot(const CScriptFrame& f, const char* dev) {
  return Ask(f, dsc_scr_item_got, {Call(f, dsc_scr_item_get_id, {CValue(dev)})});
}
inline bool Chance(const CScriptFrame& f, double p) { return Ask(f, dsc_scr_percent_chance, {CValue(p)}); }
inline bool Night(const CScriptFrame& f) { return Ask(f, dsc_scr_is_night); }
inline CValue Irandom(const CScriptFrame& f, double n) { return f.Call(dsf_irandom, {CValue(n)}); }
inline CValue Counter(const CScriptFrame& f, int32_t k) {
  const CValue c = Read(f, "obj_stats_controller", dsv_counter);
  return k < c.Length() ? c[k] : CValue();
}
inline CValue OptionId(const CScriptFrame& f, const CValue& key) {
  return f.Call(qxl_Script_scr_destination_option_get_id, {key});
}
inline CValue PersonId(const CScriptFrame& f, const std::string& dev) {
  return Call(f, dsc_scr_person_get_id_devname, {CValue(dev.c_str())});
}
inline CValue DialogueId(const CScriptFrame& f, const CValue& dev) { return Call(f, dsc_scr_dialogue_get_id, {dev}); }
inline void Say(const CScriptFrame& f, const std::string& text) {
  f.Call(dsf_show_debug_message, {CValue(text.c_str())});
}

}  // namespace dest_scene
