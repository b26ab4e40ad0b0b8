// A standard controller's reading in the raw layout (button bits, triggers
// as a byte over 255, sticks scaled with y turned to grow upwards) and the
// product GUID form. No device is needed: the backends share these.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform/PlatformGamepad.h"

namespace platform_gamepad_test {

TEST(PlatformGamepad, EachSystemButtonLandsOnItsRawBit) {
  // System order: a, b, x, y, back, guide, start, left stick, right stick,
  // left shoulder, right shoulder, up, down, left, right.
  const int expectedBit[15] = {12, 13, 14, 15, 5, -1, 4, 6, 7, 8, 9, 0, 1, 2, 3};
  for (int button = 0; button < 15; ++button) {
    PlatformControllerReading r{};
    r.buttons[button] = true;
    float buttons[16], axes[4];
    PlatformPad_StandardLayout(r, buttons, axes);
    for (int bit = 0; bit < 16; ++bit)
      EXPECT_EQ(buttons[bit], bit == expectedBit[button] ? 1.0f : 0.0f) << "button " << button << " bit " << bit;
  }
}

TEST(PlatformGamepad, TriggersAndSticksTakeTheirRanges) {
  struct Case {
    int16_t value;
    float trigger, stick, stickUp;
  };
  const Case cases[] = {
      {0, 0.0f, 1.0f / 65535.0f, 1.0f / 65535.0f},
      {32767, 1.0f, 1.0f, -0.9999695f},
      {-32768, 0.0f, -1.0f, 1.0f},  // a trigger never reads below 0; -(-32768) stays at 32767
      {16384, 127.0f / 255.0f, 0.5000229f, -0.4999924f},
  };
  for (const Case& c : cases) {
    PlatformControllerReading r{};
    for (int16_t& a : r.axes) a = c.value;
    float buttons[16], axes[4];
    PlatformPad_StandardLayout(r, buttons, axes);
    EXPECT_FLOAT_EQ(buttons[10], c.trigger) << c.value;
    EXPECT_FLOAT_EQ(buttons[11], c.trigger) << c.value;
    EXPECT_NEAR(axes[0], c.stick, 1e-6) << c.value;
    EXPECT_NEAR(axes[2], c.stick, 1e-6) << c.value;
    EXPECT_NEAR(axes[1], c.stickUp, 1e-6) << c.value;
    EXPECT_NEAR(axes[3], c.stickUp, 1e-6) << c.value;
  }
}

TEST(PlatformGamepad, TheGuidHoldsOnlyTheBusVendorAndProduct) {
  uint8_t guid[16];
  std::memset(guid, 0xAA, sizeof guid);
  PlatformPad_GuidOf(0x0F30, 0x010A, guid);
  const uint8_t expected[16] = {3, 0, 0, 0, 0x30, 0x0F, 0, 0, 0x0A, 0x01, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(guid, expected, 16), 0);
}

}  // namespace platform_gamepad_test
