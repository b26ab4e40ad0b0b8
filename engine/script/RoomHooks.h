// What the room and view built-in variables need of rooms, views, layers and
// the game clock. The room subsystem fills these at start-up; tests put
// fakes in. Invariant: every entry speaks of the current room; an empty
// entry means "no room" (or changes nothing).
#pragma once

#include <cstdint>

class CInstance;
class RoomLayer;

constexpr int32_t ROOM_VIEW_COUNT = 8;

// One view of a room, fields in record order.
struct RoomViewRecord {
  uint8_t visible;
  float xview, yview, wview, hview;
  int32_t xport, yport, wport, hport;
  float angle;
  int32_t hborder, vborder, hspeed, vspeed, object;
  int32_t surfaceId;
  int32_t camera;
};

// Pointers into the current room.
struct RoomFields {
  const char* caption;  // null: no caption
  int32_t* width;
  int32_t* height;
  int32_t* persistent;
  uint8_t* viewsEnabled;
  RoomViewRecord* views;  // ROOM_VIEW_COUNT records
  CInstance* firstInstance;  // the active list, linked through m_roomNext
  int32_t instanceCount;
};

struct RoomHooks {
  // False when no room is current.
  bool (*current)(RoomFields* out);
  // The current room's caption becomes a copy of text (null: none).
  void (*setCaption)(const char* text);
  int32_t (*roomIndex)();
  int32_t (*roomOrderFirst)();
  int32_t (*roomOrderLast)();
  int32_t (*viewCurrent)();
  // Asks for a change to that room (raises for a room that does not exist).
  void (*requestChange)(int32_t room);
  double (*gameClockGetFPS)();
  void (*gameClockSetFPS)(double fps);
  void (*viewMarkChanged)();
  // Layers of the current room.
  RoomLayer* (*layerFindById)(int32_t layerId);
  bool (*layerIsDynamic)(const RoomLayer* layer);
  void (*layerRemoveInstance)(CInstance* instance);
  void (*layerAddInstance)(RoomLayer* layer, CInstance* instance);
};
extern RoomHooks Room_Hooks;
