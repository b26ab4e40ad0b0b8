// load_csv's reader over real files in a scratch save area: quoting, line
// ends inside and outside quotes, the first line's width, and the files that
// make no grid at all.
#include <cstdint>
#include <string>

#include "engine/data/CsvGrid.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsGrid.h"
#include "engine/value/RValue.h"
#include "tests/data/file_temp_root.h"

namespace csv_grid_test {

namespace {

class CsvGridTest : public FileTempRoot {
 protected:
  void SetUp() override {
    FileTempRoot::SetUp();
    DS_FreeAll();
  }
  void TearDown() override {
    DS_FreeAll();
    FileTempRoot::TearDown();
  }

  // Loads the bytes as a save-area file; the grid index (or -1).
  int32_t Load(const char* name, const std::string& bytes) {
    WriteBytes(save + "/" + name, bytes);
    return Csv_LoadToGrid(name);
  }
  static std::string Cell(int32_t index, int32_t x, int32_t y) {
    CDS_Array2D* grid = DsGrid_Find(index);
    if (grid == nullptr || !grid->Inside(x, y)) return "<outside>";
    const RValue* cell = grid->Cell(x, y);
    const char* text = RValue_StringText(cell);
    return text != nullptr ? text : "<not text>";
  }
  static bool Inside(int32_t index, int32_t x, int32_t y) { return DsGrid_Find(index)->Inside(x, y); }
};

TEST_F(CsvGridTest, QuotedFieldsLineEndsAndWidth) {
  const int32_t grid = Load("t.csv", "a,\"b,c\",d\r\n\"say \"\"hi\"\"\",2,3,extra\r\n\r\n");
  ASSERT_GE(grid, 0);
  EXPECT_TRUE(Inside(grid, 2, 1));
  EXPECT_FALSE(Inside(grid, 3, 0));  // the first line sets the width
  EXPECT_FALSE(Inside(grid, 0, 2));  // no empty row for the trailing \r\n\r\n
  EXPECT_EQ(Cell(grid, 1, 0), "b,c");
  EXPECT_EQ(Cell(grid, 0, 1), "say \"hi\"");
  EXPECT_EQ(Cell(grid, 2, 1), "3");
}

TEST_F(CsvGridTest, LineEndsInsideQuotesAndBareEnds) {
  const int32_t quoted = Load("q.csv", "\"two\nlines\",x\nlast,y");
  ASSERT_GE(quoted, 0);
  EXPECT_FALSE(Inside(quoted, 0, 2));
  EXPECT_EQ(Cell(quoted, 0, 0), "two\nlines");
  EXPECT_EQ(Cell(quoted, 0, 1), "last");
  const int32_t bare = Load("cr.csv", "a\rb\n\nc");
  ASSERT_GE(bare, 0);
  EXPECT_FALSE(Inside(bare, 0, 3));
  EXPECT_EQ(Cell(bare, 0, 2), "c");
}

TEST_F(CsvGridTest, TheProgramFolderAnswersWhenTheSaveAreaHasNoFile) {
  WriteBytes(prog + "/p.csv", "from,program\n");
  const int32_t grid = Csv_LoadToGrid("p.csv");
  ASSERT_GE(grid, 0);
  EXPECT_EQ(Cell(grid, 1, 0), "program");
}

TEST_F(CsvGridTest, MissingEmptyOrZeroLedFilesMakeNoGrid) {
  EXPECT_EQ(Csv_LoadToGrid("none.csv"), -1);
  EXPECT_EQ(Csv_LoadToGrid(nullptr), -1);
  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {{"empty.csv", ""}, {"zero.csv", std::string("\0abc", 4)}, {"blank.csv", "\r\n\n"}};
  for (const auto& file : refused) EXPECT_EQ(Load(file.name, file.bytes), -1) << file.name;
  EXPECT_EQ(DsGrid_New(1, 1), 0);  // no slot was taken by the refused files

  const int32_t open = Load("open.csv", "\"never closed,1");
  ASSERT_GE(open, 0);
  EXPECT_EQ(Cell(open, 0, 0), "never closed,1");
}

}  // namespace

}  // namespace csv_grid_test
