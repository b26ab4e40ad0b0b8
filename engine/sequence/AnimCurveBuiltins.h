// The animation-curve built-ins of the Resource group.
#pragma once

#include "engine/value/ObjectBase.h"

// Declares the functions scripts call to work with animation curves, their channels and their
// points. They share one signature: the answer goes out through `result`, the arguments come in as
// `args` with their number in `argc`, and nothing is returned directly, so callers can treat them
// all alike.
void F_AnimcurveGet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AnimcurveGetChannel(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AnimcurveGetChannelIndex(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AnimcurveChannelEvaluate(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AnimcurveCreate(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AnimcurveDestroy(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AnimcurveExists(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AnimcurveChannelNew(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_AnimcurvePointNew(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
