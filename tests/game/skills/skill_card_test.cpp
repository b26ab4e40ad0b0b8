// The full skill card and the cost row, drawn with the drawing built-ins
// recorded: where the art, the tab, the cost marks, the frame and the
// pattern go, with which frame, blend and alpha, on and off the bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/skills/skill_fixture.h"

namespace skill_card_test {

// Builds one record of the table text. `extra` lands just before the closing brace, so it must
// consist of whole lines, each with its own tab and newline, as in "\tswift: 1\n". The tribe is
// fixed to player, and a record's position in kCards is the skill id the tests pass to Draw.
std::string Rec(const char* dev, const char* type, const char* cost, int uses, const char* extra = "") {
  return std::string("\t{\n\tdev_name: ") + dev + "\n\ttribe: player\n\ttype: " + type + "\n\tcost_string: " + cost +
         "\n\tuses: " + std::to_string(uses) + "\n" + extra + "\t}\n";
}

// 0 basic (energy 2, pattern EXE), 1 special, 2 money, 3 swift basic, 4 free with uses, 5 free without,
// 6 adapt, 7 crafting, 8 idiot_think
const std::string kCards = Rec("basic", "basic", "energy:2, gas:1", 3) + Rec("special", "special", "gas:1", 2) +
                           Rec("cash", "basic", "money:2", 6) + Rec("quick", "basic", "gas:1", 5, "\tswift: 1\n") +
                           Rec("free", "special", "none", 2) + Rec("spent", "special", "none", 0) +
                           Rec("adapt", "basic", "energy:1", 2, "\tpattern: EXE\n") +
                           Rec("crafting", "basic", "energy:1", 2, "\tpattern: EE\n") +
                           Rec("idiot_think", "special", "none", 2);

// Puts skills 0 to 2 on the first bar, one per slot, so there a slot number equals the skill id.
// Skills 3 to 8 exist in the table alone. The tests compare whole strings of recorded calls, so an
// added, missing or reordered call with the same prefix fails them.
class SkillCard : public SkillWorldTest {
 protected:
  void SetUp() override {
    SkillWorldTest::SetUp();
    LoadTable(kCards);
    InFrame([](CScriptFrame&) {
      ZqrObjectBase* ui = Object("obj_skill_ui");
      Var(ui, sk_skill_bars) = CValue(2);
      Var(ui, sk_skills)[0] = CValue(3);
      Var(ui, sk_skills)[1] = CValue(1);
      for (int32_t s = 0; s < 3; ++s) {
        Var(ui, sk_skill)[0][s] = CValue(s);
        Var(ui, sk_skill_usable)[0][s] = CValue(true);
        Var(ui, sk_skill_driving_master_emblem)[0][s] = CValue(false);
      }
      // The second bar holds a single entry with id -1, which matches no row of the table.
      Var(ui, sk_skill)[1][0] = CValue(-1);
      Var(ui, sk_skill_usable)[1][0] = CValue(true);
      Var(ui, sk_skill_driving_master_emblem)[1][0] = CValue(false);
      Var(ui, sk_idiot_resource) = CValue("gas");
      // Three different numbers stand in for the text colours, so the blend in a recorded call
      // tells which global was read: 111 plain, 222 for a lowered cost, 333 for a raised one.
      Global(var_TEXT_COL) = CValue(111);
      Global(var_TEXT_COL_GOOD) = CValue(222);
      Global(var_TEXT_COL_BAD) = CValue(333);
    });
    // These answers name no argument, so the same sprite comes back for whichever resource is
    // asked. The resource itself is checked through the recorded call, as with
    // get_note_sprite(none).
    Answer("scr_skill_threat_get_note_sprite", CValue(ArtIndex("spr_note")));
    Answer("scr_skill_threat_get_note_icon_sprite", CValue(ArtIndex("spr_note_icon")));
    Answer("scr_threat_get_icon_status", CValue(ArtIndex("spr_status")));
    Answer("scr_skill_threat_get_color(energy)", CValue(4831836));
    RecordDrawing();
  }
  // Draws one card and drops the calls recorded before it, so the checks that follow see the
  // latest card alone. The position is fractional on purpose: 100.4 and 50.6 must come out as 100
  // and 51, and the expected offsets count from there. `more` appends optional trailing arguments,
  // such as the tint.
  static void Draw(int32_t skill, bool onBar, std::initializer_list<CValue> more = {}) {
    Calls().clear();
    std::vector<CValue> args = {CValue(100.4), CValue(50.6), CValue(skill), CValue(onBar), CValue(0), CValue(1)};
    args.insert(args.end(), more.begin(), more.end());
    Run(&qxl_Script_scr_draw_skill, args);
  }
  // Changes a field of one slot on the first bar only. The value stays for later draws of the same
  // test, so a test that needs the old state has to write it back.
  static void SetEntry(const CVariableBinding& field, int32_t slot, const CValue& value) {
    InFrame([&](CScriptFrame&) { Var(Object("obj_skill_ui"), field)[0][slot] = value; });
  }
};

// Border 14 x 10: the tab of a basic card at x + 9, of another at x + 9 (patch), y - 1.
TEST_F(SkillCard, PlaceTheArtTabAndFrameOfABasicCard) {
  Draw(0, false);
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_art_basic"),
            "draw_sprite_ext(spr_skill_art_basic,0,100,51,1,1,0,16777215,1)");
  // The tab's frame is the number of uses, here 3 from the table. The comma in the prefix keeps
  // spr_note_icon out of the match.
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_note,"), "draw_sprite_ext(spr_note,3,109,50,1,1,0,16777215,1)");
  // Off the bars: the table amount, no glow, no backdrop, text colour TEXT_COL.
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_cost_number"),
            "draw_sprite_ext(spr_skill_cost_number,2,117,54,1,1,0,16777215,1)");
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_note_icon"), "draw_sprite_ext(spr_note_icon,0,109,54,1,1,0,111,1)");
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_cost_effect"), "");
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_cost_backdrop"), "");
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_frame"),
            "draw_sprite_ext(spr_skill_frame_odd,0,100,51,1,1,0,16777215,1)");
  // Record 0 sets no pattern field and still draws EXE. The pattern goes to x + 16, y + 28, and
  // its three letters select the odd frame above.
  EXPECT_EQ(CallsOf("scr_draw_threat_pattern"), "scr_draw_threat_pattern(116,79,EXE,1)");
  // The drawing alpha is global, so the card has to end by setting it back to 1, or whatever is
  // drawn next would inherit its alpha.
  EXPECT_EQ(Calls().back(), "draw_set_alpha(1)");
  // Another type: 4 px left, no frame, no pattern.
  Draw(1, false);
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_art_special"),
            "draw_sprite_ext(spr_skill_art_special,0,96,51,1,1,0,16777215,1)");
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_frame") + CallsOf("scr_draw_threat_pattern"), "");
}

// On the bar the tab counts the active uses, off the bar the table's. The frame equals the count
// up to 5, while 6 falls back to frame 0. Skill 5 gets no tab even with 3 active uses, since its
// table uses are 0 and it costs nothing.
TEST_F(SkillCard, ShowTheUsesOnTheTab) {
  const struct {
    int32_t skill;
    bool onBar;
    double active;
    const char* note;
  } cases[] = {
      {4, false, 0,
       "draw_sprite_ext(spr_note,2,109,50,1,1,0,16777215,1)"},  // the table's uses off the bar; the patch tab
      {4, true, 0, "draw_sprite_ext(spr_note,0,109,50,1,1,0,16777215,1)"},
      {4, true, 5, "draw_sprite_ext(spr_note,5,109,50,1,1,0,16777215,1)"},
      {4, true, 6, "draw_sprite_ext(spr_note,0,109,50,1,1,0,16777215,1)"},
      {5, true, 3, ""},  // no costs and no table uses: no tab
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.skill << " " << c.active);
    // Active uses belong to obj_skill_list and are indexed by skill id, not by bar and slot, which
    // is why skills 4 and 5 can be tested without a place on a bar.
    InFrame([&](CScriptFrame&) { Var(Object("obj_skill_list"), sk_skill_active_uses)[c.skill] = CValue(c.active); });
    Draw(c.skill, c.onBar);
    EXPECT_EQ(CallsOf("draw_sprite_ext(spr_note,"), c.note);
    // A card without costs shows the neutral note.
    if (*c.note) {
      EXPECT_EQ(CallsOf("scr_skill_threat_get_note_sprite"), "scr_skill_threat_get_note_sprite(none)");
    }
  }
}

TEST_F(SkillCard, GreyAnUnusableEntryAndTintOverIt) {
  SetEntry(sk_skill_usable, 0, CValue(false));
  Draw(0, true);
  // The 18 characters are exactly "draw_set_colour(0)", so this pins only the first colour set,
  // black, and leaves the later ones open. The art's blend 4210752 is 0x404040, a quarter of full
  // white per channel.
  EXPECT_EQ(CallsOf("draw_set_colour").substr(0, 18), "draw_set_colour(0)");
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_art_basic"),
            "draw_sprite_ext(spr_skill_art_basic,0,100,51,1,1,0,4210752,1)");
  // Off the bar the same skill is never grey.
  Draw(0, false);
  EXPECT_NE(CallsOf("draw_sprite_ext(spr_skill_art_basic").find(",16777215,1)"), std::string::npos);
  // The emblem greys the card and sits on top, untinted.
  SetEntry(sk_skill_usable, 0, CValue(true));
  SetEntry(sk_skill_driving_master_emblem, 0, CValue(true));
  // The extra argument 0 is a real tint, black, and must not be taken for "no tint": the art's
  // blend becomes 0 instead of the grey 4210752.
  Draw(0, true, {CValue(0)});
  EXPECT_EQ(CallsOf("draw_sprite(spr_skill_master_emblem"), "draw_sprite(spr_skill_master_emblem,0,100,51)");
  // A tint is the art's blend, drops frame and pattern.
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_art_basic"), "draw_sprite_ext(spr_skill_art_basic,0,100,51,1,1,0,0,1)");
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_frame") + CallsOf("scr_draw_threat_pattern"), "");
}

// The table cost is 2. An adjustment of -1 gives 1 with glow and the good colour, +1 gives 3 with
// the bad colour and no glow, and 0 leaves the card unmarked. With -9 the sum would be -7, but the
// amount stops at 0, so frame 0 is drawn.
TEST_F(SkillCard, MarkACostTheModifiersChanged) {
  const struct {
    double adjust;
    const char* glow;
    const char* backdrop;
    const char* number;
  } cases[] = {
      {-1, "draw_sprite_ext(spr_skill_cost_effect,0,100,51,1,1,0,4831836,1)",
       "draw_sprite_ext(spr_skill_cost_backdrop,0,117,54,1,1,0,222,0.75)",
       "draw_sprite_ext(spr_skill_cost_number,1,117,54,1,1,0,16777215,1)"},
      {1, "", "draw_sprite_ext(spr_skill_cost_backdrop,0,117,54,1,1,0,333,0.75)",
       "draw_sprite_ext(spr_skill_cost_number,3,117,54,1,1,0,16777215,1)"},
      {0, "", "", "draw_sprite_ext(spr_skill_cost_number,2,117,54,1,1,0,16777215,1)"},
      {-9, "draw_sprite_ext(spr_skill_cost_effect,0,100,51,1,1,0,4831836,1)",
       "draw_sprite_ext(spr_skill_cost_backdrop,0,117,54,1,1,0,222,0.75)",
       "draw_sprite_ext(spr_skill_cost_number,0,117,54,1,1,0,16777215,1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adjust);
    Answer("scr_skill_stat_adjust_cost", CValue(c.adjust));
    Draw(0, true);
    EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_cost_effect"), c.glow);
    EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_cost_backdrop"), c.backdrop);
    EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_cost_number"), c.number);
  }
}

TEST_F(SkillCard, DrawMoneySwiftAndTheRoadsPatterns) {
  Draw(2, false);
  // A money cost of 2 reads as 20: frame 2 on the left at 115 and frame 0 on the right at 119,
  // each 2 px from the 117 where a single number sits. The right one is drawn first.
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_cost_number"),
            "draw_sprite_ext(spr_skill_cost_number,0,119,54,1,1,0,16777215,1); "
            "draw_sprite_ext(spr_skill_cost_number,2,115,54,1,1,0,16777215,1)");
  Draw(3, false);
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_frame"),
            "draw_sprite_ext(spr_skill_frame_odd,1,100,51,1,1,0,16777215,1)");
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_skill_swift"),
            "draw_sprite_ext(spr_skill_swift_mark,0,109,50,1,1,0,16777215,1)");
  // Skill 6 swaps its own EXE for MM in the city and GG on the motorway, and keeps it on dirt.
  // Skill 7 takes the crafty pattern over its own EE. The frame follows the length of the pattern
  // finally drawn: 1 or 3 letters odd, 2 or 6 even.
  const struct {
    int32_t skill;
    const char* road;
    const char* crafty;
    const char* pattern;
    const char* frame;
  } cases[] = {{6, "city", "", "MM", "even"},
               {6, "motorway", "", "GG", "even"},
               {6, "dirt", "", "EXE", "odd"},
               {7, "city", "X", "X", "odd"},
               {7, "city", "EGMDEA", "EGMDEA", "even"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    InFrame([&](CScriptFrame&) { Var(Object("obj_road_controller"), sk_road_type) = CValue(c.road); });
    Answer("scr_get_crafty_pattern", CValue(c.crafty));
    Draw(c.skill, false);
    EXPECT_EQ(CallsOf("scr_draw_threat_pattern"), std::string("scr_draw_threat_pattern(116,79,") + c.pattern + ",1)");
    EXPECT_NE(CallsOf("draw_sprite_ext(spr_skill_frame").find(c.frame), std::string::npos);
  }
  // The idea skill shows the status icon of its last pick.
  Draw(8, false);
  // The gas comes from sk_idiot_resource, which SetUp stores on the skill UI object.
  EXPECT_EQ(CallsOf("scr_threat_get_icon_status"), "scr_threat_get_icon_status(gas)");
  EXPECT_EQ(CallsOf("draw_sprite_ext(spr_status"), "draw_sprite_ext(spr_status,0,108,63,1,1,0,16777215,0.75)");
}

TEST_F(SkillCard, SkipAnIdOutsideTheTable) {
  for (int i = 0; i < 3; ++i) Draw(57, true);
  Draw(-3, false);
  EXPECT_EQ(CallsOf("draw_sprite"), "");
  const std::string line = "scr_draw_skill: no skill 57 in the table";
  EXPECT_NE(Log().find(line), std::string::npos) << Log();
  // Equal first and last positions mean the line was logged once, although skill 57 was drawn
  // three times. The check above is needed too, because two failed searches would also compare
  // equal. A different id, -3, still gets its own line.
  EXPECT_EQ(Log().find(line), Log().rfind(line));
  EXPECT_NE(Log().find("no skill -3"), std::string::npos);
  Draw(0, false);  // the next card draws
  EXPECT_NE(CallsOf("draw_sprite_ext(spr_skill_art_basic"), "");
}

// Energy and car_health draw one icon per started unit, 9 px apart: 2.5 gives icons at 10, 19 and
// 28. Gas and money are written as text, and a type such as fuel draws nothing.
TEST_F(SkillCard, DrawOneCostAsIconsOrAText) {
  const struct {
    const char* type;
    double amount;
    const char* drawn;
  } cases[] = {
      {"energy", 2.5,
       "draw_sprite(spr_skill_cost_icon_energy,0,10,20); draw_sprite(spr_skill_cost_icon_energy,0,19,20); "
       "draw_sprite(spr_skill_cost_icon_energy,0,28,20)"},
      {"car_health", 1, "draw_sprite(spr_skill_cost_icon_durability,0,10,20)"},
      {"energy", 0, ""},
      {"gas", 3, "draw_text(10,20,Gas: 3)"},
      {"money", 4, "draw_text(10,20,$: 4)"},
      {"fuel", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Calls().clear();
    Run(&qxl_Script_scr_draw_skill_cost, {CValue(10), CValue(20), CValue(c.type), CValue(c.amount)});
    std::string drawn;
    for (const std::string& call : Calls()) {
      // Keeps sprites and texts in the order they were drawn and leaves out state calls such as
      // colours, so one string also shows that no second kind of mark appeared.
      if (call.rfind("draw_sprite", 0) == 0 || call.rfind("draw_text", 0) == 0)
        drawn += (drawn.empty() ? "" : "; ") + call;
    }
    EXPECT_EQ(drawn, c.drawn);
    if (std::string(c.type) == "money") {
      EXPECT_EQ(CallsOf("draw_set_colour"), "draw_set_colour(48639)");
    }
  }
}

}  // namespace skill_card_test
