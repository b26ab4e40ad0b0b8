// The runner's outer frame: program entry, the start sequence that loads
// the game and starts it, the game start and end, and the shutdown after
// the main loop. Invariants: everything a run makes is freed by
// Runner_Shutdown and Runner_ResetGlobals, so the same process can run the
// whole sequence again (relaunch); a start that cannot load its game or
// start its graphics ends with a non-zero exit code.
#pragma once

#include <cstdint>

// The process's exit code (game_end may set it).
extern int32_t Runner_ExitCode;
// Set by Runner_PrepareRelaunch: the sequence runs again with a new line.
extern bool Runner_Relaunch;
// The application-surface id: 0xFEEEDEAD while there is none.
constexpr int32_t kNoApplicationSurface = int32_t(0xFEEEDEAD);
extern int32_t Runner_ApplicationSurface;
// The random seed taken at start-up (calendar seconds; 0 when headless).
extern int64_t Runner_RandomSeed;

// The program entry: argv as the process got it. Returns the exit code.
int32_t Runner_Main(int32_t argc, const char* const* argv);

bool Runner_EarlyInit();
void Runner_InitGameGlobals();
void Runner_Init();
void Game_Prepare();
void Run_Start();
bool Game_Start();
void Game_End();
void Runner_LeaveLoop();
void Runner_Shutdown();
void Runner_ResetGlobals();
void Runner_PrepareRelaunch();

// The timer period the runner asks for, in milliseconds (1 to 1,000), and
// whether it is in force; the sleep margin follows it while it is.
int32_t Runner_TimerPeriod();

// Sets the timer period in force (1 to 1,000 ms after clamping); 0 or less
// only ends the one in force. The sleep margin follows the period.
void Timer_SetResolution(int32_t milliseconds);
// The period in force, -1 when none.
int32_t Timer_GetResolution();

// game_end: runs the game-end scripts (once per loaded game) with the global
// object as self and other, then asks the frame loop to end the game.
void Game_RequestEnd();
// True while the game-end scripts run (a game_end there does not start another end).
bool Game_IsEnding();
// game_restart: asks the frame loop to restart the game.
void Game_RequestRestart();
