// Fuzz target of secure map data as ds_map_secure_load_buffer reads it: the
// first input byte chooses whether this machine's prefix goes in front of
// the rest (so that the Base64 and JSON stages are reached) or the input is
// taken as it is. Reading must stay inside the bytes, and every map made is
// freed again.
// Built with -DSECUREMAP_FUZZ_WRITE_SEEDS it is instead a program that writes
// a seed corpus to a folder.
// Build and run: scripts/fuzz.sh securemap [seconds]
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/DataRegister.h"
#include "engine/data/DsCore.h"
#include "engine/data/MachineKey.h"
#include "engine/data/SecureMap.h"
#include "engine/value/Hash.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef SECUREMAP_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  std::vector<std::string> seeds;
  for (const char* json : {R"j({"a":1,"l":[1,2],"m":{"x":"y"}})j", "{ }", "[1]", "{"}) {
    std::vector<char> encoded(std::strlen(json) * 2 + 8);
    const int32_t n =
        Base64_EncodeToBuffer(json, int32_t(std::strlen(json) + 1), encoded.data(), int32_t(encoded.size()));
    seeds.push_back(std::string("P") + std::string(encoded.data(), size_t(n)));
  }
  seeds.push_back("xshort");
  return FuzzSeeds_Main(argc, argv, seeds);
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    Data_Register();
    return true;
  }();
  (void)registered;
  if (size == 0) return 0;
  std::vector<uint8_t> bytes;
  if (data[0] == 'P') {
    const std::string prefix = MachineKey_SecureMapPrefix();
    bytes.assign(prefix.begin(), prefix.end());
  }
  bytes.insert(bytes.end(), data + 1, data + size);
  const int32_t outcome = SecureMap_Decode(bytes.data(), bytes.size());
  if (data[0] != 'P' && bytes.size() >= kSecureMapPrefixLength && outcome != kSecureMapNoMap) {
    // Only a match of all 80 characters lets data through.
    if (std::memcmp(bytes.data(), MachineKey_SecureMapPrefix().data(), kSecureMapPrefixLength) != 0) std::abort();
  }
  DS_FreeAll();
  return 0;
}
#endif
