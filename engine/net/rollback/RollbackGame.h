// A rollback game in the engine: the process's rollback globals, the
// session listener the library drives, the step that replaces the engine's
// while a game exists, the frame advance, the player objects and the
// managed-object guard.
// Invariants: at most one session record exists and only the built-ins make
// it; the step hook is installed exactly while a game is created; the
// simulation runs on its own random state, swapped in around the update and
// the collection and never around drawing; a reset requested during a frame
// is carried out at the start of the next step, outside any event.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/net/rollback/RollbackSession.h"
#include "engine/value/RValue.h"
#include "engine/value/Random.h"

class CInstance;
class ZqrObjectBase;
struct RoomLayer;

constexpr int32_t ROLLBACK_MODE_SINGLE = 0;
constexpr int32_t ROLLBACK_MODE_SYNCTEST = 1;
constexpr int32_t ROLLBACK_MODE_MULTIPLAYER = 2;
constexpr int32_t ROLLBACK_MODE_NONE = 3;

// Other events the game's instances receive.
constexpr int32_t ROLLBACK_OTHER_START = 77;
constexpr int32_t ROLLBACK_OTHER_EVENT = 78;

struct RollbackPrefsRecord {
  int32_t size = 0;
  bool present = false;
  uint8_t data[ROLLBACK_PREFS_MAX_BYTES] = {};
};

struct RollbackPlayerEntry {
  std::string name;
  std::string avatarUrl;
  int32_t avatarSprite = -1;
  std::string status;
  bool guest = false;
  std::string userId;
};

struct RollbackGlobals {
  int32_t sessionMode = ROLLBACK_MODE_NONE;
  RollbackSession* session = nullptr;
  bool gameCreated = false;
  bool gameRunning = false;
  bool connected = false;
  int32_t playerCount = 0;
  int32_t localPlayer = -1;
  bool manualStart = false;
  bool lateJoin = false;
  bool prefsEnabled = false;
  bool randomInput = true;
  bool displayEvents = true;
  int32_t inputFrameDelay = 0;
  int32_t extraLatency = 0;
  int32_t playerObject = -1;
  std::string playerLayer;
  RollbackPrefsRecord defaultPrefs;
  // Reserved names: never contacted, only shown in rollback_api_server.
  std::string apiHost = "api.rollback.invalid";
  std::string frontendHost = "rollback.invalid";
  int64_t eventId = 0;
  ZqrObjectBase* eventParam = nullptr;  // held by the global container
  std::map<int32_t, RollbackPlayerEntry> players;
  // The step's own.
  bool playersWaiting = true;
  bool startEventSent = false;
  bool resetRequested = false;
  bool joinedLate = false;
  int32_t sessionSeed = 0;
  int64_t waitUntil = 0;
  RandomState simulationRandom{};
  bool simulationRandomSet = false;
  std::map<int32_t, int32_t> playerObjects;
  std::map<int32_t, RollbackPrefsRecord> playerPrefs;
  // The managed-object guard.
  int32_t guardDepth = 0;
  const char* guardReason = "No error";
  // Rollback mode: managed instances follow their rules, writes to them
  // outside the simulated frame are refused, destruction may be deferred.
  bool managedMode = false;
  bool deferredDestroy = false;
};
extern RollbackGlobals Rollback_Globals;

// The engine's listener (one for the program).
class KvgSessionListener : public SessionListener {
 public:
  bool SaveGameState(uint8_t** block, int32_t* size, int32_t** ids, int32_t* idBytes) override;
  bool CompressState(const uint8_t* block, int32_t size, uint8_t** out, int32_t* outSize) override;
  bool LoadGameState(const uint8_t* block, int32_t size, const int32_t* ids, int32_t idBytes) override;
  bool DecompressState(const uint8_t* block, int32_t size, uint8_t** out, int32_t* outSize) override;
  bool LogGameState(const char* fileName, const uint8_t* block, int32_t size) override;
  bool CompareStates(const uint8_t* a, int32_t sizeA, const uint8_t* b, int32_t sizeB) override;
  void* AllocateBuffer(int32_t size) override;
  void FreeBuffer(void* block) override;
  bool AdvanceFrame() override;
  bool OnEvent(const SessionEvent& event) override;
  bool ArePlayersReady() override;
};
KvgSessionListener* Rollback_Listener();

// The step hook and the frame advance.
void RollbackStep(void* context);
bool RollbackStep_AdvanceFrame();
// Marks the reset requested and the game not running; the next step resets.
void RollbackLeave();
// The reset of a step: everything back to no game.
void RollbackStep_Reset();

void RollbackPlayers_CreateAll();
void RollbackPlayers_CreateObject(RoomLayer* layer, int32_t player);
void RollbackPlayers_WarnForeignReferences();
// On-screen notification of event texts: nothing on this platform.
void RollbackNotify(const char* text);

// A new plain struct, held by the caller's value.
ZqrObjectBase* Rollback_NewStruct(RValue* out);
// The event parameter and id the variables read.
void Rollback_SetEvent(int64_t id, ZqrObjectBase* param);

// Rollback mode and the global instance-flag mask of managed instances.
void Rollback_EnableManaged();
void Rollback_DisableManaged();
// Destruction of managed instances soft (sync tests only).
void Rollback_SetDeferredDestroy(bool on);

// The managed-object guard, raised for a scope.
class RollbackGuardScope {
 public:
  explicit RollbackGuardScope(const char* reason);
  ~RollbackGuardScope();
  RollbackGuardScope(const RollbackGuardScope&) = delete;
  RollbackGuardScope& operator=(const RollbackGuardScope&) = delete;

 private:
  const char* previous_;
};

// Preference records: a value packed with the saved-state value encoding.
// False when the packed form would not fit the record.
bool Rollback_PackPrefs(const RValue* value, RollbackPrefsRecord* out);
// out (uninitialised) := the unpacked value, undefined for an absent record.
void Rollback_UnpackPrefs(const RollbackPrefsRecord& record, RValue* out);

// The hooks of the lower areas this layer answers (filled by Rollback_Register).
void RollbackGame_InstallHooks();
// Tests and game end: every global back to its start, no session, no hook.
void Rollback_ResetAll();
