// The layer built-ins: the room they act on (the target room), the layer and
// element argument rules they share, the forced draw depth, and binding the
// bodies in place of the "Zelvon.." group's placeholders.
// Invariants: the target room index changes only through
// layer_set_target_room and layer_reset_target_room; the forced depth always
// lies within -16000..16000; both outlive room changes.
#pragma once

#include <cstdint>

#include "engine/room/Room.h"

constexpr uint32_t REFTYPE_LAYER = 0x8000006;

// The target room index (-1: the current room) and the room it resolves to:
// a persistent running copy, else the room asset, else the current room.
int32_t Layer_TargetRoomIndex();
void Layer_SetTargetRoomIndex(int32_t index);
CRoom* Layer_GetTargetRoom();

bool Layer_IsDrawDepthForced();
float Layer_ForcedDepth();
// Flag and depth (clamped) of layer_force_draw_depth.
void Layer_ForceDrawDepth(bool force, int32_t depth);

// The layer argument rule: a string names a layer (ASCII case ignored, lowest
// depth first); any other value is read as a layer reference or a number and
// looked up by id; raises the getter's type error for other references,
// undefined and structs. Null without a room or a match.
RoomLayer* LayerArg_Find(CRoom* room, const RValue* args, int32_t n);
// The element argument rule: a 32-bit id looked up in the room (cache first).
LayerElement* ElementArg_Find(CRoom* room, const RValue* args, int32_t n);
// Raises "<name>() - wrong number of arguments" unless argc == n.
bool LayerBuiltin_CheckCount(int32_t argc, int32_t n, const char* name);

// Shared bodies of the element built-ins. Destroy: result -1, one argument,
// the element of that id removed from the target room.
void LayerElementBuiltin_Destroy(RValue* result, int32_t argc, const RValue* args, const char* name);
// The kind of the layer's first element with that id, or 0 when none has it.
uint32_t LayerElement_KindOfId(const RoomLayer* layer, int32_t id);
// The layer's first element whose name matches (ASCII case ignored), or null.
LayerElement* LayerElement_FirstNamed(const RoomLayer* layer, const char* name);

// Puts the layer built-ins' bodies in place of their placeholders.
void LayerFunctions_Bind();

// Per-file binders (each lists its own built-ins).
void LayerBuiltins_BindLookup();
void LayerBuiltins_BindProperties();
void LayerBuiltins_BindSprites();
void LayerBuiltins_BindTilemaps();
void LayerBuiltins_BindBackgrounds();
void LayerBuiltins_BindTiles();
void LayerBuiltins_BindTexts();
void LayerBuiltins_BindStructure();
void LayerBuiltins_BindSequences();
