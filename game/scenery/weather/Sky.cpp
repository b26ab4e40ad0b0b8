// The sky (obj_sky): each frame it repaints its own 480 x 270 canvas (the
// sky for the time of day, the rainbow, the big and the small clouds, the
// rain darkening, the lightning, and in the epilogue room its ground); each
// step it follows the clock, ramps the rain layer and the wind with the
// weather, and drifts, recycles and replaces its clouds.
// Invariants: clouds and big_clouds equal their arrays' lengths; at most one
// small and one big cloud go per step; at night no small cloud goes and no
// wrap is counted; the canvas exists before it is drawn into.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/scenery/weather/AtmosKit.h"

namespace sky {

// The colour is in blue, green, red order: 0x2B2221 is red 33, green 34, blue 43. The two blend
// factors add the source in full and keep the canvas by one minus the source's alpha, which suits
// colours already multiplied by their alpha.
constexpr int kNightCol = 0x2B2221, kEpilogueRoom = 9, kBlendOne = 2, kBlendInvSrcAlpha = 6;

// Deleting shifts the later entries down, so callers do this after their loop, not inside it. The
// count is read back from the array to keep the two equal: taking entry 1 from three clouds leaves
// old entry 2 at index 1 and a count of 2.
void Remove(const CScriptFrame& f, const CVariableBinding& list, const CVariableBinding& count, int32_t r) {
  f.Self(list)[r] = CValue();
  f.Call(afn_array_delete, {f.Self(list), CValue(r), CValue(1)});
  f.Self(count) = CValue(f.Self(list).Length());
}

void SmallClouds(const CScriptFrame& f) {
  using namespace atmos;
  // -1 means that no cloud goes. A later candidate overwrites an earlier one, which limits the
  // step to one removal.
  int32_t r = -1;
  for (int32_t i = 0; i < f.Self(at_clouds).Int(); ++i) {
    const CValue cloud = f.Self(at_cloud)[i];
    Method(f, cloud, at_update);
    // A cloud at exactly -480 stays; one at -480.5 is put back at 480, just past the right edge of
    // the canvas.
    if (!(CValue(f.Of(cloud, at_x)) < -480)) continue;
    f.Of(cloud, at_x) = CValue(480);
    // At night the wrap above still happens, but the cloud is neither counted nor considered for
    // removal.
    if (NightNow(f)) continue;
    // The counter is shared by the whole list, so twelve wraps by different clouds fill it as well
    // as twelve by one. It restarts even when a big cloud is already there and none is created.
    ++f.Self(at_small_cloud_loops);
    if (CValue(f.Self(at_small_cloud_loops)) >= CValue(f.Self(at_small_cloud_loops_max))) {
      f.Self(at_small_cloud_loops) = CValue(0);
      if (f.Self(at_big_clouds).Int() == 0) Game_CallByName(f, acall_scr_create_cloud_big, {CValue(480)});
    }
    // Small clouds thin out only while a big one is present, and then on half of their wraps.
    if (f.Self(at_big_clouds).Int() >= 1 && Chance(f, 50)) r = i;
  }
  if (r != -1) Remove(f, at_cloud, at_clouds, r);
}

void BigClouds(const CScriptFrame& f) {
  using namespace atmos;
  int32_t r = -1;
  for (int32_t i = 0; i < f.Self(at_big_clouds).Int(); ++i) {
    const CValue cloud = f.Self(at_big_cloud)[i];
    Method(f, cloud, at_update);
    // A big cloud is as wide as its parts, 480 each, so one of three parts has left only when x is
    // below -1440.
    const CValue w = CValue(f.Of(cloud, at_parts)) * 480;
    if (!(CValue(f.Of(cloud, at_x)) < CValue(0) - w)) continue;
    r = i;
    // Either kind follows with equal odds. The replacement enters at x 480, beyond the right edge,
    // and small clouds are also told whether it is night.
    if (IsText(f.Call(afn_choose, {CValue("big"), CValue("small")}), "small")) {
      Game_CallByName(f, acall_scr_create_clouds_small, {CValue(480), CValue(NightNow(f))});
    } else {
      Game_CallByName(f, acall_scr_create_cloud_big, {CValue(480)});
    }
  }
  // The removal waits for the end of the loop, so the index i keeps matching the clouds while they
  // are updated.
  if (r != -1) Remove(f, at_big_cloud, at_big_clouds, r);
}

// Size, rotation and tint are fixed here, so the alpha is the one thing that makes a layer fade.
void Sprite(const CScriptFrame& f, const CValue& sprite, const CValue& frame, const CValue& x, const CValue& y,
            const CValue& alpha) {
  f.Call(afn_draw_sprite_ext, {sprite, frame, x, y, CValue(1), CValue(1), CValue(0), CValue(atmos::kWhite), alpha});
}

// Draws the bolts still in their "lightning" mode; a stroke that has moved on to fading or
// lingering is skipped, though its object is still alive.
void Lightning(const CScriptFrame& f) {
  using namespace atmos;
  const CValue object = ThunderObj(f);
  if (!Exists(f, object)) return;
  // The road holds a single strength, so strokes alive at the same time are drawn equally bright.
  const CValue strength = CValue(1) * CValue(Read(f, Road(f), at_thunder_strength));
  const int32_t k = f.Call(afn_instance_number, {object}).Int();
  for (int32_t i = 0; i < k; ++i) {
    const CValue t = f.Call(afn_instance_find, {object, CValue(i)});
    if (!IsText(f.Of(t, at_mode).Get(), "lightning")) continue;
    const CValue xs = f.Of(t, at_lightning_x).Get(), ys = f.Of(t, at_lightning_y).Get();
    const int32_t length = f.Of(t, at_lightning_length).Int();
    // Each turn joins point j - 1 to point j. A length of 16 lets j run from 1 to 14, which draws
    // 14 segments through points 0 to 14.
    for (int32_t j = 1; j < length - 1; ++j) {
      f.Call(qxl_Script_scr_draw_line, {xs[j - 1], ys[j - 1], xs[j], ys[j], CValue(kWhite), CValue(1), strength});
    }
  }
}

}  // namespace sky

QXL_EVENT(obj_sky, Create, 0) {
  using namespace atmos;
  const CValue stats = Stats(f), road = Road(f);
  f.Self(at_surf) = f.Call(afn_surface_create, {CValue(480), CValue(270)});
  f.Self(at_transitioning) = CValue(false);
  // Without the stats object both intensities start at 0; Step copies the real values once it
  // exists.
  f.Self(at_dusk_intensity) = Exists(f, stats) ? f.Of(stats, at_dusk_intensity).Get() : CValue(0);
  f.Self(at_night_intensity) = Exists(f, stats) ? f.Of(stats, at_night_intensity).Get() : CValue(0);
  f.Self(at_transition_alpha) = CValue(0);
  f.Self(at_rain_spawning) = CValue(false);
  f.Self(at_rain_sprites) = CValue(3);
  f.Self(at_rain_sprite)[0] = Asset(f, "spr_sky_rain_1");
  f.Self(at_rain_sprite)[1] = Asset(f, "spr_sky_rain_2");
  f.Self(at_rain_sprite)[2] = Asset(f, "spr_sky_rain_3");
  f.Self(at_current_rain_sprite) = CValue(0);
  f.Self(at_rain_alpha) = CValue(0);
  f.Self(at_night_col) = CValue(sky::kNightCol);
  f.Self(at_day_col) = CValue(kWhite);
  f.Self(at_sky_blend) = CValue(kWhite);
  // Read before the clouds are made, because the script that creates them is given this value.
  f.Self(at_night) = Exists(f, road) ? f.Of(road, at_is_night).Get() : CValue(false);
  f.Self(at_dusk) = CValue(false);
  f.Self(at_dawn) = CValue(false);
  f.Self(at_cloud_multiplier) = CValue(1);
  f.Self(at_cloud_sprite_list) = New(f, Global(acall_struct_sprite_list).Get());
  Method(f, f.Self(at_cloud_sprite_list).Get(), at_add_from_tag, {CValue("bg_cloud_small"), CValue(true)});
  f.Self(at_small_cloud_loops) = CValue(0);
  f.Self(at_small_cloud_loops_max) = CValue(12);
  f.Self(at_cloud) = f.Call(afn_array_create, {CValue(0)});
  // Zero matches the empty array just created. The counts must be set before the cloud script
  // below runs, or it would find them missing.
  f.Self(at_clouds) = CValue(0);
  f.Self(at_big_clouds) = CValue(0);
  Game_CallByName(f, acall_scr_create_clouds_small, {CValue(0), f.Self(at_night)});
  f.Self(at_rainbow) = CValue(false);
  f.Self(at_rainbow_sprite) = Asset(f, "spr_sky_rainbow");
  f.Self(at_rainbow_w) = CValue(SpriteW(f, f.Self(at_rainbow_sprite).Get()));
  // The rainbow's middle lies 80 right of the canvas's middle: a sprite 200 wide starts at 220 and
  // ends at 420, centred on 320.
  f.Self(at_rainbow_x) = CValue(240) - CValue(f.Self(at_rainbow_w)) * 0.5 + 80;
  f.Self(at_rainbow_y) = CValue(50);
  f.Self(at_rainbow_alpha) = CValue(0);
}

QXL_EVENT(obj_sky, Step, 0) {
  using namespace atmos;
  const CValue stats = Stats(f), road = Road(f);
  const bool hasStats = Exists(f, stats), hasRoad = Exists(f, road);
  if (hasStats) {
    f.Self(at_dusk_intensity) = f.Of(stats, at_dusk_intensity).Get();
    f.Self(at_night_intensity) = f.Of(stats, at_night_intensity).Get();
  }
  // Without a road these fields keep their last values, including dusk and dawn, although those
  // two come from the stats object.
  if (hasRoad) {
    f.Self(at_night) = f.Of(road, at_is_night).Get();
    f.Self(at_dusk) = Read(f, stats, at_dusk);
    f.Self(at_dawn) = Read(f, stats, at_dawn);
    f.Self(at_rainbow) = f.Of(road, at_rainbow).Get();
    f.Self(at_rainbow_alpha) = f.Of(road, at_rainbow_alpha).Get();
  }
  f.Self(at_transitioning) = CValue(Flag(f.Self(at_dusk).Get()) || Flag(f.Self(at_dawn).Get()));
  // One intensity drives both changes: it is the alpha of whichever overlay frame Draw picks for
  // dusk or dawn.
  f.Self(at_transition_alpha) = f.Self(at_dusk_intensity).Get();
  // By day the tint is the plain day colour. By night it moves from the day colour at intensity 0
  // to the night colour at 1, so at 0.5 red is halfway between 255 and 33, at 144.
  f.Self(at_sky_blend) =
      Flag(f.Self(at_night).Get())
          ? f.Call(afn_merge_color, {f.Self(at_day_col), f.Self(at_night_col), f.Self(at_night_intensity)})
          : f.Self(at_day_col).Get();
  if (hasRoad) {
    // The spawner raises its flag before the weather itself turns to "rain", so the wind is
    // already held up during the build-up.
    const bool raining = IsText(f.Of(road, at_weather).Get(), "rain") || Flag(f.Self(at_rain_spawning).Get());
    // The ramps compare exactly: each stops at the first value past its bound.
    const double alpha = Num(f.Self(at_rain_alpha).Get()), wind = Num(f.Of(road, at_wind_strength).Get());
    if (raining) {
      // While a spawner lives it writes the alpha from its own tween, and a second ramp here would
      // fight it. Without one, the layer needs 67 steps from 0, ending near 1.005.
      if (!Exists(f, SpawnerObj(f)) && alpha < 1) f.Self(at_rain_alpha) = CValue(alpha + 0.015);
      // From still air the wind takes about 40 steps to reach full strength.
      if (wind < 1) f.Of(road, at_wind_strength) = CValue(wind + 0.025);
    } else {
      if (alpha > 0) f.Self(at_rain_alpha) = CValue(alpha - 0.015);
      if (wind > 0) f.Of(road, at_wind_strength) = CValue(wind - 0.025);
    }
  }
  // Small clouds go first, so their test for a big cloud sees the count from before this step's
  // big-cloud removal.
  sky::SmallClouds(f);
  sky::BigClouds(f);
}

QXL_EVENT(obj_sky, Draw, 0) {
  using namespace atmos;
  // The canvas may have been lost since the last frame. Nothing needs restoring in a new one, as
  // the whole picture is painted again below.
  if (!f.Call(afn_surface_exists, {f.Self(at_surf)}).Bool()) {
    f.Self(at_surf) = f.Call(afn_surface_create, {CValue(480), CValue(270)});
  }
  const CValue road = Road(f), stats = Stats(f);
  const bool n = Exists(f, road) && Flag(f.Of(road, at_is_night).Get());
  // Frame 0 of the sky is day and 1 is night; 2 is the base during a transition. At dusk frame 2
  // fades over the base, while at dawn the order turns round and the night frame lies over frame
  // 2.
  int base = n ? 1 : 0, overlay = 2;
  if (Exists(f, stats) && Flag(f.Of(stats, at_dusk_dawn_transition).Get())) base = 2;
  if (Flag(f.Self(at_dawn).Get())) {
    overlay = 1;
    base = 2;
  }
  const CValue sprite = Asset(f, "spr_sky");
  f.Call(afn_gpu_set_blendmode_ext, {CValue(sky::kBlendOne), CValue(sky::kBlendInvSrcAlpha)});
  f.Call(afn_shader_set, {Asset(f, "shd_gui")});
  f.Call(afn_surface_set_target, {f.Self(at_surf)});
  // Cleared to full transparency, so nothing of the last frame remains under the new one.
  f.Call(afn_draw_clear_alpha, {CValue(kWhite), CValue(0)});
  f.Call(afn_draw_sprite, {sprite, CValue(base), CValue(0), CValue(0)});
  if (Flag(f.Self(at_transitioning).Get())) {
    sky::Sprite(f, sprite, CValue(overlay), CValue(0), CValue(0), f.Self(at_transition_alpha));
  }
  if (Flag(f.Self(at_rainbow).Get())) {
    sky::Sprite(f, f.Self(at_rainbow_sprite), CValue(0), f.Self(at_rainbow_x), f.Self(at_rainbow_y),
                f.Self(at_rainbow_alpha));
  }
  // The order sets the depth: big clouds lie behind small ones, and both lie under the rain layer.
  for (int32_t i = 0; i < f.Self(at_big_clouds).Int(); ++i) Method(f, f.Self(at_big_cloud)[i].Get(), at_draw);
  for (int32_t i = 0; i < f.Self(at_clouds).Int(); ++i) Method(f, f.Self(at_cloud)[i].Get(), at_draw);
  // The spawner picks which of the three rain skies is used; the frame then gives its day or night
  // form. Lightning is drawn afterwards, so the rain does not dim it.
  const CValue rain = f.Self(at_rain_sprite)[f.Self(at_current_rain_sprite).Int()];
  sky::Sprite(f, rain, CValue(n ? 1 : 0), CValue(0), CValue(0), f.Self(at_rain_alpha));
  sky::Lightning(f);
  if (Room_CurrentIndex() == sky::kEpilogueRoom) {
    f.Call(afn_draw_sprite, {Asset(f, "spr_sky_epilogue"), CValue(0), CValue(0), CValue(130)});
  }
  // Target, shader and blend mode are shared drawing state and must all be put back, or whatever
  // draws next would inherit them.
  f.Call(afn_surface_reset_target);
  f.Call(afn_shader_reset);
  f.Call(afn_gpu_set_blendmode, {CValue(0)});
}

// A surface is not freed with the instance that holds its handle, so the canvas is released by
// hand.
QXL_EVENT(obj_sky, CleanUp, 0) { f.Call(afn_surface_free, {f.Self(at_surf)}); }
