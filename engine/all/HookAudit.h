// The hook audit: once Engine_Register has run, every entry of every hook
// table is filled, except the few listed here with their owner and reason.
// An entry is a member of a hook table, or a hook pointer declared on its
// own (`extern R (*Name)(...);`), named by itself. The entries are read from
// the headers by tools/checks/hook_tables.sh at
// build time, so a table or an entry added later is audited without anyone
// listing it; an empty entry does nothing in silence, so a missing wire
// would otherwise look like a passing run.
#pragma once

#include <string>
#include <vector>

struct HookEntry {
  const char* table;   // the struct, e.g. "RunHooks" (a hook pointer: its name)
  const char* header;  // where it is declared
  std::string name;    // "RunHooks.startFrame", "AssetHooks.kinds[3].find", "Timing_PumpMessages"
  bool filled;
};

// Every entry of every hook table as it is now, in header order (generated).
std::vector<HookEntry> HookAudit_Entries();

// An entry left empty on purpose. `entry` is a full name, or a prefix ending
// in '*' for a group of entries. `owner` is the area whose registration would
// fill it.
struct HookException {
  const char* entry;
  const char* owner;
  const char* reason;
};
const std::vector<HookException>& HookAudit_Exceptions();
// The exception that covers the entry name, or null.
const HookException* HookAudit_ExceptionFor(const std::string& name);

// The empty entries of `entries` that no exception covers, in order.
std::vector<HookEntry> HookAudit_Missing(const std::vector<HookEntry>& entries);

// The runner's start-up check. In validation builds, after Engine_Register:
// names the first empty entry on the error console and returns false; in
// other builds returns true at once.
bool Engine_CheckHooks();
