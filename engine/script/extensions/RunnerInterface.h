// The table of runner functions a native library receives when it is
// initialised: 100 pointer-sized entries, entry k at byte 8 k. Libraries are
// built against this order, so it never changes.
// Invariant: a filled table holds no null entry.
#pragma once

#include <cstdint>

constexpr int32_t RUNNER_INTERFACE_ENTRIES = 100;

struct ZqrRunnerInterface {
  void* entries[RUNNER_INTERFACE_ENTRIES];
};
static_assert(sizeof(ZqrRunnerInterface) == 800, "libraries read the table at fixed offsets");

// Fills every entry; an entry whose service is not built answers failure.
void RunnerInterface_Fill(ZqrRunnerInterface* table);
