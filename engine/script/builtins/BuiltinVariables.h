// The built-in variables: their registration (which fixes every built-in
// variable id), the process-wide state of the legacy variables, the current
// call's arguments and the services the global getters and setters read.
// Invariants: the instance set is registered first and the global set
// begins exactly at the instance-set count, so ids are the same on every
// run; a getter returns false only after raising a script error.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

// ---- registration -------------------------------------------------------------

// Start-up, before the game data is read: clears the table, registers the
// instance set then the global set, and installs the working-directory
// step of the game loader.
void BuiltinVariable_Init();
void BuiltinVariable_RegisterInstanceSet();
void BuiltinVariable_RegisterGlobalSet();
// The game loader, each time it knows the game file's path; only the first
// call with a path sets the working directory.
void BuiltinVariable_InitWorkingDirectory(const char* path);
// The working directory (null until set).
const char* BuiltinVariable_WorkingDirectory();
// Shutdown and tests: forgets the working directory.
void BuiltinVariable_ResetWorkingDirectory();

// out (uninitialised) := a directory as a string ending with a separator ("\" appended when
// the text ends with neither "/" nor "\"; an empty text gives "\").
RValue* RValue_SetDirectoryString(RValue* out, const char* text);

// ---- state of the legacy variables ----------------------------------------------

struct BuiltinVariableState {
  int32_t score;
  int32_t lives;
  double health;
  uint8_t showScore;
  uint8_t showLives;
  uint8_t showHealth;
  uint8_t showScoreAssigned;
  CountedString* captionScore;  // null: no text
  CountedString* captionLives;
  CountedString* captionHealth;
  int32_t cursorSprite;
  int32_t transitionKind;
  uint8_t errorOccurred;
  CountedString* errorLast;
  int32_t fontTexturePageSize;
};
extern BuiltinVariableState BuiltinVars;

// Start-up values (score 0, lives -1, health 100, show_score 1, caption_health
// "Health: ", cursor_sprite -1); the captions and error text are released.
void BuiltinVariable_ResetGameState();
// A reported script error: error_occurred 1, error_last the text.
void BuiltinVariable_RecordError(const char* text);

// ---- the current call's arguments -------------------------------------------------

// Set by the interpreter and Script_Run around each call they make.
extern RValue* Argument_Values;
extern int32_t Argument_Count;
// Saved and cleared by event execution; nothing sets it.
extern uint8_t Argument_Relative;

// ---- the depth-change queue ----------------------------------------------------------

// Instances whose depth changed since the queue was last drained (each once).
void DepthChangeQueue_Add(CInstance* instance);
void DepthChangeQueue_Remove(CInstance* instance);
int32_t DepthChangeQueue_Count();
CInstance* DepthChangeQueue_Item(int32_t i);
// Calls update for every queued instance in order, then empties the queue.
void DepthChangeQueue_Drain(void (*update)(CInstance* instance));

// ---- services of other subsystems ------------------------------------------------------

struct BuiltinDate {
  int32_t year, month, day, weekday, hour, minute, second;
};

// Filled by the subsystems that own them; an empty entry answers "none"
// (0, null or -1 as each says) and a missing setter changes nothing.
struct BuiltinVariableHooks {
  // Events.
  void (*performEventAllInstances)(int32_t type, int32_t number);
  int32_t (*eventType)();
  int32_t (*eventNumber)();
  int32_t (*eventObject)();
  int32_t (*eventAction)();
  int32_t (*asyncLoad)();  // -1 outside an asynchronous event
  int32_t (*eventData)();  // -1 outside a broadcast event
  // Input, by mouse device.
  int32_t (*mouseRoomX)(int32_t device);
  int32_t (*mouseRoomY)(int32_t device);
  int32_t (*mouseButton)(int32_t device);
  void (*setMouseButton)(int32_t button, int32_t device);
  int32_t (*mouseLastButton)(int32_t device);
  void (*setMouseLastButton)(int32_t button, int32_t device);
  int32_t (*currentKey)();
  void (*setCurrentKey)(int32_t key);
  int32_t (*lastKey)();
  void (*setLastKey)(int32_t key);
  int32_t (*lastChar)();
  void (*setLastChar)(int32_t byteAsSigned);
  const char* (*keyboardString)();
  void (*setKeyboardString)(const char* textOrNull);
  // Clock: microseconds since start-up (the platform clock when empty),
  // frame rates and the last frame's duration, and the calendar.
  int64_t (*microseconds)();
  double (*fps)();
  double (*fpsReal)();
  double (*deltaTime)();
  bool (*currentDate)(BuiltinDate* out);  // local time when empty
  // Folders and identity.
  const char* (*saveAreaDirectory)();
  const char* (*tempDirectory)();
  const char* (*cacheDirectory)();
  const char* (*programPath)();
  const char* (*displayName)();
  const char* (*projectName)();
  // Engine objects.
  int32_t (*applicationSurface)();
  void (*audioBusMain)(RValue* out);
  int32_t (*displayAA)();
  // Registrations of other groups, in their places in the order. An empty
  // physics entry registers placeholders so the ids after it stay fixed.
  void (*registerPhysicsSet)();
  void (*registerOsSet)();
  void (*registerRollbackSet)();
  void (*registerWallpaperConfig)();
};
extern BuiltinVariableHooks BuiltinVariable_Hooks;
