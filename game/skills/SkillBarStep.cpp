// The skill bar object's Step and End Step: the panel's slides, the turn
// gate, the choice of the current seat bar by mouse or gamepad, the cards'
// slides, the seat highlight and the mirror frame; then the gamepad help
// line and the tooltip backdrop's fade.
// Invariants: nothing runs outside the game room; an inactive bar has no
// current bar; one input branch (mouse or gamepad) is taken per frame; the
// frame image stays within 0..rm_frame_iis whatever the highlight.
#include <algorithm>
#include <string>

#include "engine/room/Room.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"
#include "game/frame/TextTables.h"
#include "game/skills/SkillBarNames.h"
#include "game/skills/SkillBarScripts.h"
#include "game/skills/SkillBarStep.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillPanelNames.h"

namespace skill_bar_step {

// Advances the skill bar by one frame. The Step event passes its gates, fills one SkillStepInput
// and hands it to the seat choice and to the card and glovebox pieces. These share state through
// the instance's variables, so their order matters: the slides move the panel before the seat
// buttons are tested against the mouse, old hovers are cleared before the card hover runs, and
// usability is refreshed before cards are played. The End Step then sets the gamepad help line and
// fades the tooltip backdrop.
constexpr int32_t kGameRoom = 3;

bool Is(const CScriptFrame& f, const char* mode) { return Skill_TextOf(f.Self(sk_mode).Get()) == mode; }
bool Pressed(const CScriptFrame& f, const char* verb) {
  return Game_CallByName(f, skcall_input_check_pressed, {verb}).Bool();
}
void Sound(const CScriptFrame& f, const char* tag) {
  const CValue sound = Game_CallByName(f, skcall_scr_get_random_asset_from_tag, {tag});
  Game_CallByName(f, skcall_scr_sfx_play, {sound});
}
// The tweens take elapsed time, start, change and duration. The change is a distance and not an
// end value, which is why the callers pass in - out or out - in.
double Ease(const CScriptFrame& f, ScriptFunction tween, double t, double start, double change, double time) {
  return f.Call(tween, {CValue(t), CValue(start), CValue(change), CValue(time)}).Real();
}

// The frame's y moved: the cards' row and the seat buttons follow it.
void PlaceRow(const CScriptFrame& f) {
  const double y = f.Self(sk_rm_frame_y).Real(), h = f.Self(sk_rm_frame_h).Real();
  const double off = f.Self(sk_rm_y_offset).Real();
  // The card row hangs below the frame: y 10, height 80, distance 6 and offset 4 put it at 92.
  f.Self(sk_skill_bar_y) = CValue(y + h + f.Self(sk_skill_bar_frame_dist).Real() - off);
  const int32_t bars = f.Self(sk_skill_bars).Int();
  // The buttons' y is their centre, level with the middle of the frame; with the same numbers it
  // is 10 + 40 - 4 = 46.
  for (int32_t i = 0; i < bars; ++i) f.Self(sk_skill_bar_button_y)[i] = CValue(y + h / 2 - off);
}

// Intro and outro have separate flags and counters. If both are set, the outro runs second and its
// position is the one that stays.
void Slides(const CScriptFrame& f) {
  if (f.Self(sk_intro_tween_in).Bool()) {
    // Counted before easing, so the first frame already moves and the last one eases with the full
    // time.
    f.Self(sk_intro_tween_t) += CValue(1);
    const double out = f.Self(sk_rm_frame_y_out).Real(), in = f.Self(sk_rm_frame_y_in).Real();
    f.Self(sk_rm_frame_y) = CValue(Ease(f, qxl_Script_scr_tween_in_out_sin, f.Self(sk_intro_tween_t).Real(), out,
                                        in - out, f.Self(sk_intro_tween_time).Real()));
    PlaceRow(f);
    if (f.Self(sk_intro_tween_t).Real() >= f.Self(sk_intro_tween_time).Real()) {
      f.Self(sk_intro_tween_t) = CValue(0);
      f.Self(sk_intro_tween_in) = CValue(false);
      // The road event starts only once the panel has arrived. The "selecting" mode set here is
      // also what opens SeatChoice and the glovebox.
      if (Game_InstanceExists(f, "obj_road_event")) {
        Game_CallByName(f, skcall_scr_trigger_road_event_start);
        f.Self(sk_mode) = CValue("selecting");
      }
    }
  }
  if (f.Self(sk_outro_tween).Bool()) {
    f.Self(sk_outro_tween_t) += CValue(1);
    const double out = f.Self(sk_rm_frame_y_out).Real(), in = f.Self(sk_rm_frame_y_in).Real();
    f.Self(sk_rm_frame_y) = CValue(Ease(f, qxl_Script_scr_tween_in_out_sin, f.Self(sk_outro_tween_t).Real(), in,
                                        out - in, f.Self(sk_outro_tween_time).Real()));
    PlaceRow(f);
    if (f.Self(sk_outro_tween_t).Real() >= f.Self(sk_outro_tween_time).Real()) {
      f.Self(sk_outro_tween_t) = CValue(0);
      f.Self(sk_outro_tween) = CValue(false);
      // Cleared only when the slide is over, because an inactive bar leaves Step before Slides and
      // the panel would stop halfway.
      f.Self(sk_active) = CValue(false);
      // Restored after the slide, since each of its frames computes start and distance from
      // sk_rm_frame_y_in.
      f.Self(sk_rm_frame_y_in) = f.Self(sk_rm_frame_y_in_normal).Get();
    }
  }
}

// Walks the left-to-right seat order from the cursor to the next seat that
// holds a rider (or to an end); answers the bar there.
int32_t Walk(const CScriptFrame& f, int32_t step, int32_t choosable) {
  int32_t pos = f.Self(sk_ltr_sb_pos).Int() + step;
  for (;;) {
    // Running past the right end pulls the position back to the last choosable seat without a
    // rider test. With three seats, the cursor on 1 and seat 2 empty, the walk goes 2, 3 and
    // settles on 2.
    if (step > 0 && pos >= choosable) {
      pos = choosable - 1;
      break;
    }
    // Position 0 is likewise accepted whether or not a rider sits there, which also ends the walk
    // to the left.
    if (step < 0 && pos <= 0) {
      pos = 0;
      break;
    }
    if (f.Self(sk_skill_bar_hh)[f.Self(sk_left_to_right_sb)[pos].Int()].Real() != -1) break;
    pos += step;
  }
  f.Self(sk_ltr_sb_pos) = CValue(pos);
  return f.Self(sk_left_to_right_sb)[pos].Int();
}

void SeatChoice(const CScriptFrame& f, const SkillStepInput& in) {
  f.Self(sk_sb_btn_hovered) = CValue(-1);
  // While racing there is one choosable entry, so the mouse loop tests bar 0 alone.
  const int32_t choosable = Global(sk_RACING).Bool() ? 1 : f.Self(sk_skill_bars).Int();
  if (in.gamepad) {
    const bool rb = Pressed(f, "rb");
    // When both shoulder buttons are pressed in one frame, rb wins and lb is not asked.
    const bool lb = !rb && Pressed(f, "lb");
    if (rb || lb) {
      // Read before Walk, which moves the cursor this lookup depends on.
      const int32_t old = f.Self(sk_left_to_right_sb)[f.Self(sk_ltr_sb_pos).Int()].Int();
      const int32_t bar = Walk(f, rb ? 1 : -1, choosable);
      // At an end Walk can answer the bar already chosen; then there is no sound and the hovered
      // card stays as it was.
      if (bar != old) {
        f.Call(qxl_Script_scr_skill_ui_set_skill_bar, {CValue(bar)});
        Sound(f, "sfx_re_select_hh");
        f.Self(sk_gp_skill_hovered) = CValue(0);
      }
    }
  } else {
    const double h = f.Self(sk_sb_btn_h).Real();
    for (int32_t i = 0; i < choosable; ++i) {
      const double bx = f.Self(sk_skill_bar_button_x)[i].Real(), by = f.Self(sk_skill_bar_button_y)[i].Real();
      const double w = f.Self(sk_sb_btn_w)[i].Real();
      // Button positions are centres and both edges count: x 100 with width 40 covers 80 to 120.
      // The loop does not stop at a hit, so where buttons overlap the highest index wins.
      if (in.mx >= bx - w / 2 && in.mx <= bx + w / 2 && in.my >= by - h / 2 && in.my <= by + h / 2) {
        f.Self(sk_sb_btn_hovered) = CValue(i);
        if (SkillBar_Has(f, "obj_input_controller"))
          f.Of(Game_ObjectIndex(f, "obj_input_controller"), sk_mouse_ii) = CValue(1);
      }
    }
    const int32_t hovered = f.Self(sk_sb_btn_hovered).Int();
    if (hovered != -1 && Game_CallByName(f, skcall_scr_input_lclick_pressed).Bool()) {
      f.Call(qxl_Script_scr_skill_ui_set_skill_bar, {CValue(hovered)});
      Sound(f, "sfx_re_select_hh");
    }
  }
  const int32_t hovered = f.Self(sk_sb_btn_hovered).Int();
  // Compared with the previous value so that the sound plays on entering a button and not on every
  // frame over it. The gamepad branch leaves the hover at -1 and stays silent here.
  if (hovered != f.Self(sk_last_sb_btn_hovered).Int() && hovered != -1) {
    // An empty rider seat is silent.
    if (!(hovered > 0 && f.Self(sk_skill)[hovered][0].Real() == -1)) Sound(f, "sfx_re_hover_hh");
  }
  f.Self(sk_last_sb_btn_hovered) = CValue(hovered);
}

// Both slides write sk_skills_tween_y. The first goes from its start by the change, the second
// from 0 by the same change reversed, so a change of 60 ends the second at -60.
void CardSlides(const CScriptFrame& f) {
  if (f.Self(sk_skills_tweening).Bool()) {
    f.Self(sk_skills_tween_t) += CValue(1);
    f.Self(sk_skills_tween_y) =
        CValue(Ease(f, qxl_Script_scr_tween_ease_in_out_back, f.Self(sk_skills_tween_t).Real(),
                    f.Self(sk_skills_tween_y_start).Real(), f.Self(sk_skills_tween_y_change).Real(),
                    f.Self(sk_skills_tween_time).Real()));
    if (f.Self(sk_skills_tween_t).Real() >= f.Self(sk_skills_tween_time).Real()) {
      f.Self(sk_skills_tweening) = CValue(false);
      f.Self(sk_skills_tween_t) = CValue(0);
    }
  }
  if (f.Self(sk_skills_tweening_up).Bool()) {
    f.Self(sk_skills_tween_up_t) += CValue(1);
    f.Self(sk_skills_tween_y) =
        CValue(Ease(f, qxl_Script_scr_tween_ease_in_out_back, f.Self(sk_skills_tween_up_t).Real(), 0,
                    -f.Self(sk_skills_tween_y_change).Real(), f.Self(sk_skills_tween_up_time).Real()));
    if (f.Self(sk_skills_tween_up_t).Real() >= f.Self(sk_skills_tween_up_time).Real()) {
      f.Self(sk_skills_tween_up_t) = CValue(0);
      f.Self(sk_skills_tweening_up) = CValue(false);
    }
  }
}

void Highlight(const CScriptFrame& f) {
  f.Call(qxl_Script_scr_skill_rm_mirror_set_hl_position);
  const double goal = f.Self(sk_rm_hl_gradient_x_goal).Real();
  // Covers a quarter of the remaining distance each frame: from 0 towards 100 it goes 25, 43.75,
  // 57.8, slowing as it nears the goal.
  const double x = f.Self(sk_rm_hl_gradient_x).Real() + (goal - f.Self(sk_rm_hl_gradient_x).Real()) * 0.25;
  f.Self(sk_rm_hl_gradient_x) = CValue(x);
  const double half = f.Self(sk_rm_frame_w).Real() / 2;
  // Without the frame's art the mirror has no width: no sway.
  const double par = half > 0 ? (x - half) / half * f.Self(sk_rm_par_x_max).Real() : 0;
  // The sway is 0 at the mirror's centre and reaches its maximum at the right edge: width 200, x
  // 150 and maximum 8 give 4. The layers below take a share of it, using the same factors as the
  // vertical offsets.
  f.Self(sk_rm_par_x) = CValue(par);
  f.Self(sk_rm_par_x_fs) = CValue(par * f.Self(sk_rm_par_y_fs_perc).Real());
  f.Self(sk_rm_par_x_bs) = CValue(par * f.Self(sk_rm_par_y_bs_perc).Real());
  f.Self(sk_rm_par_x_bg) = CValue(par * f.Self(sk_rm_par_y_bg_perc).Real());
  const double max = f.Self(sk_rm_hl_gradient_x_max).Real();
  // With minimum 20, maximum 200 and x 120 the fraction is 0.5, and iis 4 then gives image 2.5. A
  // maximum of 0 yields image 0 instead of a division by zero.
  const double frac = max != 0 ? (x - f.Self(sk_rm_hl_gradient_x_min).Real()) / max : 0;
  const double iis = f.Self(sk_rm_frame_iis).Real();
  // std::clamp needs an upper bound that is not below the lower one, hence the inner max for a
  // negative iis.
  const double ii = std::clamp(frac * (iis + 1), 0.0, std::max(iis, 0.0));
  f.Self(sk_rm_frame_ii) = CValue(ii);
  // Zero when the middle image shows; iis 4 with image 2.5 gives -0.5.
  f.Self(sk_rm_frame_ii_skill_x_extra) = CValue(iis / 2 - ii);
}

void VerticalOffsets(const CScriptFrame& f) {
  f.Self(sk_rm_par_y_update_t) += CValue(1);
  // Until the time is reached the offsets keep their last values; with a time of 10 the tenth call
  // writes them and restarts the count.
  if (f.Self(sk_rm_par_y_update_t).Real() < f.Self(sk_rm_par_y_update_time).Real()) return;
  f.Self(sk_rm_par_y) = CValue(0);
  const double y = 0;
  f.Self(sk_rm_par_y_fs) = CValue(y * f.Self(sk_rm_par_y_fs_perc).Real());
  f.Self(sk_rm_par_y_bs) = CValue(y * f.Self(sk_rm_par_y_bs_perc).Real() - 4);
  f.Self(sk_rm_par_y_bg) = CValue(y * f.Self(sk_rm_par_y_bg_perc).Real() - 4);
  f.Self(sk_rm_par_y_update_t) = CValue(0);
}

}  // namespace skill_bar_step

QXL_EVENT(obj_skill_ui, Step, 0) {
  using namespace skill_bar_step;
  if (Room_CurrentIndex() != kGameRoom) return;
  // An intro needs sk_active set beforehand, because Slides lies beyond this return.
  if (!f.Self(sk_active).Bool()) {
    f.Self(sk_skill_bar_current) = CValue(-1);
    return;
  }
  SkillStepInput in{};
  // While gp_status_mode is on, the frame is treated as mouse mode even if the player holds a
  // gamepad.
  in.gamepad = Game_CallByName(f, skcall_input_player_using_gamepad).Bool() &&
               !SkillBar_Field(f, "obj_stats_controller", "gp_status_mode", sk_gp_status_mode).Bool();
  in.mx = Skill_Number(Global(var_MX).Get(), 0);
  in.my = Skill_Number(Global(var_MY).Get(), 0);
  Slides(f);
  // Read after Slides, which may just have triggered the road event's start, so the gate sees the
  // mode the event has by then.
  in.mayAct = !(Game_InstanceExists(f, "obj_road_event") &&
                Skill_TextOf(f.Of(Game_ObjectIndex(f, "obj_road_event"), sk_mode).Get()) != "passive");
  if (Is(f, "selecting") && in.mayAct && !Game_CallByName(f, skcall_scr_waiting_for_tutorial).Bool()) {
    SeatChoice(f, in);
  }
  CardSlides(f);
  Highlight(f);
  f.Self(sk_hovered_skill) = CValue(-1);
  f.Self(sk_hovered_cat) = CValue(-1);
  f.Self(sk_hovered_slot) = CValue(-1);
  f.Call(qxl_Script_scr_skill_ui_wobble_skills);
  VerticalOffsets(f);
  SkillBar_CardHover(f, in);
  // -4 is GameMaker's noone: without a current event no card is tested or played, and only the
  // tooltip piece runs.
  if (f.Self(sk_current_event).Real() != -4) {
    SkillBar_Usability(f);
    SkillBar_Glovebox(f, in);
    SkillBar_CardPlay(f, in);
  } else {
    SkillBar_CardTooltipOutside(f);
  }
  SkillBar_CardsManage(f, in);
  SkillBar_CardTimers(f);
  SkillBar_Targeting(f, in);
}

QXL_EVENT(obj_skill_ui, Step, 2) {
  using namespace skill_bar_step;
  if (Game_CallByName(f, skcall_input_player_using_gamepad).Bool() && Game_InstanceExists(f, "obj_road_event") &&
      Skill_TextOf(f.Of(Game_ObjectIndex(f, "obj_road_event"), sk_phase).Get()) == "player_phase" &&
      SkillBar_Has(f, "obj_input_controller")) {
    const char* legend =
        "[spr_gp_icon_face1,0]: Select. [spr_gp_icon_face4,0]: Skill info. [spr_gp_icon_dpad_down,0]: Glovebox. "
        "[spr_gp_icon_lt,0]: Skip turn.";
    if (Skill_TextOf(f.Self(sk_gp_mode).Get()) == "items") {
      legend = "[spr_gp_icon_face1,0]: Select. [spr_gp_icon_dpad_up,0]: Skills. [spr_gp_icon_lt,0]: Skip turn.";
    }
    // Tested last so that the targeting help replaces either of the two texts above.
    if (Is(f, "targeting")) legend = "[spr_gp_icon_face1,0]: Confirm target. [spr_gp_icon_face2,0]: Cancel.";
    const CValue input = Game_ObjectIndex(f, "obj_input_controller");
    f.Of(input, sk_draw_gp_legend) = CValue(true);
    f.Of(input, sk_gp_legend_string) = CValue(legend);
  }
  const double time = f.Self(sk_rm_tt_bg_alpha_tween_time).Real();
  double t = f.Self(sk_rm_tt_bg_alpha_tween_t).Real();
  if (SkillBar_Field(f, "obj_tooltip", "show", sk_show).Bool()) {
    // The counter moves one step per frame between 0 and the full time, so a tooltip that vanishes
    // mid-fade fades back from where it stood.
    t = std::min(t + 1, time);
  } else {
    t = std::max(t - 1, 0.0);
  }
  f.Self(sk_rm_tt_bg_alpha_tween_t) = CValue(t);
  f.Self(sk_rm_tt_bg_alpha) =
      CValue(Ease(f, qxl_Script_scr_tween_out_exp, t, 0, f.Self(sk_rm_tt_bg_alpha_max).Real(), time));
}
