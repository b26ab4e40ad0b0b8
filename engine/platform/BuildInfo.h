// What this build of the engine was compiled with. Test programs are compiled
// once and linked against both the optimised and the sanitized engine, so
// they ask here at run time instead of testing the build macros themselves.
#pragma once

// Small blocks come from the memory manager's pools and the program's global
// new and delete go through it.
bool BuildInfo_PooledMemory();
// AddressSanitizer and UndefinedBehaviorSanitizer instrument the engine.
bool BuildInfo_Sanitized();
// Heavy invariant validation is on.
bool BuildInfo_Validated();
