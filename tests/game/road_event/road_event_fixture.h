// A world of plain structs for the encounter scripts, on the skill tests'
// helpers: asset_get_index answers a struct for each object the encounter
// reads, a number for each art or sound name, -1 otherwise; every script of
// another part is a stand-in bound to its global name, logged as
// "name(arg,arg)" and answering what the test set (undefined otherwise);
// instance_create_depth makes a struct and remembers which object it is.
// The enemy and card tables and the threat row are filled by the fixture.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/road_event/RoadEventNames.h"
#include "game/road_event/RoadEventScripts.h"
#include "tests/game/skills/skill_fixture.h"

namespace road_event_fixture {

// Fresh calls this binding to seed the random generator before each start of the world.
inline CFunctionBinding fixture_random_set_seed{"random_set_seed"};

// A row's position is the N that StandIn is compiled for, so rows may be reordered or added freely
// as long as the text and the binding name the same script. The text is what appears in the call
// log and what Answer matches, so a wrong text would hide the call from the tests.
inline const skill_fixture::StandInName kCalls[] = {
    {"scr_ailment_got", &recall_scr_ailment_got},
    {"scr_black_out", &recall_scr_black_out},
    {"scr_create_gui_effect", &recall_scr_create_gui_effect},
    {"scr_create_passive_effect_flash_upgrade", &recall_scr_create_passive_effect_flash_upgrade},
    {"scr_create_prompt_empty", &recall_scr_create_prompt_empty},
    {"scr_dashboard_set_text", &recall_scr_dashboard_set_text},
    {"scr_get_random_asset_from_tag", &recall_scr_get_random_asset_from_tag},
    {"scr_got_trait", &recall_scr_got_trait},
    {"scr_hh_get_id", &recall_scr_hh_get_id},
    {"scr_hh_get_slot", &recall_scr_hh_get_slot},
    {"scr_hh_got", &recall_scr_hh_got},
    {"scr_hh_got_perk", &recall_scr_hh_got_perk},
    {"scr_hh_kick", &recall_scr_hh_kick},
    {"scr_is_night", &recall_scr_is_night},
    {"scr_item_get_id", &recall_scr_item_get_id},
    {"scr_item_got", &recall_scr_item_got},
    {"scr_percent_chance", &recall_scr_percent_chance},
    {"scr_re_sound_hit_durability", &recall_scr_re_sound_hit_durability},
    {"scr_re_sound_hit_energy", &recall_scr_re_sound_hit_energy},
    {"scr_re_sound_hit_gas", &recall_scr_re_sound_hit_gas},
    {"scr_re_sound_hit_money", &recall_scr_re_sound_hit_money},
    {"scr_road_event_threat_get_x", &recall_scr_road_event_threat_get_x},
    {"scr_road_event_threat_hit_effect", &recall_scr_road_event_threat_hit_effect},
    {"scr_road_type_get_id", &recall_scr_road_type_get_id},
    {"scr_screen_shake_add", &recall_scr_screen_shake_add},
    {"scr_sfx_play", &recall_scr_sfx_play},
    {"scr_skill_get_threat_solution_icon", &recall_scr_skill_get_threat_solution_icon},
    {"scr_skills_reset_usability", &recall_scr_skills_reset_usability},
    {"scr_stat_change", &recall_scr_stat_change},
    {"scr_stat_check", &recall_scr_stat_check},
    {"scr_string_get_tags_arr", &recall_scr_string_get_tags_arr},
    {"scr_threat_get_desc", &recall_scr_threat_get_desc},
    {"scr_threat_get_icon_status", &recall_scr_threat_get_icon_status},
    {"scr_threat_get_name", &recall_scr_threat_get_name},
    {"scr_threat_get_solution_icon", &recall_scr_threat_get_solution_icon},
    {"scr_threat_shatter_start", &recall_scr_threat_shatter_start},
    {"scr_tooltip_show", &recall_scr_tooltip_show},
    {"scr_trigger_road_event_clear", &recall_scr_trigger_road_event_clear},
    {"scr_trigger_road_event_golden_clear", &recall_scr_trigger_road_event_golden_clear},
    {"scr_trunk_got_tag", &recall_scr_trunk_got_tag},
    {"scr_upgrade_get_id", &recall_scr_upgrade_get_id},
    {"scr_upgrade_got", &recall_scr_upgrade_got},
};
// A bound script is a bare function pointer with no room for its own data, so the row number is a
// template parameter and each row gets its own function. Record then logs the call under that
// row's name and fills in the answer.
template <int N>
RValue* StandIn(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  return skill_fixture::Record(kCalls[N].name, result, argc, args);
}
template <int... N>
void BindStandIns(std::integer_sequence<int, N...>) {
  ((Global(*kCalls[N].binding) = CValue::Method(&StandIn<N>, nullptr)), ...);
}

// What the game said through show_message or show_debug_message, in order.
inline std::vector<std::string>& Said() {
  // One list serves the whole test program, so SetUp empties it. Fresh does not, so messages pile
  // up across the cases of a table.
  static std::vector<std::string> said;
  return said;
}
// The text is taken from the first argument without looking at the argument count, so callers must
// pass at least one. The result is set to 0 so that it never stays unset.
inline void FakeSay(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  Said().push_back(skill_fixture::TextOfArg(args[0]));
  RValue_SetReal(result, 0);
}

// The pointer does not own the struct. FakeCreate hangs the struct on the global object, and that
// reference is what keeps it reachable.
struct Made {
  std::string object;
  ZqrObjectBase* instance;
};
// Entries stand in creation order, and tests pick instances by that order, so entry 0 is the first
// one made since the last Fresh.
inline std::vector<Made>& Created() {
  static std::vector<Made> created;
  return created;
}
// The object is the fourth argument and is turned back into its name by comparing pointers with
// the Objects table; one that is not in the table, or a call with fewer arguments, is logged as
// "?". Only the first three arguments follow the name, so a call with 10, 20, 0 and a known object
// becomes "create(name,10,20,0)".
inline void FakeCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string object = "?";
  for (const auto& [name, o] : skill_fixture::Objects()) {
    if (argc >= 4 && CValue(args[3]).Obj() == o) object = name;
  }
  std::string line = "create(" + object;
  for (int32_t i = 0; i < argc && i < 3; ++i) line += "," + skill_fixture::TextOfArg(args[i]);
  skill_fixture::Calls().push_back(line + ")");
  CValue made = CValue::NewStruct();
  // The size is read before the new entry is pushed, so names run made_0, made_1 and so on. After
  // Fresh has emptied the list the numbers restart and new structs take over the old names, so
  // pointers kept from before a Fresh must not be used.
  const std::string root = "made_" + std::to_string(Created().size());
  GlobalStruct->SetNamedValue(root.c_str(), &made.v, RVALUE_FLAG_ALL_PROPERTIES);
  Created().push_back({object, made.Obj()});
  RValue_Assign(result, &made.v);
}

// One row of the enemy table, with defaults that let a test name only what it cares about. The
// pattern holds one letter for each threat, so the default "EE" is two energy threats. Rarity and
// level are script values, so a test can also put something other than a whole number there.
struct Enemy {
  std::string name;
  std::string pattern = "EE";
  std::vector<std::string> tags = {"none"};
  std::vector<std::string> reqs = {"none"};
  std::vector<std::string> types = {};
  CValue rarity = CValue(4);
  CValue level = CValue(1);
  bool stop = false;
};

// One row of the attack-card table. Unlike an enemy, whose requirements default to the single
// entry "none", a card starts with an empty requirement list, which Cards stores as a count of 0.
struct Card {
  std::string key;
  std::string type = "special";
  CValue rarity = CValue(1);
  CValue level = CValue(0);
  std::vector<std::string> reqs = {};
  std::string stat = "";
  CValue amount = CValue(0);
};

// One place of the threat row. Only target, status and the dead flag can be chosen here; Row gives
// the remaining fields their resting values, and a test that needs another value writes it after
// calling Row.
struct Threat {
  const char* target;
  const char* status = "none";
  bool dead = false;
};

}  // namespace road_event_fixture

class RoadEventTest : public SkillWorldTest {
 protected:
  void SetUp() override {
    // The base set-up goes first, so that the clears after it also drop whatever it put into the
    // shared lists.
    SkillWorldTest::SetUp();
    using namespace skill_fixture;
    Objects().clear();
    Calls().clear();
    Answers().clear();
    road_event_fixture::Created().clear();
    road_event_fixture::Said().clear();
    // Both message functions feed the same list, so Said keeps their texts in the order they were
    // spoken but does not tell which function was used.
    Swap("show_message", &road_event_fixture::FakeSay);
    Swap("show_debug_message", &road_event_fixture::FakeSay);
    // The place in this list matters: the defeat test expects the sounds at places 5, 6 and 7 to
    // come back as 1005, 1006 and 1007. Add new names at the end, or those expected numbers shift.
    Art() = {"spr_re_hit_energy",      "spr_re_hit_gas",     "spr_re_hit_money",  "spr_re_hit_durability",
             "spr_re_burst",           "snd_re_defeat_gas",  "snd_re_defeat_car", "snd_re_defeat_car_stop",
             "spr_threat_icon_energy", "spr_threat_icon_gas"};
    for (const char* name :
         {"obj_road_event", "obj_road_event_list", "obj_road_event_card_list", "obj_stats_controller",
          "obj_road_controller", "obj_social_ui", "obj_music_menu", "obj_skill_ui", "obj_item_list", "obj_trait_list",
          "obj_upgrade_list", "obj_input_controller", "obj_event_list", "obj_skill_list", "obj_threat_move_effect",
          "obj_road_event_attack_effect", "obj_road_event_attack_spawn_effect", "obj_road_event_card"}) {
      Objects()[name] = RootedStruct(name);
      Existing().push_back(name);
    }
    Swap("asset_get_index", &FakeAssetIndex);
    Swap("instance_exists", &FakeExists);
    Swap("instance_create_depth", &road_event_fixture::FakeCreate);
    InFrame([](CScriptFrame&) {
      road_event_fixture::BindStandIns(std::make_integer_sequence<int, int(std::size(road_event_fixture::kCalls))>{});
    });
    // This comes last because Fresh looks the objects up and calls built-in functions, so the
    // structs and replacements above have to be in place.
    Fresh();
  }
  // The world as a test starts it: every object present, nothing answered,
  // the road event, run record and road at their defaults. Cases of a table
  // call it between them.
  static void Fresh() {
    using namespace skill_fixture;
    // Objects and Art are left alone, so the structs survive from case to case. A field that is
    // not written below keeps the value an earlier case gave it, and a test that depends on such a
    // field has to set it itself.
    Calls().clear();
    Answers().clear();
    road_event_fixture::Created().clear();
    Existing() = {};
    for (const auto& entry : Objects()) Existing().push_back(entry.first);
    InFrame([](CScriptFrame& f) {
      // The fixed seed makes each start see the same sequence of random numbers, so a failing case
      // fails again when it is rerun.
      f.Call(road_event_fixture::fixture_random_set_seed, {CValue(171)});
      ZqrObjectBase* re = Object("obj_road_event");
      // A new encounter: no attack deck yet.
      const CValue attackDeck = Var(re, re_attack_deck);
      // A ds list lives until it is destroyed by hand, so an old deck is freed before its handle
      // is dropped. The existence check covers a deck that a script has already destroyed.
      if (!attackDeck.IsUndefined() && f.Call(refn_ds_exists, {attackDeck, CValue(2)}).Bool()) {
        f.Call(refn_ds_list_destroy, {attackDeck});
      }
      Var(re, re_attack_deck) = CValue();
      // Only the count goes back to 0. Old entries may still sit in the threat arrays, which is
      // why the readers below take the count from Threats and not from the array length.
      Var(re, re_threat) = CValue(0);
      Var(re, re_enemy_id) = CValue(0);
      Var(re, re_armor) = CValue(0);
      Var(re, re_armor_ang_max) = CValue(20);
      // The armour test is worked out from this anchor: with a spacing of 8, two pieces stand at x
      // 236 and 244, centred on 240. Changing the anchor, the spacing or the largest angle changes
      // its expected numbers.
      Var(re, re_armor_start_x) = CValue(240);
      Var(re, re_armor_start_y) = CValue(210);
      Var(re, re_armor_x_spc) = CValue(8);
      Var(re, re_threat_fade_time) = CValue(60);
      Var(re, re_order_ascending) = CValue(true);
      Var(re, re_golden_clear) = CValue(true);
      Var(re, re_last_attack_card_id) = CValue(-1);
      Var(re, re_last_turn_attacks) = CValue(99);
      Var(re, re_last_turn_attacks_zero) = CValue(0);
      Var(re, re_last_turn_attacks_zero_max) = CValue(2);
      Var(re, re_attack_card) = CValue(-4);
      for (const char* flag : {"all_attack", "force_side_bombs", "flee_mode", "free_escape", "tween_out"}) {
        CValue no(false);
        re->SetNamedValue(flag, &no.v, RVALUE_FLAG_ALL_PROPERTIES);
      }
      Var(re, re_mode) = CValue("player_phase");
      const char* dests[] = {"energy", "money", "durability", "gas"};
      const int dx[] = {34, 33, 440, 443}, dy[] = {217, 254, 217, 250};
      // The count and the three arrays belong together, and one index describes one destination:
      // index 2 is "durability" at x 440, y 217.
      Var(re, re_attack_dests) = CValue(4);
      for (int i = 0; i < 4; ++i) {
        Var(re, re_attack_dest)[i] = CValue(dests[i]);
        Var(re, re_attack_dest_x)[i] = CValue(dx[i]);
        Var(re, re_attack_dest_y)[i] = CValue(dy[i]);
      }
      ZqrObjectBase* stats = Object("obj_stats_controller");
      Var(stats, re_day_status) = CValue("day");
      Var(stats, re_road_level) = CValue(1);
      Var(stats, re_road_events_cleared) = CValue(0);
      Var(stats, re_counter)[37] = CValue(true);
      ZqrObjectBase* road = Object("obj_road_controller");
      Var(road, re_road_type) = CValue("country");
      Var(road, re_road_env) = CValue("forest");
      Var(road, re_weather) = CValue("clear");
      Var(road, re_road_level) = CValue(1);
      Var(Object("obj_social_ui"), re_hhs) = CValue(0);
      Var(Object("obj_music_menu"), re_playing) = CValue(false);
      Var(Object("obj_music_menu"), re_paused) = CValue(false);
      ZqrObjectBase* list = Object("obj_road_event_list");
      const CValue deck = Var(list, re_enemy_deck);
      // The enemy deck is emptied and reused when its list still exists, and created otherwise.
      // Unlike the attack deck, which starts undefined, it is therefore a valid empty list
      // whenever Fresh returns.
      if (!deck.IsUndefined() && f.Call(refn_ds_exists, {deck, CValue(2)}).Bool()) {
        f.Call(refn_ds_list_clear, {deck});
      } else {
        Var(list, re_enemy_deck) = f.Call(refn_ds_list_create);
      }
      // The tables stay as the test filled them.
      if (CValue(Var(list, re_enemies)).IsUndefined()) Var(list, re_enemies) = CValue(0);
      Var(list, re_last_road_event_id) = CValue(-1);
      Global(re_ROAD_MAX_LEVEL) = CValue(3);
      Global(re_RACING) = CValue(false);
      Global(re_SKIP_TUTORIALS) = CValue(false);
      Global(re_DO_TUTORIAL_FIRST_ATTACK) = CValue(false);
    });
  }
  void TearDown() override {
    InFrame([](CScriptFrame& f) {
      for (const char* holder : {"obj_road_event_list", "obj_road_event"}) {
        // Both deck fields are tried on both objects; a field the object never got reads as
        // undefined and is skipped. The lists are freed before the base tear-down, while the
        // objects and the frame can still be used.
        for (const CVariableBinding* deck : {&re_enemy_deck, &re_attack_deck}) {
          const CValue d = Var(Object(holder), *deck);
          if (!d.IsUndefined() && f.Call(refn_ds_exists, {d, CValue(2)}).Bool()) f.Call(refn_ds_list_destroy, {d});
        }
      }
    });
    SkillWorldTest::TearDown();
  }

  // Only the name in the list of existing instances goes away. The struct stays in Objects, so its
  // fields can still be read, and the next Fresh brings the object back.
  static void Gone(const char* object) {
    auto& e = skill_fixture::Existing();
    e.erase(std::remove(e.begin(), e.end(), std::string(object)), e.end());
  }
  static void Set(const char* object, const CVariableBinding& field, const CValue& value) {
    InFrame([&](CScriptFrame&) { Var(Object(object), field) = value; });
  }
  // The value is carried out of the frame in a local, so callers can read fields without opening a
  // frame of their own.
  static CValue Get(const char* object, const CVariableBinding& field) {
    CValue out;
    InFrame([&](CScriptFrame&) { out = Var(Object(object), field); });
    return out;
  }
  // A field that is no array, or an index past its end, gives the text "(no entry)", so a wrong
  // length shows up in the failed comparison. The index must not be negative, as only the upper
  // end is checked.
  static CValue At(const char* object, const CVariableBinding& field, int32_t i) {
    const CValue a = Get(object, field);
    return a.Kind() == VALUE_ARRAY && i < a.Length() ? a[i] : CValue("(no entry)");
  }
  // The texts (or numbers, as text) of an array field's first n entries, joined by ",".
  static std::string Joined(const char* object, const CVariableBinding& field, int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) out += (i ? "," : "") + skill_fixture::TextOfArg(At(object, field, i).v);
    return out;
  }
  // A script run as the road event (or another object), as the game calls it.
  static CValue As(const char* object, ScriptFunction script, std::initializer_list<CValue> args = {}) {
    // The named object is the instance the script runs on, so the script finds its own fields
    // there. There is no second instance, hence the nullptr.
    return CallScript(script, Object(object), nullptr, args);
  }
  static CValue OnEvent(ScriptFunction script, std::initializer_list<CValue> args = {}) {
    return As("obj_road_event", script, args);
  }

  // Fills the enemy table; a row's position is the enemy id that scripts receive. Name and reward
  // are derived, so {"filler"}, {"cop"} gives id 1 the name "The cop" and the reward "money:1".
  // Fresh keeps the table, so a test may fill it once before its loop.
  static void Enemies(const std::vector<road_event_fixture::Enemy>& rows) {
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* list = Object("obj_road_event_list");
      Var(list, re_enemies) = CValue(int32_t(rows.size()));
      for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const int32_t at = int32_t(i);
        Var(list, re_enemy)[at] = CValue(r.name.c_str());
        Var(list, re_enemy_name)[at] = CValue(("The " + r.name).c_str());
        Var(list, re_enemy_pattern)[at] = CValue(r.pattern.c_str());
        Var(list, re_enemy_reward)[at] = CValue(("money:" + std::to_string(i)).c_str());
        Var(list, re_enemy_rarity)[at] = r.rarity;
        Var(list, re_enemy_level)[at] = r.level;
        Var(list, re_enemy_stop)[at] = CValue(r.stop);
        // Writes one list as a count plus a nested array. Entry 0 is set to an empty text first so
        // that the nested array exists even for an empty list: types {} becomes count 0 with one
        // blank entry, while reqs {"none"} becomes count 1 with "none". Entries from a longer
        // earlier list stay behind the count.
        auto fill = [&](const CVariableBinding& count, const CVariableBinding& items,
                        const std::vector<std::string>& v) {
          Var(list, count)[at] = CValue(int32_t(v.size()));
          Var(list, items)[at][0] = CValue("");
          for (size_t j = 0; j < v.size(); ++j) Var(list, items)[at][int32_t(j)] = CValue(v[j].c_str());
        };
        fill(re_enemy_tags, re_enemy_tag, r.tags);
        fill(re_enemy_reqs, re_enemy_req, r.reqs);
        fill(re_enemy_types, re_enemy_type, r.types);
      }
    });
  }
  // Works like Enemies for the attack cards: the position is the card id, and name and description
  // come from the key, so "fog" would become "Card fog" and "About fog". Shorter tables only lower
  // the count.
  static void Cards(const std::vector<road_event_fixture::Card>& rows) {
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* list = Object("obj_road_event_card_list");
      Var(list, re_cards) = CValue(int32_t(rows.size()));
      for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const int32_t at = int32_t(i);
        Var(list, re_card)[at] = CValue(r.key.c_str());
        Var(list, re_card_name)[at] = CValue(("Card " + r.key).c_str());
        Var(list, re_card_desc)[at] = CValue(("About " + r.key).c_str());
        Var(list, re_card_type)[at] = CValue(r.type.c_str());
        Var(list, re_card_rarity)[at] = r.rarity;
        Var(list, re_card_level)[at] = r.level;
        Var(list, re_card_stat)[at] = CValue(r.stat.c_str());
        Var(list, re_card_amount)[at] = r.amount;
        Var(list, re_card_reqs)[at] = CValue(int32_t(r.reqs.size()));
        // The blank entry makes the nested array exist for a card without requirements; the first
        // real requirement overwrites it.
        Var(list, re_card_req)[at][0] = CValue("");
        for (size_t j = 0; j < r.reqs.size(); ++j) Var(list, re_card_req)[at][int32_t(j)] = CValue(r.reqs[j].c_str());
      }
    });
  }
  // Replaces the threat row by setting the count and writing all per-threat fields of each place,
  // so nothing from an earlier row shows through below the new count.
  static void Row(const std::vector<road_event_fixture::Threat>& row) {
    InFrame([&](CScriptFrame&) {
      ZqrObjectBase* re = Object("obj_road_event");
      Var(re, re_threat) = CValue(int32_t(row.size()));
      for (size_t i = 0; i < row.size(); ++i) {
        const int32_t at = int32_t(i);
        Var(re, re_threat_target)[at] = CValue(row[i].target);
        Var(re, re_threat_status)[at] = CValue(row[i].status);
        Var(re, re_threat_dead)[at] = CValue(row[i].dead);
        for (const CVariableBinding* flag :
             {&re_threat_attacking, &re_threat_attack_done, &re_threat_obscured, &re_threat_hovered}) {
          Var(re, *flag)[at] = CValue(false);
        }
        // A fade timer of 60 equals the fade time set in Fresh, and alpha is 1, so these threats
        // count as fully shown. That is how a test tells them from newly added ones, which start
        // at 0.
        Var(re, re_threat_fade_t)[at] = CValue(60);
        Var(re, re_threat_alpha)[at] = CValue(1);
        Var(re, re_threat_status_flicker_t)[at] = CValue(0);
        Var(re, re_threat_status_alpha)[at] = CValue(1);
      }
    });
  }
  static int32_t Threats() { return Get("obj_road_event", re_threat).Int(); }
  static std::string Targets() { return Joined("obj_road_event", re_threat_target, Threats()); }
  static std::string Statuses() { return Joined("obj_road_event", re_threat_status, Threats()); }
  // One digit for each threat, 1 where it is marked as attacking: a row of two with only the
  // second marked gives "01".
  static std::string Marks() {
    std::string out;
    for (int32_t i = 0; i < Threats(); ++i) out += At("obj_road_event", re_threat_attacking, i).Bool() ? "1" : "0";
    return out;
  }
  // The entries of a ds list, joined by ",".
  static std::string ListOf(const CValue& list) {
    std::string out;
    // The list is read inside one frame and not changed, so a test can look at a deck and go on
    // using it. The handle must belong to a list that still exists.
    InFrame([&](CScriptFrame& f) {
      const int32_t n = f.Call(refn_ds_list_size, {list}).Int();
      for (int32_t i = 0; i < n; ++i) {
        out += (i ? "," : "") + skill_fixture::TextOfArg(f.Call(refn_ds_list_find_value, {list, CValue(i)}).v);
      }
    });
    return out;
  }
};
