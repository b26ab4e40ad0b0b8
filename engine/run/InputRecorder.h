// Input recording and playback, inside the input update. Two independent
// ways: the raw file of the command line (one fixed 5,146-byte record of the
// frame state per step) and the recorder of the scripts (chosen parts of the
// frame state and the random generator, zlib-compressed).
// Invariants: the recorder is idle, recording or playing, never both; only
// whole records and whole steps are ever applied, so a cut or damaged file
// stops playback instead of reading past its end; a finished play buffer is
// freed.
#pragma once

#include <cstdint>
#include <string>

#include "engine/run/IO.h"

constexpr int32_t kRawInputRecordSize = 5146;
constexpr int32_t kInputRecordingVersion = 20817;
constexpr int32_t kInputRecorderMouseZero = 0x1;
constexpr int32_t kInputRecorderAllMice = 0x2;
constexpr int32_t kInputRecorderKeyboard = 0x4;
constexpr int32_t kInputRecorderDeviceBlock = 21 * 4;
constexpr int32_t kInputRecorderKeyboardBlock = 773 * 4;
// The largest decompressed recording accepted (about 12 hours of keyboard
// steps at 60 per second).
constexpr int64_t kInputRecordingMaxBytes = 128ll << 20;

// ---- the raw file --------------------------------------------------------------------------

// The frame state as one raw record, and back.
void RawInput_Encode(const IOFrameState& frame, uint8_t out[kRawInputRecordSize]);
void RawInput_Decode(const uint8_t in[kRawInputRecordSize], IOFrameState* frame);
// Opens the file that "-record" or "-playback" named (playback wins).
void RawInput_Open();
void RawInput_Close();
bool RawInput_PlaybackActive();
// False at the end of the file (a last record cut short counts as the end).
bool RawInput_ReadStep(IOFrameState* frame);
bool RawInput_RecordActive();
void RawInput_WriteStep(const IOFrameState* frame);

// ---- the recorder -------------------------------------------------------------------------

struct InputRecorderState {
  bool hasName = false;
  std::string name;
  int32_t recordBuffer = -1;
  int32_t playBuffer = -1;
  int32_t frameCount = 0;
  int32_t countPosition = 0;
  int32_t playSize = 0;
  int32_t flags = 0;
  int32_t stepsDone = 0;
  bool playing = false;
  bool recording = false;
};
extern InputRecorderState InputRecorder;

// Where the end of a playback is announced; null: the asynchronous system
// event (75) with "type" = "ReplayPlaybackStopped".
struct InputRecorderEventHooks {
  void (*playbackStopped)();
};
extern InputRecorderEventHooks InputRecorder_EventHooks;

void InputRecorder_StartRecording(int32_t flags);
// Writes the compressed recording to the path (already mapped into the save area).
void InputRecorder_Save(const char* path);
// Reads a recording from a path (already mapped); false when it could not be
// used. The random generator takes the recorded state only from a recording
// that was accepted whole.
bool InputRecorder_Load(const char* path);
// The same over bytes in memory (the file's whole contents).
bool InputRecorder_LoadBytes(const uint8_t* bytes, size_t size);
void InputRecorder_StartPlayback();
void InputRecorder_RecordStep();
void InputRecorder_PlayStep();
// The input update's call: records, else plays, when either is under way.
void InputRecorder_Step();
// Back to idle with no buffers (tests, shutdown).
void InputRecorder_Reset();

// Fills the input update's and the built-ins' recording hooks.
void InputRecorder_InstallHooks();
