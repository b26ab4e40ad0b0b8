// The layer walks of the room renderer: the draw pass, the event pass with
// its one-instance fast path, the Pre Draw pass, and what runs around each
// layer (GUI hooks, effect hooks, shader, begin and end scripts).
// Invariants: every walk goes from the last layer (highest depth) to the
// first and over each layer's elements from first to last; the current-event
// globals are put back after every script and hook; a layer whose shader was
// set is always followed by shader_reset before the next layer.
#include <algorithm>

#include "engine/graphics/Camera.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/Matrix.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RoomRender.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectType.h"
#include "engine/room/LayerBuiltins.h"
#include "engine/room/LayerScripts.h"
#include "engine/run/WindowControl.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/Instance.h"

namespace {

// Drawn by its sequence and owned by it: its layer leaves it alone.
constexpr uint32_t kInstanceDrawnBySequence = INSTANCE_SEQUENCE_MANAGED;
constexpr uint32_t kInstanceSequenceOwned = INSTANCE_DRAWN_BY_SEQUENCE;
// Visible and neither destroyed, deactivated nor marked for destruction.
bool InstanceDrawable(const CInstance* i) {
  // The mask picks out four bits and the comparison asks that the visible bit be the one left
  // standing, so a single test covers one bit that must be set and three that must be clear.
  return (i->m_instanceFlags & (INSTANCE_DESTROY_DEFERRED | INSTANCE_VISIBLE | INSTANCE_DEACTIVATED |
                                INSTANCE_DESTROYED)) == INSTANCE_VISIBLE;
}

// Swaps in the event globals for the life of a block and puts the earlier ones back in the
// destructor, so the restore also happens when a script or hook leaves by raising. Scopes nest: an
// inner one saves what the outer one set and hands it back. Copying is deleted because a second
// destructor would write the saved state back at the wrong time.
class EventGlobalsScope {
 public:
  // The saved copy is taken in the initialiser list, which runs before the body overwrites the
  // globals.
  EventGlobalsScope(int32_t object, int32_t type, int32_t number) : m_saved(Event_Current) {
    Event_Current.object = object;
    Event_Current.type = type;
    Event_Current.number = number;
  }
  ~EventGlobalsScope() { Event_Current = m_saved; }
  EventGlobalsScope(const EventGlobalsScope&) = delete;
  EventGlobalsScope& operator=(const EventGlobalsScope&) = delete;

 private:
  EventState m_saved;
};

// The mask is a set of bits, so one pass can take layers of several kinds; a layer whose guiKind
// is 0 matches no mask at all.
bool LayerInMask(const RoomLayer* layer, int32_t mask) { return layer->visible && (mask & layer->guiKind) != 0; }

// A forced depth replaces the layer's own depth for every layer while it is in force. Call this
// before drawing or running events on the layer, since later primitives take the depth that is
// current.
void SetLayerDepth(const RoomLayer* layer) {
  GR_SetDepth(Layer_IsDrawDepthForced() ? Layer_ForcedDepth() : float(layer->depth));
}

bool LayerEffectEnabled(const RoomLayer* layer) {
  return RValue_Kind(&layer->effect) != VALUE_UNDEFINED && layer->effectEnabled;
}

void EffectHook(RoomLayer* layer, const char* name, int32_t type, int32_t number) {
  if (LayerEffectEnabled(layer)) Layer_CallEffectHook(layer, name, type, number);
}

// Pairs with Layer_ApplyShader, and both test for -1: a layer without a shader neither sets nor
// resets one. The reset flushes the batch before it switches, so what this layer queued is still
// drawn with its shader.
void ResetLayerShader(const RoomLayer* layer) {
  if (layer->shader != -1) shader_reset_direct();
}

// Runs an instance's event with the instance as self and other.
void RunInstanceEvent(CInstance* instance, int32_t type, int32_t number) {
  PerformEvent(instance, instance, instance->m_objectIndex, type, number);
}

bool HasEvent(const CInstance* instance, int32_t type, int32_t number) {
  return instance->m_object && Object_HasEvent(instance->m_object, type, number);
}

// An instance whose object has a normal Draw event is drawn by that event alone; the sprite hook
// below is the default for instances without one. The caller has already checked that the instance
// is drawable.
void DrawInstanceElement(CInstance* instance) {
  if (HasEvent(instance, kDraw_EventType, kDraw_Normal)) {
    // The renderer leaves no current skeleton instance behind, even after an event that raised.
    struct Clear {
      ~Clear() { CurrentSkeletonInstance = nullptr; }
    } clear;
    CurrentSkeletonInstance = instance;
    RunInstanceEvent(instance, kDraw_EventType, kDraw_Normal);
    return;
  }
  const RoomRenderHooks& h = RoomRender_Hooks;
  if (h.drawInstance && h.spriteExists && h.spriteExists(instance->m_spriteIndex))
    h.drawInstance(instance, (instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW) != 0);
}

// Whether a rectangle meets the culling rectangle (edges count).
bool MeetsCull(float left, float top, float right, float bottom) {
  const int32_t* c = RoomRender_State().cull;
  // A negative scale gives a right edge smaller than the left one, so the edges are sorted first.
  // A tile at x 100, 32 wide with xscale -1, arrives as 100 and 68 and is tested as 68 to 100.
  const float l = std::min(left, right), r = std::max(left, right);
  const float t = std::min(top, bottom), b = std::max(top, bottom);
  return r >= float(c[0]) && l <= float(c[2]) && b >= float(c[1]) && t <= float(c[3]);
}

void DrawTilePart(const RoomLayer* layer, int32_t sprite, float x, float y, int32_t left, int32_t top, int32_t width,
                  int32_t height, float xscale, float yscale, uint32_t blend, float alpha, bool visible) {
  const RoomRenderHooks& h = RoomRender_Hooks;
  if (!visible || !h.spriteExists || !h.spriteExists(sprite) || !h.spriteDrawPart) return;
  if (!MeetsCull(x, y, x + float(width) * xscale, y + float(height) * yscale)) return;
  h.spriteDrawPart(sprite, 0.0f, float(left), float(top), float(width), float(height), layer->x + x, layer->y + y,
                   xscale, yscale, blend, alpha);
}

// Asks the hook for the system's own position and angle, then builds one matrix that scales and
// turns the system about that position and moves it by the element's offset. If a hook is unset or
// the system is not found, nothing is drawn.
void DrawParticleElement(const LayerElement* e) {
  const RoomRenderHooks& h = RoomRender_Hooks;
  float px = 0.0f, py = 0.0f, angle = 0.0f;
  if (!h.particleSystem || !h.particleSystemDraw || !h.particleSystem(e->particle.systemInstance, &px, &py, &angle))
    return;
  const ParticleElementData& p = e->particle;
  float m[16], t[16], a[16], b[16];
  // The translation sits in elements 12 and 13, so the factors apply from left to right: move the
  // system's position to the origin, scale, rotate, move back plus the element's offset. With px
  // 10, xscale 2, p.x 5 and no rotation, a point at x 12 becomes 2, then 4, then 19.
  Matrix_Identity(t);
  t[12] = -px;
  t[13] = -py;
  Matrix_Identity(a);
  a[0] = p.xscale;
  a[5] = p.yscale;
  Matrix_Multiply(b, t, a);
  Matrix_BuildRotationZ(a, angle + p.angle);
  Matrix_Multiply(m, b, a);
  Matrix_Identity(t);
  t[12] = p.x + px;
  t[13] = p.y + py;
  Matrix_Multiply(b, m, t);
  // The world matrix is saved around the hook so that whatever the particle draw leaves there does
  // not move the elements that follow.
  float saved[16];
  GR_GetMatrix(kMatrix_World, saved);
  h.particleSystemDraw(p.systemInstance, b, p.blend, p.alpha);
  GR_SetMatrix(kMatrix_World, saved);
}

void DrawElement(RoomLayer* layer, LayerElement* e) {
  const RoomRenderHooks& h = RoomRender_Hooks;
  switch (e->kind) {
    case ELEMENT_BACKGROUND:
      Layer_DrawBackground(layer, e);
      break;
    case ELEMENT_TILE_LIST:
      if (e->tileBlocks)
        for (const LegacyTile& t : *e->tileBlocks)
          DrawTilePart(layer, t.sprite, t.x, t.y, t.left, t.top, t.width, t.height, t.xscale, t.yscale, t.blend,
                       t.alpha, t.visible);
      break;
    case ELEMENT_SPRITE: {
      const SpriteElementData& s = e->sprite;
      if (h.spriteExists && h.spriteExists(s.sprite) && h.spriteDraw)
        h.spriteDraw(s.sprite, s.imageIndex, s.x + layer->x, s.y + layer->y, s.xscale, s.yscale, s.angle, s.blend,
                     s.alpha);
      break;
    }
    case ELEMENT_TILEMAP:
      Tilemap_Draw(layer, e, 0.0f, 0.0f, 0.0f);
      break;
    case ELEMENT_PARTICLE:
      DrawParticleElement(e);
      break;
    case ELEMENT_TILE: {
      const TileElementData& t = e->tile;
      DrawTilePart(layer, t.sprite, t.x, t.y, t.left, t.top, t.width, t.height, t.xscale, t.yscale, t.blend, t.alpha,
                   t.visible);
      break;
    }
    case ELEMENT_SEQUENCE:
      if (h.drawSequence) h.drawSequence(layer, e);
      break;
    case ELEMENT_TEXT:
      Layer_DrawText(layer, e);
      break;
    // Instances land here and draw nothing; Room_DrawLayers handles them itself before it calls
    // this function.
    default:
      break;
  }
}

// The fast path's candidate: the one live instance in the game with the
// event, when exactly one object has the event and it has one instance.
enum class FastPath { kNone, kCandidate, kFullWalk, kFullWalkNoScripts };
// Sorts an event into three outcomes. No listed object, or none with a usable first instance,
// gives kNone. One listed object with a single instance gives that instance as the candidate.
// Otherwise the first usable instance found ends the search with kFullWalkNoScripts. The output
// pointer is written only when the list is not empty, so callers initialise it to null.
FastPath FindCandidate(int32_t type, int32_t number, CInstance** candidate) {
  const std::vector<int32_t>* objects = ObjectLists_Get(type, number);
  const size_t n = objects ? objects->size() : 0;
  if (n == 0) return FastPath::kNone;
  *candidate = nullptr;
  for (int32_t index : *objects) {
    const CObjectType* object = Object_Get(index);
    const ObjectInstanceNode* first = object ? object->m_ownInstances.head : nullptr;
    if (!first || !first->instance) continue;
    if ((first->instance->m_instanceFlags & (INSTANCE_DESTROY_DEFERRED | INSTANCE_DESTROYED)) != 0) continue;
    if (n == 1 && !first->next) {
      *candidate = first->instance;
    } else if (!*candidate) {
      return FastPath::kFullWalkNoScripts;
    }
  }
  return *candidate ? FastPath::kCandidate : FastPath::kNone;
}

// Covers just the run of instances at the front of the layer: the walk ends at the first element
// of another kind, at an empty instance slot or at a deactivated instance. An instance that is
// merely invisible or lacks the event is skipped and the walk goes on.
void RunLeadingInstances(RoomLayer* layer, int32_t type, int32_t number) {
  for (LayerElement* e = layer->first; e && e->kind == ELEMENT_INSTANCE; e = e->next) {
    CInstance* i = e->instance;
    if (!i || (i->m_instanceFlags & INSTANCE_DEACTIVATED)) break;
    if (InstanceDrawable(i) && HasEvent(i, type, number)) RunInstanceEvent(i, type, number);
  }
}

}  // namespace

// Accepts a script value of two forms: an object, called as a function value, or a number, taken
// as a script index where -1 means no script. During the call the event globals carry the layer's
// id in the object field.
void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t number) {
  EventGlobalsScope scope(layerId, type, number);
  RValue result;
  RValue_InitReal(&result, 0.0);
  if (RValue_Kind(script) == VALUE_OBJECT) {
    RValue callee;
    RValue_CopyConstruct(&callee, script);
    // Before any room has begun the camera table has no script instance yet.
    CInstance* self = CameraPool::ScriptInstance();
    Function_CallValue(self ? self : LayerScriptInstance_Ensure(), &result, &callee, 0, nullptr);
    RValue_Free(&callee);
    RValue_Free(&result);
    return;
  }
  const int32_t index = ZqrGI32(script, 0);
  if (index == -1) return;
  CInstance* self = LayerScriptInstance_Ensure();
  // The shared script instance is placed on this layer for the length of the call, so code in the
  // script that asks for its layer finds the right one. Leave takes it off again even when the
  // script raises.
  self->m_instanceFlags |= INSTANCE_ON_LAYER;
  self->m_layer = layerId;
  struct Leave {
    CInstance* instance;
    ~Leave() {
      instance->m_instanceFlags &= ~INSTANCE_ON_LAYER;
      instance->m_layer = -1;
    }
  } leave{self};
  // Indices up to 99999 are shifted by 100000 and larger ones pass unchanged, so 42 and 100042
  // both run 100042.
  Script_Run(index > 99999 ? index : index + 100000, self, self, 0, &result, nullptr);
  RValue_Free(&result);
}

void Layer_CallEffectHook(RoomLayer* layer, const char* name, int32_t type, int32_t number) {
  const RoomRenderHooks& h = RoomRender_Hooks;
  ZqrObjectBase* effect = h.layerEffect ? h.layerEffect(layer) : nullptr;
  // Leaves before the event globals are touched when the layer has no effect object or the method
  // hook is unset.
  if (!effect || !h.callEffectMethod) return;
  EventGlobalsScope scope(layer->id, type, number);
  RValue argument;
  RValue_InitInt32(&argument, layer->id);
  h.callEffectMethod(effect, name, &argument);
}

// The value -1 is filtered out here because shader_set_direct takes it as a request to clear the
// shader. A layer without one therefore keeps whatever shader was current before the walk.
void Layer_ApplyShader(int32_t shader) {
  if (shader != -1) shader_set_direct(shader);
}

// Draws each visible layer that matches the mask. The effect hooks stand outside the layer's
// shader and the begin and end scripts inside it, so a script draws with the shader and a hook
// does not; keep that nesting when adding steps.
void Room_DrawLayers(int32_t mask) {
  CRoom* room = Room_Current();
  if (!room) return;
  for (RoomLayer* layer = room->lastLayer; layer; layer = layer->previous) {
    if (!LayerInMask(layer, mask)) continue;
    SetLayerDepth(layer);
    Layer_BeginGUI(layer);
    EffectHook(layer, "layer_begin", kDraw_EventType, kDraw_Normal);
    Layer_ApplyShader(layer->shader);
    Layer_RunScript(layer->id, &layer->beginScript, kDraw_EventType, kDraw_Normal);
    for (LayerElement* e = layer->first; e; e = e->next) {
      if (e->kind == ELEMENT_INSTANCE) {
        CInstance* i = e->instance;
        if (!i) continue;
        // A deactivated instance ends the walk of this layer, whatever kind of elements follow it.
        // The end script, shader reset and end hooks below still run, so the begin steps stay
        // paired.
        if (i->m_instanceFlags & INSTANCE_DEACTIVATED) break;
        // An instance is left out only when both flags are set; with just one of them it is still
        // drawn here.
        const uint32_t both = kInstanceDrawnBySequence | kInstanceSequenceOwned;
        if (InstanceDrawable(i) && (i->m_instanceFlags & both) != both && i->m_object) DrawInstanceElement(i);
        continue;
      }
      DrawElement(layer, e);
    }
    Layer_RunScript(layer->id, &layer->endScript, kDraw_EventType, kDraw_Normal);
    ResetLayerShader(layer);
    EffectHook(layer, "layer_end", kDraw_EventType, kDraw_Normal);
    Layer_EndGUI(layer);
  }
  // Resetting a shader flushes the batch, but a layer without one leaves its vertices queued, so
  // the remainder is sent here before the caller goes on.
  VertexBuilder_Flush();
}

// Runs one event over the layers that match the mask. While there is no layer script instance it
// first asks FindCandidate whether a full walk is needed; once there is one, every matching layer
// is walked with its scripts.
void Room_LayerEventPass(int32_t type, int32_t number, int32_t mask) {
  CRoom* room = Room_Current();
  if (!room) return;
  bool scripts = true;
  if (!LayerScriptInstance_Get()) {
    CInstance* candidate = nullptr;
    switch (FindCandidate(type, number, &candidate)) {
      case FastPath::kNone:
        // Nobody has the event, so the pass ends without calling a single GUI or effect hook.
        return;
      case FastPath::kFullWalkNoScripts:
        scripts = false;
        break;
      case FastPath::kFullWalk:
        break;
      case FastPath::kCandidate: {
        // With one possible receiver, only its own layer gets the GUI and effect hooks and the
        // shader, and no layer script runs. Those steps happen even if the instance turns out not
        // to be drawable.
        RoomLayer* layer = Layer_FindById(room, candidate->m_layer);
        if (!layer || !LayerInMask(layer, mask)) return;
        Layer_BeginGUI(layer);
        EffectHook(layer, "layer_begin", type, number);
        Layer_ApplyShader(layer->shader);
        if (InstanceDrawable(candidate) && HasEvent(candidate, type, number)) {
          SetLayerDepth(layer);
          RunInstanceEvent(candidate, type, number);
        }
        ResetLayerShader(layer);
        EffectHook(layer, "layer_end", type, number);
        Layer_EndGUI(layer);
        return;
      }
    }
  }
  for (RoomLayer* layer = room->lastLayer; layer; layer = layer->previous) {
    if (!LayerInMask(layer, mask)) continue;
    Layer_BeginGUI(layer);
    EffectHook(layer, "layer_begin", type, number);
    Layer_ApplyShader(layer->shader);
    if (scripts) Layer_RunScript(layer->id, &layer->beginScript, type, number);
    SetLayerDepth(layer);
    RunLeadingInstances(layer, type, number);
    if (scripts) Layer_RunScript(layer->id, &layer->endScript, type, number);
    ResetLayerShader(layer);
    EffectHook(layer, "layer_end", type, number);
    Layer_EndGUI(layer);
  }
}

// Returns whether the target was cleared, which takes both clearFirst and at least one event that
// ran. Unlike the other passes it looks at layer visibility alone, without a mask, and neither
// sets the depth nor calls the GUI hooks.
bool Room_PreDrawPass(int32_t type, int32_t number, bool clearFirst) {
  CRoom* room = Room_Current();
  if (!room) return false;
  bool cleared = false;
  // The clear is held back until just before the first event runs, so a room without a receiver
  // keeps its target untouched, and the flag keeps a later event from wiping what an earlier one
  // drew.
  auto clearOnce = [&] {
    if (clearFirst && !cleared) {
      GR_Clear(Window_GetColour());
      cleared = true;
    }
  };
  auto runOn = [&](CInstance* i) {
    if (!InstanceDrawable(i) || !HasEvent(i, type, number)) return;
    clearOnce();
    RunInstanceEvent(i, type, number);
  };
  if (!LayerScriptInstance_Get()) {
    CInstance* candidate = nullptr;
    const FastPath path = FindCandidate(type, number, &candidate);
    if (path == FastPath::kNone) return false;
    // kFullWalkNoScripts is not singled out here: it falls through to the walk below, which runs
    // the layer scripts. The candidate branch runs them too, but for its one layer.
    if (path == FastPath::kCandidate) {
      RoomLayer* layer = Layer_FindById(room, candidate->m_layer);
      if (!layer || !layer->visible) return false;
      EffectHook(layer, "layer_begin", type, number);
      Layer_ApplyShader(layer->shader);
      Layer_RunScript(layer->id, &layer->beginScript, type, number);
      runOn(candidate);
      Layer_RunScript(layer->id, &layer->endScript, type, number);
      ResetLayerShader(layer);
      EffectHook(layer, "layer_end", type, number);
      return cleared;
    }
  }
  for (RoomLayer* layer = room->lastLayer; layer; layer = layer->previous) {
    if (!layer->visible) continue;
    EffectHook(layer, "layer_begin", type, number);
    Layer_ApplyShader(layer->shader);
    Layer_RunScript(layer->id, &layer->beginScript, type, number);
    for (LayerElement* e = layer->first; e && e->kind == ELEMENT_INSTANCE; e = e->next) {
      CInstance* i = e->instance;
      if (!i || (i->m_instanceFlags & INSTANCE_DEACTIVATED)) break;
      runOn(i);
    }
    Layer_RunScript(layer->id, &layer->endScript, type, number);
    ResetLayerShader(layer);
    EffectHook(layer, "layer_end", type, number);
  }
  return cleared;
}
