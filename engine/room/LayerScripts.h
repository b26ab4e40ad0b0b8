// Layer scripts, layer effect values, the layer script instance and the GUI
// layer hooks.
// Invariants: a layer holding an object value in a script or its effect has
// a proxy in the global object container whose mark reaches those values;
// the proxy's back-pointer is cleared before its layer is freed. The layer
// script instance belongs to no room and is a collector root while it exists.
#pragma once

#include <cstdint>

#include "engine/room/Room.h"
#include "engine/value/ObjectBase.h"

// Accepts what can name a script: a number (real, int32, int64, bool), a
// method object or a script reference; raises "<name> :: invalid script
// reference" for anything else.
void ScriptRef_Validate(const RValue* value, const char* builtinName);

// Whether a stored script value names a script to run: a number of 0 or more
// or a method object.
bool LayerScript_IsCallable(const RValue* value);

class Layer_GCProxy : public ZqrObjectBase {
 public:
  explicit Layer_GCProxy(RoomLayer* layer);
  ~Layer_GCProxy() override;

  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  RoomLayer* m_layer;  // null once detached
};
// Clears the back-pointer and leaves the global container; the collector
// frees the proxy afterwards.
void Layer_GCProxy_Detach(Layer_GCProxy* proxy);

void Layer_SetBeginScript(RoomLayer* layer, const RValue* value);
void Layer_SetEndScript(RoomLayer* layer, const RValue* value);
void Layer_SetEffect(RoomLayer* layer, const RValue* value);
bool Layer_HasBeginScript(const RoomLayer* layer);
bool Layer_HasEndScript(const RoomLayer* layer);

// The shared self of layer scripts: null until first needed.
CInstance* LayerScriptInstance_Get();
CInstance* LayerScriptInstance_Ensure();
// Room end: deleted with the collector off, only forgotten with it on.
void LayerScriptInstance_Drop();

// Around the drawing of a GUI layer (kind 2); nothing for other kinds.
void Layer_BeginGUI(RoomLayer* layer);
void Layer_EndGUI(RoomLayer* layer);
