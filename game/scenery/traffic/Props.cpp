// Roadside props and the window cleaner. A tumbleweed rolls with the road
// (its own speed cancels against the frame's), a vending machine stands on
// the sidewalk when there is one, and the cleaner of its road event walks in
// from the right to the stopped car, washes the windscreen in turns of water
// and wiping, and walks away at a black-out.
// Invariants: the props lift is recomputed, never accumulated; the cleaner
// pauses on walk frames 1 and 5, starts its work once at `stop_x`, and is
// gone at draw_x -480 in any mode.
#include "game/scenery/traffic/ActorKit.h"

namespace road_props {

using namespace road_actor;

// On a road with a sidewalk the prop stands on it (one pixel sunk in).
void OnSidewalk(const CScriptFrame& f) {
  if (Flag(RoadV(f, rc_sidewalk_active))) Add(f, rto_draw_y, -(RoadR(f, rc_sidewalk_h) - 1));
}

// The walk cycle's stride: 0 on its stop frames.
double Stride(const CScriptFrame& f) {
  const double frame = std::floor(R(f, rto_ii));
  const int32_t stops = int32_t(R(f, ra_walk_stop_frames));
  for (int32_t i = 0; i < stops; ++i) {
    if (Num(f.Self(ra_walk_stop_frame)[i].Get(), -1) == frame) return 0;
  }
  return 1;
}

}  // namespace road_props

QXL_EVENT(obj_tumble_weed, Create, 0) {
  using namespace road_props;
  Inherit(f);
  f.Self(rto_sprite) = Choose(f, Spr(f, "spr_tumbleweed_1"), Spr(f, "spr_tumbleweed_2"), Spr(f, "spr_tumbleweed_3"));
  SetN(f, rto_ii, 0);
  SetN(f, rto_iis, Frames(f, f.Self(rto_sprite).Get()));
  f.Self(rto_move_speed) = Choose(f, CValue(1), CValue(2));
}

QXL_EVENT(obj_tumble_weed, Step, 0) {
  using namespace road_props;
  Inherit(f);
  Add(f, rc_draw_x, -R(f, rto_move_speed));
}

QXL_EVENT(obj_vending_machine, Create, 0) {
  using namespace road_props;
  Inherit(f);
  f.Self(rto_sprite) = Spr(f, "spr_vending_machine");
  f.Self(ra_light_sprite) = Spr(f, "spr_vending_machine_light");
}

QXL_EVENT(obj_vending_machine, Step, 0) {
  using namespace road_props;
  Inherit(f);
  OnSidewalk(f);
}

QXL_EVENT(obj_window_cleaner, Create, 0) {
  using namespace road_props;
  Inherit(f);
  f.Self(ra_walk_sprite) = Spr(f, "spr_cleaner_walk");
  f.Self(ra_idle_sprite) = Spr(f, "spr_cleaner_stand");
  f.Self(ra_wipe_sprite) = Spr(f, "spr_cleaner_wipe");
  f.Self(ra_water_sprite) = Spr(f, "spr_cleaner_water");
  const CValue walk = f.Self(ra_walk_sprite).Get();
  f.Self(rto_sprite) = walk;
  SetN(f, ra_xoff, XOff(f, walk));
  SetN(f, ra_yoff, YOff(f, walk));
  SetN(f, rto_iis, Frames(f, walk));
  SetN(f, rto_is, 0.15);
  f.Self(rc_front) = CValue(false);
  SetN(f, ra_walk_speed, 0.5);
  f.Self(rc_mode) = CValue("walk");
  SetN(f, ra_stop_x, 242);
  SetN(f, ra_walk_stop_frames, 2);
  f.Self(ra_walk_stop_frame)[0] = CValue(1);
  f.Self(ra_walk_stop_frame)[1] = CValue(5);
}

QXL_EVENT(obj_window_cleaner, Step, 0) {
  using namespace road_props;
  SetN(f, rto_draw_y, RoadR(f, rc_road_y) - (Height(f, f.Self(rto_sprite).Get()) - R(f, ra_yoff)));
  Add(f, rc_draw_x, RoadR(f, rc_road_part_speed));
  if (Animate(f)) {
    const CValue s = f.Self(rto_sprite).Get(), wipe = f.Self(ra_wipe_sprite).Get(),
                 water = f.Self(ra_water_sprite).Get();
    if (s == wipe) {
      Show(f, water);
    } else if (s == water) {
      Show(f, wipe);
    }
    SetN(f, rto_ii, 0);
  }
  if (Is(f, rc_mode, "walk") || Is(f, rc_mode, "walk_away")) {
    Add(f, rc_draw_x, -R(f, ra_walk_speed) * Stride(f));
    if (Is(f, rc_mode, "walk") && Ge(R(f, ra_stop_x), R(f, rc_draw_x))) {
      f.Self(rc_mode) = CValue("wipe");
      SetN(f, rto_ii, 0);
      Show(f, f.Self(ra_water_sprite).Get());
      if (Present(f, "obj_road_event")) f.Of(Object(f, "obj_road_event"), ra_tween_in) = CValue(true);
      Game_CallByName(f, racall_scr_sfx_play, {Sound(f, "snd_cleaner_wipe_loop"), CValue(1), CValue(false)});
      Game_CallByName(f, racall_scr_camera_zoom_time, {CValue(313), CValue(160), CValue(0.5), CValue(120)});
    }
  }
  if (!Is(f, rc_mode, "walk_away") && Present(f, "obj_black_out")) {
    f.Self(rc_mode) = CValue("walk_away");
    SetN(f, rto_ii, 0);
    Show(f, f.Self(ra_walk_sprite).Get());
  }
  if (Ge(-480, R(f, rc_draw_x))) Destroy(f);
}
