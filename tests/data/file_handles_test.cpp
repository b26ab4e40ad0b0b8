// Open files held in memory and the text and binary handle tables.
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/FileLoadSave.h"
#include "engine/data/FileTable.h"
#include "engine/platform/Console.h"
#include "tests/data/file_temp_root.h"

namespace file_handles_test {

namespace {

// ---- LoadSaveFile ------------------------------------------------------------

class LoadSaveFileTest : public FileTempRoot {};

// Each row opens one file, checks the state it starts in, closes it and checks what reached the
// disk. The rows fix these rules: a mode with "w" first empties the file, "a" starts at the end,
// "rw" and "r+" keep the contents and start at 0, and a missing file fails only for the read-only
// modes.
TEST_F(LoadSaveFileTest, OpenModeTable) {
  struct Case {
    const char* mode;
    bool existing;  // "abc" in the save area beforehand
    bool opens;
    int32_t size;
    int32_t position;
    // Also the expected result of Close, which reports whether the contents were written out.
    bool writable;
  };
  // Reading a row: {"a+", true, true, 3, 3, true} starts from the three bytes "abc", opens, has
  // size 3 and position 3, and may be written. The same mode on a missing name gives an empty
  // writable file.
  const Case cases[] = {
      {"r", true, true, 3, 0, false},    {"rb", true, true, 3, 0, false},   {"rt", true, true, 3, 0, false},
      {"w", true, true, 0, 0, true},     {"wb+", true, true, 0, 0, true},   {"a", true, true, 3, 3, true},
      {"a+", true, true, 3, 3, true},    {"ab+", true, true, 3, 3, true},   {"rw", true, true, 3, 0, true},
      {"r+", true, true, 3, 0, true},    {"br", true, true, 3, 0, false},   {"r", false, false, 0, 0, false},
      {"rt", false, false, 0, 0, false}, {"w", false, true, 0, 0, true},    {"a+", false, true, 0, 0, true},
      {"rw", false, true, 0, 0, true},
  };
  for (const Case& c : cases) {
    const std::string name = std::string("m_") + (c.existing ? "old" : "new") + ".txt";
    if (c.existing) WriteBytes(save + "/" + name, "abc");
    LoadSaveFile* file = LoadSaveFile_Open(name.c_str(), c.mode);
    // This must be an ASSERT: a null file where one was expected would be dereferenced below. Rows
    // that expect a refusal leave through the continue.
    ASSERT_EQ(file != nullptr, c.opens) << c.mode << (c.existing ? " existing" : " missing");
    if (file == nullptr) continue;
    EXPECT_EQ(file->Size(), c.size) << c.mode;
    EXPECT_EQ(file->Tell(), c.position) << c.mode;
    EXPECT_EQ(file->IsWritable(), c.writable) << c.mode;
    EXPECT_EQ(file->IsText(), std::string(c.mode).find('t') != std::string::npos) << c.mode;
    const bool written = file->Close();
    EXPECT_EQ(written, c.writable) << c.mode;
    if (c.writable) {
      // Nothing is written between open and close, so a writable file saves just what it was
      // opened with: "abc", or nothing where the mode emptied it or the file was new.
      EXPECT_EQ(ReadBytes(save + "/" + name), c.size == 0 ? "" : "abc") << c.mode;
    }
    // Rows share two names, so the file has to go before the next row. Otherwise "a+" on a missing
    // file would find the one that "w" left behind.
    std::filesystem::remove(save + "/" + name);
  }
}

// Writes go to memory. The file appears under the save area when Close runs, so a program that
// stops before Close leaves nothing on disk.
TEST_F(LoadSaveFileTest, WrittenFileReachesDiskOnlyAtClose) {
  LoadSaveFile* file = LoadSaveFile_Open("out/x.txt", "w");
  ASSERT_NE(file, nullptr);
  // The text has 6 characters, and the lone LF grows to CR LF, which makes 7. The CR LF already in
  // the text is not doubled, and the count returned is that of the bytes stored.
  EXPECT_EQ(file->WriteString("a\nb\r\nc"), 7);
  EXPECT_FALSE(Exists(save + "/out/x.txt"));
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(ReadBytes(save + "/out/x.txt"), "a\r\nb\r\nc");
}

// Opening loads the program folder's copy when the save area has none, but closing writes to the
// save area. The shipped file must keep its bytes.
TEST_F(LoadSaveFileTest, AppendToProgramFolderFileLandsInSaveArea) {
  WriteBytes(prog + "/log.txt", "old;");
  LoadSaveFile* file = LoadSaveFile_Open("log.txt", "a+");
  ASSERT_NE(file, nullptr);
  file->WriteString("new");
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(ReadBytes(save + "/log.txt"), "old;new");
  EXPECT_EQ(ReadBytes(prog + "/log.txt"), "old;");
}

// A name that leaves the allowed roots is refused at open, so the caller gets null at once and not
// a file whose contents are lost at Close.
TEST_F(LoadSaveFileTest, WritableOpenOfRefusedNameFails) {
  EXPECT_EQ(LoadSaveFile_Open("../escape.txt", "w"), nullptr);
  EXPECT_EQ(LoadSaveFile_Open("/etc/hostname", "a"), nullptr);
}

TEST_F(LoadSaveFileTest, ByteOrderMarkCases) {
  struct Case {
    std::string bytes;
    const char* mode;
    int32_t position;
  };
  // Only a complete three-byte mark in text mode moves the start to 3, even when nothing follows
  // it. Binary mode keeps the mark as data, and the first two bytes alone are data too.
  const Case cases[] = {
      {"\xEF\xBB\xBFx", "rt", 3}, {"\xEF\xBB\xBFx", "rb", 0}, {"\xEF\xBB\xBF", "rt", 3},
      {"\xEF\xBB", "rt", 0},      {"\xEF\xBBx", "rt", 0},     {"", "rt", 0},
  };
  for (const Case& c : cases) {
    LoadSaveFile* file = LoadSaveFile_FromBytes(c.bytes.data(), c.bytes.size(), c.mode, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Tell(), c.position) << c.bytes.size() << " bytes, " << c.mode;
    // These files were given no name to be saved under, so they are dropped and not closed.
    file->Discard();
  }
}

TEST_F(LoadSaveFileTest, ReadsSeeksAndGrowth) {
  LoadSaveFile* file = LoadSaveFile_FromBytes("ab", 2, "rw", "grow.bin");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ReadByte(), 'a');
  EXPECT_EQ(file->ReadByte(), 'b');
  EXPECT_TRUE(file->Eof());
  EXPECT_EQ(file->ReadByte(), -1);  // the end: the position still moves
  EXPECT_EQ(file->Tell(), 3);

  struct SeekCase {
    int32_t offset;
    int32_t origin;
    int32_t expected;
  };
  // The rows run in order on one file of 2 bytes, so origin 1 counts from the previous row's
  // result: 10 - 3 gives 7. Origin 2 counts back from the end: 1 gives 2 - 1 = 1, 9 stops at 0 and
  // -4 stops at the size. Origin 0 may go past the end but not below 0, the unknown origin 7
  // leaves position 2, and the last row stays at the 32-bit maximum where a plain sum would
  // overflow.
  const SeekCase seeks[] = {
      {1, 0, 1},  {-5, 0, 0}, {10, 0, 10}, {-3, 1, 7},   {-100, 1, 0}, {0, 2, 2},
      {1, 2, 1},  {9, 2, 0},  {-4, 2, 2},  {5, 7, 2},    {0x7FFFFFFF, 0, 0x7FFFFFFF}, {0x7FFFFFFF, 1, 0x7FFFFFFF},
  };
  for (const SeekCase& s : seeks) {
    EXPECT_EQ(file->Seek(s.offset, s.origin), s.expected) << s.offset << "," << s.origin;
  }
  // A write that would pass the 32-bit size writes nothing.
  EXPECT_EQ(file->Write("x", 1, 1), 0);
  // The seeks left the position at 0x7FFFFFFF, so one more byte would need a size of 2^31, which
  // int32_t cannot hold. The refused write must not grow the file either.
  EXPECT_EQ(file->Size(), 2);

  // Position 5 lies past the 2 bytes held. Writing one byte there makes the size 6, and bytes 2 to
  // 4 are filled with zeros.
  file->Seek(5, 0);
  EXPECT_EQ(file->Write("z", 1, 1), 1);
  EXPECT_EQ(file->Size(), 6);
  EXPECT_EQ(file->UsedSize(), 6);
  // The length is given explicitly because the zero bytes would otherwise end the string after
  // "ab".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->Data()), 6), std::string("ab\0\0\0z", 6));
  char buffer[8] = {};
  file->Seek(4, 0);
  // A short read returns what it got: 2 of the 8 asked for from position 4 in 6 bytes, then 0 at
  // the end. A negative argument gives 0 as well.
  EXPECT_EQ(file->Read(buffer, 1, 8), 2);
  EXPECT_EQ(file->Read(buffer, 1, 8), 0);
  EXPECT_EQ(file->Read(buffer, -1, 8), 0);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(ReadBytes(save + "/grow.bin"), std::string("ab\0\0\0z", 6));
}

TEST_F(LoadSaveFileTest, ReadRealAndLineEnds) {
  struct Case {
    std::string text;
    double value;
    int32_t position;
  };
  // The position shows how much was consumed: in "  12.5e1xyz" two spaces and six characters of
  // number give 8. Leading blanks are consumed even when no number follows, so "  abc" stops at 2,
  // and an exponent without digits is left unread, so "1e" gives 1.0 and stops at 1.
  const Case cases[] = {
      {"  12.5e1xyz", 125.0, 8}, {"\t-3\n", -3.0, 3}, {"  abc", 0.0, 2}, {"", 0.0, 0},
      {"1e", 1.0, 1},            {"+.5;", 0.5, 3},    {"   ", 0.0, 3},
  };
  for (const Case& c : cases) {
    LoadSaveFile* file = LoadSaveFile_FromBytes(c.text.data(), c.text.size(), "rt", nullptr);
    // No row expects -1, so a 0.0 result proves that ReadReal stores a value even when it finds no
    // number.
    double value = -1.0;
    file->ReadReal(&value);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(file->Tell(), c.position) << c.text;
    file->Discard();
  }
  // In these four bytes, position 1 is a CR, 3 is an LF and 4 is the end of the data. All three
  // count as an end of line, while the letter at 0 does not.
  LoadSaveFile* file = LoadSaveFile_FromBytes("a\rb\n", 4, "r", nullptr);
  EXPECT_FALSE(file->Eoln());
  file->Seek(1, 0);
  EXPECT_TRUE(file->Eoln());
  file->Seek(3, 0);
  EXPECT_TRUE(file->Eoln());
  file->Seek(4, 0);
  EXPECT_TRUE(file->Eoln());
  EXPECT_FALSE(file->Close());  // read only: nothing written
}

TEST(FileNumberText, FormatsAndParsesInTheCLocale) {
  EXPECT_EQ(File_FormatNumber("%g ", 0.1), "0.1 ");
  // "%g" keeps six significant digits, so 1234567 is rounded and the last digit is lost.
  EXPECT_EQ(File_FormatNumber("%g ", 1234567.0), "1.23457e+06 ");
  EXPECT_EQ(File_FormatNumber("%f", 2.0), "2.000000");
  // 1e300 has 301 digits before the point; the point and six decimals bring it to 308.
  EXPECT_EQ(File_FormatNumber("%f", 1e300).size(), 308u);  // longer than any fixed buffer
  std::size_t consumed = 0;
  // The consumed count includes the leading blanks: 2 for them and 4 for "4.25". On failure it is
  // set to 0, so the 6 from this call must not survive the next one.
  EXPECT_EQ(File_ParseNumber("  4.25rest", &consumed), 4.25);
  EXPECT_EQ(consumed, 6u);
  EXPECT_EQ(File_ParseNumber("x", &consumed), 0.0);
  EXPECT_EQ(consumed, 0u);
}

// ---- handle tables ------------------------------------------------------------

class FileTableTest : public FileTempRoot {
 protected:
  // The handle tables outlive a test, so they are emptied before each one. Tests that expect the
  // first open to return 1 depend on this.
  void SetUp() override {
    FileTempRoot::SetUp();
    FileTable_Reset();
  }
  // The reverse of SetUp: handles go first, while the folders of the base class are still in
  // place.
  void TearDown() override {
    FileTable_Reset();
    FileTempRoot::TearDown();
  }
  // Shared by the calls of a test. A successful call sets it back to null, so a check for null
  // after a failure is meaningful.
  const char* error = nullptr;
};

// A handle is the slot's number, from 1 to 31. A full table answers -1 and sets a message, unlike
// a file that cannot be opened, which leaves the message null.
TEST_F(FileTableTest, ThirtyOneSlotsPerTableAndSlotZeroUnused) {
  for (int32_t i = 1; i <= 31; ++i) {
    EXPECT_EQ(FileText_OpenFromString("x", &error), i);
    EXPECT_EQ(error, nullptr);
  }
  EXPECT_EQ(FileText_OpenFromString("x", &error), -1);
  EXPECT_STREQ(error, "Cannot open another file (maximum exceeded).");
  // The binary table is separate and starts at 1 too.
  WriteBytes(save + "/b.bin", "b");
  EXPECT_EQ(FileBin_Open("b.bin", 0, &error), 1);
  EXPECT_EQ(error, nullptr);
  // The lowest free slot is reused.
  EXPECT_EQ(FileText_Close(7, &error), 0);
  // Slots 7 and 3 are now free, and the next two opens must return 3 and then 7.
  EXPECT_EQ(FileText_Close(3, &error), 0);
  EXPECT_EQ(FileText_OpenFromString("y", &error), 3);
  EXPECT_EQ(FileText_OpenFromString("y", &error), 7);

  // Slot 1 still holds the open from above, so this loop starts at 2. One file may be open through
  // many handles at once.
  for (int32_t i = 2; i <= 31; ++i) EXPECT_EQ(FileBin_Open("b.bin", 0, &error), i);
  EXPECT_EQ(FileBin_Open("b.bin", 0, &error), -1);
  EXPECT_STREQ(error, "Cannot open another file (maximum exceeded).");
  // The values just outside 1 to 31 and a negative one must be turned away before they are used as
  // an index. The text and binary functions use different messages for it.
  for (int32_t bad : {0, 32, -1}) {
    FileBin_Position(bad, &error);
    EXPECT_STREQ(error, "File is not opened.") << bad;
    FileText_ReadString(bad, &error);
    EXPECT_STREQ(error, "File is not opened for reading.") << bad;
  }
}

// Reading a string stops in front of the line end and leaves it unread, while readln returns the
// rest of the line with its ending. Each case runs its steps on one handle, so every step starts
// where the one before stopped.
TEST_F(FileTableTest, LineEndReadingCases) {
  struct Step {
    enum Op { kString, kLine, kEof, kEoln } op;
    std::string expected;  // text, or "1"/"0"
  };
  struct Case {
    std::string bytes;
    std::vector<Step> steps;
  };
  // In the first case "ab" is read, then further string reads give "" because the position stays
  // in front of the CR. Only readln moves past it, returning "\r\n", after which "c" can be read.
  // The literals with 0xFF are split in two because "b" is a hex digit and would be taken into the
  // escape.
  const Case cases[] = {
      {"ab\r\nc",
       {{Step::kString, "ab"}, {Step::kEoln, "1"}, {Step::kString, ""}, {Step::kString, ""},
        {Step::kLine, "\r\n"}, {Step::kString, "c"}, {Step::kEof, "1"}, {Step::kLine, ""}, {Step::kString, ""}}},
      {"ab\ncd\n", {{Step::kLine, "ab\n"}, {Step::kString, "cd"}, {Step::kLine, "\n"}, {Step::kEof, "1"}}},
      // A lone CR ends a string; readln runs on to the next LF.
      {"ab\rcd\nef", {{Step::kString, "ab"}, {Step::kLine, "\rcd\n"}, {Step::kString, "ef"}}},
      // A 0xFF byte is dropped from strings and kept by readln.
      {"a\xff" "b\n", {{Step::kString, "ab"}, {Step::kEoln, "1"}}},
      {"a\xff" "b\n", {{Step::kLine, "a\xff" "b\n"}, {Step::kEof, "1"}}},
      {"", {{Step::kEof, "1"}, {Step::kEoln, "1"}, {Step::kString, ""}, {Step::kLine, ""}}},
  };
  for (const Case& c : cases) {
    const int32_t h = FileText_OpenFromString(c.bytes.c_str(), &error);
    ASSERT_GT(h, 0);
    int index = 0;
    for (const Step& s : c.steps) {
      std::string got;
      switch (s.op) {
        case Step::kString: got = FileText_ReadString(h, &error); break;
        case Step::kLine: got = FileText_Readln(h, &error); break;
        case Step::kEof: got = FileText_Eof(h, &error) ? "1" : "0"; break;
        case Step::kEoln: got = FileText_Eoln(h, &error) ? "1" : "0"; break;
      }
      // Reading at the end of the text gives an empty string and no error, so a script has to test
      // for the end itself.
      EXPECT_EQ(error, nullptr);
      EXPECT_EQ(got, s.expected) << "case " << testing::PrintToString(c.bytes) << " step " << index;
      ++index;
    }
    // Frees the slot for the next case.
    FileText_Close(h, &error);
  }
}

// The same name is opened twice. The first open finds only the program folder's file; once a save
// area copy exists, the second open takes that one. The handle already open is not affected, and
// the slot name tells which file was used.
TEST_F(FileTableTest, OpenReadPrefersSaveAreaAndSkipsByteOrderMark) {
  WriteBytes(prog + "/t.txt", "program");
  const int32_t a = FileText_OpenRead("t.txt", &error);
  EXPECT_EQ(FileText_ReadString(a, &error), "program");
  EXPECT_EQ(FileText_SlotName(a), prog + "/t.txt");
  WriteBytes(save + "/t.txt", "\xEF\xBB\xBFsave");
  const int32_t b = FileText_OpenRead("t.txt", &error);
  EXPECT_EQ(FileText_ReadString(b, &error), "save");
  EXPECT_EQ(FileText_SlotName(b), save + "/t.txt");
  EXPECT_EQ(FileText_Close(a, &error), 0);
  EXPECT_EQ(FileText_Close(b, &error), 0);
  // From a string the mark is data.
  const int32_t c = FileText_OpenFromString("\xEF\xBB\xBFs", &error);
  EXPECT_EQ(FileText_ReadString(c, &error), "\xEF\xBB\xBFs");
  EXPECT_EQ(FileText_SlotName(c), "FileFromString");
}

// A failed open is reported by -1 and a console line, while the error message stays null. A caller
// that looks only at the error would miss it.
TEST_F(FileTableTest, FailedOpensAreLoggedAndTakeNoSlot) {
  CConsoleCapture capture(PlatformConsole::Debug);
  // A folder exists under its name but must not open as a file.
  ASSERT_EQ(mkdir((save + "/folder").c_str(), 0700), 0);
  EXPECT_EQ(FileText_OpenRead("missing.txt", &error), -1);
  EXPECT_EQ(FileText_OpenRead("folder", &error), -1);
  EXPECT_EQ(FileText_OpenRead("../outside.txt", &error), -1);
  EXPECT_EQ(FileText_OpenWrite("../outside.txt", &error), -1);
  EXPECT_EQ(FileText_OpenAppend("C:\\x.txt", &error), -1);
  EXPECT_EQ(FileText_OpenFromString(nullptr, &error), -1);
  EXPECT_EQ(FileBin_Open("../outside.bin", 1, &error), -1);
  EXPECT_EQ(FileBin_Open("missing.bin", 0, &error), -1);
  EXPECT_EQ(error, nullptr);
  const std::string log = capture.Text();
  EXPECT_NE(log.find("ERROR!!! :: Failed to open file: missing.txt"), std::string::npos) << log;
  EXPECT_NE(log.find("ERROR!!! :: wrong type for filename"), std::string::npos);
  EXPECT_NE(log.find("Error opening binary file ../outside.bin"), std::string::npos);
  // Both tables hand out 1 here, which proves that none of the failures above kept a slot.
  EXPECT_EQ(FileText_OpenFromString("x", &error), 1);
  EXPECT_EQ(FileBin_Open("new.bin", 1, &error), 1);
  EXPECT_FALSE(Exists(root + "/outside.txt"));
  EXPECT_FALSE(Exists(root + "/outside.bin"));
}

// A lone LF is stored as CR LF, Writeln adds another CR LF, and each real is followed by a space,
// so two reals in a row stay apart. Closing a written file returns 1, a read one 0.
TEST_F(FileTableTest, WritingAndAppendingText) {
  const int32_t h = FileText_OpenWrite("notes/a.txt", &error);
  ASSERT_GT(h, 0);
  FileText_WriteString(h, "x\ny", &error);
  FileText_Writeln(h, &error);
  FileText_WriteReal(h, 0.1, &error);
  FileText_WriteReal(h, 1234567.0, &error);
  EXPECT_EQ(error, nullptr);
  FileText_ReadString(h, &error);
  EXPECT_STREQ(error, "File is not opened for reading.");
  EXPECT_EQ(FileText_Close(h, &error), 1);
  EXPECT_EQ(ReadBytes(save + "/notes/a.txt"), "x\r\ny\r\n0.1 1.23457e+06 ");

  WriteBytes(prog + "/shipped.txt", "old\r\n");
  const int32_t a = FileText_OpenAppend("shipped.txt", &error);
  FileText_WriteString(a, "new", &error);
  EXPECT_EQ(FileText_Close(a, &error), 1);
  EXPECT_EQ(ReadBytes(save + "/shipped.txt"), "old\r\nnew");
  EXPECT_EQ(ReadBytes(prog + "/shipped.txt"), "old\r\n");

  // The append saved its result in the save area, so this read opens that copy. It starts with
  // "old", which is no number, hence the 0.0 below.
  const int32_t r = FileText_OpenRead("shipped.txt", &error);
  FileText_WriteString(r, "x", &error);
  EXPECT_STREQ(error, "File not opened for writing.");
  EXPECT_EQ(FileText_ReadReal(r, &error), 0.0);
  EXPECT_EQ(FileText_Close(r, &error), 0);
}

// A number outside 1 to 31 sets an error. One within the range that has no file also returns 0,
// but quietly, and clears the message left by the call before.
TEST_F(FileTableTest, TextCloseHandles) {
  EXPECT_EQ(FileText_Close(0, &error), 0);
  EXPECT_STREQ(error, "Trying to close text file that has not been opened.");
  EXPECT_EQ(FileText_Close(32, &error), 0);
  EXPECT_STREQ(error, "Trying to close text file that has not been opened.");
  EXPECT_EQ(FileText_Close(5, &error), 0);  // never opened, within 1-31
  EXPECT_EQ(error, nullptr);
}

TEST_F(FileTableTest, ReadRealThroughHandle) {
  const int32_t h = FileText_OpenFromString("  12.5e1xyz", &error);
  EXPECT_EQ(FileText_ReadReal(h, &error), 125.0);
  // The real stopped at position 8, so the string read continues with the rest of the line.
  EXPECT_EQ(FileText_ReadString(h, &error), "xyz");
}

TEST_F(FileTableTest, BinarySizeGrowthAndClose) {
  const int32_t h = FileBin_Open("bin/new.dat", 1, &error);
  ASSERT_EQ(h, 1);
  // Only the low 8 bits are stored, so 0x1FF becomes 0xFF.
  for (int v : {1, 2, 0x1FF}) FileBin_WriteByte(h, v, &error);
  EXPECT_EQ(FileBin_Size(h, &error), 3);
  EXPECT_EQ(FileBin_Position(h, &error), 3);
  // Seeking past the 3 bytes does not grow the file; the write at position 10 does. The size
  // becomes 11, with zeros in positions 3 to 9.
  FileBin_Seek(h, 10, &error);
  FileBin_WriteByte(h, 7, &error);
  EXPECT_EQ(FileBin_Size(h, &error), 11);
  EXPECT_EQ(FileBin_Position(h, &error), 11);  // size leaves the position alone
  FileBin_ReadByte(h, &error);
  EXPECT_STREQ(error, "Error reading byte.");  // mode 1 does not read
  EXPECT_EQ(FileBin_Close(h, &error), 1);
  EXPECT_EQ(ReadBytes(save + "/bin/new.dat"), std::string("\x01\x02\xFF\0\0\0\0\0\0\0\x07", 11));
  // Closing freed the slot, so its number is now refused, with a message of its own for each
  // operation.
  FileBin_Close(h, &error);
  EXPECT_STREQ(error, "Trying to close unopened file.");
  FileBin_Rewrite(h, &error);
  EXPECT_STREQ(error, "Trying to rewrite unopened file.");
}

// Mode 0 reads, mode 1 writes, and the other values tried here do both.
TEST_F(FileTableTest, BinaryModesReadAndRewrite) {
  WriteBytes(save + "/d.bin", "AB");
  const int32_t r = FileBin_Open("d.bin", 0, &error);
  EXPECT_EQ(FileBin_ReadByte(r, &error), 'A');
  // An ignored write does not move the position either, so the next read still returns the second
  // byte.
  FileBin_WriteByte(r, 'x', &error);  // mode 0 ignores writes
  EXPECT_EQ(FileBin_ReadByte(r, &error), 'B');
  EXPECT_EQ(error, nullptr);
  // At the end the result is 0, the same as for a stored zero byte. Only the error message tells
  // them apart.
  EXPECT_EQ(FileBin_ReadByte(r, &error), 0);
  EXPECT_STREQ(error, "Error reading byte.");
  EXPECT_EQ(FileBin_Close(r, &error), 0);  // read only

  // Mode 2 keeps the contents and starts at 0. Reads and writes share one position: the write
  // replaces byte 0, and the read then returns byte 1.
  const int32_t rw = FileBin_Open("d.bin", 2, &error);
  EXPECT_EQ(FileBin_Position(rw, &error), 0);
  EXPECT_EQ(FileBin_Size(rw, &error), 2);
  FileBin_WriteByte(rw, 'a', &error);
  EXPECT_EQ(FileBin_ReadByte(rw, &error), 'B');
  EXPECT_EQ(FileBin_Close(rw, &error), 1);
  EXPECT_EQ(ReadBytes(save + "/d.bin"), "aB");

  const int32_t w = FileBin_Open("d.bin", 7, &error);  // any other mode: read and write
  // Rewrite empties the open file, so closing after one write leaves just that byte.
  FileBin_Rewrite(w, &error);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(FileBin_Size(w, &error), 0);
  FileBin_WriteByte(w, 'z', &error);
  EXPECT_EQ(FileBin_Close(w, &error), 1);
  EXPECT_EQ(ReadBytes(save + "/d.bin"), "z");
}

// The slot keeps the path the bytes came from, not the path they will be saved to. Closing writes
// the whole file to the save area, so the unchanged "Q" goes along with the new "x".
TEST_F(FileTableTest, BinaryWritesOfProgramFolderFileGoToSaveArea) {
  WriteBytes(prog + "/p.bin", "PQ");
  const int32_t h = FileBin_Open("p.bin", 2, &error);
  EXPECT_EQ(FileBin_SlotName(h), prog + "/p.bin");
  FileBin_WriteByte(h, 'x', &error);
  EXPECT_EQ(FileBin_Close(h, &error), 1);
  EXPECT_EQ(ReadBytes(save + "/p.bin"), "xQ");
  EXPECT_EQ(ReadBytes(prog + "/p.bin"), "PQ");
}

// At game end, open binary files are saved as if closed, but open text files lose what was
// written. Text has to be closed by the script to be kept.
TEST_F(FileTableTest, GameEndClosesBinaryFilesAndDropsTextFiles) {
  const int32_t b = FileBin_Open("end.bin", 1, &error);
  FileBin_WriteByte(b, 'b', &error);
  const int32_t t = FileText_OpenWrite("end.txt", &error);
  FileText_WriteString(t, "lost", &error);
  FileTable_CloseAll();
  EXPECT_EQ(ReadBytes(save + "/end.bin"), "b");
  EXPECT_FALSE(Exists(save + "/end.txt"));
  // Both tables are empty afterwards: the old binary handle is refused, and the text table starts
  // again at 1.
  FileBin_Position(b, &error);
  EXPECT_STREQ(error, "File is not opened.");
  EXPECT_EQ(FileText_OpenFromString("x", &error), 1);
}

}  // namespace

}  // namespace file_handles_test
