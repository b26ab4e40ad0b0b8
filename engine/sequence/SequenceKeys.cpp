// Track keys: construction with their defaults and script classes, the
// owned texts they free, and what curve and sequence keys mark.
// Invariant: a key marks only what its indexes name while that slot is
// occupied; an index outside a table marks nothing.
#include "engine/sequence/SequenceKeys.h"

#include "engine/sequence/AnimCurve.h"
#include "engine/sequence/Sequence.h"
#include "engine/sequence/SequenceManager.h"
#include "engine/sequence/properties/SequenceProperties.h"

namespace {

// The name must be a string literal, since "Prototype" is pasted on by literal concatenation, and
// the table must be a true array, since its length comes from sizeof. A new key type needs its row
// at the matching position: the array is sized by SEQ_KEY_TYPE_COUNT, so a forgotten row at the
// end would compile as an empty class.
#define SEQ_KEY_CLASS(name, table) \
  { name, name "Prototype", table, static_cast<int32_t>(sizeof(table) / sizeof(table[0])), nullptr }
// Indexed by SequenceKeyType.
SequenceScriptClass g_keyClasses[SEQ_KEY_TYPE_COUNT] = {
    SEQ_KEY_CLASS("SequenceGraphicKeyframeData", SequenceProperties_GraphicKey),
    SEQ_KEY_CLASS("SequenceInstanceKeyframeData", SequenceProperties_InstanceKey),
    SEQ_KEY_CLASS("SequenceParticleKeyframeData", SequenceProperties_ParticleKey),
    SEQ_KEY_CLASS("SequenceSequenceKeyframeData", SequenceProperties_SequenceKey),
    SEQ_KEY_CLASS("SequenceSpriteFramesKeyframeData", SequenceProperties_SpriteFramesKey),
    SEQ_KEY_CLASS("SequenceBoolKeyframeData", SequenceProperties_BoolKey),
    SEQ_KEY_CLASS("SequenceStringKeyframeData", SequenceProperties_StringKey),
    SEQ_KEY_CLASS("SequenceAudioKeyframeData", SequenceProperties_AudioKey),
    SEQ_KEY_CLASS("SequenceRealKeyframeData", SequenceProperties_RealKey),
    SEQ_KEY_CLASS("SequenceAudioEffectKeyframeData", SequenceProperties_AudioEffectKey),
    SEQ_KEY_CLASS("SequenceColourKeyframeData", SequenceProperties_ColourKey),
    SEQ_KEY_CLASS("SequenceMessageEventKeyframeData", SequenceProperties_MessageKey),
    SEQ_KEY_CLASS("SequenceKeyframeData", SequenceProperties_BaseKey),
    SEQ_KEY_CLASS("SequenceTextKeyframeData", SequenceProperties_TextKey),
};
#undef SEQ_KEY_CLASS

}  // namespace

// keyType is set in the initialiser list because SetupScriptClass indexes the class table with it.
// Called from this constructor, the virtual call reaches this class's version, not an override
// further down.
CTrackKeyBase::CTrackKeyBase(SequenceKeyType type) : keyType(type) {
  m_kind = OBJECT_KIND_SEQ_KEY;
  SetupScriptClass();
}

void CTrackKeyBase::SetupScriptClass() { SequenceScriptClass_Apply(this, &g_keyClasses[keyType]); }

CGraphicTrackKey::CGraphicTrackKey() : CTrackKeyBase(SEQ_KEY_GRAPHIC) {}
CInstanceTrackKey::CInstanceTrackKey() : CTrackKeyBase(SEQ_KEY_INSTANCE) {}
CParticleTrackKey::CParticleTrackKey() : CTrackKeyBase(SEQ_KEY_PARTICLE) {}
CSequenceTrackKey::CSequenceTrackKey() : CTrackKeyBase(SEQ_KEY_SEQUENCE) {}
CSpriteFramesTrackKey::CSpriteFramesTrackKey() : CTrackKeyBase(SEQ_KEY_SPRITE_FRAMES) {}
CBoolTrackKey::CBoolTrackKey() : CTrackKeyBase(SEQ_KEY_BOOL) {}
CStringTrackKey::CStringTrackKey() : CTrackKeyBase(SEQ_KEY_STRING) {}
CStringTrackKey::~CStringTrackKey() { Sequence_FreeText(&value); }
CAudioTrackKey::CAudioTrackKey() : CTrackKeyBase(SEQ_KEY_AUDIO) {}
// Real, audio-effect and colour keys go through CCurveTrackKey, which gives them the curve fields
// that loading and marking rely on.
CRealTrackKey::CRealTrackKey() : CCurveTrackKey(SEQ_KEY_REAL) {}
CAudioEffectTrackKey::CAudioEffectTrackKey() : CCurveTrackKey(SEQ_KEY_AUDIO_EFFECT) {}
CColorTrackKey::CColorTrackKey() : CCurveTrackKey(SEQ_KEY_COLOUR) {}
CTextTrackKey::CTextTrackKey() : CTrackKeyBase(SEQ_KEY_TEXT) {}
CTextTrackKey::~CTextTrackKey() { Sequence_FreeText(&text); }
CMessageEventKey::CMessageEventKey() : CTrackKeyBase(SEQ_KEY_MESSAGE) {}

CMessageEventKey::~CMessageEventKey() {
  // The texts go before the array that points to them. Slots that were not filled must hold null,
  // since the loop covers eventCount entries whether or not loading reached them.
  for (int32_t i = 0; i < eventCount; ++i) Sequence_FreeText(&events[i]);
  Sequence_FreeArray(&events);
  eventCount = 0;
}

// Creates the script variable at once, so reading "event" works before Sequences_Prepare puts a
// method there, and also when the function is unknown.
CMomentEventKey::CMomentEventKey() : CTrackKeyBase(SEQ_KEY_MOMENT) { SetNamedReal("event", -1.0, 0); }
CMomentEventKey::~CMomentEventKey() { Sequence_FreeText(&eventName); }

// The key holds a slot number rather than a pointer, so the nested sequence is looked up again at
// each mark. When the base mark returns false the child is not visited.
bool CSequenceTrackKey::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  MarkChild(SequenceManager.GetSequence(sequence));
  return true;
}

// Marks the table curve and the embedded one whatever curveEmbedded says, so switching between
// them cannot leave a key with an unmarked curve.
bool CCurveTrackKey::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  MarkChild(AnimCurveTable::Get(curveIndex));
  MarkChild(curve);
  return true;
}

CAnimCurve* CCurveTrackKey::CurveInUse() const { return curveEmbedded != 0 ? curve : AnimCurveTable::Get(curveIndex); }

// Null switches the key back to the table curve, because curveIndex is left untouched. Adopt comes
// after the pointer is stored and records the reference for the collector.
void CCurveTrackKey::SetEmbeddedCurve(CAnimCurve* embedded) {
  curve = embedded;
  curveEmbedded = embedded ? 1 : 0;
  Adopt(embedded);
}

// The caller receives an unattached key with channel -1 and must place it in a channel map.
// Numbers such as -1 or SEQ_KEY_TYPE_COUNT fall to the default, while a new type needs a case here
// as well as a class row.
CTrackKeyBase* SequenceKey_New(int32_t keyType) {
  switch (keyType) {
    case SEQ_KEY_GRAPHIC:
      return new CGraphicTrackKey();
    case SEQ_KEY_INSTANCE:
      return new CInstanceTrackKey();
    case SEQ_KEY_PARTICLE:
      return new CParticleTrackKey();
    case SEQ_KEY_SEQUENCE:
      return new CSequenceTrackKey();
    case SEQ_KEY_SPRITE_FRAMES:
      return new CSpriteFramesTrackKey();
    case SEQ_KEY_BOOL:
      return new CBoolTrackKey();
    case SEQ_KEY_STRING:
      return new CStringTrackKey();
    case SEQ_KEY_AUDIO:
      return new CAudioTrackKey();
    case SEQ_KEY_REAL:
      return new CRealTrackKey();
    case SEQ_KEY_AUDIO_EFFECT:
      return new CAudioEffectTrackKey();
    case SEQ_KEY_COLOUR:
      return new CColorTrackKey();
    case SEQ_KEY_MESSAGE:
      return new CMessageEventKey();
    case SEQ_KEY_MOMENT:
      return new CMomentEventKey();
    case SEQ_KEY_TEXT:
      return new CTextTrackKey();
    default:
      return nullptr;
  }
}
