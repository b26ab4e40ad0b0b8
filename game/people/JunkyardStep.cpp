// The junkyard screen's Step: the message box, walking clicks, the salvage
// dial's sweep and presses, the inspect menu, the highlighted car and the
// close button; and its End Step's gamepad legend.
// Invariants: each stage reads the flags as the earlier stages of the same
// step left them; a walking goal never lies on a blocker; a salvage starts
// only with energy above 0 and fewer than the visit's maximum successes.
#include <algorithm>
#include <cmath>

#include "game/people/PeopleKit.h"

namespace junkyard_step {

using namespace people_kit;

// One reading of the pointer and buttons per step, handed to each stage, so a press means the same
// for the whole step. The pointer is in screen coordinates; cars and the guide's goal are relative
// to the yard's background.
struct Input {
  double mx, my;
  bool gp, lclick;
};

bool Accept(const CScriptFrame& f) { return Pressed(f, "accept"); }

void Sfx(const CScriptFrame& f, int sound) { Call(f, pkc_scr_sfx_play, {CValue(sound)}); }

// Turns a left click into a goal for the guide, whose own Step then walks there. Nothing happens
// while the guide is inactive or while a salvage, a message or the inspect menu is open.
void WalkClick(const CScriptFrame& f, const Input& in) {
  const CValue guy = f.Self(pk_guy).Get();
  if (!Live(f, guy) || !Flag(f.Of(guy, pk_active).Get())) return;
  if (Flag(f.Self(pk_salvaging).Get()) || Flag(f.Self(pk_text_box_active).Get()) ||
      Flag(f.Self(pk_inspect_menu_active).Get())) {
    return;
  }
  const double bx = R(f.Self(pk_bg_x).Get()), by = R(f.Self(pk_bg_y).Get());
  const bool inside = in.mx > bx + R(f.Self(pk_bounds_x1).Get()) && in.mx < bx + R(f.Self(pk_bounds_x2).Get()) &&
                      in.my > by + R(f.Self(pk_bounds_y1).Get()) && in.my < by + R(f.Self(pk_bounds_y2).Get());
  if (!inside || !in.lclick) return;
  // With the highlight gone, Highlighted returns early later in this step, so a click that starts
  // a walk does not also open the menu.
  f.Self(pk_car_highlighted) = CValue(-1);
  double tx = in.mx - bx, ty = in.my - by;
  const CValue blockers = Obj(f, "obj_junkyard_car_blocker");
  // The blocker under the click itself is remembered, because the loop below moves the goal off it
  // and its car id is still needed at the end.
  const CValue first =
      blockers.Real() < 0 ? CValue(kNoone) : f.Call(pkf_instance_position, {CValue(tx), CValue(ty), blockers});
  CValue on = first;
  // Bounded: a blocker's mask is finite, and each pass moves one pixel away.
  for (int guard = 0; Live(f, on) && guard < 1000; ++guard) {
    // The angle points at the blocker's origin and the unit step is subtracted, so the goal backs
    // away: with the origin straight to the right, the angle is 0 and tx goes from 50 to 49. If
    // that lands on another blocker, the next pass backs away from that one.
    const double a = R(f.Call(pkf_point_direction, {CValue(tx), CValue(ty), Builtin(f, on, "x"), Builtin(f, on, "y")}));
    tx -= R(f.Call(pkf_lengthdir_x, {CValue(1), CValue(a)}));
    ty -= R(f.Call(pkf_lengthdir_y, {CValue(1), CValue(a)}));
    on = f.Call(pkf_instance_position, {CValue(tx), CValue(ty), blockers});
  }
  // The goal is relative to the yard, so the background's offset is added back to place the marker
  // on the screen; the lower depth draws it in front.
  const CValue effect = Call(f, pkc_scr_create_gui_effect,
                             {CValue(tx + bx), CValue(ty + by), CValue(kSprClickMarker),
                              CValue(R(Mine(f, "depth")) - 1), CValue(false), CValue(kWhite), CValue(1)});
  if (Live(f, effect)) SetBuiltin(f, effect, "image_angle", Irandom(f, 360));
  f.Of(guy, pk_on_a_path) = CValue(true);
  f.Of(guy, pk_path_goal_x) = CValue(tx);
  f.Of(guy, pk_path_goal_y) = CValue(ty);
  // The guide's collision with a car's bounds compares this id, then highlights the car and ends
  // the walk there, possibly before the goal is reached.
  if (Live(f, first)) f.Of(guy, pk_on_a_path_car_id) = f.Of(first, pk_car_id).Get();
}

// Moves the marker one increment, then judges a press. Enough hits in a row close the salvage as
// won, and a single miss closes it as lost.
void Salvage(const CScriptFrame& f, const Input& in) {
  const CValue marker = f.Self(pk_salvage_marker).Get();
  const CValue bar = f.Self(pk_salvage_bar).Get();
  if (!Live(f, marker)) return;
  const double angle = R(Builtin(f, marker, "image_angle")) + R(f.Self(pk_salvage_ang_inc).Get());
  SetBuiltin(f, marker, "image_angle", CValue(angle));
  // The marker swings over one full turn between 90 and 450. An overshoot is undone by the next
  // step: with an increment of 3, 448 becomes 451, the sign flips and the marker returns to 448.
  if (angle >= 450 || angle <= 90) f.Self(pk_salvage_ang_inc) = CValue(-R(f.Self(pk_salvage_ang_inc).Get()));
  if (!in.lclick && !Accept(f)) return;
  // The marker sets this flag in its own Begin Step, so the movement made just above does not
  // count for this press.
  if (Flag(f.Of(marker, pk_collision).Get())) {
    Sfx(f, kSndHit);
    f.Self(pk_salvage_wins) += CValue(1);
    if (R(f.Self(pk_salvage_wins).Get()) >= R(f.Self(pk_salvage_wins_max).Get())) {
      Sfx(f, kSndComplete1);
      Sfx(f, kSndComplete2);
      // Cleared on a win as on a miss, since StartSalvage does not reset the count.
      f.Self(pk_salvage_wins) = CValue(0);
      Call(f, pkc_scr_junkyard_salvage_close, {CValue(true)});
    } else if (Live(f, bar)) {
      // A new place for the bar after each hit but the last, so the next one needs fresh timing.
      SetBuiltin(f, bar, "image_angle", Irandom(f, 360));
    }
    return;
  }
  Sfx(f, kSndMiss);
  f.Self(pk_salvage_wins) = CValue(0);
  Call(f, pkc_scr_junkyard_salvage_close, {CValue(false)});
}

// Gives 0 to 3, one point per help. StartSalvage treats 2 and 3 alike: the trait and the toolbox
// together already give the easiest bar.
int AssistLevel(const CScriptFrame& f) {
  int points = HasTrait(f, "mechanic") ? 1 : 0;
  points += Ask(f, pkc_scr_hh_got, {Call(f, pkc_scr_hh_get_id, {CValue("mechanic")})}) ? 1 : 0;
  points += Ask(f, pkc_scr_item_got, {Call(f, pkc_scr_item_get_id, {CValue("toolbox")})}) ? 1 : 0;
  return points;
}

// Expects InspectMenu to have checked the car, the energy and the visit's limit. It runs after the
// Salvage stage, so the press that starts a salvage is not also judged as a hit or miss.
void StartSalvage(const CScriptFrame& f) {
  const double depth = R(Mine(f, "depth"));
  Sfx(f, kSndSalvageStart);
  f.Self(pk_salvaging) = CValue(true);
  f.Self(pk_salvaging_car) = f.Self(pk_inspect_menu_car_id).Get();
  f.Self(pk_salvaging_difficulty) = f.Self(pk_inspect_menu_difficulty).Get();
  f.Self(pk_inspect_menu_active) = CValue(false);
  // Used as an index into the colours and as the bar's frame, hence the limit of 0 to 2; the
  // stored difficulty keeps its own value.
  const int32_t d = int32_t(std::clamp(R(f.Self(pk_salvaging_difficulty).Get()), 0.0, 2.0));
  const CValue bar = Make(f, "obj_salvage_bar", 0, 0, depth - 1);
  f.Self(pk_salvage_bar) = bar;
  if (Live(f, bar)) {
    SetBuiltin(f, bar, "image_angle", Irandom(f, 360));
    SetBuiltin(f, bar, "image_blend", f.Self(pk_rc_menu_difficulty_col)[d].Get());
    SetBuiltin(f, bar, "image_index", CValue(d));
    const int level = AssistLevel(f);
    SetBuiltin(f, bar, "sprite_index", CValue(level == 0 ? kSprBarPlain : (level == 1 ? kSprBarHelped : kSprBarEasy)));
  }
  const CValue marker = Make(f, "obj_salvage_marker", 0, 0, depth - 1);
  f.Self(pk_salvage_marker) = marker;
  if (Live(f, marker)) {
    SetBuiltin(f, marker, "image_angle", CValue(90));
    SetBuiltin(f, marker, "image_blend", CValue(65535));
  }
}

void InspectMenu(const CScriptFrame& f, const Input& in) {
  f.Self(pk_rc_menu_hovered) = CValue(false);
  const double x = R(f.Self(pk_inspect_menu_x).Get()), y = R(f.Self(pk_inspect_menu_y).Get());
  // A gamepad has no pointer to place, so it always counts as inside the menu.
  const bool outside = !in.gp && (in.mx < x || in.mx > x + R(f.Self(pk_rc_menu_bg_w).Get()) || in.my < y ||
                                  in.my > y + R(f.Self(pk_rc_menu_bg_h).Get()));
  if (outside) {
    if (in.lclick) f.Self(pk_inspect_menu_active) = CValue(false);
    return;
  }
  const int32_t car = int32_t(R(f.Self(pk_inspect_menu_car_id).Get()));
  // The negative id must be ruled out first, as the id indexes the column.
  if (car < 0 || !Flag(f.Self(pk_car_available)[car].Get())) return;
  f.Self(pk_rc_menu_hovered) = CValue(true);
  if (in.lclick || (in.gp && Accept(f))) {
    // Energy is tested first, so its message wins when both limits apply. The box opens after this
    // step's closing check, so the same press cannot dismiss it.
    if (R(Call(f, pkc_scr_stat_check, {CValue("energy")})) <= 0) {
      f.Self(pk_text_box_active) = CValue(true);
      f.Self(pk_text_box_text) = f.Self(pk_text_box_energy_text).Get();
    } else if (R(f.Self(pk_salvaged_cars).Get()) >= R(f.Self(pk_salvaged_cars_max).Get())) {
      f.Self(pk_text_box_active) = CValue(true);
      f.Self(pk_text_box_text) = f.Self(pk_text_box_full_text).Get();
    } else {
      StartSalvage(f);
    }
  }
  if (in.gp && Pressed(f, "cancel")) f.Self(pk_inspect_menu_active) = CValue(false);
}

void Highlighted(const CScriptFrame& f, const Input& in) {
  const int32_t i = int32_t(R(f.Self(pk_car_highlighted).Get()));
  if (i == -1) return;
  const double bx = R(f.Self(pk_bg_x).Get()), by = R(f.Self(pk_bg_y).Get());
  const double cx = bx + R(f.Self(pk_car_x)[i].Get()), cy = by + R(f.Self(pk_car_y)[i].Get());
  const double dir = R(f.Self(pk_car_dir)[i].Get());
  double w = R(f.Self(pk_car_w).Get()), h = R(f.Self(pk_car_h).Get());
  // A car lying sideways swaps its sides: 40 by 80 is tested as 80 by 40.
  if (dir == 90 || dir == 270) std::swap(w, h);
  bool hovered = in.mx >= cx - w / 2 && in.mx < cx + w / 2 && in.my >= cy - h / 2 && in.my < cy + h / 2;
  if (hovered && Exists(f, "obj_input_controller")) f.Of(Obj(f, "obj_input_controller"), pk_mouse_ii) = CValue(3);
  // Set after the cursor change, so only a real pointer over the car alters the cursor.
  if (in.gp) hovered = true;
  if (!hovered || Flag(f.Self(pk_salvaging).Get()) || Flag(f.Self(pk_text_box_active).Get())) return;
  if (!(in.lclick || Ask(f, pkc_scr_input_rclick_pressed) || (in.gp && Accept(f)))) return;
  Sfx(f, kSndMenuOpen);
  f.Self(pk_inspect_menu_active) = CValue(true);
  // Keeps the menu's right edge within 480: a menu 100 wide opened at 450 is placed at 380.
  const double right = 480 - R(f.Self(pk_inspect_menu_w).Get());
  f.Self(pk_inspect_menu_x) = CValue(std::round(std::min(right, in.mx)));
  f.Self(pk_inspect_menu_y) = CValue(std::round(in.my));
  f.Self(pk_inspect_menu_car_id) = CValue(i);
  f.Self(pk_inspect_menu_difficulty) = f.Self(pk_car_difficulty)[i].Get();
  f.Self(pk_salvage_ang_inc) = f.Self(pk_salvage_ang_inc_start).Get();
  // irandom includes its upper end, so a salvage needs 2 to 5 hits.
  f.Self(pk_salvage_wins_max) = CValue(R(Irandom(f, 3)) + 2);
  if (in.gp) {
    f.Self(pk_inspect_menu_x) = CValue(std::round(std::min(right, cx)));
    f.Self(pk_inspect_menu_y) = CValue(std::round(cy));
  }
}

}  // namespace junkyard_step

QXL_EVENT(obj_junkyard, Step, 0) {
  using namespace junkyard_step;
  if (!Flag(Field(f, SelfId(f), pk_active))) return;
  const Input in{R(Global(pk_MX).Get()), R(Global(pk_MY).Get()), Ask(f, pkc_input_player_using_gamepad),
                 Ask(f, pkc_scr_input_lclick_pressed)};
  Call(f, pkc_scr_dark_screen_right);
  // Must come before the other stages, which are held back while the message is open.
  if (Flag(f.Self(pk_text_box_active).Get()) && (in.lclick || Accept(f))) f.Self(pk_text_box_active) = CValue(false);
  WalkClick(f, in);
  if (Flag(f.Self(pk_salvaging).Get())) Salvage(f, in);
  if (Flag(f.Self(pk_inspect_menu_active).Get())) InspectMenu(f, in);
  Highlighted(f, in);
  if (Ask(f, pkc_scr_top_close_button_right_clicked)) f.Call(qxl_Script_scr_junkyard_close);
}

// The End Step runs after the Step events, so the legend reflects the flags they left. Later
// assignments win: salvaging over the menu, the menu over walking.
QXL_EVENT(obj_junkyard, Step, 2) {
  using namespace junkyard_step;
  if (!Flag(Field(f, SelfId(f), pk_active)) || !Ask(f, pkc_input_player_using_gamepad)) return;
  if (!Exists(f, "obj_input_controller")) return;
  const CValue ic = Obj(f, "obj_input_controller");
  f.Of(ic, pk_draw_gp_legend) = CValue(true);
  f.Of(ic, pk_gp_legend_string) = CValue("[spr_gp_icon_ls,0]: Move. [spr_gp_icon_face1,0]: Inspect.");
  // StartSalvage closes the menu but leaves this id, so it still names the car during the salvage.
  const int32_t car = int32_t(R(f.Self(pk_inspect_menu_car_id).Get()));
  const bool available = car >= 0 && Flag(f.Self(pk_car_available)[car].Get());
  if (Flag(f.Self(pk_inspect_menu_active).Get()) && available) {
    f.Of(ic, pk_gp_legend_string) = CValue("[spr_gp_icon_face1,0]: Salvage. [spr_gp_icon_face2,0]: Back.");
  }
  if (Flag(f.Self(pk_salvaging).Get()) && available) {
    f.Of(ic, pk_gp_legend_string) = CValue("[spr_gp_icon_face1,0]: Salvage.");
  }
}
