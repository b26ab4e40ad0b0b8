// Names and small helpers of the people at destinations and the junkyard:
// the people table, the persons, the pedestrians' scripts and the junkyard's
// screen, guide and dial. Every binding carries a prefix of its own (pk_
// variables, pkf_ built-ins, pkc_ global names of scripts), so no file of
// another folder in the same unity batch defines it twice.
// Invariant: calls into other parts go by global name (an unbuilt part
// answers undefined), and every read here treats undefined as "no" or 0.
#pragma once

#include <cmath>
#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/stats/StatsKit.h"

#define PK_VAR(name) \
  inline CVariableBinding pk_##name { #name }
#define PK_FN(name) \
  inline CFunctionBinding pkf_##name { #name }
#define PK_CALL(name) \
  inline CVariableBinding pkc_##name { #name }
// Binds a script of this folder to its global name (inside a global script).
#define PK_BIND(name) Global(pkc_##name) = CValue::Method(&qxl_Script_##name, nullptr)

// A body run through a with block (w.Call): a script function of this file
// only, registered nowhere.
#define PK_LOCAL_SCRIPT(name)                                                                           \
  static void name##_body(CScriptFrame& f);                                                             \
  static RValue* name(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) { \
    RValue_Free(result);                                                                                \
    RValue_InitUndefined(result);                                                                       \
    CScriptFrame f(self, other, result, argc, args, #name, __LINE__);                                   \
    name##_body(f);                                                                                     \
    return result;                                                                                      \
  }                                                                                                     \
  static void name##_body([[maybe_unused]] CScriptFrame& f)

#include "game/people/PeopleNames.h"

namespace people_kit {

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
constexpr int kWhite = 16777215;

// Sprites of the people table (our block), in the table's sharing.
constexpr int kSprBlondeGuy = 2034, kSprDoomDiver = 2035, kSprCameraGirl = 2036, kSprTicketVendor = 2037,
              kSprTicketVendorTalk = 2038, kSprWanderer = 2039, kSprDemoFriend = 2040, kSprDemoFriendTalk = 2041,
              kSprHobo = 2042, kSprSignGuy = 2043, kSprMerchant = 2044, kSprOldLady = 2045, kSprOldLadyTalk = 2046,
              kSprWandererStand = 2047, kSprWandererStandIn = 2048, kSprWandererStandOut = 2049,
              kSprWandererDrinking = 2050, kSprWandererLaying = 2051, kSprWandererLayingIn = 2052,
              kSprWandererLayingDone = 2053, kSprBusinessMan = 2054, kSprLumberjack = 2055, kSprLumberjackTalk = 2056,
              kSprLumberjackDone = 2057, kSprQuestMan = 2058, kSprRehabMan = 2059, kSprPartyGuest = 2060,
              kSprRacePodium = 2061, kSprGrandma = 2062, kSprOldFriends = 2063, kSprGrandmaRain = 2064,
              kSprWandererStandLoop = 2065, kSprWandererLayingLoop = 2066;
// The kid's hug and its look after it; the recurring character's scene.
constexpr int kSprKidHug = 2873, kSprKidAfterHug = 2874, kSprSceneBefore = 3424, kSprSceneAfter = 3422;
// Album keys of the music table that persons hand over (ours).
constexpr const char* kAlbumCameraGirl = "mix_summer";
constexpr const char* kAlbumWanderer = "wendel_tapes";
constexpr const char* kAlbumHurricane = "hurricane_cd";
constexpr const char* kAlbumPunk = "punk_cd";
constexpr const char* kAlbumSongwriter = "songwriter";
// The pedestrians' umbrella looks: 23 in the order of the umbrella table.
constexpr int kSprUmbrellaFirst = 2067;
// The junkyard's sprites, sounds and fonts (our blocks).
constexpr int kSprYard = 2090, kSprYardDesert = 2091, kSprCarOutline = 2092, kSprHeapOutline = 2093, kSprHeap = 2094,
              kSprClickMarker = 2100, kSprYardNight = 2101, kSprSalvageButton = 2102, kSprDialBack = 2103,
              kSprDialFront = 2104, kSprBarPlain = 2105, kSprBarHelped = 2106, kSprBarEasy = 2107,
              kSprGuideStand = 2109, kSprGuideWalk = 2110;
constexpr int kSndMenuOpen = 161, kSndSalvageStart = 162, kSndHit = 163, kSndComplete1 = 164, kSndComplete2 = 165,
              kSndMiss = 166;
constexpr int kFontJunkMenu = 53, kFontJunkMessage = 54;

inline CValue Call(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Game_CallByName(f, name, args);
}
inline bool Ask(const CScriptFrame& f, const CVariableBinding& name, CArgs args = {}) {
  return Flag(Game_CallByName(f, name, args));
}
inline double R(const CValue& v) { return Num(v, 0).Real(); }
inline CValue RC(const CScriptFrame& f) { return Obj(f, "obj_road_controller"); }
inline CValue People(const CScriptFrame& f) { return Obj(f, "obj_people_list"); }
// Argument i, undefined when left out.
inline CValue Opt(const CScriptFrame& f, int32_t i) { return i < f.argc ? f.Arg(i) : CValue(); }
inline bool Given(const CValue& v) { return !v.IsUndefined() && v.Kind() != VALUE_UNSET; }

// A variable of an instance (or an object's first instance), undefined when
// it has none or never set it.
inline CValue Field(const CScriptFrame& f, const CValue& target, const CVariableBinding& b) {
  CValue out;
  if (!Given(target) || target.Text() != nullptr || target.Real() < 0) return out;
  if (!f.Call(pkf_instance_exists, {target}).Bool()) return out;
  out = f.Call(pkf_variable_instance_get, {target, CValue(b.m_binding.name)});
  return out.Kind() == VALUE_UNSET ? CValue() : out;
}
// Entry `i` of a column of the people table, undefined when unset.
inline CValue Row(const CScriptFrame& f, const CVariableBinding& column, int32_t i) {
  if (!Exists(f, "obj_people_list") || i < 0) return CValue();
  const CValue col = f.Of(People(f), column).Get();
  if (i >= col.Length()) return CValue();
  const CValue v = col[i];
  return v.Kind() == VALUE_UNSET ? CValue() : v;
}
inline int32_t PeopleCount(const CScriptFrame& f) {
  return Exists(f, "obj_people_list") ? int32_t(R(f.Of(People(f), pk_people).Get())) : 0;
}

inline CValue Builtin(const CScriptFrame& f, const CValue& target, const char* name) {
  return stats_kit::Builtin(f, target, name);
}
inline void SetBuiltin(const CScriptFrame& f, const CValue& target, const char* name, const CValue& v) {
  stats_kit::SetBuiltin(f, target, name, v);
}
inline CValue Mine(const CScriptFrame& f, const char* name) { return stats_kit::Mine(f, name); }
inline void SetMine(const CScriptFrame& f, const char* name, const CValue& v) { stats_kit::SetMine(f, name, v); }

inline CValue Make(const CScriptFrame& f, const char* object, double x = 0, double y = 0, double depth = 0) {
  const CValue index = Obj(f, object);
  if (index.Real() < 0) return CValue(kNoone);
  return f.Call(pkf_instance_create_depth, {CValue(x), CValue(y), CValue(depth), index});
}
inline void DestroyAll(const CScriptFrame& f, const char* object) {
  if (Exists(f, object)) f.Call(pkf_instance_destroy, {Obj(f, object)});
}
inline int32_t Count(const CScriptFrame& f, const char* object) {
  const CValue index = Obj(f, object);
  return index.Real() < 0 ? 0 : f.Call(pkf_instance_number, {index}).Int();
}
inline CValue Irandom(const CScriptFrame& f, double n) { return f.Call(pkf_irandom, {CValue(n)}); }
inline void Say(const CScriptFrame& f, const std::string& text) {
  f.Call(pkf_show_debug_message, {CValue(text.c_str())});
}
inline double SprN(const CScriptFrame& f, const CValue& s) { return R(f.Call(pkf_sprite_get_number, {s})); }

inline CValue PersonId(const CScriptFrame& f, const char* dev) {
  return Call(f, pkc_scr_person_get_id_devname, {CValue(dev)});
}
inline CValue DialogueId(const CScriptFrame& f, const CValue& key) { return Call(f, pkc_scr_dialogue_get_id, {key}); }
inline CValue QuestId(const CScriptFrame& f, const char* dev) { return Call(f, pkc_scr_quest_get_id, {CValue(dev)}); }
inline bool HasTrait(const CScriptFrame& f, const char* trait) { return Ask(f, pkc_scr_got_trait, {CValue(trait)}); }
inline bool Night(const CScriptFrame& f) { return Ask(f, pkc_scr_is_night); }
inline bool Pressed(const CScriptFrame& f, const char* verb) { return Ask(f, pkc_input_check_pressed, {CValue(verb)}); }
// A message box with a title and a text and no source.
inline void Message(const CScriptFrame& f, const char* title, const char* text) {
  Call(f, pkc_scr_create_prompt_empty, {CValue(title), CValue(text)});
}

}  // namespace people_kit
