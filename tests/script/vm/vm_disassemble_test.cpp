// Disassembly lines byte for byte, the line tables of source texts with
// their "#line " directives, the debug position table and formatted text
// appends.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/script/BuiltinTable.h"
#include "engine/script/vm/Disassemble.h"
#include "engine/script/vm/SourceLines.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/VariableNames.h"
#include "tests/script/datafile_fixture.h"
#include "tests/script/vm/vm_assembler.h"
#include "tests/support/whole_builtin_table.h"

namespace vm_disassemble_test {

// Checks the text that the disassembler prints and the lookups that lead from a code offset to a
// source line. Programs are assembled from text, disassembled one instruction at a time into a
// console that gathers the output, and compared character by character. The source line tests go
// the other way round, from a character position to a line number, file name or line text. The
// line tables sit in a shared cache with a mode switch, so tests that depend on its state clear it
// and switch the mode back.
class CTextConsole final : public tagIConsole {
 public:
  // Text is formatted into a fixed 1,024-byte line, so a longer piece would be cut. In the format
  // attribute the arguments count from 2 because the object itself is the first.
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
  }
  std::string text;
};

// A disassembly fixture with a string table loaded from a small data file.
class VMDisassembleTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    // Saved before the two debug string hooks are replaced, so that TearDown can put the whole set
    // back. With these hooks one debug string is on offer, and push.ds 0 prints it as "watch".
    savedHooks_ = VM_Hooks;
    VM_Hooks.debugStringCount = [] { return 1; };
    VM_Hooks.debugString = [](int32_t) { return "watch"; };
    CDataFileWriter w;
    DataFileWrite_GEN8(w, TestHeader());
    // Interned before the table is written out; the number it gets is later the operand of push.s.
    // The inner quotes are there to show that the disassembler prints them without escaping.
    greeting_ = uint32_t(w.Intern("hello \"you\""));
    w.StringTable();
    image_ = w.Finish();
    ASSERT_EQ(PreScan(image_), "");
  }
  void TearDown() override {
    VM_Hooks = savedHooks_;
    DataFileTest::TearDown();
  }

  // The lines of a program, each without its "[address] " prefix.
  static std::vector<std::string> Lines(const std::vector<uint8_t>& code) {
    CTextConsole console;
    std::vector<std::string> lines;
    for (uint32_t at = 0; at < code.size();) {
      console.text.clear();
      // Returns the offset of the following instruction, which drives the loop; the console is
      // emptied beforehand so that it holds one instruction's text.
      const uint32_t next = VM_DisassembleInstruction(code.data(), uint32_t(code.size()), at, &console);
      char address[16];
      // The prefix is the low 32 bits of the real memory address and differs between runs. It is
      // checked here and cut off, always 11 characters: a bracket, eight digits, a bracket and a
      // space.
      std::snprintf(address, sizeof address, "[%08x] ", uint32_t(reinterpret_cast<uintptr_t>(code.data() + at)));
      EXPECT_EQ(console.text.compare(0, 11, address), 0) << console.text;
      lines.push_back(console.text.substr(11));
      EXPECT_GT(next, at);
      at = next;
    }
    return lines;
  }

  CWholeBuiltinTable builtins_;
  DataFileImage image_;
  uint32_t greeting_ = 0;
  VMHooks savedHooks_{};
};

TEST_F(VMDisassembleTest, LinesByteForByte) {
  ASSERT_GT(BuiltinFunction_Count(), 0);
  const std::string builtin = BuiltinFunction_Name(BuiltinFunction_Entry(0));
  // The id is given out at run time, so the operand bytes in the expected lines are computed from
  // it and not written as constants.
  const int32_t speed = Variable_IdForName("vm_disassembly_speed");
  // Besides ordinary instructions this covers the odd cases: a raw push.v whose variable id 7 has
  // no name, break numbers with their own mnemonic (-1 and -10) and one without (-12), and a word
  // with an unknown operation.
  const std::string program = "pushi -1; b 0; call.i 0 2; push.v -1 " + std::to_string(speed) +
                              "; .word 0xC0050000; .word 0x00000007; push.s " + std::to_string(greeting_) +
                              "; push.ds 0; add.i.d; push.d 1.5; push.b 1; push.l -9; break -1; break -10; "
                              "break -12; .word 0x01000000; conv.i.v; pop.v.v -7 " + std::to_string(speed);
  const std::vector<std::string> lines = Lines(vmtest::Assemble(program));
  // Bytes from counter 11 (2 a byte), the mnemonic from 36, the operand from 46.
  const std::vector<std::string> expected = {
      "00000000 : ffff0f84                 push.i.e  -1\n",
      "00000004 : ffff7fb6                 b         0x00000000\n",
      "00000008 : 020002d900000000         call.i    " + builtin + "\n",
      "00000010 : ffff05c0" + std::string("") + [&] {
        // Bytes are printed in memory order, low byte first, so the id is taken apart from its
        // lowest byte upward.
        char operand[16];
        std::snprintf(operand, sizeof operand, "%02x%02x%02x%02x", speed & 0xFF, (speed >> 8) & 0xFF,
                      (speed >> 16) & 0xFF, (uint32_t(speed) >> 24) | 0xA0);
        return std::string(operand);
      }() + "         push.v    $vm_disassembly_speed$\n",
      "00000018 : 000005c007000000         push.v    $unknown$\n",
      "00000020 : " + [&] {
        char bytes[32];
        std::snprintf(bytes, sizeof bytes, "000006c0%02x%02x0000", greeting_ & 0xFF, (greeting_ >> 8) & 0xFF);
        return std::string(bytes);
      }() + "         push.s    \"hello \"you\"\"\n",
      "00000028 : 000007c000000000         push.ds    \"watch\"\n",  // the counter adds 2 for any suffix
      "00000030 : 0000020c                 add.i.d   \n",
      "00000034 : 000000c0000000000000f83f push.d    1.500000\n",
      "00000040 : 000004c001000000         push.b    true\n",
      "00000048 : 000003c0f7ffffffffffffff push.l    -9\n",
      "00000054 : ffff0fff                 chkindex  -1\n",
      "00000058 : f6ff0fff                 isnullish -10\n",
      "0000005c : f4ff0fff                 break     -12\n",
      "00000060 : 00000001                 unknown.d.d\n",
      "00000064 : 00005207                 conv.i.v  \n",
  };
  // Fatal, because the loop below indexes lines by the size of the expected list. The final
  // pop.v.v is not in that list and is checked on its own.
  ASSERT_GE(lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  // The first 19 characters are the counter, its separator and the instruction word. The next
  // eight digits encode the variable id and are skipped, so the rest starts at 27, and nine spaces
  // bring the mnemonic to column 36.
  EXPECT_EQ(lines.back().substr(0, 19), "00000068 : f9ff5545");
  EXPECT_EQ(lines.back().substr(27), "         pop.v.v   $vm_disassembly_speed$\n");
}

// A whole buffer, and an instruction cut short at the end of its code.
TEST_F(VMDisassembleTest, WholeBuffersAndTruncatedInstructions) {
  std::vector<uint8_t> code = vmtest::Assemble("pushi 7; push.d 2");
  VMBuffer* b = VMBuffer_Create("scr_x", code.data(), uint32_t(code.size()), 0, 0, false);
  CTextConsole console;
  VM_Disassemble("scr_x", b, &console);
  EXPECT_EQ(std::count(console.text.begin(), console.text.end(), '\n'), 2);
  // The buffer was created over the vector's own bytes, so it is deleted before the vector is
  // shortened.
  VMBuffer_Delete(b);
  // Leaves the four bytes of pushi and the first word of push.d.
  code.resize(8);  // push.d without its operand
  console.text.clear();
  // A complete push.d at 4 would end at 16; the returned offset stops at the code size of 8, so a
  // caller's loop ends there. The operand column stays empty.
  EXPECT_EQ(VM_DisassembleInstruction(code.data(), 8, 4, &console), 8u);
  EXPECT_EQ(console.text.substr(11), "00000004 : 000000c0                 push.d    \n");
}

TEST(VMSourceLines, LineNumbersAndDirectives) {
  struct Case {
    const char* text;
    uint32_t position;
    int32_t line;
    const char* file;
  };
  static const char kPlain[] = "a\nbb\nc";
  static const char kDirective[] = "x\n #line foo.qxl 10\ny\nz";
  static const char kNoNumber[] = "x\n #line foo.qxl";
  static const char kUtf8[] = "\xC3\xA9\xC3\xA9\nb";
  const Case cases[] = {
      {kPlain, 0, 1, ""},   {kPlain, 2, 2, ""},  {kPlain, 3, 2, ""},   {kPlain, 4, 3, ""},  // a newline starts the next line
      {kPlain, 5, 3, ""},
      {kPlain, 6, -1, ""},  // past the last character
      {kDirective, 0, 1, ""},
      {kDirective, 2, 10, "foo.qxl"},  // the directive line itself
      {kDirective, 20, 11, "foo.qxl"},
      {kDirective, 22, 12, "foo.qxl"},
      {kNoNumber, 5, 2, ""},  // a name running to the end makes an ordinary line
      {kUtf8, 3, 2, ""},      // positions count characters
  };
  for (const Case& c : cases) {
    VMDebugPosition pair{0, c.position};
    // Starts with a wrong name so that an empty result proves the lookup wrote it, including for
    // the position that finds no line.
    std::string file = "stale";
    EXPECT_EQ(SourceLines_FindLine(&pair, c.text, &file), c.line) << c.text << " @" << c.position;
    EXPECT_EQ(file, c.file);
  }
  SourceLines table;
  SourceLines_Build(&table, kDirective);
  EXPECT_EQ(table.lineCount, 4);
  // Four lines plus a closing entry at 23, the length of the text. It repeats the last line
  // number, 12, and has no file name.
  ASSERT_EQ(table.entries.size(), 5u);
  EXPECT_EQ(table.entries.back().position, 23u);
  EXPECT_EQ(table.entries.back().line, 12);
  EXPECT_EQ(table.entries.back().fileName, nullptr);
  // A missing position yields -1, and the file name pointer may be null when the caller does not
  // want it.
  EXPECT_EQ(SourceLines_FindLine(nullptr, kPlain, nullptr), -1);
  SourceLines_ClearCache();
}

TEST(VMSourceLines, CachedOnlyLookupsBuildNoTable) {
  // The crash report's mode: a text whose table was built finds its line,
  // one without finds none and gets no table.
  static const char kSeen[] = "a\nb\nc";
  static const char kUnseen[] = "x\ny\nz";
  const VMDebugPosition pair{0, 4};
  // Starts from an empty cache, so the next lookup is what builds the table for kSeen and kUnseen
  // has none.
  SourceLines_ClearCache();
  EXPECT_EQ(SourceLines_FindLine(&pair, kSeen, nullptr), 3);
  SourceLines_SetCachedOnly(true);
  EXPECT_EQ(SourceLines_FindLine(&pair, kSeen, nullptr), 3);
  EXPECT_EQ(SourceLines_FindLine(&pair, kUnseen, nullptr), -1);
  SourceLines_SetCachedOnly(false);
  // The same text resolves once the mode is off, so the refused lookup left no lasting mark on it.
  EXPECT_EQ(SourceLines_FindLine(&pair, kUnseen, nullptr), 3);
  SourceLines_ClearCache();
  // Set after clearing, so even a text that was found before must now give -1.
  SourceLines_SetCachedOnly(true);
  EXPECT_EQ(SourceLines_FindLine(&pair, kSeen, nullptr), -1) << "no cache at all";
  SourceLines_SetCachedOnly(false);
  SourceLines_ClearCache();
}

TEST(VMSourceLines, LineTexts) {
  EXPECT_STREQ(SourceLines_GetLineText(nullptr, "abc"), "<unknown source line>");
  static const char kText[] = "first\nsecond line\nlast";
  VMDebugPosition pair{0, 9};
  EXPECT_STREQ(SourceLines_GetLineText(&pair, kText), "second line");
  // Far beyond the text; the result is the last line and not the unknown-line text, which is kept
  // for a missing position.
  pair.position = 1000;  // walks at most to the last character
  EXPECT_STREQ(SourceLines_GetLineText(&pair, kText), "last");
  const std::string longLine = "x\n" + std::string(300, 'q');
  pair.position = 5;
  // A line of 300 characters comes back cut to 255.
  EXPECT_EQ(std::string(SourceLines_GetLineText(&pair, longLine.c_str())), std::string(255, 'q'));
}

TEST(VMSourceLines, DebugPositionsInForce) {
  // Pairs of code offset and source position, ordered by offset. A lookup takes the last pair at
  // or before the offset asked for: 7 falls to the pair at 4, 15 to the one at 8, and 100 to the
  // one at 16. Offset 0 comes before the first pair and finds nothing.
  const uint32_t pairs[] = {4, 0, 8, 5, 16, 9};
  VMBuffer* table = VMBuffer_Create("positions", reinterpret_cast<const uint8_t*>(pairs), sizeof pairs, 0, 0, true);
  struct Case {
    uint32_t offset;
    bool found;
    uint32_t position;
  };
  const Case cases[] = {{0, false, 0}, {4, true, 0}, {7, true, 0}, {8, true, 5}, {15, true, 5}, {100, true, 9}};
  for (const Case& c : cases) {
    VMDebugPosition pair{};
    EXPECT_EQ(DebugPositions_Find(table, c.offset, &pair), c.found) << c.offset;
    if (c.found) {
      EXPECT_EQ(pair.position, c.position) << c.offset;
    }
  }
  VMBuffer_Delete(table);
  VMDebugPosition pair{};
  // A buffer without a position table is a normal case and simply finds nothing.
  EXPECT_FALSE(DebugPositions_Find(nullptr, 0, &pair));
}

TEST(VMTextBuffer, FormattedAppendsPastTheScratchText) {
  CTextBufferScope text;
  const std::string big(5000, 'a');
  // Makes 5,003 characters: 5,000 letters, the bar and two digits. The second append adds one at
  // the end, giving 5,004, which shows that the length was kept right after the long one.
  TextBuffer_AppendFormat(&text.buffer, "%s|%d", big.c_str(), 42);
  TextBuffer_AppendFormat(&text.buffer, "%s", "!");
  ASSERT_EQ(text.buffer.length, 5004u);
  EXPECT_EQ(std::string(text.buffer.data), big + "|42!");
}

}  // namespace vm_disassemble_test
