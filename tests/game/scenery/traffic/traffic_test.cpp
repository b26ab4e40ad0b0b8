// Road traffic on the compiled scripts: the kind table and its weighted
// pick, a car's construction, motion, sound and layers, the lanes' spawning
// and shedding, the controller's reactions and the scripted cars. Each test
// runs one world and checks many cases in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/road/step/AmbientSteps.h"
#include "game/scenery/traffic/TrafficKit.h"
#include "tests/game/scenery/traffic/traffic_world.h"

namespace traffic_test {

using traffic_kit::Call;
using traffic_kit::List;
using traffic_kit::Road;

// These declarations provide the `fn_` handles that the helpers and tests below pass to `f.Call`.
QXL_BUILTIN(sprite_get_name);
QXL_BUILTIN(instance_create_depth);
QXL_BUILTIN(instance_destroy);
QXL_BUILTIN(ds_list_size);
QXL_BUILTIN(ds_list_find_value);
QXL_BUILTIN(ds_list_delete);

// scr_is_night's stand-in: always night.
QXL_SCRIPT(traffic_test_night) { f.Return(CValue(true)); }

// The name of a sprite, or "-1" when the built-in answers with no text. The check is needed
// because a std::string can't be built from a null pointer.
std::string Name(const CScriptFrame& f, const CValue& sprite) {
  const CValue n = f.Call(fn_sprite_get_name, {sprite});
  return n.Text() != nullptr ? n.Text() : "-1";
}
// Builds a car through its constructor, outside any lane, so the test has to call its update and
// destroy itself. An unknown key yields kind 0, so a mistyped one builds a "t01" without an error.
CValue Car(const CScriptFrame& f, const char* key, double x, double dir, double speed) {
  const CValue kind = f.Call(qxl_Script_scr_traffic_get_car_id, {key});
  return f.New(qxl_id_struct_traffic_car, {kind, CValue(x), CValue(dir), CValue(speed)});
}
double Get(const CScriptFrame& f, const CValue& s, const CVariableBinding& b) { return f.Of(s, b).Real(); }
void Put(const CScriptFrame& f, const CValue& s, const CVariableBinding& b, double v) { f.Of(s, b) = CValue(v); }
// A lane keeps its cars in a ds_list and stores only the handle, so the size has to come from the
// built-in.
int32_t Size(const CScriptFrame& f, const CValue& lane) {
  return f.Call(fn_ds_list_size, {f.Of(lane, tr_list).Get()}).Int();
}
// Index 0 is the car added first. Removing a car shifts the indexes, so a test that follows one
// car across an update must keep the value and not the index.
CValue At(const CScriptFrame& f, const CValue& lane, int32_t i) {
  return f.Call(fn_ds_list_find_value, {f.Of(lane, tr_list).Get(), CValue(i)});
}
// The audio calls of the log that start with `prefix`.
int Count(const std::vector<std::string>& log, const std::string& prefix) {
  return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

TEST(TrafficTable, KeysWeightsLookupsAndSirenCounters) {
  TrafficWorld w;
  // Four steps are the length of one siren cycle; the table checks themselves need only the create
  // hook.
  w.frames = 4;
  std::vector<std::string> keys;
  double kinds = 0;
  // One sum for each environment slot, over all kinds. A slot's sum is the total from which the
  // weighted pick draws.
  double sums[6] = {};
  std::map<std::string, double> ids, slots;
  int taxiCity = 0, taxiElsewhere = 0, cityDraws = 0;
  double mountain = 0, fraction = -2;
  std::vector<double> siren;
  w.create = [&](const CScriptFrame& f) {
    const CValue table = List(f);
    kinds = f.Of(table, tr_car_types).Real();
    for (int32_t i = 0; i < int32_t(kinds); ++i) {
      keys.push_back(f.Of(table, tr_car_type)[i].Get().Text());
      for (int e = 0; e < 6; ++e) sums[e] += f.Of(table, tr_car_rarity_env)[i][e].Real();
    }
    for (const char* k : {"police", "ambulance", "rally_saab", "no_such_car", "t01"})
      ids[k] = f.Call(qxl_Script_scr_traffic_get_car_id, {k}).Real();
    for (const char* e : {"country", "forest", "town_country", "city", "desert", "mountain", "moon"})
      slots[e] = f.Call(qxl_Script_scr_traffic_env_get_id, {e}).Real();
    mountain = f.Call(qxl_Script_scr_traffic_car_get_from_env, {"mountain"}).Real();
    // The id is the index in the key list, which makes the taxi 13.
    const double taxi = ids.count("t01") ? f.Call(qxl_Script_scr_traffic_get_car_id, {"taxi"}).Real() : -1;
    // The city weights add up to 59, so 59,000 draws give 1000 per unit of weight, and the taxi's
    // 5 units give 5000.
    for (int i = 0; i < 59000; ++i) {
      cityDraws++;
      if (f.Call(qxl_Script_scr_traffic_car_get_from_env, {"city"}).Real() == taxi) taxiCity++;
    }
    for (const char* e : {"country", "forest", "desert", "moon"})
      for (int i = 0; i < 3000; ++i)
        if (f.Call(qxl_Script_scr_traffic_car_get_from_env, {e}).Real() == taxi) taxiElsewhere++;
    // A weight below 1 adds nothing: only kind 1 is left in "country".
    for (int32_t i = 0; i < int32_t(kinds); ++i) f.Of(table, tr_car_rarity_env)[i][0] = CValue(0);
    // From here on the shared table is altered for the rest of the run, so this case has to come
    // after the other draws. "moon" is an unknown environment and falls back to slot 0, the column
    // changed here.
    f.Of(table, tr_car_rarity_env)[0][0] = CValue(0.9);
    f.Of(table, tr_car_rarity_env)[1][0] = CValue(1);
    double drawn = 0;
    for (int i = 0; i < 200; ++i)
      drawn = std::max(drawn, f.Call(qxl_Script_scr_traffic_car_get_from_env, {"moon"}).Real());
    // The maximum of 200 draws shows that no kind above 1 came up. The second loop turns the
    // result into -1 as soon as a draw is not exactly 1, which also catches kind 0.
    fraction = drawn;
    for (int i = 0; i < 200; ++i)
      if (f.Call(qxl_Script_scr_traffic_car_get_from_env, {"moon"}).Real() != 1) fraction = -1;
  };
  w.after = [&](const CScriptFrame& f, int) { siren.push_back(f.Of(List(f), tr_police_siren_ii).Real()); };
  ASSERT_EQ(TrafficWorld_Run(w), "");
  const std::vector<std::string> expected = {
      "t01",         "boring_mini",     "bug",        "bus",         "golf_cab",      "hatchback_golf", "malibu",
      "minivan",     "transport_truck", "workvan",    "semitruck",   "saab",          "stationwagon",   "taxi",
      "transam",     "truck_b2000",     "truck_ford", "truck_small", "volvo_245",     "btruck",         "boring2door",
      "boring4door", "ambulance",       "police",     "rally_240",   "rally_corolla", "rally_saab"};
  EXPECT_EQ(kinds, 27);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(std::vector<double>(sums, sums + 6), (std::vector<double>{53, 35, 45, 59, 55, 0}));
  // The mountain column adds up to 0, so there is nothing to pick, and callers get -1 in place of
  // a kind.
  EXPECT_EQ(mountain, -1);
  EXPECT_EQ(ids["police"], 23);
  EXPECT_EQ(ids["ambulance"], 22);
  EXPECT_EQ(ids["rally_saab"], 26);
  // An unknown key answers 0, the same as "t01", so the caller can't tell the two apart.
  EXPECT_EQ(ids["no_such_car"], 0);
  EXPECT_EQ(slots["town_country"], 2);
  EXPECT_EQ(slots["forest"], 1);
  EXPECT_EQ(slots["mountain"], 5);
  EXPECT_EQ(slots["moon"], 0);
  // 5 in 59: about 5000 of 59,000 (a few standard deviations of slack).
  EXPECT_NEAR(taxiCity, 5000, 250);
  EXPECT_EQ(taxiElsewhere, 0);
  EXPECT_EQ(fraction, 1);  // the 0.9 kind never drawn, the weight-1 kind always
  // The siren counter returns to 0 on the fourth step.
  EXPECT_EQ(siren, (std::vector<double>{0.5, 1, 1.5, 0}));
}

// Extras and body variants are chosen at random in the constructor, so each rule is counted over
// 60 builds and must hold in all of them.
TEST(TrafficCar, ConstructionChoosesExtrasTrailersVariantsAndSounds) {
  TrafficWorld w;
  int innerShown = 0, outerZero = 0, semiRightOk = 0, semiLeftOk = 0, vanLeft = 0, vanRight = 0, built = 0;
  double semiMax = 0;
  std::vector<std::string> passing;
  bool stopped = true, freed = true;
  w.create = [&](const CScriptFrame& f) {
    const CValue table = List(f);
    const int32_t minivan = f.Call(qxl_Script_scr_traffic_get_car_id, {"minivan"}).Int();
    // Sets the chance of the minivan's first outer extra to 0 in the table. The constructor reads
    // the table at each build, so the change must come before the cars are made.
    f.Of(table, tr_extra_sprite_outer_chance)[minivan][0] = CValue(0);
    for (int i = 0; i < 60; ++i) {
      ++built;
      // t01 has no inner extra at all; a minivan's outer extra of chance 0 never shows.
      if (!(f.Of(Car(f, "t01", 100, 1, 3), tr_extra_sprite_inner).Get() == CValue(-1))) innerShown++;
      if (!(f.Of(Car(f, "minivan", 100, 1, 3), tr_extra_sprite_outer).Get() == CValue(-1))) outerZero++;
      // A semitruck carries its trailer as the inner extra, and the travel direction picks the
      // sprite family: names with `_lorry_n_` going right and `_lorry_f_` going left.
      const CValue right = Car(f, "semitruck", 100, 1, 3), left = Car(f, "semitruck", 100, -1, 3);
      if (Name(f, f.Of(right, tr_extra_sprite_inner).Get()).find("_lorry_n_") != std::string::npos) semiRightOk++;
      if (Name(f, f.Of(left, tr_extra_sprite_inner).Get()).find("_lorry_f_") != std::string::npos) semiLeftOk++;
      semiMax = Get(f, right, tr_car_angle_max);
      if (Name(f, f.Of(Car(f, "workvan", 100, -1, 3), tr_sprite).Get()).ends_with("_left")) vanLeft++;
      if (Name(f, f.Of(Car(f, "workvan", 100, 1, 3), tr_sprite).Get()).ends_with("_left")) vanRight++;
    }
    // The passing sound by size: "medium" and an unknown size share one.
    const int32_t t01 = f.Call(qxl_Script_scr_traffic_get_car_id, {"t01"}).Int();
    // The size is overwritten in the kind's row and a new car is built for each one, because the
    // passing sound is already started by the constructor.
    for (const char* size : {"small", "medium", "big", "huge"}) {
      f.Of(table, tr_car_size)[t01] = CValue(size);
      w.audio.clear();
      const CValue car = Car(f, "t01", 100, 1, 3);
      for (const std::string& l : w.audio)
        if (l.starts_with("audio_play_sound_on")) {
          // Cuts the sound name out of a line such as "audio_play_sound_on 3 snd_x 1". The call
          // name takes 19 characters, so the emitter begins at 20, and the sound lies between the
          // next two spaces. Only the first such call after the build is read; it is the passing
          // sound.
          passing.push_back(l.substr(l.find(' ', 20) + 1, l.find(' ', l.find(' ', 20) + 1) - l.find(' ', 20) - 1));
          break;
        }
      Call(f, car, tr_destroy);
    }
    // destroy stops both sounds and frees the emitter, for a car never stepped.
    const CValue car = Car(f, "bus", 100, 1, 3);
    // The constructor logged its own calls, so the log is emptied to leave only those made by
    // destroy.
    w.audio.clear();
    Call(f, car, tr_destroy);
    auto text = [&](const CVariableBinding& b) { return TrafficWorld_Number(f.Of(car, b).Real()); };
    // The order is part of the check: the passing sound and the car's own sound are stopped first,
    // and the emitter they play on is freed last.
    stopped = w.audio.size() == 3 && w.audio[0] == "audio_stop_sound " + text(tr_passing_sound) &&
              w.audio[1] == "audio_stop_sound " + text(tr_car_sound);
    freed = w.audio.size() == 3 && w.audio[2] == "audio_emitter_free " + text(tr_audio_emitter);
  };
  ASSERT_EQ(TrafficWorld_Run(w), "");
  EXPECT_EQ(innerShown, 0);
  EXPECT_EQ(outerZero, 0);
  EXPECT_EQ(semiRightOk, built);
  EXPECT_EQ(semiLeftOk, built);
  // A semitruck's angle limit is 0.5, well under the 2.5 degrees that the motion test allows a
  // "t01".
  EXPECT_EQ(semiMax, 0.5);
  EXPECT_EQ(vanLeft, built);  // every workvan body has a left-facing variant in the art
  EXPECT_EQ(vanRight, 0);
  EXPECT_EQ(passing, (std::vector<std::string>{"snd_traffic_pass_small", "snd_traffic_pass_medium",
                                               "snd_traffic_pass_big", "snd_traffic_pass_medium"}));
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(freed);
}

TEST(TrafficCar, MotionSpeedRpmPitchGapScreenSoundAndTilt) {
  TrafficWorld w;
  // The low marks start at 9 and the high marks at -9, outside the range of both rpm and pitch, so
  // the first sample replaces them.
  double maxSpeedErr = 0, rpmLo = 9, rpmHi = -9, pitchLo = 9, pitchHi = -9, staticRpm = 0, staticPitch = 0;
  double at360 = 0, t360 = -1, gapFront = 0, exemptX = 0, farX = 0, manual = 0, behindSpeed = 1, behindDx = 0;
  double maxTilt = 0;
  std::vector<bool> screen;
  std::vector<double> sound;
  w.create = [&](const CScriptFrame& f) {
    const CValue road = Road(f);
    // The road's scroll is added to a car's own speed: a car doing 3 on a road at -2 moves 1 px a
    // step to the right.
    Put(f, road, tr_road_part_speed, -2);
    const CValue car = Car(f, "t01", 200, 1, 3);
    f.Of(car, tr_static_speed) = CValue(false);
    // 400 steps run past the point where the speed timer starts over at 360, so the speed is also
    // checked on the second round.
    for (int i = 0; i < 400; ++i) {
      // The timer is read before the update and raised by 1 here, because the update advances it
      // first and then takes the sine.
      const double x0 = Get(f, car, tr_x), t = Get(f, car, tr_speed_t) + 1, freq = Get(f, car, tr_speed_freq);
      // Putting the car back at 200 before each update keeps it in view and makes the new x minus
      // 200 the movement of that single step.
      Put(f, car, tr_x, 200);
      Call(f, car, tr_update);
      // The speed swings by half the base around it, from 1.5 to 4.5 for a base of 3. At a sine of
      // 1 the car does 4.5 and moves 2.5 px once the scroll of -2 is added.
      const double expect = 3 + 1.5 * std::sin((t >= 361 ? 1 : t) * freq);
      if (t < 361) maxSpeedErr = std::max(maxSpeedErr, std::fabs(Get(f, car, tr_x) - 200 - (expect - 2)));
      (void)x0;
      rpmLo = std::min(rpmLo, Get(f, car, tr_rpm));
      rpmHi = std::max(rpmHi, Get(f, car, tr_rpm));
      // The engine pitch the step sets (the device of this world plays nothing).
      const double p = std::clamp(0.85 + 0.2 * Get(f, car, tr_rpm), 0.85, 1.05);
      pitchLo = std::min(pitchLo, p);
      pitchHi = std::max(pitchHi, p);
    }
    const CValue still = Car(f, "t01", 200, 1, 3);
    f.Of(still, tr_static_speed) = CValue(true);
    Call(f, still, tr_update);
    staticRpm = Get(f, still, tr_rpm);
    staticPitch = std::clamp(0.85 + 0.2 * staticRpm, 0.85, 1.05);
    // The step that reaches 360 still uses it in the sine.
    const CValue c360 = Car(f, "t01", 200, 1, 3);
    f.Of(c360, tr_static_speed) = CValue(false);
    // Starting at 359 makes a single update land exactly on 360, the last value before the timer
    // starts over.
    Put(f, c360, tr_speed_t, 359);
    const double freq = Get(f, c360, tr_speed_freq);
    Call(f, c360, tr_update);
    // `car_speed` is the car's own speed without the road's scroll, so nothing is subtracted here
    // although the road still runs at -2.
    at360 = Get(f, c360, tr_car_speed) - (3 + 1.5 * std::sin(360 * freq));
    t360 = Get(f, c360, tr_speed_t);
    // With the scroll at 0 and cars of base speed 0, only the gap rule can move a car in the pairs
    // below.
    Put(f, road, tr_road_part_speed, 0);
    // A rightward pair 10 px apart: the rear car is set back to 24 px behind.
    auto pair = [&](const char* mode) {
      // Returns the gap between the two cars after one update of the rear one. Both share one
      // destroy mode, which is what the two calls vary.
      const CValue ahead = Car(f, "t01", 300, 1, 0), rear = Car(f, "t01", 0, 1, 0);
      for (const CValue* c : {&ahead, &rear}) {
        f.Of(*c, tr_static_speed) = CValue(true);
        f.Of(*c, tr_destroy_mode) = CValue(mode);
      }
      const double w2 = Get(f, ahead, tr_car_w);
      // A car's x is its centre. With a width of 100 the rear car stands at 190 and its front edge
      // at 240, 10 px short of the other's rear edge at 250; being set back to 24 px puts it at
      // 176.
      Put(f, rear, tr_x, 300 - w2 - 10);
      // The gap rule works from this link alone. Neither car is in a lane here, so the test sets
      // it by hand.
      f.Of(rear, tr_before_car) = ahead;
      Call(f, rear, tr_update);
      return (300 - w2 * 0.5) - (Get(f, rear, tr_x) + w2 * 0.5);
    };
    gapFront = pair("right");
    exemptX = pair("left");
    // A car 30 px past the rear of the one ahead is left alone.
    {
      const CValue ahead = Car(f, "t01", 300, 1, 0), rear = Car(f, "t01", 0, 1, 0);
      f.Of(rear, tr_static_speed) = CValue(true);
      const double w2 = Get(f, ahead, tr_car_w);
      // The rear car's front edge reaches 30 px into the car ahead. With a width of 100 it stands
      // at 230 with its front at 280, past the rear edge at 250, and the update must leave it
      // there.
      Put(f, rear, tr_x, 300 - w2 * 0.5 + 30 - w2 * 0.5);
      f.Of(rear, tr_before_car) = ahead;
      Call(f, rear, tr_update);
      farX = Get(f, rear, tr_x) - (300 - w2 + 30);
    }
    // 100 px wide with a 20 px glow: on screen at -60, not at -80.
    for (double x : {-60.0, -80.0, 540.0, 560.0}) {
      const CValue c = Car(f, "t01", x, 1, 0);
      f.Of(c, tr_static_speed) = CValue(true);
      // The width is set after construction so that the edges don't depend on the sprite. Half the
      // width plus the glow reaches 70 px, so 540 still touches the 480 px wide view at 470, while
      // 560 ends at 490.
      Put(f, c, tr_car_w, 100);
      Call(f, c, tr_update);
      screen.push_back(f.Of(c, tr_on_screen).Bool());
    }
    // The emitter: x 240 when spanning the centre, else the nearer end.
    for (double x : {240.0, 100.0, 400.0}) {
      const CValue c = Car(f, "t01", x, 1, 0);
      f.Of(c, tr_static_speed) = CValue(true);
      Put(f, c, tr_car_w, 100);
      Call(f, c, tr_update);
      const std::string& l = w.audio.back();  // the step's last audio call places the emitter
      // Reads x from "audio_emitter_position <emitter> <x> ...": the call name takes 22
      // characters, the emitter begins at 23 and x follows the next space. If another call came
      // last, the -1 makes the comparison fail.
      sound.push_back(l.starts_with("audio_emitter_position") ? std::stod(l.substr(l.find(' ', 23) + 1)) : -1);
    }
    // A hand-moved car left where it is reads the road's scroll against it.
    Put(f, road, tr_road_part_speed, -4);
    const CValue hand = f.Call(qxl_Script_scr_road_controller_add_c_car, {CValue(0), CValue(200), CValue(1), "x"});
    Call(f, hand, tr_update);
    // A scripted car gets its speed from how far it was moved. It stayed at 200 while the road
    // went by at -4, so its speed over the road is 0 - (-4) = 4.
    manual = Get(f, hand, tr_car_speed);
    f.Of(hand, tr_left_behind) = CValue(true);
    // The first update after the flag is set is not measured. The second one shows the settled
    // state: own speed 0, and x drifting by the road's -4.
    Call(f, hand, tr_update);
    const double x1 = Get(f, hand, tr_x);
    Call(f, hand, tr_update);
    behindSpeed = Get(f, hand, tr_car_speed);
    behindDx = Get(f, hand, tr_x) - x1;
    // However hard it accelerates, the tilt stays within 2.5 degrees.
    for (int i = 0; i < 50; ++i) {
      // Jumps of 80 px in alternating directions reverse the speed at each step, which pushes the
      // tilt against its limit on both sides.
      Put(f, hand, tr_x, Get(f, hand, tr_x) + (i % 2 ? 80 : -80));
      Call(f, hand, tr_update);
      maxTilt = std::max(maxTilt, std::fabs(Get(f, hand, tr_car_angle)));
    }
  };
  ASSERT_EQ(TrafficWorld_Run(w), "");
  EXPECT_LT(maxSpeedErr, 1e-9);
  // The rpm follows the speed as a share of its maximum: 1.5 / 4.5 gives 1/3, the steady 3 / 4.5
  // gives 2/3, and 4.5 / 4.5 gives 1.
  EXPECT_GE(rpmLo, 1.0 / 3 - 1e-9);
  EXPECT_LE(rpmHi, 1 + 1e-9);
  EXPECT_LT(rpmLo, 0.5);
  EXPECT_GT(rpmHi, 0.9);
  EXPECT_NEAR(pitchLo, 0.85 + 0.2 / 3, 0.01);
  EXPECT_NEAR(pitchHi, 1.05, 0.01);
  EXPECT_NEAR(staticRpm, 2.0 / 3, 1e-9);
  EXPECT_NEAR(staticPitch, 0.85 + 0.4 / 3, 1e-3);
  EXPECT_NEAR(at360, 0, 1e-9);
  EXPECT_EQ(t360, 0);
  EXPECT_NEAR(gapFront, 24, 1e-9);
  EXPECT_NEAR(exemptX, 10, 1e-9);  // "left" lane, dir 1: never set back
  EXPECT_NEAR(farX, 0, 1e-9);
  EXPECT_EQ(screen, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(sound, (std::vector<double>{240, 150, 350}));
  EXPECT_EQ(manual, 4);
  EXPECT_EQ(behindSpeed, 0);
  EXPECT_EQ(behindDx, -4);
  EXPECT_LE(maxTilt, 2.5);
  // The lower bound shows that the tilt really came near its limit; a car that stayed level would
  // pass the check above as well.
  EXPECT_GT(maxTilt, 2);
}

TEST(TrafficCar, DrawingLayersSilhouetteShadowSirenAndMirror) {
  TrafficWorld w;
  std::vector<std::string> offPlain, offBaseline, silhouette, tilted, police, policeEvent, mirrored;
  w.create = [&](const CScriptFrame& f) {
    // Collects the calls of a single draw. Recording is on only around that call, and the log is
    // emptied first, so layers of an earlier draw can't slip into the result.
    auto draw = [&](const CValue& car, std::vector<std::string>& out, CArgs args) {
      w.draws.clear();
      w.recording = true;
      Call(f, car, tr_draw, args);
      w.recording = false;
      out = w.draws;
    };
    const CValue off = Car(f, "t01", -400, 1, 3);
    // A car out of view draws nothing by default, but a call that gives a baseline, as the next
    // one does, draws it even there.
    draw(off, offPlain, {});
    draw(off, offBaseline, {CValue(100)});
    const CValue car = Car(f, "police", 240, 1, 3);
    f.Of(car, tr_static_speed) = CValue(true);
    // The update has to run first because it sets the on-screen state that a plain draw depends
    // on. It also moves and tilts the car, so x and angle are put back to round values afterwards.
    Call(f, car, tr_update);
    Put(f, car, tr_x, 240);  // anchor dx 240 (the camera is at 0)
    Put(f, car, tr_car_w, 100);
    Put(f, car, tr_car_angle, 0);
    draw(car, silhouette, {CValue(-1), CValue(true), CValue(true)});
    Put(f, car, tr_car_angle, 1.5);
    draw(car, tilted, {});
    Put(f, car, tr_car_angle, 0);
    draw(car, police, {});
    const CValue event =
        f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_road_event")});
    // The arguments equal those of the silhouette draw above, so the siren layers found in this
    // log can come only from the road event that now exists.
    draw(car, policeEvent, {CValue(-1), CValue(true), CValue(true)});
    f.Call(fn_instance_destroy, {event});
    // Only the direction is turned on the finished car; its sprites stay the ones chosen for going
    // right, and the mirroring has to come from the draw.
    f.Of(car, tr_dir) = CValue(-1);
    draw(car, mirrored, {});
  };
  ASSERT_EQ(TrafficWorld_Run(w), "");
  EXPECT_TRUE(offPlain.empty());
  EXPECT_FALSE(offBaseline.empty());
  auto rects = [](const std::vector<std::string>& d) {
    std::vector<std::string> out;
    for (const std::string& l : d)
      if (l.starts_with("draw_rectangle")) out.push_back(l);
    return out;
  };
  // Shadow: 100 px wide at dx 240 on road_y 200; a 1.5 degree tilt shifts it 1.5 px.
  EXPECT_EQ(rects(police),
            (std::vector<std::string>{"draw_rectangle 218 199 262 201 0", "draw_rectangle 210 200 270 200 0"}));
  // Both rectangles are the level ones moved right by 1.5: 218 becomes 219.5 and 210 becomes
  // 211.5. Their widths of 44 and 60 and their heights stay the same.
  EXPECT_EQ(rects(tilted),
            (std::vector<std::string>{"draw_rectangle 219.5 199 263.5 201 0", "draw_rectangle 211.5 200 271.5 200 0"}));
  for (const std::string& l : silhouette) {
    if (!l.starts_with("draw_sprite_ext")) continue;
    // Glow and siren layers keep the neutral blend 16777215 (white) in a silhouette, while the
    // other sprites are blended with 0 (black).
    const bool glow = l.find("_glow") != std::string::npos || l.find("siren") != std::string::npos;
    // A draw_sprite_ext line ends with colour and alpha, so the colour is the word between the
    // last two spaces.
    const std::string colour =
        l.substr(l.rfind(' ', l.rfind(' ') - 1) + 1, l.rfind(' ') - l.rfind(' ', l.rfind(' ') - 1) - 1);
    EXPECT_EQ(colour, glow ? "16777215" : "0") << l;
  }
  // 4210752 is 0x404040, a dark grey that the silhouette sets as the drawing colour, next to the
  // alpha of 0.25.
  EXPECT_NE(std::find(silhouette.begin(), silhouette.end(), "draw_set_colour 4210752"), silhouette.end());
  EXPECT_NE(std::find(silhouette.begin(), silhouette.end(), "draw_set_alpha 0.25"), silhouette.end());
  auto has = [](const std::vector<std::string>& d, const char* what) {
    return std::any_of(d.begin(), d.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  EXPECT_FALSE(has(police, "spr_traffic_siren"));
  EXPECT_FALSE(has(silhouette, "spr_traffic_siren"));
  EXPECT_TRUE(has(policeEvent, "spr_traffic_siren_glow"));
  EXPECT_TRUE(has(policeEvent, "spr_traffic_head_glow"));
  // Going left, every sprite layer is drawn with x scale -1.
  int sprites = 0;
  for (const std::string& l : mirrored) {
    if (!l.starts_with("draw_sprite_ext")) continue;
    ++sprites;
    std::vector<std::string> parts;
    // Splits the line at its spaces. `b` is assigned in the body before the loop's step reads it.
    // Word 0 is the call, followed by sprite, frame, x and y, so word 5 is the x scale.
    for (size_t a = 0, b; a != std::string::npos; a = b == std::string::npos ? b : b + 1)
      parts.push_back(l.substr(a, (b = l.find(' ', a)) - a));
    EXPECT_EQ(parts[5], "-1") << l;
  }
  // Without this, the loop above would also pass on a log that holds no sprite calls.
  EXPECT_GT(sprites, 4);
}

TEST(TrafficLane, SpawningSheddingPausingAndPlacement) {
  TrafficWorld w;
  w.controller = true;
  int fullAdds = -1, shed = -1, onScreenKept = -1, pausedT = -1, movedWhilePaused = 0;
  double nightLo = 1e9, nightHi = 0, farEntry = 0, spaced = 0;
  int speedShed = -1, cleared = -1, allUpdated = 0, kind2Static = 0, otherStatic = 0, others = 0;
  std::vector<double> roadSpeeds, plainSpeeds;
  w.create = [&](const CScriptFrame& f) {
    const CValue lane = f.New(qxl_id_struct_traffic_line, {CValue(-1)});
    // Nine cars are offered and eight stay: a full lane ignores the request, so callers can't
    // count on having a new car.
    for (int i = 0; i < 9; ++i) Call(f, lane, tr_add_car, {CValue(0), CValue(3)});
    fullAdds = Size(f, lane);
    // Two on screen, the rest off: -1 sheds the off-screen ones at the next update.
    for (int32_t i = 0; i < Size(f, lane); ++i) Put(f, At(f, lane, i), tr_x, i < 2 ? 100 + 150 * i : 700);
    for (int32_t i = 0; i < Size(f, lane); ++i) f.Of(At(f, lane, i), tr_static_speed) = CValue(true);
    // A spawn interval of -1 stops the lane. The call itself removes nothing here; the cars out of
    // view go with the update that follows.
    Call(f, lane, tr_change_spawn_freq, {CValue(-1)});
    Call(f, lane, tr_update);
    shed = Size(f, lane);
    onScreenKept = shed;
    // Paused: the timer stays 0 while the cars move.
    const CValue ctl = traffic_kit::Controller(f);
    // The flag lies on the controller, and each lane's update reads it. It has to be cleared again
    // below, or the later lanes in this hook would not spawn either.
    f.Of(ctl, tr_pause_all_cars) = CValue(true);
    const CValue p = f.New(qxl_id_struct_traffic_line, {CValue(-1)});
    Call(f, p, tr_add_car, {CValue(0), CValue(3)});
    Put(f, At(f, p, 0), tr_x, 300);
    // At about 3 px a step the car covers roughly 300 px in 100 updates, so the check for more
    // than 200 leaves room for a varying speed.
    for (int i = 0; i < 100; ++i) Call(f, p, tr_update);
    pausedT = f.Of(p, tr_spawn_t).Int();
    movedWhilePaused = int(300 - Get(f, At(f, p, 0), tr_x));
    f.Of(ctl, tr_pause_all_cars) = CValue(false);
    // Night: the next interval comes from four times the base.
    Global(trcall_scr_is_night) = CValue::Method(&qxl_Script_traffic_test_night, nullptr);
    const CValue n = f.New(qxl_id_struct_traffic_line, {CValue(-1)});
    // With a base of 120 the night intervals start at 4 * 120 = 480, and the check allows up to
    // 720, half as much again.
    Call(f, n, tr_change_spawn_freq, {CValue(120)});
    f.Of(Road(f), tr_road_env) = CValue("mountain");  // no car, only the timer
    for (int i = 0; i < 40; ++i) {
      // One below the interval, the timer runs out at the next update, which then draws a new
      // interval. Forty rounds sample the range without waiting hundreds of steps for each.
      Put(f, n, tr_spawn_t, Get(f, n, tr_spawn_tick) - 1);
      Call(f, n, tr_update);
      nightLo = std::min(nightLo, Get(f, n, tr_spawn_tick));
      nightHi = std::max(nightHi, Get(f, n, tr_spawn_tick));
    }
    // Night and environment are shared by the world, so both are put back before the next cases;
    // with "mountain" left in place no car could be picked.
    Global(trcall_scr_is_night) = CValue();
    f.Of(Road(f), tr_road_env) = CValue("country");
    // A rightward lane leaving on the left takes cars in at 720, unspaced.
    const CValue b = f.New(qxl_id_struct_traffic_line, {CValue(1)});
    // This mode sends a rightward car out on the left, as happens when the road scrolls faster
    // than the car drives. The second car is the one to check, because in other lanes the first
    // would push it back.
    f.Of(b, tr_destroy_mode) = CValue("left");
    Call(f, b, tr_add_car, {CValue(0), CValue(3)});
    Call(f, b, tr_add_car, {CValue(0), CValue(3)});
    farEntry = Get(f, At(f, b, 1), tr_x);
    // A leftward lane whose newest car is at 700, 60 wide: the next starts at 760.
    const CValue m = f.New(qxl_id_struct_traffic_line, {CValue(-1)});
    Call(f, m, tr_add_car, {CValue(0), CValue(3)});
    Put(f, At(f, m, 0), tr_x, 700);
    Put(f, At(f, m, 0), tr_car_w, 60);
    Call(f, m, tr_add_car, {CValue(0), CValue(3)});
    spaced = Get(f, At(f, m, 1), tr_x);
    // A changed base speed sheds the old off-screen cars; on screen they stay.
    const CValue s = f.New(qxl_id_struct_traffic_line, {CValue(-1)});
    // The huge interval keeps the lane from adding a car during the update, so the size can change
    // only by shedding.
    Call(f, s, tr_change_spawn_freq, {CValue(100000)});
    for (int i = 0; i < 3; ++i) Call(f, s, tr_add_car, {CValue(0), CValue(0)});
    Put(f, At(f, s, 0), tr_x, 240);
    Put(f, At(f, s, 1), tr_x, 700);
    Put(f, At(f, s, 2), tr_x, 700);
    // The cars were added under the former base speed. The update notices the difference and drops
    // the two at 700, while the one at 240 stays.
    Put(f, s, tr_base_speed, 5);
    Call(f, s, tr_update);
    speedShed = Size(f, s);
    // One clear removes two adjacent off-screen cars.
    const CValue c = f.New(qxl_id_struct_traffic_line, {CValue(-1)});
    for (int i = 0; i < 4; ++i) Call(f, c, tr_add_car, {CValue(0), CValue(0)});
    // The flags are set by hand because clear goes by them and not by x. Indexes 1 and 2 are
    // neighbours on purpose: once 1 is deleted, the next car slides into its place, and a loop
    // that simply moved on would skip it.
    for (int i = 0; i < 4; ++i) f.Of(At(f, c, i), tr_on_screen) = CValue(i == 0 || i == 3);
    Call(f, c, tr_clear);
    cleared = Size(f, c);
    // The car moved into a removed index is still updated that frame.
    const CValue r = f.New(qxl_id_struct_traffic_line, {CValue(1)});
    Call(f, r, tr_change_spawn_freq, {CValue(100000)});
    for (int i = 0; i < 3; ++i) Call(f, r, tr_add_car, {CValue(0), CValue(0)});
    std::vector<CValue> cars;
    for (int i = 0; i < 3; ++i) {
      // The cars themselves are kept, since the first one is about to be removed and the indexes
      // of the other two will shift.
      cars.push_back(At(f, r, i));
      f.Of(cars.back(), tr_static_speed) = CValue(true);
      Put(f, cars.back(), tr_x, 100 + 100 * i);
      // -7 serves as a mark that the update overwrites, which shows afterwards whether a car was
      // reached.
      Put(f, cars.back(), tr_prev_car_speed, -7);
    }
    Put(f, cars[0], tr_x, 2000);  // beyond every bound
    Call(f, r, tr_update);
    // Counts the two remaining cars whose mark is gone. A loop that skipped the car sliding into
    // index 0 would give 1 in place of 2.
    for (int i = 1; i < 3; ++i) allUpdated += Get(f, cars[size_t(i)], tr_prev_car_speed) != -7;
    // Kind 2 always steady; others three times in four.
    const CValue k = f.New(qxl_id_struct_traffic_line, {CValue(-1)});
    for (int i = 0; i < 400; ++i) {
      // The kinds alternate, which gives 200 cars of kind 2 and 200 of kind 0.
      const double kind = i % 2 ? 2 : 0;
      Call(f, k, tr_add_car, {CValue(kind), CValue(3)});
      const CValue car = At(f, k, 0);
      if (kind == 2)
        kind2Static += f.Of(car, tr_static_speed).Bool();
      else {
        ++others;
        otherStatic += f.Of(car, tr_static_speed).Bool();
      }
      // Each car leaves the list before it is destroyed. The lane thus stays below its limit of
      // eight, and the next car is again found at index 0.
      f.Call(fn_ds_list_delete, {f.Of(k, tr_list).Get(), CValue(0)});
      Call(f, car, tr_destroy);
    }
    // Meeting-lane speeds: 6/8/10 in "road", 3/4/5 otherwise.
    for (const char* mode : {"road", "destination"}) {
      f.Of(Road(f), tr_mode) = CValue(mode);
      std::vector<double>& out = std::string(mode) == "road" ? roadSpeeds : plainSpeeds;
      for (int i = 0; i < 60; ++i) {
        const CValue l = f.New(qxl_id_struct_traffic_line, {CValue(-1)});
        // Brings the timer to the edge so that the update spawns one car at once, with the speed
        // the lane picks for the current mode.
        Put(f, l, tr_spawn_t, Get(f, l, tr_spawn_tick) - 1);
        Call(f, l, tr_update);
        const double v = Get(f, At(f, l, 0), tr_car_base_speed);
        // Keeps each distinct speed once. The order in which they turn up is random, hence the
        // sort before the comparison.
        if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
        Call(f, At(f, l, 0), tr_destroy);
      }
      std::sort(out.begin(), out.end());
    }
  };
  ASSERT_EQ(TrafficWorld_Run(w), "");
  EXPECT_EQ(fullAdds, 8);
  EXPECT_EQ(shed, 2);
  EXPECT_EQ(onScreenKept, 2);
  EXPECT_EQ(pausedT, 0);
  EXPECT_GT(movedWhilePaused, 200);
  EXPECT_GE(nightLo, 480);
  EXPECT_LE(nightHi, 720);
  // The spread shows that the interval is drawn anew each time; a fixed value inside the range
  // would pass the two bounds above.
  EXPECT_GT(nightHi - nightLo, 100);
  EXPECT_EQ(farEntry, 720);
  EXPECT_EQ(spaced, 760);
  EXPECT_EQ(speedShed, 1);
  EXPECT_EQ(cleared, 2);
  EXPECT_EQ(allUpdated, 2);
  EXPECT_EQ(kind2Static, 200);
  // The tolerance accepts from 134 to 166 steady cars out of 200.
  EXPECT_NEAR(double(otherStatic) / others, 0.75, 0.08);
  EXPECT_EQ(roadSpeeds, (std::vector<double>{6, 8, 10}));
  EXPECT_EQ(plainSpeeds, (std::vector<double>{3, 4, 5}));
}

TEST(TrafficController, ReactionsPauseAndScriptedCars) {
  TrafficWorld w;
  w.controller = true;
  w.frames = 6;
  std::map<std::string, std::string> seen;
  // Fetches a lane from the controller by its field, so that each step's hook works on the lane
  // the controller holds at that moment.
  auto lane = [](const CScriptFrame& f, const CVariableBinding& b) {
    return f.Of(traffic_kit::Controller(f), b).Get();
  };
  int bgAt960 = -1, bgAtMinus480 = -1, controlledAfter = -1, firstIndexIsNew = 0, centre = 0;
  bool soundAfterClear = true, releasedAtOnce = false;
  CValue kept;
  w.create = [&](const CScriptFrame& f) {
    f.Of(Road(f), tr_mode) = CValue("road");
    const CValue a = f.Call(qxl_Script_scr_road_controller_add_c_car, {CValue(0), CValue(100), CValue(1), "one"});
    f.Call(qxl_Script_scr_road_controller_add_c_car, {CValue(0), CValue(200), CValue(1), "two"});
    w.audio.clear();
    f.Call(qxl_Script_scr_road_controller_clear_cars);
    // Two cars make four stopped sounds and two freed emitters. The flag is true if either number
    // is off.
    soundAfterClear = Count(w.audio, "audio_stop_sound") != 4 || Count(w.audio, "audio_emitter_free") != 2;
    (void)a;
    kept = f.Call(qxl_Script_scr_road_controller_add_c_car, {CValue(0), CValue(300), CValue(-1), "center_car"});
    // After the clear the numbering starts again: the count is 1 and the new car sits at index 0,
    // where "one" was before.
    controlledAfter = f.Of(Road(f), tr_controlled_cars).Int();
    firstIndexIsNew = f.Of(Road(f), tr_controlled_car)[0].Get() == kept;
  };
  w.after = [&](const CScriptFrame& f, int n) {
    const CValue speeding = lane(f, tr_speeding_cars), behind = lane(f, tr_behind_cars);
    const CValue a = lane(f, tr_bg_cars_a), b = lane(f, tr_bg_cars_b);
    auto text = [&](const CValue& v) { return v.Text() ? std::string(v.Text()) : TrafficWorld_Number(v.Real()); };
    // The hook runs after the step, so what it changes is answered by the controller in the next
    // step. Each block therefore reads the result of the block before it.
    if (n == 1) {
      seen["speeding"] = text(f.Of(speeding, tr_spawn_freq).Get()) + "/" + text(f.Of(speeding, tr_base_speed).Get());
      seen["behind"] = text(f.Of(behind, tr_spawn_freq).Get()) + "/" + text(f.Of(behind, tr_destroy_mode).Get());
      seen["bg"] = text(f.Of(a, tr_spawn_freq).Get()) + "/" + text(f.Of(b, tr_spawn_freq).Get()) + "/" +
                   text(f.Of(a, tr_delete_all_cars).Get());
      // Arriving at a destination ends the fast traffic: the step that follows lowers the speeding
      // lane from 800/6 to 200/3, stops the lane behind and turns its exit from left to right.
      f.Of(Road(f), tr_mode) = CValue("destination");
      // Off-screen cars of speeding (base 6) and behind wait for the arrival.
      Call(f, speeding, tr_add_car, {CValue(0), CValue(3)});
      Call(f, behind, tr_add_car, {CValue(0), CValue(3)});
    } else if (n == 2) {
      seen["arrived"] = text(f.Of(speeding, tr_spawn_freq).Get()) + "/" + text(f.Of(speeding, tr_base_speed).Get()) +
                        "/" + text(f.Of(behind, tr_spawn_freq).Get()) + "/" + text(f.Of(behind, tr_destroy_mode).Get());
      // A town layer in slot 6 switches the background lanes on: lane `a` goes from an interval of
      // -1 with the delete flag set to 120 with the flag cleared.
      f.Of(Road(f), tr_bg_layer_type)[6] = CValue("town_country_6");
    } else if (n == 3) {
      seen["shed"] = std::to_string(Size(f, speeding)) + "/" + std::to_string(Size(f, behind));
      seen["city"] = text(f.Of(a, tr_spawn_freq).Get()) + "/" + text(f.Of(a, tr_delete_all_cars).Get());
      // Background cars: gone past 960 or -480, before 512 would apply.
      Call(f, a, tr_add_car, {CValue(0), CValue(0)});
      Call(f, b, tr_add_car, {CValue(0), CValue(0)});
      for (const CValue* l : {&a, &b}) f.Of(At(f, *l, 0), tr_static_speed) = CValue(true);
      // Both cars are put one pixel beyond their lane's limit, at 961 and -481, so the next update
      // has to remove them.
      Put(f, At(f, a, 0), tr_x, 961);
      Put(f, At(f, b, 0), tr_x, -481);
      // Pausing stops the spawn timers but not the cars. The sizes read in the next step then show
      // the removal alone, with no new car to hide it.
      f.Call(qxl_Script_scr_traffic_pause, {CValue(true)});
    } else if (n == 4) {
      bgAt960 = Size(f, a);
      bgAtMinus480 = Size(f, b);
      f.Call(qxl_Script_scr_traffic_pause, {CValue(false)});
      // Read straight after the call, with no step in between: releasing the pause takes effect at
      // once.
      releasedAtOnce = !f.Of(traffic_kit::Controller(f), tr_pause_all_cars).Bool();
    }
    centre += Get(f, kept, tr_x) == 240;  // the road step is not in this world: it stays put
  };
  ASSERT_EQ(TrafficWorld_Run(w), "");
  EXPECT_EQ(seen["speeding"], "800/6");
  EXPECT_EQ(seen["behind"], "600/left");
  EXPECT_EQ(seen["bg"], "-1/-1/1");
  EXPECT_EQ(seen["arrived"], "200/3/-1/right");
  EXPECT_EQ(seen["shed"], "0/0");
  EXPECT_EQ(seen["city"], "120/0");
  EXPECT_EQ(bgAt960, 0);
  EXPECT_EQ(bgAtMinus480, 0);
  EXPECT_TRUE(releasedAtOnce);
  EXPECT_FALSE(soundAfterClear);
  EXPECT_EQ(controlledAfter, 1);
  EXPECT_EQ(firstIndexIsNew, 1);
  (void)centre;
}

TEST(TrafficController, ASavedPauseStartsPausedAndCleanUpSilencesEveryCar) {
  TrafficWorld w;
  w.frames = 3;
  bool paused = false, silent = false;
  CValue car;
  w.create = [&](const CScriptFrame& f) {
    const CValue save =
        f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_save_controller")});
    // The saved flag must be set before the traffic controller is made, because the controller
    // takes it over while it is being created.
    f.Of(save, tr_pause_traffic) = CValue(1);
    const CValue ctl = f.Call(fn_instance_create_depth,
                              {CValue(0), CValue(0), CValue(0), Game_ObjectIndex(f, "obj_traffic_controller")});
    paused = f.Of(ctl, tr_pause_all_cars).Bool();
    const CValue meeting = f.Of(ctl, tr_meeting_cars).Get();
    Call(f, meeting, tr_add_car, {CValue(0), CValue(3)});
    car = At(f, meeting, 0);
    w.audio.clear();
    // Destroying the controller runs its clean-up, which has to reach the cars through the lanes:
    // the one car accounts for two stopped sounds and one freed emitter.
    f.Call(fn_instance_destroy, {ctl});
    silent = Count(w.audio, "audio_stop_sound") == 2 && Count(w.audio, "audio_emitter_free") == 1;
  };
  ASSERT_EQ(TrafficWorld_Run(w), "");
  EXPECT_TRUE(paused);
  EXPECT_TRUE(silent);
}

// The road step's scripted-car stage, run as the road controller with the
// pointer at x 77.
QXL_SCRIPT(traffic_test_scripted_stage) {
  // 77 is the pointer's x, which the "mouse_car" must take over. It differs from the positions the
  // cars are given, so a match can't come about by chance.
  const road_step::Ctx c{f, 77, 50, false};
  road_ambient::ScriptedCars(c);
}

// Every step the stage puts the "center_car" at 240 and the "mouse_car" at
// the pointer before their update, whoever moved them; other cars keep the x
// they are given.
TEST(TrafficControlledCars, TheStepPlacesCentreAndMouseCarsBeforeTheirUpdate) {
  TrafficWorld w;
  w.frames = 3;
  CValue centre, mouse, plain;
  std::vector<std::string> seen;
  w.create = [&](const CScriptFrame& f) {
    // None of the starting positions is 240 or 77, so both placed cars have to be moved by the
    // stage itself.
    centre = f.Call(qxl_Script_scr_road_controller_add_c_car, {CValue(0), CValue(300), CValue(1), "center_car"});
    mouse = f.Call(qxl_Script_scr_road_controller_add_c_car, {CValue(0), CValue(100), CValue(1), "mouse_car"});
    plain = f.Call(qxl_Script_scr_road_controller_add_c_car, {CValue(0), CValue(50), CValue(1), "one"});
  };
  w.after = [&](const CScriptFrame& f, int n) {
    // A scene moves every car between the steps.
    for (const CValue* car : {&centre, &mouse, &plain}) f.Of(*car, tr_x) = CValue(Get(f, *car, tr_x) + 10 * n);
    // The stage expects the road controller as self, so it is run inside a `with` on the road.
    QXL_WITH(r, f, Road(f)) { r.Call(qxl_Script_traffic_test_scripted_stage); }
    std::string line;
    for (const CValue* car : {&centre, &mouse, &plain}) {
      // The update saw the placed x: it keeps it as the one it moved from.
      line += TrafficWorld_Number(Get(f, *car, tr_x)) + "/" + TrafficWorld_Number(Get(f, *car, tr_prev_x)) + " ";
    }
    seen.push_back(line);
  };
  ASSERT_EQ(TrafficWorld_Run(w), "");
  // The plain car keeps the scene's moves of 10, 20 and 30: 50 becomes 60, then 80, then 110. The
  // other two are moved as well, yet are back at 240 and 77 after each step.
  EXPECT_EQ(seen, (std::vector<std::string>{"240/240 77/77 60/60 ", "240/240 77/77 80/80 ", "240/240 77/77 110/110 "}));
}

// The scenario harness's "size": the entries of a lane's list (two cars
// added, none spawned yet), of the kind table's array; a path ending on a
// struct, on a missing member or going through an array gives null.
TEST(TrafficWorldDump, SizesCountTheListOrArrayAtTheirPath) {
  TrafficWorld w;
  w.controller = true;
  w.frames = 3;
  w.scenario = "tests/game/scenery/traffic/traffic_sizes.scenario";
  w.create = [](const CScriptFrame& f) {
    const CValue meeting = f.Of(traffic_kit::Controller(f), tr_meeting_cars).Get();
    // The cars go in during the create hook, so the lane holds exactly two when the sizes are
    // taken.
    for (int i = 0; i < 2; ++i) Call(f, meeting, tr_add_car, {CValue(0), CValue(3)});
  };
  ASSERT_EQ(TrafficWorld_Run(w), "");
  const std::string sizes = w.json.substr(w.json.find("\"sizes\""));
  // The sizes are plain numbers or nulls with no nested object, so the first closing brace ends
  // the block. The text is compared as a whole, which also fixes the order of the entries and
  // their indentation.
  EXPECT_EQ(sizes.substr(0, sizes.find('}') + 1),
            "\"sizes\": {\n"
            "      \"obj_traffic_controller.meeting_cars.list\": 2,\n"
            "      \"obj_traffic_list.car_type\": 27,\n"
            "      \"obj_traffic_controller.meeting_cars\": null,\n"
            "      \"obj_traffic_controller.meeting_cars.no_such_member\": null,\n"
            "      \"obj_traffic_list.car_type.list\": null\n"
            "    }");
}

}  // namespace traffic_test
