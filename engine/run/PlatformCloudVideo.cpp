// Cloud-storage and video built-ins. The cloud service is an empty stub here:
// a request only checks its arguments and answers with the asynchronous
// request counter; a service would finish its requests through
// Cloud_CompleteAsync, which makes the map of event 67. The video built-ins go through the player's hooks; with
// no player they give the fixed "nothing playing" answers.
#include <algorithm>
#include <string>

#include "engine/data/Async.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/ScriptError.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

// Answers the cloud and video script functions. A cloud save checks its arguments and returns a
// request number, while Cloud_CompleteAsync turns a finished request into the result map and names
// the event to raise. The video functions forward to the function pointers in VideoPlayer_Hooks,
// which start out null and are tested one by one, so a player may fill in just some of them. The
// loop flag is the one piece of playback state held here; the rest is asked from the player at
// each call.
VideoPlayerHooks VideoPlayer_Hooks = {};

namespace {

// Remembers the last loop request, so F_VideoIsLooping can answer without asking the player, even
// when there is none.
bool g_videoLoop = false;

// Exactly two arguments, at least one of them a string.
bool CloudArgsOk(int32_t argc, RValue* args) {
  if (argc != 2) {
    Error_Raise("Illegal argument count");
    return false;
  }
  // Fails only when both are non-strings: a string with a number passes in either order, so
  // callers must still check the kind of the argument they read.
  if (args[0].kind != VALUE_STRING && args[1].kind != VALUE_STRING) {
    Error_Raise("Illegal argument type");
    return false;
  }
  return true;
}

double CloudRequestId() { return *Async_NextRequestId(); }

// The status hook stands for the player as a whole; the other hooks still need their own null
// test.
bool VideoHasPlayer() { return VideoPlayer_Hooks.status != nullptr; }

// Replaces the result with a three-element array of status, surface and a constant -1. The old
// value is freed first because the fields are then overwritten directly, and the length is set
// before the items are written.
void VideoTriple(RValue* result, double status, double surface) {
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  Array_SetLength(result->arr, 3);
  RValue_InitReal(&result->arr->items[0], status);
  RValue_InitReal(&result->arr->items[1], surface);
  RValue_InitReal(&result->arr->items[2], -1);
}

}  // namespace

void F_CloudFileSave(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Set before the checks so that each early return below answers 0.
  RValue_SetReal(result, 0);
  if (!CloudArgsOk(argc, args)) return;
  // CloudArgsOk lets a number stand first when the second argument is a string, so the text is
  // taken only from a string value.
  const char* name = args[0].kind == VALUE_STRING ? RValue_StringText(&args[0]) : "";
  std::string text;
  // The save file is tried first; if it is missing or cannot be read, the bundled file of the same
  // name is tried. The text only proves that the file can be read and is then dropped.
  const bool read = (LoadSave_SaveFileExists(name) && LoadSave_ReadSaveFile(name, &text)) ||
                    (LoadSave_FileExists(name) && LoadSave_ReadBundleFile(name, &text));
  if (!read) {
    DebugConsole_Printf("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  RValue_SetReal(result, CloudRequestId());
}

void F_CloudStringSave(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, 0);
  if (!CloudArgsOk(argc, args)) return;
  RValue_SetReal(result, CloudRequestId());
}

void F_CloudSynchronise(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, CloudRequestId());
}

int32_t Cloud_CompleteAsync(HTTP_REQ_CONTEXT* request, void* userData, int32_t* outMap) {
  // A null buffer or a negative size counts as 0 bytes, which keeps the slicing below valid.
  const int32_t size = request->data != nullptr ? std::max(request->dataSize.load(), 0) : 0;
  // Clamped to 0..size because it splits the buffer. With 100 bytes and an offset of 30, the
  // description is the first 30 bytes and the data the other 70; an offset of 250 becomes 100 and
  // leaves the data empty.
  const int32_t offset =
      userData != nullptr ? std::clamp(static_cast<CloudRequestData*>(userData)->downloadOffset, 0, size) : 0;
  const char* bytes = reinterpret_cast<const char*>(request->data);
  // The precision in %.*s limits the print to size bytes, so the buffer needs no terminating zero.
  OutputConsole->Output("CloudFuncAsync. nDownloadBufferSize: %d. nDownloadOffset: %d. Buffer: %.*s.\n", size, offset,
                        size, bytes != nullptr ? bytes : "");
  const std::string description(bytes != nullptr ? bytes : "", static_cast<size_t>(offset));
  const std::string data(bytes != nullptr ? bytes + offset : "", static_cast<size_t>(size - offset));
  const int32_t status = request->httpStatus;
  // Empty data is passed as null, just like an absent string. A negative status puts the text
  // under errorString and drops the description; status 0 puts it under resultString; a positive
  // status passes it under neither. The pointer belongs to the local string, which must outlive
  // the map call.
  const char* text = data.empty() ? nullptr : data.c_str();
  const char* none = nullptr;
  *outMap = DsMap_CreateWithValues(5, "id", static_cast<double>(request->id), none,  //
                                   "errorString", 0.0, status < 0 ? text : none,     //
                                   "resultString", 0.0, status == 0 ? text : none,   //
                                   "status", static_cast<double>(status), none,      //
                                   "description", 0.0, status < 0 ? none : description.c_str());
  return ASYNC_EVENT_CLOUD;
}

void F_VideoOpen(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  if (name == nullptr || VideoPlayer_Hooks.open == nullptr) return;
  // A file of the program folder is opened there; any other name goes to the
  // player unchanged as a path.
  char path[1024];
  // A result of 0 from LoadSave_BundlePath counts as success; otherwise the name is passed on as
  // given. The path buffer lives only for this call, so a player that needs it later must copy it.
  if (LoadSave_FileExists(name) && LoadSave_BundlePath(path, sizeof(path), name) == 0) {
    VideoPlayer_Hooks.open(path);
  } else {
    VideoPlayer_Hooks.open(name);
  }
}

void F_VideoClose(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  if (VideoPlayer_Hooks.close != nullptr) VideoPlayer_Hooks.close();
}

void F_VideoPause(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  // Acts only on a playing video, so pausing a closed or already paused one does nothing.
  // F_VideoResume mirrors this for the paused state.
  if (VideoHasPlayer() && VideoPlayer_Hooks.status() == kVideoPlaying && VideoPlayer_Hooks.setPaused)
    VideoPlayer_Hooks.setPaused(true);
}

void F_VideoResume(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  if (VideoHasPlayer() && VideoPlayer_Hooks.status() == kVideoPaused && VideoPlayer_Hooks.setPaused)
    VideoPlayer_Hooks.setPaused(false);
}

void F_VideoSeekTo(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  // The argument is read before the hook test, so it goes through the getter with or without a
  // player.
  const double ms = ZqrGR(args, 0);
  if (VideoPlayer_Hooks.seek != nullptr) VideoPlayer_Hooks.seek(ms);
}

void F_VideoSetVolume(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const double v = ZqrGR(args, 0);
  if (VideoPlayer_Hooks.setVolume != nullptr) VideoPlayer_Hooks.setVolume(v);
}

void F_VideoEnableLoop(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  // Script numbers above 0.5 count as true: 1 turns looping on, 0.5 does not.
  g_videoLoop = ZqrGR(args, 0) > 0.5;
  if (VideoPlayer_Hooks.setLoop != nullptr) VideoPlayer_Hooks.setLoop(g_videoLoop);
}

void F_VideoGetDuration(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, VideoPlayer_Hooks.duration != nullptr ? VideoPlayer_Hooks.duration() : 0);
}

void F_VideoGetPosition(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, VideoPlayer_Hooks.position != nullptr ? VideoPlayer_Hooks.position() : 0);
}

void F_VideoGetStatus(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, VideoHasPlayer() ? VideoPlayer_Hooks.status() : kVideoClosed);
}

void F_VideoGetFormat(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 0); }

void F_VideoIsLooping(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, g_videoLoop ? 1 : 0);
}

void F_VideoGetVolume(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // Without a volume hook the answer is 1, unlike the 0 given for duration and position.
  RValue_SetReal(result, VideoPlayer_Hooks.volume != nullptr ? VideoPlayer_Hooks.volume() : 1);
}

void F_VideoDraw(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // The frame upload belongs to the player's side; without a player, or with
  // one that is closed, nothing is drawn.
  if (!VideoHasPlayer() || VideoPlayer_Hooks.status() == kVideoClosed || VideoPlayer_Hooks.draw == nullptr) {
    // Runs on each draw call that has nothing to show, so the hook must tolerate repeated calls.
    if (VideoPlayer_Hooks.releaseSurface != nullptr) VideoPlayer_Hooks.releaseSurface();
    VideoTriple(result, -1, -1);
    return;
  }
  if (VideoPlayer_Hooks.status() == kVideoPaused) {
    // A paused video keeps showing its last frame.
    VideoTriple(result, 0, VideoPlayer_Hooks.surface != nullptr ? VideoPlayer_Hooks.surface() : -1);
    return;
  }
  // A failed draw answers -1 for both status and surface, so whatever the hook wrote to the
  // variable does not reach the script.
  int32_t surface = -1;
  const bool ok = VideoPlayer_Hooks.draw(&surface);
  VideoTriple(result, ok ? 0 : -1, ok ? surface : -1);
}

// Resets the loop flag only; installed hooks stay in place.
void Video_ResetForTests() { g_videoLoop = false; }
