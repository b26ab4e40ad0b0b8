// The flex-box layout: tree edits, style storage and the layout pass.
// Invariants: every style or tree change marks the changed node and all its
// ancestors dirty, so a clean node's remembered results (keyed by every
// input of a computation: available sizes and their modes, the owner's
// sizes for percentages, the inherited direction and the depth) are still
// what a new computation would give; a measuring computation writes no
// layout, only a performing one does, and it writes the node's subtree.
#include "engine/room/flex/FlexLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Computes flex-box sizes and positions for a tree of nodes. FlexNode_CalculateLayout turns the
// available space into constraints and calls LayoutNode, which answers from remembered results or
// runs LayoutImpl. That takes one FlexPass through fixed steps: own sizes, axes, items, lines,
// flexing, cross sizes, container size and, when performing, placement. The steps call LayoutNode
// again for children, first to measure and then to lay them out. Setters and tree edits mark nodes
// dirty, which forces the next pass to recompute them. NaN stands for an undefined length
// throughout.
constexpr float kFlexNaN = std::numeric_limits<float>::quiet_NaN();

// Exactly fixes the size, at-most is an upper bound for a size taken from the content, and
// undefined leaves the content unbounded.
enum FlexMeasureMode : int8_t { FLEX_MODE_UNDEFINED = 0, FLEX_MODE_EXACTLY = 1, FLEX_MODE_AT_MOST = 2 };

bool Defined(float v) { return !std::isnan(v); }
// NaN never equals itself, so a plain comparison would miss the cache, and mark nodes dirty,
// whenever both values are undefined.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool RowFlow(int32_t flow) { return flow == FLEX_FLOW_ROW || flow == FLEX_FLOW_ROW_REVERSE; }
bool ReverseFlow(int32_t flow) { return flow == FLEX_FLOW_ROW_REVERSE || flow == FLEX_FLOW_COLUMN_REVERSE; }

// 25 percent of a base of 200 gives 50. A percentage of an undefined base is undefined, as are the
// auto and undefined units.
float ResolveValue(FlexValue v, float base) {
  if (v.unit == FLEX_UNIT_POINT) return v.value;
  if (v.unit == FLEX_UNIT_PERCENT) return Defined(base) ? v.value * base / 100.0f : kFlexNaN;
  return kFlexNaN;
}

// A physical edge (0 left, 1 top, 2 right, 3 bottom) of a per-edge property:
// start or end first (as the direction maps them), then the edge itself,
// then horizontal or vertical, then all. NaN when none is set.
float EdgeValue(const FlexValue* edges, int32_t physical, int32_t direction, float base) {
  const bool rtl = direction == FLEX_DIRECTION_RTL;
  int32_t order[4];
  int32_t n = 0;
  // In a right-to-left node the left edge is the end, so a set end value wins over a set left
  // value.
  if (physical == 0) order[n++] = rtl ? FLEX_EDGE_END : FLEX_EDGE_START;
  if (physical == 2) order[n++] = rtl ? FLEX_EDGE_START : FLEX_EDGE_END;
  order[n++] = physical;
  order[n++] = (physical == 0 || physical == 2) ? FLEX_EDGE_HORIZONTAL : FLEX_EDGE_VERTICAL;
  order[n++] = FLEX_EDGE_ALL;
  for (int32_t i = 0; i < n; ++i) {
    const FlexValue& v = edges[order[i]];
    // The first edge that is set ends the search, even when it is a percentage that resolves to
    // NaN; the more general edges are then not consulted.
    if (v.unit == FLEX_UNIT_POINT || v.unit == FLEX_UNIT_PERCENT) return ResolveValue(v, base);
  }
  return kFlexNaN;
}

float Or0(float v) { return Defined(v) ? v : 0.0f; }

// The minimum is applied last and so wins over a smaller maximum: 70 with limits 80 and 60 goes
// down to 60, then up to 80. NaN limits are skipped.
float Clamp(float v, float lo, float hi) {
  if (Defined(hi) && v > hi) v = hi;
  if (Defined(lo) && v < lo) v = lo;
  return v;
}

// The result is always left-to-right or right-to-left; an inherit with nothing to inherit ends as
// left-to-right.
int32_t ResolveDirection(int32_t own, int32_t inherited) {
  if (own == FLEX_DIRECTION_LTR || own == FLEX_DIRECTION_RTL) return own;
  return inherited == FLEX_DIRECTION_RTL ? FLEX_DIRECTION_RTL : FLEX_DIRECTION_LTR;
}

// A gap set for the one gutter wins over the common one even when it is 0. Negative gaps count as
// 0.
float GapOf(const FlexStyle& s, int32_t gutter) {
  const float g = Defined(s.gaps[gutter]) ? s.gaps[gutter] : s.gaps[FLEX_GUTTER_ALL];
  return Defined(g) && g > 0 ? g : 0.0f;
}

// Width over height. Zero, negative and infinite ratios count as unset, so callers can divide by
// any defined result.
float AspectRatioOf(const FlexStyle& s) {
  const float r = s.floats[static_cast<int32_t>(FlexFloatProp::AspectRatio)];
  return Defined(r) && r > 0 && std::isfinite(r) ? r : kFlexNaN;
}

const FlexValue& LengthOf(const FlexStyle& s, FlexLengthProp p) { return s.lengths[static_cast<int32_t>(p)]; }
const FlexValue* EdgesOf(const FlexStyle& s, FlexEdgeProp p) { return s.edges[static_cast<int32_t>(p)]; }

// The sizes here are outer box sizes without margins. Any input added to this struct must also go
// into FlexCacheEntry and CacheMatches, or results for other inputs would be reused.
struct FlexConstraints {
  float availWidth, availHeight;
  int8_t widthMode, heightMode;
  float ownerWidth, ownerHeight;
  int8_t direction;
  int32_t depth;
};

struct FlexSize {
  float width, height;
};

// Depth is part of the key because the same node loses its children's boxes once it sits at the
// depth limit.
bool CacheMatches(const FlexCacheEntry& e, const FlexConstraints& c) {
  return e.valid && e.widthMode == c.widthMode && e.heightMode == c.heightMode && e.direction == c.direction &&
         e.depth == c.depth && SameFloat(e.availWidth, c.availWidth) && SameFloat(e.availHeight, c.availHeight) &&
         SameFloat(e.ownerWidth, c.ownerWidth) && SameFloat(e.ownerHeight, c.ownerHeight);
}

void InvalidateCaches(CFlexNode* node) {
  node->performed.valid = 0;
  for (FlexCacheEntry& e : node->measured) e.valid = 0;
}

// Display none, and whatever lies below the depth limit: zero boxes. The
// nodes count as clean (with nothing remembered), so that a dirty node
// always has dirty ancestors.
void ZeroSubtree(CFlexNode* root) {
  // An explicit stack instead of recursion: this also runs on what lies below the depth limit,
  // where the tree may be very deep.
  std::vector<CFlexNode*> stack{root};
  while (!stack.empty()) {
    CFlexNode* n = stack.back();
    stack.pop_back();
    n->layout = FlexBox{};
    InvalidateCaches(n);
    n->dirty = false;
    for (CFlexNode* c : n->children) stack.push_back(c);
  }
}

// Declared ahead because the measuring and placing steps below recurse into it for the children.
FlexSize LayoutNode(CFlexNode* node, const FlexConstraints& c, bool perform);

// Resolved padding and border of a node (physical edges).
struct FlexFrame {
  float padding[4], border[4];
  float Sum(int32_t axis) const {  // 0 horizontal, 1 vertical
    return axis == 0 ? padding[0] + padding[2] + border[0] + border[2] : padding[1] + padding[3] + border[1] + border[3];
  }
};

FlexFrame FrameOf(const FlexStyle& s, int32_t direction, float ownerWidth) {
  FlexFrame f{};
  for (int32_t i = 0; i < 4; ++i) {
    // Vertical padding percentages use the owner's width too: 10 percent in an owner 300 wide
    // gives 30 at the top. Negative padding becomes 0.
    f.padding[i] = std::max(0.0f, Or0(EdgeValue(EdgesOf(s, FlexEdgeProp::Padding), i, direction, ownerWidth)));
    // Borders get no percentage base, in line with FlexNode_SetEdge, which refuses percent
    // borders.
    f.border[i] = std::max(0.0f, Or0(EdgeValue(EdgesOf(s, FlexEdgeProp::Border), i, direction, kFlexNaN)));
  }
  return f;
}

// Unlike padding, margins may stay negative. Their percentages also use the owner's width on all
// four edges.
void MarginsOf(const FlexStyle& s, int32_t direction, float ownerWidth, float out[4]) {
  for (int32_t i = 0; i < 4; ++i) out[i] = Or0(EdgeValue(EdgesOf(s, FlexEdgeProp::Margin), i, direction, ownerWidth));
}

// A relative node's offset from its place in the flow along one axis.
float RelativeOffset(const FlexStyle& s, int32_t direction, int32_t axis, float base) {
  if (s.positionType != FLEX_POSITION_RELATIVE) return 0.0f;
  const FlexValue* pos = EdgesOf(s, FlexEdgeProp::Position);
  // The leading inset wins when both are set: left 10 with right 4 moves the node by 10, while
  // right 4 alone moves it by -4.
  const float lead = EdgeValue(pos, axis == 0 ? 0 : 1, direction, base);
  if (Defined(lead)) return lead;
  const float trail = EdgeValue(pos, axis == 0 ? 2 : 3, direction, base);
  return Defined(trail) ? -trail : 0.0f;
}

// Main and cross values follow the flow, not the screen, so start may be the right or bottom side.
// The base is the size before min and max, hypo the same after them, and target the size after
// flexing. Padding plus border (pbMain, pbCross) is the floor for each size.
struct FlexItem {
  CFlexNode* node;
  int32_t direction;
  float margin[4];                      // physical
  float mainStart, mainEnd, crossStart, crossEnd;  // logical margins
  float base, hypo, target, minMain, maxMain, pbMain;
  float cross, minCross, maxCross, pbCross, dimCross;
  float grow, shrink;
  bool frozen, crossFixed;
  int32_t align;
  float mainPos, crossPos;
};

// A range of indices into the pass's items, end excluded. The used length first sums hypothetical
// sizes and is rebuilt from the final ones in SizeFlexContainer.
struct FlexLine {
  size_t begin, end;
  float used, cross, crossPos;
};

// Where the node sits along one axis of its container by an alignment
// (0 start, 1 centre, 2 end) when its offsets leave it free.
float AbsoluteOffset(int32_t where, bool mirrored, float lead, float trail, float containerSize, float size,
                     float marginLead, float marginTrail) {
  // Mirroring swaps start and end and leaves the centre alone.
  if (mirrored && where != 1) where = 2 - where;
  const float inner = containerSize - lead - trail;
  // With a container of 200, 10 taken on each side, a size of 60 and no margins, this gives 10 +
  // (180 - 60) / 2 = 70.
  if (where == 1) return lead + (inner - size - marginLead - marginTrail) / 2 + marginLead;
  if (where == 2) return containerSize - trail - size - marginTrail;
  return lead + marginLead;
}

constexpr FlexLengthProp kFlexDimProp[2] = {FlexLengthProp::Width, FlexLengthProp::Height};
constexpr FlexLengthProp kFlexMinProp[2] = {FlexLengthProp::MinWidth, FlexLengthProp::MinHeight};
constexpr FlexLengthProp kFlexMaxProp[2] = {FlexLengthProp::MaxWidth, FlexLengthProp::MaxHeight};

// One node's layout, shared by its steps: its own sizes per physical axis (0
// horizontal, 1 vertical), the flow's axes, and the items and lines of the
// flow as the steps fill them in.
struct FlexPass {
  // Members are initialised in the order they are declared, and that order matters: the frame
  // needs the direction, and the padding sums need the frame. The sizes and axes have no value
  // until ResolveFlexOwnSizes and ResolveFlexAxes have run.
  FlexPass(CFlexNode* n, const FlexConstraints& constraints)
      : node(n),
        s(n->style),
        c(constraints),
        dir(ResolveDirection(s.direction, c.direction)),
        frame(FrameOf(s, dir, c.ownerWidth)),
        pb{frame.Sum(0), frame.Sum(1)},
        owner{c.ownerWidth, c.ownerHeight},
        avail{c.availWidth, c.availHeight},
        mode{c.widthMode, c.heightMode} {}

  CFlexNode* node;
  const FlexStyle& s;
  const FlexConstraints& c;
  int32_t dir;
  FlexFrame frame;
  float pb[2], owner[2], avail[2];
  // A copy, because ResolveFlexOwnSizes changes it while the constraints must stay as they came
  // for the cache key.
  int8_t mode[2];
  // The size is the outer box and inner its content box, both NaN until known. The limit is the
  // most room the content may take, and it can be defined while inner is not.
  float minSize[2], maxSize[2], size[2], inner[2], limit[2];
  bool row, wrap, mirrorMain, mirrorCross;
  int32_t mainAxis, crossAxis, mainLead, mainTrail, crossLead, crossTrail;
  float gapMain, gapCross;
  float childOwner[2];
  std::vector<FlexItem> items;
  std::vector<CFlexNode*> absolutes;
  std::vector<FlexLine> lines;
  float contentMain = 0, contentCross = 0;
};

// The node's own size where the constraints or its style fix it, its limits,
// and the room its content has.
void ResolveFlexOwnSizes(FlexPass& p) {
  const FlexStyle& s = p.s;
  for (int32_t a = 0; a < 2; ++a) {
    p.minSize[a] = ResolveValue(LengthOf(s, kFlexMinProp[a]), p.owner[a]);
    p.maxSize[a] = ResolveValue(LengthOf(s, kFlexMaxProp[a]), p.owner[a]);
    p.size[a] = kFlexNaN;
    if (p.mode[a] == FLEX_MODE_EXACTLY) {
      // A size the caller fixed is taken as it is; the node's own minimum and maximum are not
      // applied again.
      p.size[a] = p.avail[a];
    } else {
      // A size of its own needs no measuring, whoever asks.
      const float own = ResolveValue(LengthOf(s, kFlexDimProp[a]), p.owner[a]);
      if (Defined(own)) {
        // A box is never smaller than its padding and border: a width of 20 with 30 of padding
        // becomes 30.
        p.size[a] = std::max(Clamp(own, p.minSize[a], p.maxSize[a]), p.pb[a]);
        p.mode[a] = FLEX_MODE_EXACTLY;
      }
    }
  }
  for (int32_t a = 0; a < 2; ++a) {
    p.inner[a] = Defined(p.size[a]) ? std::max(0.0f, p.size[a] - p.pb[a]) : kFlexNaN;
    p.limit[a] = p.inner[a];
    if (!Defined(p.limit[a]) && p.mode[a] == FLEX_MODE_AT_MOST && Defined(p.avail[a]))
      p.limit[a] = std::max(0.0f, p.avail[a] - p.pb[a]);
    // A maximum narrows the room before the size is known: at most 300 available with 20 of
    // padding gives a limit of 280, and a maximum of 200 lowers it to 180.
    if (!Defined(p.inner[a]) && Defined(p.maxSize[a])) {
      const float m = std::max(0.0f, p.maxSize[a] - p.pb[a]);
      p.limit[a] = Defined(p.limit[a]) ? std::min(p.limit[a], m) : m;
    }
  }
}

// The main and cross axes of the flow, which way each runs, and the gaps.
void ResolveFlexAxes(FlexPass& p) {
  const FlexStyle& s = p.s;
  p.row = RowFlow(s.flexDirection);
  p.mainAxis = p.row ? 0 : 1;
  p.crossAxis = 1 - p.mainAxis;
  const bool rtl = p.dir == FLEX_DIRECTION_RTL;
  // A row runs from the right when it is reversed or right-to-left; with both, the two cancel out.
  // A column depends on its reversal alone.
  p.mirrorMain = p.row ? (ReverseFlow(s.flexDirection) != rtl) : ReverseFlow(s.flexDirection);
  p.wrap = s.flexWrap != FLEX_WRAP_NO_WRAP;
  // The lines of a right-to-left column start at the right, and wrap-reverse flips whatever side
  // came out.
  p.mirrorCross = (!p.row && rtl) != (s.flexWrap == FLEX_WRAP_REVERSE);
  p.mainLead = p.row ? 0 : 1;
  p.mainTrail = p.row ? 2 : 3;
  p.crossLead = p.row ? 1 : 0;
  p.crossTrail = p.row ? 3 : 2;
  // Items of a row are separated by the column gap and its lines by the row gap; for a column it
  // is the other way round.
  p.gapMain = GapOf(s, p.row ? FLEX_GUTTER_COLUMN : FLEX_GUTTER_ROW);
  p.gapCross = GapOf(s, p.row ? FLEX_GUTTER_ROW : FLEX_GUTTER_COLUMN);
  // The base of the children's percentages. Where it is NaN, their percentage sizes behave as if
  // they were not set.
  p.childOwner[0] = p.limit[0];
  p.childOwner[1] = p.limit[1];
}

// An item's main size from its content, when neither its basis, its size
// nor its aspect ratio gives one: a measuring layout of the child.
float MeasureFlexBasis(const FlexPass& p, const FlexItem& it) {
  const int32_t mainAxis = p.mainAxis, crossAxis = p.crossAxis;
  float cw[2] = {kFlexNaN, kFlexNaN};
  int8_t cm[2] = {FLEX_MODE_UNDEFINED, FLEX_MODE_UNDEFINED};
  const float marginCross = it.crossStart + it.crossEnd;
  const float marginMain = it.mainStart + it.mainEnd;
  // The item's own cross size comes first, because the length of its content can depend on it.
  if (Defined(it.dimCross)) {
    cw[crossAxis] = std::max(Clamp(it.dimCross, it.minCross, it.maxCross), it.pbCross);
    cm[crossAxis] = FLEX_MODE_EXACTLY;
  } else if (it.align == FLEX_ALIGN_STRETCH && !p.wrap && Defined(p.inner[crossAxis])) {
    // In a single-line flow a stretched item ends up at the container's full cross size, so it can
    // be measured with that. A wrapping flow does not know its line sizes yet and falls to the
    // case below.
    cw[crossAxis] = std::max(0.0f, p.inner[crossAxis] - marginCross);
    cm[crossAxis] = FLEX_MODE_EXACTLY;
  } else if (Defined(p.limit[crossAxis])) {
    cw[crossAxis] = std::max(0.0f, p.limit[crossAxis] - marginCross);
    cm[crossAxis] = FLEX_MODE_AT_MOST;
  }
  // The main size is bounded but never fixed here: the answer wanted is what the content takes, up
  // to the limit.
  if (Defined(p.limit[mainAxis])) {
    cw[mainAxis] = std::max(0.0f, p.limit[mainAxis] - marginMain);
    cm[mainAxis] = FLEX_MODE_AT_MOST;
  }
  const FlexConstraints cc{
      cw[0], cw[1], cm[0], cm[1], p.childOwner[0], p.childOwner[1], static_cast<int8_t>(p.dir), p.c.depth + 1};
  const FlexSize m = LayoutNode(it.node, cc, false);
  return mainAxis == 0 ? m.width : m.height;
}

// A child in the flow as an item: its margins along the flow, its limits,
// its flex factors and its hypothetical main size.
FlexItem MakeFlexItem(const FlexPass& p, CFlexNode* child) {
  const FlexStyle& s = p.s;
  const FlexStyle& cs = child->style;
  const int32_t mainAxis = p.mainAxis, crossAxis = p.crossAxis;
  const float* childOwner = p.childOwner;
  FlexItem it{};
  it.node = child;
  it.direction = ResolveDirection(cs.direction, p.dir);
  MarginsOf(cs, it.direction, childOwner[0], it.margin);
  // In a mirrored flow the start margin is the one on the far physical side: the right margin in a
  // left-to-right row-reverse.
  it.mainStart = it.margin[p.mirrorMain ? p.mainTrail : p.mainLead];
  it.mainEnd = it.margin[p.mirrorMain ? p.mainLead : p.mainTrail];
  it.crossStart = it.margin[p.mirrorCross ? p.crossTrail : p.crossLead];
  it.crossEnd = it.margin[p.mirrorCross ? p.crossLead : p.crossTrail];
  const FlexFrame cf = FrameOf(cs, it.direction, childOwner[0]);
  it.pbMain = cf.Sum(mainAxis);
  it.pbCross = cf.Sum(crossAxis);
  it.minMain = ResolveValue(LengthOf(cs, kFlexMinProp[mainAxis]), childOwner[mainAxis]);
  it.maxMain = ResolveValue(LengthOf(cs, kFlexMaxProp[mainAxis]), childOwner[mainAxis]);
  it.minCross = ResolveValue(LengthOf(cs, kFlexMinProp[crossAxis]), childOwner[crossAxis]);
  it.maxCross = ResolveValue(LengthOf(cs, kFlexMaxProp[crossAxis]), childOwner[crossAxis]);
  const float dimMain = ResolveValue(LengthOf(cs, kFlexDimProp[mainAxis]), childOwner[mainAxis]);
  it.dimCross = ResolveValue(LengthOf(cs, kFlexDimProp[crossAxis]), childOwner[crossAxis]);
  const float ratio = AspectRatioOf(cs);
  const float flex = cs.floats[static_cast<int32_t>(FlexFloatProp::Flex)];
  const float grow = cs.floats[static_cast<int32_t>(FlexFloatProp::FlexGrow)];
  const float shrink = cs.floats[static_cast<int32_t>(FlexFloatProp::FlexShrink)];
  // An explicit grow or shrink wins over the combined flex value. Flex 2 means grow 2, and flex -2
  // means shrink 2. With none of them set the item neither grows nor shrinks.
  it.grow = Defined(grow) ? grow : (Defined(flex) && flex > 0 ? flex : 0.0f);
  it.shrink = Defined(shrink) ? shrink : (Defined(flex) && flex < 0 ? -flex : 0.0f);
  it.align = cs.alignSelf == FLEX_ALIGN_AUTO ? s.alignItems : cs.alignSelf;

  const FlexValue basisStyle = LengthOf(cs, FlexLengthProp::FlexBasis);
  float basis = ResolveValue(basisStyle, childOwner[mainAxis]);
  // A positive flex without a usable basis starts from 0, so items share the whole line by their
  // factors and not only what their content leaves over.
  if (!Defined(basis) && basisStyle.unit != FLEX_UNIT_POINT && Defined(flex) && flex > 0) basis = 0.0f;
  if (!Defined(basis)) basis = dimMain;
  // A row item 50 high with a ratio of 2 gets a basis of 100; a column item 50 wide gets 25.
  if (!Defined(basis) && Defined(ratio) && Defined(it.dimCross))
    basis = p.row ? it.dimCross * ratio : it.dimCross / ratio;
  // The last resort, since it may run a layout over the child's whole subtree.
  if (!Defined(basis)) basis = MeasureFlexBasis(p, it);
  // The base is kept beside the limited size because ResolveFlexibleLengths compares the two to
  // see which limit already holds the item.
  it.base = std::max(basis, it.pbMain);
  it.hypo = std::max(Clamp(it.base, it.minMain, it.maxMain), it.pbMain);
  // An item whose cross size is set or follows from a ratio is not stretched later.
  it.crossFixed = Defined(it.dimCross) || Defined(ratio);
  return it;
}

// The children sorted into items of the flow and absolutes; hidden ones,
// and all below the depth limit, get zero boxes.
void CollectFlexItems(FlexPass& p, bool perform) {
  // This bounds the recursion: a node at the limit still gets its own box, but all its children
  // are treated as hidden.
  const bool tooDeep = p.c.depth >= kFlexMaxLayoutDepth;
  for (CFlexNode* child : p.node->children) {
    if (tooDeep || child->style.display == FLEX_DISPLAY_NONE) {
      // Measuring must leave the boxes alone, so the zeroing waits for a performing pass.
      if (perform) ZeroSubtree(child);
      continue;
    }
    if (child->style.positionType == FLEX_POSITION_ABSOLUTE) {
      // Absolute children take no room in the flow; they are laid out at the end, when the
      // container's size is final.
      p.absolutes.push_back(child);
      continue;
    }
    p.items.push_back(MakeFlexItem(p, child));
  }
}

// Lines: a wrapping flow starts a new one where the next item would pass the limit.
void BreakFlexLines(FlexPass& p) {
  const float lineLimit = p.limit[p.mainAxis];
  FlexLine line{0, 0, 0, 0, 0};
  for (size_t i = 0; i < p.items.size(); ++i) {
    const float outer = p.items[i].hypo + p.items[i].mainStart + p.items[i].mainEnd;
    const float add = (line.end > line.begin ? p.gapMain : 0.0f) + outer;
    // An item too long for the limit still gets a line of its own, because a line breaks only when
    // it already holds something. With limit 100, gap 10 and items 60, 30 and 20, the first two
    // fill exactly 100 and the third starts a new line.
    if (p.wrap && line.end > line.begin && Defined(lineLimit) && line.used + add > lineLimit) {
      p.lines.push_back(line);
      line = FlexLine{i, i, 0, 0, 0};
      line.used = outer;
    } else {
      line.used += add;
    }
    line.end = i + 1;
  }
  // Pushed even without items, so later steps can count on at least one line when they index or
  // divide by the number of lines.
  p.lines.push_back(line);
}

// Flexible lengths of one line: items grow or shrink into the free space,
// round by round, freezing those their limits stop.
void ResolveFlexibleLengths(FlexPass& p, const FlexLine& line) {
  std::vector<FlexItem>& items = p.items;
  const int32_t mainAxis = p.mainAxis;
  const float minInnerMain = Defined(p.minSize[mainAxis]) ? p.minSize[mainAxis] - p.pb[mainAxis] : kFlexNaN;
  float availMain = p.inner[mainAxis];
  // The container's length is still open, so the line flexes within its own content length,
  // adjusted to the limits. Content of 120 with a limit of 100 makes the items shrink by 20 in
  // total.
  if (!Defined(availMain)) {
    availMain = line.used;
    if (Defined(p.limit[mainAxis]) && availMain > p.limit[mainAxis]) availMain = p.limit[mainAxis];
    if (Defined(minInnerMain) && availMain < minInnerMain) availMain = minInnerMain;
  }
  const size_t n = line.end - line.begin;
  const float gaps = n > 1 ? p.gapMain * static_cast<float>(n - 1) : 0.0f;
  float sumHypo = gaps;
  for (size_t i = line.begin; i < line.end; ++i) sumHypo += items[i].hypo + items[i].mainStart + items[i].mainEnd;
  // Decided once from the hypothetical sizes; a line does not switch between growing and shrinking
  // in later rounds.
  const bool growing = sumHypo < availMain;
  for (size_t i = line.begin; i < line.end; ++i) {
    FlexItem& it = items[i];
    it.target = it.hypo;
    const float factor = growing ? it.grow : it.shrink;
    // Frozen from the start are items without a factor and those whose limit already works against
    // the change: a base of 80 held to 50 by a maximum cannot grow.
    it.frozen = factor <= 0 || (growing && it.base > it.hypo) || (!growing && it.base < it.hypo);
  }
  auto freeSpace = [&]() {
    float used = gaps;
    for (size_t i = line.begin; i < line.end; ++i) {
      const FlexItem& it = items[i];
      // Frozen items count with their final size, the others with their base, so each round shares
      // out the free space afresh.
      used += (it.frozen ? it.target : it.base) + it.mainStart + it.mainEnd;
    }
    return availMain - used;
  };
  const float initialFree = freeSpace();
  // With finite numbers each round freezes at least one item, so n rounds are enough; the bound
  // ends the loop in other cases too.
  for (size_t round = 0; round <= n; ++round) {
    float sumFactors = 0, sumScaled = 0;
    bool any = false;
    for (size_t i = line.begin; i < line.end; ++i) {
      const FlexItem& it = items[i];
      if (it.frozen) continue;
      any = true;
      sumFactors += growing ? it.grow : it.shrink;
      sumScaled += it.shrink * it.base;
    }
    if (!any) break;
    float remaining = freeSpace();
    // Factors that add up to less than 1 take only that share: a single item with grow 0.5 and 100
    // free gains 50.
    if (sumFactors < 1) {
      const float scaled = initialFree * sumFactors;
      if (std::fabs(scaled) < std::fabs(remaining)) remaining = scaled;
    }
    float violation = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
      FlexItem& it = items[i];
      if (it.frozen) continue;
      float t = it.base;
      // Two bases of 100 with 90 free and grow factors 1 and 2 become 130 and 160.
      if (growing && sumFactors > 0) t = it.base + remaining * it.grow / sumFactors;
      // Shrinking is weighted by the base, so large items give up more: bases 100 and 200 with
      // equal factors and 60 too much become 80 and 160.
      if (!growing && sumScaled > 0) t = it.base + remaining * it.shrink * it.base / sumScaled;
      const float clamped = std::max(Clamp(t, it.minMain, it.maxMain), it.pbMain);
      violation += clamped - t;
      it.target = clamped;
      it.mainPos = clamped - t;  // the violation, kept for freezing
    }
    for (size_t i = line.begin; i < line.end; ++i) {
      FlexItem& it = items[i];
      if (it.frozen) continue;
      // A positive sum means minimums took too much, so the items raised by them freeze; a
      // negative sum freezes those cut by maximums. With 100 to fill, two bases of 0, equal grow
      // and a maximum of 30 on the first, it freezes at 30 and the next round gives the second 70.
      if (violation == 0 || (violation > 0 && it.mainPos > 0) || (violation < 0 && it.mainPos < 0)) it.frozen = true;
    }
  }
}

// Cross sizes of the items (before stretching).
void MeasureFlexCrossSizes(FlexPass& p) {
  const int32_t mainAxis = p.mainAxis, crossAxis = p.crossAxis;
  for (FlexItem& it : p.items) {
    const float ratio = AspectRatioOf(it.node->style);
    if (Defined(it.dimCross)) {
      it.cross = it.dimCross;
    } else if (Defined(ratio)) {
      // Uses the flexed main size, which is one reason this step has to follow
      // ResolveFlexibleLengths.
      it.cross = p.row ? it.target / ratio : it.target * ratio;
    } else {
      float cw[2];
      int8_t cm[2];
      // The main size is fixed at its final value because the content's cross size can depend on
      // it.
      cw[mainAxis] = it.target;
      cm[mainAxis] = FLEX_MODE_EXACTLY;
      cw[crossAxis] =
          Defined(p.limit[crossAxis]) ? std::max(0.0f, p.limit[crossAxis] - it.crossStart - it.crossEnd) : kFlexNaN;
      cm[crossAxis] = Defined(p.limit[crossAxis]) ? FLEX_MODE_AT_MOST : FLEX_MODE_UNDEFINED;
      const FlexConstraints cc{
          cw[0], cw[1], cm[0], cm[1], p.childOwner[0], p.childOwner[1], static_cast<int8_t>(p.dir), p.c.depth + 1};
      const FlexSize m = LayoutNode(it.node, cc, false);
      it.cross = crossAxis == 0 ? m.width : m.height;
    }
    it.cross = std::max(Clamp(it.cross, it.minCross, it.maxCross), it.pbCross);
  }
}

// Line cross sizes and the container's own size.
void SizeFlexContainer(FlexPass& p) {
  for (FlexLine& line : p.lines) {
    line.cross = 0;
    // Summed again, since flexing replaced the hypothetical sizes that BreakFlexLines added up.
    line.used = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
      const FlexItem& it = p.items[i];
      line.cross = std::max(line.cross, it.cross + it.crossStart + it.crossEnd);
      line.used += (i > line.begin ? p.gapMain : 0.0f) + it.target + it.mainStart + it.mainEnd;
    }
    p.contentMain = std::max(p.contentMain, line.used);
    p.contentCross += line.cross;
  }
  if (p.lines.size() > 1) p.contentCross += p.gapCross * static_cast<float>(p.lines.size() - 1);
  const float content[2] = {p.mainAxis == 0 ? p.contentMain : p.contentCross,
                            p.mainAxis == 0 ? p.contentCross : p.contentMain};
  for (int32_t a = 0; a < 2; ++a) {
    if (Defined(p.size[a])) continue;
    float v = content[a] + p.pb[a];
    // The available room caps the content first, then the limits apply, so a minimum size can
    // still push the box past that room.
    if (p.mode[a] == FLEX_MODE_AT_MOST && Defined(p.avail[a])) v = std::min(v, p.avail[a]);
    p.size[a] = std::max(Clamp(v, p.minSize[a], p.maxSize[a]), p.pb[a]);
    // From here on inner is defined on both axes, which the placing steps rely on.
    p.inner[a] = p.size[a] - p.pb[a];
  }
}

// Lines along the cross axis, by the content alignment of a wrapping flow.
void PlaceFlexLines(FlexPass& p) {
  std::vector<FlexLine>& lines = p.lines;
  // A single-line flow's line fills the container, so items align against the container and not
  // against the tallest item.
  if (!p.wrap && lines.size() == 1) lines[0].cross = p.inner[p.crossAxis];
  const size_t n = lines.size();
  // Can be negative when the lines overflow. End and centre alignment then give a negative lead,
  // while the sharing cases below do nothing.
  float freeCross = p.inner[p.crossAxis] - p.contentCross;
  float lead = 0, between = p.gapCross;
  if (p.wrap) {
    switch (p.s.alignContent) {
      case FLEX_ALIGN_FLEX_END:
        lead = freeCross;
        break;
      case FLEX_ALIGN_CENTER:
        lead = freeCross / 2;
        break;
      case FLEX_ALIGN_STRETCH:
        if (freeCross > 0)
          for (FlexLine& line : lines) line.cross += freeCross / static_cast<float>(n);
        break;
      case FLEX_ALIGN_SPACE_BETWEEN:
        if (freeCross > 0 && n > 1) between += freeCross / static_cast<float>(n - 1);
        break;
      case FLEX_ALIGN_SPACE_AROUND:
        // With 60 free and 3 lines, 10 goes before the first line and 20 is added between
        // neighbours.
        if (freeCross > 0) {
          lead = freeCross / static_cast<float>(2 * n);
          between += freeCross / static_cast<float>(n);
        }
        break;
      case FLEX_ALIGN_SPACE_EVENLY:
        // With 60 free and 3 lines, all four spaces get 15.
        if (freeCross > 0) {
          lead = freeCross / static_cast<float>(n + 1);
          between += freeCross / static_cast<float>(n + 1);
        }
        break;
      default: break;
    }
  }
  float pos = lead;
  for (FlexLine& line : lines) {
    line.crossPos = pos;
    pos += line.cross + between;
  }
}

// Items along one line by the justification, and across it by their
// alignment (stretched ones take the line's cross size). True when the
// line's items overflow it.
bool PlaceFlexItemsInLine(FlexPass& p, const FlexLine& line) {
  const size_t n = line.end - line.begin;
  // Negative when the items overflow: end and centre then start before the content box, and the
  // space-sharing cases fall back to the start.
  const float freeMain = p.inner[p.mainAxis] - line.used;
  float lead = 0, between = 0;
  switch (p.s.justifyContent) {
    case FLEX_JUSTIFY_CENTER:
      lead = freeMain / 2;
      break;
    case FLEX_JUSTIFY_FLEX_END:
      lead = freeMain;
      break;
    case FLEX_JUSTIFY_SPACE_BETWEEN:
      if (freeMain > 0 && n > 1) between = freeMain / static_cast<float>(n - 1);
      break;
    case FLEX_JUSTIFY_SPACE_AROUND:
      // The line may be empty, so the count is checked before dividing by it.
      if (freeMain > 0 && n > 0) {
        lead = freeMain / static_cast<float>(2 * n);
        between = freeMain / static_cast<float>(n);
      }
      break;
    case FLEX_JUSTIFY_SPACE_EVENLY:
      if (freeMain > 0) {
        // With 80 free and 3 items, each of the four spaces is 20.
        lead = freeMain / static_cast<float>(n + 1);
        between = lead;
      }
      break;
    default:
      break;
  }
  float pos = lead;
  for (size_t i = line.begin; i < line.end; ++i) {
    FlexItem& it = p.items[i];
    // Overwrites the violation stored while flexing. The position is that of the item's box after
    // its start margin, counted from the flow's start; LayOutFlexItems mirrors it if needed.
    it.mainPos = pos + it.mainStart;
    pos += it.mainStart + it.target + it.mainEnd + p.gapMain + between;
    int32_t align = it.align;
    if (align == FLEX_ALIGN_STRETCH && !it.crossFixed) {
      // A line of 100 with margins of 5 on both sides stretches the item to 90, still within its
      // own limits.
      it.cross = std::max(Clamp(line.cross - it.crossStart - it.crossEnd, it.minCross, it.maxCross), it.pbCross);
    }
    const float outer = it.cross + it.crossStart + it.crossEnd;
    float offset = it.crossStart;
    // The item is centred together with its margins: in a line of 100, a size of 40 with a start
    // margin of 10 has an outer size of 50 and lands at 25 + 10 = 35.
    if (align == FLEX_ALIGN_CENTER) offset = (line.cross - outer) / 2 + it.crossStart;
    if (align == FLEX_ALIGN_FLEX_END) offset = line.cross - outer + it.crossStart;
    it.crossPos = line.crossPos + offset;
  }
  // The small tolerance keeps rounding errors from being reported as overflow.
  return freeMain < -0.001f;
}

// The node's own box, then each item laid out at its final size and placed
// in the content box. True when an item's subtree overflows.
bool LayOutFlexItems(FlexPass& p) {
  const int32_t mainAxis = p.mainAxis, crossAxis = p.crossAxis;
  FlexBox& box = p.node->layout;
  // A node writes only its size, direction, padding and border here. Its position and margins are
  // written by the container that places it, or by FlexNode_CalculateLayout for the starting node.
  box.width = p.size[0];
  box.height = p.size[1];
  box.direction = p.dir;
  for (int32_t i = 0; i < 4; ++i) {
    box.padding[i] = p.frame.padding[i];
    box.border[i] = p.frame.border[i];
  }
  const float contentStart[2] = {p.frame.padding[0] + p.frame.border[0], p.frame.padding[1] + p.frame.border[1]};
  bool overflow = false;
  for (FlexItem& it : p.items) {
    float w[2];
    w[mainAxis] = it.target;
    w[crossAxis] = it.cross;
    const FlexConstraints cc{w[0],
                             w[1],
                             FLEX_MODE_EXACTLY,
                             FLEX_MODE_EXACTLY,
                             p.childOwner[0],
                             p.childOwner[1],
                             static_cast<int8_t>(p.dir),
                             p.c.depth + 1};
    // Has to come before the lines below, which read the width, height and overflow it leaves in
    // the child's box. A cached answer leaves the box of the last performing pass in place.
    LayoutNode(it.node, cc, true);
    float pos[2];
    // Turns a flow position into a physical one: 200 of room, position 0 and size 50 give 150 in a
    // mirrored flow.
    pos[mainAxis] = p.mirrorMain ? p.inner[mainAxis] - it.mainPos - it.target : it.mainPos;
    pos[crossAxis] = p.mirrorCross ? p.inner[crossAxis] - it.crossPos - it.cross : it.crossPos;
    FlexBox& cb = it.node->layout;
    // The relative offset is added only to the finished position, so it moves this item without
    // moving its siblings.
    cb.left = contentStart[0] + pos[0] + RelativeOffset(it.node->style, it.direction, 0, p.childOwner[0]);
    cb.top = contentStart[1] + pos[1] + RelativeOffset(it.node->style, it.direction, 1, p.childOwner[1]);
    // Right and bottom are distances to the container's far edges, not coordinates: a container of
    // 200, left 20 and width 50 give 130.
    cb.right = p.size[0] - cb.left - cb.width;
    cb.bottom = p.size[1] - cb.top - cb.height;
    for (int32_t i = 0; i < 4; ++i) cb.margin[i] = it.margin[i];
    if (cb.hadOverflow) overflow = true;
  }
  return overflow;
}

// An absolute child, inside the padding box: sized by its own style or its
// insets (else measured), placed by its insets or else by the container's
// alignment.
void LayOutFlexAbsolute(const FlexPass& p, CFlexNode* child) {
  const FlexStyle& s = p.s;
  const FlexStyle& cs = child->style;
  const float* size = p.size;
  const FlexFrame& frame = p.frame;
  const int32_t cdir = ResolveDirection(cs.direction, p.dir);
  // The container without its borders but with its padding. The child's percentages and insets
  // refer to this block, not to the content box.
  const float block[2] = {size[0] - frame.border[0] - frame.border[2], size[1] - frame.border[1] - frame.border[3]};
  float m[4];
  MarginsOf(cs, cdir, block[0], m);
  const FlexValue* posEdges = EdgesOf(cs, FlexEdgeProp::Position);
  float inset[4];
  // Edges 0 and 2 are horizontal and take the block's width; 1 and 3 take its height.
  for (int32_t i = 0; i < 4; ++i) inset[i] = EdgeValue(posEdges, i, cdir, block[i % 2]);
  const FlexFrame cf = FrameOf(cs, cdir, block[0]);
  float w[2];
  for (int32_t a = 0; a < 2; ++a) {
    w[a] = ResolveValue(LengthOf(cs, kFlexDimProp[a]), block[a]);
    // Two opposite insets fix a size the style leaves open: a block of 200 with left 10, right 30
    // and no margins gives 160.
    if (!Defined(w[a]) && Defined(inset[a]) && Defined(inset[a + 2]))
      w[a] = block[a] - inset[a] - inset[a + 2] - m[a] - m[a + 2];
  }
  const float ratio = AspectRatioOf(cs);
  // The ratio only fills in a missing side, after style and insets; when both sides are known it
  // is ignored.
  if (Defined(ratio) && Defined(w[0]) && !Defined(w[1])) w[1] = w[0] / ratio;
  if (Defined(ratio) && Defined(w[1]) && !Defined(w[0])) w[0] = w[1] * ratio;
  // A side that is still open comes from measuring, with the known side fixed and the open one
  // unbounded.
  if (!Defined(w[0]) || !Defined(w[1])) {
    const FlexConstraints cc{w[0],
                             w[1],
                             Defined(w[0]) ? FLEX_MODE_EXACTLY : FLEX_MODE_UNDEFINED,
                             Defined(w[1]) ? FLEX_MODE_EXACTLY : FLEX_MODE_UNDEFINED,
                             block[0],
                             block[1],
                             static_cast<int8_t>(p.dir),
                             p.c.depth + 1};
    const FlexSize ms = LayoutNode(child, cc, false);
    if (!Defined(w[0])) w[0] = ms.width;
    if (!Defined(w[1])) w[1] = ms.height;
  }
  for (int32_t a = 0; a < 2; ++a) {
    const float lo = ResolveValue(LengthOf(cs, kFlexMinProp[a]), block[a]);
    const float hi = ResolveValue(LengthOf(cs, kFlexMaxProp[a]), block[a]);
    w[a] = std::max(Clamp(w[a], lo, hi), cf.Sum(a));
  }
  const FlexConstraints cc{w[0],     w[1],     FLEX_MODE_EXACTLY,          FLEX_MODE_EXACTLY,
                           block[0], block[1], static_cast<int8_t>(p.dir), p.c.depth + 1};
  LayoutNode(child, cc, true);
  const float contentStart[2] = {frame.padding[0] + frame.border[0], frame.padding[1] + frame.border[1]};
  float at[2];
  for (int32_t a = 0; a < 2; ++a) {
    // With both insets set the leading one decides the position, even if the size then misses the
    // trailing one.
    if (Defined(inset[a])) {
      at[a] = frame.border[a] + inset[a] + m[a];
    } else if (Defined(inset[a + 2])) {
      at[a] = size[a] - frame.border[a + 2] - inset[a + 2] - w[a] - m[a + 2];
    } else {
      // Without insets the container's alignment places the child; stretch and the space-sharing
      // values count as start.
      int32_t where = 0;
      bool mirrored = false;
      if (a == p.mainAxis) {
        if (s.justifyContent == FLEX_JUSTIFY_CENTER) where = 1;
        if (s.justifyContent == FLEX_JUSTIFY_FLEX_END) where = 2;
        mirrored = p.mirrorMain;
      } else {
        const int32_t align = cs.alignSelf == FLEX_ALIGN_AUTO ? s.alignItems : cs.alignSelf;
        if (align == FLEX_ALIGN_CENTER) where = 1;
        if (align == FLEX_ALIGN_FLEX_END) where = 2;
        mirrored = p.mirrorCross;
      }
      // Aligned placement stays within the content box, so it respects the container's padding,
      // while insets count from the inside of the border.
      at[a] = AbsoluteOffset(where, mirrored, contentStart[a], frame.padding[a + 2] + frame.border[a + 2], size[a],
                             w[a], m[a], m[a + 2]);
    }
  }
  FlexBox& cb = child->layout;
  cb.left = at[0];
  cb.top = at[1];
  cb.right = size[0] - cb.left - cb.width;
  cb.bottom = size[1] - cb.top - cb.height;
  for (int32_t i = 0; i < 4; ++i) cb.margin[i] = m[i];
}

// The order is fixed: flexing needs the lines, cross sizes need the flexed lengths, and an open
// container size needs both.
FlexSize LayoutImpl(CFlexNode* node, const FlexConstraints& c, bool perform) {
  FlexPass p(node, c);
  ResolveFlexOwnSizes(p);
  ResolveFlexAxes(p);
  CollectFlexItems(p, perform);
  BreakFlexLines(p);
  for (const FlexLine& line : p.lines) ResolveFlexibleLengths(p, line);
  MeasureFlexCrossSizes(p);
  SizeFlexContainer(p);
  // Measuring ends here, before anything is written to this node's box; absolute children are not
  // looked at.
  if (!perform) return FlexSize{p.size[0], p.size[1]};
  PlaceFlexLines(p);
  bool overflow = p.contentCross > p.inner[p.crossAxis] + 0.001f;
  for (const FlexLine& line : p.lines) {
    if (PlaceFlexItemsInLine(p, line)) overflow = true;
  }
  if (LayOutFlexItems(p)) overflow = true;
  // Runs after the flow because it needs the container's final size. An absolute child's overflow
  // is not passed up, unlike that of a flow item.
  for (CFlexNode* child : p.absolutes) LayOutFlexAbsolute(p, child);
  node->layout.hadOverflow = overflow;
  return FlexSize{p.size[0], p.size[1]};
}

FlexSize LayoutNode(CFlexNode* node, const FlexConstraints& c, bool perform) {
  if (node->dirty) {
    InvalidateCaches(node);
    // Cleared before computing. A measuring pass that clears it has also dropped the performed
    // entry, so the performing pass that follows still recomputes.
    node->dirty = false;
  } else {
    // A performed result also answers a measuring request, since equal inputs give the same size.
    if (CacheMatches(node->performed, c)) return FlexSize{node->performed.width, node->performed.height};
    // A measured result cannot answer a performing request, because no boxes were written for it.
    if (!perform) {
      for (const FlexCacheEntry& e : node->measured)
        if (CacheMatches(e, c)) return FlexSize{e.width, e.height};
    }
  }
  const FlexSize size = LayoutImpl(node, c, perform);
  // Measured results go round four slots, so a fifth one replaces the oldest.
  FlexCacheEntry& e = perform ? node->performed : node->measured[node->nextMeasure++ & 3];
  // Keyed by the constraints as they came in, not by the modes the pass may have changed for
  // itself.
  e = FlexCacheEntry{c.availWidth, c.availHeight, c.ownerWidth, c.ownerHeight, c.widthMode, c.heightMode,
                     c.direction, 1, c.depth, size.width, size.height};
  return size;
}

// The child is only unlinked, with its subtree intact; the former parent becomes dirty because its
// layout changed.
void Detach(CFlexNode* child) {
  CFlexNode* parent = child->parent;
  if (!parent) return;
  auto at = std::find(parent->children.begin(), parent->children.end(), child);
  if (at != parent->children.end()) parent->children.erase(at);
  child->parent = nullptr;
  FlexNode_MarkDirty(parent);
}

int32_t* EnumField(FlexStyle& s, FlexEnumProp prop) {
  switch (prop) {
    case FlexEnumProp::AlignContent: return &s.alignContent;
    case FlexEnumProp::AlignItems: return &s.alignItems;
    case FlexEnumProp::AlignSelf: return &s.alignSelf;
    case FlexEnumProp::Display: return &s.display;
    case FlexEnumProp::FlexDirection: return &s.flexDirection;
    case FlexEnumProp::FlexWrap: return &s.flexWrap;
    case FlexEnumProp::JustifyContent: return &s.justifyContent;
    case FlexEnumProp::Direction: return &s.direction;
    case FlexEnumProp::PositionType: return &s.positionType;
  }
  return nullptr;
}

// The largest code accepted, counted from 0; -1 for an unknown property makes the check in
// FlexNode_SetEnum refuse everything.
int32_t EnumMax(FlexEnumProp prop) {
  switch (prop) {
    case FlexEnumProp::AlignContent:
    case FlexEnumProp::AlignItems:
    case FlexEnumProp::AlignSelf: return FLEX_ALIGN_SPACE_EVENLY;
    case FlexEnumProp::Display: return FLEX_DISPLAY_NONE;
    case FlexEnumProp::FlexDirection: return FLEX_FLOW_ROW_REVERSE;
    case FlexEnumProp::FlexWrap: return FLEX_WRAP_REVERSE;
    case FlexEnumProp::JustifyContent: return FLEX_JUSTIFY_SPACE_EVENLY;
    case FlexEnumProp::Direction: return FLEX_DIRECTION_RTL;
    case FlexEnumProp::PositionType: return FLEX_POSITION_ABSOLUTE;
  }
  return -1;
}

bool SameValue(FlexValue a, FlexValue b) { return a.unit == b.unit && SameFloat(a.value, b.value); }

// Undefined and auto lengths carry NaN; a NaN points or percent length is undefined.
FlexValue NormaliseLength(FlexValue v) {
  // Drops whatever number came with the unit, so that two auto lengths compare equal and do not
  // mark the node dirty.
  if (v.unit == FLEX_UNIT_UNDEFINED || v.unit == FLEX_UNIT_AUTO) return FlexValue{kFlexNaN, v.unit};
  if (std::isnan(v.value)) return FlexValue{kFlexNaN, FLEX_UNIT_UNDEFINED};
  return v;
}

}  // namespace

FlexStyle::FlexStyle() {
  for (float& f : floats) f = kFlexNaN;
  for (FlexValue& v : lengths) v = FlexValue{kFlexNaN, FLEX_UNIT_UNDEFINED};
  // These are the same three lengths for which FlexNode_SetLength accepts auto.
  lengths[static_cast<int32_t>(FlexLengthProp::FlexBasis)].unit = FLEX_UNIT_AUTO;
  lengths[static_cast<int32_t>(FlexLengthProp::Width)].unit = FLEX_UNIT_AUTO;
  lengths[static_cast<int32_t>(FlexLengthProp::Height)].unit = FLEX_UNIT_AUTO;
  for (auto& edgeSet : edges)
    for (FlexValue& v : edgeSet) v = FlexValue{kFlexNaN, FLEX_UNIT_UNDEFINED};
  for (float& g : gaps) g = kFlexNaN;
}

// Gives null when memory runs out instead of throwing, so callers have to check.
CFlexNode* FlexNode_New() { return new (std::nothrow) CFlexNode(); }

void FlexNode_MarkDirty(CFlexNode* node) {
  // A dirty node's ancestors are dirty already.
  for (; node && !node->dirty; node = node->parent) node->dirty = true;
}

// Frees this one node; its children live on as roots of their own and must be freed separately.
void FlexNode_Free(CFlexNode* node) {
  if (!node) return;
  Detach(node);
  for (CFlexNode* c : node->children) {
    c->parent = nullptr;
    // Set directly, since with no parent left there are no ancestors to mark.
    c->dirty = true;
  }
  delete node;
}

// Frees the whole subtree, parents before children. The visit sees a node just before its deletion
// and can still read its children, but below the starting node its parent link points to freed
// memory.
void FlexNode_FreeRecursive(CFlexNode* node, void (*visit)(CFlexNode* node, void* user), void* user) {
  if (!node) return;
  Detach(node);
  std::vector<CFlexNode*> stack{node};
  while (!stack.empty()) {
    CFlexNode* n = stack.back();
    stack.pop_back();
    for (CFlexNode* c : n->children) stack.push_back(c);
    if (visit) visit(n, user);
    delete n;
  }
}

bool FlexNode_InsertChild(CFlexNode* parent, CFlexNode* child, int32_t index) {
  if (!parent || !child || child->parent) return false;
  // An index equal to the child count is allowed and appends.
  if (index < 0 || index > FlexNode_ChildCount(parent)) return false;
  // Refuses a parent that lies inside the child's subtree, or is the child itself: the cycle would
  // make walks along the tree endless.
  if (FlexNode_IsInSubtree(child, parent)) return false;
  parent->children.insert(parent->children.begin() + index, child);
  child->parent = parent;
  // The child may be dirty already, and FlexNode_MarkDirty relies on a dirty node having dirty
  // ancestors.
  FlexNode_MarkDirty(parent);
  return true;
}

void FlexNode_RemoveChild(CFlexNode* parent, CFlexNode* child) {
  if (parent && child && child->parent == parent) Detach(child);
}

void FlexNode_RemoveAllChildren(CFlexNode* node) {
  if (!node || node->children.empty()) return;
  // The children are unlinked, not freed; whoever holds them keeps them.
  for (CFlexNode* c : node->children) c->parent = nullptr;
  node->children.clear();
  FlexNode_MarkDirty(node);
}

int32_t FlexNode_ChildCount(const CFlexNode* node) {
  return node ? static_cast<int32_t>(std::min<size_t>(node->children.size(), INT32_MAX)) : 0;
}

CFlexNode* FlexNode_GetChild(const CFlexNode* node, int32_t index) {
  if (!node || index < 0 || index >= FlexNode_ChildCount(node)) return nullptr;
  return node->children[static_cast<size_t>(index)];
}

CFlexNode* FlexNode_GetParent(const CFlexNode* node) { return node ? node->parent : nullptr; }

bool FlexNode_IsInSubtree(const CFlexNode* root, const CFlexNode* node) {
  // A node without children is nobody's ancestor: no walk up a deep chain.
  if (!root || !node || (root != node && root->children.empty())) return root == node && root;
  // Walks up from the node, so the cost is its depth and not the size of the subtree. A node
  // counts as part of its own subtree.
  for (const CFlexNode* p = node; p; p = p->parent)
    if (p == root) return true;
  return false;
}

bool FlexNode_SetEnum(CFlexNode* node, FlexEnumProp prop, int32_t code) {
  int32_t* field = EnumField(node->style, prop);
  if (!field || code < 0 || code > EnumMax(prop)) return false;
  // Setting the same value again keeps the remembered layouts usable.
  if (*field != code) {
    *field = code;
    FlexNode_MarkDirty(node);
  }
  return true;
}

int32_t FlexNode_GetEnum(const CFlexNode* node, FlexEnumProp prop) {
  const int32_t* field = EnumField(const_cast<FlexStyle&>(node->style), prop);
  return field ? *field : 0;
}

void FlexNode_SetFloat(CFlexNode* node, FlexFloatProp prop, float value) {
  float& f = node->style.floats[static_cast<int32_t>(prop)];
  if (!SameFloat(f, value)) {
    f = value;
    FlexNode_MarkDirty(node);
  }
}

float FlexNode_GetFloat(const CFlexNode* node, FlexFloatProp prop) {
  const float f = node->style.floats[static_cast<int32_t>(prop)];
  // Reads an unset factor as 0, while the layout still sees NaN and can fall back to the combined
  // flex value.
  if ((prop == FlexFloatProp::FlexGrow || prop == FlexFloatProp::FlexShrink) && std::isnan(f)) return 0.0f;
  return f;
}

bool FlexNode_SetLength(CFlexNode* node, FlexLengthProp prop, FlexValue value) {
  if (value.unit < FLEX_UNIT_UNDEFINED || value.unit > FLEX_UNIT_AUTO) return false;
  const bool takesAuto =
      prop == FlexLengthProp::FlexBasis || prop == FlexLengthProp::Width || prop == FlexLengthProp::Height;
  // Minimum and maximum lengths have no auto; they are cleared with the undefined unit.
  if (value.unit == FLEX_UNIT_AUTO && !takesAuto) return false;
  value = NormaliseLength(value);
  FlexValue& v = node->style.lengths[static_cast<int32_t>(prop)];
  if (!SameValue(v, value)) {
    v = value;
    FlexNode_MarkDirty(node);
  }
  return true;
}

FlexValue FlexNode_GetLength(const CFlexNode* node, FlexLengthProp prop) {
  return node->style.lengths[static_cast<int32_t>(prop)];
}

bool FlexNode_SetEdge(CFlexNode* node, FlexEdgeProp prop, int32_t edge, FlexValue value) {
  if (edge < 0 || edge >= FLEX_EDGE_COUNT) return false;
  // Edges take undefined, points or percent; auto margins and insets are refused.
  if (value.unit < FLEX_UNIT_UNDEFINED || value.unit > FLEX_UNIT_PERCENT) return false;
  if (prop == FlexEdgeProp::Border && value.unit == FLEX_UNIT_PERCENT) return false;
  value = NormaliseLength(value);
  FlexValue& v = node->style.edges[static_cast<int32_t>(prop)][edge];
  if (!SameValue(v, value)) {
    v = value;
    FlexNode_MarkDirty(node);
  }
  return true;
}

FlexValue FlexNode_GetEdge(const CFlexNode* node, FlexEdgeProp prop, int32_t edge) {
  if (edge < 0 || edge >= FLEX_EDGE_COUNT) return FlexValue{kFlexNaN, FLEX_UNIT_UNDEFINED};
  return node->style.edges[static_cast<int32_t>(prop)][edge];
}

// NaN clears the gap. A negative one is stored and read back as given, but GapOf treats it as 0.
bool FlexNode_SetGap(CFlexNode* node, int32_t gutter, float points) {
  if (gutter < 0 || gutter >= FLEX_GUTTER_COUNT) return false;
  float& g = node->style.gaps[gutter];
  if (!SameFloat(g, points)) {
    g = points;
    FlexNode_MarkDirty(node);
  }
  return true;
}

float FlexNode_GetGap(const CFlexNode* node, int32_t gutter) {
  if (gutter < 0 || gutter >= FLEX_GUTTER_COUNT) return kFlexNaN;
  return node->style.gaps[gutter];
}

void FlexNode_CalculateLayout(CFlexNode* node, float availableWidth, float availableHeight, int32_t direction) {
  if (!node) return;
  const FlexStyle& s = node->style;
  // An unknown code becomes inherit, which ends as left-to-right unless the node sets a direction
  // itself.
  if (direction < FLEX_DIRECTION_INHERIT || direction > FLEX_DIRECTION_RTL) direction = FLEX_DIRECTION_INHERIT;
  const int32_t dir = ResolveDirection(s.direction, direction);
  const float avail[2] = {availableWidth, availableHeight};
  float m[4];
  MarginsOf(s, dir, availableWidth, m);
  const FlexLengthProp dimProp[2] = {FlexLengthProp::Width, FlexLengthProp::Height};
  const FlexLengthProp minProp[2] = {FlexLengthProp::MinWidth, FlexLengthProp::MinHeight};
  const FlexLengthProp maxProp[2] = {FlexLengthProp::MaxWidth, FlexLengthProp::MaxHeight};
  float size[2];
  int8_t mode[2];
  for (int32_t a = 0; a < 2; ++a) {
    const float dim = ResolveValue(LengthOf(s, dimProp[a]), avail[a]);
    const float lo = ResolveValue(LengthOf(s, minProp[a]), avail[a]);
    const float hi = ResolveValue(LengthOf(s, maxProp[a]), avail[a]);
    if (Defined(dim)) {
      size[a] = Clamp(dim, lo, hi);
      mode[a] = FLEX_MODE_EXACTLY;
    } else if (Defined(avail[a])) {
      // A node without a size of its own fills the available room: 800 with margins of 10 on both
      // sides gives 780.
      size[a] = Clamp(avail[a] - m[a] - m[a + 2], lo, hi);
      mode[a] = FLEX_MODE_EXACTLY;
    } else if (Defined(hi)) {
      // With no available size the maximum becomes the bound, and the content decides how much of
      // it is used.
      size[a] = hi;
      mode[a] = FLEX_MODE_AT_MOST;
    } else {
      size[a] = kFlexNaN;
      mode[a] = FLEX_MODE_UNDEFINED;
    }
  }
  const FlexConstraints c{size[0], size[1], mode[0], mode[1], availableWidth, availableHeight,
                          static_cast<int8_t>(direction), 0};
  LayoutNode(node, c, true);
  // The parent's remembered layout no longer matches this node's boxes.
  if (node->parent) {
    CFlexNode* parent = node->parent;
    // FlexNode_MarkDirty stops at a node that is already dirty, so the flag is cleared to make it
    // mark the parent and carry on upwards.
    parent->dirty = false;
    FlexNode_MarkDirty(parent);
  }
  FlexBox& box = node->layout;
  // Written on each call, because LayoutNode leaves position and margins alone and may answer from
  // the cache.
  box.left = m[0] + RelativeOffset(s, dir, 0, availableWidth);
  box.top = m[1] + RelativeOffset(s, dir, 1, availableHeight);
  // Without an available width the outer width is the box plus its margins, so an unshifted node's
  // right distance equals its right margin.
  const float outerW = Defined(availableWidth) ? availableWidth : m[0] + box.width + m[2];
  const float outerH = Defined(availableHeight) ? availableHeight : m[1] + box.height + m[3];
  box.right = outerW - box.left - box.width;
  box.bottom = outerH - box.top - box.height;
  for (int32_t i = 0; i < 4; ++i) box.margin[i] = m[i];
}
