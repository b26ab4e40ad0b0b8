// The game-information reply. Names of room instances come from the debug
// side file's instance table: an entry is an offset of a NUL-terminated text
// inside that file, used only when the whole text lies inside it.
#include "engine/debug/link/DebugGameInfo.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/debug/link/DebugData.h"
#include "engine/debug/link/DebugWire.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/run/TimeLine.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/value/VariableNames.h"

namespace {

// Debug_SendGameInfo writes this near the head of the reply, so the debugger can tell which layout
// follows before it reads a section.
constexpr uint32_t kGameInfoFormat = 18;

// Null comes back when the entry or its bytecode is absent, so callers can pass a missing code
// without a test, as the timeline writer does.
const void* GameInfoCodeAddress(const CCode* code) {
  return code != nullptr && code->m_bytecode != nullptr ? code->m_bytecode->code : nullptr;
}

// The name of the n-th room instance with creation code, or null.
const char* GameInfoInstanceName(size_t n) {
  const std::vector<uint32_t>& table = GameData_DebugInstances();
  const std::string& image = GameData_DebugImage();
  if (n >= table.size()) return nullptr;
  const uint32_t offset = table[n];
  // Offset 0 counts as no name, and an offset at or past the end of the image is refused before a
  // pointer is formed from it.
  if (offset == 0 || offset >= image.size()) return nullptr;
  const char* text = image.data() + offset;
  const size_t room = image.size() - offset;
  // The search for the NUL is bounded by the bytes left. In a 100-byte image, offset 96 leaves 4
  // bytes; with no NUL among them the name is refused. An empty text is refused too.
  if (std::memchr(text, '\0', room) == nullptr || *text == '\0') return nullptr;
  return text;
}

// Carried through Object_ForEach as its user pointer. The count ends up in the word that
// Debug_SendGameInfo reserved ahead of the objects.
struct GameInfoObjects {
  IBuffer* out;
  uint32_t count;
};

void GameInfoWriteObject(CObjectType* object, void* user) {
  auto* state = static_cast<GameInfoObjects*>(user);
  IBuffer* out = state->out;
  DebugWire_U32(out, uint32_t(object->m_index));
  DebugWire_U32(out, object->m_flags);
  DebugWire_U32(out, uint32_t(object->m_spriteIndex));
  DebugWire_U32(out, uint32_t(object->m_maskIndex));
  DebugWire_U32(out, uint32_t(object->m_depth));
  DebugWire_U32(out, uint32_t(object->m_parentIndex));
  Debug_WriteString(out, object->m_name);
  // Each event type gets its own counted list, empty or not, so the reader knows the type from the
  // list's position. The whole event table is scanned again for each type.
  for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) {
    const int32_t at = DebugWire_BeginCount(out);
    uint32_t count = 0;
    for (uint32_t i = 0; i < object->m_events.Capacity(); ++i) {
      const EventMap::Cell& cell = object->m_events.At(i);
      // Capacity counts cells, not handlers; a hash of 0 marks a cell that holds nothing.
      if (cell.hash == 0 || cell.value == nullptr) continue;
      // The upper half of the key is the event type and the lower half the number within it: key
      // 0x0000000300000001 goes into list 3 and is sent as 1. Handlers owned by another object are
      // left out here.
      if (int32_t(cell.key >> 32) != type || cell.value->m_owner != object->m_index) continue;
      const CCode* code = cell.value->m_code;
      if (code == nullptr) continue;
      DebugWire_U32(out, uint32_t(cell.key & 0xFFFFFFFF));
      DebugWire_U32(out, uint32_t(code->m_codeIndex));
      DebugWire_Pointer(out, GameInfoCodeAddress(code));
      Debug_WriteString(out, code->m_name);
      ++count;
    }
    DebugWire_EndCount(out, at, count);
  }
  ++state->count;
}

void GameInfoWriteScripts(IBuffer* out) {
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t count = 0;
  for (int32_t i = 0; i < Script_Count(); ++i) {
    const CScript* script = Script_Get(i);
    // Empty slots are skipped and not counted, which is why the count is filled in after the loop.
    if (script == nullptr) continue;
    const CCode* code = script->m_code;
    if (code == nullptr) {
      // A script without code sends this word and no addresses, so its record is shorter. The mask
      // below keeps a real index at 0x7FFFFFFF or less, so the two cases cannot be confused.
      DebugWire_U32(out, 0xFFFFFFFFu);
    } else {
      DebugWire_U32(out, script->m_codeWord & 0x7FFFFFFFu);
      DebugWire_Pointer(out, GameInfoCodeAddress(code));
      DebugWire_Pointer(out, GameInfoCodeAddress(code));
    }
    Debug_WriteString(out, script->m_name);
    ++count;
  }
  DebugWire_EndCount(out, at, count);
}

// Built-ins are all sent in order, so a position is enough to identify one. Variables may have
// gaps, so each carries its id and the list is counted as it is written.
void GameInfoWriteFunctionNames(IBuffer* out) {
  const int32_t builtins = BuiltinFunction_Count();
  DebugWire_U32(out, uint32_t(builtins));
  for (int32_t i = 0; i < builtins; ++i) Debug_WriteString(out, BuiltinFunction_Name(BuiltinFunction_Entry(i)));
  const int32_t length = Variable_RuntimeCount();
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t count = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char* name = Variable_GetName(nullptr, VARIABLE_NAMED_BASE + i);
    if (name == nullptr || std::strcmp(name, "<unknown variable>") == 0) continue;
    DebugWire_S32(out, VARIABLE_NAMED_BASE + i);
    Debug_WriteString(out, name);
    ++count;
  }
  DebugWire_EndCount(out, at, count);
  // The threshold covers the whole range scanned, not just the names sent: with a length of 40,
  // the ids from VARIABLE_NAMED_BASE to VARIABLE_NAMED_BASE + 39 lie below it.
  Debug_NamingThreshold = VARIABLE_NAMED_BASE + length;
}

// Copying avoids an unaligned read from the byte record. The record carries no length here, so the
// caller must know that four bytes exist at the offset.
int32_t GameInfoRecordI32(const uint8_t* record, int32_t offset) {
  int32_t v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}

void GameInfoWriteRoomCode(IBuffer* out) {
  const int32_t rooms = Room_Count();
  DebugWire_U32(out, uint32_t(rooms));
  // This runs on across all rooms and must not restart in the loop: if room 0 has two instances
  // with code, the first such instance of room 1 takes table entry 2.
  size_t named = 0;
  for (int32_t r = 0; r < rooms; ++r) {
    const CRoom* room = Room_Get(r);
    Debug_WriteString(out, Room_GetName(r));
    const CCode* creation = room != nullptr ? room->creationCode : nullptr;
    if (creation != nullptr) {
      DebugWire_U32(out, uint32_t(creation->m_codeIndex));
      DebugWire_Pointer(out, GameInfoCodeAddress(creation));
    } else {
      // No address follows this word, unlike the branch above. A null room also lands here and
      // still gets its name and an empty list, so positions keep matching room numbers.
      DebugWire_U32(out, 0xFFFFFFFFu);
    }
    const int32_t at = DebugWire_BeginCount(out);
    uint32_t count = 0;
    if (room != nullptr && room->instanceRecords != nullptr) {
      for (const uint8_t* record : *room->instanceRecords) {
        const int32_t id = GameInfoRecordI32(record, 12);
        const CCode* code = id >= 0 ? Code_Get(GameInfoRecordI32(record, 16)) : nullptr;
        // Records without code are passed over before the name counter moves, since the name table
        // has entries only for instances with creation code.
        if (code == nullptr) continue;
        DebugWire_U32(out, uint32_t(code->m_codeIndex));
        DebugWire_Pointer(out, GameInfoCodeAddress(code));
        Debug_WriteString(out, GameInfoInstanceName(named++));
        DebugWire_U32(out, uint32_t(id));
        ++count;
      }
    }
    DebugWire_EndCount(out, at, count);
  }
}

void GameInfoWriteTimelines(IBuffer* out) {
  const int32_t timelines = TimeLine_Count();
  DebugWire_U32(out, uint32_t(timelines));
  for (int32_t t = 0; t < timelines; ++t) {
    Debug_WriteString(out, TimeLine_GetName(t));
    const CTimeLine* timeline = TimeLine_Get(t);
    const int32_t moments = timeline != nullptr ? timeline->GetMomentCount() : 0;
    DebugWire_U32(out, uint32_t(moments));
    for (int32_t m = 0; m < moments; ++m) {
      const uintptr_t action = timeline->GetAction(m);
      const CCode* code = nullptr;
      // The low bit tells the two kinds of action apart. An odd value holds a script index above
      // that bit, so 11 means script 5; an even value is the address of an event, whose alignment
      // leaves the bit clear.
      if ((action & 1u) != 0) {
        const CScript* script = Script_Get(int32_t(action >> 1));
        code = script != nullptr ? script->m_code : nullptr;
      } else if (action != 0) {
        code = reinterpret_cast<const CEvent*>(action)->m_code;
      }
      DebugWire_U32(out, uint32_t(timeline->GetMomentTime(m)));
      // A moment with no code still sends both the index word and a null address, so moment
      // records share one layout.
      DebugWire_U32(out, code != nullptr ? uint32_t(code->m_codeIndex) : 0xFFFFFFFFu);
      DebugWire_Pointer(out, GameInfoCodeAddress(code));
    }
  }
}

}  // namespace

void Debug_SendGameInfo(IBuffer* out) {
  out->Seek(BUFFER_SEEK_START, 0);
  DebugWire_U32(out, 0xBE11C0DEu);
  // Holds the place of the length word at byte 4, which the last statement fills in.
  DebugWire_U32(out, 0);
  DebugWire_U32(out, 2);
  DebugWire_U32(out, 0x5645525Fu);
  DebugWire_U32(out, kGameInfoFormat);
  DebugWire_U32(out, 0);
  DebugWire_U32(out, 0x434F4445u);
  const int32_t countAt = DebugWire_BeginCount(out);
  uint32_t entries = 0;
  for (const CCode* code = Code_ListHead(); code != nullptr; code = code->m_next) {
    DebugWire_U32(out, uint32_t(code->m_codeIndex));
    Debug_WriteString(out, code->m_name);
    ++entries;
  }
  DebugWire_EndCount(out, countAt, entries);
  Platform_ConsolePrintf(PlatformConsole::Debug, "%d code buffers added (%d)\n", int32_t(entries), out->position);
  DebugWire_U32(out, 0x4F424A5Fu);
  GameInfoObjects objects{out, 0};
  const int32_t objectsAt = DebugWire_BeginCount(out);
  // The callback appends straight to the reply, so the object count is known only once the walk
  // has finished.
  Object_ForEach(&GameInfoWriteObject, &objects);
  DebugWire_EndCount(out, objectsAt, objects.count);
  DebugWire_U32(out, 0x53435254u);
  GameInfoWriteScripts(out);
  DebugWire_U32(out, 0x46554E43u);
  GameInfoWriteFunctionNames(out);
  DebugWire_U32(out, 0x43434F44u);
  GameInfoWriteRoomCode(out);
  DebugWire_U32(out, 0x544D4C4Eu);
  GameInfoWriteTimelines(out);
  // The position is now the size of the whole reply, header included. It goes over the zero at
  // byte 4, so this must stay the last write.
  DebugWire_EndCount(out, 4, uint32_t(out->position));
}
