// The junkyard screen on the places' world: its scene (positions, the desert
// yard, the cartoon mechanic's wrecks), the pay-out on closing (none, three,
// at most five a visit), a failure's cost, closing during a salvage, the
// walk-click rectangle's edge, the inspect menu held left of 438, the
// marker's sweep, a press judged against the last drawn pointer, a miss
// after a hit, two hits with one bar jump, and the night overlay's place
// among the layers. One run of 136 steps.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/people/PeopleKit.h"
#include "tests/game/people/people_world.h"

namespace junkyard_test {

using namespace people_world;

CValue Yard(const CScriptFrame& f) { return Obj(f, "obj_junkyard"); }
double Num(const CScriptFrame& f, const CValue& o, const char* v) { return Get(f, o, v).Real(); }
std::string Txt(const CScriptFrame& f, const CValue& o, const char* v) { return T(Get(f, o, v)); }

// Counts through the object's index, so a result of 0 after a close or a destroy shows that
// nothing was left behind.
int Instances(const CScriptFrame& f, const char* object) { return f.Call(fn_instance_number, {Obj(f, object)}).Int(); }

// Runs a script with the junkyard as self.
void AsYard(const CScriptFrame& f, ScriptFunction s, CArgs args = {}) {
  // The close scripts are given no yard argument, so they have to run with the yard as self.
  // Create and open are called straight from the frame instead, and open takes the yard as its
  // argument.
  QXL_WITH(y, f, Yard(f)) { y.Call(s, args); }
}

TEST(Junkyard, SceneRewardsMenuAndSalvage) {
  StatsWorld w = PeopleWorld_Make();
  bool cartoon = false, happy = false, click = false, rclick = false, gamepad = false, accept = false, night = false;
  double energy = 5;
  w.answers["scr_upgrade_got"] = [&](const CScriptFrame&) { return CValue(cartoon); };
  // Only the one trait follows the flag; a question about another trait is answered with false, so
  // `happy` cannot switch on unrelated effects.
  w.answers["scr_got_trait"] = [&](const CScriptFrame& f) { return CValue(happy && T(f.Arg(0)) == "happy_place"); };
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(click); };
  w.answers["scr_input_rclick_pressed"] = [&](const CScriptFrame&) { return CValue(rclick); };
  w.answers["input_player_using_gamepad"] = [&](const CScriptFrame&) { return CValue(gamepad); };
  w.answers["input_check_pressed"] = [&](const CScriptFrame& f) { return CValue(accept && T(f.Arg(0)) == "accept"); };
  w.answers["scr_stat_check"] = [&](const CScriptFrame&) { return CValue(energy); };
  w.answers["scr_is_night"] = [&](const CScriptFrame&) { return CValue(night); };
  // A label that was never written reads back as an empty string, so a block that did not run
  // shows up as a failed comparison at the end.
  std::map<std::string, std::string> got;
  std::vector<std::string> sweep;
  double lastAngle = 0, barBefore = 0;
  int sweepStart = 0;
  ASSERT_EQ(
      PeopleWorld_Run(
          w, 136,
          [&](const CScriptFrame& f, int n) {
            const CValue rc = Obj(f, "obj_road_controller");
            // This step does all the work that needs no passing of time: scripts are called
            // directly and their results read at once. Only the walk click at its end waits for
            // the next step.
            if (n == 3) {
              Set(f, rc, "road_env", CValue("desert"));
              // The flag must be up before the create script runs, since the yard is built there.
              // It goes down again before the second yard is made, so the forest scene is built
              // without the upgrade.
              cartoon = true;
              const CValue yard = f.Call(qxl_Script_scr_junkyard_create);
              int available = 0;
              // Adds up the flags of slots 0 to 20; the expected "21" means that each of them
              // starts available.
              for (int i = 0; i < 21; ++i) available += Get(f, yard, "car_available")[i].Bool();
              got["cartoon"] = std::to_string(available) + " " + Txt(f, yard, "bg_sprite");
              f.Call(fn_instance_destroy, {yard});
              cartoon = false;
              // The two counts are joined without a space, so "00" means no blocker and no guide
              // survived the yard's destruction.
              got["cleaned"] = std::to_string(Instances(f, "obj_junkyard_car_blocker")) +
                               std::to_string(Instances(f, "obj_junkyard_guy"));
              Set(f, rc, "road_env", CValue("forest"));
              const CValue y = f.Call(qxl_Script_scr_junkyard_create);
              // Samples the first, second and last slot (0, 1 and 26) and the instance counts. The
              // expected "21/27" shows fewer blockers than interact bounds, and the closing
              // "false" shows that creating the yard does not open it.
              got["scene"] =
                  Txt(f, y, "bg_sprite") + " " + T(Get(f, y, "car_x")[0]) + "," + T(Get(f, y, "car_y")[0]) + " " +
                  T(Get(f, y, "car_x")[1]) + "," + T(Get(f, y, "car_y")[1]) + " " + T(Get(f, y, "car_x")[26]) + "," +
                  T(Get(f, y, "car_y")[26]) + " " + std::to_string(Instances(f, "obj_junkyard_car_blocker")) + "/" +
                  std::to_string(Instances(f, "obj_junkyard_car_interact_bounds")) + " " + Txt(f, y, "active");
              // A restored car whose look is gone, a richness out of range, a frame past the look's two.
              f.Of(y, pk_car_sprite)[0] = CValue(-1);
              // Opening has to bring these back into range: difficulty 7 becomes 2, difficulty -3
              // becomes 0, and frame 5 becomes 1, the last frame of a two-frame look.
              f.Of(y, pk_car_difficulty)[1] = CValue(7);
              f.Of(y, pk_car_difficulty)[2] = CValue(-3);
              f.Of(y, pk_car_ii)[3] = CValue(5);
              f.Call(qxl_Script_scr_junkyard_open, {y});
              // The new look may be any of three sprites, so the whole range 2095 to 2097 is
              // accepted. A value outside it is printed as it is, which puts the wrong index in
              // the failure message.
              const double look = Get(f, y, "car_sprite")[0].Real();
              got["mended"] = std::string(look >= 2095 && look <= 2097 ? "car look" : T(CValue(look))) + " " +
                              T(Get(f, y, "car_difficulty")[1]) + " " + T(Get(f, y, "car_difficulty")[2]) + " " +
                              T(Get(f, y, "car_ii")[3]);
              got["open"] = Txt(f, rc, "dest_mode") + " " + Txt(f, y, "active") + " " +
                            T(Builtin(f, Get(f, y, "guy"), "x")) + "," + T(Builtin(f, Get(f, y, "guy"), "y"));
              // Pay-outs: none, then three successes (the happy place adds "happy"), then a failure.
              w.calls.clear();
              // With nothing salvaged the reward call still happens and carries just
              // "ailment:dirty,". Closing also puts the road controller back to "normal" and makes
              // the yard inactive.
              AsYard(f, qxl_Script_scr_junkyard_close);
              got["close none"] = ::testing::PrintToString(StatsWorld_Calls(w, "scr_give_reward")) + " " +
                                  Txt(f, rc, "dest_mode") + " " + Txt(f, y, "active");
              f.Call(qxl_Script_scr_junkyard_open, {y});
              w.calls.clear();
              happy = true;
              for (int car : {0, 1, 2}) {
                // The closing script works on `salvaging_car`, so it is set before each call.
                // Three successes give a count of 3, leave car 1 unavailable and add "happy" three
                // times, once for each salvage.
                Set(f, y, "salvaging_car", CValue(car));
                AsYard(f, qxl_Script_scr_junkyard_salvage_close, {CValue(true)});
              }
              happy = false;
              got["three"] = Txt(f, y, "salvaged_cars") + " " + T(Get(f, y, "car_available")[1]) + " " +
                             std::to_string(Count(w, "scr_ailment_add(happy)")) + " " + Txt(f, y, "text_box_text");
              AsYard(f, qxl_Script_scr_junkyard_close);
              const std::vector<std::string> paid = StatsWorld_Calls(w, "scr_give_reward");
              std::string shape = paid.empty() ? "none" : paid.back();
              for (const char* e : {"item:random_car_upgrade", "item:random_scrap"}) {
                // Each salvaged part pays one of two random items, so both names are reduced to
                // "I" to make the text repeatable, as in "ailment:dirty,I,I,I". The search can
                // restart from the front after each replacement because "I" contains neither name.
                for (size_t at = shape.find(e); at != std::string::npos; at = shape.find(e))
                  shape.replace(at, strlen(e), "I");
              }
              // Closing pays out the parts and puts the visit's count back to 0, while the emptied
              // wreck stays unavailable after the reopening checked next.
              got["three paid"] = shape + " " + Txt(f, y, "salvaged_cars");
              f.Call(qxl_Script_scr_junkyard_open, {y});
              got["reopened"] = T(Get(f, y, "car_available")[1]);
              w.calls.clear();
              // Two of each are made on purpose: the expected 0 at the end shows that a failure
              // removes every bar and marker, not just a single pair.
              for (int i = 0; i < 2; ++i) {
                Make(f, "obj_salvage_bar");
                Make(f, "obj_salvage_marker");
              }
              AsYard(f, qxl_Script_scr_junkyard_salvage_close, {CValue(false)});
              // The ailment is one of three picked at random, so the test records only whether it
              // belongs to the set. `at(0)` throws if the failure added no ailment at all.
              const std::string ailment = StatsWorld_Calls(w, "scr_ailment_add").at(0);
              got["failure"] =
                  ::testing::PrintToString(StatsWorld_Calls(w, "scr_stat_change")) + " " +
                  std::to_string(ailment == "scr_ailment_add(headache)" || ailment == "scr_ailment_add(sad)" ||
                                 ailment == "scr_ailment_add(tired)") +
                  " " + Txt(f, y, "text_box_text") + " " + Txt(f, y, "text_box_active") + " " +
                  std::to_string(Instances(f, "obj_salvage_bar") + Instances(f, "obj_salvage_marker"));
              // Takes down the failure message so that the walk clicks start without a box on the
              // screen.
              Set(f, y, "text_box_active", CValue(false));
              // Walk clicks at the rectangle's left edge: 251 does not send the guide, 252 does.
              const CValue guy = Get(f, y, "guy");
              // The press set here is seen in step 4. After that step only the pointer moves, by
              // one pixel to 252, while `click` stays true. The goal is kept relative to the yard,
              // whose left edge is at 240, hence 252 - 240 = 12.
              Global(pk_MX) = CValue(251);
              Global(pk_MY) = CValue(100);
              click = true;
            }
            const CValue y = Yard(f);
            const CValue guy = Get(f, y, "guy");
            if (n == 4) {
              got["edge 251"] = Txt(f, guy, "on_a_path");
              Global(pk_MX) = CValue(252);
            }
            if (n == 5) {
              click = false;
              got["edge 252"] = Txt(f, guy, "on_a_path") + " " + Txt(f, guy, "path_goal_x");
              // Cancels the walk just started, so that the guide does not go on moving during the
              // menu checks.
              Set(f, guy, "on_a_path", CValue(false));
              // The gamepad's menu on wreck 14 (centre 454): held at 438.
              for (int i = 0; i < 27; ++i) f.Of(y, pk_car_available)[i] = CValue(true);
              Set(f, y, "car_highlighted", CValue(14));
              gamepad = accept = true;
            }
            if (n == 6) {
              gamepad = accept = false;
              got["gamepad menu"] = Txt(f, y, "inspect_menu_active") + " " + Txt(f, y, "inspect_menu_x") + "," +
                                    Txt(f, y, "inspect_menu_y") + " " + Txt(f, y, "salvage_wins_max");
              // A right click over wreck 14 at 460 (a left click would walk): the corner held at 438 too.
              Set(f, y, "inspect_menu_active", CValue(false));
              // The highlight is set again because the previous menu was dismissed by hand and
              // this one must open for the same wreck from the mouse branch.
              Set(f, y, "car_highlighted", CValue(14));
              Global(pk_MX) = CValue(460);
              Global(pk_MY) = CValue(131);
              rclick = true;
            }
            if (n == 7) {
              rclick = false;
              got["mouse menu"] = Txt(f, y, "inspect_menu_active") + " " + Txt(f, y, "inspect_menu_x");
              // Five successes this visit: the button refuses.
              Set(f, y, "salvaged_cars", CValue(5));
              Global(pk_MX) = CValue(Num(f, y, "inspect_menu_x") + 2);
              Global(pk_MY) = CValue(Num(f, y, "inspect_menu_y") + 2);
              Set(f, y, "car_highlighted", CValue(-1));
              click = true;
            }
            if (n == 8) {
              click = false;
              got["full"] = Txt(f, y, "text_box_text") + " " + Txt(f, y, "salvaging");
              // Closing and reopening starts a new visit, so the count of 5 drops to 0 and the
              // button works again. The pointer still rests on the button from step 7, and two
              // wins are set as the target so that the second hit ends the salvage.
              AsYard(f, qxl_Script_scr_junkyard_close);
              f.Call(qxl_Script_scr_junkyard_open, {y});
              Set(f, y, "inspect_menu_active", CValue(true));
              Set(f, y, "car_highlighted", CValue(-1));
              Set(f, y, "salvage_wins_max", CValue(2));
              click = true;
            }
            if (n == 9) {
              click = false;
              got["started"] = Txt(f, y, "salvaging") + " " + Txt(f, y, "salvaged_cars") + " " +
                               T(Builtin(f, Get(f, y, "salvage_marker"), "image_angle"));
              sweepStart = n;
            }
            // The sweep: 90 to 450 in 60 steps, then back.
            if (n >= 9 && n <= 130 && Txt(f, y, "salvaging") == "true") {
              // Sampled at steps 69 and 129, which gives 450 and then 90, an average of 6 degrees
              // a step. `lastAngle` is refreshed up to step 130, and this block stands before the
              // one for step 130 so that the bar is placed from the current angle.
              const double a = Builtin(f, Get(f, y, "salvage_marker"), "image_angle").Real();
              if (n - sweepStart == 60 || n - sweepStart == 120) sweep.push_back(T(CValue(a)));
              lastAngle = a;
            }
            // A press one step after the pointer was drawn over the bar: set the bar 9 degrees behind it.
            if (n == 130) {
              SetBuiltin(f, Get(f, y, "salvage_bar"), "image_angle", CValue(lastAngle - 9));
              barBefore = lastAngle - 9;
              click = true;
            }
            if (n == 131) {
              click = false;
              // The salvage goes on with one win, the bar has jumped away from where it was put,
              // and the hit sound played once.
              got["hit"] = Txt(f, y, "salvaging") + " " + Txt(f, y, "salvage_wins") + " " +
                           std::to_string(Builtin(f, Get(f, y, "salvage_bar"), "image_angle").Real() != barBefore) +
                           " " + std::to_string(Count(w, "scr_sfx_play(163)"));
              const double a = Builtin(f, Get(f, y, "salvage_marker"), "image_angle").Real();
              // The jump has moved the bar to an unknown angle, so it is put back behind the
              // pointer for the second press. That makes 2 wins of 2: the win counter returns to 0
              // and `salvaged_cars` becomes 1.
              SetBuiltin(f, Get(f, y, "salvage_bar"), "image_angle", CValue(a - 9));
              click = true;
            }
            if (n == 132) {
              click = false;
              got["won"] = Txt(f, y, "salvaging") + " " + Txt(f, y, "salvage_wins") + " " + Txt(f, y, "salvaged_cars") +
                           " " + Txt(f, y, "text_box_text");
              // A fresh salvage: a hit, then a miss loses.
              Set(f, y, "text_box_active", CValue(false));
              Set(f, y, "inspect_menu_active", CValue(true));
              Set(f, y, "inspect_menu_car_id", CValue(13));
              // With a target of five, one hit cannot finish the salvage, which leaves room for
              // the miss. `click` stays true from here to step 135: step 133 presses the button,
              // step 134 hits and step 135 misses.
              Set(f, y, "salvage_wins_max", CValue(5));
              click = true;
            }
            if (n == 133) {
              const double a = Builtin(f, Get(f, y, "salvage_marker"), "image_angle").Real();
              SetBuiltin(f, Get(f, y, "salvage_bar"), "image_angle", CValue(a - 9));
            }
            if (n == 134) {
              got["hit before miss"] = Txt(f, y, "salvage_wins");
              const double a = Builtin(f, Get(f, y, "salvage_marker"), "image_angle").Real();
              // Half a turn away from the pointer, the bar is out of reach and the next press has
              // to miss. The log is cleared so that the failure sound is counted for that press
              // alone.
              SetBuiltin(f, Get(f, y, "salvage_bar"), "image_angle", CValue(a + 180));
              w.calls.clear();
            }
            if (n == 135) {
              click = false;
              got["miss"] = Txt(f, y, "salvaging") + " " + Txt(f, y, "salvage_wins") + " " +
                            Txt(f, y, "text_box_text") + " " + std::to_string(Count(w, "scr_sfx_play(166)"));
              // Night, with the menu, a salvage and the message box up: record the layers.
              night = true;
              // The states are forced together by hand, with a bar and a marker for the salvage,
              // so that a single step draws all the layers. Recording begins here and the draws of
              // step 136 are examined.
              Set(f, y, "inspect_menu_active", CValue(true));
              Set(f, y, "inspect_menu_car_id", CValue(3));
              Set(f, y, "salvaging", CValue(true));
              Set(f, y, "salvaging_car", CValue(3));
              Set(f, y, "salvage_bar", Make(f, "obj_salvage_bar"));
              Set(f, y, "salvage_marker", Make(f, "obj_salvage_marker"));
              Set(f, y, "text_box_active", CValue(true));
              w.recording = true;
              w.draws.clear();
            }
            if (n == 136) {
              w.recording = false;
              std::vector<std::string> layers;
              for (const std::string& d : w.draws) {
                // The trailing space keeps longer sprite names that begin the same way from
                // counting as the yard. A key is added only when it differs from the last one, so
                // repeated draws collapse, yet "draw_rectangle" appears twice because the dial is
                // drawn in between.
                for (const char* key : {"spr_junkyard_yard ", "spr_junkyard_night", "draw_rectangle",
                                        "spr_salvage_dial_back", "draw_text_ext"}) {
                  if (d.find(key) != std::string::npos && (layers.empty() || layers.back() != key))
                    layers.push_back(key);
                }
                // Takes the last word of the recorded draw, which is the overlay's alpha.
                if (d.find("spr_junkyard_night") != std::string::npos) got["night alpha"] = d.substr(d.rfind(' ') + 1);
              }
              got["layers"] = ::testing::PrintToString(layers);
              // Closing during a salvage ends it without a result.
              w.calls.clear();
              // The salvage forced in step 135 is still running. Closing must remove its bar and
              // marker without calling `scr_stat_change`, the energy cost that a failure would
              // bring.
              AsYard(f, qxl_Script_scr_junkyard_close);
              got["cut off"] = Txt(f, y, "salvaging") + " " +
                               std::to_string(Instances(f, "obj_salvage_bar") + Instances(f, "obj_salvage_marker")) +
                               " " + std::to_string(Count(w, "scr_stat_change"));
            }
          }),
      "");
  EXPECT_EQ(got["cartoon"], "21 2091");
  EXPECT_EQ(got["cleaned"], "00");
  EXPECT_EQ(got["scene"], "2090 23,50 55,43 213,45 21/27 false");
  EXPECT_EQ(got["mended"], "car look 2 0 1");
  EXPECT_EQ(got["open"], "junkyard true 45,186");
  EXPECT_EQ(got["close none"], "{ \"scr_give_reward(ailment:dirty,)\" } normal false");
  EXPECT_EQ(got["three"], "3 false 3 Success!\nCollect salvaged items by closing this menu");
  EXPECT_EQ(got["three paid"], "scr_give_reward(ailment:dirty,I,I,I) 0");
  EXPECT_EQ(got["reopened"], "false");
  EXPECT_EQ(got["failure"], "{ \"scr_stat_change(energy, -1)\" } 1 Failure! true 0");
  EXPECT_EQ(got["edge 251"], "false");
  EXPECT_EQ(got["edge 252"], "true 12");
  // Compares the 13 characters of "true 438,131 " and leaves out the number of wins that follows.
  EXPECT_EQ(got["gamepad menu"].substr(0, 13), "true 438,131 ");
  EXPECT_EQ(got["mouse menu"], "true 438");
  EXPECT_EQ(got["full"], "Can't carry any more parts false");
  EXPECT_EQ(got["started"], "true 0 90");
  EXPECT_EQ(::testing::PrintToString(sweep), "{ \"450\", \"90\" }");
  EXPECT_EQ(got["hit"], "true 1 1 1");
  EXPECT_EQ(got["won"], "false 0 1 Success!\nCollect salvaged items by closing this menu");
  EXPECT_EQ(got["hit before miss"], "1");
  EXPECT_EQ(got["miss"], "false 0 Failure! 1");
  EXPECT_EQ(got["night alpha"], "1");
  EXPECT_EQ(got["layers"],
            "{ \"spr_junkyard_yard \", \"spr_junkyard_night\", \"draw_rectangle\", "
            "\"spr_salvage_dial_back\", \"draw_rectangle\", \"draw_text_ext\" }");
  EXPECT_EQ(got["cut off"], "false 0 0");
}

}  // namespace junkyard_test
