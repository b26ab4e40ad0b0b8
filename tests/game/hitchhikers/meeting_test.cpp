// Meeting new hitchhikers: who is left to meet (seated, picked up, the dog,
// the ended stories), the per-run talk flags and the preview card, in the
// hitchhiker world.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/hitchhikers/HitchhikerNames.h"
#include "game/hitchhikers/HitchhikerScripts.h"
#include "tests/game/hitchhikers/hh_world.h"

namespace meeting_test {

using hh_world::Object;
using hh_world::Text;

constexpr int kRecords = 11, kKid = 0, kPunk = 1, kDog = 2, kConvict = 3, kBride = 4, kHiker = 5, kHippie = 6,
              kTwin = 8;

TEST(HhMeetingScenario, CandidatesTalksAndThePreview) {
  HhWorld world;
  std::set<std::string> memories;
  world.answers["scr_memory_got"] = [&](const CScriptFrame& f) {
    return CValue(memories.count(Game_TextOf(f.Arg(0))) > 0);
  };
  std::vector<std::string> got;
  world.begin = [&](const CScriptFrame& f, int step) {
    if (step != 1) return;
    const CValue list = Object(f, "obj_hh_list");
    const CValue counter = Object(f, "obj_stats_controller");
    auto pickedAllBut = [&](int keep) {
      for (int i = 0; i < kRecords; ++i) f.Of(list, hkv_hh_picked_up_this_run)[i] = CValue(i != keep);
    };
    auto next = [&f]() { return Text(f, f.Call(qxl_Script_scr_hh_get_new)); };
    // Everyone picked up: the hippie girl can be met again until she rides.
    pickedAllBut(-1);
    got.push_back("all picked " + next());
    hh_world::Sit(f, 0, kHippie);
    got.push_back("hippie seated " + next());
    // One candidate, always.
    pickedAllBut(kTwin);
    std::string draws;
    for (int k = 0; k < 6; ++k) draws += next();
    got.push_back("one " + draws);
    // Each ended story drops its hitchhiker out; the dog is never met.
    struct Ending {
      int hh;
      const char* memory;  // nullptr: the mountain quest's run counter
    };
    for (const Ending& e : std::vector<Ending>{{kKid, "help_kid"},
                                               {kConvict, "help_convict"},
                                               {kBride, "help_bride"},
                                               {kPunk, "help_punk"},
                                               {kHiker, nullptr},
                                               {kDog, "help_kid"}}) {
      pickedAllBut(e.hh);
      const std::string before = next();
      if (e.memory != nullptr) memories.insert(e.memory);
      if (e.memory == nullptr) f.Of(counter, hkv_counter)[66] = CValue(true);
      got.push_back(std::to_string(e.hh) + ": " + before + " -> " + next());
      memories.clear();
      f.Of(counter, hkv_counter)[66] = CValue(false);
    }
    // A new run: everyone but the dog and the seated hippie girl.
    f.Call(qxl_Script_scr_hh_list_reset_pickedup_status);
    next();
    // Talks: one dialogue named by two hitchhikers opens both; a done talk stays done.
    f.Of(list, hkv_hh_talk_done)[kKid][0] = CValue(true);
    f.Call(qxl_Script_scr_hh_enable_talk, {"talk_shared"});
    f.Call(qxl_Script_scr_hh_enable_talk, {"talk_shared"});
    f.Call(qxl_Script_scr_hh_enable_talk, {"nobody_says_this"});
    auto talks = [&]() {
      return Text(f, f.Of(list, hkv_hh_talk_available)[kKid][0]) + Text(f, f.Of(list, hkv_hh_talk_done)[kKid][0]) +
             "," + Text(f, f.Of(list, hkv_hh_talk_available)[kKid][1]) + "," +
             Text(f, f.Of(list, hkv_hh_talk_available)[kPunk][0]);
    };
    got.push_back("talks " + talks());
    f.Call(qxl_Script_scr_hh_list_reset_talks);
    got.push_back("reset " + talks());
    // The preview card takes a one-line name from anyone but the social screen.
    f.Of(list, hkv_hh_name)[kKid] = CValue("Little\nTimo");
    f.Of(list, hkv_hh_desc)[kKid] = CValue("Counts trucks.");
    f.Call(qxl_Script_scr_hh_preview, {CValue(kKid)});
    const CValue card = hh_world::First(f, "obj_hh_preview");
    got.push_back("card " + Text(f, f.Of(card, hkv_hh_id)) + " " + Text(f, f.Of(card, hkv_name)) + " / " +
                  Text(f, f.Of(card, hkv_desc)));
  };
  world.end = [](const CScriptFrame&, int step) { return step >= 1; };
  ASSERT_EQ(HhWorld_Run(world), "");
  const std::vector<std::string> want = {
      "all picked 6",
      "hippie seated -1",
      "one 888888",
      "0: 0 -> -1",
      "3: 3 -> -1",
      "4: 4 -> -1",
      "1: 1 -> -1",
      "5: 5 -> -1",
      "2: -1 -> -1",
      "talks truetrue,false,true",
      "reset falsefalse,false,false",
      "card 0 Little Timo / Counts trucks.",
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(HhWorld_Count(world.console, "HHs possible: 1\n"), 6 + 5 + 1) << world.console;
  EXPECT_EQ(HhWorld_Count(world.console, "HHs possible: 0\n"), 1 + 5 + 2);
  EXPECT_EQ(HhWorld_Count(world.console, "HHs possible: 9\n"), 1);
}

}  // namespace meeting_test
