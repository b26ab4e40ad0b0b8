// The small and the earlier card forms with the drawing built-ins recorded:
// the summary strip and its marks, the passive card, the hanger, the
// miniature and the two earlier layouts, on and off the bars.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/skills/skill_fixture.h"

namespace skill_card_forms_test {

std::string Rec(const char* dev, const char* tribe, const char* type, const char* cost, int uses,
                const char* extra = "") {
  return std::string("\t{\n\tdev_name: ") + dev + "\n\ttitle: " + dev + "\n\ttribe: " + tribe + "\n\ttype: " + type +
         "\n\tcost_string: " + cost + "\n\tuses: " + std::to_string(uses) + "\n" + extra + "\t}\n";
}

// 0 a basic player skill of 3 threats with three costs; 1 a rider's special; 2 a car skill split in two targets;
// 3 a skill of no known tribe without a text.
const std::string kSkills =
    Rec("breakthrough", "player", "basic", "energy:2, gas:1, durability:1", 3,
        "\tthreat: 3\n\ttarget: energy\n\ttext: Hello\n") +
    Rec("hum", "hh", "special", "none", 11, "\ttext: Tune\n") +
    Rec("split", "car", "basic", "money:1", 2, "\tthreat: 1\n\ttarget: energy\n\ttarget_extra: gas\n\ttext: Two\n") +
    Rec("odd", "alien", "basic", "none", 1, "\tthreat: 0\n\ttext: none\n");

class SkillCardForms : public SkillWorldTest {
 protected:
  void SetUp() override {
    SkillWorldTest::SetUp();
    LoadTable(kSkills, "\t{\n\tdev_name: perk\n\tsprite: spr_custom\n\t}\n");
    Answer("scr_skill_threat_get_color(energy)", CValue(4831836));
    Answer("scr_skill_threat_get_color(gas)", CValue(5740031));
    InFrame([](CScriptFrame&) {
      ZqrObjectBase* ui = Object("obj_skill_ui");
      Var(ui, sk_skill_tribes) = CValue(1);
      Var(ui, sk_skills)[0] = CValue(2);
      for (int32_t s = 0; s < 2; ++s) {
        Var(ui, sk_skill)[0][s] = CValue(s * 2);
        Var(ui, sk_skill_uses)[0][s] = CValue(2);
        Var(ui, sk_skill_usable)[0][s] = CValue(true);
        Var(ui, sk_skill_extra_threat)[0][s] = CValue(0);
      }
      Global(var_TEXT_COL) = CValue(111);
    });
    RecordDrawing();
  }
  static std::string Drawn(const char* prefix) { return CallsOf(prefix); }
};

TEST_F(SkillCardForms, DrawTheSummaryStrip) {
  Run(&qxl_Script_scr_draw_skill_summary, {CValue(10), CValue(20), CValue(0)});
  EXPECT_EQ(Drawn("draw_rectangle"), "draw_rectangle(10,20,81,28,0); draw_rectangle(10,19,81,28,1)");
  EXPECT_EQ(Drawn("draw_sprite_ext(spr_skill_pip_small"),
            "draw_sprite_ext(spr_skill_pip_small,0,10,22,1,1,0,4831836,1); "
            "draw_sprite_ext(spr_skill_pip_small,0,15,22,1,1,0,4831836,1); "
            "draw_sprite_ext(spr_skill_pip_small,0,20,22,1,1,0,4831836,1)");
  // The name after the pips, five characters (the title keeps its leading space), in the
  // tribe's green; the third cost at x + 68.
  EXPECT_EQ(Drawn("draw_text"), "draw_text(25,20, brea); draw_text(68,20,1)");
  EXPECT_EQ(Drawn("draw_sprite(spr_skill_pip_energy"),
            "draw_sprite(spr_skill_pip_energy,0,58,21); draw_sprite(spr_skill_pip_energy,0,62,21)");
  EXPECT_EQ(Drawn("draw_sprite(spr_skill_pip_durability"), "draw_sprite(spr_skill_pip_durability,0,78,21)");
  EXPECT_NE(Drawn("draw_set_colour").find("draw_set_colour(32768)"), std::string::npos);
  // A split basic skill repaints each pip's lower half; another type has no pips; an odd tribe is black.
  Calls().clear();
  Run(&qxl_Script_scr_draw_skill_summary, {CValue(10), CValue(20), CValue(2)});
  EXPECT_EQ(Drawn("draw_sprite_part_ext"), "draw_sprite_part_ext(spr_skill_pip_small,0,0,2,4,2,10,24,1,1,5740031,1)");
  Calls().clear();
  Run(&qxl_Script_scr_draw_skill_summary, {CValue(10), CValue(20), CValue(1)});
  EXPECT_EQ(Drawn("draw_sprite"), "");
  EXPECT_EQ(Drawn("draw_text"), "draw_text(10,20, hum)");
  Calls().clear();
  Run(&qxl_Script_scr_draw_skill_summary, {CValue(10), CValue(20), CValue(3)});
  EXPECT_EQ(Drawn("draw_rectangle(10,19"), "draw_rectangle(10,19,81,28,1)");
  EXPECT_NE(Drawn("draw_set_colour").find("draw_set_colour(0)"), std::string::npos);
  // A gas cost of the strip is its bare number.
  Calls().clear();
  Run(&qxl_Script_scr_draw_skill_cost_summary, {CValue(5), CValue(6), CValue("gas"), CValue(2)});
  EXPECT_EQ(Drawn("draw_text"), "draw_text(5,6,2)");
  EXPECT_EQ(Drawn("draw_set_colour"), "draw_set_colour(5740031)");
}

TEST_F(SkillCardForms, DrawThePassiveCardAndTheHanger) {
  Run(&qxl_Script_scr_draw_skill_passive, {CValue(7), CValue(8), CValue(0), CValue(1)});
  Run(&qxl_Script_scr_draw_skill_passive, {CValue(7), CValue(8), CValue(0), CValue(0.5), CValue(1)});
  EXPECT_EQ(Drawn("draw_sprite_ext"),
            "draw_sprite_ext(spr_custom,0,7,8,1,1,0,16777215,1); "
            "draw_sprite_ext(spr_custom,1,7,8,1,1,0,16777215,0.5)");
  const struct {
    CValue colour;
    const char* box;
    double text;
  } cases[] = {{CValue(), "draw_sprite_ext(spr_skill_threat_border,0,19,17,1,1,0,16777215,1)", 111},
               {CValue(255), "draw_sprite_ext(spr_skill_threat_border,0,19,17,1,1,0,255,1)", 255}};
  for (const auto& c : cases) {
    Calls().clear();
    if (c.colour.Kind() == VALUE_UNDEFINED) {
      Run(&qxl_Script_scr_draw_skill_hanger, {CValue(10.4), CValue(20), CValue(1)});
    } else {
      Run(&qxl_Script_scr_draw_skill_hanger, {CValue(10.4), CValue(20), CValue(1), c.colour});
    }
    EXPECT_EQ(Drawn("draw_sprite_ext(spr_skill_threat_border"), c.box);
    EXPECT_EQ(Drawn("draw_sprite_ext(spr_skill_threat_bg"), "draw_sprite_ext(spr_skill_threat_bg,0,19,17,1,1,0,0,1)");
    // The outlined "_" (eight outline draws, then the text) at (x + 9 + 7, y - 3 + 5 + 1 - 2).
    EXPECT_NE(Drawn("draw_text").find("draw_text(26,21,_)"), std::string::npos) << Drawn("draw_text");
    EXPECT_NE(Drawn("draw_set_colour").find("draw_set_colour(" + std::to_string(int(c.text)) + ")"), std::string::npos);
  }
}

TEST_F(SkillCardForms, DrawTheMiniature) {
  Run(&qxl_Script_scr_draw_skill_miniature, {CValue(0), CValue(0), CValue(0), CValue(false), CValue(0), CValue(1)});
  EXPECT_EQ(Drawn("draw_sprite_ext(spr_skill_pip,"),
            "draw_sprite_ext(spr_skill_pip,0,3.5,8,1,1,0,4831836,1); "
            "draw_sprite_ext(spr_skill_pip,0,12.5,8,1,1,0,4831836,1); "
            "draw_sprite_ext(spr_skill_pip,0,21.5,8,1,1,0,4831836,1)");
  EXPECT_EQ(Drawn("draw_text("), "draw_text(30,30,3/3)");
  EXPECT_EQ(Drawn("draw_text_ext"), "draw_text_ext(63,4,Hello,8,54)");
  EXPECT_EQ(Drawn("draw_triangle"), "draw_triangle(28,26,36,10,36,42,0)");
  // On a bar, unusable: black, a quarter of the colours, "2/3", the bar label.
  InFrame([](CScriptFrame&) { Var(Object("obj_skill_ui"), sk_skill_usable)[0][0] = CValue(false); });
  Calls().clear();
  Run(&qxl_Script_scr_draw_skill_miniature, {CValue(0), CValue(0), CValue(0), CValue(true), CValue(0), CValue(1)});
  EXPECT_EQ(Drawn("draw_text("), "draw_text(30,30,2/3); draw_text(0,34,c:0,s:0)");
  EXPECT_NE(Drawn("draw_set_colour").find("draw_set_colour(4210752)"), std::string::npos);
  EXPECT_NE(Drawn("draw_set_colour").find("draw_set_colour(8192)"), std::string::npos);  // 0x008000 dimmed
  EXPECT_EQ(Drawn("draw_sprite_ext(spr_skill_pip,0,3.5"), "draw_sprite_ext(spr_skill_pip,0,3.5,8,1,1,0,1191447,1)");
  // No pips for another type; no panel for the text "none".
  Calls().clear();
  Run(&qxl_Script_scr_draw_skill_miniature, {CValue(0), CValue(0), CValue(3), CValue(false), CValue(0), CValue(1)});
  EXPECT_EQ(Drawn("draw_sprite") + Drawn("draw_text_ext"), "");
  EXPECT_EQ(Calls().back(), "draw_set_alpha(1)");
}

TEST_F(SkillCardForms, DrawTheFirstEarlierLayout) {
  Answer("scr_ailment_got(inspired)", CValue(true));
  Answer("scr_skill_stat_adjust_cost", CValue(-5));
  Run(&qxl_Script_scr_draw_skill_old, {CValue(0), CValue(0), CValue(2), CValue(true), CValue(0), CValue(1)});
  // The split pip: colour, the lower half in the second colour, the overlay.
  EXPECT_EQ(Drawn("draw_sprite_part_ext"), "draw_sprite_part_ext(spr_skill_pip,0,0,4,8,4,20.5,12,1,1,5740031,1)");
  EXPECT_EQ(Drawn("draw_sprite_ext(spr_skill_pip_split"),
            "draw_sprite_ext(spr_skill_pip_split,0,20.5,8,1,1,0,16777215,1)");
  // Every cost, also one the modifiers bring to 0; the uses box "2/2" and the bar label.
  EXPECT_EQ(Drawn("draw_text(16,32"), "draw_text(16,32,$: 0)");
  EXPECT_EQ(Drawn("draw_text(46"), "draw_text(46,46,2/2)");
  EXPECT_EQ(Drawn("draw_text(0,50"), "draw_text(0,50,c:0,s:1)");
  // Off the bar: the table's amounts and uses, and the text panel.
  Calls().clear();
  Run(&qxl_Script_scr_draw_skill_old, {CValue(0), CValue(0), CValue(0), CValue(false), CValue(0), CValue(1)});
  EXPECT_EQ(Drawn("draw_sprite(spr_skill_cost_icon_energy"),
            "draw_sprite(spr_skill_cost_icon_energy,0,16,32); draw_sprite(spr_skill_cost_icon_energy,0,25,32)");
  EXPECT_EQ(Drawn("draw_text(16,42"), "draw_text(16,42,Gas: 1)");
  EXPECT_EQ(Drawn("draw_text(46"), "draw_text(46,46,3/3)");
  EXPECT_EQ(Drawn("draw_text_ext"), "draw_text_ext(79,4,Hello,8,54)");
}

TEST_F(SkillCardForms, DrawTheSecondEarlierLayout) {
  Answer("scr_skill_threat_get_color(durability)", CValue(15773184));
  Run(&qxl_Script_scr_draw_skill_old_newer, {CValue(0), CValue(10), CValue(0), CValue(false), CValue(10), CValue(1)});
  EXPECT_EQ(Drawn("draw_sprite_ext(spr_skill_old_glow"), "draw_sprite_ext(spr_skill_old_glow,0,0,10,1,1,0,16777215,1)");
  // Costs 2 + 1 + 1: four frames centred on x + 16 above the card, caps at x0 - 2 and x0 + 4 steps.
  EXPECT_EQ(Drawn("draw_sprite(spr_skill_cost_cap"),
            "draw_sprite(spr_skill_cost_cap,0,-2,6); draw_sprite(spr_skill_cost_cap,1,32,6)");
  EXPECT_EQ(Drawn("draw_sprite_ext(spr_skill_cost_pip"),
            "draw_sprite_ext(spr_skill_cost_pip,0,0,6,1,1,0,4831836,1); "
            "draw_sprite_ext(spr_skill_cost_pip,0,8,6,1,1,0,4831836,1); "
            "draw_sprite_ext(spr_skill_cost_pip,0,16,6,1,1,0,5740031,1); "
            "draw_sprite_ext(spr_skill_cost_pip,0,24,6,1,1,0,15773184,1)");
  // Three use pips, all full, in a column growing upwards; the badge shows the threat.
  EXPECT_EQ(
      Drawn("draw_sprite(spr_skill_uses"),
      "draw_sprite(spr_skill_uses,1,28,38); draw_sprite(spr_skill_uses,1,28,34); draw_sprite(spr_skill_uses,1,28,30)");
  EXPECT_NE(Drawn("draw_text").find(",3)"), std::string::npos);
  // Eleven uses draw no pips; a skill without costs draws no row.
  Calls().clear();
  Run(&qxl_Script_scr_draw_skill_old_newer, {CValue(0), CValue(10), CValue(1), CValue(false), CValue(0), CValue(1)});
  EXPECT_EQ(Drawn("draw_sprite(spr_skill_uses") + Drawn("draw_sprite(spr_skill_cost"), "");
  EXPECT_EQ(Drawn("draw_sprite_ext(spr_skill_old_glow"),
            "draw_sprite_ext(spr_skill_old_glow,0,0,10,1,1,0,16777215,0.0009765625)");
}

}  // namespace skill_card_forms_test
