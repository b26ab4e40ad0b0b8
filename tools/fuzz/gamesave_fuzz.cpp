// Fuzz target of saved games as GameSave_Apply reads them, over the empty
// sections (no later area is linked): any bytes are a saved game queued with
// game_load_buffer. Reading must stay inside the bytes, a failed load must
// leave the game state as it was, and the buffer is the script's again
// afterwards.
// Built with -DGAMESAVE_FUZZ_WRITE_SEEDS it is instead a program that writes
// a seed corpus (an empty game's save) to a folder.
// Build and run: scripts/fuzz.sh gamesave [seconds]
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/GameSave.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef GAMESAVE_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  const int32_t index = Buffer_Create(64, BUFFER_GROW, 1);
  Game_SaveToBuffer(index);
  IBuffer* buffer = Buffer_Get(index);
  const std::vector<std::string> seeds = {
      std::string(reinterpret_cast<const char*>(buffer->data), static_cast<std::size_t>(buffer->position))};
  return FuzzSeeds_Main(argc, argv, seeds);
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const uint32_t lastId = GameData_Header.lastInstanceId;
  const int32_t index = Buffer_Create(static_cast<int32_t>(size), BUFFER_GROW, 1);
  IBuffer* buffer = Buffer_Get(index);
  if (size > 0) buffer->WriteBytes(data, 1, static_cast<int32_t>(size));
  bool applied = false;
  if (Game_LoadFromBuffer(index)) {
    try {
      applied = GameSave_Apply();
    } catch (const ZqrQXLException&) {
    }
  }
  if (!applied && GameData_Header.lastInstanceId != lastId) std::abort();
  GameData_Header.lastInstanceId = lastId;
  Buffer_Destroy(index);
  return 0;
}
#endif
