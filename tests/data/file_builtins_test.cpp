// The file and INI built-ins called through the built-in table, as scripts
// call them: argument kinds, results and raised errors.
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/data/FileBuiltins.h"
#include "engine/data/FileTable.h"
#include "engine/data/IniOpenFile.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"
#include "tests/data/file_temp_root.h"
#include "tests/support/error_text.h"

namespace file_builtins_test {

namespace {

// The implicit constructors let one brace list mix numbers and strings. The int overload matters:
// without it a literal 0, as in {2, 0}, would convert equally well to double and to a null const
// char*, and the call would be ambiguous.
struct Arg {
  Arg(double d) : isString(false), real(d) {}  // NOLINT: scripts pass numbers and strings alike
  Arg(int i) : isString(false), real(i) {}     // NOLINT
  Arg(const char* s) : isString(true), text(s) {}  // NOLINT
  bool isString;
  double real = 0;
  std::string text;
};

// What one call produced. A result that is neither a string nor a real leaves isString false, real
// 0 and text empty, so real == 0 alone does not prove that a number came back.
struct Outcome {
  std::string error;  // "" when nothing was raised
  bool isString = false;
  double real = 0;
  std::string text;
};

class FileBuiltinsTest : public FileTempRoot {
 protected:
  static void SetUpTestSuite() {
    // The built-in table outlives a single suite, so registration is skipped when one of these
    // names is already there.
    if (BuiltinFunction_IndexOf("file_text_open_read") < 0) FileBuiltins_RegisterTextBinaryAndIni();
  }
  void SetUp() override {
    FileTempRoot::SetUp();
    // The tests hard-code handle 1 for the first file they open, which needs an empty table at the
    // start of each test.
    FileTable_Reset();
  }
  void TearDown() override {
    FileTable_Reset();
    // The open INI is shared state apart from the file table. Left open, it would break the checks
    // that expect "undefined INI file" errors.
    Ini_DropOpenFile();
    // Both flags are globals that a test may leave set. With errors still suppressed, later tests
    // would see an empty error where they expect a message.
    ErrorsSuppressed = false;
    ScriptErrorPending = false;
    FileTempRoot::TearDown();
  }

  // Runs a built-in by name as a script would: converts the arguments to RValues, invokes through
  // the table with no self or other instance, and copies the result out before freeing it.
  static Outcome Call(const char* name, std::initializer_list<Arg> args) {
    const int32_t index = BuiltinFunction_IndexOf(name);
    EXPECT_GE(index, 0) << name;
    std::vector<RValue> values(args.size());
    std::size_t i = 0;
    for (const Arg& a : args) {
      values[i].flags = 0;
      if (a.isString) {
        RValue_InitString(&values[i], a.text.c_str());
      } else {
        RValue_InitReal(&values[i], a.real);
      }
      ++i;
    }
    RValue result;
    result.flags = 0;
    // Gives the result a defined kind beforehand, so the checks below stay valid when the built-in
    // raises before storing anything.
    RValue_InitUndefined(&result);
    Outcome out;
    out.error = MessageOf(
        [&] {
          BuiltinFunction_Invoke(index, &result, nullptr, nullptr, static_cast<int32_t>(values.size()), values.data());
        },
        "");
    if (RValue_Kind(&result) == VALUE_STRING) {
      out.isString = true;
      const char* text = RValue_StringText(&result);
      // A std::string must not be built from a null pointer, so a string value without text
      // becomes "".
      out.text = text != nullptr ? text : "";
    } else if (RValue_Kind(&result) == VALUE_REAL) {
      out.real = result.real;
    }
    RValue_Free(&result);
    for (RValue& v : values) RValue_Free(&v);
    return out;
  }
};

TEST_F(FileBuiltinsTest, TextFileRoundTrip) {
  const Outcome w = Call("file_text_open_write", {"notes/a.txt"});
  ASSERT_EQ(w.error, "");
  EXPECT_EQ(w.real, 1);
  Call("file_text_write_string", {1, "line one"});
  Call("file_text_writeln", {1});
  Call("file_text_write_real", {1, 2.5});
  Call("file_text_write_string", {1, 7});  // numbers are written as text
  EXPECT_EQ(Call("file_text_close", {1}).real, 1);
  // The single space between 2.5 and 7 is what lets the two file_text_read_real calls below split
  // them again.
  EXPECT_EQ(ReadBytes(save + "/notes/a.txt"), "line one\r\n2.5 7");

  const Outcome r = Call("file_text_open_read", {"notes/a.txt"});
  EXPECT_EQ(r.real, 1);
  const Outcome s = Call("file_text_read_string", {1});
  EXPECT_TRUE(s.isString);
  EXPECT_EQ(s.text, "line one");
  // Reading a string stops before the line break, so eoln is already 1 while "\r\n" is still left
  // for file_text_readln to return.
  EXPECT_EQ(Call("file_text_eoln", {1}).real, 1);
  EXPECT_EQ(Call("file_text_readln", {1}).text, "\r\n");
  EXPECT_EQ(Call("file_text_read_real", {1}).real, 2.5);
  EXPECT_EQ(Call("file_text_read_real", {1}).real, 7);
  EXPECT_EQ(Call("file_text_eof", {1}).real, 1);
  EXPECT_EQ(Call("file_text_close", {1}).real, 0);
}

// Nothing is open here, so every handle is invalid, whether negative, merely unused or beyond the
// 31 that can be open.
TEST_F(FileBuiltinsTest, MisuseRaisesTheFixedTexts) {
  EXPECT_EQ(Call("file_text_eof", {-1}).error, "File is not opened for reading.");
  EXPECT_EQ(Call("file_text_write_string", {3, "x"}).error, "File not opened for writing.");
  EXPECT_EQ(Call("file_text_close", {40}).error, "Trying to close text file that has not been opened.");
  EXPECT_EQ(Call("file_bin_close", {2}).error, "Trying to close unopened file.");
  EXPECT_EQ(Call("file_bin_seek", {2, 0}).error, "File is not opened.");
  EXPECT_EQ(Call("file_bin_open", {"x.bin"}).error, "file_bin_open() - wrong number of arguments");
  EXPECT_EQ(Call("ini_read_string", {"s", "k", ""}).error, "Trying to read from undefined INI file");
  EXPECT_EQ(Call("ini_write_real", {"s", "k", 1}).error, "Trying to write to undefined INI file");
  EXPECT_EQ(Call("ini_section_delete", {"s"}).error, "Trying to change undefined INI file");
}

TEST_F(FileBuiltinsTest, ResultStandsWhenErrorsAreSuppressed) {
  // Handles run from 1 to 31, which fills the table; the next open has to fail.
  for (int i = 1; i <= 31; ++i) EXPECT_EQ(Call("file_text_open_from_string", {"x"}).real, i);
  ErrorsSuppressed = true;
  const Outcome full = Call("file_text_open_from_string", {"x"});
  EXPECT_EQ(full.error, "");
  EXPECT_EQ(full.real, -1);
  // Suppression stops the raise, not the record of it: the caller gets -1 and the pending flag is
  // still set.
  EXPECT_TRUE(ScriptErrorPending);
}

// Unlike file_text_write_string, which turns 7 into "7", this built-in refuses a number: it
// returns -1 and reports on the debug console.
TEST_F(FileBuiltinsTest, OpenFromStringTakesOnlyStrings) {
  CConsoleCapture capture(PlatformConsole::Debug);
  EXPECT_EQ(Call("file_text_open_from_string", {5}).real, -1);
  EXPECT_NE(capture.Text().find("ERROR!!! :: wrong type for filename"), std::string::npos);
}

TEST_F(FileBuiltinsTest, BinaryBytes) {
  const Outcome h = Call("file_bin_open", {"b.dat", 1});
  ASSERT_EQ(h.real, 1);
  // 258 is 0x102, so its low byte is 2. The 1e300 below clamps to 2147483647, whose low byte is
  // 255. Only the size is checked for these two.
  Call("file_bin_write_byte", {1, 258});
  Call("file_bin_write_byte", {1, 1e300});  // clamped to an int32 first, low byte kept
  EXPECT_EQ(Call("file_bin_size", {1}).real, 2);
  // Rewriting empties the file, so the final content is the single byte 65, "A", and not three
  // bytes.
  Call("file_bin_rewrite", {1});
  Call("file_bin_write_byte", {1, 65});
  EXPECT_EQ(Call("file_bin_close", {1}).real, 1);
  EXPECT_EQ(ReadBytes(save + "/b.dat"), "A");
  Call("file_bin_open", {"b.dat", 0});
  EXPECT_EQ(Call("file_bin_read_byte", {1}).real, 65);
  // The only byte has been read, so this read is past the end and raises. The handle stays open
  // until TearDown resets the table.
  const Outcome end = Call("file_bin_read_byte", {1});
  EXPECT_EQ(end.error, "Error reading byte.");
}

TEST_F(FileBuiltinsTest, IniTextAndNumbers) {
  Call("ini_open_from_string", {"[s]\nk=v\n"});
  EXPECT_EQ(Call("ini_read_string", {"s", "k", "d"}).text, "v");
  // A numeric default comes back as short text, "3" or "0.25", whereas ini_write_real stores six
  // decimals, so 2 reads back as "2.000000".
  EXPECT_EQ(Call("ini_read_string", {"s", "none", 3}).text, "3");
  EXPECT_EQ(Call("ini_read_string", {"s", "none", 0.25}).text, "0.25");
  Call("ini_write_real", {"s", "n", 2});
  EXPECT_EQ(Call("ini_read_string", {"s", "n", ""}).text, "2.000000");
  EXPECT_EQ(Call("ini_read_real", {"s", "n", 0}).real, 2);
  Call("ini_write_string", {1, 2, 3});  // numbers as section, key and value
  EXPECT_EQ(Call("ini_key_exists", {"1", "2"}).real, 1);
  EXPECT_EQ(Call("ini_section_exists", {"t"}).real, 0);
  Call("ini_key_delete", {"s", "k"});
  const Outcome closed = Call("ini_close", {});
  EXPECT_TRUE(closed.isString);
  // Closing returns the whole INI as text: values are quoted, sections keep the order in which
  // they were added, and the deleted k is gone.
  EXPECT_EQ(closed.text, "[s]\r\nn=\"2.000000\"\r\n[1]\r\n2=\"3\"\r\n");
  EXPECT_EQ(Call("ini_close", {}).text, "");
}

TEST_F(FileBuiltinsTest, IniFileOnDisk) {
  Call("ini_open", {"savedata/savedata.ini"});
  Call("ini_write_string", {"run", "day", "4"});
  // This section, key and value act as a command: pending changes reach the disk before ini_close,
  // and the entry itself is not stored, as the bytes below show.
  Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
  EXPECT_EQ(ReadBytes(save + "/savedata/savedata.ini"), "[run]\r\nday=\"4\"\r\n");
  Call("ini_section_delete", {"run"});
  Call("ini_close", {});
  EXPECT_EQ(ReadBytes(save + "/savedata/savedata.ini"), "");
}

}  // namespace

}  // namespace file_builtins_test
