// The FX built-ins (fx_create and the parameter reads and writes of an FX
// object) and the registration of the effects area: frame and room-change
// hooks, the renderer's effect hooks and the FEDS loader.
// Invariant: every FX built-in checks its argument count, then that its
// first argument is an FX object, before it reads or changes anything.
#include <cstdint>

#include "engine/graphics/Effects.h"
#include "engine/graphics/RoomRender.h"
#include "engine/room/RoomSwitch.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

using Args = RValue*;

// Returns the test result so that a built-in can raise the error and leave in one statement;
// callers must return on false before touching `args`.
bool FxCount(bool ok, const char* name) {
  if (!ok) Error_Raise("%s() - wrong number of arguments", name);
  return ok;
}

// The FX object of argument 0, or null after raising `message`.
EffectInstance* FxArg(Args args, const char* message) {
  // This test is what makes the cast below valid, and it comes before the object pointer is read.
  if (!FilterHost_Is(&args[0])) {
    Error_Raise("%s", message);
    return nullptr;
  }
  return static_cast<EffectInstance*>(args[0].obj);
}

void F_FxCreate(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // Set before any check, so each early exit, including an effect that could not be created,
  // leaves the script with -1.
  RValue_SetReal(result, -1.0);
  if (!FxCount(argc == 1, "fx_create")) return;
  EffectInstance* fx = g_EffectsManager.CreateEffect(ZqrGS(args, 0));
  if (!fx) return;
  RValue made;
  made.flags = 0;
  RValue_InitObject(&made, fx);
  // The object is wrapped in a temporary first, and the assignment then replaces the -1 already
  // stored in `result`.
  RValue_Assign(result, &made);
}

void F_FxGetName(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!FxCount(argc == 1, "fx_get_name")) return;
  EffectInstance* fx = FxArg(args, "fx_get_name() - parameter should be an FX object");
  if (!fx) return;
  // `result` already holds the -1, so it is released before the string is constructed in its
  // place. An effect without info or name yields an empty string.
  RValue_Free(result);
  RValue_InitString(result, fx->m_info && fx->m_info->name ? fx->m_info->name : "");
}

void F_FxGetParameterNames(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!FxCount(argc == 1, "fx_get_parameter_names")) return;
  if (EffectInstance* fx = FxArg(args, "fx_get_parameter_names() - parameter should be an FX object"))
    fx->GetParameterNames(result);
}

void F_FxGetParameter(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!FxCount(argc == 2, "fx_get_parameter")) return;
  EffectInstance* fx = FxArg(args, "fx_get_parameter() - first parameter should be an FX object");
  if (!fx) return;
  // A parameter that is not found returns null, and the script then sees the -1 set above.
  if (const RValue* value = fx->GetParameter(ZqrGS(args, 1))) RValue_Assign(result, value);
}

void F_FxGetParameters(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!FxCount(argc == 1, "fx_get_parameters")) return;
  if (EffectInstance* fx = FxArg(args, "fx_get_parameters() - parameter should be an FX object"))
    fx->GetParameters(result);
}

void F_FxGetSingleLayer(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // Unlike the other getters this one falls back to 0, so a failed check reads as false, and so
  // does an object lacking the member.
  RValue_SetReal(result, 0.0);
  if (!FxCount(argc == 1, "fx_get_single_layer")) return;
  EffectInstance* fx = FxArg(args, "fx_get_single_layer() - parameter should be an FX object");
  if (!fx) return;
  const RValue* single = fx->FindMember("kvgAffectsSingleLayerOnly");
  RValue_SetReal(result, single && RValue_GetBool(single) ? 1.0 : 0.0);
}

void F_FxSetParameter(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!FxCount(argc >= 3, "fx_set_parameter")) return;
  EffectInstance* fx = FxArg(args, "fx_set_parameter() - first parameter should be an FX object");
  if (!fx) return;
  const char* name = ZqrGS(args, 1);
  // One value is passed on as it is; several are gathered into an array. A call with the object,
  // the name and the values 1, 2, 3 has argc 5 and sets an array of three.
  if (argc == 3) {
    fx->SetParameter(name, &args[2]);
    return;
  }
  RValue values;
  values.flags = 0;
  values.kind = VALUE_ARRAY;
  values.arr = Array_Create();
  // Frees the array on both ways out: the failed resize and the normal return after SetParameter.
  struct Release {
    RValue* v;
    ~Release() { RValue_Free(v); }
  } release{&values};
  if (!Array_SetLength(values.arr, argc - 2)) return;
  // Arguments 0 and 1 are the object and the name, so argument k lands in item k - 2.
  for (int32_t k = 2; k < argc; ++k) RValue_CopyConstruct(&values.arr->items[k - 2], &args[k]);
  fx->SetParameter(name, &values);
}

void F_FxSetParameters(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!FxCount(argc == 2, "fx_set_parameters")) return;
  EffectInstance* fx = FxArg(args, "fx_set_parameters() - first parameter should be an FX object");
  if (!fx) return;
  const RValue* values = &args[1];
  // The order matters: the kind says that `obj` may be read, and the null test guards the look at
  // m_kind. Objects that are not plain structs are refused.
  if (RValue_Kind(values) != VALUE_OBJECT || !values->obj || values->obj->m_kind != OBJECT_KIND_STRUCT) {
    Error_Raise("fx_set_parameters() - second parameter should be a parameter struct");
    return;
  }
  fx->SetParameters(values->obj);
}

void F_FxSetSingleLayer(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!FxCount(argc == 2, "fx_set_single_layer")) return;
  EffectInstance* fx = FxArg(args, "fx_set_single_layer() - first parameter should be an FX object");
  if (!fx) return;
  // Reduced to exactly 0 or 1 in a single byte, because SetParameterRaw is given a pointer to one
  // raw Bool element instead of a script value.
  const uint8_t single = ZqrGB(args, 1) ? 1 : 0;
  fx->SetParameterRaw("kvgAffectsSingleLayerOnly", kEffectParam_Bool, 1, &single);
}

void FxBuiltins_Bind() {
  BuiltinFunction_Replace("fx_create", &F_FxCreate);
  BuiltinFunction_Replace("fx_get_name", &F_FxGetName);
  BuiltinFunction_Replace("fx_get_parameter_names", &F_FxGetParameterNames);
  BuiltinFunction_Replace("fx_get_parameter", &F_FxGetParameter);
  BuiltinFunction_Replace("fx_get_parameters", &F_FxGetParameters);
  BuiltinFunction_Replace("fx_get_single_layer", &F_FxGetSingleLayer);
  BuiltinFunction_Replace("fx_set_parameter", &F_FxSetParameter);
  BuiltinFunction_Replace("fx_set_parameters", &F_FxSetParameters);
  BuiltinFunction_Replace("fx_set_single_layer", &F_FxSetSingleLayer);
}

// What BuiltinGroup_Install returned: the registration that was in place before, called first by
// ResourceGroupWithEffects.
BuiltinGroupRegister g_resourceBeforeEffects = nullptr;
// Binds after the earlier registration has run, so the FX functions win over whatever it put under
// the same names.
void ResourceGroupWithEffects() {
  if (g_resourceBeforeEffects) g_resourceBeforeEffects();
  FxBuiltins_Bind();
}

}  // namespace

void Effects_Register() {
  static bool registered = false;
  // A second run would take ResourceGroupWithEffects as its own predecessor, and the group
  // registration would then call itself without end.
  if (registered) return;
  registered = true;
  RunHooks& run = Run_Hooks;
  run.effectsInit = [] { g_EffectsManager.Init(); };
  run.effectsReset = [] { g_EffectsManager.Shutdown(); };
  run.effectsStep = [] { g_EffectsManager.Step(nullptr); };
  RoomSwitch_Hooks.effectsBroadcast = [](const char* method) { g_EffectsManager.CallOnLayers(method, nullptr, false); };
  RoomRender_Hooks.layerEffect = [](RoomLayer* layer) { return FilterHost_GetEffect(&layer->effect); };
  RoomRender_Hooks.callEffectMethod = [](ZqrObjectBase* effect, const char* name, const RValue* argument) {
    // The argument is const while the method call takes a mutable value, so a copy is passed and
    // freed after the call.
    RValue copy;
    RValue_CopyConstruct(&copy, argument);
    Struct_CallNamedMethod(effect, name, 1, &copy);
    RValue_Free(&copy);
  };
  DataFile_SetChunkLoader(DataFile_Tag("FEDS"), &FEDS_Load);
  g_resourceBeforeEffects = BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &ResourceGroupWithEffects);
  // Binds at once too, so the functions are in place without waiting for the resource group to
  // register again.
  FxBuiltins_Bind();
}
