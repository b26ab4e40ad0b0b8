// Packages' initialisation and finalisation, the pre-graphics entry, the
// external-library built-ins and the runner-interface table as a library
// receives it (the test library keeps its own copy of the table).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <atomic>
#include <thread>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/platform/Console.h"
#include "engine/platform/Lock.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/extensions/ExternalCalls.h"
#include "engine/script/extensions/RunnerInterface.h"
#include "engine/value/Hash.h"
#include "tests/script/extension_fixture.h"
#include "tests/script/script_fixture.h"
#include "tests/support/error_text.h"

namespace extension_init_test {

// Runs package initialisation and finalisation, pre-graphics start-up, external-library calls and
// the runner table against a real native library copied into a scratch folder. The scripts record
// their runs through a pointer that SetUp aims at the fixture's list and TearDown clears. Package
// tests install the library first, then load the packages, and only then initialise them or read
// the table, since that table lives in the library's own data. Built-ins are called directly with
// argument arrays, and a raised error is compared as text.
std::vector<std::string>* g_ran = nullptr;

// LibraryPackage gives a native function this same name, so an entry in the list shows that the
// script ran and not the library function. The null check lets the script run with no test
// listening.
QXL_SCRIPT(ext_init_a) {
  if (g_ran) g_ran->push_back("init_a");
}
QXL_SCRIPT(ext_init_b) {
  if (g_ran) g_ran->push_back("init_b");
}
QXL_SCRIPT(ext_fin_a) {
  if (g_ran) g_ran->push_back("fin_a");
}

class ExtensionInitTest : public ScriptWorldTest {
 protected:
  // The base fixture is set up first, and the list is new for each test, so the recorded order
  // starts empty.
  void SetUp() override {
    ScriptWorldTest::SetUp();
    g_ran = &ran_;
  }
  void TearDown() override {
    // Must be cleared here: ran_ is destroyed before folders_, whose destructor still frees the
    // packages, so a pointer left set would dangle by then.
    g_ran = nullptr;
    ScriptWorldTest::TearDown();
  }

  // The CValue array is passed as an RValue array, which works only while CValue adds nothing to
  // the RValue it holds. Taking args by value keeps the arguments alive until the built-in
  // returns.
  static CValue Call(void (*builtin)(RValue*, CInstance*, CInstance*, int32_t, RValue*), std::vector<CValue> args) {
    CValue result;
    builtin(&result.v, nullptr, nullptr, int32_t(args.size()), reinterpret_cast<RValue*>(args.data()));
    return result;
  }
  // Gives the text of the raised error, or "(no error)" when the call goes through, so accepted
  // calls can sit in the same case table as refused ones.
  static std::string Raised(void (*builtin)(RValue*, CInstance*, CInstance*, int32_t, RValue*),
                            std::vector<CValue> args) {
    return MessageOf([&] { Call(builtin, std::move(args)); });
  }
  // The table as the test library copied it at initialisation.
  static const ZqrRunnerInterface* LibraryTable() {
    // The pointer leads into the loaded library's data and is good only until that library is
    // freed.
    return CExtensionFolders::Data<ZqrRunnerInterface>("ext.so", "ext_init_entries");
  }

  CExtensionFolders folders_;
  CConsoleCapture console_;
  std::vector<std::string> ran_;
};

// A package whose one file is the test library, with init and fin names.
DataFileExtPackageDesc LibraryPackage(const char* folder, const char* init, const char* fin) {
  DataFileExtPackageDesc p;
  p.folder = folder;
  p.name = std::string("pkg_") + folder;
  p.version = "2.0";
  // The finalisation name comes before the initialisation name in this descriptor. Both are
  // strings, so swapping them would still compile. Each function lists its name, id, kind, result
  // type, symbol and argument types, where 1 is a text and 2 a number.
  p.files = {{true,
              "ext.so",
              fin,
              init,
              1,
              {{true, "ext_init_a", 1, 1, 2, "ext_add", {2, 2}},
               {true, "native_init", 2, 1, 2, "r_0", {}},
               {true, "walk", 3, 1, 1, "ext_walk_packages", {}},
               {true, "raise", 4, 1, 2, "ext_raise", {}}}}};
  p.options = {{true, "Key", "Value", 2}};
  return p;
}

// The second script file names no initialiser and is passed over without stopping the run. The
// third names an unknown one, so the fourth is never reached and init_a appears once, from the
// native package.
TEST_F(ExtensionInitTest, FilesInitialiseInOrderAndStopAtAMissingFunction) {
  folders_.Install("ext.so");
  DataFileExtPackageDesc scripts;
  scripts.folder = "Zelvon";
  scripts.name = "scripts";
  scripts.files = {{true, "helpers.qxl", "", "ext_init_b", 2, {}},
                   {true, "more.qxl", "", "", 2, {}},
                   {true, "last.qxl", "", "not_there", 2, {}},
                   {true, "after.qxl", "", "ext_init_a", 2, {}}};
  folders_.LoadPackages({LibraryPackage("Native", "ext_init_a", "ext_fin_a"), scripts});
  // Data loads the name again, but a path is loaded once, so this points at the live counter in
  // the library the packages use.
  int* calls = CExtensionFolders::Data<int>("ext.so", "ext_calls");
  const int before = *calls;
  EXPECT_FALSE(Extension_Initialize());
  // The script wins over the package function of the same name (ext_add is
  // never called); the script package's file runs; the missing name stops.
  EXPECT_EQ(ran_, (std::vector<std::string>{"init_a", "init_b"}));
  EXPECT_EQ(*calls, before);
  EXPECT_NE(console_.Text().find("Could not locate initialization function not_there"), std::string::npos);
  ran_.clear();
  // Finalisation succeeds although initialisation stopped early. The script files have empty
  // finalisation names, so just fin_a is recorded.
  EXPECT_TRUE(Extension_Finalize());
  EXPECT_EQ(ran_, (std::vector<std::string>{"fin_a"}));
}

// No script is called native_init, so the lookup falls through to the package function bound to
// r_0 and the library's counter rises by one. The name gone matches neither, so finalisation
// fails.
TEST_F(ExtensionInitTest, APackageFunctionRunsWhenNoScriptHasTheName) {
  folders_.Install("ext.so");
  folders_.LoadPackages({LibraryPackage("Native", "native_init", "gone")});
  int* calls = CExtensionFolders::Data<int>("ext.so", "ext_calls");
  const int before = *calls;
  EXPECT_TRUE(Extension_Initialize());
  EXPECT_EQ(*calls, before + 1);
  EXPECT_FALSE(Extension_Finalize());
  EXPECT_NE(console_.Text().find("Could not locate finalization function gone"), std::string::npos);
}

TEST_F(ExtensionInitTest, PreGraphicsTakesTheFirstListedFileOfTheProgramFolder) {
  folders_.Install("ext.so");
  folders_.Install("saved.so", "save");
  char* arg = CExtensionFolders::Data<char>("ext.so", "ext_pregraphics_arg");
  // Empty parts between the bars are skipped. saved.so exists just in the save area and missing.so
  // nowhere, so ext.so is the first file that counts.
  EXPECT_TRUE(Extension_PreGraphicsInit("||saved.so|missing.so||ext.so|", "PreGraphicsInitialisation", "hello"));
  EXPECT_STREQ(arg, "hello");
  console_.Clear();
  // Neither file is in the program folder, and the message repeats the list as it was given.
  EXPECT_FALSE(Extension_PreGraphicsInit("saved.so|a.so", "PreGraphicsInitialisation", ""));
  EXPECT_EQ(console_.Text(), "Failed to initialized extension, tried files: saved.so|a.so.\n");
  console_.Clear();
  // Here the file is found but the function is not, so the message gives the full path and the
  // single text argument, type 1.
  EXPECT_FALSE(Extension_PreGraphicsInit("ext.so", "Nope", ""));
  EXPECT_EQ(console_.Text(), "Could not find function \"Nope\" in \"" + folders_.ProgramPath("ext.so") +
                                 "\" with argument types [1].\n");
}

TEST_F(ExtensionInitTest, ExternalDefineChecksInOrder) {
  folders_.Install("ext.so");
  struct Case {
    std::vector<CValue> args;
    const char* error;
  };
  // Builds an argument list from the library, symbol, a fixed 0, result type and count, followed
  // by one type per argument.
  const auto define = [](std::vector<CValue> head, std::vector<CValue> types) {
    for (CValue& t : types) head.push_back(t);
    return head;
  };
  // The order of the cases matters. The 17 types are all texts, so that case also breaks the rule
  // on texts past four arguments, yet the limit of 16 is what gets reported. A missing symbol and
  // a missing library give the same error.
  const std::vector<Case> cases = {
      {{"ext.so", "s_rrrs", 0, 1}, "Wrong number of arguments to external_define()"},
      {define({"ext.so", "ext_add", 0, 0, 2}, {0}), "Wrong number of arguments to external_define()"},
      {define({"ext.so", "r_r16", 0, 0, 17}, std::vector<CValue>(17, CValue(1))),
       "DLL functions can have at most 16 arguments"},
      {define({"ext.so", "r_r5", 0, 0, 5}, {0, 0, 1, 0, 0}),
       "DLL functions with more than 4 arguments cannot have string arguments"},
      {define({"ext.so", "no_such", 0, 0, 1}, {0}), "Error defining an external function."},
      {define({"none.so", "ext_add", 0, 0, 2}, {0, 0}), "Error defining an external function."},
      {define({"ext.so", "s_rrrs", 0, 1, 4}, {0, 0, 0, 1}), "(no error)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Raised(&F_ExternalDefine, c.args), c.error);
}

TEST_F(ExtensionInitTest, ExternalCallsAnswerByIdAndFreeUnloads) {
  folders_.Install("ext.so");
  const std::vector<CValue> args = {"ext.so", "ext_add", 0, 0, 2, 0, 0};
  const CValue id = Call(&F_ExternalDefine, args);
  EXPECT_EQ(Call(&F_ExternalDefine, args).v.real, id.v.real);  // defined twice: one id
  EXPECT_EQ(Call(&F_ExternalCall, {id, 2.0, 3.0}).v.real, 5.0);
  int* calls = CExtensionFolders::Data<int>("ext.so", "ext_calls");
  const int before = *calls;
  // A negative id or no arguments at all answers -1, while an unknown id or a wrong argument count
  // answers 0. The counter check below proves that none of the four reached the library.
  EXPECT_EQ(Call(&F_ExternalCall, {-1, 2.0, 3.0}).v.real, -1.0);
  EXPECT_EQ(Call(&F_ExternalCall, {}).v.real, -1.0);
  EXPECT_EQ(Call(&F_ExternalCall, {999, 2.0, 3.0}).v.real, 0.0);
  EXPECT_EQ(Call(&F_ExternalCall, {id, 2.0}).v.real, 0.0);
  EXPECT_EQ(*calls, before);
  // Freeing a library that was never loaded leaves the others bound. After ext.so itself is freed,
  // the old id is still accepted but answers 0.
  Call(&F_ExternalFree, {"unknown.so"});
  EXPECT_EQ(Call(&F_ExternalCall, {id, 2.0, 3.0}).v.real, 5.0);
  Call(&F_ExternalFree, {"ext.so"});
  EXPECT_EQ(Call(&F_ExternalCall, {id, 2.0, 3.0}).v.real, 0.0);
  // The error is raised even though this id is already unbound and has no arguments, so the mode
  // is checked before either. The fixture's destructor switches the mode off again.
  Options_WallpaperMode = true;
  EXPECT_EQ(Raised(&F_ExternalCall, {id}), "Error :: external_call invalid in a Live Wallpaper\n");
}

TEST_F(ExtensionInitTest, TheLibraryGetsAFullTableOf800Bytes) {
  folders_.Install("ext.so");
  folders_.LoadPackages({LibraryPackage("Native", "", "")});
  EXPECT_EQ(*CExtensionFolders::Data<unsigned long long>("ext.so", "ext_init_size"), 800u);
  const ZqrRunnerInterface* table = LibraryTable();
  // Reading the table as an array of pointers works because every entry is pointer-sized: 800
  // bytes are 100 entries of 8.
  void* const* entries = reinterpret_cast<void* const*>(table);
  for (int k = 0; k < RUNNER_INTERFACE_ENTRIES; ++k) EXPECT_NE(entries[k], nullptr) << k;
  // The data entries: the package list and the next request id.
  EXPECT_EQ(table->PackageList->count, 1);
  // The list holds the engine's own package objects, not copies.
  EXPECT_EQ(table->PackageList->packages[0], static_cast<void*>(Extension_Package(0)));
  EXPECT_NE(table->NextRequestId, nullptr);
  // The consoles: at most 1,024 bytes on the debug console, any length on
  // the output console; the format is the library's, the text is not.
  console_.Clear();
  table->DebugConsole_Printf("%s=%d|", "debug", 7);
  table->OutputConsole_Printf("%s", std::string(3000, 'o').c_str());
  table->DebugConsole_Printf("%s", std::string(3000, 'd').c_str());
  const std::string text = console_.Text();
  EXPECT_NE(text.find("debug=7|"), std::string::npos);
  EXPECT_NE(text.find(std::string(3000, 'o')), std::string::npos);
  // The 3,000 letters are cut to 1,023, which with the terminator fill 1,024 bytes. Finding a run
  // of 1,023 but none of 1,024 pins the exact cut.
  EXPECT_NE(text.find(std::string(1023, 'd')), std::string::npos);
  EXPECT_EQ(text.find(std::string(1024, 'd')), std::string::npos);
  // The record a library keeps follows the package list (the table itself
  // goes with the library).
  const ZqrPackageList* list = table->PackageList;
  Extension_FreeAll();
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(list->packages, nullptr);
}

TEST_F(ExtensionInitTest, ValueEntriesFollowTheirRules) {
  folders_.Install("ext.so");
  folders_.LoadPackages({LibraryPackage("Native", "", "")});
  const ZqrRunnerInterface* t = LibraryTable();
  CValue undefined;
  EXPECT_EQ(t->RValue_HashKey(&undefined.v), 1u);
  const CValue abc("abc");
  EXPECT_EQ(t->RValue_HashKey(&abc.v), CRC32_String("abc"));
  // The fixed number guards against the entry and CRC32_String changing together. The usual CRC-32
  // of "abc" is 891568578, and 4294967295 minus that is 3403398717, so the final inversion is not
  // applied.
  EXPECT_EQ(t->RValue_HashKey(&abc.v), 3403398717u);
  RValue unset;
  unset.flags = 0;
  unset.i64 = 0;
  unset.kind = VALUE_UNSET;
  EXPECT_EQ(MessageOf([&] { t->RValue_HashKey(&unset); }), "HASH argument is unset");
  CValue tagged(2.0);
  // Sets bits in the top byte of the kind. The entry has to mask them off and still answer a plain
  // real.
  tagged.v.kind |= 0x5A000000u;
  EXPECT_EQ(t->RValue_Kind(&tagged.v), uint32_t(VALUE_REAL));
  EXPECT_EQ(t->ArrayLength(&abc.v), -1);
  char out[8];
  // The output needs four characters per started group of three bytes, plus a terminator. Six
  // bytes need 9 and do not fit in 8, one byte needs 5 and does not fit in 3, and three bytes need
  // 5 and fit.
  EXPECT_FALSE(t->Base64Encode("abcdef", 6, out, 8));
  EXPECT_FALSE(t->Base64Encode("a", 1, out, 3));
  EXPECT_TRUE(t->Base64Encode("abc", 3, out, 8));
  EXPECT_STREQ(out, "YWJj");
  // Struct members: capacity 2 of 5.
  CValue s;
  t->StructCreate(&s.v);
  GlobalStruct->SetNamedValue("ext_struct", &s.v, RVALUE_FLAG_ALL_PROPERTIES);
  for (const char* name : {"a", "b", "c", "d", "e"}) t->StructSetReal(&s.v, name, 1.0);
  const char* names[2] = {};
  int32_t capacity = 2;
  // The capacity goes in as room and comes back as the number of names written, while the return
  // value is the full member count. A caller can see from 5 against 2 that names were left out.
  EXPECT_EQ(t->StructGetMemberNames(&s.v, names, &capacity), 5);
  EXPECT_EQ(capacity, 2);
  EXPECT_NE(names[1], nullptr);
  CValue empty;
  t->StructCreate(&empty.v);
  capacity = 4;
  EXPECT_EQ(t->StructGetMemberNames(&empty.v, names, &capacity), 0);
  EXPECT_EQ(capacity, 0);
  EXPECT_EQ(t->StructGetMember(&s.v, "c")->real, 1.0);
}

TEST_F(ExtensionInitTest, FileAndBufferEntriesAnswerForBadInput) {
  folders_.Install("ext.so");
  folders_.LoadPackages({LibraryPackage("Native", "", "")});
  const ZqrRunnerInterface* t = LibraryTable();
  char out[2048] = "x";
  EXPECT_FALSE(t->BundlePath(nullptr, sizeof(out), out));
  EXPECT_TRUE(t->BundlePath("ext.so", sizeof(out), out));
  EXPECT_EQ(std::string(out), folders_.ProgramPath("ext.so"));
  // A path that climbs out of the folder answers true with an empty text, so the return value
  // alone does not say that a path was found.
  EXPECT_TRUE(t->BundlePath("../../escape", sizeof(out), out));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(t->SavePath(nullptr, sizeof(out), out));
  EXPECT_FALSE(t->SavePath("", sizeof(out), out));
  EXPECT_TRUE(t->SavePath("../../escape", sizeof(out), out));
  EXPECT_STREQ(out, "");
  // Junk start values show that a successful call really writes both outputs. The buffer below
  // reserves 16 bytes but holds nothing, so it answers null and 0: the size is what was written,
  // not what was reserved.
  void* data = reinterpret_cast<void*>(1);
  int32_t size = 7;
  EXPECT_FALSE(t->BufferGetContent(12345, &data, &size));
  const int32_t buffer = t->Buffer_Create(16, 1, 1);
  ASSERT_GE(buffer, 0);
  EXPECT_TRUE(t->BufferGetContent(buffer, &data, &size));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(t->BufferWriteContent(12345, 0, "ab", 2, false, false), -1);
  Buffer_Destroy(buffer);
}

TEST_F(ExtensionInitTest, NativeFunctionsReachThePackagesAndRaiseErrors) {
  folders_.Install("ext.so");
  folders_.LoadPackages({LibraryPackage("Native", "", "")});
  // Record 0 is the first function bound, so its handle is the library's. This call comes before
  // the walk, which reads the packages from inside the library.
  reinterpret_cast<void (*)()>(Library_Symbol(DLL_GetRecord(0)->handle, "ext_keep_table"))();
  CValue walked;
  ASSERT_TRUE(Extension_CallById(nullptr, nullptr, 3, 0, nullptr, &walked.v));
  EXPECT_STREQ(RValue_StringText(&walked.v),
               "0 1: pkg_Native 2.0 Native files=1 options=1 [ext.so init=- functions=4 ext_init_a/ext_add id=1 "
               "args=2 ret=2] {Key=VmFsdWU= type=2}");
  CValue ignored;
  // The function was declared without arguments and is called with two, yet the call still reaches
  // it and its error comes back to the caller.
  std::vector<CValue> args = {1.0, 2.0};
  EXPECT_EQ(MessageOf([&] {
              Extension_CallById(nullptr, nullptr, 4, 2, reinterpret_cast<RValue*>(args.data()), &ignored.v);
            }),
            "native error 2");
}

TEST_F(ExtensionInitTest, LibraryThreadsShareMapsAndBuffersUnderTheLocks) {
  folders_.Install("ext.so");
  folders_.LoadPackages({LibraryPackage("Native", "", "")});
  const ZqrRunnerInterface* t = LibraryTable();
  const int32_t map = t->DsMap_CreateWithValues(0);
  const int32_t list = t->DsList_New();
  std::thread library([&] {
    for (int i = 0; i < 500; ++i) {
      t->DsMap_AddReal(map, "real", i);
      t->DsMap_AddString(map, "text", "t");
      t->DsMapAddInt64(map, "int64", i);
      t->DsMapAddBool(map, "bool", true);
      // The list is cleared ten times, last at i = 450, so the 49 maps added after that are left
      // for DsList_DestroyIndex to free.
      t->DsList_AddMapByIndex(list, t->DsMap_CreateWithValues(0));  // owned by the list
      if (i % 50 == 0) t->DsList_ClearByIndex(list);
      if (i % 70 == 0) t->DsMap_ClearByIndex(map);
    }
  });
  for (int i = 0; i < 500; ++i) DsMap_AddReal(map, "main", i);
  // Both threads must be done with the map and the list before these are destroyed.
  library.join();
  t->DsMapDestroy(map);
  DsList_DestroyIndex(list);

  // A library write waits for the frame that holds the frame lock.
  const int32_t buffer = t->Buffer_Create(8, 0, 1);
  // Starts at -2 because -1 already means a refused write, so -2 can only mean that the call has
  // not returned.
  std::atomic<int32_t> written{-2};
  Buffer_FrameMutex().Enter();
  std::thread writer([&] { written = t->BufferWriteContent(buffer, 0, "abcd", 4, false, false); });
  // Gives the writer time to reach the lock. A thread that starts late also leaves -2, so a slow
  // machine cannot fail the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(written.load(), -2);
  Buffer_FrameMutex().Leave();
  writer.join();
  EXPECT_EQ(written.load(), 4);
  void* data = nullptr;
  int32_t size = 0;
  ASSERT_TRUE(t->BufferGetContent(buffer, &data, &size));
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::string(static_cast<const char*>(data), 4), "abcd");
  // The content handed out belongs to the caller and is released through the table, apart from the
  // buffer itself.
  t->MemoryManager_Free(data);
  Buffer_Destroy(buffer);
}

}  // namespace extension_init_test
