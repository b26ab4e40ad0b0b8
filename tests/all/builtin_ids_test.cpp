// Compiled scripts and data files name built-ins by id, so the ids the whole
// engine registers must not move by accident: the table is compared line by
// line ("<id> <name> <argument count>") with the list checked in beside this
// file. A deliberate change (a new group, a new name) updates the list:
// ENGINE_WRITE_GOLDEN=1 rewrites it from the running engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"

namespace builtin_ids_test {

namespace {

std::string RegisteredTable() {
  BuiltinFunction_Free();
  {
    CConsoleCapture quiet(PlatformConsole::Debug);
    BuiltinGroup_RegisterCamera();
    InitQXLFunctions();
  }
  std::ostringstream out;
  for (int32_t i = 0; i < BuiltinFunction_Count(); ++i) {
    const char* name = nullptr;
    NativeFunction function = nullptr;
    int32_t argCount = 0;
    BuiltinFunction_GetEntry(i, &name, &function, &argCount);
    out << i << ' ' << name << ' ' << argCount << '\n';
  }
  BuiltinFunction_Free();
  return out.str();
}

std::string GoldenTable() {
  std::ifstream in(std::string(TESTS_ALL_DIR) + "/builtin_ids.txt");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BuiltinIds, WholeTableMatchesTheCheckedInList) {
  if (const char* write = std::getenv("ENGINE_WRITE_GOLDEN"); write != nullptr && *write == '1') {
    std::ofstream(std::string(TESTS_ALL_DIR) + "/builtin_ids.txt") << RegisteredTable();
  }
  const std::string golden = GoldenTable();
  ASSERT_FALSE(golden.empty()) << "missing " << TESTS_ALL_DIR << "/builtin_ids.txt";
  std::istringstream want(golden), got(RegisteredTable());
  std::string wantLine, gotLine;
  int line = 0;
  while (std::getline(want, wantLine)) {
    ++line;
    ASSERT_TRUE(std::getline(got, gotLine)) << "the table ends before line " << line << ": " << wantLine;
    ASSERT_EQ(gotLine, wantLine) << "first difference at line " << line;
  }
  EXPECT_FALSE(std::getline(got, gotLine)) << "the table has more entries, from: " << gotLine;
}

}  // namespace

}  // namespace builtin_ids_test
