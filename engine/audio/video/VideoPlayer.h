// The one video player: opens a clip through a CVideoSource, converts its
// frames to RGBA on demand, feeds its sound to a play queue and is paced by
// a clock that moves one game frame per update. States: 0 created, 1
// preparing, 2 playing, 5 paused, 8 end requested, 9 closed.
#pragma once

#include <cstdint>

enum : int32_t {
  kVideoStateCreated = 0,
  kVideoStatePreparing = 1,
  kVideoStatePlaying = 2,
  kVideoStatePaused = 5,
  kVideoStateEnding = 8,
  kVideoStateClosed = 9,
};

// -1 when there is no player.
int32_t VideoPlayer_State();
void VideoPlayer_Open(const char* path);
// 0 failure, 1 a frame copied as packed RGBA rows of width pixels, 2 no new
// frame.
int32_t VideoPlayer_ReadFrame(uint8_t* pixels, int32_t width, int32_t height);
void VideoPlayer_Update();
void VideoPlayer_Close();
void VideoPlayer_Pause();
void VideoPlayer_Resume();
void VideoPlayer_SetLoop(double value);
double VideoPlayer_IsLooping();
void VideoPlayer_Seek(double milliseconds);
void VideoPlayer_SetVolume(double volume);
double VideoPlayer_GetVolume();
double VideoPlayer_GetDuration();
double VideoPlayer_GetPosition();
int32_t VideoPlayer_GetStatus();
double VideoPlayer_GetWidth();
double VideoPlayer_GetHeight();
double VideoPlayer_IsClosed();
// The presentation clock and the queue of the sound feed (-1: none).
int64_t VideoPlayer_Clock();
int32_t VideoPlayer_AudioQueue();
// What video_draw makes its surface with; filled by whoever owns surfaces
// (fakes in tests). Without `create` video_draw shows nothing.
struct VideoSurfaceHooks {
  int32_t (*create)(int32_t width, int32_t height);  // -1 on failure
  void (*release)(int32_t surface);
  bool (*exists)(int32_t surface);
  // Rows of width RGBA pixels, height of them, into the whole surface.
  void (*write)(int32_t surface, const uint8_t* rgba, int32_t width, int32_t height);
};
extern VideoSurfaceHooks VideoSurface_Hooks;
// The newest frame into the video surface, made or remade at the video's
// size; false when there is neither a new frame nor an earlier one to show.
bool VideoPlayer_Draw(int32_t* surface);
void VideoPlayer_ReleaseSurface();
// The video surface, -1 when none exists.
int32_t VideoPlayer_Surface();
// Frees the player and what it holds, the video surface too (shutdown, tests).
void VideoPlayer_Free();
// Fills the video built-ins' hook table.
void VideoPlayer_InstallHooks();
