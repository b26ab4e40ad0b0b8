// Interpreter bytecode: decoding a 64 KiB buffer into its handler and index
// tables with and without the verifier in front, and the per-instruction
// cost of the value handlers add, set and conv on a value stack.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMContext.h"
#include "engine/script/vm/VMHandlers.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"

namespace {

const bool g_poolsEnabled = [] {
  MemoryManager_EnablePools();
  return true;
}();

// 64 KiB of a typical mix: constants with 8- and 4-byte operands, value
// pushes, arithmetic, comparisons, calls and branches back to the start.
std::vector<uint32_t> MixedProgram() {
  std::vector<uint32_t> words;
  while (words.size() * 4 < 65536 - 64) {
    const uint32_t here = uint32_t(words.size());
    words.insert(words.end(), {0xC0000000u, 0u, 0x3FF80000u,          // push.d 1.5
                               0x840F0003u,                           // push.i 3
                               0x0C020000u,                           // add.i.d
                               0xC0050000u | 0xFFFFu, 0xA0000001u,    // push.v self.var
                               0x15250300u,                           // set.v.i ==
                               0xD9020001u, 0x00000002u,              // call.i 2 1
                               0x07520000u,                           // conv.i.v
                               0x9E050000u});                         // popz.v
    const uint32_t branch = uint32_t(words.size());
    words.push_back(0xB6000000u | ((here - branch) & 0x7FFFFFu));     // b back
  }
  return words;
}

VMVerifyLimits BenchLimits() {
  VMVerifyLimits limits;
  limits.builtinFunctions = 8;
  limits.builtinVariables = 8;
  limits.namedVariables = 8;
  return limits;
}

void DecodeLoop(benchmark::State& state, bool verify) {
  const std::vector<uint32_t> words = MixedProgram();
  const auto* code = reinterpret_cast<const uint8_t*>(words.data());
  const VMVerifyLimits limits = BenchLimits();
  for (auto _ : state) {
    VMBuffer* buffer = VMBuffer_Create("bench", code, uint32_t(words.size() * 4), 0, 0, false);
    if (verify && !VMBuffer_Verify(buffer, limits, nullptr)) state.SkipWithError("the program was refused");
    VMBuffer_DecodeVerified(buffer);
    benchmark::DoNotOptimize(buffer->handlers);
    VMBuffer_Delete(buffer);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(words.size() * 4));
}

void BM_DecodeWithoutVerifier(benchmark::State& state) { DecodeLoop(state, false); }
BENCHMARK(BM_DecodeWithoutVerifier);

void BM_DecodeWithVerifier(benchmark::State& state) { DecodeLoop(state, true); }
BENCHMARK(BM_DecodeWithVerifier);

// One handler call per iteration over two operands laid out afresh.
template <class Fill>
void HandlerLoop(benchmark::State& state, VMHandler handler, uint32_t word, uint32_t operandBytes, Fill fill) {
  alignas(16) uint8_t block[64];
  uint8_t* top = block + sizeof block - operandBytes;
  VMContext ctx{};  // no frame: the handlers' frame check passes
  for (auto _ : state) {
    fill(top);
    benchmark::DoNotOptimize(handler(word, top, nullptr, &ctx));
    benchmark::ClobberMemory();
  }
}

void FillTwoReals(uint8_t* top) {
  const double s = 1.5, t = 2.25;
  std::memcpy(top, &t, 8);
  std::memcpy(top + 8, &s, 8);
}

void FillTwoValues(uint8_t* top) {
  RValue s, t;
  s.flags = t.flags = 0;
  RValue_InitReal(&s, 1.5);
  RValue_InitInt32(&t, 2);
  std::memcpy(top, &t, 16);
  std::memcpy(top + 16, &s, 16);
}

void BM_AddRealReal(benchmark::State& state) { HandlerLoop(state, DoAdd, 0x0C000000u, 16, FillTwoReals); }
BENCHMARK(BM_AddRealReal);

void BM_AddValueValue(benchmark::State& state) { HandlerLoop(state, DoAdd, 0x0C550000u, 32, FillTwoValues); }
BENCHMARK(BM_AddValueValue);

void BM_SetEqualValues(benchmark::State& state) { HandlerLoop(state, DoSet, 0x15550300u, 32, FillTwoValues); }
BENCHMARK(BM_SetEqualValues);

void BM_ConvIntToValue(benchmark::State& state) {
  HandlerLoop(state, DoConv, 0x07520000u, 4, [](uint8_t* top) {
    const int32_t i = 7;
    std::memcpy(top, &i, 4);
  });
}
BENCHMARK(BM_ConvIntToValue);

void BM_ConvIntToValuePredecoded(benchmark::State& state) {
  HandlerLoop(state, DoConvIntToVar, 0x07520000u, 4, [](uint8_t* top) {
    const int32_t i = 7;
    std::memcpy(top, &i, 4);
  });
}
BENCHMARK(BM_ConvIntToValuePredecoded);

}  // namespace
