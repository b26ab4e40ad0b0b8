// Bus and effect structs: parameter rows as data, one property table per
// class built from its rows, the factory, slots and the collector's view.
// Invariants: a stored parameter value always lies in its row's range (the
// frequency rows under 0.45 x the output rate); library calls happen only on
// the main thread while the library runs, so a release on the collector's
// thread queues its library work under a lock instead; the bus map and the
// live list are guarded by the same lock because such releases edit them.
#include "engine/audio/interface/AudioStructs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/audio/AudioHost.h"
#include "engine/audio/effects/AudioEffectParams.h"
#include "engine/audio/interface/AudioInterface.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/VariableNames.h"

namespace {

// Lets scripts read and write audio buses and effects, and keeps the values a struct stores in
// step with the library objects behind it. A struct's constructor builds its class from a property
// table, and the getters and setters in that table recover the struct from self and go through
// SetParameter, AudioBus_SetParameter or AudioBus_SetEffect. Putting an effect in a bus slot makes
// a new library instance of it; the effect keeps the handle, so later writes reach that instance
// until it is freed. Releases arrive either on the main thread, which calls the library directly,
// or on the collector's thread, which leaves handles in queues for AudioStructs_RunQueuedReleases
// to work off.
constexpr int32_t kNoElement = ARRAY_INDEX_NONE;

const AudioEffectParam kBusRows[] = {{"bypass", 0.0, 1.0, 0.0, true}, {"gain", 0.0, DBL_MAX, 1.0, false}};

// Class and prototype names by effect type.
struct AudioEffectClass {
  const char* className;
  const char* prototypeName;
};
const AudioEffectClass kAudioEffectClasses[kAudioEffectTypes] = {
    {"BitcrusherEffect", "BitcrusherEffectPrototype"}, {"DelayEffect", "DelayEffectPrototype"},
    {"GainEffect", "GainEffectPrototype"},             {"HPF2Effect", "HPF2EffectPrototype"},
    {"LPF2Effect", "LPF2EffectPrototype"},             {"Reverb1Effect", "Reverb1EffectPrototype"},
    {"TremoloEffect", "TremoloEffectPrototype"},       {"PeakEQEffect", "PeakEQEffectPrototype"},
    {"HiShelfEffect", "HiShelfEffectPrototype"},       {"LoShelfEffect", "LoShelfEffectPrototype"},
    {"EQEffect", "EQEffectPrototype"},                 {"CompressorEffect", "CompressorEffectPrototype"},
};

// The position in this list is the m_sub index, the sub-effect slot number passed to the library
// and the index into kEQMemberTypes, so the two lists must keep the same order.
const char* const kEQMembers[8] = {"locut", "loshelf", "eq1", "eq2", "eq3", "eq4", "hishelf", "hicut"};
const int32_t kEQMemberTypes[8] = {kEffectHPF2,   kEffectLoShelf, kEffectPeakEQ,  kEffectPeakEQ,
                                   kEffectPeakEQ, kEffectPeakEQ,  kEffectHiShelf, kEffectLPF2};

// Module state. The lock guards everything below it.
std::recursive_mutex g_audioStructLock;
// Kept apart from g_busMap, so lookups and releases test for it by itself. Null until
// AudioBus_CreateMain and again after AudioStructs_Forget.
AudioBusStruct* g_mainBus = nullptr;
// Plain pointers that do not keep a bus struct alive; ReleaseBusStruct takes the entry out before
// the struct is deleted.
std::unordered_map<int32_t, AudioBusStruct*> g_busMap;
// Also plain pointers: ReleaseEffectStruct erases an effect before its delete, so the walk in
// AudioStructs_Forget meets no freed struct.
std::unordered_set<AudioEffectStruct*> g_liveEffects;
// Library work of releases on the collector's thread.
std::vector<int32_t> g_queuedEffectFrees;
std::vector<int32_t> g_queuedBusDestroys;

// Prototypes, and the variable id "bypass" had when they were made: a game
// reload renames variables and the old prototypes would answer to nothing.
ZqrObjectBase* g_effectPrototypes[kAudioEffectTypes] = {};
ZqrObjectBase* g_busPrototype = nullptr;
int32_t g_audioStructBypassId = -1;

// For these five types row 1 takes its upper limit from the output rate instead of from the row's
// own maximum.
bool FrequencyRow(int32_t type, int32_t row) {
  return row == 1 && (type == kEffectHPF2 || type == kEffectLPF2 || type == kEffectPeakEQ ||
                      type == kEffectHiShelf || type == kEffectLoShelf);
}

// The maximum is passed in because a frequency row's limit is not in its table. An integer row is
// floored after clamping: with the bus's bypass row, 1.7 is clamped to 1, while 0.7 is in range
// and floors to 0.
double ClampToRow(const AudioEffectParam& row, double value, double maximum) {
  const double clamped = AudioEffect_Clamp(value, row.minimum, maximum);
  return row.integer ? std::floor(clamped) : clamped;
}

// ---- accessors ------------------------------------------------------------------------

AudioEffectStruct* EffectOf(CInstance* self) {
  // self can be any instance, so the kind has to be checked before the downcast. The return relies
  // on Error_Raise not coming back.
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  if (!object || object->m_kind != OBJECT_KIND_AUDIO_EFFECT) Error_Raise("trying to access an effect property of another object");
  return static_cast<AudioEffectStruct*>(object);
}

AudioBusStruct* BusOf(CInstance* self) {
  auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  if (!object || object->m_kind != OBJECT_KIND_AUDIO_BUS) Error_Raise("trying to access a bus property of another object");
  return static_cast<AudioBusStruct*>(object);
}

void AudioEffectGetType(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) {
  RValue_InitInt32(result, EffectOf(self)->m_type);
}

// A native getter is given no row number, so the row is a template argument and each property gets
// its own instantiation from kRowGetters.
template <int32_t Row>
void AudioEffectGetRow(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) {
  AudioEffectStruct* e = EffectOf(self);
  // A row the effect does not have reads as 0 instead of indexing past the vector.
  const double value = size_t(Row) < e->m_values.size() ? e->m_values[Row] : 0.0;
  // Row 0 is the bypass switch and reads as a bool; the other rows read as reals, integer rows
  // included.
  if (Row == 0) {
    RValue_InitBool(result, value != 0.0 ? 1 : 0);
  } else {
    RValue_InitReal(result, value);
  }
}

template <int32_t Row>
void AudioEffectSetRow(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  AudioEffectStruct* e = EffectOf(self);
  // Values are rounded to single precision before they are stored, so a script that writes 0.1
  // reads back about 0.10000000149.
  const double value = Row == 0 ? (RValue_GetBool(&args[0]) ? 1.0 : 0.0) : double(float(RValue_GetReal(&args[0])));
  e->SetParameter(Row, value);
}

template <int32_t Member>
void AudioEQGetMember(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) {
  AudioEffectStruct* e = EffectOf(self);
  // EffectOf accepts every effect type; the cast picks out the EQ, and for another type, or an
  // empty member, the result is undefined.
  auto* eq = dynamic_cast<EQEffectStruct*>(e);
  if (eq && eq->m_sub[Member]) {
    RValue_InitObject(result, eq->m_sub[Member]);
  } else {
    RValue_InitUndefined(result);
  }
}

// Indexed by row. EffectProperties stops at seven rows to match, so a type with an eighth row
// would need another entry here and in kRowSetters, and a higher limit there, before scripts could
// see it.
constexpr NativeFunction kRowGetters[] = {&AudioEffectGetRow<0>, &AudioEffectGetRow<1>, &AudioEffectGetRow<2>,
                                          &AudioEffectGetRow<3>, &AudioEffectGetRow<4>, &AudioEffectGetRow<5>,
                                          &AudioEffectGetRow<6>};
constexpr NativeFunction kRowSetters[] = {&AudioEffectSetRow<0>, &AudioEffectSetRow<1>, &AudioEffectSetRow<2>,
                                          &AudioEffectSetRow<3>, &AudioEffectSetRow<4>, &AudioEffectSetRow<5>,
                                          &AudioEffectSetRow<6>};
constexpr NativeFunction kEQGetters[] = {&AudioEQGetMember<0>, &AudioEQGetMember<1>, &AudioEQGetMember<2>,
                                         &AudioEQGetMember<3>, &AudioEQGetMember<4>, &AudioEQGetMember<5>,
                                         &AudioEQGetMember<6>, &AudioEQGetMember<7>};

// "type", then the rows (the EQ: "bypass" and its eight sub-effects).
std::vector<NativePropertyEntry> EffectProperties(int32_t type) {
  const AudioEffectParamTable rows = AudioEffect_ParamTable(type);
  std::vector<NativePropertyEntry> table;
  // Entries with a null setter, such as this one and the EQ's members, offer no way to assign
  // them: a script changes a sub-effect's own properties, not which sub-effect the EQ holds.
  table.push_back({"type", &AudioEffectGetType, nullptr});
  for (int32_t i = 0; i < rows.count && i < 7; ++i) {
    table.push_back({rows.rows[i].name, kRowGetters[i], kRowSetters[i]});
  }
  if (type == kEffectEQ) {
    for (int32_t i = 0; i < 8; ++i) table.push_back({kEQMembers[i], kEQGetters[i], nullptr});
  }
  return table;
}

void AudioBusGetBypass(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) {
  // Asks the audio layer by bus index, where the effect getters read the struct's own m_values.
  RValue_InitBool(result, Audio_BusGetParameter(BusOf(self)->m_bus, 0) != 0.0 ? 1 : 0);
}
void AudioBusGetGain(RValue* result, CInstance* self, CInstance*, int32_t, RValue*) {
  RValue_InitReal(result, Audio_BusGetParameter(BusOf(self)->m_bus, 1));
}
void AudioBusSetBypass(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  AudioBus_SetParameter(BusOf(self), 0, RValue_GetBool(&args[0]) ? 1.0 : 0.0);
}
void AudioBusSetGain(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  AudioBus_SetParameter(BusOf(self), 1, RValue_GetReal(&args[0]));
}

// Callers deal with kNoElement first, because -1 would be refused here like any other index
// outside 0 to 7.
void AudioBusIndexCheck(int32_t i) {
  if (i < 0 || i >= kAudioBusSlots) Error_Raise("Invalid index %d for array of size %d.", i, kAudioBusSlots);
}

void AudioBusGetEffects(RValue* result, CInstance* self, CInstance*, int32_t, RValue* args) {
  AudioBusStruct* bus = BusOf(self);
  const int32_t i = RValue_GetInt32(&args[0]);
  // With an index the result is that one slot. Without one, a new array of eight is filled from
  // the slots, so changing an element of that array leaves the bus as it was.
  if (i != kNoElement) {
    AudioBusIndexCheck(i);
    if (bus->m_slots[i]) {
      RValue_InitObject(result, bus->m_slots[i]);
    } else {
      RValue_InitUndefined(result);
    }
    return;
  }
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  Array_SetLength(result->arr, kAudioBusSlots);
  for (int32_t k = 0; k < kAudioBusSlots; ++k) {
    if (bus->m_slots[k]) {
      RValue_InitObject(&result->arr->items[k], bus->m_slots[k]);
    } else {
      RValue_InitUndefined(&result->arr->items[k]);
    }
  }
}

void AudioBusSetEffects(RValue*, CInstance* self, CInstance*, int32_t, RValue* args) {
  AudioBusStruct* bus = BusOf(self);
  // The setter gets the value in args[0] and the index in args[1], while the getter has its index
  // in args[0].
  const int32_t i = RValue_GetInt32(&args[1]);
  // Assigning the whole property is refused, since only a write to a single slot goes through
  // AudioBus_SetEffect and so reaches the library.
  if (i == kNoElement) Error_Raise("Cannot overwrite Struct.AudioBus.effects - access elements by index.");
  AudioBusIndexCheck(i);
  const RValue* v = &args[0];
  if (RValue_Kind(v) == VALUE_UNDEFINED) {
    AudioBus_SetEffect(bus, i, nullptr);
    return;
  }
  // The object's kind must be tested before the downcast, because a script can assign any struct
  // here.
  if (RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_kind == OBJECT_KIND_AUDIO_EFFECT) {
    AudioBus_SetEffect(bus, i, static_cast<AudioEffectStruct*>(v->obj));
    return;
  }
  Error_Raise("Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
}

const NativePropertyEntry kAudioBusProperties[] = {
    {"bypass", &AudioBusGetBypass, &AudioBusSetBypass},
    {"gain", &AudioBusGetGain, &AudioBusSetGain},
    {"effects", &AudioBusGetEffects, &AudioBusSetEffects},
};

// A prototype made for an earlier game's variables (or released with the
// globals) is made again.
void RefreshAudioPrototypes() {
  // The id of one name stands for the whole variable table: if "bypass" has another id than at the
  // last construction, every cached prototype is dropped.
  const int32_t bypassId = Variable_FindId("bypass");
  auto stale = [](ZqrObjectBase* proto) {
    // The pointer may be left over from an object already released, so it is only looked up in the
    // container here and not followed. With no container at all, each prototype still set counts
    // as stale.
    return proto && (!GlobalObjectContainer || !GlobalObjectContainer->Contains(proto));
  };
  const bool renamed = bypassId != g_audioStructBypassId;
  for (ZqrObjectBase*& proto : g_effectPrototypes) {
    if (renamed || stale(proto)) proto = nullptr;
  }
  if (renamed || stale(g_busPrototype)) g_busPrototype = nullptr;
}

// Called after SetupNativeClass, because setting up the class may be what first gives "bypass" its
// id. An id noted before that would look like a rename at the next construction and drop a
// prototype just made.
void NoteAudioPrototypes() { g_audioStructBypassId = Variable_FindId("bypass"); }

// Library work now, or queued when on the collector's thread.
void FreeEffectInstance(int32_t handle, bool collectorThread) {
  if (collectorThread) {
    std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
    g_queuedEffectFrees.push_back(handle);
    return;
  }
  // Once the library is down the handle is simply dropped, as there is nothing left to free.
  if (Audio_IsInitialised()) ZqrAL_EffectFree(handle);
}

bool LibraryRunning() { return !Audio_IsDisabled() && Audio_IsInitialised(); }

// A member missing from the struct takes the row's default. Defaults go through SetParameter as
// well, and that matters: the constructor copies them unclamped, so this pass is what brings a
// default frequency under the output rate's limit.
void ApplyStructParameters(AudioEffectStruct* effect, ZqrObjectBase* parameters) {
  const AudioEffectParamTable rows = effect->GetParameterTable();
  for (int32_t i = 0; i < rows.count; ++i) {
    double value = rows.rows[i].defaultValue;
    if (parameters) {
      if (RValue* member = parameters->FindNamedVariable(rows.rows[i].name)) value = RValue_GetReal(member);
    }
    effect->SetParameter(i, double(float(value)));
  }
}

void ReleaseEffectStruct(AudioEffectStruct* effect, bool collectorThread) {
  // Each call takes the lock for itself when it queues, and on the main thread the library is
  // called without the lock held.
  for (int32_t handle : effect->m_instances) FreeEffectInstance(handle, collectorThread);
  effect->m_instances.clear();
  std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
  g_liveEffects.erase(effect);
}

void ReleaseBusStruct(AudioBusStruct* bus, bool collectorThread) {
  std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
  // The main bus is neither taken out of the map, where it has no entry, nor destroyed in the
  // library.
  if (bus == g_mainBus) return;
  auto it = g_busMap.find(bus->m_bus);
  // The entry goes only while it still names this struct, since AudioBusStruct_Create may have put
  // another struct under the same index.
  if (it != g_busMap.end() && it->second == bus) g_busMap.erase(it);
  if (collectorThread) {
    g_queuedBusDestroys.push_back(bus->m_bus);
  } else if (LibraryRunning()) {
    // Quietly: a release must never raise a script error.
    ZqrAL_BusDestroy(bus->m_bus);
  }
}

}  // namespace

AudioEffectParamTable AudioBus_ParamTable() { return {kBusRows, 2}; }

// ---- effect structs ------------------------------------------------------------------

AudioEffectStruct::AudioEffectStruct(int32_t type) : ZqrObjectBase(0, VALUE_UNSET), m_type(type) {
  GC_RegisterObject(this);
  m_kind = OBJECT_KIND_AUDIO_EFFECT;
  RefreshAudioPrototypes();
  // This table lives only until the constructor returns, so nothing may hold on to its data.
  const std::vector<NativePropertyEntry> table = EffectProperties(type);
  SetupNativeClass(&g_effectPrototypes[type], kAudioEffectClasses[type].className,
                   kAudioEffectClasses[type].prototypeName, table.data(), int32_t(table.size()));
  NoteAudioPrototypes();
  const AudioEffectParamTable rows = AudioEffect_ParamTable(type);
  // One value per row in row order, which lets SetParameter index m_values with a row number it
  // has checked against the table alone.
  for (int32_t i = 0; i < rows.count; ++i) m_values.push_back(rows.rows[i].defaultValue);
}

AudioEffectStruct::~AudioEffectStruct() = default;

void AudioEffectStruct::ReleaseObject(bool keepMap) {
  // Must come before the delete: it frees the library instances and takes the struct off the live
  // list while both are still reachable through it.
  ReleaseEffectStruct(this, false);
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void AudioEffectStruct::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  // The flag makes this release queue its handles, because the library may not be called from this
  // thread.
  ReleaseEffectStruct(this, true);
  ReleaseVariables(keepMap, deferred);
  delete this;
}

// The whole value vector goes along with the creation, so the new instance starts with the current
// settings and needs no parameter calls afterwards.
int32_t AudioEffectStruct::CreateInstance() {
  if (!LibraryRunning()) return -1;
  int32_t handle = -1;
  // Both the result code and the handle must be good before the handle is recorded; otherwise
  // later parameter writes would go to an instance that does not exist.
  if (Audio_CheckResult(ZqrAL_EffectCreate(m_type, m_values.data(), int32_t(m_values.size()), &handle)) !=
          kAudioOk ||
      handle < 0) {
    return -1;
  }
  m_instances.push_back(handle);
  return handle;
}

void AudioEffectStruct::SetParameter(int32_t row, double value) {
  const AudioEffectParamTable rows = GetParameterTable();
  if (row < 0 || row >= rows.count) return;
  const AudioEffectParam& r = rows.rows[row];
  // At an output rate of 48,000 the limit is 21,600 and at 44,100 it is 19,845, so a write of
  // 30,000 is stored as one of these.
  const double maximum = FrequencyRow(m_type, row) ? 0.45 * double(Audio_EngineGetSampleRate()) : r.maximum;
  const double stored = ClampToRow(r, value, maximum);
  // Stored even while the library is down, so an instance made later still starts with it. The
  // instances are sent this clamped value, not the caller's.
  m_values[size_t(row)] = stored;
  if (!LibraryRunning()) return;
  for (int32_t handle : m_instances) Audio_CheckResult(ZqrAL_EffectSetParameter(handle, row, stored));
}

void AudioEffectStruct::FreeInstance(int32_t handle) {
  auto it = std::find(m_instances.begin(), m_instances.end(), handle);
  // A handle this struct does not hold is ignored, so freeing the same one twice has no further
  // effect.
  if (it == m_instances.end()) return;
  m_instances.erase(it);
  // FreeInstance is not virtual, so the EQ's extra work is done here. Each sub-effect frees its
  // instance through its own FreeInstance, which also strikes the handle from its list; without
  // that, later writes to the sub-effect would go to a freed handle. The EQ's own instance is
  // freed last.
  if (auto* eq = dynamic_cast<EQEffectStruct*>(this)) {
    // The sub-effect instances made for this one go with it.
    auto subs = eq->m_subInstances.find(handle);
    if (subs != eq->m_subInstances.end()) {
      for (int32_t i = 0; i < 8; ++i) {
        if (eq->m_sub[i] && subs->second[size_t(i)] >= 0) eq->m_sub[i]->FreeInstance(subs->second[size_t(i)]);
      }
      eq->m_subInstances.erase(subs);
    }
  }
  FreeEffectInstance(handle, false);
}

EQEffectStruct::EQEffectStruct() : AudioEffectStruct(kEffectEQ) {}

// The sub-effects hang on plain pointers, not script variables, so unless they are pushed here the
// collector could free them under a living EQ. When the base call returns false, nothing is
// pushed.
bool EQEffectStruct::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  for (AudioEffectStruct* sub : m_sub) {
    if (sub) GC_MarkPush(sub, false);
  }
  return true;
}

// The parent instance must exist first, since its handle is both the key in m_subInstances and the
// target the sub-effects are attached to. If it fails, no entry is made.
int32_t EQEffectStruct::CreateInstance() {
  const int32_t handle = AudioEffectStruct::CreateInstance();
  if (handle < 0) return handle;
  std::vector<int32_t>& subs = m_subInstances[handle];
  subs.assign(8, -1);
  for (int32_t i = 0; i < 8; ++i) {
    if (!m_sub[i]) continue;
    // The handle is recorded twice: here, so that it is freed with this parent, and in the
    // sub-effect's own m_instances, so that writes to the sub-effect reach it. A failed one stays
    // -1 and is skipped later.
    subs[size_t(i)] = m_sub[i]->CreateInstance();
    if (subs[size_t(i)] >= 0) Audio_CheckResult(ZqrAL_EffectSetSubEffect(handle, i, subs[size_t(i)]));
  }
  return handle;
}

AudioEffectStruct* AudioEffectStruct_Create(int32_t type, ZqrObjectBase* parameters) {
  if (type < 0 || type >= kAudioEffectTypes) return nullptr;
  if (type != kEffectEQ) {
    AudioEffectStruct* effect = new AudioEffectStruct(type);
    ApplyStructParameters(effect, parameters);
    return effect;
  }
  EQEffectStruct* eq = new EQEffectStruct();
  double bypass = 0.0;
  if (parameters) {
    // The EQ does not use ApplyStructParameters: bypass is read here and its other settings live
    // in the sub-effects.
    if (RValue* member = parameters->FindNamedVariable("bypass")) bypass = RValue_GetReal(member);
  }
  eq->SetParameter(0, double(float(bypass)));
  const bool given = parameters != nullptr;
  for (int32_t i = 0; i < 8; ++i) {
    ZqrObjectBase* subParameters = nullptr;
    if (parameters) {
      const RValue* member = parameters->FindNamedVariable(kEQMembers[i]);
      // A member that is present but is not a struct counts as not supplied and gets the curve
      // below.
      if (member && RValue_Kind(member) == VALUE_OBJECT && member->obj) subParameters = member->obj;
    }
    // None of the member types is the EQ itself, so this recursion goes one level deep.
    AudioEffectStruct* sub = AudioEffectStruct_Create(kEQMemberTypes[i], subParameters);
    eq->m_sub[i] = sub;
    // m_sub is a plain pointer array, so the collector has to be told of the new reference by
    // hand.
    GC_WriteBarrier(eq, sub);
    if (subParameters) continue;
    // Not supplied: a usable curve of its own, flat when a struct was given.
    switch (i) {
      case 0:
        sub->SetParameter(1, 10.0);
        sub->SetParameter(2, 1.0);
        break;
      case 1:
        sub->SetParameter(1, 200.0);
        // With no parameter struct this band gets 12 dB; with a struct that only leaves out
        // "loshelf" it gets 0 dB. Rows not set in this switch keep the defaults the sub-effect was
        // built with.
        sub->SetParameter(3, Audio_DbToLin(given ? 0.0 : 12.0));
        break;
      case 2:
        sub->SetParameter(1, 500.0);
        sub->SetParameter(3, Audio_DbToLin(given ? 0.0 : -24.0));
        break;
      case 3:
      case 4:
      case 5:
        sub->SetParameter(1, i == 3 ? 1000.0 : i == 4 ? 2000.0 : 3000.0);
        sub->SetParameter(3, Audio_DbToLin(0.0));
        break;
      case 6:
        sub->SetParameter(1, 5000.0);
        sub->SetParameter(3, Audio_DbToLin(given ? 0.0 : 18.0));
        break;
      default:
        // SetParameter still applies the rate limit: 21,600 is kept at an output rate of 48,000
        // but becomes 19,845 at 44,100.
        sub->SetParameter(1, 21600.0);
        sub->SetParameter(2, 1.0);
        break;
    }
  }
  return eq;
}

AudioEffectStruct* AudioEffectStruct_CreateTracked(int32_t type, ZqrObjectBase* parameters) {
  AudioEffectStruct* effect = AudioEffectStruct_Create(type, parameters);
  if (!effect) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
  g_liveEffects.insert(effect);
  return effect;
}

int32_t AudioEffectStruct_LiveCount() {
  std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
  // An EQ counts once, because its sub-effects come from AudioEffectStruct_Create and are not
  // entered in the list.
  return int32_t(g_liveEffects.size());
}

// ---- bus structs --------------------------------------------------------------------

AudioBusStruct::AudioBusStruct(int32_t bus) : ZqrObjectBase(0, VALUE_UNSET), m_bus(bus) {
  GC_RegisterObject(this);
  m_kind = OBJECT_KIND_AUDIO_BUS;
  RefreshAudioPrototypes();
  // The 3 is the number of entries in kAudioBusProperties and must change with it.
  SetupNativeClass(&g_busPrototype, "AudioBus", "AudioBusPrototype", kAudioBusProperties, 3);
  NoteAudioPrototypes();
  for (const AudioEffectParam& row : kBusRows) m_values.push_back(row.defaultValue);
}

AudioBusStruct::~AudioBusStruct() = default;

bool AudioBusStruct::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  for (AudioEffectStruct* effect : m_slots) {
    if (effect) GC_MarkPush(effect, false);
  }
  return true;
}

void AudioBusStruct::ReleaseObject(bool keepMap) {
  ReleaseBusStruct(this, false);
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void AudioBusStruct::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseBusStruct(this, true);
  ReleaseVariables(keepMap, deferred);
  delete this;
}

AudioBusStruct* AudioBusStruct_Create(int32_t bus) {
  AudioBusStruct* s = new AudioBusStruct(bus);
  std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
  g_busMap[bus] = s;
  return s;
}

void AudioBus_CreateMain() {
  AudioBusStruct* bus = new AudioBusStruct(0);
  // The container's reference is what keeps this struct from being collected; it is added before
  // the pointer is published in g_mainBus.
  GlobalContainer_Add(bus);
  std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
  g_mainBus = bus;
}

AudioBusStruct* AudioBus_Main() {
  std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
  return g_mainBus;
}

AudioBusStruct* AudioBusMap_Find(int32_t bus) {
  std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
  if (g_mainBus && bus == g_mainBus->m_bus) return g_mainBus;
  auto it = g_busMap.find(bus);
  // A struct the running collection found dead must not come back.
  if (it == g_busMap.end() || GC_IsCondemned(it->second)) return nullptr;
  return it->second;
}

void AudioBusMap_Erase(int32_t bus) {
  std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
  // Only the map entry goes; a script may still hold the struct.
  g_busMap.erase(bus);
}

void AudioBus_SetEffect(AudioBusStruct* bus, int32_t slot, AudioEffectStruct* effect) {
  if (slot < 0 || slot >= kAudioBusSlots) return;
  if (LibraryRunning()) {
    int32_t held = -1;
    // The library is asked which instance sits in the slot, because m_slots names only the struct.
    // An effect placed in two slots has two handles in m_instances, and just the one from this
    // slot may be freed.
    if (Audio_CheckResult(ZqrAL_BusGetEffect(bus->m_bus, slot, &held)) == kAudioOk && held >= 0) {
      // The slot is emptied before the instance is freed, so the bus is not left holding a freed
      // handle.
      Audio_CheckResult(ZqrAL_BusClearEffect(bus->m_bus, slot));
      if (bus->m_slots[slot]) bus->m_slots[slot]->FreeInstance(held);
    }
  }
  // The struct is kept even if the library is down or no instance can be made, so the script still
  // reads back what it assigned.
  bus->m_slots[slot] = effect;
  if (!effect) return;
  GC_WriteBarrier(bus, effect);
  const int32_t handle = effect->CreateInstance();
  if (handle >= 0) Audio_CheckResult(ZqrAL_BusSetEffect(bus->m_bus, slot, handle));
}

void AudioBus_SetParameter(AudioBusStruct* bus, int32_t row, double value) {
  // The bound matches the two entries of kBusRows.
  if (row < 0 || row > 1) return;
  const double stored = ClampToRow(kBusRows[row], value, kBusRows[row].maximum);
  bus->m_values[size_t(row)] = stored;
  Audio_BusSetParameter(bus->m_bus, row, stored);
}

void AudioStructs_RunQueuedReleases() {
  std::vector<int32_t> frees, buses;
  {
    std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
    if (g_queuedEffectFrees.empty() && g_queuedBusDestroys.empty()) return;
    // Swapping under the lock and calling the library after it is let go keeps the collector's
    // thread from waiting on library work when it wants to queue more.
    frees.swap(g_queuedEffectFrees);
    buses.swap(g_queuedBusDestroys);
  }
  // The lists already swapped out are dropped here, as their handles ended with the library.
  if (!Audio_IsInitialised()) return;
  // Buses go first, since a queued effect instance may still sit in a slot of one of them.
  for (int32_t bus : buses) ZqrAL_BusDestroy(bus);
  for (int32_t handle : frees) ZqrAL_EffectFree(handle);
}

void AudioStructs_Forget() {
  std::lock_guard<std::recursive_mutex> guard(g_audioStructLock);
  g_mainBus = nullptr;
  g_busMap.clear();
  // The library's instances are gone by now; with the lists emptied, a later release or parameter
  // write on these effects has no old handle to pass on.
  for (AudioEffectStruct* effect : g_liveEffects) effect->m_instances.clear();
}
