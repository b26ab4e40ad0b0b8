// The debugger's records: value records, data-structure pages (list ranges,
// grid columns, starts past the end), an instance without sprite, path,
// timeline or body, and struct members along a prototype chain.
#include <string>
#include <vector>

#include "engine/data/DsCore.h"
#include "engine/data/DsGrid.h"
#include "engine/data/DsList.h"
#include "engine/debug/link/DebugData.h"
#include "engine/value/Instance.h"
#include "engine/value/ObjectBase.h"
#include "tests/debug/link_fixture.h"

namespace link_data_test {

using linktest::ReplyBuffer;
using linktest::WireReader;

// Runs the debugger's record writers against one reply buffer and reads the bytes back field by
// field, so the order of the reads in a test is the wire layout it demands. Rewind sets the
// position to 0 before another case, and a WireReader takes that position as its size, so bytes
// left by a longer earlier reply are never read. A closing Left() of 0 proves that nothing extra
// was sent. List and grid values are derived from their place, which shows where a page began;
// TearDown frees the structures together.
class DebugDataTest : public ::testing::Test {
 protected:
  void TearDown() override { DS_FreeAll(); }

  // Element i holds the real i, so a page from start 10 must open with 10.0. The table entry takes
  // over the list, and its index is what the debugger asks by.
  static int32_t MakeList(int32_t n) {
    auto* list = new CDS_List();
    for (int32_t i = 0; i < n; ++i) {
      RValue v;
      RValue_InitReal(&v, i);
      list->Add(&v);
    }
    return DsTable_Alloc(&DsListTable, list);
  }
  // Cell (x, y) holds x * 100 + y, so column 3, row 7 is 307. With fewer than 100 rows no two
  // cells are equal, and swapped axes would show.
  static int32_t MakeGrid(int32_t width, int32_t height) {
    auto* grid = new CDS_Array2D(width, height);
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t y = 0; y < height; ++y) RValue_InitReal(grid->Cell(x, y), x * 100 + y);
    }
    return DsTable_Alloc(&DsGridTable, grid);
  }
  ReplyBuffer reply;
};

TEST_F(DebugDataTest, ListPagesFollowTheRangeRule) {
  // One element more than a page holds: start 0 is cut to 50, start 1 has exactly 50 left, and
  // start 10 has 41. Start -1 on this list gives the size and no elements.
  const int32_t list = MakeList(51);
  const struct {
    int32_t start;
    uint32_t n;
    double first;
  } kCases[] = {{-1, 0, 0}, {1, 50, 1}, {0, 50, 0}, {10, 41, 10}};
  for (const auto& c : kCases) {
    reply.Rewind();
    Debug_ReadDsContents(reply.get(), DEBUG_DS_LIST, list, c.start);
    WireReader r = reply.Read();
    EXPECT_EQ(r.U32(), 51u) << c.start;
    // The count must be right before the loop uses it, or the reads below would run out of step
    // with the reply.
    ASSERT_EQ(r.U32(), c.n) << c.start;
    for (uint32_t i = 0; i < c.n; ++i) {
      EXPECT_EQ(r.U32(), uint32_t(VALUE_REAL));
      EXPECT_EQ(r.F64(), c.first + i);
    }
    EXPECT_EQ(r.Left(), 0u);
  }
}

TEST_F(DebugDataTest, AStartPastTheEndSendsANegativeCountAndNoElements) {
  const int32_t list = MakeList(5);
  Debug_ReadDsContents(reply.get(), DEBUG_DS_LIST, list, 8);
  WireReader r = reply.Read();
  EXPECT_EQ(r.U32(), 5u);
  // The count is size minus start, 5 - 8 = -3, which reads as 0xFFFFFFFD unsigned. A client has to
  // take this word as signed.
  EXPECT_EQ(r.U32(), uint32_t(-3));
  EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebugDataTest, GridColumnsFollowTheCellLimit) {
  // Start -1 asks for the whole grid: 20 x 20 = 400 cells are sent, 21 x 20 = 420 are refused with
  // zero columns. A start inside the grid sends that one column, whatever the grid's size.
  const int32_t square = MakeGrid(20, 20);
  const int32_t wide = MakeGrid(21, 20);
  const struct {
    int32_t grid;
    int32_t start;
    uint32_t width;
    uint32_t columns;
    int32_t firstColumn;
  } kCases[] = {{square, -1, 20, 20, 0}, {wide, -1, 21, 0, 0}, {square, 3, 20, 1, 3}, {wide, 20, 21, 1, 20},
                {square, 25, 20, 0, 0}};  // a column past the grid: none
  for (const auto& c : kCases) {
    reply.Rewind();
    Debug_ReadDsContents(reply.get(), DEBUG_DS_GRID, c.grid, c.start);
    WireReader r = reply.Read();
    EXPECT_EQ(r.U32(), c.width);
    EXPECT_EQ(r.U32(), 20u);
    ASSERT_EQ(r.U32(), c.columns) << c.start;
    // Cells come column by column, rows innermost, with no coordinates of their own; the client
    // works them out from the start it asked for.
    for (uint32_t col = 0; col < c.columns; ++col) {
      for (int32_t row = 0; row < 20; ++row) {
        EXPECT_EQ(r.U32(), uint32_t(VALUE_REAL));
        EXPECT_EQ(r.F64(), (c.firstColumn + col) * 100.0 + row);
      }
    }
    EXPECT_EQ(r.Left(), 0u);
  }
}

TEST_F(DebugDataTest, AMissingStructureIsMinusOneAlone) {
  const int32_t list = MakeList(1);
  for (int32_t kind : {0, 1, 2, 3, 4, 5, 9}) {
    reply.Rewind();
    // For lists the index is one past the only list made here, so the kind is valid and just the
    // entry is missing. The reply is a single -1 where the size would be, with no count after it.
    Debug_ReadDsContents(reply.get(), kind, kind == DEBUG_DS_LIST ? list + 1 : 1000, 0);
    WireReader r = reply.Read();
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << kind;
    EXPECT_EQ(r.Left(), 0u);
  }
}

TEST_F(DebugDataTest, ValueRecordsFollowTheKind) {
  RValue text;
  RValue_InitString(&text, "hello");
  RValue integer;
  RValue_InitInt32(&integer, -7);
  RValue big;
  // Needs more than 32 bits, so a writer that cut the value to one word would be caught.
  RValue_InitInt64(&big, 0x123456789LL);
  RValue undefined;
  RValue_InitUndefined(&undefined);
  // Four records back to back without separators: the kind word alone tells the reader how many
  // bytes follow, from none for undefined to a length and text for a string.
  Debug_WriteValue(reply.get(), &text);
  Debug_WriteValue(reply.get(), &integer);
  Debug_WriteValue(reply.get(), &big);
  Debug_WriteValue(reply.get(), &undefined);
  WireReader r = reply.Read();
  EXPECT_EQ(r.U32(), uint32_t(VALUE_STRING));
  EXPECT_EQ(r.String(), "hello");
  EXPECT_EQ(r.U32(), uint32_t(VALUE_INT32));
  EXPECT_EQ(r.S32(), -7);
  EXPECT_EQ(r.U32(), uint32_t(VALUE_INT64));
  EXPECT_EQ(r.U64(), 0x123456789ull);
  EXPECT_EQ(r.U32(), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(r.Left(), 0u);
  RValue_Free(&text);
}

TEST_F(DebugDataTest, AKindWordWithBits24To27IsSentAlone) {
  for (int bit = 24; bit <= 27; ++bit) {
    reply.Rewind();
    RValue v;
    RValue_InitReal(&v, 1.5);
    // One bit per round on a fresh value, from 0x01000000 to 0x08000000. The kind goes out with
    // the bit still set and the eight bytes of 1.5 are left out.
    v.kind |= 1u << bit;
    Debug_WriteValue(reply.get(), &v);
    WireReader r = reply.Read();
    EXPECT_EQ(r.U32(), v.kind);
    EXPECT_EQ(r.Left(), 0u) << bit;
  }
}

TEST_F(DebugDataTest, AnInstanceWithoutSpritePathTimelineOrBodySendsEveryDefault) {
  auto* instance = new CInstance(10.0f, 20.0f, 100321, -1, false);
  // With no sprite, image_number and the four sprite sizes further down must come out as 0.
  instance->m_spriteIndex = -1;
  Debug_WriteInstance(reply.get(), instance);
  WireReader r = reply.Read();
  EXPECT_EQ(r.U32(), 100321u);
  EXPECT_EQ(r.U32(), uint32_t(instance->m_objectIndex));
  EXPECT_EQ(r.F32(), 10.0f);
  EXPECT_EQ(r.F32(), 20.0f);
  // Skipped fields are not checked, only their width. Skip stops quietly at the end of the reply,
  // but the next read then fails the test.
  r.Skip(9 * 4);  // direction .. yprevious
  EXPECT_EQ(r.U32(), uint32_t(-1));  // sprite_index
  r.Skip(3 * 4);
  r.Skip(4);  // image_index
  EXPECT_EQ(r.U32(), 0u);  // image_number
  r.Skip(3 * 4);
  for (int a = 0; a < 12; ++a) EXPECT_EQ(r.U32(), uint32_t(-1)) << "alarm " << a;
  // Path: -1, 0, 0, 0, 1, 0, 0.
  EXPECT_EQ(r.U32(), uint32_t(-1));
  EXPECT_EQ(r.F32(), 0.0f);
  EXPECT_EQ(r.F32(), 0.0f);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.F32(), 1.0f);
  EXPECT_EQ(r.F32(), 0.0f);
  EXPECT_EQ(r.F32(), 0.0f);
  EXPECT_EQ(r.F32(), 10.0f);  // xstart
  EXPECT_EQ(r.F32(), 20.0f);
  r.Skip(4 * 5);              // persistent, depth, visible, mask_index, solid
  r.Skip(4 * 4);              // the bounding box
  for (int k = 0; k < 4; ++k) EXPECT_EQ(r.F32(), 0.0f) << "sprite size " << k;
  // The physics block keeps its full width of 18 words without a body, so the fields after it stay
  // in place.
  for (int k = 0; k < 18; ++k) EXPECT_EQ(r.U32(), 0u) << "physics " << k;
  EXPECT_EQ(r.U32(), uint32_t(-1));  // timeline_index
  EXPECT_EQ(r.U32(), uint32_t(-1));
  // These two are floats: -1.0f is the word 0xBF800000, not the 0xFFFFFFFF of the integer defaults
  // before them.
  EXPECT_EQ(r.F32(), -1.0f);
  EXPECT_EQ(r.F32(), -1.0f);
  EXPECT_EQ(r.U32(), 0u);            // timeline_loop
  EXPECT_EQ(r.F32(), -1.0f);         // on no layer
  EXPECT_EQ(r.U32(), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(r.U32(), 0u);            // no user variables
  EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebugDataTest, AStructWhosePrototypeIsAMethodListsItsOwnMembersOnly) {
  ZqrObjectBase* parent = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  parent->SetNamedReal("inherited", 2.0, RVALUE_FLAG_ALL_PROPERTIES);
  ZqrObjectBase* method = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  // The class name is what marks this prototype as a method; otherwise it is built like parent,
  // and its member must stay out of the list.
  method->m_className = "[[Method]]";
  method->SetNamedReal("hidden", 3.0, RVALUE_FLAG_ALL_PROPERTIES);
  ZqrObjectBase* object = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(object);
  object->SetNamedReal("own", 1.0, RVALUE_FLAG_ALL_PROPERTIES);

  const struct {
    ZqrObjectBase* prototype;
    // Own members come first, then those of the prototype, and the count sent ahead covers both: 1
    // for the method, 2 for the parent.
    std::vector<std::string> names;
  } kCases[] = {{method, {"own"}}, {parent, {"own", "inherited"}}};
  for (const auto& c : kCases) {
    object->SetPrototype(c.prototype);
    reply.Rewind();
    Debug_WriteStructMembers(reply.get(), object);
    WireReader r = reply.Read();
    ASSERT_EQ(r.U32(), uint32_t(c.names.size()));
    for (const std::string& name : c.names) {
      EXPECT_EQ(r.String(), name);
      EXPECT_EQ(r.U32(), uint32_t(VALUE_REAL));
      // Read only to step over the value; the test compares names and kinds.
      r.F64();
    }
    EXPECT_EQ(r.Left(), 0u);
  }
}

}  // namespace link_data_test
