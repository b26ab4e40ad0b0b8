// The state summary. A block cut short prints as far as it reaches.
#include "engine/net/rollback/RollbackSummary.h"

#include "engine/net/rollback/RollbackDetached.h"
#include "engine/net/rollback/RollbackInput.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Console.h"
#include "engine/value/Instance.h"

// Prints one saved block as text by reading it once from front to back. A single reader is shared
// by all steps, so the reads must keep the block's order: frame, room, instances, previous inputs,
// random state. Sections print as they are decoded, and the first failed read after the header
// ends the summary.
void RollbackState_PrintSummary(const uint8_t* block, size_t size) {
  RollbackReader r(block, size);
  uint64_t frame = 0;
  int32_t room = 0;
  r.U64(&frame);
  r.S32(&room);
  Platform_ConsolePrintf(PlatformConsole::Output, "** state summary **\n");
  Platform_ConsolePrintf(PlatformConsole::Output, "current frame: %d, current room: %d\n", static_cast<int32_t>(frame),
                         room);
  Platform_ConsolePrintf(PlatformConsole::Output, "size: %d bytes\n\n", static_cast<int32_t>(size));
  RollbackDetachedSet detached;
  if (!RollbackState_ReadDetached(r, &detached.instances)) return;
  Platform_ConsolePrintf(PlatformConsole::Output, "number of instances: %d\n",
                         static_cast<int32_t>(detached.instances.size()));
  for (CInstance* i : detached.instances)
    Platform_ConsolePrintf(PlatformConsole::Output, "- %s, x: %4f, y: %4f\n", Object_GetName(i->m_objectIndex),
                           static_cast<double>(i->m_x), static_cast<double>(i->m_y));
  Platform_ConsolePrintf(PlatformConsole::Output, "\n");
  // As many bytes as the session's previous-inputs block holds now.
  std::vector<uint8_t> inputs(RollbackInput.previous.data.size());
  // The byte count comes from the live session, not the block, so the random state lines up only
  // if the input size still matches the one at saving.
  if (!r.Raw(inputs.data(), inputs.size())) return;
  Platform_ConsolePrintf(PlatformConsole::Output, "\ninput data:\n");
  for (uint8_t b : inputs) Platform_ConsolePrintf(PlatformConsole::Output, "%02x ", b);
  Platform_ConsolePrintf(PlatformConsole::Output, "\n");
  uint32_t words[16];
  int32_t index = 0;
  uint32_t seed = 0;
  // Sixteen words, index and seed take 64 + 4 + 4 = 72 bytes, which is ROLLBACK_RANDOM_BYTES. All
  // three are read before the heading is printed, so a cut random state prints nothing.
  if (!r.Raw(words, sizeof(words)) || !r.S32(&index) || !r.U32(&seed)) return;
  Platform_ConsolePrintf(PlatformConsole::Output, "random state:\n");
  Platform_ConsolePrintf(PlatformConsole::Output, "seed: %d\n", static_cast<int32_t>(seed));
  Platform_ConsolePrintf(PlatformConsole::Output, "index: %d\n", index);
  Platform_ConsolePrintf(PlatformConsole::Output, "state: ");
  // Four is a minimum width: 0x1a prints as 001a, while a larger word prints up to eight digits.
  for (uint32_t w : words) Platform_ConsolePrintf(PlatformConsole::Output, "%04x ", w);
  Platform_ConsolePrintf(PlatformConsole::Output, "\n");
}
