// Nine-slice settings: a script-visible struct (class "NineSlice") with the
// guide widths, the enable flag and the five tile modes, shared by any number
// of sprites and script values.
// Invariants: with the collector on, the collector owns the settings and
// every sprite holding them has a GC proxy whose mark reaches them; with it
// off, `holders` counts the sprites that hold them and the last sprite to let
// go deletes them. `changed` is set by every write that alters the drawing
// (not by "enabled").
#pragma once

#include <cstdint>
#include <vector>

#include "engine/value/ObjectBase.h"

constexpr int32_t OBJECT_KIND_NINESLICE = 20;
constexpr int32_t OBJECT_KIND_SPRITE_PROXY = 7;

class CSprite;

// The triangles of a tiled nine-slice, relative to the drawing position
// before the origin offset and rotation; three vertices a triangle.
struct NineSliceVertexList {
  int32_t count = 0;
  int32_t capacity = 0;
  std::vector<float> positions;  // x, y pairs
  std::vector<float> uvs;        // u, v pairs
};
void NineSliceVertexList_Add(NineSliceVertexList* list, float x, float y, float u, float v);

class CNineSliceData : public ZqrObjectBase {
 public:
  CNineSliceData();
  ~CNineSliceData() override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool enabled = false;
  int32_t tileModes[5] = {0, 0, 0, 0, 0};  // left, top, right, bottom edge, centre
  bool changed = true;
  int32_t holders = 0;  // sprites holding the settings (collector off)

  // ---- drawing (NineSliceDraw.cpp) ----
  // Signed target size (negative mirrors), angle in degrees, 24-bit colour.
  void Draw(float x, float y, float width, float height, float angle, uint32_t colour, float alpha, int32_t frame,
            CSprite* sprite, bool ignoreOrigin);
  void BuildTiledVertices(float width, float height, int32_t frame, CSprite* sprite);
  void DrawCached(float x, float y, float angle, uint32_t colour, float alpha, CSprite* sprite, bool ignoreOrigin);

  // The key the cache was built for, and the cache.
  float cacheWidth = 0.0f;
  float cacheHeight = 0.0f;
  int32_t cacheSprite = -1;
  int32_t cacheFrame = -1;
  float cacheOriginX = 0.0f;
  float cacheOriginY = 0.0f;
  NineSliceVertexList cache;
  uint32_t cacheBuilds = 0;  // times the cache was built (observed by tests)
};

// Keeps a sprite's nine-slice settings reachable for the collector.
class Sprite_GCProxy : public ZqrObjectBase {
 public:
  explicit Sprite_GCProxy(CSprite* sprite);
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  CSprite* m_sprite;  // null once detached
};
