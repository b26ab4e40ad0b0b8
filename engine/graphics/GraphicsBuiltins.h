// The graphics built-in group and the built-ins of it that exist so far.
#pragma once

#include <cstdint>

// Declares the script-callable graphics functions, which share one signature (result slot, two
// instances, argument count, argument array) so that they can all be registered the same way.
// Graphics_Register hands Graphics_RegisterBuiltins to BuiltinGroup_Install as the installer of
// the graphic group. It calls Surface_InstallBufferHooks before it adds the vertex-buffer entries;
// that later step copies the current hook table, sets its own two entries and stores the table
// back, so the surface entries survive. The two value types are only forward-declared, because
// pointers to them are all these declarations need.
struct RValue;
class CInstance;

// Registers the "Graphic.." group's 312 entries in order.
void Graphics_RegisterBuiltins();

// The global texture scale: a positive power of two, 1 at start. Set
// refuses (false, nothing changed) anything else.
int32_t GR_GetGlobalTextureScale();
// Takes a double so that fractions, NaN and values too large for int32_t are refused before the
// conversion. The upper limit is 1073741824, the largest power of two an int32_t can hold. A whole
// number n then passes only if n & (n - 1) is 0: 8 & 7 is 0, so 8 is stored, while 6 & 5 is 4, so
// 6 is refused.
bool GR_SetGlobalTextureScale(double scale);
// Passes the first argument to GR_SetGlobalTextureScale and raises a script error when that
// returns false. It neither checks argc nor writes to result, so args must hold at least one
// value.
void F_TextureGlobalScale(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Surface built-ins.
void F_SurfaceCreate(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceCreateExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceFormatIsSupported(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceGetFormat(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceResize(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceFree(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceExists(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceGetWidth(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceGetHeight(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceGetTexture(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceGetTextureDepth(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceGetTarget(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceGetTargetDepth(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceSetTarget(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceGetTargetExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceSetTargetExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceResetTarget(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceDepthDisable(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceGetDepthDisable(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceHasDepth(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceSave(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceSavePart(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceGetPixel(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceGetPixelExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceCopy(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_SurfaceCopyPart(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Fills the surface entries of the buffer built-ins' graphics hooks.
void Surface_InstallBufferHooks();

// Direct-call form of surface_set_target for compiled code (-1: the surface itself).
bool surface_set_target_direct(int32_t surface, int32_t depthSurface);
