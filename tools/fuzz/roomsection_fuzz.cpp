// Fuzz target of the rooms section of saved games as a load stages it: the
// first input byte picks the buffer's alignment, the rest is the buffer the
// section is read from. Staging must never read outside the buffer, never
// allocate more than the buffer could describe, never touch the running
// rooms, and a staged section must drop cleanly.
// Built with -DROOMSECTION_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus of well-formed sections to a folder.
// Build and run: scripts/fuzz.sh roomsection [seconds]
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/platform/Console.h"
#include "engine/room/LayerScripts.h"
#include "engine/room/Room.h"
#include "engine/room/RoomSwitch.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "tools/fuzz/FuzzSeeds.h"

namespace {

// Sections written by the rooms themselves: none running, and a kept room
// beside a current one with a layer, a background and two instances.
std::vector<std::vector<uint8_t>> RoomSectionSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t shape = 0; shape < 2; ++shape) {
    Room_SetInstanceIdCounter(100000);
    if (shape == 1) {
      for (int32_t slot : {0, 2}) {
        auto* room = new CRoom();
        Room_SetRunning(slot, room);
        room->views[0].xview = 10.75f;
        RoomLayer* layer = Layer_Create(room, 10, "ground");
        LayerElement* back = LayerElement_New(ELEMENT_BACKGROUND);
        back->background = new BackgroundData();
        Layer_AddElement(room, layer, back, false);
        Room_CreateLayerInstance(room, 1, 2, layer, -1);
        CInstance* off = Room_CreateLayerInstance(room, 3, 4, layer, -1);
        room->UnlinkInstance(off);
        off->m_instanceFlags |= INSTANCE_DEACTIVATED;
        RoomList_Append(&room->deactivated, off);
      }
    }
    Buffer_Standard buffer(0, BUFFER_GROW, 1);
    Room_WriteSaveSection(&buffer);
    std::vector<uint8_t> bytes(buffer.data, buffer.data + buffer.usedSize);
    bytes.insert(bytes.begin(), uint8_t(0));
    seeds.push_back(std::move(bytes));
    Room_FreeRunning();
    InstanceIdMap_Clear();
  }
  return seeds;
}

}  // namespace

#ifdef ROOMSECTION_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  CConsoleCapture quiet;
  GC_SetEnabled(false);
  return FuzzSeeds_Main(argc, argv, RoomSectionSeeds());
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  CConsoleCapture quiet;
  GC_SetEnabled(false);  // staged instances are then freed at once
  const int32_t alignment = 1 << (data[0] & 3);
  std::vector<uint8_t> bytes(data + 1, data + size);
  Buffer_Standard buffer(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()), BUFFER_FIXED, alignment, false);
  if (void* staged = Room_StageSaveSection(&buffer)) Room_DiscardSaveSection(staged);
  if (Room_RunningCount() != 0 || InstanceIdMap_Count() != 0) __builtin_trap();  // staging touched the game
  Room_StopLayers(nullptr);
  return 0;
}

#endif
