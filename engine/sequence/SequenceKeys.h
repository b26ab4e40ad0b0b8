// Track keys (keyframe data): the values one channel of a keyframe carries.
// Invariants: a key's `channel` is -1 until it is placed in a keyframe's
// channel map; a curve key uses either the table curve `curveIndex` or, when
// `curveEmbedded` is set, its own `curve`; owned texts are freed with the key.
#pragma once

#include <cstdint>

#include "engine/sequence/SequenceBase.h"

class CAnimCurve;

// The 14 key types: each keyed track type, and a sequence's message events
// and moments, has one.
enum SequenceKeyType : int32_t {
  SEQ_KEY_GRAPHIC,
  SEQ_KEY_INSTANCE,
  SEQ_KEY_PARTICLE,
  SEQ_KEY_SEQUENCE,
  SEQ_KEY_SPRITE_FRAMES,
  SEQ_KEY_BOOL,
  SEQ_KEY_STRING,
  SEQ_KEY_AUDIO,
  SEQ_KEY_REAL,
  SEQ_KEY_AUDIO_EFFECT,
  SEQ_KEY_COLOUR,
  SEQ_KEY_MESSAGE,
  SEQ_KEY_MOMENT,
  SEQ_KEY_TEXT,
  SEQ_KEY_TYPE_COUNT,
};

class CTrackKeyBase : public CSequenceBaseClass {
 public:
  explicit CTrackKeyBase(SequenceKeyType keyType);
  // Gives the key its script class, prototype and properties.
  virtual void SetupScriptClass();

  const SequenceKeyType keyType;
  int32_t channel = -1;
};

// Keys of one int32 value.
class CGraphicTrackKey final : public CTrackKeyBase {
 public:
  CGraphicTrackKey();
  int32_t spriteIndex = -1;
};
class CInstanceTrackKey final : public CTrackKeyBase {
 public:
  CInstanceTrackKey();
  int32_t objectIndex = -1;
};
class CParticleTrackKey final : public CTrackKeyBase {
 public:
  CParticleTrackKey();
  int32_t particleSystemIndex = -1;
};
// Marks the nested sequence in slot `sequence` of the manager's table.
class CSequenceTrackKey final : public CTrackKeyBase {
 public:
  CSequenceTrackKey();
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  int32_t sequence = -1;
};
class CSpriteFramesTrackKey final : public CTrackKeyBase {
 public:
  CSpriteFramesTrackKey();
  int32_t imageIndex = 0;
};
class CBoolTrackKey final : public CTrackKeyBase {
 public:
  CBoolTrackKey();
  bool value = false;
};
class CStringTrackKey final : public CTrackKeyBase {
 public:
  CStringTrackKey();
  ~CStringTrackKey() override;
  char* value = nullptr;
};
class CAudioTrackKey final : public CTrackKeyBase {
 public:
  CAudioTrackKey();
  int32_t soundIndex = -1;
  int32_t emitterIndex = -1;
  int32_t playbackMode = 0;
};

// Keys whose value may follow an animation curve.
class CCurveTrackKey : public CTrackKeyBase {
 public:
  explicit CCurveTrackKey(SequenceKeyType keyType) : CTrackKeyBase(keyType) {}
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  // The curve in use: the embedded one, or the table's curve `curveIndex`
  // (null when that slot is outside the table or free).
  CAnimCurve* CurveInUse() const;
  // Stores an embedded curve (recorded for the collector).
  void SetEmbeddedCurve(CAnimCurve* embedded);

  int32_t curveEmbedded = 0;
  int32_t curveIndex = -1;
  CAnimCurve* curve = nullptr;
};
class CRealTrackKey final : public CCurveTrackKey {
 public:
  CRealTrackKey();
  float value = 0.0f;
};
class CAudioEffectTrackKey final : public CCurveTrackKey {
 public:
  CAudioEffectTrackKey();
  float value = 0.0f;
};
class CColorTrackKey final : public CCurveTrackKey {
 public:
  CColorTrackKey();
  uint32_t colour = 0xFFFFFFFFu;
};

class CMessageEventKey final : public CTrackKeyBase {
 public:
  CMessageEventKey();
  ~CMessageEventKey() override;
  int32_t eventCount = 0;
  char** events = nullptr;
};
// Defines the variable "event" (-1 until the sequence is prepared).
class CMomentEventKey final : public CTrackKeyBase {
 public:
  CMomentEventKey();
  ~CMomentEventKey() override;
  char* eventName = nullptr;
};
class CTextTrackKey final : public CTrackKeyBase {
 public:
  CTextTrackKey();
  ~CTextTrackKey() override;
  char* text = nullptr;
  bool wrap = false;
  int32_t alignment = 0;  // bits 0-7 horizontal, 8 and up vertical
  int32_t fontIndex = -1;
};

// A new key of the type's class, or null for a number outside the types.
CTrackKeyBase* SequenceKey_New(int32_t keyType);
