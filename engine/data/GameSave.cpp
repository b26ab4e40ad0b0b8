// Saved games. The header is this file's; the other sections go through
// GameSave_Hooks, with the empty section standing in for any that no area
// has filled. A load stages every section before it applies any of them.
#include "engine/data/GameSave.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/FileRoots.h"
#include "engine/data/GameSaveIO.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"

// A running game is written to a buffer as a header and four sections and read back in the same
// order. Saving happens at once, to a file or a given buffer, while loading only queues a buffer
// that GameSave_Apply later reads. Each section has a writer, a reader that returns a staged
// object, and an apply and a discard function, one of which takes over that object. WriteGame puts
// no lengths between the sections, so a reader must consume exactly what its writer produced or
// the next one starts in the wrong place.
GameSaveHooks GameSave_Hooks = {};

namespace {

// At most one load waits at a time. The buffer is kept by index and looked up again when the load
// is applied, so it has to stay alive until then.
struct GameLoadQueue {
  bool queued = false;
  int32_t buffer = -1;
  bool ownBuffer = false;  // made by game_load: destroyed after the load
};
GameLoadQueue g_gameLoad;
// Raised by a section reader during a load and turned into a script error at the end of
// GameSave_Apply, once the staged data is gone.
bool g_formatChanged = false;

void Log(const char* text) {
  if (GameSave_Hooks.logCapture != nullptr && (GameData_Header.debuggerFlags & 1) == 0) GameSave_Hooks.logCapture(text);
}

// ---- the empty sections ----------------------------------------------------------------------

struct EmptyRoomsStage {
  int32_t lastInstanceId;
  int32_t secondId;
};

void WriteEmptyGlobals(IBuffer* buffer) {
  for (int i = 0; i < 3; ++i) GameSaveIO_PutS32(buffer, 0);
}
void* ReadEmptyGlobals(IBuffer* buffer) {
  int32_t counts[3];
  for (int32_t& c : counts) {
    if (!GameSaveIO_GetS32(buffer, &c)) return nullptr;
  }
  // The running game has no globals: any other count is another game.
  if (counts[0] != 0 || counts[2] != 0) {
    GameSave_NoteFormatChanged();
    return nullptr;
  }
  // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
  // overflowing: with 40 bytes left, 10 entries pass and 11 fail. The entries are then stepped
  // over unread.
  if (counts[1] < 0 || counts[1] > GameSaveIO_BytesLeft(buffer) / 4) return nullptr;
  buffer->position += counts[1] * 4;
  // The value is not used; a non-null pointer is what tells GameSave_Apply that the section was
  // read. ApplyNothing deletes it.
  return new int(0);
}
void WriteEmptyCameras(IBuffer* buffer) { GameSaveIO_PutS32(buffer, 0); }
void* ReadEmptyCameras(IBuffer* buffer) {
  int32_t count = 0;
  // Nothing here knows how long a camera record is, so a count above 0 cannot be skipped and fails
  // the load.
  if (!GameSaveIO_GetS32(buffer, &count) || count != 0) return nullptr;
  return new int(0);
}
void WriteEmptyRooms(IBuffer* buffer) {
  GameSaveIO_PutS32(buffer, 0);
  // The id counters are saved even with no rooms. They are unsigned and pass through a signed
  // field with their bits unchanged: 3000000000 is stored as -1294967296 and cast back by
  // ApplyEmptyRooms.
  GameSaveIO_PutS32(buffer, static_cast<int32_t>(GameData_Header.lastInstanceId));
  GameSaveIO_PutS32(buffer, static_cast<int32_t>(GameData_Header.lastTileId));
}
void* ReadEmptyRooms(IBuffer* buffer) {
  int32_t count = 0;
  EmptyRoomsStage stage{};
  if (!GameSaveIO_GetS32(buffer, &count) || count != 0) return nullptr;
  if (!GameSaveIO_GetS32(buffer, &stage.lastInstanceId) || !GameSaveIO_GetS32(buffer, &stage.secondId)) return nullptr;
  // Allocated only after all fields were read, so the failing returns have nothing to free. The
  // live counters stay as they are until ApplyEmptyRooms runs.
  return new EmptyRoomsStage(stage);
}
void ApplyEmptyRooms(void* staged) {
  auto* stage = static_cast<EmptyRoomsStage*>(staged);
  GameData_Header.lastInstanceId = static_cast<uint32_t>(stage->lastInstanceId);
  GameData_Header.lastTileId = static_cast<uint32_t>(stage->secondId);
  delete stage;
}
void DiscardEmptyRooms(void* staged) { delete static_cast<EmptyRoomsStage*>(staged); }
void WriteEmptyKeys(IBuffer* buffer) {
  GameSaveIO_PutS32(buffer, kGameSaveMark);
  GameSaveIO_PutS32(buffer, 0);
}
void* ReadEmptyKeys(IBuffer* buffer) {
  int32_t mark = 0;
  int32_t count = 0;
  // The mark catches a stream that has slipped: if an earlier section read too much or too little,
  // the value found here is very unlikely to match.
  if (!GameSaveIO_GetS32(buffer, &mark) || mark != kGameSaveMark || !GameSaveIO_GetS32(buffer, &count)) return nullptr;
  // Two s16 and ten s32 per key.
  if (count < 0 || count > GameSaveIO_BytesLeft(buffer) / 44) return nullptr;
  buffer->position += count * 44;
  return new int(0);
}
// Serves as both apply and discard for the sections whose staged object is a bare int, since in
// either role that object has to be freed.
void ApplyNothing(void* staged) { delete static_cast<int*>(staged); }

const GameSaveSection kEmptyGlobals = {&WriteEmptyGlobals, &ReadEmptyGlobals, &ApplyNothing, &ApplyNothing};
const GameSaveSection kEmptyCameras = {&WriteEmptyCameras, &ReadEmptyCameras, &ApplyNothing, &ApplyNothing};
const GameSaveSection kEmptyRooms = {&WriteEmptyRooms, &ReadEmptyRooms, &ApplyEmptyRooms, &DiscardEmptyRooms};
const GameSaveSection kEmptyKeys = {&WriteEmptyKeys, &ReadEmptyKeys, &ApplyNothing, &ApplyNothing};

// A hooked section is taken only when all four functions are set. With one missing the whole set
// is passed over, so one set's writer is not paired with the other's reader.
const GameSaveSection& Section(const GameSaveSection& hooked, const GameSaveSection& empty) {
  return hooked.write != nullptr && hooked.read != nullptr && hooked.apply != nullptr && hooked.discard != nullptr
             ? hooked
             : empty;
}

void WriteGame(IBuffer* buffer) {
  GameSave_WriteHeader(buffer);
  // This order is the save format. sections[] in GameSave_Apply lists the same four in the same
  // order, and a change to one needs the same change to the other.
  Section(GameSave_Hooks.globals, kEmptyGlobals).write(buffer);
  Section(GameSave_Hooks.cameras, kEmptyCameras).write(buffer);
  Section(GameSave_Hooks.rooms, kEmptyRooms).write(buffer);
  Section(GameSave_Hooks.virtualKeys, kEmptyKeys).write(buffer);
}

void Warn(const char* format, const char* text) { Platform_ConsolePrintf(PlatformConsole::Debug, format, text); }

// Queues a buffer; false (warned) when a load is already queued.
bool Queue(int32_t buffer, bool own) {
  if (g_gameLoad.queued) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "WARNING: Load game being ignored due to load game already queued\n");
    return false;
  }
  // A bad index is refused now, while the caller can still be told; GameSave_Apply looks the
  // buffer up once more.
  if (Buffer_Get(buffer) == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "WARNING: No buffer available for %d\n", buffer);
    return false;
  }
  g_gameLoad = {true, buffer, own};
  Log("Load game");
  return true;
}

}  // namespace

void GameSave_WriteHeader(IBuffer* buffer) {
  GameSaveHeader h;
  if (GameSave_Hooks.getHeader != nullptr) GameSave_Hooks.getHeader(&h);
  // Set after the hook has run, so the running game's id replaces whatever the hook put there.
  // Without a hook the other fields keep the defaults of GameSaveHeader.
  h.gameId = static_cast<int32_t>(GameData_Header.gameId[0]);
  GameSaveIO_PutS32(buffer, kGameSaveMark);
  for (const int32_t v : {h.gameId, h.room, h.pendingRoom, h.transitionKind, h.score, h.showScore, h.showScoreAssigned})
    GameSaveIO_PutS32(buffer, v);
  // From this string on, later fields have no fixed offset, since their place depends on the
  // caption's length; they can only be read in sequence.
  buffer->WriteString(h.scoreCaption.c_str());
  GameSaveIO_PutS32(buffer, h.lives);
  GameSaveIO_PutS32(buffer, h.showLives);
  buffer->WriteString(h.livesCaption.c_str());
  GameSaveIO_PutF64(buffer, h.health);
  GameSaveIO_PutS32(buffer, h.showHealth);
  buffer->WriteString(h.healthCaption.c_str());
  GameSaveIO_PutS32(buffer, h.cursorSprite);
  GameSaveIO_PutS32(buffer, h.cursorImage);
  GameSaveIO_PutS32(buffer, h.drawEnabled);
}

bool GameSave_ReadHeader(IBuffer* buffer, GameSaveHeader* h) {
  int32_t mark = 0;
  if (!GameSaveIO_GetS32(buffer, &mark) || mark != kGameSaveMark) return false;
  // The fields are read in the order GameSave_WriteHeader wrote them, stopping at the first that
  // fails. After a false return h may be partly filled and must not be used.
  return GameSaveIO_GetS32(buffer, &h->gameId) && GameSaveIO_GetS32(buffer, &h->room) &&
         GameSaveIO_GetS32(buffer, &h->pendingRoom) && GameSaveIO_GetS32(buffer, &h->transitionKind) &&
         GameSaveIO_GetS32(buffer, &h->score) && GameSaveIO_GetS32(buffer, &h->showScore) &&
         GameSaveIO_GetS32(buffer, &h->showScoreAssigned) && GameSaveIO_GetString(buffer, &h->scoreCaption) &&
         GameSaveIO_GetS32(buffer, &h->lives) && GameSaveIO_GetS32(buffer, &h->showLives) &&
         GameSaveIO_GetString(buffer, &h->livesCaption) && GameSaveIO_GetF64(buffer, &h->health) &&
         GameSaveIO_GetS32(buffer, &h->showHealth) && GameSaveIO_GetString(buffer, &h->healthCaption) &&
         GameSaveIO_GetS32(buffer, &h->cursorSprite) && GameSaveIO_GetS32(buffer, &h->cursorImage) &&
         GameSaveIO_GetS32(buffer, &h->drawEnabled);
}

bool Game_SaveToFile(const char* name) {
  if (name == nullptr) {
    Platform_ConsoleWrite(PlatformConsole::Error, "Error! could not save the game: no file name\n");
    return false;
  }
  // A grow buffer, so 131072 bytes is a starting size and not a limit on the saved game.
  const int32_t index = Buffer_Create(131072, BUFFER_GROW, 1);
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Error, "Error! could not save '%s': no buffer for the game\n", name);
    return false;
  }
  WriteGame(buffer);
  Log("Save game");
  // The file writer tells its own failures on the error console.
  const bool saved = LoadSave_WriteSaveFile(name, buffer->data, static_cast<std::size_t>(buffer->position));
  Buffer_Destroy(index);
  return saved;
}

bool Game_SaveToBuffer(int32_t index) {
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) return false;
  WriteGame(buffer);
  Log("Save game");
  return true;
}

void Game_LoadFromFile(const char* name) {
  if (name == nullptr) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "WARNING: Game load failed, null filename passed\n");
    return;
  }
  std::string bytes;
  // A save-area file hides a bundle file of the same name, and if it exists but cannot be read,
  // the bundle is not tried in its place.
  const bool read =
      LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &bytes) : LoadSave_ReadBundleFile(name, &bytes);
  if (!read) {
    Warn("WARNING: Game load failed, %s not found\n", name);
    return;
  }
  const int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), BUFFER_GROW, 1);
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) return;
  buffer->WriteBytes(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
  // Writing the bytes left the position at their end, so it goes back to 0 for the reader.
  buffer->Seek(BUFFER_SEEK_START, 0);
  // Ownership passes to the queue only when Queue returns true. Otherwise nothing else would free
  // the buffer made above, so it is destroyed here.
  if (!Queue(index, true)) Buffer_Destroy(index);
}

// The buffer stays the caller's and is not destroyed after the load, but it has to exist until
// GameSave_Apply has run.
bool Game_LoadFromBuffer(int32_t index) { return Queue(index, false); }

bool GameSave_LoadQueued() { return g_gameLoad.queued; }

void GameSave_NoteFormatChanged() { g_formatChanged = true; }

void GameSave_Reset() {
  // Drops a waiting load. A buffer made by Game_LoadFromFile has no other owner and goes with it;
  // one passed in by a script is left alone.
  if (g_gameLoad.queued && g_gameLoad.ownBuffer) Buffer_Destroy(g_gameLoad.buffer);
  g_gameLoad = {};
}

bool GameSave_Apply() {
  if (!g_gameLoad.queued) return false;
  // The entry is copied and the queue emptied first, so a load queued while this one is applied is
  // accepted and not wiped, and a failed load is not tried again.
  const GameLoadQueue load = g_gameLoad;
  g_gameLoad = {};
  IBuffer* buffer = Buffer_Get(load.buffer);
  if (buffer == nullptr) return false;
  if (buffer->position != 0) buffer->Seek(BUFFER_SEEK_START, 0);

  // Everything is read before anything is replaced.
  const GameSaveSection* sections[4] = {
      &Section(GameSave_Hooks.globals, kEmptyGlobals), &Section(GameSave_Hooks.cameras, kEmptyCameras),
      &Section(GameSave_Hooks.rooms, kEmptyRooms), &Section(GameSave_Hooks.virtualKeys, kEmptyKeys)};
  // Null marks a section that has not been read, which the discard loop below relies on.
  void* staged[4] = {};
  g_formatChanged = false;
  GameSaveHeader header;
  bool ok = GameSave_ReadHeader(buffer, &header);
  // Stops at the first failure: if the cameras fail at i = 1, staged[0] is set and the rest stay
  // null, so only the globals are discarded.
  for (int i = 0; ok && i < 4; ++i) {
    staged[i] = sections[i]->read(buffer);
    ok = staged[i] != nullptr;
  }
  if (ok) {
    // No step from here on reports failure. The header goes in first, then the sections in file
    // order, each apply taking over its staged object.
    if (GameSave_Hooks.setHeader != nullptr) GameSave_Hooks.setHeader(header);
    for (int i = 0; i < 4; ++i) sections[i]->apply(staged[i]);
  } else {
    for (int i = 0; i < 4; ++i) {
      if (staged[i] != nullptr) sections[i]->discard(staged[i]);
    }
  }
  if (load.ownBuffer) Buffer_Destroy(load.buffer);
  // A globals section that does not fit the running game is a script error
  // (raised once nothing is left half done).
  if (g_formatChanged) {
    g_formatChanged = false;
    Error_Raise("Save game format has changed");
  }
  return ok;
}

// ---- built-ins -----------------------------------------------------------------------------

namespace {

int32_t GameBufferArg(const RValue* args, int32_t n) {
  return static_cast<int32_t>(ZqrGRef(args, n, BUFFER_REF_TYPE, nullptr, true, true));
}

}  // namespace

// No result when the game was saved; false (with the error line) when not.
void F_GameSave(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (!Game_SaveToFile(ZqrGS(args, 0))) RValue_SetBool(result, 0);
}

void F_GameSaveBuffer(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(result, Game_SaveToBuffer(GameBufferArg(args, 0)) ? 1 : 0);
}

// Nothing is returned to the script: a missing file shows only as a console warning, and the
// running game is unchanged until GameSave_Apply.
void F_GameLoad(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Game_LoadFromFile(ZqrGS(args, 0)); }

void F_GameLoadBuffer(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // True means that the load was queued, not that it worked; the buffer's contents are first read
  // in GameSave_Apply.
  RValue_SetBool(result, Game_LoadFromBuffer(GameBufferArg(args, 0)) ? 1 : 0);
}
