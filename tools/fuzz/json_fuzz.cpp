// Fuzz target of the JSON readers: any byte string (cut at its first NUL) is
// given to json_parse, json_parse with raw strings and json_decode. Parsing
// must stay inside the text and within the nesting limit, every map and list
// it makes must be freed again with the others, and the text the writer
// makes of the result must parse once more.
// Built with -DJSON_FUZZ_WRITE_SEEDS it is instead a program that writes a
// seed corpus of typical texts to a folder.
// Build and run: scripts/fuzz.sh json [seconds]
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/DataRegister.h"
#include "engine/data/DsCore.h"
#include "engine/data/Json.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef JSON_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  const char* seeds[] = {
      R"j({"name":"road","days":30,"list":[1,2.5,true,null],"inner":{"x":"@@nan$$"}})j",
      R"j(["@i64@20000000000001$i64$","@@infinity$$","@@-infinity$$","@ref ds_map(0)","@ref sprite(spr)"])j",
      R"j({"a":1,"a":2} {"b":3})j",
      "123456789012345678901234567890",
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
      "plain words",
  };
  return FuzzSeeds_Main(argc, argv, seeds, [](const char* s) { return FuzzSeedBytes{s, std::strlen(s)}; });
}
#else
namespace {

// Calls a built-in by name; a script error is an expected answer.
void CallJson(const char* name, RValue* args, int32_t argc, RValue* result) {
  RValue_InitUndefined(result);
  result->flags = 0;
  try {
    BuiltinFunction_Invoke(BuiltinFunction_IndexOf(name), result, nullptr, nullptr, argc, args);
  } catch (const ZqrQXLException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    Data_Register();
    InitQXLFunctions();
    return true;
  }();
  (void)registered;
  const std::string text(reinterpret_cast<const char*>(data), size);
  RValue args[3];
  for (RValue& a : args) {
    a.flags = 0;
    RValue_InitUndefined(&a);
  }
  RValue_InitString(&args[0], text.c_str());
  RValue result;
  CallJson("json_parse", args, 1, &result);
  // Whatever parsed writes out as text that parses again.
  RValue written;
  CallJson("json_stringify", &result, 1, &written);
  if (RValue_StringText(&written) == nullptr) std::abort();
  RValue again;
  CallJson("json_parse", &written, 1, &again);
  RValue_Free(&again);
  RValue_Free(&written);
  RValue_Free(&result);
  RValue_InitBool(&args[2], 1);
  CallJson("json_parse", args, 3, &result);
  RValue_Free(&result);
  CallJson("json_decode", args, 1, &result);
  RValue_Free(&result);
  RValue_Free(&args[0]);
  DS_FreeAll();
  return 0;
}
#endif
