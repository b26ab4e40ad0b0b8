// Paths: control points with relative speeds, the polyline computed from
// them (straight, or smoothed by quadratic curves) with cumulative lengths,
// and the process-wide table of paths by index with their names.
// Invariants: the computed points and the length always match the control
// points, kind, closed flag and precision (every change recomputes at once);
// table indices never shift, a deleted path leaves an empty slot that
// path_add does not reuse; Path_Table/Path_TableCapacity of the script area
// always mirror this table's slots and count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/value/ObjectBase.h"

constexpr uint32_t REFTYPE_PATH = 0x1000004;
constexpr int32_t PATH_MAX_PRECISION = 8;

struct PathPoint {
  float x;
  float y;
  float speed;  // percent of the follower's path speed
};

struct PathComputedPoint {
  float x;
  float y;
  float speed;
  float distance;  // length from the first computed point
};

class CPathAsset {
 public:
  void Clear();
  int32_t AddPoint(float x, float y, float speed);
  void InsertPoint(int32_t n, float x, float y, float speed);
  void ChangePoint(int32_t n, float x, float y, float speed);
  void DeletePoint(int32_t n);
  void Append(const CPathAsset* other);
  void Assign(const CPathAsset* other);
  void SetKind(int32_t kind);
  void SetClosed(bool closed);
  void SetPrecision(int32_t precision);
  void GetCentre(float* x, float* y) const;
  void Shift(float dx, float dy);
  void Rescale(float sx, float sy);
  void Rotate(float degrees);
  void Mirror();
  void Flip();
  void Reverse();
  PathPoint GetPoint(int32_t n) const;
  void GetPosition(float t, float* x, float* y, float* speed) const;
  float GetX(float t) const;
  float GetY(float t) const;
  float GetSpeed(float t) const;
  float GetLength() const { return m_length; }
  int32_t GetNumber() const { return int32_t(m_points.size()); }
  int32_t GetKind() const { return m_kind; }
  bool GetClosed() const { return m_closed; }
  int32_t GetPrecision() const { return m_precision; }
  // Emits the path as a line strip through MotionDraw_Hooks; with absolute
  // false its start is placed at (x, y).
  void Draw(float x, float y, bool absolute) const;

  // Loading: the fields as the record holds them, then Compute.
  void Load(int32_t kind, bool closed, int32_t precision, const PathPoint* points, int32_t count);
  void Compute();

  const std::vector<PathComputedPoint>& Computed() const { return m_computed; }

 private:
  void ComputeSmooth();
  void SubdivideCurve(int32_t depth, const PathPoint& a, const PathPoint& b, const PathPoint& c);
  void AroundCentre(void (*map)(float* x, float* y, const float* args), const float* args);

  std::vector<PathPoint> m_points;
  std::vector<PathComputedPoint> m_computed;
  int32_t m_kind = 0;
  bool m_closed = true;
  int32_t m_precision = 4;
  float m_length = 0.0f;
};

// ---- the table -------------------------------------------------------------------------

int32_t Path_Add();
int32_t Path_Duplicate(int32_t index);
// Raises "ERROR: Can not assign a path to itself!" when target == source.
bool Path_Assign(int32_t target, int32_t source);
bool Path_Delete(int32_t index);
CPathAsset* Path_Get(int32_t index);
bool Path_Exists(int32_t index);
const char* Path_GetName(int32_t index);
int32_t Path_Find(const char* name);
// Slots in the table, empty or not (Path_Count of the script area counts
// only the filled ones).
int32_t Path_SlotCount();
void Path_CollectIndices(std::vector<int32_t>* out);
void Path_FreeAll();
// The PATH chunk loader. A record that fails a check is refused with a
// message naming PATH and the record; its slot stays empty.
bool Path_Load(uint8_t* chunk, uint32_t size, uint8_t* image);

// ---- drawing ---------------------------------------------------------------------------

// What path and grid drawing need of the graphics area; an empty entry
// draws nothing.
struct MotionDrawHooks {
  // Reserves n vertices of a primitive (type 3: line strip) in vertex
  // format 16 ({x, y, z: float, colour: uint32}) with the untextured
  // primitives' texture argument.
  void* (*reserve)(int32_t primitiveType, int32_t format, int32_t n);
  float (*depth)();
  uint32_t (*colour)();
  // draw_rectangle_colour filled, all four corners in one colour.
  void (*fillRectangle)(float x1, float y1, float x2, float y2, uint32_t colour);
};
extern MotionDrawHooks MotionDraw_Hooks;

// The built-in bodies of the Resource group's path_* names.
const struct BuiltinListEntry* PathBuiltins_List(size_t* count);
void F_PathStart(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_PathEnd(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Fills the path entries of Instance_Hooks and of the asset lookup.
void Path_InstallHooks();
