// Native libraries: where they load from, how their symbols bind, how calls
// are marshalled, and what a failed load reports. The library is the test
// tree's ext_testlib module, copied into a scratch program folder.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/Async.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/platform/Directory.h"
#include "engine/platform/SharedLibrary.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/extensions/Extension.h"
#include "engine/script/extensions/NativeLibrary.h"
#include "tests/script/extension_fixture.h"
#include "tools/datafile/DataFileExtensionWriter.h"

namespace extension_native_test {

namespace fs = std::filesystem;

// Checks native libraries from file lookup through symbol binding to the call itself, and then the
// packages and load diagnostics built on top. Tests install copies of one library, define or bind
// symbols to get record indexes, and call through those indexes; the library's own data symbols
// show what it received. Records and loaded libraries are shared engine state, so the folder
// fixture frees them after each test. The inspection tests at the end stand apart and feed bytes
// or files straight to the inspector.
class NativeLibraryTest : public ::testing::Test {
 protected:
  void Install(const std::string& name, const char* folder = "program") { folders_.Install(name, folder); }
  std::string ProgramPath(const std::string& name) { return folders_.ProgramPath(name); }
  template <class T>
  T* Data(const char* path, const char* symbol) {
    return CExtensionFolders::Data<T>(path, symbol);
  }

  // The result starts as a fresh value for the call to fill, and null instances are passed because
  // these calls run outside any object.
  CValue Call(int32_t record, std::vector<CValue> args) {
    CValue result;
    DLL_CallFunction(nullptr, nullptr, record, int32_t(args.size()), reinterpret_cast<RValue*>(args.data()), &result.v);
    return result;
  }
  // A string value may carry a null text, which std::string cannot be built from, so it is turned
  // into a visible marker.
  static std::string Text(const CValue& v) {
    const char* text = RValue_StringText(&v.v);
    return text != nullptr ? text : "(none)";
  }

  CExtensionFolders folders_;
  CConsoleCapture console_;
};

// Asks for pat.dll, which never exists, so the stem pat is tried in each pattern. In round 0 all
// seven files exist and libpat.so wins; in round 6 just libpat_arm64.so is left.
TEST_F(NativeLibraryTest, MissingNamesTryThePatternsInOrder) {
  const char* const patterns[] = {"libpat.so",     "pat_x64.so",   "libpat_x64.so",  "pat_arm.so",
                                  "libpat_arm.so", "pat_arm64.so", "libpat_arm64.so"};
  for (size_t k = 0; k < 7; ++k) {
    // Unloads the previous round's library first, so that the load below has to search the folder
    // again and cannot be answered from memory.
    Extension_FreeAll();
    fs::remove_all(folders_.Root() / "program");
    // This pattern and every later one exist: the earliest wins.
    for (size_t later = k; later < 7; ++later) Install(patterns[later]);
    std::string mapped;
    EXPECT_NE(DLL_Load("pat.dll", &mapped), nullptr) << patterns[k];
    EXPECT_EQ(mapped, ProgramPath(patterns[k]));
  }
  // A name without an extension tries no pattern.
  Extension_FreeAll();
  // The failure message quotes the name as it was asked for, with error code 0.
  std::string mapped;
  EXPECT_EQ(DLL_Load("pat", &mapped), nullptr);
  EXPECT_NE(console_.Text().find("LoadLibraryW(\"pat\") failed with error code 0 (\""), std::string::npos);
}

// A record is identified by its library and symbol, and its index outlives the library. Freeing
// clears the handle but keeps the slot, so an index held by a caller stays usable once the symbol
// is defined again.
TEST_F(NativeLibraryTest, OnePathLoadsOnceAndFreeingUnbindsItsRecords) {
  Install("ext.so");
  const int32_t types[2] = {DLL_TYPE_REAL, DLL_TYPE_REAL};
  const int32_t add = DLL_Define("ext.so", "ext_add", 0, 2, types, DLL_TYPE_REAL);
  const int32_t last = DLL_Define("ext.so", "ext_last", 0, 0, types, DLL_TYPE_STRING);
  ASSERT_GE(add, 0);
  ASSERT_GE(last, 0);
  EXPECT_NE(add, last);
  // Both symbols come from one load, which is why a single free below unbinds both records.
  EXPECT_EQ(DLL_GetRecord(add)->handle, DLL_GetRecord(last)->handle);
  EXPECT_EQ(DLL_Define("ext.so", "ext_add", 0, 2, types, DLL_TYPE_REAL), add);  // the same record again
  EXPECT_EQ(Call(add, {2.0, 3.5}).v.real, 5.5);
  DLL_Free("ext.so");
  EXPECT_EQ(DLL_GetRecord(add)->handle, nullptr);
  EXPECT_EQ(DLL_GetRecord(last)->handle, nullptr);
  // A call through an unbound record does not fail; it answers a real 0.
  const CValue freed = Call(add, {2.0, 3.5});
  EXPECT_EQ(RValue_Kind(&freed.v), uint32_t(VALUE_REAL));
  EXPECT_EQ(freed.v.real, 0.0);
  // Defined again, the record keeps its index and calls through the new load.
  EXPECT_EQ(DLL_Define("ext.so", "ext_add", 0, 2, types, DLL_TYPE_REAL), add);
  EXPECT_EQ(Call(add, {1.0, 1.0}).v.real, 2.0);
  EXPECT_EQ(Call(last, {}).v.real, 0.0);  // not defined again: still unbound
}

TEST_F(NativeLibraryTest, LibrariesLoadOnlyFromTheProgramFolder) {
  Install("both.so");
  Install("both.so", "save");
  Install("saved.so", "save");
  Install("outside.so", "elsewhere");
  std::string mapped;
  // The same name exists in both folders, and the mapped path shows that the program folder's copy
  // was used.
  EXPECT_NE(DLL_Load("both.so", &mapped), nullptr);
  EXPECT_EQ(mapped, ProgramPath("both.so"));
  // The save area is not searched, so this ends as an ordinary failed load.
  EXPECT_EQ(DLL_Load("saved.so", &mapped), nullptr);
  EXPECT_NE(console_.Text().find("LoadLibraryW(\"saved.so\")"), std::string::npos);
  // One path climbs out with dots and the other is absolute. The exact console text shows that the
  // refusal is all that happens: no load is attempted, so no LoadLibraryW line follows.
  for (const std::string& escape :
       {std::string("../elsewhere/outside.so"), (folders_.Root() / "elsewhere/outside.so").string()}) {
    console_.Clear();
    EXPECT_EQ(DLL_Load(escape.c_str(), &mapped), nullptr);
    EXPECT_EQ(console_.Text(),
              "Library \"" + escape + "\" not loaded: a path must lead to a file inside the program folder\n");
  }
  // A path inside the program folder is fine.
  Install("sub/inner.so");
  EXPECT_NE(DLL_Load("sub/inner.so", &mapped), nullptr);
  // Both.so is already loaded by now, so the mode refuses even a library that is in memory.
  Options_WallpaperMode = true;
  console_.Clear();
  EXPECT_EQ(DLL_Load("both.so", &mapped), nullptr);
  EXPECT_EQ(console_.Text(), "Unable to load DLL both.so in Live Wallpaper\n");
}

TEST_F(NativeLibraryTest, BindingChecksTheDeclaration) {
  Install("ext.so");
  std::string mapped;
  void* handle = DLL_Load("ext.so", &mapped);
  ASSERT_NE(handle, nullptr);
  // Holds 17 entries, one more than the limit, so the same array serves every count used below.
  std::vector<int32_t> reals(17, DLL_TYPE_REAL);
  EXPECT_GE(DLL_Bind(handle, mapped.c_str(), "r_r5", 0, 5, reals.data(), false), 0);
  std::vector<int32_t> mixed = reals;
  // One text among five arguments is enough to refuse the binding, since past four arguments they
  // must all be numbers. The count passed in decides this, not the symbol's name.
  mixed[2] = DLL_TYPE_STRING;
  console_.Clear();
  EXPECT_EQ(DLL_Bind(handle, mapped.c_str(), "r_r6", 0, 5, mixed.data(), false), -1);
  EXPECT_EQ(console_.Text(),
            "ERROR :: Extension function r_r6 has more than 4 parameters and they are not all numbers\n");
  console_.Clear();
  // All 17 types are numbers, so the limit on the count is the only rule broken here.
  EXPECT_EQ(DLL_Bind(handle, mapped.c_str(), "r_r16", 0, 17, reals.data(), false), -1);
  EXPECT_EQ(console_.Text(), "ERROR :: Extension function r_r16 has too many parameters (limit 16) - has 17\n");
  console_.Clear();
  const int32_t types[2] = {0, 1};
  EXPECT_EQ(DLL_Bind(handle, mapped.c_str(), "no_such", 0, 2, types, false), -1);
  EXPECT_EQ(console_.Text(), "Could not find function \"no_such\" in \"" + mapped + "\" with argument types [0, 1].\n");
  console_.Clear();
  // A missing symbol is reported only when types are given, which lets a caller probe for an
  // optional symbol quietly.
  EXPECT_EQ(DLL_Bind(handle, mapped.c_str(), "no_such", 0, 2, nullptr, false), -1);
  EXPECT_EQ(console_.Text(), "");  // without types nothing is printed
  // A null handle is refused with -1 even though the symbol name is a real one.
  EXPECT_EQ(DLL_Bind(nullptr, mapped.c_str(), "ext_add", 0, 2, types, false), -1);
}

TEST_F(NativeLibraryTest, RegisterCallbacksReceivesItsFourAddresses) {
  Install("ext.so");
  void** callbacks = Data<void*>("ext.so", "ext_callbacks");
  ASSERT_NE(callbacks, nullptr);
  // Still null after the load, so it is the definition below that hands over the addresses.
  EXPECT_EQ(callbacks[0], nullptr);
  // Defining this symbol also calls it at once with four engine functions. The count is 4 but no
  // types are given, which is accepted.
  EXPECT_GE(DLL_Define("ext.so", "ext_RegisterCallbacks", 0, 4, nullptr, DLL_TYPE_REAL), 0);
  EXPECT_EQ(callbacks[0], reinterpret_cast<void*>(&Async_QueueEvent));
  EXPECT_EQ(callbacks[1], reinterpret_cast<void*>(&DsMap_CreateWithValues));
  EXPECT_EQ(callbacks[2], reinterpret_cast<void*>(&DsMap_AddReal));
  EXPECT_EQ(callbacks[3], reinterpret_cast<void*>(&DsMap_AddString));
}

// Every shape: n arguments, bit i set when argument i is a text.
struct Shape {
  int32_t n;
  uint32_t texts;
  // Builds the part of the symbol name after s_ or r_. With n = 3 and texts = 2, only bit 1 is set
  // and the code is rsr; with n = 6 it is r6, since longer shapes take numbers only.
  std::string Code() const {
    if (n == 0) return "0";
    if (n > 4) return "r" + std::to_string(n);
    std::string code;
    for (int32_t i = 0; i < n; ++i) code += ((texts >> i) & 1u) ? 's' : 'r';
    return code;
  }
};

// Up to four arguments, every mix of texts and numbers is listed: 1 + 2 + 4 + 8 + 16 = 31 shapes.
// From 5 to 16 arguments there is one shape each, 12 more.
std::vector<Shape> AllShapes() {
  std::vector<Shape> shapes;
  for (int32_t n = 0; n <= 4; ++n)
    for (uint32_t texts = 0; texts < (1u << n); ++texts) shapes.push_back({n, texts});
  for (int32_t n = 5; n <= 16; ++n) shapes.push_back({n, 0});
  return shapes;
}

TEST_F(NativeLibraryTest, EveryShapeMarshalsItsArgumentsAndResult) {
  Install("ext.so");
  // The r_ functions answer only a number, so the arguments they received have to be read back
  // through this symbol.
  const int32_t last = DLL_Define("ext.so", "ext_last", 0, 0, nullptr, DLL_TYPE_STRING);
  const std::vector<Shape> shapes = AllShapes();
  ASSERT_EQ(shapes.size(), 31u + 12u);
  for (const Shape& shape : shapes) {
    std::vector<int32_t> types;
    std::vector<CValue> args;
    std::string expected;
    for (int32_t i = 0; i < shape.n; ++i) {
      const bool text = ((shape.texts >> i) & 1u) != 0;
      types.push_back(text ? DLL_TYPE_STRING : DLL_TYPE_REAL);
      // Each argument carries its own position, so swapped or shifted arguments change the text.
      // For n = 3 and texts = 2 the expected text is 0.5,'t1',2.5; halves are exact in binary and
      // print without rounding.
      const std::string piece = text ? "t" + std::to_string(i) : std::to_string(i) + ".5";
      args.push_back(text ? CValue(piece.c_str()) : CValue(i + 0.5));
      expected += (i > 0 ? "," : "") + (text ? "'" + piece + "'" : piece);
    }
    const std::string code = shape.Code();
    const int32_t s = DLL_Define("ext.so", ("s_" + code).c_str(), 0, shape.n, types.data(), DLL_TYPE_STRING);
    const int32_t r = DLL_Define("ext.so", ("r_" + code).c_str(), 0, shape.n, types.data(), DLL_TYPE_REAL);
    ASSERT_GE(s, 0) << code;
    ASSERT_GE(r, 0) << code;
    EXPECT_EQ(Text(Call(s, args)), expected) << code;
    const CValue real = Call(r, args);
    EXPECT_EQ(RValue_Kind(&real.v), uint32_t(VALUE_REAL));
    // The r_ functions return the same number for every shape, so this checks the result path
    // apart from the arguments.
    EXPECT_EQ(real.v.real, 7.25) << code;
    // Has to follow the r_ call directly, before another library function replaces the recorded
    // text.
    EXPECT_EQ(Text(Call(last, {})), expected) << code;
  }
}

TEST_F(NativeLibraryTest, CallsThatCannotRunAnswerRealZero) {
  Install("ext.so");
  int* calls = Data<int>("ext.so", "ext_calls");
  const int32_t types[3] = {DLL_TYPE_REAL, DLL_TYPE_REAL, DLL_TYPE_REAL};
  const int32_t add = DLL_Define("ext.so", "ext_add", 0, 2, types, DLL_TYPE_REAL);
  const int before = *calls;
  // Three arguments for a function declared with two: the call is dropped before the library, as
  // the unchanged counter shows, and not cut down to two.
  const CValue wrongCount = Call(add, {1.0, 2.0, 3.0});
  EXPECT_EQ(wrongCount.v.real, 0.0);
  EXPECT_EQ(*calls, before);
  // With the switch on, a correct call also answers 0 without entering the library.
  NativeCallsDisabled = true;
  EXPECT_EQ(Call(add, {1.0, 2.0}).v.real, 0.0);
  EXPECT_EQ(*calls, before);
  NativeCallsDisabled = false;
  // Kinds other than numbers pass 0; other numbers are read as reals.
  CValue i64;
  RValue_InitInt64(&i64.v, 40);
  // The 64-bit integer gives 40 and true gives 1, so the sum is 41.
  EXPECT_EQ(Call(add, {i64, CValue(true)}).v.real, 41.0);
  // The text "9" is not parsed as a number. It passes 0, and 0 + 1 is 1.
  EXPECT_EQ(Call(add, {CValue("9"), 1.0}).v.real, 1.0);
  // A null text result is a string value without text, read as empty.
  const int32_t nullText = DLL_Define("ext.so", "ext_null_text", 0, 0, nullptr, DLL_TYPE_STRING);
  const CValue empty = Call(nullText, {});
  EXPECT_EQ(RValue_Kind(&empty.v), uint32_t(VALUE_STRING));
  EXPECT_EQ(RValue_StringText(&empty.v), nullptr);
  // These are the nearest indexes outside the table on either side: -1 below it and the record
  // count just past its end.
  EXPECT_EQ(Call(-1, {}).v.real, 0.0);
  EXPECT_EQ(Call(DLL_RecordCount(), {}).v.real, 0.0);
}

TEST_F(NativeLibraryTest, BuiltinSignatureFunctionsTakeTheArgumentsAsTheyAre) {
  Install("ext.so");
  // Declared with no arguments, but the record gets the built-in call form, which hands over the
  // argument array and skips the count check.
  const int32_t index = DLL_Define("ext.so", "ext_builtin", 0, 0, nullptr, DLL_TYPE_REAL);
  ASSERT_GE(index, 0);
  EXPECT_EQ(DLL_GetRecord(index)->callForm, DLL_FORM_BUILTIN);
  // Any count reaches it, and "-ext" does not stop it.
  NativeCallsDisabled = true;
  EXPECT_EQ(Call(index, {7.0, 1.0, 1.0}).v.real, 307.0);
}

TEST_F(NativeLibraryTest, DecoratedNamesFollowTheItaniumGrammar) {
  // Decodes a name with the C++ runtime's own demangler. On failure the text is null, so it is
  // read only when status is 0; the buffer comes from malloc and is released with free, which
  // accepts null.
  const auto demangled = [](const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string out = status == 0 ? text : "(bad: " + name + ")";
    std::free(text);
    return out;
  };
  EXPECT_EQ(demangled(DLL_BuiltinSymbolItanium("my_function")),
            "my_function(RValue&, CInstance*, CInstance*, int, RValue*)");
  EXPECT_EQ(demangled(DLL_InitialiseItanium), "ZqrExtensionInitialise(ZqrRunnerInterface const*, unsigned long long)");
}

// ---- packages of the data file -----------------------------------------------------------

class ExtensionLoadTest : public NativeLibraryTest {
 protected:
  void LoadPackages(const std::vector<DataFileExtPackageDesc>& packages) { folders_.LoadPackages(packages); }
};

// The ids are out of order and leave gaps at 1 and 3, so tests can tell a table indexed by id from
// one filled in list order. The symbol no_such does not exist in the library, giving one declared
// function that cannot bind.
DataFileExtPackageDesc NativePackage(const char* folder, const char* file) {
  DataFileExtPackageDesc p;
  p.folder = folder;
  p.name = folder;
  p.files = {{true,
              file,
              "",
              "",
              1,
              {{true, "add", 2, 1, 2, "ext_add", {2, 2}},
               {true, "zero", 0, 1, 2, "ext_add", {2, 2}},
               {true, "describe", 5, 1, 1, "s_sr", {1, 2}},
               {true, "missing", 4, 1, 2, "no_such", {2}}}}};
  return p;
}

TEST_F(ExtensionLoadTest, PackagesBindTheirFunctionsByIdAndInitialiseTheLibrary) {
  Install("ext.so");
  LoadPackages({NativePackage("Native", "ext.so")});
  // The table reaches up to the largest id: id 5 needs 6 slots.
  EXPECT_EQ(Extension_TableSize(), 6);
  EXPECT_EQ(Extension_CallKind(2), 0);
  // Id 3 is a gap and answers -1, while id 4 is declared and answers 0 although its symbol is
  // missing.
  EXPECT_EQ(Extension_CallKind(3), -1);
  EXPECT_EQ(Extension_CallKind(4), 0);
  EXPECT_EQ(Extension_NativeRecord(4), -1);  // the symbol is missing
  EXPECT_NE(console_.Text().find("Could not find function \"no_such\""), std::string::npos);
  CValue result;
  std::vector<CValue> args = {CValue(2.0), CValue(40.0)};
  // Function ids start at 500,000, so 500002 selects extension function 2, which adds 2 and 40.
  EXPECT_TRUE(Extension_CallFunctionId(nullptr, nullptr, 500002, 2, reinterpret_cast<RValue*>(args.data()), &result.v));
  EXPECT_EQ(result.v.real, 42.0);
  args = {CValue("a"), CValue(1.0)};
  EXPECT_TRUE(Extension_CallById(nullptr, nullptr, 5, 2, reinterpret_cast<RValue*>(args.data()), &result.v));
  EXPECT_EQ(Text(result), "'a',1");
  // True means that the id is declared, not that native code ran: this unbound function answers
  // true with a result of 0.
  EXPECT_TRUE(Extension_CallById(nullptr, nullptr, 4, 1, reinterpret_cast<RValue*>(args.data()), &result.v));
  EXPECT_EQ(result.v.real, 0.0);
  // Below the table, a gap inside it, one past its end and far beyond: each is refused with false.
  for (int32_t id : {-1, 3, 6, 100000}) EXPECT_FALSE(Extension_CallById(nullptr, nullptr, id, 0, nullptr, &result.v));
  // Taking 500,000 from the smallest 32-bit number would overflow, so this id tests the lowest
  // edge of the range check.
  EXPECT_FALSE(Extension_CallFunctionId(nullptr, nullptr, INT32_MIN, 0, nullptr, &result.v));
  // The compiled-code path copies the arguments and routes id 500,000 + id.
  RValue* pointers[2] = {&args[0].v, &args[1].v};
  CValue viaCode;
  Extension_CallFunction(nullptr, nullptr, &viaCode.v, 2, 500005, pointers);
  EXPECT_EQ(Text(viaCode), "'a',1");
  // Function id 500,000 is extension function 0.
  std::vector<CValue> reals = {CValue(1.0), CValue(2.0)};
  RValue* realPointers[2] = {&reals[0].v, &reals[1].v};
  Extension_CallFunction(nullptr, nullptr, &viaCode.v, 2, 500000, realPointers);
  EXPECT_EQ(viaCode.v.real, 3.0);
  // Each function refers back to its package, here the same object that the package table holds.
  EXPECT_EQ(Extension_Package(0)->m_files.items[0]->m_functions.items[0]->m_package, Extension_Package(0));
  // The initialise entry got a table of 800 bytes with no empty entry.
  EXPECT_EQ(*Data<int>("ext.so", "ext_init_calls"), 1);
  EXPECT_EQ(*Data<unsigned long long>("ext.so", "ext_init_size"), 800u);
  void** entries = Data<void*>("ext.so", "ext_init_entries");
  for (int i = 0; i < 100; ++i) EXPECT_NE(entries[i], nullptr) << i;
}

TEST_F(ExtensionLoadTest, ScriptPackagesAndNonLibraryFilesLoadNothing) {
  Install("ext.so");
  // These are working library copies under other names, so a load that does not happen cannot be
  // explained by a missing file.
  Install("ext.qxlx");
  Install("ext");
  DataFileExtPackageDesc script = NativePackage("Zelvon", "ext.so");
  DataFileExtPackageDesc qxl = NativePackage("Q", "ext.qxlx");
  // Replaces the functions with a single one whose id is 1, and the bare package below uses 0. The
  // script package still declares id 5, which would make the table 6 long if it were counted.
  qxl.files[0].functions = {{true, "q", 1, 1, 2, "ext_add", {2, 2}}};
  DataFileExtPackageDesc bare = NativePackage("B", "ext");
  bare.files[0].functions = {{true, "b", 0, 1, 2, "ext_add", {2, 2}}};
  LoadPackages({script, qxl, bare});
  // The script package is left out of the tables (largest id 1).
  EXPECT_EQ(Extension_TableSize(), 2);
  EXPECT_EQ(Extension_CallKind(0), -1);
  EXPECT_EQ(Extension_CallKind(1), -1);
  EXPECT_EQ(DLL_RecordCount(), 0);
  // An empty console shows that no load was even tried, since a failed one would have printed a
  // message.
  EXPECT_EQ(console_.Text(), "");
}

TEST_F(ExtensionLoadTest, APackageWithoutItsLibraryAnswersZero) {
  // A store-platform package ships no library: its functions still have ids.
  LoadPackages({NativePackage("Store", "store_platform.so")});
  EXPECT_NE(console_.Text().find("LoadLibraryW(\"store_platform.so\") failed with error code 0"), std::string::npos);
  EXPECT_NE(console_.Text().find("File doesn't exist."), std::string::npos);
  // The function keeps its id and kind without a library behind it, so game code that calls it
  // gets a real 0 and not an error.
  EXPECT_EQ(Extension_CallKind(2), 0);
  EXPECT_EQ(Extension_NativeRecord(2), -1);
  CValue result;
  std::vector<CValue> args = {CValue(2.0), CValue(40.0)};
  EXPECT_TRUE(Extension_CallById(nullptr, nullptr, 2, 2, reinterpret_cast<RValue*>(args.data()), &result.v));
  EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_REAL));
  EXPECT_EQ(result.v.real, 0.0);
}

// ---- inspection of a library that did not load -----------------------------------------------

std::vector<uint8_t> PeFile(uint32_t size, uint32_t offset, uint32_t signature, uint16_t machine) {
  // Builds a minimal Windows library image: the two-letter mark at the start, the header's offset
  // at byte 60, the signature at that offset and the machine type 4 bytes after it. The size must
  // be at least 64 for the offset field to fit.
  std::vector<uint8_t> file(size, 0);
  file[0] = 'M';
  file[1] = 'Z';
  std::memcpy(&file[60], &offset, 4);
  // Signature and machine type take 6 bytes. The sum is done in 64 bits because 0xFFFFFFF0 + 6
  // would wrap in 32 and pass the test.
  if (uint64_t(offset) + 6 <= size) {
    std::memcpy(&file[offset], &signature, 4);
    std::memcpy(&file[offset + 4], &machine, 2);
  }
  return file;
}

TEST(NativeInspectTest, ContentFindings) {
  std::vector<uint8_t> elf(100, 0);
  // The literal is split because the E after \x7f would otherwise be read as another hex digit.
  std::memcpy(elf.data(),
              "\x7f"
              "ELF",
              4);
  std::vector<uint8_t> macho(100, 0);
  // The first two bytes are read as a little-endian number, so ca fe is reported as 0xfeca, just
  // as 7f 45 gives 0x457f above.
  std::memcpy(macho.data(), "\xca\xfe\xba\xbe", 4);
  std::vector<uint8_t> text(100, 'a');
  struct Case {
    std::vector<uint8_t> bytes;
    const char* finding;
  };
  // The cases follow the checks from the outside in: size, first mark, header offset, signature,
  // machine type. At offset 82 of 100 bytes the signature and machine type are present, yet the
  // file is refused, so the inspector wants room for more than those 6 bytes. An empty finding
  // means that nothing was wrong, even at the odd offset 81. Machine types print in decimal, so
  // 0x14C shows as 332.
  const Case cases[] = {
      {{}, "The file is empty."},
      {std::vector<uint8_t>(64, 'M'), "The file is too small to be a valid DLL."},
      {elf,
       "The file is not a valid DLL (expected a 0x5a4d signature, got 0x457f). Looks like a Mac/Linux binary (ELF)."},
      {macho,
       "The file is not a valid DLL (expected a 0x5a4d signature, got 0xfeca). Looks like a Mac binary (DyLib)."},
      {text, "The file is not a valid DLL (expected a 0x5a4d signature, got 0x6161)."},
      {PeFile(100, 82, 0x4550, 0x8664),
       "The file is not a valid DLL (file size of 100B is too small to fit a PE header at reported offset 82)."},
      {PeFile(100, 0xFFFFFFF0u, 0x4550, 0x8664),
       "The file is not a valid DLL (file size of 100B is too small to fit a PE header at reported offset "
       "4294967280)."},
      {PeFile(200, 80, 0x12345678, 0x8664),
       "The file is not a valid DLL (expected PE header at offset 80 to start with 0x00004550, got 0x12345678)."},
      {PeFile(200, 81, 0x4550, 0x8664), ""},
      {PeFile(200, 80, 0x4550, 0x14C),
       "Machine type mismatch - DLL is type 332 (x86/I386), game is type 34404 (x64/AMD64)."},
      {PeFile(200, 80, 0x4550, 0xAA64),
       "Machine type mismatch - DLL is type 43620 (ARM64), game is type 34404 (x64/AMD64)."},
      {PeFile(200, 80, 0x4550, 0x1C0),
       "Possible machine type mismatch - DLL is type 448 (ARM), game is type 34404 (x64/AMD64)."},
      {PeFile(200, 80, 0x4550, 0x1234),
       "Possible machine type mismatch - DLL is type 4660 (Unknown), game is type 34404 (x64/AMD64)."},
  };
  for (const Case& c : cases) EXPECT_EQ(DLL_InspectBytes(c.bytes.data(), c.bytes.size()), c.finding);
}

TEST(NativeInspectTest, FileFindingsAndTheFuzzSeeds) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path dir = fs::path(Platform_TempPath()) / ("ext_inspect_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  EXPECT_EQ(DLL_InspectFile((dir / "none.so").c_str()), "File doesn't exist.");
  EXPECT_EQ(DLL_InspectFile(dir.c_str()), "Path points to a directory, not a file.");
  // Places the header at 200 in a 300-byte file with the 32-bit x86 machine type, so the finding
  // must come from bytes read well past the start of the file.
  const std::vector<uint8_t> pe = PeFile(300, 200, 0x4550, 0x14C);
  std::FILE* f = std::fopen((dir / "x86.dll").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(pe.data(), 1, pe.size(), f);
  // Closing writes out the buffered bytes, so it has to come before the inspection.
  std::fclose(f);
  EXPECT_EQ(DLL_InspectFile((dir / "x86.dll").c_str()),
            "Machine type mismatch - DLL is type 332 (x86/I386), game is type 34404 (x64/AMD64).");
  // The test library is itself an ELF file, so a real binary is recognised as well as the made-up
  // bytes above.
  EXPECT_NE(DLL_InspectFile(EXT_TEST_LIBRARY).find("Looks like a Mac/Linux binary (ELF)."), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace extension_native_test
