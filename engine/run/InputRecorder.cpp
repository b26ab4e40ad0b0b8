// The raw input file and the input recorder. Recordings are outside data:
// every read checks the bytes left first, the decompressed size is capped,
// and a step is applied only when all of its values are there.
#include "engine/run/InputRecorder.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "engine/data/Async.h"
#include "engine/data/BufferIO.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/run/CommandLine.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/RunBufferValues.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Random.h"

// Stores input in two independent ways and feeds it back into IO_Frame. The raw file appends one
// fixed-size record per step and reads them back in the same order. The recorder collects chosen
// devices and keys in a growing buffer behind a header that holds the random state, and compresses
// it to disk on save; loading inflates it, checks the header and leaves the read position at the
// first step. InputRecorder_Step then records or plays one step per call, and the hooks installed
// at the end connect both to the input update.
static_assert(std::endian::native == std::endian::little, "raw input records are the frame state's bytes");

InputRecorderState InputRecorder;
InputRecorderEventHooks InputRecorder_EventHooks = {};

namespace {

constexpr int32_t kRecorderSystemEvent = 75;
// The header without its name: version, seed, index, 16 words, reserved, count, flags.
constexpr int32_t kRecordingFixedHeader = 88;

// The mode flags outlive the file: playback mode stays on after the file has ended or failed to
// open, until RawInput_Close or a new open.
std::FILE* g_rawFile = nullptr;
bool g_rawPlayback = false;
bool g_rawRecord = false;

void RecorderLog(const char* text) { Platform_ConsoleWrite(PlatformConsole::Debug, text); }

// ---- raw records ----

template <typename T>
void RawPut(uint8_t*& at, const T& field) {
  // T is deduced as the whole array for array fields, so one call copies all elements. memcpy is
  // needed because later fields fall on unaligned offsets: cursorScreen starts at byte 5130 of the
  // record.
  std::memcpy(at, &field, sizeof field);
  at += sizeof field;
}

template <typename T>
void RawTake(const uint8_t*& at, T& field) {
  std::memcpy(&field, at, sizeof field);
  at += sizeof field;
}

// ---- recorder steps ----

int32_t DeviceBlocksOf(int32_t flags) {
  // The all-mice flag wins over the mouse-zero flag, giving 10, 1 or 0 blocks.
  if ((flags & kInputRecorderAllMice) != 0) return kIO_Devices;
  return (flags & kInputRecorderMouseZero) != 0 ? 1 : 0;
}

int32_t StepBytesOf(int32_t flags) {
  // Must equal what InputRecorder_RecordStep writes, since playback relies on it as its only size
  // check for a step. A device takes 21 values of 4 bytes, 84 in all; the keyboard takes 2 + 3 *
  // 256 + 3 = 773 values, 3092 bytes.
  return DeviceBlocksOf(flags) * kInputRecorderDeviceBlock +
         ((flags & kInputRecorderKeyboard) != 0 ? kInputRecorderKeyboardBlock : 0);
}

void PutS32(IBuffer* buffer, int32_t value) { RunBuffer_Put(buffer, BUFFER_S32, value); }

void PlaybackStopped() {
  // An installed hook replaces the queued async event; only one of the two happens.
  if (InputRecorder_EventHooks.playbackStopped != nullptr) {
    InputRecorder_EventHooks.playbackStopped();
    return;
  }
  const int32_t map = DsMap_CreateWithValues(1, "type", 0.0, "ReplayPlaybackStopped", nullptr);
  if (map >= 0) Async_QueueEvent(map, kRecorderSystemEvent);
}

void FreePlayBuffer() {
  // Leaves the playing flag alone, so callers that end playback must clear it themselves.
  if (InputRecorder.playBuffer >= 0) Buffer_Destroy(InputRecorder.playBuffer);
  InputRecorder.playBuffer = -1;
  InputRecorder.playSize = 0;
}

void EndPlayback() {
  // Printed first, because freeing the buffer sets playSize to 0.
  Platform_ConsolePrintf(PlatformConsole::Debug, "Ending playback as we have reached the end of the buffer %d\n",
                         InputRecorder.playSize);
  InputRecorder.playing = false;
  FreePlayBuffer();
  // Comes last, when the state is already idle, so a hook that starts another playback at once
  // does not have it undone here.
  PlaybackStopped();
}

// Reads one s32 of a step that is known to be whole.
int32_t StepValue(IBuffer* buffer) {
  // The result of the read is not checked: InputRecorder_PlayStep has already made sure that the
  // bytes of the whole step are there.
  int32_t v = 0;
  RunBuffer_GetS32(buffer, &v);
  return v;
}

uint8_t StepFlag(IBuffer* buffer) { return StepValue(buffer) != 0 ? 1 : 0; }

// Decompresses a recording into a new fixed buffer; -1 when it does not inflate.
int32_t InflateRecording(const uint8_t* bytes, size_t size, int32_t* length) {
  *length = 0;
  // The buffer classes take 32-bit sizes, so anything larger must be refused before the casts.
  if (size == 0 || size > size_t(INT32_MAX)) return -1;
  Buffer_Standard packed(static_cast<int32_t>(size), BUFFER_FIXED, 1);
  packed.WriteBytes(bytes, 1, static_cast<int32_t>(size));
  // The setter returns the old limit. If that was the stricter one it is put back at once, so the
  // smaller of the two applies to this call, and the old limit is restored right after.
  const int64_t previous = Buffer_SetDecompressLimit(kInputRecordingMaxBytes);
  if (previous < kInputRecordingMaxBytes) Buffer_SetDecompressLimit(previous);
  uint8_t* block = packed.Decompress(length);
  Buffer_SetDecompressLimit(previous);
  if (block == nullptr || *length <= 0) {
    MemoryManager_Release(block);
    *length = 0;
    return -1;
  }
  // On success the new buffer takes over the block; on failure it still belongs to this function
  // and has to be released.
  const int32_t index = Buffer_CreateFromMemory(block, *length, true, BUFFER_FIXED, 1);
  if (index < 0) MemoryManager_Release(block);
  return index;
}

}  // namespace

// ---- the raw file ---------------------------------------------------------------------------

void RawInput_Encode(const IOFrameState& f, uint8_t out[kRawInputRecordSize]) {
  // Copies field by field rather than the struct at once, which leaves out the padding before
  // cursorScreen. The fields add up to 5146 bytes, and their order is the file format, so
  // RawInput_Decode must keep the same one.
  uint8_t* at = out;
  RawPut(at, f.lastChar);
  RawPut(at, f.string);
  RawPut(at, f.lastKey);
  RawPut(at, f.currentKey);
  RawPut(at, f.held);
  RawPut(at, f.released);
  RawPut(at, f.pressed);
  RawPut(at, f.lastButton);
  RawPut(at, f.currentButton);
  RawPut(at, f.buttonHeld);
  RawPut(at, f.buttonReleased);
  RawPut(at, f.buttonPressed);
  RawPut(at, f.wheelUp);
  RawPut(at, f.wheelDown);
  RawPut(at, f.cursorScreen);
  RawPut(at, f.mouseX);
  RawPut(at, f.mouseY);
}

// Fields after mouseY, such as deviceX and the wheel amounts, are not in the record and keep the
// values they had.
void RawInput_Decode(const uint8_t in[kRawInputRecordSize], IOFrameState* f) {
  const uint8_t* at = in;
  RawTake(at, f->lastChar);
  RawTake(at, f->string);
  RawTake(at, f->lastKey);
  RawTake(at, f->currentKey);
  RawTake(at, f->held);
  RawTake(at, f->released);
  RawTake(at, f->pressed);
  RawTake(at, f->lastButton);
  RawTake(at, f->currentButton);
  RawTake(at, f->buttonHeld);
  RawTake(at, f->buttonReleased);
  RawTake(at, f->buttonPressed);
  RawTake(at, f->wheelUp);
  RawTake(at, f->wheelDown);
  RawTake(at, f->cursorScreen);
  RawTake(at, f->mouseX);
  RawTake(at, f->mouseY);
  // The recorded text is only as long as its terminator, wherever it is.
  f->string[kIO_StringSize - 1] = 0;
}

// Closes a file left from an earlier open first. When both options are given playback wins and
// nothing is recorded.
void RawInput_Open() {
  RawInput_Close();
  const CommandLineOptions& o = CommandLine_Options;
  g_rawPlayback = o.playback;
  g_rawRecord = o.record && !o.playback;
  if (g_rawPlayback) {
    g_rawFile = LoadSave_fopen(o.playbackFile.c_str(), "rb");
  } else if (g_rawRecord) {
    g_rawFile = LoadSave_fopen(o.recordFile.c_str(), "w+b");
  }
  // Has to come before the first read or write on the stream. Without buffering, finished steps do
  // not wait in memory.
  if (g_rawFile != nullptr) std::setvbuf(g_rawFile, nullptr, _IONBF, 0);
}

void RawInput_Close() {
  if (g_rawFile != nullptr) std::fclose(g_rawFile);
  g_rawFile = nullptr;
  g_rawPlayback = g_rawRecord = false;
}

// Reports the mode, not whether steps remain. After the last record RawInput_ReadStep returns
// false at every step while this stays true.
bool RawInput_PlaybackActive() { return g_rawPlayback; }

bool RawInput_ReadStep(IOFrameState* frame) {
  if (g_rawFile == nullptr) return false;
  uint8_t record[kRawInputRecordSize];
  // Read into a local record first, so a short read leaves the frame untouched.
  if (std::fread(record, 1, sizeof record, g_rawFile) != sizeof record) {
    // The end, or a last record cut short: the live input stays off.
    std::fclose(g_rawFile);
    g_rawFile = nullptr;
    return false;
  }
  RawInput_Decode(record, frame);
  return true;
}

bool RawInput_RecordActive() { return g_rawRecord; }

void RawInput_WriteStep(const IOFrameState* frame) {
  if (g_rawFile == nullptr || !g_rawRecord) return;
  uint8_t record[kRawInputRecordSize];
  RawInput_Encode(*frame, record);
  std::fwrite(record, 1, sizeof record, g_rawFile);
  std::fflush(g_rawFile);
}

// ---- the recorder ------------------------------------------------------------------------------

void InputRecorder_StartRecording(int32_t flags) {
  InputRecorderState& r = InputRecorder;
  if (r.playing) return RecorderLog("Input already playing back, can't record\n");
  if (r.recording) return RecorderLog("Input already recording, can't record\n");
  // A buffer can outlast its recording: InputRecorder_Save clears the recording flag first and
  // keeps the buffer when compression fails, so that the save can be tried again.
  if (r.recordBuffer >= 0) return RecorderLog("Record buffer already set, can't record\n");
  r.recordBuffer = Buffer_Create(1024, BUFFER_GROW, 1);
  IBuffer* buffer = Buffer_Get(r.recordBuffer);
  if (buffer == nullptr) {
    r.recordBuffer = -1;
    return;
  }
  r.recording = true;
  r.flags = flags;
  r.frameCount = 0;
  RandomState random;
  // Stored so that playback starts from the same random sequence; InputRecorder_LoadBytes restores
  // it.
  Random_SaveState(&random);
  PutS32(buffer, kInputRecordingVersion);
  RunBuffer_Put(buffer, BUFFER_U32, random.seed);
  RunBuffer_Put(buffer, BUFFER_U32, random.index);
  for (uint32_t word : random.words) RunBuffer_Put(buffer, BUFFER_U32, word);
  PutS32(buffer, 0);
  // The count is unknown until the end, so a 0 is written and its place remembered for
  // InputRecorder_Save. With 16 random words this is byte 80: version 4, seed and index 8, words
  // 64, reserved 4.
  r.countPosition = buffer->position;
  PutS32(buffer, 0);
  PutS32(buffer, flags);
  buffer->WriteString(r.hasName ? r.name.c_str() : nullptr);
  r.stepsDone = 0;
}

// Appends one step, widening each value to s32. InputRecorder_PlayStep must read in exactly this
// order, and StepBytesOf must match the total. Typed text, mouseX, mouseY and the wheel amounts
// are not kept.
void InputRecorder_RecordStep() {
  InputRecorderState& r = InputRecorder;
  if (!r.recording) return RecorderLog("Not recording, can't record frame\n");
  IBuffer* buffer = Buffer_Get(r.recordBuffer);
  if (buffer == nullptr) return RecorderLog("Unable to find RecordBuffer, can't record frame\n");
  ++r.frameCount;
  ++r.stepsDone;
  const IOFrameState& f = IO_Frame;
  const int32_t devices = DeviceBlocksOf(r.flags);
  for (int32_t d = 0; d < devices; ++d) {
    PutS32(buffer, f.deviceX[d]);
    PutS32(buffer, f.deviceY[d]);
    PutS32(buffer, f.lastButton[d]);
    PutS32(buffer, f.currentButton[d]);
    for (int32_t b = 0; b < kIO_Buttons; ++b) {
      PutS32(buffer, f.buttonHeld[d][b]);
      PutS32(buffer, f.buttonReleased[d][b]);
      PutS32(buffer, f.buttonPressed[d][b]);
    }
    PutS32(buffer, f.wheelUp[d]);
    PutS32(buffer, f.wheelDown[d]);
  }
  if ((r.flags & kInputRecorderKeyboard) == 0) return;
  PutS32(buffer, f.lastKey);
  PutS32(buffer, f.currentKey);
  for (int32_t k = 0; k < kIO_Keys; ++k) {
    PutS32(buffer, f.held[k]);
    PutS32(buffer, f.released[k]);
    PutS32(buffer, f.pressed[k]);
  }
  // The order is press, release, any, which differs from the order of the fields in IOFrameState.
  PutS32(buffer, f.replayedAnyKeyPress);
  PutS32(buffer, f.replayedAnyKeyRelease);
  PutS32(buffer, f.replayedAnyKey);
}

void InputRecorder_Save(const char* path) {
  InputRecorderState& r = InputRecorder;
  // Recording ends here even if the save then fails.
  r.recording = false;
  IBuffer* buffer = Buffer_Get(r.recordBuffer);
  if (buffer == nullptr) return RecorderLog("Unable to find RecordBuffer, can't save recording\n");
  // The write position is kept while the count is patched in the header, then restored.
  const int32_t end = buffer->position;
  buffer->Seek(BUFFER_SEEK_START, r.countPosition);
  PutS32(buffer, r.frameCount);
  buffer->Seek(BUFFER_SEEK_START, end);
  int32_t length = 0;
  uint8_t* packed = buffer->Compress(0, buffer->usedSize, &length);
  if (packed == nullptr || length <= 0) {
    MemoryManager_Release(packed);
    return RecorderLog("Unable to Compress buffer\n");
  }
  bool written = false;
  if (path != nullptr && LoadSave_CreateParentDirectory(path)) {
    if (std::FILE* file = LoadSave_fopen(path, "wb")) {
      written = std::fwrite(packed, 1, size_t(length), file) == size_t(length);
      // fclose stands first in the condition so that it runs even after a short write; its failure
      // also counts, since buffered data may only reach the disk at that point.
      written = std::fclose(file) == 0 && written;
    }
  }
  MemoryManager_Release(packed);
  if (!written) Platform_ConsolePrintf(PlatformConsole::Debug, "Unable to write input recording %s\n", path);
  // Reached after a failed write too: the recording is then dropped, and a new one can start.
  Buffer_Destroy(r.recordBuffer);
  r.recordBuffer = -1;
}

bool InputRecorder_LoadBytes(const uint8_t* bytes, size_t size) {
  InputRecorderState& r = InputRecorder;
  // The previous recording is dropped before the new one is checked, so a failed load leaves
  // nothing to play.
  FreePlayBuffer();
  int32_t length = 0;
  const int32_t index = InflateRecording(bytes, size, &length);
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) {
    RecorderLog("Unable to decompress input playback\n");
    return false;
  }
  // Set before the header is checked so that FreePlayBuffer can clean up on the failure paths.
  r.playBuffer = index;
  int32_t version = 0;
  RunBuffer_GetS32(buffer, &version);
  if (version != kInputRecordingVersion) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Version mismatch in input playback %d to %d \n", version,
                           kInputRecordingVersion);
    FreePlayBuffer();
    return false;
  }
  RandomState random{};
  int32_t reserved = 0, frames = 0, flags = 0;
  // The index selects one of the 16 words, so a larger value counts as damage. Once ok is false
  // the remaining reads are skipped.
  bool ok = RunBuffer_GetU32(buffer, &random.seed) && RunBuffer_GetU32(buffer, &random.index) && random.index < 16;
  for (uint32_t& word : random.words) ok = ok && RunBuffer_GetU32(buffer, &word);
  ok = ok && RunBuffer_GetS32(buffer, &reserved) && RunBuffer_GetS32(buffer, &frames) &&
       RunBuffer_GetS32(buffer, &flags);
  const int32_t left = RunBuffer_BytesLeft(buffer);
  // The terminator must lie within the bytes left, or the assignment of the name below would read
  // past the data.
  const void* nameEnd = ok && left > 0 ? std::memchr(buffer->data + buffer->position, 0, size_t(left)) : nullptr;
  if (nameEnd == nullptr) {
    RecorderLog("Input playback header is damaged\n");
    FreePlayBuffer();
    return false;
  }
  // Done only once the whole header has passed, so a damaged recording does not disturb the
  // running generator. It takes effect at load, not when playback starts.
  Random_RestoreState(&random);
  r.name.assign(reinterpret_cast<const char*>(buffer->data + buffer->position));
  r.hasName = true;
  // Skips the name and its terminator. With the name "run" at byte 88, the first step starts at
  // 92.
  buffer->position += int32_t(r.name.size()) + 1;
  // The stored count is informative only; playback ends by playSize and the bytes left.
  r.frameCount = frames;
  r.flags = flags;
  r.playSize = length;
  r.stepsDone = 0;
  Platform_ConsolePrintf(PlatformConsole::Debug, "Found input playback of %d frames \n", frames);
  return true;
}

bool InputRecorder_Load(const char* path) {
  std::string bytes;
  if (path == nullptr || !LoadSave_ReadWholeFile(path, &bytes)) {
    FreePlayBuffer();
    Platform_ConsolePrintf(PlatformConsole::Debug, "Unable to load file unable to playback input %s\n",
                           path != nullptr ? path : "");
    return false;
  }
  return InputRecorder_LoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Does not ask for a loaded buffer, which the playbackMissing hook relies on.
void InputRecorder_StartPlayback() {
  InputRecorderState& r = InputRecorder;
  if (r.playing) return RecorderLog("Input already playing back\n");
  if (r.recording) return RecorderLog("Input already recording, can't playback\n");
  r.playing = true;
}

// Checks that a whole step is left before it changes the frame, so no step is applied in part.
// With one mouse the last step has 84 bytes left, which passes the margin of 16; the call after it
// finds the position at playSize and ends playback. A missing buffer only logs and leaves the
// playing flag set.
void InputRecorder_PlayStep() {
  InputRecorderState& r = InputRecorder;
  if (r.recording) return RecorderLog("Recording, can't playback frame\n");
  IBuffer* buffer = Buffer_Get(r.playBuffer);
  if (buffer == nullptr) return RecorderLog("Unable to find PlayBuffer, can't playback frame\n");
  // A step cut short by the end of the data ends the playback as the end does.
  if (buffer->position >= r.playSize - 16 || RunBuffer_BytesLeft(buffer) < StepBytesOf(r.flags)) return EndPlayback();
  ++r.stepsDone;
  IOFrameState& f = IO_Frame;
  const int32_t devices = DeviceBlocksOf(r.flags);
  for (int32_t d = 0; d < devices; ++d) {
    f.deviceX[d] = StepValue(buffer);
    f.deviceY[d] = StepValue(buffer);
    f.lastButton[d] = StepValue(buffer);
    f.currentButton[d] = StepValue(buffer);
    for (int32_t b = 0; b < kIO_Buttons; ++b) {
      f.buttonHeld[d][b] = StepFlag(buffer);
      f.buttonReleased[d][b] = StepFlag(buffer);
      f.buttonPressed[d][b] = StepFlag(buffer);
    }
    f.wheelUp[d] = StepFlag(buffer);
    f.wheelDown[d] = StepFlag(buffer);
  }
  // Without the keyboard flag the key state already in the frame stays, as do devices beyond the
  // recorded ones.
  if ((r.flags & kInputRecorderKeyboard) == 0) return;
  f.lastKey = StepValue(buffer);
  f.currentKey = StepValue(buffer);
  for (int32_t k = 0; k < kIO_Keys; ++k) {
    f.held[k] = StepFlag(buffer);
    f.released[k] = StepFlag(buffer);
    f.pressed[k] = StepFlag(buffer);
  }
  f.replayedAnyKeyPress = StepFlag(buffer);
  f.replayedAnyKeyRelease = StepFlag(buffer);
  f.replayedAnyKey = StepFlag(buffer);
}

void InputRecorder_Step() {
  if (InputRecorder.recording) {
    InputRecorder_RecordStep();
  } else if (InputRecorder.playing) {
    InputRecorder_PlayStep();
  }
}

void InputRecorder_Reset() {
  // Both buffers must go before the state is overwritten, or their indices would be lost.
  if (InputRecorder.recordBuffer >= 0) Buffer_Destroy(InputRecorder.recordBuffer);
  FreePlayBuffer();
  InputRecorder = InputRecorderState{};
}

// ---- hooks ---------------------------------------------------------------------------------------

void InputRecorder_InstallHooks() {
  // Has to run before IO_Init, which is where rawOpen is called.
  IOHooks& h = IO_Hooks;
  h.rawOpen = &RawInput_Open;
  h.rawClose = &RawInput_Close;
  h.rawPlaybackActive = &RawInput_PlaybackActive;
  h.rawPlaybackRead = &RawInput_ReadStep;
  h.rawRecordActive = &RawInput_RecordActive;
  h.rawRecordWrite = &RawInput_WriteStep;
  h.recorderStep = &InputRecorder_Step;
  InputRecorder_Hooks.record = &InputRecorder_StartRecording;
  InputRecorder_Hooks.save = &InputRecorder_Save;
  InputRecorder_Hooks.playback = [](const char* path) {
    // Tested before the load, because loading frees the buffer a running playback is reading.
    if (InputRecorder.playing) return RecorderLog("Input already playing back\n");
    // A recording that is there but damaged (or of another version) does not start.
    if (InputRecorder_Load(path)) InputRecorder_StartPlayback();
  };
  InputRecorder_Hooks.playbackMissing = [](const char* name) {
    if (InputRecorder.playing) return RecorderLog("Input already playing back\n");
    // Without this, a recording loaded earlier would be played in place of the missing one.
    FreePlayBuffer();
    Platform_ConsolePrintf(PlatformConsole::Debug, "Unable to load file unable to playback input %s\n", name);
    // It starts all the same and reports its missing buffer at every step.
    InputRecorder_StartPlayback();
  };
}
