// The rooms section of a saved game: staged whole, then swapped in.
// Invariants: staging reads every slot into new rooms and touches nothing
// running, so a damaged section leaves the game as it was; applying first
// frees what the running rooms hold (the current room's instances, every
// running room, then the object lists and the id map), then installs the staged
// rooms, so no instance of the old game survives into the loaded one. Only
// the current room's instances are linked (id map, object lists, layers,
// collision trees); the others wait, unlinked, as a kept room's do.
#include <algorithm>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/GameSave.h"
#include "engine/object/Collision.h"
#include "engine/object/ObjectType.h"
#include "engine/room/Room.h"
#include "engine/room/RoomSwitch.h"
#include "engine/room/SavedStateReader.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedString.h"
#include "engine/value/Instance.h"

namespace {

struct RoomSaveStage {
  int32_t instanceIdCounter = 0;
  int32_t tileIdCounter = 0;
  std::vector<CRoom*> rooms;  // one per slot, null where the slot was empty
};

// A staged room never ran: its instances go without their Clean Up events.
void DropStagedRoom(CRoom* room) {
  room->Reset();
  delete room;
}

// A running room leaves the table; its cameras belong to the loaded camera
// table, so the room's views let go of them first.
void DropRunningRoom(int32_t index) {
  CRoom* room = Room_GetRunning(index);
  if (!room) return;
  Room_SetRunning(index, nullptr);
  if (Room_Current() == room) Room_SetCurrent(nullptr, Room_CurrentIndex());
  if (Room_Get(index) == room) return;  // an asset room is the room table's
  for (RoomView& view : room->views) view.camera = -1;
  delete room;
}

void LinkCurrentInstance(CRoom* room, CInstance* instance, bool active) {
  if (active && instance->m_object) Object_AddInstance(instance->m_object, instance);
  if (!InstanceIdMap_Find(instance->m_id)) InstanceIdMap_Add(instance);
  Instance_UpdateBounds(instance);
  Layer_AddInstanceToRoom(room, instance);
}

std::string CaptionText(const CountedString* caption) { return caption && caption->text ? caption->text : ""; }

void ReplaceCaption(CountedString** slot, const std::string& text) {
  if (*slot) CountedString_Release(*slot);
  *slot = CountedString_New(text.c_str(), text.size());
}

}  // namespace

void RoomSave_GetHeader(GameSaveHeader* out) {
  const BuiltinVariableState& v = BuiltinVars;
  out->gameId = int32_t(GameData_Header.gameId[0]);
  out->room = Room_CurrentIndex();
  out->pendingRoom = Run_NewRoom;
  out->transitionKind = v.transitionKind;
  out->score = v.score;
  out->showScore = v.showScore;
  out->showScoreAssigned = v.showScoreAssigned;
  out->scoreCaption = CaptionText(v.captionScore);
  out->lives = v.lives;
  out->showLives = v.showLives;
  out->livesCaption = CaptionText(v.captionLives);
  out->health = v.health;
  out->showHealth = v.showHealth;
  out->healthCaption = CaptionText(v.captionHealth);
  out->cursorSprite = v.cursorSprite;
  out->cursorImage = 0;  // the cursor sprite is drawn from its first image
  out->drawEnabled = Runner_DrawEnabled ? 1 : 0;
}

void RoomSave_SetHeader(const GameSaveHeader& header) {
  BuiltinVariableState& v = BuiltinVars;
  // The room pointer follows once the rooms section is applied.
  Room_SetCurrent(Room_Current(), header.room);
  Run_NewRoom = header.pendingRoom;
  v.transitionKind = header.transitionKind;
  v.score = header.score;
  v.showScore = uint8_t(header.showScore != 0);
  v.showScoreAssigned = uint8_t(header.showScoreAssigned != 0);
  ReplaceCaption(&v.captionScore, header.scoreCaption);
  v.lives = header.lives;
  v.showLives = uint8_t(header.showLives != 0);
  ReplaceCaption(&v.captionLives, header.livesCaption);
  v.health = header.health;
  v.showHealth = uint8_t(header.showHealth != 0);
  ReplaceCaption(&v.captionHealth, header.healthCaption);
  v.cursorSprite = header.cursorSprite;
  Runner_DrawEnabled = header.drawEnabled != 0;
}

void* Room_StageSaveSection(IBuffer* buffer) {
  SavedLayerReader r(buffer);
  const int32_t slots = r.Count();
  auto* stage = new RoomSaveStage;
  stage->instanceIdCounter = r.S32();
  stage->tileIdCounter = r.S32();
  bool ok = !r.damaged;
  for (int32_t i = 0; ok && i < slots; ++i) {
    const bool present = r.S32() != 0;
    ok = !r.damaged;
    if (!ok || !present) {
      stage->rooms.push_back(nullptr);
      continue;
    }
    auto* room = new CRoom();
    stage->rooms.push_back(room);
    ok = room->ReadState(buffer);
  }
  if (!ok) {
    Room_DiscardSaveSection(stage);
    return nullptr;
  }
  return stage;
}

void Room_DiscardSaveSection(void* staged) {
  auto* stage = static_cast<RoomSaveStage*>(staged);
  for (CRoom* room : stage->rooms)
    if (room) DropStagedRoom(room);
  delete stage;
}

void Room_ApplySaveSection(void* staged) {
  auto* stage = static_cast<RoomSaveStage*>(staged);
  if (CRoom* current = Room_Current()) {
    current->FreeActiveInstances();
    current->FreeDeactivatedInstances();
  }
  const int32_t slots = int32_t(stage->rooms.size());
  const int32_t currentIndex = Room_CurrentIndex();
  CRoom* oldCurrent = Room_Current();
  for (int32_t i = 0; i < std::max(slots, Room_RunningCount()); ++i) DropRunningRoom(i);
  // A current room outside the table is dropped the same way.
  if (oldCurrent && Room_Current() == oldCurrent && Room_Get(currentIndex) != oldCurrent) {
    Room_SetCurrent(nullptr, currentIndex);
    for (RoomView& view : oldCurrent->views) view.camera = -1;
    delete oldCurrent;
  }
  // What is left in the map belongs to no room's lists (instances carried
  // between rooms): nothing else will free it.
  Object_ClearAllInstanceLists();
  const std::vector<CInstance*> strays = InstanceIdMap_SortedLive();
  InstanceIdMap_Clear();
  for (CInstance* instance : strays) Room_ReleaseInstance(instance);

  Room_SetRunningCount(slots);
  for (int32_t i = 0; i < slots; ++i) Room_SetRunning(i, stage->rooms[size_t(i)]);
  Room_SetInstanceIdCounter(uint32_t(stage->instanceIdCounter));
  Room_SetTileIdCounter(uint32_t(stage->tileIdCounter));
  delete stage;

  CRoom* room = Room_GetRunning(currentIndex);
  Room_SetCurrent(room, currentIndex);
  if (RoomSwitch_Hooks.updateRenderSize) RoomSwitch_Hooks.updateRenderSize();
  if (!room) return;
  for (CInstance* i = room->active.head; i; i = i->m_roomNext) LinkCurrentInstance(room, i, true);
  for (CInstance* i = room->deactivated.head; i; i = i->m_roomNext) LinkCurrentInstance(room, i, false);
  Collision_RebuildTrees(false);
}
