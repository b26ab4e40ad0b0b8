// What rooms know of layer effects: the object kinds of the engine's filter
// host and effect instance, the test for an FX object, and the five layer
// effect built-ins of the "Resource.." group.
// Invariant: a layer's id is in its room's effect-layer list exactly when a
// built-in or the effects manager stored an FX object in it and no clear has
// removed it since; the list never holds an id twice.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

// Object kinds of the effects area's collected objects.
constexpr int32_t OBJECT_KIND_FILTER_HOST = 21;
constexpr int32_t OBJECT_KIND_EFFECT_INSTANCE = 22;

// True for an object value whose object is an effect instance.
bool LayerEffect_IsFxObject(const RValue* value);

// layer_set_fx, layer_get_fx, layer_clear_fx, layer_enable_fx and
// layer_fx_is_enabled in place of their placeholders.
void LayerEffectBuiltins_Bind();
