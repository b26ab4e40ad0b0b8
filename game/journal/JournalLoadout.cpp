// The loadout on the skills page: the strip arrows over the unequipped
// skills, the slot under the pointer (or under the carried skill), carrying
// a skill picked up from the tree or a slot, and dropping it.
// Invariants: a drop leaves the player's bar holding each owned skill once:
// a drop that hits a slot equips there and is then never also an unequip;
// a carried skill let go where it does nothing goes back where it was.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/journal/JournalKit.h"
#include "game/journal/JournalNames.h"

namespace journal_loadout {

using journal::Call;

// Loadout returns early when this object is absent, so the helpers it calls use the result without
// a check.
CValue SkillUi(const CScriptFrame& f) { return journal::Obj(f, "obj_skill_ui"); }

// The bar is row 0 of the skill array, and -1 in an entry means an empty slot.
CValue BarEntry(const CScriptFrame& f, int i) { return f.Of(SkillUi(f), jn_skill)[0][i].Get(); }
void SetBarEntry(const CScriptFrame& f, int i, const CValue& v) { f.Of(SkillUi(f), jn_skill)[0][i] = v; }

// Both arrows are switched on first and then off at the end they have reached. When everything
// fits, the smallest and largest positions are both 0 and neither arrow stays active there.
void Arrows(const CScriptFrame& f) {
  const CValue left = f.Self(jn_ue_left_button).Get(), right = f.Self(jn_ue_right_button).Get();
  const int n = f.Of(SkillUi(f), jn_skills)[0].Int();
  journal::ButtonSet(f, left, jn_active, CValue(true));
  journal::ButtonSet(f, right, jn_active, CValue(true));
  f.Self(jn_pos_min) = CValue(0);
  // With 20 skills, 5 loadout slots and 8 shown, the strip can move 7 steps. With 10 skills the
  // result is -3, which becomes 0.
  const int room = n - f.Self(jn_load_out_max).Int() - f.Self(jn_ue_skills_show).Int();
  f.Self(jn_pos_max) = CValue(room > 0 ? room : 0);
  const int pos = f.Self(jn_ue_pos).Int();
  if (pos == f.Self(jn_pos_min).Int()) journal::ButtonSet(f, left, jn_active, CValue(false));
  if (pos == f.Self(jn_pos_max).Int()) journal::ButtonSet(f, right, jn_active, CValue(false));
  if (journal::ButtonGet(f, left, jn_clicked).Bool()) {
    f.Self(jn_ue_pos) = CValue(pos - 1 > 0 ? pos - 1 : 0);
    // The click is consumed here, otherwise the strip would move again on the next frame.
    journal::ButtonSet(f, left, jn_clicked, CValue(false));
  }
  if (journal::ButtonGet(f, right, jn_clicked).Bool()) {
    // The position is read again because the left arrow may have changed it a moment ago.
    const int now = f.Self(jn_ue_pos).Int(), max = f.Self(jn_pos_max).Int();
    f.Self(jn_ue_pos) = CValue(now + 1 < max ? now + 1 : max);
    journal::ButtonSet(f, right, jn_clicked, CValue(false));
  }
}

void SlotHover(const CScriptFrame& f, const journal::StepInputs& in) {
  f.Self(jn_eq_skill_hovered) = CValue(-1);
  const double wh = f.Self(jn_skill_wh).Real();
  double px = in.mx, py = in.my;
  // While a skill is carried, the middle of its icon is tested instead of the pointer. With a grip
  // offset of -10 and a cell size of 32, the test point is the pointer plus 6.
  if (journal::Num(f.Self(jn_holding_skill).Get(), -1) != -1) {
    px = in.mx + f.Self(jn_holding_sill_offset_x).Real() + wh * 0.5;
    py = in.my + f.Self(jn_holding_sill_offset_y).Real() + wh * 0.5;
  }
  const int slots = f.Self(jn_load_out_max).Int();
  for (int g = 0; g < slots; ++g) {
    const double sx = f.Self(jn_loadout_skills_x_start).Real() + f.Self(jn_loadout_skills_x_spc).Real() * g;
    const double sy = f.Self(jn_loadout_skills_y).Real();
    // Both edges count as inside and the loop does not stop at a hit, so where slots touch the
    // later one wins. Slots at 10 and 42 with size 32 share x 42, which goes to the second.
    if (sx <= px && px <= sx + wh && sy <= py && py <= sy + wh) {
      f.Self(jn_eq_skill_hovered) = CValue(g);
      const CValue s = BarEntry(f, g);
      if (journal::Num(s, -1) != -1) {
        const CValue desc = Call(f, jnc_scr_skill_get_desc, {s});
        const CValue text = journal::Text(desc) == "none" ? CValue("") : desc;
        Call(f, jnc_scr_tooltip_show,
             {CValue(0), CValue(0), Call(f, jnc_scr_skill_get_name, {s}), text, CValue("skill_info"), s, CValue(false),
              CValue(-1), CValue(-1)});
      }
    }
  }
}

void Drop(const CScriptFrame& f) {
  f.Self(jn_gp_just_picked_up_skill) = CValue(true);
  f.Self(jn_gp_holding_skill) = CValue(false);
  const int from = f.Self(jn_holding_skill).Int();
  const CValue id = f.Self(jn_holding_skill_id).Get();
  const bool fromEq = f.Self(jn_holding_skill_from_eq).Bool();
  // A skill taken from the bar is first put back in its slot, because the swap below works on
  // positions. If the drop hits nothing, this alone returns the skill to where it was.
  if (fromEq) SetBarEntry(f, from, id);
  const int e = f.Self(jn_eq_skill_hovered).Int();
  bool equipped = false;
  if (e != -1) {
    Call(f, jnc_scr_skill_player_swap, {CValue(from), CValue(e)});
    f.Of(SkillUi(f), jn_skill_wob_amp_x)[e] = CValue(4);
    f.Of(SkillUi(f), jn_skill_wob_amp_y)[e] = CValue(10);
    Call(f, jnc_scr_skill_sound_equip);
    Call(f, jnc_scr_skills_remove_empty);
    Call(f, jnc_scr_skill_sound_equip);
    // Written after the swap and the removal of empty entries, so the slot ends up with the
    // carried skill whatever those calls left there. The reload has to follow this write.
    SetBarEntry(f, e, id);
    Call(f, jnc_scr_skill_ui_reload_skills);
    equipped = true;
  }
  // An equip on a slot wins over the unequip, so no skill is lost or doubled.
  if (!equipped && f.Self(jn_mouse_in_loadout).Bool() && fromEq) {
    // The slot was refilled at the start of the drop, so it is emptied before the skill is added
    // back; otherwise the skill would be held twice.
    SetBarEntry(f, from, CValue(-1));
    Call(f, jnc_scr_skill_add, {id});
  }
  f.Self(jn_holding_skill_from_eq) = CValue(false);
  // -1 is what the hover, the carry step and Loadout test for nothing being carried.
  f.Self(jn_holding_skill) = CValue(-1);
  f.Self(jn_holding_skill_id) = CValue(-1);
}

// Runs only while a skill is carried. The slot is chosen first, then its clamp is opened, then the
// unequip button and finally the drop are handled, since the later steps use the chosen slot.
void Carrying(const CScriptFrame& f, journal::StepInputs& in) {
  using journal::Pressed;
  using journal::PressedOrRepeat;
  if (in.gamepad) {
    int slot = f.Self(jn_gp_holding_skill_slot).Int();
    if (PressedOrRepeat(f, "left")) --slot;
    if (PressedOrRepeat(f, "right")) ++slot;
    // The slot stops at 0 and 4 instead of wrapping round, and it replaces what the pointer hover
    // found.
    slot = slot < 0 ? 0 : (slot > 4 ? 4 : slot);
    f.Self(jn_gp_holding_skill_slot) = CValue(slot);
    f.Self(jn_eq_skill_hovered) = CValue(slot);
    // Cancel also counts as a drop below, and clearing the slot here makes that drop hit no slot.
    if (Pressed(f, "cancel")) f.Self(jn_eq_skill_hovered) = CValue(-1);
  }
  const int e = f.Self(jn_eq_skill_hovered).Int();
  if (e != -1) {
    const CValue ui = SkillUi(f);
    // The sound plays once on reaching an empty slot: the clamp is set to 2 right after, so the
    // next frame over the same slot is silent.
    if (f.Of(ui, jn_skill_clamp_ii)[e].Int() != 2 && journal::Num(BarEntry(f, e), -1) == -1) {
      Call(f, jnc_scr_skill_sound_hanger);
    }
    f.Of(ui, jn_skill_clamp_ii)[e] = CValue(2);
    f.Of(ui, jn_skill_clamp_ii_t)[e] = CValue(0);
  }
  // Unequipping from the hand does its own clearing of the carry state and does not go through
  // Drop.
  if (in.gamepad && f.Self(jn_gp_holding_skill).Bool() && Pressed(f, "special")) {
    SetBarEntry(f, f.Self(jn_holding_skill).Int(), CValue(-1));
    Call(f, jnc_scr_skill_add, {f.Self(jn_holding_skill_id).Get()});
    f.Of(SkillUi(f), jn_gp_mode) = CValue("skills");
    in.book = false;
    f.Self(jn_gp_just_picked_up_skill) = CValue(true);
    f.Self(jn_hovered_skill_id) = CValue(-1);
    f.Self(jn_eq_skill_hovered) = CValue(-1);
    f.Self(jn_gp_holding_skill) = CValue(false);
    f.Self(jn_holding_skill_from_eq) = CValue(false);
    f.Self(jn_holding_skill) = CValue(-1);
    f.Self(jn_holding_skill_id) = CValue(-1);
    Call(f, jnc_scr_skill_ui_reload_skills);
  }
  // The unequip above may just have ended the carry, and Drop must not run with a source slot of
  // -1.
  if (journal::Num(f.Self(jn_holding_skill).Get(), -1) == -1) return;
  bool drop;
  if (in.gamepad) {
    // The flag keeps the press that picked the skill up from also dropping it in the same frame.
    // With a mouse, the drop is simply the button no longer being held.
    drop = (Pressed(f, "action") || Pressed(f, "cancel") || Pressed(f, "accept")) &&
           !f.Self(jn_gp_just_picked_up_skill).Bool();
  } else {
    drop = !Call(f, jnc_scr_input_lclick).Bool();
  }
  if (drop) Drop(f);
}

}  // namespace journal_loadout

namespace journal {

void PickUpFromTree(const CScriptFrame& f, StepInputs& in, int c, int r) {
  const CValue ui = Obj(f, "obj_skill_ui");
  f.Self(jn_gp_in_tab) = CValue(false);
  in.book = false;
  f.Of(ui, jn_gp_mode) = CValue("skills");
  f.Self(jn_gp_holding_skill) = CValue(true);
  f.Self(jn_gp_holding_skill_slot) = f.Of(ui, jn_gp_skill_hovered).Get();
  f.Self(jn_gp_just_picked_up_skill) = CValue(true);
  const CValue id = f.Self(jn_s_skill)[c][r].Get();
  f.Self(jn_holding_skill_id) = id;
  if (Num(id, -1) != -1) f.Self(jn_holding_skill) = SkillSlot(f, id);
  // The offset from pointer to icon is kept so the icon does not jump when gripped. With the
  // journal at 20, the cell at 80 and the pointer at 110, it is -10.
  f.Self(jn_holding_sill_offset_x) = CValue(journal::X(f)) + f.Self(jn_pos_x)[c][r].Get() - CValue(in.mx);
  f.Self(jn_holding_sill_offset_y) = CValue(journal::Y(f)) + f.Self(jn_pos_y)[c][r].Get() - CValue(in.my);
}

void Loadout(const CScriptFrame& f, StepInputs& in) {
  if (!Exists(f, "obj_skill_ui")) return;
  journal_loadout::Arrows(f);
  journal_loadout::SlotHover(f, in);
  const double x = journal::X(f), y = journal::Y(f);
  // Computed before the carry step because Drop reads it to decide on an unequip.
  f.Self(jn_mouse_in_loadout) = CValue(x <= in.mx && in.mx <= x + 480 && y + 2 <= in.my && in.my <= y + 270);
  if (Num(f.Self(jn_holding_skill).Get(), -1) != -1) journal_loadout::Carrying(f, in);
}

}  // namespace journal
