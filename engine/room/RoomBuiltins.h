// Room asset built-ins (the room_* names of the "Resource.." group) and the
// instance records they edit.
// Invariant: a room's instance record list is one owned block of whole
// 48-byte records once a built-in has changed it.
#pragma once

#include <cstdint>

class CRoom;

// Appends an instance record (x, y, object, the next instance id, no codes,
// scale 1, image speed 1, white and opaque); returns the new id.
int32_t RoomInstances_AddRecord(CRoom* room, int32_t x, int32_t y, int32_t object);

// Puts the room built-ins' bodies in place of their placeholders.
void RoomBuiltins_Bind();
// room_get_info in place of its placeholder.
void RoomInfo_Bind();
