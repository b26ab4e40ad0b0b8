// A two-dimensional R-tree of float rectangles over instances: at most 6 and
// at least 2 branches a node (the root may hold fewer), quadratic split.
// Invariants: the root is never null; every branch rectangle of an internal
// node covers every rectangle below it; all leaves sit at level 0 and a
// parent's level is its children's plus one; nodes come from a pool of
// chunks that is only released when the tree is destroyed.
#pragma once

#include <cstdint>
#include <string>

class CInstance;

constexpr int32_t RTREE_MAX_BRANCHES = 6;
constexpr int32_t RTREE_MIN_BRANCHES = 2;

struct RTreeRect {
  float min[2];
  float max[2];
};

// A segment for SearchSegment: x0 is the smaller x, dx >= 0.
struct RTreeSegment {
  float x0, y0, dx, dy;
};

using RTreeCallback = bool (*)(CInstance* instance, void* context);

class RTree {
 public:
  struct Node;
  struct Branch {
    RTreeRect rect;
    Node* child;
    CInstance* data;
  };
  struct Node {
    int32_t count;
    int32_t level;
    Branch branches[RTREE_MAX_BRANCHES];
    Node* nextFree;  // free list and reinsert list
  };

  explicit RTree(int32_t chunkSize);
  virtual ~RTree();
  RTree(const RTree&) = delete;
  RTree& operator=(const RTree&) = delete;

  void InsertData(const float min[2], const float max[2], CInstance* data);
  // True when the root split and a new root was made.
  bool InsertRect(const Branch& branch, Node** root, int32_t level);
  // False when removed; true when the instance was not found under rect.
  bool RemoveRect(const RTreeRect& rect, CInstance* data, Node** root);
  // Leaf branches met; the callback (may be null) stops the walk with false.
  int32_t Search(const float min[2], const float max[2], RTreeCallback callback, void* context);
  // False when the callback stopped the walk.
  bool SearchSegment(Node* node, const RTreeSegment& segment, int32_t* counter, RTreeCallback callback, void* context);
  // Walks below the root without touching the searching flag.
  bool SearchRec(Node* node, const RTreeRect& rect, int32_t* found, RTreeCallback callback, void* context);

  RTreeRect NodeCover(const Node* node) const;
  // Checks every invariant; on failure describes the first broken one.
  bool Validate(std::string* why) const;
  int32_t Count() const;

  bool m_searching = false;
  Node* m_root = nullptr;

 private:
  struct Chunk;
  Node* AllocNode();
  void FreeNode(Node* node);
  bool InsertRectRec(const Branch& branch, Node* node, Node** newNode, int32_t level);
  bool AddBranch(const Branch& branch, Node* node, Node** newNode);
  int32_t ChooseBranch(const RTreeRect& rect, const Node* node) const;
  void SplitNode(Node* node, const Branch& branch, Node** newNode);
  bool RemoveRectRec(const RTreeRect& rect, CInstance* data, Node* node, Node** reinsert);
  // The validation of ENGINE_VALIDATE builds after an insert or a remove.
  void CheckAfter(const char* step);

  int32_t m_chunkSize;
  Chunk* m_chunks = nullptr;
  int32_t m_usedInChunk = 0;
  Node* m_freeList = nullptr;
  int32_t m_leaves = 0;
  int32_t m_changesSinceCheck = 0;
};

bool RTreeRect_Overlap(const RTreeRect& a, const RTreeRect& b);
bool Collision_SegmentMeetsRect(const RTreeSegment& segment, const RTreeRect& rect);
