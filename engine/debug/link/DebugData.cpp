// Writing the engine's live data for the debugger. Every page of a structure
// is bounded by the structure's own size before an element is touched, so a
// start sent by the debugger (negative, or past the end) writes headers only.
#include "engine/debug/link/DebugData.h"

#include <cstring>

#include "engine/data/DsCore.h"
#include "engine/data/DsGrid.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/data/DsQueues.h"
#include "engine/debug/link/DebugLog.h"
#include "engine/debug/link/DebugWire.h"
#include "engine/graphics/Primitives.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/Surface.h"
#include "engine/object/Collision.h"
#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMContext.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Instance.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

// Serialises the engine's live state (script variables, instances, data structures, call stack,
// textures, render state) into an IBuffer for the debugger. Debug_WritePausedState strings the
// section writers together for a stopped program, Debug_WriteRunningState sends a smaller set, and
// Debug_ReadDsContents answers for one data structure. Nearly all of them come down to
// Debug_WriteValue, which writes a kind word and then a payload that depends on it. The stream
// carries no field tags, so the order and width of the writes are the format, and a section that
// is switched off still writes a placeholder. Where a total is known only after a walk, a count
// word is reserved first and patched afterwards.
int32_t Debug_NamingThreshold = 0;

namespace {

// Bounds the walk over one context's frame links, so a damaged or circular chain still ends.
constexpr int32_t kDebugCallRecordLimit = 100;

// The name of a variable id, or null when the id has none.
const char* DebugDataVariableName(int32_t id) {
  // The lookup answers an unknown id with a placeholder text, so that text is turned into null
  // here. Debug_WriteGlobals relies on this to fall back to the numeric index.
  const char* name = Variable_GetName(nullptr, id);
  if (name == nullptr || std::strcmp(name, "<unknown variable>") == 0) return nullptr;
  return name;
}

// Calls visit(id, value) for every entry of an object's own variable map.
template <class Visit>
void DebugDataForEachVariable(const ZqrObjectBase* object, Visit visit) {
  for (ZqrMemberWalk walk(object); walk.Next();) visit(walk.Id(), walk.Cell());
}

bool DebugDataIsUnset(const RValue* value) { return RValue_Kind(value) == VALUE_UNSET; }

// An instance (object kind 1) as its id; anything else as -1 and a value record.
void DebugDataWriteSelf(IBuffer* out, CInstance* self) {
  // An instance takes one word, its id. Other objects and null take the -1 word plus a value, so a
  // reader must test the first word before it knows whether a value follows.
  if (self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE) {
    DebugWire_U32(out, uint32_t(self->m_id));
    return;
  }
  DebugWire_U32(out, 0xFFFFFFFFu);
  RValue value{};
  if (self != nullptr) {
    value.obj = self;
    value.kind = VALUE_OBJECT;
  } else {
    // A null self still needs a value after the -1, so an unset one is sent: just its kind word.
    value.kind = VALUE_UNSET;
  }
  Debug_WriteValue(out, &value);
}

// Writes a count and then that many values from a packed run of 16-byte slots. A null pointer or a
// negative count becomes 0, which is how a frame whose argument distance is out of range still
// produces a well-formed record.
void DebugDataWriteArguments(IBuffer* out, const uint8_t* arguments, int32_t count) {
  if (arguments == nullptr || count < 0) count = 0;
  DebugWire_U32(out, uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    RValue value;
    // The slot is copied out as raw bytes, so the source needs no alignment. The copy takes no
    // reference of its own and therefore must not be freed.
    std::memcpy(&value, arguments + size_t(i) * 16, sizeof value);
    Debug_WriteValue(out, &value);
  }
}

const uint8_t* DebugDataCodeAddress(const VMBuffer* buffer) { return buffer != nullptr ? buffer->code : nullptr; }

// A frame position of a context's stack block (distance from its end).
const uint8_t* DebugDataAtDistance(const VMContext* ctx, int32_t distance) {
  // Distances count back from the end of the block: with a stackSize of 4096, a distance of 96 is
  // byte 4000. A negative distance, or one larger than the block, gives null, and that ends the
  // frame walk below.
  if (distance < 0 || uint32_t(distance) > ctx->stackSize) return nullptr;
  return ctx->stackBlock + ctx->stackSize - distance;
}

// A context's call records, newest first, while a record has code.
int32_t DebugDataWriteCallRecords(IBuffer* out, const VMContext* ctx) {
  int32_t written = 0;
  const uint8_t* at = ctx->frame;
  while (at != nullptr && written < kDebugCallRecordLimit) {
    VMFrame frame;
    std::memcpy(&frame, at, sizeof frame);
    // The marker is tested before any pointer of the frame is used. A mismatch, or a frame without
    // code or buffer, is taken as the end of the chain, and nothing has been written for it yet,
    // so the returned count stays exact.
    if (frame.marker != VM_FRAME_MARKER || frame.code == nullptr || frame.buffer == nullptr) break;
    // The fields of a record follow the same order as those of an outer context in
    // Debug_WriteCallStack: code address, position, self, other, arguments, locals. Both kinds
    // share one count there, so a change to one must be made to the other.
    DebugWire_Pointer(out, DebugDataCodeAddress(frame.buffer));
    DebugWire_U32(out, frame.returnPc);
    DebugDataWriteSelf(out, frame.self);
    DebugDataWriteSelf(out, frame.other);
    DebugDataWriteArguments(out, DebugDataAtDistance(ctx, frame.callerArgs), frame.callerArgCount);
    Debug_WriteVariablesById(out, frame.locals, true);
    ++written;
    at = DebugDataAtDistance(ctx, frame.callerFrame);
  }
  return written;
}

void DebugDataReadPhysics(CInstance* instance, const char* name, RValue* out) {
  // The result is set to undefined first, so a name that is not a built-in variable leaves a
  // defined value, which DebugDataPhysicsReal turns into 0.0.
  RValue_InitUndefined(out);
  const int32_t id = BuiltinVariable_Find(name);
  if (id >= 0) BuiltinVariable_Get(instance, id, ARRAY_INDEX_NONE, out);
}

double DebugDataPhysicsReal(CInstance* instance, const char* name) {
  RValue value;
  DebugDataReadPhysics(instance, name, &value);
  const uint32_t kind = RValue_Kind(&value);
  // Only the numeric kinds are converted. Anything else reads as 0.0 instead of going through a
  // conversion that is not meant for it.
  const double real =
      (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) ? RValue_GetReal(&value)
                                                                                              : 0.0;
  // The value is released only after the number has been taken from it.
  RValue_Free(&value);
  return real;
}

// The 18 physics fields: the built-in variables for an instance with a body,
// zeros for one without.
void DebugDataWritePhysics(IBuffer* out, CInstance* instance) {
  struct Field {
    const char* name;
    bool real;
  };
  // The table order is the wire order, and the flag picks the encoding: true sends a float, false
  // a 0 or 1 word. Reordering or dropping an entry shifts everything that follows in the instance
  // record.
  static const Field kFields[18] = {
      {"phy_active", false},      {"phy_fixed_rotation", false}, {"phy_angular_velocity", true},
      {"phy_linear_velocity_x", true}, {"phy_linear_velocity_y", true}, {"phy_speed_x", true},
      {"phy_speed_y", true},      {"phy_position_x", true},      {"phy_position_y", true},
      {"phy_rotation", true},     {"phy_bullet", false},         {"phy_com_x", true},
      {"phy_com_y", true},        {"phy_dynamic", false},        {"phy_kinematic", false},
      {"phy_inertia", true},      {"phy_mass", true},            {"phy_sleeping", false},
  };
  for (const Field& field : kFields) {
    // The built-ins are not asked at all without a body. The 18 fields still go out as zeros,
    // which keeps the record the same length.
    const double v = instance->m_physicsBody != nullptr ? DebugDataPhysicsReal(instance, field.name) : 0.0;
    if (field.real) {
      DebugWire_F32(out, float(v));
    } else {
      // Flags arrive as doubles, so they are thresholded rather than compared exactly: 1.0 and
      // -1.0 give 1, 0.4 gives 0.
      DebugWire_U32(out, v > 0.5 || v < -0.5 ? 1u : 0u);
    }
  }
}

void DebugDataWriteList(IBuffer* out, CDS_List* list, int32_t start) {
  const int32_t n = Debug_WriteRange(out, list->Size(), &start);
  for (int32_t i = 0; i < n; ++i) Debug_WriteValue(out, &list->m_entries[start + i]);
}

void DebugDataWriteMap(IBuffer* out, CDS_Dictionary* map, int32_t start) {
  // The lock is held for the whole walk, so the size in the header and the nodes visited belong to
  // the same state of the map.
  DsLockGuard lock;
  const int32_t size = map->Size();
  const int32_t n = Debug_WriteRange(out, size, &start);
  DsMapNode* node = map->First();
  // Map entries have no position of their own, so the page start is reached by stepping from the
  // first node. The cost of a page therefore grows with its start.
  for (int32_t i = 0; i < start && node != nullptr; ++i) node = map->Next(node);
  for (int32_t i = 0; i < n; ++i) {
    if (node == nullptr) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", size,
                             start, i);
      continue;
    }
    Debug_WriteValue(out, &node->entry.key);
    Debug_WriteValue(out, &node->entry.value);
    node = map->Next(node);
  }
}

void DebugDataWriteStack(IBuffer* out, CDS_Stack* stack, int32_t start) {
  const int32_t size = stack->Size();
  const int32_t n = Debug_WriteRange(out, size, &start);
  // Entries go out from the top of the stack downwards. With size 5 and start 1, n is 4 and the
  // indices are 3, 2, 1, 0.
  for (int32_t i = 0; i < n; ++i) Debug_WriteValue(out, &stack->m_entries[size - 1 - start - i]);
}

void DebugDataWriteQueue(IBuffer* out, CDS_Queue* queue, int32_t start) {
  const int32_t n = Debug_WriteRange(out, queue->Size(), &start);
  // The live entries begin at m_head, so start counts from the front of the queue and not from the
  // beginning of the storage.
  for (int32_t i = 0; i < n; ++i) Debug_WriteValue(out, &queue->m_entries[queue->m_head + start + i]);
}

void DebugDataWritePriority(IBuffer* out, CDS_Priority* priority, int32_t start) {
  const int32_t n = Debug_WriteRange(out, priority->Size(), &start);
  for (int32_t i = 0; i < n; ++i) {
    // Each element is a pair: the value, then its priority as a plain double without a kind word.
    Debug_WriteValue(out, &priority->m_values[start + i]);
    DebugWire_F64(out, RValue_GetReal(&priority->m_priorities[start + i]));
  }
}

void DebugDataWriteGrid(IBuffer* out, CDS_Array2D* grid, int32_t start) {
  const int32_t width = grid->m_width;
  const int32_t height = grid->m_height;
  int32_t columns = 0;
  // A negative start asks for the whole grid, which is sent only if its cell count is within the
  // limit; otherwise columns is 0 and the three header words go out alone. The product is taken in
  // 64 bits because two large dimensions could overflow 32.
  if (start < 0) {
    start = 0;
    columns = int64_t(width) * height <= kDebugGridCellLimit ? width : 0;
  } else {
    // One column, when the debugger asked for one that exists.
    columns = start < width ? 1 : 0;
  }
  DebugWire_U32(out, uint32_t(width));
  DebugWire_U32(out, uint32_t(height));
  DebugWire_U32(out, uint32_t(columns));
  for (int32_t c = 0; c < columns; ++c) {
    // Cells go out column by column, each from row 0 down, so a single requested column has the
    // same layout as one column of a full dump.
    for (int32_t row = 0; row < height; ++row) Debug_WriteValue(out, grid->Cell(start + c, row));
  }
}

// Callback for Surface_ForEach, with the output buffer passed through user. Each surface is two
// words, its id and its texture, and Debug_WriteTextures supplies the count.
void DebugDataAddSurface(const SurfaceRecord* surface, void* user) {
  auto* out = static_cast<IBuffer*>(user);
  DebugWire_S32(out, surface->id);
  DebugWire_S32(out, surface->texture);
}

}  // namespace

// The length word is one more than strlen, so "abc" is announced as 4. Null is sent as the text
// "<null>", so the reader cannot tell it from a real string with those characters.
void Debug_WriteString(IBuffer* out, const char* text) {
  if (text == nullptr) text = "<null>";
  const int32_t length = int32_t(std::strlen(text));
  DebugWire_U32(out, uint32_t(length + 1));
  DebugWire_Text(out, text, length);
}

void Debug_WriteValue(IBuffer* out, const RValue* value) {
  // The kind goes out with its upper bits intact, while the switch looks only at the low 28. A
  // reader has to apply the same mask to find the payload that follows.
  DebugWire_U32(out, value->kind);
  switch (value->kind & 0x0FFFFFFFu) {
    case VALUE_REAL:
    case VALUE_BOOL:
      DebugWire_F64(out, value->real);
      break;
    case VALUE_STRING:
      Debug_WriteString(out, value->str != nullptr ? value->str->text : nullptr);
      break;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      // Arrays are sent as their raw 64 bits and never expanded. Together with objects going out
      // as an address and a kind, this keeps the function free of recursion, so data that refers
      // to itself cannot loop.
      DebugWire_U64(out, value->bits);
      break;
    case VALUE_OBJECT:
      DebugWire_Pointer(out, value->obj);
      DebugWire_S32(out, value->obj != nullptr ? value->obj->m_kind : 0);
      break;
    case VALUE_INT32:
      DebugWire_S32(out, value->i32);
      break;
    // Every other kind, such as undefined or unset, is complete with its kind word; no payload
    // follows.
    default:
      break;
  }
}

// Writes a count, then id and value pairs. With flag false the object is not touched and the count
// is 0. Unset variables are included here, unlike in the instance, struct and global writers.
void Debug_WriteVariablesById(IBuffer* out, ZqrObjectBase* object, bool flag) {
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t count = 0;
  if (flag) {
    DebugDataForEachVariable(object, [&](int32_t id, const RValue* value) {
      DebugWire_S32(out, id);
      Debug_WriteValue(out, value);
      ++count;
    });
  }
  DebugWire_EndCount(out, at, count);
}

void Debug_WriteInstanceVariables(IBuffer* out, CInstance* instance) {
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t count = 0;
  DebugDataForEachVariable(instance, [&](int32_t id, const RValue* value) {
    // Skipped entries must return before anything is written and before the count goes up, or the
    // patched count would disagree with the records.
    if (DebugDataIsUnset(value)) return;
    // Ids from the threshold up go out as -1 and a name; lower ones go out as the bare number.
    // With a threshold of 500, id 499 is sent as 499 and id 500 as -1 plus its name. At the
    // initial 0, every non-negative id is sent by name.
    if (id >= Debug_NamingThreshold) {
      DebugWire_S32(out, -1);
      Debug_WriteString(out, Variable_GetName(nullptr, id));
    } else {
      DebugWire_S32(out, id);
    }
    Debug_WriteValue(out, value);
    ++count;
  });
  DebugWire_EndCount(out, at, count);
}

// Writes name and value pairs for an object and then for its prototypes, nearest first. Names are
// not merged, so a member that exists on two levels appears twice, with the object's own one
// ahead.
void Debug_WriteStructMembers(IBuffer* out, ZqrObjectBase* object) {
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t count = 0;
  int32_t depth = 0;
  // The depth bound ends the walk if the prototype links form a ring.
  for (ZqrObjectBase* o = object; o != nullptr && depth < 1024; o = o->m_prototype, ++depth) {
    // Empty levels, the shared instance prototype and method objects add no records, but the walk
    // still continues through them to their own prototypes.
    if (o->MemberCount() == 0 || o == InstancePrototype) continue;
    if (o->m_className != nullptr && std::strcmp(o->m_className, "[[Method]]") == 0) continue;
    DebugDataForEachVariable(o, [&](int32_t id, RValue* value) {
      if (DebugDataIsUnset(value)) return;
      Debug_WriteString(out, Variable_GetName(nullptr, id));
      if (RValue_Kind(value) == VALUE_ACCESSOR) {
        RValue read;
        RValue_InitUndefined(&read);
        try {
          // The accessor is read with the object that was asked about as self, not the prototype
          // level it was found on, so it computes its result from that object's data.
          RValue_ReadThroughAccessor(&read, value, static_cast<CInstance*>(object), ARRAY_INDEX_NONE);
        } catch (...) {
          // The name is already in the buffer at this point, so a value has to follow. An accessor
          // that throws is therefore shown as undefined instead of ending the dump.
          RValue_InitUndefined(&read);
        }
        Debug_WriteValue(out, &read);
        RValue_Free(&read);
      } else {
        Debug_WriteValue(out, value);
      }
      ++count;
    });
  }
  DebugWire_EndCount(out, at, count);
}

void Debug_WriteGlobals(IBuffer* out, bool flag) {
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t count = 0;
  if (flag) {
    DebugDataForEachVariable(GlobalStruct, [&](int32_t id, const RValue* value) {
      // Ids below VARIABLE_NAMED_BASE are left out, which also keeps the subtraction further down
      // from going negative.
      if (DebugDataIsUnset(value) || id < VARIABLE_NAMED_BASE) return;
      // Globals that hold method or container objects are left out; other objects go out as
      // address and kind.
      if (RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr &&
          (value->obj->m_kind == OBJECT_KIND_METHOD || value->obj->m_kind == OBJECT_KIND_CONTAINER))
        return;
      const char* name = DebugDataVariableName(id);
      if (id < Debug_NamingThreshold || name == nullptr) {
        // Globals are numbered from VARIABLE_NAMED_BASE, so base + 5 is sent as 5, whereas
        // instance variables are sent with their raw id. An id without a name also takes this
        // form, even at or above the threshold.
        DebugWire_S32(out, id - VARIABLE_NAMED_BASE);
      } else {
        DebugWire_S32(out, -1);
        Debug_WriteString(out, name);
      }
      Debug_WriteValue(out, value);
      ++count;
    });
  }
  DebugWire_EndCount(out, at, count);
}

void Debug_WriteRoomInstances(IBuffer* out, bool flag) {
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t count = 0;
  // With the flag off or no current room, the section is a lone count of 0.
  CRoom* room = flag ? Room_Current() : nullptr;
  if (room != nullptr) {
    for (CInstance* i = room->active.head; i != nullptr; i = i->m_roomNext) {
      DebugWire_U32(out, uint32_t(i->m_id));
      DebugWire_U32(out, uint32_t(i->m_objectIndex));
      ++count;
    }
  }
  DebugWire_EndCount(out, at, count);
}

void Debug_WriteInstance(IBuffer* out, CInstance* instance) {
  CInstance* i = instance;
  DebugWire_U32(out, uint32_t(i->m_id));
  DebugWire_U32(out, uint32_t(i->m_objectIndex));
  for (float v : {i->m_x, i->m_y, i->m_direction, i->m_friction, i->m_gravity, i->m_gravityDirection, i->m_hspeed,
                  i->m_vspeed, i->m_speed, i->m_xPrevious, i->m_yPrevious})
    DebugWire_F32(out, v);
  DebugWire_U32(out, uint32_t(i->m_spriteIndex));
  DebugWire_F32(out, i->m_imageAlpha);
  DebugWire_F32(out, i->m_imageAngle);
  DebugWire_U32(out, i->m_imageBlend);
  DebugWire_F32(out, i->GetImageIndex());
  DebugWire_U32(out, uint32_t(i->GetImageNumber()));
  DebugWire_F32(out, i->m_imageSpeed);
  DebugWire_F32(out, i->m_imageXScale);
  DebugWire_F32(out, i->m_imageYScale);
  for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) DebugWire_U32(out, uint32_t(i->GetAlarm(a)));
  const CPathAndTimeline* path = i->m_pathState;
  if (path != nullptr) {
    DebugWire_U32(out, uint32_t(path->pathIndex));
    DebugWire_F32(out, path->pathPosition);
    DebugWire_F32(out, path->pathPositionPrevious);
    DebugWire_U32(out, uint32_t(path->pathEndAction));
    DebugWire_F32(out, path->pathScale);
    DebugWire_F32(out, path->pathSpeed);
    DebugWire_F32(out, path->pathOrientation);
  } else {
    // These seven writes mirror the seven above in type and order, with index -1 meaning no path.
    // A field added to one branch must be added to the other.
    DebugWire_U32(out, 0xFFFFFFFFu);
    DebugWire_F32(out, 0.0f);
    DebugWire_F32(out, 0.0f);
    DebugWire_U32(out, 0);
    DebugWire_F32(out, INSTANCE_NO_PATH_SCALE);
    DebugWire_F32(out, 0.0f);
    DebugWire_F32(out, 0.0f);
  }
  DebugWire_F32(out, i->m_xStart);
  DebugWire_F32(out, i->m_yStart);
  DebugWire_U32(out, (i->m_instanceFlags & INSTANCE_PERSISTENT) != 0 ? 1u : 0u);
  DebugWire_F32(out, i->m_depth);
  DebugWire_U32(out, (i->m_instanceFlags & INSTANCE_VISIBLE) != 0 ? 1u : 0u);
  DebugWire_S32(out, i->m_maskIndex);
  DebugWire_U32(out, (i->m_instanceFlags & INSTANCE_SOLID) != 0 ? 1u : 0u);
  // The box is computed lazily, so a dirty one must be brought up to date before the four reads
  // below, or they would report the position before the last change.
  if ((i->m_instanceFlags & INSTANCE_BBOX_DIRTY) != 0) Compute_BoundingBox(i, true);
  DebugWire_F32(out, i->m_bbox[1]);
  DebugWire_F32(out, i->m_bbox[3]);
  DebugWire_F32(out, i->m_bbox[0]);
  DebugWire_F32(out, i->m_bbox[2]);
  // Existence is checked first because the sprite index may name no sprite; the four size and
  // origin fields are then zeros.
  const CSprite* sprite = Sprite_Exists(i->m_spriteIndex) ? Sprite_Get(i->m_spriteIndex) : nullptr;
  if (sprite != nullptr) {
    // Size and origin are scaled and keep their sign: a width of 32 with an x scale of -2 is sent
    // as -64.
    DebugWire_F32(out, float(sprite->width) * i->m_imageXScale);
    DebugWire_F32(out, float(sprite->height) * i->m_imageYScale);
    DebugWire_F32(out, float(sprite->xOrigin) * i->m_imageXScale);
    DebugWire_F32(out, float(sprite->yOrigin) * i->m_imageYScale);
  } else {
    for (int32_t k = 0; k < 4; ++k) DebugWire_F32(out, 0.0f);
  }
  DebugDataWritePhysics(out, i);
  if (path != nullptr) {
    DebugWire_U32(out, uint32_t(path->timelineIndex));
    DebugWire_U32(out, (i->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) != 0 ? 1u : 0u);
    DebugWire_F32(out, path->timelineSpeed);
    DebugWire_F32(out, path->timelinePosition);
  } else {
    DebugWire_U32(out, 0xFFFFFFFFu);
    // Without path state the running word is all ones, not 0 or 1, so it reads as "no timeline"
    // rather than "stopped".
    DebugWire_U32(out, 0xFFFFFFFFu);
    DebugWire_F32(out, -1.0f);
    DebugWire_F32(out, -1.0f);
  }
  DebugWire_U32(out, (i->m_instanceFlags & INSTANCE_TIMELINE_LOOP) != 0 ? 1u : 0u);
  DebugWire_F32(out, (i->m_instanceFlags & INSTANCE_ON_LAYER) != 0 ? float(i->m_layer) : -1.0f);
  RValue sequence{};
  if (i->m_sequenceInstance != nullptr) {
    sequence.obj = i->m_sequenceInstance;
    sequence.kind = VALUE_OBJECT;
  } else {
    sequence.kind = VALUE_UNDEFINED;
  }
  Debug_WriteValue(out, &sequence);
  Debug_WriteInstanceVariables(out, i);
}

// Works out one page, writes the total and the page length, and returns that length. It also
// changes *start, so callers must index with the updated value. Both header words go out even when
// no element follows.
int32_t Debug_WriteRange(IBuffer* out, int32_t total, int32_t* start) {
  int32_t n = 0;
  if (*start < 0) {
    *start = 0;
    // A negative start asks for everything: all elements if the total is within the limit,
    // otherwise none, leaving the debugger to ask page by page.
    n = total <= kDebugRangeLimit ? total : 0;
  } else {
    // Both are non-negative, so the difference fits; past the end it is negative.
    const int64_t left = int64_t(total) - *start;
    // With total 10 and start 7 this gives 3. With start 12 it gives -2, and the callers' loops
    // then run zero times.
    n = left < kDebugRangeLimit + 1 ? int32_t(left) : kDebugRangeLimit;
  }
  DebugWire_U32(out, uint32_t(total));
  DebugWire_U32(out, uint32_t(n));
  return n;
}

// Finds the structure by kind and index and hands it to its page writer. A successful case returns
// directly, so only an unknown kind or an index with no structure reaches the final all-ones word,
// which stands where the size or width would be.
void Debug_ReadDsContents(IBuffer* out, int32_t kind, int32_t index, int32_t start) {
  switch (kind) {
    case DEBUG_DS_LIST:
      if (auto* list = static_cast<CDS_List*>(DsTable_At(&DsListTable, index))) return DebugDataWriteList(out, list, start);
      break;
    case DEBUG_DS_MAP:
      if (auto* map = static_cast<CDS_Dictionary*>(DsTable_At(&DsMapTable, index)))
        return DebugDataWriteMap(out, map, start);
      break;
    case DEBUG_DS_STACK:
      if (auto* stack = static_cast<CDS_Stack*>(DsTable_At(&DsStackTable, index)))
        return DebugDataWriteStack(out, stack, start);
      break;
    case DEBUG_DS_QUEUE:
      if (auto* queue = static_cast<CDS_Queue*>(DsTable_At(&DsQueueTable, index)))
        return DebugDataWriteQueue(out, queue, start);
      break;
    case DEBUG_DS_PRIORITY:
      if (auto* priority = static_cast<CDS_Priority*>(DsTable_At(&DsPriorityTable, index)))
        return DebugDataWritePriority(out, priority, start);
      break;
    case DEBUG_DS_GRID:
      if (auto* grid = static_cast<CDS_Array2D*>(DsTable_At(&DsGridTable, index)))
        return DebugDataWriteGrid(out, grid, start);
      break;
    default:
      break;
  }
  DebugWire_U32(out, 0xFFFFFFFFu);
}

// Six counts in the order list, stack, map, queue, priority, grid. Stack comes before map here,
// unlike the case order in Debug_ReadDsContents.
void Debug_WriteDsCounts(IBuffer* out) {
  for (const DsHandleTable* table :
       {&DsListTable, &DsStackTable, &DsMapTable, &DsQueueTable, &DsPriorityTable, &DsGridTable})
    DebugWire_U32(out, uint32_t(table->count));
}

void Debug_WriteCallStack(IBuffer* out, bool flag) {
  if (!flag) {
    // All ones marks a stack that was not requested and is the whole section, with no argument
    // list or frame count after it.
    DebugWire_U32(out, 0xFFFFFFFFu);
    return;
  }
  DebugDataWriteArguments(out, reinterpret_cast<const uint8_t*>(Argument_Values), Argument_Count);
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t count = 0;
  // The walk starts at the outer context because Debug_WritePausedState has already written the
  // current one.
  for (const VMContext* c = VM_CurrentContext != nullptr ? VM_CurrentContext->outer : nullptr; c != nullptr;
       c = c->outer) {
    DebugWire_Pointer(out, c->codeBytes);
    DebugWire_U32(out, c->pc);
    DebugDataWriteSelf(out, c->self);
    DebugDataWriteSelf(out, c->other);
    DebugDataWriteArguments(out, c->arguments, c->argumentCount);
    Debug_WriteVariablesById(out, c->locals, true);
    ++count;
  }
  // Call records come after the outer contexts, and this time the current context is included. If
  // it has 2 records and its single outer context has 1, the shared count is 1 + 2 + 1 = 4.
  for (const VMContext* c = VM_CurrentContext; c != nullptr; c = c->outer)
    count += uint32_t(DebugDataWriteCallRecords(out, c));
  DebugWire_EndCount(out, at, count);
}

void Debug_WriteTextures(IBuffer* out, bool flag) {
  if (!flag) {
    DebugWire_U32(out, 0);
    DebugWire_U32(out, 0);
    return;
  }
  // Two count words are reserved side by side, pages at this position and surfaces 4 bytes later,
  // and both are patched once the records are out.
  const int32_t countsAt = out->position;
  DebugWire_U32(out, 0);
  DebugWire_U32(out, 0);
  uint32_t pages = 0;
  for (int32_t id = 0; id < Texture_Count(); ++id) {
    const TextureEntry* entry = Texture_GetEntry(id);
    if (entry == nullptr || !entry->valid || entry->gpuTexture == nullptr) continue;
    DebugWire_S32(out, id);
    ++pages;
  }
  Surface_ForEach(&DebugDataAddSurface, out);
  DebugWire_EndCount(out, countsAt, pages);
  // This count is not taken from the walk, so it has to match the number of surfaces that
  // Surface_ForEach visits.
  DebugWire_EndCount(out, countsAt + 4, uint32_t(Surface_Count()));
}

void Debug_WritePausedState(IBuffer* out, int32_t flags, const char* pendingError) {
  // Errors are suppressed while values are read, since reading can run built-in variables. The
  // previous setting is put back at the end, so a caller that had already suppressed errors keeps
  // its state.
  const bool suppressed = VM_ErrorsSuppressed;
  VM_ErrorsSuppressed = true;
  const VMContext* ctx = VM_CurrentContext;
  if (ctx != nullptr) {
    DebugWire_Pointer(out, ctx->codeBytes);
    DebugWire_U32(out, ctx->instructionOffset);
    DebugDataWriteSelf(out, ctx->self);
    DebugDataWriteSelf(out, ctx->other);
    Debug_WriteVariablesById(out, ctx->locals, (flags & DEBUG_STATE_LOCALS) != 0);
    // The word 1 or 0 tells the reader whether an instance record follows. A struct as self gives
    // 0, because Debug_WriteInstance needs a real instance.
    if ((flags & DEBUG_STATE_SELF) != 0 && ctx->self != nullptr && ctx->self->m_kind == OBJECT_KIND_INSTANCE) {
      DebugWire_U32(out, 1);
      Debug_WriteInstance(out, ctx->self);
    } else {
      DebugWire_U32(out, 0);
    }
    Debug_WriteCallStack(out, (flags & DEBUG_STATE_CALL_STACK) != 0);
  } else {
    // Without a context, a single 64-bit all-ones value replaces the code address, and none of the
    // context fields follow.
    DebugWire_U64(out, ~uint64_t(0));
  }
  Debug_WriteGlobals(out, (flags & DEBUG_STATE_GLOBALS) != 0);
  DebugLog_WriteConsoleText(out);
  Debug_WriteDsCounts(out);
  Debug_WriteRoomInstances(out, (flags & DEBUG_STATE_ROOM_INSTANCES) != 0);
  if ((flags & DEBUG_STATE_RENDER) != 0) {
    int32_t states[kGR_RenderStateCount] = {};
    const int32_t n = GR_RenderStates().WriteStates(states);
    // The block is announced as 40 words: 37 render states, then draw colour, alpha and a zero.
    // States beyond the n that were filled in go out as 0, so the length holds whatever n is.
    DebugWire_U32(out, 40);
    for (int32_t k = 0; k < 37; ++k) DebugWire_U32(out, uint32_t(k < n ? states[k] : 0));
    DebugWire_U32(out, GR_DrawColour);
    DebugWire_U32(out, uint32_t(GR_DrawAlphaByte));
    DebugWire_U32(out, 0);
  } else {
    DebugWire_U32(out, 0);
  }
  Debug_WriteTextures(out, (flags & DEBUG_STATE_TEXTURES) != 0);
  // A string is written even when there is no error; the empty one has a length word of 1.
  Debug_WriteString(out, pendingError != nullptr ? pendingError : "");
  VM_ErrorsSuppressed = suppressed;
}

// Uses the same section writers, in the same order, as the paused state, but reads no script
// context, so it does not depend on a script being stopped.
void Debug_WriteRunningState(IBuffer* out, int32_t flags) {
  Debug_WriteGlobals(out, (flags & DEBUG_STATE_GLOBALS) != 0);
  Debug_WriteDsCounts(out);
  Debug_WriteRoomInstances(out, (flags & DEBUG_STATE_ROOM_INSTANCES) != 0);
}
