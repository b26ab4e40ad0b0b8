// The runner-interface table handed to native libraries (the layout is the
// library writers' header, ZqrRunnerInterface.h). The script area fills the
// entries it owns; each later area adds a filler for its own entries when it
// registers. Invariant: a filled table holds no null entry: an entry whose
// area is not built answers failure (-1, false or null).
#pragma once

#include <cstdint>

#include "engine/script/extensions/ZqrRunnerInterface.h"

constexpr int32_t RUNNER_INTERFACE_ENTRIES = 100;

using RunnerInterfaceFiller = void (*)(ZqrRunnerInterface* table);
// Adds a filler (once; at most 8); fillers run in the order added.
void RunnerInterface_AddFiller(RunnerInterfaceFiller filler);
// Points entry 54's record at the current packages (libraries keep its
// address for the run, so it follows every change of the package list).
void RunnerInterface_UpdatePackageList();
// Fills every entry.
void RunnerInterface_Fill(ZqrRunnerInterface* table);
