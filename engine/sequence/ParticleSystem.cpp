// The particle-system table and the layer element that carries each system
// in the current room. Invariants: a system's element id names an element of
// the current room whose system index names the system back, or is -1 (the
// system is updated but not drawn until a layer, depth or room start places
// it); a slot is queued for a depth change at most once per event group.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "engine/object/InstanceLifecycle.h"
#include "engine/platform/Assert.h"
#include "engine/room/LayerBuiltins.h"
#include "engine/room/Room.h"
#include "engine/sequence/Particle.h"

namespace {

// A system's index is its slot here. Destroying a system leaves a null that the next creation may
// reuse, so an index kept past that point can name a different system.
std::vector<ParticleSystem*> g_particleSystems;
// Slots queued with the object area's depth list since their last apply.
std::unordered_set<int32_t> g_particleDepthQueued;
// Room end remembers the design layer a persistent system sat on, by slot.
std::vector<char*> g_particleLayerNames;

int32_t ParticleDepthOf(float depth) { return Particle_ClampToInt(double(depth)); }

// The element carries the system's index from the start; -1 stands in while the system has no slot
// yet, and ParticleSystem_Create fills it in.
LayerElement* ParticleNewElement(int32_t system) {
  LayerElement* e = LayerElement_New(ELEMENT_PARTICLE);
  e->particle.systemInstance = system;
  return e;
}

// Adds a new element for the system at depth on a dynamic layer of the
// current room; -1 (the element freed) without a room.
int32_t ParticleAddAtDepth(int32_t system, int32_t depth) {
  CRoom* room = Room_Current();
  LayerElement* e = ParticleNewElement(system);
  const int32_t id = room ? Layer_AddElementAtDepth(room, depth, e, true, true) : -1;
  if (id == -1) LayerElement_Delete(e);
  return id;
}

// Removes the system's element from the current room (an emptied dynamic
// layer goes with it) and forgets it.
void ParticleRemoveElement(ParticleSystem* s) {
  // Without a current room there is nothing to remove from, but the id is still forgotten below,
  // so it cannot be looked up in a later room.
  if (s->elementId != -1 && Room_Current()) Room_RemoveElement(Room_Current(), s->elementId, true, false);
  s->elementId = -1;
}

LayerElement* ParticleFindElement(const ParticleSystem* s, RoomLayer** layer) {
  *layer = nullptr;
  if (s->elementId == -1 || !Room_Current()) return nullptr;
  return Room_FindElement(Room_Current(), s->elementId, layer);
}

// Assigning a fresh object also replaces the emitter table, whose raw pointers would leak, so
// ParticleEmitter_FreeAll must have run first. The element id and the room-end flag are carried
// over, because a reset changes neither where the system sits nor how long it lives.
void ParticleSetDefaults(ParticleSystem* s) {
  const int32_t element = s->elementId;
  const bool destroyAtRoomEnd = s->destroyAtRoomEnd;
  *s = ParticleSystem();
  s->elementId = element;
  s->destroyAtRoomEnd = destroyAtRoomEnd;
}

// Names are kept by slot. One left behind would send the slot's next system to its predecessor's
// layer at room start.
void ParticleForgetLayerName(int32_t index) {
  if (index < 0 || size_t(index) >= g_particleLayerNames.size()) return;
  std::free(g_particleLayerNames[size_t(index)]);
  g_particleLayerNames[size_t(index)] = nullptr;
}

}  // namespace

ParticleHooks Particle_Hooks = {};

// Converting an out-of-range double to int32_t is undefined in C++, hence the checks first.
// Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2, while NaN gives 0.
int32_t Particle_ClampToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

ParticleSystem* ParticleSystem_Get(int32_t index) {
  if (index < 0 || size_t(index) >= g_particleSystems.size()) return nullptr;
  return g_particleSystems[size_t(index)];
}

bool ParticleSystem_Exists(int32_t index) { return ParticleSystem_Get(index) != nullptr; }

int32_t ParticleSystem_TableSize() { return int32_t(g_particleSystems.size()); }

// The pointer holds only until the table grows or is emptied, since either may release the
// vector's storage.
void* const* ParticleSystem_Table() { return reinterpret_cast<void* const*>(g_particleSystems.data()); }

// With slots live, empty, live it returns 2, sets lastUsed to 2 and slotCount to 3. With no live
// system lastUsed is -1. Either pointer may be null.
int32_t ParticleSystem_Stats(int32_t* lastUsed, int32_t* slotCount) {
  int32_t live = 0, last = -1;
  for (size_t i = 0; i < g_particleSystems.size(); ++i) {
    if (g_particleSystems[i] == nullptr) continue;
    ++live;
    last = int32_t(i);
  }
  if (lastUsed) *lastUsed = last;
  if (slotCount) *slotCount = int32_t(g_particleSystems.size());
  return live;
}

// The element is placed before the system exists, so a missing layer or a refused element returns
// -1 without using up a slot. A layerId of -1 asks for depth 0 in the current room.
int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent) {
  CRoom* current = Room_Current();
  LayerElement* e = ParticleNewElement(-1);
  int32_t id = -1;
  if (layerId == -1) {
    id = current ? Layer_AddElementAtDepth(current, 0, e, true, true) : -1;
  } else {
    CRoom* target = Layer_GetTargetRoom();
    RoomLayer* layer = target ? Layer_FindById(target, layerId) : nullptr;
    if (layer == nullptr) {
      LayerElement_Delete(e);
      return -1;
    }
    // Element ids are looked up in the current room only, so a layer of another room cannot hold
    // this element; it goes to depth 0 of the current room instead.
    if (target != current) {
      id = current ? Layer_AddElementAtDepth(current, 0, e, true, true) : -1;
    } else {
      id = Layer_AddElement(current, layer, e, true);
      if (id == -1) {
        LayerElement_Delete(e);
        return -1;
      }
    }
  }
  // Without a room to hold it the system starts detached; the next room
  // start places it.
  if (id == -1) {
    LayerElement_Delete(e);
    e = nullptr;
  }
  return ParticleSystem_Create(layerId, persistent, e);
}

// Takes the lowest empty slot. The element, when given, must already be in the room, because its
// id and its layer's depth are read here.
int32_t ParticleSystem_Create(int32_t layerId, bool persistent, LayerElement* element) {
  size_t slot = 0;
  while (slot < g_particleSystems.size() && g_particleSystems[slot] != nullptr) ++slot;
  if (slot == g_particleSystems.size()) g_particleSystems.push_back(nullptr);
  auto* s = new ParticleSystem();
  g_particleSystems[slot] = s;
  const int32_t index = int32_t(slot);
  // ParticleSystem_Reset carries the element id over, so it has to be set to none before that
  // call.
  s->elementId = -1;
  ParticleSystem_Reset(index, false);
  ParticleForgetLayerName(index);
  if (element) {
    element->particle.systemInstance = index;
    s->elementId = element->id;
  }
  s->destroyAtRoomEnd = !persistent;
  if (layerId != -1 && element && element->layer) s->depth = float(element->layer->depth);
  return index;
}

// Empties the system and restores its defaults under the same index. With relayer it also ends up
// at depth 0, keeping its element if that already sits on a layer of depth 0.
void ParticleSystem_Reset(int32_t index, bool relayer) {
  ParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  Particles_Clear(index);
  ParticleEmitter_FreeAll(index);
  ParticleSetDefaults(s);
  if (!relayer) return;
  RoomLayer* layer = nullptr;
  LayerElement* e = ParticleFindElement(s, &layer);
  if (e && layer && layer->depth == 0) return;
  ParticleRemoveElement(s);
  s->elementId = ParticleAddAtDepth(index, 0);
}

void ParticleSystem_Destroy(int32_t index) {
  ParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  // Frees the particles and emitters while the index still finds the system; the slot is set to
  // null only after everything that looks it up has run.
  ParticleSystem_Reset(index, false);
  ParticleRemoveElement(s);
  delete s;
  g_particleSystems[size_t(index)] = nullptr;
  ParticleForgetLayerName(index);
}

void ParticleSystem_DestroyAll() {
  for (size_t i = 0; i < g_particleSystems.size(); ++i) ParticleSystem_Destroy(int32_t(i));
  g_particleSystems.clear();
  g_particleSystems.shrink_to_fit();
  for (char* name : g_particleLayerNames) std::free(name);
  g_particleLayerNames.clear();
  g_particleDepthQueued.clear();
  // The effects keep the indexes of their two shared systems. Once the table is empty those slots
  // can go to other systems, so the indexes must be dropped here.
  Effect_ForgetSystems();
}

void ParticleSystem_SetPosition(int32_t index, float x, float y) {
  if (ParticleSystem* s = ParticleSystem_Get(index)) {
    s->x = x;
    s->y = y;
  }
}

void ParticleSystem_SetAngle(int32_t index, float degrees) {
  if (ParticleSystem* s = ParticleSystem_Get(index)) s->angle = degrees;
}

void ParticleSystem_SetColour(int32_t index, uint32_t colour, float alpha) {
  if (ParticleSystem* s = ParticleSystem_Get(index)) {
    s->colour = colour;
    s->alpha = alpha;
  }
}

void ParticleSystem_SetAutoUpdate(int32_t index, bool on) {
  if (ParticleSystem* s = ParticleSystem_Get(index)) s->autoUpdate = on;
}

void ParticleSystem_SetAutoDraw(int32_t index, bool on) {
  if (ParticleSystem* s = ParticleSystem_Get(index)) s->autoDraw = on;
}

void ParticleSystem_SetDrawOrder(int32_t index, bool oldToNew) {
  if (ParticleSystem* s = ParticleSystem_Get(index)) s->oldToNew = oldToNew;
}

void ParticleSystem_SetGlobalSpace(int32_t index, bool on) {
  if (ParticleSystem* s = ParticleSystem_Get(index)) s->globalSpace = on;
}

void ParticleSystem_SetDrawMatrix(int32_t index, const float matrix[16]) {
  if (ParticleSystem* s = ParticleSystem_Get(index)) std::memcpy(s->drawMatrix, matrix, sizeof s->drawMatrix);
}

// Only records the depth; the element moves later, in ParticleSystem_ApplyDepth. Setting 10 and
// then 20 before that queues the slot once and moves it once, to 20.
void ParticleSystem_SetDepth(int32_t index, float depth) {
  ParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  s->depth = depth;
  if (g_particleDepthQueued.insert(index).second) ParticleDepthList_Add(index);
}

void ParticleSystem_ApplyDepth(int32_t index) {
  // Comes before the lookup so that a slot whose system has since been destroyed can be queued
  // again by its next owner.
  g_particleDepthQueued.erase(index);
  ParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  ParticleRemoveElement(s);
  s->elementId = ParticleAddAtDepth(index, ParticleDepthOf(s->depth));
}

void ParticleSystem_SetLayer(int32_t index, int32_t layerId) {
  ParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  // The old element goes first in every case, so from here on the system is detached until one of
  // the steps below gives it a new element.
  ParticleRemoveElement(s);
  CRoom* current = Room_Current();
  CRoom* target = Layer_GetTargetRoom();
  // Another room is the target: the system stays detached until a later
  // layer or depth call (or the next room start) places it.
  if (target != current) return;
  RoomLayer* layer = current ? Layer_FindById(current, layerId) : nullptr;
  if (layer) {
    LayerElement* e = ParticleNewElement(index);
    const int32_t id = Layer_AddElement(current, layer, e, true);
    if (id == -1) {
      LayerElement_Delete(e);
    } else {
      s->elementId = id;
      // Keeps the stored depth in step with the layer, as later fallbacks and the next room start
      // place the system by it.
      s->depth = float(layer->depth);
    }
  }
  // Reached with no element when the layer was not found or refused it; the system then goes to a
  // dynamic layer at its last depth.
  if (s->elementId == -1) s->elementId = ParticleAddAtDepth(index, ParticleDepthOf(s->depth));
}

// Gives -1 both for a missing system and for one that is detached.
int32_t ParticleSystem_GetLayer(int32_t index) {
  ParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return -1;
  RoomLayer* layer = nullptr;
  ParticleFindElement(s, &layer);
  return layer ? layer->id : -1;
}

// Has to run while the ending room is still the current one, since elements are found and removed
// through Room_Current.
void ParticleSystem_RoomEnd() {
  for (size_t i = 0; i < g_particleSystems.size(); ++i) {
    ParticleSystem* s = g_particleSystems[i];
    if (!s) continue;
    RoomLayer* layer = nullptr;
    LayerElement* e = ParticleFindElement(s, &layer);
    if (s->destroyAtRoomEnd) {
      // An element of the room design outlives the system: a kept room
      // entered again makes a fresh system for it.
      if (e && layer && !layer->dynamic) {
        // Cuts the link on both sides. With the id at -1, ParticleSystem_Destroy has no element to
        // remove and the design's element stays in its layer.
        e->particle.systemInstance = -1;
        s->elementId = -1;
      }
      ParticleSystem_Destroy(int32_t(i));
      continue;
    }
    // Only a named design layer is remembered. A system on a dynamic layer is placed again by its
    // depth.
    if (e && layer && !layer->dynamic && layer->name) {
      // Slots skipped by the growth hold null, which ParticleSystem_RoomStart reads as no
      // remembered name.
      if (g_particleLayerNames.size() <= i) g_particleLayerNames.resize(i + 1, nullptr);
      std::free(g_particleLayerNames[i]);
      g_particleLayerNames[i] = strdup(layer->name);
    }
    // Leaves the surviving system with an element id of -1, the mark by which
    // ParticleSystem_RoomStart picks the systems to place.
    ParticleRemoveElement(s);
  }
}

void ParticleSystem_RoomStart() {
  CRoom* room = Room_Current();
  for (size_t i = 0; i < g_particleSystems.size(); ++i) {
    ParticleSystem* s = g_particleSystems[i];
    if (!s || s->elementId != -1 || !room) continue;
    const char* name = i < g_particleLayerNames.size() ? g_particleLayerNames[i] : nullptr;
    if (name) {
      RoomLayer* layer = Layer_FindByName(room, name);
      // The new room may have no layer of that name, so one is created at the system's depth and
      // the system keeps a layer called the same.
      if (!layer) layer = Layer_Create(room, ParticleDepthOf(s->depth), name);
      LayerElement* e = ParticleNewElement(int32_t(i));
      const int32_t id = Layer_AddElement(room, layer, e, true);
      if (id == -1) LayerElement_Delete(e);
      s->elementId = id;
    }
    // Covers systems with no remembered layer as well as those whose layer refused the element.
    if (s->elementId == -1) s->elementId = ParticleAddAtDepth(int32_t(i), ParticleDepthOf(s->depth));
  }
  // A name serves one room change only; the next room end records the layers afresh.
  for (char* name : g_particleLayerNames) std::free(name);
  g_particleLayerNames.clear();
}
