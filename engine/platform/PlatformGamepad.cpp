// The standard raw layout of a controller reading and the product GUID
// form, shared by every backend. Pure arithmetic: nothing here touches a
// device.
#include "engine/platform/PlatformGamepad.h"

#include <algorithm>
#include <cstring>

CPlatformGamepads::~CPlatformGamepads() = default;

namespace {

// Raw bit n takes reading button kStandardButtonOfBit[n]; -1: a trigger.
constexpr int kStandardButtonOfBit[16] = {11, 12, 13, 14, 6, 4, 7, 8, 9, 10, -1, -1, 0, 1, 2, 3};

float PadStickValue(int32_t v) { return ((float(v) + 32768.0f) / 65535.0f - 0.5f) * 2.0f; }

// A trigger of 0..32767 as the byte a standard controller reports, over 255.
float PadTriggerValue(int16_t v) {
  const int32_t byte = std::clamp(int32_t(v), 0, 32767) * 255 / 32767;
  return float(byte) / 255.0f;
}

}  // namespace

void PlatformPad_StandardLayout(const PlatformControllerReading& r, float buttons[16], float axes[4]) {
  for (int bit = 0; bit < 16; ++bit) {
    const int source = kStandardButtonOfBit[bit];
    buttons[bit] = source >= 0 && r.buttons[source] ? 1.0f : 0.0f;
  }
  buttons[10] = PadTriggerValue(r.axes[4]);
  buttons[11] = PadTriggerValue(r.axes[5]);
  // Standard y axes grow upwards; the system's grow downwards.
  auto up = [](int16_t v) { return std::min(-int32_t(v), 32767); };
  axes[0] = PadStickValue(r.axes[0]);
  axes[1] = PadStickValue(up(r.axes[1]));
  axes[2] = PadStickValue(r.axes[2]);
  axes[3] = PadStickValue(up(r.axes[3]));
}

void PlatformPad_GuidOf(uint16_t vendor, uint16_t product, uint8_t guid[16]) {
  std::memset(guid, 0, 16);
  guid[0] = 3;
  guid[4] = uint8_t(vendor & 0xFF);
  guid[5] = uint8_t(vendor >> 8);
  guid[8] = uint8_t(product & 0xFF);
  guid[9] = uint8_t(product >> 8);
}
