// The race's stages on behalf of its controller: the countdown on the start
// line's sprite, the take-off's rev and wheel spin, the finish (which saves
// the run), the track's props, and one crowd yelp.
// Invariant: finishing always clears RACING, with or without a controller;
// the track's props are never saved with the run, and the race prop R is
// only placed while a race drive is on.
#include "game/road/RoadScriptKit.h"
#include "game/road/RoadScripts.h"

namespace race_scripts {

using namespace road_scripts;

// One roadside prop. Its x is a position along the road, not in the view, and the two flags are
// handed to Place as they are.
struct Prop {
  const char* sprite;
  double x;
  bool front, wayBack;
};
constexpr Prop kProps[6] = {
    {"spr_race_prop_1", 1700, false, true}, {"spr_race_prop_2", 1740, false, true},
    {"spr_race_prop_3", 2002, false, true}, {"spr_race_prop_4", 2050, false, true},
    {"spr_race_prop_5", 2150, false, true}, {"spr_race_prop_6", 1970, false, false},
};

// Sprite, x, front and wayBack vary; the other arguments are the same for every prop of the track.
// The result is the new object's handle, which a caller should check before writing to it.
CValue Place(const CScriptFrame& f, const char* sprite, double x, bool front, bool wayBack) {
  return Call(f, rscall_scr_create_road_temp_object,
              {Asset(f, sprite), CValue(x), CValue(0), CValue(front), CValue(true), CValue(false), CValue(wayBack),
               CValue(false)});
}

}  // namespace race_scripts

// Expects the race controller as self. It only enters "countdown": the rivals keep standing at the
// line until scr_race_take_off sets take_off and the controller's step acts on it.
QXL_SCRIPT(scr_race_start_countdown) {
  using namespace race_scripts;
  if (Flag(Field(f, "obj_music_menu", rs_playing))) Call(f, rscall_scr_music_pause);
  Call(f, rscall_scr_sfx_play, {Asset(f, "snd_race_countdown")});
  Set(f, rs_racing, CValue(true));
  Set(f, rs_race_mode, CValue("countdown"));
  const int32_t k = int32_t(R(f, rs_race_goal_index));
  // Read before the block below, because inside it self is the road controller, which does not
  // hold these values. The frame index is set to 0 so that the start sprite plays from its
  // beginning.
  const CValue sprite = f.Self(rs_race_goal_start_sprite).Get(), frames = f.Self(rs_race_goal_start_iis).Get();
  QXL_WITH(rc, f, Obj(f, "obj_road_controller")) {
    rc.Self(rs_next_dest_option_sprite)[k] = sprite;
    rc.Self(rs_next_dest_option_iis)[k] = frames;
    rc.Self(rs_next_dest_option_ii)[k] = CValue(0);
  }
}

// Prepares what TakeOff then drives each step: the looping rev, whose handle it needs for pitch
// and stop, and a wheel spin object at each axle of the current car.
QXL_SCRIPT(scr_race_take_off) {
  using namespace race_scripts;
  const int32_t car = int32_t(Num(::Global(rs_CURRENT_CAR).Get()));
  const CValue rev = Call(f, rscall_scr_sfx_play, {Asset(f, "snd_race_engine_rev"), CValue(true)});
  Set(f, rs_rev_sound, rev);
  // A fade time of 0 applies the gain at once.
  f.Call(rsfn_audio_sound_gain, {rev, CValue(2), CValue(0)});
  Set(f, rs_take_off, CValue(true));
  const char* rc = "obj_road_controller";
  // Both axles are measured from this point, which includes the car's speed offset and the camera;
  // the offsets come from the car list at the current car's index.
  const double b = ReadNum(f, rc, rs_car_x) + ReadNum(f, rc, rs_car_speed_x) + ReadNum(f, rc, rs_cam_x);
  const CValue spin = Asset(f, "spr_race_wheel_spin");
  const double back = Num(ReadAt(f, "obj_car_list", rs_car_wheel_back_x, car)),
               front = Num(ReadAt(f, "obj_car_list", rs_car_wheel_front_x, car));
  const CValue ob =
      Call(f, rscall_scr_create_road_temp_object, {spin, CValue(b + back), CValue(0), CValue(true), CValue(false)});
  const CValue of =
      Call(f, rscall_scr_create_road_temp_object, {spin, CValue(b + front), CValue(0), CValue(true), CValue(false)});
  Set(f, rs_player_b_spinoff, ob);
  Set(f, rs_player_f_spinoff, of);
  // The controller's step drives their frames over the take-off.
  for (const CValue& o : {ob, of}) {
    // With a zero frame speed the object does not advance by itself, so the frame TakeOff writes
    // is the one shown.
    if (Num(o, -1) >= 0 && f.Call(rfn_instance_exists, {o}).Bool()) f.Of(o, rs_is) = CValue(0);
  }
}

// Works from any self, as it looks the controller up. Turning the wobble off freezes each car's
// offset, so the places at the finish do not sway.
QXL_SCRIPT(scr_race_complete) {
  using namespace race_scripts;
  if (Exists(f, "obj_race_controller")) {
    const CValue race = f.Call(rsfn_instance_find, {Obj(f, "obj_race_controller"), CValue(0)});
    f.Call(rsfn_audio_stop_sound, {f.Of(race, rs_race_music).Get()});
    f.Of(race, rs_race_mode) = CValue("finished");
    f.Of(race, rs_racing) = CValue(false);
    f.Of(race, rs_race_car_wob) = CValue(false);
    const int32_t cars = int32_t(Num(f.Of(race, rs_race_cars).Get()));
    const CValue rivals = f.Of(race, rs_rc_struct).Get();
    for (int32_t i = 0; i < cars; ++i) {
      const CValue car = i < rivals.Length() ? rivals[i] : CValue();
      // Rival tweens from this position once the mode is "finished", so it has to be taken now,
      // before the controller's next step moves the car. A rival without a struct gets 0.
      f.Of(race, rs_rc_struct_finish_x_start)[i] = car.Obj() != nullptr ? f.Of(car, rs_x).Get() : CValue(0);
    }
    f.Of(race, rs_race_complete) = CValue(true);
    // Saved with the controller as self, and only after the finished state is written to it.
    QXL_WITH(w, f, race) WithCall(w, rscall_scr_save_game);
  }
  ::Global(rs_RACING) = CValue(false);
}

QXL_SCRIPT(scr_race_create_temp_objects) {
  using namespace race_scripts;
  // The same shift from road to view as in Rival: with dest_pos at 1500, x0 is -1260 and the first
  // prop, at 1700, lands on 440.
  const double x0 = 240 - ReadNum(f, "obj_road_controller", rs_dest_pos);
  for (const Prop& p : kProps) Place(f, p.sprite, x0 + p.x, p.front, p.wayBack);
  // TakeOff turns RACING on and scr_race_complete turns it off; without it the six props of the
  // table are all that is placed.
  if (!GFlag(rs_RACING)) return;
  Place(f, "spr_race_prop_r", x0 + 1796, false, true);
  const CValue raised = Place(f, "spr_race_prop_r", x0 + 1923, true, false);
  // A negative offset draws the front copy 2 pixels higher.
  if (Num(raised, -1) >= 0 && f.Call(rfn_instance_exists, {raised}).Bool()) f.Of(raised, rs_draw_y_extra) = CValue(-2);
}

// Keeps no timing of its own; the controller's Racing decides when a yelp is due.
QXL_SCRIPT(scr_play_race_yelp) {
  using namespace race_scripts;
  Call(f, rscall_scr_sfx_play, {Call(f, rscall_scr_get_random_asset_from_tag, {CValue("race_yelp")})});
}

RS_BIND_SCRIPT(scr_race_start_countdown)
RS_BIND_SCRIPT(scr_race_take_off)
RS_BIND_SCRIPT(scr_race_complete)
RS_BIND_SCRIPT(scr_race_create_temp_objects)
RS_BIND_SCRIPT(scr_play_race_yelp)
