// INI parsing, writing and the scripts' open INI file.
#include <cstdint>
#include <string>

#include "engine/data/IniFile.h"
#include "engine/data/IniOpenFile.h"
#include "engine/value/Error.h"
#include "tests/data/file_temp_root.h"

namespace ini_file_test {

namespace {

// Parses text and gives the serialised form of what was understood.
std::string Normalise(const std::string& text) {
  // A section or key the parser ignores is simply absent from the result, so comparing serialised
  // text checks names, values and order in one step.
  IniFile file;
  file.LoadFromString(text.c_str());
  return file.Serialise();
}

TEST(IniParse, ExampleRoundTripsByteForByte) {
  const std::string text =
      "[audio]\r\n"
      "volume = 0.5 ; master volume\r\n"
      "name = \"a;b\"\r\n";
  IniFile file;
  file.LoadFromString(text.c_str());
  // The unquoted value stops at the semicolon and loses the space before it, giving 0.5. The
  // quoted one keeps its semicolon as data.
  EXPECT_STREQ(file.FindValue("audio", "volume"), "0.5");
  EXPECT_STREQ(file.FindValue("audio", "name"), "a;b");
  const std::string expected =
      "[audio]\r\n"
      "volume=\"0.5\"\r\n"
      "name=\"a;b\"\r\n";
  EXPECT_EQ(file.Serialise(), expected);
  // A section line is its name plus 4: two brackets and CR LF. A key line is the key, 3 for the
  // equals sign and two quotes, then 5 for a three-character value and CR LF. That makes 9 + 14 +
  // 12 = 35 bytes, so neither spaces nor comments survive.
  EXPECT_EQ(expected.size(), (5u + 4) + (6u + 3 + 5) + (4u + 3 + 5));
  // The written form reads back to itself.
  EXPECT_EQ(Normalise(expected), expected);
}

TEST(IniParse, GrammarCases) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;  // serialised
  };
  // A key runs up to its equals sign even across line ends, so "foo", CR LF, "bar" is one key. A
  // value must start on the line of its equals sign: "a=" at a line end drops a, and b on the next
  // line is still read. A second [a] loses all its keys, m as well as the repeated k, while [c] is
  // kept although it has none.
  const Case cases[] = {
      {"key before the first section is ignored", "k=1\n[s]\na=2\n", "[s]\r\na=\"2\"\r\n"},
      {"keys span lines", "[s]\r\nfoo\r\nbar=1\r\n", "[s]\r\nfoo\r\nbar=\"1\"\r\n"},
      {"name and = at a line end define nothing", "[s]\na=\nb=2\n", "[s]\r\nb=\"2\"\r\n"},
      {"= followed by a comment defines nothing", "[s]\na= ; c\nb=2\n", "[s]\r\nb=\"2\"\r\n"},
      {"empty quoted value", "[s]\na=\"\"\n", "[s]\r\na=\"\"\r\n"},
      {"single quotes, rest of line dropped", "[s]\na='x;y' tail\nb=1", "[s]\r\na=\"x;y\"\r\nb=\"1\"\r\n"},
      {"quote ends at the line end", "[s]\na=\"open\nb=1\n", "[s]\r\na=\"open\"\r\nb=\"1\"\r\n"},
      {"double quote inside single quotes", "[s]\na='say \"hi\"'\n", "[s]\r\na=\"say \"hi\"\"\r\n"},
      {"unquoted value trimmed, cut at #", "[s]\na = x y \t# c\n", "[s]\r\na=\"x y\"\r\n"},
      {"repeated section drops its keys", "[a]\nk=1\n[b]\nj=2\n[a]\nk=9\nm=3\n[c]\n",
       "[a]\r\nk=\"1\"\r\n[b]\r\nj=\"2\"\r\n[c]\r\n"},
      {"repeated key: first wins", "[s]\nk=1\nk=2\n", "[s]\r\nk=\"1\"\r\n"},
      {"comments ending in LF, CR LF and CR", "[s]\n;a=1\n#b=2\r\n;c=3\rd=4\n", "[s]\r\nd=\"4\"\r\n"},
      {"byte-order mark skipped", "\xEF\xBB\xBF[s]\nk=1\n", "[s]\r\nk=\"1\"\r\n"},
      {"names are exact and untrimmed", "[ Audio ]\nK=1\n[audio]\nk=2\n",
       "[ Audio ]\r\nK=\"1\"\r\n[audio]\r\nk=\"2\"\r\n"},
      {"empty section name", "[]\nk=1\n", "[]\r\nk=\"1\"\r\n"},
      {"no closing bracket: nothing", "[s\nk=1\n", ""},
      {"no section at all", "k=1\n", ""},
      {"lone CR line ends", "[s]\ra=\rb=2\r", "[s]\r\nb=\"2\"\r\n"},
      {"no = at the end", "[s]\nk=1\ndangling", "[s]\r\nk=\"1\"\r\n"},
      {"empty text", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Normalise(c.text), c.expected) << c.what;
  }
}

TEST(IniParse, UnescapedQuoteCutsValueOnReread) {
  IniFile file;
  // On rereading, the quote in front of hi closes the value, which leaves "say " with its trailing
  // space, since quoted values are not trimmed. Values with double quotes therefore do not survive
  // a save and load.
  file.WriteValue("s", "k", "say \"hi\"");
  const std::string text = file.Serialise();
  EXPECT_EQ(text, "[s]\r\nk=\"say \"hi\"\"\r\n");
  IniFile again;
  again.LoadFromString(text.c_str());
  EXPECT_STREQ(again.FindValue("s", "k"), "say ");
}

TEST(IniParse, ArbitraryBytesTerminateAndWithoutDoubleQuotesReadBackToThemselves) {
  // Deterministic pseudo-random texts over the bytes that matter to the
  // parser. The writer does not escape double quotes (see above), so the
  // written form must read back to itself only when the text has none: odd
  // rounds leave them out of the alphabet.
  const char alphabet[] = "\"[]=';#\r\n \tab\xEF\xBB\xBF";
  // The fixed seed makes each failure repeatable. Unsigned arithmetic wraps by definition, so the
  // sequence is the same everywhere. The first length is 12345 % 64 = 57.
  uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    const bool quotes = round % 2 == 0;
    // Index 0 of the alphabet is the double quote, so starting at 1 leaves it out.
    const size_t first = quotes ? 0 : 1;
    std::string text;
    const int length = static_cast<int>(state % 64);
    for (int i = 0; i < length; ++i) {
      state = state * 1664525u + 1013904223u;
      // The sizeof counts the closing zero byte, hence the minus 1: 16 characters with quotes, 15
      // without. The shift takes the upper bits because the low bits of such a generator repeat
      // after short cycles.
      text += alphabet[first + (state >> 16) % (sizeof alphabet - 1 - first)];
    }
    // One more step between rounds. Without it a round of length 0 would leave the state as it
    // was, and every later round would be empty too.
    state = state * 1664525u + 1013904223u;
    // Even rounds check only that parsing and writing come to an end. Odd rounds go on to parse
    // the written form again, not the raw text, because the first pass may drop or reformat much
    // of it.
    const std::string once = Normalise(text);
    if (!quotes) {
      EXPECT_EQ(Normalise(once), once) << "from " << testing::PrintToString(text);
    }
  }
}

TEST(IniEdit, OrderNumbersAreNotReused) {
  IniFile file;
  file.LoadFromString("[a]\nx=1\ny=2\n[b]\nz=3\n");
  EXPECT_FALSE(file.Changed());
  EXPECT_TRUE(file.DeleteKey("a", "x"));
  // Loading does not count as a change, but a delete that finds its key does. The second delete of
  // x finds nothing and returns false.
  EXPECT_TRUE(file.Changed());
  EXPECT_FALSE(file.DeleteKey("a", "x"));
  file.WriteValue("a", "x", "4");   // a new key goes last in its section
  file.WriteValue("c", "k", nullptr);  // a new section goes last
  EXPECT_TRUE(file.DeleteSection("b"));
  file.WriteValue("b", "z", "5");
  // Had x got its old place back it would stand before y, and b would stand before c. A null value
  // is stored as an empty string, so k is still written.
  EXPECT_EQ(file.Serialise(), "[a]\r\ny=\"2\"\r\nx=\"4\"\r\n[c]\r\nk=\"\"\r\n[b]\r\nz=\"5\"\r\n");
  // A null section or key name is refused with false on writing and finds nothing on reading.
  EXPECT_FALSE(file.WriteValue(nullptr, "k", "v"));
  EXPECT_FALSE(file.WriteValue("a", nullptr, "v"));
  EXPECT_EQ(file.FindValue("a", nullptr), nullptr);
  EXPECT_EQ(file.FindSection(nullptr), nullptr);
}

// ---- files on disk and the open file --------------------------------------------

class IniFileTest : public FileTempRoot {
 protected:
  void TearDown() override {
    // The open file is shared state that outlives a test. Left open and changed, it would be
    // written by the next test's Ini_Open.
    Ini_DropOpenFile();
    FileTempRoot::TearDown();
  }
  const char* error = nullptr;
};

TEST_F(IniFileTest, FlushCommandWritesWhileOpen) {
  Ini_Open("savedata/settings.ini");
  Ini_WriteString("video", "scale", "2", &error);
  EXPECT_FALSE(Exists(save + "/savedata/settings.ini"));
  // This section, key and value together act as a command: the file is written at once, the
  // changed mark is cleared and the section itself is never stored.
  Ini_WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW", &error);
  EXPECT_EQ(ReadBytes(save + "/savedata/settings.ini"), "[video]\r\nscale=\"2\"\r\n");
  ASSERT_NE(Ini_OpenFile(), nullptr);
  EXPECT_FALSE(Ini_OpenFile()->Changed());
  EXPECT_FALSE(Ini_SectionExists("SYSTEM_COMMAND", &error));
  // Unchanged since the flush: closing writes nothing.
  std::filesystem::remove(save + "/savedata/settings.ini");
  EXPECT_EQ(Ini_Close(), "[video]\r\nscale=\"2\"\r\n");
  EXPECT_FALSE(Exists(save + "/savedata/settings.ini"));
  EXPECT_EQ(Ini_OpenFile(), nullptr);
}

TEST_F(IniFileTest, OtherSystemCommandsDoNothingButMarkChanged) {
  Ini_Open("cmd.ini");
  // The near misses differ from the real command in one thing each: lower case, a trailing space,
  // another key. The match is exact.
  for (const auto& kv : {std::pair<const char*, const char*>{"INI_FILE_FLUSH", "now"},
                         {"INI_FILE_FLUSH", "NOW "}, {"OTHER", "NOW"}}) {
    Ini_WriteString("SYSTEM_COMMAND", kv.first, kv.second, &error);
  }
  EXPECT_FALSE(Exists(save + "/cmd.ini"));
  EXPECT_FALSE(Ini_SectionExists("SYSTEM_COMMAND", &error));
  EXPECT_TRUE(Ini_OpenFile()->Changed());
  EXPECT_EQ(Ini_Close(), "");
  // The changed mark alone makes closing write, so a file with no sections still appears on disk,
  // with no bytes in it.
  EXPECT_TRUE(Exists(save + "/cmd.ini"));
  EXPECT_EQ(ReadBytes(save + "/cmd.ini"), "");
}

TEST_F(IniFileTest, OpenReadsSaveAreaFirstThenProgramFolder) {
  WriteBytes(prog + "/options.ini", "[o]\nfrom=prog\n");
  Ini_Open("options.ini");
  EXPECT_EQ(Ini_ReadString("o", "from", "none", &error), "prog");
  WriteBytes(save + "/options.ini", "[o]\nfrom=save\n");
  Ini_Open("options.ini");  // the unchanged first file is not written
  EXPECT_EQ(Ini_ReadString("o", "from", "none", &error), "save");
  Ini_Open("");  // an empty name keeps the open file
  EXPECT_EQ(Ini_ReadString("o", "from", "none", &error), "save");
  // The bytes still have bare line feeds and no quotes. Any write through the INI code would have
  // turned them into CR LF and quoted values.
  EXPECT_EQ(ReadBytes(save + "/options.ini"), "[o]\nfrom=save\n");
  // Writing a file read from the program folder lands in the save area.
  std::filesystem::remove(save + "/options.ini");
  // The file open until now is unchanged, so opening the same name again does not recreate the
  // copy just removed, and the read falls back to the program folder.
  Ini_Open("options.ini");
  Ini_WriteReal("o", "n", 2.0, &error);
  Ini_Close();
  EXPECT_EQ(ReadBytes(save + "/options.ini"), "[o]\r\nfrom=\"prog\"\r\nn=\"2.000000\"\r\n");
  EXPECT_EQ(ReadBytes(prog + "/options.ini"), "[o]\nfrom=prog\n");
}

TEST_F(IniFileTest, ChangedFileIsWrittenWhenAnotherOpens) {
  Ini_Open("a.ini");
  Ini_WriteString("s", "k", "v", &error);
  // Opening from a string replaces the open file just as Ini_Open does, so the pending change to
  // a.ini is written here.
  Ini_OpenFromString("[x]\ny=1\n");
  EXPECT_EQ(ReadBytes(save + "/a.ini"), "[s]\r\nk=\"v\"\r\n");
  Ini_WriteString("x", "z", "2", &error);
  EXPECT_EQ(Ini_Close(), "[x]\r\ny=\"1\"\r\nz=\"2\"\r\n");  // from a string: never written
  // With nothing open, closing gives an empty string and no error.
  EXPECT_EQ(Ini_Close(), "");
}

TEST_F(IniFileTest, RealsAndDefaults) {
  Ini_OpenFromString("[n]\na= 12.5xyz\nb=abc\n");
  EXPECT_EQ(Ini_ReadReal("n", "a", 7, &error), 12.5);
  // The default stands in for a missing key only. A key whose text does not start with a number
  // reads as 0, and 12.5xyz reads as its leading 12.5.
  EXPECT_EQ(Ini_ReadReal("n", "b", 7, &error), 0.0);
  EXPECT_EQ(Ini_ReadReal("n", "missing", 7, &error), 7.0);
  Ini_WriteReal("n", "c", 2, &error);
  // Reals are stored as text with six decimals, so 2 becomes 2.000000 and finer digits are lost.
  EXPECT_EQ(Ini_ReadString("n", "c", "", &error), "2.000000");
  EXPECT_EQ(Ini_ReadReal("n", "c", 0, &error), 2.0);
  EXPECT_EQ(ini_read_real_direct("n", "c", 0), 2.0);
  ini_write_real_direct("n", "d", -0.25);
  EXPECT_EQ(Ini_ReadString("n", "d", "", &error), "-0.250000");
  EXPECT_EQ(Ini_ReadString("n", "missing", "3", &error), "3");
  EXPECT_TRUE(Ini_KeyExists("n", "a", &error));
  EXPECT_FALSE(Ini_KeyExists("N", "a", &error));
  Ini_KeyDelete("n", "a", &error);
  EXPECT_FALSE(Ini_KeyExists("n", "a", &error));
  Ini_SectionDelete("n", &error);
  EXPECT_FALSE(Ini_SectionExists("n", &error));
  // The calls above share one error pointer, so a single check at the end covers them; missing
  // keys and names in the wrong case are no errors.
  EXPECT_EQ(error, nullptr);
}

TEST_F(IniFileTest, NoOpenFileErrors) {
  struct Case {
    const char* expected;
    // A plain function pointer is enough because the lambdas capture nothing; each gets its error
    // slot as an argument.
    void (*call)(const char** error);
  };
  const Case cases[] = {
      {"Trying to read from undefined INI file", [](const char** e) { Ini_ReadString("s", "k", "d", e); }},
      {"Trying to read from undefined INI file", [](const char** e) { Ini_ReadReal("s", "k", 1, e); }},
      {"Trying to read from undefined INI file", [](const char** e) { Ini_KeyExists("s", "k", e); }},
      {"Trying to read from undefined INI file", [](const char** e) { Ini_SectionExists("s", e); }},
      {"Trying to write to undefined INI file", [](const char** e) { Ini_WriteString("s", "k", "v", e); }},
      {"Trying to write to undefined INI file", [](const char** e) { Ini_WriteReal("s", "k", 1, e); }},
      {"Trying to change undefined INI file", [](const char** e) { Ini_KeyDelete("s", "k", e); }},
      {"Trying to change undefined INI file", [](const char** e) { Ini_SectionDelete("s", e); }},
  };
  for (const Case& c : cases) {
    // Reset for each case, so a message left by the case before cannot satisfy the check.
    const char* e = nullptr;
    c.call(&e);
    EXPECT_STREQ(e, c.expected);
  }
  // The direct forms have no error argument, so they report a missing open file by throwing.
  EXPECT_THROW(ini_read_real_direct("s", "k", 1), ZqrQXLException);
  EXPECT_THROW(ini_write_real_direct("s", "k", 1), ZqrQXLException);
}

TEST_F(IniFileTest, RefusedNameOpensEmptyAndWritesNothing) {
  Ini_Open("../outside.ini");
  Ini_WriteString("s", "k", "v", &error);
  // A refused name still leaves a usable file in memory: writes are kept and closing returns their
  // text, but nothing reaches the disk.
  EXPECT_EQ(Ini_Close(), "[s]\r\nk=\"v\"\r\n");
  EXPECT_FALSE(Exists(root + "/outside.ini"));
}

TEST_F(IniFileTest, GameEndDropsOpenFileUnwritten) {
  Ini_Open("end.ini");
  Ini_WriteString("s", "k", "v", &error);
  // Unlike Ini_Close, dropping discards the pending change.
  Ini_DropOpenFile();
  EXPECT_FALSE(Exists(save + "/end.ini"));
  EXPECT_EQ(Ini_OpenFile(), nullptr);
}

}  // namespace

}  // namespace ini_file_test
