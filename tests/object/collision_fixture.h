// The object world plus a fake sprite table for collision tests: sprites
// by index with their collision data, and small mask bitmaps for the
// precise stage.
// Invariant: every test leaves the collision hooks, the sprite hook, the
// integer mode and the trees as it found them (trees freed, lists empty).
#pragma once

#include <map>
#include <vector>

#include "engine/object/Collision.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/authoring/ScriptAuthoring.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/CountedArray.h"
#include "tests/object/object_fixture.h"
#include "tests/support/builtin_call.h"

struct FakeSprite {
  CollisionSpriteData data;
  // Rows of the mask over the bounding rectangle, '#' set; empty: solid.
  std::vector<std::string> mask;
};

inline std::map<int32_t, FakeSprite> g_sprites;

// A w x h sprite with origin (ox, oy) and its whole area as the rectangle.
inline FakeSprite Sprite(float w, float h, int32_t kind = COLLISION_RECTANGLE, int32_t frames = 1, int32_t ox = 0,
                         int32_t oy = 0) {
  FakeSprite s{};
  s.data.kind = kind;
  s.data.left = 0;
  s.data.top = 0;
  s.data.right = w - 1;
  s.data.bottom = h - 1;
  s.data.xOrigin = ox;
  s.data.yOrigin = oy;
  s.data.frameCount = frames;
  return s;
}

class CollisionWorldTest : public ObjectWorldTest {
 protected:
  void SetUp() override {
    ObjectWorldTest::SetUp();
    savedSpriteInfo_ = Instance_Hooks.spriteInfo;
    savedCollisionHooks_ = Collision_Hooks;
    savedMode_ = GameOptions_Settings.collisionCompatibility;
    g_sprites.clear();
    Collision_Hooks.spriteData = [](int32_t sprite, CollisionSpriteData* out) {
      auto it = g_sprites.find(sprite);
      if (it == g_sprites.end()) return false;
      *out = it->second.data;
      return true;
    };
    Collision_Hooks.maskPoint = [](CInstance* in, int32_t sprite, float, float x, float y, bool) {
      const FakeSprite& s = g_sprites.at(sprite);
      const int col = int(std::floor((x - in->m_x) / in->m_imageXScale + float(s.data.xOrigin)));
      const int row = int(std::floor((y - in->m_y) / in->m_imageYScale + float(s.data.yOrigin)));
      if (row < 0 || row >= int(s.mask.size()) || col < 0 || col >= int(s.mask[size_t(row)].size())) return false;
      return s.mask[size_t(row)][size_t(col)] == '#';
    };
    Instance_Hooks.spriteInfo = [](int32_t sprite, InstanceSpriteInfo* out) {
      auto it = g_sprites.find(sprite);
      if (it == g_sprites.end()) return false;
      *out = InstanceSpriteInfo{};
      out->width = int32_t(it->second.data.right - it->second.data.left + 1);
      out->height = int32_t(it->second.data.bottom - it->second.data.top + 1);
      out->frameCount = it->second.data.frameCount;
      out->collisionKind = it->second.data.kind;
      return true;
    };
    Collision_ResetTrees();
  }

  void TearDown() override {
    ObjectWorldTest::TearDown();
    Collision_ResetTrees();
    Collision_FreeTrees();
    Collision_AllObjectsTracked = false;
    Instance_Hooks.spriteInfo = savedSpriteInfo_;
    Collision_Hooks = savedCollisionHooks_;
    GameOptions_Settings.collisionCompatibility = savedMode_;
    g_sprites.clear();
  }

  void SetIntegerMode(bool on) { GameOptions_Settings.collisionCompatibility = on; }

  // An instance of no object with the sprite, boxed.
  CInstance* Loose(int32_t sprite, float x, float y) {
    auto* in = new CInstance(x, y, ++room_.nextId, -1, false);
    room_.Add(in);
    in->SetSpriteIndex(sprite);
    Compute_BoundingBox(in, false);
    return in;
  }

  bool (*savedSpriteInfo_)(int32_t, InstanceSpriteInfo*) = nullptr;
  CollisionHooks savedCollisionHooks_{};
  bool savedMode_ = false;
};

inline std::vector<float> BoxOf(const CInstance* in) {
  return {in->m_bbox[0], in->m_bbox[1], in->m_bbox[2], in->m_bbox[3]};
}

// A built-in called with self and other, as an event would call it.
inline CValue CallAs(CInstance* self, const char* name, std::initializer_list<CValue> args,
                     CInstance* other = nullptr) {
  return CallBuiltin(name, args, self, other);
}

inline double Real(const CValue& v) { return RValue_GetReal(&v.v); }

// A script array holding the values.
inline CValue ArrayOf(std::initializer_list<CValue> items) {
  CValue a;
  a.v.arr = Array_Create();
  a.v.kind = VALUE_ARRAY;
  Array_SetLength(a.v.arr, int32_t(items.size()));
  int32_t i = 0;
  for (const CValue& item : items) RValue_Assign(&a.v.arr->items[i++], &item.v);
  return a;
}
