// Three effects of the car's motion: the passengers lean into one pose as the
// scroll speed rises and into the other as it falls, the destination's sounds
// grow louder near their sources, and the front flag flutters with the speed.
// Invariant: a sound is at full gain within world_sound_full_dist and silent
// from world_sound_dist - world_sound_full_dist on; the flag is still at a
// scroll of 2 px a frame or less.
#include "game/road/step/AmbientSteps.h"

namespace road_ambient {

using namespace road_draw;

namespace {

struct Seats {
  const CVariableBinding &count, &pose, &t, &time;
};

void Lean(const CScriptFrame& f, const Seats& s, double acceleration) {
  const int32_t n = int32_t(N(f, s.count));
  if (acceleration != 0) {
    for (int32_t j = 0; j < n; ++j) {
      f.Self(s.pose)[j] = CValue(acceleration > 0 ? 1 : 2);
      f.Self(s.t)[j] = CValue(0);
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    if (AtNum(f, s.pose, j) == 0) continue;
    const double t = AtNum(f, s.t, j) + 1;
    f.Self(s.t)[j] = CValue(t);
    if (Ge(t, AtNum(f, s.time, j))) f.Self(s.pose)[j] = CValue(0);
  }
}

}  // namespace

void LeanSoundsFlag(const road_step::Ctx& c) {
  const CScriptFrame& f = c.f;
  const double acceleration = N(f, rd_acceleration);
  Lean(f, {rd_back_seat_hhs, rd_back_seat_hh_ii, rd_back_seat_hh_move_t, rd_back_seat_hh_move_time}, acceleration);
  Lean(f, {rd_front_seat_hhs, rd_front_seat_hh_ii, rd_front_seat_hh_move_t, rd_front_seat_hh_move_time}, acceleration);
  const double far = N(f, rd_world_sound_dist, 600), full = N(f, rd_world_sound_full_dist, 100);
  for (int32_t k = 0; k < int32_t(N(f, rd_world_sounds)); ++k) {
    const double d = std::fabs(N(f, rd_dest_pos) - AtNum(f, rd_world_sound_x, k));
    double gain = 0;
    if (d < far) gain = far != full ? 1 - d / (far - full) : 1;
    if (d < far && d <= full) gain = 1;
    const CValue sound = At(f, rd_world_sound, k);
    if (IsNumber(sound)) f.Call(rdf_audio_sound_gain, {sound, CValue(std::max(gain, 0.0)), CValue(0)});
  }
  const double rpm = N(f, rd_rpm);
  if (rpm > 2) {
    const double ii = N(f, rd_front_flag_ii) + std::min(rpm, 7.0) / 7 * N(f, rd_front_flag_is_max);
    f.Self(rd_front_flag_ii) = CValue(Ge(ii, N(f, rd_front_flag_iis)) ? 0 : ii);
  } else {
    f.Self(rd_front_flag_ii) = CValue(0);
  }
}

}  // namespace road_ambient
