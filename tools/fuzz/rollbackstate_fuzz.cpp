// Fuzz target of the saved rollback state reader: the first input byte
// picks where the rest splits into a base and a rollback state; both go
// through the desync diff (which decodes them into detached instances) and
// the base through the state summary. Neither may read outside its block,
// allocate more than the block could describe, recurse without bound or
// leave a detached instance behind; a malformed block may raise its script
// error.
// Built with -DROLLBACKSTATE_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus of well-formed states to a folder.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/rollback/RollbackBytes.h"
#include "engine/net/rollback/RollbackDiff.h"
#include "engine/net/rollback/RollbackSummary.h"
#include "engine/platform/Console.h"
#include "engine/sequence/AnimCurve.h"
#include "engine/value/Error.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifndef ROLLBACKSTATE_FUZZ_ENTRY
#define ROLLBACKSTATE_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

#ifdef ROLLBACKSTATE_FUZZ_WRITE_SEEDS

namespace {

// One state with a record holding every kind the reader knows: a struct
// that holds itself through an array, a shared array, a curve with a
// channel and a point, a handle, an int32, a string and a null.
std::vector<uint8_t> RollbackFuzzSeedState(float x, int32_t count) {
  RollbackWriter w;
  w.U64(3);
  w.S32(0);
  w.S32(count);
  for (int32_t k = 0; k < count; ++k) {
    w.U32(0x200010);
    w.S32(0);
    w.S32(-1);
    for (int f = 0; f < 9; ++f) w.F32(1.0f);
    w.U32(0xFFFFFF);
    w.S32(-1);
    w.F32(0.0f);
    for (int f = 0; f < 13; ++f) w.F32(x + static_cast<float>(f));
    for (int f = 0; f < 4; ++f) w.F32(static_cast<float>(f));
    w.S32(0);
    for (int a = 0; a < 12; ++a) w.S32(-1);
    w.S32(k);  // a path state on the second record
    if (k) {
      w.S32(-1);
      for (int f = 0; f < 5; ++f) w.F32(0.5f);
      w.S32(0);
      for (int f = 0; f < 2; ++f) w.F32(0.0f);
      w.S32(-1);
      for (int f = 0; f < 3; ++f) w.F32(1.0f);
    }
    w.S16(2);
    w.F32(-1.0f);
    w.S32(7);
    w.Str("s");  // struct {items: [self]}
    w.U32(6);
    w.S32(0);
    w.S32(0);
    w.U8(0);
    w.S32(0);
    w.S32(1);
    w.Str("items");
    w.U32(2);
    w.U8(0);
    w.S32(1);
    w.S32(1);
    w.U32(6);
    w.S32(0);
    w.S32(0);
    w.U8(1);
    w.S32(0);
    w.Str("a");  // the array again
    w.U32(2);
    w.U8(1);
    w.S32(1);
    w.Str("c");  // a curve
    w.U32(6);
    w.S32(0);
    w.S32(11);
    w.U8(0);
    w.S32(2);
    w.Str("curve");
    w.S32(1);
    w.S32(0);
    w.Str("y");
    w.S32(2);
    w.S32(16);
    w.S32(1);
    for (int f = 0; f < 6; ++f) w.F32(0.25f);
    w.S32(0);
    w.Str("r");
    w.U32(15);
    w.S32(100001);
    w.Str("i");
    w.U32(7);
    w.S32(-5);
    w.Str("t");
    w.U32(1);
    w.Str("text");
    w.Str("n");
    w.U32(12);
  }
  for (int b = 0; b < 72; ++b) w.U8(static_cast<uint8_t>(b));
  return w.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> seeds;
  for (const int32_t count : {1, 2}) {
    std::vector<uint8_t> base = RollbackFuzzSeedState(1.0f, count);
    std::vector<uint8_t> other = RollbackFuzzSeedState(2.0f, count);
    std::vector<uint8_t> seed(1, static_cast<uint8_t>(base.size() * 255 / (base.size() + other.size())));
    seed.insert(seed.end(), base.begin(), base.end());
    seed.insert(seed.end(), other.begin(), other.end());
    seeds.push_back(std::move(seed));
  }
  return FuzzSeeds_Main(argc, argv, seeds);
}

#else

extern "C" int ROLLBACKSTATE_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  CConsoleCapture quiet;
  const size_t rest = size - 1;
  const size_t split = rest * data[0] / 255;
  const uint8_t* base = data + 1;
  const uint8_t* rollback = base + split;
  try {
    RollbackDiff_Compare(base, split, rollback, rest - split);
  } catch (const ZqrQXLException&) {
  }
  try {
    RollbackState_PrintSummary(base, split);
  } catch (const ZqrQXLException&) {
  }
  AnimCurveTable::Shutdown();
  return 0;
}

#endif
