// The pop-up queue in the cards' test world: entries wait for the pop-up
// window on screen and for an ending screen, come out one a frame in the
// order they went in, a trait re-queued under the prison ending moves to
// the back, the counters come back to 0 together, and each of the ten
// types replays through its own pop-up script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/events/EventNames.h"
#include "game/events/EventScripts.h"
#include "tests/game/events/events_world.h"

namespace popup_queue_test {

CVariableBinding trait_get_id{"scr_trait_get_id"};

using event_kit::Obj;

void Add(const CScriptFrame& f, const char* type, const CValue& id) {
  f.Call(qxl_Script_scr_queue_add_entry, {CValue(type), id});
}
std::string Counters(const CScriptFrame& f) {
  const CValue queue = Obj(f, "obj_event_queue");
  return EventsWorld_Number(f.Of(queue, evv_queue_length).Real()) + " " +
         EventsWorld_Number(f.Of(queue, evv_qc).Real());
}
void DestroyAll(const CScriptFrame& f, const char* object) {
  while (f.Call(evf_instance_exists, {Obj(f, object)}).Bool()) {
    f.Call(evf_instance_destroy, {f.Call(fn_instance_find, {Obj(f, object), CValue(0)})});
  }
}

// The ten types in the order they are queued from step kTen, and the calls each makes when shown.
struct TypeCase {
  const char* type;
  CValue id;
  const char* calls;
};
const TypeCase kTypes[] = {
    {"skill_unlock", CValue(1), "scr_skill_gain(1)"},
    {"ending", CValue(2), "scr_create_ending(2)"},
    {"skill_tree", CValue(3), "scr_skill_tree_get_dev_name(3); scr_skill_tree_add(tree_3)"},
    {"skill_point", CValue(4), "scr_gain_skill_point(4)"},
    {"trait", CValue(5), "scr_trait_get_dev_name(5); scr_trait_gain(trait_5)"},
    {"pskill_unlock", CValue(6), "scr_passive_skill_gain(6)"},
    {"quest_complete", CValue(7), "scr_quest_complete(7)"},
    {"quest_fail", CValue(8), "scr_quest_fail(8)"},
    {"new_quest", CValue(9), "scr_create_quest_window(9, undefined, undefined, undefined)"},
    {"music", CValue("night_drive"), "scr_music_unlock(night_drive, undefined)"},
};
constexpr int kTen = 24;

TEST(PopupQueueScenario, EntriesWaitTheirTurnAndReplayByType) {
  EventsWorld w;
  w.frames = kTen + 11;
  // Until step 8 the unlock windows are pop-ups of their own, up for two steps
  // (the probe closes every pop-up on the odd steps to 9).
  auto popup = [&w](const CScriptFrame& f) {
    if (w.step < 8) EventsWorld_Make(f, "obj_ev_popup");
    return CValue();
  };
  w.answers["scr_skill_tree_add"] = popup;
  w.answers["scr_quest_complete"] = popup;
  w.answers["scr_music_unlock"] = popup;
  w.answers["scr_skill_tree_get_dev_name"] = [](const CScriptFrame& f) {
    return CValue(("tree_" + EventsWorld_Number(f.Arg(0).Real())).c_str());
  };
  w.answers["scr_trait_get_dev_name"] = [](const CScriptFrame& f) {
    return CValue(("trait_" + EventsWorld_Number(f.Arg(0).Real())).c_str());
  };
  w.answers["scr_trait_get_id"] = [](const CScriptFrame&) { return CValue(3); };
  // As the trait gain does: under the prison ending the trait goes back in the queue.
  w.answers["scr_trait_gain"] = [](const CScriptFrame& f) {
    if (f.Call(evf_instance_exists, {Obj(f, "obj_prison_ending_controller")}).Bool()) {
      Add(f, "trait", Game_CallByName(f, trait_get_id, {f.Arg(0)}));
    }
    return CValue();
  };
  std::vector<std::string> counters(size_t(w.frames) + 1);
  std::string firstSlot;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n <= 9 && n % 2 == 1) DestroyAll(f, "obj_ev_popup");
    if (n == 1) {
      EventsWorld_Make(f, "obj_ev_popup");
      Add(f, "skill_tree", CValue(2));
      Add(f, "quest_complete", CValue(5));
      Add(f, "music", CValue("road_songs"));
    }
    if (n == 9) {
      Add(f, "skill_point", CValue(4));
      firstSlot = event_kit::Text(f.Of(Obj(f, "obj_event_queue"), evv_queue_type)[0]) + " " + Counters(f);
    }
    if (n == 11) {
      EventsWorld_Make(f, "obj_ev_ending");
      Add(f, "ending", CValue(1));
    }
    if (n == 13) DestroyAll(f, "obj_ev_ending");
    if (n == 15) {
      EventsWorld_Make(f, "obj_ev_prison");
      Add(f, "trait", CValue(3));
      Add(f, "quest_fail", CValue(6));
    }
    if (n == 20) DestroyAll(f, "obj_ev_prison");
    if (n == kTen) {
      for (const TypeCase& c : kTypes) Add(f, c.type, c.id);
    }
  };
  w.after = [&](const CScriptFrame& f, int n) { counters[size_t(n)] = Counters(f); };
  ASSERT_EQ(EventsWorld_Run(w), "");
  // Three entries behind one pop-up: one every other step, as each window closes.
  std::string shown;
  for (int n = 1; n <= 8; ++n) shown += std::to_string(n) + ":" + EventsWorld_Calls(w, "scr_", n) + " ";
  EXPECT_EQ(shown,
            "1: 2: 3:scr_skill_tree_get_dev_name(2); scr_skill_tree_add(tree_2) 4: 5:scr_quest_complete(5) 6: "
            "7:scr_music_unlock(road_songs, undefined) 8: ");
  EXPECT_EQ(counters[6], "3 2");
  EXPECT_EQ(counters[7], "0 0") << "emptied when the cursor caught up";
  EXPECT_EQ(firstSlot, "skill_point 1 0") << "the next entry goes to index 0";
  // The ending screen holds every entry back.
  EXPECT_EQ(EventsWorld_Calls(w, "scr_create_ending(1)", 11) + EventsWorld_Calls(w, "scr_create_ending(1)", 12), "");
  EXPECT_EQ(EventsWorld_Calls(w, "scr_create_ending", 13), "scr_create_ending(1)");
  // Under the prison ending the trait keeps moving to the back.
  std::string prison;
  for (int n = 15; n <= 20; ++n)
    prison += EventsWorld_Calls(w, "scr_trait_gain", n) + EventsWorld_Calls(w, "scr_quest_fail", n) + ",";
  EXPECT_EQ(prison,
            "scr_trait_gain(trait_3),scr_quest_fail(6),scr_trait_gain(trait_3),scr_trait_gain(trait_3),"
            "scr_trait_gain(trait_3),scr_trait_gain(trait_3),");
  for (int n = 15; n <= 19; ++n) EXPECT_NE(counters[size_t(n)].substr(0, 2), "0 ") << "step " << n;
  EXPECT_EQ(counters[20], "0 0");
  for (size_t k = 0; k < std::size(kTypes); ++k) {
    EXPECT_EQ(EventsWorld_Calls(w, "scr_", kTen + int(k)), kTypes[k].calls) << kTypes[k].type;
  }
}

}  // namespace popup_queue_test
