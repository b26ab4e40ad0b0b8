// Starting the car's motion changes on the road controller (self): a stop
// for a reason, with the hitchhiker or the road event's props placed so that
// the road's scroll brings them to rest beside the halted car; the gentler
// end-of-road slow-down; and the front window's requests.
// Invariant: these scripts only start a change; the per-step machine carries
// it through, and a stop always begins with any start-up cancelled.
#include "game/car/CarKit.h"

namespace car_stop {

using namespace car_kit;

// Records where a motion change begins and raises its flag for the step script to act on. By
// reason, scr_car_stop calls StopForHitchhiker or StopForRoadEvent; the latter finds a resting x,
// creates the event's main prop there and hands it to Extras for shifts and further parts. Facts
// about an event come from obj_road_event_list, indexed by the enemy id that obj_road_event holds.
// Other reasons are only stored in stop_mode. The window scripts write their request to
// obj_road_controller, whoever calls them.
CValue Prop(const CScriptFrame& f, const CValue& sprite, double x) {
  return Call(f, ccl_scr_create_road_temp_object, {sprite, CValue(x), CValue(0)});
}
// Differs from Prop in passing an explicit false as the fourth argument and in taking the sprite
// by name.
CValue PropBehind(const CScriptFrame& f, const char* sprite, double x) {
  return Call(f, ccl_scr_create_road_temp_object, {Asset(f, sprite), CValue(x), CValue(0), CValue(false)});
}
double DrawX(const CScriptFrame&, const CValue& prop) { return Num(FieldOf(prop, cv_draw_x)); }
// Negative numbers are ruled out before instance_exists is asked, because GameMaker uses them as
// keywords: noone is -4 and all is -3.
bool Live(const CScriptFrame& f, const CValue& v) {
  return IsNumber(v) && v.Real() >= 0 && f.Call(cfn_instance_exists, {v}).Bool();
}
CValue EnemyField(const CScriptFrame& f, const CVariableBinding& b, int32_t id) {
  return ReadAt(f, "obj_road_event_list", b, id);
}
bool EnemyIs(const CScriptFrame& f, int32_t id, const char* name) { return IsText(EnemyField(f, cv_enemy, id), name); }

void StopForHitchhiker(const CScriptFrame& f) {
  f.Self(cv_hh_exists) = CValue(true);
  // The sign number picks the hitchhiker out of road_sign_id. This comes first because the
  // portrait, the sprite and the later greeting all depend on hh_id.
  f.Self(cv_hh_id) = At(car_kit::Mine(f, cv_road_sign_id), int32_t(R(f, cv_hh_sign_number)));
  const CValue id = car_kit::Mine(f, cv_hh_id);
  f.Self(cv_hhfp_sprite) = Call(f, ccl_scr_hh_get_portrait, {id});
  // Called before hh_x_start is read for the bedding and for hh_x.
  Call(f, ccl_scr_road_hh_calc_x_start);
  if (Same(id, Call(f, ccl_scr_hh_get_id, {CValue("sleeper")}))) {
    // The bedding lies 68 to the left of the hitchhiker: a start of 500 puts it at 432.
    Call(f, ccl_scr_create_road_temp_object,
         {Asset(f, "spr_hh_sleeper_bedding"), CValue(R(f, cv_hh_x_start) - 68), CValue(0), CValue(false), CValue(true),
          CValue(false)});
  }
  const CValue sprite = Call(f, ccl_scr_hh_get_sprite, {id, CValue("hitch")});
  f.Self(cv_hh_sprite) = sprite;
  f.Self(cv_hh_iis) = CValue(SpriteN(f, sprite));
  f.Self(cv_hh_ii) = CValue(0);
  f.Self(cv_hh_x) = car_kit::Mine(f, cv_hh_x_start);
  // A sprite 60 high gets y -60, so with its origin at the top it ends at 0.
  f.Self(cv_hh_y) = CValue(-SpriteH(f, sprite));
}

void Sheep(const CScriptFrame& f, double rest) {
  // Each dx is added to the resting x. With rest at 300 the flock stands at 348, 316, 284, 380 and
  // 428.
  const struct {
    const char* sprite;
    double dx;
    bool mirrored;
  } flock[] = {{"spr_re_sheep_2", 48, false},
               {"spr_re_sheep_3", 16, false},
               {"spr_re_sheep_4", -16, false},
               {"spr_re_sheep_4", 80, true},
               {"spr_re_sheep_1", 128, true}};
  for (const auto& s : flock) {
    const CValue prop = Prop(f, Asset(f, s.sprite), rest + s.dx);
    // An x scale of -1 mirrors the picture about its origin, which lets spr_re_sheep_4 appear
    // twice, facing opposite ways.
    if (s.mirrored && Live(f, prop)) f.Call(cfn_variable_instance_set, {prop, CValue("image_xscale"), CValue(-1)});
  }
}

// The extras of the main prop, by the enemy's name (one row at most).
void Extras(const CScriptFrame& f, int32_t id, const CValue& prop, double rest) {
  const CValue event = Obj(f, "obj_road_event");
  const bool live = Live(f, prop);
  // Shifts the prop from its present draw_x, so it has to run before any part placed relative to
  // the prop. It does nothing when the prop is not a live instance.
  auto move = [&](double dx) {
    if (live) f.Of(prop, cv_draw_x) = CValue(DrawX(f, prop) + dx);
  };
  if (EnemyIs(f, id, "sheep")) {
    Sheep(f, rest);
  } else if (EnemyIs(f, id, "fallen_tree")) {
    move(-128);
    // Measured after the shift: a draw_x of 300 becomes 172 and the part goes to 403.
    PropBehind(f, "spr_re_fallen_tree_part", DrawX(f, prop) + 231);
  } else if (EnemyIs(f, id, "fallen_rocks")) {
    move(-128);
    PropBehind(f, "spr_re_fallen_rocks_part", DrawX(f, prop));
  } else if (EnemyIs(f, id, "kids_playing")) {
    PropBehind(f, "spr_re_kids_playing_part", DrawX(f, prop) + 32);
  } else if (EnemyIs(f, id, "car_crash")) {
    move(-102);
    PropBehind(f, "spr_re_car_crash_part_1", DrawX(f, prop));
    // From 300 the prop moves to 198; the first part shares that x and the second goes to 366.
    PropBehind(f, "spr_re_car_crash_part_2", DrawX(f, prop) + 168);
  } else if (EnemyIs(f, id, "abandoned_car")) {
    move(32);
  } else if (EnemyIs(f, id, "find_item")) {
    // choose picks one of its arguments at random, here with even odds. On false the prop keeps
    // the sprite from the event list.
    const bool alternative = f.Call(cfn_choose, {CValue(true), CValue(false)}).Bool();
    if (live) {
      if (alternative) {
        const CValue alt = Asset(f, "spr_re_find_item_alt");
        f.Of(prop, cv_sprite) = alt;
        f.Of(prop, cv_iis) = CValue(SpriteN(f, alt));
      }
      f.Of(prop, cv_is) = CValue(0);
      f.Of(prop, cv_animate_once) = CValue(true);
    }
    move(32);
    // Leaves the prop on the event object, so it can still be reached after this function returns.
    QXL_WITH(w, f, event) w.Self(cv_tmp_object) = prop;
  } else if (EnemyIs(f, id, "dumpster_diving") || EnemyIs(f, id, "abandoned_hut")) {
    if (live) {
      f.Of(prop, cv_is) = CValue(0);
      f.Of(prop, cv_animate_once) = CValue(true);
    }
    QXL_WITH(w, f, event) w.Self(cv_tmp_object) = prop;
  }
}

void StopForRoadEvent(const CScriptFrame& f) {
  const CValue event = Read(f, "obj_road_event", cv_enemy_id);
  // Without a running road event there is nothing to place.
  if (!IsNumber(event)) return;
  const int32_t id = int32_t(event.Real());
  if (EnemyIs(f, id, "deer")) {
    // The two hard values belong together: Stop counts by stopping_speed up to stop_time, and it
    // recognises a hard stop by comparing the speed with stopping_speed_hard. StopComplete puts
    // the ordinary values back.
    f.Self(cv_stop_time) = car_kit::Mine(f, cv_stop_time_hard);
    f.Self(cv_stopping_speed) = car_kit::Mine(f, cv_stopping_speed_hard);
  }
  const CValue sprite = EnemyField(f, cv_enemy_sprite, id);
  // A sprite of -1 means the event has no picture. Without a picture of type "normal", no prop is
  // made and Extras is skipped.
  if (IsNumber(sprite) && sprite.Real() != -1 && IsText(EnemyField(f, cv_enemy_sprite_type, id), "normal")) {
    const double rest = Num(Call(f, ccl_scr_road_stop_instance_calc_x, {car_kit::Mine(f, cv_hh_x_goal)}));
    const CValue prop = Prop(f, sprite, rest);
    Extras(f, id, prop, rest);
  }
  // Tested apart from the prop above, so the birds appear whatever sprite the event has.
  if (EnemyIs(f, id, "birds_on_road")) {
    const double rest = Num(Call(f, ccl_scr_road_stop_instance_calc_x, {car_kit::Mine(f, cv_hh_x_goal)}));
    // irandom includes its upper bound, so 0 to 6 plus 8 gives 8 to 14 birds. Each draws its own
    // x, from rest + 48 to rest + 128.
    const int birds = int(Num(f.Call(cfn_irandom, {CValue(6)}))) + 8;
    for (int i = 0; i < birds; ++i) {
      const CValue bird = Make(f, "obj_bird");
      if (Live(f, bird)) f.Of(bird, cv_draw_x) = CValue(rest + 48 + Num(f.Call(cfn_irandom, {CValue(80)})));
    }
  }
}

}  // namespace car_stop

QXL_SCRIPT(scr_car_stop) {
  using namespace car_kit;
  const CValue reason = f.Arg(0);
  Call(f, ccl_scr_sound_tire_condition_change, {CValue("none")});
  for (const char* panel : {"obj_drive_ui", "obj_social_ui"}) {
    if (ReadFlag(f, panel, cv_active)) Write(f, panel, cv_activate, CValue(true));
  }
  // The step script runs StartUp after Stop, so a start-up left active would overwrite the stop's
  // factor and car_speed_x in each step.
  f.Self(cv_starting_up) = CValue(false);
  f.Self(cv_start_up_t) = CValue(0);
  // stop_t is not set here; the count relies on the 0 left by the last StopComplete.
  f.Self(cv_stopping) = CValue(true);
  f.Self(cv_stop_mode) = reason;
  // Saved once, because Stop changes car_speed_x in each step while the tween needs a fixed start.
  f.Self(cv_stop_car_speed_x) = car_kit::Mine(f, cv_car_speed_x);
  if (IsText(reason, "hh")) {
    car_stop::StopForHitchhiker(f);
  } else if (IsText(reason, "road_event")) {
    car_stop::StopForRoadEvent(f);
  }
}
CAR_BIND(scr_car_stop)

QXL_SCRIPT(scr_car_slow_down) {
  f.Self(cv_slowing_down) = CValue(true);
  f.Self(cv_starting_up) = CValue(false);
  f.Self(cv_start_up_t) = CValue(0);
  // scr_car_start_up does not set this goal, so the 0 stays for the next start-up, which brings
  // car_speed_x back to 0 unless something changes the goal in between.
  f.Self(cv_start_up_speed_goal) = CValue(0);
  f.Self(cv_slow_down_t) = CValue(0);
  f.Self(cv_slow_down_speed_x_start) = car_kit::Mine(f, cv_car_speed_x);
}
CAR_BIND(scr_car_slow_down)

QXL_SCRIPT(scr_car_window_open) {
  using namespace car_kit;
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    // Accepted only from exactly 0, so a repeated request cannot restart an opening that is under
    // way.
    if (Num(car_kit::Mine(w, cv_front_window_down)) == 0) {
      w.Self(cv_front_window_tween) = CValue(true);
      w.Self(cv_front_window_goal) = CValue(1);
      w.Self(cv_front_window_start) = CValue(0);
    }
  }
}

QXL_SCRIPT(scr_car_window_close) {
  using namespace car_kit;
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    // A window at 0.5 or less is left alone, so scr_car_start_up can call this at each departure
    // without checking first.
    if (Num(car_kit::Mine(w, cv_front_window_down)) > 0.5) {
      w.Self(cv_front_window_tween) = CValue(true);
      w.Self(cv_front_window_goal) = CValue(0);
      w.Self(cv_front_window_start) = CValue(1);
    }
  }
}
inline CVariableBinding cbind_scr_car_window_open{"scr_car_window_open"};
inline CVariableBinding cbind_scr_car_window_close{"scr_car_window_close"};
// One registration sets both global names; another script added here needs its own binding and
// assignment.
QXL_GLOBAL_SCRIPT(scr_car_window_close) {
  Global(cbind_scr_car_window_open) = CValue::Method(&qxl_Script_scr_car_window_open, nullptr);
  Global(cbind_scr_car_window_close) = CValue::Method(&qxl_Script_scr_car_window_close, nullptr);
}
