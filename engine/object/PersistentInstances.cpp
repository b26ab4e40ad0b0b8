// The held persistent-instance list over the counted arrays.
// Invariant: slots at or past the used count are null in both arrays.
#include "engine/object/PersistentInstances.h"

#include <cstring>

#include "engine/object/CArray.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectType.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Instance.h"

namespace {

constexpr int32_t kMinimumSlots = 10;
constexpr int32_t kGrowth = 5;

cArray<CInstance*> g_instances;
cOwningArrayFree<char> g_layerNames;
int32_t g_used = 0;

void EnsureSlots() {
  if (g_instances.Length() < kMinimumSlots) {
    g_instances.SetLength(kMinimumSlots);
    g_layerNames.SetLength(kMinimumSlots);
  }
}

}  // namespace

void PersistentInstances_Reset() {
  g_instances.Destroy();
  g_layerNames.Destroy();
  g_instances.SetLength(kMinimumSlots);
  g_layerNames.SetLength(kMinimumSlots);
  g_used = 0;
}

void PersistentInstances_Add(CInstance* instance, const char* layerName) {
  EnsureSlots();
  if (g_used >= g_instances.Length()) {
    g_instances.SetLength(g_used + kGrowth);
    g_layerNames.SetLength(g_used + kGrowth);
  }
  g_instances[g_used] = instance;
  g_layerNames[g_used] = layerName ? strdup(layerName) : nullptr;
  ++g_used;
}

int32_t PersistentInstances_Count() { return g_used; }
int32_t PersistentInstances_Capacity() { return g_instances.Length(); }

CInstance* PersistentInstances_Get(int32_t i) { return (i >= 0 && i < g_used) ? g_instances[i] : nullptr; }

const char* PersistentInstances_LayerName(int32_t i) { return (i >= 0 && i < g_used) ? g_layerNames[i] : nullptr; }

void PersistentInstances_Clear() {
  for (int32_t i = 0; i < g_used; ++i) {
    g_instances.ClearElement(i);
    g_layerNames.ClearElement(i);
  }
  g_used = 0;
}

void PersistentInstances_Free() {
  const bool collected = GC_IsEnabled();
  for (int32_t i = 0; i < g_used; ++i) {
    CInstance* instance = g_instances[i];
    if (instance == nullptr) continue;
    if (collected && GlobalObjectContainer) {
      // The collector's container still refers to it: the collector frees it, not us.
      if (instance->m_object) Object_RemoveInstance(instance->m_object, instance);
      // The object table goes before the final collection: the sweep must not reach it.
      instance->m_object = nullptr;
      Instance_RemoveFromRunLists(instance);
      ObjectContainer_Remove(instance);
    } else {
      instance->ReleaseObject(false);
    }
  }
  PersistentInstances_Clear();
  g_instances.Destroy();
  g_layerNames.Destroy();
}
