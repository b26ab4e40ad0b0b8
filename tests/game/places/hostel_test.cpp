// The hostel on the real run record: the two offers' lengths by the hour of
// opening (a table of clocks, one screen each), the price test at 10 money,
// the higher offer winning when pointer and gamepad mark different ones, and
// closing without passing time.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/places/PlacesKit.h"
#include "tests/game/places/places_world.h"

namespace hostel_test {

using namespace places_world;

// Opens the hostel screen at several clock times, then plays one visit over consecutive frames: a
// click without enough money, a purchase and a plain close. Input flags captured by the script
// answers and the global pointer position carry over from frame to frame, so each block first sets
// or resets what the next frame will see. The call log is cleared at the end of each block so that
// the following one counts only its own frame.
CVariableBinding hour_var{"time_hour"}, minute_var{"time_minute"}, day_hour_var{"day_hour"},
    night_hour_var{"night_hour"}, dest_mode_var{"dest_mode"};

CValue Hostel(const CScriptFrame& f) { return Obj(f, "obj_hostel_ui"); }
// Gives the hours until morning, then the hours until night, in the order used by the clock table.
std::string Offers(const CScriptFrame& f) {
  return T(f.Of(Hostel(f), pl_hours_until_morning).Get()) + " " + T(f.Of(Hostel(f), pl_hours_until_night).Get());
}

TEST(Hostel, OffersPriceSelectionAndClosing) {
  struct Clock {
    int hour, minute;
    const char* offers;
  };
  // With day at 7 and night at 22, each offer is the whole hours to the target plus one: at 10 it
  // is 21 + 1 and 12 + 1. Opening exactly on the target hour counts a full day, so 7 gives 25 and
  // not 1. Minutes do not matter: 21:00 and 21:59 agree.
  const std::vector<Clock> clocks = {{10, 0, "22 13"}, {23, 0, "9 24"}, {21, 0, "11 2"},
                                     {21, 59, "11 2"}, {7, 0, "25 16"}, {22, 0, "10 25"}};
  bool click = false, gamepad = false, accept = false, close = false;
  StatsWorld w = PlacesWorld_Make();
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(click); };
  w.answers["input_player_using_gamepad"] = [&](const CScriptFrame&) { return CValue(gamepad); };
  // Only the accept action answers true, so other actions the screen may ask about stay unpressed.
  w.answers["input_check_pressed"] = [&](const CScriptFrame& f) { return CValue(accept && T(f.Arg(0)) == "accept"); };
  w.answers["scr_top_close_button_right_clicked"] = [&](const CScriptFrame&) { return CValue(close); };
  std::vector<std::string> offers;
  std::map<std::string, std::string> got;
  ASSERT_EQ(PlacesWorld_Run(w, 12,
                            [&](const CScriptFrame& f, int n) {
                              const CValue stats = Obj(f, "obj_stats_controller");
                              if (n == 3) {
                                f.Of(stats, day_hour_var) = CValue(7);
                                f.Of(stats, night_hour_var) = CValue(22);
                                // All clocks are tried within one frame, which works because the
                                // offers are already set when the open call returns. Each screen
                                // is destroyed before the next opens, so Offers reads the new one.
                                for (const Clock& c : clocks) {
                                  f.Of(stats, hour_var) = CValue(c.hour);
                                  f.Of(stats, minute_var) = CValue(c.minute);
                                  f.Call(qxl_Script_scr_hostel_open);
                                  offers.push_back(Offers(f));
                                  f.Call(fn_instance_destroy, {Hostel(f)});
                                }
                                f.Of(stats, hour_var) = CValue(10);
                                f.Of(stats, minute_var) = CValue(0);
                                f.Call(qxl_Script_scr_hostel_open);
                                got["mode"] = T(f.Of(Obj(f, "obj_road_controller"), dest_mode_var).Get());
                                // The night offer's button (261, 104, 86 x 28), at its bottom-right corner; 9 money.
                                SetMoney(f, 9);
                                // The far corner itself, (347, 132), must count as inside, so an
                                // exclusive edge test would miss this click.
                                Global(pl_MX) = CValue(261 + 86);
                                Global(pl_MY) = CValue(104 + 28);
                                click = true;
                                w.calls.clear();
                              }
                              if (n == 4) {
                                // With 9 money the click must bring up one prompt, pass no time
                                // and leave the screen open.
                                got["9 money"] = std::to_string(Count(w, "scr_create_prompt_empty(")) + " " +
                                                 std::to_string(Count(w, "scr_pass_time(")) + " open " +
                                                 T(CValue(stats_kit::Exists(f, "obj_hostel_ui")));
                                // Gamepad on the morning offer, pointer on the night offer: the night offer is taken.
                                SetMoney(f, 10);
                                gamepad = accept = true;
                                // The pointer has not moved, so with the mouse click off the
                                // accept press alone has to trigger the choice.
                                click = false;
                                w.calls.clear();
                              }
                              if (n == 5) {
                                // The 13 passed is the night offer for 10:00; the morning one
                                // would be 22. The price test lets exactly 10 through, and the
                                // money still reads 10 at this point, so the screen has not
                                // deducted it by itself.
                                got["10 money"] = ::testing::PrintToString(StatsWorld_Calls(w, "scr_pass_time")) +
                                                  " open " + T(CValue(stats_kit::Exists(f, "obj_hostel_ui"))) +
                                                  " deactivate " +
                                                  std::to_string(Count(w, "scr_top_close_button_right_deactivate")) +
                                                  " money " + T(CValue(Money(f)));
                                gamepad = accept = false;
                                // Moves the pointer off both offers, so the reopened screen has
                                // nothing selected by it while the close button is pressed.
                                Global(pl_MX) = CValue(-100);
                                f.Call(qxl_Script_scr_hostel_open);
                                close = true;
                                w.calls.clear();
                              }
                              if (n == 6) {
                                close = false;
                                // The screen must be gone without any time passed, with the road
                                // view and the outside ambience each restored once.
                                got["closed"] = T(CValue(stats_kit::Exists(f, "obj_hostel_ui"))) + " " +
                                                std::to_string(Count(w, "scr_pass_time(")) + " back " +
                                                std::to_string(Count(w, "scr_road_dest_back_to_normal")) + " outside " +
                                                std::to_string(Count(w, "scr_sound_ambience_change_back_to_outside"));
                              }
                            }),
            "");
  std::vector<std::string> want;
  // The expected strings come from the same table that drove the loop, so adding a clock there
  // needs no second edit.
  for (const Clock& c : clocks) want.push_back(c.offers);
  EXPECT_EQ(offers, want);
  const std::map<std::string, std::string> wantGot = {
      {"mode", "hostel"},
      {"9 money", "1 0 open true"},
      {"10 money", "{ \"scr_pass_time(0, 13, 0, hostel_12)\" } open false deactivate 1 money 10"},
      {"closed", "false 0 back 1 outside 1"},
  };
  EXPECT_EQ(got, wantGot);
}

}  // namespace hostel_test
