// Layer structure built-ins: creating and destroying layers, changing a
// layer's depth, moving elements between layers, putting instances on layers,
// testing and destroying a layer's instances and (de)activating them.
// Invariants: every change goes through the room's own layer and element
// operations, so the layer map, the element maps and the instances' layer ids
// stay in step; the depth list holds an instance at most once.
#include <cstdio>

#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Console.h"
#include "engine/room/LayerBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"

namespace {

using Args = RValue*;

// Instance flag bits that mirror the guiKind of the layer an instance stands on, kept up to date
// by F_LayerElementMove. An ordinary layer gives neither bit, LAYER_GUI_OVER_GUI gives both, and
// any other kind gives this one alone.
constexpr uint32_t kStructOnGuiLayer = 0x2000000;
constexpr uint32_t kStructOnGuiOverGui = 0x4000000;

// Used for failures that should not stop the script: the text goes to the console and no error is
// raised.
void StructureNotice(const char* text) { Platform_ConsoleWrite(PlatformConsole::Output, text); }

// The message goes through "%s", so a percent sign in it is not taken as a format. After false the
// caller must return at once, since args may hold fewer values than it reads.
bool CountIs(int32_t argc, int32_t n, const char* message) {
  if (argc == n) return true;
  Error_Raise("%s", message);
  return false;
}

// An instance that is destroyed, or whose destruction is deferred, counts as not found even while
// the id map still lists it.
CInstance* LiveInstance(int32_t id) {
  CInstance* instance = InstanceIdMap_Find(id);
  if (!instance || (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_DEFERRED))) return nullptr;
  return instance;
}

void F_LayerCreate(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_Free(result);
  // The result is a layer reference from the start, with -1 for failure, so the script gets the
  // same kind of value on every path.
  RValue_InitRef(result, REFTYPE_LAYER, -1);
  if (argc < 1) {
    Error_Raise("layer_create() - must have at least 1 argument");
    return;
  }
  const int32_t depth = ZqrGI32(args, 0);
  const char* name = argc > 1 ? ZqrGS(args, 1) : nullptr;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  RoomLayer* layer = Layer_Create(room, depth, name);
  // name is null both when the argument is absent and when ZqrGS yields no text, and either case
  // gets a generated name. Only a name the script gave decides the layer's guiKind.
  if (name) {
    layer->guiKind = Layer_GuiKindOfName(name);
  } else {
    // Exactly large enough: 7 characters of "_layer_", up to 8 hex digits and the terminator make
    // 16. Id 26 gives "_layer_1a".
    char made[16];
    std::snprintf(made, sizeof made, "%s_%x", "_layer", uint32_t(layer->id));
    // The name contains the id, so it can be made only after Layer_Create. made ends with this
    // block, hence the copy, and ownsName marks that copy as the layer's own.
    layer->name = Room_DuplicateText(made);
    layer->ownsName = true;
  }
  RValue_InitRef(result, REFTYPE_LAYER, layer->id);
}

void F_LayerDestroy(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_destroy")) return;
  CRoom* room = Layer_GetTargetRoom();
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  if (!layer) {
    StructureNotice("layer_destroy() - layer not found in current room\n");
    return;
  }
  Layer_Destroy(room, layer->id);
}

void F_LayerDepth(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!CountIs(argc, 2, "layer_depth() - wrong number of parameters")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  if (!layer) {
    StructureNotice("layer_depth() - can't find specified layer\n");
    return;
  }
  const int32_t depth = ZqrGI32(args, 1);
  // With the depth unchanged, neither the layer nor its instances are touched, and nothing is
  // added to the depth list again.
  if (depth == layer->depth) return;
  Layer_SetDepth(room, layer, depth, false);
  for (LayerElement* e = layer->first; e; e = e->next) {
    // Each instance carries its own depth, which has to follow the layer: moving the layer to 50
    // sets m_depth to 50.0. Other kinds, and instance elements with no instance bound, are passed
    // over.
    if (e->kind != ELEMENT_INSTANCE || !e->instance) continue;
    e->instance->m_depth = float(depth);
    DepthList_Add(e->instance);
  }
}

void F_LayerDestroyInstances(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!CountIs(argc, 1, "layer_destroy_instances() - takes one argument")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  if (!layer) {
    StructureNotice("layer_destroy_instances() - can't find specified layer\n");
    return;
  }
  LayerElement* e = layer->first;
  while (e) {
    if (e->kind != ELEMENT_INSTANCE) {
      e = e->next;
      continue;
    }
    // Read before the removal, because e cannot be used to find its neighbour afterwards.
    LayerElement* before = e->previous;
    // The element goes and its instance is destroyed as instance_destroy
    // destroys it; the layer stays even when emptied.
    Room_RemoveElement(room, e->id, false, true);
    // With the list A, B, C and B removed, the walk goes on from A's new next, which is C. If the
    // first element was removed, there is no neighbour before it and the walk takes the layer's
    // new first.
    e = before ? before->next : layer->first;
  }
}

void F_LayerAddInstance(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_add_instance")) return;
  CRoom* room = Layer_GetTargetRoom();
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  if (!layer) {
    Error_Raise("layer_add_instance() - could not find specified layer in current room");
    return;
  }
  const int32_t id = ZqrGI32(args, 1);
  // In the running room the id must name a live instance. In any other room it is taken unchecked,
  // because the element there is tied to its instance by id alone.
  if (room == Room_Current()) {
    CInstance* instance = LiveInstance(id);
    if (!instance) {
      Error_Raise("layer_add_instance() - could not find specified instance");
      return;
    }
    // Taken off the old layer first, so that the instance does not stand on two layers at once.
    Layer_RemoveInstance(room, instance);
    Layer_AddInstance(room, layer, instance);
    return;
  }
  // A room that is not running: its layers hold instance elements by id.
  auto it = room->instanceElementMap.find(id);
  if (it != room->instanceElementMap.end()) {
    LayerElement* old = it->second;
    // The owner is looked up again by id and then compared with the element's own pointer, so the
    // old element is removed only when the room still holds that very layer.
    RoomLayer* owner = old->layer ? Layer_FindById(room, old->layer->id) : nullptr;
    if (owner && owner == old->layer) {
      Room_RemoveElement(room, old->id, true, false);
    } else if (owner) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Layer system integrity compromised, instance %d not on layer %d\n",
                             id, owner->id);
    }
  }
  LayerElement* e = LayerElement_New(ELEMENT_INSTANCE);
  e->instanceId = id;
  // Both ids are filled in before the insertion, so the room does not receive a half-made element.
  e->id = LayerElement_NextId();
  Room_InsertElement(room, layer, e, false);
}

void F_LayerHasInstance(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_Free(result);
  RValue_InitBool(result, 0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_has_instance")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) {
    StructureNotice("layer_has_instance() - could not find specified layer in current room\n");
    return;
  }
  const int32_t target = ZqrGI32(args, 1);
  // Numbers from 100000 up are looked up as instance ids, smaller ones are compared with object
  // indexes. 100005 asks about that one instance; 12 asks whether any instance on the layer has
  // object 12 or an object descending from it.
  if (target >= 100000) {
    const CInstance* instance = LiveInstance(target);
    if (!instance) {
      StructureNotice("layer_has_instance() - could not find specified instance\n");
      return;
    }
    // m_layer counts only together with INSTANCE_ON_LAYER; a matching layer id without the flag
    // answers false.
    if ((instance->m_instanceFlags & INSTANCE_ON_LAYER) && instance->m_layer == layer->id) RValue_InitBool(result, 1);
    return;
  }
  for (const LayerElement* e = layer->first; e; e = e->next) {
    if (e->kind != ELEMENT_INSTANCE || !e->instance) continue;
    const CObjectType* object = Object_Get(e->instance->m_objectIndex);
    if (!object) continue;
    if (object->m_index == target || object->HasAncestor(target)) {
      RValue_InitBool(result, 1);
      return;
    }
  }
}

void F_LayerElementMove(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!CountIs(argc, 2, "layer_element_move() - takes two parameters")) return;
  CRoom* room = Layer_GetTargetRoom();
  if (!room) {
    StructureNotice("layer_element_move() - room is invalid\n");
    return;
  }
  LayerElement* e = ElementArg_Find(room, args, 0);
  if (!e) {
    StructureNotice("layer_element_move() - can't find specified element\n");
    return;
  }
  RoomLayer* target = LayerArg_Find(room, args, 1);
  if (!target) {
    StructureNotice("layer_element_move() - can't find target layer\n");
    return;
  }
  // An element already on the target keeps its place in the list.
  if (e->layer == target) return;
  // The element has one pair of list links, so it must leave the old list before it joins the new
  // one; linking it first would overwrite the neighbours that the unlinking needs.
  if (e->layer) Layer_UnlinkElement(e->layer, e);
  CInstance* instance = e->kind == ELEMENT_INSTANCE ? e->instance : nullptr;
  // The instance keeps its own record of its layer. It has to change along with the element, or
  // layer_has_instance, which reads m_layer, would still answer for the old layer.
  if (instance) {
    instance->m_layer = target->id;
    instance->m_instanceFlags |= INSTANCE_ON_LAYER;
    if (target->guiKind == LAYER_GUI_ORDINARY)
      instance->m_instanceFlags &= ~kStructOnGuiLayer;
    else
      instance->m_instanceFlags |= kStructOnGuiLayer;
    if (target->guiKind == LAYER_GUI_OVER_GUI)
      instance->m_instanceFlags |= kStructOnGuiOverGui;
    else
      instance->m_instanceFlags &= ~kStructOnGuiOverGui;
  }
  // The element stays in the maps: only its list place changes.
  Room_InsertElement(room, target, e, false);
  e->layer = target;
  // Comes last, when the element is linked into the target and both layer records already name it.
  if (instance) Layer_ReorderInstanceElement(room, instance);
}

void F_InstanceDeactivateLayer(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "instance_deactivate_layer")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) return;
  for (LayerElement* e = layer->first; e; e = e->next) {
    if (e->kind != ELEMENT_INSTANCE || !e->instance) continue;
    // The walk runs from the first element and ends at the first instance already deactivated:
    // with A and B active and C deactivated, A and B are handled and nothing past C is looked at.
    if (e->instance->m_instanceFlags & INSTANCE_DEACTIVATED) break;
    Instance_Deactivate(e->instance);
  }
}

void F_InstanceActivateLayer(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "instance_activate_layer")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) return;
  // Runs the opposite way, from the last element back, and ends at the first instance that is
  // still active. The pair thus expects deactivated instances to stand together at the tail of the
  // list.
  for (LayerElement* e = layer->last; e; e = e->previous) {
    if (e->kind != ELEMENT_INSTANCE || !e->instance) continue;
    if (!(e->instance->m_instanceFlags & INSTANCE_DEACTIVATED)) break;
    e->instance->Activate();
  }
}

}  // namespace

// Includes two instance_* functions, which are bound here because they work on a layer's element
// list. All are local to this file, so scripts reach them through these rows alone.
void LayerBuiltins_BindStructure() {
  struct Binding {
    const char* name;
    NativeFunction function;
  };
  static const Binding kBindings[] = {
      {"layer_create", &F_LayerCreate},
      {"layer_destroy", &F_LayerDestroy},
      {"layer_destroy_instances", &F_LayerDestroyInstances},
      {"layer_add_instance", &F_LayerAddInstance},
      {"layer_has_instance", &F_LayerHasInstance},
      {"layer_depth", &F_LayerDepth},
      {"layer_element_move", &F_LayerElementMove},
      {"instance_activate_layer", &F_InstanceActivateLayer},
      {"instance_deactivate_layer", &F_InstanceDeactivateLayer},
  };
  for (const Binding& b : kBindings) BuiltinFunction_Replace(b.name, b.function);
}
