// The engine's one pseudo-random generator (WELL512a). Every random choice
// made for scripts draws from RandomState, so a seeded game replays the same
// sequence. Invariant: the state is always what seeding with some value and
// then drawing gives; it starts as seed 0, index 0.
#pragma once

#include <cstdint>

struct RandomState {
  uint32_t words[16];
  uint32_t index;  // 0 to 15
  uint32_t seed;   // the last seed, what random_get_seed answers
};

// Seed lock: while set (rollback sessions), random_set_seed and randomise
// report "The random number seed is set to be read-only".
extern bool RandomSeedLocked;

// Re-seeds the state; returns the seed.
uint32_t Random_Seed(uint32_t seed);
// One WELL512a draw.
uint32_t Random_Next();
// A draw modulo |n| (unsigned remainder); n must not be 0.
uint32_t Random_Int(int32_t n);
// A draw scaled to [0, x); x exactly 1 skips the multiplication.
double Random_Real(double x);
// Two draws (low, then high word), bit 63 cleared, modulo |n| with the sign
// of n: [0, n) for positive n, (n, 0] for negative n. n must not be 0.
int64_t Random_Int64(int64_t n);
// The stored seed.
uint32_t Random_GetSeed();
// Copies the whole state out and back (rollback, input recording).
void Random_SaveState(RandomState* out);
void Random_RestoreState(const RandomState* state);
