// The saved-room reader: one layer, with its background, tilemap, sprite and
// tile elements, read back from the typed values of a saved room.
// Invariants: a field read past the buffer's end takes the buffer's read
// failure value; no count or cell total makes the reader allocate or loop
// beyond what the rest of the buffer could hold; without a room nothing read
// outlives the call.
#include <algorithm>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/room/LayerScripts.h"
#include "engine/room/Room.h"
#include "engine/room/SavedStateReader.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/MemoryManager.h"

namespace {

// Saved layer ids at or above this are not kept (see the room link below).
constexpr int32_t kSavedLayerIdLimit = 1 << 30;

void ReadBackground(SavedLayerReader& r, LayerElement* e) {
  auto* b = new BackgroundData();
  b->visible = r.Flag();
  b->foreground = r.Flag();
  b->sprite = r.S32();
  b->htiled = r.Flag();
  b->vtiled = r.Flag();
  b->xscale = r.F32();
  b->yscale = r.F32();
  b->stretch = r.Flag();
  b->blend = uint32_t(r.S32());
  b->alpha = r.F32();
  b->imageIndex = r.F32();
  b->imageSpeed = r.F32();
  b->speedType = r.S32();
  e->background = b;
}

void ReadTilemap(SavedLayerReader& r, LayerElement* e) {
  TilemapElementData& t = e->tilemap;
  t.tileset = r.S32();
  e->name = r.Text();
  e->ownsName = e->name != nullptr;
  t.x = r.F32();
  t.y = r.F32();
  t.width = r.S32();
  t.height = r.S32();
  t.frame = r.F32();
  const int64_t cells = int64_t(t.width) * int64_t(t.height);
  if (t.width > 0 && t.height > 0 && cells <= r.Remaining() / 4) {
    t.cells = new uint32_t[size_t(cells)]();
    for (int64_t k = 0; k < cells; ++k) t.cells[k] = r.U32();
  } else {
    // No cells could follow: an empty map rather than a huge block.
    if (t.width != 0 || t.height != 0) r.damaged = true;
    t.width = t.height = 0;
  }
  t.mask = r.U32();
}

void ReadSprite(SavedLayerReader& r, LayerElement* e) {
  SpriteElementData& s = e->sprite;
  s.sprite = r.S32();
  s.imageSpeed = r.F32();
  s.speedType = r.S32();
  s.xscale = r.F32();
  s.yscale = r.F32();
  s.angle = r.F32();
  s.blend = r.U32();
  s.alpha = r.F32();
  s.x = r.F32();
  s.y = r.F32();
}

void ReadTile(SavedLayerReader& r, LayerElement* e) {
  TileElementData& t = e->tile;
  t.visible = r.Flag();
  t.sprite = r.S32();
  t.x = r.F32();
  t.y = r.F32();
  t.width = r.S32();
  t.height = r.S32();
  t.xscale = r.F32();
  t.yscale = r.F32();
  t.rotation = r.F32();
  t.blend = r.U32();
  t.alpha = r.F32();
  t.left = r.S32();
  t.top = r.S32();
}

}  // namespace

RoomLayer* Room_ReadLayerState(CRoom* room, IBuffer* buffer, bool* intact) {
  if (intact) *intact = buffer != nullptr;
  if (!buffer) return nullptr;
  SavedLayerReader r(buffer);
  auto* layer = new RoomLayer();
  layer->id = r.S32();
  layer->name = r.Text();
  layer->ownsName = layer->name != nullptr;
  // Not stored: a GUI layer is known by its name, as in the room data.
  layer->guiKind = Layer_GuiKindOfName(layer->name);
  layer->depth = r.S32();
  layer->x = r.F32();
  layer->y = r.F32();
  layer->hspeed = r.F32();
  layer->vspeed = r.F32();
  layer->visible = r.Flag();
  layer->dynamic = r.Flag();
  RValue value;
  value.flags = 0;
  RValue_InitReal(&value, double(r.S32()));
  Layer_SetBeginScript(layer, &value);
  RValue_InitReal(&value, double(r.S32()));
  Layer_SetEndScript(layer, &value);
  RValue_InitInt32(&value, r.S32());
  Layer_SetEffect(layer, &value);
  if (LayerScript_IsCallable(&layer->beginScript) || LayerScript_IsCallable(&layer->endScript))
    LayerScriptInstance_Ensure();
  layer->shader = r.S32();
  if (room) {
    // Two layers of one id would leave the list and the layer map out of
    // step: a repeated id is replaced by a new run-time one.
    // An id from outside beyond any the game makes would let the run-time
    // ids overflow: it is replaced as well.
    if (layer->id < 0 || layer->id >= kSavedLayerIdLimit || Layer_FindById(room, layer->id))
      layer->id = Layer_NextRuntimeId();
    Layer_ReserveRuntimeId(layer->id);
    Room_LinkLayer(room, layer);
  }

  const bool start = room && room == Room_Current();
  std::vector<LayerElement*> unplaced;
  auto place = [&](LayerElement* e) {
    if (!room) {
      unplaced.push_back(e);
      return;
    }
    e->id = LayerElement_NextId();
    Room_InsertElement(room, layer, e, false);
    if (start) LayerElement_Start(room, layer, e);
  };
  const struct {
    uint32_t kind;
    void (*read)(SavedLayerReader&, LayerElement*);
  } kinds[] = {{ELEMENT_BACKGROUND, &ReadBackground},
               {ELEMENT_TILEMAP, &ReadTilemap},
               {ELEMENT_SPRITE, &ReadSprite},
               {ELEMENT_TILE, &ReadTile}};
  for (const auto& k : kinds) {
    const int32_t n = r.Count();
    for (int32_t i = 0; i < n; ++i) {
      LayerElement* e = LayerElement_New(k.kind);
      k.read(r, e);
      place(e);
    }
  }
  if (intact) *intact = !r.damaged;
  if (room) return layer;
  for (LayerElement* e : unplaced) LayerElement_Delete(e);
  RoomLayer_Free(layer);
  return nullptr;
}
