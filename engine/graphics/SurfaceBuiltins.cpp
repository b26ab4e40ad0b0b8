// The surface built-ins: argument checks and results over the surface table
// and the surface stack. Surface arguments are surface handles or plain ids;
// every rectangle a script passes is clipped by the read-back code, and a
// save writes nothing unless the pixels were read.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/data/Buffer.h"
#include "engine/data/BufferIO.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsBuiltins.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/TextureReadback.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/View.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"

namespace {

using Args = RValue*;
// Inclusive limit for a side in F_SurfaceResize: 8192 passes, 8193 raises the error.
// F_SurfaceCreate does not test it and relies on a negative id from Surface_Create instead.
constexpr int32_t kSurfaceMaxSide = 8192;

// The cast keeps the low 32 bits, which hold a handle's index, so handles and plain ids come out
// alike.
int32_t SurfaceArg(Args args, int32_t n) {
  return int32_t(ZqrGRef(args, n, BUILTIN_REF_SURFACE, nullptr, true, false));
}

// Releases what result held before overwriting it, so one result can be set more than once, as
// F_SurfaceCreate does with 0 and then -1.
void SetReal(RValue* result, double d) {
  RValue_Free(result);
  RValue_InitReal(result, d);
}

// Copies the values into a new array held by result, so callers may pass a local array.
void SetRealArray(RValue* result, const double* values, int32_t n) {
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  Array_SetLength(result->arr, n);
  for (int32_t i = 0; i < n; ++i) RValue_InitReal(&result->arr->items[i], values[i]);
}

// Goes from surface id to texture id to GPU texture. Null means that the surface has no texture or
// that no lookup hook is installed; callers must test for it.
GPUTexture* SurfaceGpuTexture(int32_t id) {
  const int32_t texture = Surface_GetTexture(id);
  return texture >= 0 && Surface_Hooks.gpuTexture ? Surface_Hooks.gpuTexture(texture) : nullptr;
}

// The pixel at (x, y) as a script value by the texture's format.
void PixelValue(RValue* result, int32_t id, int32_t x, int32_t y) {
  // On this path and the format error below, result keeps whatever the caller put in it.
  if (!Surface_Exists(id)) {
    Error_Raise("Trying to use non-existing surface.");
    return;
  }
  GPUTexture* texture = SurfaceGpuTexture(id);
  // A missing texture counts as kind 0, so the format test decides what happens instead of a null
  // dereference.
  const uint32_t kind = texture ? texture->kind : 0;
  if (!Surface_IsFormat(kind)) {
    Error_Raise("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                Surface_FormatName(kind));
    return;
  }
  // Reads a single texel. The block belongs to this function until the free at the end. A failed
  // read yields the real 0, even for formats that otherwise yield an array.
  uint8_t* block = GR_Texture_ReadPixelsEx(texture, x, y, 1, 1, nullptr, nullptr);
  if (block == nullptr) {
    SetReal(result, 0.0);
    return;
  }
  // The index counts 16-bit elements, not bytes. Copying through memcpy avoids alignment and
  // aliasing trouble with the byte block; f32 does the same for 4-byte floats.
  auto u16 = [&](int i) {
    uint16_t v;
    std::memcpy(&v, block + 2 * i, 2);
    return v;
  };
  auto f32 = [&](int i) {
    float v;
    std::memcpy(&v, block + 4 * i, 4);
    return double(v);
  };
  switch (kind) {
    // The four channel bytes become one number; a double holds every 32-bit value exactly.
    case 6: {
      uint32_t word;
      std::memcpy(&word, block, 4);
      SetReal(result, double(word));
      break;
    }
    // Four 4-bit channels are widened to 8 bits each, so the result has the same layout as case 6.
    // Multiplying by 255/15 repeats the digit: 0xF08C gives 0xCC, 0x88, 0x00 and 0xFF from the
    // lowest channel up, packed as 0xFF0088CC.
    case 11: {
      const uint16_t p = u16(0);
      uint32_t word = 0;
      for (int c = 0; c < 4; ++c) word |= std::min(((p >> (4 * c)) & 0xFu) * 255u / 15u, 255u) << (8 * c);
      SetReal(result, double(word));
      break;
    }
    case 12:
      SetReal(result, double(block[0]));
      break;
    // The stored integer itself, 0 to 65535, not scaled to the range 0 to 1.
    case 13:
      SetReal(result, double(u16(0)));
      break;
    // One-channel float formats still return four elements, with zeros after the first, so scripts
    // can index every float format alike.
    case 9: {
      const double v[4] = {double(Half_ToFloat(u16(0))), 0, 0, 0};
      SetRealArray(result, v, 4);
      break;
    }
    case 10: {
      const double v[4] = {f32(0), 0, 0, 0};
      SetRealArray(result, v, 4);
      break;
    }
    case 14: {
      const double v[4] = {Half_ToFloat(u16(0)), Half_ToFloat(u16(1)), Half_ToFloat(u16(2)), Half_ToFloat(u16(3))};
      SetRealArray(result, v, 4);
      break;
    }
    // Takes every accepted format without a case of its own and reads 16 bytes from the block. A
    // new format with smaller texels needs its own case, or this would read past the end.
    default: {
      const double v[4] = {f32(0), f32(1), f32(2), f32(3)};
      SetRealArray(result, v, 4);
      break;
    }
  }
  // Each case above leaves by break, so the block is released once on every path that got one. A
  // return inside the switch would leak it.
  MemoryManager_Free(block);
}

// The builtin name serves only the error text. With whole set, the width and height passed in are
// ignored and replaced by the surface's own.
void SaveRect(const char* builtin, int32_t id, const char* name, int32_t x, int32_t y, int32_t width, int32_t height,
              bool whole) {
  if (!Surface_Exists(id)) {
    Error_Raise("Trying to use non-existing surface.");
    return;
  }
  GPUTexture* texture = SurfaceGpuTexture(id);
  const uint32_t kind = texture ? texture->kind : 0;
  // The pixels go to the PNG writer without conversion, so no other format is let through.
  if (kind != kGPUKind_RGBA8) {
    Error_Raise("%s: surface format is %s but must be %s", builtin, Surface_FormatName(kind), "surface_rgba8unorm");
    return;
  }
  // The size is looked up here, after the existence check, so callers need not know it.
  if (whole) {
    width = Surface_GetWidth(id);
    height = Surface_GetHeight(id);
  }
  uint8_t* pixels = GR_Texture_ReadPixelsEx(texture, x, y, width, height, nullptr, nullptr);
  if (pixels == nullptr) return;
  if (Surface_Hooks.writePng) Surface_Hooks.writePng(name, pixels, width, height);
  // Freed whether or not a PNG writer is installed.
  MemoryManager_Free(pixels);
}

// Copies by drawing: the source texture becomes the draw source and dest the target. With blending
// and the depth test off, the source texels replace the old ones, alpha included, instead of
// mixing with them.
void CopyRegion(int32_t dest, float x, float y, int32_t source, float left, float top, float width, float height) {
  if (!Surface_Exists(dest) || !Surface_Exists(source)) {
    Error_Raise("Trying to use non-existing surface.");
    return;
  }
  // Everything the copy changes is put back: matrices, the 2D view and the
  // render states (the stack restores targets and viewport).
  float view[16], projection[16];
  // Read before the target and view change, so the restore at the end puts back what the caller
  // had.
  GR_GetMatrix(kMatrix_View, view);
  GR_GetMatrix(kMatrix_Projection, projection);
  const GR_ViewValues savedView = GR_GetView();
  // No state has been pushed yet, so a failed switch can simply return. Any later exit would have
  // to pop the states and reset the target.
  if (!GR_Surface_SetTarget(0, dest, -1)) return;
  // Must come before the two state changes, or the pop below would bring back the changed values.
  GR_RenderStates().PushStates();
  GR_RenderStates().SetRenderState(kRS_BlendEnable, 0);
  GR_RenderStates().SetRenderState(kRS_ZTestEnable, 0);
  // The view spans the whole destination from (0, 0), one unit per pixel, so x and y are
  // destination pixels whatever view the caller had.
  GR_SetView(0.0f, 0.0f, float(Surface_GetWidth(dest)), float(Surface_GetHeight(dest)), 0.0f);
  if (Surface_Hooks.drawTexturePart)
    Surface_Hooks.drawTexturePart(Surface_GetTexture(source), left, top, width, height, x, y, 1.0f, 1.0f, 0xFFFFFF,
                                  1.0f);
  // Batched vertices must be drawn while dest is still the target and blending is off. Flushing
  // after the pop or the reset would draw the copy with the caller's states or into another
  // target.
  VertexBuilder_Flush();
  GR_RenderStates().PopStates(false);
  GR_Surface_ResetTarget();
  GR_SetView(savedView.x, savedView.y, savedView.width, savedView.height, savedView.angle);
  // Comes after GR_SetView so that the saved matrices have the last word.
  GR_SetMatrices(nullptr, view, projection);
}

// A line of the debugger's graphics log (type 4).
void SurfaceDebugLog(const char* format, int32_t a, int32_t b, int32_t c) {
  if (!Misc_Hooks.debugLogCapture) return;
  char text[96];
  std::snprintf(text, sizeof text, format, a, b, c);
  Misc_Hooks.debugLogCapture(4, text);
}

}  // namespace

void F_SurfaceCreate(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (argc < 2 || argc > 3) {
    Error_Raise("surface_create() - wrong number of arguments");
    return;
  }
  const int32_t width = ZqrGI32(args, 0), height = ZqrGI32(args, 1);
  // Without a third argument the format is 6, the one PixelValue returns as a packed 32-bit
  // number.
  const int32_t format = argc > 2 ? ZqrGI32(args, 2) : 6;
  // Gives the failures below a defined result of 0.
  SetReal(result, 0.0);
  if (width < 1 || height < 1) {
    Error_Raise("Can't create a surface with either a width or height with a value less than or equal to zero");
    return;
  }
  // Checked first as a signed number, so the cast for the device query below sees only known
  // formats.
  if (!Surface_IsFormat(format)) {
    Error_Raise("Surface can't be created with format %d\n", format);
    return;
  }
  if (!GR_IsSurfaceFormatSupported(uint32_t(format))) {
    Error_Raise("Platform doesn't support surface created with format %d\n", format);
    return;
  }
  const int32_t id = Surface_Create(width, height, -1, uint32_t(format));
  // A size the device cannot hold leaves no surface: -1, not a handle.
  if (id < 0) {
    SetReal(result, -1.0);
    return;
  }
  SurfaceDebugLog("Create %ix%i surface (id %i)", width, height, id);
  RValue_Free(result);
  RValue_InitRef(result, BUILTIN_REF_SURFACE, id);
}

void F_SurfaceCreateExt(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  SetReal(result, -1.0);
  Error_Raise("surface_create_ext() not supported");
}

void F_SurfaceFree(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  const int32_t id = SurfaceArg(args, 0);
  // A negative id is ignored without an error.
  if (id < 0) return;
  // Freeing a surface on the target stack would leave the stack naming a surface that is gone.
  if (Surface_IsOnStack(id)) {
    Error_Raise(
        "Surface in use via surface_set_target(). It can not be freed until it has been removed from the surface "
        "stack.");
    return;
  }
  Surface_Free(id, false);
  SurfaceDebugLog("Free surface (id %i)", id, 0, 0);
}

void F_SurfaceExists(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  const int64_t handle = ZqrGRef(args, 0, BUILTIN_REF_SURFACE, nullptr, true, true);
  // A handle carries its type in the upper half: its index is the lower one.
  const int64_t id = RValue_Kind(&args[0]) == VALUE_REF ? int64_t(int32_t(uint32_t(handle))) : handle;
  // Plain numbers stay 64 bits wide up to this range test. Narrowed earlier, 4294967297 would turn
  // into 1 and answer for surface 1.
  SetReal(result, id >= INT32_MIN && id <= INT32_MAX && Surface_Exists(int32_t(id)) ? 1.0 : 0.0);
}

void F_SurfaceResize(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  const int32_t id = SurfaceArg(args, 0);
  const int32_t width = ZqrGI32(args, 1), height = ZqrGI32(args, 2);
  if (width < 1 || width > kSurfaceMaxSide || height < 1 || height > kSurfaceMaxSide) {
    Error_Raise("Invalid surface dimensions");
    return;
  }
  // The application surface is not resized here: the size is handed on as a request, and the
  // result is 1 even with no hook installed.
  if (id == Surface_ApplicationSurface()) {
    if (Surface_Hooks.requestApplicationSurfaceResize) Surface_Hooks.requestApplicationSurfaceResize(width, height);
    SetReal(result, 1.0);
    return;
  }
  if (!Surface_Exists(id)) {
    Error_Raise("Surface does not exist");
    return;
  }
  // A failed resize leaves result as it was, while the log line is written either way.
  if (Surface_Resize(id, width, height)) SetReal(result, 1.0);
  SurfaceDebugLog("Resize surface to %ix%i (id %i)", width, height, id);
}

void F_SurfaceGetWidth(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  SetReal(result, Surface_GetWidth(SurfaceArg(args, 0)));
}
void F_SurfaceGetHeight(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  SetReal(result, Surface_GetHeight(SurfaceArg(args, 0)));
}
void F_SurfaceGetFormat(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  SetReal(result, Surface_GetFormat(SurfaceArg(args, 0)));
}
// Texture ids are returned as 64-bit integers, unlike the reals of the size and format getters.
void F_SurfaceGetTexture(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  RValue_Free(result);
  RValue_InitInt64(result, Surface_GetTexture(SurfaceArg(args, 0)));
}
void F_SurfaceGetTextureDepth(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  RValue_Free(result);
  RValue_InitInt64(result, Surface_GetDepthTexture(SurfaceArg(args, 0)));
}

void F_SurfaceHasDepth(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  const int32_t id = SurfaceArg(args, 0);
  RValue_Free(result);
  // Set before the check so that a missing surface still leaves false behind.
  RValue_InitBool(result, 0);
  if (!Surface_Exists(id)) {
    Error_Raise("surface_has_depth() - surface does not exist!");
    return;
  }
  RValue_InitBool(result, Surface_HasDepth(id) ? 1 : 0);
}

// The script speaks of disabling, the surface table of enabling, so the flag is negated here and
// negated back in F_SurfaceGetDepthDisable.
void F_SurfaceDepthDisable(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  Surface_SetDepthForNew(!ZqrGB(args, 0));
}
void F_SurfaceGetDepthDisable(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  SetReal(result, Surface_DepthForNew() ? 0.0 : 1.0);
}

void F_SurfaceFormatIsSupported(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  const int32_t format = ZqrGI32(args, 0);
  // The same two tests as in F_SurfaceCreate, but an unknown format answers 0 instead of raising
  // an error.
  SetReal(result, Surface_IsFormat(format) && GR_IsSurfaceFormatSupported(uint32_t(format)) ? 1.0 : 0.0);
}

void F_SurfaceSetTarget(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  if (argc < 1 || argc > 2) {
    Error_Raise("surface_set_target() - wrong number of arguments");
    return;
  }
  const int32_t surface = SurfaceArg(args, 0);
  // With one argument the surface is also named as its own depth source.
  const int32_t depth = argc > 1 ? SurfaceArg(args, 1) : surface;
  SetReal(result, GR_Surface_SetTarget(0, surface, depth) ? 1.0 : 0.0);
}

void F_SurfaceSetTargetExt(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  // The first argument picks the target slot; the depth argument is always -1 here, not the
  // surface itself as in F_SurfaceSetTarget.
  SetReal(result, GR_Surface_SetTarget(ZqrGI32(args, 0), SurfaceArg(args, 1), -1) ? 1.0 : 0.0);
}

void F_SurfaceResetTarget(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  SetReal(result, GR_Surface_ResetTarget() ? 1.0 : 0.0);
}

void F_SurfaceGetTarget(RValue* result, CInstance*, CInstance*, int32_t, Args) { SetReal(result, Surface_GetTarget()); }
void F_SurfaceGetTargetDepth(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  SetReal(result, Surface_GetTargetDepth());
}
void F_SurfaceGetTargetExt(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  SetReal(result, Surface_GetTargetExt(ZqrGI32(args, 0)));
}

void F_SurfaceCopy(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  const int32_t dest = SurfaceArg(args, 0), source = SurfaceArg(args, 3);
  // The source size is read before CopyRegion has checked that the surface exists. For a missing
  // one the numbers go unused, since CopyRegion raises its error first.
  CopyRegion(dest, ZqrGF(args, 1), ZqrGF(args, 2), source, 0.0f, 0.0f, float(Surface_GetWidth(source)),
             float(Surface_GetHeight(source)));
}

void F_SurfaceCopyPart(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  // The copy is drawn at scale 1, so the region keeps its size: left 5 and width 32 drawn at x 10
  // fill columns 10 to 41.
  CopyRegion(SurfaceArg(args, 0), ZqrGF(args, 1), ZqrGF(args, 2), SurfaceArg(args, 3), ZqrGF(args, 4), ZqrGF(args, 5),
             ZqrGF(args, 6), ZqrGF(args, 7));
}

void F_SurfaceGetPixelExt(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  PixelValue(result, SurfaceArg(args, 0), ZqrGI32(args, 1), ZqrGI32(args, 2));
}

void F_SurfaceGetPixel(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  PixelValue(result, SurfaceArg(args, 0), ZqrGI32(args, 1), ZqrGI32(args, 2));
  if (RValue_Kind(result) == VALUE_REAL) {
    // Drops the top byte of a packed pixel, the fourth channel: 0xFF0088CC becomes 0x0088CC.
    // Values of the 8-bit and 16-bit formats are below the mask and pass unchanged.
    result->real = double(uint32_t(result->real) & 0xFFFFFFu);
  } else if (RValue_Kind(result) == VALUE_ARRAY && result->arr && result->arr->length > 3) {
    Array_SetLength(result->arr, 3);
  }
}

void F_SurfaceSave(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  // The zero size is a filler that SaveRect replaces because of the final true.
  SaveRect("F_SurfaceSave", SurfaceArg(args, 0), ZqrGS(args, 1), 0, 0, 0, 0, true);
}

void F_SurfaceSavePart(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  SaveRect("F_SurfaceSavePart", SurfaceArg(args, 0), ZqrGS(args, 1), ZqrGI32(args, 2), ZqrGI32(args, 3),
           ZqrGI32(args, 4), ZqrGI32(args, 5), false);
}

bool surface_set_target_direct(int32_t surface, int32_t depthSurface) {
  // Here -1 asks for the surface's own depth, which matches the one-argument form of
  // F_SurfaceSetTarget.
  return GR_Surface_SetTarget(0, surface, depthSurface == -1 ? surface : depthSurface);
}

// ---- the buffer built-ins' view of surfaces ----

namespace {

// False means only that the surface does not exist. A surface without the wanted texture returns
// true with out at its defaults, so callers must test out->texture too.
bool BufferSurfaceTextureOf(int32_t surface, bool depth, BufferSurfaceTexture* out) {
  if (!Surface_Exists(surface)) return false;
  const int32_t id = depth ? Surface_GetDepthTexture(surface) : Surface_GetTexture(surface);
  GPUTexture* texture = id >= 0 && Surface_Hooks.gpuTexture ? Surface_Hooks.gpuTexture(id) : nullptr;
  *out = BufferSurfaceTexture();
  if (texture == nullptr) return true;
  out->texture = texture;
  out->width = texture->width;
  out->height = texture->height;
  // Depth travels as one float a texel.
  out->bytesPerPixel = depth ? 4 : GR_Texture_BytesPerPixel(texture->kind);
  return true;
}

}  // namespace

void Surface_InstallBufferHooks() {
  // Starts from a copy of the installed hooks, so entries not set below keep their values. Nothing
  // takes effect until the copy is handed back at the end.
  BufferGraphicsHooks hooks = Buffer_GraphicsHooks();
  hooks.surfaceExists = Surface_Exists;
  hooks.surfaceTexture = BufferSurfaceTextureOf;
  hooks.readPixels = [](void* texture, int32_t x, int32_t y, int32_t w, int32_t h) -> void* {
    return GR_Texture_ReadPixels(static_cast<GPUTexture*>(texture), x, y, w, h);
  };
  hooks.readDepth = [](void* texture) -> void* { return GR_Texture_ReadDepth(static_cast<GPUTexture*>(texture)); };
  hooks.writePixels = [](const void* bytes, void* texture, int32_t x, int32_t y, int32_t w, int32_t h) {
    GR_Texture_WritePixels(bytes, static_cast<GPUTexture*>(texture), x, y, w, h);
  };
  // The bytes are read as floats, one per texel, so the buffer must hold a whole depth image of
  // them.
  hooks.writeDepth = [](const void* bytes, void* texture) {
    return GR_Texture_WriteDepth(static_cast<const float*>(bytes), static_cast<GPUTexture*>(texture));
  };
  Buffer_SetGraphicsHooks(hooks);
}
