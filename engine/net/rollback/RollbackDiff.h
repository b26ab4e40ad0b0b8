// The desync diff: decodes two saved rollback states into detached
// instances and prints one line per difference (base value first), walking
// both object graphs side by side. Prints only; changes nothing.
// Invariant: a value slot is compared at most once per comparison, so shared
// and cyclic objects end.
#pragma once

#include <cstddef>
#include <cstdint>

void RollbackDiff_Compare(const uint8_t* base, size_t baseSize, const uint8_t* rollback, size_t rollbackSize);
