// The data area's start-up registration: the data-structure, file and buffer
// groups, the grid kind and the file-access option. Idempotent; registers the
// script area first.
#pragma once

void Data_Register();
// Adds the data area's entries to the runner-interface table (Data_Register does).
void Data_ProvideRunnerInterface();

// The HTTP built-ins close the file group's list; the net area registers
// them through this hook. Without it their names are registered as
// placeholders, so the ids of the group do not depend on what is linked.
struct FileGroupHooks {
  void (*registerHttpBuiltins)();
};
extern FileGroupHooks FileGroup_Hooks;
