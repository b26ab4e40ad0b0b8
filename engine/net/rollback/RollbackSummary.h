// A readable summary of one saved rollback state on the main console: frame,
// room, size, each saved instance's object and position, the input bytes and
// the random state. Prints only.
#pragma once

#include <cstddef>
#include <cstdint>

void RollbackState_PrintSummary(const uint8_t* block, size_t size);
