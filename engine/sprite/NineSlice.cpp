// Nine-slice settings and their six script properties, and the proxy that
// keeps a sprite's settings alive for the collector.
// Invariants: a refused write leaves the settings unchanged; tile modes set
// from an array are always 0..4 (an indexed write stores what it is given);
// the accessors touch an object only after checking its kind.
#include "engine/sprite/NineSlice.h"

#include <climits>

#include "engine/platform/Console.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/VariableNames.h"

namespace {

ZqrObjectBase* g_nineSlicePrototype = nullptr;
// The id "left" had when the prototype filed its properties: a reload of the
// game data renames every variable, and the old prototype would then answer
// to none of the property names.
int32_t g_nineSliceLeftId = -1;

// An access without an index passes INT32_MIN.
constexpr int32_t kNoIndex = INT32_MIN;

CNineSliceData* SettingsOf(CInstance* self) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  if (object == nullptr || object->m_kind != OBJECT_KIND_NINESLICE) {
    Error_Raise("trying to access a nine-slice property of another object");
  }
  return static_cast<CNineSliceData*>(object);
}

int32_t IndexArg(const RValue* index) { return RValue_GetInt32(index); }

void ScalarIndexCheck(const RValue* index) {
  if (IndexArg(index) != kNoIndex) Error_Raise("trying to index a property which is not an array");
}

void ModeIndexCheck(int32_t i) {
  if (uint32_t(i) > 4) Error_Raise("trying to access index %d from an array with %d elements", i, 5);
}

template <int32_t CNineSliceData::*Field>
void GetSide(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CNineSliceData* n = SettingsOf(self);
  ScalarIndexCheck(&args[0]);
  RValue_InitReal(result, double(n->*Field));
}

template <int32_t CNineSliceData::*Field>
void SetSide(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CNineSliceData* n = SettingsOf(self);
  ScalarIndexCheck(&args[1]);
  n->*Field = RValue_GetInt32(&args[0]);
  n->changed = true;
}

void GetEnabled(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CNineSliceData* n = SettingsOf(self);
  ScalarIndexCheck(&args[0]);
  RValue_InitReal(result, n->enabled ? 1.0 : 0.0);
}

void SetEnabled(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CNineSliceData* n = SettingsOf(self);
  ScalarIndexCheck(&args[1]);
  n->enabled = RValue_GetBool(&args[0]);
}

void GetTileMode(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  CNineSliceData* n = SettingsOf(self);
  const int32_t i = IndexArg(&args[0]);
  if (i != kNoIndex) {
    ModeIndexCheck(i);
    RValue_InitReal(result, double(n->tileModes[i]));
    return;
  }
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  Array_SetLength(result->arr, 5);
  for (int32_t k = 0; k < 5; ++k) RValue_InitReal(&result->arr->items[k], double(n->tileModes[k]));
}

void SetTileMode(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  CNineSliceData* n = SettingsOf(self);
  const int32_t i = IndexArg(&args[1]);
  if (i != kNoIndex) {
    ModeIndexCheck(i);
    n->tileModes[i] = RValue_GetInt32(&args[0]);
    n->changed = true;
    return;
  }
  const RValue* v = &args[0];
  if (RValue_Kind(v) != VALUE_ARRAY || v->arr == nullptr) return;
  if (v->arr->length > 0 && v->arr->items == nullptr) Error_Raise("Invalid array passed to tilemode property");
  if (v->arr->length < 5) Error_Raise("Array passed to tilemode property is too small - should have %d elements", 5);
  for (int32_t k = 0; k < 5; ++k) {
    int32_t mode = RValue_GetInt32(&v->arr->items[k]);
    if (uint32_t(mode) > 4) {
      Platform_ConsolePrintf(PlatformConsole::Debug,
                             "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n",
                             mode);
      mode = 0;
    }
    n->tileModes[k] = mode;
    n->changed = true;
  }
}

const NativePropertyEntry kNineSliceProperties[] = {
    {"left", &GetSide<&CNineSliceData::left>, &SetSide<&CNineSliceData::left>},
    {"top", &GetSide<&CNineSliceData::top>, &SetSide<&CNineSliceData::top>},
    {"right", &GetSide<&CNineSliceData::right>, &SetSide<&CNineSliceData::right>},
    {"bottom", &GetSide<&CNineSliceData::bottom>, &SetSide<&CNineSliceData::bottom>},
    {"enabled", &GetEnabled, &SetEnabled},
    {"tilemode", &GetTileMode, &SetTileMode},
};

}  // namespace

CNineSliceData::CNineSliceData() : ZqrObjectBase(0, VALUE_UNSET) {
  GC_RegisterObject(this);
  m_kind = OBJECT_KIND_NINESLICE;
  // The shared prototype lives in the global container; after the globals
  // were released (game end) a new one is made.
  if (g_nineSlicePrototype != nullptr &&
      (GlobalObjectContainer == nullptr || !GlobalObjectContainer->Contains(g_nineSlicePrototype) ||
       Variable_FindId("left") != g_nineSliceLeftId)) {
    g_nineSlicePrototype = nullptr;
  }
  SetupNativeClass(&g_nineSlicePrototype, "NineSlice", "NineSlicePrototype", kNineSliceProperties, 6);
  g_nineSliceLeftId = Variable_FindId("left");
}

CNineSliceData::~CNineSliceData() = default;

void CNineSliceData::ReleaseObject(bool keepMap) {
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void CNineSliceData::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}

// ---- the sprite's proxy ----

Sprite_GCProxy::Sprite_GCProxy(CSprite* sprite) : ZqrObjectBase(0, VALUE_UNSET), m_sprite(sprite) {
  m_kind = OBJECT_KIND_SPRITE_PROXY;
  GC_RegisterObject(this);
  GlobalContainer_Add(this);
}

bool Sprite_GCProxy::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  if (m_sprite != nullptr && m_sprite->nineSlice != nullptr) GC_MarkPush(m_sprite->nineSlice, false);
  return true;
}

void Sprite_GCProxy::ReleaseObject(bool keepMap) {
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void Sprite_GCProxy::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}
