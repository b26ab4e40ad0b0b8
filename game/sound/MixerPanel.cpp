// The developer's mixer panel on the sound controller: Ctrl+M opens and
// closes it (debug builds only), each bus row has a slider whose handle
// edits the bus's mix level, and the Draw End draws the rows into the
// interface surface.
// Invariants: a drag follows the pointer's x only and never leaves the
// 0..1 range; a held handle stays held until the button goes up while the
// panel is open; the normal draw pass draws nothing.
#include <algorithm>

#include "game/sound/SoundKit.h"

namespace mixer_panel {

using namespace sound_kit;

constexpr int kCtrl = 17;
constexpr int kKeyM = 77;
constexpr int kPanelFont = 7;

struct Row {
  double y, x1, x2;
};
Row RowOf(const CScriptFrame& f, int i) {
  const double x1 = f.Self(mu_mixer_x).Real() + f.Self(mu_slider_x).Real();
  return {f.Self(mu_mixer_y).Real() + f.Self(mu_slider_start_y).Real() + f.Self(mu_slider_spacing).Real() * i, x1,
          x1 + f.Self(mu_volume_slider_length).Real()};
}

bool Click(const CScriptFrame& f, const CVariableBinding& wrapper) { return Flag(Game_CallByName(f, wrapper)); }

}  // namespace mixer_panel

void MixerPanel_Step(const CScriptFrame& f) {
  using namespace mixer_panel;
  if (Flag(Global(var_DEBUG_COMMANDS)) && Flag(f.Call(mufn_keyboard_check, {CValue(kCtrl)})) &&
      Flag(f.Call(mufn_keyboard_check_pressed, {CValue(kKeyM)}))) {
    f.Self(mu_mixer_active) = CValue(!Flag(f.Self(mu_mixer_active).Get()));
    f.Call(mufn_audio_debug, {f.Self(mu_mixer_active).Get()});
  }
  if (!Flag(f.Self(mu_mixer_active).Get())) return;
  const double mx = CValue(Global(var_MX)).Real(), my = CValue(Global(var_MY)).Real();
  const double w = f.Self(mu_volume_slider_handle_sprite_w).Real(), h = f.Self(mu_volume_slider_handle_sprite_h).Real();
  f.Self(mu_handle_hovered) = CValue(-1);
  const int buses = f.Self(mu_audio_buses).Int();
  // No early exit: where two boxes overlap, the later row wins.
  for (int i = 0; i < buses; ++i) {
    const Row r = RowOf(f, i);
    const double hx = r.x1 + f.Self(mu_audio_bus_slider_x)[i].Real() - w * 0.5, hy = r.y - h * 0.5;
    if (hx <= mx && mx <= hx + w && hy <= my && my <= hy + h) f.Self(mu_handle_hovered) = CValue(i);
  }
  if (f.Self(mu_handle_hovered).Int() != -1) {
    if (Exists(f, "obj_input_controller")) f.Of(Obj(f, "obj_input_controller"), mu_mouse_ii) = CValue(1);
    if (Click(f, mucall_scr_input_lclick_pressed)) f.Self(mu_handle_holding) = f.Self(mu_handle_hovered).Get();
  }
  const int held = f.Self(mu_handle_holding).Int();
  if (held == -1) return;
  const double length = f.Self(mu_volume_slider_length).Real();
  const double offset = std::clamp(mx - RowOf(f, held).x1, 0.0, length);
  f.Self(mu_audio_bus_slider_x)[held] = CValue(offset);
  f.Self(mu_audio_bus_mix_volume)[held] = CValue(offset / length);
  if (Click(f, mucall_scr_input_lclick_released)) f.Self(mu_handle_holding) = CValue(-1);
}

// The controller draws nothing in the normal pass.
QXL_EVENT(obj_sound_controller, Draw, 0) {}

QXL_EVENT(obj_sound_controller, Draw, 73) {
  using namespace mixer_panel;
  if (!Flag(f.Self(mu_mixer_active).Get())) return;
  Game_CallByName(f, mucall_scr_draw_gui_begin);
  const double x = f.Self(mu_mixer_x).Real(), y = f.Self(mu_mixer_y).Real();
  f.Call(mufn_draw_set_colour, {CValue(0)});
  f.Call(fn_draw_set_alpha, {CValue(0.75)});
  f.Call(mufn_draw_rectangle, {CValue(x), CValue(y), CValue(x + f.Self(mu_mixer_w).Real()),
                               CValue(y + f.Self(mu_mixer_h).Real()), CValue(false)});
  f.Call(fn_draw_set_alpha, {CValue(1)});
  const double length = f.Self(mu_volume_slider_length).Real();
  const double w = f.Self(mu_volume_slider_handle_sprite_w).Real(), h = f.Self(mu_volume_slider_handle_sprite_h).Real();
  const int buses = f.Self(mu_audio_buses).Int();
  for (int i = 0; i < buses; ++i) {
    const Row r = RowOf(f, i);
    const double xv = r.x1 + length * f.Self(mu_audio_bus_volume)[i].Real();
    const double xs = r.x1 + length * f.Self(mu_audio_bus_settings_volume)[i].Real();
    f.Call(mufn_draw_set_halign, {CValue(0)});
    f.Call(mufn_draw_set_valign, {CValue(1)});
    f.Call(mufn_draw_set_font, {CValue(kPanelFont)});
    f.Call(mufn_draw_set_colour, {CValue(16777215)});
    f.Call(mufn_draw_text, {CValue(x + f.Self(mu_name_x).Real()), CValue(r.y), f.Self(mu_audio_bus_name)[i].Get()});
    const auto line = [&](double x2, double dy, int colour) {
      Game_CallByName(
          f, mucall_scr_draw_line,
          {CValue(r.x1), CValue(r.y + dy), CValue(x2), CValue(r.y + dy), CValue(colour), CValue(2), CValue(1)});
    };
    line(xs, -4, 255);        // the player's setting
    line(xv, -2, 32768);      // the run-time volume
    line(r.x2, 0, 16777215);  // the track
    f.Call(mufn_draw_sprite, {f.Self(mu_volume_slider_handle_sprite).Get(), CValue(0),
                              CValue(r.x1 + f.Self(mu_audio_bus_slider_x)[i].Real() - w * 0.5), CValue(r.y - h * 0.5)});
    f.Call(mufn_draw_text,
           {CValue(r.x2 + 5), CValue(r.y), f.Call(mufn_string, {f.Self(mu_audio_bus_mix_volume)[i].Get()})});
  }
  Game_CallByName(f, mucall_scr_draw_gui_end);
}
