// What the player sees of a full encounter frame, on the GL device (Mesa's
// software rasteriser) through the real runner: the real road-event object
// with six threats (shield, bomb, danger, debuff markers, two attackers, a
// hovered and an obscured threat), the status strip shown, the timer plate,
// the phase text and a three-card deck list; the engine's screen save
// against a golden image.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "game/road_event/RoadEventStepNames.h"
#include "tests/game/ScenarioHarness.h"
#include "tests/support/golden_image.h"

namespace encounter_gl_test {

RQ_VAR(LOST_FOCUS);
RQ_VAR(STREAMER_MODE);
RQ_VAR(re173_gl_steps);

QXL_SCRIPT(re173_gl_no) { f.Return(CValue(false)); }

}  // namespace encounter_gl_test

QXL_EVENT(obj_re173_gl_probe, Create, 0) {
  using namespace encounter_gl_test;
  Global(rq_STREAMER_MODE) = CValue(false);
  Global(re_DEBUG_COMMANDS) = CValue(false);
  Global(rq_LOST_FOCUS) = CValue(false);
  Global(re_RACING) = CValue(false);
  for (const CVariableBinding* name :
       {&recall_scr_ailment_got, &recall_scr_got_trait, &recall_scr_hh_got_perk, &recall_scr_tooltip_show}) {
    Global(*name) = CValue::Method(&qxl_Script_re173_gl_no, nullptr);
  }
  f.Self(rq_re173_gl_steps) = CValue(0);
}

QXL_EVENT(obj_re173_gl_probe, Step, 0) {
  using namespace encounter_gl_test;
  f.Self(rq_re173_gl_steps) = CValue(f.Self(rq_re173_gl_steps).Get().Real() + 1);
  if (f.Self(rq_re173_gl_steps).Get().Real() != 1) return;
  const CValue re =
      f.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(-5), Game_ObjectIndex(f, "obj_road_event")});
  const char* targets[] = {"energy", "gas", "money", "durability", "energy", "gas"};
  const char* statuses[] = {"shield", "bomb", "crit", "debuff", "none", "none"};
  f.Of(re, re_threat) = CValue(6);
  for (int32_t i = 0; i < 6; ++i) {
    f.Of(re, re_threat_target)[i] = CValue(targets[i]);
    f.Of(re, re_threat_status)[i] = CValue(statuses[i]);
    f.Of(re, re_threat_dead)[i] = CValue(false);
    f.Of(re, re_threat_attacking)[i] = CValue(i == 4 || i == 5);
    f.Of(re, rq_threat_attack_done)[i] = CValue(false);
    f.Of(re, re_threat_hovered)[i] = CValue(i == 2 || i == 5);
    f.Of(re, re_threat_obscured)[i] = CValue(i == 5);
    f.Of(re, rq_threat_alpha)[i] = CValue(1);
    f.Of(re, rq_threat_fade_t)[i] = CValue(60);
    f.Of(re, rq_threat_status_alpha)[i] = CValue(1);
    f.Of(re, rq_threat_status_flicker_t)[i] = CValue(0);
  }
  f.Of(re, re_mode) = CValue("passive");
  f.Of(re, re_phase) = CValue("player_phase");
  f.Of(re, re_phase_mode) = CValue("main");
  f.Of(re, re_phase_text) = CValue("PLAYER PHASE");
  f.Of(re, re_threat_bg_extra_y) = CValue(0);
  f.Of(re, re_threat_status_extra_y) = CValue(0);
  const CValue deck = f.Call(refn_ds_list_create);
  for (int32_t k = 0; k < 3; ++k) f.Call(refn_ds_list_add, {deck, CValue(k)});
  f.Of(re, re_attack_deck) = deck;
}

namespace encounter_gl_test {

TEST(EncounterGl, AFullEncounterFrameMatchesItsGoldenImage) {
  const ScenarioResult r = Scenario_Run("tests/game/road_event/scene173/encounter_gl.scenario");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.exitCode, 0) << r.console;
  ASSERT_EQ(r.screens.count("encounter_frame"), 1u) << r.console;
  ExpectGoldenPng(Scenario_SourceRoot() + "/tests/game/golden/", "encounter_frame", r.screens.at("encounter_frame"), 2);
}

}  // namespace encounter_gl_test
