// Code entries, scripts and name binding against a small compiled function
// table: names bind to ids at load (VARI and FUNC occurrences patched in the
// bytecode, the link record's bindings after the last chunk), SCPT slots
// carry the full names, code index i runs compiled entry i, and a data file
// whose names disagree with the program is refused.
#include <cstring>
#include <string>
#include <vector>

#include "engine/script/CompiledScript.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"
#include "engine/value/VariableNames.h"
#include "tests/script/datafile_fixture.h"

namespace code_binding_test {

namespace {

int g_scriptCalls = 0;
int g_lastArgc = -1;
double g_lastArg = 0;
int g_initRuns = 0;
CInstance* g_initSelf = nullptr;

RValue* ScrA(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args) {
  ++g_scriptCalls;
  g_lastArgc = argc;
  g_lastArg = argc > 0 ? args[0]->real : 0;
  RValue_InitReal(result, 42.0);
  return result;
}

RValue* GlobalInit(CInstance* self, CInstance*, RValue* result, int32_t, RValue**) {
  ++g_initRuns;
  g_initSelf = self;
  return result;
}

void StepEvent(CInstance*, CInstance*) {}

// Instruction words of the test bytecode (new numbering).
constexpr uint32_t kPushVar = 0xC0050000u;
constexpr uint32_t kCallRef = 0xD902FFF5u;  // low 16 bits 0xFFF5: a function reference
constexpr uint32_t kCall = 0xD9020001u;

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
  return bytes;
}

class CodeTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    g_scriptCalls = 0;
    g_lastArgc = -1;
    g_initRuns = 0;
    g_initSelf = nullptr;
    score = {"score", -1};
    lives = {"lives", -1};
    fnA = {"qxl_Script_scr_a", 0};
    fnUnknown = {"no_such_function", 0};
    ownA = {"qxl_Script_scr_a", 100000};
    variables[0] = &score;
    variables[1] = &lives;
    variables[2] = nullptr;
    functionBindings[0] = &fnA;
    functionBindings[1] = &fnUnknown;
    functionBindings[2] = nullptr;
    functions[0].name = "qxl_Script_scr_a";
    functions[0].script = ScrA;
    functions[0].binding = &ownA;
    functions[1].name = "qxl_GlobalScript_init";
    functions[1].script = GlobalInit;
    functions[1].binding = nullptr;
    functions[2].name = "qxl_Object_obj_x_Step_0";
    functions[2].event = StepEvent;
    functions[2].binding = nullptr;
    record = ScriptLinkRecord{nullptr, 0, 2, 2, 3, variables, functionBindings, functions, &StackTraceTop};
    Code_SetLinkRecord(&record);
  }

  // The code entries as the program names them; entry 0 carries bytecode
  // with two variable and two function occurrences.
  std::vector<DataFileCodeDesc> Code() {
    return {{"qxl_Script_scr_a", Words({kPushVar, 0xA0000000u, kPushVar, 0x80000000u, kCallRef, 0, kCall, 0}), 0, 1},
            {"qxl_GlobalScript_init", {}, 0, 0},
            {"qxl_Object_obj_x_Step_0", {}, 0, 0}};
  }

  // A whole game: header, variables, code, scripts, functions, initialisers.
  DataFileImage Game(const std::vector<DataFileScriptDesc>& scripts, const std::vector<DataFileCodeDesc>& code,
                     const std::vector<std::string>& functionNames = {"qxl_Script_scr_a"}) {
    CDataFileWriter w;
    DataFileWrite_GEN8(w, TestHeader(17));
    // VARI comes before CODE in the file; its chains point into CODE.
    CChunkBuilder& vari = w.Chunk("VARI");
    DataFileCodeLayout layout = DataFileWrite_CODE(w, 17, code);
    DataFileWrite_SCPT(w, scripts);
    std::vector<DataFileFunctionDesc> f;
    for (const std::string& name : functionNames) f.push_back({name, {}});
    if (!f.empty() && !code.empty() && code[0].bytecode.size() >= 32) {
      f[0].occurrences = {{layout.chunk, layout.bytecodeAt[0] + 16}, {layout.chunk, layout.bytecodeAt[0] + 24}};
    }
    DataFileWrite_FUNC(w, 17, f);
    DataFileWrite_CodeList(w, "GLOB", {1});
    // The variables, written after the code so that their chains can name it.
    DataFileVariablesDesc v{2, 0, 3, {{"score", -1, 0, {}}, {"lives", -1, 1, {}}}};
    if (!code.empty() && code[0].bytecode.size() >= 32)
      v.variables[0].occurrences = {{layout.chunk, layout.bytecodeAt[0]}, {layout.chunk, layout.bytecodeAt[0] + 8}};
    DataFileFill_VARI(vari, 17, v);
    codeAt = layout.bytecodeAt.empty() ? 0 : layout.bytecodeAt[0];
    DataFileImage image = w.Finish();
    codeAt += image.ChunkData("CODE");
    return image;
  }

  NameBinding score, lives, fnA, fnUnknown, ownA;
  NameBinding* variables[3];
  NameBinding* functionBindings[3];
  CompiledFunctionEntry functions[3];
  ScriptLinkRecord record;
  uint32_t codeAt = 0;
};

TEST_F(CodeTest, NamesBindToIdsAtLoad) {
  DataFileImage image = Game({{"qxl_Script_scr_a", 0}, {"", 0}}, Code());
  ASSERT_TRUE(Load(image)) << GameData_LastError();

  // Variable occurrences: the id in bits 0-26, the reference bits kept.
  const uint32_t first = image.GetU32(codeAt + 4), second = image.GetU32(codeAt + 12);
  const int32_t id = int32_t(first & 0x07FFFFFF);
  EXPECT_GE(id, 0);
  EXPECT_EQ(first & 0xF8000000u, 0xA0000000u);
  EXPECT_EQ(second, 0x80000000u | uint32_t(id));
  // Function occurrences: a function reference gets 0x05000000 added.
  EXPECT_EQ(image.GetU32(codeAt + 20), 100000u | 0x05000000u);
  EXPECT_EQ(image.GetU32(codeAt + 28), 100000u);

  // Link record bindings: variables by name, functions by Function_Find, and
  // each compiled function's own binding to its script id.
  EXPECT_GE(score.id, 100000);
  EXPECT_GE(lives.id, 100000);
  EXPECT_NE(score.id, lives.id);
  EXPECT_EQ(Variable_FindRuntimeId("score"), score.id);
  EXPECT_EQ(fnA.id, 100000);
  EXPECT_EQ(fnUnknown.id, -1);
  EXPECT_EQ(ownA.id, 100000);
  EXPECT_EQ(Code_GlobalVariableCount(), 2);
  EXPECT_EQ(Code_SlotHint(), 2);
  EXPECT_EQ(Code_LocalVariableCount(), 3);
}

TEST_F(CodeTest, ScriptsKeepTheirFullNamesAndIds) {
  DataFileImage image = Game({{"qxl_Script_scr_a", 0}, {"", 0}}, Code());
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  ASSERT_EQ(Script_Count(), 2);
  ASSERT_NE(Script_Get(0), nullptr);
  EXPECT_STREQ(Script_Get(0)->m_name, "qxl_Script_scr_a");
  EXPECT_EQ(Script_Get(1), nullptr);
  EXPECT_EQ(Script_Find("scr_a"), 100000);
  EXPECT_EQ(Script_Find("qxl_Script_scr_a"), 100000);
  EXPECT_EQ(Script_IndexByName("scr_a"), -1);
  EXPECT_STREQ(Script_GetName(100000), "scr_a");
  EXPECT_STREQ(Script_GetName(100002), "<undefined>");
  EXPECT_STREQ(Script_GetName(1), "<undefined>");
  EXPECT_TRUE(Script_Exists(0));
  EXPECT_TRUE(Script_Exists(100000));
  EXPECT_FALSE(Script_Exists(100001));
  std::vector<int32_t> ids;
  int32_t* list = nullptr;
  int32_t count = 0, capacity = 0;
  Script_CollectIds(&list, &count, &capacity);
  ids.assign(list, list + count);
  MemoryManager_Free(list);
  EXPECT_EQ(ids, (std::vector<int32_t>{100000, 100001}));
}

TEST_F(CodeTest, PreparationRunsTheGlobalInitialiserAndScriptsRunTheirEntry) {
  DataFileImage image = Game({{"qxl_Script_scr_a", 0}}, Code());
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  ASSERT_TRUE(Script_Prepare());
  EXPECT_EQ(Script_Get(0)->m_function, &functions[0]);
  ASSERT_EQ(Script_GlobalInitCount(), 1);
  CCode* init = Script_GlobalInit(0);
  EXPECT_EQ(init->m_function, &functions[1]);  // code index 1 runs entry 1
  EXPECT_EQ(init->m_isScript, 1);
  EXPECT_STREQ(init->m_name, "qxl_GlobalScript_init");
  EXPECT_EQ(g_initRuns, 1);
  EXPECT_EQ(g_initSelf, reinterpret_cast<CInstance*>(GlobalStruct));

  RValue args[1];
  RValue_InitReal(&args[0], 7.5);
  RValue result;
  RValue_InitUnset(&result);
  EXPECT_TRUE(Script_Run(100000, nullptr, nullptr, 1, &result, args));
  EXPECT_EQ(g_scriptCalls, 1);
  EXPECT_EQ(g_lastArgc, 1);
  EXPECT_EQ(g_lastArg, 7.5);
  EXPECT_EQ(result.real, 42.0);
  EXPECT_FALSE(Script_Run(100001, nullptr, nullptr, 0, &result, nullptr));
  EXPECT_EQ(Script_FindByFunction(reinterpret_cast<void*>(&ScrA)), Script_Get(0));
}

TEST_F(CodeTest, CodeEntriesFollowTheCompiledTable) {
  const int32_t before = Code_ListCount();
  {
    CCode event(2 | int32_t(0x80000000u), 0);
    EXPECT_EQ(event.m_codeIndex, 2);
    EXPECT_EQ(event.m_function, &functions[2]);
    EXPECT_EQ(event.m_isScript, 0);
    EXPECT_EQ(event.m_kind, 1);
    EXPECT_EQ(Code_ListHead(), &event);
    CCode constant(0, 2);
    EXPECT_EQ(constant.m_kind, 3);
    EXPECT_EQ(constant.m_isScript, 1);
    EXPECT_EQ(Code_ListCount(), before + 2);
  }
  EXPECT_EQ(Code_ListCount(), before);
}

TEST_F(CodeTest, DataFileForAnotherProgramIsRefused) {
  // A code entry named differently from the compiled function of its index.
  std::vector<DataFileCodeDesc> renamed = Code();
  renamed[1].name = "qxl_GlobalScript_other";
  DataFileImage a = Game({{"qxl_Script_scr_a", 0}}, renamed);
  ASSERT_EQ(PreScan(a), "");
  EXPECT_FALSE(Process(a));
  EXPECT_NE(GameData_LastError().find("chunk CODE, record 1"), std::string::npos) << GameData_LastError();

  // Fewer or more code entries than compiled functions: said once, as a file
  // for another program rather than a damaged one.
  for (const int32_t entries : {2, 4}) {
    SCOPED_TRACE(entries);
    std::vector<DataFileCodeDesc> other = Code();
    other.resize(size_t(entries), other.back());
    DataFileImage b = Game({{"qxl_Script_scr_a", 0}}, other);
    ASSERT_EQ(PreScan(b), "");
    capture.Clear();
    EXPECT_FALSE(Process(b));
    const std::string expected = "Game data built for another program: " + std::to_string(entries) +
                                 " code entries, this program has 3 compiled functions (chunk CODE, offset " +
                                 std::to_string(b.ChunkData("CODE")) + ")";
    EXPECT_EQ(GameData_LastError(), expected);
    EXPECT_NE(capture.Text().find(expected + "\n"), std::string::npos) << capture.Text();
    EXPECT_EQ(capture.Text().find("Corrupt game data"), std::string::npos) << capture.Text();
  }
}

TEST_F(CodeTest, ScriptWhoseCodeIndexNamesAnotherFunctionFailsPreparation) {
  struct Case {
    DataFileScriptDesc script;
    const char* reason;
  };
  const Case cases[] = {{{"qxl_Script_scr_a", 2}, "is \"qxl_Object_obj_x_Step_0\""},
                        {{"qxl_Script_scr_a", 9}, "code index 9 is not a compiled function"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    DataFileImage image = Game({c.script}, Code());
    ASSERT_TRUE(Load(image)) << GameData_LastError();
    capture.Clear();
    EXPECT_FALSE(Script_Prepare());
    EXPECT_NE(capture.Text().find("COMPILATION ERROR in Script: qxl_Script_scr_a"), std::string::npos);
    EXPECT_NE(std::string(Script_PrepareError()).find(c.reason), std::string::npos) << Script_PrepareError();
    EXPECT_EQ(g_initRuns, 0);
  }
}

TEST_F(CodeTest, UnknownFunctionNameEndsTheLoad) {
  DataFileImage image = Game({{"qxl_Script_scr_a", 0}}, Code(), {"qxl_Script_scr_a", "scr_missing"});
  ASSERT_EQ(PreScan(image), "");
  EXPECT_FALSE(Process(image));
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_NE(GameData_LastError().find("Unable to find function scr_missing"), std::string::npos);
}

TEST_F(CodeTest, ScriptLookupsPreferTheHigherIndexAndTheFirstFunction) {
  DataFileImage image = Game({{"qxl_Script_scr_a", 0}, {"scr_a", 0}, {"qxl_Script_scr_a", 0}}, Code(), {});
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  EXPECT_EQ(Script_Find("scr_a"), 100002);
  EXPECT_EQ(Script_IndexByName("scr_a"), 1);
  ASSERT_FALSE(Script_Prepare());  // "scr_a" is not the compiled name
  // Two scripts with the same compiled function: the first in index order.
  EXPECT_EQ(Script_FindByFunction(reinterpret_cast<void*>(&ScrA)), Script_Get(0));
  EXPECT_EQ(Script_FindByFunction(reinterpret_cast<void*>(&ScrA)), Script_Get(0));
}

TEST_F(CodeTest, OldLayoutChainsAndOldBytecode) {
  // V 14: variable and function records fill their chunks; the old opcode
  // numbering is translated in place by the second pass.
  CDataFileWriter w;
  DataFileWrite_GEN8(w, TestHeader(14));
  CChunkBuilder& vari = w.Chunk("VARI");
  DataFileCodeLayout layout = DataFileWrite_CODE(
      w, 14,
      {{"qxl_Script_scr_a", Words({kPushVar, 0xE0000000u, kPushVar, 0x20000000u, 0x11000000u, kCall, 0}), 0, 0},
       {"qxl_GlobalScript_init", {}, 0, 0},
       {"qxl_Object_obj_x_Step_0", {}, 0, 0}});
  DataFileWrite_SCPT(w, {{"qxl_Script_scr_a", 0}});
  DataFileWrite_FUNC(w, 14, {{"qxl_Script_scr_a", {{layout.chunk, layout.bytecodeAt[0] + 20}}}});
  // Three old records: two padding names reach the 32-byte minimum.
  DataFileVariablesDesc v;
  v.variables = {{"speed", 0, 0, {{layout.chunk, layout.bytecodeAt[0]}, {layout.chunk, layout.bytecodeAt[0] + 8}}},
                 {"pad1", 0, 0, {}},
                 {"pad2", 0, 0, {}}};
  DataFileFill_VARI(vari, 14, v);
  DataFileImage image = w.Finish();
  const uint32_t code = image.ChunkData("CODE") + uint32_t(layout.bytecodeAt[0]);
  Variable_InitGlobalNames(0);
  ASSERT_TRUE(Load(image)) << GameData_LastError();
  const uint32_t id = image.GetU32(code + 4) & 0x07FFFFFF;
  EXPECT_EQ(id, 100000u);  // first entry of the global name list
  EXPECT_EQ(image.GetU32(code + 4) & 0xF8000000u, 0xE0000000u);
  EXPECT_EQ(image.GetU32(code + 12), 0x20000000u | id);
  EXPECT_EQ(image.GetU32(code + 16), 0x15000100u);  // old comparison 0x11 -> 0x15, kind 1
  EXPECT_EQ(image.GetU32(code + 24), 100000u);       // old layout: operand after the instruction
}

TEST_F(CodeTest, LyingOccurrenceChainsAreRefused) {
  struct Case {
    const char* name;
    uint32_t count;
    uint32_t first;  // 0: the real first occurrence
    const char* expected;
  };
  const Case cases[] = {
      {"more occurrences than the file has words", 0x10000000u, 0, "occurrences cannot fit"},
      {"first occurrence outside the file", 1, 0xFFFFFF00u, "lies outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFileImage image = Game({{"qxl_Script_scr_a", 0}}, Code());
    const uint32_t record = image.ChunkData("VARI") + 12;
    image.PutU32(record + 12, c.count);
    if (c.first) image.PutU32(record + 16, c.first);
    const std::string error = PreScan(image);
    EXPECT_NE(error.find("chunk VARI, record 0"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

}  // namespace

}  // namespace code_binding_test
