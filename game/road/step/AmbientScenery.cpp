// The world moved by the frame's road speed and the animations the road
// controller draws: water glitter and waves, the water chunks' ring, the
// background strips (held while the day-change vignette shows), and the
// animated pictures of the place ahead and the one behind.
// Invariant: a chunk wraps only once it is past -480 or 960 (a chunk at
// exactly -480 stays); with the world at rest only frames advance.
#include "engine/script/CompiledScript.h"
#include "game/road/step/AmbientSteps.h"

namespace road_ambient {

using namespace road_draw;

namespace {

// PlaceAhead compares and swaps these sprites when an option's animation reaches its end:
// kRaceLight becomes kRaceLightDone, kCafeDay becomes kCafeDayNext.
constexpr double kRaceLight = 3581, kRaceLightDone = 3582, kCafeNight = 1671, kCafeDay = 1507, kCafeDayNext = 1506;

// A script of another part by its global name, with `instance` as self.
void RunAs(const CScriptFrame& f, const CVariableBinding& name, const CValue& instance) {
  CValue callee = ::Global(name).Get();
  CInstance* self = Instance_Find(int32_t(Num(instance, -1)));
  // An unset script name or an instance that no longer exists skips the call, and the Step goes
  // on.
  if (callee.Obj() == nullptr || self == nullptr) return;
  CValue result;
  Method_Call(self, Script_Instance(f.self), &result.v, 0, &callee.v, nullptr);
}

// frame += step, back to 0 at the count or above.
double Advance(double frame, double step, double count) {
  frame += step;
  // The overshoot is dropped, not carried over: with a count of 3, 2.95 + 0.1 restarts at 0, not
  // at 0.05.
  return Ge(frame, count) ? 0 : frame;
}

void WaterLayers(const CScriptFrame& f) {
  const double speed = N(f, rd_road_part_speed);
  const int32_t layers = int32_t(N(f, rd_water_layers)), chunks = int32_t(N(f, rd_wl_chunks));
  for (int32_t i = 0; i < layers; ++i) {
    f.Self(rd_water_ii)[i] = CValue(Advance(AtNum(f, rd_water_ii, i), N(f, rd_water_is), AtNum(f, rd_water_iis, i)));
    // One shift serves the layer's chunks and its two edges, so whatever moves in a layer moves
    // together: speed -10 at a layer speed of 0.5 gives -5.
    const double shift = speed * AtNum(f, rd_bg_layer_speed, int32_t(AtNum(f, rd_water_layer, i)));
    for (int32_t j = 0; j < chunks; ++j) {
      f.Self(rd_wl_chunk_x)[i][j] = CValue(Num(f.Self(rd_wl_chunk_x)[i][j].Get()) + shift);
    }
    if (Flag(At(f, rd_water_left_move, i))) f.Self(rd_water_left)[i] = CValue(AtNum(f, rd_water_left, i) + shift);
    if (Flag(At(f, rd_water_right_move, i))) f.Self(rd_water_right)[i] = CValue(AtNum(f, rd_water_right, i) + shift);
  }
  // Wrapping waits until the chunks have moved; inside the loop above, a neighbour could still be
  // one shift behind and leave a gap or overlap.
  for (int32_t i = 0; i < layers; ++i) {
    auto x = [&](int32_t j) { return Num(f.Self(rd_wl_chunk_x)[i][j].Get()); };
    for (int32_t j = 0; j < chunks; ++j) {
      const int32_t before = j == 0 ? chunks - 1 : j - 1, after = j + 1 == chunks ? 0 : j + 1;
      // With two chunks at -485 and -5, the first lands at -5 + 480 = 475, flush behind its
      // neighbour. x() reads the field anew, so the next test sees 475 and leaves it there.
      if (x(j) < -480) f.Self(rd_wl_chunk_x)[i][j] = CValue(x(before) + 480);
      if (x(j) + 480 > 960) f.Self(rd_wl_chunk_x)[i][j] = CValue(x(after) - 480);
    }
  }
}

// spd is passed by reference because a kRaceLight option lowers it to 0.05 for itself, the options
// after it and the caller's later loop; options earlier in the list have already used 0.1.
void PlaceAhead(const CScriptFrame& f, double& spd) {
  for (int32_t k = 0; k < int32_t(N(f, rd_next_dest_bg_sprites)); ++k) {
    f.Self(rd_next_dest_bg_sprite_ii)[k] =
        CValue(Advance(AtNum(f, rd_next_dest_bg_sprite_ii, k), 0.1, AtNum(f, rd_next_dest_bg_sprite_iis, k)));
  }
  for (int32_t i = 0; i < int32_t(N(f, rd_next_dest_options)); ++i) {
    if (AtNum(f, rd_next_dest_option_sprite, i, -1) == kRaceLight) spd = 0.05;
    if (!IsText(At(f, rd_next_dest_option_type, i), "building")) continue;
    const double ii = AtNum(f, rd_next_dest_option_ii, i) + spd;
    f.Self(rd_next_dest_option_ii)[i] = CValue(ii);
    // Everything below runs only on the frame the animation ends, so a picture is never swapped
    // midway. Later writes win over earlier ones.
    if (!Ge(ii, AtNum(f, rd_next_dest_option_iis, i))) continue;
    f.Self(rd_next_dest_option_ii)[i] = CValue(0);
    auto sprite = [&] { return AtNum(f, rd_next_dest_option_sprite, i, -1); };
    if (sprite() == kCafeDay) f.Self(rd_next_dest_option_sprite)[i] = CValue(kCafeDayNext);
    if (sprite() == kRaceLight) {
      for (int32_t r = 0, n = Count(f, "obj_race_controller"); r < n; ++r) {
        RunAs(f, rdc_scr_race_take_off, Find(f, "obj_race_controller", r));
      }
      f.Self(rd_next_dest_option_sprite)[i] = CValue(kRaceLightDone);
    }
    const CValue kind = At(f, rd_next_dest_option, i);
    const int32_t id = int32_t(Num(Run(f, rdc_scr_destination_option_get_id, {kind}), -1));
    const CValue counts = SoftRead(f, "obj_destination_list", rd_option_sprites);
    // Only a kind with more than one picture is picked anew; an id outside the list keeps the
    // sprite set so far.
    if (id >= 0 && id < counts.Length() && Num(counts[id]) > 1) {
      if (Flag(Run(f, rdc_scr_percent_chance, {CValue(60)}))) {
        const CValue pictures = SoftRead(f, "obj_destination_list", rd_option_sprite);
        const CValue list = id < pictures.Length() ? pictures[id] : CValue();
        // A missing or empty picture list gives -1 instead of an index that does not exist.
        f.Self(rd_next_dest_option_sprite)[i] = list.Length() > 0 ? list[0] : CValue(-1);
      } else {
        f.Self(rd_next_dest_option_sprite)[i] = Run(f, rdc_scr_destination_option_get_sprite, {kind});
      }
    }
    // Checked last so that it overrides the picks above. Without the run record, rain alone
    // decides.
    if (IsText(kind, "cafe_town_country") &&
        ((Exists(f, "obj_stats_controller") && Flag(Run(f, rdc_scr_is_night))) || Is(f, rd_weather, "rain"))) {
      f.Self(rd_next_dest_option_sprite)[i] = CValue(kCafeNight);
    }
    // The new picture may have a different number of frames, so the count is read after the last
    // swap.
    f.Self(rd_next_dest_option_iis)[i] = CValue(SpriteN(f, At(f, rd_next_dest_option_sprite, i)));
  }
}

}  // namespace

void SceneryScroll(const road_step::Ctx& c) {
  const CScriptFrame& f = c.f;
  f.Self(rd_water_glitter_ii) =
      CValue(Advance(N(f, rd_water_glitter_ii), N(f, rd_water_glitter_is), N(f, rd_water_glitter_iis)));
  WaterLayers(f);
  if (Exists(f, "obj_bg_strip") && !Exists(f, "obj_vignette")) Run(f, rdc_scr_move_bg_strips);
  double spd = 0.1;
  PlaceAhead(f, spd);
  // Must follow PlaceAhead, which may have lowered spd.
  for (int32_t i = 0; i < int32_t(N(f, rd_last_dest_options)); ++i) {
    f.Self(rd_last_dest_option_ii)[i] =
        CValue(Advance(AtNum(f, rd_last_dest_option_ii, i), spd, AtNum(f, rd_last_dest_option_iis, i)));
  }
}

}  // namespace road_ambient
