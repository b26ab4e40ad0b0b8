// The surface table and the surface stack. The table is 128 chained buckets
// keyed by id & 127, each bucket in creation order, so walking it (freeing
// all) visits surfaces in a stable order. The stack mirrors the device's
// render-target levels for stage 0: every stage-0 set pushes an entry, but a
// device level is pushed only when the targets actually change, so a reset
// pops a device level exactly when its entry's targets differ from the
// current ones.
#include "engine/graphics/Surface.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/TextureReadback.h"
#include "engine/graphics/View.h"
#include "engine/platform/Console.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"

// Gives integer ids to render-target textures, draws them, reads them back and nests them as
// drawing targets. The module state sits in one SurfaceState reached through SS(), while textures,
// drawing and cameras are reached through this hook table, which starts with every entry null. A
// surface is normally created, set and reset as a target in matching pairs, then freed. Releasing
// and resizing look at the same current targets that the set and reset calls maintain, because a
// texture must not be unloaded while it is still recorded as a target.
SurfaceHooks Surface_Hooks{};

namespace {

constexpr uint32_t kSurfaceDepthKind = 8;

// The current targets are kept apart from the stack: each entry holds what was current before its
// push. After setting A and then B, targets[0] is B while the entries hold -1 and A.
struct SurfaceState {
  std::array<std::vector<std::unique_ptr<SurfaceRecord>>, 128> buckets;
  int32_t count = 0;
  // The first id to try for a new surface. It moves on even when the creation then fails: with
  // nextId 5, a failed attempt uses up 5 and the next surface gets 6.
  int32_t nextId = 0;
  int32_t appSurface = kSurface_NoApplicationSurface;
  // The application surface's size is held outside its record, so it can still be reported while
  // the record is being recreated or after it is gone.
  int32_t appWidth = -1, appHeight = -1;
  bool depthForNew = true;
  int32_t targets[4] = {-1, -1, -1, -1};
  int32_t depthTarget = -1;
  SurfaceStackEntry stack[kSurface_StackSize];
  // The next free slot; the top entry is at stackCount - 1.
  int32_t stackCount = 0;
};

SurfaceState& SS() {
  static SurfaceState state;
  return state;
}

// The unsigned cast keeps the index in range for negative ids: 130 lands in bucket 2 and -1 in
// bucket 127, where the lookup simply finds no match.
std::vector<std::unique_ptr<SurfaceRecord>>& BucketOf(int32_t id) { return SS().buckets[uint32_t(id) & 127u]; }

void SurfaceFlush() {
  if (GR_Hooks.flushBatch) GR_Hooks.flushBatch();
}

// Erasing destroys the record, so pointers obtained from Surface_Get for this id are dead
// afterwards. The loop must stop there, since the erase also invalidates its iterator.
void RemoveRecord(int32_t id) {
  auto& bucket = BucketOf(id);
  for (auto it = bucket.begin(); it != bucket.end(); ++it) {
    if ((*it)->id == id) {
      bucket.erase(it);
      --SS().count;
      return;
    }
  }
}

// Null for a negative id without asking the hook, so a record with no depth texture (-1) leads to
// a null depth texture when it is set as a target.
GPUTexture* GpuTextureOf(int32_t textureId) {
  return Surface_Hooks.gpuTexture && textureId >= 0 ? Surface_Hooks.gpuTexture(textureId) : nullptr;
}

void UnloadTexture(int32_t textureId) {
  if (textureId >= 0 && Surface_Hooks.unloadTexture) Surface_Hooks.unloadTexture(textureId);
}

int32_t CreateTexture(int32_t width, int32_t height, uint32_t kind) {
  // Sizes the device cannot hold fail here, before the texture code clamps them.
  if (width <= 0 || height <= 0 || width > GR_MaxTextureSize() || height > GR_MaxTextureSize()) return -1;
  return Surface_Hooks.createTexture ? Surface_Hooks.createTexture(width, height, kind) : -1;
}

// Does nothing unless id is the application surface, so callers can pass any surface without
// checking first.
void SetAppSize(int32_t id, int32_t width, int32_t height) {
  if (id == SS().appSurface) {
    SS().appWidth = width;
    SS().appHeight = height;
  }
}

constexpr const char* kFormatNames[] = {"surface_rgba8unorm",  "surface_r16float",   "surface_r32float",
                                        "surface_rgba4unorm",  "surface_r8unorm",    "surface_rg8unorm",
                                        "surface_rgba16float", "surface_rgba32float"};
// Parallel to kFormatNames: the same index must hold the code and its name, so 9 at index 1 is
// surface_r16float. The depth kind 8 is left out, so it is not accepted as a surface format.
constexpr int64_t kFormatCodes[] = {6, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

// ---- the table ---------------------------------------------------------------------------

bool Surface_IsFormat(int64_t format) {
  return std::find(std::begin(kFormatCodes), std::end(kFormatCodes), format) != std::end(kFormatCodes);
}

const char* Surface_FormatName(int64_t format) {
  for (size_t i = 0; i < std::size(kFormatCodes); ++i)
    if (kFormatCodes[i] == format) return kFormatNames[i];
  return "surface_unknown";
}

SurfaceRecord* Surface_Get(int32_t id) {
  for (auto& record : BucketOf(id))
    if (record->id == id) return record.get();
  return nullptr;
}

bool Surface_Exists(int32_t id) { return Surface_Get(id) != nullptr; }
int32_t Surface_Count() { return SS().count; }

// The visitor must not create or free surfaces: either can change the bucket vector being walked.
void Surface_ForEach(void (*visit)(const SurfaceRecord* surface, void* user), void* user) {
  for (const auto& bucket : SS().buckets) {
    for (const auto& record : bucket) visit(record.get(), user);
  }
}

// A negative id makes a new record; any other id must already be in the table and gets new
// textures in place. In that second case the old texture ids are overwritten without being
// unloaded, so the caller releases them first, as Surface_Resize does.
int32_t Surface_Create(int32_t width, int32_t height, int32_t id, uint32_t format) {
  SurfaceState& s = SS();
  SurfaceRecord* record = nullptr;
  if (id < 0) {
    id = s.nextId;
    while (Surface_Exists(id)) ++id;
    s.nextId = id + 1;
    auto fresh = std::make_unique<SurfaceRecord>();
    fresh->id = id;
    record = fresh.get();
    BucketOf(id).push_back(std::move(fresh));
    ++s.count;
  } else {
    record = Surface_Get(id);
    if (record == nullptr) return -1;
  }
  // Takes the record out whether it was new or existing, so a failed recreation also ends the
  // surface's id. The lambda captures id by reference and therefore sees the one chosen above;
  // record must not be used after it runs.
  auto fail = [&]() {
    if (id == s.appSurface) SetAppSize(id, 1, 1);
    RemoveRecord(id);
    return -1;
  };
  const int32_t colour = CreateTexture(width, height, format);
  if (colour < 0) return fail();
  int32_t depth = -1;
  // Depth follows the module switch at this moment, not what the surface had before, so a resize
  // can add or drop the depth texture.
  if (s.depthForNew) {
    depth = CreateTexture(width, height, kSurfaceDepthKind);
    if (depth < 0) {
      // The record does not hold the colour texture yet, so it has to be unloaded here or nothing
      // would know its id.
      UnloadTexture(colour);
      return fail();
    }
  }
  record->texture = colour;
  record->depthTexture = depth;
  record->width = width;
  record->height = height;
  SetAppSize(id, width, height);
  return id;
}

// Leaves the record in the table with its old texture ids. The caller must then either remove it
// or clear those ids, otherwise a later release would unload them again.
SurfaceRecord* Surface_ReleaseTextures(int32_t id) {
  SurfaceRecord* record = Surface_Get(id);
  // This check has to come before the target test: -1 marks an empty target slot, so an id of -1
  // would otherwise match and pop the stack.
  if (record == nullptr) return nullptr;
  const SurfaceState& s = SS();
  // A surface that is a current target is popped before its textures go, so the previous targets
  // are asked for while this texture still exists.
  if (s.depthTarget == id || std::find(std::begin(s.targets), std::end(s.targets), id) != std::end(s.targets))
    GR_Surface_ResetTarget();
  UnloadTexture(record->texture);
  UnloadTexture(record->depthTexture);
  return record;
}

void Surface_Free(int32_t id, bool force) {
  // Without force the application surface is left alone; an id that is not in the table is ignored
  // either way.
  if (!force && id == SS().appSurface) return;
  if (!Surface_Exists(id)) return;
  SurfaceFlush();
  Surface_ReleaseTextures(id);
  RemoveRecord(id);
}

void Surface_FreeAll() {
  SurfaceState& s = SS();
  // Releasing may pop the stack, which reads the table: release everything
  // first, then empty the buckets.
  std::vector<int32_t> ids;
  for (const auto& bucket : s.buckets)
    for (const auto& record : bucket) ids.push_back(record->id);
  for (int32_t id : ids) Surface_ReleaseTextures(id);
  for (auto& bucket : s.buckets) bucket.clear();
  s.count = 0;
  s.appSurface = kSurface_NoApplicationSurface;
}

// Refuses while the surface is a current target or is remembered by any stack entry, because a
// later reset would return to it. The id survives a successful resize, but the new colour texture
// is always RGBA8, whatever the format was before.
bool Surface_Resize(int32_t id, int32_t width, int32_t height) {
  if (Surface_IsOnStack(id)) {
    Error_Raise(
        "Surface in use via surface_set_target(). It can not be resized until it has been removed from the surface "
        "stack.");
    return false;
  }
  SurfaceFlush();
  SurfaceRecord* record = Surface_ReleaseTextures(id);
  if (record == nullptr) return false;
  // Cleared at once, since the textures are already unloaded and the record stays in the table
  // until Surface_Create fills it again.
  record->texture = -1;
  record->depthTexture = -1;
  record->width = 0;
  record->height = 0;
  SetAppSize(id, 1, 1);
  return Surface_Create(width, height, id, kGPUKind_RGBA8) >= 0;
}

int32_t Surface_GetWidth(int32_t id) {
  // The application surface answers from the separately held size, even if its record is missing;
  // other surfaces without a record give -1.
  if (id == SS().appSurface) return SS().appWidth;
  const SurfaceRecord* record = Surface_Get(id);
  return record ? record->width : -1;
}

int32_t Surface_GetHeight(int32_t id) {
  if (id == SS().appSurface) return SS().appHeight;
  const SurfaceRecord* record = Surface_Get(id);
  return record ? record->height : -1;
}

int32_t Surface_GetTexture(int32_t id) {
  const SurfaceRecord* record = Surface_Get(id);
  return record ? record->texture : -1;
}

int32_t Surface_GetDepthTexture(int32_t id) {
  const SurfaceRecord* record = Surface_Get(id);
  return record ? record->depthTexture : -1;
}

bool Surface_HasDepth(int32_t id) { return Surface_GetDepthTexture(id) != -1; }

// Gives 0 when there is no texture; 0 is not among the format codes, so Surface_FormatName turns
// it into surface_unknown.
uint32_t Surface_GetFormat(int32_t id) {
  const GPUTexture* texture = GpuTextureOf(Surface_GetTexture(id));
  return texture ? texture->kind : 0;
}

// Looks at the current targets as well as the entries, because the topmost surface is in no entry:
// entries hold only what was current before each push.
bool Surface_IsOnStack(int32_t id) {
  const SurfaceState& s = SS();
  if (s.depthTarget == id || std::find(std::begin(s.targets), std::end(s.targets), id) != std::end(s.targets))
    return true;
  for (int32_t i = 0; i < s.stackCount; ++i) {
    const SurfaceStackEntry& e = s.stack[i];
    if (e.depthTarget == id || std::find(std::begin(e.targets), std::end(e.targets), id) != std::end(e.targets))
      return true;
  }
  return false;
}

int32_t Surface_ApplicationSurface() { return SS().appSurface; }
// A surface made before it became the application surface brings its size.
void Surface_SetApplicationSurface(int32_t id) {
  // An id without a record is still stored, and the application size then keeps its previous
  // value.
  SS().appSurface = id;
  if (const SurfaceRecord* record = Surface_Get(id)) SetAppSize(id, record->width, record->height);
}
void Surface_GetApplicationSize(int32_t* width, int32_t* height) {
  *width = SS().appWidth;
  *height = SS().appHeight;
}
bool Surface_DepthForNew() { return SS().depthForNew; }
void Surface_SetDepthForNew(bool depth) { SS().depthForNew = depth; }

// ---- drawing -------------------------------------------------------------------------------

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
}

void Surface_DrawPlain(int32_t id, float x, float y) {
  const SurfaceRecord* record = Surface_Get(id);
  if (record != nullptr && Surface_Hooks.drawTexture) Surface_Hooks.drawTexture(record->texture, x, y);
}

void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float degrees, int32_t colour,
                     float alpha) {
  const SurfaceRecord* record = Surface_Get(id);
  if (record != nullptr && Surface_Hooks.drawTextureExt)
    Surface_Hooks.drawTextureExt(record->texture, x, y, xscale, yscale, degrees * kDegreesToRadians, colour, alpha);
}

void Surface_DrawStretched(int32_t id, float x, float y, float width, float height, int32_t colour, float alpha) {
  const SurfaceRecord* record = Surface_Get(id);
  // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
  if (record == nullptr || !(width > 0.0f) || !(height > 0.0f)) return;
  if (record->width <= 0 || record->height <= 0 || !Surface_Hooks.drawTextureExt) return;
  // Size becomes scale: drawing a surface 100 wide at width 250 passes an x scale of 2.5.
  Surface_Hooks.drawTextureExt(record->texture, x, y, width / float(record->width), height / float(record->height),
                               0.0f, colour, alpha);
}

void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float degrees, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) {
  const SurfaceRecord* record = Surface_Get(id);
  if (record != nullptr && Surface_Hooks.drawTextureGeneral)
    Surface_Hooks.drawTextureGeneral(record->texture, left, top, width, height, x, y, xscale, yscale,
                                     degrees * kDegreesToRadians, c1, c2, c3, c4, alpha);
}

void Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileH, bool tileV, float viewLeft,
                       float viewTop, float viewWidth, float viewHeight, int32_t colour, float alpha) {
  const SurfaceRecord* record = Surface_Get(id);
  if (record != nullptr && Surface_Hooks.drawTextureTiled)
    Surface_Hooks.drawTextureTiled(record->texture, x, y, xscale, yscale, tileH, tileV, viewLeft, viewTop, viewWidth,
                                   viewHeight, colour, alpha);
}

// Unlike the other drawers, which skip a missing surface silently, this one raises an error. The
// result is also false when the hook is absent.
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, int32_t colour, float alpha) {
  const SurfaceRecord* record = Surface_Get(id);
  if (record == nullptr) {
    Error_Raise("Trying to use non-existing surface.");
    return false;
  }
  return Surface_Hooks.drawTexturePart &&
         Surface_Hooks.drawTexturePart(record->texture, left, top, width, height, x, y, xscale, yscale, colour, alpha);
}

uint32_t* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (GR_Device() == nullptr) return nullptr;
  GPUTexture* texture = GpuTextureOf(Surface_GetTexture(id));
  if (texture == nullptr) return nullptr;
  // Draws still waiting in the batch must reach the surface before its pixels are read.
  SurfaceFlush();
  if (texture->kind != kGPUKind_RGBA8) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                           Surface_FormatName(texture->kind), "surface_rgba8unorm");
    return nullptr;
  }
  // Keeps the byte count within 32 bits: 32768 x 16384 pixels is 536870912, one more than
  // INT32_MAX / 4 allows, so it is refused. The 64-bit product avoids overflow in the test itself.
  if (width <= 0 || height <= 0 || int64_t(width) * height > int64_t(INT32_MAX) / 4) return nullptr;
  // Only reports the problem; the read goes on. The sums are widened so that a large x or y cannot
  // wrap and look as if it were inside.
  if (x < 0 || y < 0 || int64_t(x) + width > texture->width || int64_t(y) + height > texture->height) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y,
                           width, height);
  }
  // The read-back places the inside part and zeroes the rest; a rectangle
  // wholly outside still gives a zeroed block of the requested size.
  uint8_t* block = GR_Texture_ReadPixels(texture, x, y, width, height);
  if (block == nullptr) block = static_cast<uint8_t*>(MemoryManager_AllocateArray(size_t(width) * size_t(height), 4));
  return reinterpret_cast<uint32_t*>(block);
}

// ---- the stack ---------------------------------------------------------------------------------

int32_t Surface_GetTarget() { return SS().targets[0]; }
int32_t Surface_GetTargetDepth() { return SS().depthTarget; }
int32_t Surface_GetTargetExt(int32_t stage) { return stage >= 0 && stage < 4 ? SS().targets[stage] : -1; }
int32_t Surface_StackCount() { return SS().stackCount; }
const SurfaceStackEntry* Surface_StackEntry(int32_t index) {
  return index >= 0 && index < SS().stackCount ? &SS().stack[index] : nullptr;
}

// Entries that would have restored this camera are marked -2, so a new camera that gets the same
// id is not mistaken for it. Their view and matrices stay and are given to the active camera at
// the reset.
void Surface_ForgetCamera(int32_t camera) {
  for (int32_t i = 0; i < SS().stackCount; ++i)
    if (SS().stack[i].camera == camera) SS().stack[i].camera = -2;
}

// Stage 0 pushes an entry even if the targets stay the same, so each successful set needs its own
// reset. Stages 1 to 3 push nothing; they go back to their old values when the stage-0 entry
// beneath them is popped.
bool GR_Surface_SetTarget(int32_t stage, int32_t surface, int32_t depthSurface) {
  SurfaceState& s = SS();
  if (stage < 0 || stage > 3) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "surface_set_target failing as stage not valid %d %d\n", stage,
                           s.stackCount);
    return false;
  }
  // Without a separate depth surface the colour surface supplies its own. Setting A again while A
  // is current with its own depth therefore counts as unchanged.
  if (stage == 0 && depthSurface == -1) depthSurface = surface;
  const bool changed = surface != s.targets[stage] || (stage == 0 && depthSurface != s.depthTarget);
  if (changed) {
    if (GR_Device() == nullptr) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "surface_set_target failing as graphics are not valid %d\n",
                             s.stackCount);
      return false;
    }
    SurfaceFlush();
  }
  const SurfaceRecord* record = Surface_Get(surface);
  if (record == nullptr) {
    Error_Raise("Trying to set a surface target that does not exist.");
    return false;
  }
  GPUTexture* depthTexture = nullptr;
  if (depthSurface != -1) {
    const SurfaceRecord* depthRecord = Surface_Get(depthSurface);
    if (depthRecord == nullptr) {
      Error_Raise("Trying to use a depth buffer of a surface target that does not exist.");
      return false;
    }
    depthTexture = GpuTextureOf(depthRecord->depthTexture);
  }
  GPUTexture* colour = GpuTextureOf(record->texture);
  if (colour == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "surface_set_target failing as texture is NULL\n");
    return false;
  }
  if (s.stackCount >= kSurface_StackSize) {
    Error_Raise("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return false;
  }
  if (stage != 0) {
    if (!changed) return true;
    s.targets[stage] = surface;
    return GR_SetRenderTarget(stage, colour, nullptr);
  }

  SurfaceStackEntry& e = s.stack[s.stackCount++];
  // A popped slot keeps its old contents, so it is put back to defaults before being filled.
  e = SurfaceStackEntry();
  GR_GetViewport(&e.viewport[0], &e.viewport[1], &e.viewport[2], &e.viewport[3]);
  e.camera = Surface_Hooks.activeCamera ? Surface_Hooks.activeCamera(e.view, e.viewMatrix, e.projMatrix) : -1;
  if (e.camera < 0) {
    // Any negative answer becomes -1, keeping -2 free for a camera destroyed after the push. The
    // view then comes from the current view values, and the matrices are zeroed since the hook was
    // handed those arrays.
    e.camera = -1;
    const GR_ViewValues& view = GR_GetView();
    e.view[0] = view.x;
    e.view[1] = view.y;
    e.view[2] = view.width;
    e.view[3] = view.height;
    e.view[4] = view.angle;
    std::memset(e.viewMatrix, 0, sizeof e.viewMatrix);
    std::memset(e.projMatrix, 0, sizeof e.projMatrix);
  }
  e.spriteCullOff = Surface_Hooks.spriteCullOff ? Surface_Hooks.spriteCullOff() : 0;
  // Must be copied before the new surface is recorded below, as this is what the reset compares
  // with and returns to.
  std::copy(std::begin(s.targets), std::end(s.targets), e.targets);
  e.depthTarget = s.depthTarget;
  if (!changed) return true;

  if (!GR_PushRenderTargets()) {
    Error_Raise("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return false;
  }
  if (!GR_SetRenderTarget(0, colour, depthTexture)) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "surface_set_target failing as SetRenderTarget failed %d\n",
                           s.stackCount);
    return false;
  }
  // The new target starts with a viewport and a default camera view that cover the whole surface
  // from its top-left corner.
  GR_SetViewport(0, 0, record->width, record->height);
  if (Surface_Hooks.setDefaultCameraView)
    Surface_Hooks.setDefaultCameraView(0.0f, 0.0f, float(record->width), float(record->height), 0.0f);
  s.targets[0] = surface;
  s.depthTarget = depthSurface;
  View_MarkChanged();
  return true;
}

bool GR_Surface_ResetTarget() {
  SurfaceState& s = SS();
  if (s.stackCount == 0) {
    Error_Raise("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
    return false;
  }
  // A copy, not a reference: once the count drops, the slot is free and a push made from a hook
  // below could overwrite it.
  const SurfaceStackEntry e = s.stack[s.stackCount - 1];
  bool differs = e.depthTarget != s.depthTarget;
  for (int32_t i = 0; i < 4; ++i) differs = differs || e.targets[i] != s.targets[i];
  if (differs) {
    if (GR_Device() == nullptr) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "surface_reset_target failing as graphics not valid %d\n",
                             s.stackCount);
      return false;
    }
    SurfaceFlush();
    // Nothing has been popped from the stack yet, so a failure here leaves the entry and the
    // current targets as they were.
    if (!GR_PopRenderTargets()) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "surface_reset_target failing as RestoreRenderTarget fails %d\n",
                             s.stackCount);
      return false;
    }
  }
  --s.stackCount;
  // All four stages go back together, so targets set on stages 1 to 3 since the push are undone
  // too.
  std::copy(std::begin(e.targets), std::end(e.targets), s.targets);
  s.depthTarget = e.depthTarget;
  if (Surface_Hooks.setSpriteCullOff) Surface_Hooks.setSpriteCullOff(e.spriteCullOff);

  // The hook is asked only when the last entry has gone; if it returns true, the viewport and
  // camera saved in the entry are not used.
  if (s.stackCount == 0 && Surface_Hooks.restoreApplicationSurfaceView &&
      Surface_Hooks.restoreApplicationSurfaceView()) {
    // The room renderer put its own view back.
  } else if (differs) {
    GR_SetViewport(e.viewport[0], e.viewport[1], e.viewport[2], e.viewport[3]);
    const int32_t defaultCamera = Surface_Hooks.defaultCamera ? Surface_Hooks.defaultCamera() : -1;
    const bool live = e.camera >= 0 && Surface_Hooks.cameraExists && Surface_Hooks.cameraExists(e.camera);
    if (live && Surface_Hooks.restoreCamera) Surface_Hooks.restoreCamera(e.camera, e.viewMatrix, e.projMatrix);
    // A live camera other than the default is finished after restoreCamera. The default camera
    // also gets the saved view applied, as does the active camera when the saved one is gone. With
    // camera 3 saved and 0 the default, only restoreCamera runs; with -2 saved, the view and the
    // saved matrices go to the active camera.
    if (!live || e.camera == defaultCamera) {
      if (Surface_Hooks.applyViewToActiveCamera) Surface_Hooks.applyViewToActiveCamera(e.view);
      // An entry pushed without a camera holds no matrices: the active camera
      // keeps its own (set up just now from the entry's view).
      if (Surface_Hooks.applyActiveCamera) {
        if (e.camera == -1)
          Surface_Hooks.applyActiveCamera(nullptr, nullptr);
        else
          Surface_Hooks.applyActiveCamera(e.viewMatrix, e.projMatrix);
      }
    }
  }
  if (differs) View_MarkChanged();
  return true;
}

// Ids start again from 0; Surface_Hooks is not part of the state and keeps its entries.
void Surface_ResetForTests() { SS() = SurfaceState(); }
