// Layer lookup and layer property built-ins, the shared argument rules, the
// target room and the forced draw depth.
// Invariant: every built-in here sets its preset before it checks its count,
// so a refused call leaves exactly the preset; lookups never change the room.
#include <strings.h>

#include <algorithm>

#include "engine/platform/Console.h"
#include "engine/room/Background.h"
#include "engine/room/LayerBuiltins.h"
#include "engine/room/LayerScripts.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"

namespace {

// Holds the index exactly as a script gave it. It is not validated when stored;
// Layer_GetTargetRoom resolves it afresh on each call.
int32_t g_targetRoomIndex = -1;
// Kept apart from the depth below, so turning the forcing off does not need a special depth value.
bool g_forceDrawDepth = false;
float g_forcedDepth = 0.0f;

using Args = RValue*;

// The old value is freed first because the result may already hold something that owns memory;
// initialising over it would lose that.
void SetRef(RValue* result, uint32_t type, int32_t index) {
  RValue_Free(result);
  RValue_InitRef(result, type, index);
}

// A new array of n reals (0) as the result.
CountedArray* NewLayerArray(RValue* result, int32_t n) {
  // Releases whatever the result held, including an array made earlier in the same call.
  // F_LayerGetIdAtDepth relies on this when it replaces its preset array.
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  // With n of 0 or less the array stays as created, and no item may be written to it.
  if (n > 0) Array_SetLength(result->arr, n);
  return result->arr;
}

// The preset of layer_get_id_at_depth: an array holding the single real -1, so a script can index
// the result whether or not a layer was found.
void SetMinusOneArray(RValue* result) { RValue_InitReal(&NewLayerArray(result, 1)->items[0], -1.0); }

void Notice(const char* text) { Platform_ConsoleWrite(PlatformConsole::Output, text); }

// A layer of the target room from argument 0 after the count check; null
// when there is none.
RoomLayer* CheckedLayer(int32_t argc, Args args, int32_t count, const char* name) {
  // Null means either a wrong count, with the error already raised, or no such layer. Callers that
  // print a notice for a missing layer do the two steps themselves, so that the notice does not
  // follow a count error.
  if (!LayerBuiltin_CheckCount(argc, count, name)) return nullptr;
  return LayerArg_Find(Layer_GetTargetRoom(), args, 0);
}

// ---- lookup -----------------------------------------------------------------------------

void F_LayerGetId(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // The preset is a layer reference with index -1, not the plain number -1. The room is tested
  // before the count, so without a room a wrong count raises nothing.
  SetRef(result, REFTYPE_LAYER, -1);
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  if (argc != 1) {
    Error_Raise("layer_get_id() - takes a single argument");
    return;
  }
  // This takes a name only: the argument goes through the string getter and the name lookup, and
  // is not tried as an id as LayerArg_Find would do.
  RoomLayer* layer = Layer_FindByName(room, ZqrGS(args, 0));
  if (layer) SetRef(result, REFTYPE_LAYER, layer->id);
}

// Returns references to the layers at exactly the given depth, in list order. Dynamic layers are
// left out.
void F_LayerGetIdAtDepth(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  SetMinusOneArray(result);
  CRoom* room = Layer_GetTargetRoom();
  if (argc != 1) {
    Error_Raise("layer_get_id_at_depth() - takes a single argument");
    return;
  }
  if (!room) return;
  const int32_t depth = ZqrGI32(args, 0);
  int32_t n = 0;
  // The first pass counts so that the array can be sized once. The second pass must use the same
  // test, or the count and the references written would no longer agree. With two ordinary layers
  // and one dynamic layer at depth 100, n is 2 and two references are written.
  for (RoomLayer* l = room->firstLayer; l; l = l->next)
    if (l->depth == depth && !l->dynamic) ++n;
  // No match keeps the one-item array holding -1 rather than giving an empty array.
  if (n == 0) return;
  CountedArray* array = NewLayerArray(result, n);
  int32_t at = 0;
  for (RoomLayer* l = room->firstLayer; l && at < n; l = l->next)
    if (l->depth == depth && !l->dynamic) RValue_InitRef(&array->items[at++], REFTYPE_LAYER, l->id);
}

void F_LayerExists(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  // The layer pointer serves only as a yes or no. A wrong count also leaves 0, after raising its
  // error.
  if (CheckedLayer(argc, args, 1, "layer_exists")) RValue_SetReal(result, 1.0);
}

void F_LayerGetName(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("layer_get_name() - takes a layer name or ID");
    return;
  }
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) {
    // A missing layer is reported on the console and the script goes on; only a wrong count raises
    // an error.
    Notice("layer_get_name() - could not find specified layer in current room\n");
    return;
  }
  // The result is freed only after the layer is found, so the -1 preset survives the paths above.
  // A layer without a name gives an empty string, not -1.
  RValue_Free(result);
  RValue_InitString(result, layer->name ? layer->name : "");
}

void F_LayerGetDepth(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  // The count check stands apart from the lookup so that the notice below is printed for a missing
  // layer only. The preset of -1 is also a possible depth, so the result alone does not show
  // whether the layer exists.
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_get_depth")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) {
    Notice("layer_get_depth() - layer not found in current room\n");
    return;
  }
  RValue_SetRealFromInt(result, layer->depth);
}

void F_LayerGetVisible(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_get_visible")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) {
    Notice("layer_get_visible() - could not find specified layer in current room\n");
    return;
  }
  RValue_SetReal(result, layer->visible ? 1.0 : 0.0);
}

// The field is chosen at compile time by a pointer to member, so the four getters below share one
// body. A missing layer gives 0, the same as a layer whose field is 0.
template <float RoomLayer::*Field>
void LayerFloatGetter(RValue* result, int32_t argc, Args args, const char* name) {
  RValue_SetReal(result, 0.0);
  if (RoomLayer* layer = CheckedLayer(argc, args, 1, name)) RValue_SetRealFromFloat(result, layer->*Field);
}
void F_LayerGetX(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  LayerFloatGetter<&RoomLayer::x>(r, argc, a, "layer_get_x");
}
void F_LayerGetY(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  LayerFloatGetter<&RoomLayer::y>(r, argc, a, "layer_get_y");
}
void F_LayerGetHspeed(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  LayerFloatGetter<&RoomLayer::hspeed>(r, argc, a, "layer_get_hspeed");
}
void F_LayerGetVspeed(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  LayerFloatGetter<&RoomLayer::vspeed>(r, argc, a, "layer_get_vspeed");
}

// Returns -1 on success as well. The speed is converted only after the layer is found, so a
// missing layer leaves argument 1 unread.
void F_LayerHspeed(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (RoomLayer* layer = CheckedLayer(argc, args, 2, "layer_hspeed")) layer->hspeed = ZqrGF(args, 1);
}

void F_LayerGetShader(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (RoomLayer* layer = CheckedLayer(argc, args, 1, "layer_get_shader")) RValue_SetRealFromInt(result, layer->shader);
}

// ---- scripts ------------------------------------------------------------------------------

void SetLayerScript(RValue* result, int32_t argc, Args args, bool begin) {
  // The begin flag picks the error name, the setter and the slot tested below; the three choices
  // must stay in step.
  RValue_SetReal(result, -1.0);
  RoomLayer* layer = CheckedLayer(argc, args, 2, begin ? "layer_script_begin" : "layer_script_end");
  if (!layer) return;
  if (begin)
    Layer_SetBeginScript(layer, &args[1]);
  else
    Layer_SetEndScript(layer, &args[1]);
  // Tests the value now stored in the layer, not the argument, so it must follow the setter. A
  // value that cannot be called is still stored, but does not ask for the script instance.
  if (LayerScript_IsCallable(begin ? &layer->beginScript : &layer->endScript)) LayerScriptInstance_Ensure();
}
void F_LayerScriptBegin(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) { SetLayerScript(r, argc, a, true); }
void F_LayerScriptEnd(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) { SetLayerScript(r, argc, a, false); }

void GetLayerScript(RValue* result, int32_t argc, Args args, bool begin) {
  RValue_SetReal(result, -1.0);
  RoomLayer* layer = CheckedLayer(argc, args, 1, begin ? "layer_get_script_begin" : "layer_get_script_end");
  // Copies the stored slot into the result through RValue_Assign, so the script gets back whatever
  // value was set. With no layer the -1 preset remains.
  if (layer) RValue_Assign(result, begin ? &layer->beginScript : &layer->endScript);
}
void F_LayerGetScriptBegin(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  GetLayerScript(r, argc, a, true);
}
void F_LayerGetScriptEnd(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) { GetLayerScript(r, argc, a, false); }

// ---- listing --------------------------------------------------------------------------------

void F_LayerGetAll(RValue* result, CInstance*, CInstance*, int32_t argc, Args) {
  RValue_SetReal(result, -1.0);
  if (argc != 0) {
    Error_Raise("layer_get_all() - doesn't take any arguments");
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  // No room leaves -1, while a room with no ordinary layers gives an empty array, so callers can
  // tell the two apart.
  if (!room) return;
  int32_t n = 0;
  for (RoomLayer* l = room->firstLayer; l; l = l->next)
    if (!l->dynamic) ++n;
  // Sized from the count of non-dynamic layers; the loop below repeats that test and stops at n,
  // so it cannot write past the end.
  CountedArray* array = NewLayerArray(result, n);
  int32_t at = 0;
  for (RoomLayer* l = room->firstLayer; l && at < n; l = l->next)
    if (!l->dynamic) RValue_InitRef(&array->items[at++], REFTYPE_LAYER, l->id);
}

// Lists the ids of a layer's elements as plain numbers, not as references, leaving out instances
// that are being destroyed.
void F_LayerGetAllElements(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("layer_get_all_elements() - takes one argument");
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  if (!layer) {
    Notice("layer_get_all_elements() - can't find specified layer\n");
    return;
  }
  // The layer's own count is the upper limit for the array, and a negative count is treated as 0.
  // The loop stops at this limit even if the list is longer.
  const int32_t n = std::max(layer->count, 0);
  CountedArray* array = NewLayerArray(result, n);
  int32_t written = 0;
  for (LayerElement* e = layer->first; e && written < n; e = e->next) {
    if (e->kind == ELEMENT_INSTANCE) {
      CInstance* instance = InstanceIdMap_Find(e->instanceId);
      // Only an instance that is found and flagged is skipped. If the id map has no instance for
      // the element, the element is still listed.
      if (instance && (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_DEFERRED))) continue;
    } else if (e->kind == ELEMENT_TILEMAP) {
      Tilemap_Cells(e);  // stored cells are expanded into the element's own block
    }
    RValue_InitRealFromInt(&array->items[written++], e->id);
  }
  // Cuts off the slots reserved for skipped elements, which would otherwise show as 0. With a
  // count of 5 and one destroyed instance, 4 ids are written and the length becomes 4.
  if (written < n) Array_SetLength(array, written);
}

// ---- elements --------------------------------------------------------------------------------

void F_LayerGetElementLayer(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("layer_get_element_layer() - takes a single parameter");
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  if (!room) {
    Notice("layer_get_element_layer() - room is invalid\n");
    return;
  }
  RoomLayer* layer = nullptr;
  // One search yields both the element and, through the last argument, its layer. The two are
  // tested separately so that each failure has its own notice.
  LayerElement* e = Room_FindElement(room, ZqrGI32(args, 0), &layer);
  if (!e) {
    Notice("layer_get_element_layer() - can't find specified element\n");
    return;
  }
  if (!layer) {
    Notice("layer_get_element_layer() - element is not on a valid layer\n");
    return;
  }
  // The layer id is returned as a number, whereas layer_get_id returns a reference; LayerArg_Find
  // accepts both.
  RValue_SetRealFromInt(result, layer->id);
}

void F_LayerGetElementType(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (argc != 1) {
    Error_Raise("layer_get_element_type() - takes a single parameter");
    return;
  }
  CRoom* room = Layer_GetTargetRoom();
  if (!room) {
    Notice("layer_get_element_type() - room is invalid\n");
    return;
  }
  LayerElement* e = ElementArg_Find(room, args, 0);
  if (!e) {
    Notice("layer_get_element_type() - can't find specified element\n");
    return;
  }
  // Returns the internal element kind as it is, so the values of the ELEMENT_ constants are
  // visible to scripts and cannot be renumbered freely.
  RValue_SetReal(result, double(e->kind));
}

void F_LayerInstanceGetInstance(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // The preset here is -4 rather than -1. It remains for a wrong count, an unknown id and an
  // element that is not an instance.
  RValue_SetReal(result, -4.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_instance_get_instance")) return;
  LayerElement* e = ElementArg_Find(Layer_GetTargetRoom(), args, 0);
  // The reference is built from the id stored in the element; the instance map is not consulted.
  if (e && e->kind == ELEMENT_INSTANCE) SetRef(result, REFTYPE_INSTANCE, e->instanceId);
}

// ---- target room and forced depth --------------------------------------------------------------

void F_LayerGetTargetRoom(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  // Returns the stored index, so it gives -1 while the current room is the target, not that room's
  // own index.
  RValue_SetRealFromInt(result, g_targetRoomIndex);
}

// Ignores its arguments and leaves the result untouched.
void F_LayerResetTargetRoom(RValue*, CInstance*, CInstance*, int32_t, Args) { g_targetRoomIndex = -1; }

void F_LayerForceDrawDepth(RValue*, CInstance*, CInstance*, int32_t argc, Args args) {
  if (argc != 2) {
    Error_Raise("layer_force_draw_depth() - takes two parameters");
    return;
  }
  // A wrong count has returned by now, so it changes neither the flag nor the depth.
  g_forceDrawDepth = ZqrGB(args, 0);
  // The depth is read and stored even when the flag is false, so layer_get_forced_depth reports it
  // while forcing is off.
  Layer_ForceDrawDepth(g_forceDrawDepth, ZqrGI32(args, 1));
}

void F_LayerIsDrawDepthForced(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  RValue_SetReal(result, g_forceDrawDepth ? 1.0 : 0.0);
}

void F_LayerGetForcedDepth(RValue* result, CInstance*, CInstance*, int32_t, Args) {
  RValue_SetRealFromFloat(result, g_forcedDepth);
}

}  // namespace

// ---- shared state and rules ------------------------------------------------------------------------

int32_t Layer_TargetRoomIndex() { return g_targetRoomIndex; }
// Accepts an index of any value; one that names no room makes Layer_GetTargetRoom fall back to the
// current room.
void Layer_SetTargetRoomIndex(int32_t index) { g_targetRoomIndex = index; }

// Resolves the index on each call, so the answer can change when rooms do; use the pointer at once
// rather than keeping it. It is null only when the last resort, the current room, is null.
CRoom* Layer_GetTargetRoom() {
  if (g_targetRoomIndex == -1) return Room_Current();
  CRoom* running = Room_GetRunning(g_targetRoomIndex);
  // A running copy counts only if it is persistent. For index 7 with a running but non-persistent
  // room, the edit goes to the asset of room 7.
  if (running && running->persistent) return running;
  CRoom* asset = Room_Get(g_targetRoomIndex);
  return asset ? asset : Room_Current();
}

bool Layer_IsDrawDepthForced() { return g_forceDrawDepth; }
float Layer_ForcedDepth() { return g_forcedDepth; }

void Layer_ForceDrawDepth(bool force, int32_t depth) {
  g_forceDrawDepth = force;
  // Limits the depth after converting it to float: 20000 becomes 16000, -50000 becomes -16000, and
  // 300 stays 300.
  g_forcedDepth = std::clamp(float(depth), -16000.0f, 16000.0f);
}

// The result is -1 whether or not an element was removed, because the outcome of the removal is
// not looked at.
void LayerElementBuiltin_Destroy(RValue* result, int32_t argc, const RValue* args, const char* name) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, name)) return;
  if (CRoom* room = Layer_GetTargetRoom()) Room_RemoveElement(room, ZqrGI32(args, 0), true, false);
}

// Walks this layer's list only, unlike ElementArg_Find, which searches the room. The layer must
// not be null.
uint32_t LayerElement_KindOfId(const RoomLayer* layer, int32_t id) {
  for (LayerElement* e = layer->first; e; e = e->next) {
    if (e->id == id) return e->kind;
  }
  return 0;
}

LayerElement* LayerElement_FirstNamed(const RoomLayer* layer, const char* name) {
  for (LayerElement* e = layer->first; e; e = e->next) {
    // Elements without a name are skipped before the comparison, since strcasecmp needs two real
    // strings. The name passed in must not be null either.
    if (e->name && strcasecmp(e->name, name) == 0) return e;
  }
  return nullptr;
}

RoomLayer* LayerArg_Find(CRoom* room, const RValue* args, int32_t n) {
  // Strings are settled here and never fall through to the id lookup: the string "12" looks for a
  // layer named 12, not for id 12.
  if (RValue_Kind(&args[n]) == VALUE_STRING) return Layer_FindByName(room, RValue_StringText(&args[n]));
  const int32_t id = ZqrGRefRanged(args, n, REFTYPE_LAYER, 0, nullptr, true, false);
  return Layer_FindById(room, id);
}

// The id is converted before the room is used, so the argument is read even when the room is null.
// The caller must have checked that argument n exists.
LayerElement* ElementArg_Find(CRoom* room, const RValue* args, int32_t n) {
  const int32_t id = ZqrGI32(args, n);
  return Room_FindElement(room, id, nullptr);
}

// Raises the error and also returns false, so callers must still return at once; reading arguments
// after a false result could go past those supplied.
bool LayerBuiltin_CheckCount(int32_t argc, int32_t n, const char* name) {
  if (argc == n) return true;
  Error_Raise("%s() - wrong number of arguments", name);
  return false;
}

void LayerBuiltins_BindLookup() {
  struct Binding {
    const char* name;
    NativeFunction function;
  };
  static const Binding kBindings[] = {
      {"layer_get_id", &F_LayerGetId},
      {"layer_get_id_at_depth", &F_LayerGetIdAtDepth},
      {"layer_exists", &F_LayerExists},
      {"layer_get_name", &F_LayerGetName},
      {"layer_get_depth", &F_LayerGetDepth},
      {"layer_get_visible", &F_LayerGetVisible},
      {"layer_get_x", &F_LayerGetX},
      {"layer_get_y", &F_LayerGetY},
      {"layer_get_hspeed", &F_LayerGetHspeed},
      {"layer_get_vspeed", &F_LayerGetVspeed},
      {"layer_hspeed", &F_LayerHspeed},
      {"layer_get_shader", &F_LayerGetShader},
      {"layer_script_begin", &F_LayerScriptBegin},
      {"layer_script_end", &F_LayerScriptEnd},
      {"layer_get_script_begin", &F_LayerGetScriptBegin},
      {"layer_get_script_end", &F_LayerGetScriptEnd},
      {"layer_get_all", &F_LayerGetAll},
      {"layer_get_all_elements", &F_LayerGetAllElements},
      {"layer_get_element_layer", &F_LayerGetElementLayer},
      {"layer_get_element_type", &F_LayerGetElementType},
      {"layer_instance_get_instance", &F_LayerInstanceGetInstance},
      {"layer_get_target_room", &F_LayerGetTargetRoom},
      {"layer_reset_target_room", &F_LayerResetTargetRoom},
      {"layer_force_draw_depth", &F_LayerForceDrawDepth},
      {"layer_is_draw_depth_forced", &F_LayerIsDrawDepthForced},
      {"layer_get_forced_depth", &F_LayerGetForcedDepth},
  };
  // Replaces entries by name, so each name in the table must match the script name exactly.
  for (const Binding& b : kBindings) BuiltinFunction_Replace(b.name, b.function);
}

// Calls the binder of each group of built-ins. A group whose binder is not called from here keeps
// its placeholders, so a new group needs a line in this list.
void LayerFunctions_Bind() {
  LayerBuiltins_BindLookup();
  LayerBuiltins_BindProperties();
  LayerBuiltins_BindSprites();
  LayerBuiltins_BindTilemaps();
  LayerBuiltins_BindTilesets();
  LayerBuiltins_BindBackgrounds();
  LayerBuiltins_BindTiles();
  LayerBuiltins_BindTexts();
  LayerBuiltins_BindStructure();
  LayerBuiltins_BindSequences();
}
