// The stats loader over INI fixtures, a table of cases in one run of the
// loaders' world: the clock and what it derives, portrait, traits and the
// one trait's skill restriction, ailments and their screen effects, car and
// upgrades, resources, meta-marked counters, memories, wear marks and the
// discard pile; then counts of 0, the underscored key and the other hours.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/loading/loader_world.h"

namespace loader_stats_test {

QXL_FUNCTION_NAMED(lst_variable_global_get, "variable_global_get");
QXL_FUNCTION_NAMED(lst_variable_struct_set, "variable_struct_set");
QXL_FUNCTION_NAMED(lst_array_create, "array_create");

using Check = std::function<void(const CScriptFrame&, const CValue& stats)>;

struct Case {
  const char* name;
  std::string ini;
  Check check;
};

std::string T(const CScriptFrame& f, const CValue& v) { return LoaderWorld_Text(f, v); }
CValue Get(const CScriptFrame& f, const CValue& o, const char* name) { return LoaderWorld_Get(f, o, name); }
std::string Of(const CScriptFrame& f, const char* object, const char* name) {
  return T(f, Get(f, Game_ObjectIndex(f, object), name));
}
bool Called(const std::string& call) {
  for (const std::string& c : LoaderWorld_CallsOf(call.substr(0, call.find('(')))) {
    if (c == call) return true;
  }
  return false;
}
CValue Names(const CScriptFrame& f, const char* prefix, int n) {
  CValue a = f.Call(lst_array_create, {CValue(0)});
  for (int i = 0; i < n; ++i) a[i] = CValue((prefix + std::to_string(i)).c_str());
  return a;
}
// A deck whose method is the stand-in of that name.
CValue Deck(const CScriptFrame& f, const char* method, const char* standIn) {
  const CValue deck = CValue::NewStruct();
  f.Call(lst_variable_struct_set, {deck, CValue(method), f.Call(lst_variable_global_get, {CValue(standIn)})});
  return deck;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"a whole run",
       "[stats]\nday=3\nmonth=14\ntime_hour=19\ntime_minute=30\nday_status=night\nportrait=7\nroad_level=4\n"
       "traits=6\ntrait_0=wanderer\ntrait_1=7\ntrait_2=-3\ntrait_4=have_a_go_nerf\ntrait_5=not a trait\n"
       "roads_done=2\nailments=1\nailment_0=1\nailment_timer_0=5\nailment_timer_max0=9\ntired_stacks=2\n"
       "current_car=1\nupg_0=roof_rack\nupg_1=none\nmoney=12\ngas=3\ncounter_3=8\ncounter_5=11\ncounter_6=3\n"
       "memories=1\nmemory_0=first swim\nwears=1\nwear_alpha_current_0=-0.5\nwear_sprites_0=2\n"
       "wear_sprite_alpha_0_1=0.25\n[meta]\ncounter_5=22\ncounter_6=1\n"
       "[introspection]\ndiscard_size=2\ndiscard_0=card_a\ndiscard_1=card_x\n",
       [](const CScriptFrame& f, const CValue& s) {
         EXPECT_EQ(T(f, Get(f, s, "current_day_name")), "day4");
         EXPECT_EQ(T(f, Get(f, s, "current_month_name")), "month2");
         EXPECT_EQ(T(f, Get(f, s, "dusk_intensity")) + "," + T(f, Get(f, s, "night_intensity")), "0.5,0.5");
         // Portrait 7 of three is held to the last.
         EXPECT_EQ(Of(f, "obj_skill_ui", "player_sprite"), "102");
         EXPECT_EQ(T(f, Get(f, s, "road_level")), "4");
         EXPECT_EQ(T(f, Get(f, s, "trait")), "[4, 7, 0, 0, 9, 55]");
         EXPECT_EQ(Of(f, "obj_skill_list", "skill_uses") + Of(f, "obj_skill_list", "skill_active_uses"),
                   "[5, 1][5, 1]");
         EXPECT_EQ(T(f, f.Call(lst_variable_global_get, {CValue("ROADS_DONE")})), "2");
         EXPECT_EQ(T(f, Get(f, s, "ailment_timer")) + T(f, Get(f, s, "ailment_timer_max")), "[5][9]");
         EXPECT_EQ(T(f, Get(f, s, "ailment_tween_in")) + T(f, Get(f, s, "ailment_scale")), "[1][1]");
         EXPECT_EQ(Of(f, "obj_world_drawer", "rotate_screen") + Of(f, "obj_world_drawer", "wasted"), "10");
         EXPECT_EQ(T(f, Get(f, s, "energy_max")), "8");
         EXPECT_EQ(T(f, f.Call(lst_variable_global_get, {CValue("CURRENT_CAR")})), "1");
         EXPECT_TRUE(Called("scr_change_car_id(1)"));
         EXPECT_TRUE(Called("scr_upgrade_install(3, 0)"));
         EXPECT_EQ(LoaderWorld_CallsOf("scr_upgrade_install").size(), 1u);
         EXPECT_EQ(T(f, Get(f, s, "upg_id")), "[3, -1]");
         EXPECT_EQ(T(f, Get(f, s, "money_draw")), "12");
         EXPECT_TRUE(Called("scr_rc_calc_money()"));
         // 5: meta-marked, meta progress -1: the save's meta value; 6: the meta progress value.
         const CValue counter = Get(f, s, "counter");
         EXPECT_EQ(T(f, counter[3]) + "," + T(f, counter[5]) + "," + T(f, counter[6]), "8,22,44");
         EXPECT_EQ(counter.Length(), 83);
         EXPECT_EQ(T(f, Get(f, s, "memory")), "[first swim]");
         EXPECT_EQ(T(f, Get(f, s, "car_wear")) + T(f, Get(f, s, "car_wear_alpha_current")), "[-1][0]");
         EXPECT_EQ(T(f, Get(f, s, "car_wear_alpha")), "[[0, 0.25]]");
         EXPECT_EQ(LoaderWorld_CallsOf("deck_add"), std::vector<std::string>{"deck_add(0)"});
         EXPECT_TRUE(Called("deck_add_from_tag(basic)"));
       }},
      {"counts of 0 and the underscored timer key",
       "[stats]\ntraits=0\nailments=1\nailment_0=5\nailment_timer_max_0=9\nwears=0\ntime_hour=6\ntime_minute=30\n"
       "day=1\n",
       [](const CScriptFrame& f, const CValue& s) {
         EXPECT_EQ(T(f, Get(f, s, "ailment_timer_max")), "[0]");
         EXPECT_EQ(T(f, Get(f, s, "trait")), "[4, 7, 0, 0, 9, 55]");
         EXPECT_EQ(T(f, Get(f, s, "car_wear")), "[-1]");
         // Dawn, half past: both intensities half way.
         EXPECT_EQ(T(f, Get(f, s, "dusk_intensity")) + "," + T(f, Get(f, s, "night_intensity")), "0.5,0.5");
         EXPECT_EQ(T(f, Get(f, s, "current_day_name")), "day2");
         EXPECT_EQ(T(f, Get(f, s, "upg_id")), "[-1, -1]");
         EXPECT_TRUE(LoaderWorld_CallsOf("deck_add").empty());
       }},
      {"another hour, and a week day before the start", "[stats]\ntime_hour=12\nday_status=night\nday=-5\n",
       [](const CScriptFrame& f, const CValue& s) {
         EXPECT_EQ(T(f, Get(f, s, "dusk_intensity")) + "," + T(f, Get(f, s, "night_intensity")), "0,1");
         // (-5 + 2 - 1) mod 7 taken non-negative.
         EXPECT_EQ(T(f, Get(f, s, "current_day_name")), "day3");
         EXPECT_EQ(T(f, Get(f, s, "road_level")), "1");
         EXPECT_EQ(T(f, Get(f, s, "day_status")), "night");
       }},
  };
  return cases;
}

void Answers(LoaderWorld& world) {
  const auto by = [](std::vector<std::pair<std::string, double>> rows) {
    return [rows](const CScriptFrame& f) {
      for (const auto& [name, id] : rows) {
        if (T(f, f.Arg(0)) == name) return CValue(id);
      }
      return CValue(-1);
    };
  };
  world.answers["scr_trait_get_id"] = by({{"wanderer", 4}, {"have_a_go_nerf", 9}});
  world.answers["scr_ailment_get_id"] = by({{"drunk", 1}, {"wasted", 2}, {"high", 3}});
  world.answers["scr_upgrade_get_id"] = by({{"roof_rack", 3}});
  world.answers["scr_introspection_get_id"] = by({{"card_a", 0}});
  world.answers["scr_got_trait"] = [](const CScriptFrame& f) {
    const CValue traits = LoaderWorld_Get(f, Game_ObjectIndex(f, "obj_stats_controller"), "trait");
    const int held = LoaderWorld_Get(f, Game_ObjectIndex(f, "obj_stats_controller"), "traits").Int();
    for (int i = 0; i < held && i < traits.Length(); ++i) {
      if (traits[i].Real() == 9) return CValue(true);
    }
    return CValue(false);
  };
  world.answers["scr_upgrade_install"] = [](const CScriptFrame& f) {
    const CValue stats = Game_ObjectIndex(f, "obj_stats_controller");
    CValue ids = LoaderWorld_Get(f, stats, "upg_id");
    ids[f.Arg(1).Int()] = f.Arg(0);
    LoaderWorld_Set(f, stats, "upg_id", ids);
    return CValue();
  };
}

TEST(LoaderStats, CasesOverOneRun) {
  LoaderWorld world;
  Answers(world);
  int ran = 0;
  world.step = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    const CValue s = LoaderWorld_Make(f, "obj_ldr_stats");
    const CValue meta = LoaderWorld_Make(f, "obj_ldr_meta");
    LoaderWorld_Make(f, "obj_ldr_skill_ui");
    const CValue skills = LoaderWorld_Make(f, "obj_ldr_skill_list");
    const CValue drawer = LoaderWorld_Make(f, "obj_ldr_drawer");
    const CValue none = LoaderWorld_Array(f, {});
    CValue marked = f.Call(lst_array_create, {CValue(83), CValue(false)});
    marked[5] = CValue(true);
    marked[6] = CValue(true);
    CValue progress = f.Call(lst_array_create, {CValue(83), CValue(-1)});
    progress[6] = CValue(44);
    const std::pair<const char*, CValue> fields[] = {
        {"start_day", CValue(2)},
        {"day_name", Names(f, "day", 7)},
        {"month_name", Names(f, "month", 12)},
        {"dusk_hour", CValue(19)},
        {"dawn_hour", CValue(6)},
        {"time_t", CValue(0)},
        {"time_tick", CValue(10)},
        {"time_minute_inc", CValue(1)},
        {"energy_max_normal", CValue(10)},
        {"upg_slots", CValue(2)},
        {"upg_id", LoaderWorld_Array(f, {CValue(8), CValue(8)})},
        {"trait", LoaderWorld_Array(f, {CValue(55), CValue(55), CValue(55), CValue(55), CValue(55), CValue(55)})},
        {"counter_meta", marked},
        {"rw_portrait", LoaderWorld_Array(f, {CValue(100), CValue(101), CValue(102)})},
        {"introspection_discard_pile", Deck(f, "add", "deck_add")},
        {"introspection_deck", Deck(f, "add_from_tag", "deck_add_from_tag")},
        {"car_wear", none},
    };
    for (const auto& [name, value] : fields) LoaderWorld_Set(f, s, name, value);
    LoaderWorld_Set(f, meta, "meta_counter", progress);
    LoaderWorld_Set(f, skills, "skill_uses", LoaderWorld_Array(f, {CValue(1), CValue(1)}));
    LoaderWorld_Set(f, skills, "skill_active_uses", LoaderWorld_Array(f, {CValue(1), CValue(1)}));
    LoaderWorld_Set(f, drawer, "rotate_screen", CValue(false));
    LoaderWorld_Set(f, drawer, "wasted", CValue(false));
    for (const Case& c : Cases()) {
      SCOPED_TRACE(c.name);
      LoaderWorld_ClearCalls();
      LoaderWorld_Open(f, c.ini);
      LoaderWorld_Call(f, "scr_load_stats");
      LoaderWorld_Close(f);
      c.check(f, s);
      ++ran;
    }
  };
  ASSERT_EQ(LoaderWorld_Run(world), "");
  EXPECT_EQ(ran, int(Cases().size())) << world.console;
}

}  // namespace loader_stats_test
