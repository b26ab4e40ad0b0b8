// Animation curves as objects: curves, their channels and points, and the
// global curve table.
// Invariants: a curve's `index` is the table slot that holds it (-1 before
// it is placed); a curve in the table is kept alive by the global object
// container, and a curve never stays in the table once it is released; a
// channel's samples are a cache of its points, rebuilt when stale.
#pragma once

#include <cstdint>

#include "engine/sequence/SequenceBase.h"

class CCurvePoint final : public CSequenceBaseClass {
 public:
  CCurvePoint();
  float posx = 0.0f;
  float value = 0.0f;
  float inHandleX = 0.0f;
  float inHandleY = 0.0f;
  float outHandleX = 0.0f;
  float outHandleY = 0.0f;
};

struct CurveSample {
  float x;
  float y;
};

class CSequenceParameterTrack;

class CAnimCurveChannel final : public CSequenceBaseClass {
 public:
  CAnimCurveChannel();
  ~CAnimCurveChannel() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  // Rebuilds the samples when a point changed since the channel.
  void Refresh() override;
  // Replaces the points (each recorded for the collector).
  void SetPoints(CCurvePoint* const* newPoints, int32_t count);

  // The value at x (clamped to [0, 1]) from the samples, rebuilt first when
  // stale. No samples give 0, one sample its value.
  float Evaluate(float x);
  // True without samples, or when a point changed since the channel; asks
  // the points at most once per value of the change counter.
  bool SamplesStale();
  // Empties the samples and fills them by `type`, then raises the channel's
  // stamp to its newest point's.
  void RebuildSamples();
  // Rebuilds when stale; the channel then carries the newest stamp handed out.
  void EnsureSamples();
  void BuildBezierSamples();
  void BuildCatmullRomSamples();
  // Appends a sample (0, 0); valid until the next append.
  CurveSample* AddSample();

  char* name = nullptr;
  int32_t type = 0;  // 0 linear, 1 catmull-rom, 2 bezier (others: linear)
  int32_t iterations = 16;
  int32_t pointCount = 0;
  CCurvePoint** points = nullptr;
  // The cached polyline.
  int32_t sampleCount = 0;
  int32_t sampleCapacity = 0;
  CurveSample* samples = nullptr;
};

class CAnimCurve final : public CSequenceBaseClass {
 public:
  CAnimCurve();
  ~CAnimCurve() override;
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  // Leaves the curve table before the weak references are cleared.
  void ClearWeakRefs() override;
  // Takes the newest stamp of the channels changed since the curve's own.
  void Refresh() override;
  // Replaces the channels (each recorded for the collector).
  void SetChannels(CAnimCurveChannel* const* newChannels, int32_t count);
  // Appends channel `channelIndex`'s samples, rebuilt when stale, to a row of
  // a parameter track: x scaled by scaleX and moved by offsetX, y scaled.
  void AppendChannelSamples(CSequenceParameterTrack* track, int32_t channelIndex, int32_t row, float offsetX,
                            float scaleX, float scaleY);

  int32_t index = -1;
  char* name = nullptr;
  int32_t channelCount = 0;
  CAnimCurveChannel** channels = nullptr;
  bool createdInIde = false;
};

// The one global curve table: slots double from 1 when full; a free slot is
// null; slots are cleared, never compacted.
struct AnimCurveTable {
  static int32_t curveCount;
  static int32_t slotCount;
  static CAnimCurve** curves;

  // A new curve in the first free slot, kept alive by the global container.
  static CAnimCurve* Add();
  // Null outside the table or for a free slot.
  static CAnimCurve* Get(int32_t index);
  static bool Contains(const CAnimCurve* curve);
  // Clears the first slot holding the curve and hands it to the collector;
  // nothing for null or a curve not in the table.
  static void Remove(CAnimCurve* curve);
  // Hands every curve to the collector and forgets the slots (game end).
  static void Shutdown();
  static bool Exists(int32_t index);
  // Null out of range or for a free slot.
  static const char* GetName(int32_t index);
  // The first slot whose curve has exactly this name; -1 when none.
  static int32_t FindByName(const char* name);
  // Appends the index of every occupied slot, in slot order.
  static void ListIds(int32_t** list, int32_t* count, int32_t* capacity);
};

// The script properties of the three classes (AnimCurveProperties.cpp).
extern const NativePropertyEntry AnimCurve_PropertyTable[2];
extern const NativePropertyEntry AnimCurveChannel_PropertyTable[4];
extern const NativePropertyEntry CurvePoint_PropertyTable[2];

// The "ACRV" chunk: one curve per entry, in the table's slots from 0. Every
// offset, count and name is checked against the image; a bad entry is
// refused (naming the chunk and the entry) and fails the load.
bool AnimCurveTable_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image);
