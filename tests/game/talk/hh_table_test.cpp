// The hitchhiker table read from a save-area file in the talk world: list
// fields and their counts, the kicked sprite's fallback, a perk block left
// open, the blank rules of the keys, comment lines, bad values, a bad
// sleeping sprite, and the two frame counters wrapping to exactly 0.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "tests/game/talk/talk_world.h"

namespace hh_table_test {

using talk_world::List;
using talk_world::Text;

const char kQuests[] =
    "\t{\n\tquest_name: fetch_cat\n\t}\n"
    "\t{\n\tquest_name: ride_home\n\t}\n";

const char kTable[] =
    "\t{\n"
    "\tdev_name: alpha\n"
    "\tdesc: Keeps  its  blanks\n"
    "\tage: old\n"
    "\tsprite_idle: spr_test_idle_a\n"
    "\tsprite_idle: spr_test_idle_b\n"
    "\tsprite_car: spr_not_there\n"
    "\tsleep_sprite_full: \t\tspr_test_sleep\n"
    "\tperk_id: first\n"
    "\tperk_name: First\n"
    "\tperk_id: second\n"
    "\tperk_name: Second\n"
    "\tperk_end\n"
    "\thitch_dialogue: my  hitch\n"
    "\timpression: Shy\n"
    "\timpression: Warm\n"
    "\ttalk_dialogue_quest: ride_home\n"
    "\ttalk_dialogue: chat one\n"
    "\ttalk_dialogue_quest: fetch_cat\n"
    "\ttalk_dialogue: chat_two\n"
    "\tpick_up_quest: ride_home\n"
    "\t}\n"
    "\t{\n"
    "\t// the next line is read in this one's place\n"
    "\tdev_name: beta\n"
    "\tsleep_sprite_small: spr_missing_sleep\n"
    "\tsprite_car: spr_test_car\n"
    "\tpick_up_quest: no_such_quest\n"
    "\t}\n";

struct Seen {
  std::string alpha, beta, counters, early;
};

Seen Load(TalkWorld* world) {
  Seen seen;
  world->files = {{"quests.tmr", kQuests}, {"hitchhikers.tmr", kTable}};
  world->lists = {"obj_quest_list", "obj_hh_list"};
  auto record = [](const CScriptFrame& f, int r) {
    const CValue l = talk_world::Object(f, "obj_hh_list");
    auto at = [&](const CVariableBinding& b) { return Text(f, f.Of(l, b)[r]); };
    auto list = [&](const CVariableBinding& b, const CVariableBinding& n) {
      return List(f, f.Of(l, b)[r], f.Of(l, n)[r].Int()) + "/" + at(n);
    };
    const CValue idle = talk_world::Object(f, "spr_hh_idle_default");
    const CValue a = talk_world::Object(f, "spr_test_idle_a");
    const std::string kicked = f.Of(l, tlv_hh_kicked_sprite)[r][0].Get() == idle ? "default"
                               : f.Of(l, tlv_hh_kicked_sprite)[r][0].Get() == a  ? "idle_a"
                                                                                  : "other";
    return at(tlv_hh) + " desc=" + at(tlv_hh_desc) + " age=" + at(tlv_hh_age) +
           " idles=" + at(tlv_hh_idle_sprites) + " kicked=" + kicked + "/" + at(tlv_hh_kicked_sprites) +
           " car=" + (f.Of(l, tlv_hh_car_sprite)[r].Get() == talk_world::Object(f, "spr_test_car") ? "test" : "default") +
           " sleep=" + (f.Of(l, tlv_hh_sleep_sprite_full)[r].Get() == talk_world::Object(f, "spr_test_sleep") ? "test" : "default") +
           "," + (f.Of(l, tlv_hh_sleep_sprite_small)[r].Get() == talk_world::Object(f, "spr_hh_sleep_small_default") ? "default" : "other") +
           " perks=" + list(tlv_hh_perk, tlv_hh_perks) + " hitch=" + at(tlv_hh_hitch_dialogue) +
           " impressions=" + List(f, f.Of(l, tlv_hh_impression)[r], 3) + "/" + at(tlv_hh_impressions) +
           " talks=" + list(tlv_hh_talk_dialogue, tlv_hh_talks) +
           List(f, f.Of(l, tlv_hh_talk_dialogue_quest)[r], f.Of(l, tlv_hh_talks)[r].Int()) +
           " pick_up=" + at(tlv_hh_pick_up_quest) + " n_perk=" + at(tlv_hh_n_perk);
  };
  world->setup = [&seen, record](const CScriptFrame& f) {
    seen.alpha = record(f, 0);
    seen.beta = record(f, 1);
    seen.early = Text(f, f.Of(talk_world::Object(f, "obj_hh_list"), tlv_hhs));
  };
  world->end = [&seen](const CScriptFrame& f, int step) {
    const CValue l = talk_world::Object(f, "obj_hh_list");
    if (step == 1 || step == 66 || step == 67 || step == 68) {
      seen.counters += std::to_string(step) + ":" + Text(f, f.Of(l, tlv_mechanic_smoke_ii)) + "," +
                       Text(f, f.Of(l, tlv_punk_dog_ii)) + " ";
    }
    return step >= 68;
  };
  EXPECT_EQ(TalkWorld_Run(*world), "");
  return seen;
}

TEST(HhTableScenario, ReadsListsDefaultsAndKeysAsWritten) {
  TalkWorld world;
  const Seen seen = Load(&world);
  // Two impressions keep "impression_3"; the perk block without perk_end is
  // overwritten; hitch loses its blanks, desc keeps them; the sleeping
  // sprite's second tab goes (its key drops every tab); the car sprite keeps
  // its default for an unknown name; a talk quest before any talk is dropped.
  EXPECT_EQ(seen.alpha,
            "alpha desc=Keeps  its  blanks age=0 idles=2 kicked=idle_a/1 car=default sleep=test,default "
            "perks=[second]/1 hitch=myhitch impressions=[Shy,Warm,impression_3]/2 "
            "talks=[chatone,chat_two]/2[0,-1] pick_up=1 n_perk=3");
  // No idle and no kicked line: the default idle sprite, idle count 0.
  EXPECT_EQ(seen.beta,
            "beta desc=Mechanic that gives backrubs, whether you want them or not. age=0 idles=0 kicked=default/1 "
            "car=test sleep=default,default perks=[]/0 hitch=hh_default_hitch "
            "impressions=[impression_1,impression_2,impression_3]/0 talks=[]/0[] pick_up=-1 n_perk=3");
  EXPECT_EQ(seen.early, "2");
  EXPECT_NE(world.console.find("failed small sprite for hh: beta"), std::string::npos) << world.console;
  EXPECT_EQ(world.console.find("failed full sprite for hh: alpha"), std::string::npos);
  EXPECT_NE(world.console.find("hitchhikers.tmr: record 0, key age:"), std::string::npos);
  // 0.15 a step over a 10-frame sprite: 9.9 after 66 steps, then exactly 0.
  EXPECT_EQ(seen.counters, "1:0.15,0.15 66:9.90,9.90 67:0,0 68:0.15,0.15 ");
}

}  // namespace hh_table_test
