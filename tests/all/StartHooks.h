// The hook entries as Engine_Register left them, taken by main before any
// test could install a fake or clear an entry: the audit judges the real
// registration, not what earlier tests of this binary did to the tables.
#pragma once

#include <vector>

#include "engine/all/HookAudit.h"

std::vector<HookEntry>& StartHookEntries();
