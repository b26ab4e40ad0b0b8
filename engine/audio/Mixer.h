// The renderer's one rendering routine and its helpers. Mixer_Render
// resamples every active source into its bus and converts the bus graph's
// result to the device's format; Mixer_AdvanceSources then moves sources on
// by what they played and retires those that ended. Positions are 14-bit
// fixed point; all mixing is 32-bit float, so a block is bit-for-bit the
// same at every optimisation level. The log's samples reach other threads
// only through the snapshot, whose sets change hands under its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/audio/ALsource.h"

struct ALCdevice_struct;
struct ZqrOpenALContext;

constexpr int32_t kMixFractionBits = 14;
constexpr uint32_t kMixFractionOne = 1u << kMixFractionBits;
constexpr uint32_t kMixFractionMask = kMixFractionOne - 1;

void Mixer_Render(ALCdevice_struct* device, void* out, int32_t frames, bool spatialise);
void Mixer_AdvanceSources(ALCdevice_struct* device, int32_t frames);

// Resampling: fills `out` with up to `frames` frames of the source's current
// buffer (its channels interleaved) from a copy of its position; returns the
// frames produced.
using MixFunction = int32_t (*)(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                                const ALCdevice_struct* device);
int32_t Mix_Mono8(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                  const ALCdevice_struct* device);
int32_t Mix_Mono16(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                   const ALCdevice_struct* device);
int32_t Mix_MonoFloat(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                      const ALCdevice_struct* device);
int32_t Mix_Stereo8(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                    const ALCdevice_struct* device);
int32_t Mix_Stereo16(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                     const ALCdevice_struct* device);
int32_t Mix_StereoFloat(float* out, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                        const ALCdevice_struct* device);
// The function for a layout, or null (double samples, more than 2 channels).
MixFunction Mixer_FindMixFunction(int32_t channels, int32_t bytesPerSample);
// Fixed-point step per output frame: pitch factor x pitch x rate ratio.
int32_t Mixer_Step(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device);

// Adds `frames` source frames into dest from frame `firstFrame` on, each
// output channel's gain ramping from start to target over `rampLength`.
void Mixer_AccumulateWithGains(const ALCdevice_struct* device, int32_t sourceChannels, const float* source,
                               int32_t outputChannels, float* dest, const float* startGains, const float* targetGains,
                               int32_t rampLength, int32_t firstFrame, int32_t frames);
float Mixer_UpmixCoefficient(const ALCdevice_struct* device, int32_t sourceChannels, int32_t outputChannels,
                             int32_t sourceChannel, int32_t outputChannel);

// Per-block gains and Doppler factor of a source; allocates nothing.
void ALsource_ComputeMixParams(const ALsource* source, const ZqrOpenALContext* context, const ALCdevice_struct* device,
                               float gain, SourceMixParams* out, bool spatialise);
int32_t ALsource_PanIndex(float re, float im);
void Vec3_Normalize(float* v);

// One rendered block, for the debug overlay's plot.
struct MixLogEntry {
  const void* out;
  int32_t frames;
  int32_t channels;
  int32_t bytesPerSample;
};
struct MixLog {
  std::vector<MixLogEntry> entries;  // entries.size() is the count
  size_t largest = 0;
};

// A logged block's samples, copied out of the device's output while it was
// still the device's to read.
struct MixSnapshotBlock {
  std::vector<uint8_t> bytes;  // frames x channels x bytesPerSample
  int32_t frames = 0;
  int32_t channels = 0;
  int32_t bytesPerSample = 0;
};
// Blocks of one log; the first `count` are in use, the rest keep their
// storage for the next time.
struct MixSnapshotSet {
  std::vector<MixSnapshotBlock> blocks;
  size_t count = 0;
};
// The log's samples handed from the device thread to readers. The device
// thread copies each block it logs into `back`; the advance that empties the
// log swaps `back` with `middle` under `lock`; a reader swaps a newer
// `middle` into `front` under the same lock and copies from `front` after
// releasing it. Only set handles move under `lock`, so neither side waits
// on the other's copying, and once the three sets have grown to the block
// size a steady stream allocates nothing on the device thread.
struct MixSnapshot {
  MixSnapshotSet back;  // device thread only
  std::mutex lock;
  MixSnapshotSet middle;   // under lock
  bool fresh = false;      // under lock: middle is newer than front
  uint64_t published = 0;  // under lock: sets handed over so far
  std::mutex readLock;     // one reader at a time
  MixSnapshotSet front;    // under readLock
};
// Device thread: copies the block just written to `out` into the set being
// filled.
void MixSnapshot_Record(MixSnapshot& snapshot, const void* out, int32_t frames, int32_t channels,
                        int32_t bytesPerSample);
// Device thread: hands over the blocks recorded since the last hand-over; a
// log that recorded nothing keeps the previous set current.
void MixSnapshot_Publish(MixSnapshot& snapshot);
// Any thread: the blocks of the newest set handed over (none before the
// first), copied into `out`, whose storage is reused; returns how many sets
// have been handed over so far.
uint64_t MixSnapshot_Copy(MixSnapshot& snapshot, std::vector<MixSnapshotBlock>* out);
// The same for the current library state's mixer.
uint64_t Mixer_CopySnapshot(std::vector<MixSnapshotBlock>* out);

// The mix clock: when the last block was mixed and when it ends, in
// nanoseconds on the library's clock, and the fraction of a frame carried
// between waits. The main thread's tick seeds lastMix once while the device
// thread may be mixing, so it is atomic.
struct MixClock {
  std::atomic<int64_t> lastMix{0};
  int64_t blockEnd = 0;
  double carried = 0.0;
};
int64_t MixClock_Now();
void MixClock_MarkBlock(int32_t frames, uint32_t rate);
// Waits until `frames` frames beyond the last block's end have passed;
// returns how many frames beyond that the clock is.
int32_t MixClock_WaitFrames(int32_t frames, uint32_t rate);
