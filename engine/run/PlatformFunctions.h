// Bodies of the platform and system built-ins, the os_* built-in variables
// and the pause event. Invariants: the stubs of other platforms' services
// answer the same value whatever their arguments; the paused flag is set for
// exactly the one frame after a pause request.
#pragma once

#include <cstdint>

#include "engine/platform/gpu/GpuTypes.h"
#include "engine/script/BuiltinGroups.h"

class HTTP_REQ_CONTEXT;

// What os_get_info reports of the graphics device: the adapter's description
// and our device, immediate-context and swap-chain handles.
struct PlatformGraphicsInfo {
  GpuAdapterDesc adapter;
  uint64_t device = 0;
  uint64_t context = 0;
  uint64_t swapChain = 0;
};
struct PlatformFunctionsHooks {
  // False while no graphics device runs (the entries then read "" and 0).
  bool (*graphicsInfo)(PlatformGraphicsInfo* out);
};
extern PlatformFunctionsHooks PlatformFunctions_Hooks;

// The body for a name of the platform list, null when it has none yet. The
// other-platform names answer through PlatformStub_MinusOne / _Zero.
NativeFunction PlatformFunctions_Body(const char* name);
void PlatformStub_MinusOne(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void PlatformStub_Zero(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void ReturnZero(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Hashes and base64 (PlatformHashes.cpp).
void F_Md5StringUtf8(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Md5StringUnicode(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Md5File(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Sha1StringUtf8(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Sha1StringUnicode(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Sha1File(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Base64Encode(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Base64Decode(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// url_open, url_open_ext, url_open_full (PlatformUrl.cpp).
void F_UrlOpen(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_UrlOpenExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_UrlOpenFull(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Application surface switches beside AppSurface_State: drawn by the
// engine each frame (initially on), and the size kept when it is disabled.
extern bool AppSurface_DrawAutomatically;
extern int32_t AppSurface_SavedWidth;
extern int32_t AppSurface_SavedHeight;

// Cloud storage (a stub service here) and video (PlatformCloudVideo.cpp).
void F_CloudFileSave(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_CloudStringSave(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_CloudSynchronise(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// What a cloud service hands with its finished request: how many bytes at the
// start of the download are the description (the data follows them).
struct CloudRequestData {
  int32_t downloadOffset = 0;
};
// A cloud request's completion (userData a CloudRequestData): the map of
// event 67 from the download and the request's status.
int32_t Cloud_CompleteAsync(HTTP_REQ_CONTEXT* request, void* userData, int32_t* outMap);

constexpr int32_t kVideoClosed = 0;
constexpr int32_t kVideoPreparing = 1;
constexpr int32_t kVideoPlaying = 2;
constexpr int32_t kVideoPaused = 3;

// The video player, filled by the audio-visual layer; an empty status entry
// means there is no player.
struct VideoPlayerHooks {
  void (*open)(const char* path);
  void (*close)();
  int32_t (*status)();  // kVideo*
  void (*setPaused)(bool paused);
  void (*seek)(double milliseconds);
  void (*setVolume)(double volume);
  void (*setLoop)(bool loop);
  double (*duration)();  // milliseconds
  double (*position)();
  double (*volume)();
  // Copies the newest frame into the video surface (made or remade at the
  // video's size); false when there is no new frame and nothing to show.
  bool (*draw)(int32_t* surface);
  void (*releaseSurface)();  // frees the video surface and its frame buffer
  int32_t (*surface)();      // the video surface, -1 when none exists
};
extern VideoPlayerHooks VideoPlayer_Hooks;
void F_VideoOpen(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoClose(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoPause(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoResume(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoSeekTo(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoSetVolume(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoEnableLoop(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoGetDuration(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoGetPosition(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoGetStatus(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoGetFormat(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoIsLooping(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoGetVolume(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VideoDraw(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Tests: the loop flag cleared.
void Video_ResetForTests();

// The input recorder (filled when it lands); paths are already mapped.
struct InputRecorderHooks {
  void (*playback)(const char* path);  // loads the recording and starts playing it
  void (*playbackMissing)(const char* name);  // no file of that name in either folder
  void (*record)(int32_t mode);        // starts recording
  void (*save)(const char* path);      // writes the recording
};
extern InputRecorderHooks InputRecorder_Hooks;
void F_VpwInputPlayback(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VpwRecordInputPlayback(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_VpwSaveInputPlayback(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// os_type, os_device, os_version, os_browser, browser_width, browser_height.
void OSVariables_Register();

// The window lost activation to another program: the next frame reports it.
void PauseEvent_Register();
// Once per frame before the update: a pending request becomes this frame's
// paused flag, and the flag of an earlier frame clears.
void PauseEvent_Update();
bool PauseEvent_IsPaused();
// Tests: both flags cleared.
void PauseEvent_Reset();
