// The video source over the system's media libraries: a container is opened
// by path, its best video stream is listed first and its best audio stream
// (if any) second; frames come out as BGRx rows of width x 4 bytes, audio as
// interleaved 16-bit PCM (mono, or stereo when the stream has more channels)
// in samples of at most 4,096 bytes, so a ring buffer always holds one whole.
#pragma once

#include "engine/audio/video/VideoSource.h"

// A new, unopened source over the media libraries.
CVideoSource* FfmpegVideoSource_Create();
