// Fuzz target of effect descriptions: any byte string (cut at its first
// NUL) is parsed as the JSON text of a FEDS record or an "_info" global.
// Parsing must stay inside the text, refuse counts that overflow or pass the
// bound, give every parameter blocks of exactly its value count, and free
// everything again.
// Built with -DEFFECTINFO_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus of typical descriptions to a folder.
// Build and run: scripts/fuzz.sh effectinfo [seconds]
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/graphics/Effects.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/platform/Console.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef EFFECTINFO_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  const char* seeds[] = {
      R"j({"name":"tint","type":"filter","parameters":[{"name":"g_Colour","type":"float","elements":4,
          "defaults":[1,0,0,1],"min":[0,0,0,0],"max":1},{"name":"g_Tex","type":"sampler","elements":1,
          "default":"spr","options":"repeat|filter"},7]})j",
      R"j({"name":"effect_x","type":"effect","parameters":[{"name":"i","type":"int","elements":2,"arraysize":3,
          "defaults":[1,2,3,4,5,6,7]},{"name":"b","type":"bool","elements":1,"default":true}]})j",
      R"j({"name":"big","type":"filter","parameters":[{"name":"a","type":"float","elements":4,"arraysize":16384}]})j",
      R"j({"name":"n","parameters":[{"elements":-1},{"elements":1e40},{"arraysize":"x"}]})j",
      "[1,2,3]",
  };
  return FuzzSeeds_Main(argc, argv, seeds, [](const char* s) { return FuzzSeedBytes{s, std::strlen(s)}; });
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    Graphics_Register();
    return true;
  }();
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CConsoleCapture quiet(PlatformConsole::Debug);
  auto* info = new EffectInfo();
  if (EffectInfo_Parse(info, text.c_str())) {
    if (info->paramCount < 0 || (info->paramCount > 0) != (info->params != nullptr)) std::abort();
    for (int32_t k = 0; k < info->paramCount; ++k) {
      const EffectParamInfo& p = info->params[k];
      if (p.elements < 0 || p.arraySize < 0 || int64_t(p.ValueCount()) > kEffectMaxValues) std::abort();
      // Every byte of a block is read: the sanitizer sees a short one.
      const int64_t bytes = int64_t(p.ValueCount()) * EffectParam_ElementSize(p.kind);
      uint32_t sum = 0;
      for (const uint8_t* block : {p.defaults, p.min, p.max}) {
        for (int64_t b = 0; block && b < bytes; ++b) sum += block[b];
      }
      if (p.defaults && bytes == 0) std::abort();
      (void)sum;
    }
  }
  EffectInfo_Free(info);
  return 0;
}
#endif
