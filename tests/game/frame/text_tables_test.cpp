// The shared table reader over small files: the line format (byte-order
// mark, line ends, comments, brace lines, keys anywhere), record numbering,
// conversions with the one error policy (a bad value keeps the default and
// is reported once), the save area's precedence and a missing table.
#include <gtest/gtest.h>

#include <string>

#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/frame/frame_fixture.h"

namespace text_tables_test {

// The reader keeps the record count here and moves it on at a closing brace, so the record being
// filled has the count so far as its index. The row_ variables below are arrays indexed by record.
QXL_VAR(rows);
QXL_VAR(row_id);
QXL_VAR(row_name);
QXL_VAR(row_num);
QXL_VAR(row_digits);
QXL_VAR(row_flag);
QXL_VAR(row_closed);

// A table with every conversion; "{" gives a name and a flag defaults, "}"
// records which record it closed.
void Defaults(const CScriptFrame&, ZqrObjectBase* list, int32_t record) {
  // Only these three fields are reset at "{". A name set before the first brace therefore turns
  // back into "none", while row_id keeps its early value.
  Var(list, var_row_name)[record] = CValue("none");
  Var(list, var_row_flag)[record] = CValue(true);
  Var(list, var_row_num)[record] = CValue(7);
}
void Closed(const CScriptFrame&, ZqrObjectBase* list, int32_t record) { Var(list, var_row_closed)[record] = CValue(1); }

TextTableDesc Table(const char* file, bool comments) {
  // Keys match anywhere in a line and "dev_name:" ends in "name:", so the longer key stands first;
  // the cases expect a dev_name: line to leave row_name at "none". Only dev_name: drops its first
  // space, which is why "name: Apple" gives " Apple".
  return TextTableDesc{
      file,
      &var_rows,
      comments,
      {{"dev_name:", &var_row_id, TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES, TextTableConv::Text},
       {"name:", &var_row_name, TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS, TextTableConv::Text},
       {"num:", &var_row_num, TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES, TextTableConv::Number, 7},
       {"digits:", &var_row_digits, TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES, TextTableConv::Digits},
       {"flag:", &var_row_flag, TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES, TextTableConv::Flag, 1}},
      &Defaults,
      &Closed,
  };
}

class TextTables : public FrameScriptTest {
 protected:
  // Reads `bytes` as the shipped `file` into a fresh list.
  ZqrObjectBase* Read(const std::string& bytes, const char* file = "rows.tmr") {
    Ship(file, bytes);
    ZqrObjectBase* list = RootedStruct("list");
    // Comments are switched off for events.tmr alone, so a case picks the comment rule through its
    // file name.
    InFrame([&](CScriptFrame& f) { TextTable_Read(f, list, Table(file, std::string(file) != "events.tmr")); });
    return list;
  }
  static CValue At(ZqrObjectBase* list, const char* field, int32_t i) {
    const CValue array = Member(list, field);
    // An index past the end yields a marker text, which tells a field that was never written from
    // one that holds an empty value.
    return i < array.Length() ? array[i] : CValue("(no entry)");
  }
};

struct LineCase {
  const char* what;
  const char* bytes;
  const char* file;
  // In these cases this equals the number of "}" lines, whether or not a "{" came before them.
  int32_t records;
  int32_t record;  // the record checked
  const char* id;  // its row_id ("(no entry)" when never written)
  const char* name;
};

TEST_F(TextTables, ReadTheLineFormat) {
  // The key is cut out wherever it occurs and its surroundings are joined: "name: my name: is"
  // leaves " my " and " is", hence the two spaces in " my  is". An unclosed record does not
  // advance the index, so the next "{" fills the same entry and "b" replaces "lost".
  const LineCase cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF{\n\tdev_name: a\n}\n", "rows.tmr", 1, 0, "a", "none"},
      {"no final line break", "{\n\tdev_name: a\n}", "rows.tmr", 1, 0, "a", "none"},
      {"CR LF", "{\r\n\tdev_name: a\r\n\tname: Apple\r\n}\r\n", "rows.tmr", 1, 0, "a", " Apple"},
      {"a comment, then { opens the record", "// first\n{\n\tname: Kept\n}\n", "rows.tmr", 1, 0, "(no entry)", " Kept"},
      {"the second of two comments is ordinary", "{\n// one\n// two name: Two\n}\n", "rows.tmr", 1, 0, "(no entry)",
       "// two  Two"},
      {"two tabs before { are no brace", "\t\t{\n\tname: X\n}\n", "rows.tmr", 1, 0, "(no entry)", " X"},
      {"a space before { is no brace", " {\n\tname: X\n}\n", "rows.tmr", 1, 0, "(no entry)", " X"},
      {"a key before the first { lands in record 0, { overwrites its defaults",
       "\tdev_name: early\n\tname: Early\n{\n}\n", "rows.tmr", 1, 0, "early", "none"},
      {"// is text in events.tmr", "{\n\tname: a//b\n}\n", "events.tmr", 1, 0, "(no entry)", " a//b"},
      {"a value loses an inner name:", "{\n\tname: my name: is\n}\n", "rows.tmr", 1, 0, "(no entry)", " my  is"},
      {"a record without } is overwritten", "{\n\tdev_name: lost\n{\n\tdev_name: b\n}\n", "rows.tmr", 1, 0, "b",
       "none"},
      {"a stray } counts a record", "}\n{\n\tdev_name: b\n}\n", "rows.tmr", 2, 1, "b", "none"},
      {"a key anywhere in a line, the text around it kept", "{\n  text dev_name: mid\n}\n", "rows.tmr", 1, 0,
       " text  mid", "none"},
      {"quotes go, the first space of a name stays", "{\n\tdev_name: \"q\"\n\tname: \"Q\"\n}\n", "rows.tmr", 1, 0, "q",
       " Q"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    ZqrObjectBase* list = Read(c.bytes, c.file);
    EXPECT_EQ(Member(list, "rows").Int(), c.records);
    EXPECT_EQ(Text(At(list, "row_id", c.record)), c.id);
    EXPECT_EQ(Text(At(list, "row_name", c.record)), c.name);
  }
}

TEST_F(TextTables, CountRecordsAndRunTheClosingAction) {
  // The blank line between the first two records must not add to the count.
  ZqrObjectBase* list = Read("{\n\tdev_name: a\n}\n\n{\n\tdev_name: b\n}\n{\n\tdev_name: c\n}\n");
  EXPECT_EQ(Member(list, "rows").Int(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(At(list, "row_closed", i).Int(), 1);
  EXPECT_EQ(Text(At(list, "row_id", 2)), "c");
}

struct ValueCase {
  const char* line;
  const char* field;
  // Flags are compared as numbers too, 1 for true and 0 for false.
  double value;
  bool reported;
};

TEST_F(TextTables, ConvertValuesAndKeepTheDefaultOfABadOne) {
  // Digits keeps only the digit characters, so "-1.5" loses its sign and point and becomes 15. A
  // flag of 0.2 is readable and counts as false, so it is not reported.
  const ValueCase cases[] = {
      {"\tnum: 12.5", "row_num", 12.5, false},   {"\tnum: 0x10", "row_num", 16, false},
      {"\tnum: twelve", "row_num", 7, true},     {"\tdigits: -1.5", "row_digits", 15, false},
      {"\tdigits: none", "row_digits", 0, true}, {"\tflag: false", "row_flag", 0, false},
      {"\tflag: TRUE", "row_flag", 1, false},    {"\tflag: 0.2", "row_flag", 0, false},
      {"\tflag: maybe", "row_flag", 1, true},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Without this, a report from an earlier case with the same key would be found again.
    log_.Clear();
    // The tested line sits in the second record, so both the array index and the record number in
    // the message must be 1.
    ZqrObjectBase* list = Read(std::string("{\n\tdev_name: a\n}\n{\n") + c.line + "\n}\n");
    EXPECT_EQ(At(list, c.field, 1).Real(), c.value);
    // Cutting the four characters of "row_" turns "row_num" into "num:". The key keeps its own
    // colon, so the expected message reads "key num:: cannot read".
    const std::string key = std::string(c.field).substr(4) + ":";
    const std::string expected = "rows.tmr: record 1, key " + key + ": cannot read";
    EXPECT_EQ(Log().find(expected) != std::string::npos, c.reported) << Log();
    // One line for one bad value.
    if (c.reported) {
      // The first and last match coincide only when the message occurs once; the check above has
      // already ruled out no match.
      EXPECT_EQ(Log().find(expected), Log().rfind(expected));
    }
  }
}

TEST_F(TextTables, PreferASaveAreaTable) {
  // This must come before Read, which ships the other table and reads at once. One record instead
  // of two shows that the tables are not merged.
  Override("rows.tmr", "{\n\tdev_name: mine\n}\n");
  ZqrObjectBase* list = Read("{\n\tdev_name: shipped\n}\n{\n\tdev_name: more\n}\n");
  EXPECT_EQ(Member(list, "rows").Int(), 1);
  EXPECT_EQ(Text(At(list, "row_id", 0)), "mine");
}

TEST_F(TextTables, StopWithAnErrorNamingAMissingTable) {
  ZqrObjectBase* list = RootedStruct("list");
  // Nothing is shipped under this name, so the read has to fail; only the file name in the message
  // is checked, not its wording.
  const std::string error =
      MessageOf([&] { InFrame([&](CScriptFrame& f) { TextTable_Read(f, list, Table("absent.tmr", true)); }); });
  EXPECT_NE(error.find("absent.tmr"), std::string::npos) << error;
}

}  // namespace text_tables_test
