// A gain that can move linearly to a target: the gain of voices, assets and
// audio groups. A running ramp is on the library's list of active ramps
// exactly once; a ramp at rest is on it never. Times come from the library's
// injected clock in nanoseconds.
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

// Puts the ramp at rest on the value (the caller keeps it off the list).
inline void AudioGainRamp_Rest(AudioGainRamp& ramp, float value) {
  ramp = AudioGainRamp();
  ramp.current = ramp.start = ramp.target = value;
}

// Moves toward `target` over `milliseconds`; 0, negative or NaN sets it at
// once.
void AudioGainRamp_Set(AudioGainRamp* ramp, float target, double milliseconds);
// Advances to the clock's now; false once the target is reached.
bool AudioGainRamp_Step(AudioGainRamp* ramp);
// Takes the ramp off the active list (before its owner goes).
void AudioGainRamp_Cancel(AudioGainRamp* ramp);
// Steps every active ramp once and drops those that reached their target.
void AudioGainRamp_StepAll();
