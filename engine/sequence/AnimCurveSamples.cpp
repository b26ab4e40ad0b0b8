// Curve sampling and evaluation: the cached polyline of a channel, built
// from its points (straight lines, cubic bezier segments or a centripetal
// catmull-rom spline) and interpolated linearly.
// Invariants: samples are rebuilt only when a point's stamp says it changed
// since the channel's (or when there are none), so evaluating an unchanged
// channel allocates nothing; a sample count never overflows (a build that
// would need more samples than an int holds adds none).
#include <cmath>
#include <cstdint>

#include "engine/platform/Console.h"
#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/SequenceTrack.h"

namespace {

// The catmull-rom scratch points, reused by every channel; grown, never shrunk.
struct CurveScratchPoint {
  float x;
  float y;
};
CurveScratchPoint* g_curveScratch = nullptr;
int32_t g_curveScratchCapacity = 0;

// The number of samples a build would make, or -1 when it would not fit.
int32_t CurveSampleTotal(int64_t segments, int64_t perSegment) {
  if (perSegment < 0) perSegment = 0;
  const int64_t total = segments * perSegment + 1;
  return total > INT32_MAX / 16 ? -1 : static_cast<int32_t>(total);
}

void ReserveSamples(CAnimCurveChannel* channel, int32_t total) {
  while (channel->sampleCapacity < total) Sequence_GrowArray(&channel->samples, &channel->sampleCapacity);
}

}  // namespace

CurveSample* CAnimCurveChannel::AddSample() {
  if (sampleCount == sampleCapacity) Sequence_GrowArray(&samples, &sampleCapacity);
  CurveSample* s = &samples[sampleCount++];
  s->x = 0.0f;
  s->y = 0.0f;
  return s;
}

void CAnimCurveChannel::BuildBezierSamples() {
  if (pointCount < 2) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
    return;
  }
  const int64_t steps = 2 * static_cast<int64_t>(iterations);
  const int32_t total = CurveSampleTotal(pointCount - 1, steps);
  if (total < 0) return;
  ReserveSamples(this, sampleCount + total);
  const float step = steps > 0 ? 1.0f / static_cast<float>(steps) : 0.0f;
  for (int32_t i = 0; i + 1 < pointCount; ++i) {
    const CCurvePoint* a = points[i];
    const CCurvePoint* b = points[i + 1];
    const float p0x = a->posx, p0y = a->value;
    const float p3x = b->posx, p3y = b->value;
    const float p1x = p0x + a->outHandleX, p1y = p0y + a->outHandleY;
    const float p2x = p3x + b->inHandleX, p2y = p3y + b->inHandleY;
    for (int64_t j = 0; j < steps; ++j) {
      const float t = static_cast<float>(j) * step;
      const float u = 1.0f - t;
      CurveSample* s = AddSample();
      s->x = 3.0f * p1x * u * u * t + u * u * u * p0x + 3.0f * p2x * u * t * t + t * t * t * p3x;
      s->y = 3.0f * p1y * u * u * t + u * u * u * p0y + 3.0f * p2y * u * t * t + t * t * t * p3y;
    }
  }
  CurveSample* last = AddSample();
  last->x = points[pointCount - 1]->posx;
  last->y = points[pointCount - 1]->value;
}

void CAnimCurveChannel::BuildCatmullRomSamples() {
  if (pointCount < 2) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n");
    return;
  }
  const int32_t total = CurveSampleTotal(pointCount - 1, iterations);
  if (total < 0) return;
  // Values are normalised by their range (when above 1) for the spacing of
  // the knots, and scaled back for the samples.
  float minimum = 3.40282347e38f;
  float maximum = 1.17549435e-38f;
  for (int32_t i = 0; i < pointCount; ++i) {
    const float v = points[i]->value;
    if (v < minimum) minimum = v;
    if (v > maximum) maximum = v;
  }
  float range = maximum - minimum;
  if (!(range > 1.0f)) range = 1.0f;
  const float inverse = 1.0f / range;
  if (g_curveScratchCapacity < pointCount + 2) {
    const int32_t wanted = pointCount + 2;
    MemoryManager_ResizePointer(&g_curveScratch, static_cast<size_t>(wanted) * sizeof(CurveScratchPoint), __FILE__,
                                __LINE__);
    g_curveScratchCapacity = wanted;
  }
  CurveScratchPoint* e = g_curveScratch;
  for (int32_t i = 0; i < pointCount; ++i) e[i + 1] = {points[i]->posx, (points[i]->value - minimum) * inverse};
  e[0] = e[1];
  e[pointCount + 1] = e[pointCount];
  ReserveSamples(this, sampleCount + total);

  const auto knot = [](const CurveScratchPoint& a, const CurveScratchPoint& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    float d = dx * dx + dy * dy;
    if (d == 0.0f) d = 0.0001f;
    return std::pow(std::sqrt(static_cast<double>(d)), 0.5);
  };
  // ((tb - t) A + (t - ta) B) / (tb - ta), weights in double, each
  // coordinate rounded to float.
  const auto blend = [](const CurveScratchPoint& a, const CurveScratchPoint& b, double ta, double tb, double t) {
    const double wa = (tb - t) / (tb - ta);
    const double wb = (t - ta) / (tb - ta);
    return CurveScratchPoint{static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y)};
  };
  for (int32_t s = 0; s + 1 < pointCount; ++s) {
    const CurveScratchPoint& p0 = e[s];
    const CurveScratchPoint& p1 = e[s + 1];
    const CurveScratchPoint& p2 = e[s + 2];
    const CurveScratchPoint& p3 = e[s + 3];
    const double t0 = 0.0;
    const double t1 = knot(p0, p1);
    const double t2 = t1 + knot(p1, p2);
    const double t3 = t2 + knot(p2, p3);
    float previousX = p1.x;
    for (int32_t j = 0; j < iterations; ++j) {
      const double t = t1 + j * (t2 - t1) / iterations;
      const CurveScratchPoint a1 = blend(p0, p1, t0, t1, t);
      const CurveScratchPoint a2 = blend(p1, p2, t1, t2, t);
      const CurveScratchPoint a3 = blend(p2, p3, t2, t3, t);
      const CurveScratchPoint b1 = blend(a1, a2, t0, t2, t);
      const CurveScratchPoint b2 = blend(a2, a3, t1, t3, t);
      const CurveScratchPoint c = blend(b1, b2, t1, t2, t);
      float x = c.x;
      if (!(x > previousX)) x = previousX;
      if (!(p2.x > x)) x = p2.x;
      previousX = x;
      CurveSample* sample = AddSample();
      sample->x = x;
      sample->y = c.y * range + minimum;
    }
  }
  CurveSample* last = AddSample();
  last->x = points[pointCount - 1]->posx;
  last->y = points[pointCount - 1]->value;
}

void CAnimCurveChannel::RebuildSamples() {
  sampleCount = 0;
  if (type == 1) {
    BuildCatmullRomSamples();
  } else if (type == 2) {
    BuildBezierSamples();
  } else {
    ReserveSamples(this, pointCount);
    for (int32_t i = 0; i < pointCount; ++i) {
      CurveSample* s = AddSample();
      s->x = points[i]->posx;
      s->y = points[i]->value;
    }
  }
  for (int32_t i = 0; i < pointCount; ++i) {
    if (points[i]->changeStamp > changeStamp) changeStamp = points[i]->changeStamp;
  }
}

bool CAnimCurveChannel::SamplesStale() {
  if (sampleCount == 0) return true;
  if (checkStamp >= SequenceChangeCounter) return false;
  checkStamp = SequenceChangeCounter;
  for (int32_t i = 0; i < pointCount; ++i) {
    if (points[i]->ChangedSince(changeStamp)) return true;
  }
  return false;
}

void CAnimCurveChannel::EnsureSamples() {
  if (!SamplesStale()) return;
  RebuildSamples();
  // The newest stamp handed out so far: every later change of a point gets
  // a greater one and is seen. (The counter itself is what the next change
  // gets, which would make that change look old.)
  changeStamp = SequenceChangeCounter - 1;
}

void CAnimCurveChannel::Refresh() {
  for (int32_t i = 0; i < pointCount; ++i) {
    if (points[i]->ChangedSince(changeStamp)) {
      RebuildSamples();
      return;
    }
  }
}

float CAnimCurveChannel::Evaluate(float x) {
  EnsureSamples();
  if (!(x >= 0.0f)) x = 0.0f;  // NaN too
  if (x > 1.0f) x = 1.0f;
  if (sampleCount == 0) return 0.0f;
  if (sampleCount == 1) return samples[0].y;
  int32_t lo = 0;
  int32_t hi = sampleCount - 1;
  int32_t probe = hi / 2;
  while (probe != lo) {
    if (samples[probe].x <= x) {
      lo = probe;
    } else {
      hi = probe;
    }
    probe = (lo + hi) / 2;
  }
  const CurveSample& a = samples[lo];
  const CurveSample& b = samples[lo + 1];
  if (a.x == b.x) return a.y;
  return (x - a.x) / (b.x - a.x) * (b.y - a.y) + a.y;
}

void CAnimCurve::AppendChannelSamples(CSequenceParameterTrack* track, int32_t channelIndex, int32_t row, float offsetX,
                                      float scaleX, float scaleY) {
  if (channelIndex < 0 || channelIndex >= channelCount || !channels[channelIndex]) return;
  CAnimCurveChannel* channel = channels[channelIndex];
  channel->EnsureSamples();
  for (int32_t i = 0; i < channel->sampleCount; ++i) {
    const CurveSample sample = channel->samples[i];
    CurveSample* out = track->AddRowSample(row);
    if (!out) return;
    out->x = scaleX * sample.x + offsetX;
    out->y = scaleY * sample.y;
  }
}
