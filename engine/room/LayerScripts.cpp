// Layer script and effect values, their collector proxy, the layer script
// instance and the GUI hooks.
// Invariant: every write of a layer's script or effect value happens with the
// layer's proxy (when it has one) on the owner stack, so the write barrier
// files the value under the proxy, which the global container keeps alive.
#include "engine/room/LayerScripts.h"

#include "engine/object/ObjectType.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Error.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Instance.h"

namespace {

// Null means no instance exists: LayerScriptInstance_Ensure fills it and LayerScriptInstance_Drop
// empties it.
CInstance* g_layerScriptInstance = nullptr;

bool IsMethodValue(const RValue* v) {
  return RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_kind == OBJECT_KIND_METHOD;
}

// The value read as a 32-bit integer without raising; false for kinds that
// are no number.
bool ScriptIndexOf(const RValue* v, int32_t* out) {
  switch (RValue_Kind(v)) {
    // A bool keeps its value in the real member, so both kinds are read the same way.
    case VALUE_REAL:
    case VALUE_BOOL:
      *out = Script_TruncateToInt32(v->real);
      return true;
    case VALUE_INT32:
    // Only the index part of a reference is taken; its type is not looked at here.
    case VALUE_REF:
      *out = v->i32;
      return true;
    // Keeps the low 32 bits, so 4294967301 is read as 5.
    case VALUE_INT64:
      *out = static_cast<int32_t>(v->i64);
      return true;
    default:
      return false;
  }
}

// The one path by which script and effect values are written. The proxy is made before the push,
// because the first object value must already be filed under it. A plain number on a layer without
// a proxy makes none, and the owner pushed is then null.
void StoreLayerValue(RoomLayer* layer, RValue* slot, const RValue* value) {
  if (RValue_Kind(value) == VALUE_OBJECT && !layer->gcProxy) layer->gcProxy = new Layer_GCProxy(layer);
  // The owner stack only takes entries while the collector is on.
  const bool pushed = GC_IsEnabled();
  // The collector state is read once into pushed, so the push and the pop below always agree.
  if (pushed) GCOwnerStack_Push(layer->gcProxy);
  RValue_Assign(slot, value);
  if (pushed) GCOwnerStack_Pop(1);
}

}  // namespace

// Numbers pass whatever their value. Thus -1 is accepted and stored, and LayerScript_IsCallable
// then reports no script, which lets a caller switch a layer script off.
void ScriptRef_Validate(const RValue* value, const char* builtinName) {
  switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      return;
    case VALUE_OBJECT:
      if (value->obj && ZqrObjectBase_IsMethod(value->obj)) return;
      break;
    case VALUE_REF:
      if (RValue_RefType(value) == REFTYPE_SCRIPT) return;
      break;
    default:
      break;
  }
  Error_Raise("%s :: invalid script reference", builtinName);
}

// Objects are settled first, since they have no index. Other kinds need an index of 0 or more;
// whether a script with that index exists is not tested.
bool LayerScript_IsCallable(const RValue* value) {
  if (RValue_Kind(value) == VALUE_OBJECT) return IsMethodValue(value);
  int32_t index = -1;
  return ScriptIndexOf(value, &index) && index >= 0;
}

// ---- the proxy --------------------------------------------------------------------------

Layer_GCProxy::Layer_GCProxy(RoomLayer* layer) : ZqrObjectBase(0, VALUE_UNSET), m_layer(layer) {
  // The layer's own pointer is not a reference the collector follows, so membership of the global
  // container is what keeps the proxy alive. The caller stores the new proxy in the layer.
  m_kind = OBJECT_KIND_CONTAINER;
  GC_RegisterObject(this);
  GlobalContainer_Add(this);
}

Layer_GCProxy::~Layer_GCProxy() {
  // Freed while still attached (shutdown only): the layer must not keep
  // pointing here.
  if (m_layer && m_layer->gcProxy == this) m_layer->gcProxy = nullptr;
}

// When the base class returns false, the layer's values are not visited. Any further collected
// value added to RoomLayer must be marked here too, or it could be freed while the layer still
// holds it.
bool Layer_GCProxy::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  // Null after a detach, when the layer may already be gone.
  if (m_layer) {
    RValue_MarkRefs(&m_layer->beginScript, this);
    RValue_MarkRefs(&m_layer->endScript, this);
    RValue_MarkRefs(&m_layer->effect, this);
  }
  return true;
}

// The variables are released while the object is still whole, then it deletes itself; a caller
// must not touch the proxy afterwards.
void Layer_GCProxy::ReleaseObject(bool keepMap) {
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

// Same order as ReleaseObject, but the deferred list is handed on to the release of the variables.
void Layer_GCProxy::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}

// Must run before the layer is freed, because GCMark reads the layer through the back-pointer.
// Both links are cut first, so the proxy left for the collector no longer reaches the layer and
// its destructor has nothing to reset.
void Layer_GCProxy_Detach(Layer_GCProxy* proxy) {
  if (!proxy) return;
  if (proxy->m_layer && proxy->m_layer->gcProxy == proxy) proxy->m_layer->gcProxy = nullptr;
  proxy->m_layer = nullptr;
  ObjectContainer_Remove(proxy);
}

// ---- values -------------------------------------------------------------------------------

void Layer_SetBeginScript(RoomLayer* layer, const RValue* value) {
  if (!layer || !value) return;
  ScriptRef_Validate(value, "layer_script_begin");
  StoreLayerValue(layer, &layer->beginScript, value);
}

void Layer_SetEndScript(RoomLayer* layer, const RValue* value) {
  if (!layer || !value) return;
  ScriptRef_Validate(value, "layer_script_end");
  StoreLayerValue(layer, &layer->endScript, value);
}

// No kind is checked here: layer_set_fx tests for an FX object beforehand, and layer_clear_fx
// passes undefined to empty the slot.
void Layer_SetEffect(RoomLayer* layer, const RValue* value) {
  if (!layer || !value) return;
  StoreLayerValue(layer, &layer->effect, value);
}

bool Layer_HasBeginScript(const RoomLayer* layer) { return layer && LayerScript_IsCallable(&layer->beginScript); }
bool Layer_HasEndScript(const RoomLayer* layer) { return layer && LayerScript_IsCallable(&layer->endScript); }

// ---- the layer script instance ---------------------------------------------------------------

CInstance* LayerScriptInstance_Get() { return g_layerScriptInstance; }

// Makes the shared instance on first use and returns the same one until it is dropped. It is in no
// room, so with the collector on the global container has to hold it.
CInstance* LayerScriptInstance_Ensure() {
  if (!g_layerScriptInstance) {
    g_layerScriptInstance = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
    if (GC_IsEnabled()) GlobalContainer_Add(g_layerScriptInstance);
  }
  return g_layerScriptInstance;
}

void LayerScriptInstance_Drop() {
  CInstance* instance = g_layerScriptInstance;
  if (!instance) return;
  // Cleared before the release, so anything that asks for the instance meanwhile gets null and not
  // one being freed.
  g_layerScriptInstance = nullptr;
  if (GC_IsEnabled())
    ObjectContainer_Remove(instance);
  else
    instance->ReleaseObject(false);
}

// ---- GUI layers ------------------------------------------------------------------------------

void Layer_BeginGUI(RoomLayer* layer) {
  // Saves the view, viewport and camera in the layer for Layer_EndGUI, so the two calls must come
  // in pairs. Each hook is optional and is tested before use.
  if (!layer || layer->guiKind != LAYER_GUI) return;
  const RoomServiceHooks& h = RoomService_Hooks;
  RoomView* view = h.currentView ? h.currentView() : nullptr;
  if (view) layer->savedView = *view;
  if (h.getViewport) h.getViewport(layer->savedViewport);
  // -1 stands for no active camera, and is also used when the hook is absent.
  layer->savedCamera = h.activeCamera ? h.activeCamera() : -1;
  if (layer->savedCamera != -1 && h.cameraBeginAndApply) h.cameraBeginAndApply(layer->savedCamera);
  float sx = 1.0f, sy = 1.0f;
  if (h.viewScale) h.viewScale(&sx, &sy);
  const RoomView port = view ? *view : RoomView{};
  // Scaled port values are cut toward zero: an xport of 11 at scale 1.5 gives 16.5 and so 16,
  // while a wport of 640 gives 960.
  const int32_t x = int32_t(float(port.xport) * sx);
  const int32_t y = int32_t(float(port.yport) * sy);
  const int32_t w = int32_t(float(port.wport) * sx);
  const int32_t hgt = int32_t(float(port.hport) * sy);
  if (h.setViewport) h.setViewport(x, y, w, hgt);
  // The rectangle starts at 0,0 and has the viewport's scaled size, so one drawing unit covers one
  // viewport pixel.
  if (h.setViewCached) h.setViewCached(0.0f, 0.0f, float(w), float(hgt), 0.0f);
}

void Layer_EndGUI(RoomLayer* layer) {
  if (!layer || layer->guiKind != LAYER_GUI) return;
  const RoomServiceHooks& h = RoomService_Hooks;
  // The whole record is copied back, undoing any change made to the view while the layer was
  // drawn.
  if (RoomView* view = h.currentView ? h.currentView() : nullptr) *view = layer->savedView;
  if (h.setViewport)
    h.setViewport(layer->savedViewport[0], layer->savedViewport[1], layer->savedViewport[2], layer->savedViewport[3]);
  if (h.setActiveCamera) h.setActiveCamera(layer->savedCamera);
  // Comes last, so the camera is applied again with the view record and viewport already restored.
  if (layer->savedCamera != -1 && h.cameraBeginAndApply) h.cameraBeginAndApply(layer->savedCamera);
}
