// The one listener of the library, index 0, named "default". Its setters
// only store and mark it changed; the library tick sends position, velocity
// and orientation to the renderer whether or not they changed. The gain
// alone goes to the renderer at once.
#pragma once

#include <cstdint>

class AudioListener {
 public:
  AudioListener();
  void SetPosition(float x, float y, float z);
  void SetVelocity(float x, float y, float z);
  void SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
  void SetGain(float gain);
  float GetGain() const { return gain; }
  // Sends position, velocity and orientation; clears the changed mark.
  void Update();

  float position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  float at[3] = {0, 0, -1};
  float up[3] = {0, 0, 1};
  float gain = 1.0f;
  bool changed = true;
};
