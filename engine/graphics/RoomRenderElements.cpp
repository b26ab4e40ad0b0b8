// Element drawing of the room renderer: backgrounds, tilemaps and single
// tiles through a tileset, and text elements (clipped to their frame through
// the stencil when they overflow it).
// Invariants: a tilemap visits only cells inside the culling rectangle (clamped
// to the map) and reserves at most 16384 vertices at a time, giving back what
// it did not write; a tile index or frame outside the tileset's table draws
// nothing; a tile size or column count of 0 (or below) draws nothing and
// never divides; a clipped text puts back the nine render states it changed.
#include <algorithm>
#include <cmath>

#include "engine/graphics/Matrix.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/RoomRender.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/TextDraw.h"
#include "engine/graphics/TexturePageEntry.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/GpuState.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/room/Background.h"
#include "engine/value/Error.h"

namespace {

// Turns background, tilemap, tile and text elements into batched vertices or calls on the
// RoomRender_Hooks entries. Tilemaps and single tiles share one path: the geometry check, then
// PrepareAtlas, then AnimatedTile to find the image, and last either WriteTile for batched quads
// or DrawTileGeneral for trimmed page areas. Text first builds a world matrix and then lays out,
// clips and draws its lines in Text_DrawInFrame. The code relies on shared device state (matrices,
// render states, draw colour, font), so each function that changes it saves the old values and
// puts them back. FilledQuad only queues vertices, so its callers flush before they restore
// anything.
constexpr uint32_t kTileIndexBits = 0x7FFFF;
// Orientation bits sit above the index bits in a cell word. The tile masks are applied only for
// the index lookup; the drawing functions read these three bits from the unmasked word.
constexpr uint32_t kTileMirror = 0x10000000;
constexpr uint32_t kTileFlip = 0x20000000;
constexpr uint32_t kTileRotate = 0x40000000;
// Six vertices make one tile, and the integer division keeps reservations to whole tiles: a limit
// of 16384 gives 2730 tiles, or 16380 vertices.
constexpr int32_t kTilesPerReservation = kVB_MaxBatchVertices / 6;

constexpr int32_t kRS_StencilPass = 28;
constexpr int32_t kRS_StencilFunc = 29;
constexpr int32_t kRS_StencilRef = 30;

// Where a tileset's tiles lie in its texture, in texture coordinates.
struct TileAtlas {
  const CBackground* tileset = nullptr;
  GPUTexture* gpu = nullptr;
  bool general = false;  // a trimmed page area: tiles go one by one
  float u0 = 0, v0 = 0;  // the area's top-left
  float stepU = 0, stepV = 0, borderU = 0, borderV = 0, sizeU = 0, sizeV = 0;
  float areaScaleX = 1, areaScaleY = 1;  // page pixels per image pixel
};

// Must pass before WriteTile or DrawTileGeneral runs, since both divide by the column count
// without checking it, and before Tilemap_Draw divides the culling rectangle by the tile size.
bool TileGeometryUsable(const CBackground* b) { return b->tileWidth > 0 && b->tileHeight > 0 && b->tileColumns > 0; }

// False when the tileset has no usable texture.
bool PrepareAtlas(const CBackground* b, TileAtlas* a) {
  a->tileset = b;
  const TexturePageEntry* e = b->entry;
  // A page entry takes precedence over the tileset's own texture id.
  const int32_t id = e ? e->texture : b->textureId;
  RoomRenderTexture t;
  if (id < 0 || !RoomRender_Hooks.texture || !RoomRender_Hooks.texture(id, &t) || !t.gpu) return false;
  a->gpu = t.gpu;
  float texelU = t.texelWidth, texelV = t.texelHeight;
  if (e) {
    // A frame size of 0 or less also counts as trimmed, so the batched path never works with the
    // fallback scale of 1 set below.
    const bool trimmed = e->xOffset != 0 || e->yOffset != 0 || e->targetWidth != e->frameWidth ||
                         e->targetHeight != e->frameHeight || e->frameWidth <= 0 || e->frameHeight <= 0;
    a->areaScaleX = e->frameWidth > 0 ? float(e->width) / float(e->frameWidth) : 1.0f;
    a->areaScaleY = e->frameHeight > 0 ? float(e->height) / float(e->frameHeight) : 1.0f;
    // Returns before any texture coordinate is filled in, so callers must test the general flag
    // before they use WriteTile.
    if (trimmed) {
      a->general = true;
      return true;
    }
    a->u0 = float(e->x) * texelU;
    a->v0 = float(e->y) * texelV;
    // From here on a texel step means one image pixel. An area 512 wide holding a frame of 1024
    // gives a scale of 0.5, so a 32-pixel tile spans 16 texels. The area's corner is already in
    // page pixels and must be computed before this scaling.
    texelU *= a->areaScaleX;
    texelV *= a->areaScaleY;
  }
  // Every tile has a separator on both sides. With tiles 32 wide and a separator of 2 the step is
  // 36, so column 0 starts at 2 and column 1 at 38.
  a->stepU = float(b->tileWidth + 2 * b->separatorX) * texelU;
  a->stepV = float(b->tileHeight + 2 * b->separatorY) * texelV;
  a->borderU = float(b->separatorX) * texelU;
  a->borderV = float(b->separatorY) * texelV;
  a->sizeU = float(b->tileWidth) * texelU;
  a->sizeV = float(b->tileHeight) * texelV;
  return true;
}

// Writes one tile's two triangles at (x, y) .. (x + w, y + h).
void WriteTile(GR_Vertex24* v, const TileAtlas& a, int32_t tile, uint32_t word, float x, float y, float w, float h,
               float depth, const uint32_t colours[4]) {
  const int32_t columns = a.tileset->tileColumns;
  // Tile 10 in a tileset of 8 columns lies in column 2, row 1.
  const float uL = a.u0 + float(tile % columns) * a.stepU + a.borderU, uR = uL + a.sizeU;
  const float vT = a.v0 + float(tile / columns) * a.stepV + a.borderV, vB = vT + a.sizeV;
  struct UV {
    float u, v;
  };
  // Corners top-left, top-right, bottom-right, bottom-left.
  UV c[4] = {{uL, vT}, {uR, vT}, {uR, vB}, {uL, vB}};
  // Only the texture corners move; the screen rectangle stays as it is. Mirror and flip must come
  // before the rotation, because a turn made first would exchange the axes they act on.
  if (word & kTileMirror) {
    std::swap(c[0], c[1]);
    std::swap(c[3], c[2]);
  }
  if (word & kTileFlip) {
    std::swap(c[0], c[3]);
    std::swap(c[1], c[2]);
  }
  if (word & kTileRotate) {
    // A quarter turn clockwise: each corner shows what its anticlockwise neighbour showed.
    const UV turned[4] = {c[3], c[0], c[1], c[2]};
    std::copy(turned, turned + 4, c);
  }
  const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
  // Colours follow the screen corner k and do not turn with the texture corners.
  auto put = [&](GR_Vertex24* out, int k) { *out = GR_Vertex24{c[k].u, c[k].v, colours[k], xs[k], ys[k], depth}; };
  // The triangles are 0-1-3 and 1-2-3, sharing the top-right to bottom-left diagonal. Exactly six
  // vertices are written, which is what callers advance by.
  put(v + 0, 0);
  put(v + 1, 1);
  put(v + 2, 3);
  put(v + 3, 1);
  put(v + 4, 2);
  put(v + 5, 3);
}

// The tile shown for an index at a frame; 0 for anything outside the table.
int32_t AnimatedTile(const CBackground* b, uint32_t index, float frame) {
  // Index 0 is the empty tile. The negated comparison also rejects a NaN frame, and a frame count
  // of 0 fails the upper test for any frame.
  if (index == 0 || !(frame >= 0.0f) || frame >= float(b->framesPerTile)) return 0;
  return b->FrameEntry(int64_t(index), int64_t(frame));
}

void DrawTileGeneral(const TileAtlas& a, int32_t tile, uint32_t word, float x, float y, const uint32_t colours[4],
                     float alpha) {
  const CBackground* b = a.tileset;
  const int32_t column = tile % b->tileColumns, row = tile / b->tileColumns;
  // The source position is found in image pixels and then scaled to page pixels. Column 2 with
  // 32-pixel tiles and a separator of 2 starts at 2 * 36 + 2 = 74, which an area scale of 0.5
  // turns into 37.
  const float left = float(column * (b->tileWidth + 2 * b->separatorX) + b->separatorX) * a.areaScaleX;
  const float top = float(row * (b->tileHeight + 2 * b->separatorY) + b->separatorY) * a.areaScaleY;
  const bool mirror = word & kTileMirror, flip = word & kTileFlip, rotate = word & kTileRotate;
  const float tw = float(b->tileWidth), th = float(b->tileHeight);
  float dx = 0.0f, dy = 0.0f;
  // A negative scale or a turn makes the part extend away from its origin in another direction, so
  // the origin moves to keep the tile starting at (x, y). A tile 32 by 16 that is only rotated
  // starts at x + 16 and extends left and down; with the mirror bit it extends up instead, hence
  // the shift by the tile width.
  if (!rotate) {
    dx = mirror ? tw : 0.0f;
    dy = flip ? th : 0.0f;
  } else {
    dx = flip ? 0.0f : th;
    dy = mirror ? tw : 0.0f;
  }
  // Dividing by the area scale undoes the shrunken source: 16 page pixels at scale 0.5 are drawn
  // at 2 and cover 32 again.
  Background_DrawGeneral(b, left, top, tw * a.areaScaleX, th * a.areaScaleY, x + dx, y + dy,
                         (mirror ? -1.0f : 1.0f) / a.areaScaleX, (flip ? -1.0f : 1.0f) / a.areaScaleY,
                         rotate ? -90.0f : 0.0f, colours[0], colours[1], colours[2], colours[3], alpha);
}

// Converting a float outside the int32_t range is undefined, and 2.0e9 still fits. The fraction is
// cut towards zero.
int32_t ClampToInt(float v) { return int32_t(std::clamp(v, -2.0e9f, 2.0e9f)); }

// A quad of four colours as a triangle strip through the batch (no texture,
// or the blank texture when a shader will sample one).
void FilledQuad(float x0, float y0, float x1, float y1, float depth, uint32_t colour) {
  // A pending shader needs vertices with texture coordinates, so the vertex format changes along
  // with the texture.
  const bool textured = Shader_Pending() != nullptr;
  if (textured) {
    auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleStrip, GR_PrimitiveWhiteTexture(), 24, 4));
    // When the batch refuses the reservation the quad is dropped silently.
    if (!v) return;
    v[0] = GR_Vertex24{0, 0, colour, x0, y0, depth};
    v[1] = GR_Vertex24{1, 0, colour, x1, y0, depth};
    v[2] = GR_Vertex24{0, 1, colour, x0, y1, depth};
    v[3] = GR_Vertex24{1, 1, colour, x1, y1, depth};
    return;
  }
  auto* v = static_cast<GR_Vertex16*>(VertexBuilder_Reserve(kPrim_TriangleStrip, nullptr, 16, 4));
  if (!v) return;
  v[0] = GR_Vertex16{x0, y0, depth, colour};
  v[1] = GR_Vertex16{x1, y0, depth, colour};
  v[2] = GR_Vertex16{x0, y1, depth, colour};
  v[3] = GR_Vertex16{x1, y1, depth, colour};
}

void FillTargetWithColour(uint32_t blend, float alpha) {
  // The pushed states and the three matrices read below must all be put back before returning, as
  // later elements draw with them.
  RenderStateManager& rs = GR_RenderStates();
  rs.PushStates();
  rs.SetRenderState(kRS_CullMode, 0);
  rs.SetRenderState(kRS_FogEnable, 0);
  float world[16], view[16], projection[16], identity[16];
  GR_GetMatrix(kMatrix_World, world);
  GR_GetMatrix(kMatrix_View, view);
  GR_GetMatrix(kMatrix_Projection, projection);
  Matrix_Identity(identity);
  // With identity matrices the corners -1 and 1 are clip-space limits, so the quad covers the
  // whole viewport whatever camera is active.
  GR_SetMatrices(identity, identity, identity);
  // An alpha of 0.5 gives 127.5, cut to 127; values outside 0 to 1 are clamped. It replaces the
  // top byte of the blend colour.
  const uint32_t a = uint32_t(std::clamp(alpha * 255.0f, 0.0f, 255.0f));
  FilledQuad(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, (blend & 0xFFFFFFu) | (a << 24));
  // The quad has to be submitted while the identity matrices and changed states are still set.
  VertexBuilder_Flush();
  GR_SetMatrices(world, view, projection);
  rs.PopStates(false);
}

}  // namespace

bool Background_DrawGeneral(const CBackground* b, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float degrees, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha) {
  // Callers work in degrees, while both part-drawing hooks take radians.
  const float radians = degrees * (3.1415927f / 180.0f);
  const RoomRenderHooks& h = RoomRender_Hooks;
  if (b->entry)
    return h.pageDrawGeneral &&
           h.pageDrawGeneral(b->entry, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3, c4, alpha);
  return h.textureDrawGeneral &&
         h.textureDrawGeneral(b->textureId, left, top, width, height, x, y, xscale, yscale, radians, c1, c2, c3, c4,
                              alpha);
}

void Layer_DrawBackground(RoomLayer* layer, LayerElement* element) {
  const BackgroundData* bg = element->background;
  if (!bg || !bg->visible) return;
  const RoomRenderHooks& h = RoomRender_Hooks;
  // A background without a usable sprite is a plain colour fill.
  if (!h.spriteExists || !h.spriteExists(bg->sprite)) {
    FillTargetWithColour(bg->blend, bg->alpha);
    return;
  }
  float xscale = bg->xscale, yscale = bg->yscale;
  int32_t width = 0, height = 0;
  const CRoom* room = Room_Current();
  // Stretching replaces the element's own scale: a room 1280 wide and a sprite 320 wide give 4. If
  // the room or a positive sprite size is missing, the element's scale is kept, which also avoids
  // a division by zero.
  if (bg->stretch && room && h.spriteSize && h.spriteSize(bg->sprite, &width, &height) && width > 0 && height > 0) {
    xscale = float(room->width) / float(width);
    yscale = float(room->height) / float(height);
  }
  if (h.spriteNineSlice && h.spriteNineSlice(bg->sprite))
    Error_Raise("Background can't draw sprites that have nine-slice drawing enabled\n");
  const int32_t* c = RoomRender_State().cull;
  // The culling rectangle is stored as edges, but the hook takes a size, hence the subtractions:
  // edges 100 and 740 become a width of 640.
  if (h.spriteDrawTiledAtOrigin)
    h.spriteDrawTiledAtOrigin(bg->sprite, std::trunc(bg->imageIndex), layer->x, layer->y, xscale, yscale, bg->htiled,
                              bg->vtiled, float(c[0]), float(c[1]), float(c[2] - c[0]), float(c[3] - c[1]), bg->blend,
                              bg->alpha);
}

void Tilemap_Draw(RoomLayer* layer, LayerElement* element, float x, float y, float depth) {
  // Reset before the early returns, so a tilemap that is refused reports zero counts and not those
  // of the previous draw.
  Tilemap_LastDrawStats = TilemapDrawStats();
  if (!element || element->kind != ELEMENT_TILEMAP) return;
  const TilemapElementData& t = element->tilemap;
  const CBackground* b = Background_Get(t.tileset);
  TileAtlas atlas;
  if (!b || !TileGeometryUsable(b) || !PrepareAtlas(b, &atlas)) return;
  const uint32_t* cells = Tilemap_Cells(element);
  if (!cells || t.width <= 0 || t.height <= 0) return;
  if (layer) {
    x = layer->x + t.x;
    y = layer->y + t.y;
    depth = GR_Depth;
  }
  const uint32_t mask = t.mask & Tile_GlobalMask();
  // The frame is cut to a whole number but not wrapped, unlike in Tileset_DrawTile; past the last
  // frame the map draws nothing.
  const float frame = std::trunc(t.frame);
  const float tw = float(b->tileWidth), th = float(b->tileHeight);
  const uint32_t* colours = GR_GetQuadColours(0xFFFFFFu, 1.0f);
  uint32_t quad[4] = {colours[0], colours[1], colours[2], colours[3]};

  int32_t c0 = 0, c1 = t.width, r0 = 0, r1 = t.height;
  // Trimmed tilesets and disabled culling visit the whole map.
  if (!atlas.general && !GR_SpriteCullOff()) {
    const int32_t* cull = RoomRender_State().cull;
    c0 = std::max(0, ClampToInt((float(cull[0]) - x) / tw));
    // Adding one tile before the cut keeps a partly visible last column. With x at 0, tiles 32
    // wide and edges 100 and 740, the range runs from 3 up to but not including 24, and column 23
    // covers 736 to 768.
    c1 = std::min(t.width, ClampToInt((float(cull[2]) - x + tw) / tw));
    r0 = std::max(0, ClampToInt((float(cull[1]) - y) / th));
    r1 = std::min(t.height, ClampToInt((float(cull[3]) - y + th) / th));
  }
  if (c1 <= c0 || r1 <= r0) return;
  TilemapDrawStats& stats = Tilemap_LastDrawStats;
  if (atlas.general) {
    for (int32_t r = r0; r < r1; ++r)
      for (int32_t c = c0; c < c1; ++c) {
        ++stats.cellsVisited;
        const uint32_t word = cells[int64_t(r) * t.width + c];
        const int32_t tile = AnimatedTile(b, (word & mask) & kTileIndexBits, frame);
        if (tile == 0) continue;
        ++stats.tilesDrawn;
        DrawTileGeneral(atlas, tile, word, x + float(c) * tw, y + float(r) * th, quad, 1.0f);
      }
    return;
  }
  // Counts the cells still to visit, the current one included. It is an upper bound for the tiles
  // left, so it limits each reservation.
  int64_t remaining = int64_t(c1 - c0) * (r1 - r0);
  GR_Vertex24* v = nullptr;
  int32_t room = 0;  // tiles left in the current reservation
  for (int32_t r = r0; r < r1; ++r) {
    for (int32_t c = c0; c < c1; ++c, --remaining) {
      ++stats.cellsVisited;
      const uint32_t word = cells[int64_t(r) * t.width + c];
      const int32_t tile = AnimatedTile(b, (word & mask) & kTileIndexBits, frame);
      if (tile == 0) continue;
      // Space is reserved only when a non-empty tile turns up, so an empty map reserves nothing.
      // For 3000 filled cells the first reservation takes 2730 tiles and the second the remaining
      // 270.
      if (room == 0) {
        room = int32_t(std::min<int64_t>(remaining, kTilesPerReservation));
        v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, atlas.gpu, 24, room * 6));
        // Nothing is left to give back here, because a new reservation is requested only after the
        // last one was filled.
        if (!v) return;
      }
      WriteTile(v, atlas, tile, word, x + float(c) * tw, y + float(r) * th, tw, th, depth, quad);
      v += 6;
      --room;
      ++stats.tilesDrawn;
    }
  }
  // Empty cells leave part of the last reservation unwritten. If 100 tiles were reserved and 40
  // written, 360 vertices go back; otherwise their stale contents would stay in the batch.
  if (room > 0) VertexBuilder_Unreserve(room * 6);
}

bool Tileset_DrawTile(int32_t tileset, uint32_t word, float frame, float x, float y, float depth) {
  const CBackground* b = Background_Get(tileset);
  TileAtlas atlas;
  if (!b || !TileGeometryUsable(b) || b->framesPerTile <= 0 || !PrepareAtlas(b, &atlas)) return false;
  const uint32_t index = word & Tile_GlobalMask() & kTileIndexBits;
  // Wraps the frame in both directions: with 4 frames, 5.7 becomes 1 and -1 becomes 3. The frame
  // count was checked above because it is the divisor.
  float f = std::fmod(std::trunc(frame), float(b->framesPerTile));
  if (f < 0.0f) f += float(b->framesPerTile);
  const int32_t tile = AnimatedTile(b, index, f);
  if (tile == 0) return false;
  // A single tile takes the current draw colour and alpha, whereas a tilemap is drawn in white at
  // full alpha.
  const uint32_t* colours = GR_GetQuadColours(GR_GetDrawColour(), GR_GetDrawAlpha());
  const uint32_t quad[4] = {colours[0], colours[1], colours[2], colours[3]};
  if (atlas.general) {
    DrawTileGeneral(atlas, tile, word, x, y, quad, GR_GetDrawAlpha());
    return true;
  }
  auto* v = static_cast<GR_Vertex24*>(VertexBuilder_Reserve(kPrim_TriangleList, atlas.gpu, 24, 6));
  if (!v) return false;
  WriteTile(v, atlas, tile, word, x, y, float(b->tileWidth), float(b->tileHeight), depth, quad);
  return true;
}

void Layer_DrawText(RoomLayer*, LayerElement* element) {
  const TextElementData& t = element->text;
  if (!t.text) return;
  float m[16], step[16], product[16];
  Matrix_Identity(m);
  bool any = false;
  // Each step is multiplied on the right, so steps act on a point in the order they are applied:
  // origin, scale, rotation, position. With origin 10, scale 2, no angle and position 100, a point
  // at 15 lands at (15 - 10) * 2 + 100 = 110.
  auto apply = [&](const float next[16]) {
    Matrix_Multiply(product, m, next);
    std::copy(product, product + 16, m);
    any = true;
  };
  if (t.xorigin != 0.0f || t.yorigin != 0.0f) {
    Matrix_Identity(step);
    step[12] = -t.xorigin;
    step[13] = -t.yorigin;
    apply(step);
  }
  if (t.xscale != 1.0f || t.yscale != 1.0f) {
    Matrix_Identity(step);
    step[0] = t.xscale;
    step[5] = t.yscale;
    apply(step);
  }
  if (t.angle != 0.0f) {
    Matrix_BuildRotationZ(step, t.angle);
    apply(step);
  }
  if (t.x != 0.0f || t.y != 0.0f) {
    Matrix_Identity(step);
    step[12] = t.x;
    step[13] = t.y;
    apply(step);
  }
  float saved[16];
  GR_GetMatrix(kMatrix_World, saved);
  if (any) {
    // The element's own transform acts first and the world matrix already in force second, so the
    // text still follows its surroundings.
    Matrix_Multiply(product, m, saved);
    GR_SetMatrix(kMatrix_World, product);
  }
  Text_DrawInFrame(t.text, t.font, t.blend, t.alpha, int32_t(std::clamp(t.frameWidth, -2.0e9f, 2.0e9f)),
                   int32_t(std::clamp(t.frameHeight, -2.0e9f, 2.0e9f)), t.alignment, t.wrap, t.charSpacing,
                   t.lineSpacing);
  if (any) GR_SetMatrix(kMatrix_World, saved);
}

void Text_DrawInFrame(const char* text, int32_t font, uint32_t colour, float alpha, int32_t frameWidth,
                      int32_t frameHeight, uint32_t alignment, bool wrap, float charSpacing, float lineSpacing) {
  const int32_t savedFont = Font_GetCurrent();
  const uint32_t savedColour = GR_GetDrawColour();
  const float savedAlpha = GR_GetDrawAlpha();
  // The layout call takes no font argument, so the element's font must be current before the lines
  // are measured.
  Font_SetCurrent(font);
  draw_set_colour_direct(colour);
  draw_set_alpha_direct(alpha);
  TStringList lines;
  float width = 0.0f, height = 0.0f;
  GR_Text_LayoutElement(text, &lines, frameWidth, frameHeight, int32_t(alignment), wrap, charSpacing, lineSpacing,
                        0.0f, &width, &height);
  // Clipping costs two extra quads and flushes, so it is used only for wrapped text that overflows
  // by more than 2 pixels: in a frame 200 wide, 202 is left alone and 203 is clipped.
  const bool clip = wrap && (width > float(frameWidth) + 2.0f || height > float(frameHeight) + 2.0f);
  RenderStateManager& rs = GR_RenderStates();
  // The order matters, since saved values are used by position below: 4 and 5 are the colour and
  // depth writes, 6 to 8 the alpha test.
  constexpr int32_t kSaved[9] = {kRS_StencilRef,       kRS_StencilEnable,  kRS_StencilFunc,
                                 kRS_StencilPass,      kRS_ColorWriteEnable, kRS_ZWriteEnable,
                                 kRS_AlphaTestEnable, kRS_AlphaTestRef,   kRS_AlphaTestFunc};
  int32_t saved[9] = {};
  const float right = float(frameWidth) + 1.0f, bottom = float(frameHeight) + 1.0f;
  bool alphaTestWasOff = false;
  // Does nothing when the caller already had the alpha test on, so that caller's settings also
  // apply to the stencil quads.
  auto alphaTestForStencil = [&] {
    if (!alphaTestWasOff) return;
    rs.SetRenderState(kRS_AlphaTestEnable, 1);
    rs.SetRenderState(kRS_AlphaTestRef, 0);
    rs.SetRenderState(kRS_AlphaTestFunc, 5);
  };
  if (clip) {
    for (int32_t k = 0; k < 9; ++k) saved[k] = rs.GetRenderState(kSaved[k]);
    alphaTestWasOff = saved[6] == 0;
    // The first quad covers the frame plus one pixel with colour and depth writes off, so it
    // changes only the stencil.
    rs.SetRenderState(kRS_StencilEnable, 1);
    rs.SetRenderState(kRS_StencilRef, 1);
    rs.SetRenderState(kRS_StencilFunc, 5);
    rs.SetRenderState(kRS_StencilPass, 3);
    rs.SetRenderState(kRS_ColorWriteEnable, 0);
    rs.SetRenderState(kRS_ZWriteEnable, 0);
    alphaTestForStencil();
    FilledQuad(0.0f, 0.0f, right, bottom, GR_Depth, 0xFFFFFFFFu);
    // Submits the quad before the stencil states change for the text.
    VertexBuilder_Flush();
    rs.SetRenderState(kRS_StencilPass, 7);
    rs.SetRenderState(kRS_StencilFunc, 4);
    // The text itself must be drawn with the caller's colour and depth writes and, below, the
    // caller's alpha test.
    rs.SetRenderState(kRS_ColorWriteEnable, saved[4]);
    rs.SetRenderState(kRS_ZWriteEnable, saved[5]);
    if (alphaTestWasOff)
      for (int32_t k = 6; k < 9; ++k) rs.SetRenderState(kSaved[k], saved[k]);
  }
  GR_Text_DrawElementLines(0.0f, 0.0f, &lines, charSpacing, nullptr, false);
  if (clip) {
    // A second pass over the same rectangle works on the stencil alone once the lines are drawn.
    alphaTestForStencil();
    rs.SetRenderState(kRS_StencilPass, 2);
    rs.SetRenderState(kRS_StencilFunc, 3);
    rs.SetRenderState(kRS_ColorWriteEnable, 0);
    rs.SetRenderState(kRS_ZWriteEnable, 0);
    FilledQuad(0.0f, 0.0f, right, bottom, GR_Depth, 0xFFFFFFFFu);
    VertexBuilder_Flush();
    // Runs after the flush, so the second quad still used the stencil states.
    for (int32_t k = 0; k < 9; ++k) rs.SetRenderState(kSaved[k], saved[k]);
  }
  Font_SetCurrent(savedFont);
  draw_set_colour_direct(savedColour);
  draw_set_alpha_direct(savedAlpha);
  lines.Clear();
}
