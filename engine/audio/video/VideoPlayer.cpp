// The video player's state machine. Invariants: at most one player; a new
// open is taken only with no player or in state 9; a frame is copied only
// when the sample holds height x stride bytes and width x 4 fits in the
// stride, and sizes above 8,192 per side are refused, so no read leaves the
// sample; at most 4,096 bytes of an audio sample go into a ring buffer of
// that size; the feed's queue and its 16 buffers live from the first audio
// sample to the close.
#include "engine/audio/video/VideoPlayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/audio/interface/AudioInterface.h"
#include "engine/audio/video/VideoSource.h"
#include "engine/data/Async.h"
#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsMap.h"
#include "engine/platform/Console.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/value/ClockUtil.h"

// Plays one clip at a time, pulled forward by the game loop rather than by a thread started here.
// Opening takes a source from the factory and walks its streams. Each update then advances a
// clock, and drawing reads samples until it holds a frame that ends after that clock, queueing
// sound met on the way. A close request only marks the state; the next update releases the sound
// and the source, and the player object stays for the next open. The surface is kept apart from
// the player, so it outlives a close and is dropped when the player is freed.
CVideoSource* (*VideoSource_Factory)() = nullptr;
VideoSurfaceHooks VideoSurface_Hooks = {};

namespace {

constexpr int32_t kVideoRingBuffers = 16;
constexpr int32_t kVideoRingBytes = 4096;
constexpr int32_t kVideoMaxSide = 8192;

// The sound side of one clip: a play queue, the voice playing it, and buffers filled in turn. Both
// ids are -1 until the first usable audio sample arrives.
struct VideoAudioFeed {
  int32_t queue = -1;
  int32_t voice = -1;
  double volume = 1.0;
  int32_t buffers[kVideoRingBuffers] = {};
  int32_t ring = 0;
  int32_t freeCount = kVideoRingBuffers;
};

// Everything known about the current clip. Frame times and the clock count 100-nanosecond units,
// so 10,000,000 is one second.
struct VideoPlayer {
  std::atomic<int32_t> state{kVideoStateCreated};
  int64_t duration = 0;
  bool loop = false;
  // No requested volume is expected to equal -1.0, so the first update after an open pushes the
  // volume through.
  double appliedVolume = -1.0;
  double requestedVolume = 1.0;
  int32_t height = 720;
  int32_t width = 1280;
  int32_t stride = 0;
  bool canSeek = false;
  int32_t audioStream = -1;
  int32_t videoStream = -1;
  int64_t startTime = 0;
  // End of the last frame taken (its time plus its duration). No further sample is read while the
  // clock is below it.
  int64_t frameEndTime = 0;
  int64_t clock = 0;
  std::unique_ptr<CVideoSource> source;
  uint8_t audioFormat[16] = {};
  std::unique_ptr<VideoAudioFeed> feed;
  VideoSample kept;
  bool hasKept = false;
};

VideoPlayer* g_video = nullptr;

// The video surface and the frame buffer it is filled from; `shown` once a
// frame was written to this surface.
struct VideoSurfaceState {
  int32_t id = -1;
  int32_t width = 0;
  int32_t height = 0;
  bool shown = false;
  std::vector<uint8_t> frame;
};
VideoSurfaceState g_videoSurface;

// The result is printed as unsigned hexadecimal, so -1 appears as FFFFFFFF.
void VideoLogFailure(const char* step, int32_t result) {
  Platform_ConsolePrintf(PlatformConsole::Output, "%s", step);
  Platform_ConsolePrintf(PlatformConsole::Output, " Error: %.2X.\n", uint32_t(result));
}

// The map belongs to the queued event from here on: the asynchronous pass destroys it after the
// event has run, so it must not be destroyed here.
void VideoEvent(const char* type) {
  const int32_t map = DsMap_CreateWithValues(1, "type", 0.0, type);
  Async_QueueEvent(map, ASYNC_EVENT_VIDEO);
}

std::unique_ptr<VideoAudioFeed> NewFeed() {
  auto feed = std::make_unique<VideoAudioFeed>();
  for (int32_t& buffer : feed->buffers) buffer = Buffer_Create(kVideoRingBytes, BUFFER_FAST, 2);
  return feed;
}

bool FeedPlaying(const VideoAudioFeed& feed) { return feed.voice != -1 && Audio_SoundIsPlaying(feed.voice); }

// Works from the user down to the storage: the voice stops, then the queue goes, and only then the
// buffers that the queue may still refer to. Safe to repeat, since the feed pointer is empty
// afterwards.
void FreeFeed(VideoPlayer& p) {
  if (!p.feed) return;
  VideoAudioFeed& feed = *p.feed;
  if (FeedPlaying(feed)) Audio_SoundStop(feed.voice);
  if (feed.queue != -1) Audio_QueueFree(feed.queue);
  for (int32_t buffer : feed.buffers) {
    if (buffer >= 0) Buffer_Destroy(buffer);
  }
  p.feed.reset();
}

// Reads little-endian bytes whatever the host's order or alignment: 44 AC 00 00 gives 0xAC44,
// which is 44,100.
uint32_t WaveU32(const uint8_t* format, int at) {
  return uint32_t(format[at]) | uint32_t(format[at + 1]) << 8 | uint32_t(format[at + 2]) << 16 |
         uint32_t(format[at + 3]) << 24;
}
uint16_t WaveU16(const uint8_t* format, int at) { return uint16_t(format[at] | format[at + 1] << 8); }

// An audio sample into the ring, while the feed has room.
void FeedAudio(VideoPlayer& p, const VideoSample& sample) {
  // The caller has checked that the feed exists.
  VideoAudioFeed& feed = *p.feed;
  if (feed.queue != -1) {
    // With all 16 buffers still queued the count is 0 and the sample is dropped; waiting here
    // would stall the game frame.
    feed.freeCount = kVideoRingBuffers - Audio_QueueGetNumBuffers(feed.queue);
    if (feed.freeCount <= 0) return;
  }
  if (feed.queue == -1) {
    // The wave format holds the channel count at offset 2 and the sample rate at offset 4. The
    // queue takes 1 for stereo and 0 for mono.
    const int32_t channels = WaveU16(p.audioFormat, 2) > 1 ? 1 : 0;
    const int32_t rate = int32_t(WaveU32(p.audioFormat, 4));
    if (!Audio_Guard("Audio_QueueCreate")) return;
    // No notify: the video's buffers stay in use until the player destroys them.
    Audio_CheckResult(ZqrAL_QueueCreate(2, rate, channels, false, &feed.queue));
    // The id stays -1 on failure, so the next audio sample tries to create the queue again.
    if (feed.queue == -1) return;
  }
  const int32_t buffer = feed.buffers[feed.ring];
  IBuffer* ring = Buffer_Get(buffer);
  if (!ring) return;
  const int32_t bytes = int32_t(std::min<size_t>(sample.bytes.size(), size_t(kVideoRingBytes)));
  if (bytes <= 0) return;
  std::memcpy(ring->data, sample.bytes.data(), size_t(bytes));
  // Written directly because the memcpy bypasses the buffer's own write functions.
  ring->usedSize = bytes;
  Audio_QueueBuffer(feed.queue, buffer, 0, bytes);
  // Advances only after a buffer was really queued, so an early return reuses the same slot. Slot
  // 15 is followed by slot 0.
  feed.ring = (feed.ring + 1) % kVideoRingBuffers;
  --feed.freeCount;
  // Comes after the queueing so that the voice has data to start on. It also starts a new voice
  // when the earlier one ran dry, at the feed's current volume.
  if (!FeedPlaying(feed)) {
    SoundPlayParams params;
    params.sound = feed.queue;
    params.priority = 100.0;
    params.gain = feed.volume;
    feed.voice = Audio_SoundPlay(params);
  }
}

// The stride of the video stream: its default, else four bytes a pixel.
void ReadStride(VideoPlayer& p, int32_t given) {
  const int32_t stride = given != 0 ? given : p.width * 4;
  p.stride = stride < 0 ? -stride : stride;
}

// Opening the source: -> state 1, the streams walked, then playing.
int32_t OpenSource(VideoPlayer& p, const char* path) {
  if (!VideoSource_Factory) {
    VideoLogFailure("Failed to create media file source.", -1);
    return -1;
  }
  std::unique_ptr<CVideoSource> source(VideoSource_Factory());
  const char* step = "Failed to create media file source.";
  int32_t result = source ? source->Open(path, &step) : -1;
  if (result != 0) {
    VideoLogFailure(step, result);
    return result;
  }
  p.state = kVideoStatePreparing;
  p.duration = source->Duration();
  p.canSeek = source->CanSeek();
  // A closed player is reused, so the previous clip's values must go. A stride of 0 makes the
  // first video frame ask the source for it.
  p.audioStream = p.videoStream = -1;
  p.stride = 0;
  p.hasKept = false;
  p.source = std::move(source);
  // Stream indexes are tried from 0 until the source has no more or fails. The positive "no such
  // stream" answer is the normal end and is turned into 0 at the return.
  for (int32_t index = 0;; ++index) {
    VideoStreamDesc desc;
    result = p.source->Stream(index, &desc);
    if (result == kVideoSourceNoSuchStream) break;
    if (result < 0) break;
    if (desc.audio) {
      p.audioStream = index;
      std::memcpy(p.audioFormat, desc.waveFormat, sizeof p.audioFormat);
      if (!p.feed) p.feed = NewFeed();
    } else {
      if (p.videoStream == -1) {
        p.width = desc.width;
        p.height = desc.height;
      }
      p.videoStream = index;
    }
  }
  VideoEvent("video_start");
  p.startTime = Timing_Microseconds();
  p.clock = 0;
  p.frameEndTime = 0;
  p.state = kVideoStatePlaying;
  return result < 0 ? result : 0;
}

// Called from the update, not from the close request, so the source is never released in the
// middle of a read. Without a source, later frame reads return 0.
void CloseNow(VideoPlayer& p) {
  p.state = kVideoStateClosed;
  FreeFeed(p);
  p.source.reset();
  p.hasKept = false;
  VideoEvent("video_end");
}

}  // namespace

int32_t VideoPlayer_State() { return g_video ? g_video->state.load() : -1; }

void VideoPlayer_Open(const char* path) {
  if (!g_video) g_video = new VideoPlayer();
  VideoPlayer& p = *g_video;
  const int32_t state = p.state.load();
  // A player whose end was requested still counts as busy: a new open is refused until an update
  // has moved it to the closed state.
  if (state != kVideoStateClosed && (state != kVideoStateCreated || p.source)) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Please close video player before attempting to play a new one\n");
    return;
  }
  p.appliedVolume = -1.0;
  p.requestedVolume = 1.0;
  // A failed open leaves no player at all, so the state reads -1 afterwards and the next open
  // starts from a new object.
  if (OpenSource(p, path ? path : "") < 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Video player being freed\n");
    VideoPlayer_Free();
  }
}

int32_t VideoPlayer_ReadFrame(uint8_t* pixels, int32_t width, int32_t height) {
  if (!g_video || !g_video->source) return 0;
  VideoPlayer& p = *g_video;
  // At 60 frames a second the clock moves 166,666 an update. A frame ending at 333,333 is still
  // current after two updates (333,332), so the next read happens after the third.
  if (p.state.load() == kVideoStatePaused || p.clock < p.frameEndTime) return 2;
  bool newFrame = false;
  // Reads on past frames that already ended before the clock, keeping only the latest, so a slow
  // game skips pictures instead of falling behind. Audio samples met on the way are all offered to
  // the feed.
  for (bool last = false; !last;) {
    VideoSample sample;
    // A failed read ends the pass, but a frame kept earlier in the same pass is still delivered
    // below.
    if (p.source->ReadSample(&sample) < 0) break;
    if (sample.flags & kVideoSampleEndOfStream) {
      if (p.loop) {
        const int32_t result = p.source->Seek(0);
        if (result != 0) VideoLogFailure("Failed to reset source reader position.", result);
        // Sample times begin again from the start, so the clock and the frame end must too;
        // otherwise the frames of the new round would all count as late.
        p.clock = 0;
        p.frameEndTime = 0;
      } else {
        // Only requests the end: the rest of this pass still handles the sample, and the next
        // update does the closing.
        p.state = kVideoStateEnding;
        last = true;
      }
    }
    if (sample.flags & kVideoSampleNewStream) {
      Platform_ConsolePrintf(PlatformConsole::Output, "New stream detected in VideoPlayer index:%d\n", sample.stream);
    }
    if (sample.flags & kVideoSampleNativeTypeChanged) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Native type changed in VideoPlayer index:%d\n", sample.stream);
    }
    if (sample.flags & kVideoSampleCurrentTypeChanged) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Current type changed in VideoPlayer index:%d\n", sample.stream);
      ReadStride(p, p.source->CurrentStride());
    }
    if (!sample.present) break;
    if (sample.stream == p.videoStream) {
      if (p.stride == 0) ReadStride(p, p.source->CurrentStride());
      p.frameEndTime = sample.time + sample.duration;
      // Moves the bytes instead of copying a whole frame; the sample must not be read after this
      // line.
      p.kept = std::move(sample);
      p.hasKept = true;
      newFrame = true;
      if (p.clock < p.frameEndTime) break;
    } else if (sample.stream == p.audioStream && p.feed) {
      FeedAudio(p, sample);
    }
  }
  if (!newFrame || !p.hasKept) return 2;
  // The caller's size must be the frame's, and the frame must fit its sample.
  if (width != p.width || height != p.height || width <= 0 || height <= 0 || width > kVideoMaxSide ||
      height > kVideoMaxSide || int64_t(width) * 4 > p.stride ||
      uint64_t(p.kept.bytes.size()) < uint64_t(height) * uint64_t(p.stride)) {
    return 0;
  }
  // Source rows are a stride apart, target rows are packed. Red and blue swap places and the
  // unused fourth byte becomes full alpha: 10 20 30 00 turns into 30 20 10 FF.
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = p.kept.bytes.data() + size_t(y) * size_t(p.stride);
    uint8_t* to = pixels + size_t(y) * size_t(width) * 4;
    for (int32_t x = 0; x < width; ++x) {
      to[4 * x] = from[4 * x + 2];
      to[4 * x + 1] = from[4 * x + 1];
      to[4 * x + 2] = from[4 * x];
      to[4 * x + 3] = 255;
    }
  }
  return 1;
}

void VideoPlayer_Update() {
  if (!g_video) return;
  VideoPlayer& p = *g_video;
  // Reaches a playing voice at once; otherwise the feed keeps the value for when its voice starts.
  if (p.requestedVolume != p.appliedVolume) {
    if (p.feed) {
      p.feed->volume = p.requestedVolume;
      if (FeedPlaying(*p.feed)) Audio_SoundSetGain(p.feed->voice, p.requestedVolume, 0.0);
    }
    p.appliedVolume = p.requestedVolume;
  }
  const int32_t state = p.state.load();
  if (state == kVideoStatePlaying) {
    const int64_t target = int64_t(GameClock_GetFPS(GameClock_Main()));
    const int64_t measured = int64_t(Frame_Timing.realFps);
    // The slower of the target and measured rates sets the step, with 1 as the floor to avoid
    // dividing by zero. A target of 60 and a measured 48.7 give 48, so the clock moves 208,333.
    const int64_t fps = std::max<int64_t>(1, std::min(target, measured));
    p.clock += 10000000 / fps;
  } else if (state == kVideoStateEnding) {
    CloseNow(p);
  }
}

void VideoPlayer_Close() {
  // The feed, the source and the end event are left to the next update.
  if (g_video) g_video->state = kVideoStateEnding;
}
void VideoPlayer_Pause() {
  if (!g_video) return;
  int32_t expected = kVideoStatePlaying;
  // The exchange succeeds only from the playing state, so pausing cannot overwrite a requested end
  // or reopen a closed player.
  g_video->state.compare_exchange_strong(expected, kVideoStatePaused);
}
void VideoPlayer_Resume() {
  if (!g_video) return;
  int32_t expected = kVideoStatePaused;
  // Only a paused player resumes; any other state is left as it is.
  g_video->state.compare_exchange_strong(expected, kVideoStatePlaying);
}
void VideoPlayer_SetLoop(double value) {
  if (g_video) g_video->loop = value > 0.5;
}
double VideoPlayer_IsLooping() { return g_video && g_video->loop ? 1.0 : 0.0; }

void VideoPlayer_Seek(double milliseconds) {
  if (g_video && g_video->canSeek && g_video->source) {
    // Fractions of a millisecond are cut before scaling to source units: 1500.7 becomes 1500, then
    // 15,000,000.
    const int32_t result = g_video->source->Seek(int64_t(milliseconds) * 10000);
    if (result != 0) VideoLogFailure("Error seeking video", result);
    return;
  }
  Platform_ConsolePrintf(PlatformConsole::Output, "Error seeking video (No capability)\n");
}

void VideoPlayer_SetVolume(double volume) {
  if (!g_video) return;
  VideoPlayer& p = *g_video;
  p.requestedVolume = volume;
  if (p.feed) {
    p.feed->volume = volume;
    if (FeedPlaying(*p.feed)) Audio_SoundSetGain(p.feed->voice, volume, 0.0);
  }
  p.appliedVolume = volume;
}

// Gives 1.0 without a feed, and 0.0 while the feed has no playing voice, whatever volume was set.
double VideoPlayer_GetVolume() {
  if (!g_video || !g_video->feed) return 1.0;
  return FeedPlaying(*g_video->feed) ? g_video->feed->volume : 0.0;
}
// Integer division gives whole milliseconds: 123,456,789 units become 12,345.
double VideoPlayer_GetDuration() { return g_video ? double(g_video->duration / 10000) : 0.0; }
// Follows the end of the last frame taken, not the clock, so it moves in steps of frames.
double VideoPlayer_GetPosition() { return g_video ? double(g_video->frameEndTime / 10000) : 0.0; }
int32_t VideoPlayer_GetStatus() {
  switch (VideoPlayer_State()) {
    case kVideoStatePreparing:
      return 1;
    case kVideoStatePlaying:
      return 2;
    case kVideoStatePaused:
      return 3;
    // Created, end requested, closed and no player (-1) all report 0.
    default:
      return 0;
  }
}
double VideoPlayer_GetWidth() { return g_video ? double(g_video->width) : 0.0; }
double VideoPlayer_GetHeight() { return g_video ? double(g_video->height) : 0.0; }
double VideoPlayer_IsClosed() { return !g_video || g_video->state.load() == kVideoStateClosed ? -1.0 : 0.0; }
int64_t VideoPlayer_Clock() { return g_video ? g_video->clock : 0; }
int32_t VideoPlayer_AudioQueue() { return g_video && g_video->feed ? g_video->feed->queue : -1; }

bool VideoPlayer_Draw(int32_t* surface) {
  const VideoSurfaceHooks& hooks = VideoSurface_Hooks;
  if (!g_video || !hooks.create) return false;
  const int32_t width = g_video->width, height = g_video->height;
  // Checked before the frame buffer of width x height x 4 is allocated.
  if (width <= 0 || height <= 0 || width > kVideoMaxSide || height > kVideoMaxSide) return false;
  VideoSurfaceState& s = g_videoSurface;
  // Without an exists hook a surface is taken to be still there.
  const bool lost = s.id != -1 && hooks.exists && !hooks.exists(s.id);
  if (s.id == -1 || lost || s.width != width || s.height != height) {
    // Also clears the shown flag, so a remade surface is not handed out until a new frame has been
    // written to it.
    VideoPlayer_ReleaseSurface();
    s.id = hooks.create(width, height);
    if (s.id == -1) return false;
    s.width = width;
    s.height = height;
    // Sized to exactly what the frame read writes: 1280 x 720 needs 3,686,400 bytes.
    s.frame.assign(size_t(width) * size_t(height) * 4, 0);
  }
  const int32_t read = VideoPlayer_ReadFrame(s.frame.data(), width, height);
  if (read == 1) {
    if (hooks.write) hooks.write(s.id, s.frame.data(), width, height);
    s.shown = true;
  }
  // A result of 2 still succeeds once a frame was shown, so the old picture stays up while paused
  // or between frames. A result of 0 fails even then.
  if (read == 0 || !s.shown) return false;
  *surface = s.id;
  return true;
}

void VideoPlayer_ReleaseSurface() {
  VideoSurfaceState& s = g_videoSurface;
  if (s.id != -1 && VideoSurface_Hooks.release && (!VideoSurface_Hooks.exists || VideoSurface_Hooks.exists(s.id))) {
    VideoSurface_Hooks.release(s.id);
  }
  // Resets the id, size and shown flag and gives up the frame's memory, even when the surface
  // itself was already gone.
  s = VideoSurfaceState();
}

int32_t VideoPlayer_Surface() {
  const int32_t id = g_videoSurface.id;
  if (id == -1 || (VideoSurface_Hooks.exists && !VideoSurface_Hooks.exists(id))) return -1;
  return id;
}

void VideoPlayer_Free() {
  // Runs before the player test because a surface can remain without a player. Unlike a normal
  // close, freeing queues no end event.
  VideoPlayer_ReleaseSurface();
  if (!g_video) return;
  FreeFeed(*g_video);
  delete g_video;
  g_video = nullptr;
}

void VideoPlayer_InstallHooks() {
  VideoPlayerHooks& h = VideoPlayer_Hooks;
  h.open = &VideoPlayer_Open;
  h.close = &VideoPlayer_Close;
  h.status = &VideoPlayer_GetStatus;
  h.setPaused = [](bool paused) { paused ? VideoPlayer_Pause() : VideoPlayer_Resume(); };
  h.seek = &VideoPlayer_Seek;
  h.setVolume = &VideoPlayer_SetVolume;
  // Passes 1.0 or 0.0 to match the setter's 0.5 threshold.
  h.setLoop = [](bool loop) { VideoPlayer_SetLoop(loop ? 1.0 : 0.0); };
  h.duration = &VideoPlayer_GetDuration;
  h.position = &VideoPlayer_GetPosition;
  h.volume = &VideoPlayer_GetVolume;
  h.draw = &VideoPlayer_Draw;
  h.releaseSurface = &VideoPlayer_ReleaseSurface;
  h.surface = &VideoPlayer_Surface;
}
