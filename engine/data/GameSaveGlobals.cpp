// The global variables' section of saved games: the global variables by
// slot id, the declared-global flags, then every variable of the global
// struct's map as (id, value).
// Invariants: staging reads the whole section before anything changes; a
// slot count other than the running game's is another game's save (the
// load is refused and reports "Save game format has changed"); a map count
// other than the running game's reports the same but the values still load.
// Every count is checked against the bytes left before anything is kept.
#include "engine/data/GameSaveGlobals.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/data/GameSave.h"
#include "engine/data/GameSaveIO.h"
#include "engine/data/ValueSerialise.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

namespace {

struct SavedGlobals {
  std::vector<RValue> slots;  // ids 0 to count - 1
  std::vector<uint8_t> declared;
  std::vector<std::pair<int32_t, RValue>> named;

  ~SavedGlobals() {
    for (RValue& v : slots) RValue_Free(&v);
    for (auto& entry : named) RValue_Free(&entry.second);
  }
};

// The value as a global read gives it (an unset name of a built-in function
// reads as a method), or unset.
void ReadGlobal(int32_t id, RValue* out) {
  RValue_InitUnset(out);
  if (!Variable_GlobalGet(id, ARRAY_INDEX_NONE, out, false, false)) {
    RValue_Free(out);
    RValue_InitUnset(out);
  }
}

void WriteGlobal(IBuffer* buffer, int32_t id) {
  RValue v;
  ReadGlobal(id, &v);
  RValue_Serialise(&v, buffer);
  RValue_Free(&v);
}

bool ReadValue(IBuffer* buffer, RValue* out) {
  RValue_InitUnset(out);
  return RValue_Deserialise(out, buffer);
}

uint32_t GlobalMapCount() { return GlobalStruct ? GlobalStruct->MemberCount() : 0; }

}  // namespace

void Variables_SaveGlobals(IBuffer* buffer) {
  const int32_t count = Code_GlobalVariableCount();
  GameSaveIO_PutS32(buffer, count);
  for (int32_t id = 0; id < count; ++id) WriteGlobal(buffer, id);

  const int32_t flags = Variable_DeclaredGlobalCount();
  GameSaveIO_PutS32(buffer, flags);
  for (int32_t i = 0; i < flags; ++i) GameSaveIO_PutS32(buffer, Variable_IsDeclaredGlobal(VARIABLE_NAMED_BASE + i));

  // The ids first: reading a value may not add to the map, but a copy keeps
  // the walk independent of it.
  std::vector<int32_t> ids;
  for (ZqrMemberWalk walk(GlobalStruct); walk.Next();) ids.push_back(walk.Id());
  GameSaveIO_PutS32(buffer, int32_t(ids.size()));
  for (int32_t id : ids) {
    GameSaveIO_PutS32(buffer, id);
    WriteGlobal(buffer, id);
  }
}

void* Variables_StageGlobals(IBuffer* buffer) {
  int32_t count = 0;
  if (!GameSaveIO_GetS32(buffer, &count)) return nullptr;
  if (count != Code_GlobalVariableCount()) {
    GameSave_NoteFormatChanged();
    return nullptr;
  }
  auto* staged = new SavedGlobals;
  bool ok = true;
  // Every saved value takes at least its 4-byte kind word.
  ok = count >= 0 && count <= GameSaveIO_BytesLeft(buffer) / 4;
  for (int32_t i = 0; ok && i < count; ++i) {
    staged->slots.emplace_back();
    ok = ReadValue(buffer, &staged->slots.back());
  }
  int32_t flags = 0;
  ok = ok && GameSaveIO_GetS32(buffer, &flags) && flags >= 0 && flags <= GameSaveIO_BytesLeft(buffer) / 4;
  for (int32_t i = 0; ok && i < flags; ++i) {
    int32_t flag = 0;
    ok = GameSaveIO_GetS32(buffer, &flag);
    staged->declared.push_back(flag > 0 ? 1 : 0);
  }
  int32_t named = 0;
  ok = ok && GameSaveIO_GetS32(buffer, &named) && named >= 0 && named <= GameSaveIO_BytesLeft(buffer) / 8;
  if (ok && uint32_t(named) != GlobalMapCount()) GameSave_NoteFormatChanged();
  for (int32_t i = 0; ok && i < named; ++i) {
    int32_t id = 0;
    ok = GameSaveIO_GetS32(buffer, &id);
    staged->named.emplace_back(id, RValue{});
    ok = ReadValue(buffer, &staged->named.back().second) && ok;
  }
  if (!ok) {
    delete staged;
    return nullptr;
  }
  return staged;
}

void Variables_ApplyGlobals(void* stagedGlobals) {
  auto* staged = static_cast<SavedGlobals*>(stagedGlobals);
  for (size_t id = 0; id < staged->slots.size(); ++id)
    Variable_GlobalSet(int32_t(id), ARRAY_INDEX_NONE, &staged->slots[id]);
  Variable_SetDeclaredGlobalTable(staged->declared.data(), int32_t(staged->declared.size()));
  for (const auto& [id, value] : staged->named) Variable_GlobalSet(id, ARRAY_INDEX_NONE, &value);
  delete staged;
}

void Variables_DiscardGlobals(void* stagedGlobals) { delete static_cast<SavedGlobals*>(stagedGlobals); }

bool Variables_LoadGlobals(IBuffer* buffer) {
  void* staged = Variables_StageGlobals(buffer);
  if (staged == nullptr) return false;
  Variables_ApplyGlobals(staged);
  return true;
}
