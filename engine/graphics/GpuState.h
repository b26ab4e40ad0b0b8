// The script side of the fixed-function GPU state: the "3D.." built-in group
// (GPU state, matrix and light built-ins), the sprite-culling switch and the
// script matrix stack. Every render and sampler value lives in the
// render-state manager; these built-ins only translate between script values
// and stored words. Invariant: the matrix stack's top index stays within
// 0..kMatrixStack_Top and a refused call leaves every state as it was.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// Registers the 127 entries of the "3D.." group in order; sets the draw
// colour to opaque white part-way through and makes matrix stack entry 0 the
// identity at the end.
void GpuState_RegisterBuiltins();

// While set, sprite drawing skips its view culling (false at start).
bool GR_SpriteCullOff();
void GR_SetSpriteCullOff(bool off);

// ---- the matrix stack ------------------------------------------------------------------
constexpr int32_t kMatrixStack_Top = 50;  // entries 0..50
int32_t MatrixStack_TopIndex();
const float* MatrixStack_Entry(int32_t index);
// Top index 0 and entry 0 the identity.
void MatrixStack_Clear();

// The matrix and light built-ins, registered by GpuState_RegisterBuiltins.
void F_MatrixGet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixSet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixBuildIdentity(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixBuild(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixBuildLookAt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixBuildProjectionOrtho(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixBuildProjectionPerspective(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixBuildProjectionPerspectiveFov(RValue* result, CInstance* self, CInstance* other, int32_t argc,
                                           RValue* args);
void F_MatrixMultiply(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixTransformVertex(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixInverse(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixStackPush(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixStackPop(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixStackSet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixStackClear(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixStackTop(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_MatrixStackIsEmpty(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

void F_DrawLightDefineAmbient(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DrawLightDefineDirection(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DrawLightDefinePoint(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DrawLightEnable(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DrawSetLighting(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DrawLightGetAmbient(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DrawLightGet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DrawGetLighting(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
