// Fuzz target of the controller-mapping database parser: the input is a
// database text; every mapping it adds is looked up, written back and
// applied to a small device, and the list is freed. It must never read
// outside the text or the device's raw arrays and never leak.
// Built with -DGAMEPADMAP_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus of database texts to a folder.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/run/GamepadMapping.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef GAMEPADMAP_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  const std::vector<std::string> seeds = {
      "# Windows\r\n03000000300f00000a01000000000000,Pad,a:b2,leftx:a0,platform:Windows,\r\n",
      "abc,Half,+leftx:+a3,-leftx:-a3~,dpup:h0.1,dpleft:h0.8,misc6:b40\nabc,Other,platform:linux,b:b1\n",
      "g,n,a:z3,b:b-1,x:h99999999999.2,lefty:a\n#comment\n,,\n"};
  return FuzzSeeds_Main(argc, argv, seeds);
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CConsoleCapture quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);  // no terminator past the input
  GamepadMapping_ParseList(text.data(), text.size());
  const float axes[3] = {-1.0f, 0.25f, 1.0f};
  const float buttons[4] = {1.0f, 0.0f, 1.0f, 0.0f};
  const int32_t hats[1] = {5};
  std::vector<float> outAxes, outButtons;
  for (GamepadMapping* m = GamepadMapping_ListHead(); m; m = m->next) {
    (void)GamepadMapping_ToString(m);
    GamepadMapping_ApplyLayout(m, axes, 3, buttons, 4, hats, 1, &outAxes, &outButtons);
  }
  const uint8_t guid[16] = {0x03, 0, 0, 0, 0x30, 0x0f, 0, 0, 0x0a, 0x01, 0, 0, 0, 0, 0, 0};
  (void)GamepadMapping_FindByGUID(guid);
  GamepadMapping_ClearList();
  return 0;
}

#endif
