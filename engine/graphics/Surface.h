// Surfaces: render-target textures known to scripts by an integer id, and the
// surface stack behind surface_set_target / surface_reset_target.
// Invariants: an id is never reused while its record is in the table (the
// next id only grows); a record in the table has a colour texture except
// while it is being recreated by a resize; the stack holds at most 17
// entries, one per stage-0 push, each remembering the targets, viewport, view
// and camera to restore when it is popped.
// The texture table, the cameras and the room renderer sit above or beside
// this code; they are reached through Surface_Hooks (every entry may be null:
// that service is absent and the call site does without it).
#pragma once

#include <cstdint>

struct GPUTexture;

struct SurfaceRecord {
  int32_t id = 0;
  int32_t texture = -1;       // colour texture id in the texture table
  int32_t depthTexture = -1;  // -1: no depth
  int32_t width = 0;
  int32_t height = 0;
};

struct SurfaceStackEntry {
  int32_t viewport[4] = {};
  float view[5] = {};  // x, y, width, height, angle
  float viewMatrix[16] = {};
  float projMatrix[16] = {};
  int32_t camera = -1;  // -1 none; -2 destroyed since the push
  uint8_t spriteCullOff = 0;
  int32_t targets[4] = {-1, -1, -1, -1};
  int32_t depthTarget = -1;
};

constexpr int32_t kSurface_StackSize = 17;
constexpr int32_t kSurface_NoApplicationSurface = int32_t(0xFEEEDEADu);

struct SurfaceHooks {
  // ---- the texture table ----
  // A render texture (depth when kind is 8); its id or -1.
  int32_t (*createTexture)(int32_t width, int32_t height, uint32_t kind);
  void (*unloadTexture)(int32_t id);
  GPUTexture* (*gpuTexture)(int32_t id);
  // The texture drawers (whole, extended, part, general, tiled); false when nothing was drawn.
  bool (*drawTexture)(int32_t id, float x, float y);
  bool (*drawTextureExt)(int32_t id, float x, float y, float xscale, float yscale, float radians, int32_t colour,
                         float alpha);
  bool (*drawTexturePart)(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                          float yscale, int32_t colour, float alpha);
  bool (*drawTextureGeneral)(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float radians, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                             float alpha);
  bool (*drawTextureTiled)(int32_t id, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                           float viewLeft, float viewTop, float viewWidth, float viewHeight, int32_t colour,
                           float alpha);

  // The PNG writer (file names are save-area names); 1 when written.
  int (*writePng)(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
  // The room renderer: a pending size for the application surface, applied on its next frame.
  void (*requestApplicationSurfaceResize)(int32_t width, int32_t height);

  // ---- cameras ----
  // The active camera's id (-1: none), with its view rectangle and angle and
  // its view and projection matrices.
  int32_t (*activeCamera)(float view[5], float viewMatrix[16], float projMatrix[16]);
  bool (*cameraExists)(int32_t camera);
  int32_t (*defaultCamera)();
  // The camera becomes active, takes the matrices and is applied.
  void (*restoreCamera)(int32_t camera, const float viewMatrix[16], const float projMatrix[16]);
  // The active camera (if any) takes the matrices (null: keeps its own) and is applied.
  void (*applyActiveCamera)(const float* viewMatrix, const float* projMatrix);
  // The room renderer: the default camera's 2D view; its view set-up applied
  // to the active camera; and, while it draws into the application surface,
  // the restore after the last pop (true when it did it).
  void (*setDefaultCameraView)(float x, float y, float width, float height, float angle);
  void (*applyViewToActiveCamera)(const float view[5]);
  bool (*restoreApplicationSurfaceView)();
  // The sprite-culling switch.
  uint8_t (*spriteCullOff)();
  void (*setSpriteCullOff)(uint8_t off);
};
extern SurfaceHooks Surface_Hooks;

// ---- the table ----
int32_t Surface_Create(int32_t width, int32_t height, int32_t id, uint32_t format);
void Surface_Free(int32_t id, bool force);
void Surface_FreeAll();
SurfaceRecord* Surface_ReleaseTextures(int32_t id);
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
SurfaceRecord* Surface_Get(int32_t id);
bool Surface_Exists(int32_t id);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
int32_t Surface_GetDepthTexture(int32_t id);
bool Surface_HasDepth(int32_t id);
uint32_t Surface_GetFormat(int32_t id);
bool Surface_IsOnStack(int32_t id);
bool Surface_IsFormat(int64_t format);
const char* Surface_FormatName(int64_t format);
int32_t Surface_Count();
// Every surface record, in the table's bucket order (the debugger's list).
void Surface_ForEach(void (*visit)(const SurfaceRecord* surface, void* user), void* user);

// Module state read and set by the room renderer and the built-ins.
int32_t Surface_ApplicationSurface();
void Surface_SetApplicationSurface(int32_t id);
void Surface_GetApplicationSize(int32_t* width, int32_t* height);
bool Surface_DepthForNew();
void Surface_SetDepthForNew(bool depth);

// ---- drawing ----
void Surface_DrawPlain(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float degrees, int32_t colour,
                     float alpha);
void Surface_DrawStretched(int32_t id, float x, float y, float width, float height, int32_t colour, float alpha);
void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float degrees, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha);
void Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileH, bool tileV, float viewLeft,
                       float viewTop, float viewWidth, float viewHeight, int32_t colour, float alpha);
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, int32_t colour, float alpha);

// The pixels of a rectangle of the surface as a memory-manager block of
// width x height 32-bit pixels, rows top to bottom (the caller frees it);
// parts outside the surface are zero. Null without a device, for an absent
// surface or one that is not rgba8unorm. The sprite area wraps it in a bitmap.
uint32_t* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

// ---- the stack ----
bool GR_Surface_SetTarget(int32_t stage, int32_t surface, int32_t depthSurface);
bool GR_Surface_ResetTarget();
int32_t Surface_GetTarget();
int32_t Surface_GetTargetDepth();
int32_t Surface_GetTargetExt(int32_t stage);
void Surface_ForgetCamera(int32_t camera);
int32_t Surface_StackCount();
const SurfaceStackEntry* Surface_StackEntry(int32_t index);

// Empties the table and the stack and puts the module state back as at
// start-up, without touching textures; for tests.
void Surface_ResetForTests();
