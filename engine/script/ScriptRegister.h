// The script area's start-up registration: the hooks it fills in the value
// area (runtime operations, the error reporter, code execution, built-in
// lookups) and its built-in groups. Idempotent; registers the value area first.
#pragma once

void Script_Register();
