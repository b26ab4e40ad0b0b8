// Fuzz target of the OBJT loader: the first input byte picks the format
// version, the rest is a whole file image whose first OBJT chunk (or, when
// there is none, the rest itself as the chunk) goes to Object_Load; then
// the event lists are built and everything is freed. It must never read or
// write outside the image, never hang on a parent chain, and never leak.
// Built with -DOBJT_FUZZ_WRITE_SEEDS it is instead a program that writes a
// seed corpus of valid OBJT files to a folder.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Console.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "tools/datafile/DataFileWriter.h"
#include "tools/fuzz/FuzzSeeds.h"

namespace {

void EventStub(CInstance*, CInstance*) {}

// The program's own link record: three event functions.
NameBinding* g_vars[] = {nullptr};
NameBinding* g_fns[] = {nullptr};
CompiledFunctionEntry g_functions[3];
ScriptLinkRecord g_record;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* names[] = {"qxl_Object_a_Step_0", "qxl_Object_a_Create_0", "qxl_Object_b_Collision_0"};
  for (int i = 0; i < 3; ++i) {
    g_functions[i].name = names[i];
    g_functions[i].event = EventStub;
  }
  g_record = ScriptLinkRecord{nullptr, 0, 0, 0, 3, g_vars, g_fns, g_functions, &StackTraceTop};
}

std::vector<DataFileImage> Seeds() {
  std::vector<DataFileImage> seeds;
  for (int version : {5, 8, 17}) {
    CDataFileWriter w;
    DataFileObjectDesc a;
    a.name = "obj_a";
    a.events = {{3, 0, 0, false}, {0, 0, 1, false}, {4, 1, 2, false}, {2, 3, -1, false}};
    a.vertices = {{0, 0}, {4, 0}, {4, 4}};
    DataFileObjectDesc b;
    b.name = "obj_b";
    b.parent = 0;
    DataFileObjectDesc c;
    c.present = false;
    DataFileObjectDesc d;
    d.name = "obj_d";
    d.parent = 1;
    DataFileWrite_OBJT(w, version, {a, b, c, d});
    DataFileImage image = w.Finish();
    image.bytes.insert(image.bytes.begin(), uint8_t(version));
    seeds.push_back(std::move(image));
  }
  return seeds;
}

}  // namespace

#ifdef OBJT_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  return FuzzSeeds_Main(argc, argv, Seeds(),
                        [](const DataFileImage& image) { return FuzzSeedBytes{image.Data(), image.bytes.size() - 1}; });
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  Setup();
  CConsoleCapture quiet;
  std::vector<uint8_t> image(data + 1, data + size);
  image.push_back(0);  // the guard byte of a loaded image
  const uint32_t n = uint32_t(size - 1);
  const FuzzChunk chunk = FuzzSeeds_FindChunk(image.data(), n, "OBJT");
  Code_SetLinkRecord(&g_record);
  GameData_SetFormatVersion(data[0]);
  GameData_SetWalkImage(image.data(), n);
  Object_InitTable();
  Object_Load(image.data() + chunk.at, chunk.length, image.data());
  ObjectLists_Build();
  ObjectLists_Free();
  Object_FreeAll();
  Code_FreeTable();
  GameData_SetWalkImage(nullptr, 0);
  Code_SetLinkRecord(nullptr);
  return 0;
}

#endif
