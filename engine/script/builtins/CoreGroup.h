// The core built-in group (numbers, random numbers, kind tests, methods,
// conversions, strings, arrays, geometry, weak references): its
// registration list in the fixed order that gives the function ids, the
// bodies of the numeric, kind-test and method built-ins, the direct forms
// that read values through the argument getters, and the method helpers.
// Invariant: the list below is the only place the group's order lives;
// names whose bodies belong to other modules register as placeholders until
// those modules replace them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/BuiltinGroups.h"

// The registration list and its length (178 entries).
const BuiltinListEntry* CoreGroup_List(size_t* count);
// Registers the list (installed as the Math group at static initialisation).
void CoreGroup_Register();

// max / min over values read with ZqrGR; result (released first) := a copy
// of the first value with the largest (smallest) number; real 0 for none.
RValue* max_direct(RValue* result, int32_t count, RValue** values);
RValue* min_direct(RValue* result, int32_t count, RValue** values);

// A method value's function id: script index + 100,000, or the built-in
// index, or -1.
int32_t Method_GetFunctionIndex(const RValue* method);
// The shared prototype of method values (made on first use).
ZqrObjectBase* MethodPrototype_Get();
// Forgets the cache of unbound methods (shutdown and tests).
void Method_ResetCache();

// Bodies (the common built-in signature).
#define CORE_BUILTIN(name) void F_##name(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
CORE_BUILTIN(IsBool);
CORE_BUILTIN(IsReal);
CORE_BUILTIN(IsNumeric);
CORE_BUILTIN(IsString);
CORE_BUILTIN(IsArray);
CORE_BUILTIN(IsUndefined);
CORE_BUILTIN(IsInt32);
CORE_BUILTIN(IsInt64);
CORE_BUILTIN(IsPtr);
CORE_BUILTIN(IsStruct);
CORE_BUILTIN(IsCallable);
CORE_BUILTIN(IsHandle);
CORE_BUILTIN(Method);
CORE_BUILTIN(MethodGetIndex);
CORE_BUILTIN(MethodGetSelf);
CORE_BUILTIN(MethodCall);
CORE_BUILTIN(IsMethod);
CORE_BUILTIN(IsNaN);
CORE_BUILTIN(IsInfinity);
CORE_BUILTIN(InstanceOf);
CORE_BUILTIN(IsInstanceOf);
CORE_BUILTIN(Random);
CORE_BUILTIN(RandomRange);
CORE_BUILTIN(IRandom);
CORE_BUILTIN(IRandomRange);
CORE_BUILTIN(RandomSetSeed);
CORE_BUILTIN(RandomGetSeed);
CORE_BUILTIN(Randomise);
CORE_BUILTIN(Abs);
CORE_BUILTIN(Round);
CORE_BUILTIN(Floor);
CORE_BUILTIN(Ceil);
CORE_BUILTIN(Sign);
CORE_BUILTIN(Frac);
CORE_BUILTIN(Sqrt);
CORE_BUILTIN(Sqr);
CORE_BUILTIN(Exp);
CORE_BUILTIN(Ln);
CORE_BUILTIN(Log2);
CORE_BUILTIN(Log10);
CORE_BUILTIN(Sin);
CORE_BUILTIN(Cos);
CORE_BUILTIN(Tan);
CORE_BUILTIN(ArcSin);
CORE_BUILTIN(ArcCos);
CORE_BUILTIN(ArcTan);
CORE_BUILTIN(ArcTan2);
CORE_BUILTIN(DSin);
CORE_BUILTIN(DCos);
CORE_BUILTIN(DTan);
CORE_BUILTIN(DArcSin);
CORE_BUILTIN(DArcCos);
CORE_BUILTIN(DArcTan);
CORE_BUILTIN(DArcTan2);
CORE_BUILTIN(DegToRad);
CORE_BUILTIN(RadToDeg);
CORE_BUILTIN(Power);
CORE_BUILTIN(LogN);
CORE_BUILTIN(Min);
CORE_BUILTIN(Max);
CORE_BUILTIN(Mean);
CORE_BUILTIN(Median);
CORE_BUILTIN(Choose);
CORE_BUILTIN(Clamp);
CORE_BUILTIN(Lerp);
CORE_BUILTIN(Real);
CORE_BUILTIN(Bool);
CORE_BUILTIN(Int64);
CORE_BUILTIN(Ptr);
CORE_BUILTIN(HandleParse);
CORE_BUILTIN(Chr);
CORE_BUILTIN(Ord);
CORE_BUILTIN(PointDistance);
CORE_BUILTIN(PointDirection);
CORE_BUILTIN(LengthdirX);
CORE_BUILTIN(LengthdirY);
CORE_BUILTIN(PointDistance3D);
CORE_BUILTIN(DotProduct);
CORE_BUILTIN(DotProductNormalised);
CORE_BUILTIN(DotProduct3D);
CORE_BUILTIN(DotProduct3DNormalised);
CORE_BUILTIN(MathSetEpsilon);
CORE_BUILTIN(MathGetEpsilon);
CORE_BUILTIN(AngleDifference);
#undef CORE_BUILTIN
