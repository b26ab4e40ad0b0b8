// The destination block of the road controller's Step: the intro that rolls
// the car onto the first option, the option positions on the track, then the
// "normal" sub-steps (markers, moving, current option, track, interact hint)
// or the track reset, then the prompt answer, the glide between options and
// the car's place along the strip in pixels.
// Invariant: while the intro runs no option is current; the frame in which
// the intro or a glide ends is the frame in which the option becomes current.
#include "game/road/step/PlaceNames.h"
#include "game/road/step/RoadStep.h"

namespace place_arrival {

using namespace place_kit;
using road_step::Ctx;

// One intro frame; true when the intro ended in it.
void Intro(const CScriptFrame& f) {
  RC_SET(current_dest_option, -1);
  // Taken before the tween moves the car, so it holds the position of the frame before.
  Set(f, rpl_old_car_pos, CValue(R(f, rc_car_pos)));
  Set(f, rc_dest_intro_t, CValue(R(f, rc_dest_intro_t) + 1));
  const bool racing = GFlag(rc_RACING);
  const CValue t = CValue(R(f, rc_dest_intro_t));
  const double time = racing ? R(f, rpl_dest_intro_time_race, 400) : R(f, rpl_dest_intro_time, 120);
  if (racing) {
    // A place of fewer than six options aims past its last one.
    const int32_t n = Count(f, rpl_next_dest_options);
    // With 3 options the aim is index 2, with 8 it is index 5; the tween's target is that option's
    // bar position plus 5.
    const int32_t aim = n > 0 ? std::min(5, n - 1) : 5;
    RC_SET(car_pos, f.Call(qxl_Script_scr_tween_out_exp,
                           {t, CValue(0), CValue(AtNum(f, rc_next_dest_option_bar_x, aim) + 5), CValue(time)}));
  } else if (Is(f, rc_mode, "destination")) {
    RC_SET(car_pos, f.Call(qxl_Script_scr_tween_in_lin,
                           {t, CValue(0), CValue(AtNum(f, rc_next_dest_option_bar_x, 0)), CValue(time)}));
  } else if (Is(f, rc_mode, "side_stop")) {
    RC_SET(car_pos, f.Call(qxl_Script_scr_tween_out_exp,
                           {t, CValue(0), CValue(AtNum(f, rpl_side_stop_option_bar_x, 0)), CValue(time)}));
  }
  if (racing) {
    Call(f, rcall_scr_sfx_play, {CValue(131)});
    const CValue race = Obj(f, "obj_race_controller");
    if (Exists(f, "obj_race_controller")) {
      const int32_t n = static_cast<int32_t>(Num(f.Call(rplfn_instance_number, {race})));
      for (int32_t k = 0; k < n; ++k) {
        const CValue id = f.Call(rplfn_instance_find, {race, CValue(k)});
        Game_CallByName(f, plcall_scr_sound_fade_out, {Field(f, id, rpl_race_car_loop), CValue(180)});
      }
    }
  }
  // Everything below runs only in the frame that ends the intro. Setting the timer back to 0 there
  // lets the next intro start from its beginning.
  if (!Ge(R(f, rc_dest_intro_t), time)) return;
  Set(f, rpl_old_car_pos, CValue(R(f, rc_car_pos)));
  RC_SET(dest_intro_t, 0);
  RC_SET(dest_mode, "normal");
  RC_SET(current_dest_option, 0);
  Call(f, rcall_scr_sound_pc_change_mode, {CValue("idle")});
  // A race reports its completion and a destination its arrival; a side stop outside a race
  // reports neither.
  if (racing) {
    Call(f, plcall_scr_race_complete);
  } else if (!Is(f, rc_mode, "side_stop")) {
    Call(f, plcall_scr_trigger_dest_arrived);
  }
}

// Where each option sits on the track, in car_pos units, the car at the middle.
void OptionPositions(const CScriptFrame& f) {
  // Place units become car_pos units by x / length * max. With a length of 2000, a max of 100 and
  // the car at 20, an option at 500 lies at 25 and is drawn at 50 + 25 - 20 = 55, just right of
  // the middle. A person is shifted by their interact point less 64; a zero length puts the option
  // at 0 instead of dividing.
  const double max = R(f, rc_car_pos_max, 100), pos = R(f, rc_car_pos), len = R(f, rc_next_dest_length);
  const int32_t n = Count(f, rpl_next_dest_options);
  for (int32_t i = 0; i < n; ++i) {
    double x = len != 0 ? AtNum(f, rc_next_dest_option_x, i) / len * max : 0;
    if (IsPerson(f, i) && len != 0) x += (InteractX(f, i) - 64) / len * max;
    SetAt(f, rpl_next_dest_option_draw_x, i, CValue(max * 0.5 + x - pos));
  }
  // Side stop options carry bar positions already in car_pos units, so no length is needed. The
  // test is for existence, not for the mode.
  if (!B(f, rc_side_stop_exists)) return;
  const int32_t m = Count(f, rc_side_stop_options);
  for (int32_t i = 0; i < m; ++i) {
    SetAt(f, rpl_side_stop_option_draw_x, i, CValue(max * 0.5 + AtNum(f, rpl_side_stop_option_bar_x, i) - pos));
  }
}

bool AnyExists(const CScriptFrame& f, std::initializer_list<const char*> objects) {
  for (const char* o : objects) {
    if (Exists(f, o)) return true;
  }
  return false;
}

// Whether the hint over the current option may show.
bool HintShows(const CScriptFrame& f) {
  if (Eq(R(f, rc_current_dest_option), -1)) return false;
  if (AnyExists(f, {"obj_popup_parent", "obj_event", "obj_road_event", "obj_character_creation", "obj_introspection",
                    "obj_time_pass", "obj_black_out"})) {
    return false;
  }
  if (Active(f, "obj_work_ui") || Active(f, "obj_quest_board")) return false;
  // These are judged by a flag rather than by existence, so an instance that is present but closed
  // does not hide the hint.
  if (Active(f, "obj_inventory") || Active(f, "obj_journal") || Flag(SafeRead(f, "obj_map", rpl_show)) ||
      Active(f, "obj_calendar") || Active(f, "obj_music_menu") || Flag(SafeRead(f, "obj_map_3d_test", rpl_show))) {
    return false;
  }
  if (AnyExists(f,
                {"obj_dialogue", "obj_quest_window", "obj_garage_ui", "obj_gas_interface", "obj_hh_level_up_window"})) {
    return false;
  }
  if (Flag(SafeRead(f, "obj_stats_controller", rpl_stat_menu_show))) return false;
  if (B(f, rc_cm_active)) return false;
  return !Flag(Call(f, plcall_scr_top_close_button_active, {CValue("right")}));
}

// The button's active flag is cleared whether or not the hint shows, so a value set before this
// call does not outlast it.
void InteractHint(const CScriptFrame& f) {
  Set(f, rpl_interact_button_show, CValue(HintShows(f)));
  const CValue button = f.Self(rpl_interact_button).Get();
  if (Live(f, button)) f.Of(button, rc_active) = CValue(false);
}

// Moves the drag's anchor along with the mouse and the car while the mode is not normal. A right
// button held through an intro or glide then starts from distance 0 in MoveCar instead of making
// the car jump.
void TrackReset(const Ctx& c) {
  const CScriptFrame& f = c.f;
  Set(f, rpl_interact_button_show, CValue(false));
  RC_SET(event_track_dragging, false);
  Copy(f, rc_event_drag_car_pos_start, rc_car_pos);
  RC_SET(event_track_drag_dist, 0);
  RC_SET(event_track_drag_x, c.mx);
  Call(f, rcall_scr_destroy_all_dest_dots);
}

// A prompt that is gone hands control back to the normal mode. DestinationBlock has passed its
// normal branch by then, so those sub-steps resume in the next frame.
void PromptAnswer(const CScriptFrame& f) {
  const CValue prompt = f.Self(rc_prompt).Get();
  if (!Live(f, prompt)) {
    RC_SET(dest_mode, "normal");
    return;
  }
  if (!Is(f, rc_prompt_mode, "dest_leave")) return;
  const CValue choice = Field(f, prompt, rc_choice);
  if (IsText(choice, "yes")) {
    Call(f, plcall_scr_leave_dest, {CValue()});
  } else if (IsText(choice, "no")) {
    Call(f, plcall_scr_map_open, {CValue("choose")});
    Write(f, "obj_map", rpl_leave_mode, CValue(true));
    Write(f, "obj_map", rpl_from_exit_sign, CValue(true));
  }
}

// Clearing the drag speed stops momentum from before the click from pushing the car on once the
// normal mode returns.
void Glide(const CScriptFrame& f) {
  RC_SET(drag_speed, 0);
  Set(f, rpl_old_car_pos, CValue(R(f, rc_car_pos)));
  Set(f, rpl_dest_tween_t, CValue(R(f, rpl_dest_tween_t) + 1));
  const double start = R(f, rpl_dest_tween_start), goal = R(f, rpl_dest_tween_goal);
  const double t = R(f, rpl_dest_tween_t), time = R(f, rpl_dest_tween_time, 40);
  // The tween takes the change, not the goal: from 60 to 25 it gets -35. A duration of 0 or less
  // skips it and lands on the goal at once.
  RC_SET(
      car_pos,
      time > 0
          ? f.Call(qxl_Script_scr_tween_in_lin, {CValue(t), CValue(start), CValue(goal - start), CValue(time)}).Real()
          : goal);
  // On arrival the option stored by the click becomes current and the duration goes back to its
  // normal value. The counter must return to 0 here, because OptionTrack starts a glide without
  // resetting it.
  if (!Ge(t, time)) return;
  Set(f, rc_current_dest_option, f.Self(rpl_dest_tween_option).Get());
  Set(f, rpl_dest_tween_time, CValue(R(f, rpl_dest_tween_time_normal, 40)));
  Set(f, rpl_old_car_pos, CValue(R(f, rc_car_pos)));
  Set(f, rpl_dest_tween_t, CValue(0));
  RC_SET(dest_mode, "normal");
  Call(f, plcall_scr_input_deactivate_mouse);
}

// Turns a position on a scale of 100 into place units: 25 in a place of length 2000 is 500.
// RoadSpeedAndMotion takes its speed from the change in this value at a destination or side stop.
void PlacePosition(const CScriptFrame& f) {
  const double pos = R(f, rc_car_pos);
  RC_SET(dest_pos, pos / 100 * R(f, rc_next_dest_length));
  if (Is(f, rc_mode, "side_stop")) RC_SET(dest_pos, pos / 100 * R(f, rpl_side_stop_length));
}

}  // namespace place_arrival

namespace road_step {

using namespace place_kit;
using namespace place_arrival;

// The mode is read anew before each step, so a change acts within the frame: an intro that ends
// flows into the normal sub-steps, and a click in OptionTrack gets its first Glide step.
// PlacePosition comes last to use the final car_pos.
void DestinationBlock(const Ctx& c) {
  const CScriptFrame& f = c.f;
  if (Is(f, rc_dest_mode, "intro")) Intro(f);
  // Uses car_pos after the intro but before MoveCar or Glide, so the drawn positions do not
  // include the movement those make in this frame.
  OptionPositions(f);
  if (Is(f, rc_dest_mode, "normal")) {
    const bool canMove = Flag(Call(f, plcall_scr_can_move_car));
    Markers(c, canMove);
    if (canMove) {
      MoveCar(c);
      CurrentOption(c);
      OptionTrack(c);
    } else {
      // With the car held, no option counts as hovered, and the anchor follows the mouse so that a
      // held drag resumes without a jump.
      Set(f, rpl_hovered_dest_option, CValue(-1));
      RC_SET(event_track_drag_x, GNum(rc_MX, c.mx));
    }
    InteractHint(f);
  } else {
    TrackReset(c);
  }
  if (Is(f, rc_dest_mode, "prompt")) PromptAnswer(f);
  if (Is(f, rc_dest_mode, "tweening")) Glide(f);
  if (!Is(f, rc_dest_mode, "leaving")) PlacePosition(f);
}

}  // namespace road_step
