// The driving-controls panel, obj_drive_ui: steering wheel and pointer,
// pedals with the speed meter, the five-position gearbox with a random
// target gear, and the road-warning sign. It has no Step: only its alarm
// and other scripts change its values.
// Invariant: `gear_goal` and `gear_current` stay within the five gears, so
// the gear table reads never leave it; a running warning freezes the goal.
#include "game/dashboard/DashboardScripts.h"
#include "game/stats/StatsKit.h"
#include "game/stats/StatsNames.h"

namespace drive_ui {

using namespace stats_kit;

constexpr int kWhite = 16777215, kCentre = 1, kBottom = 2;

CValue Self(const CScriptFrame& f, const CVariableBinding& name) { return f.Self(name); }
void Set(const CScriptFrame& f, const CVariableBinding& name, const CValue& value) { f.Self(name) = value; }
CValue Asset(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }

void Draw(const CScriptFrame& f, const CValue& sprite, const CValue& frame, const CValue& x, const CValue& y) {
  f.Call(fn_draw_sprite, {sprite, frame, x, y});
}
// Scale 1, a white tint and full alpha leave the sprite as it is, so the angle is the only
// difference from Draw.
void Turned(const CScriptFrame& f, const CValue& sprite, const CValue& frame, const CValue& x, const CValue& y,
            const CValue& angle) {
  f.Call(fn_draw_sprite_ext, {sprite, frame, x, y, CValue(1), CValue(1), angle, CValue(kWhite), CValue(1)});
}

// Alarms fire once, so Create arms this one and the alarm event arms it again each time. irandom
// includes its bound, which makes the wait 400 + 0..800, or 400 to 1200 steps.
void ArmGearTimer(const CScriptFrame& f) {
  f.Call(fn_alarm_set,
         {CValue(1), Self(f, var_gear_change_timer_min) + f.Call(fn_irandom, {Self(f, var_gear_change_timer_extra)})});
}

// Font and alignment are global drawing state, so they are set on every call instead of relying on
// what was drawn before. They stay set afterwards. With bottom alignment, y is the lower edge of
// the text.
void PanelText(const CScriptFrame& f, const CValue& x, const CValue& y, const CValue& text) {
  f.Call(fn_draw_set_font, {CValue(kFontDrivePanel)});
  f.Call(fn_draw_set_halign, {CValue(kCentre)});
  f.Call(fn_draw_set_valign, {CValue(kBottom)});
  f.Call(fn_draw_text, {x, y, text});
}

// The highlight is drawn last, over the pointer, and reuses the wheel's frame and angle so that it
// stays lined up with the wheel as it turns.
void Wheel(const CScriptFrame& f, const CValue& mx, const CValue& my) {
  Turned(f, Self(f, var_wheel_sprite), Self(f, var_wheel_ii), mx, my, Self(f, var_wheel_angle));
  Turned(f, Asset(f, "spr_drive_wheel_pointer"), Self(f, var_wheel_pointer_ii), mx, my,
         Self(f, var_wheel_pointer_angle));
  if (Flag(Self(f, var_wheel_hl))) {
    Turned(f, Self(f, var_wheel_hl_sprite), Self(f, var_wheel_ii), mx, my, Self(f, var_wheel_angle));
  }
}

// The pedals and the meter are placed from the panel's own position. The module's mx and my place
// nothing but the speed text, so moving the module in Create shifts that text alone.
void PedalModule(const CScriptFrame& f, const CValue& mx, const CValue& my) {
  const CValue px = Mine(f, "x") + Self(f, var_pedal_bg_x), py = Mine(f, "y") + Self(f, var_pedal_bg_y);
  Draw(f, Self(f, var_gas_pedal_sprite), Self(f, var_gas_pedal_ii), px, py);
  if (Flag(Self(f, var_gas_pedal_hl))) Draw(f, Self(f, var_gas_pedal_hl_sprite), Self(f, var_gas_pedal_ii), px, py);
  Draw(f, Self(f, var_break_pedal_sprite), Self(f, var_break_pedal_ii), px, py);
  if (Flag(Self(f, var_break_pedal_hl))) {
    Draw(f, Self(f, var_break_pedal_hl_sprite), Self(f, var_break_pedal_ii), px, py);
  }
  // speed_meter_x already includes the centre panel's position, 169 + 9 = 178. Taking off half the
  // panel's width turns that into an offset from the panel's left side, and sy does the same with
  // the height.
  const CValue sx = Mine(f, "x") - Self(f, var_dashpanel_w) * 0.5 + 16 + Self(f, var_speed_meter_x);
  const CValue sy = Mine(f, "y") - Self(f, var_dashpanel_h) * 0.5 + Self(f, var_speed_meter_y);
  // speed_ok doubles as the sprite frame, so false shows frame 0 and true frame 1. The target goes
  // first and the needle last, which keeps the needle visible over the face.
  Turned(f, Asset(f, "spr_drive_speed_target"), Self(f, var_speed_ok), sx + Self(f, var_smt_x), sy + Self(f, var_smt_y),
         Self(f, var_speed_meter_target_angle));
  Draw(f, Asset(f, "spr_drive_speed_face"), CValue(0), sx, sy);
  Turned(f, Asset(f, "spr_drive_speed_needle"), CValue(0), sx, sy, Self(f, var_speed_meter_angle));
  PanelText(f, mx, my - 64, CValue("speed:") + f.Call(fn_string, {Self(f, var_speed_amount)}));
}

// An automatic gearbox shows its own picture and returns, so the stick, target and gear number
// exist only for the manual one.
void Gearbox(const CScriptFrame& f, const CValue& mx, const CValue& my) {
  if (Flag(Self(f, var_gear_auto))) {
    Draw(f, Asset(f, "spr_drive_gear_auto"), CValue(0), mx, my);
    return;
  }
  Draw(f, Asset(f, "spr_drive_gear_plate"), CValue(0), mx, my);
  // The stick has its own offset, separate from gear_current, so whoever changes gear must move
  // both or the stick and the number disagree.
  const CValue sx = mx + Self(f, var_gear_spak_x), sy = my + Self(f, var_gear_spak_y);
  Draw(f, Self(f, var_gear_stick_sprite), Self(f, var_gear_stick_ii), sx, sy);
  if (Flag(Self(f, var_gear_stick_hl))) Draw(f, Self(f, var_gear_stick_hl_sprite), Self(f, var_gear_stick_ii), sx, sy);
  const int goal = Self(f, var_gear_goal).Int();
  // The goal indexes the gear table directly, without a range check, so a script that sets it has
  // to keep it from 0 to 4. gear_ok picks the frame of the target sprite.
  Draw(f, Asset(f, "spr_drive_gear_target"), Self(f, var_gear_ok), mx + f.Self(var_gear_x)[goal].Get(),
       my + f.Self(var_gear_y)[goal].Get());
  PanelText(f, mx, my - 2, f.Call(fn_string, {Self(f, var_gear_current)}));
}

}  // namespace drive_ui

// Sets up every field the draw event reads, with the panel parked at its inactive height. Later
// values are computed from earlier ones, such as sizes before positions and ranges before random
// picks, so lines cannot be freely reordered.
QXL_EVENT(obj_drive_ui, Create, 0) {
  using namespace drive_ui;
  Game_SetDepth(f, 1);
  Set(f, var_active, false);
  Set(f, var_activate, false);
  Set(f, var_drive_ui_w, 338);
  Set(f, var_drive_ui_h, 54);
  // Centres the panel on x 240: 240 - 338 * 0.5 = 71.
  SetMine(f, "x", CValue(240) - Self(f, var_drive_ui_w) * 0.5);
  Set(f, var_x_active, Mine(f, "x"));
  // The resting height when shown is 270 - 54 = 216, less the event track's height: a track of 20
  // gives 196. It is read once here, so a later change of the track does not move the panel.
  Set(f, var_y_active,
      CValue(270) - Self(f, var_drive_ui_h) - Num(Read(f, "obj_road_controller", var_event_track_h), 0));
  Set(f, var_inactive_y, 334);
  SetMine(f, "y", Self(f, var_inactive_y));
  Set(f, var_tween_in, false);
  Set(f, var_tween_out, false);
  Set(f, var_tween_time, 20);
  Set(f, var_tween_t, 0);
  Set(f, var_mode, "normal");
  Set(f, var_dashpanel_sprite, Asset(f, "spr_drive_centre_panel"));
  Set(f, var_dashpanel_ii, 0);
  Set(f, var_dashpanel_w, f.Call(fn_sprite_get_width, {Self(f, var_dashpanel_sprite)}));
  Set(f, var_dashpanel_h, f.Call(fn_sprite_get_height, {Self(f, var_dashpanel_sprite)}));
  Set(f, var_dashpanel_x, Self(f, var_drive_ui_w) * 0.5);
  Set(f, var_dashpanel_y, Self(f, var_drive_ui_h) * 0.75);
  Set(f, var_modules, 3);
  const char* kinds[] = {"wheel", "pedals", "gearbox"};
  const double mx[] = {0.55, 0.1, 0.7};
  // module, module_x and module_y are parallel arrays, so a new module needs an entry in all three
  // and a higher modules count. The x shares give offsets of 185.9, 33.8 and 236.6.
  for (int i = 0; i < 3; ++i) {
    f.Self(var_module)[i] = CValue(kinds[i]);
    f.Self(var_module_x)[i] = Self(f, var_drive_ui_w) * mx[i];
  }
  f.Self(var_module_y)[0] = Self(f, var_drive_ui_h) * 0.75;
  f.Self(var_module_y)[1] = Self(f, var_drive_ui_h) * 0.8;
  f.Self(var_module_y)[2] = CValue(18);
  Set(f, var_wheel_sprite, Asset(f, "spr_drive_wheel"));
  Set(f, var_wheel_hl_sprite, Asset(f, "spr_drive_wheel_hl"));
  Set(f, var_wheel_ii, 0);
  Set(f, var_wheel_angle, 90);
  Set(f, var_wheel_hl, false);
  Set(f, var_wheel_pointer_ii, 0);
  Set(f, var_wheel_pointer_angle, 90);
  Set(f, var_wheel_pointer_min_normal, 85);
  Set(f, var_wheel_pointer_max_normal, 95);
  Set(f, var_wheel_pointer_min_drunk, 30);
  Set(f, var_wheel_pointer_max_drunk, 150);
  Set(f, var_wheel_pointer_time_min_normal, 60);
  Set(f, var_wheel_pointer_time_extra_normal, 120);
  Set(f, var_wheel_pointer_time_min_drunk, 20);
  Set(f, var_wheel_pointer_time_extra_drunk, 40);
  // The working range and times start as copies of the normal set. The drunk set is stored beside
  // it, so the values in use can be swapped without losing either.
  Set(f, var_wheel_pointer_min, Self(f, var_wheel_pointer_min_normal));
  Set(f, var_wheel_pointer_max, Self(f, var_wheel_pointer_max_normal));
  Set(f, var_wheel_pointer_time_min, Self(f, var_wheel_pointer_time_min_normal));
  Set(f, var_wheel_pointer_time_extra, Self(f, var_wheel_pointer_time_extra_normal));
  Set(f, var_wheel_pointer_t, 0);
  Set(f, var_wheel_pointer_start, Self(f, var_wheel_pointer_angle));
  // The sum gives 60 to 180 steps for the pointer's first move, and the goal below falls between
  // 85 and 95, both ends included.
  Set(f, var_wheel_pointer_time,
      Self(f, var_wheel_pointer_time_min) + f.Call(fn_irandom, {Self(f, var_wheel_pointer_time_extra)}));
  Set(f, var_wheel_pointer_goal,
      f.Call(fn_irandom_range, {Self(f, var_wheel_pointer_min), Self(f, var_wheel_pointer_max)}));
  Set(f, var_pedal_bg_x, 47);
  Set(f, var_pedal_bg_y, 18);
  Set(f, var_gas_pedal_sprite, Asset(f, "spr_drive_gas_pedal"));
  Set(f, var_gas_pedal_hl_sprite, Asset(f, "spr_drive_gas_pedal_hl"));
  Set(f, var_gas_pedal_hl, false);
  Set(f, var_gas_pedal_iis, f.Call(fn_sprite_get_number, {Self(f, var_gas_pedal_sprite)}));
  // Both pedals start halfway through their frames, so an eight-frame sprite starts on frame 4.
  Set(f, var_gas_pedal_ii, Self(f, var_gas_pedal_iis) * 0.5);
  Set(f, var_break_pedal_sprite, Asset(f, "spr_drive_brake_pedal"));
  Set(f, var_break_pedal_hl_sprite, Asset(f, "spr_drive_brake_pedal_hl"));
  Set(f, var_break_pedal_hl, false);
  Set(f, var_break_pedal_iis, f.Call(fn_sprite_get_number, {Self(f, var_break_pedal_sprite)}));
  Set(f, var_break_pedal_ii, Self(f, var_break_pedal_iis) * 0.5);
  Set(f, var_speed_amount, 0);
  Set(f, var_speed_meter_angle_max, 150);
  Set(f, var_speed_meter_angle_min, 20);
  Set(f, var_speed_meter_angle, Self(f, var_speed_meter_angle_max) * 0.5);
  Set(f, var_speed_meter_target, 70);
  Set(f, var_smt_x, 0);
  Set(f, var_smt_y, 0);
  Set(f, var_speed_meter_target_angle, 0);
  Set(f, var_speed_ok, false);
  Set(f, var_speed_meter_x, Self(f, var_dashpanel_x) + 9);
  Set(f, var_speed_meter_y, Self(f, var_dashpanel_y) + 5);
  Set(f, var_gear_auto, false);
  Set(f, var_gears, 5);
  // Gears alternate between an upper row at 4 and a lower row at 27, six pixels apart across. The
  // table length, the loop bound and the gears field must all agree, since the random goal is
  // drawn from that field.
  const int gx[] = {10, 16, 22, 28, 34}, gy[] = {4, 27, 4, 27, 4};
  for (int i = 0; i < 5; ++i) {
    f.Self(var_gear_x)[i] = CValue(gx[i]);
    f.Self(var_gear_y)[i] = CValue(gy[i]);
  }
  Set(f, var_gear_current, 0);
  Set(f, var_gear_spak_x, f.Self(var_gear_x)[0].Get());
  Set(f, var_gear_spak_y, f.Self(var_gear_y)[0].Get());
  Set(f, var_gear_stick_sprite, Asset(f, "spr_drive_gear_stick"));
  Set(f, var_gear_stick_hl_sprite, Asset(f, "spr_drive_gear_stick_hl"));
  Set(f, var_gear_stick_hl, false);
  Set(f, var_gear_stick_ii, 0);
  Set(f, var_gear_goal, f.Call(fn_irandom, {Self(f, var_gears) - 1}));
  Set(f, var_gear_ok, true);
  Set(f, var_gear_change_timer_min, 400);
  Set(f, var_gear_change_timer_extra, 800);
  ArmGearTimer(f);
  Set(f, var_rw_current, -1);
  Set(f, var_road_warnings, 3);
  Set(f, var_rw_current_action, 0);
  Set(f, var_rw_perfect, false);
  Set(f, var_rw_t, 0);
  Set(f, var_rw_time, 0);
  Set(f, var_rw_sign_x, 240);
  Set(f, var_rw_sign_y, 60);
  // Kept last because the script is called on this panel once its fields hold their normal values.
  if (Flag(Game_CallByName(f, call_scr_ailment_got, {CValue("drunk")}))) {
    Game_CallByName(f, call_scr_drive_ui_drunk, {CValue(true)});
  }
}

// During a road warning the goal is left alone but the timer is still armed again, so gear changes
// pick up by themselves once the warning is over. The new goal may be the same gear as before.
QXL_EVENT(obj_drive_ui, Alarm, 1) {
  if (!drive_ui::IsText(f.Self(var_mode), "road_warning")) {
    f.Self(var_gear_goal) = f.Call(fn_irandom, {CValue(f.Self(var_gears)) - 1});
  }
  drive_ui::ArmGearTimer(f);
}

// Drawn only in Draw End: the empty Draw keeps the engine from drawing the sprite.
QXL_EVENT(obj_drive_ui, Draw, 0) {}

// Paints from back to front: backgrounds, modules, then the warning sign over everything. The GUI
// begin and end calls are a pair, so an early return must not be added between them.
QXL_EVENT(obj_drive_ui, Draw, 73) {
  using namespace drive_ui;
  f.Call(qxl_Script_scr_draw_gui_begin);
  const CValue x = Mine(f, "x"), y = Mine(f, "y");
  Draw(f, Asset(f, "spr_drive_panel_bg"), CValue(0), x, y);
  Draw(f, Self(f, var_dashpanel_sprite), Self(f, var_dashpanel_ii), x + Self(f, var_dashpanel_x),
       y + Self(f, var_dashpanel_y));
  Draw(f, Asset(f, "spr_drive_pedal_well"), CValue(0), x + Self(f, var_pedal_bg_x), y + Self(f, var_pedal_bg_y));
  // The counter is the instance's own field i, so nothing called from the loop may change it.
  // Modules are drawn in array order, and a kind matching none of the three names draws nothing.
  for (f.Self(var_i) = CValue(0); Self(f, var_i) < Self(f, var_modules); ++f.Self(var_i)) {
    const int i = Self(f, var_i).Int();
    const CValue kind = f.Self(var_module)[i].Get();
    const CValue mx = x + f.Self(var_module_x)[i].Get(), my = y + f.Self(var_module_y)[i].Get();
    if (IsText(kind, "wheel")) Wheel(f, mx, my);
    if (IsText(kind, "pedals")) PedalModule(f, mx, my);
    if (IsText(kind, "gearbox")) Gearbox(f, mx, my);
  }
  if (IsText(Self(f, var_mode), "road_warning")) {
    const CValue sx = Self(f, var_rw_sign_x), sy = Self(f, var_rw_sign_y);
    Draw(f, Asset(f, "spr_drive_warning_board"), CValue(0), sx, sy);
    const CValue signs = Read(f, "obj_warning_signs_list", var_rw_sprite);
    const int k = Num(Self(f, var_rw_current), -1).Int();
    // rw_current starts at -1, and any index outside the list leaves the board without a sign.
    if (k >= 0 && k < signs.Length()) Draw(f, signs[k], CValue(0), sx, sy);
  }
  f.Call(qxl_Script_scr_draw_gui_end);
}
