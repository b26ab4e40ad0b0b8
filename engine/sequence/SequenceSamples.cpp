// The sample rows of real, colour and audio-effect tracks: one row per
// channel, built from the played keyframes (curve keys sampled over their
// span, constant keys held), evaluated by binary search and integrated.
// Invariants: a row is rebuilt only when the played store changed since the
// rows were built (or is another store), so evaluating unchanged keyframes
// allocates nothing; every row that was built before is rebuilt with it, so
// rows never mix two versions of the keyframes.
#include <cmath>

#include "engine/platform/Console.h"
#include "engine/sequence/SequencePlayback.h"
#include "engine/sequence/SequenceTrack.h"

namespace {

// A float from a double, saturated to the float range (NaN stays NaN).
float SaturatedFloat(double v) {
  // Converting a double outside the float range is undefined in C++, so both limits are tested
  // before the cast. NaN fails both comparisons and goes through it.
  if (v > 3.4028234663852886e38) return 3.4028234663852886e38f;
  if (v < -3.4028234663852886e38) return -3.4028234663852886e38f;
  return static_cast<float>(v);
}

void AppendRowSample(CSequenceParameterTrack* track, int32_t row, float x, float y) {
  CurveSample* s = track->AddRowSample(row);
  if (!s) return;
  s->x = x;
  s->y = y;
}

// The byte of a colour that a row holds: row 0 alpha, 1 red, 2 green, 3 blue.
float ColourRowValue(uint32_t colour, int32_t row) {
  uint32_t byte = 0;
  switch (row) {
    case 0:
      byte = colour >> 24;
      break;
    case 1:
      byte = colour & 0xFFu;
      break;
    case 2:
      byte = (colour >> 8) & 0xFFu;
      break;
    case 3:
      byte = (colour >> 16) & 0xFFu;
      break;
    default:
      byte = 0;
      break;
  }
  // Colour 0xFF804020 gives row 0 255/255 = 1.0, row 1 32/255, row 2 64/255 and row 3 128/255.
  return static_cast<float>(byte) / 255.0f;
}

// The key a keyframe gives a row: its own channel, else its first one.
CCurveTrackKey* RowKey(const Keyframe* keyframe, int32_t row) {
  CTrackKeyBase* key = keyframe->Channel(row);
  if (!key && keyframe->channels) {
    // The fallback takes the first filled bucket in table order, which need not be the lowest
    // channel number. A zero hash marks an empty bucket.
    for (uint32_t i = 0; i < keyframe->channels->Capacity() && !key; ++i) {
      const OpenHashMapBucket& b = keyframe->channels->Bucket(i);
      if (b.hash != 0) key = static_cast<CTrackKeyBase*>(b.value);
    }
  }
  if (!key) return nullptr;
  const SequenceKeyType type = key->keyType;
  // These three kinds are the ones that may be cast to CCurveTrackKey; a key of another kind
  // counts as no key for the row.
  if (type != SEQ_KEY_REAL && type != SEQ_KEY_COLOUR && type != SEQ_KEY_AUDIO_EFFECT) return nullptr;
  return static_cast<CCurveTrackKey*>(key);
}

// The default case may cast to a colour key because RowKey lets through just real, audio-effect
// and colour keys. Real and effect values are the same for every row.
float ConstantKeyValue(const CCurveTrackKey* key, int32_t row) {
  switch (key->keyType) {
    case SEQ_KEY_REAL:
      return static_cast<const CRealTrackKey*>(key)->value;
    case SEQ_KEY_AUDIO_EFFECT:
      return static_cast<const CAudioEffectTrackKey*>(key)->value;
    default:
      return ColourRowValue(static_cast<const CColorTrackKey*>(key)->colour, row);
  }
}

// The effect type a parameter number selects (-1 the bus, -2 none).
int32_t EffectTypeOfSubType(int32_t subType) {
  static const int32_t kTypes[11] = {0, 11, 1, 2, 8, 3, 9, 4, 7, 5, 6};
  if (subType == 34) return -1;
  if (subType >= 35 && subType <= 45) return kTypes[subType - 35];
  return -2;
}

bool EffectParameterInfo(int32_t subType, int32_t row, float* defaultValue, bool* integer) {
  *defaultValue = 0.0f;
  *integer = false;
  // Both outputs are already set to 0 and false, so a caller may ignore the result. Type -1 still
  // reaches the hook; -2 stops here.
  const int32_t type = EffectTypeOfSubType(subType);
  if (type == -2 || !SequencePlayback_Hooks.effectParameterInfo) return false;
  return SequencePlayback_Hooks.effectParameterInfo(type, row, defaultValue, integer);
}

// The index of the last sample at or before the position (0 before the first).
int32_t LowerSample(const CurveSample* s, int32_t n, float position) {
  // Needs n of at least 1 and ascending x. With x of 0, 10, 20, 30 and position 25, mid goes 2, 3,
  // then back to 2, where it meets lo and is returned. Of two samples at the same x the later one
  // wins, so a step takes its new value exactly at the key.
  int32_t lo = 0;
  int32_t hi = n;
  int32_t mid = n / 2;
  while (lo != mid) {
    if (position >= s[mid].x) {
      lo = mid;
    } else {
      hi = mid;
    }
    mid = (lo + hi) / 2;
  }
  return mid;
}

}  // namespace

CKeyFrameStore* CSequenceParameterTrack::PlayedStore() {
  // The linked store is played only if its key type equals the track's own, since the rows are
  // read by key type. A track without a link gets its own store back from the lookup.
  CKeyFrameStore* own = GetKeyframeStore();
  CKeyFrameStore* linked = CSequenceBaseTrack_GetLinkedKeyframeStore(this);
  return linked && own && linked->keyType == own->keyType ? linked : own;
}

void CSequenceParameterTrack::RebuildSampleRow(int32_t row, float sequenceLength) {
  if (row < 0) return;
  EnsureSampleRows(row + 1);
  // Size 0 means built but empty, unlike the -1 of a row that was never asked for. The capacity
  // stays, so a rebuild reuses the row's memory.
  sampleRowSizes[row] = 0;
  CKeyFrameStore* store = PlayedStore();
  if (!store) return;
  const float end = sequenceLength + 1.0f;
  const bool colour = type == SEQ_TRACK_COLOUR;
  const int32_t count = store->keyframeCount;
  for (int32_t i = 0; i < count; ++i) {
    const Keyframe* k = store->keyframes[i];
    const CCurveTrackKey* key = RowKey(k, row);
    if (!key) continue;
    const bool last = i + 1 >= count;
    const float next = last ? end : store->keyframes[i + 1]->frame;
    const bool hasCurve = key->curveIndex != -1 || (key->curveEmbedded != 0 && key->curve);
    if (hasCurve) {
      float span = k->length;
      // A stretched key runs to the next key, or to one frame past the sequence length if it is
      // the last. With length 60 and a last key at 50 the span is 11. A next key that is not later
      // leaves the key's own length in use.
      if (k->stretch) {
        if (!last && next - k->frame > 0.0f) span = next - k->frame;
        if (last) {
          span = end - k->frame;
          if (span <= 0.0f) continue;
        }
      }
      CAnimCurve* curve = key->CurveInUse();
      if (!curve) {
        Platform_ConsoleWrite(PlatformConsole::Debug, "Could not find anim curve.\n");
        continue;
      }
      if (curve->channelCount <= 0) continue;
      // A curve with fewer channels than the track has rows gives its last channel to the
      // remaining rows.
      const int32_t channel = row < curve->channelCount ? row : curve->channelCount - 1;
      curve->AppendChannelSamples(this, channel, row, k->frame, span, colour ? 1.0f / 255.0f : 1.0f);
      continue;
    }
    const float value = ConstantKeyValue(key, row);
    AppendRowSample(this, row, k->frame, value);
    const float shorten = colour ? 1.0f : 0.0f;  // colours hold to a frame before the next key
    // The held value needs a second sample at its end, or interpolation would slope from this key
    // straight to the next. A real key at 10 with the next at 20 gets samples at 10 and 20, and
    // the next key adds its own at 20, making a step. A colour key ends at 19 and blends over the
    // last frame, so gaps of one frame or less get no second sample.
    if (k->stretch) {
      if (!last && next - k->frame > 1.0f) AppendRowSample(this, row, next - shorten, value);
      if (last && end - k->frame > 1.0f) AppendRowSample(this, row, end, value);
    } else if (k->length > 1.0f) {
      AppendRowSample(this, row, k->frame + k->length - shorten, value);
    }
  }
}

bool CSequenceParameterTrack::EvaluateChannelCached(int32_t row, float position, float sequenceLength, float* out) {
  if (!out || row < 0) return false;
  CKeyFrameStore* store = PlayedStore();
  const bool stale = row >= sampleRowCount || sampleRowSizes[row] <= 0 || store != samplesStore ||
                     (store && store->ChangedSince(samplesStamp));
  if (stale) {
    // Rows share one store pointer and one stamp. Refreshing just the requested row would make the
    // other built rows look current while they still held old keyframes.
    for (int32_t r = 0; r < sampleRowCount; ++r) {
      if (sampleRowSizes[r] >= 0 && r != row) RebuildSampleRow(r, sequenceLength);
    }
    // This call also creates the row if it lies past sampleRowCount, which makes the indexing
    // below valid.
    RebuildSampleRow(row, sequenceLength);
    samplesStore = store;
    samplesStamp = store ? store->changeStamp : -1;
  }
  const int32_t n = sampleRowSizes[row];
  if (n <= 0) return false;
  const CurveSample* s = sampleRows[row];
  const bool effect = type == SEQ_TRACK_AUDIO_EFFECT;
  float defaultValue = 0.0f;
  bool integer = false;
  if (effect) EffectParameterInfo(subType, row, &defaultValue, &integer);
  // Before the first sample a plain track holds that sample's value. An interpolated effect
  // parameter other than row 0 ramps from its default at position 0: with default 0, a first
  // sample of 1 at 20 and position 5, it gives 0.25. Other effect cases give the default.
  if (position < s[0].x) {
    if (!effect) {
      *out = s[0].y;
    } else if (interpolation != 0 && row != 0 && s[0].x > 0.0f && position >= 0.0f) {
      const float t = position / s[0].x;
      float v = (1.0f - t) * defaultValue + t * s[0].y;
      if (integer) v = std::floor(v);
      *out = v;
    } else {
      *out = defaultValue;
    }
    return true;
  }
  if (position > s[n - 1].x) {
    *out = s[n - 1].y;
    return true;
  }
  const int32_t lo = LowerSample(s, n, position);
  // Row 0 of an effect is stepped whatever the interpolation setting. Integer parameters are
  // floored after blending, so they change in whole steps.
  if (interpolation != 0 && lo + 1 < n && !(effect && row == 0)) {
    const float span = s[lo + 1].x - s[lo].x;
    const float t = span > 0.0f ? (position - s[lo].x) / span : 0.0f;
    float v = (1.0f - t) * s[lo].y + t * s[lo + 1].y;
    if (effect && integer) v = std::floor(v);
    *out = v;
    return true;
  }
  *out = s[lo].y;
  return true;
}

bool CSequenceParameterTrack::EvaluateColour(float position, float sequenceLength, uint32_t* out) {
  if (!out || !IsEnabled()) return false;
  CKeyFrameStore* store = PlayedStore();
  if (!store || store->keyframeCount <= 0) return false;
  // These shifts are the inverse of ColourRowValue: row 0 goes back to the alpha byte, rows 1 to 3
  // to red, green and blue.
  const int shifts[4] = {24, 0, 8, 16};
  uint32_t packed = 0;
  for (int32_t row = 0; row < 4; ++row) {
    float v = 1.0f;
    if (!EvaluateChannelCached(row, position, sequenceLength, &v)) return false;
    const float scaled = v * 255.0f;
    // The range is tested before the cast because converting an out-of-range float to unsigned is
    // undefined. 0.5 scales to 127.5 and is cut to 127; 1.0 takes the 255 branch.
    const uint32_t byte = scaled >= 0.0f && scaled < 255.0f ? static_cast<uint32_t>(scaled) : 255u;
    packed |= byte << shifts[row];
  }
  *out = packed;
  return true;
}

bool CSequenceParameterTrack::EvaluateChannel(int32_t channel, float position, float sequenceLength, float* out) {
  if (!out || !IsEnabled()) return false;
  // A colour track ignores the channel and answers with the whole packed colour as a number.
  if (type == SEQ_TRACK_COLOUR) {
    uint32_t colour = 0;
    if (!EvaluateColour(position, sequenceLength, &colour)) return false;
    *out = static_cast<float>(colour);
    return true;
  }
  CKeyFrameStore* store = PlayedStore();
  if (!store || store->keyframeCount <= 0) return false;
  return EvaluateChannelCached(channel, position, sequenceLength, out);
}

bool CSequenceParameterTrack::IntegrateRow(int32_t row, float from, float to, float sequenceLength, float* out) {
  if (!out || !IsEnabled()) return false;
  CKeyFrameStore* store = PlayedStore();
  if (!store || store->keyframeCount <= 0) return false;
  float probe = 0.0f;
  // The probe's value is not used; the call is made to bring the row up to date before its samples
  // are read directly below.
  if (!EvaluateChannelCached(row, from, sequenceLength, &probe)) return false;
  // Written as a negation so that a NaN bound also ends here, with an integral of 0.
  if (!(to - from > 0.0f)) {
    *out = 0.0f;
    return true;
  }
  const int32_t n = sampleRowSizes[row];
  const CurveSample* s = sampleRows[row];
  if (n == 1) {
    *out = (to - from) * s[0].y;
    return true;
  }
  // The area is the flat part before the first sample, the flat part after the last, and the
  // segments between, summed in double. Samples (0, 0) and (10, 10), interpolated and integrated
  // from 5 to 15, give 50 for the tail and 37.5 for the segment, so 87.5. A negative total is
  // given as 0.
  double sum = 0.0;
  if (from < s[0].x) sum += (static_cast<double>(std::fmin(to, s[0].x)) - from) * s[0].y;
  if (to > s[n - 1].x) sum += (static_cast<double>(to) - std::fmax(from, s[n - 1].x)) * s[n - 1].y;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const double x0 = s[i].x, x1 = s[i + 1].x;
    const double l = std::fmax(x0, from), r = std::fmin(x1, to);
    // Segments outside the range are skipped, and so are those of zero width, which would divide
    // by zero in the slope.
    if (!(r > l) || !(x1 > x0)) continue;
    if (interpolation == 1) {
      const double slope = (s[i + 1].y - s[i].y) / (x1 - x0);
      const double yl = s[i].y + (l - x0) * slope;
      const double yr = s[i].y + (r - x0) * slope;
      sum += (r - l) * (yl + yr) * 0.5;
    } else {
      sum += (r - l) * s[i].y;
    }
  }
  *out = sum < 0.0 ? 0.0f : SaturatedFloat(sum);
  return true;
}
