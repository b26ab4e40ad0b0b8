// Gain ramps over the library's injected clock. The active list holds each
// running ramp once: Set always takes the ramp off before it may put it
// back, and a ramp that reaches its target leaves at the next step.
#include "engine/audio/AudioGainRamp.h"

#include <algorithm>

#include "engine/audio/ZqrALState.h"

namespace {

int64_t GainRampNow() { return ZqrAL_State().clock.Now(); }

}  // namespace

void AudioGainRamp_Cancel(AudioGainRamp* ramp) { ZqrAL_State().activeRamps.remove(ramp); }

void AudioGainRamp_Set(AudioGainRamp* ramp, float target, double milliseconds) {
  AudioGainRamp_Cancel(ramp);
  const int64_t now = GainRampNow();
  ramp->target = target;
  if (milliseconds > 0.0) {
    // A script's length in nanoseconds, kept inside what the clock can add.
    const double ns = std::min(milliseconds * 1000000.0, 4.0e18);
    ramp->start = ramp->current;
    ramp->delta = target - ramp->start;
    ramp->startTime = now;
    ramp->endTime = now + int64_t(ns);
    ramp->inverseDuration = float(1.0 / ns);
    ZqrAL_State().activeRamps.push_front(ramp);
  } else {
    ramp->current = target;
    ramp->endTime = now;
  }
}

bool AudioGainRamp_Step(AudioGainRamp* ramp) {
  const int64_t now = GainRampNow();
  if (now >= ramp->endTime) {
    ramp->current = ramp->target;
    return false;
  }
  const float t = std::clamp(float(now - ramp->startTime) * ramp->inverseDuration, 0.0f, 1.0f);
  ramp->current = ramp->start + t * ramp->delta;
  return true;
}

void AudioGainRamp_StepAll() {
  std::list<AudioGainRamp*>& ramps = ZqrAL_State().activeRamps;
  for (auto it = ramps.begin(); it != ramps.end();) {
    if (AudioGainRamp_Step(*it))
      ++it;
    else
      it = ramps.erase(it);
  }
}
