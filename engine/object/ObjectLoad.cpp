// The OBJT chunk: object records with their physics settings and event
// tables, read into the object table, then the internal object.
// Invariant: every offset, count and code index of a record is checked
// against the image before it is used; a record that fails a check is
// refused as a whole (nothing of it enters the table) with a message naming
// OBJT and the record, and the other records still load.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/object/ObjectType.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/ClockUtil.h"

namespace {

// Any nonzero word counts as true. The value starts at zero, so a read that stores nothing gives
// false.
bool ReadBool(DataFileChunk& c, uint32_t at) {
  int32_t v = 0;
  c.FileI32(at, &v);
  return v != 0;
}
int32_t ReadI32(DataFileChunk& c, uint32_t at) {
  int32_t v = 0;
  c.FileI32(at, &v);
  return v;
}
// The file word is fetched as raw bits and copied with memcpy, because reading an integer through
// a float pointer would break the aliasing rules.
float ReadF32(DataFileChunk& c, uint32_t at) {
  uint32_t bits = 0;
  c.FileU32(at, &bits);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Reads the event table at `at` into the object's map; false after refusing.
bool LoadEvents(DataFileChunk& c, CObjectType* object, uint32_t slot, uint32_t record, uint64_t at) {
  // A negative count switches off the upper bound on code indexes below; the check for values
  // under -1 stays.
  const int32_t functions = Code_CompiledFunctionCount();
  // The offset arrives as 64 bits because the caller adds the vertex bytes to it. It is tested
  // before being narrowed, so a large sum cannot wrap round to a valid-looking offset.
  if (at > UINT32_MAX || !c.InImage(at, 4)) {
    c.RefuseRecord(slot, record, "event table at offset %llu lies outside the file",
                   static_cast<unsigned long long>(at));
    return false;
  }
  const uint32_t table = uint32_t(at);
  const uint32_t types = DataFile_GetU32(c.Image() + table);
  // The product is taken in 64 bits: 0x40000000 types times 4 would wrap to 0 in 32 bits and pass
  // the check.
  if (!c.InImage(uint64_t(table) + 4, uint64_t(types) * 4)) {
    c.RefuseRecord(slot, record, "event table of %u types runs past the end of the file", types);
    return false;
  }
  for (uint32_t t = 0; t < types; ++t) {
    const uint32_t list = DataFile_GetU32(c.Image() + table + 4 + 4 * t);
    // The position in the table is the event type, so a type without events keeps its place with a
    // zero offset.
    if (list == 0) continue;
    if (!c.InImage(list, 4)) {
      c.RefuseRecord(slot, record, "event list of type %u at offset %u lies outside the file", t, list);
      return false;
    }
    const uint32_t count = DataFile_GetU32(c.Image() + list);
    if (!c.InImage(uint64_t(list) + 4, uint64_t(count) * 4)) {
      c.RefuseRecord(slot, record, "event list of type %u with %u entries runs past the end of the file", t, count);
      return false;
    }
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t entry = DataFile_GetU32(c.Image() + list + 4 + 4 * k);
      if (!c.InImage(entry, 12)) {
        c.RefuseRecord(slot, record, "event %u of type %u at offset %u lies outside the file", k, t, entry);
        return false;
      }
      // For collision events this number is the other object's index; ExpandCollisionEvents reads
      // it back from the low half of the key.
      const int32_t number = ReadI32(c, entry);
      const uint32_t action = DataFile_GetU32(c.Image() + entry + 8);
      int32_t codeIndex = -1;
      // An entry without an action keeps index -1 and still enters the map with null code. It does
      // nothing when executed, but InheritEvents finds the key taken and so does not bring in the
      // parent's handler.
      if (action != 0) {
        if (!c.InImage(uint64_t(action) + 32, 4)) {
          c.RefuseRecord(slot, record, "action of event (%u, %d) at offset %u lies outside the file", t, number,
                         action);
          return false;
        }
        codeIndex = ReadI32(c, action + 32);
        // With 100 functions, 99 passes and 100 is refused, while -1 is accepted as no code.
        // Events stored before a refusal stay in the object until LoadRecord deletes it.
        if (codeIndex < -1 || (codeIndex >= 0 && functions >= 0 && codeIndex >= functions)) {
          c.RefuseRecord(slot, record, "event (%u, %d) names code index %d, which is not a code entry of this program",
                         t, number, codeIndex);
          return false;
        }
      }
      CCode* code = codeIndex == -1 ? nullptr : Code_Get(Code_Add(codeIndex, 0));
      const int64_t key = Event_Key(int32_t(t), number);
      // A repeated key replaces the first entry; the replaced handler is ours to free.
      CEvent* previous = object->m_events.Find(key);
      auto* event = new CEvent(code, object->m_index);
      object->m_events.Insert(key, event);
      object->m_ownedEvents.push_back(event);
      // The destructor deletes everything in m_ownedEvents, so the replaced handler must leave
      // that list before it is freed here, or it would be deleted twice.
      if (previous) {
        std::erase(object->m_ownedEvents, previous);
        delete previous;
      }
    }
  }
  return true;
}

// One record into a new object; null after refusing it.
CObjectType* LoadRecord(DataFileChunk& c, uint32_t slot, uint32_t record, int32_t version) {
  // The fixed part grows with the format: version 5 has 36 bytes, version 7 has 72 with the
  // physics words, and version 9 has 84 with friction, awake and kinematic.
  const uint32_t fixed = version >= 9 ? 84 : version >= 6 ? 72 : 36;
  if (!c.InImage(record, fixed)) {
    c.RefuseRecord(slot, record, "record of %u bytes lies outside the file", fixed);
    return nullptr;
  }
  const uint32_t nameAt = DataFile_GetU32(c.Image() + record);
  const char* name = nullptr;
  if (nameAt != 0) {
    if (!c.Terminated(nameAt)) {
      c.RefuseRecord(slot, record, "name at offset %u is not a text inside the file", nameAt);
      return nullptr;
    }
    name = reinterpret_cast<const char*>(c.Image() + nameAt);
    if (!c.ChargeText(name, record)) return nullptr;  // copied below
  }

  auto* object = new CObjectType(int32_t(slot));
  uint32_t sprite = DataFile_GetU32(c.Image() + record + 4);
  // Bit 31 is dropped only when bits 28 to 30 are clear: 0x80000005 becomes sprite 5, while
  // 0xFFFFFFFF is left whole and becomes -1.
  if ((sprite & 0x70000000u) == 0) sprite &= 0x7FFFFFFFu;
  object->m_spriteIndex = int32_t(sprite);
  object->m_flags = OBJECT_COLLIDES;
  if (ReadBool(c, record + 8)) object->m_flags |= OBJECT_VISIBLE;
  if (ReadBool(c, record + 12)) object->m_flags |= OBJECT_MANAGED;
  if (ReadBool(c, record + 16)) object->m_flags |= OBJECT_SOLID;
  object->m_depth = ReadI32(c, record + 20);
  if (ReadBool(c, record + 24)) object->m_flags |= OBJECT_PERSISTENT;
  object->m_parentIndex = ReadI32(c, record + 28);
  object->m_maskIndex = ReadI32(c, record + 32);

  // Before version 6 the event table follows the 36 bytes directly; later versions move this past
  // the physics words and vertices.
  uint64_t events = uint64_t(record) + 36;
  if (version >= 6) {
    ObjectPhysics& p = object->m_physics;
    p.usesPhysics = ReadBool(c, record + 36);
    p.isSensor = ReadBool(c, record + 40);
    p.shape = ReadI32(c, record + 44);
    p.density = ReadF32(c, record + 48);
    p.restitution = ReadF32(c, record + 52);
    p.group = ReadI32(c, record + 56);
    p.linearDamping = ReadF32(c, record + 60);
    p.angularDamping = ReadF32(c, record + 64);
    const int32_t vertexCount = ReadI32(c, record + 68);
    uint32_t verticesAt = record + 72;
    if (version >= 9) {
      p.friction = ReadF32(c, record + 72);
      p.awake = ReadBool(c, record + 76);
      p.kinematic = ReadBool(c, record + 80);
      verticesAt = record + 84;
    }
    // The sign is tested first, since a negative count cast to 64 bits would turn into a huge one.
    // Each vertex takes 8 bytes, so 4 vertices in version 9 fill record + 84 to record + 115 and
    // the event table starts at record + 116.
    if (vertexCount < 0 || !c.InImage(verticesAt, uint64_t(vertexCount) * 8)) {
      c.RefuseRecord(slot, record, "%d physics vertices do not fit in the file", vertexCount);
      delete object;
      return nullptr;
    }
    p.vertexCount = vertexCount;
    if (vertexCount > 0) {
      // Allocated with malloc because the CObjectType destructor releases it with std::free; the
      // same pairing holds for the strdup of the name.
      p.vertices = static_cast<float*>(std::malloc(size_t(vertexCount) * 8));
      std::memcpy(p.vertices, c.Image() + verticesAt, size_t(vertexCount) * 8);
    }
    events = uint64_t(verticesAt) + uint64_t(vertexCount) * 8;
  }
  if (!LoadEvents(c, object, slot, record, events)) {
    delete object;
    return nullptr;
  }
  if (name) object->m_name = strdup(name);
  return object;
}

}  // namespace

bool Object_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  if (!c.U32(0, &count) || !c.Table(4, count, "object table")) return false;
  // The count itself becomes the index of the internal object, so it too must lie below the limit.
  if (count >= uint32_t(OBJECT_INDEX_LIMIT)) {
    c.Refuse(c.Offset(), "%u object slots exceed the %d object indexes", count, OBJECT_INDEX_LIMIT - 1);
    return false;
  }
  if (Object_Count() != 0) Object_InitTable();
  // The count is set up front so that empty and refused slots are included; the internal index is
  // provisional until the end.
  Object_SetCounts(int32_t(count), 0);
  const int32_t version = GameData_FormatVersion();
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 0;
    c.U32(4 + 4 * i, &record);
    // An empty slot uses up its index, so the objects after it keep their numbers.
    if (record == 0) continue;
    CObjectType* object = LoadRecord(c, i, record, version);
    if (object == nullptr) {
      ok = false;
      continue;
    }
    if (object->m_flags & OBJECT_MANAGED) Object_SetAnyManaged();
    Object_Insert(object);
  }
  // Linking waits until all records are in, since a parent may have a higher index than its child.
  // It comes before the internal object is inserted, so a record naming that index as its parent
  // gets none.
  Object_LinkParents();

  // With 12 slots the internal object gets index 12 and a name ending in 12, and the final count
  // is 13. Object_ListIndices recognises it by the name prefix and leaves it out.
  auto* internal = new CObjectType(int32_t(count));
  char name[48];
  std::snprintf(name, sizeof name, "%s%u", OBJECT_INTERNAL_PREFIX, count);
  internal->m_name = strdup(name);
  Object_Insert(internal);
  Object_SetCounts(int32_t(count) + 1, int32_t(count));
  return ok;
}

// Only reports; parents and events were already linked by Object_Load. The number includes empty
// slots and the internal object.
bool Object_Prepare() {
  InfoConsole->Output("Preparing %d objects:\n", Object_Count());
  return true;
}
