// The saved-room writer of one layer: the layer's own fields, then its
// background, tilemap, sprite and tile elements, each kind as a count and the
// records, in exactly the order and types Room_ReadLayerState reads.
// Invariants: every count written equals the number of records that follow
// it; a tilemap writes width x height cells (expanding packed cells first) or,
// when none can be had, a 0 x 0 size so the record stays readable.
#include <cmath>

#include "engine/data/Buffer.h"
#include "engine/room/Room.h"
#include "engine/script/ArgGetters.h"

namespace {

constexpr int32_t kWriteU32 = 5;
constexpr int32_t kWriteS32 = 6;
constexpr int32_t kWriteF32 = 8;

void PutS32(IBuffer* buffer, int32_t n) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, double(n));
  buffer->Write(kWriteS32, &v);
}

void PutU32(IBuffer* buffer, uint32_t n) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, double(n));
  buffer->Write(kWriteU32, &v);
}

void PutF32(IBuffer* buffer, float f) {
  RValue v;
  v.flags = 0;
  RValue_InitReal(&v, double(f));
  buffer->Write(kWriteF32, &v);
}

// A script or effect stored as a number is saved as that index; a method,
// reference or undefined cannot be saved and is written as -1.
int32_t SavedIndexOf(const RValue* value) {
  switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return std::isfinite(value->real) ? Script_TruncateToInt32(value->real) : -1;
    case VALUE_INT32:
      return value->i32;
    case VALUE_INT64:
      return Script_TruncateToInt32(double(value->i64));
    default:
      return -1;
  }
}

int32_t CountOfKind(const RoomLayer* layer, uint32_t kind) {
  int32_t n = 0;
  for (const LayerElement* e = layer->first; e; e = e->next) n += e->kind == kind ? 1 : 0;
  return n;
}

void WriteTilemapRecord(IBuffer* buffer, LayerElement* e) {
  const TilemapElementData& t = e->tilemap;
  PutS32(buffer, t.tileset);
  buffer->WriteString(e->name ? e->name : "");
  PutF32(buffer, t.x);
  PutF32(buffer, t.y);
  const uint32_t* cells = (t.width > 0 && t.height > 0) ? Tilemap_Cells(e) : nullptr;
  const int32_t width = cells ? t.width : 0;
  const int32_t height = cells ? t.height : 0;
  PutS32(buffer, width);
  PutS32(buffer, height);
  PutF32(buffer, t.frame);
  const int64_t total = int64_t(width) * int64_t(height);
  for (int64_t k = 0; k < total; ++k) PutU32(buffer, cells[k]);
  PutU32(buffer, t.mask);
}

void WriteSpriteRecord(IBuffer* buffer, const SpriteElementData& s) {
  PutS32(buffer, s.sprite);
  PutF32(buffer, s.imageSpeed);
  PutS32(buffer, s.speedType);
  PutF32(buffer, s.xscale);
  PutF32(buffer, s.yscale);
  PutF32(buffer, s.angle);
  PutU32(buffer, s.blend);
  PutF32(buffer, s.alpha);
  PutF32(buffer, s.x);
  PutF32(buffer, s.y);
}

void WriteTileRecord(IBuffer* buffer, const TileElementData& t) {
  PutS32(buffer, t.visible ? 1 : 0);
  PutS32(buffer, t.sprite);
  PutF32(buffer, t.x);
  PutF32(buffer, t.y);
  PutS32(buffer, t.width);
  PutS32(buffer, t.height);
  PutF32(buffer, t.xscale);
  PutF32(buffer, t.yscale);
  PutF32(buffer, t.rotation);
  PutU32(buffer, t.blend);
  PutF32(buffer, t.alpha);
  PutS32(buffer, t.left);
  PutS32(buffer, t.top);
}

}  // namespace

void BackgroundData::WriteState(IBuffer* buffer) const {
  PutS32(buffer, visible ? 1 : 0);
  PutS32(buffer, foreground ? 1 : 0);
  PutS32(buffer, sprite);
  PutS32(buffer, htiled ? 1 : 0);
  PutS32(buffer, vtiled ? 1 : 0);
  PutF32(buffer, xscale);
  PutF32(buffer, yscale);
  PutS32(buffer, stretch ? 1 : 0);
  PutS32(buffer, int32_t(blend));
  PutF32(buffer, alpha);
  PutF32(buffer, imageIndex);
  PutF32(buffer, imageSpeed);
  PutS32(buffer, speedType);
}

void Layer_WriteState(RoomLayer* layer, IBuffer* buffer) {
  if (!layer || !buffer) return;
  PutS32(buffer, layer->id);
  buffer->WriteString(layer->name ? layer->name : "");
  PutS32(buffer, layer->depth);
  PutF32(buffer, layer->x);
  PutF32(buffer, layer->y);
  PutF32(buffer, layer->hspeed);
  PutF32(buffer, layer->vspeed);
  PutS32(buffer, layer->visible ? 1 : 0);
  PutS32(buffer, layer->dynamic ? 1 : 0);
  PutS32(buffer, SavedIndexOf(&layer->beginScript));
  PutS32(buffer, SavedIndexOf(&layer->endScript));
  PutS32(buffer, SavedIndexOf(&layer->effect));
  PutS32(buffer, layer->shader);

  static const BackgroundData kNoBackground{};
  PutS32(buffer, CountOfKind(layer, ELEMENT_BACKGROUND));
  for (LayerElement* e = layer->first; e; e = e->next) {
    if (e->kind == ELEMENT_BACKGROUND) (e->background ? *e->background : kNoBackground).WriteState(buffer);
  }
  PutS32(buffer, CountOfKind(layer, ELEMENT_TILEMAP));
  for (LayerElement* e = layer->first; e; e = e->next) {
    if (e->kind == ELEMENT_TILEMAP) WriteTilemapRecord(buffer, e);
  }
  PutS32(buffer, CountOfKind(layer, ELEMENT_SPRITE));
  for (LayerElement* e = layer->first; e; e = e->next) {
    if (e->kind == ELEMENT_SPRITE) WriteSpriteRecord(buffer, e->sprite);
  }
  PutS32(buffer, CountOfKind(layer, ELEMENT_TILE));
  for (LayerElement* e = layer->first; e; e = e->next) {
    if (e->kind == ELEMENT_TILE) WriteTileRecord(buffer, e->tile);
  }
}
