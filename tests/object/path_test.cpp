// Paths: the computed polyline, position lookup, the table and its
// built-ins, the PATH loader, drawing and following by an instance.
#include <cmath>

#include "engine/object/PathAsset.h"
#include "engine/script/AssetLookup.h"
#include "tests/object/collision_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace path_test {

// Adds the path table and the drawing hooks to the object world. Both are global, so they are
// reset here before the base class takes down the rest.
class PathTest : public ObjectWorldTest {
 protected:
  void TearDown() override {
    Path_FreeAll();
    MotionDraw_Hooks = {};
    ObjectWorldTest::TearDown();
  }
  // A new path with the points, kind and closed flag; its index.
  int32_t Make(std::initializer_list<PathPoint> points, int32_t kind, bool closed, int32_t precision = 4) {
    const int32_t index = Path_Add();
    CPathAsset* p = Path_Get(index);
    for (const PathPoint& q : points) p->AddPoint(q.x, q.y, q.speed);
    p->SetKind(kind);
    p->SetClosed(closed);
    p->SetPrecision(precision);
    return index;
  }
  // Calls a built-in with the path index as first argument. An undefined result becomes NAN, which
  // equals nothing, so a comparison fails instead of passing as 0.
  static double Get(const char* name, int32_t path, std::initializer_list<CValue> more = {}) {
    std::vector<CValue> args{CValue(path)};
    args.insert(args.end(), more.begin(), more.end());
    const CValue result = CallBuiltin(name, std::move(args));
    return RValue_Kind(&result.v) == VALUE_UNDEFINED ? NAN : RValue_GetReal(&result.v);
  }
};

TEST_F(PathTest, NewPathDefaults) {
  const CValue ref = CallBuiltin("path_add", {});
  // The built-in returns a typed reference, not a plain number; the index has to be taken out of
  // it.
  ASSERT_EQ(RValue_Kind(&ref.v), VALUE_REF);
  EXPECT_EQ(RValue_RefType(&ref.v), REFTYPE_PATH);
  const int32_t p = RValue_RefIndex(&ref.v);
  const struct {
    const char* name;
    double expected;
  } cases[] = {{"path_get_closed", 1}, {"path_get_kind", 0},   {"path_get_precision", 4},
               {"path_get_number", 0}, {"path_get_length", 0}, {"path_exists", 1}};
  for (const auto& c : cases) EXPECT_EQ(Get(c.name, p), c.expected) << c.name;
  EXPECT_EQ(Get("path_get_x", p, {0.5}), 0);
  // A path without points still answers: position 0 and speed 100.
  EXPECT_EQ(Get("path_get_speed", p, {0.5}), 100);
  EXPECT_STREQ(Path_GetName(p), "__newpath0");
}

TEST_F(PathTest, ClosedStraightPathReturnsToItsStart) {
  const int32_t p = Make({{0, 0, 100}, {100, 0, 50}}, 0, true);
  const CPathAsset* path = Path_Get(p);
  // Two points of its own plus the return to the start, which makes the length 100 + 100.
  ASSERT_EQ(path->Computed().size(), 3u);
  EXPECT_EQ(path->Computed()[2].x, 0);
  EXPECT_EQ(path->GetLength(), 200);
  // t is a fraction of the length 200. At 0.25 the position is 50 pixels along, halfway between
  // speeds 100 and 50, hence 75; at 0.75 it is 150 pixels along, back at x 50. A t of 7 gives the
  // same as 1.
  const struct {
    float t, x, speed;
  } cases[] = {{0.0f, 0, 100}, {0.25f, 50, 75}, {0.5f, 100, 50}, {0.75f, 50, 75}, {1.0f, 0, 100}, {7.0f, 0, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(Get("path_get_x", p, {c.t}), c.x) << c.t;
    EXPECT_EQ(Get("path_get_speed", p, {c.t}), c.speed) << c.t;
  }
}

TEST_F(PathTest, OpenSmoothPathKeepsItsEndsAndPassesTheCurveMidpoint) {
  const CPathAsset* path = Path_Get(Make({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, 1, false));
  const std::vector<PathComputedPoint>& c = path->Computed();
  ASSERT_GT(c.size(), 3u);
  // The smoothed curve alone would begin at (50, 0); an open path also gets its first and last
  // point.
  EXPECT_EQ(c.front().x, 0);
  EXPECT_EQ(c.front().y, 0);
  EXPECT_EQ(c.back().x, 100);
  EXPECT_EQ(c.back().y, 100);
  bool midpoint = false;
  // The curve runs from the middle of one segment to the middle of the next, here (50, 0) to (100,
  // 50), pulled towards (100, 0). Halfway, x is 0.25 * 50 + 0.5 * 100 + 0.25 * 100 = 87.5, and y
  // is 0.25 * 50 = 12.5.
  for (const PathComputedPoint& q : c) midpoint = midpoint || (q.x == 87.5f && q.y == 12.5f);
  EXPECT_TRUE(midpoint);
  // Distances along the polyline must not decrease from one point to the next.
  for (size_t i = 1; i < c.size(); ++i) EXPECT_GE(c[i].distance, c[i - 1].distance);

  // Precision 0: only the ends; closed, nothing at all.
  const CPathAsset* flat = Path_Get(Make({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, 1, false, 0));
  ASSERT_EQ(flat->Computed().size(), 2u);
  EXPECT_EQ(flat->Computed()[1].y, 100);
  EXPECT_TRUE(Path_Get(Make({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, 1, true, 0))->Computed().empty());
}

TEST_F(PathTest, SettersClampAndRecompute) {
  const int32_t p = Make({{0, 0, 100}, {100, 0, 100}}, 0, false);
  const struct {
    const char* setter;
    double value;
    const char* getter;
    double expected;
  } cases[] = {{"path_set_precision", 12, "path_get_precision", 8},
               {"path_set_precision", -3, "path_get_precision", 0},
               {"path_set_kind", 2, "path_get_kind", 0},
               {"path_set_kind", 1, "path_get_kind", 1},
               {"path_set_closed", 1, "path_get_length", 200}};
  for (const auto& c : cases) {
    // Puts the kind back to straight before each case. Otherwise the last case would measure a
    // smoothed path, left over from the case before, and not the straight 100 pixels out and 100
    // back.
    Get("path_set_kind", p, {0});
    Get(c.setter, p, {c.value});
    EXPECT_EQ(Get(c.getter, p), c.expected) << c.setter << " " << c.value;
  }
  // A missing point gives speed 1, while a missing path gives -1, as the table test below shows.
  EXPECT_EQ(Get("path_get_point_speed", p, {5}), 1) << "a point past the end";
  EXPECT_EQ(Get("path_get_point_x", p, {1}), 100);
}

TEST_F(PathTest, TransformationsWorkAboutTheCentre) {
  const int32_t p = Make({{0, 0, 100}, {100, 0, 100}, {100, 50, 100}}, 0, false);
  // Each step works on the result of the one before, so the expected numbers depend on the order.
  CPathAsset* path = Path_Get(p);
  path->Rotate(90);
  // Centre (50, 25): (0, 0) turns to (25, 75) on screen (counter-clockwise, y down).
  EXPECT_NEAR(path->GetPoint(0).x, 25, 1e-4);
  EXPECT_NEAR(path->GetPoint(0).y, 75, 1e-4);
  // Undoes the turn, so point 0 is back at (0, 0); mirroring about x 50 then takes it to x 100.
  path->Rotate(-90);
  path->Mirror();
  EXPECT_NEAR(path->GetPoint(0).x, 100, 1e-4);
  path->Flip();
  EXPECT_NEAR(path->GetPoint(0).y, 50, 1e-4);
  // Doubles the distance from the centre: 50 + (100 - 50) * 2 = 150.
  path->Rescale(2, 1);
  EXPECT_NEAR(path->GetPoint(0).x, 150, 1e-4);
  // The first of three points becomes the last, so the same x is now found at index 2.
  path->Reverse();
  EXPECT_NEAR(path->GetPoint(2).x, 150, 1e-4);
  // Appending a path to itself must copy just the points it had at the start, 3 + 3 = 6; a loop
  // that followed the growing count would not end.
  path->Append(path);
  EXPECT_EQ(path->GetNumber(), 6);
}

TEST_F(PathTest, TableErrorsAndIndices) {
  const int32_t a = Make({{0, 0, 100}, {10, 0, 100}}, 0, false);
  const int32_t b = Path_Add();
  const int32_t c = Path_Add();
  EXPECT_EQ(MessageOf([&] { CallBuiltin("path_assign", {a, a}); }), "ERROR: Can not assign a path to itself!");
  // The target comes first. It takes over the points of a but keeps its own name.
  CallBuiltin("path_assign", {b, a});
  EXPECT_EQ(Get("path_get_length", b), 10);
  EXPECT_STREQ(Path_GetName(b), "__newpath1");

  EXPECT_EQ(Real(CallBuiltin("path_delete", {b})), 1);
  EXPECT_EQ(Get("path_exists", b), 0);
  EXPECT_EQ(Get("path_exists", c), 1) << "later paths keep their indices";
  // Reading from a deleted slot gives -1 without an error, unlike index 40 below, which lies
  // outside the table and raises one.
  EXPECT_EQ(Get("path_get_length", b), -1);
  EXPECT_EQ(Get("path_get_point_speed", b, {0}), -1);
  EXPECT_STREQ(Path_GetName(b), "<undefined>");
  EXPECT_EQ(Path_Add(), 3) << "empty slots are not reused";

  const struct {
    const char* name;
    std::vector<CValue> args;
    const char* message;
  } errors[] = {
      {"path_duplicate", {CValue(b)}, "Trying to duplicate non-existing path."},
      {"path_delete", {CValue(b)}, "Trying to delete non-existing path."},
      {"path_append", {CValue(b), CValue(a)}, "Appending to non-existing path."},
      {"path_append", {CValue(a), CValue(b)}, "Appending a non-existing path."},
      {"path_assign", {CValue(a), CValue(b)}, "Error assigning a path."},
      {"path_get_length",
       {CValue(40)},
       "path_get_length argument 1 invalid reference to (path) - requested 40 max is 4"},
  };
  // The table has four slots at this point, 0 to 3 with slot 1 empty, which is the 4 in the last
  // message.
  for (const auto& e : errors) {
    EXPECT_EQ(CallBuiltinError(e.name, e.args), e.message)
        << e.name;
  }
  // Assigning into an empty slot makes a path there, without a name.
  EXPECT_TRUE(Path_Assign(b, a));
  EXPECT_STREQ(Path_GetName(b), "");
  // The copy goes to the end of the table, as with path_add, and is named after its new index.
  EXPECT_EQ(Real(CallBuiltin("path_duplicate", {a})), 4);
  EXPECT_EQ(Path_Find("__newpath4"), 4);
  // Must hold after the table has grown, too.
  EXPECT_EQ(Path_Table[4], Path_Get(4)) << "the script area's view of the table";
  // Slot 1 counts again because Path_Assign refilled it.
  EXPECT_EQ(Path_Count(), 5);
}

// ---- loading ----------------------------------------------------------------------------

class PathLoadTest : public PathTest {
 protected:
  // The caller keeps the image, since the walk image set here points at its bytes. The captured
  // text is cleared so that a message from an earlier load cannot satisfy a later check.
  bool LoadPaths(DataFileImage* image) {
    GameData_SetWalkImage(image->Data(), image->Size());
    const uint32_t at = image->ChunkData("PATH");
    capture_.Clear();
    return Path_Load(image->Data() + at, image->GetU32(at - 4), image->Data());
  }
  // Slot 0 is a full record, slot 1 is empty and slot 2 has no name. The tests damage slot 2 or
  // slot 0 and look at what becomes of the others.
  static DataFileImage Build() {
    DataFilePathDesc a;
    a.name = "pth_a";
    a.kind = 1;
    a.closed = true;
    a.precision = 1000;
    a.points = {{0, 0, 100}, {64, 0, 100}, {64, 64, 50}};
    DataFilePathDesc gap;
    gap.present = false;
    DataFilePathDesc unnamed;
    unnamed.points = {{1, 2, 100}, {5, 2, 100}};
    CDataFileWriter w;
    DataFileWrite_PATH(w, {a, gap, unnamed});
    return w.Finish();
  }
};

TEST_F(PathLoadTest, LoadsRecordsGapsAndNames) {
  DataFileImage image = Build();
  ASSERT_TRUE(LoadPaths(&image));
  EXPECT_EQ(Path_SlotCount(), 3);
  EXPECT_EQ(Path_Find("pth_a"), 0);
  EXPECT_EQ(Path_Get(0)->GetPrecision(), 8) << "a stored precision beyond 8 is clamped, so smoothing ends";
  EXPECT_EQ(Path_Get(0)->GetKind(), 1);
  EXPECT_TRUE(Path_Get(0)->GetClosed());
  EXPECT_EQ(Path_Get(0)->GetPoint(2).speed, 50);
  EXPECT_FALSE(Path_Exists(1));
  // A path without a name gives an empty string; only a missing path gives "<undefined>".
  EXPECT_STREQ(Path_GetName(2), "");
  EXPECT_EQ(Path_Get(2)->GetLength(), 4);
  int32_t kind = -1;
  EXPECT_EQ(Asset_FindByName("pth_a", &kind), 0);
  EXPECT_EQ(kind, ASSET_PATH);
}

TEST_F(PathLoadTest, BadRecordsAreRefusedAlone) {
  const struct {
    const char* what;
    uint32_t at;  // word of record 2 to overwrite
    uint32_t value;
    const char* expect;
  } cases[] = {
      {"point count too large", 16, 0x10000000u, "path points"},
      {"point count negative", 16, 0xFFFFFFFFu, "path points"},
      {"name outside the file", 0, 0x7FFFFFF0u, "name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so damage does not add up.
    DataFileImage image = Build();
    const uint32_t chunk = image.ChunkData("PATH");
    // The slot count takes the first word and the record offsets follow, so record 2's offset is
    // at +12.
    image.PutU32(image.GetU32(chunk + 12) + c.at, c.value);
    // One refused record is enough for false, although record 0 has been loaded.
    EXPECT_FALSE(LoadPaths(&image));
    const std::string text = GameData_LastError() + capture_.Text();
    EXPECT_NE(text.find("PATH, record 2"), std::string::npos) << text;
    EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    EXPECT_TRUE(Path_Exists(0));
    EXPECT_FALSE(Path_Exists(2));
  }
  DataFileImage image = Build();
  const uint32_t chunk = image.ChunkData("PATH");
  // This time the offset of record 0 itself points outside the file.
  image.PutU32(chunk + 4, 0x7FFFFFF0u);
  EXPECT_FALSE(LoadPaths(&image));
  EXPECT_NE((GameData_LastError() + capture_.Text()).find("PATH, record 0"), std::string::npos);
  // Overwrites the slot count. The chunk is refused as a whole, and nothing from the earlier loads
  // stays in the table.
  image.PutU32(chunk, 0x40000000u);
  EXPECT_FALSE(LoadPaths(&image)) << "a slot count past the chunk";
  EXPECT_EQ(Path_SlotCount(), 0);
}

// ---- drawing -------------------------------------------------------------------------------

std::vector<float> g_drawn;

TEST_F(PathTest, DrawEmitsALineStripOfQuarterLengthSteps) {
  // Stands in for the vertex buffer: Draw asks for n vertices and fills the memory returned. A
  // vertex is 16 bytes, taken here as four floats beginning with x, y and depth. The -1 fill shows
  // up slots that were not written.
  MotionDraw_Hooks.reserve = [](int32_t type, int32_t format, int32_t n) -> void* {
    EXPECT_EQ(type, 3);
    EXPECT_EQ(format, 16);
    g_drawn.assign(size_t(n) * 4, -1.0f);
    return g_drawn.data();
  };
  MotionDraw_Hooks.depth = [] { return 7.0f; };
  // One step per four pixels, with halves rounded to the even number: 2 / 4 = 0.5 gives 0 and
  // draws nothing, while 200 / 4 = 50 gives 51 vertices on the closed path.
  const struct {
    std::initializer_list<PathPoint> points;
    bool closed;
    size_t vertices;
  } cases[] = {{{{0, 0, 100}, {2, 0, 100}}, false, 0},
               {{{0, 0, 100}, {10, 0, 100}}, false, 2},  // 2.5 rounds to 2
               {{{0, 0, 100}, {14, 0, 100}}, false, 4},  // 3.5 rounds to 4
               {{{0, 0, 100}, {100, 0, 100}}, true, 51}};
  for (const auto& c : cases) {
    // A case that draws nothing must not see the vertices of the case before.
    g_drawn.clear();
    Path_Get(Make(c.points, 0, c.closed))->Draw(5, 6, false);
    EXPECT_EQ(g_drawn.size() / 4, c.vertices);
  }
  // The last case: closed, 50 steps plus one; offset puts the start at (5, 6).
  EXPECT_EQ(g_drawn[0], 5);
  EXPECT_EQ(g_drawn[1], 6);
  EXPECT_EQ(g_drawn[2], 7);
  // The 51 vertices divide the length 200 evenly, so the second lies about 3.92 pixels after the
  // first.
  EXPECT_NEAR(g_drawn[4], 5 + 200.0f / 51, 1e-3);
}

// ---- following -------------------------------------------------------------------------------

TEST_F(PathTest, FollowingEndActions) {
  ASSERT_TRUE(Load({Obj("obj_walker")}));
  const int32_t p = Make({{0, 0, 100}, {100, 0, 100}}, 0, false);
  // Speed 60 on a 100-pixel path: the second step passes the end.
  const struct {
    // What happens at the end: 0 stops there, 1 jumps to the start, 2 goes on from the end as a
    // new origin, and 3 turns back with the speed negated, from 100 to 40. The value 9 has no
    // action of its own and ends like 0.
    int32_t action;
    float x2, x3;  // after the second and third steps
    float speed;   // path speed after the second step
    bool following;
  } cases[] = {{0, 100, 100, 60, false},
               {1, 0, 60, 60, true},
               {2, 100, 160, 60, true},  // the origin moved by the start-to-end offset
               {3, 100, 40, -60, true},
               {9, 100, 100, 60, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    CInstance* in = Spawn(0, 0, 0);
    // The arguments are path, speed, end action and whether the path's coordinates are absolute.
    CallAs(in, "path_start", {p, 60, c.action, true});
    EXPECT_FALSE(in->PathStep());
    EXPECT_NEAR(in->m_x, 60, 1e-3);
    EXPECT_TRUE(in->PathStep()) << "the end is passed at a non-zero speed";
    // The second step would reach 120, but the 20 pixels beyond the end are dropped: action 1
    // lands on 0, not on 20.
    EXPECT_NEAR(in->m_x, c.x2, 1e-3);
    EXPECT_EQ(in->m_pathState->pathSpeed, c.speed);
    EXPECT_EQ(in->m_pathState->pathIndex >= 0, c.following);
    // An instance that has stopped following stays at 100 here.
    in->PathStep();
    EXPECT_NEAR(in->m_x, c.x3, 1e-3);
  }
  CInstance* still = Spawn(0, 0, 0);
  CallAs(still, "path_start", {p, 0, 0, false});
  EXPECT_FALSE(still->PathStep()) << "no End Of Path at speed 0";
  CallAs(still, "path_end", {});
  EXPECT_EQ(still->m_pathState->pathIndex, -1);
  // CallBuiltin passes no instance, unlike CallAs, so there is nothing that could follow the path.
  EXPECT_EQ(MessageOf([&] { CallBuiltin("path_end", {}); }),
            "path_end :: function cannot be called from outside the scope of an instance");
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("path_start", {p, 1, 0, 0});
            }),
            "path_start :: function cannot be called from outside the scope of an instance");
}

TEST_F(PathTest, RelativeStartKeepsThePositionAbsoluteMovesToThePath) {
  ASSERT_TRUE(Load({Obj("obj_walker")}));
  const int32_t p = Make({{10, 20, 100}, {110, 20, 100}}, 0, false);
  CInstance* rel = Spawn(0, 300, 300);
  CallAs(rel, "path_start", {p, 10, 0, false});
  rel->PathStep();
  // Only the movement along the path counts: 10 pixels in x from 300. The path's own start at (10,
  // 20) has no effect.
  EXPECT_EQ(rel->m_x, 310);
  EXPECT_EQ(rel->m_y, 300);
  CInstance* abs = Spawn(0, 300, 300);
  CallAs(abs, "path_start", {p, 10, 0, true});
  // Checked without a step, since path_start itself moves the instance to the path's start.
  EXPECT_EQ(abs->m_x, 10);
  EXPECT_EQ(abs->m_y, 20);
}

}  // namespace path_test
