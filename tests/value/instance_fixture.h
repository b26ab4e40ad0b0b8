// A small fake world for instance tests: objects with sprites, masks and
// flags, straight-line paths, sprites (one of them skeletal) and counters of
// the collision and list services the instance calls.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/value/GC.h"
#include "engine/value/Instance.h"

// Hooks placed in Instance_Hooks answer the instance code from one FakeWorld reached through
// g_fake, so a test fills plain maps with objects, paths and sprites and afterwards reads counters
// and membership lists. Opaque engine pointers handed out by the hooks are really addresses of
// these fake structs, cast back on the way in. SetUp must set g_fake before an instance is made,
// because the hooks dereference it without a check. Instances from Make belong to the fixture and
// are deleted in TearDown while hooks and world are still in place.
struct FakeObject {
  int32_t sprite = -1;
  int32_t mask = -1;
  uint32_t flags = 0;
  bool collides = true;
  std::vector<CInstance*> instances;
};

struct FakePath {
  float x0, y0, x1, y1;  // a straight segment; length from the end points
  bool empty = false;
};

struct FakeSkeleton {
  int32_t frameCount = 10;
  float frame = 0.0f;
};

struct FakeWorld {
  // Instances keep the address of their map entry as their object. A std::map does not move its
  // elements on insertion, so a test may add objects while instances exist; erasing an entry in
  // use would leave a dangling pointer.
  std::map<int32_t, FakeObject> objects;
  std::map<int32_t, FakePath> paths;
  std::map<int32_t, InstanceSpriteInfo> sprites;
  // States created or copied by the hooks and not yet released; TearDown expects none left.
  std::vector<FakeSkeleton*> skeletons;
  int collisionLinkUpdates = 0;
  int collisionTreeRemovals = 0;
  int listRebuilds = 0;
  int boundingBoxes = 0;
  int64_t eventPass = 7;
  bool collisionForAll = false;
};

inline FakeWorld* g_fake = nullptr;

inline CObjectType* AsObject(FakeObject* o) { return reinterpret_cast<CObjectType*>(o); }
inline FakeObject* FromObject(const CObjectType* o) {
  return reinterpret_cast<FakeObject*>(const_cast<CObjectType*>(o));
}
inline const CPathAsset* AsPath(const FakePath* p) { return reinterpret_cast<const CPathAsset*>(p); }
inline const FakePath* FromPath(const CPathAsset* p) { return reinterpret_cast<const FakePath*>(p); }
inline FakeSkeleton* FromSkeleton(CSkeletonAnimState* s) { return reinterpret_cast<FakeSkeleton*>(s); }

// The lambdas capture nothing and reach the world through g_fake, so the hooks follow whichever
// world that pointer names at the time of the call.
inline void InstallFakeInstanceHooks() {
  InstanceHooks h{};
  // An index missing from the map gives null, which is how tests get an instance without an
  // object.
  h.objectFind = [](int32_t index) -> CObjectType* {
    auto it = g_fake->objects.find(index);
    return it == g_fake->objects.end() ? nullptr : AsObject(&it->second);
  };
  h.objectSprite = [](const CObjectType* o) { return FromObject(o)->sprite; };
  h.objectMask = [](const CObjectType* o) { return FromObject(o)->mask; };
  h.objectFlags = [](const CObjectType* o) { return FromObject(o)->flags; };
  h.objectCollides = [](const CObjectType* o) { return FromObject(o)->collides; };
  h.objectAddInstance = [](CObjectType* o, CInstance* i) { FromObject(o)->instances.push_back(i); };
  h.objectRemoveInstance = [](CObjectType* o, CInstance* i) {
    auto& v = FromObject(o)->instances;
    for (size_t k = 0; k < v.size(); ++k) {
      if (v[k] == i) {
        v.erase(v.begin() + long(k));
        return;
      }
    }
  };
  h.updateCollisionLink = [](CInstance*) { ++g_fake->collisionLinkUpdates; };
  h.removeFromCollisionTree = [](CInstance*) { ++g_fake->collisionTreeRemovals; };
  h.collisionForAllObjects = [] { return g_fake->collisionForAll; };
  // The box reaches 1 to each side and 2 up and down: an instance at (10, 20) gets 9, 18, 11, 22.
  // The dirty flag has to be cleared here, as the box is now current.
  h.computeBoundingBox = [](CInstance* i, bool) {
    ++g_fake->boundingBoxes;
    i->m_bbox[0] = i->m_x - 1;
    i->m_bbox[1] = i->m_y - 2;
    i->m_bbox[2] = i->m_x + 1;
    i->m_bbox[3] = i->m_y + 2;
    i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
  };
  h.eventPassCounter = [] { return g_fake->eventPass; };
  h.markListsForRebuild = [] { ++g_fake->listRebuilds; };
  h.pathGet = [](int32_t index) -> const CPathAsset* {
    auto it = g_fake->paths.find(index);
    return it == g_fake->paths.end() ? nullptr : AsPath(&it->second);
  };
  // The empty flag forces length 0 even when the end points differ; otherwise (0,0) to (100,0)
  // gives 100.
  h.pathLength = [](const CPathAsset* p) {
    const FakePath* f = FromPath(p);
    if (f->empty) return 0.0f;
    const float dx = f->x1 - f->x0, dy = f->y1 - f->y0;
    return std::sqrt(dx * dx + dy * dy);
  };
  // Plain interpolation without clamping t, so 0.5 on (0,0) to (100,0) is (50,0). The path's own
  // speed is a constant 100.
  h.pathPoint = [](const CPathAsset* p, float t, float* x, float* y, float* speed) {
    const FakePath* f = FromPath(p);
    *x = f->x0 + (f->x1 - f->x0) * t;
    *y = f->y0 + (f->y1 - f->y0) * t;
    *speed = 100.0f;
  };
  // For an unknown sprite the result is false and *out is left untouched.
  h.spriteInfo = [](int32_t index, InstanceSpriteInfo* out) {
    auto it = g_fake->sprites.find(index);
    if (it == g_fake->sprites.end()) return false;
    *out = it->second;
    return true;
  };
  h.skeletonCreate = [](CInstance*) -> CSkeletonAnimState* {
    auto* s = new FakeSkeleton();
    g_fake->skeletons.push_back(s);
    return reinterpret_cast<CSkeletonAnimState*>(s);
  };
  h.skeletonCopy = [](const CSkeletonAnimState* s) -> CSkeletonAnimState* {
    auto* c = new FakeSkeleton(*reinterpret_cast<const FakeSkeleton*>(s));
    g_fake->skeletons.push_back(c);
    return reinterpret_cast<CSkeletonAnimState*>(c);
  };
  // The record is dropped along with the state, so the leak check counts only states that nobody
  // released.
  h.skeletonRelease = [](CSkeletonAnimState* s) {
    auto& v = g_fake->skeletons;
    for (size_t k = 0; k < v.size(); ++k) {
      if (v[k] == FromSkeleton(s)) v.erase(v.begin() + long(k));
    }
    delete FromSkeleton(s);
  };
  h.skeletonFrameCount = [](CSkeletonAnimState* s, int32_t) { return FromSkeleton(s)->frameCount; };
  h.skeletonScaleFrame = [](CSkeletonAnimState* s, float factor) { FromSkeleton(s)->frame *= factor; };
  Instance_Hooks = h;
}

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GC_SetTorture(false);
    g_fake = &world_;
    InstallFakeInstanceHooks();
  }
  // The order matters: deleting an instance calls the object and skeleton hooks, so the hooks are
  // reset only after the deletions. The leak check waits until the collector has shut down, and
  // g_fake is cleared last.
  void TearDown() override {
    for (CInstance* i : owned_) delete i;
    owned_.clear();
    WithIteration_Clear();
    InstanceList_Free(&Instance_ActivationChanged);
    InstanceList_Free(&Instance_ObjectChanged);
    InstanceList_Free(&Instance_DepthChanged);
    Instance_Hooks = {};
    GC_Shutdown();
    EXPECT_TRUE(world_.skeletons.empty()) << "a skeleton state leaked";
    g_fake = nullptr;
  }

  // Object 0 does not exist unless the test adds it, so by default the instance has no object. The
  // caller must not delete the result directly; Destroy does that.
  CInstance* Make(float x, float y, int32_t id = 100001, int32_t object = 0, bool addToLists = true) {
    auto* i = new CInstance(x, y, id, object, addToLists);
    owned_.push_back(i);
    return i;
  }
  // The pointer leaves owned_ before the delete, or TearDown would delete it a second time.
  void Destroy(CInstance* i) {
    for (size_t k = 0; k < owned_.size(); ++k) {
      if (owned_[k] == i) owned_.erase(owned_.begin() + long(k));
    }
    delete i;
  }

  FakeWorld world_;
  std::vector<CInstance*> owned_;
};
