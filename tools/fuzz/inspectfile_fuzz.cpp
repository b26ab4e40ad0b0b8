// Fuzz target of the library inspection that explains a failed load: any
// byte string is inspected as a file of that content. It must give one
// finding for every input, never read outside the bytes and never hang.
// Built with -DINSPECTFILE_FUZZ_WRITE_SEEDS it is instead a program that
// writes seeds (a PE header of each machine kind, an ELF and a Mach-O head)
// to a folder. The test suite links this file with -DINSPECTFILE_FUZZ_IN_TESTS
// and calls InspectFileFuzz_OneInput and InspectFileFuzz_Seed itself.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/script/extensions/NativeLibrary.h"
#include "tools/fuzz/FuzzSeeds.h"

extern "C" int InspectFileFuzz_OneInput(const uint8_t* data, size_t size);
// Seed `index`: its size (0 past the last one); copied when it fits in room.
extern "C" size_t InspectFileFuzz_Seed(int32_t index, uint8_t* out, size_t room);

namespace {

std::vector<uint8_t> InspectFuzzPe(uint32_t offset, uint16_t machine, uint32_t size) {
  std::vector<uint8_t> file(size, 0);
  file[0] = 'M';
  file[1] = 'Z';
  std::memcpy(&file[60], &offset, 4);
  if (offset + 6 <= size) {
    std::memcpy(&file[offset], "PE\0\0", 4);
    std::memcpy(&file[offset + 4], &machine, 2);
  }
  return file;
}

std::vector<std::vector<uint8_t>> InspectFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint16_t machine : {0x8664, 0x14C, 0xAA64, 0x1234}) seeds.push_back(InspectFuzzPe(128, machine, 256));
  seeds.push_back(InspectFuzzPe(250, 0x8664, 256));
  std::vector<uint8_t> elf(96, 0);
  std::memcpy(elf.data(),
              "\x7f"
              "ELF",
              4);
  seeds.push_back(elf);
  std::vector<uint8_t> macho(96, 0);
  std::memcpy(macho.data(), "\xcf\xfa\xed\xfe", 4);
  seeds.push_back(macho);
  return seeds;
}

}  // namespace

extern "C" size_t InspectFileFuzz_Seed(int32_t index, uint8_t* out, size_t room) {
  const std::vector<std::vector<uint8_t>> seeds = InspectFuzzSeeds();
  if (index < 0 || size_t(index) >= seeds.size()) return 0;
  const std::vector<uint8_t>& seed = seeds[size_t(index)];
  if (out != nullptr && room >= seed.size()) std::memcpy(out, seed.data(), seed.size());
  return seed.size();
}

extern "C" int InspectFileFuzz_OneInput(const uint8_t* data, size_t size) {
  const std::string finding = DLL_InspectBytes(data, size);
  // Every input that is not a library of the program's own kind is explained.
  if (finding.empty() && size <= 64) __builtin_trap();
  return 0;
}

#ifdef INSPECTFILE_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  return FuzzSeeds_Main(argc, argv, InspectFuzzSeeds(), [](const std::vector<uint8_t>& seed) {
    return FuzzSeedBytes{seed.data(), seed.size()};
  });
}

#elif !defined(INSPECTFILE_FUZZ_IN_TESTS)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return InspectFileFuzz_OneInput(data, size); }

#endif
