// Parameter tracks: the name table that turns a track name into its
// parameter number, and the evaluation of a track's parameter sub-tracks
// into its evaluation node, with the audio buses and effects they drive.
// Invariants: setParameterMask, overrideFlags and the origin start over at
// every evaluation; appliedParameterMask keeps only bits 0-31 other than 16
// (origins and the high parameters apply every time); a track's effect is
// made once and put in a bus slot at most once, so a full bus raises its
// error once per track.
#include <strings.h>
#include <cstring>

#include "engine/sequence/SequencePlayback.h"
#include "engine/value/Error.h"

namespace {

// Turns the parameter sub-tracks of a track into field values on its evaluation node and into
// settings on audio buses and effects. DeriveSubType maps a track's name to a number;
// EvaluateParameterTracks then walks the sub-tracks in list order, decides from applyOnce and two
// masks whether each may write, and hands it to ApplyParameter, which switches on that number.
// Fields such as posx are not reset, so the node carries state from one evaluation to the next.
// Audio parameters bypass the node and go through SequencePlayback_Hooks, whose entries may be
// null.
struct ParameterName {
  const char* name;
  int32_t subType;
};
// Compared in this order; the second "rotation" is never reached.
const ParameterName kParameterNames[] = {
    {"position", 14},
    {"scale", 15},
    {"gain", 5},
    {"pitch", 6},
    {"falloff", 7},
    {"rotation", 8},
    {"blend_add", 9},
    {"blend_multiply", 10},
    {"mask", 12},
    {"subject", 13},
    {"origin", 16},
    {"image_speed", 17},
    {"image_index", 18},
    {"image_angle", 8},
    {"rotation", 8},
    {"image_blend", 10},
    {"frameSize", 20},
    {"characterSpacing", 21},
    {"lineSpacing", 22},
    {"paragraphSpacing", 23},
    {"frame_size", 20},
    {"character_spacing", 21},
    {"line_spacing", 22},
    {"paragraph_spacing", 23},
    {"texteffect_thickness", 24},
    {"texteffect_coreColour", 25},
    {"texteffect_glowStart", 26},
    {"texteffect_glowEnd", 27},
    {"texteffect_glowColour", 28},
    {"texteffect_outlineDist", 29},
    {"texteffect_outlineColour", 30},
    {"textEffect_shadowSoftness", 31},
    {"textEffect_shadowOffset", 32},
    {"textEffect_shadowColour", 33},
    {"audioEffect_bus", 34},
    {"audioEffect_bitcrusher", 35},
    {"audioEffect_compressor", 36},
    {"audioEffect_delay", 37},
    {"audioEffect_gain", 38},
    {"audioEffect_hishelf", 39},
    {"audioEffect_hpf2", 40},
    {"audioEffect_loshelf", 41},
    {"audioEffect_lpf2", 42},
    {"audioEffect_peakeq", 43},
    {"audioEffect_reverb1", 44},
    {"audioEffect_tremolo", 45},
};

constexpr int32_t kBusEffectSlots = 8;
constexpr int32_t kMaxAudioParameters = 32;

// Audio effect types by parameter number 35-45.
const int32_t kEffectTypes[11] = {0, 11, 1, 2, 8, 3, 9, 4, 7, 5, 6};

float ColourComponent(uint32_t colour, int shift) {
  return static_cast<float>(static_cast<double>((colour >> shift) & 0xFFu) / 255.0);
}
float ColourAlpha(uint32_t colour) { return static_cast<float>(colour >> 24) / 255.0f; }

// The lowest byte lands in out[0] and the highest in out[3]: 0x80FF0000 gives 0, 0, 1 and about
// 0.502.
void ColourToFloats(uint32_t colour, float out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = ColourComponent(colour, 8 * c);
}

// A float value of any parameter track's channel (a colour track gives its
// packed colour as a number); false without a value.
bool EvaluateNumber(CSequenceParameterTrack* q, int32_t channel, float head, float length, float* out) {
  return q->EvaluateChannel(channel, head, length, out);
}

// The packed colour of a parameter track; a number is taken as a colour word.
bool EvaluateColourWord(CSequenceParameterTrack* q, float head, float length, uint32_t* out) {
  if (q->type == SEQ_TRACK_COLOUR) return q->EvaluateColour(head, length, out);
  float v = 0.0f;
  // Without a value the output is left alone, so the caller's default stands. Otherwise a number
  // from 0 to below 4294967296 loses its fraction (255.9 gives 255), and anything else, NaN
  // included, becomes 0, because converting it to an unsigned integer would be undefined.
  if (!q->EvaluateChannel(0, head, length, &v)) return false;
  *out = v >= 0.0f && v < 4294967296.0f ? static_cast<uint32_t>(v) : 0u;
  return true;
}

// The bus belongs to the parent audio track and is shared by the effect tracks below it; the first
// one to need it creates it. The result is null when the parent is not an audio track, or when no
// bus exists and none could be made.
ZqrObjectBase* EnsureBus(CSequenceAudioEffectTrack* q) {
  CSequenceBaseTrack* owner = q->parentTrack;
  if (!owner || owner->type != SEQ_TRACK_AUDIO) return nullptr;
  auto* audio = static_cast<CSequenceAudioTrack*>(owner);
  if (!audio->bus && SequencePlayback_Hooks.busCreate) {
    audio->bus = SequencePlayback_Hooks.busCreate();
    if (audio->bus) GC_WriteBarrier(audio, audio->bus);
  }
  return audio->bus;
}

// Sets every parameter the track has a channel for, from the current values.
void DriveAudioParameters(CSequenceAudioEffectTrack* q, ZqrObjectBase* target, bool bus, float head, float length) {
  double current[kMaxAudioParameters];
  const auto get = bus ? SequencePlayback_Hooks.busGetParameters : SequencePlayback_Hooks.effectGetParameters;
  const auto set = bus ? SequencePlayback_Hooks.busSetParameter : SequencePlayback_Hooks.effectSetParameter;
  if (!get || !set) return;
  int32_t count = get(target, current, kMaxAudioParameters);
  // The hook may report more parameters than the local array has room for, so the loop is held to
  // 32.
  if (count > kMaxAudioParameters) count = kMaxAudioParameters;
  for (int32_t i = 0; i < count; ++i) {
    const double c = current[i];
    // The value starts as the current setting, so a channel without keys writes back what was
    // there. The clamp keeps the double within float range: 1e300 becomes 3.4e38.
    float value = c > 3.4e38 ? 3.4e38f : (c < -3.4e38 ? -3.4e38f : static_cast<float>(c));
    q->EvaluateChannel(i, head, length, &value);
    set(target, i, value);
  }
}

void ApplyAudioEffect(CSequenceAudioEffectTrack* q, int32_t n, bool blocked, float head, float length) {
  if (!q->effect && SequencePlayback_Hooks.effectCreate) {
    // Parameter 35 reads entry 0 and gets type 0, 36 gets type 11, and 45 reads the last entry and
    // gets type 6. The caller has already limited n to 35-45.
    q->effect = SequencePlayback_Hooks.effectCreate(kEffectTypes[n - 35]);
    if (q->effect) GC_WriteBarrier(q, q->effect);
    ZqrObjectBase* bus = EnsureBus(q);
    if (q->effect && bus && SequencePlayback_Hooks.busGetEffect && SequencePlayback_Hooks.busSetEffect) {
      // Slots fill from the top down: the first effect takes slot 7, the next slot 6. With all
      // eight taken the search ends at -1 and the error is raised.
      int32_t slot = kBusEffectSlots - 1;
      while (slot >= 0 && SequencePlayback_Hooks.busGetEffect(bus, slot)) --slot;
      if (slot >= 0) {
        SequencePlayback_Hooks.busSetEffect(bus, slot, q->effect);
      } else {
        Error_Raise("Failed to push effect to bus. Audio tracks cannot hold more than %d audio effect tracks\n",
                    kBusEffectSlots);
      }
    }
  }
  // Blocking stops the parameter writes but not the creation above, so a blocked track still gets
  // its effect and bus slot.
  if (q->effect && !blocked) DriveAudioParameters(q, q->effect, false, head, length);
}

// The track whose keys hold the head (its linked store when linked), for
// the image offset of an image-speed track.
void ComputeImageOffset(CSequenceBaseTrack* track, CSequenceParameterTrack* q, float head, float length,
                        TrackEvalNode* node) {
  // The offset stays at -1 when the track is neither graphic nor instance, has no key store, has
  // no key at the head, or the integration fails.
  node->imageOffset = -1.0f;
  if (track->type != SEQ_TRACK_GRAPHIC && track->type != SEQ_TRACK_INSTANCE) return;
  CKeyFrameStore* store = CSequenceBaseTrack_GetLinkedKeyframeStore(track);
  if (!store) return;
  const int32_t k = store->FindKeyframeAt(head, length);
  if (k < 0) return;
  float offset = 0.0f;
  if (q->IntegrateRow(0, store->keyframes[k]->frame, head, length, &offset)) node->imageOffset = offset;
}

TextEffects* NodeTextEffects(TrackEvalNode* node) {
  // The block is allocated on first use, so a node that meets no text effect parameter keeps a
  // null pointer.
  if (!node->textEffects) node->textEffects = new TextEffects();
  return node->textEffects;
}

// Applies one parameter track; `blocked` when an applyOnce track meets a
// parameter set earlier in this evaluation.
void ApplyParameter(CSequenceBaseTrack* track, CSequenceParameterTrack* q, int32_t n, bool blocked, float head,
                    float length, TrackEvalNode* node) {
  const bool real = q->type == SEQ_TRACK_REAL;
  const bool colour = q->type == SEQ_TRACK_COLOUR;
  const bool effect = q->type == SEQ_TRACK_AUDIO_EFFECT;
  // The shift is done in 64 bits because node parameters go up to 33.
  const uint64_t bit = uint64_t(1) << n;
  const auto value = [&](int32_t channel, float* field) {
    if (!blocked) EvaluateNumber(q, channel, head, length, field);
  };
  // Leaving by break sets the parameter's mask bit, even when the track was blocked or gave no
  // value; leaving by return, as for a wrong track type, does not. Later applyOnce tracks for the
  // same parameter depend on that bit.
  switch (n) {
    case 5:
    case 6:
      if (!real) return;
      value(0, n == 5 ? &node->gain : &node->pitch);
      break;
    case 7:
      if (!real) return;
      value(0, &node->falloffRef);
      value(1, &node->falloffMax);
      value(2, &node->falloffFactor);
      break;
    case 8:
      value(0, &node->rotation);
      break;
    case 9:
    case 10: {
      // Unlike the numeric fields, a colour without a value falls back to a neutral one: adding 0
      // in each component, or multiplying by 1.
      uint32_t word = n == 9 ? 0u : 0xFFFFFFFFu;
      if (!blocked) EvaluateColourWord(q, head, length, &word);
      if (!blocked) ColourToFloats(word, n == 9 ? node->coloradd : node->colormultiply);
      break;
    }
    case 14:
      value(0, &node->posx);
      value(1, &node->posy);
      break;
    case 15:
      value(0, &node->scalex);
      value(1, &node->scaley);
      break;
    case 16:
      value(0, &node->xorigin);
      value(1, &node->yorigin);
      break;
    case 17:
      if (!real) return;
      if (!blocked) {
        value(0, &node->imagespeed);
        // Flag 4 records an image speed and flag 8 an image index, so a node given both holds 12.
        // A blocked track sets neither.
        node->overrideFlags |= 4;
        ComputeImageOffset(track, q, head, length, node);
      }
      break;
    case 18:
      if (!real) return;
      if (!blocked) {
        value(0, &node->imageindex);
        node->overrideFlags |= 8;
      }
      break;
    case 20:
    case 21:
    case 22:
    case 23: {
      if (!real) return;
      // Rows are n - 20, columns are channels, and -1 means no such channel. Parameter 20 writes
      // words 0 and 2, while 21, 22 and 23 write words 3, 4 and 1 from channel 0.
      static const int32_t kWords[4][2] = {{0, 2}, {3, -1}, {4, -1}, {1, -1}};
      for (int32_t c = 0; c < 2 && !blocked; ++c) {
        const int32_t word = kWords[n - 20][c];
        if (word < 0) continue;
        float v = node->TextWord(word);
        if (EvaluateNumber(q, c, head, length, &v)) node->SetTextWord(word, v);
      }
      break;
    }
    case 24:
    case 26:
    case 27:
    case 29:
    case 31:
    case 32: {
      if (!real) return;
      TextEffects* fx = NodeTextEffects(node);
      // The second entry stays null except for parameter 32, whose x and y offsets come from
      // channels 0 and 1.
      float* fields[2] = {nullptr, nullptr};
      switch (n) {
        case 24:
          fields[0] = &fx->thickness;
          break;
        case 26:
          fields[0] = &fx->glowStart;
          break;
        case 27:
          fields[0] = &fx->glowEnd;
          break;
        case 29:
          fields[0] = &fx->outlineDistance;
          break;
        case 31:
          fields[0] = &fx->shadowSoftness;
          break;
        default:
          fields[0] = &fx->shadowOffsetX;
          fields[1] = &fx->shadowOffsetY;
          break;
      }
      for (int32_t c = 0; c < 2; ++c) {
        if (fields[c]) value(c, fields[c]);
      }
      break;
    }
    case 25:
    case 28:
    case 30:
    case 33: {
      if (!colour) return;
      TextEffects* fx = NodeTextEffects(node);
      uint32_t word = 0;
      // This break still sets the mask bit, while the stored colour and alpha remain as they were.
      if (blocked || !q->EvaluateColour(head, length, &word)) break;
      // The whole word is stored as the colour, and its top byte also as a separate alpha:
      // 0x80FFFFFF gives about 0.502.
      uint32_t* target = n == 25   ? &fx->coreColour
                         : n == 28 ? &fx->glowColour
                         : n == 30 ? &fx->outlineColour
                                   : &fx->shadowColour;
      float* alpha = n == 25   ? &fx->coreAlpha
                     : n == 28 ? &fx->glowAlpha
                     : n == 30 ? &fx->outlineAlpha
                               : &fx->shadowAlpha;
      *target = word;
      *alpha = ColourAlpha(word);
      break;
    }
    case 34: {
      if (!effect) return;
      auto* fx = static_cast<CSequenceAudioEffectTrack*>(q);
      ZqrObjectBase* bus = EnsureBus(fx);
      if (bus && !blocked) DriveAudioParameters(fx, bus, true, head, length);
      return;  // sets no mask bit
    }
    default:
      if (n >= 35 && n <= 45 && effect)
        ApplyAudioEffect(static_cast<CSequenceAudioEffectTrack*>(q), n, blocked, head, length);
      return;  // 35-45 set no mask bit; the rest name nothing
  }
  node->setParameterMask |= bit;
}

}  // namespace

// Case is ignored and the first match wins, so "IMAGE_ANGLE" gives 8, the same as "rotation". A
// null or unknown name leaves 0, which EvaluateParameterTracks passes over because it is below 5.
void CSequenceBaseTrack::DeriveSubType() {
  subType = 0;
  if (!name) return;
  for (const ParameterName& p : kParameterNames) {
    if (strcasecmp(name, p.name) == 0) {
      subType = p.subType;
      return;
    }
  }
}

// EvaluateParameterTracks tests the same five types inline, so a change to this list has to be
// made there too.
bool SequenceTrack_IsParameterType(int32_t type) {
  return type == SEQ_TRACK_REAL || type == SEQ_TRACK_COLOUR || type == SEQ_TRACK_BOOL || type == SEQ_TRACK_STRING ||
         type == SEQ_TRACK_AUDIO_EFFECT;
}

void EvaluateParameterTracks(CSequenceBaseTrack* track, float head, float sequenceLength, TrackEvalNode* node,
                             uint32_t permission) {
  if (!track || !node) return;
  node->xorigin = 0.0f;
  node->yorigin = 0.0f;
  node->setParameterMask = 0;
  node->overrideFlags = 0;
  // Permission has 32 bits, so widening it leaves bits 32 and up clear, and bit 16 is removed by
  // hand. A permission of 0xFFFFFFFF becomes 0xFFFEFFFF.
  const uint64_t allowed = static_cast<uint64_t>(permission & ~(uint32_t(1) << 16));
  // Withdrawing a permission also forgets that the parameter was applied, so an applyOnce track
  // can apply it again.
  node->appliedParameterMask &= allowed;
  uint64_t applied = node->appliedParameterMask;
  for (CSequenceBaseTrack* q = track->firstSubTrack; q; q = q->nextTrack) {
    if (q->type != SEQ_TRACK_REAL && q->type != SEQ_TRACK_COLOUR && q->type != SEQ_TRACK_BOOL &&
        q->type != SEQ_TRACK_STRING && q->type != SEQ_TRACK_AUDIO_EFFECT) {
      continue;
    }
    if (!q->IsEnabled()) continue;
    const int32_t n = q->subType;
    // The modulo keeps the shift defined for any subType, since the range check comes later.
    const uint64_t b = uint64_t(1) << (static_cast<uint32_t>(n) % 64u);
    if (q->applyOnce) {
      // A set bit means an applyOnce track has already handled this parameter, in an earlier
      // evaluation or earlier in this list.
      if (applied & b) continue;
      // If a plain track has already set the parameter in this pass, the applyOnce track is
      // blocked below and not recorded as applied, so it is considered again next time.
      if (!(node->setParameterMask & b)) applied |= b;
    } else {
      // A plain track clears the record, so an applyOnce track listed before it applies again at
      // the next evaluation.
      applied &= ~b;
    }
    const bool blocked = q->applyOnce && (node->setParameterMask & b) != 0;
    // Bool and string tracks carry no value.
    if (q->type == SEQ_TRACK_BOOL || q->type == SEQ_TRACK_STRING) continue;
    // These numbers have no case in ApplyParameter. Keeping n within 5-45 also keeps its 64-bit
    // shift valid.
    if (n < 5 || n > 45 || n == 11 || n == 12 || n == 13 || n == 19) continue;
    ApplyParameter(track, static_cast<CSequenceParameterTrack*>(q), n, blocked, head, sequenceLength, node);
  }
  // Masking again drops bits gathered in this pass that may not be remembered, such as bit 16 or
  // any from 32 up.
  node->appliedParameterMask = allowed & applied;
}
