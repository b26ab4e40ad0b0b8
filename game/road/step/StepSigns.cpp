// The road's signs: each one's place on the road and on the event track,
// and what a sign the car has reached starts (the side-stop sign, a road
// event or an introspection, the hitchhiker's stop question); then the wait
// with the enemy's name shown before a road event begins.
// Invariant: a sign goes from waiting to done exactly once; a dead sign is
// drawn but never triggers.
#include "game/road/step/RoadStep.h"

namespace road_step {

using namespace road_kit;

namespace {

void RoadEventSign(const CScriptFrame& f) {
  CValue outcome = f.Call(rfn_choose, {CValue("road"), CValue("road"), CValue("introspection")});
  // Never two introspections in a row, none in a race.
  if (Is(f, rc_last_event_type, "introspection") || GFlag(rc_RACING)) outcome = CValue("road");
  f.Self(rc_last_event_type) = outcome;
  // After the record above: the limit turns this one into a road event but
  // leaves "introspection" as the last kind, so the next sign is one too.
  if (R(f, rc_introspections_this_road) > R(f, rc_max_introspections)) outcome = CValue("road");
  if (IsText(outcome, "road")) {
    CValue enemy(-1);
    if (!Flag(Counter(f, 37)) && !GFlag(rc_SKIP_TUTORIALS)) {
      if (Flag(Call(f, rcall_scr_ailment_got, {CValue("drunk")}))) {
        Call(f, rcall_scr_ailment_cure, {CValue("drunk"), CValue()});
      }
      enemy = Call(f, rcall_scr_road_event_enemy_get_id, {CValue("tractor")});
      ::Global(rc_DO_TUTORIAL_FIRST_ATTACK) = CValue(true);
    }
    if (GFlag(rc_RACING)) {
      const CValue events = Read(f, "obj_race_controller", rc_race_event);
      const int current = int(Num(Read(f, "obj_race_controller", rc_race_event_current), -1));
      enemy = (current >= 0 && current < events.Length()) ? events[current] : CValue(-1);
    }
    Call(f, rcall_scr_road_controller_start_road_event, {enemy});
    return;
  }
  RC_SET(introspections_this_road, R(f, rc_introspections_this_road) + 1);
  Call(f, rcall_scr_create_introspection, {Call(f, rcall_scr_introspection_deck_draw)});
}

void HitchhikerSign(const CScriptFrame& f, int i) {
  if (Exists(f, "obj_hh_menu")) {
    DestroyAll(f, "obj_hh_menu");
    Call(f, rcall_scr_top_close_button_right_deactivate);
  }
  RC_SET(hh_active, true);
  RC_SET(hh_sign_number, i);
  f.Self(rc_road_sign_done)[i] = CValue(true);
  f.Self(rc_hh_close_buttons) = Make(f, "obj_hh_stop_buttons");
}

void Trigger(const CScriptFrame& f, int i) {
  const CValue kind = At(f, rc_road_sign, i);
  if (IsText(kind, "side_stop")) {
    f.Self(rc_road_sign_done)[i] = CValue(true);
    Call(f, rcall_scr_create_side_stop_sign, {At(f, rc_road_sign_id, i)});
  } else if (IsText(kind, "road_event")) {
    DestroyAll(f, "obj_event");
    f.Self(rc_road_sign_done)[i] = CValue(true);
    if (!B(f, rc_skip_road_events)) RoadEventSign(f);
  } else if (IsText(kind, "hh")) {
    HitchhikerSign(f, i);
  }
}

}  // namespace

void Signs(const Ctx& c) {
  const CScriptFrame& f = c.f;
  const int signs = int(R(f, rc_road_signs));
  const double max = R(f, rc_car_pos_max, 100), length = Positive(R(f, rc_road_length));
  const double dist = R(f, rc_event_draw_dist), centre = R(f, rc_event_track_center_x), w = R(f, rc_event_track_w);
  for (int i = 0; i < signs; ++i) {
    const double world = max != 0 ? AtNum(f, rc_road_sign_x, i) / max * length : 0;
    f.Self(rc_road_sign_world_x)[i] = CValue(world);
    const double car = R(f, rc_car_pos_world);
    const bool dead = Flag(At(f, rc_road_sign_dead, i));
    const double drawX = dist != 0 ? centre + (world - car) / dist * w : centre;
    const bool near = std::fabs(world - car) <= dist;
    f.Self(rc_road_sign_draw)[i] = CValue(dead || near);
    if (dead || near) f.Self(rc_road_sign_draw_x)[i] = CValue(drawX);
    if (dead || Flag(At(f, rc_road_sign_done, i))) continue;
    if (Ge(R(f, rc_car_pos), AtNum(f, rc_road_sign_x, i))) Trigger(f, i);
  }
}

void RoadEventWait(const Ctx& c) {
  const CScriptFrame& f = c.f;
  if (!Is(f, rc_road_mode, "road_event_wait")) return;
  RC_SET(road_event_delay_t, R(f, rc_road_event_delay_t) + 1);
  if (!Ge(R(f, rc_road_event_delay_t), R(f, rc_road_event_delay_time))) return;
  RC_SET(road_event_delay_t, 0);
  RC_SET(road_mode, "driving");
  Call(f, rcall_scr_create_road_event, {f.Self(rc_upcoming_road_event_id)});
}

}  // namespace road_step
