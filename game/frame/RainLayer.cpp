// The windscreen rain's state and Step on obj_world_drawer: drizzle bursts
// at the onset of rain, drops and trails at a fixed rhythm while it rains,
// every struct updated in index order (trails that drops add this Step
// included) and every dead one removed the same Step. The drop structs are
// the weather's, constructed through their global names; in Draw GUI they
// draw themselves into rain_surf, which the rain shader bends over the frame
// into rain_surf_done.
#include "engine/script/authoring/ScriptAuthoring.h"
#include "game/frame/FrameNames.h"
#include "game/frame/FrameScripts.h"

namespace rain_layer {

// Both ends count: Irandom(f, 1) is 0 or 1, and Irandom(f, 4) is one of five whole numbers.
double Irandom(const CScriptFrame& f, double n) { return f.Call(fn_irandom, {CValue(n)}).Real(); }
double Random(const CScriptFrame& f, double n) { return f.Call(fn_random, {CValue(n)}).Real(); }

void SpawnDrop(const CScriptFrame& f) {
  const CValue drop = f.Call(fn_new_object, {Global(var_struct_water_drop), CValue(Irandom(f, 480)),
                                             CValue(Irandom(f, 270)), CValue(Random(f, 0.5) + 0.5)});
  const int32_t at = f.Self(var_rain_drop).Length();
  f.Self(var_rain_drop)[at] = drop;
}

void SpawnTrail(const CScriptFrame& f) {
  const CValue trail =
      f.Call(fn_new_object, {Global(var_struct_water_drop_trail), CValue(Irandom(f, 480)), CValue(Irandom(f, 270)),
                             CValue(Random(f, 1) + 1), CValue(Random(f, 0.5) + 0.5)});
  const int32_t at = f.Self(var_rain_drop_trail).Length();
  f.Self(var_rain_drop_trail)[at] = trail;
  // Half the trails fade at a rate of their own, 0.1 or 0.05.
  if (Irandom(f, 1) == 0) f.Of(trail, var_alpha_dec) = CValue(Irandom(f, 1) == 0 ? 0.1 : 0.05);
}

// A fractional count is cut toward zero, so one below 1 spawns nothing.
void Spawn(const CScriptFrame& f, double count, void (*spawn)(const CScriptFrame&)) {
  for (int i = 0; i < int(count); ++i) spawn(f);
}

void UpdateAll(const CScriptFrame& f, const CVariableBinding& list) {
  // The length is read again before each element: appended structs run too.
  for (int32_t i = 0; i < f.Self(list).Length(); ++i) {
    const CValue item = f.Self(list)[i];
    f.CallMethod(f.Of(item, var_update));
  }
}

void DrawAll(const CScriptFrame& f, const CVariableBinding& list) {
  for (int32_t i = 0; i < f.Self(list).Length(); ++i) {
    const CValue item = f.Self(list)[i];
    f.CallMethod(f.Of(item, var_draw));
  }
}

void RemoveDead(const CScriptFrame& f, const CVariableBinding& list) {
  int32_t i = 0;
  while (i < f.Self(list).Length()) {
    const CValue item = f.Self(list)[i];
    if (f.Of(item, var_dead).Bool()) {
      f.Self(list)[i] = CValue();
      f.Call(fn_array_delete, {f.Self(list), CValue(i), CValue(1)});
    } else {
      // Only a kept entry moves the index on. After a deletion the next entry has slid into slot
      // i: with dead ones in slots 1 and 2, stepping on after the first would leave the second for
      // a later Step.
      ++i;
    }
  }
}

}  // namespace rain_layer

void WorldDrawer_RainCreate(const CScriptFrame& f) {
  f.Self(var_rain_active) = CValue(false);
  f.Self(var_raining) = CValue(false);
  f.Self(var_pre_rain) = CValue(false);
  f.Self(var_pre_rain_intensity) = CValue(0);
  f.Self(var_pre_rain_t) = CValue(0);
  f.Self(var_pre_rain_time) = f.Call(fn_irandom_range, {CValue(30), CValue(60)});
  f.Self(var_rain_t) = CValue(0);
  f.Self(var_rain_tick) = CValue(30);
  f.Self(var_rain_tt) = CValue(0);
  f.Self(var_rain_ttick) = f.Call(fn_irandom_range, {CValue(2), CValue(6)});
  f.Self(var_rain_drop) = f.Call(fn_array_create, {CValue(0)});
  f.Self(var_rain_drop_trail) = f.Call(fn_array_create, {CValue(0)});
  f.Self(var_rain_bg_col) = CValue(0);
}

void WorldDrawer_RainStep(const CScriptFrame& f) {
  using namespace rain_layer;
  // Whoever starts the rain must set rain_active together with raining or pre_rain. While it is
  // off no timer runs, and set alone with both lists empty it is cleared again at the end of the
  // same Step.
  if (!f.Self(var_rain_active).Bool()) return;
  if (f.Self(var_pre_rain).Bool()) {
    ++f.Self(var_pre_rain_t);
    if (CValue(f.Self(var_pre_rain_t)) >= CValue(f.Self(var_pre_rain_time))) {
      const double i = f.Self(var_pre_rain_intensity).Real();
      f.Self(var_pre_rain_t) = CValue(0);
      // At i = 0.5 the sum is 0 or 1, plus 2, plus 0, 0.5 or 1, which Spawn cuts to 2 to 4 drops;
      // at i = 1 it is 4 to 7.
      Spawn(f, Irandom(f, 1) + 4 * i + Irandom(f, 2) * i, &SpawnDrop);
      Spawn(f, Irandom(f, 2 * i) + 1, &SpawnTrail);
      // A higher intensity shortens the pause and takes the chance out of it: 28 to 48 steps at i
      // = 0, 18 to 28 at 0.5 and exactly 8 at 1.
      f.Self(var_pre_rain_time) = CValue(8 + 20 * (1 - i) + Irandom(f, 20) * (1 - i));
    }
  }
  if (f.Self(var_raining).Bool()) {
    ++f.Self(var_rain_t);
    if (CValue(f.Self(var_rain_t)) >= CValue(f.Self(var_rain_tick))) {
      f.Self(var_rain_t) = CValue(0);
      Spawn(f, Irandom(f, 1) + 1, &SpawnDrop);
    }
    ++f.Self(var_rain_tt);
    if (CValue(f.Self(var_rain_tt)) >= CValue(f.Self(var_rain_ttick))) {
      f.Self(var_rain_tt) = CValue(0);
      // The trail rhythm is rolled again after each batch, 2 to 6 steps as in RainCreate, while
      // the drops keep their rain_tick.
      f.Self(var_rain_ttick) = CValue(Irandom(f, 4) + 2);
      Spawn(f, Irandom(f, 1) + 1, &SpawnTrail);
    }
  }
  // Drops go first: with the two lists swapped, a trail added by a drop could be drawn once before
  // its first update.
  UpdateAll(f, var_rain_drop);
  UpdateAll(f, var_rain_drop_trail);
  RemoveDead(f, var_rain_drop);
  RemoveDead(f, var_rain_drop_trail);
  // With both flags off nothing new spawns here, but what is left goes on being updated until both
  // lists are empty. The pre_rain test keeps the layer running between bursts, when the lists may
  // be empty too.
  if (!f.Self(var_raining).Bool() && !f.Self(var_pre_rain).Bool() && f.Self(var_rain_drop).Length() == 0 &&
      f.Self(var_rain_drop_trail).Length() == 0) {
    f.Self(var_rain_active) = CValue(false);
  }
}

void WorldDrawer_RainDraw(const CScriptFrame& f) {
  using namespace rain_layer;
  constexpr int kWhite = 16777215, kBlendOne = 2, kBlendInvSrcAlpha = 6, kGuiShader = 53, kRainShader = 54;
  // Surfaces can be lost between frames, so both are ensured before use. There are two because the
  // second pass reads the first surface while it draws into the other.
  WorldDrawer_EnsureSurface(f, f.SelfValue(), var_rain_surf);
  WorldDrawer_EnsureSurface(f, f.SelfValue(), var_rain_surf_done);
  f.Call(fn_surface_set_target, {f.Self(var_rain_surf)});
  // This blend keeps coverage right on a surface cleared to alpha 0: an output alpha of 0.5 is
  // stored as 0.5, where normal blending would store 0.5 * 0.5 = 0.25.
  f.Call(fn_gpu_set_blendmode_ext, {CValue(kBlendOne), CValue(kBlendInvSrcAlpha)});
  f.Call(fn_shader_set, {CValue(kGuiShader)});
  f.Call(fn_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  DrawAll(f, var_rain_drop);
  DrawAll(f, var_rain_drop_trail);
  f.Call(fn_shader_reset);
  f.Call(fn_gpu_set_blendmode, {CValue(0)});
  f.Call(fn_surface_reset_target);
  f.Call(fn_surface_set_target, {f.Self(var_rain_surf_done)});
  f.Call(fn_shader_set, {CValue(kRainShader)});
  // The rain shader reads surf_master as a second texture beside the drawn rain_surf. This method
  // does not ensure that surface, so it must exist by now.
  f.Call(fn_texture_set_stage,
         {f.Self(var_u_rain_drop_tex), f.Call(fn_surface_get_texture, {f.Self(var_surf_master)})});
  f.Call(fn_draw_clear_alpha, {f.Self(var_rain_bg_col), CValue(0)});
  f.Call(fn_draw_surface, {f.Self(var_rain_surf), CValue(0), CValue(0)});
  f.Call(fn_shader_reset);
  f.Call(fn_surface_reset_target);
}
