// The scene of each enemy kind at the start of a road event: actors and road
// objects, scripted cars, the traffic paused (marked on the road event) or
// held (left to others), the kind's sound, road-controller effects and the
// kind's camera. The kind is found by exact, case-sensitive name.
// Invariants: at most one scene is built; a kind without a scene touches
// nothing; only "pause" marks the road event as the traffic's owner.
#include <string>
#include <utility>

#include "game/events/RoadEventStart.h"
#include "game/events/TriggerKit.h"

namespace road_event_kinds {

using namespace trig_kit;

// The sound of each kind with one, by name: the loops the encounter's end
// fades are these names, so a kind's loop stops with its encounter. The
// scene loop is shared until the kinds have sounds of their own.
const char* KindSound(const std::string& kind) {
  // Only kinds with a sound of their own belong here. A kind that plays a sound without an entry,
  // such as tailgating or pot_holes, falls through to the shared loop below, so adding a row
  // changes what that kind plays without touching its builder.
  static const std::pair<const char*, const char*> kSounds[] = {
      {"police_pull_over", "sfx_re_police_pull_over"},
      {"police_chase", "snd_re_siren_loop"},
      {"traffic_jam", "snd_re_jam_loop"},
      {"chicken_race", "snd_re_race_loop"},
      {"ambulance", "snd_re_ambulance_pass"},
      {"tractor", "snd_re_tractor_loop"},
      {"cyclist", "snd_re_cyclist_loop"},
      {"insect_swarm", "snd_re_swarm_loop"},
      {"bee", "snd_re_bee_loop"},
      {"cow", "snd_re_cow_loop"},
      {"sheep", "snd_re_herd_loop"},
      {"leg_cramps", "sfx_re_leg_cramps"},
  };
  for (const auto& [k, sound] : kSounds) {
    if (kind == k) return sound;
  }
  return "snd_re_scene_loop";
}

// What a builder works through: the script frame, the road event and the caller's camera, all held
// by reference. It is only good while RoadEventScene_Build runs and must not be stored. The const
// on the methods protects just these references; the event, the controller and the camera behind
// them are still written.
struct Scene {
  const CScriptFrame& f;
  const CValue& event;
  RoadEventCamera& cam;

  // Gives a reference, so callers can assign to it or index into it, as traffic_jam does with its
  // cars. Rc below gives a plain value, which is why controller writes need SetRc.
  CVarRef Ev(const CVariableBinding& b) const { return f.Of(event, b); }
  CValue Rc(const CVariableBinding& b) const { return Read(f, "obj_road_controller", b); }
  // These values sit on the road controller, not on the road event, so they do not go away with
  // the event by themselves.
  void SetRc(const CVariableBinding& b, const CValue& v) const { Write(f, "obj_road_controller", b, v); }
  // An asset by name, -1 when the data file lacks it.
  CValue Asset(const char* name) const { return Game_ObjectIndex(f, name); }

  void Pause() const {
    // The test must come before the pause: if all cars are already paused, someone else owns that
    // pause, and marking the event here would make it claim traffic it did not stop.
    if (Flag(Read(f, "obj_traffic_controller", tgv_pause_all_cars))) return;
    Call(f, tgc_scr_traffic_pause, {CValue(true)});
    Ev(tgv_paused_traffic) = CValue(true);
  }
  void Hold() const { HoldTraffic(f); }
  CValue CarId(const char* model) const { return Call(f, tgc_scr_traffic_get_car_id, {CValue(model)}); }
  CValue AddCar(const CValue& model, double x, const char* id) const {
    return Call(f, tgc_scr_road_controller_add_c_car, {model, CValue(x), CValue(1), CValue(id)});
  }
  // The event has one car_struct slot, so a second call would replace the first car's handle. A
  // kind with several cars uses AddCar and keeps the handles itself.
  void ScriptedCar(const CValue& model, double x, const char* id) const { Ev(tgv_car_struct) = AddCar(model, x, id); }
  // Records the result on the event even when no live instance came back, so callers test Live
  // before they write to the actor.
  CValue Actor(const char* object) const {
    const CValue a = Make(f, object);
    Ev(tgv_special_object) = a;
    return a;
  }
  // The offset is added to hh_x_goal before the script converts it, so it is not the same as
  // adding to the result: skate_kids passes 20 in, while deer passes 0 and adds 20 afterwards.
  double StopPoint(double offset) const {
    return R(Call(f, tgc_scr_road_stop_instance_calc_x, {CValue(R(Rc(tgv_hh_x_goal)) + offset)}));
  }
  CValue RoadObject(const CValue& sprite, double x) const {
    return Call(f, tgc_scr_create_road_temp_object, {sprite, CValue(x), CValue(0)});
  }
  // The marker takes its sprite and side; `iis` the frame count, written
  // before or after the side as the kind does.
  void Marker(const char* sprite, const char* side, int iis) const {
    // Only the sign of `iis` counts: negative writes the frame count before the side, positive
    // after it, and 0 leaves the marker's own value alone.
    const CValue m = Make(f, "obj_re_upcoming");
    Ev(tgv_special_object) = m;
    if (!Live(f, m)) return;
    const CValue s = Asset(sprite);
    f.Of(m, tgv_sprite) = s;
    if (iis < 0) f.Of(m, tgv_iis) = f.Call(tgf_sprite_get_number, {s});
    f.Of(m, tgv_pos) = CValue(side);
    if (iis > 0) f.Of(m, tgv_iis) = f.Call(tgf_sprite_get_number, {s});
    const double w = R(f.Call(tgf_sprite_get_width, {Get(f, m, tgv_sprite)}));
    const double h = R(f.Call(tgf_sprite_get_height, {Get(f, m, tgv_sprite)}));
    // The x is measured back from 480 whatever the side says: a sprite 40 wide and 30 high gets x
    // 480 - 40 - 4 = 436 and y 135 - 15 = 120. An odd height leaves a half, hence the rounding.
    f.Of(m, tgv_draw_x) = f.Call(tgf_round, {CValue(480 - w - 4)});
    f.Of(m, tgv_draw_y) = f.Call(tgf_round, {CValue(135 - h / 2)});
  }
  void Stream(std::initializer_list<const char*> tags) const {
    // The event must already carry its sprite list. Tags are added to what the list holds, nothing
    // is cleared, and spawning is switched on only once the list is filled.
    const CValue list = Get(f, event, tgv_css_sprite_list);
    for (const char* tag : tags) f.CallMethod(f.Of(list, tgv_add_from_tag), {CValue(tag)});
    Ev(tgv_continuous_sprite_spawn) = CValue(true);
  }
  // The kind's sound: looped, once (no flags) or with both flags false.
  enum class Play { Looped, Once, BothFalse, LoopedOverlap };
  void Sound(const char* kind, Play how) const {
    // `kind` is a key for KindSound, not an asset name, so a misspelt key does not fail but plays
    // the shared loop.
    const CValue s = Asset(KindSound(kind));
    switch (how) {
      case Play::Looped:
        Call(f, tgc_scr_sfx_play, {s, CValue(true), CValue(false)});
        break;
      case Play::LoopedOverlap:
        Call(f, tgc_scr_sfx_play, {s, CValue(true), CValue(true)});
        break;
      case Play::BothFalse:
        Call(f, tgc_scr_sfx_play, {s, CValue(false), CValue(false)});
        break;
      case Play::Once:
        // Passes the asset alone and leaves the flags to the script, whereas BothFalse states
        // them.
        Call(f, tgc_scr_sfx_play, {s});
        break;
    }
  }
  void Tyre(const char* condition) const { Call(f, tgc_scr_sound_tire_condition_change, {CValue(condition)}); }
  // Leaves cam.frames as the caller set it; a kind that wants another value sets it separately, as
  // window_cleaner does.
  void WholeView() const {
    cam.x = 240;
    cam.y = 135;
    cam.scale = 1;
  }
  // Overwrites rather than adds, so repeated calls leave the last value. Kinds that do not call it
  // keep the event's existing wait.
  void Wait(double frames) const { Ev(tgv_event_start_wait_time) = CValue(frames); }
};

using Builder = void (*)(const Scene& s);
// The builder is a plain function pointer, so the lambdas in the table cannot capture anything;
// whatever they need has to come through Scene.
struct Kind {
  const char* name;
  Builder build;
};

constexpr Scene::Play kLoop = Scene::Play::Looped;

void SoundOnly(const Scene& s, const char* kind) { s.Sound(kind, kLoop); }

// In lookup order; every name is distinct.
const Kind kKinds[] = {
    {"slow_driving",
     [](const Scene& s) {
       // Takes the road part before road_part_left, wrapping round the ring: with 4 parts and left
       // at 0, p is -1 and becomes 3. The sign then goes to that part's right edge, so a part at
       // 300 with width 200 puts it at 500.
       double p = R(s.Rc(tgv_road_part_left)) - 1;
       if (p < 0) p = R(s.Rc(tgv_road_parts)) - 1;
       const double x = R(At(s.Rc(tgv_road_part_x), p)) + R(s.Rc(tgv_road_part_w));
       s.RoadObject(s.Asset("spr_re_slow_driving_sign"), x);
       s.Tyre("slow_driving");
     }},
    {"robber", [](const Scene& s) { s.Ev(tgv_special_object) = s.RoadObject(s.Asset("spr_re_robber"), 280); }},
    {"pee_break", [](const Scene& s) { s.SetRc(tgv_pee_break_active, CValue(true)); }},
    {"loan_sharks",
     [](const Scene& s) {
       s.Ev(tgv_special_object) = s.RoadObject(s.Asset("spr_re_loan_shark_1"), 280);
       s.Ev(tgv_special_object2) = s.RoadObject(s.Asset("spr_re_loan_shark_2"), 280);
     }},
    {"police_pull_over",
     [](const Scene& s) {
       s.WholeView();
       s.Sound("police_pull_over", Scene::Play::Once);
       s.ScriptedCar(s.CarId("police"), -480, "police_pull_over_event");
       s.Wait(120);
     }},
    {"police_chase",
     [](const Scene& s) {
       const CValue model = s.CarId("police");
       s.Sound("police_chase", Scene::Play::LoopedOverlap);
       // Only x is changed; y, scale and frames keep the caller's values.
       s.cam.x = 167;
       s.Wait(120);
       s.ScriptedCar(model, -480, "police_chase_event");
       s.Ev(tgv_gui_effect) = Make(s.f, "obj_siren_light");
     }},
    {"behind_large_truck",
     [](const Scene& s) {
       const CValue model = s.CarId("semitruck");
       s.Pause();
       s.Wait(120);
       s.ScriptedCar(model, 680, "behind_truck");
     }},
    {"traffic_jam",
     [](const Scene& s) {
       s.Pause();
       s.Sound("traffic_jam", kLoop);
       s.SetRc(tgv_traffic_jam, CValue(true));
       // The timer and the stuck flag are reset along with the switch, so nothing from an earlier
       // jam carries over into this one.
       s.SetRc(tgv_traffic_jam_t, CValue(0));
       s.SetRc(tgv_traffic_jam_time, CValue(400));
       s.SetRc(tgv_traffic_jam_stuck, CValue(false));
       // One car per tj_structs, each with its own random model and the start x of the same index,
       // so tj_struct_start_x needs an entry for each car. With a count of 0 the loop body never
       // runs, and the start wait keeps its old value too.
       const double n = R(Get(s.f, s.event, tgv_tj_structs));
       for (int32_t i = 0; i < n; ++i) {
         const CValue model = s.f.Call(tgf_choose, {CValue("saab"), CValue("t01"), CValue("hatchback_golf"),
                                                    CValue("minivan"), CValue("stationwagon")});
         s.Wait(200);
         const CValue car = s.AddCar(Call(s.f, tgc_scr_traffic_get_car_id, {model}),
                                     R(At(Get(s.f, s.event, tgv_tj_struct_start_x), i)), "traffic_jam");
         s.Ev(tgv_tj_struct)[i] = car;
       }
     }},
    {"tailgating",
     [](const Scene& s) {
       const CValue model = s.CarId("workvan");
       s.cam.x = 167;
       s.Wait(120);
       s.ScriptedCar(model, -200, "tailgating");
       s.Sound("tailgating", kLoop);
       s.Pause();
     }},
    {"thunder_storm",
     [](const Scene& s) {
       s.SetRc(tgv_thunder, CValue(true));
       s.WholeView();
       // The instance is not recorded on the event, unlike actors made through Actor.
       Make(s.f, "obj_thunder");
     }},
    {"window_cleaner",
     [](const Scene& s) {
       s.WholeView();
       s.cam.frames = 30;
       const CValue a = s.Actor("obj_window_cleaner");
       if (Live(s.f, a)) s.f.Of(a, tgv_draw_x) = CValue(s.StopPoint(100));
       s.Sound("window_cleaner", Scene::Play::Once);
     }},
    {"water_puddles",
     [](const Scene& s) {
       s.Stream({"enemy_puddle"});
       s.Sound("water_puddles", kLoop);
     }},
    {"race_hard_turn",
     [](const Scene& s) {
       // Does by hand what Stream does, because the list gets a single named sprite here instead
       // of a tag.
       const CValue list = Get(s.f, s.event, tgv_css_sprite_list);
       s.f.CallMethod(s.f.Of(list, tgv_add), {s.Asset("spr_re_race_turn")});
       s.Ev(tgv_continuous_sprite_spawn) = CValue(true);
     }},
    {"muddy_road", [](const Scene& s) { s.Tyre("mud"); }},
    {"rough_terrain", [](const Scene& s) { s.Tyre("rough_terrain"); }},
    {"falcon", [](const Scene& s) { s.Ev(tgv_special_object) = Make(s.f, "obj_falcon"); }},
    {"pot_holes",
     [](const Scene& s) {
       s.Stream({"enemy_pothole"});
       // Kinds that stream without setting these two, such as water_puddles and tumbleweed, run on
       // the values the event already has.
       s.Ev(tgv_css_tick_base) = CValue(4);
       s.Ev(tgv_css_tick_rand) = CValue(8);
       s.Sound("pot_holes", kLoop);
     }},
    {"tumbleweed", [](const Scene& s) { s.Stream({"enemy_tumbleweed"}); }},
    {"construction_area",
     [](const Scene& s) {
       // Both tags go into the same list, so workers and props are drawn from one pool.
       s.Stream({"construction_workers", "construction_props"});
       s.Ev(tgv_css_tick_base) = CValue(80);
       s.Ev(tgv_css_tick_rand) = CValue(120);
       s.SetRc(tgv_rp_extra_sprite_chance, CValue(75));
       s.Sound("construction_area", kLoop);
     }},
    {"speed_cameras", [](const Scene& s) { s.Marker("spr_re_speed_camera_sign", "right", 0); }},
    {"chicken_race",
     [](const Scene& s) {
       s.Sound("chicken_race", kLoop);
       s.Marker("spr_re_race_sign", "right", 1);
     }},
    {"ambulance",
     [](const Scene& s) {
       s.cam.x = 168;
       s.Marker("spr_re_ambulance_sign", "left", -1);
       s.Sound("ambulance", kLoop);
     }},
    {"tractor",
     [](const Scene& s) {
       const CValue a = s.Actor("obj_tractor");
       // 580 is 100 beyond the 480 that Marker measures from; epa and cyclist start at the same x.
       // The type below is set even if the actor is not live.
       if (Live(s.f, a)) s.f.Of(a, tgv_draw_x) = CValue(580);
       s.Ev(tgv_special_object_type) = CValue("tractor");
       s.Sound("tractor", kLoop);
       s.Pause();
     }},
    {"epa",
     [](const Scene& s) {
       const CValue a = s.Actor("obj_epa");
       if (Live(s.f, a)) s.f.Of(a, tgv_draw_x) = CValue(580);
       s.Ev(tgv_special_object_type) = CValue("epa");
       s.Pause();
     }},
    {"cyclist",
     [](const Scene& s) {
       const CValue a = s.Actor("obj_cyclist");
       if (Live(s.f, a)) s.f.Of(a, tgv_draw_x) = CValue(580);
       s.Ev(tgv_special_object_type) = CValue("cyclist");
       s.Sound("cyclist", kLoop);
       s.Pause();
     }},
    {"birds_on_road", [](const Scene& s) { SoundOnly(s, "birds_on_road"); }},
    {"hh_argument", [](const Scene& s) { SoundOnly(s, "hh_argument"); }},
    {"biker_gang",
     [](const Scene& s) {
       s.cam.x = 240;
       s.cam.y = 155;
       // Pointers to the bindings let one loop fill three separately named event variables.
       const CVariableBinding* slots[] = {&tgv_biker_a, &tgv_biker_b, &tgv_biker_c};
       for (int i = 0; i < 3; ++i) {
         const CValue b = Make(s.f, "obj_biker");
         s.Ev(*slots[i]) = b;
         // A biker that failed to appear is skipped without stopping the others.
         if (!Live(s.f, b)) continue;
         s.f.Of(b, tgv_draw_x) = CValue(-100);
         // The first biker keeps the object's own sprites and x_extra_t. The second (i = 1) takes
         // the sprites ending in 2 and 60, the third those ending in 3, 130 and the front flag.
         if (i == 0) continue;
         const std::string n = std::to_string(i + 1);
         s.f.Of(b, tgv_body_sprite) = s.Asset(("spr_bike_body_" + n).c_str());
         s.f.Of(b, tgv_sprite) = s.Asset(("spr_biker_" + n).c_str());
         if (i == 2) s.f.Of(b, tgv_front) = CValue(true);
         s.f.Of(b, tgv_x_extra_t) = CValue(i == 1 ? 60 : 130);
       }
       s.Sound("biker_gang", kLoop);
     }},
    {"skate_kids",
     [](const Scene& s) {
       const CValue a = s.Actor("obj_skate_kid");
       // Worked out before the Live test because the prop needs it as well: with a stop point of
       // 300 the kid stands at 300 and the prop at 320, and the prop is made even without the kid.
       const double x = s.StopPoint(20);
       if (Live(s.f, a)) s.f.Of(a, tgv_draw_x) = CValue(x);
       s.Ev(tgv_special_object_type) = CValue("skate_kid");
       s.Sound("skate_kids", kLoop);
       // Calls the script directly because RoadObject has no way to pass the fourth argument.
       s.Ev(tgv_other_object) = Call(s.f, tgc_scr_create_road_temp_object,
                                     {s.Asset("spr_skate_prop"), CValue(x + 20), CValue(0), CValue(false)});
     }},
    {"insect_swarm",
     [](const Scene& s) {
       s.Ev(tgv_spawn_insects) = CValue(true);
       s.Sound("insect_swarm", kLoop);
     }},
    {"fireflies", [](const Scene& s) { s.Ev(tgv_spawn_fireflies) = CValue(true); }},
    {"bee",
     [](const Scene& s) {
       s.Sound("bee", kLoop);
       Call(s.f, tgc_scr_driver_change_sprite, {s.Asset("spr_re_driver_bee"), CValue(-1)});
     }},
    {"cow",
     [](const Scene& s) {
       s.Pause();
       s.Sound("cow", kLoop);
     }},
    {"fallen_tree",
     [](const Scene& s) {
       s.Hold();
       s.Sound("fallen_tree", kLoop);
     }},
    {"fallen_rocks", [](const Scene& s) { s.Pause(); }},
    {"snake", [](const Scene& s) { s.Pause(); }},
    {"turtle", [](const Scene& s) { s.Pause(); }},
    {"car_crash", [](const Scene& s) { SoundOnly(s, "car_crash"); }},
    {"car_weird_sounds", [](const Scene& s) { SoundOnly(s, "car_weird_sounds"); }},
    {"sun_in_eyes", [](const Scene& s) { SoundOnly(s, "sun_in_eyes"); }},
    {"road_kill", [](const Scene& s) { SoundOnly(s, "road_kill"); }},
    {"kids_playing", [](const Scene& s) { SoundOnly(s, "kids_playing"); }},
    {"leg_cramps", [](const Scene& s) { s.Sound("leg_cramps", Scene::Play::BothFalse); }},
    {"sheep",
     [](const Scene& s) {
       s.Pause();
       s.Sound("sheep", kLoop);
     }},
    {"goats",
     [](const Scene& s) {
       s.Hold();
       // Goats borrow the sheep key to get the herd loop; their own name has no entry and would
       // give the shared loop.
       s.Sound("sheep", kLoop);
     }},
    {"deer",
     [](const Scene& s) {
       const CValue a = s.Actor("obj_deer");
       // The 20 is added after the conversion, so it is a fixed distance from the converted stop
       // point.
       if (Live(s.f, a)) s.f.Of(a, tgv_draw_x) = CValue(s.StopPoint(0) + 20);
       s.Ev(tgv_special_object_type) = CValue("deer");
       s.Pause();
     }},
    {"confusing_road", [](const Scene& s) { SoundOnly(s, "confusing_road"); }},
    {"lost",
     [](const Scene& s) {
       const CValue e = Make(s.f, "obj_temp_player_effect");
       s.Ev(tgv_special_object) = e;
       if (!Live(s.f, e)) return;
       const CValue sprite = s.Asset("spr_re_lost_effect");
       s.f.Of(e, tgv_sprite) = sprite;
       s.f.Of(e, tgv_iis) = s.f.Call(tgf_sprite_get_number, {sprite});
       // Places the effect 8 past half the car's width from car_x: a car at 100 with width 60
       // gives 100 + 30 + 8 = 138. The half is rounded so that an odd width adds no fraction.
       s.f.Of(e, tgv_draw_x) =
           CValue(R(s.Rc(tgv_car_x)) + R(s.f.Call(tgf_round, {CValue(R(s.Rc(tgv_car_w)) / 2)})) + 8);
     }},
    {"rainbow",
     [](const Scene& s) {
       s.SetRc(tgv_rainbow, CValue(true));
       s.SetRc(tgv_rainbow_fade_in, CValue(true));
       s.WholeView();
     }},
    {"forest_shadows", [](const Scene& s) { s.SetRc(tgv_forest_shadows_intense, CValue(true)); }},
};

}  // namespace road_event_kinds

// The caller fills `cam` with its defaults first, since builders overwrite only the fields they
// care about and many touch none.
void RoadEventScene_Build(const CScriptFrame& f, const CValue& event, const std::string& kind, RoadEventCamera& cam) {
  using namespace road_event_kinds;
  const Scene scene{f, event, cam};
  for (const Kind& k : kKinds) {
    if (kind == k.name) {
      k.build(scene);
      // The first match ends the search, so a second row with the same name would never be
      // reached.
      return;
    }
  }
}
