// Changes scheduled along a road: in the advance (only in frames nothing
// holds) the queued rain, the mountain trail or the industry strip, and the
// pee breaks; after the car's position (every frame) the road-type and
// environment changes the road set-up placed along the road.
// Invariant: a change marked done is never looked at again on this road.
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;

namespace {

// The timer counts only frames in which the drive advances. Flag and timer are cleared together,
// so one queueing makes one spawner and the next starts from 0.
void RainQueue(const CScriptFrame& f) {
  if (!B(f, rc_queue_rain_next_road)) return;
  RC_SET(queue_rain_t, R(f, rc_queue_rain_t) + 1);
  if (!Ge(R(f, rc_queue_rain_t), R(f, rc_queue_rain_time))) return;
  RC_SET(queue_rain_next_road, false);
  RC_SET(queue_rain_t, 0);
  Make(f, "obj_rain_spawner");
}

// The road leads to the mountain top (the sixth special place of the map).
bool ToMountainTop(const CScriptFrame& f) {
  const CValue selected = Read(f, "obj_map", rc_dest_selected);
  const CValue specials = Read(f, "obj_map", rc_special_dest);
  if (specials.Length() <= 5 || !IsNumber(selected)) return false;
  const CValue top = specials[5];
  // A negative entry is refused first; otherwise a selection of -1 would match a special place of
  // -1.
  return IsNumber(top) && top.Real() >= 0 && Eq(selected.Real(), top.Real());
}

void BgStrip(const CScriptFrame& f, const char* name) {
  Call(f, rcall_scr_bg_strip_create, {Call(f, rcall_scr_bg_get_id, {CValue(name)}), CValue(), CValue()});
}

void MountainOrIndustry(const CScriptFrame& f) {
  const double time = Positive(R(f, rc_road_time));
  if (ToMountainTop(f)) {
    Write(f, "obj_traffic_controller", rc_pause_all_cars, CValue(true));
    // The offset grows linearly with the progress: at road_t 300 of 1200 with a maximum of 80 it
    // is 20. Without a road time the full maximum is used, which avoids a division by zero.
    RC_SET(mountain_trail_y_extra,
           time > 0 ? f.Call(qxl_Script_scr_tween_in_lin,
                             {f.Self(rc_road_t), CValue(0), f.Self(rc_mountain_trail_y_extra_max), CValue(time)})
                          .Real()
                    : R(f, rc_mountain_trail_y_extra_max));
    // This timer advances by the road's progress, not by one a frame, so it slows with the car.
    RC_SET(mountain_4_t, R(f, rc_mountain_4_t) + R(f, rc_road_t_inc) * R(f, rc_slow_down_factor, 1));
    if (!Ge(R(f, rc_mountain_4_t), R(f, rc_mountain_4_tick))) return;
    RC_SET(mountain_4_t, 0);
    if (B(f, rc_mountain_4_kill)) {
      Call(f, rcall_scr_bg_strips_kill, {CValue(4)});
      Call(f, rcall_scr_bg_strips_kill, {CValue(5)});
    } else {
      BgStrip(f, "mountain_4");
      BgStrip(f, "mountain_5");
    }
    // Each tick flips between adding the two strips and killing them. The next tick is then drawn
    // anew: a minimum of 100 and an extra of 50 give 100 to 150.
    RC_SET(mountain_4_kill, !B(f, rc_mountain_4_kill));
    f.Self(rc_mountain_4_tick) =
        f.Self(rc_mountain_4_tick_min).Get() + f.Call(rfn_irandom, {f.Self(rc_mountain_4_tick_extra)});
    return;
  }
  if (B(f, rc_road_done_industry)) return;
  const CValue industry = Read(f, "obj_map", rc_road_industry);
  const int road = int(R(f, rc_road_id, -1));
  if (road < 0 || road >= industry.Length()) return;
  const CValue share = industry[road];
  // A share of -1 means no strip on this road. Otherwise it is a fraction of the road time: 0.4 of
  // 1000 places the strip at road_t 400.
  if (!IsNumber(share) || Eq(share.Real(), -1)) return;
  if (!Ge(R(f, rc_road_t), R(f, rc_road_time) * share.Real())) return;
  BgStrip(f, "industry_3_short_lived");
  RC_SET(road_done_industry, true);
}

void PeeBreaks(const CScriptFrame& f) {
  if (!B(f, rc_do_pee_breaks) || !(R(f, rc_pee_breaks_this_road) < R(f, rc_pee_breaks_max)) || GFlag(rc_RACING)) {
    return;
  }
  // Frames in which the road stands still do not count towards a break; fabs lets either direction
  // count.
  if (!(std::fabs(R(f, rc_road_part_speed)) > 0.00001)) return;
  RC_SET(pee_break_t, R(f, rc_pee_break_t) + 1);
  if (!Ge(R(f, rc_pee_break_t), R(f, rc_pee_break_time))) return;
  // The timer restarts before the roll, so a failed roll costs a whole further wait.
  RC_SET(pee_break_t, 0);
  if (!f.Call(qxl_Script_scr_percent_chance, {f.Self(rc_pee_break_chance)}).Bool()) return;
  // Only a break that happens lengthens the wait: with 600 in both fields the next takes 1200,
  // then 1800.
  RC_SET(pee_break_time, R(f, rc_pee_break_time) + R(f, rc_pee_break_time_base));
  RC_SET(pee_breaks_this_road, R(f, rc_pee_breaks_this_road) + 1);
  Call(f, rcall_scr_road_controller_start_road_event,
       {Call(f, rcall_scr_road_event_enemy_get_id, {CValue("pee_break")})});
}

}  // namespace

void ChangesInAdvance(const Ctx& c) {
  RainQueue(c.f);
  MountainOrIndustry(c.f);
  PeeBreaks(c.f);
}

// Positions are compared with car_pos, so CarPosition has to run first. Several changes can fall
// due in one frame and then run in index order.
void ChangesAlongRoad(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const double pos = R(f, rc_car_pos);
  const int roadTypes = int(R(f, rc_rt_changes));
  for (int i = 0; i < roadTypes; ++i) {
    if (Flag(At(f, rc_rt_change_done, i)) || !Ge(pos, AtNum(f, rc_rt_change_pos, i))) continue;
    Call(f, rcall_scr_road_type_change, {At(f, rc_rt_change, i)});
    f.Self(rc_rt_change_done)[i] = CValue(true);
  }
  const int envs = int(R(f, rc_env_changes));
  for (int i = 0; i < envs; ++i) {
    if (Flag(At(f, rc_env_change_done, i)) || !Ge(pos, AtNum(f, rc_env_change_car_pos, i))) continue;
    if (!Flag(At(f, rc_env_change_ignore, i))) {
      Call(f, rcall_scr_env_change, {At(f, rc_env_change_env, i), At(f, rc_env_change_bg_id, i)});
    }
    // An ignored change is marked done as well, so clearing its ignore flag later does not bring
    // it back.
    f.Self(rc_env_change_done)[i] = CValue(true);
  }
}

}  // namespace road_step
