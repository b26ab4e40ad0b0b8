// The junkyard's guide on the places' world: the start is not the exit; free
// walking's speed ramp up and down (time passing only above 0.1, a held verb
// clearing the highlight); a path to a car ending at the first touch of its
// bounds with verbs ignored and time passing every step; a path to open
// ground ending within 2 px; the push out of a blocker; the lane out and its
// press of the close button; the x and y bounds; the vignette's stop.
// One run of about 300 steps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/people/PeopleKit.h"
#include "tests/game/people/people_world.h"

namespace junkyard_walk_test {

using namespace people_world;

std::string Txt(const CScriptFrame& f, const CValue& o, const char* v) { return T(Get(f, o, v)); }
double Num(const CScriptFrame& f, const CValue& o, const char* v) { return Get(f, o, v).Real(); }
// Whether the guide's mask meets a blocker where it stands.
std::string InBlocker(const CScriptFrame& f, const CValue& guy) {
  // Stays false if the body does not run. The collision test has to run with the guide as self,
  // because it uses the mask of the calling instance at the given place.
  bool meets = false;
  QXL_WITH(g, f, guy) {
    meets = g.Call(pkf_place_meeting, {Builtin(f, guy, "x"), Builtin(f, guy, "y"), Obj(f, "obj_junkyard_car_blocker")})
                .Bool();
  }
  return meets ? "true" : "false";
}
// Speeds build up in fractions that binary numbers cannot hold exactly; rounding to thousandths
// lets them be compared as text, such as "0.075".
std::string Round3(double v) { return T(CValue(std::round(v * 1000) / 1000)); }

TEST(JunkyardWalk, RampPathsLaneBoundsAndVignette) {
  StatsWorld w = PeopleWorld_Make();
  std::set<std::string> held;
  bool click = false;
  // A verb counts as held for as long as its name is in the set, so clearing the set releases
  // everything.
  w.answers["input_check"] = [&](const CScriptFrame& f) { return CValue(held.count(T(f.Arg(0))) > 0); };
  w.answers["scr_input_lclick_pressed"] = [&](const CScriptFrame&) { return CValue(click); };
  std::map<std::string, std::string> got;
  std::vector<std::string> ramp, fall, timeAt;
  CValue yard, guy, button, vignette;
  // `pathEnd` first marks the end of the path to the car and is later reused as the starting step
  // of each following phase. The last two count faulty steps on that first path and must both stay
  // 0.
  int pathStart = 0, pathEnd = 0, pathNoTime = 0, pathMoved = 0;
  // The phases are 0 for free walking, 1 the path to the car, 2 the path to open ground, 3 the
  // push, 4 the lane, 5 and 55 the bounds and the vignette, and 6 for done, which no branch
  // matches.
  int phase = 0;
  ASSERT_EQ(PeopleWorld_Run(
                w, 330,
                [&](const CScriptFrame& f, int n) {
                  if (n == 3) {
                    const CValue bar = Make(f, "obj_pw_top_buttons");
                    button = Make(f, "obj_pw_prop");
                    // The button starts unclicked, so the "start" check can show that standing at
                    // the starting point does not press it.
                    Set(f, button, "clicked", CValue(false));
                    Set(f, bar, "tcb_right_button", button);
                    yard = f.Call(qxl_Script_scr_junkyard_create);
                    f.Call(qxl_Script_scr_junkyard_open, {yard});
                    guy = Get(f, yard, "guy");
                    return;
                  }
                  const double x = Builtin(f, guy, "x").Real(), y = Builtin(f, guy, "y").Real();
                  const double speed = Builtin(f, guy, "speed").Real();
                  if (n == 4) {
                    got["start"] = T(CValue(x)) + "," + T(CValue(y)) + " " + Txt(f, button, "clicked") + " " +
                                   Txt(f, guy, "active");
                    Set(f, yard, "car_highlighted", CValue(5));
                    held = {"up"};
                  }
                  if (n == 5) got["held clears"] = Txt(f, yard, "car_highlighted");
                  // Gives 21 samples growing by 0.025 a step: 0.025 at step 5, 0.5 at step 24, and
                  // still 0.5 at step 25, which shows the cap.
                  if (n >= 5 && n <= 25) ramp.push_back(Round3(speed));
                  if (n >= 5 && n <= 30) {
                    // Picks a speed on either side of 0.1, reached at steps 7 and 9, with a
                    // tolerance for rounding. The window closes at step 30, when the falling speed
                    // is still about 0.375, so neither value is recorded a second time.
                    if (std::abs(speed - 0.075) < 1e-6 || std::abs(speed - 0.125) < 1e-6) {
                      timeAt.push_back(Round3(speed) + ":" + Txt(f, guy, "pass_time"));
                    }
                  }
                  if (n == 25) held.clear();
                  if (n >= 26 && n <= 28) fall.push_back(Round3(speed) + " " + Txt(f, guy, "sprite_index"));
                  // Slowing from 0.5 by 0.025 takes 20 steps from step 25, so the guide has been
                  // still since about step 45 and shows the standing sprite 2109 instead of 2110.
                  if (n == 50) {
                    got["stood"] = Round3(speed) + " " + Txt(f, guy, "sprite_index");
                    // A click on wreck 18 (centre 95, 175 local) while "left" is held.
                    Global(pk_MX) = CValue(240 + 95);
                    Global(pk_MY) = CValue(175);
                    click = true;
                    held = {"left"};
                    phase = 1;
                    pathStart = n;
                  }
                  if (n == 51) {
                    click = false;
                    got["sent"] = Txt(f, guy, "on_a_path") + " " + Txt(f, guy, "on_a_path_car_id");
                  }
                  if (phase == 1 && n > 51) {
                    // Counted before the arrival check, so the step on which the path ends is
                    // included too.
                    pathNoTime += Get(f, guy, "pass_time").Bool() ? 0 : 1;
                    pathMoved += speed != 0;
                    if (!Get(f, guy, "on_a_path").Bool()) {
                      pathEnd = n;
                      got["at car"] = Txt(f, yard, "car_highlighted") + " " + Txt(f, guy, "on_a_path_car_id");
                      // Reaching the bounds is enough: the guide stops outside the blocker.
                      got["outside"] = InBlocker(f, guy);
                      held.clear();
                      // A click on open ground (120, 140 local).
                      Global(pk_MX) = CValue(240 + 120);
                      Global(pk_MY) = CValue(140);
                      click = true;
                      phase = 2;
                    }
                  } else if (phase == 2 && n > pathEnd + 1) {
                    click = false;
                    if (!Get(f, guy, "on_a_path").Bool()) {
                      const double d = std::hypot(x - 120, y - 140);
                      got["ground"] = std::string(d < 2 ? "within 2" : std::to_string(d));
                      // Into wreck 7's blocker without a path: pushed out, standing.
                      SetBuiltin(f, guy, "x", CValue(112));
                      SetBuiltin(f, guy, "y", CValue(49));
                      phase = 3;
                      pathEnd = n;
                    }
                  } else if (phase == 3 && n == pathEnd + 1) {
                    // One step after being put at x 112 the guide stands at 102, clear of the
                    // blocker and with no speed.
                    got["pushed"] = InBlocker(f, guy) + " " + T(CValue(x)) + " " + Round3(speed);
                    // The lane: from (40, 196) down and out.
                    SetBuiltin(f, guy, "x", CValue(40));
                    SetBuiltin(f, guy, "y", CValue(196));
                    held = {"down"};
                    phase = 4;
                  } else if (phase == 4 && (Get(f, button, "clicked").Bool() || n > 320)) {
                    got["out"] =
                        Txt(f, button, "clicked") + " " + std::string(y > 202 ? "beyond 202" : std::to_string(y));
                    held.clear();
                    // Without this, the speed left over from the lane would carry the guide away
                    // from the spots set for the bounds checks.
                    SetBuiltin(f, guy, "speed", CValue(0));
                    SetBuiltin(f, guy, "x", CValue(300));
                    SetBuiltin(f, guy, "y", CValue(300));
                    phase = 5;
                    pathEnd = n;
                  } else if (phase == 5 && n == pathEnd + 1) {
                    // From (300, 300) the guide is brought back to (230, 194). The lane at x 40
                    // let it pass 202, so the lower bound of 194 does not apply there.
                    got["bounds"] = T(CValue(x)) + "," + T(CValue(y));
                    SetBuiltin(f, guy, "x", CValue(5));
                    SetBuiltin(f, guy, "y", CValue(100));
                  } else if (phase == 5 && n == pathEnd + 2) {
                    got["bounds"] += " " + T(CValue(x)) + "," + T(CValue(y));
                    SetBuiltin(f, guy, "x", CValue(100));
                    SetBuiltin(f, guy, "y", CValue(10));
                    // Set one step back so that the next check, at `pathEnd + 2`, falls on the
                    // very next step.
                    pathEnd = n - 1;
                    phase = 55;
                  } else if (phase == 55 && n == pathEnd + 2) {
                    got["bounds"] += " " + T(CValue(x)) + "," + T(CValue(y));
                    SetBuiltin(f, guy, "x", CValue(120));
                    SetBuiltin(f, guy, "y", CValue(140));
                    vignette = Make(f, "obj_pw_vignette");
                    // "up" stays held for the rest of the phase. With the vignette present, two
                    // steps leave the speed at 0 and y at 140; two steps after it is destroyed,
                    // the same held verb moves the guide again.
                    held = {"up"};
                  } else if (phase == 55 && n == pathEnd + 4) {
                    got["vignette"] = Txt(f, guy, "active") + " " + Round3(speed) + " " + T(CValue(y));
                    f.Call(fn_instance_destroy, {vignette});
                  } else if (phase == 55 && n == pathEnd + 6) {
                    got["after vignette"] = Txt(f, guy, "active") + " " + std::string(speed > 0 ? "moving" : "still");
                    held.clear();
                    phase = 6;
                  }
                }),
            "");
  EXPECT_EQ(got["start"], "45,186 false true");
  EXPECT_EQ(got["held clears"], "-1");
  ASSERT_EQ(ramp.size(), 21u);
  EXPECT_EQ(ramp[0], "0.025");
  EXPECT_EQ(ramp[1], "0.05");
  EXPECT_EQ(ramp[19], "0.5");
  EXPECT_EQ(ramp[20], "0.5");
  EXPECT_EQ(::testing::PrintToString(timeAt), "{ \"0.075:false\", \"0.125:true\" }");
  EXPECT_EQ(::testing::PrintToString(fall), "{ \"0.475 2110\", \"0.45 2110\", \"0.425 2110\" }");
  EXPECT_EQ(got["stood"], "0 2109");
  EXPECT_EQ(got["sent"], "true 18");
  EXPECT_GT(pathEnd, pathStart);
  EXPECT_EQ(got["at car"], "18 -1");
  EXPECT_EQ(got["outside"], "false");
  EXPECT_EQ(pathNoTime, 0);
  EXPECT_EQ(pathMoved, 0);  // "left" held on the path builds no speed
  EXPECT_EQ(got["ground"], "within 2");
  EXPECT_EQ(got["pushed"], "false 102 0");
  EXPECT_EQ(got["out"], "true beyond 202");
  EXPECT_EQ(got["bounds"], "230,194 11,100 100,32");
  EXPECT_EQ(got["vignette"], "false 0 140");
  EXPECT_EQ(got["after vignette"], "true moving");
}

}  // namespace junkyard_walk_test
