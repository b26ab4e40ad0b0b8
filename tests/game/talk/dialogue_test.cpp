// The dialogue table, the opener and the window in the talk world: lookups
// by identifier and tag (with the recurring character's rule), the text
// prefix, the camera and speaker, the window's presses, box width, lost
// presses while the camera zooms, and the consequences its Destroy applies,
// also when a new dialogue replaces it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"
#include "tests/game/talk/talk_world.h"

namespace dialogue_test {

QXL_BUILTIN(file_text_open_write);
QXL_BUILTIN(file_text_write_string);

using talk_world::Object;
using talk_world::Text;

std::string Record(const char* id, const char* text, const char* tag = nullptr) {
  return std::string("\t{\n\tid: ") + id + "\n" + (tag ? std::string("\ttag: ") + tag + "\n" : "") + "\ttext:" + text +
         "\n\t}\n";
}

std::string Table() {
  std::string t;
  t += Record("twin", " First");
  t += Record("twin", " Second");
  t += Record("one_space", " Hello there.");
  t += Record("no_space", "No space here");
  t += Record("two_spaces", "  Two spaces");
  t += "\t}\n";  // a "}" without "{" still counts a record
  t += Record("wendel_intro", " Hi, I am the guide.", "wendel");
  t += Record("wendel_race", " Race me.", "wendel");
  t += Record("wendel_rehab", " Rest a while.", "wendel");
  t += Record("wendel_stranger", " Not a story.", "wendel");
  t += Record("wendel_complete", " All done.", "wendel");
  t += Record("plain", " Hi. Yo.");
  t += Record("wide", " Abcdefghijklmnopqrst.");
  t += Record("race_give_pamphlet", " Flyer.");
  t += Record("race_lost_pamphlet", " Another.");
  t += Record("race_enter_done", " In.");
  t += Record("q_festival_turn_in_greeting", " Ticket.");
  t += Record("party_turn_in_greeting", " Party.");
  t += Record("q_festival_friends_complete", " Dance.");
  t += Record("race_podium", " First.");
  t += Record("rehab_ending", " Stay.");
  t += Record("sq_instrument_turn_in_greeting", " My guitar!");
  t += Record("sq_band_girls_recognize", " Wait, you! ");
  t += "\t{\n\tid: after_last\n\ttext: never counted\n";
  return t;
}

struct Seen {
  std::string lookups, wendel, open, window, ends, zooms;
};

TEST(DialogueScenario, LooksUpOpensAndClosesDialogues) {
  TalkWorld world;
  Seen seen;
  std::set<std::string> got;  // endings and unlocks reached
  world.files = {{"dialogue.tmr", Table()}};
  world.lists = {"obj_dialogue_list"};
  world.answers["scr_ending_get_id"] = [](const CScriptFrame& f) { return CValue(f.Arg(0)); };
  world.answers["scr_ending_unlock_get_id"] = [](const CScriptFrame& f) { return CValue(f.Arg(0)); };
  world.answers["scr_ending_got"] = [&got](const CScriptFrame& f) { return CValue(got.count(Game_TextOf(f.Arg(0))) > 0); };
  world.answers["scr_ending_unlock_got"] = [&got](const CScriptFrame& f) {
    return CValue(got.count("unlock:" + Game_TextOf(f.Arg(0))) > 0);
  };
  world.answers["scr_person_get_draw_x"] = [](const CScriptFrame&) { return CValue(100); };
  bool click = false;
  world.answers["scr_input_lclick_pressed"] = [&click](const CScriptFrame&) { return CValue(click); };
  auto id = [](const CScriptFrame& f, const char* key) {
    return f.Call(qxl_Script_scr_dialogue_get_id, {key});
  };
  auto tag = [](const CScriptFrame& f, const char* t) { return f.Call(qxl_Script_scr_dialogue_get_from_tag, {t}); };
  auto open = [](const CScriptFrame& f, const CValue& index, const CValue& speaker = CValue(-4)) {
    return f.Call(qxl_Script_scr_create_dialogue, {index, speaker});
  };
  auto counter = [](const CScriptFrame& f, int slot) {
    return Text(f, f.Of(Object(f, "obj_stats_controller"), tlv_counter)[slot]);
  };
  // At the first step, when the run record exists.
  auto lookups = [&](const CScriptFrame& f) {
    const CValue list = Object(f, "obj_dialogue_list");
    const int n = f.Of(list, tlv_dialogues).Int();
    auto text = [&](const char* key) { return Text(f, f.Of(list, tlv_dialogue_text)[id(f, key).Int()]); };
    seen.lookups = "n=" + std::to_string(n) + " twin=" + Text(f, id(f, "twin")) + " missing=" +
                   Text(f, id(f, "after_last")) + " [" + text("one_space") + "][" + text("no_space") + "][" +
                   text("two_spaces") + "] none=" + Text(f, tag(f, "none"));
    // Every story ending got: the first call is the introduction all the same, then nothing.
    for (const char* e : {"festival", "race", "rehab", "party", "inheritance", "game_over", "prison", "mountain"}) {
      got.insert(e);
    }
    const CValue intro = tag(f, "wendel");
    seen.wendel = Text(f, intro) + "=" + Text(f, id(f, "wendel_intro")) + " c68=" + counter(f, 68) + " then=" +
                  Text(f, tag(f, "wendel"));
    got.insert("unlock:true_ending");
    std::string completes;
    for (int i = 0; i < 5; ++i) completes += Text(f, tag(f, "wendel")) + ",";
    seen.wendel += " unlocked=" + completes + " complete=" + Text(f, id(f, "wendel_complete"));
    // Open endings: the random pick stays among the story records whose ending is open.
    got.erase("race");
    got.erase("unlock:true_ending");
    std::set<std::string> picks;
    for (int i = 0; i < 30; ++i) picks.insert(Text(f, tag(f, "wendel")));
    seen.wendel += " open=" + std::to_string(picks.size()) + ":" + *picks.begin() + "=" + Text(f, id(f, "wendel_race"));
  };
  world.begin = [&](const CScriptFrame& f, int step) {
    click = false;
    const CValue stats = Object(f, "obj_stats_controller"), camera = Object(f, "obj_camera");
    if (step == 1) {
      lookups(f);
      // A speaker and no focus: the camera zooms on the speaker, who talks.
      const CValue person = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, "obj_person")});
      f.Of(person, tlv_person_id) = CValue(0);
      f.Of(person, tlv_hh_id) = CValue(-1);
      f.Of(person, tlv_talk_sprite) = Object(f, "spr_test_person");
      f.Of(Object(f, "obj_people_list"), tlv_person_interact_x)[0] = CValue(10);
      const CValue w = open(f, id(f, "plain"), person);
      seen.open = "parts=" + Text(f, f.Of(w, tlv_parts)) + " " + talk_world::List(f, f.Of(w, tlv_part), 2) +
                  talk_world::List(f, f.Of(w, tlv_part_length), 2) + " last=" + Text(f, f.Of(person, tlv_last_dialogue_id)) +
                  " sprite=" + (f.Of(person, tlv_current_sprite).Get() == Object(f, "spr_test_person") ? "talk" : "other") +
                  " iis=" + Text(f, f.Of(person, tlv_current_iis));
      // The recognition prefix while counter 67 holds.
      f.Of(stats, tlv_counter)[67] = CValue(true);
      const CValue g = open(f, id(f, "sq_instrument_turn_in_greeting"), CValue(-4));
      seen.open += " prefixed=[" + Text(f, f.Of(g, tlv_text)) + "]";
      f.Of(stats, tlv_counter)[67] = CValue(false);
      // Index -1: the sound, the open window closed, no window.
      const CValue none = open(f, CValue(-1));
      seen.open += " none=" + Text(f, none) + " windows=" +
                   Text(f, f.Call(fn_instance_number, {Object(f, "obj_dialogue")}));
      // A fresh two-part window, the camera still: it shows from its first step.
      open(f, id(f, "plain"));
    }
    if (step == 2 || step == 3) click = true;  // part 1, then closed
    if (step == 4) {
      // The camera zooms: presses are lost, not kept for later.
      f.Of(camera, tlv_zoom_mode) = CValue("zooming");
      const CValue w = open(f, id(f, "wide"));
      seen.window += " wait=" + Text(f, f.Of(w, tlv_zoom_wait));
    }
    if (step == 5 || step == 6) click = true;
    if (step == 7) f.Of(camera, tlv_zoom_mode) = CValue("none");
    if (step == 9) {
      // The four status-bar dialogues and the four endings, each replaced by the next.
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, "obj_talk_race")});
      for (const std::string& c : TalkWorld_Calls(world, "scr_camera_zoom")) seen.zooms += c + " ";
      world.calls.clear();
      for (const char* d : {"race_give_pamphlet", "race_lost_pamphlet", "race_enter_done",
                            "q_festival_turn_in_greeting", "party_turn_in_greeting", "q_festival_friends_complete",
                            "race_podium", "rehab_ending"}) {
        world.calls.push_back(std::string("open ") + d);
        open(f, id(f, d));
      }
      open(f, CValue(-1));
      seen.ends = "c53=" + counter(f, 53) + " races=" +
                  Text(f, f.Call(fn_instance_number, {Object(f, "obj_race_controller")})) + " ready=" +
                  Text(f, f.Of(Object(f, "obj_race_controller"), tlv_ready_to_race)) + " delayers=" +
                  Text(f, f.Call(fn_instance_number, {Object(f, "obj_ending_delayer")}));
      // A table without the introduction: the first call of a run gives -1 and still sets 68.
      const CValue file = f.Call(fn_file_text_open_write, {"dialogue.tmr"});
      f.Call(fn_file_text_write_string, {file, Record("wendel_race", " Race me.", "wendel").c_str()});
      f.Call(fn_file_text_close, {file});
      f.Call(fn_instance_destroy, {Object(f, "obj_dialogue_list")});
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Object(f, "obj_dialogue_list")});
      f.Of(stats, tlv_counter)[68] = CValue(false);
      got.clear();
      const CValue first = tag(f, "wendel");
      seen.ends += " no_intro=" + Text(f, first) + " c68=" + counter(f, 68) + " then=" + Text(f, tag(f, "wendel"));
    }
  };
  world.end = [&](const CScriptFrame& f, int step) {
    const CValue w = Object(f, "obj_dialogue");
    const bool shown = f.Call(fn_instance_exists, {w}).Bool();
    if (step <= 8) {
      seen.window += " " + std::to_string(step) + ":" +
                     (shown ? Text(f, f.Of(w, tlv_current_part)) + "/" + Text(f, f.Of(w, tlv_textbox_w)) : "closed");
    }
    return step >= 9;
  };
  ASSERT_EQ(TalkWorld_Run(world), "");
  // Duplicates give the last; one, none and two spaces after the key; "}" without "{" counts;
  // a record after the last "}" is not seen; "none" draws among untagged records.
  EXPECT_EQ(seen.lookups.substr(0, seen.lookups.find(" none=")),
            "n=23 twin=1 missing=-1 [Hello there.][Nospace here][ Two spaces]");
  EXPECT_NE(world.console.find("no dialogue with id: after_last"), std::string::npos);
  EXPECT_EQ(seen.wendel, "6=6 c68=true then=-1 unlocked=10,10,10,10,10, complete=10 open=1:7=7");
  EXPECT_EQ(seen.open,
            "parts=2 [Hi., Yo.][2,3] last=11 sprite=talk iis=1 prefixed=[Wait, you! My guitar!] none=-4 windows=0");
  // Part 0 box 28 (two visible), then part 1, then closed; the wide part (20 counted) 124 wide;
  // presses while zooming lost; the box follows the part's count every step.
  EXPECT_EQ(seen.window, " 1:0/28 2:1/28 3:closed wait=true 4:0/124 5:0/124 6:0/124 7:0/124 8:0/124");
  // On the speaker: draw x 100 - 90 + interact 10, road 200 - rise 40.
  EXPECT_EQ(seen.zooms, "scr_camera_zoom(20, 160, 0.50) ");
  std::string order;
  for (const std::string& c : world.calls) {
    if (c.rfind("open ", 0) == 0 || c.rfind("scr_create_ending", 0) == 0 || c.rfind("scr_give_reward", 0) == 0 ||
        c.rfind("scr_bottom_ui_tween_in_fast", 0) == 0 || c.rfind("scr_sound_ambience_change", 0) == 0) {
      order += c + "\n";
    }
  }
  // The wide window replaced first slides the bar in; then each Destroy runs as the next opens.
  EXPECT_EQ(order,
            "open race_give_pamphlet\nscr_bottom_ui_tween_in_fast()\n"
            "open race_lost_pamphlet\nscr_give_reward(item:letter_race)\nscr_bottom_ui_tween_in_fast()\n"
            "open race_enter_done\nscr_give_reward(item:letter_race)\nscr_bottom_ui_tween_in_fast()\n"
            "open q_festival_turn_in_greeting\nscr_bottom_ui_tween_in_fast()\n"
            "open party_turn_in_greeting\nscr_bottom_ui_tween_in_fast()\n"
            "open q_festival_friends_complete\nscr_create_ending(party)\n"
            "open race_podium\nscr_sound_ambience_change(ref sound 62)\nscr_create_ending(festival)\n"
            "open rehab_ending\nscr_create_ending(race)\nscr_create_ending(rehab)\n");
  EXPECT_EQ(seen.ends, "c53=true races=1 ready=true delayers=4 no_intro=-1 c68=true then=0");
}

}  // namespace dialogue_test
