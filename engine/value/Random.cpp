// WELL512a over one process-wide state. Invariant: g_state is at every moment
// the result of Random_Seed(g_state.seed) followed by some number of draws
// (or a restored copy of such a state); nothing else writes it.
#include "engine/value/Random.h"

#include <cstring>

namespace {

// What seeding with 0 gives, computed at compile time so that draws before
// any seeding (and before static initialisers run) see the seeded state.
constexpr RandomState SeededState(uint32_t seed) {
  RandomState state{};
  uint32_t w = seed;
  for (uint32_t& word : state.words) {
    w = (w * 214013u + 2531011u) >> 16;
    word = w;
  }
  state.index = 0;
  state.seed = seed;
  return state;
}

RandomState g_state = SeededState(0);

}  // namespace

bool RandomSeedLocked = false;

uint32_t Random_Seed(uint32_t seed) {
  g_state = SeededState(seed);
  return seed;
}

uint32_t Random_Next() {
  uint32_t* s = g_state.words;
  const uint32_t i = g_state.index;
  uint32_t a = s[i];
  uint32_t c = s[(i + 13) & 15];
  const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
  c = s[(i + 9) & 15];
  c ^= c >> 11;
  a = s[i] = b ^ c;
  const uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
  const uint32_t next = (i + 15) & 15;
  a = s[next];
  s[next] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
  g_state.index = next;
  return s[next];
}

uint32_t Random_Int(int32_t n) {
  // |INT32_MIN| fits in 32 unsigned bits.
  const uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  const uint32_t draw = Random_Next();
  return magnitude ? draw % magnitude : draw;
}

double Random_Real(double x) {
  const double unit = static_cast<double>(Random_Next()) * (1.0 / 4294967296.0);
  return x == 1.0 ? unit : unit * x;
}

int64_t Random_Int64(int64_t n) {
  const uint64_t lo = Random_Next();
  const uint64_t hi = Random_Next();
  const uint64_t v = ((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull;
  if (n == 0) return static_cast<int64_t>(v);
  // Work on the magnitude in unsigned arithmetic so INT64_MIN stays defined.
  const uint64_t magnitude = n < 0 ? 0ull - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  const uint64_t r = v % magnitude;
  return n < 0 ? static_cast<int64_t>(0ull - r) : static_cast<int64_t>(r);
}

uint32_t Random_GetSeed() { return g_state.seed; }

void Random_SaveState(RandomState* out) { std::memcpy(out, &g_state, sizeof g_state); }

void Random_RestoreState(const RandomState* state) {
  std::memcpy(&g_state, state, sizeof g_state);
  g_state.index &= 15;  // a damaged recording must not index outside the words
}
