// The flex-box layout behind flex panels: a tree of nodes, each with a style
// and, after a layout, a computed box relative to its parent.
// Invariants: a node's style only changes through the setters here, which
// refuse codes outside their tables (so an edge or gutter index always falls
// inside its array) and mark the node and every ancestor dirty; a clean node
// keeps the results of its last computations and is not laid out again for
// the same constraints. Tree walks are iterative, and the layout recursion
// stops at kFlexMaxLayoutDepth levels, so no tree exhausts the stack.
#pragma once

#include <cstdint>
#include <vector>

// Enumeration codes as scripts pass them.
enum FlexAlign : int32_t {
  FLEX_ALIGN_AUTO = 0,
  FLEX_ALIGN_FLEX_START = 1,
  FLEX_ALIGN_CENTER = 2,
  FLEX_ALIGN_FLEX_END = 3,
  FLEX_ALIGN_STRETCH = 4,
  FLEX_ALIGN_BASELINE = 5,  // laid out as flex-start
  FLEX_ALIGN_SPACE_BETWEEN = 6,
  FLEX_ALIGN_SPACE_AROUND = 7,
  FLEX_ALIGN_SPACE_EVENLY = 8,
};
enum FlexJustify : int32_t {
  FLEX_JUSTIFY_FLEX_START = 0,
  FLEX_JUSTIFY_CENTER = 1,
  FLEX_JUSTIFY_FLEX_END = 2,
  FLEX_JUSTIFY_SPACE_BETWEEN = 3,
  FLEX_JUSTIFY_SPACE_AROUND = 4,
  FLEX_JUSTIFY_SPACE_EVENLY = 5,
};
enum FlexFlowDirection : int32_t {
  FLEX_FLOW_COLUMN = 0,
  FLEX_FLOW_COLUMN_REVERSE = 1,
  FLEX_FLOW_ROW = 2,
  FLEX_FLOW_ROW_REVERSE = 3,
};
enum FlexWrap : int32_t { FLEX_WRAP_NO_WRAP = 0, FLEX_WRAP_WRAP = 1, FLEX_WRAP_REVERSE = 2 };
enum FlexDisplay : int32_t { FLEX_DISPLAY_FLEX = 0, FLEX_DISPLAY_NONE = 1 };
enum FlexDirection : int32_t { FLEX_DIRECTION_INHERIT = 0, FLEX_DIRECTION_LTR = 1, FLEX_DIRECTION_RTL = 2 };
enum FlexPositionType : int32_t { FLEX_POSITION_STATIC = 0, FLEX_POSITION_RELATIVE = 1, FLEX_POSITION_ABSOLUTE = 2 };
enum FlexEdge : int32_t {
  FLEX_EDGE_LEFT = 0,
  FLEX_EDGE_TOP = 1,
  FLEX_EDGE_RIGHT = 2,
  FLEX_EDGE_BOTTOM = 3,
  FLEX_EDGE_START = 4,
  FLEX_EDGE_END = 5,
  FLEX_EDGE_HORIZONTAL = 6,
  FLEX_EDGE_VERTICAL = 7,
  FLEX_EDGE_ALL = 8,
  FLEX_EDGE_COUNT = 9,
};
enum FlexGutter : int32_t { FLEX_GUTTER_COLUMN = 0, FLEX_GUTTER_ROW = 1, FLEX_GUTTER_ALL = 2, FLEX_GUTTER_COUNT = 3 };
enum FlexUnit : int32_t { FLEX_UNIT_UNDEFINED = 0, FLEX_UNIT_POINT = 1, FLEX_UNIT_PERCENT = 2, FLEX_UNIT_AUTO = 3 };

// Properties that hold one enumeration code.
enum class FlexEnumProp : int32_t {
  AlignContent,
  AlignItems,
  AlignSelf,
  Display,
  FlexDirection,
  FlexWrap,
  JustifyContent,
  Direction,
  PositionType,
};
// Properties that hold one number (NaN: unset).
enum class FlexFloatProp : int32_t { Flex, FlexGrow, FlexShrink, AspectRatio };
// Properties that hold one length.
enum class FlexLengthProp : int32_t { FlexBasis, Width, Height, MinWidth, MaxWidth, MinHeight, MaxHeight };
// Properties that hold a length per edge (borders hold points only).
enum class FlexEdgeProp : int32_t { Margin, Padding, Border, Position };

// A length: a value and its unit; undefined and auto lengths carry NaN.
struct FlexValue {
  float value;
  int32_t unit;
};

constexpr int32_t kFlexMaxLayoutDepth = 256;

struct FlexStyle {
  int32_t alignContent = FLEX_ALIGN_FLEX_START;
  int32_t alignItems = FLEX_ALIGN_STRETCH;
  int32_t alignSelf = FLEX_ALIGN_AUTO;
  int32_t display = FLEX_DISPLAY_FLEX;
  int32_t flexDirection = FLEX_FLOW_COLUMN;
  int32_t flexWrap = FLEX_WRAP_NO_WRAP;
  int32_t justifyContent = FLEX_JUSTIFY_FLEX_START;
  int32_t direction = FLEX_DIRECTION_INHERIT;
  int32_t positionType = FLEX_POSITION_RELATIVE;
  float floats[4];                  // by FlexFloatProp, NaN when unset
  FlexValue lengths[7];             // by FlexLengthProp
  FlexValue edges[4][FLEX_EDGE_COUNT];  // by FlexEdgeProp, then edge
  float gaps[FLEX_GUTTER_COUNT];    // points, NaN when unset
  FlexStyle();
};

// A computed box. Physical edges in the arrays: 0 left, 1 top, 2 right, 3 bottom.
struct FlexBox {
  float left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
  int32_t direction = FLEX_DIRECTION_LTR;
  bool hadOverflow = false;
  float margin[4] = {0, 0, 0, 0};
  float padding[4] = {0, 0, 0, 0};
  float border[4] = {0, 0, 0, 0};
};

// One remembered computation: the constraints and the size they gave.
struct FlexCacheEntry {
  float availWidth, availHeight, ownerWidth, ownerHeight;
  int8_t widthMode, heightMode, direction, valid;
  int32_t depth;
  float width, height;
};

class CFlexNode {
 public:
  FlexStyle style;
  FlexBox layout;
  CFlexNode* parent = nullptr;
  std::vector<CFlexNode*> children;
  void* context = nullptr;
  // Layout bookkeeping (FlexLayout.cpp).
  bool dirty = true;
  FlexCacheEntry performed{};
  FlexCacheEntry measured[4]{};
  int32_t nextMeasure = 0;
};

// ---- the tree ---------------------------------------------------------------------

CFlexNode* FlexNode_New();
// Frees the node alone: it leaves its parent, its children become roots.
void FlexNode_Free(CFlexNode* node);
// Frees the node and its whole subtree (the node first leaves its parent).
// Calls visit (when given) on every freed node before it goes.
void FlexNode_FreeRecursive(CFlexNode* node, void (*visit)(CFlexNode* node, void* user), void* user);
// The child must have no parent and index must lie in 0..count; false otherwise.
bool FlexNode_InsertChild(CFlexNode* parent, CFlexNode* child, int32_t index);
// Nothing when child is not one of parent's children.
void FlexNode_RemoveChild(CFlexNode* parent, CFlexNode* child);
void FlexNode_RemoveAllChildren(CFlexNode* node);
int32_t FlexNode_ChildCount(const CFlexNode* node);
// Null outside 0..count-1.
CFlexNode* FlexNode_GetChild(const CFlexNode* node, int32_t index);
CFlexNode* FlexNode_GetParent(const CFlexNode* node);
// Whether node is root or lies below it.
bool FlexNode_IsInSubtree(const CFlexNode* root, const CFlexNode* node);
// Marks the node and every ancestor for layout.
void FlexNode_MarkDirty(CFlexNode* node);

// ---- style ------------------------------------------------------------------------

// False (and nothing changes) for a code outside the property's table.
bool FlexNode_SetEnum(CFlexNode* node, FlexEnumProp prop, int32_t code);
int32_t FlexNode_GetEnum(const CFlexNode* node, FlexEnumProp prop);
void FlexNode_SetFloat(CFlexNode* node, FlexFloatProp prop, float value);
// Flex grow and flex shrink read 0 when unset; flex and aspect ratio NaN.
float FlexNode_GetFloat(const CFlexNode* node, FlexFloatProp prop);
// Auto is accepted for flex basis, width and height only; a NaN points or
// percent value makes the length undefined. False when refused.
bool FlexNode_SetLength(CFlexNode* node, FlexLengthProp prop, FlexValue value);
FlexValue FlexNode_GetLength(const CFlexNode* node, FlexLengthProp prop);
// Edge outside 0..8 or a unit the property does not take: false, no change.
bool FlexNode_SetEdge(CFlexNode* node, FlexEdgeProp prop, int32_t edge, FlexValue value);
// Undefined for an edge outside 0..8.
FlexValue FlexNode_GetEdge(const CFlexNode* node, FlexEdgeProp prop, int32_t edge);
bool FlexNode_SetGap(CFlexNode* node, int32_t gutter, float points);
float FlexNode_GetGap(const CFlexNode* node, int32_t gutter);  // NaN when unset or out of range

// ---- layout -------------------------------------------------------------------------

// Lays out the node's tree in the available size (NaN: unbounded, the tree
// sizes itself to its content) with the given direction code.
void FlexNode_CalculateLayout(CFlexNode* node, float availableWidth, float availableHeight, int32_t direction);
