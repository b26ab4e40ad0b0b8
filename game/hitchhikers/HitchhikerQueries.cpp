// The read-only queries over the hitchhiker table and the car's seats: one
// getter per field, a lookup by dev name and the seat lookups. None changes
// the table or the seats (the one write is the record of unknown ids).
// Invariant: every getter answers for any id: -1 and an id the table does
// not have (a saved seat of an overridden table) give the no-hitchhiker
// answer ("" for texts, the fixed sprites), never an array error.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"

namespace hh_kit {

// Turns a script argument into an index that is valid in the table, so the getters call it before
// they read a field. Three kinds of miss end in -1: a value that is not a number, -1 itself, and a
// number outside 0 to `hhs` - 1. The last kind alone is logged.
int32_t Record(const CScriptFrame& f, const CValue& id) {
  const uint32_t k = id.Kind();
  // Undefined, text and bool ids leave here without a debug line. `Whole` would accept a bool, so
  // it can't replace this test.
  if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64) return -1;
  const double value = id.Real();
  if (value == -1) return -1;
  const bool table = Exists(f, "obj_hh_list");
  const CValue list = List(f);
  const int32_t n = table ? Whole(f.Of(list, hkv_hhs)) : 0;
  // The range is tested on the double before the cast: 2.7 reads record 2, while -0.5 counts as
  // unknown instead of being cut to record 0.
  if (value >= 0 && value < n) return int32_t(value);
  const std::string text = Game_TextOf(f.Call(fn_string, {id}));
  // The ids already reported form one text with a comma on both sides of each, such as ",12,57,".
  // Searching for ",5," therefore finds nothing in it, though 57 contains a 5.
  const std::string key = "," + text + ",";
  // The text is kept on the first instance of the list and tested for existence before it is read,
  // because the first unknown id creates it. Without a list there is nowhere to keep it, so each
  // such call prints its line again.
  const CValue first = table ? f.Call(fn_instance_find, {list, CValue(0)}) : CValue(-4);
  const bool kept = table && f.Call(hkf_variable_instance_exists, {first, "hh_unknown_ids"}).Bool();
  std::string seen = kept ? Game_TextOf(f.Of(first, hkv_hh_unknown_ids)) : std::string();
  if (seen.find(key) != std::string::npos) return -1;
  Debug(f, "no hitchhiker with id " + text + " in the table; read as none");
  // The first id stores its whole key, ",12,"; a later one adds only its digits and closing comma,
  // giving ",12,57,".
  if (table) f.Of(first, hkv_hh_unknown_ids) = CValue((seen.empty() ? key : seen + text + ",").c_str());
  return -1;
}

// Guards against negative numbers only. Pass an index that came from `Record`, not a raw id.
std::string DevName(const CScriptFrame& f, int32_t hh) {
  return hh < 0 ? std::string() : Game_TextOf(f.Of(List(f), hkv_hh)[hh]);
}

// Without the social screen the count is 0, so the seat loops below run no pass and give their
// not-found answer.
int32_t Slots(const CScriptFrame& f) { return Exists(f, "obj_social_ui") ? Whole(f.Of(Social(f), hkv_slots)) : 0; }

// The id comes back as the seat holds it, unchecked against the table; put it through `Record`
// before indexing a table field with it.
int32_t Rider(const CScriptFrame& f, int32_t slot) {
  if (slot < 0 || slot >= Slots(f)) return -1;
  return Whole(f.Of(Social(f), hkv_slot_hh)[slot], -1);
}

std::string RoadMode(const CScriptFrame& f) {
  return Exists(f, "obj_road_controller") ? Game_TextOf(f.Of(Road(f), hkv_mode)) : std::string();
}

}  // namespace hh_kit

namespace hh_queries {

using namespace hh_kit;

// A field of a valid record, or the fallback.
CValue Field(const CScriptFrame& f, const CVariableBinding& field, const CValue& fallback) {
  // Reads argument 0 of the running script, so it serves only scripts that take the id first. The
  // fallback is built by the caller beforehand, so a default sprite is looked up even when the
  // record exists.
  const int32_t hh = Record(f, f.Arg(0));
  return hh < 0 ? fallback : CValue(f.Of(List(f), field)[hh]);
}

// Compares the calling instance's object with the social screen's; a caller without an object
// index counts as someone else.
bool CallerIsSocialScreen(const CScriptFrame& f) {
  const CValue social = Social(f);
  const CValue mine = Game_BuiltinVariable(f, "object_index");
  return !mine.IsUndefined() && mine == social;
}

}  // namespace hh_queries

QXL_SCRIPT(scr_hh_get_name) {
  using namespace hh_queries;
  const int32_t hh = Record(f, f.Arg(0));
  if (hh < 0) {
    f.Return(CValue(""));
    return;
  }
  const CValue name = f.Of(List(f), hkv_hh_name)[hh];
  // The social screen's seat labels keep their two lines; everyone else gets one.
  f.Return(CallerIsSocialScreen(f) ? name : f.Call(hkf_string_replace, {name, "\n", " "}));
}

QXL_SCRIPT(scr_hh_get_dev_name) { f.Return(hh_queries::Field(f, hkv_hh, CValue(""))); }
QXL_SCRIPT(scr_hh_get_desc) { f.Return(hh_queries::Field(f, hkv_hh_desc, CValue(""))); }
QXL_SCRIPT(scr_hh_get_sex) { f.Return(hh_queries::Field(f, hkv_hh_sex, CValue(""))); }
QXL_SCRIPT(scr_hh_get_age) { f.Return(hh_queries::Field(f, hkv_hh_age, CValue(0))); }
QXL_SCRIPT(scr_hh_get_occupation) { f.Return(hh_queries::Field(f, hkv_hh_occupation, CValue(""))); }
QXL_SCRIPT(scr_hh_get_pick_up_quest) { f.Return(hh_queries::Field(f, hkv_hh_pick_up_quest, CValue(-1))); }
QXL_SCRIPT(scr_hh_get_car_sprite) {
  f.Return(hh_queries::Field(f, hkv_hh_car_sprite, hh_kit::Sprite(f, "spr_hh_car_default")));
}
// No table key fills a trait: every hitchhiker answers "".
QXL_SCRIPT(scr_hh_get_trait) {
  // The result is dropped on purpose: the call remains so that an unknown id is still reported.
  hh_kit::Record(f, f.Arg(0));
  f.Return(CValue(""));
}

QXL_SCRIPT(scr_hh_get_button_sprite) {
  f.Return(hh_queries::Field(f, hkv_hh_button_sprite, hh_kit::Sprite(f, "spr_hh_button_default")));
}
QXL_SCRIPT(scr_hh_get_portrait) {
  f.Return(hh_queries::Field(f, hkv_hh_portrait_sprite, hh_kit::Sprite(f, "spr_hh_portrait_none")));
}
QXL_SCRIPT(scr_hh_get_menu_portrait) {
  f.Return(hh_queries::Field(f, hkv_hh_menu_portrait, hh_kit::Sprite(f, "spr_hh_portrait_none")));
}

QXL_SCRIPT(scr_hh_get_sleep_sprite) {
  using namespace hh_queries;
  const int32_t hh = Record(f, f.Arg(0));
  if (hh < 0) {
    f.Return(Sprite(f, "spr_hh_sleep_none"));
    return;
  }
  const bool full = Is(f.Arg(1), "full");  // exact: "FULL" is small
  f.Return(CValue(f.Of(List(f), full ? hkv_hh_sleep_sprite_full : hkv_hh_sleep_sprite_small)[hh]));
}

QXL_SCRIPT(scr_hh_get_sprite) {
  using namespace hh_queries;
  const int32_t hh = Record(f, f.Arg(0));
  if (hh < 0) {
    f.Return(Sprite(f, "spr_hh_idle_default"));
    return;
  }
  const CValue list = List(f);
  const CValue kind = f.Arg(1);
  // Entry 0 is read before the kind is looked at, so a record needs at least one idle sprite. It
  // is also the answer for a kind other than "idle" and "hitch".
  CValue result = f.Of(list, hkv_hh_idle_sprite)[hh][0];
  if (Is(kind, "idle")) {
    const int32_t n = f.Arg(2).IsUndefined() ? 0 : Whole(f.Arg(2));
    const int32_t last = Whole(f.Of(list, hkv_hh_idle_sprites)[hh]) - 1;
    // Caps the wanted index at the last sprite: with 3 sprites, 5 gives 2. A negative index fails
    // the test below and keeps entry 0.
    const int32_t k = n < last ? n : last;
    if (k > 0) result = f.Of(list, hkv_hh_idle_sprite)[hh][k];
  } else if (Is(kind, "hitch")) {
    // A record without a hitching sprite stands by the road with its first idle sprite.
    if (Whole(f.Of(list, hkv_hh_hitch_sprites)[hh]) > 0) result = f.Of(list, hkv_hh_hitch_sprite)[hh][0];
    // For this one record a set counter 66 overrides the hitching sprite chosen just above, so
    // this has to come after it.
    const bool hiker = DevName(f, hh) == "hiker";
    if (hiker && Exists(f, "obj_stats_controller") &&
        CValue(f.Of(Obj(f, "obj_stats_controller"), hkv_counter)[66]).Bool()) {
      result = Sprite(f, "spr_hh_hiker_hitch_2");
    }
  }
  f.Return(result);
}

QXL_SCRIPT(scr_hh_get_impression) {
  using namespace hh_queries;
  const int32_t hh = Record(f, f.Arg(0));
  if (hh < 0) {
    f.Return(CValue(""));
    return;
  }
  // Levels count from 1 and entries from 0: level 3 reads entry 2. A missing or non-numeric level,
  // 0 and negatives read as level 1; a level past the list gives "".
  int32_t level = Whole(f.Arg(1), 1);
  if (level < 1) level = 1;
  const CValue list = f.Of(List(f), hkv_hh_impression)[hh];
  f.Return(level - 1 < list.Length() ? list[level - 1] : CValue(""));
}

// The skill list holds the record's start skill alone (entry 0).
QXL_SCRIPT(scr_hh_get_skill) {
  using namespace hh_queries;
  const int32_t hh = Record(f, f.Arg(0));
  // A missing second argument becomes -1 and fails this test, so callers must pass 0 explicitly.
  if (hh < 0 || Whole(f.Arg(1), -1) != 0) {
    f.Return(CValue(-1));
    return;
  }
  const CValue id = Game_CallByName(f, hkc_scr_skill_get_id, {f.Of(List(f), hkv_hh_start_skill)[hh]});
  // Turns the undefined answer of an absent skill script into -1.
  f.Return(CValue(Whole(id, -1)));
}

QXL_SCRIPT(scr_hh_get_id) {
  using namespace hh_kit;
  int32_t found = -1;
  if (Exists(f, "obj_hh_list")) {
    const CValue list = List(f);
    const int32_t n = Whole(f.Of(list, hkv_hhs));
    for (int32_t i = 0; i < n; ++i) {
      if (CValue(f.Of(list, hkv_hh)[i]) == f.Arg(0)) found = i;  // the later record wins
    }
  }
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_hh_get_person_id) {
  using namespace hh_kit;
  // Starts at 0, not -1: a caller can't tell "no such person" from person 0. With several matches
  // the last one wins.
  int32_t found = 0;
  if (Exists(f, "obj_people_list")) {
    const CValue people = Obj(f, "obj_people_list");
    const int32_t n = Whole(f.Of(people, hkv_people));
    for (int32_t p = 0; p < n; ++p) {
      if (Is(f.Of(people, hkv_person_type)[p], "hh") && CValue(f.Of(people, hkv_person_hh_id)[p]) == f.Arg(0))
        found = p;
    }
  }
  f.Return(CValue(found));
}

// The first matching seat wins, unlike `scr_hh_get_id`. The argument skips `Record`, so -1 finds
// the first seat that holds -1, the value for no rider.
QXL_SCRIPT(scr_hh_get_slot) {
  using namespace hh_kit;
  const int32_t n = Slots(f);
  for (int32_t s = 0; s < n; ++s) {
    if (CValue(f.Of(Social(f), hkv_slot_hh)[s]) == f.Arg(0)) {
      f.Return(CValue(s));
      return;
    }
  }
  f.Return(CValue(-1));
}

// Compares raw values too: asking for -1 answers true as soon as one seat holds -1.
QXL_SCRIPT(scr_hh_got) {
  using namespace hh_kit;
  const int32_t n = Slots(f);
  bool got = false;
  for (int32_t s = 0; s < n && !got; ++s) got = CValue(f.Of(Social(f), hkv_slot_hh)[s]) == f.Arg(0);
  f.Return(CValue(got));
}

// A script added above needs its own line here to be reached by its global name; calls through
// `qxl_Script_` don't depend on it.
HK_BIND_SCRIPT(scr_hh_get_name)
HK_BIND_SCRIPT(scr_hh_get_dev_name)
HK_BIND_SCRIPT(scr_hh_get_desc)
HK_BIND_SCRIPT(scr_hh_get_sex)
HK_BIND_SCRIPT(scr_hh_get_age)
HK_BIND_SCRIPT(scr_hh_get_occupation)
HK_BIND_SCRIPT(scr_hh_get_pick_up_quest)
HK_BIND_SCRIPT(scr_hh_get_car_sprite)
HK_BIND_SCRIPT(scr_hh_get_trait)
HK_BIND_SCRIPT(scr_hh_get_button_sprite)
HK_BIND_SCRIPT(scr_hh_get_portrait)
HK_BIND_SCRIPT(scr_hh_get_menu_portrait)
HK_BIND_SCRIPT(scr_hh_get_sleep_sprite)
HK_BIND_SCRIPT(scr_hh_get_sprite)
HK_BIND_SCRIPT(scr_hh_get_impression)
HK_BIND_SCRIPT(scr_hh_get_skill)
HK_BIND_SCRIPT(scr_hh_get_id)
HK_BIND_SCRIPT(scr_hh_get_person_id)
HK_BIND_SCRIPT(scr_hh_get_slot)
HK_BIND_SCRIPT(scr_hh_got)
