// The skill bar's drawing, its windows and the collection sort on the world
// of plain structs, with the drawing and surface built-ins recorded: the
// aiming overlay and threat colours, the panel's Draw End and the mirror
// picture, the focus window, the skill tree and skill point pop-ups, the
// unlock window, and sorting.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>

#include "tests/game/skills/skill_bar_fixture.h"

namespace skill_panel_test {

using skill_bar_fixture::SkillBar;

// The surface, shader and instance built-ins, recorded like the drawing ones;
// surfaces exist unless they are in Lost(), and a made one answers 900 + n.
const char* const kRecorded[] = {
    "surface_exists",      "surface_create", "surface_set_target", "surface_reset_target", "draw_clear_alpha",
    "draw_surface",        "shader_set",     "shader_reset",       "shader_set_uniform_f", "texture_set_stage",
    "surface_get_texture", "alarm_set",      "instance_destroy"};
// Surface numbers that surface_exists denies. Listing a surface here makes the code under test see
// it as gone; the entry stays, even after a new surface is made, until SetUp clears the list.
std::vector<double>& Lost() {
  static std::vector<double> lost;
  return lost;
}
// Counts the surfaces made in the running test. SetUp sets it back to 0, so the first surface of
// each test is 900, the next 901, whatever ran before.
int& Made() {
  static int made = 0;
  return made;
}
// Differs from Drawn in two ways: each numeric argument, not just the first, is shown as an art
// name when it falls in that range, and kinds that are neither number nor text are logged as "?".
// The name is then compared at run time to pick the result, since surface_exists and
// surface_create need a real answer and the others do with 0.
template <int N>
void Recorded(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::string line = std::string(kRecorded[N]) + "(";
  for (int32_t i = 0; i < argc; ++i) {
    const uint32_t kind = RValue_Kind(&args[i]);
    const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    line += (i ? "," : "") + (number || kind == VALUE_STRING ? skill_fixture::ArtOrText(args[i]) : std::string("?"));
  }
  skill_fixture::Calls().push_back(line + ")");
  const std::string name = kRecorded[N];
  if (name == "surface_exists") {
    bool lost = false;
    // With no argument nothing counts as lost. The comparison is exact, which suits surface
    // numbers such as 900 that are whole.
    for (double l : Lost()) lost = lost || (argc > 0 && args[0].real == l);
    RValue_SetBool(result, !lost);
  } else if (name == "surface_create") {
    // The counter goes up after its value is used, so the result is 900 plus the number of
    // surfaces made before this one.
    RValue_SetReal(result, 900 + Made()++);
  } else {
    RValue_SetReal(result, 0);
  }
}

// Writes one entry of the skills file. Ids follow the order of the entries, so tests join several
// cards and then refer to them by position. Passing extra replaces the whole default block of
// pattern, text and title, not just one of its lines.
std::string Card(const char* dev, const char* type, const char* cost, int uses = 3,
                 const char* extra = "\tpattern: E\n\ttext: A card.\n\ttitle: Card\n") {
  return std::string("\t{\n\tdev_name: ") + dev + "\n\ttribe: player\n\ttype: " + type + "\n\tcost_string: " + cost +
         "\n\tuses: " + std::to_string(uses) + "\n" + extra + "\t}\n";
}

// instance_create_depth of a focus window runs its Create on the struct made.
void FakeCreateFocus(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  // The struct must be made first, because the Create event below runs on what FakeCreate has just
  // filed under "created". The object is the fourth argument of instance_create_depth, after x, y
  // and depth, hence the test for more than three arguments. Other objects get a bare struct and
  // no Create.
  skill_fixture::FakeCreate(result, self, other, argc, args);
  if (argc > 3 && CValue(args[3]).Obj() == skill_fixture::Objects()["obj_skill_focus"]) {
    qxl_Object_obj_skill_focus_Create_0(Script_Instance(skill_fixture::Objects()["created"]), nullptr);
  }
}

// Adds the panel's art and the surface and shader recorders to the skill bar world. Set and SetAt
// write fields of the bar's struct, Draw runs its draw event, and Count and IndexOf then read the
// shared log. Derived fixtures must call this SetUp before adding their own parts.
class Panel : public SkillBar {
 protected:
  void SetUp() override {
    SkillBar::SetUp();
    // Appended at the end, so the art registered by the base fixtures keeps its numbers.
    skill_fixture::Art().insert(skill_fixture::Art().end(), {"spr_target_line_part",
                                                             "spr_target_hidden",
                                                             "spr_target_mismatch",
                                                             "spr_target_frame",
                                                             "spr_target_cap",
                                                             "spr_rm_frame_back",
                                                             "spr_rm_glass",
                                                             "spr_rm_glass_shade",
                                                             "spr_skill_corner_marks",
                                                             "spr_skill_clamp_swift",
                                                             "spr_rm_mask",
                                                             "spr_skill_note_energy",
                                                             "spr_skill_note_gas",
                                                             "spr_skill_note_money",
                                                             "spr_skill_note_durability",
                                                             "spr_skill_note_neutral",
                                                             "spr_skill_note_icon_energy",
                                                             "spr_skill_note_icon_durability",
                                                             "spr_skill_note_icon_neutral",
                                                             "spr_skill_focus_digits",
                                                             "spr_skill_focus_pattern_odd",
                                                             "spr_skill_focus_pattern_even",
                                                             "spr_skill_popup_bg"});
    Lost().clear();
    Made() = 0;
    // Puts the pointer at a known place, so hover tests do not depend on where an earlier test
    // left it.
    InFrame([](CScriptFrame&) {
      Global(var_MX) = CValue(0);
      Global(var_MY) = CValue(0);
    });
    Record(std::make_integer_sequence<int, int(std::size(kRecorded))>{});
    RecordDrawing();
  }
  template <int... N>
  void Record(std::integer_sequence<int, N...>) {
    (Swap(kRecorded[N], &Recorded<N>), ...);
  }
  static void Set(const CVariableBinding& field, const CValue& v) {
    InFrame([&](CScriptFrame&) { Var(Ui(), field) = v; });
  }
  static void SetAt(const CVariableBinding& field, int i, const CValue& v) {
    InFrame([&](CScriptFrame&) { Var(Ui(), field)[i] = v; });
  }
  static void Draw() { qxl_Object_obj_skill_ui_Draw_73(Script_Instance(Ui()), nullptr); }
  // Each comparison adds 0 or 1. The prefix can stop in the middle of a number: "draw_sprite(61"
  // counts the sprites 610 to 619 alike, which the mirror test uses to say "no back rider at all".
  static int Count(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : Calls()) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  // Gives the position of the first match, for checking which of two calls came earlier. Without a
  // match it answers -1, which lies below every real position.
  static int IndexOf(const std::string& prefix) {
    for (size_t i = 0; i < Calls().size(); ++i) {
      if (Calls()[i].compare(0, prefix.size(), prefix) == 0) return int(i);
    }
    return -1;
  }
  // The cards of bar 0 at rest: no wobble, move or slide.
  static void StillCards() {
    // Clears the offsets of the five slots one by one, then the slide shared by the bar. With
    // these at 0 and the bar at y 100, the expected card positions are round figures; a test that
    // changes the frame's y or the slide calls this again to get back to them.
    for (int j = 0; j < 5; ++j) {
      for (const CVariableBinding* v : {&sk_skill_wob_x, &sk_skill_wob_y, &sk_skill_move_x, &sk_skill_move_y}) {
        SetAt(*v, j, CValue(0));
      }
    }
    Set(sk_skills_tween_y, CValue(0));
    Set(sk_rm_frame_ii_skill_x_extra, CValue(0));
    Set(sk_skill_bar_y, CValue(100));
    Set(sk_rm_frame_y, CValue(1));
  }
};

TEST_F(Panel, TargetingOverlayMarksEachLetter) {
  Create();
  InFrame([](CScriptFrame&) {
    const auto ui = Ui();
    Var(ui, sk_mode) = CValue("targeting");
    // Three points, (0,0), (10,5) and (20,10). The first gets no line sprite, so two are expected
    // below.
    Var(ui, sk_tl_number) = CValue(3);
    for (int k = 0; k < 3; ++k) {
      Var(ui, sk_tl_x)[k] = CValue(10 * k);
      Var(ui, sk_tl_y)[k] = CValue(5 * k);
    }
    // The fractions show the rounding up: with 13 as the sprite height, the row starts at x 101
    // and y 44. Letters stand 15 px apart, giving 101, 116, 131, 146 and 161, and the closing cap
    // comes at 176.
    Var(ui, sk_tl_goal_x) = CValue(100.4);
    Var(ui, sk_tl_goal_y) = CValue(50.2);
    Var(ui, sk_target_sprite_h) = CValue(13);
    Var(ui, sk_target_pattern_length) = CValue(5);
    const char* letters[] = {"E", "A", "G", "G", "M"};
    const char* types[] = {"energy", "all", "gas", "gas", "money"};
    // Each letter names the threat it points at, by index into targets, and -1 is none. "energy"
    // meets an energy threat; "all" meets gas and fits anyway; the first "gas" meets energy and
    // does not fit; the second meets threat 2, which is obscured; the last letter has no threat.
    const int threats[] = {0, 1, 0, 2, -1};
    for (int p = 0; p < 5; ++p) {
      Var(ui, sk_tp_c)[p] = CValue(letters[p]);
      Var(ui, sk_tp_type)[p] = CValue(types[p]);
      Var(ui, sk_tp_x)[p] = CValue(15 * p);
      Var(ui, sk_tp_re_target)[p] = CValue(threats[p]);
    }
    const auto re = Object("obj_road_event");
    const char* targets[] = {"energy", "gas", "energy"};
    for (int t = 0; t < 3; ++t) {
      Var(re, sk_threat_target)[t] = CValue(targets[t]);
      Var(re, sk_threat_obscured)[t] = CValue(t == 2);
    }
  });
  // 77 lies outside the art range, so the log shows the icon as a plain number that can't be
  // mistaken for one of the sprites drawn by name.
  Answer("scr_threat_get_solution_icon", CValue(77));
  Calls().clear();
  Run(&qxl_Script_scr_skill_ui_draw_targeting_stuff);
  // Segments 1 and 2 only; the row at ceil(100.4) and ceil(50.2 - 6.5).
  EXPECT_EQ(CallsOf("draw_sprite(spr_target_line_part"),
            "draw_sprite(spr_target_line_part,0,10,5); draw_sprite(spr_target_line_part,0,20,10)");
  // One row per letter: image is the frame of the icon, frame that of the box around it, and mark
  // tells whether the mismatch sprite is laid over it. The obscured threat keeps its box lit but
  // shows the hidden icon and no mark, so it gives away nothing about the fit.
  struct Case {
    int x;
    const char* icon;
    int image, frame;
    bool mark;
  };
  const Case cases[] = {{101, "77", 1, 1, false},
                        {116, "77", 1, 1, false},
                        {131, "77", 0, 0, true},
                        {146, "spr_target_hidden", 0, 1, false},
                        {161, "77", 0, 0, false}};
  for (const Case& c : cases) {
    const std::string at = std::to_string(c.x) + ",44";
    EXPECT_EQ(Count("draw_sprite_ext(" + std::string(c.icon) + "," + std::to_string(c.image) + "," + at), 1) << c.x;
    EXPECT_EQ(Count("draw_sprite_ext(spr_target_mismatch,0," + at), c.mark ? 1 : 0) << c.x;
    EXPECT_EQ(Count("draw_sprite(spr_target_frame," + std::to_string(c.frame) + "," + at + ")"), 1) << c.x;
  }
  // The caps follow every letter; the last letter's image ends on top.
  EXPECT_EQ(Calls().back(), "draw_sprite(spr_target_cap,0,176,44)");
  // Three matches the number of letters with frame 1 in the table above, those at x 101, 116 and
  // 146; all three calls use the same place, one pixel left of the row.
  EXPECT_EQ(Count("draw_sprite(spr_target_cap,1,100,44)"), 3);

  // Without a road event every letter is idle; outside targeting, nothing.
  Exist({});
  Calls().clear();
  Run(&qxl_Script_scr_skill_ui_draw_targeting_stuff);
  EXPECT_EQ(Count("draw_sprite_ext(77,0,"), 5);
  EXPECT_EQ(Count("draw_sprite_ext(spr_target_mismatch"), 0);
  EXPECT_EQ(Count("draw_sprite(spr_target_frame,1"), 0);
  // With a single point there is no segment to draw, and a pattern length of 0 takes away the
  // letters, so the log must stay empty.
  Set(sk_tl_number, CValue(1));
  Set(sk_target_pattern_length, CValue(0));
  Calls().clear();
  Run(&qxl_Script_scr_skill_ui_draw_targeting_stuff);
  EXPECT_TRUE(Calls().empty()) << "one segment draws nothing";
  Set(sk_mode, CValue("selecting"));
  // The length goes back to 5, so the letters would be drawn again if the mode did not forbid it.
  // The log was empty before this run and needs no clearing.
  Set(sk_target_pattern_length, CValue(5));
  Run(&qxl_Script_scr_skill_ui_draw_targeting_stuff);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Panel, ThreatColoursAndNotes) {
  struct Case {
    const char* key;
    double colour;
    const char* note;
  };
  // Single letters work in either case, but whole words only in lower case: "Energy" falls through
  // to the default colour 989454. "X" has its own colour 0 and "A" its own white, yet both share
  // the neutral note with unknown keys, so colour and note have to be checked apart.
  const Case cases[] = {{"E", 4831836, "spr_skill_note_energy"},
                        {"e", 4831836, "spr_skill_note_energy"},
                        {"energy", 4831836, "spr_skill_note_energy"},
                        {"Energy", 989454, "spr_skill_note_neutral"},
                        {"car_health", 15773184, "spr_skill_note_durability"},
                        {"carhealth", 15773184, "spr_skill_note_durability"},
                        {"D", 15773184, "spr_skill_note_durability"},
                        {"g", 5740031, "spr_skill_note_gas"},
                        {"M", 48639, "spr_skill_note_money"},
                        {"A", 16777215, "spr_skill_note_neutral"},
                        {"X", 0, "spr_skill_note_neutral"},
                        {"R", 989454, "spr_skill_note_neutral"},
                        {"", 989454, "spr_skill_note_neutral"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run(&qxl_Script_scr_skill_threat_get_color, {CValue(c.key)}).Real(), c.colour) << c.key;
    EXPECT_EQ(Run(&qxl_Script_scr_skill_threat_get_note_sprite, {CValue(c.key)}).Real(), ArtIndex(c.note)) << c.key;
  }
  EXPECT_EQ(Run(&qxl_Script_scr_skill_threat_get_note_icon_sprite, {CValue("d")}).Real(),
            ArtIndex("spr_skill_note_icon_durability"));
  // A number instead of a text is taken like an unknown key and gets the neutral icon.
  EXPECT_EQ(Run(&qxl_Script_scr_skill_threat_get_note_icon_sprite, {CValue(3)}).Real(),
            ArtIndex("spr_skill_note_icon_neutral"));
  // A changed colour field counts at once.
  InFrame([](CScriptFrame&) { Var(Object("obj_skill_list"), sk_tc_gas) = CValue(123); });
  // The same key gave 5740031 by way of "g" above, so the colour is read from the field at each
  // call and not kept from an earlier one.
  EXPECT_EQ(Run(&qxl_Script_scr_skill_threat_get_color, {CValue("gas")}).Real(), 123);
}

TEST_F(Panel, PanelDrawsCardsOnRopesUnderTheMirror) {
  Create();
  // Inactive: nothing, not even the glovebox.
  Calls().clear();
  Draw();
  EXPECT_TRUE(Calls().empty());
  // From here on the bar is drawn; the later steps change one thing at a time, and each clears the
  // log before drawing again.
  Set(sk_active, CValue(true));
  StillCards();
  // No current bar: no card, but the frame, glovebox and overlay are drawn.
  Calls().clear();
  Draw();
  EXPECT_EQ(Count("scr_draw_skill"), 0);
  EXPECT_EQ(Count("draw_sprite(spr_rm_frame_back"), 1);
  EXPECT_EQ(Count("scr_draw_glovebox(333,223)"), 1);
  EXPECT_EQ(Count("scr_draw_glovebox_items(333,223)"), 1);
  // Bar 0: have_a_go in slot 0, swifty in slot 2, the rest empty.
  Set(sk_skill_bar_current, CValue(0));
  for (int j = 0; j < 5; ++j)
    InFrame([&](CScriptFrame&) { Var(Ui(), sk_skill)[0][j] = CValue(j == 0 ? 0 : j == 2 ? 3 : -1); });
  Calls().clear();
  Draw();
  // Slots are 38 px apart: slot 0 stands at x 145 and slot 2 at 145 + 2 * 38 = 221. The third
  // argument is the skill id, 0 and then 3, and the empty slots leave no call.
  EXPECT_EQ(CallsOf("scr_draw_skill"), "scr_draw_skill(145,100,0,1,0,1); scr_draw_skill(221,100,3,1,0,1)");
  // Ropes from inside the frame (y 1 + 75, no frame art); the dark strand first.
  EXPECT_EQ(Calls()[size_t(IndexOf("scr_draw_line"))], "scr_draw_line(162,76,160,89,8492697,1)");
  // Two lines for each of the two cards.
  EXPECT_EQ(Count("scr_draw_line"), 4) << "empty slots draw nothing";
  // The clamp belongs to the swift card in slot 2 and sits 16 px right of and 4 px below its
  // corner at 221,100.
  EXPECT_EQ(Count("draw_sprite(spr_skill_clamp_swift,0,237,104)"), 1);
  EXPECT_LT(IndexOf("scr_draw_skill"), IndexOf("draw_sprite(spr_rm_glass"));
  EXPECT_LT(IndexOf("draw_sprite(spr_rm_frame_back"), IndexOf("scr_draw_skill"));
  // Cards sliding in keep their clamps at the frame's y.
  Set(sk_rm_frame_y, CValue(80));
  Set(sk_skills_tween_y, CValue(-48));
  Calls().clear();
  Draw();
  EXPECT_EQ(Count("draw_sprite(spr_skill_clamp_swift,0,237,80)"), 1);
  // Manage mode: no mirror, ropes from y -8, empty slots with their clamp.
  StillCards();
  Set(sk_mode, CValue("manage"));
  // Category 0 is the bar on show, so its cards are still drawn; the step further down sets 1 to
  // show that another bar's cards are not.
  Set(sk_manage_cat, CValue(0));
  Calls().clear();
  Draw();
  EXPECT_EQ(Count("draw_sprite(spr_rm_frame_back"), 0);
  EXPECT_EQ(Count("draw_sprite(spr_rm_glass"), 0);
  EXPECT_EQ(Count("surface_set_target"), 0);
  EXPECT_EQ(Count("scr_draw_line(162,-8,"), 1);
  // Two lines for each of the five slots, since in this mode the empty ones hang on their ropes
  // too.
  EXPECT_EQ(Count("scr_draw_line"), 10);
  Set(sk_manage_cat, CValue(1));
  Calls().clear();
  Draw();
  EXPECT_EQ(Count("scr_draw_skill"), 0) << "the bar edited is not the shown one";
  // The journal's held card comes last, at the pointer plus its grab offset.
  Exist({"obj_road_event", "obj_journal"});
  InFrame([](CScriptFrame&) {
    // The offset is added to the pointer: 200 - 10 = 190 and 150 - 5 = 145. The slot number is set
    // as well but counts only once a gamepad is in use.
    const auto journal = Object("obj_journal");
    Var(journal, sk_holding_skill) = CValue(2);
    Var(journal, sk_holding_skill_id) = CValue(3);
    Var(journal, sk_holding_sill_offset_x) = CValue(-10);
    Var(journal, sk_holding_sill_offset_y) = CValue(-5);
    Var(journal, sk_gp_holding_skill_slot) = CValue(1);
    Global(var_MX) = CValue(200);
    Global(var_MY) = CValue(150);
  });
  Calls().clear();
  Draw();
  // One more call follows the held card, so it is looked for in the last place but one. The
  // assertion stops the test before the subtraction could run below zero.
  ASSERT_GE(Calls().size(), 2u);
  EXPECT_EQ(Calls()[Calls().size() - 2], "scr_draw_skill(190,145,3,0,0,1)");
  Answer("input_player_using_gamepad", CValue(true));
  Calls().clear();
  Draw();
  // With a gamepad the pointer no longer matters: the card stands at slot 1, x 145 + 38 = 183, and
  // 16 px below the bar's y of 100.
  EXPECT_EQ(Calls()[Calls().size() - 2], "scr_draw_skill(183,116,3,0,0,1)");
}

TEST_F(Panel, MirrorPictureByCarAndRace) {
  Create();
  Set(sk_active, CValue(true));
  Set(sk_rm_frame_w, CValue(200));
  Set(sk_rm_frame_h, CValue(64));
  Exist({"obj_road_event", "obj_hh_list"});
  InFrame([](CScriptFrame&) {
    const auto social = Object("obj_social_ui"), hh = Object("obj_hh_list");
    // Four riders, 10 to 13, get sprites that tell who and where: 510 to 513 for the big picture,
    // 610 to 613 for the small one, and 700 for the driver. All stay below the art range, so the
    // log shows them as numbers.
    for (int s = 0; s < 4; ++s) Var(social, sk_slot_hh)[s] = CValue(10 + s);
    for (int h = 10; h < 14; ++h) {
      Var(hh, sk_hh_rw_big_sprite)[h] = CValue(500 + h);
      Var(hh, sk_hh_rw_small_sprite)[h] = CValue(600 + h);
    }
    Var(Ui(), sk_player_sprite) = CValue(700);
    Var(Ui(), sk_rm_par_x_bs) = CValue(0);
    Global(sk_RACING) = CValue(false);
  });
  // The four surfaces are gone: each is made again before use.
  for (const char* s : {"rm_surf_ping", "rm_surf_pong", "rm_blur_surf", "rm_alpha_surf"})
    Lost().push_back(Ui(s).Real());
  Calls().clear();
  Draw();
  EXPECT_EQ(Count("surface_create(200,64)"), 4);
  // Car 0: back riders by seat 0, 2, then 1 (3 px further left).
  std::string order;
  for (const std::string& c : Calls()) {
    // "draw_sprite(" is 12 characters long, so the three digits after it are the sprite. The other
    // drawing calls have a different prefix and are passed over.
    if (c.rfind("draw_sprite(61", 0) == 0) order += c.substr(12, 3) + " ";
  }
  // Rider 10 sits in front, so 11, 12 and 13 hold the back seats 0, 1 and 2. Seat 1 comes last and
  // is therefore drawn over the other two.
  EXPECT_EQ(order, "611 613 612 ");
  const double x1 = Ui("back_seat_x", 1) - 3;
  // The position is formatted by the same function that writes the log, so a fractional seat
  // position still matches.
  EXPECT_EQ(Count("draw_sprite(612,0," + skill_fixture::TextOfArg(CValue(x1).v) + ","), 1);
  EXPECT_EQ(Count("draw_sprite(510,"), 1) << "the front rider";
  EXPECT_EQ(Count("draw_sprite(700,"), 1) << "the driver";
  // Racing: the seats and the driver, no rider anywhere (nor in the blur mask).
  InFrame([](CScriptFrame&) { Global(sk_RACING) = CValue(true); });
  Set(sk_rm_hl_grad_target, CValue(2));
  Calls().clear();
  Draw();
  // Covers the back riders, the front rider and the front rider's silhouette with one sum, which
  // is 0 only if none of them was drawn.
  EXPECT_EQ(Count("draw_sprite(61") + Count("draw_sprite(51") + Count("draw_sprite_ext(51"), 0);
  EXPECT_EQ(Count("draw_sprite(700,"), 1);
  EXPECT_EQ(Count("draw_sprite_ext(700,0,"), 1) << "the driver's silhouette in the blur mask";
  // The truck: no back seat, no back rider, no silhouette for bar 2.
  InFrame([](CScriptFrame&) { Global(sk_RACING) = CValue(false); });
  ChangeCar(1, 2);
  Set(sk_rm_hl_grad_target, CValue(2));
  Calls().clear();
  Draw();
  EXPECT_EQ(Count("draw_sprite(61"), 0);
  EXPECT_EQ(Count("draw_sprite(spr_rm_240_back"), 0);
  EXPECT_EQ(Count("draw_sprite_ext(700,0,"), 0);
  // Mask, blur mask, scene, cut and the horizontal pass clear; the vertical
  // pass draws over the cut picture.
  EXPECT_EQ(Count("draw_clear_alpha"), 5);
}

class Focus : public Panel {
 protected:
  void SetUp() override {
    Panel::SetUp();
    // The ids follow this order: 0 have_a_go, 1 relax, 2 bribe, 3 fillup, 4 gift. Between them
    // they cover a cost and no cost, and 3, 6 and -1 uses.
    const std::string table = Card("have_a_go", "basic", "energy:1") + Card("relax", "basic", "none") +
                              Card("bribe", "basic", "money:3") + Card("fillup", "basic", "gas:3", 6) +
                              Card("gift", "basic", "none", -1);
    LoadTable(table);
    // Must be registered before a window is opened, because FakeCreateFocus knows the object by
    // comparing pointers with this entry.
    skill_fixture::Objects()["obj_skill_focus"] = RootedStruct("obj_skill_focus");
    Swap("instance_create_depth", &FakeCreateFocus);
    Answer("scr_definition_get_name", CValue("Stuff"));
    InFrame([](CScriptFrame&) {
      Global(sk_TEXT_COL) = CValue(16777215);
      Global(sk_MENU_COL) = CValue(555);
    });
  }
  // Opens the window without the fourth argument, the one that makes it a locked window in the
  // tests below.
  static CValue Open(int id, int x) {
    return CallScript(&qxl_Script_scr_skill_focus, nullptr, nullptr, {CValue(id), CValue(x), CValue(0)});
  }
  static CValue Window(const char* field) { return Member(Object("created"), field); }
};

TEST_F(Focus, OpeningBuildsTheCostAndUsesText) {
  struct Case {
    int id, x;
    const char* blur;
    const char* text;
    double y;
  };
  // The middle of the screen decides the blur: x 239 gives "1,1,0,0" and 240 gives "1,0,1,0".
  // Money is shown times ten, so a cost of 3 reads 30. Uses of 6 and of -1 both read as the
  // infinity symbol, and the free card's text starts 12 px higher.
  const Case cases[] = {{0, 239, "1,1,0,0", "Cost:\n1 Stuff\n\n3 uses", 116},
                        {2, 240, "1,0,1,0", "Cost:\n30 Stuff\n\n3 uses", 116},
                        {3, 0, "1,1,0,0", "Cost:\n3 Stuff\n\n[spr_symbol_infinity] uses", 116},
                        {4, 0, "1,1,0,0", "Cost:\nFree!\n\n[spr_symbol_infinity] uses", 104}};
  for (const Case& c : cases) {
    Calls().clear();
    Open(c.id, c.x);
    EXPECT_EQ(CallsOf("scr_full_screen_blur"), std::string("scr_full_screen_blur(") + c.blur + ")") << c.id;
    EXPECT_EQ(Text(Window("right_text")), c.text) << c.id;
    EXPECT_EQ(Window("right_desc_y").Real(), c.y) << c.id;
    EXPECT_EQ(Window("skill_id").Real(), c.id);
  }
}

TEST_F(Focus, ClosingAndLearning) {
  // A locked window over skill 2 ("bribe") with its learn button.
  const auto button = RootedStruct("learn_button");
  skill_fixture::Objects()["learn_button"] = button;
  InFrame([&](CScriptFrame&) {
    Var(button, sk_clicked) = CValue(false);
    Var(button, sk_hovered) = CValue(false);
  });
  // The window stores what the script that creates its button answers, so handing out this struct
  // lets the test press the button by setting its fields.
  Answer("scr_create_button", CValue::Object(button));
  Exist({"obj_road_event", "learn_button", "obj_journal"});
  CallScript(&qxl_Script_scr_skill_focus, nullptr, nullptr, {CValue(2), CValue(0), CValue(0), CValue(true)});
  const auto window = Object("created");
  EXPECT_EQ(Member(window, "learn_button").Obj(), button);
  const auto step = [&] { qxl_Object_obj_skill_focus_Step_0(Script_Instance(window), nullptr); };
  // The card (8 x 8 art at scale 2) spans 112..128 by 92..108.
  struct Case {
    double x, y;
    const char* click;
    bool prompt;
    bool closes;
  };
  // A right click outside the card closes the window. A left click on the card does not, and
  // neither does one outside while a prompt is open.
  const Case cases[] = {{5, 5, "scr_input_rclick_pressed", false, true},
                        {115, 95, "scr_input_lclick_pressed", false, false},
                        {5, 5, "scr_input_lclick_pressed", true, false}};
  for (const Case& c : cases) {
    InFrame([&](CScriptFrame&) {
      Global(var_MX) = CValue(c.x);
      Global(var_MY) = CValue(c.y);
    });
    // Answers outlast a round of the loop, so the click of the case before has to be taken away or
    // two buttons would be down at once.
    skill_fixture::Answers().erase("scr_input_rclick_pressed");
    skill_fixture::Answers().erase("scr_input_lclick_pressed");
    Answer(c.click, CValue(true));
    Exist(c.prompt ? std::vector<std::string>{"learn_button", "obj_journal", "obj_prompt"}
                   : std::vector<std::string>{"learn_button", "obj_journal"});
    skill_fixture::Objects()["obj_prompt"] = RootedStruct("obj_prompt");
    Calls().clear();
    step();
    EXPECT_EQ(CallsOf("alarm_set"), c.closes ? "alarm_set(0,2)" : "") << c.x << " " << c.click;
  }
  // The gamepad's cancel closes it even under a prompt.
  Answer("input_player_using_gamepad", CValue(true));
  Answer("input_check_pressed(cancel)", CValue(true));
  Calls().clear();
  step();
  EXPECT_EQ(CallsOf("alarm_set"), "alarm_set(0,2)");
  // Turned off again so that the learning steps below are not mixed with a request to close.
  Answer("input_check_pressed(cancel)", CValue(false));
  // Learning: without a point the message, with one the question naming the card.
  InFrame([&](CScriptFrame&) {
    Var(Object("obj_journal"), sk_focus_skill_id) = CValue(2);
    Var(Object("obj_stats_controller"), sk_skill_points) = CValue(0);
    Var(button, sk_clicked) = CValue(true);
  });
  // The two escaped bytes are the section sign in UTF-8, which marks the placeholder. The question
  // must come out with the card's title in its place.
  Answer("scr_menu_text_get(journal_learn_skill_text)", CValue("Spend a point on \xC2\xA7skill?"));
  Answer("scr_menu_text_get(journal_not_enough_skill_points)", CValue("No points."));
  Calls().clear();
  step();
  EXPECT_NE(CallsOf("scr_create_prompt_empty").find("No points."), std::string::npos);
  // The opening bracket in the prefix matters: without it, the call to scr_create_prompt_empty
  // would match as well.
  EXPECT_EQ(CallsOf("scr_create_prompt("), "");
  // The step takes the click back, so it can't fire twice; the second half has to set it again.
  EXPECT_FALSE(Member(button, "clicked").Bool());
  InFrame([&](CScriptFrame&) {
    Var(Object("obj_stats_controller"), sk_skill_points) = CValue(1);
    Var(button, sk_clicked) = CValue(true);
  });
  Calls().clear();
  step();
  const std::string question = CallsOf("scr_create_prompt(");
  EXPECT_NE(question.find("Card?"), std::string::npos) << question;
  EXPECT_EQ(question.find("skill?"), std::string::npos) << question;
  // The journal is left waiting for the answer and remembers which skill was asked about; no point
  // has to be spent for this yet.
  EXPECT_TRUE(Member(Object("obj_journal"), "skill_prompt_wait").Bool());
  EXPECT_EQ(Member(Object("obj_journal"), "skill_prompt_id").Real(), 2);
}

TEST_F(Focus, DrawingTintPatternAndCosts) {
  InFrame([](CScriptFrame&) {
    Global(skcall_scr_skill_threat_get_note_sprite) =
        CValue::Method(&qxl_Script_scr_skill_threat_get_note_sprite, nullptr);
    Global(skcall_scr_skill_threat_get_note_icon_sprite) =
        CValue::Method(&qxl_Script_scr_skill_threat_get_note_icon_sprite, nullptr);
    Global(sk_MENU_COL) = CValue(555);
    Var(Object("obj_skill_list"), sk_skill_pattern)[1] = CValue("GG");
    Var(Object("obj_skill_list"), sk_skill_pattern)[2] = CValue("EXA");
    Var(Object("obj_skill_list"), sk_skill_swift)[2] = CValue(true);
  });
  // Opens a fresh window for each card and clears the log in between, so that only the draw event
  // is counted.
  const auto draw = [](int id, bool locked) {
    CallScript(&qxl_Script_scr_skill_focus, nullptr, nullptr, {CValue(id), CValue(0), CValue(0), CValue(locked)});
    Calls().clear();
    qxl_Object_obj_skill_focus_Draw_73(Script_Instance(Object("created")), nullptr);
  };
  draw(2, true);  // money 3, three letters, swift, locked
  // A locked card is tinted with the menu colour 555, an unlocked one further down with 16777215,
  // which is plain white.
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_art_basic,0,112,92,2,2,0,555,1)"), 1);
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_focus_pattern_odd,1,"), 1);
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_focus_digits,"), 2) << "3 and the trailing 0";
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_note_money,3,"), 1) << "three uses";
  draw(1, false);  // no costs, two letters
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_art_basic,0,112,92,2,2,0,16777215,1)"), 1);
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_focus_pattern_even,0,"), 1);
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_note_neutral,"), 1);
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_focus_digits,"), 0);
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_note_icon"), 0);
  draw(3, false);  // gas 3, seven uses: frame 0
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_focus_digits,3,"), 1);
  // The trailing 0 belongs to money alone: gas 3 is drawn as a single digit.
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_focus_digits,0,"), 0);
  EXPECT_EQ(Count("draw_sprite_ext(spr_skill_note_gas,0,"), 1);
}

class Popups : public Panel {
 protected:
  void SetUp() override {
    Panel::SetUp();
    for (const char* name : {"obj_skill_point_get_menu", "obj_skill_unlock", "close_button"}) {
      skill_fixture::Objects()[name] = RootedStruct(name);
    }
    InFrame([](CScriptFrame&) {
      const auto trees = Object("obj_skill_tree_list");
      // Tree 9 has a name of its own and the others share one, so a test can tell whether the last
      // tree was picked.
      for (int t = 0; t < 10; ++t) {
        Var(trees, sk_skill_tree_name)[t] = CValue(t == 9 ? "Towing" : "Basics");
        Var(trees, sk_skill_tree_icon_big)[t] = CValue(-1);
      }
      const auto journal = Object("obj_journal");
      // The journal holds two trees, 5 and then 9. The position in this list and the id of the
      // tree are different things: the newest is at position 1 and has id 9.
      Var(journal, sk_skill_trees) = CValue(2);
      Var(journal, sk_skill_tree_id)[0] = CValue(5);
      Var(journal, sk_skill_tree_id)[1] = CValue(9);
      Var(Object("obj_stats_controller"), sk_skill_points) = CValue(0);
      Var(Object("obj_inventory"), sk_active) = CValue(false);
    });
    Answer("scr_input_lclick_pressed", CValue(true));  // clicking all along
  }
  // Steps the pop-up until it destroys itself; answers the step it did.
  static int StepsToClose(ZqrObjectBase* popup, void (*step)(CInstance*, CInstance*)) {
    // The log is cleared before each step, so on return it holds just the calls of the closing
    // step, which the tests count right after. The limit of 200 ends a pop-up that never closes,
    // with -1.
    for (int i = 1; i <= 200; ++i) {
      Calls().clear();
      step(Script_Instance(popup), nullptr);
      if (Count("instance_destroy") > 0) return i;
    }
    return -1;
  }
};

TEST_F(Popups, SkillPointsArriveWhenThePopUpCloses) {
  const auto popup = Object("obj_skill_point_get_menu");
  for (int points : {1, 3}) {
    InFrame([](CScriptFrame&) { Var(Object("obj_stats_controller"), sk_skill_points) = CValue(0); });
    qxl_Object_obj_skill_point_get_menu_Create_0(Script_Instance(popup), nullptr);
    // Set after Create, so that the number under test is the one in force when the pop-up is drawn
    // and stepped.
    InFrame([&](CScriptFrame&) { Var(popup, sk_title_number) = CValue(points); });
    Calls().clear();
    qxl_Object_obj_skill_point_get_menu_Draw_73(Script_Instance(popup), nullptr);
    const std::string texts = CallsOf("draw_text");
    // The comma and the bracket pin down the whole last argument, so the singular can't be found
    // inside the plural.
    EXPECT_NE(texts.find(points == 1 ? ",Skill point!)" : ",Skill points!)"), std::string::npos) << texts;
    EXPECT_NE(texts.find("," + std::to_string(points) + ")"), std::string::npos) << texts;
    // Clicks count only from "idle" (step 79): the slide-out ends at step 118.
    EXPECT_EQ(StepsToClose(popup, &qxl_Object_obj_skill_point_get_menu_Step_0), 118);
    // The total started at 0 and equals the number in the title, so the points were added once in
    // spite of the click held down all along.
    EXPECT_EQ(Member(Object("obj_stats_controller"), "skill_points").Real(), points);
    EXPECT_EQ(Count("scr_journal_open"), 1);
  }
}

TEST_F(Popups, TreePopUpOpensTheJournalOnTheNewestTree) {
  const auto popup = Object("obj_skill_tree_get_menu");
  Exist({"obj_road_event", "obj_journal"});
  for (bool inventoryOpen : {false, true}) {
    // An open inventory is the one thing that differs between the two rounds; the pop-up then
    // closes after the same number of steps but leaves the journal shut.
    InFrame([&](CScriptFrame&) { Var(Object("obj_inventory"), sk_active) = CValue(inventoryOpen); });
    Exist({"obj_road_event", "obj_journal", "obj_inventory"});
    qxl_Object_obj_skill_tree_get_menu_Create_0(Script_Instance(popup), nullptr);
    // Create only puts in a placeholder name; the real one is filled in while the pop-up steps,
    // and is looked at again after the loop.
    EXPECT_EQ(Text(Member(popup, "skill_tree_name")), "error");
    EXPECT_EQ(StepsToClose(popup, &qxl_Object_obj_skill_tree_get_menu_Step_0), 118);
    EXPECT_EQ(Text(Member(popup, "skill_tree_name")), "Basics");
    EXPECT_EQ(Count("scr_journal_open"), inventoryOpen ? 0 : 1) << inventoryOpen;
    if (!inventoryOpen) {
      // The journal's field takes the position in its list, 1, while the script called next gets
      // the id of the tree, 9.
      EXPECT_EQ(Member(Object("obj_journal"), "current_skill_tree").Real(), 1);
      EXPECT_EQ(CallsOf("scr_journal_set_active_skill_tree"), "scr_journal_set_active_skill_tree(9)");
      EXPECT_TRUE(Member(Object("obj_journal"), "surf_fading").Bool());
    }
  }
  // The hint follows the input source in every frame.
  for (bool gamepad : {true, false}) {
    Answer("input_player_using_gamepad", CValue(gamepad));
    Calls().clear();
    qxl_Object_obj_skill_tree_get_menu_Draw_73(Script_Instance(popup), nullptr);
    EXPECT_NE(CallsOf("draw_text").find(gamepad ? "Press A to open journal" : "Click to open journal"),
              std::string::npos);
  }
}

TEST_F(Popups, UnlockWindowAddsItsSkillOnceOnClose) {
  const auto window = Object("obj_skill_unlock"), button = Object("close_button");
  Answer("scr_create_button_text", CValue::Object(button));
  Exist({"obj_road_event", "close_button"});
  Create();
  InFrame([](CScriptFrame&) { Var(Object("obj_journal"), sk_active) = CValue(false); });
  for (bool passive : {false, true}) {
    qxl_Object_obj_skill_unlock_Create_0(Script_Instance(window), nullptr);
    InFrame([&](CScriptFrame&) {
      Var(window, sk_skill_id) = CValue(3);
      Var(window, sk_passive) = CValue(passive);
    });
    EXPECT_FALSE(Member(button, "active").Bool()) << "the button waits 4 steps";
    EXPECT_EQ(CallsOf("alarm_set"), "alarm_set(0,4)");
    // alarm_set is only recorded and counts nothing down, so the test has to run the alarm event
    // itself.
    qxl_Object_obj_skill_unlock_Alarm_0(Script_Instance(window), nullptr);
    EXPECT_TRUE(Member(button, "active").Bool());
    EXPECT_TRUE(Member(window, "can_press").Bool());
    const double before = Ui("skills", 0);
    InFrame([&](CScriptFrame&) { Var(button, sk_clicked) = CValue(true); });
    Calls().clear();
    qxl_Object_obj_skill_unlock_Step_0(Script_Instance(window), nullptr);
    EXPECT_EQ(Count("instance_destroy"), 1);
    // The count of bar 0 grows by one for a normal skill and stays the same for a passive one,
    // with the window destroyed in either case.
    EXPECT_EQ(Ui("skills", 0), before + (passive ? 0 : 1)) << passive;
    // Both rounds use the same button struct, so the click is cleared before the next window is
    // created.
    InFrame([&](CScriptFrame&) { Var(button, sk_clicked) = CValue(false); });
  }
}

class Sorting : public Panel {
 protected:
  void SetUp() override {
    Panel::SetUp();
    // Ids: 0 have_a_go, 1 relax, 2 big, 3 small, 4 fix, 5 fuel, 6 pay
    LoadTable(Card("have_a_go", "basic", "energy:1") + Card("relax", "basic", "none") +
              Card("big", "basic", "energy:10") + Card("small", "basic", "energy:2") +
              Card("fix", "basic", "durability:1") + Card("fuel", "basic", "gas:1") + Card("pay", "basic", "money:1"));
    Create();
    Collection({2, -1, 3, 4, 5, 6});
  }
  // The collection of bar 0 starts at slot 5, after the five slots of the hand, and the total in
  // sk_skills counts both. Ids from a longer earlier list may remain past the end, but the total
  // cuts them off. An id of -1 leaves a gap.
  static void Collection(std::initializer_list<int> ids) {
    InFrame([&](CScriptFrame&) {
      int i = 5;
      for (int id : ids) Var(Ui(), sk_skill)[0][i++] = CValue(id);
      Var(Ui(), sk_skills)[0] = CValue(i);
    });
  }
  static std::string Order() { return List0(); }
  static std::string List0() {
    std::string out;
    // Reads up to the bar's own total, so a gap that was not packed away would show up as -1 or as
    // a longer list.
    for (int i = 5; i < int(Ui("skills", 0)); ++i) out += (i > 5 ? "," : "") + std::to_string(int(Ui("skill", 0, i)));
    return out;
  }
  static void Sort(const char* method) {
    // No argument at all is a case of its own, in which the script goes back to the method used
    // last; passing an empty or undefined value would not be the same call.
    if (method == nullptr) {
      CallScript(&qxl_Script_scr_sort_skills, nullptr, nullptr, {});
    } else {
      CallScript(&qxl_Script_scr_sort_skills, nullptr, nullptr, {CValue(method)});
    }
  }
};

TEST_F(Sorting, MethodsOrderThePackedCollection) {
  struct Case {
    const char* method;
    const char* order;
  };
  // cost_type keys: energy102, energy23, durability14, gas15, money16.
  const Case cases[] = {{"cost_type", "4,2,3,5,6"}, {"zzz", "2,3,4,5,6"}, {"cost_amount", "4,5,6,3,2"}};
  for (const Case& c : cases) {
    // Filled anew for each method, because sorting has packed and reordered the list; the -1 shows
    // that the gap goes away with every method.
    Collection({2, -1, 3, 4, 5, 6});
    Sort(c.method);
    EXPECT_EQ(Order(), c.order) << c.method;
    EXPECT_EQ(Text(Member(Object("obj_journal"), "last_sort_method")), c.method);
  }
  // By tree, then amount as text.
  InFrame([](CScriptFrame&) {
    // Indexed by skill id: 2 and 4 belong to "tow", 3, 5 and 6 to "basic". The first two entries
    // are never reached by the loop.
    const char* trees[] = {"", "", "tow", "basic", "tow", "basic", "basic"};
    for (int i = 2; i < 7; ++i) Var(Object("obj_skill_list"), sk_skill_tree)[i] = CValue(trees[i]);
  });
  Collection({2, 3, 4});
  Sort("skill_tree");
  EXPECT_EQ(Order().substr(0, 1), "3") << "basic2 first, then tow1 and tow10";
  EXPECT_EQ(Order().substr(2), "4,2");
  // No argument repeats the last method.
  Collection({6, 2, 4});
  Sort(nullptr);
  EXPECT_EQ(Order(), "6,4,2") << "by tree again: basic1, tow1, tow10";
  // Six entries or fewer: only the method is kept.
  Collection({6});
  Sort("cost_type");
  EXPECT_EQ(Order(), "6");
  EXPECT_EQ(Text(Member(Object("obj_journal"), "last_sort_method")), "cost_type");
}

}  // namespace skill_panel_test
