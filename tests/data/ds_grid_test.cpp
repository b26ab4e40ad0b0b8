// Grids: cell operations and their kinds rules, clamped regions and disks,
// grid-to-grid copies (overlapping ones within a grid included), statistics
// and searches in column order, resize, sort, shuffle, the checked and
// unchecked cell access and the accessor forms of compiled scripts.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/DsGrid.h"
#include "engine/data/DsText.h"
#include "engine/platform/Console.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/Random.h"
#include "tests/data/ds_fixture.h"
#include "tests/support/error_text.h"

namespace ds_grid_test {

namespace {

using dstest::Call;
using dstest::ErrorOf;
using dstest::V;

// Fixture for tests that also change global grid state: the switch for checked cell access and the
// hooks. TearDown resets both, so a test may leave them changed, or stop half way at an ASSERT,
// without affecting the next one. The static helpers build grids and turn them into text through
// the same built-ins the tests call.
class DsGridTest : public dstest::DsTest {
 protected:
  void SetUp() override {
    dstest::DsTest::SetUp();
    // Another suite may have swapped a body out of the shared list.
    DsGrid_ProvideBuiltins();
    DsText_ProvideBuiltins();
  }
  void TearDown() override {
    // Checked access is the state the tests start from; one that switches it off relies on this
    // line if it ends early.
    DsGrid_SelectAccessors(true);
    DsGrid_Hooks = {};
    dstest::DsTest::TearDown();
  }

  // A grid whose rows are given top to bottom.
  static V Grid(const std::vector<std::vector<V>>& rows) {
    const int h = static_cast<int>(rows.size());
    // The width comes from the first row, so the other rows must be at least as long: rows[y][x]
    // has no bounds check. No rows at all gives a 0 x 0 grid without touching rows[0].
    const int w = h > 0 ? static_cast<int>(rows[0].size()) : 0;
    V g = Call("ds_grid_create", {V(w), V(h)});
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) Call("ds_grid_set", {g, V(x), V(y), rows[y][x]});
    }
    return g;
  }

  // A w x h grid holding x + 10 * y in each cell.
  static V Numbered(int w, int h) {
    // The value names its cell: 12 can only come from (2,1). This holds for widths up to 10; in a
    // wider grid (10,0) and (0,1) would both hold 10.
    V g = Call("ds_grid_create", {V(w), V(h)});
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) Call("ds_grid_set", {g, V(x), V(y), V(x + 10 * y)});
    }
    return g;
  }

  // Marks the kind as well as the value, so a picture also catches a cell of the wrong kind: the
  // real 3 gives 3, the string gives '3', undefined gives u, and a bool gives k13, its kind
  // number. Reals print with the stream's default six significant digits, so 5.000000001 would
  // show as 5; tests about such differences compare Real() instead.
  static std::string Show(const V& v) {
    std::ostringstream out;
    switch (v.kind()) {
      case VALUE_REAL: out << v.Real(); break;
      case VALUE_STRING: out << "'" << v.Text() << "'"; break;
      case VALUE_UNDEFINED: out << "u"; break;
      default: out << "k" << v.kind(); break;
    }
    return out.str();
  }

  // The table count the handle errors name (tables keep their count).
  static std::string MaxText() { return std::to_string(DsGridTable.count); }

  // Rows separated by '|', cells by ' '.
  static std::string Picture(const V& g) {
    // Reads sizes and cells through the built-ins at coordinates inside the grid, so taking a
    // picture adds no out-of-bounds text to a console capture that is running.
    const int w = static_cast<int>(Call("ds_grid_width", {g}).Real());
    const int h = static_cast<int>(Call("ds_grid_height", {g}).Real());
    std::string s;
    for (int y = 0; y < h; ++y) {
      if (y > 0) s += "|";
      for (int x = 0; x < w; ++x) {
        if (x > 0) s += " ";
        s += Show(Call("ds_grid_get", {g, V(x), V(y)}));
      }
    }
    return s;
  }
};

// ---- creation and size -----------------------------------------------------------

TEST_F(DsGridTest, CreateGivesZeroCellsAndRefusesBadSizes) {
  const V g = Call("ds_grid_create", {V(3), V(2)});
  EXPECT_EQ(g.kind(), VALUE_REF);
  EXPECT_EQ(RValue_RefType(g.raw()), REFTYPE_DS_GRID);
  EXPECT_EQ(Picture(g), "0 0 0|0 0 0");
  EXPECT_EQ(Call("ds_grid_width", {g}).Real(), 3);
  EXPECT_EQ(Call("ds_grid_height", {g}).Real(), 2);

  // ErrorOf returns the raised text, and the message repeats both sizes as they were passed, so
  // one bad side is enough to be refused and still shows the good one.
  EXPECT_EQ(ErrorOf("ds_grid_create", {V(-1), V(5)}), "ds_grid_create :: invalid ds_grid size (-1, 5)");
  EXPECT_EQ(ErrorOf("ds_grid_create", {V(4), V(-2)}), "ds_grid_create :: invalid ds_grid size (4, -2)");
  // More cells than an index can name.
  EXPECT_EQ(ErrorOf("ds_grid_create", {V(100000), V(100000)}),
            "ds_grid_create :: invalid ds_grid size (100000, 100000)");

  // Destroying and creating again reuses the lowest free slot.
  const V second = Call("ds_grid_create", {V(1), V(1)});
  // The second grid keeps its slot in use, so getting g's index back shows that the freed slot is
  // filled again and not that a new one is added after the last. The handle g still carries the
  // old index after its grid is gone.
  Call("ds_grid_destroy", {g});
  EXPECT_EQ(Call("ds_grid_create", {V(1), V(1)}).Index(), g.Index());
  // A plain number is accepted as a handle, and 300 names no grid.
  EXPECT_EQ(ErrorOf("ds_grid_width", {V(300)}),
            "ds_grid_width argument 1 invalid reference to (ds_grid) - requested 300 max is " + MaxText());
  (void)second;
}

TEST_F(DsGridTest, AGridWithoutCellsAnswersEveryAccessAsOutside) {
  // With width 0 and height 5 there is no cell, yet both numbers are kept: the messages below
  // print [0,5] and the height still reads 5 at the end.
  const V g = Call("ds_grid_create", {V(0), V(5)});
  CConsoleCapture debug(PlatformConsole::Debug);
  EXPECT_TRUE(Call("ds_grid_get", {g, V(0), V(0)}).IsUndefined());
  Call("ds_grid_set", {g, V(0), V(0), V(1)});
  // The index in the text is 0 because SetUp freed the structures, so the first grid a test
  // creates takes the lowest slot.
  EXPECT_EQ(debug.Text(),
            "Grid 0, index out of bounds reading [0,0] - size is [0,5]\n"
            "Grid 0, index out of bounds writing [0,0] - size is [0,5]\n");
  // Call fails the test on a raised error, so these five calls have to pass over the empty grid
  // quietly.
  Call("ds_grid_set_region", {g, V(0), V(0), V(9), V(9), V(1)});
  Call("ds_grid_add_disk", {g, V(0), V(0), V(5), V(1)});
  Call("ds_grid_clear", {g, V(3)});
  Call("ds_grid_shuffle", {g});
  // V(true) goes to the int constructor and is the real 1; V::Bool makes a value of kind bool.
  Call("ds_grid_sort", {g, V(0), V(true)});
  // The answers for an area without cells differ by operation: sum and mean give 0, maximum gives
  // undefined and a searched position gives -1.
  EXPECT_EQ(Call("ds_grid_get_sum", {g, V(0), V(0), V(9), V(9)}).Real(), 0);
  EXPECT_EQ(Call("ds_grid_get_mean", {g, V(0), V(0), V(9), V(9)}).Real(), 0);
  EXPECT_TRUE(Call("ds_grid_get_max", {g, V(0), V(0), V(9), V(9)}).IsUndefined());
  EXPECT_EQ(Call("ds_grid_value_x", {g, V(0), V(0), V(9), V(9), V(0)}).Real(), -1);
  EXPECT_EQ(Call("ds_grid_height", {g}).Real(), 5);
}

// ---- cells ------------------------------------------------------------------------

struct CellCase {
  const char* what;
  V initial;
  const char* op;
  V value;
  // Compared by value and by kind, so bool true plus 3 has to give the real 4 and not another
  // numeric kind holding 4.
  V expected;
};

// Two numeric sides are computed as reals, whatever numeric kind they had. For add, two strings
// are joined, and a string against a number replaces the cell with the added value. For multiply,
// a string on either side leaves the cell as it was, even the string "3".
TEST_F(DsGridTest, AddAndMultiplyFollowTheKindsOfBothSides) {
  const CellCase cases[] = {
      {"string + string concatenates", V("a"), "ds_grid_add", V("b"), V("ab")},
      {"string + number sets", V("a"), "ds_grid_add", V(3), V(3)},
      {"number + string sets", V(2), "ds_grid_add", V("x"), V("x")},
      {"number + number adds", V(2), "ds_grid_add", V(3), V(5)},
      {"bool + number adds as reals", V::Bool(true), "ds_grid_add", V(3), V(4)},
      {"int64 + number adds as reals", V::Int64(40), "ds_grid_add", V(2), V(42)},
      {"number * number multiplies", V(2), "ds_grid_multiply", V(3), V(6)},
      {"number * string leaves the cell", V(2), "ds_grid_multiply", V("3"), V(2)},
      {"string * number leaves the cell", V("a"), "ds_grid_multiply", V(3), V("a")},
      {"int32 * number multiplies as reals", V::Int32(7), "ds_grid_multiply", V(0.5), V(3.5)},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.what);
    const V g = Grid({{c.initial}});
    Call(c.op, {g, V(0), V(0), c.value});
    const V cell = Call("ds_grid_get", {g, V(0), V(0)});
    EXPECT_EQ(Show(cell), Show(c.expected));
    EXPECT_EQ(cell.kind(), c.expected.kind());
    Call("ds_grid_destroy", {g});
  }
}

TEST_F(DsGridTest, StringAddKeepsTheWholeConcatenation) {
  struct Case {
    // Lengths of the text in the cell and of the text added. 1000 + 23 gives 1,023 characters,
    // which with the terminator is exactly 1,024 bytes; 1000 + 24 and 1023 + 1 are one past that,
    // and 5000 + 3000 is far beyond it.
    size_t left, right;
  };
  // Around the 1,024-byte mark (1,023 characters and a terminator) and past it.
  const Case cases[] = {{1, 1}, {1000, 23}, {1000, 24}, {1023, 1}, {600, 600}, {5000, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "+" + std::to_string(c.right));
    // Different letters on the two sides show where one text ends and the other begins, so a lost
    // or repeated piece at the seam breaks the comparison.
    const std::string a(c.left, 'a');
    const std::string b(c.right, 'b');
    const V g = Grid({{V(a.c_str())}});
    Call("ds_grid_add", {g, V(0), V(0), V(b.c_str())});
    EXPECT_EQ(Call("ds_grid_get", {g, V(0), V(0)}).Text(), a + b);
    Call("ds_grid_destroy", {g});
  }
}

TEST_F(DsGridTest, CheckedCellAccessReportsOutsideCellsAndStoresNothing) {
  const V g = Numbered(3, 2);
  CConsoleCapture debug(PlatformConsole::Debug);
  struct Case {
    const char* name;
    int x, y;
    const char* action;
  };
  // The rows pass the edges on either side of both axes. A test on a single running index would
  // not do: in a grid 3 wide, (3,0) would be position 3, the cell (0,1), and (-1,1) would be
  // position 2, the cell (2,0). Each coordinate has to be checked by itself.
  const Case cases[] = {
      {"ds_grid_set", 3, 0, "writing"},      {"ds_grid_set", -1, 1, "writing"},
      {"ds_grid_set_pre", 0, 2, "writing"},  {"ds_grid_set_post", 0, -5, "writing"},
      {"ds_grid_add", 9, 9, "writing"},      {"ds_grid_multiply", 0, 2, "writing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, so the comparison below sees the text of one call and also fails if
    // the message comes twice.
    debug.Clear();
    const V result = Call(c.name, {g, V(c.x), V(c.y), V(99)});
    EXPECT_TRUE(result.IsUndefined());
    EXPECT_EQ(debug.Text(), "Grid 0, index out of bounds " + std::string(c.action) + " [" + std::to_string(c.x) + "," +
                                std::to_string(c.y) + "] - size is [3,2]\n");
  }
  // Taken once after the loop: none of the refused stores may have changed a cell.
  EXPECT_EQ(Picture(g), "0 1 2|10 11 12");
  debug.Clear();
  EXPECT_TRUE(Call("ds_grid_get", {g, V(1), V(2)}).IsUndefined());
  EXPECT_EQ(debug.Text(), "Grid 0, index out of bounds reading [1,2] - size is [3,2]\n");

  // Both forms store the value and differ in what they return: this one gives back the value just
  // stored, the next the one it replaced, 12 at (2,1).
  EXPECT_EQ(Call("ds_grid_set_pre", {g, V(1), V(1), V("p")}).Text(), "p");
  EXPECT_EQ(Call("ds_grid_set_post", {g, V(2), V(1), V("q")}).Real(), 12) << "the value before the store";
  EXPECT_EQ(Picture(g), "0 1 2|10 'p' 'q'");
}

TEST_F(DsGridTest, UncheckedAccessStillStaysInsideTheGrid) {
  const V g = Numbered(5, 5);
  // Switching the checks off silences the report and nothing more: a read outside still gives
  // undefined and a store outside is still dropped. In a 5 x 5 grid (10,0) would be running
  // position 10, the cell (0,2) holding 20, so undefined shows that the coordinates are still
  // tested one by one.
  DsGrid_SelectAccessors(false);
  CConsoleCapture debug(PlatformConsole::Debug);
  EXPECT_TRUE(Call("ds_grid_get", {g, V(10), V(0)}).IsUndefined());
  Call("ds_grid_set", {g, V(-1), V(3), V(7)});
  EXPECT_EQ(Call("ds_grid_get", {g, V(4), V(4)}).Real(), 44);
  Call("ds_grid_set", {g, V(4), V(4), V(7)});
  EXPECT_EQ(Call("ds_grid_get", {g, V(4), V(4)}).Real(), 7);
  EXPECT_EQ(debug.Text(), "");
  // The handle is still checked.
  EXPECT_EQ(ErrorOf("ds_grid_get", {V(300), V(0), V(0)}),
            "ds_grid_get argument 1 invalid reference to (ds_grid) - requested 300 max is " + MaxText());
  // The same call by name reports again once checking is back on, so the switch works in both
  // directions while a grid is alive.
  DsGrid_SelectAccessors(true);
  Call("ds_grid_get", {g, V(10), V(0)});
  EXPECT_EQ(debug.Text(), "Grid 0, index out of bounds reading [10,0] - size is [5,5]\n");
}

TEST_F(DsGridTest, AccessorFormsCheckTheIndexOnlyWhileCheckingIsOn) {
  // The direct forms take a bare table index and write through a result pointer, without the
  // argument handling of a call by name, so the index is taken out of the reference here.
  RValue ref = DsGrid_Create(2, 3);
  ASSERT_EQ(ref.kind, VALUE_REF);
  const int32_t index = RValue_RefIndex(&ref);
  V value(7);
  ds_grid_set_direct(index, 1, 2, value.raw());
  V out;
  ds_grid_get_direct(out.raw(), index, 1, 2);
  EXPECT_EQ(out.Real(), 7);

  CConsoleCapture debug(PlatformConsole::Debug);
  // The value out still holds 7 from the read before, so the outside read has to write undefined
  // and may not simply leave the result alone.
  ds_grid_get_direct(out.raw(), index, 2, 0);
  EXPECT_TRUE(out.IsUndefined());
  ds_grid_set_direct(index, 0, 3, value.raw());
  EXPECT_EQ(debug.Text(),
            "Grid 0, index out of bounds reading [2,0] - size is [2,3]\n"
            "Grid 0, index out of bounds writing [0,3] - size is [2,3]\n");

  struct Bad {
    int32_t index;
  };
  // Grid 0 is the only one alive: -1 lies below the table, 1 is the index right after the live
  // grid and 500 is far beyond it.
  for (const Bad b : {Bad{-1}, Bad{1}, Bad{500}}) {
    SCOPED_TRACE(b.index);
    // Refilled on each round, so finding undefined afterwards shows that the read resets its
    // result before it raises the error.
    out = V(5);
    EXPECT_EQ(MessageOf([&] { ds_grid_get_direct(out.raw(), b.index, 0, 0); }, "no error"),
              "Data structure with index does not exist.");
    EXPECT_TRUE(out.IsUndefined());
    EXPECT_THROW(ds_grid_set_direct(b.index, 0, 0, value.raw()), ZqrQXLException);
  }

  DsGrid_SelectAccessors(false);
  debug.Clear();
  // With checking off a bad index raises nothing either: reads give undefined, and stores are
  // dropped without text.
  ds_grid_get_direct(out.raw(), 500, 0, 0);
  EXPECT_TRUE(out.IsUndefined());
  ds_grid_set_direct(-3, 0, 0, value.raw());
  ds_grid_get_direct(out.raw(), index, 10, 0);
  EXPECT_TRUE(out.IsUndefined());
  ds_grid_set_direct(index, 0, -1, value.raw());
  EXPECT_EQ(debug.Text(), "");

  // Checking is still off here, so a negative size is refused independently of the switch.
  EXPECT_THROW(DsGrid_Create(-1, 1), ZqrQXLException);
}

// ---- regions and disks -----------------------------------------------------------

struct AreaCase {
  // One call on a fresh grid. The picture covers the whole grid, so a cell changed outside the
  // area fails the row just as a missed one inside does.
  const char* what;
  const char* name;
  std::vector<V> args;  // after the grid
  const char* picture;
};

// A disk takes the cells whose distance from the centre is at most the radius. Radius 1 at (1,1)
// takes the four direct neighbours, at distance exactly 1, and radius 0 still takes the centre
// cell. From (2.5,0.5) the four nearest cells are about 0.707 away, inside 0.75. From (-1,-1) the
// cell (0,0) is about 1.414 away, inside 1.5, while (1,0) is about 2.236 away and stays.
TEST_F(DsGridTest, RegionAndDiskOperationsTouchOnlyTheClampedArea) {
  // Every case starts from a 4 x 3 grid holding x + 10y.
  const AreaCase cases[] = {
      {"set, corners in order", "ds_grid_set_region", {V(1), V(0), V(2), V(1), V(7)}, "0 7 7 3|10 7 7 13|20 21 22 23"},
      {"set, corners swapped", "ds_grid_set_region", {V(2), V(1), V(1), V(0), V(7)}, "0 7 7 3|10 7 7 13|20 21 22 23"},
      {"set, clamped on three sides", "ds_grid_set_region", {V(-5), V(-5), V(0), V(10), V(7)}, "7 1 2 3|7 11 12 13|7 21 22 23"},
      {"set, wholly outside", "ds_grid_set_region", {V(4), V(0), V(9), V(2), V(7)}, "0 1 2 3|10 11 12 13|20 21 22 23"},
      {"add", "ds_grid_add_region", {V(2), V(1), V(3), V(2), V(100)}, "0 1 2 3|10 11 112 113|20 21 122 123"},
      {"add a string sets", "ds_grid_add_region", {V(0), V(0), V(0), V(0), V("s")}, "'s' 1 2 3|10 11 12 13|20 21 22 23"},
      {"multiply", "ds_grid_multiply_region", {V(0), V(2), V(3), V(2), V(-1)}, "0 1 2 3|10 11 12 13|-20 -21 -22 -23"},
      {"set disk, radius 1", "ds_grid_set_disk", {V(1), V(1), V(1), V(0)}, "0 0 2 3|0 0 0 13|20 0 22 23"},
      {"set disk, fractional centre", "ds_grid_set_disk", {V(2.5), V(0.5), V(0.75), V(0)}, "0 1 0 0|10 11 0 0|20 21 22 23"},
      {"set disk, centre outside", "ds_grid_set_disk", {V(-1), V(-1), V(1.5), V(9)}, "9 1 2 3|10 11 12 13|20 21 22 23"},
      {"set disk, radius 0", "ds_grid_set_disk", {V(3), V(2), V(0), V(0)}, "0 1 2 3|10 11 12 13|20 21 22 0"},
      {"add disk", "ds_grid_add_disk", {V(0), V(0), V(1.5), V(1000)}, "1000 1001 2 3|1010 1011 12 13|20 21 22 23"},
      {"multiply disk", "ds_grid_multiply_disk", {V(3), V(1), V(1), V(2)}, "0 1 2 6|10 11 24 26|20 21 22 46"},
  };
  // The region rows show that corners may come in either order and that clamping keeps only the
  // overlap: columns -5 to 0 shrink to column 0, but columns 4 to 9 of a grid 4 wide change
  // nothing instead of being pulled back to column 3.
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.what);
    const V g = Numbered(4, 3);
    // The grid goes in front of the listed arguments, as the built-ins expect it first.
    std::vector<V> args{g};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Call(c.name, args);
    EXPECT_EQ(Picture(g), c.picture);
    Call("ds_grid_destroy", {g});
  }
}

TEST_F(DsGridTest, RegionOperationsKeepEachCellsKindRuleWhateverTheRowsHold) {
  // Row 0 is all reals, row 1 mixes a bool and a string in: areas of only
  // reals and areas with other kinds must give each cell its own rule.
  const AreaCase cases[] = {
      {"add over reals only",
       "ds_grid_add_region",
       {V(0), V(0), V(4), V(0), V(0.5)},
       "1.5 2.5 3.5 4.5 5.5|6 k13 8 'a' 10"},
      {"add over mixed rows", "ds_grid_add_region", {V(0), V(0), V(4), V(1), V(10)}, "11 12 13 14 15|16 11 18 10 20"},
      {"add a string over mixed rows",
       "ds_grid_add_region",
       {V(1), V(0), V(3), V(1), V("s")},
       "1 's' 's' 's' 5|6 's' 's' 'as' 10"},
      {"multiply over reals only",
       "ds_grid_multiply_region",
       {V(1), V(0), V(4), V(0), V(-2)},
       "1 -4 -6 -8 -10|6 k13 8 'a' 10"},
      {"multiply over mixed rows",
       "ds_grid_multiply_region",
       {V(0), V(0), V(4), V(1), V(3)},
       "3 6 9 12 15|18 3 24 'a' 30"},
      {"set a real over a string", "ds_grid_set_region", {V(1), V(1), V(4), V(1), V(7)}, "1 2 3 4 5|6 7 7 7 7"},
      {"set a string over reals",
       "ds_grid_set_region",
       {V(0), V(0), V(0), V(1), V("t")},
       "'t' 2 3 4 5|'t' k13 8 'a' 10"},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The bool shows as k13 while it is untouched and as a real once it is computed with: 1 + 10
    // gives 11 and 1 * 3 gives 3. The string 'a' joins with 's' to 'as', is replaced by an added
    // number and ignores a multiplication.
    const V g = Grid({{V(1), V(2), V(3), V(4), V(5)}, {V(6), V::Bool(true), V(8), V("a"), V(10)}});
    std::vector<V> args{g};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Call(c.name, args);
    EXPECT_EQ(Picture(g), c.picture);
    Call("ds_grid_destroy", {g});
  }
  // One bool anywhere in a row of reals (each place the row scan reads in
  // its own step): the row is not all reals, and the bool adds as a real.
  for (int at = 0; at < 6; ++at) {
    SCOPED_TRACE("a bool at " + std::to_string(at));
    std::vector<V> row;
    for (int x = 0; x < 6; ++x) row.push_back(x == at ? V::Bool(true) : V(x));
    const V g = Grid({row});
    Call("ds_grid_add_region", {g, V(0), V(0), V(5), V(0), V(10)});
    const V cell = Call("ds_grid_get", {g, V(at), V(0)});
    EXPECT_EQ(cell.kind(), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(cell.Real(), 11);
    Call("ds_grid_destroy", {g});
  }
  // Grid to grid: a bool or a string in either area keeps the per-cell rule.
  const V source = Grid({{V(1), V(2), V(3), V(4), V(5)}, {V(6), V::Bool(true), V(8), V("a"), V(10)}});
  const V target = Numbered(5, 2);
  // The bool gives 11 + 1 = 12, and the string replaces the 13 it is added to. The other cells add
  // up in place, such as 14 + 10 = 24.
  Call("ds_grid_add_grid_region", {target, source, V(0), V(0), V(4), V(1), V(0), V(0)});
  EXPECT_EQ(Picture(target), "1 3 5 7 9|16 12 20 'a' 24");
  // Takes row 0 of the source, 1 to 5, onto row 1 of the target: 12 * 2 = 24 and 20 * 3 = 60,
  // while the 'a' left by the add stays as it is.
  Call("ds_grid_multiply_grid_region", {target, source, V(0), V(0), V(4), V(0), V(0), V(1)});
  EXPECT_EQ(Picture(target), "1 3 5 7 9|16 24 60 'a' 120");
}

TEST_F(DsGridTest, ClearAndCopyTakeEveryCell) {
  const V g = Numbered(3, 2);
  const V copy = Call("ds_grid_create", {V(1), V(1)});
  // The target starts as 1 x 1, so the copy has to give it the size of the source as well as its
  // cells.
  Call("ds_grid_copy", {copy, g});
  EXPECT_EQ(Picture(copy), "0 1 2|10 11 12");
  // Source and target are the same grid: its cells must not be dropped before they have been read.
  Call("ds_grid_copy", {copy, copy});
  EXPECT_EQ(Picture(copy), "0 1 2|10 11 12");
  Call("ds_grid_clear", {g, V("z")});
  EXPECT_EQ(Picture(g), "'z' 'z' 'z'|'z' 'z' 'z'");
  // Clearing the source leaves the copy alone, so the two grids do not share cells.
  EXPECT_EQ(Picture(copy), "0 1 2|10 11 12");
  EXPECT_EQ(ErrorOf("ds_grid_copy", {copy, V(300)}),
            "ds_grid_copy argument 2 invalid reference to (ds_grid) - requested 300 max is " + MaxText());
}

// ---- grid-to-grid regions --------------------------------------------------------

TEST_F(DsGridTest, OverlappingCopiesWithinAGridActAsIfTheSourceWereCopiedFirst) {
  // Two equal grids run the same operation, one reading from a snapshot and one from itself, and
  // must end with the same error text and the same cells. The shifts cover the eight directions
  // and no shift at all.
  const char* const ops[] = {"ds_grid_set_grid_region", "ds_grid_add_grid_region", "ds_grid_multiply_grid_region"};
  // Numbers only are walked row by row; an undefined cell in the region
  // sends add and multiply down the general column walk. Copying from a
  // snapshot and copying in place must agree on both.
  for (const bool withUndefined : {false, true}) {
  for (const char* op : ops) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        SCOPED_TRACE(std::string(op) + " shift " + std::to_string(dx) + "," + std::to_string(dy) +
                     (withUndefined ? " with an undefined cell" : ""));
        const V g = Numbered(5, 4);
        const V expected = Numbered(5, 4);
        if (withUndefined) {
          // Set in both grids before the snapshot is taken, so the snapshot holds it too. Cell
          // (2,1) lies inside the copied region.
          for (const V& v : {g, expected}) Call("ds_grid_set", {v, V(2), V(1), V()});
        }
        const V snapshot = Call("ds_grid_create", {V(1), V(1)});
        // The shifted region spans at most columns 0 to 4 and rows 0 to 3, which fits the 5 x 4
        // grid, so clipping plays no part in the comparison.
        Call("ds_grid_copy", {snapshot, expected});
        // Region (1,1)-(3,2) moved by (dx, dy): from a separate snapshot, and in place.
        // An undefined cell makes add and multiply raise as they reach it:
        // the same error, the same cells done before it, either way.
        EXPECT_EQ(ErrorOf(op, {expected, snapshot, V(1), V(1), V(3), V(2), V(1 + dx), V(1 + dy)}),
                  ErrorOf(op, {g, g, V(1), V(1), V(3), V(2), V(1 + dx), V(1 + dy)}));
        EXPECT_EQ(Picture(g), Picture(expected));
        for (const V& v : {g, expected, snapshot}) Call("ds_grid_destroy", {v});
      }
    }
  }
  }
}

// Between two grids, an undefined cell in either area sends add down the
// column walk, which raises as it reaches the cell: the cells of the
// columns before it are done, and those after it are not.
TEST_F(DsGridTest, AnUndefinedCellInEitherGridKeepsTheColumnWalk) {
  for (const bool inSource : {true, false}) {
    SCOPED_TRACE(inSource ? "in the source" : "in the destination");
    const V source = Numbered(3, 2);
    const V target = Numbered(3, 2);
    // Cell (1,0) is undefined in one of the grids. The walk finishes column 0, giving 0 + 0 = 0
    // and 10 + 10 = 20, then raises at (1,0), so 11, 2 and 12 keep their values. A walk by rows
    // would have stopped before reaching (0,1) and left 10 there.
    Call("ds_grid_set", {inSource ? source : target, V(1), V(0), V()});
    EXPECT_NE(ErrorOf("ds_grid_add_grid_region", {target, source, V(0), V(0), V(2), V(1), V(0), V(0)}), "");
    EXPECT_EQ(Picture(target), inSource ? "0 1 2|20 11 12" : "0 u 2|20 11 12");
    for (const V& v : {source, target}) Call("ds_grid_destroy", {v});
  }
}

TEST_F(DsGridTest, ShiftedOneCellRightWithinAGridTheRegionArrivesIntact) {
  const V g = Numbered(4, 2);
  // Columns 0 to 2 move to columns 1 to 3. A plain walk from left to right would read cells it had
  // just overwritten and spread column 0 over the whole row as 0 0 0 0.
  Call("ds_grid_set_grid_region", {g, g, V(0), V(0), V(2), V(1), V(1), V(0)});
  EXPECT_EQ(Picture(g), "0 0 1 2|10 10 11 12");
}

TEST_F(DsGridTest, GridRegionsAreClippedToBothGrids) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2, xpos, ypos;
    const char* picture;
  };
  // Source 3 x 3 holding x + 10y; destination 4 x 3 of dots (-1).
  const Case cases[] = {
      {"whole source at the origin", 0, 0, 2, 2, 0, 0, "0 1 2 -1|10 11 12 -1|20 21 22 -1"},
      {"left part dropped", 0, 0, 2, 2, -1, 0, "1 2 -1 -1|11 12 -1 -1|21 22 -1 -1"},
      {"top part dropped", 0, 0, 2, 2, 1, -2, "-1 20 21 22|-1 -1 -1 -1|-1 -1 -1 -1"},
      {"right edge cuts", 0, 0, 2, 2, 3, 1, "-1 -1 -1 -1|-1 -1 -1 0|-1 -1 -1 10"},
      {"source corners swapped and clamped", 5, 2, 1, -3, 0, 0, "1 2 -1 -1|11 12 -1 -1|21 22 -1 -1"},
      {"beyond the destination", 0, 0, 2, 2, 4, 0, "-1 -1 -1 -1|-1 -1 -1 -1|-1 -1 -1 -1"},
      {"above and left of everything", 0, 0, 2, 2, -3, -3, "-1 -1 -1 -1|-1 -1 -1 -1|-1 -1 -1 -1"},
      {"extreme position", 0, 0, 2, 2, INT32_MIN, INT32_MAX, "-1 -1 -1 -1|-1 -1 -1 -1|-1 -1 -1 -1"},
  };
  const V source = Numbered(3, 3);
  // A negative target position drops source cells: with xpos -1, source column 0 falls away and
  // column 1 lands in target column 0. Clamping the source corners does not move the target: rows
  // 2 to -3 become 0 to 2, and row 0 still lands at ypos 0. The extreme position matters because
  // adding the region's size to INT32_MAX does not fit in 32 bits.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const V d = Call("ds_grid_create", {V(4), V(3)});
    // The source has no -1, so this value marks the cells the copy did not reach.
    Call("ds_grid_clear", {d, V(-1)});
    Call("ds_grid_set_grid_region", {d, source, V(c.x1), V(c.y1), V(c.x2), V(c.y2), V(c.xpos), V(c.ypos)});
    EXPECT_EQ(Picture(d), c.picture);
    Call("ds_grid_destroy", {d});
  }
  const V d = Call("ds_grid_create", {V(2), V(1)});
  Call("ds_grid_clear", {d, V(2)});
  // Source cells (1,1) and (2,1) hold 11 and 12. Added to 2 they give 13 and 14; the
  // multiplication below then works on those results, 13 * 11 = 143 and 14 * 12 = 168.
  Call("ds_grid_add_grid_region", {d, source, V(1), V(1), V(2), V(1), V(0), V(0)});
  EXPECT_EQ(Picture(d), "13 14");
  Call("ds_grid_multiply_grid_region", {d, source, V(1), V(1), V(2), V(1), V(0), V(0)});
  EXPECT_EQ(Picture(d), "143 168");
}

// ---- statistics and searches --------------------------------------------------------

TEST_F(DsGridTest, MeanCountsOnlyRealsWhileSumReadsEveryCellAsANumber) {
  const V g = Grid({{V(1), V(2), V("9")}, {V("x"), V::Bool(true), V(4)}});
  // The mean leaves the string out of the total and of the count, (1 + 2) / 2, while the sum on
  // the next line converts "9" and gets 12.
  EXPECT_EQ(Call("ds_grid_get_mean", {g, V(0), V(0), V(2), V(0)}).Real(), 1.5);
  EXPECT_EQ(Call("ds_grid_get_sum", {g, V(0), V(0), V(2), V(0)}).Real(), 12);
  EXPECT_EQ(Call("ds_grid_get_sum", {g, V(1), V(1), V(2), V(1)}).Real(), 5) << "bools count";
  EXPECT_EQ(Call("ds_grid_get_mean", {g, V(1), V(1), V(2), V(1)}).Real(), 4) << "a bool is not a real";
  // This area includes "x", which is not the text of a number, so the sum raises an error instead
  // of skipping the cell.
  EXPECT_EQ(ErrorOf("ds_grid_get_sum", {g, V(0), V(0), V(2), V(1)}),
            "ds_grid_get_sum argument 1 incorrect type (string) expecting a Number (ZqrGR)");
  EXPECT_EQ(Call("ds_grid_get_mean", {g, V(2), V(1), V(-4), V(-4)}).Real(), 7.0 / 3.0) << "1, 2 and 4";
  EXPECT_EQ(Call("ds_grid_get_mean", {g, V(5), V(5), V(6), V(6)}).Real(), 0);

  // Disk: the centre (1,0) with radius 1 covers (0,0), (1,0), (2,0) and (1,1).
  EXPECT_EQ(Call("ds_grid_get_disk_sum", {g, V(1), V(0), V(1)}).Real(), 3);
  EXPECT_EQ(Call("ds_grid_get_disk_mean", {g, V(1), V(0), V(1)}).Real(), 1.5);
  EXPECT_EQ(Call("ds_grid_get_disk_mean", {g, V(9), V(9), V(1)}).Real(), 0);
}

TEST_F(DsGridTest, MaximumAndMinimumKeepTheEarliestOfEqualCells) {
  // 5 and 5.000000001 are equal under the precision; (0,1) comes before (1,0)
  // because x is the outer loop.
  const V g = Grid({{V(1), V(5.000000001), V(-3)}, {V(5), V(2), V(-3.000000001)}});
  struct Case {
    const char* name;
    std::vector<V> area;
    double expected;
  };
  // The near-equal pairs differ by 1e-09, below the 1e-08 that SetUp puts in DsPrecision, so a
  // later one does not displace an earlier one. The third row starts at column 1 and never sees
  // the 5 in column 0, so it keeps 5.000000001.
  const Case cases[] = {
      {"ds_grid_get_max", {V(0), V(0), V(2), V(1)}, 5},
      {"ds_grid_get_min", {V(0), V(0), V(2), V(1)}, -3},
      {"ds_grid_get_max", {V(2), V(1), V(1), V(0)}, 5.000000001},
      {"ds_grid_get_disk_max", {V(0.5), V(0.5), V(1)}, 5},
      {"ds_grid_get_disk_min", {V(2), V(0), V(1)}, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<V> args{g};
    args.insert(args.end(), c.area.begin(), c.area.end());
    // An exact comparison, because the tiny difference is what tells which of two equal cells was
    // returned.
    EXPECT_EQ(Call(c.name, args).Real(), c.expected);
  }
  EXPECT_TRUE(Call("ds_grid_get_min", {g, V(3), V(0), V(9), V(9)}).IsUndefined());
  EXPECT_TRUE(Call("ds_grid_get_disk_max", {g, V(10), V(10), V(1)}).IsUndefined());
}

TEST_F(DsGridTest, MixedStringsAndNumbersWarnOnceWhileCheckingIsOn) {
  const V g = Grid({{V(1), V("a"), V(3), V("b")}});
  struct Case {
    const char* name;
    std::vector<V> area;
    // The name the warning prints, held apart from the name that is called: ds_grid_get_disk_max
    // reports as ds_grid_get_max, while the disk minimum reports its own name.
    const char* warning;
  };
  // The disk around (1.5,0) with radius 2 reaches the four cells, the outer ones at distance 1.5,
  // so it sees the same mix as the regions do.
  const Case cases[] = {
      {"ds_grid_get_max", {V(0), V(0), V(3), V(0)}, "ds_grid_get_max"},
      {"ds_grid_get_min", {V(0), V(0), V(3), V(0)}, "ds_grid_get_min"},
      {"ds_grid_get_disk_max", {V(1.5), V(0), V(2)}, "ds_grid_get_max"},
      {"ds_grid_get_disk_min", {V(1.5), V(0), V(2)}, "ds_grid_get_disk_min"},
  };
  CConsoleCapture debug(PlatformConsole::Debug);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<V> args{g};
    args.insert(args.end(), c.area.begin(), c.area.end());
    debug.Clear();
    Call(c.name, args);
    // The whole text is compared, so the two strings in the row must still produce a single
    // warning.
    EXPECT_EQ(debug.Text(), "Warning:: " + std::string(c.warning) +
                                " called on grid with mix of strings and numerical values\n");
    DsGrid_SelectAccessors(false);
    debug.Clear();
    Call(c.name, args);
    EXPECT_EQ(debug.Text(), "");
    // Back on before the next row, which expects its warning first.
    DsGrid_SelectAccessors(true);
  }
  debug.Clear();
  // Areas of one cell, first a number and then a string: without both kinds in the same area there
  // is no warning.
  Call("ds_grid_get_max", {g, V(0), V(0), V(0), V(0)});
  Call("ds_grid_get_max", {g, V(1), V(0), V(1), V(0)});
  EXPECT_EQ(debug.Text(), "") << "one kind only";
}

TEST_F(DsGridTest, SearchesReportTheFirstMatchInColumnOrder) {
  // The number 7 is at (2,0) and (0,2). Columns are the outer loop, so (0,2) is found first and
  // the answers are x 0 and y 2; a walk by rows would give x 2 and y 0.
  const V g = Grid({{V(0), V(0), V(7)}, {V(0), V("seven"), V(0)}, {V(7), V(0), V(0)}});
  struct Case {
    const char* name;
    std::vector<V> args;  // after the grid
    double expected;
  };
  // Without a match, the exists form gives 0 and the position forms give -1. The corners lie about
  // 1.414 from (1,1), so a disk of radius 1 misses both sevens and one of radius 1.5 reaches them.
  // The string "seven" is found only by an equal string.
  const Case cases[] = {
      {"ds_grid_value_exists", {V(0), V(0), V(2), V(2), V(7)}, 1},
      {"ds_grid_value_x", {V(0), V(0), V(2), V(2), V(7)}, 0},
      {"ds_grid_value_y", {V(0), V(0), V(2), V(2), V(7)}, 2},
      {"ds_grid_value_y", {V(2), V(2), V(1), V(0), V(7)}, 0},
      {"ds_grid_value_x", {V(0), V(0), V(2), V(2), V("seven")}, 1},
      {"ds_grid_value_exists", {V(0), V(0), V(1), V(1), V(7)}, 0},
      {"ds_grid_value_x", {V(0), V(0), V(1), V(1), V(7)}, -1},
      {"ds_grid_value_y", {V(0), V(0), V(1), V(1), V(7)}, -1},
      {"ds_grid_value_disk_exists", {V(1), V(1), V(1), V(7)}, 0},
      {"ds_grid_value_disk_exists", {V(1), V(1), V(1.5), V(7)}, 1},
      {"ds_grid_value_disk_x", {V(1), V(1), V(1.5), V(7)}, 0},
      {"ds_grid_value_disk_y", {V(1), V(1), V(1.5), V(7)}, 2},
      {"ds_grid_value_disk_y", {V(5), V(5), V(1), V(7)}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<V> args{g};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Call(c.name, args).Real(), c.expected);
  }
}

// ---- size and order ------------------------------------------------------------------

TEST_F(DsGridTest, ResizeKeepsTheOverlapAtTheSamePlace) {
  const V g = Numbered(3, 3);
  // Drops column 2 and adds a row of zeros below; the other cells keep their coordinates.
  Call("ds_grid_resize", {g, V(2), V(4)});
  EXPECT_EQ(Picture(g), "0 1|10 11|20 21|0 0");
  // The width is 3 again, but the third cell is 0 and not its former 2: cells cut off by one
  // resize do not come back with the next.
  Call("ds_grid_resize", {g, V(3), V(1)});
  EXPECT_EQ(Picture(g), "0 1 0");
  // A size without cells keeps the numbers as given.
  Call("ds_grid_resize", {g, V(-2), V(4)});
  EXPECT_EQ(Call("ds_grid_width", {g}).Real(), -2);
  EXPECT_EQ(Call("ds_grid_height", {g}).Real(), 4);
  // Both calls have to cope with a width of -2 and find nothing to do.
  Call("ds_grid_set_region", {g, V(0), V(0), V(5), V(5), V(1)});
  Call("ds_grid_shuffle", {g});
  // Growing from a size without cells leaves nothing to keep, so both cells are new zeros.
  Call("ds_grid_resize", {g, V(2), V(1)});
  EXPECT_EQ(Picture(g), "0 0");
  // 70000 * 70000 is 4,900,000,000, beyond 32 bits. A product wrapped to 32 bits would be
  // 605,032,704, which looks like a valid count, so the size must be judged on the full product.
  EXPECT_EQ(ErrorOf("ds_grid_resize", {g, V(70000), V(70000)}),
            "ds_grid_resize :: invalid ds_grid size (70000, 70000)");
  EXPECT_EQ(Picture(g), "0 0") << "unchanged";
}

TEST_F(DsGridTest, SortMovesWholeRowsByOneColumn) {
  struct Case {
    const char* what;
    int column;
    bool ascending;
    const char* picture;
  };
  // Two rows have the key 1, and 'b' stands before 'd' in both directions, so descending order
  // does not simply reverse the ascending result. A column outside 0 to 1 leaves the rows as they
  // were and raises no error.
  const Case cases[] = {
      {"ascending, ties keep their order", 0, true, "1 'b'|1 'd'|2 'c'|3 'a'"},
      {"descending", 0, false, "3 'a'|2 'c'|1 'b'|1 'd'"},
      {"by the text column", 1, false, "1 'd'|2 'c'|1 'b'|3 'a'"},
      {"column equal to the width", 2, true, "3 'a'|1 'b'|2 'c'|1 'd'"},
      {"negative column", -1, true, "3 'a'|1 'b'|2 'c'|1 'd'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const V g = Grid({{V(3), V("a")}, {V(1), V("b")}, {V(2), V("c")}, {V(1), V("d")}});
    // The direction goes in as a real, 1 for ascending and 0 for descending, since a C++ bool
    // picks the int constructor of V.
    Call("ds_grid_sort", {g, V(c.column), V(c.ascending)});
    EXPECT_EQ(Picture(g), c.picture);
    Call("ds_grid_destroy", {g});
  }
}

TEST_F(DsGridTest, SortWithKeysThatDoNotOrderKeepsEveryRow) {
  std::vector<std::vector<V>> rows;
  for (int i = 0; i < 40; ++i) {
    // Strings, undefined values and falling numbers take turns, so comparing two keys gives no
    // dependable order. The test therefore asks for no particular order, only that the rows stay
    // whole.
    V key = i % 3 == 0 ? V("word") : (i % 3 == 1 ? V() : V(40 - i));
    // The second column holds the original row number, the label that leads each sorted row back
    // to its source.
    rows.push_back({key, V(i)});
  }
  const V g = Grid(rows);
  for (bool ascending : {true, false}) {
    // The second pass sorts what the first one left; the labels still point to the original rows,
    // so the checks hold for both.
    Call("ds_grid_sort", {g, V(0), V(ascending)});
    std::vector<int> labels;
    for (int y = 0; y < 40; ++y) {
      const int label = static_cast<int>(Call("ds_grid_get", {g, V(1), V(y)}).Real());
      labels.push_back(label);
      // The key still belongs to its label's row.
      EXPECT_EQ(Show(Call("ds_grid_get", {g, V(0), V(y)})), Show(rows[static_cast<size_t>(label)][0]));
    }
    // Sorted labels equal to 0 to 39 prove that no row was lost and none appears twice.
    std::sort(labels.begin(), labels.end());
    for (int i = 0; i < 40; ++i) EXPECT_EQ(labels[static_cast<size_t>(i)], i);
  }
}

TEST_F(DsGridTest, ShuffleDrawsTwoCellsPerAttemptFromTheEngineGenerator) {
  const V g = Numbered(3, 2);
  // The same draws, replayed on a model of the grid.
  std::vector<int> model = {0, 1, 2, 10, 11, 12};
  Random_Seed(1234);
  // Eight attempts for each of the six cells, 48 in all. An attempt may draw the same cell twice;
  // it changes nothing then, but it still uses up its four draws.
  for (int k = 0; k < 3 * 2 * 8; ++k) {
    // The order of the draws is part of what is tested: both columns come first, then both rows.
    // Swapping any two of these lines would hand different numbers to the model.
    const int x1 = static_cast<int>(Random_Int(3));
    const int x2 = static_cast<int>(Random_Int(3));
    const int y1 = static_cast<int>(Random_Int(2));
    const int y2 = static_cast<int>(Random_Int(2));
    std::swap(model[static_cast<size_t>(x1 + 3 * y1)], model[static_cast<size_t>(x2 + 3 * y2)]);
  }
  // Seeded again with the same value right before the call, so the shuffle sees the sequence the
  // model used. Another draw in between would shift it.
  Random_Seed(1234);
  Call("ds_grid_shuffle", {g});
  std::string expected;
  // Builds the text in the form Picture gives: no separator at the start, '|' before position 3,
  // where the second row begins, and a space elsewhere.
  for (int i = 0; i < 6; ++i) expected += (i == 0 ? "" : (i == 3 ? "|" : " ")) + std::to_string(model[static_cast<size_t>(i)]);
  EXPECT_EQ(Picture(g), expected);
}

// ---- neighbours ------------------------------------------------------------------------

TEST_F(DsGridTest, OtherModulesMakeAndFreeGridsByIndex) {
  // Returns a bare index, which is wrapped in a reference below so that the built-ins can use it.
  // A bad size gives -1 here, where DsGrid_Create throws.
  const int32_t index = DsGrid_New(2, 2);
  ASSERT_GE(index, 0);
  const V g = V::Ref(REFTYPE_DS_GRID, index);
  EXPECT_EQ(Picture(g), "0 0|0 0");
  EXPECT_EQ(DsGrid_New(-1, 2), -1);
  DsGrid_DestroyIndex(index);
  EXPECT_EQ(DsGrid_Find(index), nullptr);
}

TEST_F(DsGridTest, ToMpGridHandsTheGridToMotionPlanning) {
  const V g = Call("ds_grid_create", {V(2), V(2)});
  // The test has not set a hook yet, and the call raises this error although the grid itself
  // exists.
  EXPECT_EQ(ErrorOf("ds_grid_to_mp_grid", {g, V(0)}), "ds_grid_to_mp_grid :: Invalid source or destination grid");
  // Static, so the lambda can write them without capturing anything.
  static int32_t seenMp, seenDs;
  static bool seenFunction;
  DsGrid_Hooks.motionGridFromDsGrid = [](int32_t mp, int32_t ds, RValue* function) {
    seenMp = mp;
    seenDs = ds;
    seenFunction = function != nullptr;
  };
  // The call names the ds grid first and the motion grid second, while the hook receives them the
  // other way round; the different numbers 3 and the grid's own index would reveal a mix-up.
  Call("ds_grid_to_mp_grid", {g, V(3)});
  EXPECT_EQ(seenMp, 3);
  EXPECT_EQ(seenDs, g.Index());
  EXPECT_FALSE(seenFunction);
  EXPECT_EQ(ErrorOf("ds_grid_to_mp_grid", {g}), "ds_grid_to_mp_grid() - wrong number of arguments");
}

}  // namespace

}  // namespace ds_grid_test
