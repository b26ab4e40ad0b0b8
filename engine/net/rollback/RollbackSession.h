// The rollback session library: one session record over an abstract
// backend, the single-player backend (no peers, frames counted) and the
// sync-test backend (every frame simulated twice, the second time from the
// state saved one frame earlier, and the two checksums compared). It knows
// nothing of instances or scripts: everything engine-side goes through the
// session listener.
// Invariants: every operation answers a small result code; nothing but the
// saved state bytes reaches a checksum (no clock, no address), so two
// sessions fed the same inputs agree frame by frame; a snapshot slot's state
// is freed through the listener before the slot is reused.
#pragma once

#include <cstdint>
#include <vector>

// Result codes of every session operation.
constexpr int32_t ROLLBACK_OK = 0;
constexpr int32_t ROLLBACK_NO_SESSION = 1;
constexpr int32_t ROLLBACK_PLAYER_OUT_OF_RANGE = 3;
constexpr int32_t ROLLBACK_UNSUPPORTED = 5;
constexpr int32_t ROLLBACK_NOT_RUNNING = 6;
constexpr int32_t ROLLBACK_INVALID_REQUEST = 11;
constexpr int32_t ROLLBACK_PREFS_TOO_LARGE = 14;

// Session event codes the backends raise.
constexpr int32_t ROLLBACK_EVENT_RUNNING = 1003;
constexpr int32_t ROLLBACK_EVENT_CHAT = 1013;
constexpr int32_t ROLLBACK_EVENT_PREFS = 1014;

// The per-player input record and the largest preference block.
constexpr int32_t GAMEINPUT_MAX_BYTES = 15;
constexpr int32_t GAMEINPUT_MAX_PLAYERS = 2;
constexpr int32_t ROLLBACK_GAMEINPUT_BYTES = GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS;
constexpr int32_t ROLLBACK_PREFS_MAX_BYTES = 800;
constexpr int32_t ROLLBACK_SNAPSHOT_RING = 22;
constexpr int32_t ROLLBACK_CHAT_BYTES = 128;

struct GameInput {
  int32_t frame = 0;
  int32_t size = 0;
  uint8_t bits[ROLLBACK_GAMEINPUT_BYTES] = {};
};

struct RollbackPlayerRecord {
  int32_t kind;    // 0 for player index 0, 1 for the others
  int32_t number;  // counted from 1
};

struct SessionEvent {
  int32_t code = 0;
  int32_t a = 0;
  int32_t b = 0;
  uint8_t payload[804] = {};
};

struct SessionStats {
  uint32_t words[16] = {};
};

// What the library asks of the engine. Blocks come from AllocateBuffer's
// heap and go back through FreeBuffer.
class SessionListener {
 public:
  virtual ~SessionListener() = default;
  virtual bool SaveGameState(uint8_t** block, int32_t* size, int32_t** ids, int32_t* idBytes) = 0;
  virtual bool CompressState(const uint8_t* block, int32_t size, uint8_t** out, int32_t* outSize) = 0;
  virtual bool LoadGameState(const uint8_t* block, int32_t size, const int32_t* ids, int32_t idBytes) = 0;
  virtual bool DecompressState(const uint8_t* block, int32_t size, uint8_t** out, int32_t* outSize) = 0;
  virtual bool LogGameState(const char* fileName, const uint8_t* block, int32_t size) = 0;
  virtual bool CompareStates(const uint8_t* a, int32_t sizeA, const uint8_t* b, int32_t sizeB) = 0;
  virtual void* AllocateBuffer(int32_t size) = 0;
  virtual void FreeBuffer(void* block) = 0;
  virtual bool AdvanceFrame() = 0;
  virtual bool OnEvent(const SessionEvent& event) = 0;
  virtual bool ArePlayersReady() = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int32_t Poll() { return ROLLBACK_OK; }
  virtual int32_t RegisterPlayer(const RollbackPlayerRecord& player, int32_t* handle) = 0;
  virtual int32_t SubmitInput(int32_t handle, const uint8_t* bytes, int32_t count) = 0;
  virtual int32_t ReadInputs(uint8_t* values, int32_t count, int32_t* disconnectFlags) = 0;
  virtual int32_t EndFrame() { return ROLLBACK_OK; }
  virtual int32_t NoOpA() { return ROLLBACK_OK; }
  virtual int32_t NoOpB() { return ROLLBACK_OK; }
  virtual int32_t SetInputFrameDelay(int32_t) { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t UnsupportedA() { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t UnsupportedB() { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t UnsupportedC() { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t SetRandomInput(bool) { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t SyncOnFrame(int32_t) { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t StartGame() { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t SendChat(const char*, int32_t) { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t SetPlayerPrefsFor(const uint8_t*, int32_t, int32_t) { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t SetPlayerPrefs(const uint8_t*, int32_t) { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t UnsupportedD() { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t SetExtraNetworkLatency(int32_t) { return ROLLBACK_UNSUPPORTED; }
  virtual int32_t GetConfirmedFrame() { return -1; }
  virtual void GetStats(SessionStats*) {}
};

// The start gate and preference rules both backends share.
struct RollbackStartGate {
  bool running = false;
  bool manualStart = false;
  bool prefsEnabled = false;
  bool prefsSet = false;
  bool startRequested = false;
  // Raises the running event once the gate opens.
  void Poll(SessionListener* listener);
  int32_t StartGame();
  int32_t SetPrefs(SessionListener* listener, const uint8_t* bytes, int32_t count, int32_t player);
};

class SinglePlayerBackend : public Backend {
 public:
  SinglePlayerBackend(SessionListener* listener, bool manualStart, bool prefsEnabled);
  int32_t Poll() override;
  int32_t RegisterPlayer(const RollbackPlayerRecord& player, int32_t* handle) override;
  int32_t SubmitInput(int32_t handle, const uint8_t* bytes, int32_t count) override;
  int32_t ReadInputs(uint8_t* values, int32_t count, int32_t* disconnectFlags) override;
  int32_t EndFrame() override;
  int32_t SyncOnFrame(int32_t) override { return ROLLBACK_OK; }
  int32_t StartGame() override { return gate.StartGame(); }
  int32_t SendChat(const char* text, int32_t to) override;
  int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t count) override;
  int32_t GetConfirmedFrame() override { return frame; }

  SessionListener* listener;
  int32_t frame = -1;
  GameInput input;
  RollbackStartGate gate;
};

// One saved frame of the sync test.
struct FrameSnapshot {
  uint8_t* state = nullptr;
  int32_t state_size = 0;
  int32_t* ids = nullptr;
  int32_t idBytes = 0;
  int32_t frame = -1;
  uint32_t checksum = 0;
};

// The sync test's frame synchroniser: a ring of the last 22 saved frames.
class Sync {
 public:
  virtual ~Sync();
  void Configure(SessionListener* listener);
  void SaveCurrentFrame();
  void AdvanceFrame();
  // Ends the process when the slot does not hold frame f.
  void LoadFrame(int32_t f);
  FrameSnapshot& LastSaved() { return ring[Slot(lastSaved)]; }
  static int32_t Slot(int32_t f) {
    return ((f % ROLLBACK_SNAPSHOT_RING) + ROLLBACK_SNAPSHOT_RING) % ROLLBACK_SNAPSHOT_RING;
  }

  SessionListener* listener = nullptr;
  FrameSnapshot ring[ROLLBACK_SNAPSHOT_RING];
  int32_t lastSaved = -1;
  int32_t frameCount = 0;

 private:
  void FreeSlot(FrameSnapshot& slot);
};

class SyncTestBackend : public Backend {
 public:
  SyncTestBackend(SessionListener* listener, const char* gameName, int32_t players, int32_t inputSize, bool manualStart,
                  bool prefsEnabled);
  ~SyncTestBackend() override;
  int32_t Poll() override;
  int32_t RegisterPlayer(const RollbackPlayerRecord& player, int32_t* handle) override;
  int32_t SubmitInput(int32_t handle, const uint8_t* bytes, int32_t count) override;
  int32_t ReadInputs(uint8_t* values, int32_t count, int32_t* disconnectFlags) override;
  int32_t EndFrame() override;
  int32_t SetRandomInput(bool on) override;
  int32_t SyncOnFrame(int32_t) override;
  int32_t StartGame() override { return gate.StartGame(); }
  int32_t SendChat(const char* text, int32_t to) override;
  int32_t SetPlayerPrefsFor(const uint8_t* bytes, int32_t count, int32_t player) override;
  int32_t SetPlayerPrefs(const uint8_t* bytes, int32_t count) override;
  int32_t GetConfirmedFrame() override;

  SessionListener* listener;
  Sync sync;
  int32_t players;
  int32_t inputSize;
  int32_t lastVerified = 0;
  int32_t syncMark = -1;
  bool rollingBack = false;
  bool randomInput = true;
  RollbackStartGate gate;
  std::vector<GameInput> current;
  std::vector<GameInput> last;
  int32_t savedFrame = 0;
  uint32_t savedChecksum = 0;
  std::vector<uint8_t> savedState;
  std::vector<GameInput> savedInputs;
};

struct RollbackSession {
  Backend* backend = nullptr;
  SessionStats stats;
};

void RollbackSession_Init(RollbackSession* session);
// Destroys the backend (the record stays, empty).
void RollbackSession_Close(RollbackSession* session);
int32_t RollbackSession_StartSinglePlayer(RollbackSession* session, SessionListener* listener, bool manualStart,
                                          bool prefsEnabled);
int32_t RollbackSession_StartSyncTest(RollbackSession* session, SessionListener* listener, const char* gameName,
                                      int32_t players, int32_t inputSize, bool manualStart, bool prefsEnabled);
int32_t RollbackSession_Poll(RollbackSession* session);
int32_t RollbackSession_RegisterPlayer(RollbackSession* session, const RollbackPlayerRecord& player, int32_t* handle);
int32_t RollbackSession_SubmitInput(RollbackSession* session, int32_t handle, const uint8_t* bytes, int32_t count);
int32_t RollbackSession_ReadInputs(RollbackSession* session, uint8_t* values, int32_t count, int32_t* flags);
int32_t RollbackSession_EndFrame(RollbackSession* session);
int32_t RollbackSession_GetConfirmedFrame(RollbackSession* session);
int32_t RollbackSession_SetInputFrameDelay(RollbackSession* session, int32_t frames);
int32_t RollbackSession_SetExtraNetworkLatency(RollbackSession* session, int32_t ms);
int32_t RollbackSession_SetPlayerPrefs(RollbackSession* session, const uint8_t* bytes, int32_t count);
int32_t RollbackSession_SetPlayerPrefsFor(RollbackSession* session, const uint8_t* bytes, int32_t count,
                                          int32_t player);
int32_t RollbackSession_StartGame(RollbackSession* session);
int32_t RollbackSession_SyncOnFrame(RollbackSession* session, int32_t frame);
int32_t RollbackSession_SetRandomInput(RollbackSession* session, bool on);

// The state checksum (a Fletcher-32 variant over signed 16-bit words).
uint32_t Rollback_Checksum(const uint8_t* data, int32_t size);

// The library log ("rollback_log", "rollback_log_file"): read once.
void RollbackLog_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool RollbackLog_Enabled();
// Tests: forget the environment reading so the next entry reads it anew.
void RollbackLog_Reset();
// A failed library assertion: logged, shown, and the process ends with a
// failure status.
[[noreturn]] void Rollback_AssertFailed(const char* condition, const char* file, int32_t line);
