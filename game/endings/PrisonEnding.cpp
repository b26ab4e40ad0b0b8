// The arrest that leads into the prison ending: two police cars drive in
// with their siren and light, the scene darkens, the mugshot is shown and
// taken with a flash, then the prison ending starts while the mugshot slides
// down and the light fades. The controller stays until the restart.
// Invariants: the mode tests run in order within one step (a stage's first
// step is the last of the one before); the flash replaces what the GUI
// surface held in the frames whose mugshot frame is 2 or 3; once the ending
// screen says "done" the mugshot is no longer drawn, the overlay stays.
#include "game/endings/EndingKit.h"
#include "game/endings/EndingScripts.h"

namespace prison_ending {

using namespace ending_kit;

constexpr int kBlack = 0;

void Sound(const CScriptFrame& f, const char* name, const CValue& loop = CValue(), const CValue& overlap = CValue(),
           CValue* voice = nullptr) {
  // A sound the data file lacks plays nothing (the mixer would refuse its index).
  const CValue asset = Game_ObjectIndex(f, name);
  if (Num(asset, -1) < 0) return;
  const CValue v = Call(f, encall_scr_sfx_play, {asset, loop, overlap});
  if (voice != nullptr) *voice = v;
}

}  // namespace prison_ending

QXL_EVENT(obj_prison_ending_controller, Create, 0) {
  using namespace prison_ending;
  Game_SetDepth(f, -9999);
  Set(f, env_black_alpha, CValue(0));
  if (Exists(f, "obj_passive_effect_flash")) f.Call(enfn_instance_destroy, {Obj(f, "obj_passive_effect_flash")});
  const bool second = ReadNum(f, "obj_stats_controller", env_rw_portrait_current, 0) == 1;
  const CValue mug = Game_ObjectIndex(f, second ? "spr_mugshot_portrait_2" : "spr_mugshot_portrait_1");
  Set(f, env_mugshot_sprite, mug);
  Set(f, env_show_mugshot, CValue(false));
  Set(f, env_mugshot_ii, CValue(0));
  Set(f, env_mugshot_iis, CValue(SpriteN(f, mug)));
  Set(f, env_mugshot_w, CValue(SpriteW(f, mug)));
  Set(f, env_mugshot_x, CValue(240 - R(f, env_mugshot_w) * 0.5));
  Set(f, env_mugshot_y, CValue(80));
  Set(f, env_mugshot_y_start, CValue(80));
  Set(f, env_mugshot_y_low, CValue(170));
  Set(f, env_mode, CValue("intro"));
  Set(f, env_intro_t, CValue(0));
  Set(f, env_intro_time, CValue(180));
  CValue siren;
  Sound(f, "snd_re_siren_loop", CValue(true), CValue(true), &siren);
  Set(f, env_siren_sound, siren);
  // A siren the mixer did not start has no gain to set.
  if (Num(siren, -1) >= 0) {
    f.Call(enfn_audio_sound_gain, {siren, CValue(0), CValue(0)});
    f.Call(enfn_audio_sound_gain, {siren, CValue(1), CValue(30)});
  }
  const struct {
    const CVariableBinding* t;
    const CVariableBinding* time;
    double length;
  } timers[] = {{&env_intro_linger_t, &env_intro_linger_time, 80},
                {&env_mugshot_show_t, &env_mugshot_show_time, 100},
                {&env_mugshot_t, &env_mugshot_time, 30},
                {&env_mugshot_linger_t, &env_mugshot_linger_time, 80},
                {&env_mugshot_done_t, &env_mugshot_done_time, 120}};
  for (const auto& t : timers) {
    Set(f, *t.t, CValue(0));
    Set(f, *t.time, CValue(t.length));
  }
  Set(f, env_police_cars, CValue(2));
  const CValue kind = Call(f, encall_scr_traffic_get_car_id, {CValue("police")});
  const double goals[] = {340, 400};
  for (int i = 0; i < 2; ++i) {
    const CValue car =
        Call(f, encall_scr_road_controller_add_c_car, {kind, CValue(640), CValue(-1), CValue("police_ending")});
    f.Self(env_police_struct)[i] = car;
    f.Self(env_police_goal)[i] = CValue(goals[i]);
    f.Self(env_police_start)[i] = car.Obj() != nullptr ? CValue(Var(car, env_x).Get()) : CValue(640);
  }
  const CValue effect = Call(f, encall_scr_create_gui_effect,
                             {CValue(480), CValue(0), Game_ObjectIndex(f, "spr_siren_light"), CValue(-9999999),
                              CValue(1e27), CValue(kWhite), CValue(1)});
  Set(f, env_gui_effect, effect);
  if (Num(effect, -1) >= 0 && f.Call(enfn_instance_exists, {effect}).Bool()) {
    f.Call(enfn_variable_instance_set, {effect, CValue("image_xscale"), CValue(-10)});
  }
}

QXL_EVENT(obj_prison_ending_controller, Step, 0) {
  using namespace prison_ending;
  if (Is(f, env_mode, "intro")) {
    const bool done = Tick(f, env_intro_t, env_intro_time);
    const double t = R(f, env_intro_t), d = R(f, env_intro_time);
    Set(f, env_black_alpha, CValue(Lin(f, t, 0, 0.25, d)));
    for (int i = 0; i < int(R(f, env_police_cars)); ++i) {
      const CValue car = At(Mine(f, env_police_struct), i);
      if (car.Obj() == nullptr) continue;
      const double start = Num(At(Mine(f, env_police_start), i)), goal = Num(At(Mine(f, env_police_goal), i));
      Var(car, env_x) = CValue(Sin(f, t, start, goal - start, d));
    }
    if (done) {
      Set(f, env_intro_t, CValue(0));
      Set(f, env_mode, CValue("intro_linger"));
    }
  }
  if (Is(f, env_mode, "intro_linger") && Tick(f, env_intro_linger_t, env_intro_linger_time)) {
    Set(f, env_intro_linger_t, CValue(0));
    Set(f, env_mode, CValue("mugshot_show"));
    Set(f, env_show_mugshot, CValue(true));
    Sound(f, "sfx_mugshot_show");
  }
  if (Is(f, env_mode, "mugshot_show") && Tick(f, env_mugshot_show_t, env_mugshot_show_time)) {
    Set(f, env_mugshot_show_t, CValue(0));
    Set(f, env_mode, CValue("mugshot"));
    Sound(f, "sfx_mugshot_flash");
  }
  if (Is(f, env_mode, "mugshot")) {
    const bool done = Tick(f, env_mugshot_t, env_mugshot_time);
    const double t = R(f, env_mugshot_t), d = R(f, env_mugshot_time);
    Set(f, env_mugshot_ii, CValue(Lin(f, t, 0, R(f, env_mugshot_iis) - 1, d)));
    Set(f, env_black_alpha, CValue(Lin(f, t, 0.75, 0.25, d)));
    if (done) {
      Set(f, env_mode, CValue("mugshot_linger"));
      Set(f, env_mugshot_ii, CValue(R(f, env_mugshot_iis) - 1));
    }
  }
  if (Is(f, env_mode, "mugshot_linger") && Tick(f, env_mugshot_linger_t, env_mugshot_linger_time)) {
    if (R(f, env_siren_sound, -1) >= 0)
      f.Call(enfn_audio_sound_gain, {Mine(f, env_siren_sound), CValue(0), CValue(180)});
    f.Call(&qxl_Script_scr_create_ending, {f.Call(&qxl_Script_scr_ending_get_id, {CValue("prison")})});
    Set(f, env_mode, CValue("mugshot_done"));
    Call(f, encall_scr_sound_fade_out, {Game_ObjectIndex(f, "snd_re_siren_loop"), CValue(30)});
  }
  if (Is(f, env_mode, "mugshot_done")) {
    const bool done = Tick(f, env_mugshot_done_t, env_mugshot_done_time);
    const double t = R(f, env_mugshot_done_t), d = R(f, env_mugshot_done_time);
    const double start = R(f, env_mugshot_y_start);
    Set(f, env_mugshot_y, CValue(Sin(f, t, start, R(f, env_mugshot_y_low) - start, d)));
    const CValue effect = Mine(f, env_gui_effect);
    if (Num(effect, -1) >= 0 && f.Call(enfn_instance_exists, {effect}).Bool()) {
      f.Of(effect, env_alpha) = CValue(Sin(f, t, 1, -1, d));
    }
    if (done) Set(f, env_mode, CValue("ending"));
  }
}

QXL_EVENT(obj_prison_ending_controller, Draw, 73) {
  using namespace prison_ending;
  f.Call(enfn_draw_set_colour, {CValue(kBlack)});
  f.Call(enfn_draw_set_alpha, {Mine(f, env_black_alpha)});
  f.Call(enfn_draw_rectangle, {CValue(0), CValue(0), CValue(480), CValue(270), CValue(false)});
  f.Call(enfn_draw_set_alpha, {CValue(1)});
  if (Is(f, env_mode, "done") || !B(f, env_show_mugshot)) return;
  GuiBegin(f);
  const double frame = std::floor(R(f, env_mugshot_ii));
  // The flash: the camera's light over everything the surface held this frame.
  if (frame == 2) f.Call(enfn_draw_clear_alpha, {G(env_TEXT_COL), CValue(1)});
  if (frame == 3) f.Call(enfn_draw_clear_alpha, {G(env_TEXT_COL), CValue(0.5)});
  const CValue mug = Mine(f, env_mugshot_sprite);
  if (SpriteOk(f, mug)) {
    f.Call(enfn_draw_sprite, {mug, Mine(f, env_mugshot_ii), Mine(f, env_mugshot_x), Mine(f, env_mugshot_y)});
  }
  GuiEnd(f);
}
