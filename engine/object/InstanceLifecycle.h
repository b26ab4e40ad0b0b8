// How instances are created, change object, are deactivated and
// re-activated, and are destroyed; counting and finding them; and the
// pending instance lists applied between update groups.
// Invariants: nothing here restructures a list that a pass may be walking:
// creation appends, destruction only flags (the room unlinks in the draw
// phase), object and activation changes are queued and applied by
// UpdateActiveLists; Destroy runs at most once per instance (0x80) and
// CleanUp whenever an instance is destroyed.
#pragma once

#include <cstdint>

#include "engine/script/CompiledScript.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"

class RoomLayer;

// ---- what a pointer names ------------------------------------------------------

// A handle may name a struct or another script object: true for an instance
// only (false for null).
inline bool Instance_IsInstance(const CInstance* p) {
  const ZqrObjectBase* o = Script_Object(const_cast<CInstance*>(p));
  return o != nullptr && o->m_kind == OBJECT_KIND_INSTANCE;
}
// Neither being destroyed nor deactivated.
inline bool Instance_IsLive(const CInstance* instance) {
  return (instance->m_instanceFlags & INSTANCE_FLAGS_NOT_LIVE) == 0;
}

// ---- creation ------------------------------------------------------------------

// Null on failure (no room, no such object, no such layer).
CInstance* Instance_CreateDepth(int32_t objectIndex, float x, float y, float depth, ZqrObjectBase* sequence,
                                ZqrObjectBase* values);
CInstance* Instance_CreateOnLayerId(int32_t objectIndex, float x, float y, int32_t layerId, ZqrObjectBase* sequence,
                                    ZqrObjectBase* values);
CInstance* Instance_CreateOnLayerName(int32_t objectIndex, float x, float y, const char* layerName,
                                      ZqrObjectBase* sequence, ZqrObjectBase* values);
// Copies a struct's variables onto a new instance, rebinding its methods.
void Instance_ApplyStruct(CInstance* instance, ZqrObjectBase* values);

// ---- change, destruction, activation ----------------------------------------------

void Instance_ChangeObject(CInstance* instance, int32_t objectIndex, bool performEvents);
// Every instance of the active list whose shape contains the point changes
// object / is destroyed, in list order.
void Instance_ChangeAtPosition(float x, float y, int32_t objectIndex, bool performEvents);
void Instance_DestroyAtPosition(float x, float y);
void Instance_Destroy(CInstance* self, CInstance* other, int32_t target, bool runDestroyEvent, bool forced);
void Instance_RunDestroy(CInstance* instance);
void Instance_Deactivate(CInstance* instance);
void Instance_SetDeactivated(CInstance* instance, bool deactivated);
void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target);
// Leaves the remembered old object's lists and joins the current object's.
void Instance_Relink(CInstance* instance);

// ---- counting and finding -----------------------------------------------------------

int32_t Instance_Number(int32_t target);
CInstance* Instance_Nearest(float x, float y, int32_t target);
CInstance* Instance_Furthest(float x, float y, int32_t target);

// Fast paths of compiled code.
void instance_destroy_direct(CInstance* self, CInstance* other, int32_t argc, RValue* args);
bool instance_exists_direct(CInstance* self, CInstance* other, int32_t target);

// ---- cached lists and counts --------------------------------------------------------------

struct InstanceArray {
  CInstance** items;
  int32_t count;
};
// The live active instances (and, while re-activations are pending, the
// live ones still in the deactivated list).
InstanceArray ActiveInstances_List();
// While activations are pending: the deactivated instances of both lists;
// visit (when given) runs for each as it is added.
InstanceArray DeactivatedInstances_List(void (*visit)(CInstance* instance));
// Every change of the set of active or deactivated instances.
void InstanceLists_MarkChanged();
// Instances marked destroyed and managed destroys pending, for the room.
extern int32_t Instance_DestroyedCount;
extern int32_t Instance_PendingManagedDestroys;
// The region of instance_activate_region.
struct ActivationRegion {
  float left, top, right, bottom;
  bool inside;
};
extern ActivationRegion Instance_ActivationRegion;

// ---- pending lists ----------------------------------------------------------------------

// Removes every occurrence, keeping the order; true when one was there.
bool PendingList_Remove(InstancePtrList* list, CInstance* instance);
// Takes an instance out of the activation, depth and object-change lists.
void Instance_RemoveFromRunLists(CInstance* instance);
// Particle systems whose depth changed.
void ParticleDepthList_Add(int32_t system);
int32_t ParticleDepthList_Count();
// Applies the activation, object-change, depth and particle-depth lists,
// empties them, then the audio sub-tick.
void UpdateActiveLists();
