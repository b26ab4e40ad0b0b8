// The controller database files: the SDL2 database text and file, the
// type table and the blacklist table, loaded into the library state.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"
#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"

namespace gamepad_database_test {
namespace {

// Feeds small hand-made databases and tables to the loader scripts and checks both what they print
// and what they store. Text goes in directly through Load(), or as a file that File() writes to
// the temporary folder. SDL2 lines end up in the dictionaries by GUID, by vendor and product, and
// by description; the type and blacklist rows go to dictionaries of their own. Counts and warnings
// are visible only in the debug output, so most loads run inside Output().
class GamepadDatabaseTest : public InputGamepadTest {
 protected:
  void SetUp() override {
    InputGamepadTest::SetUp();
    // The files are opened by full path in the temporary folder; TearDown switches the access off
    // again so that later tests don't inherit it.
    LoadSave_SetUnrestrictedAccess(true);
  }
  void TearDown() override {
    LoadSave_SetUnrestrictedAccess(false);
    InputGamepadTest::TearDown();
  }
  CValue Dictionary(const char* name) const { return InputMember(InputMember(state_, "__sdl2_database"), name); }
  static std::string Load(const std::string& text) {
    return Output([&] { Run(qxl_Script___input_load_sdl2_from_string_internal, {CValue(text.c_str())}); });
  }
  // A file of the given bytes in the temporary folder; its path.
  static std::string File(const char* name, const std::string& bytes) {
    const std::string path = testing::TempDir() + name;
    // Binary mode keeps the bytes as given. Text mode on Windows would turn each "\n" into "\r\n"
    // and spoil the carriage-return checks.
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
  }
};

constexpr const char* kWindowsA = "03000000123400005678000000000000,Pad A,a:b0,platform:Windows,";
constexpr const char* kWindowsB = "03000000aaaa0000bbbb000000000000,Pad B,a:b1,platform:Windows";
// This GUID has 31 digits, one fewer than the others, and is still used whole as its key. The
// platform field stands before the last one, so it has to be searched for.
constexpr const char* kWindowsC = "0300000011110000222200000000000,Pad C,platform:Windows,b:b2";

TEST_F(GamepadDatabaseTest, LinesAreCountedAndOnlyThisPlatformsAreKept) {
  const std::string text = std::string(kWindowsA) + "\n" + kWindowsB + "\n\n" +
                           "03000000333300004444000000000000,Pad L,platform:Linux\n" + "  # a comment, after spaces\n" +
                           "03000000555500006666000000000000,Pad M,platform:Linux,a:b0\r\n" + kWindowsC + "\r\n";
  const std::string output = Load(text);
  EXPECT_NE(output.find("Input: Unpacking SDL2 string...\n"), std::string::npos);
  // Pads A, B, L, M and C make 5; the blank line and the indented comment don't count. L and M are
  // for Linux, which leaves 3.
  EXPECT_NE(output.find("Input: 5 controller definitions found, of which 3 are active for this platform\n"),
            std::string::npos);
  EXPECT_NE(output.find("Input: Loaded in "), std::string::npos);
  const CValue byGuid = Dictionary("by_guid");
  EXPECT_EQ(CallBuiltin("variable_struct_names_count", {byGuid}).Real(), 3);
  // The trailing comma leaves no empty field, and the CR is trimmed away.
  const CValue a = InputMember(byGuid, "03000000123400005678000000000000");
  EXPECT_EQ(InputText(a), "[ \"03000000123400005678000000000000\",\"Pad A\",\"a:b0\",\"platform:Windows\" ]");
  // The same array in the vendor-product dictionary, under the key.
  const CValue list = InputMember(Dictionary("by_vendor_product"), "12345678");
  ASSERT_EQ(list.Length(), 1);
  EXPECT_EQ(list[0].Obj(), a.Obj());
  // The platform field in mid-line is found; the last field is still "b:b2".
  const CValue c = InputMember(byGuid, "0300000011110000222200000000000");
  // The platform field stays in the array at index 2, so "b:b2" is at index 3, without its
  // carriage return.
  EXPECT_EQ(InputText(c[3]), "b:b2");
  EXPECT_EQ(output.find("Platform not found"), std::string::npos);
}

TEST_F(GamepadDatabaseTest, SeparatorsCaseAndRepeatsOfTheDatabaseLines) {
  // A doubled comma drops the empty field: later fields move down.
  // A lower-case platform is no platform field: stored, with the warning.
  const std::string output = Load(
      "03000000123400005678000000000000,,Pad A,a:b0,platform:windows\n"
      ",,,\n"
      "03000000123400005678000000000000,Pad A2,a:b3\n");
  EXPECT_NE(output.find("Input: Warning! Platform not found for [ \"03000000123400005678000000000000\",\"Pad A\","
                        "\"a:b0\",\"platform:windows\" ]\n"),
            std::string::npos);
  // The third line repeats the GUID of the first. The warning prints the new array, then the one
  // it replaces, so the old entry must be read before it is overwritten.
  EXPECT_NE(output.find("Input: Warning! Overwriting GUID \"03000000123400005678000000000000\" with [ "
                        "\"03000000123400005678000000000000\",\"Pad A2\",\"a:b3\" ] (old=[ "
                        "\"03000000123400005678000000000000\",\"Pad A\",\"a:b0\",\"platform:windows\" ])\n"),
            std::string::npos);
  // The separators-only line counts as a line but stores nothing.
  EXPECT_NE(output.find("Input: 3 controller definitions found, of which 2 are active"), std::string::npos);
  // By GUID the last line loaded wins, while the vendor and product list below grows to two.
  EXPECT_EQ(InputText(InputMember(Dictionary("by_guid"), "03000000123400005678000000000000")[1]), "Pad A2");
  // Both stay in the key's list, the first loaded first.
  const CValue list = InputMember(Dictionary("by_vendor_product"), "12345678");
  ASSERT_EQ(list.Length(), 2);
  EXPECT_EQ(InputText(list[0][1]), "Pad A");
  // A GUID without ids goes under its prefix.
  Load("03000000aaaaabcd5678000000000000,Pad P,platform:Windows");
  EXPECT_EQ(InputMember(Dictionary("by_description"), "03000000aaaaabcd5678").Length(), 1);
}

TEST_F(GamepadDatabaseTest, TheEnvironmentTextLoadsAfterTheFileAndTheFileSkipsALongerMark) {
  const std::string mark = "\xEF\xBB\xBF";
  // The line follows the three mark bytes directly, so a mark left in place would become part of
  // the GUID.
  const std::string path =
      File("sdl2_mark.txt", mark + "03000000123400005678000000000000,From file,platform:Windows\n");
  std::string output =
      Output([&] { EXPECT_TRUE(Run(qxl_Script___input_load_sdl2_from_file, {CValue(path.c_str())}).Bool()); });
  EXPECT_NE(output.find("Input: Loading SDL2 database from \"" + path + "\"\n"), std::string::npos);
  output = Output([&] {
    Run(qxl_Script___input_load_sdl2_from_string,
        {CValue("03000000123400005678000000000000,From env,platform:Windows")});
  });
  EXPECT_NE(output.find("Input: Loading SDL2 database from string \"03000000123400005678000000000000,From env,"),
            std::string::npos);
  // This warning also proves that the mark was skipped: the file's line can only be overwritten if
  // it was stored under the plain GUID.
  EXPECT_NE(output.find("Warning! Overwriting GUID"), std::string::npos);
  EXPECT_EQ(InputText(InputMember(Dictionary("by_guid"), "03000000123400005678000000000000")[1]), "From env");
  // The vendor and product list keeps load order, so the file's entry remains first even though
  // the environment's entry replaced it by GUID.
  EXPECT_EQ(InputText(InputMember(Dictionary("by_vendor_product"), "12345678")[0][1]), "From file");

  // Exactly three bytes: not skipped as a mark, read as text (which makes no line), and no read past the end.
  const std::string three = File("sdl2_three.txt", mark);
  CValue read;
  const std::string kept = Output([&] { read = Run(qxl_Script___input_load_sdl2_from_file, {CValue(three.c_str())}); });
  // True means that the file was read, not that it held any definitions; the unreadable file in
  // the next test gives false.
  EXPECT_TRUE(read.Bool());
  EXPECT_NE(kept.find("Input: 0 controller definitions found"), std::string::npos);
}

TEST_F(GamepadDatabaseTest, AnUnreadableDatabaseSaysSoAndReturnsFalse) {
  // The list of boxes is shared between tests, so old entries have to go before the exact
  // comparison below.
  g_inputBoxes.clear();
  CValue result;
  {
    CReplacedBuiltin boxes("show_message", &InputRecordBox);
    Output([&] { result = Run(qxl_Script___input_load_sdl2_from_file, {CValue("sdl2.txt")}); });
  }
  // The kind is checked as well, so that undefined or a number can't pass for false.
  EXPECT_EQ(result.Kind(), VALUE_BOOL);
  EXPECT_FALSE(result.Bool());
  EXPECT_EQ(g_inputBoxes, std::vector<std::string>{"Could not load external SDL2 database \"sdl2.txt\""});
  EXPECT_EQ(CallBuiltin("variable_struct_names_count", {Dictionary("by_guid")}).Real(), 0);
}

TEST_F(GamepadDatabaseTest, TheCsvTablesKeepTheirRowsAndLeaveTheCarriageReturnOnTheLastField) {
  // The doubled comma gives no field, but the comma before "\r\n" leaves the carriage return as a
  // field of its own. A row of commas stays as an empty row, and the last row needs no line end.
  const CValue rows = Run(qxl_Script___input_csv_to_array, {CValue("a,,b,\r\n,,\nc")});
  EXPECT_EQ(InputText(rows), "[ [ \"a\",\"b\",\"\r\" ],[  ],[ \"c\" ] ]");

  const std::string types =
      File("types.csv", "PS4Controller,4c05c405,4c05cc09\nXBoxOneController,4c05cc09\r\nLonely\n");
  const std::string output = Output([&] { Run(qxl_Script___input_load_type_csv, {CValue(types.c_str())}); });
  // "Lonely" has a type name and no ids: it is counted but maps nothing.
  EXPECT_NE(output.find("Input: 3 controller type definitions found\n"), std::string::npos);
  const CValue table = InputMember(state_, "__raw_type_dictionary");
  EXPECT_EQ(InputText(InputMember(table, "4c05c405")), "PS4Controller");
  // The second row's id is stored with its carriage return, a different key from "4c05cc09". The
  // first row's entry is therefore not overwritten and still reads PS4Controller.
  EXPECT_EQ(InputText(InputMember(table, "4c05cc09\r")), "XBoxOneController");
  EXPECT_EQ(InputText(InputMember(table, "4c05cc09")), "PS4Controller");

  const std::string blacklist = File("blacklist.csv",
                                     "windows,description contains,a\nwindows,description contains,b\n"
                                     "windows,vid+pid,x\nwindows,vid+pid,y\nwindows,guid\nlinux,guid,g\n");
  const std::string said = Output([&] { Run(qxl_Script___input_load_blacklist_csv, {CValue(blacklist.c_str())}); });
  EXPECT_NE(said.find("Input: 5 controller blacklist definitions found\n"), std::string::npos);
  const CValue windows = InputMember(InputMember(state_, "__blacklist_dictionary"), "windows");
  // Description rows collect in an array in file order, while "vid+pid" rows become struct keys
  // with the value 1, so an id can be looked up by name.
  EXPECT_EQ(InputText(InputMember(windows, "description contains")), "[ \"a\",\"b\" ]");
  EXPECT_EQ(InputText(InputMember(windows, "vid+pid")), "{ x : 1, y : 1 }");
  // The "windows,guid" row names a filter but gives no value, so no entry is made for it.
  EXPECT_TRUE(InputMember(windows, "guid").IsUndefined());

  // A CSV that exists but cannot be read loads nothing.
  const std::string missing = testing::TempDir() + "no_such_table.csv";
  const std::string none = Output([&] { Run(qxl_Script___input_load_type_csv, {CValue(missing.c_str())}); });
  EXPECT_NE(none.find("Input: 0 controller type definitions found\n"), std::string::npos);
}

}  // namespace
}  // namespace gamepad_database_test
