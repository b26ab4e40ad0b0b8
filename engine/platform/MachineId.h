// The machine's identifier: the text of /etc/machine-id (or the D-Bus copy
// of it), trimmed. Invariant: one process sees one identifier until a test
// replaces it; "" means the machine has none that can be read.
#pragma once

#include <string>

std::string Platform_MachineId();
// Tests: the identifier to answer with instead of the machine's (null: the
// machine's again).
void Platform_SetMachineIdForTests(const char* id);
