// A destination's sound and street dressing: the looping world sounds of its
// buildings, and the street lights, traffic lights, birds, butterflies and
// forest critters placed along its strip. Invariants: only the first
// `world_sounds` entries count and stopping clears the count; nothing is
// placed on a mountain road; a random count is round(n/4) + irandom(round(3n/4)).
#include <cmath>

#include "game/destination/SceneKit.h"

namespace dest_ambience {

using namespace dest_scene;

// The two butterflies and the critter: indices of the block this scene owns.
constexpr int kSprButterflyA = 1745, kSprButterflyB = 1746, kSprCritter = 1747;

double Round(double v) { return std::nearbyint(v); }  // halves to even, as the engine's round

// Collects the sounds of the street's buildings into a packed list: if only options 0 and 3 have
// one, they take entries 0 and 1. The count is reset without stopping anything, so sounds still
// running must be stopped by Deactivate first or their handles are overwritten.
DS_LOCAL_SCRIPT(Activate) {
  f.Self(dsv_world_sounds) = CValue(0);
  const int32_t n = Num(f.Self(dsv_next_dest_options).Get(), 0).Int();
  for (int32_t i = 0; i < n; ++i) {
    if (!IsText(f.Self(dsv_next_dest_option_type)[i].Get(), "building")) continue;
    const CValue k = f.Self(dsv_next_dest_option_id)[i].Get();
    const CValue sound = f.Of(Dest_List(f), dn_option_world_sound)[k.Int()].Get();
    if (!IsNumber(sound) || sound == CValue(-1)) continue;
    const int32_t at = f.Self(dsv_world_sounds).Int();
    // The handle and the position share one index, and the count goes up after both are written,
    // so every counted entry is complete.
    f.Self(dsv_world_sound)[at] = Call(f, dsc_scr_sound_play_on_ambient, {sound, CValue(true)});
    f.Self(dsv_world_sound_x)[at] = f.Self(dsv_next_dest_option_x)[i].Get();
    f.Self(dsv_world_sounds) = CValue(at + 1);
  }
}

// Old handles stay in the array but fall outside the count, so a second call stops nothing.
DS_LOCAL_SCRIPT(Deactivate) {
  const int32_t n = Num(f.Self(dsv_world_sounds).Get(), 0).Int();
  for (int32_t i = 0; i < n; ++i) f.Call(dsf_audio_stop_sound, {f.Self(dsv_world_sound)[i].Get()});
  f.Self(dsv_world_sounds) = CValue(0);
}

bool Mountain(const CScriptFrame& f) { return IsText(Field(f, RC(f), dsv_road_env), "mountain"); }
double X0(const CScriptFrame& f) { return 240 - R(Field(f, RC(f), dsv_dest_pos)); }

int32_t RandomCount(const CScriptFrame& f, double length, double spacing) {
  const double n = Round(length / spacing);
  return int32_t(Round(n * 0.25)) + Irandom(f, Round(n * 0.75)).Int();
}

void Plain(const CScriptFrame& f, const char* object, double x) {
  const CValue inst = Make(f, object, x, 0, -1);
  if (Live(f, inst)) f.Of(inst, dsv_draw_x) = CValue(x);
}

}  // namespace dest_ambience

QXL_SCRIPT(scr_dest_activate_world_sounds) {
  dest_scene::AsEach(f, dest_scene::RC(f), &dest_ambience::Activate);
}
QXL_SCRIPT(scr_dest_deactivate_world_sounds) {
  dest_scene::AsEach(f, dest_scene::RC(f), &dest_ambience::Deactivate);
}

QXL_SCRIPT(scr_dest_add_street_lights) {
  using namespace dest_ambience;
  if (Mountain(f)) return;
  const double length = R(f.Arg(0)), x0 = X0(f);
  // A length of 1024 gives four street lights 256 apart and two traffic lights 512 apart, so each
  // traffic light shares its position with every second street light.
  const int32_t lights = int32_t(Round(length / 256)), traffic = int32_t(Round(length / 512));
  for (int32_t i = 0; i < lights; ++i) Plain(f, "obj_street_light", x0 + 256.0 * i);
  for (int32_t i = 0; i < traffic; ++i) Plain(f, "obj_traffic_light", x0 + 512.0 * i);
}

QXL_SCRIPT(scr_dest_add_birds) {
  using namespace dest_ambience;
  if (Mountain(f)) return;
  const double length = R(f.Arg(0));
  const int32_t n = RandomCount(f, length, 300);
  for (int32_t i = 0; i < n; ++i) Plain(f, "obj_bird", Irandom(f, length).Real());
}

// Needs a road that is not in the mountains, daylight and a won chance roll. The roll comes last,
// so it is not made when the first two already rule butterflies out.
QXL_SCRIPT(scr_dest_add_butterflies) {
  using namespace dest_ambience;
  if (Mountain(f) || Night(f) || !Chance(f, 20)) return;
  const double length = R(f.Arg(0));
  const int32_t n = RandomCount(f, length, 20);
  for (int32_t i = 0; i < n; ++i) {
    const double x = Irandom(f, length).Real();
    const CValue sprite = f.Call(dsf_choose, {CValue(kSprButterflyA), CValue(kSprButterflyB)});
    // Lifts each butterfly by 16 to 32, as the offset runs from -16 down to -32.
    const CValue yExtra(-16 - Irandom(f, 16).Real());
    const CValue o =
        Call(f, dsc_scr_create_road_temp_object, {sprite, CValue(x), yExtra, CValue(false), CValue(true)});
    if (!Live(f, o)) continue;
    f.Of(o, dsv_save_me) = CValue(false);
    // A random starting frame and one of four animation speeds keep the butterflies from moving in
    // step.
    f.Of(o, dsv_ii) = Irandom(f, R(f.Of(o, dsv_iis).Get()) - 1);
    f.Of(o, dsv_is) = f.Call(dsf_choose, {CValue(0.15), CValue(0.2), CValue(0.1), CValue(0.25)});
  }
}

// Unlike the butterflies, critters also appear at night. A length of 2000 at spacing 500 gives one
// to four of them.
QXL_SCRIPT(scr_dest_add_forest_critters) {
  using namespace dest_ambience;
  if (Mountain(f) || !Chance(f, 20)) return;
  const double length = R(f.Arg(0));
  const int32_t n = RandomCount(f, length, 500);
  for (int32_t i = 0; i < n; ++i) {
    const double x = Irandom(f, length).Real();
    const CValue o = Call(f, dsc_scr_create_road_temp_object,
                          {CValue(kSprCritter), CValue(x), CValue(0), CValue(false), CValue(true)});
    if (!Live(f, o)) continue;
    // One value drives both the mirroring and the speed, so a critter moves the way it faces: -1
    // flips the sprite and gives a speed of -4.
    const double facing = R(f.Call(dsf_choose, {CValue(1), CValue(-1)}));
    stats_kit::SetBuiltin(f, o, "image_xscale", CValue(facing));
    f.Of(o, dsv_save_me) = CValue(false);
    f.Of(o, dsv_move_speed) = CValue(4 * facing);
  }
}

QXL_GLOBAL_SCRIPT(scr_dest_activate_world_sounds) {
  DS_BIND(scr_dest_activate_world_sounds);
  DS_BIND(scr_dest_deactivate_world_sounds);
}
QXL_GLOBAL_SCRIPT(scr_dest_add_street_lights) {
  DS_BIND(scr_dest_add_street_lights);
  DS_BIND(scr_dest_add_birds);
  DS_BIND(scr_dest_add_butterflies);
  DS_BIND(scr_dest_add_forest_critters);
}
