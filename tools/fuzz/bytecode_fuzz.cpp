// Fuzz target of the bytecode verifier, decoder and disassembler: any byte
// string is a code buffer. The verifier must refuse or accept it without
// reading outside it; an accepted buffer decodes into tables that agree with
// a walk of its words; every instruction of any buffer disassembles without
// reading past its end.
// Built with -DBYTECODE_FUZZ_WRITE_SEEDS it is instead a program that writes
// a seed corpus of valid programs to a folder.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/script/vm/Bytecode.h"
#include "engine/script/vm/Disassemble.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/value/ClockUtil.h"
#include "tools/fuzz/FuzzSeeds.h"

namespace {

#ifndef BYTECODE_FUZZ_WRITE_SEEDS
VMVerifyLimits BytecodeFuzzLimits() {
  VMVerifyLimits limits;
  limits.stringCount = 4;
  limits.debugStringCount = 2;
  limits.builtinFunctions = 8;
  limits.scripts = 4;
  limits.extensions = 2;
  limits.builtinVariables = 16;
  limits.namedVariables = 16;
  return limits;
}
#endif

}  // namespace

#ifdef BYTECODE_FUZZ_WRITE_SEEDS

namespace {

// Programs of every instruction form: constants, values, a branch to the
// end, calls of each id range, with, breaks and a comparison.
std::vector<std::vector<uint32_t>> BytecodeSeedWords() {
  const uint32_t kDouble15[2] = {0x00000000u, 0x3FF80000u};
  return {
      {0xC0000000u, kDouble15[0], kDouble15[1], 0x840F0003u, 0x0C020000u, 0x9C050000u},
      {0x840F0001u, 0xB8000003u, 0x840F0002u, 0xB6000002u, 0x840F0003u, 0x9D0F0000u},
      {0xD9020002u, 0x00000003u, 0xD9020000u, 0x000186A1u, 0xD9020001u, 0x0007A11Fu, 0xD9020000u, 0x0007A120u},
      {0xC0050000u | 0xFFFFu, 0xA0000003u, 0x45550000u | 0xFFF9u, 0xA0000001u, 0x07520000u, 0x15220300u},
      {0x840FFFFCu, 0xBA000003u, 0x840F0001u, 0x9E0F0000u, 0xBB7FFFFEu, 0xFFFFFFFFu, 0xFF02FFF5u, 0x0E000005u},
      {0xC0060000u, 0x00000001u, 0xC0070000u, 0x00000000u, 0x0C660000u, 0xBBF00000u},
  };
}

}  // namespace

int main(int argc, char** argv) {
  return FuzzSeeds_Main(argc, argv, BytecodeSeedWords(), [](const std::vector<uint32_t>& words) {
    return FuzzSeedBytes{words.data(), words.size() * 4};
  });
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  // The code lives in a block of exactly its size, so a read past it is seen.
  VMBuffer* buffer = VMBuffer_Create("fuzz", data, uint32_t(size), 0, 0, true);
  if (VMBuffer_Verify(buffer, BytecodeFuzzLimits(), nullptr)) {
    VMBuffer_DecodeVerified(buffer);
    int32_t n = 0;
    for (uint32_t at = 0; at < buffer->size; ++n) {
      uint32_t word;
      std::memcpy(&word, buffer->code + at, 4);
      if (buffer->index[at / 4] != n || buffer->handlers[n] == nullptr) __builtin_trap();
      at += VM_InstructionSize(word);
    }
    if (n != buffer->instructionCount || buffer->index[buffer->size / 4] != n) __builtin_trap();
  }
  for (uint32_t at = 0; at < buffer->size;) {
    const uint32_t next = VM_DisassembleInstruction(buffer->code, buffer->size, at, &DummyConsole_Instance);
    if (next <= at) __builtin_trap();
    at = next;
  }
  VMBuffer_Delete(buffer);
  return 0;
}

#endif
