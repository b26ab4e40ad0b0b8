// The debugger link: the protocol served over a debugger server, pausing,
// stepping and breakpoints through the interpreter, watches, and the engine
// hooks that serve the link. Invariants: without a debug server (the only
// state start-up leaves) every entry point returns at once or answers "no
// debugger"; nothing a request carries is written or dereferenced before it
// has been checked (addresses among the live objects or live instruction
// starts, counts and lengths against the bytes left, blob patches inside the
// blob's own code, which must pass the verifier before it runs).
#pragma once

#include <cstdint>

class CInstance;
class IBuffer;
class zqrSocket;

constexpr uint32_t kDebugMagic = 0xBE11C0DEu;
constexpr int32_t kDebugFpsHistory = 128;
constexpr int32_t kDebugBufferPage = 1024;

// Start-up step: does nothing (no server, no ping, no waiting).
void Debug_Init();
// The service pass.
void Debug_Tick();
void ProcessDebugPacket(zqrSocket* client, IBuffer* reply, const uint8_t* packet, int32_t length);
void Debug_SetConnected(bool connected);
bool Debug_IsDebuggerConnected();
bool Debug_ServerExists();
bool Debug_IsPaused();
void Debug_SetPaused(bool paused);
void DebuggerDestroyIPSocket();
void Debug_StartDebuggerThread();
void Debug_StopDebuggerThread();
bool Debug_DebuggerThreadRunning();
// 1 when the debugger asked for a step, 0 otherwise.
int32_t Debug_WaitWhilePaused();
void Debug_RearmAfterRestart();
void Debug_ClearAllBreakpoints();
void Debug_GetMemoryTotals(int64_t* inUse, int64_t* pooled, int64_t* peak);
int32_t Debug_SelectedInstance();
// The instance watches run on when no code is running; null until the first
// evaluation made it (or after the collector let it go).
CInstance* Debug_EvalInstance();
// The frame-rate history (tests).
int32_t Debug_FpsHistoryCount();

// Watches and conditions: a code blob read from a request. False (result
// "Unable to evaluate") when the blob cannot be read, names what cannot be
// resolved, patches outside its code or fails verification.
struct DebugReader;
void Debug_EvaluateWatch(DebugReader* reader, bool condition, struct RValue* result);
// A breakpoint condition: true when the game is to break (an evaluation
// error, an unresolvable name or a result above 0.5).
bool Debug_EvaluateCondition(const uint8_t* data, uint32_t size);

// Fills the hooks of the lower areas that the link serves.
void DebugLink_InstallHooks();

// Test builds only: a debug server listening on 127.0.0.1 (port 0: any);
// returns the port, or -1. The stop destroys it and forgets the connection.
int32_t DebugLink_StartServerForTests(int32_t port);
void DebugLink_StopServerForTests();
// Where replies go when no client socket is given (fuzzing, tests).
extern void (*DebugLink_ReplySink)(const uint8_t* data, int32_t length);
