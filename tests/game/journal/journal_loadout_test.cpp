// The loadout with a scripted pointer: the strip limits and arrows, slot hit
// boxes (edges inside, the carried icon's centre tested), a tree skill
// equipped on an empty slot, a slot skill dropped on its own slot, a drop
// that meets both the equip and the unequip, and the gamepad's "special".
// The bar's own operations stand in on the player's bar: a swap of two
// entries, the removal of empty entries after the loadout, an append.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/journal/JournalScripts.h"
#include "tests/game/journal/journal_world.h"

namespace journal_loadout_test {

using journal_world::Field;
using journal_world::First;
using journal_world::J;
using journal_world::JT;
using journal_world::Set;
using journal_world::T;

std::string Bar(const CScriptFrame& f) {
  std::string out;
  for (int s : journal_world::BarOf(f)) out += (out.empty() ? "" : " ") + std::to_string(s);
  return out;
}

// The bar's operations, on bar 0 of the stand-in skill bar.
CValue BarOps(const std::string& name, const CScriptFrame& f) {
  std::vector<int> bar = journal_world::BarOf(f);
  if (name == "scr_skill_player_swap") {
    std::swap(bar[size_t(f.Arg(0).Int())], bar[size_t(f.Arg(1).Int())]);
  } else if (name == "scr_skills_remove_empty") {
    std::vector<int> kept(bar.begin(), bar.begin() + 5);
    for (size_t i = 5; i < bar.size(); ++i) {
      if (bar[i] != -1) kept.push_back(bar[i]);
    }
    bar = kept;
  } else if (name == "scr_skill_add") {
    bar.push_back(f.Arg(0).Int());
  } else {
    return CValue();
  }
  journal_world::Bar(f, bar);
  return CValue();
}

void Carry(const CScriptFrame& f, int index, int skill, bool fromSlot, double ox, double oy) {
  const CValue journal = First(f, "obj_journal");
  Set(f, journal, "holding_skill", CValue(index));
  Set(f, journal, "holding_skill_id", CValue(skill));
  Set(f, journal, "holding_skill_from_eq", CValue(fromSlot));
  Set(f, journal, "holding_sill_offset_x", CValue(ox));
  Set(f, journal, "holding_sill_offset_y", CValue(oy));
}

TEST(JournalScenario, LoadoutStripSlotsAndDrops) {
  JournalWorld w;
  w.frames = 18;
  w.owned = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  w.answer = BarOps;
  w.setup = [&](const CScriptFrame& f) {
    journal_world::Trees(f, {{"normal,6,0,0,none"}});
    journal_world::Bar(f, {1, 2, -1, 4, 5, 6, 7, 8, 9});
  };
  std::vector<std::string> at(19);
  w.before = [&](const CScriptFrame& f, int n) {
    const CValue journal = First(f, "obj_journal");
    const CValue right = Field(f, journal, "ue_right_button");
    if (n == 1) f.Call(qxl_Script_scr_journal_open);
    if (n == 2) journal_world::Bar(f, {1, 2, -1, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    if (n >= 3 && n <= 6) Set(f, right, "clicked", CValue(true));  // the fourth click is past the end
    if (n == 7) w.mx = 65, w.my = 42;                              // slot 1's top-left corner
    if (n == 8) w.mx = 97, w.my = 74;                              // its bottom-right corner
    if (n == 9) w.mx = 98, w.my = 74;                              // one pixel right of it
    if (n == 10) {  // skill 6 (bar index 5) picked up from the tree by its corner
      w.mx = Field(f, journal, "pos_x")[0][0].Real();
      w.my = J(f, "y") + Field(f, journal, "pos_y")[0][0].Real();
      w.lpress = w.lheld = true;
    }
    if (n == 11 || n == 12) w.mx = 90, w.my = 30, w.lheld = true;  // the icon's centre on slot 2, the mouse on none
    if (n == 13) w.mx = 90, w.my = 30;                             // let go: equipped on the empty slot
    if (n == 14) {  // skill 1 lifted out of slot 0 (the bar empties the slot meanwhile)
      CValue wob = Field(f, First(f, "obj_skill_ui"), "skill_wob_amp_x");
      wob[0] = CValue(0);
      Set(f, First(f, "obj_skill_ui"), "skill_wob_amp_x", wob);
      std::vector<int> bar = journal_world::BarOf(f);
      bar[0] = -1;
      journal_world::Bar(f, bar);
      Carry(f, 0, 1, true, 0, 0);
      w.mx = 30, w.my = 44, w.lheld = true;
    }
    if (n == 15) w.mx = 30, w.my = 44;  // dropped back on its own slot
    if (n == 16) {                      // skill 2 out of slot 1: its centre over slot 3, the mouse low over the page
      std::vector<int> bar = journal_world::BarOf(f);
      bar[1] = -1;
      journal_world::Bar(f, bar);
      Carry(f, 1, 2, true, -6, -40);
      w.mx = 150, w.my = 90, w.lheld = true;
    }
    if (n == 17) w.mx = 150, w.my = 90;
    if (n == 18) {  // the gamepad carries skill 12 (index 10) from the tree: "special" unequips it
      w.gamepad = true;
      Carry(f, 10, 12, false, 0, 0);
      Set(f, journal, "gp_holding_skill", CValue(true));
      Set(f, First(f, "obj_skill_ui"), "gp_mode", CValue("in_book"));
      w.pressed = {"special"};
    }
  };
  w.after = [&](const CScriptFrame& f, int n) {
    const CValue journal = First(f, "obj_journal");
    const CValue ui = First(f, "obj_skill_ui");
    const std::string arrows = T(Field(f, Field(f, journal, "ue_left_button"), "active")) +
                               T(Field(f, Field(f, journal, "ue_right_button"), "active"));
    if (n <= 6) at[size_t(n)] = JT(f, "pos_max") + " " + JT(f, "ue_pos") + " " + arrows;
    if (n >= 7 && n <= 9) at[size_t(n)] = JT(f, "eq_skill_hovered");
    if (n >= 10 && n <= 12) {
      at[size_t(n)] = JT(f, "holding_skill") + " " + JT(f, "holding_skill_id") + " " + JT(f, "eq_skill_hovered") +
                      " hangers " + std::to_string(journal_world::Count(w.calls, "scr_skill_sound_hanger"));
    }
    if (n == 13 || n == 15 || n == 17) {
      at[size_t(n)] = Bar(f) + " | held " + JT(f, "holding_skill") + " equip " +
                      std::to_string(journal_world::Count(w.calls, "scr_skill_sound_equip")) + " wob " +
                      T(Field(f, ui, "skill_wob_amp_x")) + " " + T(Field(f, ui, "skill_wob_amp_y"));
      w.calls.clear();
    }
    if (n == 18) at[18] = Bar(f) + " | " + JT(f, "holding_skill") + " " + T(Field(f, ui, "gp_mode"));
  };
  ASSERT_EQ(JournalWorld_Run(w), "");
  EXPECT_EQ(at[1], "0 0 00");  // 9 skills: nothing to scroll
  EXPECT_EQ(at[2], "3 0 01");  // 12 skills: three positions
  EXPECT_EQ(at[5], "3 3 11");
  EXPECT_EQ(at[6], "3 3 10");  // at the end the right arrow is off
  EXPECT_EQ(at[7], "1");
  EXPECT_EQ(at[8], "1");
  EXPECT_EQ(at[9], "-1");
  EXPECT_EQ(at[10], "5 6 -1 hangers 0");
  EXPECT_EQ(at[11], "5 6 2 hangers 1");
  EXPECT_EQ(at[12], "5 6 2 hangers 1");  // the empty slot's clamp opens once
  // Equipped on the empty slot 2; the empty entry left at index 5 is gone; the equip sound twice.
  EXPECT_EQ(at[13], "1 2 6 4 5 7 8 9 10 11 12 | held -1 equip 2 wob [0,0,4,0,0] [0,0,10,0,0]");
  // Back on its own slot: kept, and the slot wobbles.
  EXPECT_EQ(at[15], "1 2 6 4 5 7 8 9 10 11 12 | held -1 equip 2 wob [4,0,4,0,0] [10,0,10,0,0]");
  // A slot skill dropped on another slot over the page: equipped, not also unequipped; each skill once.
  EXPECT_EQ(at[17], "1 4 6 2 5 7 8 9 10 11 12 | held -1 equip 2 wob [4,0,4,4,0] [10,0,10,10,0]");
  EXPECT_EQ(at[18], "1 4 6 2 5 7 8 9 10 11 -1 12 | -1 skills");
}

}  // namespace journal_loadout_test
