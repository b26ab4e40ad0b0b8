// Motion planning: grids of free and blocked cells searched breadth first
// into a path, and the straight-line and potential-field planners that step
// an instance (or simulate its steps into a path).
// Invariants: between calls every grid cell is 0 (free) or -1 (blocked);
// cell (h, v) lies at index v + h * vcells, and no operation indexes outside
// the cells (sizes are checked when a grid is made); the planners that
// write a path always put the instance back where it was.
#pragma once

#include <cstdint>

#include "engine/value/ObjectBase.h"

class CPathAsset;

class CGrid {
 public:
  CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight,
        int32_t* cells);
  virtual ~CGrid();
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;

  bool Inside(int64_t h, int64_t v) const { return h >= 0 && v >= 0 && h < m_hcells && v < m_vcells; }
  int32_t& Cell(int32_t h, int32_t v) { return m_cells[v + int64_t(h) * m_vcells]; }
  void AddInstance(CInstance* instance, bool precise);
  bool FindPath(CPathAsset* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowdiag);

  int32_t m_left, m_top;
  int32_t m_cellWidth, m_cellHeight;
  int32_t m_hcells, m_vcells;
  int32_t* m_cells;
  int32_t m_cellCount;
};

// -1 (after a script error) for a size the grid cannot hold: a cell size of
// 0 or less, negative counts, or more cells than an int32 counts.
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                          int32_t cellHeight);
void MotionGrid_Destroy(int32_t id);
CGrid* MotionGrid_Get(int32_t id);
void MotionGrid_SetRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
void MotionGrid_Draw(int32_t id);
void MotionGrid_ToDsGrid(int32_t id, int32_t dsGrid);
void MotionGrid_FromDsGrid(int32_t id, int32_t dsGrid, RValue* function);
// Grids in use, the highest id in use (-1: none) and the table size.
void MotionGrid_Count(int32_t* used, int32_t* highest, int32_t* size);
void MotionGrid_FreeAll();
// The search queue's capacity (0 until the first search).
int32_t MotionQueue_Capacity();

float Motion_PointDirection(float x1, float y1, float x2, float y2);

struct MotionPotentialSettings {
  float maxrot;
  float rotstep;
  float ahead;
  bool onspot;
};
extern MotionPotentialSettings MotionPotential;
void MotionPotential_Settings(float maxrot, float rotstep, float ahead, bool onspot);

// A planner's free test: an object (or instance) target, or all instances
// (every one when checkall, solid ones otherwise).
struct MotionTarget {
  bool all;
  int32_t obj;
  bool checkall;
};
bool Instance_LinearStep(CInstance* self, float xgoal, float ygoal, float stepsize, MotionTarget target);
bool Instance_LinearPath(CInstance* self, CPathAsset* path, float xgoal, float ygoal, float stepsize,
                         MotionTarget target);
bool Instance_PotentialStep(CInstance* self, float xgoal, float ygoal, float stepsize, MotionTarget target);
bool Instance_PotentialPath(CInstance* self, CPathAsset* path, float xgoal, float ygoal, float stepsize, float factor,
                            MotionTarget target);
