// Sprite_Register: the sprite area's decoders and bitmaps are called
// directly and install no built-ins yet. Asynchronous decodes go to the
// process's job manager; the texture-scale hook is filled by graphics. The
// texture table fills the reader's TXTR and EMBI steps and the graphics
// area's decoder and texture-table hooks; the sprite table the SPRT step,
// the reader's sprite steps and the instance area's sprite questions.
#include "engine/sprite/SpriteRegister.h"
#include "engine/sprite/SplashTexture.h"

#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GraphicsBuiltins.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/graphics/RoomRender.h"
#include "engine/room/Background.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/JobManager.h"
#include "engine/run/RunRegister.h"
#include "engine/script/AssetLookup.h"
#include "engine/sprite/Bitmap.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/ShaderTextures.h"
#include "engine/sprite/SkeletonAnimState.h"
#include "engine/sprite/SkeletonResource.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBuiltins.h"
#include "engine/sprite/SpriteDraw.h"
#include "engine/sprite/SpriteEffectTextures.h"
#include "engine/sprite/SpriteLoad.h"
#include "engine/sprite/SpriteLoadBuiltins.h"
#include "engine/sprite/SurfaceTextures.h"
#include "engine/sprite/TextureGroupBuiltins.h"
#include "engine/sprite/TextureGroups.h"
#include "engine/sprite/TextureLoadManager.h"
#include "engine/sprite/TexturePageDraw.h"
#include "engine/sprite/TextureTable.h"
#include "engine/sprite/Vector.h"
#include "engine/value/Instance.h"

namespace {

// Before start-up makes the manager, a decode runs at once on the caller.
int32_t PushImageJob(void (*job)(void* argument), void* argument, bool forceMain) {
  return Jobs_PushTo(job, argument, forceMain) ? 0 : -1;
}

// The room renderer's sprite and texture services.
void FillRoomRenderHooks() {
  RoomRenderHooks& h = RoomRender_Hooks;
  h.spriteExists = &Sprite_Exists;
  h.spriteSize = [](int32_t index, int32_t* width, int32_t* height) {
    const CSprite* sprite = Sprite_Get(index);
    if (!sprite) return false;
    *width = sprite->width;
    *height = sprite->height;
    return true;
  };
  h.spriteNineSlice = [](int32_t index) {
    const CSprite* sprite = Sprite_Get(index);
    return sprite && sprite->nineSlice && sprite->nineSlice->enabled;
  };
  h.spriteDraw = [](int32_t index, float frame, float x, float y, float xscale, float yscale, float angle,
                    uint32_t colour, float alpha) {
    if (CSprite* s = Sprite_Get(index)) s->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
  };
  h.spriteDrawPart = [](int32_t index, float frame, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, uint32_t colour, float alpha) {
    if (CSprite* s = Sprite_Get(index)) s->DrawPart(frame, left, top, width, height, x, y, xscale, yscale, colour, alpha);
  };
  // Backgrounds tile from the sprite's corner and have reported a nine-slice
  // sprite themselves: origin and nine-slice are set aside for the draw.
  h.spriteDrawTiledAtOrigin = [](int32_t index, float frame, float x, float y, float xscale, float yscale, bool htiled,
                                 bool vtiled, float left, float top, float width, float height, uint32_t colour,
                                 float alpha) {
    CSprite* s = Sprite_Get(index);
    if (!s) return;
    const int32_t xOrigin = s->xOrigin, yOrigin = s->yOrigin;
    const bool nineSlice = s->nineSlice && s->nineSlice->enabled;
    s->xOrigin = s->yOrigin = 0;
    if (nineSlice) s->nineSlice->enabled = false;
    s->DrawTiled(frame, x, y, xscale, yscale, htiled, vtiled, left, top, width, height, colour, alpha);
    s->xOrigin = xOrigin;
    s->yOrigin = yOrigin;
    if (nineSlice) s->nineSlice->enabled = true;
  };
  h.drawInstance = [](CInstance* instance, bool plain) {
    CSprite* s = Sprite_Get(instance->m_spriteIndex);
    if (!s) return;
    if (plain)
      s->DrawInstanceSimple(instance);
    else
      s->DrawInstance(instance);
  };
  h.texture = [](int32_t id, RoomRenderTexture* out) {
    const TextureEntry* e = Texture_GetForUse(id, false, false, false, true);
    if (!e || !e->gpuTexture) return false;
    *out = RoomRenderTexture{e->gpuTexture, e->width, e->height, e->texelWidth, e->texelHeight};
    return true;
  };
  h.pageDrawGeneral = [](const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                         float y, float xscale, float yscale, float radians, uint32_t c1, uint32_t c2, uint32_t c3,
                         uint32_t c4, float alpha) {
    return GR_TPE_DrawGeneral(const_cast<TexturePageEntry*>(entry), left, top, width, height, x, y, xscale, yscale,
                              radians, int32_t(c1), int32_t(c2), int32_t(c3), int32_t(c4), alpha);
  };
  h.textureDrawGeneral = [](int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float radians, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha) {
    return GR_Texture_DrawGeneral(id, left, top, width, height, x, y, xscale, yscale, radians, int32_t(c1),
                                  int32_t(c2), int32_t(c3), int32_t(c4), alpha);
  };
  if (!RoomService_Hooks.spriteFrameCount)
    RoomService_Hooks.spriteFrameCount = [](int32_t index) {
      const CSprite* sprite = Sprite_Get(index);
      return sprite ? sprite->frameCount : 0;
    };
  // Tilesets' own textures (made from bitmaps) live in the texture table.
  Background_Hooks.textureFromBitmap = [](CBitmap32* bitmap) { return Texture_CreateFromBitmap(bitmap); };
  Background_Hooks.texturePreload = &Texture_Preload;
  Background_Hooks.textureUnload = &Texture_Unload;
  Background_Hooks.bitmapFree = [](CBitmap32* bitmap) { delete bitmap; };
  Background_Hooks.bitmapSize = [](const CBitmap32* bitmap, int32_t* width, int32_t* height) {
    *width = bitmap->GetWidth();
    *height = bitmap->GetHeight();
  };
}

// The frame loop's questions about sprites: the playback speed of an
// instance's sprite (a sprite element's too) and the skeletal payloads that
// did not load, reported once start-up is done.
void FillRunHooks() {
  const auto playback = [](int32_t index, float* speed, int32_t* type) {
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return false;
    Sprite_GetPlayback(sprite, speed, type);
    return true;
  };
  if (!Run_Hooks.spritePlayback) Run_Hooks.spritePlayback = playback;
  if (!RoomService_Hooks.spritePlayback) RoomService_Hooks.spritePlayback = playback;
  if (!Run_Hooks.skeletonErrorCount) Run_Hooks.skeletonErrorCount = &Sprite_SkeletonErrors;
}

// Sprites by name and index for the asset lookups, and the camera question
// of tiled drawing (a perspective camera draws one stretched frame instead).
void FillAssetAndCameraHooks() {
  AssetKindHooks& sprites = Asset_Hooks.kinds[ASSET_SPRITE];
  sprites.find = &Sprite_Find;
  sprites.exists = &Sprite_Exists;
  sprites.name = [](int32_t index) { return Sprite_Exists(index) ? Sprite_GetName(index) : nullptr; };
  sprites.collectIds = [](int32_t** list, int32_t* count, int32_t* capacity) {
    std::vector<int32_t> ids;
    Sprite_ListIds(&ids);
    for (int32_t id : ids) AssetIdList_Append(list, count, capacity, id);
  };
  TexturePageDraw_Hooks.perspectiveCamera = [] {
    const ViewCamera* camera = CameraPool::GetActiveCamera();
    if (camera == nullptr) return false;
    float projection[16];
    camera->GetProjMat(projection);
    return projection[11] != 0.0f;
  };
}

}  // namespace

void Sprite_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Run_Register();
  Graphics_Register();
  Image_Hooks.pushJob = &PushImageJob;
  Image_Hooks.textureScale = &GR_GetGlobalTextureScale;
  Textures_InstallHooks();
  TextureGroups_InstallHooks();
  TextureLoadManager_InstallHooks();
  // Page and group loads advance once per frame, as the draw phase begins.
  Run_Hooks.textureLoadPending = [] { TextureLoadManager::Get()->Update(); };
  TextureGroupBuiltins_Install();
  ShaderTextures_InstallHooks();
  SurfaceTextures_InstallHooks();
  Sprites_InstallHooks();
  SkeletonResource_InstallHooks();
  SkeletonAnimState_InstallHooks();
  SkeletonBuiltins_Install();
  SpriteBuiltins_Install();
  SpriteParticleFrames_InstallHooks();
  // The drawing built-ins ask the sprite table which sprites exist and of what kind.
  DrawBuiltin_Hooks.spriteExists = &Sprite_Exists;
  Splash_InstallHooks();
  DrawBuiltin_Hooks.spriteKind = [](int32_t index) {
    const CSprite* sprite = Sprite_Get(index);
    return sprite != nullptr ? sprite->kind : int32_t(SPRITE_BITMAP);
  };
  FontTextures_InstallHooks();
  SpriteDraw_InstallHooks();
  Vector_InstallHooks();
  FillRoomRenderHooks();
  FillRunHooks();
  FillAssetAndCameraHooks();
  SpriteEffectTextures_InstallHooks();
  SpriteLoad_InstallHooks();
  SpriteLoadBuiltins_Install();
}
