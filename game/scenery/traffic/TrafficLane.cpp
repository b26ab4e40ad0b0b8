// One traffic lane: spawns cars of the road's environment on a randomised
// timer, steps them in spawn order (each behind the one before it), drops
// those out of reach, and draws them in one premultiplied pass.
// Invariant: the lane alone owns its list and every car in it; a car leaves
// only by being taken out of the list and then destroyed, and every car
// still in the list is stepped exactly once per update.
#include <algorithm>

#include "game/scenery/traffic/TrafficKit.h"

namespace traffic_lane {

using namespace traffic_kit;

CValue Cars(const CScriptFrame& f) { return f.Self(tr_list).Get(); }
int32_t Size(const CScriptFrame& f) { return f.Call(trfn_ds_list_size, {Cars(f)}).Int(); }
CValue At(const CScriptFrame& f, int32_t i) { return f.Call(trfn_ds_list_find_value, {Cars(f), CValue(i)}); }
double Num(const CScriptFrame& f, const CVariableBinding& field) { return f.Self(field).Real(); }

// The tick is freq plus a whole number from 0 to half of freq, so 60 gives 60 to 90 updates
// between spawns. A freq of -1 also passes through here, but the tick drawn then goes unread
// because the update skips the timer.
void DrawTick(const CScriptFrame& f, double freq) { f.Self(tr_spawn_tick) = CValue(freq + Irandom(f, freq * 0.5)); }

// Out of the list first, then destroyed: the car is never left half-owned.
void Drop(const CScriptFrame& f, int32_t i) {
  // The handle is fetched before the delete, since afterwards index i belongs to the next car.
  const CValue car = At(f, i);
  f.Call(trfn_ds_list_delete, {Cars(f), CValue(i)});
  Call(f, car, tr_destroy);
}

// With no traffic controller in the room the lane counts as running. A pause stops only the
// spawning; cars already in the list are still stepped.
bool Paused(const CScriptFrame& f) {
  return Game_InstanceExists(f, "obj_traffic_controller") && f.Of(Controller(f), tr_pause_all_cars).Bool();
}

// Decides from the state the car has after its own update. With the default distance of 255, a
// left-leaving car goes below x -255 and a right-leaving one above 735.
bool Gone(const CScriptFrame& f, const CValue& car) {
  const double x = f.Of(car, tr_x).Real();
  const double dist = Num(f, tr_destroy_dist);
  const CValue mode = f.Self(tr_destroy_mode).Get();
  const bool offScreen = !f.Of(car, tr_on_screen).Bool();
  if (IsText(mode, "left") && x < -dist) return true;
  if (IsText(mode, "right") && x > 480 + dist) return true;
  // The car carries the base speed the lane had when it was added, so a mismatch means the lane
  // has been retuned since. Such leftovers, and cars of a lane with spawning switched off, go as
  // soon as they are off screen.
  if (offScreen && (!(f.Of(car, tr_base_speed).Get() == f.Self(tr_base_speed).Get()) || Num(f, tr_spawn_freq) == -1))
    return true;
  // The outer limit holds for both destroy modes and also catches a car that drifts out on the
  // side opposite its exit.
  if (x > 960 || x < -480) return true;
  return offScreen && f.Self(tr_delete_all_cars).Bool();
}

}  // namespace traffic_lane

// Passing -1 switches spawning off. Otherwise the timer restarts, so the new interval is counted
// in full from this call.
QXL_SCRIPT(struct_traffic_line_change_spawn_freq) {
  f.Self(tr_spawn_freq) = f.Arg(0);
  f.Self(tr_spawn_t) = CValue(0);
  traffic_lane::DrawTick(f, f.Arg(0).Real());
}

// Takes the kind index and the car's speed. A full lane ignores the request, and the caller is not
// told.
QXL_SCRIPT(struct_traffic_line_add_car) {
  using namespace traffic_lane;
  if (Size(f) >= Num(f, tr_max_cars)) return;
  const double dir = Num(f, tr_dir);
  // Gives -240 for dir 1 and 720 for dir -1, both 240 outside the 0 to 480 range.
  double x = 240 - dir * 480;
  bool farSide = false;
  // A rightwards lane whose cars leave on the left takes them in on the right.
  if (x < 0 && IsText(f.Self(tr_destroy_mode).Get(), "left")) {
    x = 720;
    farSide = true;
  }
  // Keeps a new car from overlapping the last one while that is still near the entry. For dir 1
  // with the newest at -200 and 130 wide, the edge is -330, so the new car starts there and not at
  // -240.
  if (Size(f) > 0 && !farSide) {
    const CValue newest = At(f, Size(f) - 1);
    const double edge = f.Of(newest, tr_x).Real() - f.Of(newest, tr_car_w).Real() * dir;
    x = dir == -1 ? std::max(x, edge) : std::min(x, edge);
  }
  const CValue car = f.New(qxl_id_struct_traffic_car, {f.Arg(0), CValue(x), f.Self(tr_dir).Get(), f.Arg(1)});
  f.Of(car, tr_base_speed) = f.Self(tr_base_speed).Get();
  f.Of(car, tr_destroy_mode) = f.Self(tr_destroy_mode).Get();
  f.Of(car, tr_static_speed) = f.Self(tr_static_speed).Get();
  f.Of(car, tr_road_y_offset) = f.Self(tr_road_y_offset).Get();
  f.Of(car, tr_bg_layer) = f.Self(tr_bg_layer).Get();
  // Kind 2 is the third row of the kind table, so reordering that table changes which car is held
  // to a static speed here.
  if (f.Arg(0).Real() == 2) f.Of(car, tr_static_speed) = CValue(true);
  // A lane that is not static itself still makes three cars in four static, because true is listed
  // three times among the four choices.
  if (!f.Of(car, tr_static_speed).Bool())
    f.Of(car, tr_static_speed) = f.Call(trfn_choose, {CValue(true), CValue(false), CValue(true), CValue(true)});
  f.Call(trfn_ds_list_add, {Cars(f), car});
}

QXL_SCRIPT(struct_traffic_line_update) {
  using namespace traffic_lane;
  // Holding the timer at 0 means a full interval passes after a pause before the next car appears.
  if (Num(f, tr_spawn_freq) == -1 || Paused(f)) {
    f.Self(tr_spawn_t) = CValue(0);
  } else {
    f.Self(tr_spawn_t) = CValue(Num(f, tr_spawn_t) + 1);
    if (Num(f, tr_spawn_t) >= Num(f, tr_spawn_tick)) {
      const CValue road = Road(f);
      const CValue kind = f.Call(qxl_Script_scr_traffic_car_get_from_env, {f.Of(road, tr_road_env).Get()});
      // The pick returns -1 when no kind has weight in this environment. The timer below restarts
      // all the same, so the next try comes one interval later.
      if (!(kind == CValue(-1))) {
        // With the defaults this gives 3 to 5, and "road" mode doubles it to 6 to 10.
        double speed = Num(f, tr_base_speed) + Irandom(f, Num(f, tr_extra_speed));
        if (f.Self(tr_static_speed).Bool()) speed = Num(f, tr_base_speed);
        if (IsText(f.Of(road, tr_mode).Get(), "road")) speed *= 2;
        f.Call(qxl_Script_struct_traffic_line_add_car, {kind, CValue(speed)});
      }
      f.Self(tr_spawn_t) = CValue(0);
      // Works on a local copy, so the night factor never accumulates in spawn_freq: 60 becomes 240
      // and the next tick falls between 240 and 360.
      double freq = Num(f, tr_spawn_freq);
      const CValue night = Game_CallByName(f, trcall_scr_is_night);
      if (night.Text() == nullptr && !night.IsUndefined() && night.Bool()) freq *= 4;
      DrawTick(f, freq);
    }
  }
  for (int32_t i = 0; i < Size(f);) {
    const CValue car = At(f, i);
    // The car at i - 1 has already been stepped in this pass, so this car follows its current
    // position. The link is rewritten each update because a drop can change who is in front.
    f.Of(car, tr_before_car) = i == 0 ? CValue(-1) : At(f, i - 1);
    Call(f, car, tr_update);
    if (Gone(f, car)) {
      Drop(f, i);  // the car that moves into index i is stepped next
    } else {
      ++i;
    }
  }
}

// Removes only off-screen cars, so nothing vanishes in view; the visible ones stay in the list and
// keep being updated.
QXL_SCRIPT(struct_traffic_line_clear) {
  using namespace traffic_lane;
  for (int32_t i = 0; i < Size(f);) {
    if (!f.Of(At(f, i), tr_on_screen).Bool())
      Drop(f, i);
    else
      ++i;
  }
}

QXL_SCRIPT(struct_traffic_line_draw) {
  using namespace traffic_lane;
  const CValue baseline = ArgOr(f, 0, CValue(-1)), silhouette = ArgOr(f, 1, CValue(false)),
               lights = ArgOr(f, 2, CValue(false));
  f.Call(trfn_gpu_set_blendmode_ext, {CValue(kBlendOne), CValue(kBlendInvSrcAlpha)});
  f.Call(trfn_shader_set, {CValue(kGuiShader)});
  const int32_t n = Size(f);
  for (int32_t i = 0; i < n; ++i) Call(f, At(f, i), tr_draw, {baseline, silhouette, lights});
  // Blend mode and shader are global draw state, so both are put back for whatever is drawn after
  // the lane.
  f.Call(trfn_gpu_set_blendmode, {CValue(0)});
  f.Call(trfn_shader_reset);
}

QXL_CONSTRUCTOR(struct_traffic_line) {
  f.Self(tr_dir) = f.Arg(0);
  f.Self(tr_base_speed) = CValue(3);
  f.Self(tr_extra_speed) = CValue(2);
  f.Self(tr_static_speed) = CValue(false);
  f.Self(tr_max_cars) = CValue(8);
  f.Self(tr_list) = f.Call(trfn_ds_list_create);
  f.Self(tr_delete_all_cars) = CValue(false);
  f.Self(tr_road_y_offset) = CValue(0);
  f.Self(tr_destroy_dist) = CValue(255);
  f.Self(tr_bg_layer) = CValue(-1);
  f.Self(tr_spawn_t) = CValue(0);
  f.Self(tr_spawn_freq) = CValue(60);
  // The first tick must exist before the first update, which compares the timer with it.
  traffic_lane::DrawTick(f, 60);
  // By default a car leaves on the side it drives towards. The mode can be set separately from
  // dir, and adding a car handles a rightwards lane that empties on the left.
  f.Self(tr_destroy_mode) = CValue(f.Arg(0).Real() == -1 ? "left" : "right");
  f.Self(tr_change_spawn_freq) = f.Method(&qxl_Script_struct_traffic_line_change_spawn_freq);
  f.Self(tr_add_car) = f.Method(&qxl_Script_struct_traffic_line_add_car);
  f.Self(tr_update) = f.Method(&qxl_Script_struct_traffic_line_update);
  f.Self(tr_clear) = f.Method(&qxl_Script_struct_traffic_line_clear);
  f.Self(tr_draw) = f.Method(&qxl_Script_struct_traffic_line_draw);
}

TR_BIND_SCRIPT(struct_traffic_line)
