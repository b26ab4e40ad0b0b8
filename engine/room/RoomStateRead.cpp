// The reader of a running room's saved-game record into a fresh room.
// Invariants: every count is checked against the bytes left before anything
// is made for it; any read past the end, missing text or damaged layer or
// instance record makes the whole read fail; instances are read unlinked, so
// nothing outside the room changes until its owner swaps it in.
#include <algorithm>

#include "engine/data/Buffer.h"
#include "engine/room/Room.h"
#include "engine/room/SavedStateReader.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"

namespace {

// A count no larger than the records of at least four bytes left could hold;
// false (and the reader damaged) otherwise.
bool ReadCount(SavedLayerReader& r, int32_t* n) {
  *n = r.Count();
  return !r.damaged;
}

// Room flags were saved as 0 or 1 reals; anything above a half reads as set.
bool ReadRoomFlag(SavedLayerReader& r) { return r.Value(kSavedS32) > 0.5; }

bool ReadInstanceList(SavedLayerReader& r, RoomInstanceList* list, bool deactivated) {
  int32_t n = 0;
  if (!ReadCount(r, &n)) return false;
  for (int32_t k = 0; k < n; ++k) {
    auto* instance = new CInstance(0.0f, 0.0f, 0, -1, false);
    // Reachable from the start: reading its variables may run the collector.
    if (GC_IsEnabled()) GlobalContainer_Add(instance);
    if (!instance->ReadState(r.Buffer(), false)) {
      Room_ReleaseInstance(instance);
      return false;
    }
    if (deactivated) instance->m_instanceFlags |= INSTANCE_DEACTIVATED | INSTANCE_TRACK_ACTIVATION;
    RoomList_Append(list, instance);
  }
  return true;
}

}  // namespace

bool RoomView_ReadState(RoomView* view, IBuffer* buffer) {
  SavedLayerReader r(buffer);
  view->visible = ReadRoomFlag(r) ? 1 : 0;
  view->xview = float(r.S32());
  view->yview = float(r.S32());
  view->wview = float(r.S32());
  view->hview = float(r.S32());
  view->xport = r.S32();
  view->yport = r.S32();
  view->wport = r.S32();
  view->hport = r.S32();
  view->angle = r.F32();
  view->hborder = r.S32();
  view->vborder = r.S32();
  view->hspeed = r.S32();
  view->vspeed = r.S32();
  view->object = r.S32();
  view->surfaceId = r.S32();
  view->camera = r.S32();
  return !r.damaged;
}

bool CRoom::ReadState(IBuffer* buffer) {
  SavedLayerReader r(buffer);
  delete[] caption;
  caption = r.Text();
  width = r.S32();
  height = r.S32();
  speed = r.S32();
  persistent = ReadRoomFlag(r) ? 1 : 0;
  backgroundColour = r.U32();
  showBackgroundColour = ReadRoomFlag(r);
  delete[] creationCodeText;
  creationCodeText = r.Text();
  viewsEnabled = ReadRoomFlag(r) ? 1 : 0;
  for (RoomView& view : views) {
    if (!RoomView_ReadState(&view, buffer)) return false;
  }
  int32_t layers = 0;
  if (!ReadCount(r, &layers)) return false;
  for (int32_t k = 0; k < layers; ++k) {
    bool intact = false;
    Room_ReadLayerState(this, buffer, &intact);
    if (!intact) return false;
  }
  return ReadInstanceList(r, &active, false) && ReadInstanceList(r, &deactivated, true);
}
