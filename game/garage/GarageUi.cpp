// The garage screen (obj_garage_ui): its opening, the store and workshop
// faces and the slide between them, the hoist and the first visit's light
// sequence, the slot board under mouse and gamepad, taking upgrades off,
// the decay of the car's jolt and tilt, and the gamepad legend.
// Invariants: a slide runs to its own goal and its own goal decides what
// follows; the light sequence runs once per instance and never leaves the
// mode "repair" (or, at its end, "shop"); `upgrade_slot_hovered` is the
// highest hovered slot of this step or -1; the gamepad row always lies in
// its column after a move.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/frame/FrameScripts.h"
#include "game/garage/GarageKit.h"
#include "game/garage/GarageScripts.h"
#include "game/garage/GarageUi.h"

namespace garage_ui {

using garage_kit::Call;
using garage_kit::Is;
using garage_kit::Num;
using garage_kit::Obj;
using garage_kit::Yes;

// Opens and runs the garage screen. scr_garage_open creates the instance, whose Create event fills
// its variables, and then hands it the shop. The Step event reads the tabs first, since they set
// `mode`, then moves the repair panel, background, hoist and lights, and serves the slot board if
// `mode` is "customize" by then. The first arrival in the workshop is a chain: the slide starts
// the hoist, the hoist starts the lights, and their end opens the board. The later step event
// turns the result into a gamepad legend, and CleanUp frees the surfaces and the panel.
constexpr double kPi = 3.14159265358979323846;

// Arguments are the step, the start value, the change and the duration; the third is a distance
// and not the goal. From 240 by -240 over 20 steps, step 10 gives 120 and step 20 gives 0. The
// duration must not be 0.
double TweenSine(const CScriptFrame& f, double t, double b, double c, double d) {
  const CValue v = Call(f, grc_scr_tween_in_out_sin, {CValue(t), CValue(b), CValue(c), CValue(d)});
  // Without the kit's curve in the build, the same curve here.
  return garage_kit::IsNumber(v) ? v.Real() : -c / 2 * (std::cos(kPi * t / d) - 1) + b;
}
// Same arguments as TweenSine, at an even pace: step 3 of 12 from 0 by 1 gives 0.25.
double TweenLinear(const CScriptFrame& f, double t, double b, double c, double d) {
  const CValue v = Call(f, grc_scr_tween_in_lin, {CValue(t), CValue(b), CValue(c), CValue(d)});
  return garage_kit::IsNumber(v) ? v.Real() : c * t / d + b;
}
// A gamepad doesn't count while the stats controller's status mode has it. The controller is
// looked for first, because without it there is no such flag to read.
bool GamepadInUse(const CScriptFrame& f) {
  if (!garage_kit::Exists(f, "obj_stats_controller")) return Yes(Call(f, grc_input_player_using_gamepad));
  return Yes(Call(f, grc_input_player_using_gamepad)) && !Yes(f.Of(garage_kit::Stats(f), grv_gp_status_mode).Get());
}
// True when the gamepad's focus lies on the right part of the screen. Without an input controller
// it is false, which switches the gamepad branches off and leaves the mouse.
bool FocusRight(const CScriptFrame& f) {
  if (!garage_kit::Exists(f, "obj_input_controller")) return false;
  return Is(f.Of(Obj(f, "obj_input_controller"), var_gamepad_screen_focus).Get(), "right");
}
bool Pressed(const CScriptFrame& f, const char* verb) { return Yes(Call(f, grc_input_check_pressed, {CValue(verb)})); }
double Self(const CScriptFrame& f, const CVariableBinding& b) { return Num(f.Self(b).Get()); }
void Set(const CScriptFrame& f, const CVariableBinding& b, const CValue& v) { f.Self(b) = v; }

// The entry in the inventory's hand, -1 for none (also without an inventory).
CValue Holding(const CScriptFrame& f) {
  if (!garage_kit::Exists(f, "obj_inventory")) return CValue(-1);
  return f.Of(Obj(f, "obj_inventory"), grv_holding_item).Get();
}

// Writes a cursor column from top to bottom together with its length. Setting a column again
// replaces it; the stored length, not the array's size, tells Customize where it ends.
void SetColumn(const CScriptFrame& f, int32_t column, std::initializer_list<int32_t> slots) {
  f.Self(grv_c_gp_column_entries)[column] = CValue(int32_t(slots.size()));
  int32_t row = 0;
  for (int32_t s : slots) f.Self(grv_c_gp_col_upg)[column][row++] = CValue(s);
}

// The highlight of a slot by its frame: the frames of two slot kinds share one.
CValue Highlight(const CScriptFrame& f, const CValue& frame) {
  struct Pair {
    const char* frame;
    const char* highlight;
  } const pairs[] = {{"spr_upg_slot_flat", "spr_upg_slot_hl_flat"},
                     {"spr_upg_slot_idol", "spr_upg_slot_hl_idol"},
                     {"spr_upg_slot_square", "spr_upg_slot_hl_square"},
                     {"spr_upg_slot_wide", "spr_upg_slot_hl_wide"}};
  for (const Pair& p : pairs) {
    const CValue sprite = garage_kit::Sprite(f, p.frame);
    // A pair whose frame isn't found is passed over. Otherwise a slot without a frame, also -1,
    // would match it and get that pair's highlight.
    if (Num(sprite, -1) >= 0 && sprite == frame) return garage_kit::Sprite(f, p.highlight);
  }
  return garage_kit::Sprite(f, "spr_upg_slot_hl_default");
}

// Starts a move of the background from wherever it stands now. A request during a running slide is
// dropped, ambience included, so the first goal stands and Slide later sets the mode that belongs
// to it. If the background is already at its goal, the slide still runs its full time over a
// distance of 0, and the mode change follows at its end.
void StartSlide(const CScriptFrame& f, const CVariableBinding& goal, const char* mode, const char* ambience) {
  if (Yes(f.Self(grv_bg_tweening).Get())) return;
  Set(f, grv_bg_tweening, CValue(true));
  Set(f, grv_bg_tween_x_start, f.Self(grv_bg_pos_x).Get());
  Set(f, grv_bg_tween_x_goal, f.Self(goal).Get());
  Set(f, grv_bg_tween_mode, CValue(mode));
  Call(f, grc_scr_sound_ambience_change, {Call(f, grc_scr_sound_ambience_get_asset, {CValue(ambience)})});
}

// Switches the shop off but keeps it for the way back. Until scr_garage_open hands over the shop,
// the handle is -4 and the existence test skips it.
void HideShop(const CScriptFrame& f) {
  const CValue shop = f.Self(grv_shop).Get();
  if (garage_kit::IsNumber(shop) && f.Call(fn_instance_exists, {shop}).Bool()) f.Of(shop, grv_active) = CValue(false);
}

// Turns tab clicks into mode changes. The shop and workshop tabs set "between", in which no face
// takes input, and leave the final mode to Slide. The repair tab takes effect at once and leaves
// the background where it is, since its panel slides over either face.
void Tabs(const CScriptFrame& f) {
  auto clicked = [&](const char* tab) {
    return Yes(Call(f, grc_scr_top_sub_menu_button_clicked, {CValue("right"), CValue("garage"), CValue(tab)}));
  };
  if (clicked("shop")) {
    // Tested before `mode` is overwritten below, as this is the one sign that the repair panel is
    // open and has to be sent away.
    if (Is(f.Self(grv_mode).Get(), "repair")) {
      garage_repair::Hide(f, true);
      Set(f, grv_gp_repair_option, CValue(0));
    }
    Set(f, grv_mode, CValue("between"));
    StartSlide(f, grv_bg_tween_x_shop, "shop", "garage_store");
  }
  if (clicked("customize")) {
    if (Is(f.Self(grv_mode).Get(), "repair")) garage_repair::Hide(f, false);
    HideShop(f);
    Set(f, grv_mode, CValue("between"));
    StartSlide(f, grv_bg_tween_x_customize, "customize", "garage");
  }
  if (clicked("repair")) {
    HideShop(f);
    Set(f, grv_mode, CValue("repair"));
    garage_repair::Open(f);
  }
}

// One step of the background's move. At the end it acts on the mode stored with the slide, but
// leaves "repair" alone, because the player may have opened that panel on the way.
void Slide(const CScriptFrame& f) {
  if (!Yes(f.Self(grv_bg_tweening).Get())) return;
  f.Self(grv_bg_tween_t) += CValue(1);
  const double start = Self(f, grv_bg_tween_x_start), goal = Self(f, grv_bg_tween_x_goal);
  const double t = Self(f, grv_bg_tween_t), time = Self(f, grv_bg_tween_time);
  Set(f, grv_bg_pos_x, CValue(TweenSine(f, t, start, goal - start, time)));
  if (t >= time) {
    Set(f, grv_bg_tween_t, CValue(0));
    Set(f, grv_bg_tweening, CValue(false));
    const CValue mode = f.Self(grv_mode).Get();
    if (Is(f.Self(grv_bg_tween_mode).Get(), "customize")) {
      // Later visits go straight to the slot board. On the first one the hoist starts instead and
      // `mode` stays as it is until Lights has finished.
      if (Yes(f.Self(grv_blinking_done).Get())) {
        if (!Is(mode, "repair")) Set(f, grv_mode, CValue("customize"));
      } else {
        Set(f, grv_hoist_rising, CValue(true));
        Call(f, grc_scr_sound_play_on_ambient, {garage_kit::Sprite(f, "snd_garage_hoist")});
      }
    } else if (Is(f.Self(grv_bg_tween_mode).Get(), "shop") && !Is(mode, "repair")) {
      Call(f, grc_scr_show_shop, {f.Self(grv_shop).Get()});
      Set(f, grv_mode, CValue("shop"));
    }
  }
  // The dark area follows the background's edge: 240 - 240 + 60 = 60 in the shop and 240 - 0 + 60
  // = 300 in the workshop. Create sets the same 60, because this line doesn't run while the
  // background rests.
  Set(f, grv_darkness_draw_w, CValue(Self(f, grv_bg_draw_w) - Self(f, grv_bg_pos_x) + 60));
}

// Raises the hoist by one pixel a step and places the car on it. The car's height is worked out on
// every step, also when the hoist rests.
void Hoist(const CScriptFrame& f) {
  if (Yes(f.Self(grv_hoist_rising).Get())) {
    f.Self(grv_car_hoist_y) -= CValue(1);
    // The offset goes from -4 to 2 in 12 steps and stays there. During these the car rises by half
    // a pixel a step and the hoist by a whole one, so the car seems to settle onto it.
    Set(f, grv_car_bump, CValue(std::min(Self(f, grv_car_bump) + 0.5, Self(f, grv_car_bump_max))));
    if (Self(f, grv_car_hoist_y) <= Self(f, grv_hoist_y_top)) {
      Set(f, grv_car_hoist_y, f.Self(grv_hoist_y_top).Get());
      Set(f, grv_hoist_rising, CValue(false));
      // The jolt and the lights belong to the first rise; with the lights done, reaching the top
      // just stops the hoist.
      if (!Yes(f.Self(grv_blinking_done).Get())) {
        f.Self(grv_car_bump_extra) += CValue(1);
        Set(f, grv_blinking, CValue(true));
      }
    }
  }
  const double y = Self(f, grv_car_hoist_y) - Self(f, grv_car_underside_y) + Self(f, grv_car_bump);
  // The inner max keeps the upper bound from falling below 0 for a very tall car, as std::clamp
  // needs its bounds in order.
  Set(f, grv_car_y, CValue(std::clamp(y, 0.0, std::max(0.0, Self(f, grv_car_y_max)))));
}

// Alternates between a lit and a dark phase, each with its own length per blink. With Create's
// numbers the blinks take 14 + 12, 10 + 8, 6 + 8 and 10 + 4 steps, 72 in all.
void Lights(const CScriptFrame& f) {
  if (!Yes(f.Self(grv_blinking).Get())) return;
  f.Self(grv_blink_t) += CValue(1);
  const int32_t blink = int32_t(Self(f, grv_current_blink));
  if (Is(f.Self(grv_blink_mode).Get(), "light") && Self(f, grv_blink_t) >= Num(f.Self(grv_blink_time)[blink].Get())) {
    Set(f, grv_darkness_alpha, CValue(1));
    Set(f, grv_blink_mode, CValue("dark"));
    Set(f, grv_blink_t, CValue(0));
  }
  // The counter was set to 0 if the phase changed just above, and the shortest dark phase is 4
  // steps, so both changes can't happen in one step.
  if (Is(f.Self(grv_blink_mode).Get(), "dark") && Self(f, grv_blink_t) >= Num(f.Self(grv_blink_wait)[blink].Get())) {
    Set(f, grv_darkness_alpha, CValue(0));
    Set(f, grv_blink_mode, CValue("light"));
    Set(f, grv_blink_t, CValue(0));
    f.Self(grv_current_blink_slots) += f.Self(grv_blink_slots)[blink].Get();
    // The reveals 1, 2, 5 and 3 add up to 1, 3, 8 and 11 slots. The limit keeps a board with fewer
    // slots from being written past its end.
    const int32_t shown = std::min(int32_t(Self(f, grv_current_blink_slots)), int32_t(Self(f, grv_upgrade_slots)));
    for (int32_t i = 0; i < shown; ++i) f.Self(grv_upg_slot_alpha)[i] = CValue(1);
    f.Self(grv_current_blink) += CValue(1);
    if (Self(f, grv_current_blink) >= Self(f, grv_blinks)) {
      // Ends the sequence before `current_blink`, now 4, could be used as an index into the tables
      // of four entries.
      Set(f, grv_blinking, CValue(false));
      Set(f, grv_blinking_done, CValue(true));
      // The reveals stop at 11 slots, so the last slot is shown separately; on a board of 12 this
      // is index 11.
      f.Self(grv_upg_slot_alpha)[int32_t(Self(f, grv_upgrade_slots)) - 1] = CValue(1);
      const CValue mode = f.Self(grv_mode).Get();
      if (!Is(mode, "repair") && !Is(mode, "shop")) Set(f, grv_mode, CValue("customize"));
    }
  }
}

// One step of the slot board: move the gamepad cursor, find the hovered slot, show its tooltip,
// take its upgrade into the hand if asked, and note which slot the held item fits.
void Customize(const CScriptFrame& f, bool gamepad, bool right) {
  if (gamepad && right) {
    const int32_t columns = int32_t(Self(f, grv_c_gp_columns));
    int32_t x = int32_t(Self(f, grv_c_gp_x)), y = int32_t(Self(f, grv_c_gp_y));
    if (Pressed(f, "left")) x = std::max(0, x - 1);
    if (Pressed(f, "right")) x = std::min(columns - 1, x + 1);
    if (Pressed(f, "up")) --y;
    if (Pressed(f, "down")) ++y;
    // The row is limited after the column has changed, as columns differ in length. Going right
    // from row 4 of the first column, which has five slots, leads to row 1 of the second, which
    // has two.
    const int32_t rows = int32_t(Num(f.Self(grv_c_gp_column_entries)[x].Get(), 1));
    y = std::clamp(y, 0, std::max(0, rows - 1));
    Set(f, grv_c_gp_x, CValue(x));
    Set(f, grv_c_gp_y, CValue(y));
  }
  // Without mouse coordinates the pointer counts as far off the screen, so no slot is hit by
  // accident.
  const double mx = Num(Global(var_MX).Get(), -1e9), my = Num(Global(var_MY).Get(), -1e9);
  const CValue stats = garage_kit::Stats(f);
  const CValue cursor = f.Self(grv_c_gp_col_upg)[int32_t(Self(f, grv_c_gp_x))][int32_t(Self(f, grv_c_gp_y))].Get();
  const double bgx = Self(f, grv_bg_x);
  int32_t hovered = -1;
  double hx1 = 0, hy1 = 0;
  const int32_t slots = int32_t(Self(f, grv_upgrade_slots));
  for (int32_t i = 0; i < slots; ++i) {
    const CValue frame = f.Self(grv_upg_slot_sprite)[i].Get();
    // The layout's x counts from the workshop's left edge and its y from the top of the screen: a
    // slot at x 20 lies at 243 + 20 = 263.
    const double x1 = bgx + Num(f.Of(stats, grv_upg_slot_x)[i].Get()), y1 = Num(f.Of(stats, grv_upg_slot_y)[i].Get());
    const double x2 = x1 + Num(f.Call(grf_sprite_get_width, {frame}));
    const double y2 = y1 + Num(f.Call(grf_sprite_get_height, {frame}));
    bool on = x1 <= mx && mx <= x2 && y1 <= my && my <= y2;
    // The cursor's slot counts as hovered wherever the mouse is. The marker corners lie half a
    // grid cell inside the slot, 8 pixels with the grid of 16.
    if (gamepad && cursor == CValue(i)) {
      on = true;
      const double half = Self(f, grv_marker_grid_wh) * 0.5;
      Set(f, grv_marker_x1, CValue(x1 + half));
      Set(f, grv_marker_x2, CValue(x2 - half));
      Set(f, grv_marker_y1, CValue(y1 + half));
      Set(f, grv_marker_y2, CValue(y2 - half));
      Set(f, grv_marker_active, CValue(true));
    }
    // The slot's corner is kept along with its number, as the pick-up below needs it after the
    // loop.
    if (on) hovered = i, hx1 = x1, hy1 = y1;
  }
  Set(f, grv_upgrade_slot_hovered, CValue(hovered));
  const CValue inv = Obj(f, "obj_inventory");
  // With something in the hand there is neither a tooltip nor a pick-up, so a press meant to
  // install an item can't also take one off here.
  if (hovered != -1 && Holding(f) == CValue(-1)) {
    const CValue u = f.Of(stats, grv_upg_id)[hovered].Get();
    const CValue list = garage_kit::List(f);
    CValue title, text;
    // An id of -1 marks an empty slot, which shows the name of its kind and the hint about
    // dragging instead of an upgrade's title.
    if (u == CValue(-1)) {
      title = f.Of(list, grv_slot_name)[f.Self(grv_upg_slot_id)[hovered].Int()].Get();
      text = f.Call(qxl_Script_scr_menu_text_get, {CValue("garage_drag_tooltip")});
    } else {
      title = f.Call(qxl_Script_scr_upgrade_get_title, {u});
      text = f.Call(qxl_Script_scr_upgrade_get_desc, {u});
    }
    Call(f, grc_scr_tooltip_show,
         {CValue(0), CValue(0), title, text, CValue("upg"), CValue(0), CValue(false), CValue(false), CValue(false)});
    const bool take = Yes(Call(f, grc_scr_input_lclick_pressed)) ||
                      (gamepad && right && (Pressed(f, "action") || Pressed(f, "accept")));
    // A press on an empty slot does nothing, and neither does one while a box is open, as that
    // press may be meant for the box.
    if (take && u != CValue(-1) && !garage_kit::Exists(f, "obj_prompt")) {
      const std::string dev = Game_TextOf(f.Of(list, grv_upg)[u.Int()].Get());
      const CValue space = Call(f, grc_scr_inventory_extra_space_get_id, {CValue(dev.c_str())});
      // An upgrade that brings its own inventory space stays on the car while that space holds
      // items; the player gets a message instead. An id of -1 means that the upgrade has no such
      // space.
      if (Num(space, -1) != -1 && !Yes(Call(f, grc_scr_inventory_extra_space_empty, {space}))) {
        Call(f, grc_scr_create_prompt_empty,
             {f.Call(qxl_Script_scr_menu_text_get, {CValue("garage_extra_space_fail_title")}),
              f.Call(qxl_Script_scr_menu_text_get, {CValue("garage_extra_space_fail")}), f.SelfValue()});
      } else {
        const double border = Self(f, grv_upg_slot_border_w);
        const CValue item = Call(f, grc_scr_item_get_id, {CValue(("upg_" + dev).c_str())});
        // The offset runs from the pointer to the slot's inner corner. With the corner at 263, a
        // border of 3 and the pointer at 270 it is 3 + 263 - 270 = -4.
        f.Call(qxl_Script_scr_garage_unequip_upgrade,
               {item, CValue(border + hx1 - mx), CValue(border + hy1 - my), CValue(true)});
        // Uses the id read before the item was taken off, together with the slot number, so it
        // doesn't depend on what the call above has done to the slot.
        f.Call(qxl_Script_scr_upgrade_uninstall, {u, CValue(hovered)});
        f.Of(inv, grv_holding_item_from_garage) = CValue(true);
        // Records where the item came from; together with the flag above this tells the inventory
        // that it was taken from the car and from which slot.
        f.Of(inv, grv_holding_item_from_garage_slot) = CValue(hovered);
        Call(f, grc_scr_inventory_sound_pickup);
        if (gamepad) f.Of(inv, grv_gp_just_picked_up_item) = CValue(true);
      }
    }
  }
  // Asked again rather than reused, because the pick-up above may have changed what is in the
  // hand.
  const CValue holding = Holding(f);
  CValue slot(-1);
  if (garage_kit::IsNumber(holding) && holding != CValue(-1)) {
    slot = Call(f, grc_scr_item_get_upg_slot, {f.Of(inv, grv_item)[holding.Int()].Get()});
  }
  Set(f, grv_holding_item_slot, garage_kit::IsNumber(slot) ? slot : CValue(-1));
}

// Takes a tenth off the value on each step and stops once it is within 0.00001 of zero, which
// keeps the multiplication from going on for ever. A jolt of 1 gets there after 110 steps. The
// small rest stays, so the value shouldn't be compared with exactly 0.
void Decay(const CScriptFrame& f, const CVariableBinding& b) {
  if (std::fabs(Self(f, b)) > 0.00001) Set(f, b, CValue(Self(f, b) * 0.9));
}

}  // namespace garage_ui

// Opens the garage for the shop given as the first argument. Creating the instance runs its Create
// event at once, so the order matters: that event sets `shop` to -4, and the argument has to be
// stored after it.
QXL_SCRIPT(scr_garage_open) {
  const CValue garage = f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), garage_kit::Obj(f, "obj_garage_ui")});
  f.Of(garage, grv_shop) = f.Arg(0);
  garage_kit::Call(f, grc_scr_top_close_button_right_activate, {CValue("garage")});
  garage_kit::Call(f, grc_scr_inventory_open);
  // The shop is shown with the garage as self, so the called script works on the garage's
  // variables and not on those of the caller.
  QXL_WITH(w, f, garage) { garage_kit::CallAs(w, grc_scr_show_shop, {w.Self(grv_shop).Get()}); }
  const CValue stats = garage_kit::Stats(f);
  // Entry 74 serves as a flag: the tutorial is created on the first opening and not again as long
  // as the entry stays set.
  if (!garage_kit::Yes(f.Of(stats, grv_counter)[74].Get())) {
    f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), garage_kit::Obj(f, "obj_garage_tutorial")});
    f.Of(stats, grv_counter)[74] = CValue(true);
  }
  garage_kit::Call(f, grc_scr_sound_ambience_change,
                   {garage_kit::Call(f, grc_scr_sound_ambience_get_asset, {CValue("garage")})});
}

// Gives every variable the step code reads its first value. The screen starts on the shop face
// with the workshop dark, the hoist down and the slots invisible. The repair panel is set up last,
// since its buttons take their depth from this instance.
QXL_EVENT(obj_garage_ui, Create, 0) {
  using namespace garage_ui;
  Game_SetDepth(f, -1);
  Set(f, grv_mode, CValue("shop"));
  Set(f, grv_shop, CValue(-4));
  Set(f, grv_bg_x, CValue(243));
  Set(f, grv_bg_draw_w, CValue(240));
  Set(f, grv_bg_pos_x, CValue(240));
  // Surfaces are graphics memory that isn't released with the instance; the CleanUp event frees
  // both.
  Set(f, grv_bg_surf, f.Call(fn_surface_create, {CValue(240), CValue(270)}));
  Set(f, grv_bg_dark_surf, f.Call(fn_surface_create, {CValue(240), CValue(270)}));
  Set(f, grv_bg_tweening, CValue(false));
  Set(f, grv_bg_tween_x_customize, CValue(0));
  Set(f, grv_bg_tween_x_shop, CValue(240));
  Set(f, grv_bg_tween_x_start, CValue(0));
  Set(f, grv_bg_tween_x_goal, CValue(0));
  Set(f, grv_bg_tween_t, CValue(0));
  Set(f, grv_bg_tween_time, CValue(20));
  Set(f, grv_bg_tween_mode, CValue("none"));
  // Hoist and car.
  Set(f, grv_bg_floor_y, CValue(200));
  const CValue hoist = garage_kit::Sprite(f, "spr_garage_hoist");
  Set(f, grv_hoist_sprite, hoist);
  const bool hoistHere = Num(hoist, -1) >= 0;
  const double hw = hoistHere ? Num(f.Call(grf_sprite_get_width, {hoist})) : 0;
  const double hh = hoistHere ? Num(f.Call(grf_sprite_get_height, {hoist})) : 0;
  Set(f, grv_hoist_w, CValue(hw));
  Set(f, grv_hoist_h, CValue(hh));
  Set(f, grv_hoist_x, CValue(108));
  Set(f, grv_car_hoist_x_center, CValue(108 + hw * 0.5));
  Set(f, grv_hoist_y_bottom, CValue(196));
  // At the top the whole hoist stands on the floor line of 200; at the bottom, y 196, just 4
  // pixels of it show. A hoist 40 pixels high rises from 196 to 160 in 36 steps.
  Set(f, grv_hoist_y_top, CValue(200 - hh));
  Set(f, grv_car_hoist_y, CValue(196));
  Set(f, grv_hoist_rising, CValue(false));
  const CValue car = Global(grv_CURRENT_CAR).Get();
  const double cw = Num(Call(f, grc_scr_car_get_width, {car}));
  const double ch = Num(Call(f, grc_scr_car_get_height, {car}));
  const double under = Num(Call(f, grc_scr_car_get_y_offset, {car}));
  Set(f, grv_car_w, CValue(cw));
  Set(f, grv_car_h, CValue(ch));
  Set(f, grv_car_underside_y, CValue(under));
  Set(f, grv_car_bump_max, CValue(2));
  Set(f, grv_car_bump_min, CValue(-4));
  Set(f, grv_car_bump, CValue(-4));
  Set(f, grv_car_bump_extra, CValue(0));
  Set(f, grv_car_angle, CValue(0));
  // Centres the car on the hoist: with a hoist 24 wide and a car 60 wide, 108 + 12 - 30 = 90.
  Set(f, grv_car_x, CValue(108 + hw * 0.5 - cw * 0.5));
  Set(f, grv_car_y, CValue(196 - under));
  // The car's lower edge may lie at most 4 pixels below the floor line; Hoist applies this limit.
  Set(f, grv_car_y_max, CValue(200 - ch + 4));
  // Workshop lights.
  Set(f, grv_darkness_alpha, CValue(1));
  Set(f, grv_darkness_draw_w, CValue(60));
  Set(f, grv_darkness_y_start, CValue(23));
  Set(f, grv_darkness_y_height, CValue(177));
  Set(f, grv_blinking, CValue(false));
  Set(f, grv_blinking_done, CValue(false));
  Set(f, grv_blinks, CValue(4));
  Set(f, grv_blink_mode, CValue("light"));
  Set(f, grv_current_blink, CValue(0));
  Set(f, grv_blink_t, CValue(0));
  Set(f, grv_current_blink_slots, CValue(0));
  // Each array has one entry per blink, so a change to the number of blinks above needs all three
  // changed as well.
  const int times[4] = {14, 10, 6, 10}, waits[4] = {12, 8, 8, 4}, reveals[4] = {1, 2, 5, 3};
  for (int32_t b = 0; b < 4; ++b) {
    f.Self(grv_blink_time)[b] = CValue(times[b]);
    f.Self(grv_blink_wait)[b] = CValue(waits[b]);
    f.Self(grv_blink_slots)[b] = CValue(reveals[b]);
  }
  // The slot board on the stats controller's layout.
  const CValue stats = garage_kit::Stats(f);
  const CValue list = garage_kit::List(f);
  // The number of slots comes from the stats controller, so boards can differ in size; without a
  // number there the board is empty and the loop below does nothing.
  const int32_t slots = int32_t(Num(f.Of(stats, grv_upg_slots).Get()));
  Set(f, grv_upgrade_slots, CValue(slots));
  for (int32_t i = 0; i < slots; ++i) {
    const CValue kind = f.Call(qxl_Script_scr_upgrade_slot_get_id, {f.Of(stats, grv_upg_slot)[i].Get()});
    f.Self(grv_upg_slot_id)[i] = kind;
    // The slot's name is first turned into the number of its kind, which then serves as index into
    // the upgrade list's table of frames.
    const CValue frame = f.Of(list, grv_slot_sprite)[kind.Int()].Get();
    f.Self(grv_upg_slot_sprite)[i] = frame;
    f.Self(grv_upg_slot_hl_sprite)[i] = Highlight(f, frame);
    f.Self(grv_upg_slot_alpha)[i] = CValue(0);
  }
  Set(f, grv_upg_slot_border_w, CValue(3));
  Set(f, grv_slot_color_gray, CValue(0x808080));
  Set(f, grv_upgrade_slot_hovered, CValue(-1));
  Set(f, grv_holding_item_slot, CValue(-1));
  Set(f, grv_slot_hl_ii, CValue(0));
  Set(f, grv_slot_hl_is, CValue(0.15));
  Set(f, grv_slot_hl_iis, CValue(4));
  // The gamepad cursor's columns.
  Set(f, grv_c_gp_x, CValue(0));
  Set(f, grv_c_gp_y, CValue(0));
  Set(f, grv_c_gp_columns, CValue(4));
  // Each list holds slot numbers from top to bottom, and the columns run from left to right on the
  // board, as left and right change the column by one.
  SetColumn(f, 0, {6, 7, 8, 9, 10});
  SetColumn(f, 1, {2, 4});
  SetColumn(f, 2, {1, 5});
  SetColumn(f, 3, {0, 3});
  // Car 2 has an additional slot 11, placed between 0 and 3. The call replaces the column just
  // written, its length included.
  if (car == CValue(2)) SetColumn(f, 3, {0, 11, 3});
  Set(f, grv_marker_sprite, garage_kit::Sprite(f, "spr_gp_corner_marker"));
  Set(f, grv_marker_active, CValue(false));
  for (const CVariableBinding* corner : {&grv_marker_x1, &grv_marker_x2, &grv_marker_y1, &grv_marker_y2}) {
    Set(f, *corner, CValue(0));
  }
  Set(f, grv_marker_grid_wh, CValue(16));
  garage_repair::Create(f);
}

// The order within the step matters. Tabs comes first so that a click takes effect at once, and
// `mode` is read again before each use, because Tabs, Slide and Lights may each have changed it.
QXL_EVENT(obj_garage_ui, Step, 0) {
  using namespace garage_ui;
  Call(f, grc_scr_dark_screen_right);
  const bool gamepad = GamepadInUse(f), right = FocusRight(f);
  f.Self(grv_slot_hl_ii) += f.Self(grv_slot_hl_is).Get();
  // At 0.15 a step the highlight passes 4 after 27 steps and starts again at frame 0.
  if (Self(f, grv_slot_hl_ii) >= Self(f, grv_slot_hl_iis)) Set(f, grv_slot_hl_ii, CValue(0));
  Tabs(f);
  garage_repair::Slides(f);
  if (Is(f.Self(grv_mode).Get(), "repair")) {
    garage_repair::Service(f);
  } else {
    // Outside the repair mode the buttons are switched off on each step, including the steps in
    // which the panel is still sliding out.
    garage_repair::Deactivate(f);
  }
  Slide(f);
  Hoist(f);
  Lights(f);
  // Comes after Lights, so the step that ends the light sequence already serves the board.
  if (Is(f.Self(grv_mode).Get(), "customize")) Customize(f, gamepad, right);
  Decay(f, grv_car_angle);
  Decay(f, grv_car_bump_extra);
  if (Yes(Call(f, grc_scr_top_close_button_right_clicked))) {
    f.Call(qxl_Script_scr_garage_close);
    Call(f, grc_scr_inventory_close);
  }
}

// Runs after the normal step, so the hovered slot and the hand are those of the current step. It
// only writes the legend; when nothing fits, it returns without touching the one that is there.
QXL_EVENT(obj_garage_ui, Step, 2) {
  using namespace garage_ui;
  if (!Yes(Call(f, grc_input_player_using_gamepad)) || !FocusRight(f)) return;
  const CValue input = Obj(f, "obj_input_controller");
  const CValue mode = f.Self(grv_mode).Get();
  const char* legend = nullptr;
  if (Is(mode, "customize")) {
    const int32_t hovered = int32_t(Self(f, grv_upgrade_slot_hovered));
    if (hovered != -1 && f.Of(garage_kit::Stats(f), grv_upg_id)[hovered].Get() != CValue(-1)) {
      legend = "[spr_gp_icon_face1,0]/[spr_gp_icon_face3,0]: Pick up.";
    }
    // Tested second so that it wins: with an item in the hand the same buttons install, even when
    // the slot under the cursor is occupied.
    if (Holding(f) != CValue(-1)) {
      legend = "[spr_gp_icon_face1,0]/[spr_gp_icon_face3,0]: Install.";
    }
  } else if (Is(mode, "repair")) {
    legend = "[spr_gp_icon_face1,0]/[spr_gp_icon_face3,0]: Select.";
  }
  if (legend == nullptr) return;
  f.Of(input, var_draw_gp_legend) = CValue(true);
  f.Of(input, grv_gp_legend_string) = CValue(legend);
}

QXL_EVENT(obj_garage_ui, CleanUp, 0) {
  for (const CVariableBinding* surface : {&grv_bg_surf, &grv_bg_dark_surf}) {
    // The engine can lose a surface on its own, so each is freed only if it still exists.
    if (f.Call(fn_surface_exists, {f.Self(*surface).Get()}).Bool()) f.Call(fn_surface_free, {f.Self(*surface).Get()});
  }
  garage_repair::CleanUp(f);
}

GRG_BIND(scr_garage_open)
