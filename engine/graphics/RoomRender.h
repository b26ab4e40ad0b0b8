// The room renderer: each frame's DrawRoom (views, the application surface,
// the Pre and Post Draw passes, the GUI pass and the cursor), the walks over
// a room's layers and the drawing of every element kind.
// It lives in graphics rather than in the room area because nearly every
// step is device work (targets, viewports, cameras, states, the batch) and
// graphics may read the room it draws; what only the sprite area can do
// (sprites, texture pages) is reached through RoomRender_Hooks.
// Invariants: the GUI pass flag is true only while the GUI pass runs; the
// view scales are 1 outside the view loop and the GUI pass; every walk
// restores the current-event globals it changed, and every layer it enters
// is left (shader reset, GUI hooks ended) before the next one.
#pragma once

#include <cstdint>

#include "engine/room/Room.h"

class CBackground;
struct GPUTexture;
struct TexturePageEntry;

// Drawing event numbers of event type 8.
constexpr int32_t kDraw_Normal = 0;
constexpr int32_t kDraw_Gui = 64;
constexpr int32_t kDraw_Begin = 72;
constexpr int32_t kDraw_End = 73;
constexpr int32_t kDraw_GuiBegin = 74;
constexpr int32_t kDraw_GuiEnd = 75;
constexpr int32_t kDraw_Pre = 76;
constexpr int32_t kDraw_Post = 77;
constexpr int32_t kDraw_EventType = 8;

// A texture as the tilemap drawer needs it.
struct RoomRenderTexture {
  GPUTexture* gpu = nullptr;
  int32_t width = 0, height = 0;
  float texelWidth = 0.0f, texelHeight = 0.0f;
};

// Services of the sprite area (and of later areas: particles, sequences,
// layer effects). Every entry may be null: that element then draws nothing.
struct RoomRenderHooks {
  bool (*spriteExists)(int32_t sprite);
  bool (*spriteSize)(int32_t sprite, int32_t* width, int32_t* height);
  bool (*spriteNineSlice)(int32_t sprite);
  void (*spriteDraw)(int32_t sprite, float frame, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha);
  void (*spriteDrawPart)(int32_t sprite, float frame, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, uint32_t colour, float alpha);
  // The sprite's frame tiled with its origin at (0, 0), whatever its own origin.
  void (*spriteDrawTiledAtOrigin)(int32_t sprite, float frame, float x, float y, float xscale, float yscale,
                                  bool htiled, bool vtiled, float left, float top, float width, float height,
                                  uint32_t colour, float alpha);
  // The default drawing of an instance (plain or general form).
  void (*drawInstance)(CInstance* instance, bool plain);
  // A texture id of the texture table, fetched for use; false when unusable.
  bool (*texture)(int32_t id, RoomRenderTexture* out);
  // Part drawing through a page entry or a texture id (angle in radians).
  bool (*pageDrawGeneral)(const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                          float y, float xscale, float yscale, float radians, uint32_t c1, uint32_t c2, uint32_t c3,
                          uint32_t c4, float alpha);
  bool (*textureDrawGeneral)(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float radians, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha);
  // Particle systems: position and angle of a visible system (false: none or
  // hidden), and its drawing under a world matrix.
  bool (*particleSystem)(int32_t system, float* x, float* y, float* angle);
  void (*particleSystemDraw)(int32_t system, const float world[16], uint32_t colour, float alpha);
  // Sequence elements.
  void (*drawSequence)(RoomLayer* layer, LayerElement* element);
  // A layer's effect object, when its effect value names one (null otherwise).
  ZqrObjectBase* (*layerEffect)(RoomLayer* layer);
  // Calls an effect object's method with one argument.
  void (*callEffectMethod)(ZqrObjectBase* effect, const char* name, const RValue* argument);
};
extern RoomRenderHooks RoomRender_Hooks;

// ---- the renderer's state ---------------------------------------------------------------

struct RoomRenderState {
  bool applicationSurfaceInUse = false;
  int32_t currentWidth = 640, currentHeight = 480;
  int32_t savedWidth = -1, savedHeight = -1;
  bool pendingResize = false;
  int32_t pendingWidth = 0, pendingHeight = 0;
  float viewScaleX = 1.0f, viewScaleY = 1.0f;
  int32_t currentView = 0;
  GPUTexture* viewSurfaceTexture = nullptr;
  int32_t cull[4] = {0, 0, 0, 0};  // left, top, right, bottom
  bool inGuiPass = false;
  bool guiTransformBuilt = false;
  float guiScaleX = 1.0f, guiScaleY = 1.0f, guiOffsetX = 0.0f, guiOffsetY = 0.0f;
  float guiMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
RoomRenderState& RoomRender_State();
// Back to the start-up state; the view cache emptied.
void RoomRender_ResetForTests();

// ---- the frame --------------------------------------------------------------------------

void DrawRoom();
void DrawTheRoom(const int32_t cull[4]);
void Room_UpdateRenderSize();
void Room_UpdateViews();
void Camera_SetDefaultView(float x, float y, float width, float height, float angle);
void Room_ApplyGUITransform();
// True when the GUI pass was running and its view was put back.
bool Room_RestoreGUIView();
void Room_DrawApplicationSurface(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                                 bool resetStates);
// The rectangle (x, y, width, height) the surface occupies in a destination
// of the given size, letterboxed or pillarboxed when the aspect is kept.
void Room_FitSurface(float surfaceWidth, float surfaceHeight, float width, float height, bool keepAspect,
                     float out[4]);
// The room point under the current view, in render-target pixels.
void Room_PointToPort(float x, float y, int32_t* outX, int32_t* outY);

// ---- the layer walks -------------------------------------------------------------------

void Room_DrawLayers(int32_t mask);
void Room_LayerEventPass(int32_t type, int32_t number, int32_t mask);
bool Room_PreDrawPass(int32_t type, int32_t number, bool clearFirst);
void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t number);
void Layer_CallEffectHook(RoomLayer* layer, const char* name, int32_t type, int32_t number);
void Layer_ApplyShader(int32_t shader);

// ---- elements -----------------------------------------------------------------------------

void Layer_DrawBackground(RoomLayer* layer, LayerElement* element);
// With a layer the origin is the layer's offset plus the tilemap's and the
// depth the current one; without, the given position and depth.
void Tilemap_Draw(RoomLayer* layer, LayerElement* element, float x, float y, float depth);
// One tile (draw_tile): true when something was drawn.
bool Tileset_DrawTile(int32_t tileset, uint32_t word, float frame, float x, float y, float depth);
void Layer_DrawText(RoomLayer* layer, LayerElement* element);
void Text_DrawInFrame(const char* text, int32_t font, uint32_t colour, float alpha, int32_t frameWidth,
                      int32_t frameHeight, uint32_t alignment, bool wrap, float charSpacing, float lineSpacing);
// CBackground::DrawGeneral: the part of a tileset image (angle in degrees).
bool Background_DrawGeneral(const CBackground* background, float left, float top, float width, float height, float x,
                            float y, float xscale, float yscale, float degrees, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);

// Counters of the last tilemap draw (benchmarks): cells visited, tiles drawn.
struct TilemapDrawStats {
  int64_t cellsVisited = 0;
  int64_t tilesDrawn = 0;
};
extern TilemapDrawStats Tilemap_LastDrawStats;

// Fills the run area's frame hook, the room's GUI-layer hooks, the surface
// stack's renderer hooks, the GUI size hooks and the pixel mapping.
void RoomRender_Register();
