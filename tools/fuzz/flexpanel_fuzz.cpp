// Fuzz target of flexpanel_create_node's JSON path: any byte string (cut at
// its first NUL) is given to flexpanel_create_node as a JSON description.
// Whatever it makes must lay out, write back as a struct and be deleted
// again; a description too deep or too large must be refused (a script
// error is an expected answer), never followed without bound.
// Built with -DFLEXPANEL_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus of typical descriptions to a folder.
// Build and run: scripts/fuzz.sh flexpanel [seconds]
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "engine/platform/Console.h"
#include "engine/room/RoomRegister.h"
#include "engine/room/flex/FlexPanel.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef FLEXPANEL_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  const char* seeds[] = {
      R"j({"flexDirection":"row","width":"50%","height":100,"padding":"8px","nodes":[{"flexGrow":1},{"width":"auto"}]})j",
      R"j({"flexWrap":"wrap","alignContent":"space-evenly","gap":4,"nodes":[{"width":60},{"width":60,"margin":2}]})j",
      R"j({"positionType":"absolute","left":"10%","right":5,"aspectRatio":2,"display":"none","direction":"rtl"})j",
      R"j({"name":"root","data":{"a":1},"nodes":[{"name":"x","nodes":[{"nodes":[{"nodes":[]}]}]}]})j",
      R"j({"minWidth":"auto","maxHeight":"1e39","flexBasis":"-3%","border":7,"marginInline":"2px","bogus":1})j",
      "42",
  };
  return FuzzSeeds_Main(argc, argv, seeds, [](const char* s) { return FuzzSeedBytes{s, std::strlen(s)}; });
}
#else
namespace {

void CallFlex(const char* name, RValue* args, int32_t argc, RValue* result) {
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
    Room_Register();
    CConsoleCapture quiet;
    InitQXLFunctions();
    return true;
  }();
  (void)registered;
  CConsoleCapture quiet;
  const int32_t firstId = FlexNode_Table.nextId;
  const std::string text(reinterpret_cast<const char*>(data), size);
  RValue arg{};
  arg.flags = 0;
  RValue_InitString(&arg, text.c_str());
  RValue handle{};
  CallFlex("flexpanel_create_node", &arg, 1, &handle);
  RValue_Free(&arg);
  // Every node made lays out and writes back; then all go.
  if (CFlexNode* root = FlexPanel_NodeById(firstId)) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FlexNode_CalculateLayout(root, nan, nan, FLEX_DIRECTION_LTR);
    FlexNode_CalculateLayout(root, 640, 480, FLEX_DIRECTION_RTL);
    RValue written{};
    FlexPanel_NodeToStruct(root, &written);
    RValue_Free(&written);
  }
  RValue_Free(&handle);
  for (int32_t id = firstId; id < FlexNode_Table.nextId; ++id) {
    if (CFlexNode* n = FlexPanel_NodeById(id)) {
      while (n->parent) n = n->parent;
      FlexPanel_DeleteNode(n, true);
    }
  }
  return 0;
}
#endif
