// The engine side of a rollback game: the listener the session library
// drives, the step that replaces the engine's, the frame advance and the
// player objects.
// Invariant: the simulation random state is loaded exactly while the
// update phase, the session's poll and frame advance, and the collection
// run; the scopes below put the engine's state back on every way out, a
// script error included.
#include "engine/net/rollback/RollbackGame.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/net/rollback/RollbackBytes.h"
#include "engine/net/rollback/RollbackDiff.h"
#include "engine/net/rollback/RollbackInput.h"
#include "engine/net/rollback/RollbackState.h"
#include "engine/net/rollback/RollbackSummary.h"
#include "engine/net/rollback/RollbackVars.h"
#include "engine/object/Collision.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/CompiledScript.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/ValueScopes.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

// Runs a multiplayer game in place of the engine's normal step, with Rollback_Globals as the state
// shared by all parts. RollbackStep polls the session, whose events reach OnEvent and update the
// globals, then submits the local input and calls RollbackStep_AdvanceFrame to simulate one frame.
// The session also comes back through the listener to save, load, compare and advance states. A
// game that ends only sets resetRequested; the next step then closes the session and gives control
// back to the engine's own step.
RollbackGlobals Rollback_Globals;

namespace {

// The listener's methods work on Rollback_Globals, so this one object can serve one session after
// another.
KvgSessionListener g_rollbackListener;

void RollbackOut(const std::string& text) { Platform_ConsoleWrite(PlatformConsole::Output, text.c_str()); }

// Swaps the simulation's random state in for a scope.
class RollbackSimulationRandom {
 public:
  RollbackSimulationRandom() {
    // The engine's state must be saved before the other is loaded, or it would be overwritten.
    // These scopes must not nest: an inner one would load the simulation state as it was when the
    // outer one began and repeat its numbers.
    Random_SaveState(&engine_);
    Random_RestoreState(&Rollback_Globals.simulationRandom);
  }
  ~RollbackSimulationRandom() {
    // The advanced simulation state is stored first, so the next scope continues the sequence
    // where this one stopped.
    Random_SaveState(&Rollback_Globals.simulationRandom);
    Random_RestoreState(&engine_);
  }
  RollbackSimulationRandom(const RollbackSimulationRandom&) = delete;
  RollbackSimulationRandom& operator=(const RollbackSimulationRandom&) = delete;

 private:
  RandomState engine_{};
};

bool RollbackIsSyncTest() { return Rollback_Globals.sessionMode == ROLLBACK_MODE_SYNCTEST; }

// The struct Other event 77 carries.
void RollbackSendStart(bool firstStart, bool lateJoin) {
  RollbackGlobals& g = Rollback_Globals;
  RValue holder;
  ZqrObjectBase* s = Rollback_NewStruct(&holder);
  s->SetNamedReal("num_players", g.playerCount, RVALUE_FLAG_ALL_PROPERTIES);
  s->SetNamedReal("player_id", g.localPlayer, RVALUE_FLAG_ALL_PROPERTIES);
  s->SetNamedBool("first_start", firstStart ? 1 : 0, RVALUE_FLAG_ALL_PROPERTIES);
  s->SetNamedBool("late_join", lateJoin ? 1 : 0, RVALUE_FLAG_ALL_PROPERTIES);
  // The holder does not own the struct, so it is registered as the current event before any script
  // runs; this keeps it alive while the event is handled.
  Rollback_SetEvent(0, s);
  PerformEvent_AllInstances(EVENT_OTHER, ROLLBACK_OTHER_START);
}

RollbackPlayerEntry* RollbackFindEntry(int32_t player) {
  auto it = Rollback_Globals.players.find(player);
  return it == Rollback_Globals.players.end() ? nullptr : &it->second;
}

// An unknown player is ignored and gets no entry.
void RollbackSetStatus(int32_t player, const char* status) {
  if (RollbackPlayerEntry* e = RollbackFindEntry(player)) e->status = status;
}

// ---- hooks of the lower areas ------------------------------------------------------------------

bool RollbackForbidsChanges(const char** reason) {
  // The reason is written only when the answer is true; otherwise the caller's pointer stays as it
  // was.
  if (Rollback_Globals.guardDepth <= 0) return false;
  *reason = Rollback_Globals.guardReason;
  return true;
}

bool RollbackManagedMode() { return Rollback_Globals.managedMode; }
bool RollbackDefersDestroy() { return Rollback_Globals.deferredDestroy; }
int64_t RollbackCurrentFrame() { return Rollback_GetFrame(); }

// Returns true when the write must not happen. Only managed instances in managed mode are checked,
// and an active guard is tested before the value. The object is cast without a kind check, so
// callers must pass an instance.
bool RollbackBlocksWrite(ZqrObjectBase* object, int32_t id, const RValue* value) {
  const RollbackGlobals& g = Rollback_Globals;
  if (!g.managedMode) return false;
  auto* instance = static_cast<CInstance*>(object);
  if (!(instance->m_instanceFlags & INSTANCE_MANAGED)) return false;
  if (g.guardDepth > 0) {
    Error_Raise("Writing to variable '%s' in managed object '%s' which is read-only. %s", Variable_GetName(object, id),
                Object_GetName(instance->m_objectIndex), g.guardReason);
    return true;
  }
  if (RValue_Kind(value) == VALUE_REF) {
    CInstance* target = InstanceIdMap_Find(RValue_RefIndex(value));
    // A reference whose instance cannot be found passes; only an existing unmanaged target is
    // refused.
    if (target != nullptr && !(target->m_instanceFlags & INSTANCE_MANAGED)) {
      Error_Raise("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                  Object_GetName(target->m_objectIndex), Variable_GetName(object, id),
                  Object_GetName(instance->m_objectIndex));
      return true;
    }
  }
  return false;
}

// ---- foreign references --------------------------------------------------------------------------

struct RollbackForeignWalk {
  // Looks for references to instances outside the given id set, going down through arrays and
  // objects. The entered set is kept across variables, which ends cycles, and an array shared by
  // two variables is reported only under the first.
  const std::unordered_set<int32_t>* ids;
  std::unordered_set<const void*> entered;
  const char* variable = "";

  void Value(const RValue* v) {
    switch (RValue_Kind(v)) {
      case VALUE_REF:
        if (!ids->count(RValue_RefIndex(v)))
          Platform_ConsolePrintf(PlatformConsole::Output,
                                 "Warning! Object referenced in variable '%s' does not exist in the current room. "
                                 "Likely caused by creating the object in a different room. This reference will be "
                                 "replaced with 'undefined' in Rollback state.\n",
                                 variable);
        break;
      case VALUE_ARRAY:
        if (v->arr != nullptr && entered.insert(v->arr).second)
          for (int32_t i = 0; i < v->arr->length; ++i) Value(&v->arr->items[i]);
        break;
      case VALUE_OBJECT:
        // Instances are not entered from a value; the caller starts at each instance itself.
        if (v->obj != nullptr && v->obj->m_kind != OBJECT_KIND_INSTANCE && entered.insert(v->obj).second)
          for (const auto& [id, cell] : RollbackVars_Collect(v->obj)) Value(cell);
        break;
      default:
        break;
    }
  }
};

// ---- preferences ------------------------------------------------------------------------------------

void RollbackStorePrefs(int32_t player, const uint8_t* bytes, int32_t count) {
  RollbackPrefsRecord& record = Rollback_Globals.playerPrefs[player];
  // The old record is cleared before the size check, so a refused size leaves the player with no
  // preferences rather than earlier ones. A size of 0 is stored as present, but
  // Rollback_UnpackPrefs reads it as undefined.
  record = RollbackPrefsRecord{};
  if (count < 0 || count > ROLLBACK_PREFS_MAX_BYTES) return;
  std::memcpy(record.data, bytes, static_cast<size_t>(count));
  record.size = count;
  record.present = true;
}

}  // namespace

// ---- globals, guard, mode ---------------------------------------------------------------------------

KvgSessionListener* Rollback_Listener() { return &g_rollbackListener; }

void RollbackNotify(const char*) {}

ZqrObjectBase* Rollback_NewStruct(RValue* out) {
  // The new value holds the struct without owning it.
  out->flags = 0;
  RValue_NewStruct(out);
  return out->obj;
}

// Keeps one event struct alive at a time in the global container. A new struct releases the one
// before it, the same struct only gets a new id, and null clears the slot.
void Rollback_SetEvent(int64_t id, ZqrObjectBase* param) {
  RollbackGlobals& g = Rollback_Globals;
  g.eventId = id;
  if (g.eventParam == param) return;
  // The container may already be gone when this runs, so it is checked before the old struct is
  // taken out.
  if (g.eventParam != nullptr && GlobalObjectContainer != nullptr) ObjectContainer_Remove(g.eventParam);
  g.eventParam = param;
  if (param != nullptr) GlobalContainer_Add(param);
}

// The flag, the active state and the collision exclusion change together; Rollback_DisableManaged
// reverses all three.
void Rollback_EnableManaged() {
  Rollback_Globals.managedMode = true;
  Rollback_SetActive(true);
  Collision_ExcludeManaged();
}

void Rollback_DisableManaged() {
  Rollback_Globals.managedMode = false;
  Rollback_SetActive(false);
  Collision_IncludeManaged();
}

void Rollback_SetDeferredDestroy(bool on) { Rollback_Globals.deferredDestroy = on; }

// Guards nest: a depth counter says whether one is active, and each scope remembers the reason it
// replaced. Inside A, a guard B gives depth 2 with reason B, and leaving it gives depth 1 with
// reason A. The text is kept by pointer, so it must outlive the scope.
RollbackGuardScope::RollbackGuardScope(const char* reason) : previous_(Rollback_Globals.guardReason) {
  ++Rollback_Globals.guardDepth;
  Rollback_Globals.guardReason = reason;
}

RollbackGuardScope::~RollbackGuardScope() {
  --Rollback_Globals.guardDepth;
  Rollback_Globals.guardReason = previous_;
}

// False covers two cases that out->present tells apart: a value that cannot be serialized leaves
// the record absent, while an oversized one leaves it present with its first bytes.
bool Rollback_PackPrefs(const RValue* value, RollbackPrefsRecord* out) {
  RollbackWriter w;
  RollbackSerializer writer({});
  *out = RollbackPrefsRecord{};
  if (!writer.WriteValue(w, nullptr, value)) return false;
  const std::vector<uint8_t>& bytes = w.Bytes();
  out->present = true;
  // An oversized record keeps its true size, which every session refuses;
  // only the bytes that fit are kept.
  out->size = static_cast<int32_t>(bytes.size());
  std::memcpy(out->data, bytes.data(), std::min(bytes.size(), sizeof(out->data)));
  return bytes.size() <= sizeof(out->data);
}

// The result starts as undefined and stays so when the record is absent, empty, too large or
// cannot be decoded; a partly read value is freed.
void Rollback_UnpackPrefs(const RollbackPrefsRecord& record, RValue* out) {
  RValue_InitUndefined(out);
  out->flags = 0;
  if (!record.present || record.size <= 0 || record.size > ROLLBACK_PREFS_MAX_BYTES) return;
  RollbackReader r(record.data, static_cast<size_t>(record.size));
  RollbackDeserializer reader({});
  RValue value;
  if (reader.ReadValue(r, nullptr, nullptr, &value)) {
    *out = value;
  } else {
    RValue_Free(&value);
  }
}

// The hooks read Rollback_Globals at each call and stay installed across resets, after which they
// answer from the cleared globals.
void RollbackGame_InstallHooks() {
  Object_Hooks.rollbackForbidsChanges = &RollbackForbidsChanges;
  Object_Hooks.rollbackActive = &RollbackManagedMode;
  Object_Hooks.rollbackDefersDestroy = &RollbackDefersDestroy;
  Object_Hooks.rollbackFrame = &RollbackCurrentFrame;
  Variable_Hooks.rollbackBlocksWrite = &RollbackBlocksWrite;
}

// Clears everything, settings such as the player object and layer included, which
// RollbackStep_Reset keeps. The session and the event struct must be let go before the globals are
// overwritten, because the only pointers to them used here are stored there.
void Rollback_ResetAll() {
  RollbackGlobals& g = Rollback_Globals;
  if (g.session != nullptr) {
    RollbackSession_Close(g.session);
    delete g.session;
  }
  Rollback_SetEvent(0, nullptr);
  // The step hook is removed only if it is this layer's own, so a replacement set by other code
  // stays.
  if (Run_Hooks.replacementStep == &RollbackStep) DoAStep_SetHook(nullptr);
  Rollback_DisableManaged();
  RandomSeedLocked = false;
  g = RollbackGlobals{};
  Rollback_SetFrame(0);
  Rollback_SetConfirmedFrame(0);
  RollbackInput_Clear();
}

// ---- the listener ---------------------------------------------------------------------------------

bool KvgSessionListener::SaveGameState(uint8_t** block, int32_t* size, int32_t** ids, int32_t* idBytes) {
  *block = nullptr;
  *size = 0;
  *ids = nullptr;
  *idBytes = 0;
  std::vector<uint8_t> bytes;
  std::vector<int32_t> list;
  if (!RollbackState_Save(&bytes, &list)) return false;
  if (RollbackGlobals& g = Rollback_Globals; g.session != nullptr) {
    // The statistic counts what is left after the fixed parts: 12 bytes of frame and room, the
    // previous inputs and the random state. With 40 input bytes the fixed part is 52 plus
    // ROLLBACK_RANDOM_BYTES; a smaller block counts as 0.
    const size_t fixed = 12 + RollbackInput.previous.data.size() + ROLLBACK_RANDOM_BYTES;
    g.session->stats.words[0] = static_cast<uint32_t>(bytes.size() > fixed ? bytes.size() - fixed : 0);
    g.session->stats.words[1] = static_cast<uint32_t>(list.empty() ? 0 : list[0]);
  }
  *block = static_cast<uint8_t*>(AllocateBuffer(static_cast<int32_t>(bytes.size())));
  if (!bytes.empty()) std::memcpy(*block, bytes.data(), bytes.size());
  *size = static_cast<int32_t>(bytes.size());
  *ids = static_cast<int32_t*>(AllocateBuffer(static_cast<int32_t>(list.size() * 4)));
  // The id size is passed in bytes, so three ids give 12, and LoadGameState divides by 4 again.
  // Both blocks come from AllocateBuffer and are meant to be released with FreeBuffer.
  std::memcpy(*ids, list.data(), list.size() * 4);
  *idBytes = static_cast<int32_t>(list.size() * 4);
  return true;
}

bool KvgSessionListener::LoadGameState(const uint8_t* block, int32_t size, const int32_t* ids, int32_t idBytes) {
  if (block == nullptr || size <= 0) return false;
  // A null id list is passed on as null, which is different from a list that is present but empty.
  if (ids == nullptr) return RollbackState_Load(block, static_cast<size_t>(size), nullptr);
  std::vector<int32_t> list(ids, ids + (idBytes > 0 ? idBytes / 4 : 0));
  return RollbackState_Load(block, static_cast<size_t>(size), &list);
}

namespace {

// Takes over the result and frees it on every path. The bytes are copied into malloc storage
// because FreeBuffer releases with std::free, which must not be given memory from the memory
// manager.
bool RollbackBufferResult(uint8_t* result, int32_t length, uint8_t** out, int32_t* outSize) {
  *out = nullptr;
  *outSize = 0;
  if (result == nullptr || length <= 0) {
    if (result != nullptr) MemoryManager_Free(result);
    return false;
  }
  *out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
  std::memcpy(*out, result, static_cast<size_t>(length));
  *outSize = length;
  MemoryManager_Free(result);
  return true;
}

}  // namespace

// Works on a temporary copy, so the session's block is not changed. DecompressState follows the
// same path in the other direction.
bool KvgSessionListener::CompressState(const uint8_t* block, int32_t size, uint8_t** out, int32_t* outSize) {
  Buffer_Standard buffer(size, 0, 1);
  if (size > 0) buffer.WriteBytes(block, 1, size);
  int32_t length = 0;
  uint8_t* result = buffer.Compress(0, -1, &length);
  return RollbackBufferResult(result, length, out, outSize);
}

bool KvgSessionListener::DecompressState(const uint8_t* block, int32_t size, uint8_t** out, int32_t* outSize) {
  Buffer_Standard buffer(size, 0, 1);
  if (size > 0) buffer.WriteBytes(block, 1, size);
  int32_t length = 0;
  uint8_t* result = buffer.Decompress(&length);
  return RollbackBufferResult(result, length, out, outSize);
}

bool KvgSessionListener::LogGameState(const char*, const uint8_t* block, int32_t size) {
  RollbackOut("--------------------------\n");
  RollbackState_PrintSummary(block, static_cast<size_t>(size > 0 ? size : 0));
  std::string hex = "\n";
  for (int32_t i = 0; i < size; ++i) {
    hex += Platform_Format("%02x ", block[i]);
    // A break follows every 32nd byte: a 70-byte block prints as rows of 32, 32 and 6.
    if ((i + 1) % 32 == 0) hex += "\n";
  }
  hex += "\n--------------------------\n";
  RollbackOut(hex);
  return false;
}

// The return value says nothing about equality; the differences are only printed.
bool KvgSessionListener::CompareStates(const uint8_t* a, int32_t sizeA, const uint8_t* b, int32_t sizeB) {
  RollbackDiff_Compare(a, static_cast<size_t>(sizeA > 0 ? sizeA : 0), b, static_cast<size_t>(sizeB > 0 ? sizeB : 0));
  return true;
}

// At least one byte is requested, since malloc(0) may return null and an empty block would then
// look like a failed allocation.
void* KvgSessionListener::AllocateBuffer(int32_t size) { return std::malloc(size > 0 ? static_cast<size_t>(size) : 1); }

void KvgSessionListener::FreeBuffer(void* block) { std::free(block); }

// The session's advance and the normal step share one function, so a frame is simulated by the
// same code whichever of them asks for it.
bool KvgSessionListener::AdvanceFrame() { return RollbackStep_AdvanceFrame(); }

// Before the game runs, each player slot needs an entry with an existing avatar sprite. A sprite
// of 1 by 1 does not count, while 1 by 64 does. With no slots the answer is true.
bool KvgSessionListener::ArePlayersReady() {
  const RollbackGlobals& g = Rollback_Globals;
  if (g.gameRunning) return true;
  for (const auto& [player, id] : g.playerObjects) {
    auto it = g.players.find(player);
    if (it == g.players.end() || !Sprite_Exists(it->second.avatarSprite)) return false;
    const CSprite* sprite = Sprite_Get(it->second.avatarSprite);
    if (sprite == nullptr || (sprite->width == 1 && sprite->height == 1)) return false;
  }
  return true;
}

namespace {

constexpr uint32_t kRollbackEventFlags = RVALUE_FLAG_ALL_PROPERTIES;

constexpr char kRollbackNoPlayerLayer[] =
    "Could not get the layer to create players. You should pass layer name to the rollback_define_player "
    "function or create Instances layer.";

// The layer player objects are made on: the one rollback_define_player
// named, else "Instances"; null when the current room has none.
RoomLayer* RollbackPlayerLayer() {
  const RollbackGlobals& g = Rollback_Globals;
  CRoom* room = Room_Current();
  return room ? Layer_FindByName(room, g.playerLayer.empty() ? "Instances" : g.playerLayer.c_str()) : nullptr;
}

// The game starts running: the local player (and every player in a sync
// test) gets its slot, and a game not joined late starts from the session's
// seed with every managed instance's image at 0.
void RollbackStartRunning() {
  RollbackGlobals& g = Rollback_Globals;
  RollbackOut(Platform_Format("Game is running! You are player %u.\n", static_cast<uint32_t>(g.localPlayer)));
  // The value -1 marks a slot without an instance; RollbackPlayers_CreateObject replaces it with
  // the instance id.
  if (!g.joinedLate) g.playerObjects[g.localPlayer] = -1;
  if (RollbackIsSyncTest())
    for (int32_t p = 0; p < g.playerCount; ++p) g.playerObjects[p] = -1;
  // In the other modes the buffers are sized in RollbackPlayerAssigned, once the player count is
  // known.
  if (g.sessionMode == ROLLBACK_MODE_SINGLE || RollbackIsSyncTest()) RollbackInput_AllocateBuffers(g.playerCount);
  g.gameRunning = true;
  if (g.joinedLate) return;
  // The poll runs with the simulation state loaded, so this seeds the simulation and not the
  // engine. The same seed gives players the same random sequence.
  Random_Seed(static_cast<uint32_t>(g.sessionSeed));
  if (CRoom* room = Room_Current())
    for (CInstance* i = room->active.head; i != nullptr; i = i->m_roomNext)
      if ((i->m_instanceFlags & INSTANCE_MANAGED) && !(i->m_instanceFlags & INSTANCE_FLAGS_NOT_LIVE))
        i->m_imageIndex = 0.0f;
}

// The session asks the step to wait a number of frames at the game's rate.
void RollbackWaitFrames(int32_t frames) {
  const double fps = GameClock_GetFPS(GameClock_Main());
  // At 60 frames per second a wait of 3 frames is 3 * 1000000 / 60 = 50000 microseconds from now.
  // A rate of 0 or less is treated as 60.
  Rollback_Globals.waitUntil =
      Timing_Microseconds() + static_cast<int64_t>(frames * 1000000.0 / (fps > 0 ? fps : 60.0));
}

// A player left: its object goes, and its status says so.
void RollbackPlayerDisconnected(const SessionEvent& e, ZqrObjectBase* s) {
  RollbackGlobals& g = Rollback_Globals;
  RollbackOut(Platform_Format("Disconnected from player %u.\n", static_cast<uint32_t>(e.a)));
  s->SetNamedReal("player_id", e.a, kRollbackEventFlags);
  if (auto it = g.playerObjects.find(e.a); it != g.playerObjects.end()) {
    // A slot still at -1 has no instance to destroy. The slot is erased either way, while the
    // player's entry stays and carries the new status.
    if (CInstance* object = it->second >= 0 ? InstanceIdMap_Find(it->second) : nullptr)
      Instance_Destroy(object, object, TARGET_SELF, true, false);
    g.playerObjects.erase(it);
  }
  RollbackSetStatus(e.a, "DISCONNECTED");
}

// The server names the local player and the player count (and, joining late,
// the frame to start from): the session gets its settings and the input its buffers.
void RollbackPlayerAssigned(const SessionEvent& e, ZqrObjectBase* s, int32_t frame) {
  RollbackGlobals& g = Rollback_Globals;
  RollbackOut(Platform_Format("Server says you are player %d of total %d players.\n", e.a, e.b));
  s->SetNamedReal("player_id", e.a, kRollbackEventFlags);
  s->SetNamedReal("num_players", e.b, kRollbackEventFlags);
  Random_Seed(static_cast<uint32_t>(g.sessionSeed));
  // The frame comes from the payload and is negative for a normal start: -1 starts at frame 0,
  // while 120 starts at 120 and marks a late join.
  Rollback_SetFrame(frame >= 0 ? frame : 0);
  if (frame >= 0) g.joinedLate = true;
  g.localPlayer = e.a;
  g.playerCount = e.b;
  g.connected = true;
  if (g.session != nullptr) {
    RollbackSession_SetInputFrameDelay(g.session, g.inputFrameDelay);
    RollbackSession_SetExtraNetworkLatency(g.session, g.extraLatency);
    if (g.prefsEnabled && g.defaultPrefs.present)
      RollbackSession_SetPlayerPrefs(g.session, g.defaultPrefs.data, g.defaultPrefs.size);
  }
  // Must follow the assignment of playerCount, which decides the size of the buffers.
  RollbackInput_AllocateBuffers(g.playerCount);
}

// The session ends with the server's text: an unsupported protocol (1011)
// or the game's end (1012). The next step resets.
void RollbackSessionEnded(const SessionEvent& e) {
  RollbackGlobals& g = Rollback_Globals;
  char text[sizeof(e.payload) + 8] = {};
  // The text begins where a begins (one byte later for 1011).
  uint8_t raw[sizeof(e.a) + sizeof(e.b) + sizeof(e.payload)];
  // The text runs across a, b and the payload, so the three are first joined into one array. A
  // 1011 text then skips one byte, and the last copied byte is overwritten with NUL so that the
  // text ends even if the payload has no terminator.
  std::memcpy(raw, &e.a, 4);
  std::memcpy(raw + 4, &e.b, 4);
  std::memcpy(raw + 8, e.payload, sizeof(e.payload));
  const size_t from = e.code == 1011 ? 1 : 0;
  std::memcpy(text, raw + from, sizeof(raw) - from);
  text[sizeof(raw) - from - 1] = 0;
  if (e.code == 1011) {
    RollbackOut(Platform_Format("Unsupported protocol version. Error: %s\n", text));
  } else {
    RollbackOut(Platform_Format("The game has ended. Error: %s\n", text));
    Rollback_DisableManaged();
  }
  // The session is still inside its callback here and must not be deleted, so the work is left to
  // the reset at the start of the next step.
  g.resetRequested = true;
  g.gameRunning = false;
}

// A chat message, to one player or (to -1) to everyone.
void RollbackChatReceived(const SessionEvent& e, ZqrObjectBase* s) {
  // The extra zeroed byte ends the text even when the message fills all ROLLBACK_CHAT_BYTES.
  char text[ROLLBACK_CHAT_BYTES + 1] = {};
  std::memcpy(text, e.payload, ROLLBACK_CHAT_BYTES);
  if (e.b == -1)
    RollbackOut(Platform_Format("Received chat message from player %d to everyone: \"%s\".\n", e.a, text));
  else
    RollbackOut(Platform_Format("Received chat message from player %d to %d: \"%s\".\n", e.a, e.b, text));
  s->SetNamedString("message", text, kRollbackEventFlags);
  s->SetNamedReal("from", e.a, kRollbackEventFlags);
  s->SetNamedReal("to", e.b, kRollbackEventFlags);
  if (Rollback_Globals.displayEvents) RollbackNotify(text);
}

// A player's preferences, stored and handed to the event as a struct.
void RollbackPrefsReceived(const SessionEvent& e, ZqrObjectBase* s) {
  RollbackOut(Platform_Format("Preferences set for player %d.\n", e.a));
  // e.b is the byte count. The event's struct is filled from the stored record and not from the
  // payload, so scripts get undefined for a size that was refused.
  RollbackStorePrefs(e.a, e.payload, e.b);
  CHeldValue prefs;
  Rollback_UnpackPrefs(Rollback_Globals.playerPrefs[e.a], &prefs.v);
  s->SetNamedValue("preferences", &prefs.v, kRollbackEventFlags);
  s->SetNamedReal("player_id", e.a, kRollbackEventFlags);
}

// A player joined late: its object is made on the players' layer.
void RollbackPlayerJoined(int32_t player) {
  RollbackOut(Platform_Format("Player %d joined the game.\n", player));
  if (RoomLayer* layer = RollbackPlayerLayer()) {
    RollbackPlayers_CreateObject(layer, player);
  } else {
    // A missing layer is only reported here, while RollbackPlayers_CreateAll raises an error for
    // it.
    RollbackOut(kRollbackNoPlayerLayer);
  }
}

// Fills the event's struct for the scripts (and acts on the event) for
// every code the Other event is raised for.
void RollbackDescribeEvent(const SessionEvent& e, ZqrObjectBase* s, int32_t third) {
  const uint32_t all = kRollbackEventFlags;
  switch (e.code) {
    case 1000:
      RollbackOut(Platform_Format("Connected to player %d.\n", e.a));
      s->SetNamedReal("player_id", e.a, all);
      // Reserves the slot; the instance is made later.
      Rollback_Globals.playerObjects[e.a] = -1;
      break;
    case 1001:
      // Progress is printed only at count 1, where it equals 100 / total: a total of 5 prints 20%.
      // A total of 0 prints 0 and avoids the division.
      if (e.b == 1)
        RollbackOut(
            Platform_Format("Synchronizing with player %d, progress: %d%%\n", e.a, third != 0 ? 100 / third : 0));
      s->SetNamedReal("player_id", e.a, all);
      s->SetNamedReal("count", e.b, all);
      s->SetNamedReal("total", third, all);
      break;
    case 1002:
      RollbackOut(Platform_Format("Synchronized with player %d.\n", e.a));
      s->SetNamedReal("player_id", e.a, all);
      break;
    case 1004:
      RollbackPlayerDisconnected(e, s);
      break;
    case 1006:
      RollbackOut(
          Platform_Format("Connection to player %u interrupted, timeout: %d\n", static_cast<uint32_t>(e.a), e.b));
      s->SetNamedReal("player_id", e.a, all);
      s->SetNamedReal("timeout", e.b, all);
      RollbackSetStatus(e.a, "INTERRUPTED");
      break;
    case 1007:
      RollbackOut(Platform_Format("Connection to player %u resumed.\n", static_cast<uint32_t>(e.a)));
      s->SetNamedReal("player_id", e.a, all);
      RollbackSetStatus(e.a, "RESUMED");
      break;
    case 1008:
      RollbackOut("Game is full!\n");
      break;
    case 1009:
      RollbackPlayerAssigned(e, s, third);
      break;
    case 1010:
      RollbackOut("Client version unsupported\n");
      break;
    case 1011:
    case 1012:
      RollbackSessionEnded(e);
      break;
    case ROLLBACK_EVENT_CHAT:
      RollbackChatReceived(e, s);
      break;
    case ROLLBACK_EVENT_PREFS:
      RollbackPrefsReceived(e, s);
      break;
    case 1015:
      RollbackOut("Latency too high, not allowed to join game.\n");
      break;
    case 1016:
      RollbackPlayerJoined(e.a);
      break;
    default:
      break;
  }
}

}  // namespace

// Turns a session event into changes of the globals and an Other event for scripts. The changes
// come first, so a script handling an assignment already sees the new local player. A code without
// a case of its own still raises the event, with an empty struct.
bool KvgSessionListener::OnEvent(const SessionEvent& e) {
  RValue holder;
  ZqrObjectBase* s = Rollback_NewStruct(&holder);
  int32_t third = 0;
  // The first four payload bytes serve as a third number. They are copied because the payload need
  // not be aligned for an int32_t.
  std::memcpy(&third, e.payload, sizeof(third));
  // The start of the game and a wait raise no event of their own.
  if (e.code == ROLLBACK_EVENT_RUNNING) {
    RollbackStartRunning();
    return true;
  }
  if (e.code == 1005) {
    RollbackWaitFrames(e.a);
    return true;
  }
  RollbackDescribeEvent(e, s, third);
  Rollback_SetEvent(e.code, s);
  PerformEvent_AllInstances(EVENT_OTHER, ROLLBACK_OTHER_EVENT);
  return true;
}

// ---- players ---------------------------------------------------------------------------------------------

void RollbackPlayers_WarnForeignReferences() {
  CRoom* room = Room_Current();
  if (room == nullptr) return;
  std::vector<CInstance*> managed;
  std::unordered_set<int32_t> ids;
  // All live managed ids are gathered before any value is looked at, so a reference to an instance
  // later in the list is not reported as missing.
  for (CInstance* i = room->active.head; i != nullptr; i = i->m_roomNext) {
    if (!(i->m_instanceFlags & INSTANCE_MANAGED) || (i->m_instanceFlags & INSTANCE_FLAGS_NOT_LIVE)) continue;
    managed.push_back(i);
    ids.insert(i->m_id);
  }
  RollbackForeignWalk walk{&ids, {}, ""};
  for (CInstance* i : managed) {
    // Only persistent instances are searched, as they can carry variables over from an earlier
    // room.
    if (!(i->m_instanceFlags & INSTANCE_PERSISTENT)) continue;
    walk.entered.insert(i);
    for (const auto& [id, cell] : RollbackVars_Collect(i)) {
      walk.variable = Variable_GetName(i, id);
      walk.Value(cell);
    }
  }
}

void RollbackPlayers_CreateAll() {
  RollbackGlobals& g = Rollback_Globals;
  RollbackOut(Platform_Format("Creating %d player objects in room.\n", static_cast<int32_t>(g.playerObjects.size())));
  RoomLayer* layer = RollbackPlayerLayer();
  if (layer == nullptr) {
    Error_RaiseText(kRollbackNoPlayerLayer);
    return;
  }
  std::vector<int32_t> order;
  // The player numbers are copied first because creating an object writes to the map and runs
  // scripts that may change it.
  for (const auto& entry : g.playerObjects) order.push_back(entry.first);
  for (int32_t player : order) RollbackPlayers_CreateObject(layer, player);
}

void RollbackPlayers_CreateObject(RoomLayer* layer, int32_t player) {
  RollbackGlobals& g = Rollback_Globals;
  RollbackOut(Platform_Format("Creating player object for player %d.\n", player));
  // With -1 the scripts create the players themselves, so the slot keeps its present value.
  if (g.playerObject == -1) {
    RollbackOut(
        "If player objects are created manually, make sure they are managed or multiplayer may not work "
        "correctly.\n");
    return;
  }
  if (!Object_Exists(g.playerObject)) {
    RollbackOut(Platform_Format("Could not find the provided player object: %d.\n", g.playerObject));
    return;
  }
  CRoom* room = Room_Current();
  if (room == nullptr) return;
  CInstance* instance = Room_CreateLayerInstance(room, 0.0f, 0.0f, layer, g.playerObject);
  if (instance == nullptr) return;
  if (!(instance->m_instanceFlags & INSTANCE_MANAGED)) {
    Error_Raise("Player objects must be managed when running multiplayer games.");
    return;
  }
  // The id is recorded before the creation events run, so code called from them already finds the
  // player's instance.
  g.playerObjects[player] = instance->m_id;
  const uint32_t all = RVALUE_FLAG_ALL_PROPERTIES;
  const RollbackPlayerEntry* entry = RollbackFindEntry(player);
  // Declared outside the branch because entry may point to it until the last variable is set.
  RollbackPlayerEntry guest;
  if (entry == nullptr) {
    // A missing entry is accepted only with one player or in a sync test; otherwise it is an
    // error.
    if (g.playerCount != 1 && !RollbackIsSyncTest()) {
      Error_Raise("Failed to get user info for player_id %d.", player);
      return;
    }
    // Without an entry the player is shown as a guest.
    guest.name = "local player " + std::to_string(player);
    guest.guest = true;
    entry = &guest;
  }
  // These variables are set before the PreCreate and Create events, so both can read them.
  instance->SetNamedString("player_name", entry->name.c_str(), all);
  instance->SetNamedReal("player_id", player, all);
  instance->SetNamedBool("player_local", player == g.localPlayer ? 1 : 0, all);
  instance->SetNamedString("player_avatar_url", entry->avatarUrl.c_str(), all);
  instance->SetNamedReal("player_avatar_sprite", entry->avatarSprite, all);
  instance->SetNamedString("player_type", entry->guest ? "Guest" : "User", all);
  instance->SetNamedString("player_user_id", entry->userId.c_str(), all);
  RValue prefs;
  auto it = g.playerPrefs.find(player);
  if (it != g.playerPrefs.end()) {
    Rollback_UnpackPrefs(it->second, &prefs);
  } else {
    RValue_InitUndefined(&prefs);
  }
  instance->SetNamedValue("player_prefs", &prefs, all);
  RValue_Free(&prefs);
  PerformEvent_Guarded(instance, instance, EVENT_PRECREATE, 0);
  // The flag is set between the two events: PreCreate still runs on an instance not marked as
  // created, Create on one that is.
  instance->m_instanceFlags |= INSTANCE_CREATED;
  PerformEvent_Guarded(instance, instance, EVENT_CREATE, 0);
}

// ---- the step ----------------------------------------------------------------------------------------------

void RollbackLeave() {
  Rollback_Globals.resetRequested = true;
  Rollback_Globals.gameRunning = false;
}

// Ends the game but keeps the configured player object and layer for another one. Removing the
// step hook hands the following frames to the engine's own step.
void RollbackStep_Reset() {
  RollbackGlobals& g = Rollback_Globals;
  RollbackOut("Resetting the game state\n");
  if (g.session != nullptr) {
    RollbackSession_Close(g.session);
    delete g.session;
    g.session = nullptr;
  }
  g.playersWaiting = true;
  g.startEventSent = false;
  g.gameCreated = false;
  g.resetRequested = false;
  g.connected = false;
  g.gameRunning = false;
  g.joinedLate = false;
  g.playerCount = 0;
  g.playerObjects.clear();
  g.players.clear();
  g.playerPrefs.clear();
  g.localPlayer = -1;
  g.sessionSeed = 0;
  g.sessionMode = ROLLBACK_MODE_NONE;
  Rollback_SetFrame(0);
  Rollback_SetEvent(0, nullptr);
  g.prefsEnabled = false;
  g.defaultPrefs = RollbackPrefsRecord{};
  DoAStep_SetHook(nullptr);
  Rollback_SetDeferredDestroy(false);
  RollbackInput_Clear();
  // The game is over: seeding is the scripts' again, and managed instances
  // go back into the collision trees the normal step queries.
  RandomSeedLocked = false;
  Rollback_DisableManaged();
}

// Simulates one frame: read the synchronized inputs, commit them, update, then handle a room
// change. False means the frame was not completed, and RollbackSession_EndFrame is then not
// called.
bool RollbackStep_AdvanceFrame() {
  RollbackGlobals& g = Rollback_Globals;
  if (g.session == nullptr) return false;
  // Four players with 8 bytes of input each need 32 bytes; smaller buffers are allocated again
  // before the session writes into them.
  const size_t needed = static_cast<size_t>(g.playerCount) * static_cast<size_t>(RollbackInput_GetSize());
  if (RollbackInput.current.data.size() < needed) RollbackInput_AllocateBuffers(g.playerCount);
  int32_t flags = 0;
  if (RollbackSession_ReadInputs(g.session, RollbackInput.current.data.data(),
                                 static_cast<int32_t>(RollbackInput.current.data.size()), &flags) != ROLLBACK_OK)
    return false;
  // Must come before the update, which is to see this frame's inputs.
  RollbackInput_CommitSynced();
  Frame_Update();
  // A script may have left the game during the update; the session and the frame counter are then
  // left alone until the reset.
  if (g.resetRequested) return false;
  if (Run_NewRoom != ROOM_NONE) {
    // A room change needs the session's agreement. If refused, the request is dropped and the
    // frame counter stays, so the same frame can run again and ask anew.
    if (RollbackSession_SyncOnFrame(g.session, 1) != ROLLBACK_OK) {
      RollbackOut(Platform_Format("Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                                  static_cast<long>(Rollback_GetFrame()), Run_NewRoom));
      Run_NewRoom = ROOM_NONE;
      return false;
    }
    RollbackOut(Platform_Format("Success sync_on_frame: %ld, change room to %d.\n",
                                static_cast<long>(Rollback_GetFrame()), Run_NewRoom));
  }
  Rollback_SetFrame(Rollback_GetFrame() + 1);
  Rollback_SetConfirmedFrame(RollbackSession_GetConfirmedFrame(g.session));
  if (Run_NewRoom != ROOM_NONE) {
    // The target is kept because the transition may change Run_NewRoom before it is tested.
    const int32_t target = Run_NewRoom;
    if (DoAStep_Transition() || target == ROOM_RESTART_GAME) return false;
    // The check runs before player objects are created, so it sees the instances that came through
    // the transition. The start event comes last, when the players exist.
    RollbackPlayers_WarnForeignReferences();
    RollbackPlayers_CreateAll();
    RollbackSendStart(false, false);
  }
  RollbackSession_EndFrame(g.session);
  return true;
}

void RollbackStep(void*) {
  RollbackGlobals& g = Rollback_Globals;
  // Handled first, outside the session's callbacks, where deleting the session is possible.
  if (g.resetRequested) {
    RollbackStep_Reset();
    return;
  }
  if (g.session == nullptr) return;
  {
    // The block ends before drawing, so random numbers used by draw events come from the engine's
    // state and cannot make the simulation differ between players.
    RollbackSimulationRandom simulation;
    DoAStep_GC();
    RollbackSession_Poll(g.session);
    if (g.waitUntil != 0) {
      // While waiting, the session is still polled but nothing is simulated or drawn. The
      // collection begun above must be ended before this return too.
      if (Timing_Microseconds() < g.waitUntil) {
        DoAStep_EndGC();
        return;
      }
      g.waitUntil = 0;
    }
    DoAStep_IO();
    if (!g.gameRunning) {
      RollbackGuardScope guard("Managed object can't be changed before the game has started");
      DoAStep_Update();
    } else {
      bool rest = true;
      if (!g.startEventSent) {
        // Set before the event is raised, so the first start is sent once per game.
        g.startEventSent = true;
        RollbackSendStart(true, g.joinedLate);
        // If the start event asks for another room, the rest of the simulation is skipped in this
        // step and no players are made in the room being left.
        rest = Run_NewRoom == ROOM_NONE;
      }
      if (rest) {
        if (g.playersWaiting) {
          g.playersWaiting = false;
          RollbackPlayers_WarnForeignReferences();
          if (!g.joinedLate) RollbackPlayers_CreateAll();
        }
        // Without a local player there is no input to submit, so the frame advances on the others'
        // inputs alone.
        if (g.localPlayer == -1) {
          RollbackStep_AdvanceFrame();
        } else {
          const uint8_t* local = RollbackInput_SampleLocal();
          // If the session does not take the input, the frame is not advanced, but the step still
          // draws.
          if (RollbackSession_SubmitInput(g.session, g.localPlayer, local, RollbackInput_GetSize()) == ROLLBACK_OK)
            RollbackStep_AdvanceFrame();
        }
      }
    }
  }
  {
    RollbackGuardScope guard("Managed object can't be changed during the draw event");
    DoAStep_Draw();
  }
  // A second scope covers the end of the collection and continues from the random state stored by
  // the first.
  RollbackSimulationRandom simulation;
  DoAStep_EndGC();
}
