// The session library. The sync test's determinism check runs inside
// EndFrame: the new frame's snapshot is kept aside, the previous frame's
// snapshot is loaded, the listener simulates the frame again with the same
// inputs, and the two checksums must agree.
// Invariant: while rolling back, ReadInputs hands out the inputs kept with
// the frame and EndFrame returns right after saving the new snapshot, so
// the re-simulation never recurses.
#include "engine/net/rollback/RollbackSession.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/Console.h"
#include "engine/value/ClockUtil.h"

// ---- library log and assertions ---------------------------------------------------------------

namespace {

// Runs a game session behind one small interface: the RollbackSession functions forward to a
// backend, either plain single player or a sync test. A start gate holds back submitted inputs
// until a poll raises the running event. After that a frame goes through submitting inputs,
// reading them back, simulating and EndFrame, which clears them. The sync test also has the
// listener save its state each frame, keeps the snapshots in a ring and compares checksums after a
// replay. Log lines and assertions share one global log state, switched on through environment
// variables.
struct RollbackLogState {
  bool read = false;
  bool enabled = false;
  FILE* file = nullptr;
  bool timeKnown = false;
  // Holds milliseconds, since RollbackLogWrite divides the clock by 1000 before storing it here.
  int64_t firstMicros = 0;
};
RollbackLogState g_rollbackLog;

// Nonzero integer or "true" in any letter case; at most 1,023 bytes are read.
bool RollbackEnvFlag(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr) return false;
  char text[1024];
  std::snprintf(text, sizeof(text), "%s", raw);
  if (strcasecmp(text, "true") == 0) return true;
  // Text that does not start with a number parses as 0: "1" and "-1" switch the flag on, "0" and
  // "yes" leave it off.
  return std::strtol(text, nullptr, 10) != 0;
}

void RollbackLogRead() {
  if (g_rollbackLog.read) return;
  // The environment is read once; later changes count only after RollbackLog_Reset.
  g_rollbackLog.read = true;
  g_rollbackLog.enabled = RollbackEnvFlag("rollback_log");
  if (g_rollbackLog.enabled && RollbackEnvFlag("rollback_log_file")) {
    char name[64];
    // The process id keeps two games running in the same folder from writing over each other's
    // log. If the file can't be opened, file stays null and the lines go to the console.
    std::snprintf(name, sizeof(name), "log-%d.log", static_cast<int>(getpid()));
    g_rollbackLog.file = std::fopen(name, "w");
  }
}

void RollbackLogWrite(const std::string& text) {
  const int64_t now = Timing_Microseconds() / 1000;
  if (!g_rollbackLog.timeKnown) {
    g_rollbackLog.timeKnown = true;
    g_rollbackLog.firstMicros = now;
  }
  const int64_t ms = now - g_rollbackLog.firstMicros;
  const std::string line =
      Platform_Format("%d.%03d : ", static_cast<int32_t>(ms / 1000), static_cast<int32_t>(ms % 1000)) + text;
  if (g_rollbackLog.file != nullptr) {
    std::fputs(line.c_str(), g_rollbackLog.file);
    // Flushed per line because a failed assertion leaves through _Exit, which need not write out
    // buffered text.
    std::fflush(g_rollbackLog.file);
  } else {
    Platform_ConsoleWrite(PlatformConsole::Output, line.c_str());
  }
}

// Asks for a debugger break: with no debugger link this does nothing.
void RollbackDebugBreak() {}

}  // namespace

bool RollbackLog_Enabled() {
  RollbackLogRead();
  return g_rollbackLog.enabled;
}

void RollbackLog_Printf(const char* format, ...) {
  // Tested before formatting, so a disabled log costs no string building.
  if (!RollbackLog_Enabled()) return;
  va_list args;
  va_start(args, format);
  const std::string text = Platform_FormatV(format, args);
  va_end(args);
  RollbackLogWrite(text);
}

void RollbackLog_Reset() {
  if (g_rollbackLog.file != nullptr) std::fclose(g_rollbackLog.file);
  // Clears the read flag too, so the next log call looks at the environment again and restarts the
  // time stamps.
  g_rollbackLog = RollbackLogState{};
}

void Rollback_AssertFailed(const char* condition, const char* file, int32_t line) {
  char message[1024];
  std::snprintf(message, sizeof(message), "Assertion: %s @ %s:%d (pid:%d)", condition, file, line,
                static_cast<int>(getpid()));
  RollbackLog_Printf("%s\n\n\n\n", message);
  // The message box of this platform is the error stream.
  Platform_ConsolePrintf(PlatformConsole::Error, "Rollback Assertion Failed: %s\n", message);
  // _Exit need not flush the standard streams, so the message could be lost without these two
  // calls.
  std::fflush(stdout);
  std::fflush(stderr);
  // A failed assertion is a failure: the status says so. No exit handlers run,
  // the state they would tidy is the one found broken.
  std::_Exit(EXIT_FAILURE);
}

// An expression, so it can stand wherever a statement can. The condition is tested in every build,
// unlike that of the standard assert.
#define ROLLBACK_ASSERT(cond) ((cond) ? static_cast<void>(0) : Rollback_AssertFailed(#cond, __FILE__, __LINE__))

// ---- checksum -----------------------------------------------------------------------------------

uint32_t Rollback_Checksum(const uint8_t* data, int32_t size) {
  // Keeps two running sums in the manner of a Fletcher checksum: s1 adds the words and s2 adds
  // every intermediate s1, so swapped words change the result. Empty data skips both loops and
  // gives 0xFFFFFFFF.
  int32_t s1 = 0xFFFF;
  int32_t s2 = 0xFFFF;
  int32_t words = size / 2;
  const uint8_t* p = data;
  while (words > 0) {
    // The sums are folded after at most 360 words: 1000 words go as 360, 360 and 280. Folding at
    // other points can change the result, so the block size is part of the checksum.
    const int32_t block = words > 360 ? 360 : words;
    words -= block;
    for (int32_t i = 0; i < block; ++i) {
      // Built byte by byte, low byte first, so neither alignment nor the machine's byte order
      // matters. The word is signed: bytes FF FF add -1.
      const int16_t word = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
      p += 2;
      // Wrapping 32-bit sums, as the unsigned arithmetic gives them.
      s1 = static_cast<int32_t>(static_cast<uint32_t>(s1) + static_cast<uint32_t>(static_cast<int32_t>(word)));
      s2 = static_cast<int32_t>(static_cast<uint32_t>(s2) + static_cast<uint32_t>(s1));
    }
    // Folds what lies above the low 16 bits back into them, so 0x00012345 becomes 0x2346.
    s1 = (s1 & 0xFFFF) + (s1 >> 16);
    s2 = (s2 & 0xFFFF) + (s2 >> 16);
  }
  // An odd last byte is added by itself as an unsigned value; p already points at it after the
  // word loop.
  if (size & 1) {
    s1 = static_cast<int32_t>(static_cast<uint32_t>(s1) + *p);
    s2 = static_cast<int32_t>(static_cast<uint32_t>(s2) + static_cast<uint32_t>(s1));
  }
  const uint32_t high = (static_cast<uint32_t>(s2) & 0xFFFF0000u) + (static_cast<uint32_t>(s2) << 16);
  const uint32_t low = static_cast<uint32_t>((s1 & 0xFFFF) + (s1 >> 16));
  return high | low;
}

// ---- start gate and preferences ---------------------------------------------------------------

void RollbackStartGate::Poll(SessionListener* listener) {
  if (running) return;
  // With neither option set, the first poll starts the game. With a manual start or preferences
  // enabled, it waits for StartGame.
  if (!startRequested && (manualStart || prefsEnabled)) return;
  // Set before the event goes out, so a listener that polls again from its handler does not get a
  // second running event.
  running = true;
  SessionEvent event;
  event.code = ROLLBACK_EVENT_RUNNING;
  listener->OnEvent(event);
}

int32_t RollbackStartGate::StartGame() {
  // Only records the request; the running event follows at the next poll. With preferences
  // enabled, SetPrefs must have succeeded first.
  if (prefsEnabled && !prefsSet) return ROLLBACK_INVALID_REQUEST;
  startRequested = true;
  return ROLLBACK_OK;
}

int32_t RollbackStartGate::SetPrefs(SessionListener* listener, const uint8_t* bytes, int32_t count, int32_t player) {
  // Preferences belong to the time before the start and are refused once the game runs.
  if (!prefsEnabled || running) return ROLLBACK_INVALID_REQUEST;
  if (count < 0 || count > ROLLBACK_PREFS_MAX_BYTES) return ROLLBACK_PREFS_TOO_LARGE;
  SessionEvent event;
  event.code = ROLLBACK_EVENT_PREFS;
  event.a = player;
  event.b = count;
  if (count > 0 && bytes != nullptr) std::memcpy(event.payload, bytes, static_cast<size_t>(count));
  listener->OnEvent(event);
  // Set only after the listener returns, so a StartGame call from inside the first preferences
  // event is still refused. One successful call for any player is enough, as the gate keeps a
  // single flag.
  prefsSet = true;
  return ROLLBACK_OK;
}

namespace {

// Chat goes straight back to the local listener, with the recipient in b. A null text still raises
// the event.
void RollbackRaiseChat(SessionListener* listener, const char* text, int32_t to) {
  SessionEvent event;
  event.code = ROLLBACK_EVENT_CHAT;
  event.a = 0;
  event.b = to;
  if (text != nullptr) std::strncpy(reinterpret_cast<char*>(event.payload), text, ROLLBACK_CHAT_BYTES);
  listener->OnEvent(event);
}

// Merges instead of replacing, so several submissions in one frame add up: 0x01 followed by 0x04
// leaves 0x05. Bytes beyond the size of a GameInput are dropped.
void RollbackOrInput(GameInput* input, const uint8_t* bytes, int32_t count) {
  if (bytes == nullptr || count <= 0) return;
  if (count > ROLLBACK_GAMEINPUT_BYTES) count = ROLLBACK_GAMEINPUT_BYTES;
  for (int32_t i = 0; i < count; ++i) input->bits[i] |= bytes[i];
}

}  // namespace

// ---- single player ------------------------------------------------------------------------------

SinglePlayerBackend::SinglePlayerBackend(SessionListener* l, bool manualStart, bool prefsEnabled) : listener(l) {
  gate.manualStart = manualStart;
  gate.prefsEnabled = prefsEnabled;
}

int32_t SinglePlayerBackend::Poll() {
  gate.Poll(listener);
  return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::RegisterPlayer(const RollbackPlayerRecord& player, int32_t* handle) {
  // Player numbers start at 1 and handles at 0; the only player here is number 1 with handle 0.
  if (player.number != 1) return ROLLBACK_PLAYER_OUT_OF_RANGE;
  if (handle != nullptr) *handle = 0;
  return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::SubmitInput(int32_t, const uint8_t* bytes, int32_t count) {
  if (!gate.running) return ROLLBACK_NOT_RUNNING;
  RollbackOrInput(&input, bytes, count);
  return ROLLBACK_OK;
}

// Reading does not consume the input, so repeated reads in one frame agree until EndFrame clears
// it. The caller's buffer must hold count bytes.
int32_t SinglePlayerBackend::ReadInputs(uint8_t* values, int32_t count, int32_t* disconnectFlags) {
  if (count > ROLLBACK_GAMEINPUT_BYTES) count = ROLLBACK_GAMEINPUT_BYTES;
  if (values != nullptr && count > 0) std::memcpy(values, input.bits, static_cast<size_t>(count));
  if (disconnectFlags != nullptr) *disconnectFlags = 0;
  return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::EndFrame() {
  ++frame;
  // Submissions only add bits, so without this clearing a key once pressed would stay down for
  // good.
  std::memset(input.bits, 0, sizeof(input.bits));
  return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::SendChat(const char* text, int32_t to) {
  RollbackRaiseChat(listener, text, to);
  return ROLLBACK_OK;
}

int32_t SinglePlayerBackend::SetPlayerPrefs(const uint8_t* bytes, int32_t count) {
  return gate.SetPrefs(listener, bytes, count, 0);
}

// ---- snapshots ------------------------------------------------------------------------------------

Sync::~Sync() {
  // The snapshot buffers go back to the listener, so it must still exist when a Sync holding
  // snapshots is destroyed.
  for (FrameSnapshot& slot : ring) FreeSlot(slot);
}

void Sync::Configure(SessionListener* l) {
  listener = l;
  frameCount = 0;
}

// The listener supplied these buffers in SaveGameState, so they go back through its FreeBuffer.
// Clearing the pointers keeps a second call from returning them twice.
void Sync::FreeSlot(FrameSnapshot& slot) {
  if (listener != nullptr) {
    if (slot.state != nullptr) listener->FreeBuffer(slot.state);
    if (slot.ids != nullptr) listener->FreeBuffer(slot.ids);
  }
  slot.state = nullptr;
  slot.ids = nullptr;
  slot.state_size = 0;
  slot.idBytes = 0;
}

void Sync::SaveCurrentFrame() {
  FrameSnapshot& slot = ring[Slot(frameCount)];
  // Must come before SaveGameState, which writes over the pointers; the old buffers would
  // otherwise leak.
  FreeSlot(slot);
  slot.frame = frameCount;
  listener->SaveGameState(&slot.state, &slot.state_size, &slot.ids, &slot.idBytes);
  // Covers the state bytes only, not the ids. A null state is summed as zero bytes.
  slot.checksum = Rollback_Checksum(slot.state, slot.state != nullptr ? slot.state_size : 0);
  RollbackLog_Printf("=== Saved frame info %d (size: %d  checksum: %08x).\n", slot.frame, slot.state_size,
                     slot.checksum);
  lastSaved = frameCount;
}

void Sync::AdvanceFrame() {
  // Counts first and saves second, so a snapshot carries the number of the frame about to be
  // simulated from it.
  ++frameCount;
  SaveCurrentFrame();
}

void Sync::LoadFrame(int32_t f) {
  FrameSnapshot* state = &ring[Slot(f)];
  const int32_t frame = f;
  // The ring reuses its slots, so the wanted frame may have been replaced by another one. Loading
  // the wrong state would go unnoticed; this ends the process instead.
  ROLLBACK_ASSERT(state->frame == frame);
  RollbackLog_Printf("=== Loading frame info %d (size: %d  checksum: %08x).\n", f, state->state_size, state->checksum);
  ROLLBACK_ASSERT(state->state && state->state_size);
  listener->LoadGameState(state->state, state->state_size, state->ids, state->idBytes);
  // Rewinds the counter too, so the next AdvanceFrame saves frame f + 1 again in the slot it had
  // before.
  frameCount = f;
  lastSaved = f;
}

// ---- sync test ----------------------------------------------------------------------------------

SyncTestBackend::SyncTestBackend(SessionListener* l, const char*, int32_t playerCount, int32_t size, bool manualStart,
                                 bool prefsEnabled)
    : listener(l),
      players(playerCount < 0 ? 0 : playerCount),
      inputSize(size < 0 ? 0 : (size > ROLLBACK_GAMEINPUT_BYTES ? ROLLBACK_GAMEINPUT_BYTES : size)),
      current(static_cast<size_t>(players)),
      last(static_cast<size_t>(players)) {
  gate.manualStart = manualStart;
  gate.prefsEnabled = prefsEnabled;
  sync.Configure(l);
}

SyncTestBackend::~SyncTestBackend() = default;

int32_t SyncTestBackend::Poll() {
  gate.Poll(listener);
  return ROLLBACK_OK;
}

int32_t SyncTestBackend::RegisterPlayer(const RollbackPlayerRecord& player, int32_t* handle) {
  if (player.number < 1 || player.number > players) return ROLLBACK_PLAYER_OUT_OF_RANGE;
  // Numbers start at 1 and handles at 0, so player 2 gets handle 1, which indexes current
  // directly.
  if (handle != nullptr) *handle = player.number - 1;
  return ROLLBACK_OK;
}

int32_t SyncTestBackend::SubmitInput(int32_t handle, const uint8_t* bytes, int32_t count) {
  if (!gate.running) return ROLLBACK_NOT_RUNNING;
  // A handle that names no player has nowhere to go.
  if (handle < 0 || handle >= players) return ROLLBACK_PLAYER_OUT_OF_RANGE;
  RollbackOrInput(&current[static_cast<size_t>(handle)], bytes, count);
  return ROLLBACK_OK;
}

int32_t SyncTestBackend::ReadInputs(uint8_t* values, int32_t, int32_t* disconnectFlags) {
  const std::vector<GameInput>* source = &savedInputs;
  if (!rollingBack) {
    // AdvanceFrame saves only from frame 1 on, so the starting state has to be saved here before
    // anything is simulated from it.
    if (sync.frameCount == 0) sync.SaveCurrentFrame();
    // Player 0 keeps the real input. A replay skips this whole branch and reads the saved bytes,
    // so random input does not upset the comparison.
    if (randomInput && players > 1) {
      for (int32_t p = 1; p < players; ++p)
        for (int32_t b = 0; b < inputSize; ++b) current[static_cast<size_t>(p)].bits[b] = static_cast<uint8_t>(rand());
    }
    source = &current;
  }
  // Remembers exactly what was handed out, which EndFrame then keeps for the replay. The resize
  // fills up missing players with fresh entries.
  last = *source;
  last.resize(static_cast<size_t>(players));
  // Fields lie back to back: with 3 bytes each, player 1 fills bytes 3 to 5. The caller's buffer
  // must hold players * inputSize bytes.
  if (values != nullptr)
    for (int32_t p = 0; p < players; ++p)
      std::memcpy(values + static_cast<size_t>(p) * static_cast<size_t>(inputSize), last[static_cast<size_t>(p)].bits,
                  static_cast<size_t>(inputSize));
  if (disconnectFlags != nullptr) *disconnectFlags = 0;
  return ROLLBACK_OK;
}

int32_t SyncTestBackend::EndFrame() {
  const int32_t before = sync.frameCount;
  sync.AdvanceFrame();
  for (GameInput& input : current) std::memset(input.bits, 0, sizeof(input.bits));
  if (rollingBack) return ROLLBACK_OK;

  const int32_t now = sync.frameCount;
  savedFrame = now;
  savedInputs = last;
  // The state is copied because the replay saves the same frame number into the same ring slot,
  // and freeing that slot hands this buffer back to the listener.
  FrameSnapshot& kept = sync.LastSaved();
  if (kept.state != nullptr && kept.state_size > 0)
    savedState.assign(kept.state, kept.state + kept.state_size);
  else
    savedState.clear();
  savedChecksum = kept.checksum;

  // The first two frames from the mark are accepted without a replay. With the mark at 10, the
  // steps to 11 and 12 only move lastVerified; the step to 13 loads 12 and checks.
  if (before == syncMark || before == syncMark + 1) {
    lastVerified = now;
    return ROLLBACK_OK;
  }
  if (now <= lastVerified) return ROLLBACK_OK;

  sync.LoadFrame(lastVerified);
  // Must be set before the listener advances: it makes ReadInputs return the saved inputs and
  // stops the nested EndFrame from starting another replay.
  rollingBack = true;
  // The listener is expected to read inputs, simulate and call EndFrame once, which brings
  // frameCount back to savedFrame and saves the second snapshot.
  listener->AdvanceFrame();

  if (savedFrame != sync.frameCount) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Frame number %d does not match saved frame number %d\n",
                           sync.frameCount, savedFrame);
    std::fflush(stdout);
    RollbackDebugBreak();
  }
  FrameSnapshot& again = sync.LastSaved();
  const uint32_t c = again.checksum;
  // The first run is compared from the saved copy, the replay from its ring slot. Both states go
  // to the listener for logging and comparison before the mismatch is printed.
  if (c != savedChecksum) {
    listener->LogGameState("state-original.log", savedState.data(), static_cast<int32_t>(savedState.size()));
    listener->LogGameState("state-rollback.log", again.state, again.state_size);
    listener->CompareStates(savedState.data(), static_cast<int32_t>(savedState.size()), again.state, again.state_size);
    Platform_ConsolePrintf(PlatformConsole::Output, "Checksum for frame %d does not match saved (%d != %d)\n", now,
                           static_cast<int32_t>(c), static_cast<int32_t>(savedChecksum));
    std::fflush(stdout);
    RollbackDebugBreak();
  }
  // Moves on even after a mismatch, so the next check starts from the replayed state and one
  // difference is not reported again for this frame.
  lastVerified = now;
  rollingBack = false;
  return ROLLBACK_OK;
}

int32_t SyncTestBackend::SetRandomInput(bool on) {
  randomInput = on;
  return ROLLBACK_OK;
}

int32_t SyncTestBackend::SyncOnFrame(int32_t) {
  // Marks the frame the test is at now, whatever number the caller passes.
  syncMark = sync.frameCount;
  return ROLLBACK_OK;
}

int32_t SyncTestBackend::SendChat(const char* text, int32_t to) {
  RollbackRaiseChat(listener, text, to);
  return ROLLBACK_OK;
}

int32_t SyncTestBackend::SetPlayerPrefsFor(const uint8_t* bytes, int32_t count, int32_t player) {
  return gate.SetPrefs(listener, bytes, count, player);
}

int32_t SyncTestBackend::SetPlayerPrefs(const uint8_t* bytes, int32_t count) {
  return gate.SetPrefs(listener, bytes, count, 0);
}

int32_t SyncTestBackend::GetConfirmedFrame() {
  // Outside a replay the latest frame is not yet counted as confirmed: a frameCount of 5 gives 4,
  // but 5 during a replay. Frame 0 stays 0.
  const int32_t frame = sync.frameCount - (rollingBack ? 0 : 1);
  return frame < 0 ? 0 : frame;
}

// ---- the session record ---------------------------------------------------------------------------

void RollbackSession_Init(RollbackSession* session) { *session = RollbackSession{}; }

// Deleting a null backend does nothing, so closing twice is harmless. Later calls find the null
// pointer and report that there is no session.
void RollbackSession_Close(RollbackSession* session) {
  delete session->backend;
  session->backend = nullptr;
}

int32_t RollbackSession_StartSinglePlayer(RollbackSession* session, SessionListener* listener, bool manualStart,
                                          bool prefsEnabled) {
  Backend* replaced = session->backend;
  // The new backend is in place before the old one is deleted, so the session does not point at a
  // destroyed object while the old one hands back its snapshots.
  session->backend = new SinglePlayerBackend(listener, manualStart, prefsEnabled);
  delete replaced;
  return ROLLBACK_OK;
}

int32_t RollbackSession_StartSyncTest(RollbackSession* session, SessionListener* listener, const char* gameName,
                                      int32_t players, int32_t inputSize, bool manualStart, bool prefsEnabled) {
  Backend* replaced = session->backend;
  session->backend = new SyncTestBackend(listener, gameName, players, inputSize, manualStart, prefsEnabled);
  delete replaced;
  return ROLLBACK_OK;
}

int32_t RollbackSession_Poll(RollbackSession* session) {
  if (session->backend == nullptr) return ROLLBACK_NO_SESSION;
  // The result is kept in a local because the listener may close the session during the poll.
  const int32_t result = session->backend->Poll();
  // The poll may have raised events that reset the session.
  if (session->backend != nullptr) session->backend->GetStats(&session->stats);
  return result;
}

int32_t RollbackSession_RegisterPlayer(RollbackSession* session, const RollbackPlayerRecord& player, int32_t* handle) {
  // Like the forwarders below, answers ROLLBACK_NO_SESSION without a backend, so callers need no
  // null test of their own.
  return session->backend ? session->backend->RegisterPlayer(player, handle) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession_SubmitInput(RollbackSession* session, int32_t handle, const uint8_t* bytes, int32_t count) {
  return session->backend ? session->backend->SubmitInput(handle, bytes, count) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession_ReadInputs(RollbackSession* session, uint8_t* values, int32_t count, int32_t* flags) {
  return session->backend ? session->backend->ReadInputs(values, count, flags) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession_EndFrame(RollbackSession* session) {
  return session->backend ? session->backend->EndFrame() : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession_GetConfirmedFrame(RollbackSession* session) {
  // Returns -1 without a backend because the result is a frame number, and the sync test never
  // reports one below 0.
  return session->backend ? session->backend->GetConfirmedFrame() : -1;
}

int32_t RollbackSession_SetInputFrameDelay(RollbackSession* session, int32_t frames) {
  return session->backend ? session->backend->SetInputFrameDelay(frames) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession_SetExtraNetworkLatency(RollbackSession* session, int32_t ms) {
  return session->backend ? session->backend->SetExtraNetworkLatency(ms) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession_SetPlayerPrefs(RollbackSession* session, const uint8_t* bytes, int32_t count) {
  return session->backend ? session->backend->SetPlayerPrefs(bytes, count) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession_SetPlayerPrefsFor(RollbackSession* session, const uint8_t* bytes, int32_t count,
                                          int32_t player) {
  return session->backend ? session->backend->SetPlayerPrefsFor(bytes, count, player) : ROLLBACK_NO_SESSION;
}

int32_t RollbackSession_StartGame(RollbackSession* session) {
  return session->backend ? session->backend->StartGame() : ROLLBACK_NO_SESSION;
}

// The frame is passed on as given, but the sync test marks its own current frame.
int32_t RollbackSession_SyncOnFrame(RollbackSession* session, int32_t frame) {
  return session->backend ? session->backend->SyncOnFrame(frame) : ROLLBACK_NO_SESSION;
}

// In the sync test this changes only players after the first, so a test with one player runs as
// before.
int32_t RollbackSession_SetRandomInput(RollbackSession* session, bool on) {
  return session->backend ? session->backend->SetRandomInput(on) : ROLLBACK_NO_SESSION;
}

#undef ROLLBACK_ASSERT
