// Room asset built-ins of the "Resource.." group (room_*, except the room
// changes): they edit the room assets of the room table, never a running copy.
// Invariants: a room argument names an existing room or raises the reference
// error (the unchecked ones simply find none); a view outside 0-7 finds no
// view; an instance record list is always one block of whole 48-byte records.
#include <cstring>

#include "engine/room/Room.h"
#include "engine/room/RoomBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

using Args = RValue*;

constexpr uint32_t REFTYPE_ROOM = 0x1000003;
constexpr uint32_t REFTYPE_INSTANCE = 0x4000001;

// Room_Count() is asked again on every call, so the upper limit follows the table as it stands at
// that moment. The two false flags are what set this strict lookup apart from UncheckedRoomIndex,
// which passes true for both.
CRoom* CheckedRoom(const RValue* args, int32_t n) {
  return Room_Get(ZqrGRefRanged(args, n, REFTYPE_ROOM, Room_Count(), nullptr, false, false));
}
int32_t UncheckedRoomIndex(const RValue* args, int32_t n) {
  return ZqrGRefRanged(args, n, REFTYPE_ROOM, Room_Count(), nullptr, true, true);
}
// One null result covers both a missing room and a bad index, so callers test a single pointer.
// For example, -1 and 8 both give null, while 7 gives the last view.
RoomView* ViewOf(CRoom* room, const RValue* args, int32_t n) {
  const int32_t v = ZqrGI32(args, n);
  return room && v >= 0 && v < ROOM_VIEW_COUNT ? &room->views[v] : nullptr;
}

void F_RoomAdd(RValue* result, CInstance*, CInstance*, int32_t, Args) { RValue_SetRealFromInt(result, Room_Add()); }

void F_RoomAssign(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  const int32_t target = UncheckedRoomIndex(args, 0), source = UncheckedRoomIndex(args, 1);
  // Neither index is tested here, so turning down a bad one is left to Room_Assign, whose false
  // return becomes the script error.
  if (!Room_Assign(target, source)) Error_Raise("Error assigning a room.");
}

void F_RoomDuplicate(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  RValue_SetRealFromInt(result, Room_Duplicate(UncheckedRoomIndex(args, 0)));
}

void F_RoomExists(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  RValue_SetReal(result, Room_Exists(UncheckedRoomIndex(args, 0)) ? 1.0 : 0.0);
}

void F_RoomGetName(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  const char* name = Room_GetName(UncheckedRoomIndex(args, 0));
  RValue_Free(result);
  RValue_InitString(result, name ? name : "<undefined>");
}

void F_RoomGetCamera(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  const RoomView* v = ViewOf(CheckedRoom(args, 0), args, 1);
  // A missing view reads as -1. The setter stores any integer, so a script can also get -1 from a
  // view that exists.
  RValue_SetRealFromInt(result, v ? v->camera : -1);
}

void F_RoomSetCamera(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  if (RoomView* v = ViewOf(CheckedRoom(args, 0), args, 1)) v->camera = ZqrGI32(args, 2);
}

void F_RoomGetViewport(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  const RoomView* v = ViewOf(CheckedRoom(args, 0), args, 1);
  // The values are copied out before result is released, so nothing below depends on the arguments
  // or the view. The order is visible, x, y, width, height, the same as arguments 2 to 6 of
  // F_RoomSetViewport; a missing view gives five zeros.
  const double values[5] = {v ? double(v->visible ? 1 : 0) : 0.0, v ? double(v->xport) : 0.0,
                            v ? double(v->yport) : 0.0, v ? double(v->wport) : 0.0, v ? double(v->hport) : 0.0};
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  // The length must be set before the loop, which writes the items by index.
  Array_SetLength(result->arr, 5);
  for (int32_t k = 0; k < 5; ++k) RValue_InitReal(&result->arr->items[k], values[k]);
}

void F_RoomSetViewport(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  RoomView* v = ViewOf(CheckedRoom(args, 0), args, 1);
  if (!v) return;
  v->visible = ZqrGB(args, 2) ? 1 : 0;
  v->xport = ZqrGI32(args, 3);
  v->yport = ZqrGI32(args, 4);
  v->wport = ZqrGI32(args, 5);
  v->hport = ZqrGI32(args, 6);
}

void F_RoomSetWidth(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  if (CRoom* room = CheckedRoom(args, 0)) room->width = ZqrGI32(args, 1);
}
void F_RoomSetHeight(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  if (CRoom* room = CheckedRoom(args, 0)) room->height = ZqrGI32(args, 1);
}
void F_RoomSetPersistent(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  if (CRoom* room = CheckedRoom(args, 0)) room->persistent = ZqrGB(args, 1) ? 1 : 0;
}
void F_RoomSetViewEnabled(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  if (CRoom* room = CheckedRoom(args, 0)) room->viewsEnabled = ZqrGB(args, 1) ? 1 : 0;
}
void F_RoomSetBackgroundColour(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  if (CRoom* room = CheckedRoom(args, 0)) {
    // The cast keeps the bit pattern, so a script value of -1 is stored as 0xFFFFFFFF.
    room->backgroundColour = uint32_t(ZqrGI32(args, 1));
    room->showBackgroundColour = ZqrGB(args, 2);
  }
}

void F_RoomInstanceClear(RValue*, CInstance*, CInstance*, int32_t, Args args) {
  CRoom* room = CheckedRoom(args, 0);
  if (!room) return;
  // The pointer list is deleted only when RoomInstances_AddRecord allocated it for this room;
  // otherwise it is borrowed and merely dropped. Null with the flag off is the state from which
  // the next add starts again at zero records.
  if (room->instanceRecordsOwned) delete room->instanceRecords;
  room->instanceRecords = nullptr;
  room->instanceRecordsOwned = false;
  room->privateInstanceRecords.clear();
}

void F_RoomInstanceAdd(RValue* result, CInstance*, CInstance*, int32_t, Args args) {
  RValue_Free(result);
  // The result is set to the -1 reference first, so the early return below still hands the script
  // a defined value.
  RValue_InitRef(result, REFTYPE_INSTANCE, -1);
  CRoom* room = CheckedRoom(args, 0);
  if (!room) return;
  const float x = ZqrGF(args, 1), y = ZqrGF(args, 2);
  const int32_t object = ZqrGI32(args, 3);
  const int32_t id = RoomInstances_AddRecord(room, Script_TruncateToInt32(x), Script_TruncateToInt32(y), object);
  RValue_InitRef(result, REFTYPE_INSTANCE, id);
}

}  // namespace

// Appends by building a complete new block: old records are copied, the new one is written behind
// them, and then the room is switched over. With two records present, the block is 3 * 48 = 144
// bytes and the new record starts at offset 96. Each add therefore costs time in proportion to the
// records already there.
int32_t RoomInstances_AddRecord(CRoom* room, int32_t x, int32_t y, int32_t object) {
  const size_t n = room->instanceRecords ? room->instanceRecords->size() : 0;
  std::vector<uint8_t> block((n + 1) * ROOM_INSTANCE_RECORD_SIZE, 0);
  // Records are copied one by one through their pointers because a borrowed list need not point
  // into one block. This must precede the swap, since the pointers may refer to
  // privateInstanceRecords itself.
  for (size_t k = 0; k < n; ++k)
    memcpy(block.data() + k * ROOM_INSTANCE_RECORD_SIZE, (*room->instanceRecords)[k], ROOM_INSTANCE_RECORD_SIZE);
  uint8_t* r = block.data() + n * ROOM_INSTANCE_RECORD_SIZE;
  const int32_t id = Room_NextInstanceId();
  const float one = 1.0f, zero = 0.0f;
  DataFile_PutU32(r + 0, uint32_t(x));
  DataFile_PutU32(r + 4, uint32_t(y));
  DataFile_PutU32(r + 8, uint32_t(object));
  DataFile_PutU32(r + 12, uint32_t(id));
  // No creation code: -1 names no code slot (slot 0 is another record's code).
  DataFile_PutU32(r + 16, uint32_t(-1));
  // The float fields are copied as raw bytes, because DataFile_PutU32 would take the number
  // converted to an integer instead of its bit pattern.
  memcpy(r + 20, &one, 4);
  memcpy(r + 24, &one, 4);
  memcpy(r + 28, &one, 4);
  DataFile_PutU32(r + 32, 0);
  DataFile_PutU32(r + 36, 0xFFFFFFFFu);
  memcpy(r + 40, &zero, 4);
  DataFile_PutU32(r + 44, uint32_t(-1));
  // After the swap, block holds the old private bytes and frees them on return, so pointers into
  // them must all be replaced before then.
  room->privateInstanceRecords.swap(block);
  // A borrowed list is left unchanged and the room gets its own. The new vector is empty, which is
  // why the count was taken at the top.
  if (!room->instanceRecordsOwned) room->instanceRecords = new std::vector<uint8_t*>();
  room->instanceRecordsOwned = true;
  room->instanceRecords->resize(n + 1);
  // The loop runs through k == n to include the new record, and rewrites the old entries too
  // because the block has a new address.
  for (size_t k = 0; k <= n; ++k)
    (*room->instanceRecords)[k] = room->privateInstanceRecords.data() + k * ROOM_INSTANCE_RECORD_SIZE;
  return id;
}

void RoomBuiltins_Bind() {
  struct Binding {
    const char* name;
    NativeFunction function;
  };
  // The handlers have internal linkage, so a new one can be reached by scripts only after it gets
  // a row here. Both spellings of the background colour name share one handler.
  static const Binding kBindings[] = {
      {"room_exists", &F_RoomExists},
      {"room_get_name", &F_RoomGetName},
      {"room_set_width", &F_RoomSetWidth},
      {"room_set_height", &F_RoomSetHeight},
      {"room_set_persistent", &F_RoomSetPersistent},
      {"room_set_background_color", &F_RoomSetBackgroundColour},
      {"room_set_background_colour", &F_RoomSetBackgroundColour},
      {"room_set_viewport", &F_RoomSetViewport},
      {"room_get_viewport", &F_RoomGetViewport},
      {"room_set_view_enabled", &F_RoomSetViewEnabled},
      {"room_add", &F_RoomAdd},
      {"room_duplicate", &F_RoomDuplicate},
      {"room_assign", &F_RoomAssign},
      {"room_instance_add", &F_RoomInstanceAdd},
      {"room_instance_clear", &F_RoomInstanceClear},
      {"room_get_camera", &F_RoomGetCamera},
      {"room_set_camera", &F_RoomSetCamera},
  };
  for (const Binding& b : kBindings) BuiltinFunction_Replace(b.name, b.function);
}
