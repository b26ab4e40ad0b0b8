// Surface textures through the texture table. Depth textures are made without
// the render-target flag: a depth buffer is bound as depth, never as colour.
#include "engine/sprite/SurfaceTextures.h"

#include "engine/graphics/Surface.h"
#include "engine/sprite/TexturePageDraw.h"
#include "engine/sprite/PNGWriter.h"
#include "engine/sprite/TextureTable.h"

namespace {

// Adapts the texture-table calls to the function shapes the surface hooks expect.
// SurfaceTextures_InstallHooks stores them all in Surface_Hooks, after which surface code reaches
// the texture table through those pointers alone. Wrappers exist just where the table call takes
// extra arguments, which they fill with zeros. One hook runs the other way and lets the texture
// table free the surfaces.
constexpr uint32_t kSurfaceTexDepthKind = 8;

int32_t SurfaceTexCreate(int32_t width, int32_t height, uint32_t kind) {
  // The depth kind passes even when the format query rejects it; another unsupported kind gives -1
  // and no table entry.
  if (!Texture_IsFormatSupported(kind) && kind != kSurfaceTexDepthKind) return -1;
  return Texture_CreateEmpty(width, height, kind != kSurfaceTexDepthKind, false, kind);
}

bool SurfaceTexDrawExt(int32_t id, float x, float y, float xscale, float yscale, float radians, int32_t colour,
                       float alpha) {
  return GR_Texture_DrawExt(id, 0.0f, 0.0f, x, y, xscale, yscale, radians, colour, alpha);
}

bool SurfaceTexDrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                        float yscale, int32_t colour, float alpha) {
  // The added 0.0f sits where the Ext call passes its radians, so parts are drawn unrotated.
  return GR_Texture_DrawPart(id, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
}

bool SurfaceTexDrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileH, bool tileV,
                         float viewLeft, float viewTop, float viewWidth, float viewHeight, int32_t colour,
                         float alpha) {
  return GR_Texture_DrawTiled(id, 0.0f, 0.0f, x, y, xscale, yscale, tileH, tileV, viewLeft, viewTop, viewWidth,
                              viewHeight, colour, alpha);
}

}  // namespace

void SurfaceTextures_InstallHooks() {
  Surface_Hooks.createTexture = SurfaceTexCreate;
  Surface_Hooks.unloadTexture = Texture_Unload;
  Surface_Hooks.gpuTexture = Texture_GetGPUTexture;
  Surface_Hooks.drawTexture = GR_Texture_Draw;
  Surface_Hooks.drawTextureExt = SurfaceTexDrawExt;
  Surface_Hooks.drawTexturePart = SurfaceTexDrawPart;
  Surface_Hooks.drawTextureGeneral = GR_Texture_DrawGeneral;
  Surface_Hooks.drawTextureTiled = SurfaceTexDrawTiled;
  Surface_Hooks.writePng = write_png_file;
  // This one fills the texture table's own hooks.
  Texture_Hooks.surfaceFreeAll = Surface_FreeAll;
}
