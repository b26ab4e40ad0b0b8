// The ending book of the title and the credits roll: stamps and their hover
// boxes, what a reached stamp shows of its record, the gamepad grid, and the
// roll's speed, closing line and restart.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/endings/EndingKit.h"
#include "game/endings/EndingScripts.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/game/endings/endings_world.h"
#include "tests/support/golden_image.h"

namespace ending_book_test {

// Declares the built-in array functions behind fn_array_create and fn_array_set, which List calls
// to hand script arrays to the game's objects.
QXL_BUILTIN(array_create);
QXL_BUILTIN(array_set);

std::string T(const CScriptFrame& f, const CValue& v) { return EndingsWorld_Text(f, v); }
CValue Book(const CScriptFrame& f) { return EndingsWorld_Find(f, "obj_ending_book"); }
std::string Of(const CScriptFrame& f, const CValue& inst, const char* name) {
  return T(f, EndingsWorld_Get(f, inst, name));
}
// Builds a script array by creating it at full length, filled with 0, and then setting the slots
// in order. Nested calls make the rows of a two-dimensional field: List(f, {List(f, {3, 4})}) is
// one row of two.
CValue List(const CScriptFrame& f, std::initializer_list<CValue> values) {
  const CValue a = f.Call(fn_array_create, {CValue(int(values.size())), CValue(0)});
  int i = 0;
  for (const CValue& v : values) f.Call(fn_array_set, {a, CValue(i++), v});
  return a;
}
// Writes the two globals the hover checks depend on. The tests call it from their before hook, so
// the position is in place when that step's events run.
void Mouse(double x, double y) {
  Global(env_MX) = CValue(x);
  Global(env_MY) = CValue(y);
}

// Ending 0 reached once: two riders, 321 km, three memories of which the table lost one.
void ReachFirst(const CScriptFrame& f) {
  const CValue meta = EndingsWorld_Find(f, "obj_meta_save_controller");
  // The fields form one record across parallel arrays: slot 0 of each belongs to the first reached
  // ending, and endings_done counts the slots. Call this before making the book, since the record
  // must stand when the book is created.
  EndingsWorld_Set(f, meta, "endings_done", CValue(1));
  EndingsWorld_Set(f, meta, "ending_done", List(f, {CValue(0)}));
  EndingsWorld_Set(f, meta, "ending_hhs", List(f, {CValue(2)}));
  // The row's length has to agree with the count in ending_hhs, here 2 for the ids 3 and 4.
  EndingsWorld_Set(f, meta, "ending_hh_id", List(f, {List(f, {CValue(3), CValue(4)})}));
  EndingsWorld_Set(f, meta, "ending_km", List(f, {CValue(321)}));
  // Counts the names in the row below, the lost one included: 3 for alpha, forgotten and gamma,
  // though only two of them get a line on the page.
  EndingsWorld_Set(f, meta, "ending_memories", List(f, {CValue(3)}));
  EndingsWorld_Set(f, meta, "ending_memory",
                   List(f, {List(f, {CValue("alpha"), CValue("forgotten"), CValue("gamma")})}));
}

TEST(EndingBook, WithNoEndingReachedEveryStampIsBlankAndNothingIsWritten) {
  EndingsWorld w;
  w.frames = 21;  // the last step ends the run before its drawing
  w.recordFrames = {20};
  std::vector<std::string> seen;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) EndingsWorld_Make(f, "obj_ending_book");
    Mouse(48, 94);  // over stamp 0 all along
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 20) return;
    const CValue book = Book(f);
    const CValue sprites = EndingsWorld_Get(f, book, "stamp_sprite");
    std::string blanks, places;
    for (int i = 0; i < 11; ++i) {
      const int s = int(sprites[i].Real());
      // Any of five sprites counts as blank, so the test does not depend on which one a stamp got.
      // A "?" in the result shows by its position which of the eleven stamps was wrong.
      blanks += (s == 4083 || (s >= 4078 && s <= 4081)) ? "b" : "?";
      // Six places are enough to show the layout: columns 40 apart, the middle one 24 lower, and
      // the second row 48 below the first, so stamp 4 is at 88, 94 + 24 + 48 = 166.
      if (i < 6) {
        places += (i ? " " : "") + T(f, EndingsWorld_Get(f, book, "stamp_x")[i]) + "," +
                  T(f, EndingsWorld_Get(f, book, "stamp_y")[i]);
      }
    }
    seen = {blanks, places,
            Of(f, book, "stamp_hovered") + " " + Of(f, book, "last_stamp") + " " + Of(f, book, "photo_tween_t") + " " +
                Of(f, book, "ending_title")};
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  // The hovered blank stamp's title is taken, but with no reached stamp hovered it is never drawn.
  const std::vector<std::string> want = {"bbbbbbbbbbb", "48,94 88,118 128,94 48,142 88,166 128,142",
                                         "0 -1 0 Stalled Out"};
  EXPECT_EQ(seen, want);
  // The empty string means that no text at all was drawn in step 20, the last step that still
  // draws.
  EXPECT_EQ(EndingsWorld_Draws(w, 20, "draw_text"), "");
}

TEST(EndingBook, HoverBoxesAreHalfOpen) {
  struct Point {
    double x, y;
    int hovered;
  };
  // Stamp 0 sits at (48, 94) with a 32 x 32 box; stamp 1 lower, at (88, 118).
  const std::vector<Point> points = {{32, 78, 0},   {63.9, 109.9, 0}, {64, 94, 1 - 2}, {31.9, 94, -1},
                                     {48, 110, -1}, {48, 77.9, -1},   {72, 102, 1},    {104, 118, -1}};
  EndingsWorld w;
  // Step 1 makes the book and each later step tries one point, so eight points need nine steps.
  w.frames = int(points.size()) + 1;
  std::vector<int> got;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) EndingsWorld_Make(f, "obj_ending_book");
    // Point i belongs to step i + 2. The guard keeps step 1 from indexing before the start of the
    // list.
    if (n >= 2) Mouse(points[n - 2].x, points[n - 2].y);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n >= 2) got.push_back(int(EndingsWorld_Get(f, Book(f), "stamp_hovered").Real()));
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  std::vector<int> want;
  for (const Point& p : points) want.push_back(p.hovered);
  EXPECT_EQ(got, want);
}

TEST(EndingBook, AReachedStampShowsItsRecordAndTheRowsOfKnownMemories) {
  EndingsWorld w;
  w.frames = 15;
  w.recordFrames = {14};
  // A fixed answer for the riders' button sprite, so that their icons can be picked out of the
  // recorded draws by the number 2121.
  w.answers["scr_hh_get_button_sprite"] = [](const CScriptFrame&) { return CValue(2121); };
  std::string state;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      ReachFirst(f);
      EndingsWorld_Make(f, "obj_ending_book");
    }
    Mouse(48, 94);
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n != 14) return;
    const CValue book = Book(f);
    state = Of(f, book, "last_stamp") + " " + Of(f, book, "photo_tween_t") + " " + Of(f, book, "current_photo_sprite") +
            " " + T(f, EndingsWorld_Get(f, book, "stamp_sprite")[0]);
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  // The photo is in after 12 steps; the file is missing, so the placeholder shows.
  EXPECT_EQ(state, "0 12 4198 4076");
  // The text names the ending, the distance and two memories. "forgotten" is in the record but
  // gets no line, because the table does not hold it.
  EXPECT_EQ(EndingsWorld_Draws(w, 14, "draw_text"),
            "draw_text 241 72 Stalled Out; draw_text 241 86 Drove for 321km; "
            "draw_text_ext 241 96 Memory alpha. 8 122; draw_text_ext 241 132 Memory gamma. 8 122");
  const std::string icons = EndingsWorld_Draws(w, 14, "draw_sprite_ext 2121");
  // Icons share the stamps' fade-in, 14 of its 80 steps in.
  EXPECT_EQ(icons,
            "draw_sprite_ext 2121 1 185 58 1 1 0 16777215 0.175; draw_sprite_ext 2121 1 195 59 1 1 0 16777215 0.175");
}

TEST(EndingBook, APhotoFileThatIsNoPictureLeavesThePlaceholder) {
  EndingsWorld w;
  w.scenario = "tests/game/endings/book_bad_photo.scenario";
  w.frames = 2;
  std::string photo;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      ReachFirst(f);
      EndingsWorld_Make(f, "obj_ending_book");
      // Read in the same step the book is made, so the photo must already have been tried, and
      // refused, during creation.
      photo = T(f, EndingsWorld_Get(f, Book(f), "photo_sprite")[0]);
    }
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  EXPECT_EQ(photo, "4198");
}

TEST(EndingBook, TheGamepadGridStopsAtItsEdgesAndRightLeavesFromTheRightColumn) {
  EndingsWorld w;
  w.gamepad = true;
  const std::vector<const char*> presses = {"left", "up", "down", "down", "down", "right", "right", "right"};
  w.frames = int(presses.size()) + 2;
  // Press i falls in step i + 2, after step 1 has made the book and given it the focus: "left" is
  // step 2 and the third "right" is step 9.
  for (size_t i = 0; i < presses.size(); ++i) w.verbsPressed[int(i) + 2] = {presses[i]};
  w.recordFrames = {8, 9};
  std::vector<std::string> got;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    EndingsWorld_Make(f, "obj_ending_book");
    // The focus is put into the book by hand, as this test does not walk there from the title's
    // own buttons.
    EndingsWorld_Set(f, EndingsWorld_Find(f, "obj_title_screen_controller"), "gp_in_book", CValue(true));
  };
  w.after = [&](const CScriptFrame& f, int n) {
    if (n < 2 || n > 9) return;
    const CValue book = Book(f);
    got.push_back(Of(f, book, "gp_x") + "," + Of(f, book, "gp_y") + " " + Of(f, book, "gp_stamp_hovered") + " " +
                  Of(f, EndingsWorld_Find(f, "obj_title_screen_controller"), "gp_in_book"));
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  // Each entry reads "column,row stamp focus", with stamp = row * 3 + column, so 1,2 is stamp 7.
  // Left, up and the third down change nothing. The third right keeps 2,2 and stamp 8 but clears
  // the focus.
  const std::vector<std::string> want = {"0,0 0 1", "0,0 0 1", "0,1 3 1", "0,2 6 1",
                                         "0,2 6 1", "1,2 7 1", "2,2 8 1", "2,2 8 0"};
  EXPECT_EQ(got, want);
  // The filter stops at sfx_mm on purpose: a request for another tag with that beginning would
  // show up in the text and fail the comparison.
  EXPECT_EQ(EndingsWorld_Calls(w, "scr_get_random_asset_from_tag(sfx_mm"),
            "scr_get_random_asset_from_tag(sfx_mm_hover_over)");
  // The corner marker only while the focus is in the book.
  EXPECT_NE(EndingsWorld_Draws(w, 8, "draw_sprite 3115"), "");
  EXPECT_EQ(EndingsWorld_Draws(w, 9, "draw_sprite 3115"), "");
}

// ---- the credits roll ---------------------------------------------------------------

struct Roll {
  double height = 0;
  // Steps count from 1, so 0 in this and the next two fields means that the event has not been
  // seen.
  int done = 0;     // the step the text has gone
  int fadeOut = 0;  // the step the closing line starts to fade out
  int restart = 0;  // the step the restart is asked for
};

// Runs the credits to their restart and reports when each stage came. It replaces the world's
// before and after hooks, while the scenario and held keys set by the caller stay. The presses are
// planned during the run, because the step in which the text goes is known only once it happens.
Roll RunCredits(EndingsWorld& w, int pressAfterDone) {
  Roll r;
  w.before = [&](const CScriptFrame& f, int n) {
    if (n == 1) {
      EndingsWorld_Make(f, "obj_credits");
      const CValue scrib = EndingsWorld_Get(f, EndingsWorld_Find(f, "obj_credits"), "scrib");
      r.height = ending_kit::Num(Game_CallMember(f, scrib, env_get_height));
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    const std::string mode = T(f, EndingsWorld_Get(f, EndingsWorld_Find(f, "obj_credits"), "mode"));
    if (r.done == 0 && mode == "done") {
      r.done = n;
      // Presses while the closing line fades in, then the first after it.
      for (int k : {1, 40, 79, pressAfterDone}) w.keysPressed[n + k] = {32};
      // The restart is expected 119 steps after the confirming press, so 125 leaves a few steps to
      // spare.
      w.frames = n + pressAfterDone + 125;
    }
    if (r.fadeOut == 0 && mode == "fade_out") r.fadeOut = n;
  };
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns one.
  EXPECT_EQ(EndingsWorld_Run(w), "");
  for (const EndingsWorldCall& c : w.calls) {
    // Keeps the first request only, so later ones in the remaining steps do not move the result.
    if (c.text == "game_restart()" && r.restart == 0) r.restart = c.step;
  }
  return r;
}

TEST(Credits, TheTextRisesAFifthOfAPixelAStepAndTheCloseWaitsForItsLine) {
  EndingsWorld w;
  w.scenario = "tests/game/endings/credits_world.scenario";
  const Roll r = RunCredits(w, 80);
  // Guards the formula below: a text that was never laid out would have almost no height and could
  // still satisfy it.
  ASSERT_GT(r.height, 500);
  // The text travels 270 plus its own height at 0.2 a step. A height of 1000 would take 1270 / 0.2
  // = 6350 steps.
  EXPECT_NEAR(r.done, (270 + r.height) / 0.2, 1.0);
  // Confirms that the presses 1, 40 and 79 steps after the text had gone were ignored and the one
  // at 80 was taken.
  EXPECT_EQ(r.fadeOut, r.done + 80);
  // The 120th fade-out step, counting the confirming one.
  EXPECT_EQ(r.restart, r.fadeOut + 119);
  EXPECT_NE(EndingsWorld_Calls(w, "scr_sound_fade_out"), "");
}

TEST(Credits, HoldingSpaceOrCancelRisesElevenTimesFaster) {
  for (bool space : {true, false}) {
    EndingsWorld w;
    for (int n = 1; n <= 2000; ++n) {
      if (space) w.keysHeld[n] = {32};
      if (!space) w.verbsHeld[n] = {"cancel"};
    }
    const Roll r = RunCredits(w, 80);
    // Eleven times 0.2 is 2.2 a step, so a height of 1000 would take about 577 steps instead of
    // 6350.
    EXPECT_NEAR(r.done, (270 + r.height) / 2.2, 1.0) << space;
    // The close keeps its 80 and 119 steps: holding speeds up the roll, not the closing line.
    EXPECT_EQ(r.restart, r.done + 80 + 119) << space;
  }
}

// ---- on the GL device ---------------------------------------------------------------

void ExpectScreens(const EndingsWorld& w, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    // Checked before the lookup, because at() would throw on a missing screen and hide the console
    // text. A failure here leaves this function, so the names after it are not compared.
    ASSERT_EQ(w.screens.count(name), 1u) << name << ": " << w.console;
    ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", name, w.screens.at(name), 2);
  }
}

TEST(EndingsGl, TheEndingScreensLinesAndTheFirstUnlocksPopUp) {
  EndingsWorld w;
  w.scenario = "tests/game/endings/endings_gl.scenario";
  w.before = [](const CScriptFrame& f, int n) {
    if (n == 1) f.Call(qxl_Script_scr_create_ending, {CValue(0)});
  };
  // The step has to be exact, as a press counts only in its own step and one made while a line
  // still fades in does not move the screen on.
  w.verbsPressed[679] = {"accept"};  // the first idle step: on to the title card and its pop-ups
  ASSERT_EQ(EndingsWorld_Run(w), "");
  ExpectScreens(w, {"ending_screen_lines", "ending_screen_unlock"});
}

TEST(EndingsGl, TheCreditsRollMidwayAndTheClosingLineOnceFadedIn) {
  EndingsWorld w;
  w.scenario = "tests/game/endings/credits_gl.scenario";
  w.before = [](const CScriptFrame& f, int n) {
    if (n == 1) EndingsWorld_Make(f, "obj_credits");
    // Midway through the roll: its lines from 300 down fill the screen.
    if (n == 60) EndingsWorld_Set(f, EndingsWorld_Find(f, "obj_credits"), "credits_y", CValue(-300));
    // The roll's end, without the minutes of its scroll.
    if (n == 121) {
      const CValue credits = EndingsWorld_Find(f, "obj_credits");
      const CValue scrib = EndingsWorld_Get(f, credits, "scrib");
      // credits_y falls as the text rises, so minus the height is where the last line has just
      // left the top, the point at which the closing line takes over.
      EndingsWorld_Set(f, credits, "credits_y", CValue(-ending_kit::Num(Game_CallMember(f, scrib, env_get_height))));
    }
  };
  ASSERT_EQ(EndingsWorld_Run(w), "");
  ExpectScreens(w, {"credits_roll", "credits_thanks"});
}

}  // namespace ending_book_test
