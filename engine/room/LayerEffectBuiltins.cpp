// The layer effect built-ins: a layer's FX object, its listing in the room's
// effect-layer list and the requested enable flag, which the effects step
// turns into the drawn one at the next step.
// Invariant: every built-in acts on the target room; a layer that is not
// found leaves the preset result and changes nothing.
#include "engine/room/LayerBuiltins.h"
#include "engine/room/LayerEffects.h"
#include "engine/room/LayerScripts.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/ObjectBase.h"

namespace {

using Args = RValue*;

// Count check, then the layer of argument 0 in the target room.
RoomLayer* FxLayer(int32_t argc, Args args, int32_t count, const char* name) {
  if (!LayerBuiltin_CheckCount(argc, count, name)) return nullptr;
  return LayerArg_Find(Layer_GetTargetRoom(), args, 0);
}

void F_LayerSetFx(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_set_fx")) return;
  // The effect is checked before the layer is looked up.
  if (!LayerEffect_IsFxObject(&args[1])) {
    Error_Raise("layer_set_fx() - second parameter should be an FX object");
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  if (!layer) return;
  Layer_SetEffect(layer, &args[1]);
  room->AddEffectLayerId(layer->id);
}

void F_LayerGetFx(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  RoomLayer* layer = FxLayer(argc, args, 1, "layer_get_fx");
  // A saved room's layers may hold a plain number here: that is no effect.
  if (layer && LayerEffect_IsFxObject(&layer->effect)) RValue_Assign(result, &layer->effect);
}

void F_LayerClearFx(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_clear_fx")) return;
  CRoom* room = Layer_GetTargetRoom();
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  if (!layer) return;
  RValue none;
  RValue_InitUndefined(&none);
  Layer_SetEffect(layer, &none);
  room->RemoveEffectLayerId(layer->id);
}

void F_LayerEnableFx(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (RoomLayer* layer = FxLayer(argc, args, 2, "layer_enable_fx")) layer->effectRequested = ZqrGB(args, 1);
}

void F_LayerFxIsEnabled(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 1.0);
  if (RoomLayer* layer = FxLayer(argc, args, 1, "layer_fx_is_enabled"))
    RValue_SetReal(result, layer->effectRequested ? 1.0 : 0.0);
}

}  // namespace

bool LayerEffect_IsFxObject(const RValue* value) {
  return value && RValue_Kind(value) == VALUE_OBJECT && value->obj &&
         value->obj->m_kind == OBJECT_KIND_EFFECT_INSTANCE;
}

void LayerEffectBuiltins_Bind() {
  BuiltinFunction_Replace("layer_set_fx", &F_LayerSetFx);
  BuiltinFunction_Replace("layer_get_fx", &F_LayerGetFx);
  BuiltinFunction_Replace("layer_clear_fx", &F_LayerClearFx);
  BuiltinFunction_Replace("layer_enable_fx", &F_LayerEnableFx);
  BuiltinFunction_Replace("layer_fx_is_enabled", &F_LayerFxIsEnabled);
}
