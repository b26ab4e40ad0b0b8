// Motion planning: grid searches into paths, cell marking, the search
// queue's growth, the ds_grid conversions and the linear and potential
// planners.
#include <cmath>

#include "engine/data/DsGrid.h"
#include "engine/object/MotionPlanning.h"
#include "engine/object/PathAsset.h"
#include "tests/object/collision_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace motion_planning_test {

using Points = std::vector<std::pair<float, float>>;

// Reads a path back as plain pairs for exact comparison. A missing path gives an empty list, so a
// failed lookup shows up as a mismatch and not as a crash.
Points PointsOf(int32_t path) {
  Points out;
  const CPathAsset* p = Path_Get(path);
  for (int32_t i = 0; p && i < p->GetNumber(); ++i) out.emplace_back(p->GetPoint(i).x, p->GetPoint(i).y);
  return out;
}

// Gives each test an empty path and a 10 x 10 sprite in slot 0. Grids, paths and planner settings
// are global, so TearDown frees or restores them, and a test only has to list the ds_grids it
// creates in dsGrids_.
class MotionPlanningTest : public CollisionWorldTest {
 protected:
  void SetUp() override {
    CollisionWorldTest::SetUp();
    g_sprites[0] = Sprite(10, 10);
    path_ = Path_Add();
  }
  static DataFileObjectDesc O(const std::string& name, bool solid = false) {
    DataFileObjectDesc d = Obj(name);
    d.solid = solid;
    d.sprite = 0;
    return d;
  }
  void TearDown() override {
    MotionGrid_FreeAll();
    Path_FreeAll();
    // PotentialSettingsAreAtLeastOne overwrites these global settings. Left changed, they would
    // steer the potential planners of later tests differently.
    MotionPotential = {30.0f, 10.0f, 3.0f, true};
    for (int32_t g : dsGrids_) DsGrid_DestroyIndex(g);
    CollisionWorldTest::TearDown();
  }
  // Outside a search a cell is either 0, free, or -1, blocked. The search keeps its own marks in
  // the same cells, so any other value means it did not clean up, and the next search would start
  // from stale marks.
  static bool Clean(int32_t grid) {
    CGrid* g = MotionGrid_Get(grid);
    for (int32_t i = 0; i < g->m_cellCount; ++i) {
      if (g->m_cells[i] != 0 && g->m_cells[i] != -1) return false;
    }
    return true;
  }
  double GridPath(int32_t grid, float xs, float ys, float xg, float yg, bool diag) {
    return Real(CallBuiltin("mp_grid_path", {grid, path_, xs, ys, xg, yg, diag}));
  }
  int32_t path_ = -1;
  std::vector<int32_t> dsGrids_;
};

TEST_F(MotionPlanningTest, GridSearchRoutes) {
  const int32_t g = int32_t(Real(CallBuiltin("mp_grid_create", {0, 0, 3, 3, 32, 32})));
  // Cells are 32 wide, so centres lie at 16, 48 and 80. A route runs through centres, but its
  // first and last points are the coordinates given. The start at -31 is accepted because -31 / 32
  // truncates to 0.
  const struct {
    const char* what;
    float xs, ys, xg, yg;
    bool diag;
    Points route;
  } cases[] = {
      {"straight steps prefer the left column",
       16,
       16,
       80,
       80,
       false,
       {{16, 16}, {16, 48}, {16, 80}, {48, 80}, {80, 80}}},
      {"diagonals", 16, 16, 80, 80, true, {{16, 16}, {48, 48}, {80, 80}}},
      {"same cell", 3, 4, 20, 30, true, {{3, 4}, {20, 30}}},
      {"just left of the grid truncates into column 0", -31, 16, 16, 80, false, {{-31, 16}, {16, 48}, {16, 80}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GridPath(g, c.xs, c.ys, c.xg, c.yg, c.diag), 1);
    EXPECT_EQ(PointsOf(path_), c.route);
    EXPECT_FALSE(Path_Get(path_)->GetClosed());
    EXPECT_TRUE(Clean(g));
  }
  // A blocked orthogonal cell is not cut by a diagonal.
  CallBuiltin("mp_grid_add_cell", {g, 1, 0});
  // Going straight from cell 0,0 to 1,1 would clip the blocked cell 1,0, so the route takes the
  // detour through 0,1 even though diagonals are on.
  EXPECT_EQ(GridPath(g, 16, 16, 48, 48, true), 1);
  EXPECT_EQ(PointsOf(path_), (Points{{16, 16}, {16, 48}, {48, 48}}));

  // Kept to show that a refusal neither clears nor partly rewrites the path.
  const Points before = PointsOf(path_);
  const struct {
    // In order: the start in the blocked cell, the goal in it, a start at -32, which is column -1,
    // and a goal at 96, which is column 3 of a grid with columns 0 to 2.
    float xs, ys, xg, yg;
  } refused[] = {{48, 16, 80, 80}, {16, 16, 48, 16}, {-32, 16, 80, 80}, {16, 16, 96, 80}};
  for (const auto& r : refused) {
    EXPECT_EQ(GridPath(g, r.xs, r.ys, r.xg, r.yg, true), 0) << r.xs << "," << r.ys << " " << r.xg << "," << r.yg;
    EXPECT_EQ(PointsOf(path_), before) << "the path is left as it was";
    EXPECT_TRUE(Clean(g));
  }
  // Walled off: no route, cells clean again.
  CallBuiltin("mp_grid_add_rectangle", {g, 0, 40, 95, 50});
  EXPECT_EQ(GridPath(g, 16, 16, 80, 80, true), 0);
  EXPECT_TRUE(Clean(g));
  EXPECT_EQ(MessageOf([&] {
              CallBuiltin("mp_grid_path", {g, 99, 0, 0, 1, 1, 0});
            }),
            "Trying to assign to a non-existing path.");
}

TEST_F(MotionPlanningTest, TheQueueGrowsKeepingItsOrder) {
  // The queue is shared by all grids, so this holds only if nothing is left over from searches in
  // earlier tests.
  EXPECT_EQ(MotionQueue_Capacity(), 0);
  const int32_t small = MotionGrid_Create(0, 0, 4, 4, 1, 1);
  EXPECT_TRUE(MotionGrid_Get(small)->FindPath(Path_Get(path_), 0, 0, 3, 3, false));
  EXPECT_EQ(MotionQueue_Capacity(), 4096);
  // From the centre with diagonals the frontier is a square ring of 8 d
  // cells: past d = 512 more than 4096 are queued at once.
  const int32_t big = MotionGrid_Create(0, 0, 1200, 1200, 1, 1);
  ASSERT_TRUE(MotionGrid_Get(big)->FindPath(Path_Get(path_), 600, 600, 1199, 1199, true));
  // One doubling is enough: the widest ring is near d = 600, about 4800 cells. The growth happens
  // in mid-search, so entries already queued must keep their order for the route to stay the
  // shortest.
  EXPECT_EQ(MotionQueue_Capacity(), 8192);
  const Points route = PointsOf(path_);
  ASSERT_EQ(route.size(), 600u) << "the shortest route: 599 diagonal steps";
  // The first and last points are the given coordinates, so only those between are centres. With
  // cells of size 1 a centre is half a unit in, and step i is at 600.5 + i on both axes.
  for (size_t i = 1; i + 1 < route.size(); ++i) {
    EXPECT_EQ(route[i], std::make_pair(600.5f + float(i), 600.5f + float(i))) << i;
  }
  EXPECT_TRUE(Clean(big));
}

TEST_F(MotionPlanningTest, CellsAndRectangles) {
  const int32_t g = MotionGrid_Create(100, 100, 4, 3, 10, 10);
  // The corners are given in reverse. They fall in cells 3,2 and 1,0, so both grids must end up
  // with columns 1 to 3 blocked in rows 0 to 2.
  CallBuiltin("mp_grid_add_rectangle", {g, 135, 125, 115, 105});
  const int32_t h = MotionGrid_Create(100, 100, 4, 3, 10, 10);
  CallBuiltin("mp_grid_add_rectangle", {h, 115, 105, 135, 125});
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(MotionGrid_Get(g)->m_cells[i], MotionGrid_Get(h)->m_cells[i]) << i;
  EXPECT_EQ(Real(CallBuiltin("mp_grid_get_cell", {g, 1, 0})), -1);
  EXPECT_EQ(Real(CallBuiltin("mp_grid_get_cell", {g, 0, 0})), 0);
  // The bottom edge 104 is still in row 0, which starts at 100, so row 1 stays blocked. The right
  // edge is far outside and is cut back to the grid.
  CallBuiltin("mp_grid_clear_rectangle", {g, 0, 0, 1000, 104});
  EXPECT_EQ(Real(CallBuiltin("mp_grid_get_cell", {g, 1, 0})), 0) << "partly outside: the part inside";
  EXPECT_EQ(Real(CallBuiltin("mp_grid_get_cell", {g, 1, 1})), -1);
  // A column and a row just past the end, a negative column and two grids that do not exist.
  // Adding is ignored, and reading gives -1, the same value as a blocked cell.
  const struct { int32_t grid, h, v; } outside[] = {{g, 4, 0}, {g, 0, 3}, {g, -1, 0}, {77, 0, 0}, {-1, 0, 0}};
  for (const auto& o : outside) {
    CallBuiltin("mp_grid_add_cell", {o.grid, o.h, o.v});
    EXPECT_EQ(Real(CallBuiltin("mp_grid_get_cell", {o.grid, o.h, o.v})), -1);
  }
  CallBuiltin("mp_grid_clear_all", {g});
  EXPECT_EQ(Real(CallBuiltin("mp_grid_get_cell", {g, 1, 1})), 0);
  CallBuiltin("mp_grid_destroy", {g});
  EXPECT_EQ(MotionGrid_Create(0, 0, 1, 1, 1, 1), g) << "the first empty slot is taken";
}

TEST_F(MotionPlanningTest, CreateRefusesSizesItCannotHold) {
  // Besides zero and negative sizes, the last case has 65536 * 65536 = 2^32 cells, which wraps to
  // 0 in 32 bits. The cell count has to be checked in a wider type.
  const struct {
    int32_t hcells, vcells, cw, ch;
  } cases[] = {{3, 3, 0, 32}, {3, 3, 32, -1}, {-1, 3, 32, 32}, {3, -2, 32, 32}, {65536, 65536, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_NE(MessageOf([&] {
                CallBuiltin("mp_grid_create", {0, 0, c.hcells, c.vcells, c.cw, c.ch});
              }),
              "(no error)")
        << c.hcells << " " << c.vcells << " " << c.cw << " " << c.ch;
  }
  // With errors suppressed the call returns and gives -1. The pending error must be cleared
  // afterwards along with the switch, or it would carry over into the next test.
  ErrorsSuppressed = true;
  EXPECT_EQ(Real(CallBuiltin("mp_grid_create", {0, 0, 3, 3, 0, 0})), -1);
  ErrorsSuppressed = false;
  ScriptErrorPending = false;
}

TEST_F(MotionPlanningTest, AddInstancesMarksTheirCells) {
  ASSERT_TRUE(Load({O("obj_rock")}));
  Spawn(0, 15, 15);  // 10 x 10: cells (0..1, 0..1) of 16-pixel cells at (0, 0)
  const int32_t g = MotionGrid_Create(0, 0, 4, 4, 16, 16);
  CallBuiltin("mp_grid_add_instances", {g, 0, false});
  const struct {
    int32_t h, v;
    double value;
  } cells[] = {{0, 0, -1}, {1, 1, -1}, {1, 0, -1}, {2, 2, 0}, {2, 0, 0}};
  for (const auto& c : cells) EXPECT_EQ(Real(CallBuiltin("mp_grid_get_cell", {g, c.h, c.v})), c.value);
}

TEST_F(MotionPlanningTest, DsGridConversions) {
  const int32_t g = MotionGrid_Create(0, 0, 3, 2, 8, 8);
  CallBuiltin("mp_grid_add_cell", {g, 2, 1});
  const int32_t ds = DsGrid_New(3, 2);
  // It has the same 6 cells as the motion grid with the sides swapped, so comparing totals alone
  // would accept it.
  const int32_t wrong = DsGrid_New(2, 3);
  dsGrids_ = {ds, wrong};
  CallBuiltin("mp_grid_to_ds_grid", {g, ds});
  EXPECT_EQ(RValue_GetReal(DsGrid_Find(ds)->Cell(2, 1)), -1);
  EXPECT_EQ(RValue_GetReal(DsGrid_Find(ds)->Cell(1, 1)), 0);

  RValue five;
  five.flags = 0;
  RValue_InitReal(&five, 5);
  RValue_Assign(DsGrid_Find(ds)->Cell(0, 0), &five);
  RValue_Assign(DsGrid_Find(ds)->Cell(2, 1), &five);
  // Cell 2,1 was blocked in the motion grid and is now 0 in the source, so the conversion has to
  // free it. The 5 in cell 0,0 becomes -1, as any value other than zero counts as blocked.
  RValue_SetReal(DsGrid_Find(ds)->Cell(2, 1), 0);
  CallBuiltin("ds_grid_to_mp_grid", {ds, g});
  EXPECT_EQ(MotionGrid_Get(g)->Cell(0, 0), -1);
  EXPECT_EQ(MotionGrid_Get(g)->Cell(2, 1), 0);

  const struct {
    const char* name;
    int32_t a, b;
    const char* message;
  } errors[] = {
      {"mp_grid_to_ds_grid", g, wrong, "Error, grid sizes do not match (mp_grid_to_ds_grid) "},
      {"mp_grid_to_ds_grid", 9, ds, "Invalid source or destination grid"},
      {"ds_grid_to_mp_grid", wrong, g, "ds_grid_to_mp_grid :: Error, grid sizes do not match"},
      {"ds_grid_to_mp_grid", ds, 9, "ds_grid_to_mp_grid :: Invalid source or destination grid"},
  };
  for (const auto& e : errors) EXPECT_EQ(MessageOf([&] { CallBuiltin(e.name, {e.a, e.b}); }), e.message);
}

// A conversion function: blocked where x > y; nothing returned at (0, 0).
void XAboveY(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The coordinates are the second and third arguments; the first is not used here.
  ASSERT_EQ(argc, 3);
  const double x = RValue_GetReal(&args[1]), y = RValue_GetReal(&args[2]);
  // Returning without touching the result tests how a function that gives no value is treated.
  if (x == 0 && y == 0) return;
  RValue_SetReal(result, x > y ? 1 : 0);
}

TEST_F(MotionPlanningTest, DsGridToMpGridCallsTheFunctionPerCell) {
  const int32_t g = MotionGrid_Create(0, 0, 3, 3, 8, 8);
  // Blocked beforehand, so a 0 here afterwards shows that the missing result really cleared the
  // cell and did not merely skip it.
  CallBuiltin("mp_grid_add_cell", {g, 0, 0});
  const int32_t ds = DsGrid_New(3, 3);
  dsGrids_ = {ds};
  BuiltinFunction_Register("motion_test_x_above_y", &XAboveY, 3);
  const int32_t fn = BuiltinFunction_IndexOf("motion_test_x_above_y");
  CallBuiltin("ds_grid_to_mp_grid", {ds, g, fn});
  EXPECT_EQ(MotionGrid_Get(g)->Cell(0, 0), 0) << "no result counts as false";
  EXPECT_EQ(MotionGrid_Get(g)->Cell(2, 1), -1);
  EXPECT_EQ(MotionGrid_Get(g)->Cell(1, 2), 0);
  // The function table is shared by the whole program run, so the entry goes back to the
  // placeholder.
  BuiltinFunction_Replace("motion_test_x_above_y", &Builtin_Placeholder);
}

// ---- the planners ----------------------------------------------------------------------

TEST_F(MotionPlanningTest, PotentialSettingsAreAtLeastOne) {
  // Zeros are raised to 1. A rotation step of 0 would never get a search through the angles any
  // further.
  CallBuiltin("mp_potential_settings", {0, 0, 0, false});
  EXPECT_EQ(MotionPotential.maxrot, 1);
  EXPECT_EQ(MotionPotential.rotstep, 1);
  EXPECT_EQ(MotionPotential.ahead, 1);
  EXPECT_FALSE(MotionPotential.onspot);
  const struct {
    float x1, y1, x2, y2, d;
  } directions[] = {{0, 0, 0, 5, 270}, {0, 0, 0, -5, 90},  {0, 0, 0, 0, 0},
                    {0, 0, 5, 0, 0},   {0, 0, -5, 0, 180}, {0, 0, 5, -5, 45}};
  // Angles run counter-clockwise while y grows downwards, so a target below, at 0,5, is at 270.
  // Two equal points give 0.
  for (const auto& d : directions) EXPECT_NEAR(Motion_PointDirection(d.x1, d.y1, d.x2, d.y2), d.d, 1e-4);
}

TEST_F(MotionPlanningTest, LinearPlanners) {
  ASSERT_TRUE(Load({O("obj_walker"), O("obj_wall", true)}));
  Spawn(1, 50, 0);
  CInstance* in = Spawn(0, 0, 0);
  in->SetDirection(200);
  // The wall starts at x 50 and the walker is 10 wide, so it can stand at 40, just touching, but
  // not at 50. The route ends there and the result is 0.
  EXPECT_EQ(Real(CallAs(in, "mp_linear_path", {path_, 100, 0, 10, false})), 0);
  EXPECT_EQ(in->m_x, 0) << "put back";
  EXPECT_EQ(in->m_direction, 200);
  EXPECT_EQ(PointsOf(path_), (Points{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}})) << "the partial route stays";

  EXPECT_EQ(Real(CallAs(in, "mp_linear_path", {path_, 0, 100, 30, false})), 1);
  // Three full steps of 30 reach 90, and the last step is shortened to 10 so that the path ends
  // exactly on the goal.
  EXPECT_EQ(PointsOf(path_), (Points{{0, 0}, {0, 30}, {0, 60}, {0, 90}, {0, 100}}));

  in->SetPosition(45, 0);
  // The goal is 5 away with a step of 10, but the wall is in the way. The result is 1 although the
  // instance stays at 45, so 1 does not prove that it arrived.
  EXPECT_EQ(Real(CallAs(in, "mp_linear_step", {50, 0, 10, false})), 1) << "within reach, blocked";
  EXPECT_EQ(in->m_x, 45);
  // The goal is 15 away, so one step of 10 leads to 35 and the result is 0. The direction turns to
  // 180, towards the goal.
  EXPECT_EQ(Real(CallAs(in, "mp_linear_step_object", {30, 0, 10, 1})), 0);
  EXPECT_EQ(in->m_x, 35);
  EXPECT_EQ(in->m_direction, 180);
  EXPECT_EQ(Real(CallAs(in, "mp_linear_step", {35, 0, 10, true})), 1) << "on the goal";
  EXPECT_EQ(MessageOf([&] {
              CallAs(in, "mp_linear_path", {42, 0, 0, 1, false});
            }),
            "Trying to assign to a non-existing path.");
}

TEST_F(MotionPlanningTest, PotentialPlannersGoAroundAWall) {
  ASSERT_TRUE(Load({O("obj_walker"), O("obj_wall", true)}));
  g_sprites[1] = Sprite(10, 60);
  // The taller sprite makes the wall cover y -30 to 30 at x 50 to 60, right across the straight
  // line to the goal.
  Spawn(1, 50, -30)->SetSpriteIndex(1);
  CInstance* in = Spawn(0, 0, 0);
  EXPECT_EQ(Real(CallAs(in, "mp_potential_path", {path_, 120, 0, 4, 4, false})), 1);
  EXPECT_EQ(in->m_x, 0);
  EXPECT_EQ(in->m_y, 0);
  const Points route = PointsOf(path_);
  EXPECT_EQ(route.back(), std::make_pair(120.0f, 0.0f));
  bool around = false;
  // The walker is 10 high, so it clears the wall only at y 30 or more, or at -40 or less. Either
  // way some point is at least 30 from the axis.
  for (const auto& p : route) around = around || std::fabs(p.second) >= 30;
  EXPECT_TRUE(around) << "the route passes above or below the wall";

  EXPECT_EQ(Real(CallAs(in, "mp_potential_path", {path_, 120, 0, 4, 0.5, false})), 0) << "factor below 1";
  // A straight walk would take 120 / 4 = 30 steps. The limit leaves ample room for the detour and
  // ends the loop if the planner gets stuck.
  const int32_t steps = 300;
  int32_t reached = 0;
  for (int32_t i = 0; i < steps && !reached; ++i) {
    // Unlike the path call, which puts the instance back, each step really moves it, so the loop
    // goes on from the last position until 1 is returned.
    reached = int32_t(Real(CallAs(in, "mp_potential_step", {120, 0, 4, false})));
  }
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(in->m_x, 120);
}

}  // namespace motion_planning_test
