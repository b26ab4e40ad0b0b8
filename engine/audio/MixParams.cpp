// Per-block gains of a source: distance attenuation by the source's own
// model, the cone, the minimum and listener gains, the Doppler factor, and
// the spread over the device's speakers through its panning table. Writes
// nothing but its output block and allocates nothing, so the mixer may call
// it under the registry lock once or twice per source per block.
#include <algorithm>
#include <cmath>

#include "engine/audio/ALCdevice.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/ZqrOpenALContext.h"

namespace {

constexpr float kMixPi = 3.1415927f;

float MixDot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void MixCross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Takes w into the listener's frame: (U.w, V.w, -N.w).
void MixToListener(const float* u, const float* v, const float* n, const float* w, float* out) {
  out[0] = MixDot(u, w);
  out[1] = MixDot(v, w);
  out[2] = -MixDot(n, w);
}

// Inverse falloff scaled by the rolloff: r 1, f 1 and d 4 give 1 / (3 + 1) = 0.25. A divisor at or
// below 0, which a distance well inside r can produce with a large f, gives 1 instead of a
// negative or infinite gain.
float InverseGain(float d, float r, float f) {
  const float divisor = (d - r) * f + r;
  return r > 0.0f && divisor > 0.0f ? r / divisor : 1.0f;
}
// Falls in a straight line from 1 at r to 1 - f at m, and min(m, d) stops the fall there. Nothing
// limits d from below, so without clamping a source nearer than r gets more than 1: r 1, m 11, f
// 1, d 0 gives 1.1.
float LinearGain(float d, float r, float m, float f) {
  return r != m ? 1.0f - (std::min(m, d) - r) * f / (m - r) : 1.0f;
}
float ExponentGain(float d, float r, float f) { return d > 0.0f && r > 0.0f ? std::pow(d / r, -f) : 1.0f; }

// The plain models take the true distance d, the clamped and power ones take dc, which the caller
// has limited to [r, m]. That range is empty when r > m, hence the early gain of 1.
float DistanceGain(int32_t model, float d, float dc, float r, float m, float f) {
  switch (model) {
    case AL_INVERSE_DISTANCE:
      return InverseGain(d, r, f);
    case AL_INVERSE_DISTANCE_CLAMPED:
      return r > m ? 1.0f : InverseGain(dc, r, f);
    case AL_LINEAR_DISTANCE:
      return LinearGain(d, r, m, f);
    case AL_LINEAR_DISTANCE_CLAMPED:
      return r > m ? 1.0f : LinearGain(dc, r, m, f);
    case AL_EXPONENT_DISTANCE:
      return ExponentGain(d, r, f);
    case AL_EXPONENT_DISTANCE_CLAMPED:
      return r > m ? 1.0f : ExponentGain(dc, r, f);
    case AL_INVERSE_POWER_DISTANCE: {
      // The power term runs from 1 at r down to 0 at m, so the sound is silent at the maximum
      // distance. With r 1, m 5, f 1 and dc 3 it is 0.5^0.6 = 0.66, times 1/3 for the inverse
      // part, about 0.22.
      const float divisor = (dc - r) * f + r;
      if (!(r < m && r > 0.0f && divisor > 0.0f)) return 1.0f;
      return std::pow((m - dc) / (m - r), dc / m) * r / divisor;
    }
    case AL_EXPONENT_POWER_DISTANCE:
      if (r >= m || r <= 0.0f) return 1.0f;
      return std::pow((m - dc) / (m - r), dc / m) * std::pow(dc / r, -f);
    default:
      return 1.0f;
  }
}

// A speed that reaches vmax = c / k would make the Doppler divisor c - k * speed zero or flip its
// sign. Pulled back to vmax - 1, the divisor comes out as k.
float ClampSpeed(float v, float vmax) {
  if (v >= vmax) return vmax - 1.0f;
  if (v <= -vmax) return 1.0f - vmax;
  return v;
}

}  // namespace

// A zero vector stays zero instead of turning into NaN; this happens when the source sits exactly
// on the listener or has no direction.
void Vec3_Normalize(float* v) {
  const float length = std::sqrt(MixDot(v, v));
  if (length > 0.0f) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
}

// Maps a direction to a step around the circle without trigonometry: the share of |im| gives 0 to
// 128 within a quadrant, then the signs mirror it. (1, 0) is 0, (1, 1) is 64, (0, 1) is 128, (-1,
// 0) is 256 and (0, -1) is 384. The final modulo folds a full turn back into the table's range.
int32_t ALsource_PanIndex(float re, float im) {
  const float s = std::fabs(re) + std::fabs(im);
  int32_t p = s > 0.0f ? int32_t(128.0f * std::fabs(im) / s + 0.5f) : 0;
  if (re < 0.0f) p = 256 - p;
  if (im < 0.0f) p = 512 - p;
  return ((p % kPanDirections) + kPanDirections) % kPanDirections;
}

void ALsource_ComputeMixParams(const ALsource* source, const ZqrOpenALContext* context, const ALCdevice_struct* device,
                               float gain, SourceMixParams* out, bool spatialise) {
  float p[3], vs[3], vl[3] = {0.0f, 0.0f, 0.0f}, dir[3];
  // A relative source is already in the listener's frame, so nothing is rotated and vl stays zero.
  if (source->sourceRelative) {
    std::copy_n(source->position, 3, p);
    std::copy_n(source->velocity, 3, vs);
    std::copy_n(source->direction, 3, dir);
  } else {
    float n[3], v[3], u[3];
    std::copy_n(context->listenerAt, 3, n);
    std::copy_n(context->listenerUp, 3, v);
    Vec3_Normalize(n);
    Vec3_Normalize(v);
    // At and up need not be perpendicular, so their cross product may be shorter than 1 and is
    // normalised again. At (0, 0, -1) with up (0, 1, 0) gives u = (1, 0, 0), the listener's right.
    MixCross(n, v, u);
    Vec3_Normalize(u);
    const float rel[3] = {source->position[0] - context->listenerPosition[0],
                          source->position[1] - context->listenerPosition[1],
                          source->position[2] - context->listenerPosition[2]};
    MixToListener(u, v, n, rel, p);
    MixToListener(u, v, n, source->velocity, vs);
    MixToListener(u, v, n, context->listenerVelocity, vl);
    MixToListener(u, v, n, source->direction, dir);
  }

  float toListener[3] = {-p[0], -p[1], -p[2]};
  Vec3_Normalize(toListener);
  Vec3_Normalize(dir);
  const float d = std::sqrt(MixDot(p, p));
  const float r = source->referenceDistance;
  const float m = source->maxDistance;
  const float f = source->rolloffFactor;
  const float dc = std::min(m, std::max(r, d));

  const float distanceGain = DistanceGain(source->distanceModel, d, dc, r, m, f) * gain;

  // Whole cone angles, not halves; at the inner edge the gain is 1.
  const float cosine = std::clamp(MixDot(toListener, dir), -1.0f, 1.0f);
  // The clamp above matters here: rounding can push the dot product just past 1, and acos would
  // then return NaN.
  const float angle = std::acos(cosine) * 180.0f / kMixPi;
  const float ci = source->coneInnerAngle;
  const float co = source->coneOuterAngle;
  float cone = 1.0f;
  // Between the cones the gain is interpolated: inner 60, outer 120, outer gain 0.2 and angle 90
  // give 1 - 0.8 * 0.5 = 0.6. That branch implies ci < angle <= co, so co - ci is not zero.
  if (angle > co)
    cone = source->coneOuterGain;
  else if (angle > ci)
    cone = 1.0f + (source->coneOuterGain - 1.0f) * (angle - ci) / (co - ci);

  // The minimum gain is applied before the listener's, so a listener gain of 0 still silences the
  // source.
  const float mixGain = std::max(source->minGain, distanceGain * cone) * context->listenerGain;

  *out = SourceMixParams();
  const int32_t channels = std::clamp<int32_t>(device->channels, 0, kSpeakerCount);
  if (source->directChannels) {
    out->doppler = 1.0f;
    for (int32_t j = 0; j < channels; ++j) out->gains[j] = mixGain;
    return;
  }

  const float k = source->dopplerFactor * context->dopplerFactor;
  out->doppler = 1.0f;
  if (k != 0.0f) {
    const float c = context->speedOfSound * context->dopplerVelocity;
    const float vmax = c / k;
    // Both speeds are measured along the line from source to listener, so a positive one means an
    // approaching source but a receding listener. With k 1 and c 340, a source closing at 34 gives
    // 340 / 306 = 1.11.
    const float sourceSpeed = ClampSpeed(MixDot(toListener, vs), vmax);
    const float listenerSpeed = ClampSpeed(MixDot(toListener, vl), vmax);
    out->doppler = (c - k * listenerSpeed) / (c - k * sourceSpeed);
  }

  // Dividing by at least r makes the sound less directional inside the reference distance: r 2 and
  // d 1 straight ahead give spread 0.5, and d 0 spreads it evenly. Height does the same, as only x
  // and z count.
  const float s = std::max(r, d);
  float x = p[0];
  float z = p[2];
  if (s > 0.0f) {
    x /= s;
    z /= s;
  }
  const int32_t index = ALsource_PanIndex(-z, x);
  const float spread = std::min(std::sqrt(x * x + z * z), 1.0f);
  const float even = (1.0f - spread) / std::sqrt(float(std::max(channels, 1)));
  for (int32_t j = 0; j < channels; ++j) {
    const int32_t speaker = device->channelOrder[j];
    // The range test also guards the panning column. Speakers that fail it, and the low frequency
    // one, get the plain gain.
    if (spatialise && speaker != kSpeakerLowFrequency && speaker >= 0 && speaker < kSpeakerCount) {
      out->gains[j] = (spread * device->panning[index][speaker] + even) * mixGain;
    } else {
      out->gains[j] = mixGain;
    }
  }
}
