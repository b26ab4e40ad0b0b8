// The R-tree behind the collision trees. Split and branch choice follow the
// quadratic method so that results come in a reproducible tree order.
// Invariant: a node handed out by AllocNode is either reachable from the
// root, on the free list, or (briefly) on a removal's reinsert list.
#include "engine/object/RTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Keeps instances by bounding rectangle and finds those that overlap a rectangle or meet a line
// segment. Data sits at level 0, and each branch above it carries a rectangle covering its child,
// so a search skips whole subtrees. An insert descends where the rectangle grows least, and a full
// node splits upwards, at times into a new root; a removal unhooks underfull nodes and inserts
// their branches again at their old level. Nodes live in chunks kept until the tree dies; the
// nextFree link serves both the free list and the reinsert list.
struct RTree::Chunk {
  Chunk* next;
  Node* nodes;
};

namespace {

float Area(const RTreeRect& r) { return (r.max[0] - r.min[0]) * (r.max[1] - r.min[1]); }

RTreeRect Combine(const RTreeRect& a, const RTreeRect& b) {
  return RTreeRect{{std::min(a.min[0], b.min[0]), std::min(a.min[1], b.min[1])},
                   {std::max(a.max[0], b.max[0]), std::max(a.max[1], b.max[1])}};
}

// Fills the hole with the last branch, so order changes and index then names a different branch.
// Callers leave their loop right after it.
void Disconnect(RTree::Node* node, int32_t index) {
  node->branches[index] = node->branches[node->count - 1];
  --node->count;
}

}  // namespace

// Edges count as inside: a rectangle ending at x 10 overlaps one starting at x 10.
bool RTreeRect_Overlap(const RTreeRect& a, const RTreeRect& b) {
  return !(a.min[0] > b.max[0] || b.min[0] > a.max[0] || a.min[1] > b.max[1] || b.min[1] > a.max[1]);
}

// Tests the bounding box first, then the heights at which the segment enters and leaves the
// rectangle's x range. x0 is taken as the left end, so dx must not be negative; dy may have either
// sign. The + 1.0f makes the max edge a whole unit wide: with max 10, a start at 10.5 still counts
// and 11 does not.
bool Collision_SegmentMeetsRect(const RTreeSegment& s, const RTreeRect& r) {
  const float x0 = s.x0;
  const float x1 = s.x0 + s.dx;
  if (x0 >= r.max[0] + 1.0f || x1 < r.min[0]) return false;
  const float y0 = s.y0;
  const float y1 = s.y0 + s.dy;
  if (std::min(y0, y1) >= r.max[1] + 1.0f || r.min[1] > std::max(y0, y1)) return false;
  // Zero stands in for a vertical segment, which would otherwise divide by zero.
  const float slope = s.dx != 0.0f ? s.dy / s.dx : 0.0f;
  // From (0, 0) with dx 10 and dy 20 against x 4..6, y 0..5, the slope is 2, ya is 8 and yb is 12.
  // The boxes overlap, but both heights are at least 6, so the segment passes by.
  const float ya = x0 < r.min[0] ? y0 + (r.min[0] - x0) * slope : y0;
  const float yb = r.max[0] < x1 ? y0 + (r.max[0] - x0) * slope : y1;
  if (ya < r.min[1] && yb < r.min[1]) return false;
  if (ya >= r.max[1] + 1.0f && yb >= r.max[1] + 1.0f) return false;
  return true;
}

RTree::RTree(int32_t chunkSize) : m_chunkSize(std::max(chunkSize, 1)) {
  m_root = AllocNode();
  m_root->level = 0;
}

RTree::~RTree() {
  for (Chunk* c = m_chunks; c;) {
    Chunk* next = c->next;
    delete[] c->nodes;
    delete c;
    c = next;
  }
}

RTree::Node* RTree::AllocNode() {
  // Freed nodes come first, then the newest chunk; older chunks are already used up, so one
  // counter is enough. The caller must set the level, which starts at -1.
  Node* node;
  if (m_freeList) {
    node = m_freeList;
    m_freeList = node->nextFree;
  } else {
    if (!m_chunks || m_usedInChunk == m_chunkSize) {
      m_chunks = new Chunk{m_chunks, new Node[size_t(m_chunkSize)]};
      m_usedInChunk = 0;
    }
    node = &m_chunks->nodes[m_usedInChunk++];
  }
  node->count = 0;
  node->level = -1;
  node->nextFree = nullptr;
  return node;
}

// Memory goes back only in the destructor. The link is overwritten here, so anyone walking a list
// through nextFree has to read it beforehand.
void RTree::FreeNode(Node* node) {
  node->nextFree = m_freeList;
  m_freeList = node;
}

// A full check walks the whole tree: a small tree is checked after every
// change, a big one after one change in (leaves / 64), so that validation
// stays a bounded cost per change instead of growing with the tree.
void RTree::CheckAfter(const char* step) {
#if defined(ENGINE_VALIDATE)
  constexpr int32_t kLeavesPerCheck = 64;
  // With 40 leaves the quotient is 0 and every change is checked; with 640 it is 10, so ten
  // changes pass and the eleventh is checked.
  if (++m_changesSinceCheck <= m_leaves / kLeavesPerCheck) return;
  m_changesSinceCheck = 0;
  std::string why;
  if (!Validate(&why)) {
    std::fprintf(stderr, "RTree invalid after %s: %s\n", step, why.c_str());
    std::abort();
  }
#else
  (void)step;
#endif
}

// Needs at least one branch, since the first one seeds the result.
RTreeRect RTree::NodeCover(const Node* node) const {
  RTreeRect r = node->branches[0].rect;
  for (int32_t i = 1; i < node->count; ++i) r = Combine(r, node->branches[i].rect);
  return r;
}

void RTree::InsertData(const float min[2], const float max[2], CInstance* data) {
  Branch b{{{min[0], min[1]}, {max[0], max[1]}}, nullptr, data};
  // Data always enters at level 0. Leaves are counted here and not in InsertRect, because a
  // removal also calls that to put branches back.
  InsertRect(b, &m_root, 0);
  ++m_leaves;
  CheckAfter("insert");
}

bool RTree::InsertRect(const Branch& branch, Node** root, int32_t level) {
  Node* newNode = nullptr;
  // True means the root itself split. Its two halves then go under a new root one level higher,
  // which is how the tree deepens while all leaves stay at the same depth.
  if (!InsertRectRec(branch, *root, &newNode, level)) return false;
  Node* newRoot = AllocNode();
  newRoot->level = (*root)->level + 1;
  Branch a{NodeCover(*root), *root, nullptr};
  Branch b{NodeCover(newNode), newNode, nullptr};
  AddBranch(a, newRoot, nullptr);
  AddBranch(b, newRoot, nullptr);
  *root = newRoot;
  return true;
}

bool RTree::InsertRectRec(const Branch& branch, Node* node, Node** newNode, int32_t level) {
  // Descends until the wanted level, which is 0 for data and higher when a whole subtree is put
  // back.
  if (node->level > level) {
    const int32_t index = ChooseBranch(branch.rect, node);
    Node* other = nullptr;
    if (!InsertRectRec(branch, node->branches[index].child, &other, level)) {
      node->branches[index].rect = Combine(branch.rect, node->branches[index].rect);
      return false;
    }
    // After a split the child has lost some branches, so its cover is computed anew; without a
    // split, widening the old one suffices.
    node->branches[index].rect = NodeCover(node->branches[index].child);
    Branch added{NodeCover(other), other, nullptr};
    return AddBranch(added, node, newNode);
  }
  return AddBranch(branch, node, newNode);
}

bool RTree::AddBranch(const Branch& branch, Node* node, Node** newNode) {
  if (node->count < RTREE_MAX_BRANCHES) {
    node->branches[node->count++] = branch;
    return false;
  }
  SplitNode(node, branch, newNode);
  return true;
}

// Picks the least growth in area and, on a tie, the smaller branch. For a new rectangle x 12..13,
// y 0..10, a branch x 0..10 of the same height grows by 30 and one at x 20..30 by 80, so the first
// wins.
int32_t RTree::ChooseBranch(const RTreeRect& rect, const Node* node) const {
  int32_t best = 0;
  float bestGrowth = 0.0f;
  float bestArea = 0.0f;
  for (int32_t i = 0; i < node->count; ++i) {
    const float area = Area(node->branches[i].rect);
    const float growth = Area(Combine(rect, node->branches[i].rect)) - area;
    if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
      best = i;
      bestGrowth = growth;
      bestArea = area;
    }
  }
  return best;
}

void RTree::SplitNode(Node* node, const Branch& branch, Node** newNode) {
  constexpr int32_t kTotal = RTREE_MAX_BRANCHES + 1;
  // Once a group has this many, exactly RTREE_MIN_BRANCHES entries are left, and all of them must
  // go to the other group for it to reach the minimum.
  constexpr int32_t kLimit = kTotal - RTREE_MIN_BRANCHES;
  Branch all[kTotal];
  // Copied out because the node's own array is refilled at the end.
  for (int32_t i = 0; i < RTREE_MAX_BRANCHES; ++i) all[i] = node->branches[i];
  all[RTREE_MAX_BRANCHES] = branch;
  float areas[kTotal];
  for (int32_t i = 0; i < kTotal; ++i) areas[i] = Area(all[i].rect);

  // Seeds: the pair that would waste the most area together.
  int32_t seed0 = 0, seed1 = 1;
  // Waste can be negative: two equal rectangles of area 4 give 4 - 4 - 4 = -4. Starting from 0
  // would miss such pairs.
  float worst = -INFINITY;
  for (int32_t i = 0; i < kTotal - 1; ++i) {
    for (int32_t j = i + 1; j < kTotal; ++j) {
      const float waste = Area(Combine(all[i].rect, all[j].rect)) - areas[i] - areas[j];
      if (waste > worst) {
        worst = waste;
        seed0 = i;
        seed1 = j;
      }
    }
  }

  int32_t group[kTotal];
  std::fill(group, group + kTotal, -1);
  int32_t count[2] = {0, 0};
  RTreeRect cover[2];
  float coverArea[2];
  int32_t assigned = 0;
  auto classify = [&](int32_t i, int32_t g) {
    group[i] = g;
    cover[g] = count[g] == 0 ? all[i].rect : Combine(all[i].rect, cover[g]);
    coverArea[g] = Area(cover[g]);
    ++count[g];
    ++assigned;
  };
  classify(seed0, 0);
  classify(seed1, 1);
  while (assigned < kTotal && count[0] < kLimit && count[1] < kLimit) {
    // Each round takes the entry that cares most which group it joins, judged by the difference
    // between the two growths. Starting at -1 lets a difference of 0 be chosen too; on equal
    // differences the entry bound for the smaller group goes first.
    float biggest = -1.0f;
    int32_t chosen = -1;
    int32_t better = 0;
    for (int32_t i = 0; i < kTotal; ++i) {
      if (group[i] != -1) continue;
      const float growth0 = Area(Combine(all[i].rect, cover[0])) - coverArea[0];
      const float growth1 = Area(Combine(all[i].rect, cover[1])) - coverArea[1];
      float diff = growth1 - growth0;
      const int32_t g = diff >= 0.0f ? 0 : 1;
      diff = std::fabs(diff);
      if (diff > biggest) {
        biggest = diff;
        chosen = i;
        better = g;
      } else if (diff == biggest && count[g] < count[better]) {
        chosen = i;
        better = g;
      }
    }
    if (chosen < 0) break;  // only NaN growths remain; the fill below places them
    classify(chosen, better);
  }
  if (assigned < kTotal) {
    const int32_t rest = count[0] >= kLimit ? 1 : 0;
    for (int32_t i = 0; i < kTotal; ++i) {
      if (group[i] == -1) classify(i, rest);
    }
  }

  // The old node keeps group 0 and its place in the parent; only group 1 needs a new node, which
  // takes over the level because splits happen at any height.
  Node* other = AllocNode();
  other->level = node->level;
  node->count = 0;
  for (int32_t i = 0; i < kTotal; ++i) {
    Node* target = group[i] == 0 ? node : other;
    target->branches[target->count++] = all[i];
  }
  if (newNode) *newNode = other;
}

// Returns true when nothing was found, and the tree is then unchanged; false means removed.
bool RTree::RemoveRect(const RTreeRect& rect, CInstance* data, Node** root) {
  Node* reinsert = nullptr;
  if (RemoveRectRec(rect, data, *root, &reinsert)) return true;
  while (reinsert) {
    Node* node = reinsert;
    // The next link is read before FreeNode reuses it. The node is freed only after its branches
    // are back in, so a split meanwhile cannot be handed the node still being read.
    reinsert = node->nextFree;
    for (int32_t i = 0; i < node->count; ++i) InsertRect(node->branches[i], root, node->level);
    FreeNode(node);
  }
  // An internal root with a single branch adds a level for nothing, and Validate refuses it, so
  // its child takes over.
  if ((*root)->count == 1 && (*root)->level > 0) {
    Node* old = *root;
    *root = old->branches[0].child;
    FreeNode(old);
  }
  --m_leaves;
  CheckAfter("remove");
  return false;
}

// The rectangle only steers the descent; at level 0 the entry is matched by its data pointer
// alone. A rectangle that no longer overlaps the stored covers will therefore miss the entry.
bool RTree::RemoveRectRec(const RTreeRect& rect, CInstance* data, Node* node, Node** reinsert) {
  if (node->level > 0) {
    for (int32_t i = 0; i < node->count; ++i) {
      if (!RTreeRect_Overlap(rect, node->branches[i].rect)) continue;
      Node* child = node->branches[i].child;
      if (RemoveRectRec(rect, data, child, reinsert)) continue;
      if (child->count >= RTREE_MIN_BRANCHES) {
        node->branches[i].rect = NodeCover(child);
      } else {
        // An underfull child leaves its parent but keeps its branches and level, which RemoveRect
        // needs to put them back at the right height.
        child->nextFree = *reinsert;
        *reinsert = child;
        Disconnect(node, i);
      }
      return false;
    }
    return true;
  }
  for (int32_t i = 0; i < node->count; ++i) {
    if (node->branches[i].data == data) {
      Disconnect(node, i);
      return false;
    }
  }
  return true;
}

int32_t RTree::Search(const float min[2], const float max[2], RTreeCallback callback, void* context) {
  const RTreeRect rect{{min[0], min[1]}, {max[0], max[1]}};
  // A nested search keeps the outer one's flag on.
  const bool outer = m_searching;
  m_searching = true;
  int32_t found = 0;
  SearchRec(m_root, rect, &found, callback, context);
  m_searching = outer;
  return found;
}

// False means the callback asked to stop, and it is passed up through all levels. The hit that
// stopped the search is already counted; without a callback the hits are only counted.
bool RTree::SearchRec(Node* node, const RTreeRect& rect, int32_t* found, RTreeCallback callback, void* context) {
  for (int32_t i = 0; i < node->count; ++i) {
    const Branch& b = node->branches[i];
    if (!RTreeRect_Overlap(rect, b.rect)) continue;
    if (node->level > 0) {
      if (!SearchRec(b.child, rect, found, callback, context)) return false;
    } else {
      ++*found;
      if (callback && !callback(b.data, context)) return false;
    }
  }
  return true;
}

// Works like SearchRec with the segment test in place of the overlap test. It adds to the caller's
// counter without resetting it.
bool RTree::SearchSegment(Node* node, const RTreeSegment& segment, int32_t* counter, RTreeCallback callback,
                          void* context) {
  for (int32_t i = 0; i < node->count; ++i) {
    const Branch& b = node->branches[i];
    if (!Collision_SegmentMeetsRect(segment, b.rect)) continue;
    if (node->level > 0) {
      if (!SearchSegment(b.child, segment, counter, callback, context)) return false;
    } else {
      ++*counter;
      if (callback && !callback(b.data, context)) return false;
    }
  }
  return true;
}

namespace {

bool Covers(const RTreeRect& outer, const RTreeRect& inner) {
  return outer.min[0] <= inner.min[0] && outer.min[1] <= inner.min[1] && outer.max[0] >= inner.max[0] &&
         outer.max[1] >= inner.max[1];
}

bool ValidateNode(const RTree::Node* node, bool isRoot, std::string* why, int32_t* leaves) {
  // The root may hold fewer than the minimum, as a new or emptied tree must.
  if (node->count > RTREE_MAX_BRANCHES || (!isRoot && node->count < RTREE_MIN_BRANCHES)) {
    if (why) *why = "branch count " + std::to_string(node->count) + " at level " + std::to_string(node->level);
    return false;
  }
  if (node->level == 0) {
    *leaves += node->count;
    return true;
  }
  if (isRoot && node->count < 2) {
    if (why) *why = "internal root with fewer than two branches";
    return false;
  }
  for (int32_t i = 0; i < node->count; ++i) {
    const RTree::Node* child = node->branches[i].child;
    if (!child || child->level != node->level - 1) {
      if (why) *why = "child level mismatch below level " + std::to_string(node->level);
      return false;
    }
    // The parent's rectangle is compared with the child's branches, so it may be larger than
    // needed but never too small, which would make a search miss entries.
    for (int32_t j = 0; j < child->count; ++j) {
      if (!Covers(node->branches[i].rect, child->branches[j].rect)) {
        if (why) *why = "branch does not cover its child at level " + std::to_string(node->level);
        return false;
      }
    }
    if (!ValidateNode(child, false, why, leaves)) return false;
  }
  return true;
}

}  // namespace

bool RTree::Validate(std::string* why) const {
  int32_t leaves = 0;
  return ValidateNode(m_root, true, why, &leaves);
}

// Counts by walking the tree instead of reading m_leaves. The walk ends at the first broken rule,
// so the number is complete only for a valid tree.
int32_t RTree::Count() const {
  int32_t leaves = 0;
  ValidateNode(m_root, true, nullptr, &leaves);
  return leaves;
}
