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
  CInstance* firstDeactivated;  // the deactivated list, linked the same way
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
  // The first layer whose name matches, ignoring case, in the room's order.
  RoomLayer* (*layerFindByName)(const char* name);
  // Instance storage. A new instance of an existing object made by the
  // current room (id, object lists, physics body, collision entry) on a
  // layer, or at a depth when layer is null; null when none was made.
  CInstance* (*createInstance)(int32_t objectIndex, float x, float y, RoomLayer* layer, float depth);
  // The next id of the running id counter, and adding an instance made
  // elsewhere (instance_copy) to the current room.
  int32_t (*nextInstanceId)();
  void (*addInstance)(CInstance* instance);
  // Moves the instances of the activation list between the active and the
  // deactivated list (joining or leaving their objects' lists).
  void (*applyActivationChanges)();
  // Moves an instance to the layer of its new depth.
  void (*applyDepthChange)(CInstance* instance);
  // The pending transition: -1 none, a room index, -100, -200 or -400.
  int32_t (*newRoom)();
  // World corners of view j's camera (x, y four times, going round); false
  // when the view has no camera (its record's rectangle is used).
  bool (*viewCorners)(int32_t view, float corners[8]);
};
extern RoomHooks Room_Hooks;
