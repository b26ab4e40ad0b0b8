// Audio tracks reach the audio library only through the façade's guarded
// wrappers, so a run without audio ("-noaudio") stays silent and a track's
// sound or emitter id that the library no longer knows is refused there.
// Buses and effects cross the hook tables as plain objects: each entry
// checks the object's kind before treating it as a bus or an effect, so a
// wrong object does nothing instead of being misread.
#include "engine/sequence/SequenceAudio.h"

#include "engine/audio/effects/AudioEffectParams.h"
#include "engine/audio/interface/AudioInterface.h"
#include "engine/audio/interface/AudioStructs.h"
#include "engine/sequence/SequenceHooks.h"
#include "engine/sequence/SequencePlayback.h"

namespace {

AudioBusStruct* SequenceAudioBusOf(ZqrObjectBase* object) {
  return object && object->m_kind == OBJECT_KIND_AUDIO_BUS ? static_cast<AudioBusStruct*>(object) : nullptr;
}

AudioEffectStruct* SequenceAudioEffectOf(ZqrObjectBase* object) {
  return object && object->m_kind == OBJECT_KIND_AUDIO_EFFECT ? static_cast<AudioEffectStruct*>(object) : nullptr;
}

int32_t SequenceAudioCopyValues(const std::vector<double>& values, double* out, int32_t capacity) {
  int32_t n = 0;
  for (; n < capacity && n < static_cast<int32_t>(values.size()); ++n) out[n] = values[size_t(n)];
  return n;
}

int32_t SequenceAudioPlayOnEmitter(int32_t sound, int32_t emitter, bool loop, double priority) {
  SoundPlayParams p;
  p.kind = 2;
  p.sound = sound;
  p.emitter = emitter;
  p.loop = loop;
  p.priority = priority;
  // The emitter's listeners hear the sound, as with a script's play on an emitter.
  if (!Audio_IsDisabled() && Audio_EmitterExists(emitter)) p.listenerMask = Audio_EmitterGetListenerMask(emitter);
  return Audio_SoundPlay(p);
}

bool SequenceAudioParameterInfo(int32_t effectType, int32_t index, float* defaultValue, bool* integer) {
  const AudioEffectParamTable table = effectType == -1 ? AudioBus_ParamTable() : AudioEffect_ParamTable(effectType);
  if (index < 0 || index >= table.count) return false;
  *defaultValue = static_cast<float>(table.rows[index].defaultValue);
  *integer = table.rows[index].integer;
  return true;
}

}  // namespace

void SequenceAudio_InstallHooks() {
  Sequence_Hooks.soundStop = &Audio_SoundStop;
  Sequence_Hooks.emitterExists = &Audio_EmitterExists;
  Sequence_Hooks.emitterFree = &Audio_EmitterFree;

  SequencePlaybackHooks& h = SequencePlayback_Hooks;
  h.soundIsPaused = &Audio_SoundIsPaused;
  h.soundPause = &Audio_SoundPause;
  h.soundResume = &Audio_SoundResume;
  h.emitterCreate = &Audio_EmitterCreate;
  h.emitterGetBus = [](int32_t emitter) -> ZqrObjectBase* { return Audio_EmitterGetBus(emitter); };
  h.mainBus = []() -> ZqrObjectBase* { return AudioBus_Main(); };
  h.busClearEmitters = [](ZqrObjectBase* bus) {
    if (AudioBusStruct* b = SequenceAudioBusOf(bus)) Audio_BusClearEmitters(b->m_bus);
  };
  h.busCreate = []() -> ZqrObjectBase* { return Audio_BusCreate(); };
  h.effectCreate = [](int32_t effectType) -> ZqrObjectBase* { return Audio_EffectStructCreate(effectType, nullptr); };
  h.busGetEffect = [](ZqrObjectBase* bus, int32_t slot) -> ZqrObjectBase* {
    AudioBusStruct* b = SequenceAudioBusOf(bus);
    return b && slot >= 0 && slot < kAudioBusSlots ? b->m_slots[slot] : nullptr;
  };
  h.busSetEffect = [](ZqrObjectBase* bus, int32_t slot, ZqrObjectBase* effect) {
    AudioBusStruct* b = SequenceAudioBusOf(bus);
    if (b && (!effect || SequenceAudioEffectOf(effect))) AudioBus_SetEffect(b, slot, SequenceAudioEffectOf(effect));
  };
  h.busGetParameters = [](ZqrObjectBase* bus, double* values, int32_t capacity) {
    AudioBusStruct* b = SequenceAudioBusOf(bus);
    return b ? SequenceAudioCopyValues(b->m_values, values, capacity) : 0;
  };
  h.busSetParameter = [](ZqrObjectBase* bus, int32_t index, double value) {
    if (AudioBusStruct* b = SequenceAudioBusOf(bus)) AudioBus_SetParameter(b, index, value);
  };
  h.effectGetParameters = [](ZqrObjectBase* effect, double* values, int32_t capacity) {
    AudioEffectStruct* e = SequenceAudioEffectOf(effect);
    return e ? SequenceAudioCopyValues(e->m_values, values, capacity) : 0;
  };
  h.effectSetParameter = [](ZqrObjectBase* effect, int32_t index, double value) {
    if (AudioEffectStruct* e = SequenceAudioEffectOf(effect)) e->SetParameter(index, value);
  };
  h.effectParameterInfo = &SequenceAudioParameterInfo;
  h.soundPlayOnEmitter = &SequenceAudioPlayOnEmitter;
  h.soundSetPosition = &Audio_SoundSetPlaybackPosition;
  h.emitterSetBus = [](int32_t emitter, ZqrObjectBase* bus) { Audio_EmitterSetBus(emitter, SequenceAudioBusOf(bus)); };
  h.emitterSetGain = &Audio_EmitterSetGain;
  h.emitterSetPitch = &Audio_EmitterSetPitch;
  h.emitterSetFalloff = &Audio_EmitterSetFalloff;
  h.emitterSetPosition = &Audio_EmitterSetPosition;
}
