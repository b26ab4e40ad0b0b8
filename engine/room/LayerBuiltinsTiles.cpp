// Tile element built-ins (layer_tile_*).
// Invariant: a setter or getter acts only on a tile element of the target
// room; any other element or an unknown id leaves the preset and changes
// nothing. Most count errors quote the built-in's name; the texts are kept
// with the bindings so each name's text is written once.
#include "engine/platform/Console.h"
#include "engine/room/LayerBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

using Args = RValue*;

// Looks argument 0 up in the target room and gives null both for an unknown id and for an element
// of another kind, so callers need one test. The pointer is into the element itself and is good
// only while that element exists.
TileElementData* TileOf(const RValue* args) {
  LayerElement* e = ElementArg_Find(Layer_GetTargetRoom(), args, 0);
  return e && e->kind == ELEMENT_TILE ? &e->tile : nullptr;
}

// The quoted count error: "\"<name>\"() - wrong number of arguments".
bool TileQuotedCount(int32_t argc, int32_t n, const char* name) {
  if (argc == n) return true;
  Error_Raise("\"%s\"() - wrong number of arguments", name);
  return false;
}

// Shared body of the one-value setters. The value argument is converted inside apply, so it is
// read only once the count is known to be 2 and the tile has been found. The script gets -1
// whether or not a tile was changed.
template <typename Apply>
void TileSetter(RValue* result, int32_t argc, Args args, const char* name, Apply apply) {
  RValue_SetReal(result, -1.0);
  if (!TileQuotedCount(argc, 2, name)) return;
  if (TileElementData* t = TileOf(args)) apply(t);
}

// The lambda copies the argument pointer, not the values; that is enough because TileSetter calls
// it before returning.
#define QXL_TILE_FLOAT(fn, field, name)                                                        \
  void fn(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {                           \
    TileSetter(r, argc, a, name, [a](TileElementData* t) { t->field = ZqrGF(a, 1); });         \
  }
QXL_TILE_FLOAT(F_LayerTileX, x, "layer_tile_x")
QXL_TILE_FLOAT(F_LayerTileY, y, "layer_tile_y")
QXL_TILE_FLOAT(F_LayerTileXscale, xscale, "layer_tile_xscale")
QXL_TILE_FLOAT(F_LayerTileYscale, yscale, "layer_tile_yscale")
QXL_TILE_FLOAT(F_LayerTileAlpha, alpha, "layer_tile_alpha")
#undef QXL_TILE_FLOAT

void F_LayerTileChange(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  // The sprite index is stored as given, without checking that such a sprite exists.
  TileSetter(r, argc, a, "layer_tile_change", [a](TileElementData* t) { t->sprite = ZqrGI32(a, 1); });
}
void F_LayerTileBlend(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  // The signed number is kept bit for bit: -1 is stored as 0xFFFFFFFF, which is also the default
  // blend of a new tile.
  TileSetter(r, argc, a, "layer_tile_blend", [a](TileElementData* t) { t->blend = uint32_t(ZqrGI32(a, 1)); });
}
// Any non-zero flag shows the tile; a NaN compares unequal to 0 and shows it too.
void F_LayerTileVisible(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TileSetter(r, argc, a, "layer_tile_visible", [a](TileElementData* t) { t->visible = ZqrGF(a, 1) != 0.0f; });
}

// Arguments 1 to 4 are left, top, width and height, which is not the order the fields are declared
// in. The values are stored unchanged, with no test against the sprite's size.
void F_LayerTileRegion(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 5, "layer_tile_region")) return;
  if (TileElementData* t = TileOf(args)) {
    t->left = ZqrGI32(args, 1);
    t->top = ZqrGI32(args, 2);
    t->width = ZqrGI32(args, 3);
    t->height = ZqrGI32(args, 4);
  }
}

// Shared body of the one-value getters, with three outcomes: -1 for a wrong count, the preset for
// no such tile, otherwise the field. For layer_tile_get_xscale that means -1 with two arguments, 1
// with an unknown id, and the tile's own scale when it is found.
template <typename Read>
void TileGetter(RValue* result, int32_t argc, Args args, const char* name, double preset, Read read) {
  RValue_SetReal(result, -1.0);
  if (!TileQuotedCount(argc, 1, name)) return;
  RValue_SetReal(result, preset);
  if (const TileElementData* t = TileOf(args)) RValue_SetReal(result, read(*t));
}

// The expression is pasted into a lambda that captures nothing, so it can use only the parameter
// t. The cast to double keeps unsigned fields positive: a blend set with -1 reads back as
// 4294967295.
#define QXL_TILE_GETTER(fn, name, preset, expression)                                                       \
  void fn(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {                                        \
    TileGetter(r, argc, a, name, preset, [](const TileElementData& t) { return double(expression); });     \
  }
// The preset is what a script sees for a missing tile: -1 for the sprite, 1 for the two scales and
// 0 for the rest. It need not match a new tile's default; alpha answers 0 here but starts at 1 in
// an element.
QXL_TILE_GETTER(F_LayerTileGetSprite, "layer_tile_get_sprite", -1.0, t.sprite)
QXL_TILE_GETTER(F_LayerTileGetVisible, "layer_tile_get_visible", 0.0, t.visible ? 1 : 0)
QXL_TILE_GETTER(F_LayerTileGetX, "layer_tile_get_x", 0.0, t.x)
QXL_TILE_GETTER(F_LayerTileGetY, "layer_tile_get_y", 0.0, t.y)
QXL_TILE_GETTER(F_LayerTileGetXscale, "layer_tile_get_xscale", 1.0, t.xscale)
QXL_TILE_GETTER(F_LayerTileGetYscale, "layer_tile_get_yscale", 1.0, t.yscale)
QXL_TILE_GETTER(F_LayerTileGetBlend, "layer_tile_get_blend", 0.0, t.blend)
QXL_TILE_GETTER(F_LayerTileGetAlpha, "layer_tile_get_alpha", 0.0, t.alpha)
#undef QXL_TILE_GETTER

void F_LayerTileGetRegion(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_tile_get_region")) return;
  const TileElementData* t = TileOf(args);
  // Unlike the one-value getters, a missing tile gives the same -1 as a wrong count, so a script
  // must test for an array before indexing the result.
  if (!t) return;
  // The result already holds the preset, so it is released before its fields are overwritten by
  // hand with the new array.
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  // The length must be set before the loop, which writes straight into items 0 to 3.
  Array_SetLength(result->arr, 4);
  // The same order as arguments 1 to 4 of layer_tile_region, so a script can read a region and
  // pass its items back in turn.
  const int32_t region[4] = {t->left, t->top, t->width, t->height};
  for (int32_t k = 0; k < 4; ++k) RValue_InitReal(&result->arr->items[k], region[k]);
}

// Arguments are layer, x, y, sprite, left, top, width and height. The result is the new element's
// id, or -1 when nothing was created.
void F_LayerTileCreate(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 8, "layer_tile_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  if (!layer) {
    // A missing layer is only reported on the console; no script error is raised and the result
    // stays -1.
    Platform_ConsoleWrite(PlatformConsole::Output,
                          "layer_tile_create() - could not find specified layer in current room\n");
    return;
  }
  // Made only after the layer is found, so the early returns above have no element to free.
  LayerElement* e = LayerElement_New(ELEMENT_TILE);
  TileElementData& t = e->tile;
  t.sprite = ZqrGI32(args, 3);
  t.x = ZqrGF(args, 1);
  t.y = ZqrGF(args, 2);
  t.left = ZqrGI32(args, 4);
  t.top = ZqrGI32(args, 5);
  t.width = ZqrGI32(args, 6);
  t.height = ZqrGI32(args, 7);
  // A tile's data starts out hidden, so this is needed for the new tile to show. Scales, blend and
  // alpha keep their defaults of 1, 0xFFFFFFFF and 1.
  t.visible = true;
  // The id is given on insertion, so it is known only from this call. The start argument is true
  // only when the target room is the current one.
  RValue_SetRealFromInt(result, Layer_AddElement(room, layer, e, room == Room_Current()));
}

void F_LayerTileDestroy(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  LayerElementBuiltin_Destroy(result, argc, args, "layer_tile_destroy");
}

// The meaning of argument 0 depends on the count: alone it is an element id looked up in the whole
// room, while with a second argument it names the layer and argument 1 is the id.
void F_LayerTileExists(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  if (argc != 1 && argc != 2) {
    Error_Raise("layer_tile_exists() - takes one or two parameters");
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  if (argc == 1) {
    if (Room_FindElement(room, ZqrGI32(args, 0), nullptr)) RValue_SetReal(result, 1.0);
    return;
  }
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  if (!layer) return;
  const int32_t id = ZqrGI32(args, 1);
  for (LayerElement* e = layer->first; e; e = e->next) {
    if (e->id != id) continue;
    // Element ids are unique, so the walk ends at the first match. If that element is not a tile,
    // the answer stays 0.
    if (e->kind == ELEMENT_TILE) RValue_SetReal(result, 1.0);
    return;
  }
}

}  // namespace

// Puts the functions above in place under their script names. A new tile built-in needs a row here
// as well as its function; the name in its error text is a separate literal and has to be kept
// equal by hand.
void LayerBuiltins_BindTiles() {
  struct Binding {
    const char* name;
    NativeFunction function;
  };
  static const Binding kBindings[] = {
      {"layer_tile_exists", &F_LayerTileExists},
      {"layer_tile_create", &F_LayerTileCreate},
      {"layer_tile_destroy", &F_LayerTileDestroy},
      {"layer_tile_change", &F_LayerTileChange},
      {"layer_tile_xscale", &F_LayerTileXscale},
      {"layer_tile_yscale", &F_LayerTileYscale},
      {"layer_tile_blend", &F_LayerTileBlend},
      {"layer_tile_alpha", &F_LayerTileAlpha},
      {"layer_tile_x", &F_LayerTileX},
      {"layer_tile_y", &F_LayerTileY},
      {"layer_tile_region", &F_LayerTileRegion},
      {"layer_tile_visible", &F_LayerTileVisible},
      {"layer_tile_get_sprite", &F_LayerTileGetSprite},
      {"layer_tile_get_xscale", &F_LayerTileGetXscale},
      {"layer_tile_get_yscale", &F_LayerTileGetYscale},
      {"layer_tile_get_blend", &F_LayerTileGetBlend},
      {"layer_tile_get_alpha", &F_LayerTileGetAlpha},
      {"layer_tile_get_x", &F_LayerTileGetX},
      {"layer_tile_get_y", &F_LayerTileGetY},
      {"layer_tile_get_region", &F_LayerTileGetRegion},
      {"layer_tile_get_visible", &F_LayerTileGetVisible},
  };
  for (const Binding& b : kBindings) BuiltinFunction_Replace(b.name, b.function);
}
