// The reader of a running room's saved-game record into a fresh room.
// Invariants: every count is checked against the bytes left before anything
// is made for it; any read past the end, missing text or damaged layer or
// instance record makes the whole read fail; instances are read unlinked, so
// nothing outside the room changes until its owner swaps it in.
#include <algorithm>

#include "engine/data/Buffer.h"
#include "engine/room/Room.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"

namespace {

struct RoomStateReader {
  IBuffer* buffer;
  bool damaged = false;

  double Value(int32_t type) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, 0.0);
    if (buffer->Read(type, &v) != 0) damaged = true;
    double d = 0.0;
    switch (RValue_Kind(&v)) {
      case VALUE_REAL:
      case VALUE_BOOL:
        d = v.real;
        break;
      case VALUE_INT32:
        d = double(v.i32);
        break;
      case VALUE_INT64:
        d = double(v.i64);
        break;
      default:
        break;
    }
    RValue_Free(&v);
    return d;
  }
  int32_t S32() { return Script_TruncateToInt32(Value(6)); }
  uint32_t U32() {
    const double d = Value(5);
    return d >= 0.0 && d <= 4294967295.0 ? uint32_t(d) : uint32_t(Script_TruncateToInt32(d));
  }
  float F32() { return float(Value(8)); }
  bool Flag() { return Value(6) > 0.5; }
  char* Text() {
    char* block = buffer->ReadString();
    if (!block) {
      damaged = true;
      return nullptr;
    }
    char* copy = Room_DuplicateText(block);
    MemoryManager_Release(block);
    return copy;
  }
  // A count no larger than the records of at least four bytes left could hold.
  bool Count(int32_t* n) {
    *n = S32();
    const int64_t left = std::max<int64_t>(int64_t(buffer->size) - buffer->position, 0);
    if (damaged || *n < 0 || *n > left / 4) damaged = true;
    return !damaged;
  }
};

bool ReadInstanceList(RoomStateReader& r, RoomInstanceList* list, bool deactivated) {
  int32_t n = 0;
  if (!r.Count(&n)) return false;
  for (int32_t k = 0; k < n; ++k) {
    auto* instance = new CInstance(0.0f, 0.0f, 0, -1, false);
    if (!instance->ReadState(r.buffer, false)) {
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
  RoomStateReader r{buffer};
  view->visible = r.Flag() ? 1 : 0;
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
  RoomStateReader r{buffer};
  delete[] caption;
  caption = r.Text();
  width = r.S32();
  height = r.S32();
  speed = r.S32();
  persistent = r.Flag() ? 1 : 0;
  backgroundColour = r.U32();
  showBackgroundColour = r.Flag();
  delete[] creationCodeText;
  creationCodeText = r.Text();
  viewsEnabled = r.Flag() ? 1 : 0;
  for (RoomView& view : views) {
    if (!RoomView_ReadState(&view, buffer)) return false;
  }
  int32_t layers = 0;
  if (!r.Count(&layers)) return false;
  for (int32_t k = 0; k < layers; ++k) {
    bool intact = false;
    Room_ReadLayerState(this, buffer, &intact);
    if (!intact) return false;
  }
  return ReadInstanceList(r, &active, false) && ReadInstanceList(r, &deactivated, true);
}
