// Audio inputs on top of the renderer's capture devices. Each entry point
// checks its arguments in a fixed order before it touches the map, so a bad
// size is reported before an unknown handle.
#include "engine/audio/AudioInput.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/audio/AudioHost.h"
#include "engine/audio/CaptureDevice.h"
#include "engine/audio/ZqrALState.h"

namespace {

int32_t InputNullOut() { return AudioError_Set(kAudioMissingArgument, "A given parameter was nullptr\n"); }
int32_t InputNotActive() { return AudioError_NotFound("Handle did not map to an active audio input\n"); }

AudioInputDevice* ActiveInput(int32_t handle) {
  const auto& inputs = ZqrAL_State().inputs;
  auto it = inputs.find(handle);
  return it != inputs.end() && it->second->capturing ? it->second : nullptr;
}

}  // namespace

AudioInputDevice::AudioInputDevice(const std::string& deviceName) : name(deviceName) {
  device = ZqrOpenAL_CaptureOpenDevice(name.c_str(), kCaptureRate, 32000);
  if (!device) Audio_Log(kAudioLogError, "Error: Unable to open audio input device '%s'\n", name.c_str());
}

AudioInputDevice::~AudioInputDevice() {
  if (device) ZqrOpenAL_CaptureCloseDevice(device);
}

bool AudioInput_StartCapture(AudioInputDevice* input) {
  if (!input->device) {
    Audio_Log(kAudioLogError, "Error: Unable to capture from audio input device '%s'\n", input->name.c_str());
    return false;
  }
  input->device->CaptureStart();
  input->capturing = true;
  return true;
}

bool AudioInput_StopCapture(AudioInputDevice* input) {
  if (!input->capturing) {
    Audio_Log(kAudioLogError, "Error: Audio input device '%s' is not currently capturing\n", input->name.c_str());
    return false;
  }
  ZqrOpenAL_CaptureCloseDevice(input->device);
  input->device = nullptr;
  input->capturing = false;
  return true;
}

int32_t Audio_RefreshInputDevices() {
  std::vector<std::string>& names = ZqrAL_State().inputDeviceNames;
  const char* table = zqralcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
  if (!table) {
    names.clear();
    return 0;
  }
  std::vector<std::string> fresh;
  for (const char* entry = table; *entry; entry += std::strlen(entry) + 1) fresh.emplace_back(entry);
  std::vector<std::string> sortedOld = names, sortedNew = fresh;
  std::sort(sortedOld.begin(), sortedOld.end());
  std::sort(sortedNew.begin(), sortedNew.end());
  if (sortedOld != sortedNew) names = std::move(fresh);
  return int32_t(names.size());
}

int32_t AudioInputMap_NewHandle() {
  ZqrALState& s = ZqrAL_State();
  int32_t handle = s.nextInputHandle;
  if (!s.freeInputHandles.empty()) {
    handle = s.freeInputHandles.front();
    s.freeInputHandles.pop_front();
  }
  ++s.nextInputHandle;
  return handle;
}

void AudioInputMap_Erase(int32_t handle) {
  ZqrALState& s = ZqrAL_State();
  auto it = s.inputs.find(handle);
  if (it == s.inputs.end()) return;
  delete it->second;
  s.inputs.erase(it);
  s.freeInputHandles.push_back(handle);
}

void AudioInput_CloseAll() {
  ZqrALState& s = ZqrAL_State();
  for (auto& [handle, input] : s.inputs) {
    if (input->capturing) AudioInput_StopCapture(input);
    delete input;
  }
  s.inputs.clear();
}

void AudioInput_PumpAll() {
  for (auto& [handle, input] : ZqrAL_State().inputs) CaptureDevice_Pump(input->device);
}

int32_t ZqrAL_InputGetCount(int32_t* count) {
  if (!count) return InputNullOut();
  *count = Audio_RefreshInputDevices();
  return kAudioOk;
}

int32_t ZqrAL_InputGetName(int32_t index, std::string* name) {
  if (!name) return InputNullOut();
  const int32_t count = Audio_RefreshInputDevices();
  if (index < 0 || index >= count) {
    return AudioError_NotFound("Index did not map to an existing audio input device\n");
  }
  *name = ZqrAL_State().inputDeviceNames[size_t(index)];
  return kAudioOk;
}

int32_t ZqrAL_InputStart(int32_t index, int32_t* handle) {
  if (!handle) return InputNullOut();
  const int32_t count = Audio_RefreshInputDevices();
  if (index < 0 || index >= count) {
    return AudioError_NotFound("Index does not map to an existing audio input device\n");
  }
  ZqrALState& s = ZqrAL_State();
  const std::string& name = s.inputDeviceNames[size_t(index)];
  int32_t found = -1;
  for (const auto& [h, input] : s.inputs) {
    if (input->name == name) found = h;
  }
  if (found < 0) {
    found = AudioInputMap_NewHandle();
    AudioInputDevice* input = new AudioInputDevice(name);
    s.inputs[found] = input;
    if (!input->device) {
      AudioInputMap_Erase(found);
      return AudioError_Set(kAudioFailed, "Failed to open audio input device\n");
    }
  }
  AudioInputDevice* input = s.inputs[found];
  if (input->capturing) return AudioError_Set(kAudioInvalidOperation, "Audio input device is already active\n");
  if (!AudioInput_StartCapture(input)) return AudioError_Set(kAudioFailed, "Failed to start audio input device\n");
  *handle = found;
  return kAudioOk;
}

int32_t ZqrAL_InputStop(int32_t handle) {
  AudioInputDevice* input = ActiveInput(handle);
  if (!input) return InputNotActive();
  if (!AudioInput_StopCapture(input)) return AudioError_Set(kAudioFailed, "Failed to close audio input device\n");
  AudioInputMap_Erase(handle);
  return kAudioOk;
}

int32_t ZqrAL_InputGetActiveCount(int32_t* count) {
  if (!count) return InputNullOut();
  *count = int32_t(ZqrAL_State().inputs.size());
  return kAudioOk;
}

int32_t ZqrAL_InputGetAvailable(int32_t handle, int32_t* bytes) {
  if (!bytes) return InputNullOut();
  AudioInputDevice* input = ActiveInput(handle);
  if (!input) return InputNotActive();
  int32_t samples = 0;
  zqralcGetIntegerv(input->device, ALC_CAPTURE_SAMPLES, 1, &samples);
  *bytes = samples * 2;
  return kAudioOk;
}

int32_t ZqrAL_InputRead(int32_t handle, void* destination, int32_t bytes) {
  if (!destination) return InputNullOut();
  if (bytes < 0) return AudioError_Set(kAudioInvalidValue, "Requested audio input data size cannot be less than 0\n");
  if (bytes % 2 != 0) {
    return AudioError_Set(kAudioInvalidValue, "Requested audio input data size must be a multiple of 2\n");
  }
  AudioInputDevice* input = ActiveInput(handle);
  if (!input) return InputNotActive();
  ZqrOpenAL_CaptureSamples(input->device, destination, bytes / 2);
  return kAudioOk;
}
