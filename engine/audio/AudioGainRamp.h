// A gain that can move linearly to a target: the gain of voices, assets and
// audio groups. Only the record lives here for now; the running ramps and
// their stepping come with the voices. A new ramp rests at its value.
#pragma once

#include <cstdint>

struct AudioGainRamp {
  float current = 1.0f;
  float start = 1.0f;
  float target = 1.0f;
  float delta = 0.0f;
  int64_t startTime = 0;
  int64_t endTime = 0;
  float inverseDuration = 0.0f;
};

// Puts the ramp at rest on the value.
inline void AudioGainRamp_Rest(AudioGainRamp& ramp, float value) {
  ramp = AudioGainRamp();
  ramp.current = ramp.start = ramp.target = value;
}
