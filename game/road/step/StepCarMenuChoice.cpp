// The open radial car menu: which slot the pointer, the d-pad or the left
// stick points at, that option's tooltip and the cursor's interact frame,
// the choice, and the closing on a click beside the icons, cancel-like
// input, steering keys or an event.
// Invariant: while a tutorial step waits nothing chooses and nothing closes;
// of overlapping slots the later one is pointed at, and a box's edges count.
#include "game/road/step/CarMenuNames.h"
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;
using namespace car_menu;

namespace {

constexpr int kCloseSound = 528;
// The stick's tilt scales the radius: a tilt of 0.5 aims 40 from the centre, a full tilt of 1 aims
// 80, and 0.3 or less aims nowhere.
constexpr double kStickDeadZone = 0.3, kRingRadius = 80;

struct Box {
  double left, right, top, bottom;
  bool Has(double x, double y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};

// Two indexes are at work: j is the place in the shown list, while k is the option's id and picks
// its box from the arrays shared by the lists. The edges are relative to the slot's offset: with
// cx 200, an offset of 30 and an x1 of -10, the left edge is 220.
Box SlotBox(const CScriptFrame& f, int m, int j, double cx, double cy) {
  const int k = int(Num(Slot(f, rc_cm_o_id, m, j)));
  const double x = cx + Num(Slot(f, rc_cm_x, m, j)), y = cy + Num(Slot(f, rc_cm_y, m, j));
  return {x + AtNum(f, rc_cm_option_x1, k), x + AtNum(f, rc_cm_option_x2, k), y + AtNum(f, rc_cm_option_y1, k),
          y + AtNum(f, rc_cm_option_y2, k)};
}

// The last slot whose box holds the point, or the given one.
int Under(const CScriptFrame& f, double px, double py, double cx, double cy, int hovered) {
  const int m = Mode(f);
  for (int j = 0, n = Count(f); j < n; ++j) {
    if (SlotBox(f, m, j, cx, cy).Has(px, py)) hovered = j;
  }
  return hovered;
}

// The d-pad and the stick share the pointing through cm_radial_active. A d-pad press clears it and
// a tilted stick sets it, and it keeps its value between frames. Once the stick has been used and
// let go, nothing is pointed at until the d-pad is pressed.
int GamepadPoint(const CScriptFrame& f, double cx, double cy) {
  int hovered = -1;
  double gp = R(f, rc_gp_cm_option);
  if (Pressed(f, "dpad_left")) {
    gp -= 1;
    RC_SET(cm_radial_active, false);
  } else if (Pressed(f, "dpad_right")) {
    gp += 1;
    RC_SET(cm_radial_active, false);
  }
  // The selection stops at the ends and does not wrap: with four options, a press to the right on
  // 3 stays on 3. The inner max keeps the upper bound at 0 for an empty list, as std::clamp needs
  // bounds in order.
  gp = std::clamp(gp, 0.0, std::max(0.0, double(Count(f) - 1)));
  RC_SET(gp_cm_option, gp);
  if (!B(f, rc_cm_radial_active)) hovered = int(gp);
  const Stick stick = ReadStick(f, "left");
  const double dir = stick.dir, dist = stick.dist;
  if (dist > kStickDeadZone) {
    RC_SET(cm_radial_active, true);
    const double ax = cx + Num(f.Call(rfn_lengthdir_x, {CValue(kRingRadius * dist), CValue(dir)}));
    // cm_base_y moves only the aim point; Under still lays the boxes out from the plain cy.
    const double ay = cy + R(f, rc_cm_base_y) + Num(f.Call(rfn_lengthdir_y, {CValue(kRingRadius * dist), CValue(dir)}));
    // Starting from -1 drops the d-pad's slot, so a stick aimed between the icons points at
    // nothing.
    hovered = Under(f, ax, ay, cx, cy, -1);
  }
  return hovered;
}

CValue Text(const CScriptFrame& f, const char* key) { return Call(f, cmc_scr_menu_text_get, {CValue(key)}); }
CValue Text(const CScriptFrame& f, const char* key, const CValue& a) {
  return Call(f, cmc_scr_menu_text_get, {CValue(key), a});
}
CValue Text(const CScriptFrame& f, const char* key, const CValue& a, const CValue& b) {
  return Call(f, cmc_scr_menu_text_get, {CValue(key), a, b});
}

// Title and text stay undefined unless a name below matches, and that is what the return before
// the tooltip call tests. A new option needs its own line here to show one.
void Tooltip(const CScriptFrame& f, const CValue& name) {
  CValue title, text;
  bool sleep = false;
  double cost = 0;
  auto key = [&](const char* t, const char* d) {
    title = Text(f, t);
    text = Text(f, d);
  };
  if (IsText(name, "journal")) key("car_menu_journal_option", "car_menu_journal_desc");
  if (IsText(name, "calendar")) key("car_menu_calendar_option", "car_menu_calendar_desc");
  if (IsText(name, "tow")) key("car_menu_tow_option", "car_menu_tow_desc");
  if (IsText(name, "walk")) key("car_menu_walk_option", "car_menu_walk_desc");
  if (IsText(name, "inventory")) title = CValue("Trunk"), text = CValue("Open trunk");
  if (IsText(name, "music")) title = CValue("Music"), text = CValue("Open music menu");
  if (IsText(name, "map")) title = CValue("Map"), text = CValue("Open map");
  if (IsText(name, "phone")) {
    title = Text(f, "car_menu_phone_option");
    const CValue chance = Read(f, "obj_stats_controller", cmv_phone_success_chance);
    text = CValue(
        (Game_TextOf(Text(f, "car_menu_phone_desc")) + Game_TextOf(Text(f, "car_menu_phone_desc_warning", chance)))
            .c_str());
  }
  if (IsText(name, "sleep")) {
    sleep = true;
    const CValue c = Read(f, "obj_stats_controller", cmv_car_rest_durability_cost);
    title = Text(f, "car_menu_sleep_option");
    text = Text(f, "car_menu_sleep_desc", Read(f, "obj_stats_controller", cmv_car_rest_energy_gain), c);
    cost = Num(c);
    // The three cases are tried in rising priority and each overwrites the text before it: with
    // both a tent and the camping ailment, the camping text is shown. Any one of them brings the
    // highlighted cost to 0. Available in StepCarMenu.cpp tests the same three for its own cost,
    // so change both together.
    if (HasItem(f, "tent")) {
      text = Text(f, "car_menu_sleep_desc_tent", Read(f, "obj_stats_controller", cmv_car_rest_energy_gain_tent), c);
      cost = 0;
    }
    if (HasUpgrade(f, "tent_rack")) {
      text = Text(f, "car_menu_sleep_desc_tent_rack",
                  Read(f, "obj_stats_controller", cmv_car_rest_energy_gain_tent_rack), c);
      cost = 0;
    }
    if (HasAilment(f, "camping")) {
      cost = 0;
      text = Text(f, "car_menu_sleep_desc_camping");
    }
  }
  if (title.IsUndefined() && text.IsUndefined()) return;  // "leave" and the unlisted have none
  Call(f, cmc_scr_tooltip_show, {CValue(0), CValue(0), title, text, CValue("normal"), CValue(-1)});
  if (sleep) Call(f, cmc_scr_stat_durability_hl, {CValue(cost)});
}

bool LeftClick(const CScriptFrame& f) { return Flag(Call(f, rcall_scr_input_lclick_pressed)); }

}  // namespace

void CarMenuChoice(const Ctx& c) {
  const CScriptFrame& f = c.f;
  // Outside "normal" the hovered slot stays as it was. A choice switches to "tween_out", so no
  // second choice can follow while the menu closes.
  if (!B(f, rc_cm_active) || !Is(f, rc_cm_active_mode, "normal")) return;
  // The fan's centre is the middle of the car on screen: car_x 100, a car_speed_x of 5, a width of
  // 60 and a camera offset of 0 give 135.
  const double cx = R(f, rc_car_x) + R(f, rc_car_speed_x) + R(f, rc_car_w) * 0.5 + R(f, rc_cam_x);
  const double cy = R(f, rc_road_y) - R(f, rc_car_h);
  const int hovered = c.gamepad ? GamepadPoint(f, cx, cy) : Under(f, c.mx, c.my, cx, cy, -1);
  RC_SET(cm_option_hovered, hovered);
  const int m = Mode(f);
  if (hovered != -1) {
    // Availability decides only the cursor's frame here; the tooltip appears for an unavailable
    // option too.
    if (Flag(Slot(f, rc_cm_o_available, m, hovered))) Write(f, "obj_input_controller", cmv_mouse_ii, CValue(1));
    Tooltip(f, Slot(f, rc_cm_o, m, hovered));
    if ((LeftClick(f) || (c.gamepad && Pressed(f, "accept"))) && !TutorialWaits(f)) {
      Call(f, cmc_scr_car_menu_sound_select);
      // The option's id is stored, not its place in the list, because CarMenuActions looks it up
      // in cm_option.
      f.Self(rc_cm_option_pressed) = Slot(f, rc_cm_o_id, m, hovered);
      RC_SET(cm_active_mode, "tween_out");
      // Animate adds one before it eases, so the closing runs from 1 up to cm_tween_time.
      RC_SET(cm_tween_t, 0);
      Call(f, rcall_scr_sfx_play, {CValue(kCloseSound), CValue(), CValue()});
    }
  }
  if (TutorialWaits(f)) return;
  auto key = [&](int code) { return f.Call(rfn_keyboard_check, {CValue(code)}).Bool(); };
  // Clicks close the menu only when no slot is pointed at, so the click that chose an option does
  // not count as one beside the icons. The events, the arrow keys left and right, A and D, and the
  // two buttons close it wherever the pointer is.
  const bool close = (hovered == -1 && (LeftClick(f) || Flag(Call(f, cmc_scr_input_rclick_pressed)))) ||
                     Exists(f, "obj_road_event") || Exists(f, "obj_event") || key(37) || key(39) || key(65) ||
                     key(68) || Pressed(f, "special") || Pressed(f, "cancel");
  if (close) Call(f, cmc_scr_close_car_menu);
}

}  // namespace road_step
