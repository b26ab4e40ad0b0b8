// The "Sound.." built-in group: its registration list, in its fixed order.
#pragma once

#include <cstdint>

// Registers every name of the group in order (the group's installed body).
void AudioBuiltins_RegisterGroup();
// Names the group registers.
int32_t AudioBuiltins_Count();
