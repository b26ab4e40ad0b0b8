// Game controllers as the system reports them, per slot: slots 0 to 3 take
// controllers the system knows the layout of (16 buttons and 4 axes in the
// standard raw order), slots 4 and up take any other joystick with its own
// counts. Invariants: a slot's arrays always have the sizes of its device;
// a slot freed by a removal takes no new device before the next poll, so the
// layer above sees every removal as its own step; headless there is no
// system backend (scripted input stands in).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kPlatformPadStandardSlots = 4;
constexpr int kPlatformPadMaxSlots = 12;
constexpr int kPlatformPadMaxButtons = 128;
constexpr int kPlatformPadMaxAxes = 40;
constexpr int kPlatformPadMaxHats = 4;

struct PlatformPadSlot {
  bool connected = false;
  bool hasGuid = false;  // pool slots: the device's product GUID
  uint8_t guid[16] = {};
  std::string name;
  std::vector<float> buttons;  // 0..1
  std::vector<float> axes;     // -1..1
  std::vector<int32_t> hats;   // 1 up, 2 right, 4 down, 8 left
};

// One reading of a standard controller in the system's own order.
struct PlatformControllerReading {
  // a, b, x, y, back, guide, start, left stick, right stick, left shoulder,
  // right shoulder, pad up, pad down, pad left, pad right
  bool buttons[15];
  // left x, left y, right x, right y (y positive down), left trigger, right
  // trigger (0..32767)
  int16_t axes[6];
};

// The standard raw layout: buttons by bit (0 pad up, 1 pad down, 2 pad left,
// 3 pad right, 4 start, 5 back, 6 left stick, 7 right stick, 8 left
// shoulder, 9 right shoulder, 10 and 11 the triggers as a byte / 255, 12 a,
// 13 b, 14 x, 15 y); axes left x, left y, right x, right y with y positive
// up, each v as ((v + 32768) / 65535 - 0.5) x 2.
void PlatformPad_StandardLayout(const PlatformControllerReading& reading, float buttons[16], float axes[4]);
// The product GUID of a device: 3 (little-endian), vendor, 0, product, then zeros.
void PlatformPad_GuidOf(uint16_t vendor, uint16_t product, uint8_t guid[16]);

class CPlatformGamepads {
 public:
  virtual ~CPlatformGamepads();
  // False when the system's controller support could not start.
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  // Takes arrivals and removals and reads every open device into its slot
  // (count slots: 4 standard, the rest for other joysticks).
  virtual void Poll(PlatformPadSlot* slots, int count) = 0;
  // Motor levels 0..1 of a standard slot's controller.
  virtual void SetVibration(int slot, float left, float right) = 0;
};

// The desktop backend (SDL2), or null in a build without it.
CPlatformGamepads* PlatformGamepads_Desktop();
