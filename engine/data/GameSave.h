// Saved games: the whole running game in one buffer (header, globals,
// cameras, rooms with their instances, virtual keys), written by game_save /
// game_save_buffer and applied by game_load / game_load_buffer at the start
// of the next step. The sections other than the header belong to later
// areas and come through GameSave_Hooks.
// Invariants: a saved game is read whole into new, staged state before
// anything current is replaced, so a damaged one leaves the running game as
// it was; every count is checked against the bytes left before anything is
// allocated for it; at most one load is queued at a time.
#pragma once

#include <cstdint>
#include <string>

class IBuffer;

constexpr int32_t kGameSaveMark = 853;

// The built-in game state the header carries.
struct GameSaveHeader {
  int32_t gameId = 0;
  int32_t room = -1;
  int32_t pendingRoom = -1;
  int32_t transitionKind = 0;
  int32_t score = 0;
  int32_t showScore = 0;
  int32_t showScoreAssigned = 0;
  std::string scoreCaption;
  int32_t lives = 0;
  int32_t showLives = 0;
  std::string livesCaption;
  double health = 0.0;
  int32_t showHealth = 0;
  std::string healthCaption;
  int32_t cursorSprite = -1;
  int32_t cursorImage = 0;
  int32_t drawEnabled = 1;
};

// One section of the saved game. read stages what the bytes hold without
// touching the running game (null when they are bad); apply replaces the
// running state with a staged one and discard drops one; both take it over.
struct GameSaveSection {
  void (*write)(IBuffer* buffer);
  void* (*read)(IBuffer* buffer);
  void (*apply)(void* staged);
  void (*discard)(void* staged);
};

// Without a section's hooks, it is written and read as the empty section
// (zero counts; the rooms' two id counters; the virtual keys' mark).
struct GameSaveHooks {
  void (*getHeader)(GameSaveHeader* out);
  void (*setHeader)(const GameSaveHeader& header);
  GameSaveSection globals;
  GameSaveSection cameras;
  GameSaveSection rooms;
  GameSaveSection virtualKeys;
  // The debugger log ("Save game", "Load game").
  void (*logCapture)(const char* text);
};
extern GameSaveHooks GameSave_Hooks;

void GameSave_WriteHeader(IBuffer* buffer);
// False on a wrong mark or too few bytes; fills out.
bool GameSave_ReadHeader(IBuffer* buffer, GameSaveHeader* out);

// False when the file was not written (the reason is on the error console).
bool Game_SaveToFile(const char* name);
bool Game_SaveToBuffer(int32_t buffer);
void Game_LoadFromFile(const char* name);
bool Game_LoadFromBuffer(int32_t buffer);
// At the start of a step: applies a queued game; true when it was applied
// completely.
bool GameSave_Apply();
bool GameSave_LoadQueued();
// A globals reader that finds counts other than the running game's calls
// this and returns null: the load then raises "Save game format has changed"
// once everything staged has been dropped.
void GameSave_NoteFormatChanged();
// Tests and shutdown: drops a queued load.
void GameSave_Reset();

// The four built-ins (the game group's list names them).
struct RValue;
class CInstance;
void F_GameSave(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameSaveBuffer(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameLoad(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GameLoadBuffer(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
