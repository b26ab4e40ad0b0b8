// The three collision trees, the moved and collision lists, and the
// collision pass of a step.
// Invariants: an instance is at most once on each list (its link names the
// list it is on, and is self-linked otherwise); an entry is only inserted
// under a finite, normalised box; entries are never moved while their tree
// is being searched; a freed instance has left both lists and every tree.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/object/Collision.h"
#include "engine/object/CollisionQuery.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"

// Finds overlapping instances with one search tree per layer group and runs their collision
// events. Changed instances wait on the moved list until their boxes are recomputed, and instances
// due for a search wait on the collision list. HandleCollision empties the first, drains the
// second while gathering candidate pairs, and only then processes the pairs, because handlers may
// move, create or destroy instances. The instance flag INSTANCE_IN_COLLISION_TREE has to agree
// with the trees, since it decides whether an old entry is taken out before a new one goes in.
// Instance code reaches the lists and trees through the hooks installed at the end.
bool Collision_AllObjectsTracked = false;

namespace {

constexpr int32_t kTreeCount = 3;
constexpr int32_t kChunkSize = 1024;
constexpr uint32_t kExcludeBase =
    INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_IN_COLLISION_TREE | INSTANCE_DESTROY_DEFERRED;

RTree* g_trees[kTreeCount] = {};
bool g_excludeManaged = false;
// Number of the current search round. An instance stamped with this value has already done its own
// search in the round.
int32_t g_passCounter = 0;

// An intrusive list through one of the instance's links; added at the front.
struct InstanceDList {
  // Names which of the instance's two links this list runs through, so the same functions serve
  // both lists and an instance can be on both at once.
  InstanceLink CInstance::*link;
  CInstance* first = nullptr;
  int32_t count = 0;
};

InstanceDList g_moved{&CInstance::m_moveLink};
InstanceDList g_collision{&CInstance::m_flaggedMoveLink};

bool OnList(const InstanceDList& list, const CInstance* in) { return (in->*list.link).list == &list; }

// Does nothing when the instance is not on this list, so callers need not check and the count
// stays right. The ends of a list link to themselves rather than to null, so self-links are first
// turned into null. With A, B on the list, removing A makes B the first and sets B's previous to B
// itself.
void Unlink(InstanceDList& list, CInstance* in) {
  InstanceLink& l = in->*list.link;
  if (l.list != &list) return;
  CInstance* next = l.next == in ? nullptr : l.next;
  CInstance* previous = l.previous == in ? nullptr : l.previous;
  if (previous)
    (previous->*list.link).next = next ? next : previous;
  else
    list.first = next;
  if (next) (next->*list.link).previous = previous ? previous : next;
  l.next = in;
  l.previous = in;
  l.list = nullptr;
  --list.count;
}

// An instance already on the list is taken out first, so it moves to the front and the count does
// not change.
void PushFront(InstanceDList& list, CInstance* in) {
  Unlink(list, in);
  InstanceLink& l = in->*list.link;
  l.list = &list;
  l.previous = in;
  l.next = list.first ? list.first : in;
  if (list.first) (list.first->*list.link).previous = in;
  list.first = in;
  ++list.count;
}

void Empty(InstanceDList& list) {
  while (list.first) Unlink(list, list.first);
}

uint32_t ObjectFlagsOf(const CInstance* in) { return in->m_object ? in->m_object->m_flags : 0u; }

bool Live(const CInstance* in) { return !(in->m_instanceFlags & INSTANCE_NOT_LIVE); }

// Orders the corners, which may be swapped on either axis: {10, 5, 2, 8} becomes min (2, 5) and
// max (10, 8).
RTreeRect Normalised(const float box[4]) {
  return RTreeRect{{std::fmin(box[0], box[2]), std::fmin(box[1], box[3])},
                   {std::fmax(box[0], box[2]), std::fmax(box[1], box[3])}};
}

// Returns true when the entry was taken out; RemoveRect itself reports success as false, hence the
// negations. The second attempt searches with the cover of the whole root, which reaches an entry
// wherever it sits but costs a walk of the tree. An empty root ends the attempt before its cover
// is asked for.
bool RemoveFrom(RTree* tree, const float box[4], CInstance* in) {
  if (!tree->RemoveRect(Normalised(box), in, &tree->m_root)) return true;
  if (tree->m_root->count == 0) return false;
  // The entry may sit under a box that went stale without an update.
  return !tree->RemoveRect(tree->NodeCover(tree->m_root), in, &tree->m_root);
}

// Takes the instance's entry out under its box; an entry left in another
// tree (its layer changed since it was inserted) is found there too, so no
// tree ever keeps a pointer to a freed instance.
void RemoveEntry(CInstance* in, const float box[4]) {
  const int32_t own = Collision_TreeIndex(in);
  if (g_trees[own] && RemoveFrom(g_trees[own], box, in)) return;
  for (int32_t i = 0; i < kTreeCount; ++i) {
    if (i != own && g_trees[i] && RemoveFrom(g_trees[i], box, in)) return;
  }
}

void DestroyTrees() {
  for (RTree*& tree : g_trees) {
    delete tree;
    tree = nullptr;
  }
}

// Replaces all three trees with empty ones but leaves the instances' flags alone. Code that goes
// on using the same instances must clear INSTANCE_IN_COLLISION_TREE as well, as
// Collision_RebuildTrees does.
void FreshTrees() {
  DestroyTrees();
  for (RTree*& tree : g_trees) tree = new RTree(kChunkSize);
}

// The pair array keeps its capacity from step to step.
std::vector<CollisionPair> g_pairs;

void AddPair(CInstance* d, CInstance* v) {
  // Room is doubled by hand with a floor of 64 pairs: capacity 0 grows to 64, then 128, 256 and so
  // on.
  if (g_pairs.size() == g_pairs.capacity()) g_pairs.reserve(std::max<size_t>(32, g_pairs.capacity()) * 2);
  g_pairs.push_back(CollisionPair{d, v});
}

struct PassContext {
  CInstance* self;
};

bool HasEventFor(const CInstance* a, const CInstance* b) {
  return a->m_object && Object_FindEvent(a->m_object, EVENT_COLLISION, b->m_objectIndex) != nullptr;
}

// Tree search callback; returning true lets the search go on to the next hit. A pair is kept if
// either side has a handler for the other's object, since Respond runs both directions.
bool Collision_AddPair(CInstance* v, void* context) {
  CInstance* d = static_cast<PassContext*>(context)->self;
  // Keeps a pair from being listed twice. If A searches first it adds (A, B) and is stamped; when
  // B's search later hits A, the stamp equals g_passCounter and A is skipped. An instance that
  // does no search of its own is not stamped and is still paired.
  if (v == d || v->m_collisionStamp == g_passCounter) return true;
  if (HasEventFor(d, v) || HasEventFor(v, d)) AddPair(d, v);
  return true;
}

void GoBack(CInstance* in) {
  in->SetPosition(in->m_xPrevious, in->m_yPrevious);
  CPathAndTimeline* path = in->m_pathState;
  // An instance on a path must also get its earlier path position back, or the next path step
  // would start from the place it was just moved away from.
  if (path && path->pathIndex >= 0) in->SetPathPosition(path->pathPositionPrevious);
}

// If either instance is solid, both return to their previous positions before the events run, so
// the handlers see them apart. Both directions are then dispatched, and an instance without a
// matching handler is passed over quietly.
void Respond(CInstance* d, CInstance* v) {
  const bool solid = ((d->m_instanceFlags | v->m_instanceFlags) & INSTANCE_SOLID) != 0;
  if (solid) {
    GoBack(d);
    GoBack(v);
  }
  PerformEvent_Guarded(d, v, EVENT_COLLISION, v->m_objectIndex);
  PerformEvent_Guarded(v, d, EVENT_COLLISION, d->m_objectIndex);
  if (!Collision_IntegerMode()) return;
  // The solid flags are read again because the handlers above may have changed them.
  if (!((d->m_instanceFlags | v->m_instanceFlags) & INSTANCE_SOLID)) return;
  d->PathStep();
  v->PathStep();
  // Tries the move once more with the speeds the handlers left. From x = 6 with hspeed 4 the
  // instance goes to 10 and, if the two still overlap there, back to 6; a handler that set hspeed
  // to 0 leaves it at 6.
  d->SetPosition(d->m_x + d->m_hspeed, d->m_y + d->m_vspeed);
  v->SetPosition(v->m_x + v->m_hspeed, v->m_y + v->m_vspeed);
  if (Collision_Instance(d, v, true)) {
    GoBack(d);
    GoBack(v);
  }
}

// Managed instances are out of the trees during a rollback game: their
// pairs are found by testing the objects' own instances against each other.
void ManagedPairs() {
  const int32_t count = Object_Count();
  for (int32_t a = 0; a < count; ++a) {
    CObjectType* oa = Object_Get(a);
    if (!oa) continue;
    // Starting at b = a visits each pair of object types once, including a type against itself.
    // CollisionPairs_Contains ignores the order of its arguments, so nothing is lost.
    for (int32_t b = a; b < count; ++b) {
      CObjectType* ob = Object_Get(b);
      if (!ob || !((oa->m_flags | ob->m_flags) & OBJECT_MANAGED) || !CollisionPairs_Contains(a, b)) continue;
      // The instances are copied out first, because the handlers run by Respond may change the
      // objects' instance lists.
      std::vector<CInstance*> first, second;
      for (const ObjectInstanceNode* n = oa->m_ownInstances.head; n; n = n->next) first.push_back(n->instance);
      for (const ObjectInstanceNode* n = ob->m_ownInstances.head; n; n = n->next) second.push_back(n->instance);
      for (CInstance* i : first) {
        for (CInstance* j : second) {
          // Checked for each pair and not once up front, since an earlier pair's handler may have
          // destroyed or deactivated one of them.
          if (!Live(i) || !Live(j)) continue;
          if (Collision_Instance(i, j, true)) Respond(i, j);
        }
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Trees

RTree* Collision_GetTree(int32_t index) {
  if (index < 0 || index >= kTreeCount) index = 0;
  if (!g_trees[index]) g_trees[index] = new RTree(kChunkSize);
  return g_trees[index];
}

// The kind 4 flag wins if both layer flags are set. The pass searches only the instance's own
// tree, so instances with different indices do not become pairs there.
int32_t Collision_TreeIndex(const CInstance* in) {
  if (!in) return 0;
  if (in->m_instanceFlags & INSTANCE_ON_KIND4_LAYER) return 2;
  if (in->m_instanceFlags & INSTANCE_ON_OTHER_LAYER) return 1;
  return 0;
}

// The object must have OBJECT_COLLIDES. Beyond that it needs a reason to be found: collision
// events, an earlier query, a solid instance, or tracking switched on for all objects. Managed
// instances are refused while a rollback game is active.
bool Collision_IsTracked(const CInstance* in) {
  const uint32_t flags = ObjectFlagsOf(in);
  if (!(flags & OBJECT_COLLIDES)) return false;
  if (!Collision_AllObjectsTracked && !(flags & (OBJECT_COLLISION_EVENTS | OBJECT_QUERIED)) &&
      !(in->m_instanceFlags & INSTANCE_SOLID)) {
    return false;
  }
  return !((in->m_instanceFlags & INSTANCE_MANAGED) && Rollback_IsGameActive());
}

// oldBox is the box the current entry was inserted under, while m_bbox already holds the new one.
// The old entry goes out before the new one goes in, which keeps the instance to a single entry.
void CInstance::UpdateTreeEntry(const float oldBox[4]) {
  const bool inTree = (m_instanceFlags & INSTANCE_IN_COLLISION_TREE) != 0;
  if (!inTree && !Live(this)) return;
  if (!m_object) return;
  RTree* tree = Collision_GetTree(Collision_TreeIndex(this));
  // Changing a tree during its own search would upset the walk, so the entry stays under its old
  // box. RemoveFrom can still find it there later.
  if (tree->m_searching) return;
  if (!Collision_IsTracked(this)) return;
  if (inTree) RemoveEntry(this, oldBox);
  const RTreeRect r = Normalised(m_bbox);
  tree->InsertData(r.min, r.max, this);
  m_instanceFlags |= INSTANCE_IN_COLLISION_TREE;
}

void CInstance::LinkCollisionList() {
  if (ObjectFlagsOf(this) & OBJECT_COLLISION_EVENTS) PushFront(g_collision, this);
}

void Instance_UpdateBounds(CInstance* in) {
  Compute_BoundingBox(in, true);
  in->LinkCollisionList();
}

void Collision_FlushMoved() {
  while (CInstance* in = g_moved.first) {
    // Taken off before the box is computed, so the loop gets shorter on each turn. Instances that
    // are no longer live are simply dropped.
    Unlink(g_moved, in);
    if (Live(in)) Compute_BoundingBox(in, true);
  }
}

uint32_t Collision_ExclusionMask() {
  return kExcludeBase | ((g_excludeManaged || Rollback_IsGameActive()) ? INSTANCE_MANAGED : 0u);
}

// Starts over from empty trees and refills them from the current room. With clearTracking, object
// types also lose OBJECT_QUERIED, so a type that was tracked only because of a query is no longer
// tracked for that reason.
void Collision_RebuildTrees(bool clearTracking) {
  FreshTrees();
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return;
  if (clearTracking) {
    Object_ForEach([](CObjectType* o, void*) { o->m_flags &= ~OBJECT_QUERIED; }, nullptr);
  }
  const uint32_t exclude = Collision_ExclusionMask();
  for (CInstance* in = room.firstInstance; in; in = in->m_roomNext) {
    // The new trees hold nothing yet, so the old flag would be wrong. Clearing it also means the
    // tree bit in the exclusion mask holds nobody back below.
    in->m_instanceFlags = (in->m_instanceFlags & ~INSTANCE_IN_COLLISION_TREE) | INSTANCE_BBOX_DIRTY;
    const uint32_t objectFlags = ObjectFlagsOf(in);
    if (in->m_object &&
        ((objectFlags & (OBJECT_COLLISION_EVENTS | OBJECT_QUERIED)) || (in->m_instanceFlags & INSTANCE_SOLID))) {
      PushFront(g_moved, in);
      in->LinkCollisionList();
    }
    if (!(in->m_instanceFlags & exclude) && (objectFlags & OBJECT_COLLIDES)) Compute_BoundingBox(in, true);
  }
  // Deactivated instances only lose their flag; they are not put back into a tree here.
  for (CInstance* in = room.firstDeactivated; in; in = in->m_roomNext) {
    in->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
  }
}

void Collision_ResetTrees() {
  FreshTrees();
  Empty(g_moved);
  Empty(g_collision);
}

void Collision_FreeTrees() { DestroyTrees(); }

void Collision_ExcludeManaged() {
  // The flag must change before the rebuild, which reads it through Collision_ExclusionMask.
  g_excludeManaged = true;
  Collision_RebuildTrees(true);
}

void Collision_IncludeManaged() {
  g_excludeManaged = false;
  Collision_RebuildTrees(true);
}

int32_t Collision_MovedCount() { return g_moved.count; }
int32_t Collision_ListCount() { return g_collision.count; }
bool Collision_OnMovedList(const CInstance* in) { return OnList(g_moved, in); }
bool Collision_OnCollisionList(const CInstance* in) { return OnList(g_collision, in); }
int32_t Collision_PassCounter() { return g_passCounter; }

// Checks the structure of the trees, then compares them with the room's instances: a flagged
// instance must be found exactly once over all trees, an unflagged one not at all. Without a
// current room only the structure is checked. On failure, why gets the reason if it is not null.
bool Collision_Validate(std::string* why) {
  for (int32_t i = 0; i < kTreeCount; ++i) {
    if (g_trees[i] && !g_trees[i]->Validate(why)) return false;
  }
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return true;
  struct Counter {
    CInstance* sought;
    int32_t found;
  };
  for (CInstance* in = room.firstInstance; in; in = in->m_roomNext) {
    int32_t total = 0;
    for (int32_t i = 0; i < kTreeCount; ++i) {
      if (!g_trees[i]) continue;
      Counter c{in, 0};
      const RTreeRect all = g_trees[i]->NodeCover(g_trees[i]->m_root);
      if (g_trees[i]->m_root->count == 0) continue;
      g_trees[i]->Search(
          all.min, all.max,
          [](CInstance* hit, void* ctx) {
            auto* k = static_cast<Counter*>(ctx);
            if (hit == k->sought) ++k->found;
            return true;
          },
          &c);
      total += c.found;
    }
    const bool flagged = (in->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) != 0;
    if (total != (flagged ? 1 : 0)) {
      if (why) *why = "instance " + std::to_string(in->m_id) + " found " + std::to_string(total) + " times";
      return false;
    }
    // The entry must also be reachable through the instance's own box. Stale boxes are left out of
    // this test, and an instance on the moved list may fail it, as its entry is still to be
    // updated.
    if (flagged && Live(in) && !(in->m_instanceFlags & INSTANCE_BBOX_DIRTY)) {
      Counter c{in, 0};
      const RTreeRect r = Normalised(in->m_bbox);
      Collision_GetTree(Collision_TreeIndex(in))
          ->Search(
              r.min, r.max,
              [](CInstance* hit, void* ctx) {
                auto* k = static_cast<Counter*>(ctx);
                if (hit == k->sought) ++k->found;
                return true;
              },
              &c);
      if (c.found != 1 && !OnList(g_moved, in)) {
        if (why) *why = "instance " + std::to_string(in->m_id) + " not under its box";
        return false;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The pass

void CollisionPair::Process() {
  CInstance* d = first;
  CInstance* v = second;
  // A pair was gathered from overlapping boxes only, and handlers of earlier pairs may have moved
  // either instance since, so the overlap is tested again now.
  if (!Collision_Instance(d, v, false)) return;
  if ((d->m_instanceFlags | v->m_instanceFlags) & INSTANCE_DEACTIVATED) return;
  // Puts the second instance back on the list so the next pass searches for it again. It has no
  // effect on the pairs of this pass.
  v->LinkCollisionList();
  Respond(d, v);
}

void HandleCollision() {
  CollisionProfileScope profile("HandleCollision");
  g_pairs.clear();
  // Must come before the searches, which would otherwise use old boxes and old tree entries.
  Collision_FlushMoved();
  std::vector<CInstance*> keep;
  while (CInstance* d = g_collision.first) {
    if (!Live(d)) {
      Unlink(g_collision, d);
      continue;
    }
    RTree* tree = Collision_GetTree(Collision_TreeIndex(d));
    const RTreeRect r = Normalised(d->m_bbox);
    PassContext context{d};
    tree->Search(r.min, r.max, &Collision_AddPair, &context);
    Unlink(g_collision, d);
    if (d->m_instanceFlags & INSTANCE_PRECISE_SHAPE) {
      CollisionSpriteData s{};
      const int32_t sprite = Collision_SpriteOf(d);
      // A precise shape with several frames can start to overlap without moving, so the instance
      // has to be searched again next step. It waits in keep, because putting it straight back on
      // the list would stop this loop from ending.
      if (sprite >= 0 && Collision_Hooks.spriteData && Collision_Hooks.spriteData(sprite, &s) && s.frameCount > 1) {
        keep.push_back(d);
      }
    }
    d->m_collisionStamp = g_passCounter;
  }
  // Raised after the last search, so the stamps just given mean nothing to the next pass.
  ++g_passCounter;
  for (CInstance* in : keep) PushFront(g_collision, in);
  // Events may add pairs' instances to the list, never to the pair array.
  for (size_t i = 0; i < g_pairs.size(); ++i) {
    CollisionPair pair = g_pairs[i];
    pair.Process();
  }
  if (Rollback_IsGameActive()) ManagedPairs();
}

// ---------------------------------------------------------------------------
// Hooks

void Collision_InstallHooks() {
  InstanceHooks& h = Instance_Hooks;
  h.updateCollisionLink = [](CInstance* in) {
    if (!in->m_object) return;
    // The same test as in Collision_RebuildTrees: only instances that something can look for get
    // their box recomputed at the start of the pass.
    if ((ObjectFlagsOf(in) & (OBJECT_COLLISION_EVENTS | OBJECT_QUERIED)) || (in->m_instanceFlags & INSTANCE_SOLID)) {
      PushFront(g_moved, in);
    }
    in->LinkCollisionList();
  };
  // Takes the instance out of the trees and both lists, so no pointer to it stays behind in them.
  h.removeFromCollisionTree = [](CInstance* in) {
    if (in->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) {
      RemoveEntry(in, in->m_bbox);
      in->m_instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    }
    Unlink(g_moved, in);
    Unlink(g_collision, in);
  };
  h.collisionForAllObjects = [] { return Collision_AllObjectsTracked; };
  h.computeBoundingBox = [](CInstance* in, bool updateTree) { Compute_BoundingBox(in, updateTree); };
  Object_Hooks.collisionPoint = [](CInstance* in, float x, float y) { return in->CollisionPoint(x, y, true); };
  CollisionQuery_InstallHooks();
}
