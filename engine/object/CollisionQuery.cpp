// The query layer: target preparation (tracking), the candidate filter,
// linear scans and tree searches behind the collision built-ins.
// Invariants: one query record, never nested (asserted in debug builds);
// the moved list is flushed before every tree search so the tree is exact
// when it starts; a place test restores the caller's position (and, for the
// instance form, its box) on every way out, errors included.
#include "engine/object/CollisionQuery.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/DsList.h"
#include "engine/object/Collision.h"
#include "engine/object/InstanceIterator.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/object/TilemapCollision.h"
#include "engine/platform/Assert.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/Error.h"
#include "engine/value/Variable.h"

namespace {

// Left out as targets here: destroyed, deactivated and waiting-to-be-destroyed instances. The
// shape tests themselves refuse just the destroyed ones, so the deactivated are kept out by this
// mask.
constexpr uint32_t kQueryNotLive = INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_DEFERRED;

// The record of the running query; the tree callbacks read it.
struct QueryRecord {
  // Read by QueryTreeVisit, which gets the shape through its context but takes the target, the
  // list and the first hit from here.
  int32_t target = 0;
  CollisionResults* list = nullptr;
  CInstance* first = nullptr;
  bool free = true;
  bool busy = false;
};
QueryRecord g_query;

// Claims the query record for one query.
class QueryScope {
 public:
  QueryScope(int32_t target, CollisionResults* list) {
    // A nested query would overwrite first and list while the outer one still needs them.
    ENGINE_ASSERT(!g_query.busy && "collision queries do not nest");
    g_query = QueryRecord{target, list, nullptr, true, true};
  }
  // Runs on a raised error too, so a failed query does not leave the record marked busy for the
  // next one.
  ~QueryScope() { g_query.busy = false; }
  QueryScope(const QueryScope&) = delete;
  QueryScope& operator=(const QueryScope&) = delete;
};

// Puts a tree's searching flag back even when a shape test raises (an
// invalid box) in the middle of a search.
class QuerySearchGuard {
 public:
  // Keeps the previous value instead of assuming false, so a search started while the flag was
  // already set leaves it set.
  explicit QuerySearchGuard(RTree* tree) : m_tree(tree), m_was(tree->m_searching) {}
  ~QuerySearchGuard() { m_tree->m_searching = m_was; }
  QuerySearchGuard(const QuerySearchGuard&) = delete;
  QuerySearchGuard& operator=(const QuerySearchGuard&) = delete;

 private:
  RTree* m_tree;
  bool m_was;
};

// Null gives false, so callers can pass an optional caller without a check of their own.
bool QueryIsInstance(const CInstance* p) {
  return p && Script_Object(const_cast<CInstance*>(p))->m_kind == OBJECT_KIND_INSTANCE;
}

// A target is one number with several meanings, told apart by range. TARGET_ALL is tested first so
// that it is not read as an id or an index. From OBJECT_INDEX_LIMIT up it is an instance id, below
// zero it matches nothing (-4, for example), and the rest are object indices settled by
// Instance_BelongsTo.
bool QueryMatches(const CInstance* in, int32_t target) {
  if (target == TARGET_ALL) return true;
  if (target >= OBJECT_INDEX_LIMIT) return in->m_id == target;
  if (target < 0) return false;
  return Instance_BelongsTo(in, target);
}

// The candidate filter; tree < 0 skips the tree test.
bool QueryPasses(const CInstance* in, int32_t target, const CInstance* caller, bool notme, int32_t tree) {
  // Both the linear scan and the tree callback pass through here, so a change to this test reaches
  // both kinds of search. The state flags come first and the tree index, which needs a call, comes
  // last.
  if (!QueryIsInstance(in) || (in->m_instanceFlags & kQueryNotLive)) return false;
  if (!QueryMatches(in, target)) return false;
  // With a null caller nothing is left out, even when notme is set.
  if (notme && caller && in == caller) return false;
  return tree < 0 || Collision_TreeIndex(in) == tree;
}

// Records a hit; false when the query is done (no list: the first hit).
bool QueryFound(CInstance* in) {
  // Kept for list queries as well, though those return null and leave the hits to the list.
  if (!g_query.first) g_query.first = in;
  if (g_query.list) {
    // The -1 fills the tilemap slot; readers look at it only when the instance is null.
    g_query.list->hits.push_back(CollisionHit{in, -1});
    return true;
  }
  return false;
}

// The candidates of a linear scan, copied so a test that recomputes a box
// can never disturb the walk.
std::vector<CInstance*> QueryCandidates(int32_t target, const CInstance* caller, bool notme) {
  // Stays empty when there is no current room, when the object is unknown, or when the target is a
  // negative number other than TARGET_ALL. The scan then finds nothing and needs no special case.
  std::vector<CInstance*> out;
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return out;
  if (target == TARGET_ALL) {
    // Follows the room's own chain, so for TARGET_ALL the first hit is the earliest match in that
    // chain.
    for (CInstance* in = room.firstInstance; in; in = in->m_roomNext) out.push_back(in);
  } else if (target >= OBJECT_INDEX_LIMIT) {
    // The one possible candidate is the caller itself, which notme rules out, so the lookup is
    // skipped.
    if (notme && caller && caller->m_id == target) return out;
    // The hook may be unset, and the id may belong to an object that is not an instance; both give
    // no candidates.
    ZqrObjectBase* found = Variable_Hooks.lookupId ? Variable_Hooks.lookupId(target) : nullptr;
    if (found && found->m_kind == OBJECT_KIND_INSTANCE) out.push_back(Script_Instance(found));
  } else if (CObjectType* object = target >= 0 ? Object_Get(target) : nullptr) {
    for (const ObjectInstanceNode* n = object->m_allInstances.head; n; n = n->next) out.push_back(n->instance);
  }
  return out;
}

// Test is a template parameter so that each shape can pass a lambda that captures its own
// arguments. It runs only on candidates that passed the filter.
template <class Test>
CInstance* QueryLinear(int32_t target, CInstance* caller, bool notme, int32_t tree, CollisionResults* list, Test test) {
  QueryScope scope(target, list);
  // The filter is applied at the moment of each test and not while the copy is made, so it sees
  // the flags as they are then.
  for (CInstance* in : QueryCandidates(target, caller, notme)) {
    if (!QueryPasses(in, target, caller, notme, tree)) continue;
    if (test(in) && !QueryFound(in)) break;
  }
  // The value is read before the scope's destructor runs, and that destructor clears only the busy
  // mark.
  return list ? nullptr : g_query.first;
}

// Inserts an instance whose box is made current without a tree update.
void QueryInsert(CInstance* in, uint32_t exclude) {
  // The mask comes from Collision_ExclusionMask by way of Command_PrepareTarget; one matching bit
  // is enough to leave the instance out.
  if (in->m_instanceFlags & exclude) return;
  // An object without the collides flag keeps its instances out of the trees.
  if (!in->m_object || !(in->m_object->m_flags & OBJECT_COLLIDES)) return;
  CollisionSpriteData shape{};
  const int32_t sprite = Collision_SpriteOf(in);
  // No sprite, no hook or no sprite data means there is no shape to enter.
  if (sprite < 0 || !Collision_Hooks.spriteData || !Collision_Hooks.spriteData(sprite, &shape)) return;
  // The false argument keeps the box computation from updating the tree itself, because the insert
  // below does that. A box that is not dirty is used as it stands.
  if ((in->m_instanceFlags & INSTANCE_BBOX_DIRTY) && !Compute_BoundingBox(in, false)) return;
  const float* b = in->m_bbox;
  // The edges are sorted because the tree needs the low corner first, whichever way round the box
  // holds them.
  const float lo[2] = {std::fmin(b[0], b[2]), std::fmin(b[1], b[3])};
  const float hi[2] = {std::fmax(b[0], b[2]), std::fmax(b[1], b[3])};
  RTree* tree = Collision_GetTree(Collision_TreeIndex(in));
  // A tree in the middle of a search must not gain nodes. The flag below is then not set either,
  // so the instance is not recorded as being in the tree.
  if (tree->m_searching) return;
  tree->InsertData(lo, hi, in);
  in->m_instanceFlags |= INSTANCE_IN_COLLISION_TREE;
}

// A tree search's context: the shape and the filter.
struct TreeWalk {
  // The test is a plain function pointer, so its lambdas cannot capture; whatever they need
  // travels in this struct. The four floats hold the corners or the segment ends, and the place
  // test leaves them unused.
  CInstance* caller;
  bool notme;
  bool (*test)(CInstance* candidate, const TreeWalk& walk);
  float a[4];
  bool precise;
};

// True tells the tree to go on, false to stop. A candidate that fails the filter or the shape test
// returns true, so one miss does not end the search. The tree index is passed as -1 because the
// search already runs inside the chosen tree.
bool QueryTreeVisit(CInstance* in, void* context) {
  const TreeWalk& walk = *static_cast<const TreeWalk*>(context);
  if (!QueryPasses(in, g_query.target, walk.caller, walk.notme, -1)) return true;
  if (!walk.test(in, walk)) return true;
  return QueryFound(in);
}

// The bounds pick candidates by box overlap, and the walk's test then decides on the real shape.
// The bounds must therefore enclose the whole shape, or hits would be lost without a sign.
CInstance* QueryTree(int32_t tree, int32_t target, CollisionResults* list, TreeWalk walk, const float lo[2],
                     const float hi[2]) {
  // Comes before the searching flag is raised, since the flush may have to change the tree.
  Collision_FlushMoved();
  QueryScope scope(target, list);
  RTree* search = Collision_GetTree(tree);
  QuerySearchGuard guard(search);
  search->Search(lo, hi, &QueryTreeVisit, &walk);
  return list ? nullptr : g_query.first;
}

// Puts the caller back at its position on every way out.
class PlaceBack {
 public:
  // Must be built before the caller is moved, as it records the position it finds.
  explicit PlaceBack(CInstance* in) : m_in(in), m_x(in->m_x), m_y(in->m_y) {}
  ~PlaceBack() {
    m_in->SetPosition(m_x, m_y);
    // The box is copied back after SetPosition, so the saved values are the ones that remain.
    if (m_keepBox) std::memcpy(m_in->m_bbox, m_box, sizeof m_box);
  }
  // Saves the box as it is now, so the caller's box has to be current before this call.
  void KeepBox() {
    std::memcpy(m_box, m_in->m_bbox, sizeof m_box);
    m_keepBox = true;
  }
  PlaceBack(const PlaceBack&) = delete;
  PlaceBack& operator=(const PlaceBack&) = delete;

 private:
  CInstance* m_in;
  float m_x, m_y;
  float m_box[4] = {};
  bool m_keepBox = false;
};

// Used by the place tests, which need a caller with a position and a box. On failure
// Command_InstancePlace answers null and the two emptiness tests answer true.
bool QueryCallerIsInstance(const CInstance* caller) {
  if (QueryIsInstance(caller)) return true;
  Error_Raise("current self is not an instance");
  return false;
}

// Gives the box as a low and a high corner for the tree. A box stored as 30, 5, 10, 25 gives lo
// (10, 5) and hi (30, 25).
void QueryBoxBounds(const CInstance* in, float lo[2], float hi[2]) {
  const float* b = in->m_bbox;
  lo[0] = std::fmin(b[0], b[2]);
  lo[1] = std::fmin(b[1], b[3]);
  hi[0] = std::fmax(b[0], b[2]);
  hi[1] = std::fmax(b[1], b[3]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Targets

int32_t Command_PrepareTarget(int32_t target) {
  // Instance ids and special targets leave this null, so the tests below can rely on it meaning a
  // real object.
  CObjectType* object = (target >= 0 && target < OBJECT_INDEX_LIMIT) ? Object_Get(target) : nullptr;
  // An instance id has one candidate at most, so a scan costs less than a search. Managed objects
  // are scanned while a rollback game is active.
  if ((object && (object->m_flags & OBJECT_MANAGED) && Rollback_IsGameActive()) || target >= OBJECT_INDEX_LIMIT) {
    return COLLISION_PREPARE_LINEAR;
  }
  const uint32_t exclude = Collision_ExclusionMask();
  if (target == TARGET_ALL) {
    // After the first call for TARGET_ALL this flag answers at once, and it also spares later
    // object targets their own insertion.
    if (Collision_AllObjectsTracked) return COLLISION_PREPARE_TREE;
    Collision_AllObjectsTracked = true;
    Object_ForEach(
        [](CObjectType* o, void* user) {
          // Objects with collision events or an earlier query are passed over, so their instances
          // are not entered a second time here.
          if (o->m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_QUERIED)) return;
          o->m_flags |= OBJECT_QUERIED;
          const uint32_t mask = *static_cast<const uint32_t*>(user);
          // Walks each object's own list, since the enclosing loop already goes through the
          // objects one by one.
          for (const ObjectInstanceNode* n = o->m_ownInstances.head; n; n = n->next) QueryInsert(n->instance, mask);
        },
        const_cast<uint32_t*>(&exclude));
    return COLLISION_PREPARE_TREE;
  }
  // Also catches the negative targets other than TARGET_ALL, for which no object was looked up.
  if (!object || object->m_allInstances.count == 0) return COLLISION_PREPARE_NOTHING;
  const int32_t count = object->m_allInstances.count;
  // With fewer instances than the tree has levels, testing them all is cheaper than walking down.
  // With 2 instances and a root at level 3 the answer is linear. This returns before MarkQueried,
  // so such an object stays unmarked and is looked at again on the next query.
  if (count < Collision_GetTree(0)->m_root->level || count < Collision_GetTree(1)->m_root->level) {
    return COLLISION_PREPARE_LINEAR;
  }
  if ((object->m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_QUERIED)) || Collision_AllObjectsTracked) {
    return COLLISION_PREPARE_TREE;
  }
  // Marked so that the next query skips the insertion loop. Both steps belong together: marking
  // without inserting would make tree searches miss these instances.
  object->MarkQueried();
  for (const ObjectInstanceNode* n = object->m_allInstances.head; n; n = n->next) QueryInsert(n->instance, exclude);
  return COLLISION_PREPARE_TREE;
}

// ---------------------------------------------------------------------------
// Shapes

CInstance* Command_CollisionPoint(CInstance* caller, float x, float y, int32_t target, bool precise, bool notme,
                                  CollisionResults* list) {
  // Scans without preparing the target, so a point query does not mark the object as queried. Tree
  // -1 accepts instances of either tree.
  return QueryLinear(target, caller, notme, -1, list, [&](CInstance* in) { return in->CollisionPoint(x, y, precise); });
}

// Works as the point query does: a scan over both trees' instances, with the whole decision left
// to the instance's own ellipse test.
CInstance* Command_CollisionEllipse(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notme, CollisionResults* list) {
  return QueryLinear(target, caller, notme, -1, list,
                     [&](CInstance* in) { return in->CollisionEllipse(x1, y1, x2, y2, precise); });
}

// Both branches end in the same CInstance::CollisionRectangle test and filter on the same tree, so
// they agree on what counts as a hit. They may visit instances in a different order, which can
// change which one is returned as the first.
CInstance* Command_CollisionRectangle(CInstance* caller, float x1, float y1, float x2, float y2, int32_t tree,
                                      int32_t target, bool precise, bool notme, CollisionResults* list) {
  const int32_t how = Command_PrepareTarget(target);
  if (how == COLLISION_PREPARE_NOTHING) return nullptr;
  if (how == COLLISION_PREPARE_LINEAR) {
    return QueryLinear(target, caller, notme, tree, list,
                       [&](CInstance* in) { return in->CollisionRectangle(x1, y1, x2, y2, precise); });
  }
  TreeWalk walk{caller,
                notme,
                [](CInstance* in, const TreeWalk& w) {
                  return in->CollisionRectangle(w.a[0], w.a[1], w.a[2], w.a[3], w.precise);
                },
                {x1, y1, x2, y2},
                precise};
  // The corners may come in any order, and only the search bounds are sorted. Corners (30, 40) and
  // (10, 20) search from (10, 20) to (30, 40), while the shape test gets them as given.
  const float lo[2] = {std::fmin(x1, x2), std::fmin(y1, y2)};
  const float hi[2] = {std::fmax(x1, x2), std::fmax(y1, y2)};
  return QueryTree(tree, target, list, walk, lo, hi);
}

// Differs from the rectangle query in its tree branch, which follows the segment itself through
// the nodes. A long diagonal would otherwise bring in the candidates of its whole bounding box.
CInstance* Command_CollisionLine(CInstance* caller, float x1, float y1, float x2, float y2, int32_t tree,
                                 int32_t target, bool precise, bool notme, CollisionResults* list) {
  const int32_t how = Command_PrepareTarget(target);
  if (how == COLLISION_PREPARE_NOTHING) return nullptr;
  if (how == COLLISION_PREPARE_LINEAR) {
    return QueryLinear(target, caller, notme, tree, list,
                       [&](CInstance* in) { return in->CollisionLine(x1, y1, x2, y2, precise); });
  }
  // Makes the x step zero or positive. Both ends are swapped together, so the line stays the same:
  // (30, 5) to (10, 25) becomes (10, 25) to (30, 5), with steps 20 and -20.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  TreeWalk walk{
      caller,
      notme,
      [](CInstance* in, const TreeWalk& w) { return in->CollisionLine(w.a[0], w.a[1], w.a[2], w.a[3], w.precise); },
      {x1, y1, x2, y2},
      precise};
  Collision_FlushMoved();
  QueryScope scope(target, list);
  RTree* search = Collision_GetTree(tree);
  // Stored as a start and a step, not as two end points.
  const RTreeSegment segment{x1, y1, x2 - x1, y2 - y1};
  QuerySearchGuard guard(search);
  // Set by hand because the search is entered directly at the root node. The guard built just
  // before puts the old value back.
  search->m_searching = true;
  int32_t met = 0;
  search->SearchSegment(search->m_root, segment, &met, &QueryTreeVisit, &walk);
  return list ? nullptr : g_query.first;
}

// Passes no caller, so an instance asking about its own position can find itself. The point test
// is asked to be precise.
CInstance* Command_InstancePosition(float x, float y, int32_t tree, int32_t target, CollisionResults* list) {
  return QueryLinear(target, nullptr, false, tree, list, [&](CInstance* in) { return in->CollisionPoint(x, y, true); });
}

bool Command_PositionOccupied(float x, float y, int32_t tree, int32_t target) {
  return Command_InstancePosition(x, y, tree, target, nullptr) != nullptr;
}

// ---------------------------------------------------------------------------
// Place tests

CInstance* Command_InstancePlace(CInstance* caller, float x, float y, int32_t target, CollisionResults* list) {
  if (!QueryCallerIsInstance(caller)) return nullptr;
  const int32_t how = Command_PrepareTarget(target);
  if (how == COLLISION_PREPARE_NOTHING) return nullptr;
  const int32_t tree = Collision_TreeIndex(caller);
  if (how == COLLISION_PREPARE_LINEAR) {
    PlaceBack back(caller);
    caller->SetPosition(x, y);
    // Refresh is true here, so Collision_Instance recomputes the caller's box if the move left it
    // dirty.
    return QueryLinear(target, caller, true, tree, list,
                       [&](CInstance* in) { return Collision_Instance(in, caller, true); });
  }
  Collision_FlushMoved();
  // Brings the box up to date at the old position first, since KeepBox copies whatever is there.
  caller->RefreshBoundingBox(true);
  PlaceBack back(caller);
  back.KeepBox();
  caller->SetPosition(x, y);
  // Computed without a tree update, so the tree keeps the caller at its real place while the probe
  // box is used. If no box can be made, nothing is met.
  if (!Compute_BoundingBox(caller, false)) return nullptr;
  TreeWalk walk{
      caller, true, [](CInstance* in, const TreeWalk& w) { return Collision_Instance(in, w.caller, false); }, {}, true};
  float lo[2], hi[2];
  QueryBoxBounds(caller, lo, hi);
  QueryScope scope(target, list);
  RTree* search = Collision_GetTree(tree);
  // Destructors run in reverse order: the searching flag is put back first, then the record is
  // released, and only then is the caller moved back.
  QuerySearchGuard guard(search);
  search->Search(lo, hi, &QueryTreeVisit, &walk);
  return list ? nullptr : g_query.first;
}

bool Command_PlaceMeeting(CInstance* caller, int32_t target, float x, float y) {
  return Command_InstancePlace(caller, x, y, target, nullptr) != nullptr;
}

namespace {

// The tree form of place_empty and place_free: the caller's box is entered
// at the probe position and its tree searched.
bool PlaceTreeFree(CInstance* caller, float x, float y, int32_t target, bool solidOnly) {
  Collision_FlushMoved();
  PlaceBack back(caller);
  caller->SetPosition(x, y);
  // A caller for which no box can be computed meets nothing, so the place counts as free.
  if (!Compute_BoundingBox(caller, true)) return true;
  // Carries its own target and answer because this search needs a different filter: it can ask for
  // solid instances instead of a target.
  struct Free {
    CInstance* caller;
    int32_t target;
    bool solidOnly;
    bool free;
  } context{caller, target, solidOnly, true};
  float lo[2], hi[2];
  QueryBoxBounds(caller, lo, hi);
  QueryScope scope(target, nullptr);
  RTree* search = Collision_GetTree(Collision_TreeIndex(caller));
  QuerySearchGuard guard(search);
  search->Search(
      lo, hi,
      [](CInstance* in, void* p) {
        auto* c = static_cast<Free*>(p);
        // The caller's own box was entered at the probe position, so the search can return the
        // caller itself; the id test drops it.
        if (!QueryIsInstance(in) || (in->m_instanceFlags & kQueryNotLive) || in->m_id == c->caller->m_id) {
          return true;
        }
        // When only solid instances count, the target is not looked at.
        if (c->solidOnly ? !(in->m_instanceFlags & INSTANCE_SOLID) : !QueryMatches(in, c->target)) return true;
        if (!Collision_Instance(in, c->caller, false)) return true;
        // One meeting settles the answer, so the search stops here.
        c->free = false;
        return false;
      },
      &context);
  g_query.free = context.free;
  return context.free;
}

// The linear form: the instances of the target (the room's for all) in the
// caller's tree; solid ones only when asked.
bool PlaceLinearFree(CInstance* caller, float x, float y, int32_t target, bool solidOnly) {
  PlaceBack back(caller);
  caller->SetPosition(x, y);
  const int32_t tree = Collision_TreeIndex(caller);
  CInstance* met = QueryLinear(target, caller, true, tree, nullptr, [&](CInstance* in) {
    // Tested before the shapes, so instances that are not solid cost no collision test.
    if (solidOnly && !(in->m_instanceFlags & INSTANCE_SOLID)) return false;
    return Collision_Instance(in, caller, true);
  });
  return met == nullptr;
}

}  // namespace

bool Command_PlaceEmpty(CInstance* caller, float x, float y, int32_t target) {
  if (!QueryCallerIsInstance(caller)) return true;
  // The nothing and linear answers share the scan. For an object without instances the candidate
  // list is empty, so the place is reported as empty.
  if (Command_PrepareTarget(target) == COLLISION_PREPARE_TREE) return PlaceTreeFree(caller, x, y, target, false);
  return PlaceLinearFree(caller, x, y, target, false);
}

bool Command_PlaceFree(CInstance* caller, float x, float y) {
  if (!QueryCallerIsInstance(caller)) return true;
  // During a rollback game the room is scanned instead of searching the tree; both forms look for
  // solid instances only.
  if (Rollback_IsGameActive()) return PlaceLinearFree(caller, x, y, TARGET_ALL, true);
  return PlaceTreeFree(caller, x, y, TARGET_ALL, true);
}

// ---------------------------------------------------------------------------
// Targets given as values

bool Command_InstancePlaceHandle(CInstance* caller, float x, float y, const RValue* target, RValue* result) {
  // Resolves one value and fills the result on a hit. It is used for a single target and for each
  // array element, with inArray telling which.
  auto one = [&](const RValue* v, bool inArray) -> bool {
    // Tilemap references are handled before the others, since their index is not an instance or
    // object number.
    if (RValue_Kind(v) == VALUE_REF && RValue_RefType(v) == REFTYPE_TILEMAP) {
      if (!QueryCallerIsInstance(caller)) return false;
      if (!Tilemap_InstancePlace(caller, x, y, RValue_RefIndex(v), nullptr, true)) return false;
      RValue_Free(result);
      RValue_InitRef(result, REFTYPE_TILEMAP, RValue_RefIndex(v));
      return true;
    }
    // The handle type is checked only for a target given directly; an array element of another
    // type goes on with its index as the number.
    if (!inArray && RValue_Kind(v) == VALUE_REF) {
      const uint32_t type = RValue_RefType(v);
      if (type != REFTYPE_OBJECT && type != REFTYPE_INSTANCE) {
        Error_Raise("Collision test being called with handle that isn't a tilemap, instance or object %d\n",
                    int32_t(type));
      }
    }
    // An array inside the array is not searched: it becomes TARGET_NOONE, which finds nothing.
    const int32_t number = RValue_Kind(v) == VALUE_ARRAY
                               ? TARGET_NOONE
                               : (RValue_Kind(v) == VALUE_REF ? RValue_RefIndex(v) : RValue_GetInt32(v));
    CInstance* met = Command_InstancePlace(caller, x, y, number, nullptr);
    if (!met) return false;
    RValue_Free(result);
    RValue_InitRef(result, REFTYPE_INSTANCE, met->m_id);
    return true;
  };
  // Written before the tests, so a call that meets nothing leaves -4 behind. A hit frees this
  // value and replaces it.
  RValue_SetReal(result, TARGET_NOONE);
  if (RValue_Kind(target) == VALUE_ARRAY) {
    const CountedArray* a = target->arr;
    // Elements are tried in array order and the first that meets something wins, even if a later
    // one is nearer. A null array counts as empty.
    for (int32_t i = 0; a && i < a->length; ++i) {
      if (one(&a->items[i], true)) return true;
    }
    return false;
  }
  return one(target, false);
}

// ---------------------------------------------------------------------------
// Output lists

bool CollisionList_Write(const CollisionResults& results, int32_t listIndex, bool ordered, float x, float y) {
  CDS_List* list = DsList_Get(listIndex);
  if (!list) return false;
  struct Entry {
    CollisionHit hit;
    double distance;
  };
  // Distances are worked out once per hit, before sorting, so the comparison does not call the
  // tilemap hook again.
  std::vector<Entry> entries;
  entries.reserve(results.hits.size());
  for (const CollisionHit& h : results.hits) {
    double d = 0.0;
    if (ordered) {
      float px = x, py = y;
      if (h.instance) {
        px = h.instance->m_x;
        py = h.instance->m_y;
      } else if (!Tilemap_Hooks.elementPosition || !Tilemap_Hooks.elementPosition(h.tilemap, &px, &py)) {
        // A tilemap whose position cannot be found is put at the reference point, so its distance
        // is 0 and it sorts to the front.
        px = x;
        py = y;
      }
      const double dx = double(px) - x, dy = double(py) - y;
      // The squared distance gives the same order without a square root: an offset of 3 and 4
      // gives 25.
      d = dx * dx + dy * dy;
    }
    entries.push_back(Entry{h, d});
  }
  if (ordered) {
    // Stable, so hits at equal distance stay in the order they were found.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
  }
  for (const Entry& e : entries) {
    RValue v;
    v.flags = 0;
    if (e.hit.instance)
      RValue_InitRef(&v, REFTYPE_INSTANCE, e.hit.instance->m_id);
    else
      RValue_InitRef(&v, REFTYPE_TILEMAP, e.hit.tilemap);
    list->Add(&v);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Region activation

void Instance_ActivateInRegion(CInstance* in) {
  if (!(in->m_instanceFlags & INSTANCE_DEACTIVATED)) return;
  // An instance already destroyed or waiting for it must not be brought back.
  if (in->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_DEFERRED)) return;
  const ActivationRegion& r = Instance_ActivationRegion;
  CollisionSpriteData shape{};
  // Either the sprite or the mask will do. Only whether one has data matters here, because the box
  // is taken from the instance.
  const bool hasShape = Collision_Hooks.spriteData &&
                        ((in->m_spriteIndex >= 0 && Collision_Hooks.spriteData(in->m_spriteIndex, &shape)) ||
                         (in->m_maskIndex >= 0 && Collision_Hooks.spriteData(in->m_maskIndex, &shape)));
  bool outside;
  if (hasShape) {
    in->RefreshBoundingBox(true);
    const float* b = in->m_bbox;
    // The comparisons are strict, so touching counts as inside: with a right edge of 100, a box
    // starting at 100 is still in the region.
    outside = b[1] > r.bottom || r.top > b[3] || b[0] > r.right || r.left > b[2];
  } else {
    // Without a shape the instance is treated as a single point at its position.
    outside = in->m_y > r.bottom || in->m_y < r.top || in->m_x > r.right || in->m_x < r.left;
  }
  // With inside set, instances not outside are activated; with it clear, those fully outside are.
  if (r.inside != outside) in->Activate();
}

// ---------------------------------------------------------------------------
// Geometry

bool Geometry_PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3) {
  // Finds u and w from dot products of the two edges and the offset of P. For (0,0), (10,0),
  // (0,10) and P (2,3), det is 10000, u is 0.2 and w is 0.3, so P is inside. P (5,5) gives a sum
  // of 1 and is outside: the edge opposite the first corner does not count, the other two do.
  const double ex = x2 - x1, ey = y2 - y1, fx = x3 - x1, fy = y3 - y1, gx = px - x1, gy = py - y1;
  const double ee = ex * ex + ey * ey, ef = ex * fx + ey * fy, ff = fx * fx + fy * fy;
  const double eg = ex * gx + ey * gy, fg = fx * gx + fy * gy;
  const double det = ee * ff - ef * ef;
  // Corners on one line give a zero determinant. Such a triangle has no area and contains nothing,
  // and the division below is avoided.
  if (det == 0.0 || !std::isfinite(det)) return false;
  const double u = (ff * eg - ef * fg) / det;
  const double w = (ee * fg - ef * eg) / det;
  return u >= 0.0 && w >= 0.0 && u + w < 1.0;
}

void CollisionQuery_InstallHooks() { Object_Hooks.activateInRegion = &Instance_ActivateInRegion; }
