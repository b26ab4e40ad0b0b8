// Audio inputs: the list of input device names scripts index, and the open
// inputs by handle. An input is active while it is in the map; every input
// in the map is capturing (a start that fails leaves no entry, and a stop
// removes it). Handles are reused oldest-freed first, then counted up.
#pragma once

#include <cstdint>
#include <string>

struct ALCdevice_capture;

struct AudioInputDevice {
  // Opens the capture device of that name at 16 kHz mono 16-bit with a
  // 32,000-sample buffer; logs when it does not open (device stays null).
  explicit AudioInputDevice(const std::string& deviceName);
  ~AudioInputDevice();
  AudioInputDevice(const AudioInputDevice&) = delete;
  AudioInputDevice& operator=(const AudioInputDevice&) = delete;

  std::string name;
  ALCdevice_capture* device = nullptr;
  bool capturing = false;
};

bool AudioInput_StartCapture(AudioInputDevice* input);
bool AudioInput_StopCapture(AudioInputDevice* input);

// Re-reads the renderer's capture-device names; keeps the list (and so its
// indices) when the same names come back in another order. Returns the
// number of names.
int32_t Audio_RefreshInputDevices();

int32_t AudioInputMap_NewHandle();
void AudioInputMap_Erase(int32_t handle);
// Stops every capturing input's capture and empties the map.
void AudioInput_CloseAll();
// One capture pass of every open input whose endpoint is pumped.
void AudioInput_PumpAll();

int32_t ZqrAL_InputGetCount(int32_t* count);
int32_t ZqrAL_InputGetName(int32_t index, std::string* name);
int32_t ZqrAL_InputStart(int32_t index, int32_t* handle);
int32_t ZqrAL_InputStop(int32_t handle);
int32_t ZqrAL_InputGetActiveCount(int32_t* count);
int32_t ZqrAL_InputGetAvailable(int32_t handle, int32_t* bytes);
int32_t ZqrAL_InputRead(int32_t handle, void* destination, int32_t bytes);
