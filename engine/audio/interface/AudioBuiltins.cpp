// The audio built-ins ("Sound.." group): thin readers of their arguments
// over the façade. Invariants: the list below is the one registry of the
// group's names, argument counts and order, so built-in ids are the same in
// the runtime table and in a data file written from it; a built-in taking
// any number of arguments reads none past argc; a bus or parameter argument
// that is not the struct it must be raises the argument error and is never
// used as one.
#include <cfloat>
#include <string>
#include <vector>

#include "engine/audio/interface/AudioBuiltinsList.h"
#include "engine/audio/interface/AudioInterface.h"
#include "engine/audio/interface/AudioStructs.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

// The tag that marks a value as a sound reference. SoundArg asks for it, ReturnSoundRef writes it
// and F_AudioExists compares against it, so the three must agree or a reference returned by
// audio_create_stream would not be recognised when a script passes it back.
constexpr uint32_t kSoundRefType = 0x1000002;
// Tags the map reference that F_AudioGetRecorderInfo returns, including the one with index -1 when
// no map was made.
constexpr uint32_t kMapRefType = 0x2000002;

// The name comes from CurrentBuiltin and not from a parameter, so a function registered under
// several names, such as F_AudioRetired, reports the name the script really called.
const char* AudioRunning() { return BuiltinFunction_Name(CurrentBuiltin); }

// Reads argument n as a sound reference of kSoundRefType. The casts keep the low 32 bits and read
// them as signed, so low bits of 0xFFFFFFFF come out as index -1.
int32_t SoundArg(const RValue* args, int32_t n) {
  return int32_t(uint32_t(ZqrGRef(args, n, kSoundRefType, nullptr, true, false)));
}

void ReturnAudioReal(RValue* result, double value) { RValue_SetReal(result, value); }
// The old value in result is freed before the new one is written; the other way round, the free
// would hit the value just stored. The helpers below that use an Init call keep the same order.
void ReturnAudioInt(RValue* result, int32_t value) {
  RValue_Free(result);
  RValue_InitInt32(result, value);
}
void ReturnAudioBool(RValue* result, bool value) {
  RValue_Free(result);
  RValue_InitBool(result, value ? 1 : 0);
}
void ReturnAudioString(RValue* result, const std::string& text) { RValue_AssignString(result, text.c_str()); }
// Wraps the index without looking at it, so a failed creation that passes -1 gives the script a
// sound reference with index -1, not undefined.
void ReturnSoundRef(RValue* result, int32_t index) {
  RValue_Free(result);
  RValue_InitRef(result, kSoundRefType, index);
}
// A null object is a normal outcome and reaches the script as undefined, so callers can pass on a
// façade result without testing it first.
void ReturnAudioObject(RValue* result, ZqrObjectBase* object) {
  RValue_Free(result);
  if (object) {
    RValue_InitObject(result, object);
  } else {
    RValue_InitUndefined(result);
  }
}
// Builds a script array from a list of ids. asInt picks the element type: the id 7 is stored as
// the int32 7 when true and as the real 7.0 when false. An empty list gives an array of length
// zero, not undefined.
void ReturnAudioArray(RValue* result, const std::vector<int32_t>& values, bool asInt) {
  RValue_Free(result);
  result->flags = 0;
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  // The length is set before the loop because the loop writes straight into items[i], so the
  // elements must exist by then.
  Array_SetLength(result->arr, int32_t(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    if (asInt) {
      RValue_InitInt32(&result->arr->items[i], values[i]);
    } else {
      RValue_InitReal(&result->arr->items[i], double(values[i]));
    }
  }
}

// Reads argument n as a bus struct. The cast at the end is valid only for an object tagged
// OBJECT_KIND_AUDIO_BUS, so the tag is tested first and a null or a struct of another kind raises
// the argument error.
AudioBusStruct* BusArg(const RValue* args, int32_t n) {
  ZqrObjectBase* object = ZqrGStruct(args, n);
  if (!object || object->m_kind != OBJECT_KIND_AUDIO_BUS) {
    // The message counts arguments from one, so index 1 is reported as argument 2. A null object
    // or one with no class name is shown as plain "struct", which keeps a null pointer away from
    // the %s.
    Error_Raise("%s argument %d incorrect type (%s) expecting a Struct.AudioBus", AudioRunning(), n + 1,
                object && object->m_className ? object->m_className : "struct");
  }
  return static_cast<AudioBusStruct*>(object);
}

// For the built-ins registered with -1 arguments, whose count the table leaves open. It has to run
// before the first read of args, because the fixed arguments are then read by index with no
// further test.
void RequireArgs(int32_t argc, int32_t minimum, const char* name) {
  if (argc < minimum) Error_Raise("%s requires at least %d arguments", name, minimum);
}

// Optional gain, offset, pitch and mask from argument m on, last first; with
// exactly m arguments or more than m + 4 none is read.
void ReadOptionalPlayArgs(const RValue* args, int32_t argc, int32_t m, SoundPlayParams* p) {
  // With m = 3, as in audio_play_sound, an argc of 4 to 7 is read, while 3 or 8 leaves every
  // optional field as the caller set it.
  if (argc <= m || argc > m + 4) return;
  // k - m is the slot of the optional argument. With m = 3 and argc = 5 the loop first takes k =
  // 4, slot 1, the offset, and then k = 3, slot 0, the gain.
  for (int32_t k = argc - 1; k >= m; --k) {
    // An undefined argument keeps the value already in p, so a script can pass a mask and still
    // leave gain, offset and pitch at their defaults.
    if (RValue_Kind(&args[k]) == VALUE_UNDEFINED) continue;
    switch (k - m) {
      case 0: {
        const double gain = ZqrGR(args, k);
        // Written as a test for greater than zero, so that a NaN, which fails every such
        // comparison, ends as 0 just like a negative gain.
        p->gain = gain > 0.0 ? gain : 0.0;
        break;
      }
      case 1: {
        const double offset = ZqrGR(args, k);
        // Exactly -1 passes through as a special value; other negatives and NaN become 0. So -1
        // stays -1, -0.5 becomes 0 and 2.5 stays 2.5.
        p->offset = offset == -1.0 ? -1.0 : (offset > 0.0 ? offset : 0.0);
        break;
      }
      case 2: {
        const double pitch = ZqrGR(args, k);
        // DBL_MIN is the smallest positive normal double, not the most negative one. Zero,
        // negative and NaN pitches are raised to it, so the pitch handed on is above zero.
        p->pitch = pitch > DBL_MIN ? pitch : DBL_MIN;
        break;
      }
      // Slot 3 is the only one that can arrive here, since argc is at most m + 4. It replaces
      // whatever mask p already holds, including one taken from an emitter.
      default:
        p->listenerMask = ZqrGU32(args, k);
        break;
    }
  }
}

// Applies the limits of ReadOptionalPlayArgs to values taken from a struct. It runs over the
// finished fields, so defaults that the struct did not name are held to the same limits; the two
// functions should be changed together.
void ClampStructPlayValues(SoundPlayParams* p) {
  p->gain = p->gain > 0.0 ? p->gain : 0.0;
  // The negated comparison also catches NaN, which a plain test for less than or equal to zero
  // would let through.
  if (p->offset != -1.0 && !(p->offset > 0.0)) p->offset = 0.0;
  if (!(p->pitch > DBL_MIN)) p->pitch = DBL_MIN;
}

// ---- play ---------------------------------------------------------------------------

void F_AudioPlaySound(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Sound, priority and loop take arguments 0 to 2, so the optional ones start at index 3. A call
  // with four arguments sets the gain as well and leaves offset, pitch and mask at their defaults.
  RequireArgs(argc, 3, "audio_play_sound");
  SoundPlayParams p;
  p.sound = SoundArg(args, 0);
  p.priority = ZqrGR(args, 1);
  p.loop = ZqrGB(args, 2);
  ReadOptionalPlayArgs(args, argc, 3, &p);
  ReturnAudioReal(result, Audio_SoundPlay(p));
}

// Plays at a position, marked by kind 1. Nine fixed arguments put the optional ones at index 9, so
// up to 13 are used. Loop comes before priority here, at 7 and 8, the reverse of audio_play_sound,
// where priority is 1 and loop is 2.
void F_AudioPlaySoundAt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RequireArgs(argc, 9, "audio_play_sound_at");
  SoundPlayParams p;
  p.kind = 1;
  p.sound = SoundArg(args, 0);
  p.x = float(ZqrGR(args, 1));
  p.y = float(ZqrGR(args, 2));
  p.z = float(ZqrGR(args, 3));
  p.falloffReference = float(ZqrGR(args, 4));
  p.falloffMaximum = float(ZqrGR(args, 5));
  p.falloffFactor = float(ZqrGR(args, 6));
  p.loop = ZqrGB(args, 7);
  p.priority = ZqrGR(args, 8);
  ReadOptionalPlayArgs(args, argc, 9, &p);
  ReturnAudioReal(result, Audio_SoundPlay(p));
}

// Plays through an emitter, marked by kind 2. The emitter comes first and is read as a plain
// integer, while the sound at index 1 goes through the reference check in SoundArg.
void F_AudioPlaySoundOn(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RequireArgs(argc, 4, "audio_play_sound_on");
  SoundPlayParams p;
  p.kind = 2;
  p.emitter = ZqrGI32(args, 0);
  p.sound = SoundArg(args, 1);
  p.loop = ZqrGB(args, 2);
  p.priority = ZqrGR(args, 3);
  // The emitter's mask is taken before the optional arguments are read, so that an explicit mask,
  // the eighth argument, replaces it. Swapping the two steps would let the emitter overwrite the
  // script's choice. When audio is disabled or the emitter does not exist, the default mask stays.
  if (!Audio_IsDisabled() && Audio_EmitterExists(p.emitter)) p.listenerMask = Audio_EmitterGetListenerMask(p.emitter);
  ReadOptionalPlayArgs(args, argc, 4, &p);
  ReturnAudioReal(result, Audio_SoundPlay(p));
}

// Takes all play settings from one struct. Emitter, position or neither decides the kind of play,
// and a member that is not present leaves the default of its field.
void F_AudioPlaySoundExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The kind is tested before obj is touched, since obj has meaning only for an object value. An
  // instance is also an object value, so it needs its own test to be refused.
  if (argc < 1 || RValue_Kind(&args[0]) != VALUE_OBJECT || !args[0].obj ||
      args[0].obj->m_kind == OBJECT_KIND_INSTANCE) {
    Error_Raise("Error: audio_play_sound_ext -> argument must be a struct");
  }
  ZqrObjectBase* s = args[0].obj;
  SoundPlayParams p;
  // Unlike the positional forms, this reads the sound as a plain int32 and does not go through
  // SoundArg, so no reference type is asked for here.
  if (RValue* v = s->FindNamedVariable("sound")) p.sound = RValue_GetInt32(v);
  if (RValue* v = s->FindNamedVariable("priority")) p.priority = RValue_GetReal(v);
  if (RValue* v = s->FindNamedVariable("loop")) p.loop = RValue_GetBool(v);
  if (RValue* v = s->FindNamedVariable("gain")) p.gain = RValue_GetReal(v);
  if (RValue* v = s->FindNamedVariable("offset")) p.offset = RValue_GetReal(v);
  if (RValue* v = s->FindNamedVariable("pitch")) p.pitch = RValue_GetReal(v);
  // Must come after gain, offset and pitch have been read, because it corrects the fields in
  // place.
  ClampStructPlayValues(&p);
  // An emitter wins over a position: when both members are present, position is not even looked up
  // and the kind is 2.
  if (RValue* v = s->FindNamedVariable("emitter")) {
    p.kind = 2;
    p.emitter = RValue_GetInt32(v);
    if (!Audio_IsDisabled() && Audio_EmitterExists(p.emitter)) {
      p.listenerMask = Audio_EmitterGetListenerMask(p.emitter);
    }
  } else if (RValue* position = s->FindNamedVariable("position")) {
    p.kind = 1;
    // A position member that is present but not a struct is an error and is not ignored. Only the
    // object tag and pointer are tested, so unlike the outer argument, an instance gets through.
    if (RValue_Kind(position) != VALUE_OBJECT || !position->obj) {
      Error_Raise("audio_play_sound_ext argument 1 incorrect type (%s) \"position\" needs to be a struct",
                  RValue_KindName(position));
    }
    ZqrObjectBase* at = position->obj;
    // Pairs each member name with the field it fills, so one loop handles all six. A new position
    // member needs only a row here, provided its field is a float.
    struct {
      const char* name;
      float* field;
    } const members[] = {{"x", &p.x},
                         {"y", &p.y},
                         {"z", &p.z},
                         {"falloff_ref", &p.falloffReference},
                         {"falloff_max", &p.falloffMaximum},
                         {"falloff_fac", &p.falloffFactor}};
    for (const auto& m : members) {
      if (RValue* value = at->FindNamedVariable(m.name)) *m.field = float(RValue_GetReal(value));
    }
  }
  // Read last so that it replaces a mask copied from the emitter. Going through 64 bits lets a
  // full mask such as 4294967295, too large for an int32, narrow to 0xFFFFFFFF; -1 gives the same
  // bits.
  if (RValue* v = s->FindNamedVariable("listener_mask")) p.listenerMask = uint32_t(RValue_GetInt64(v));
  ReturnAudioReal(result, Audio_SoundPlay(p));
}

// ---- voices and sounds -------------------------------------------------------------------

void F_AudioStopSound(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Audio_SoundStop(ZqrGI32(args, 0)); }
void F_AudioPauseSound(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Audio_SoundPause(ZqrGI32(args, 0)); }
void F_AudioResumeSound(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_SoundResume(ZqrGI32(args, 0));
}
void F_AudioStopAll(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Audio_SoundStopAll(0); }
void F_AudioPauseAll(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Audio_SoundPauseAll(); }
void F_AudioResumeAll(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Audio_SoundResumeAll(); }
// Answers with the real 1.0 or 0.0 and not a bool, as do the paused and exists queries; the
// emitter and sync group queries return real bools. Changing either would change the type scripts
// see.
void F_AudioIsPlaying(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, Audio_SoundIsPlaying(ZqrGI32(args, 0)) ? 1.0 : 0.0);
}
void F_AudioIsPaused(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, Audio_SoundIsPaused(ZqrGI32(args, 0)) ? 1.0 : 0.0);
}
void F_AudioExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Sorts the argument by kind instead of converting it at once, so that a string, undefined or a
  // reference to something else counts as id -1 and the question can still be put to
  // Audio_SoundExists.
  const RValue* v = &args[0];
  int32_t id = -1;
  switch (RValue_Kind(v)) {
    case VALUE_REF:
      // An index means nothing without its type: a map reference with index 3 must not be taken
      // for sound 3, so it leaves id at -1.
      if (RValue_RefType(v) == kSoundRefType) id = RValue_RefIndex(v);
      break;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      id = ZqrGI32(args, 0);
      break;
    default:
      break;
  }
  ReturnAudioReal(result, Audio_SoundExists(id) ? 1.0 : 0.0);
}
// Asks the façade the same question as audio_exists, but the argument goes straight to the integer
// getter, without the sorting by kind done there.
void F_AudioSoundIsPlayable(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, Audio_SoundExists(ZqrGI32(args, 0)) ? 1.0 : 0.0);
}
// The gain is read in single precision and then widened, so 0.1 arrives as about 0.1000000015. The
// third argument is read as an int32, so no fraction of it reaches the façade.
void F_AudioSoundGain(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_SoundSetGain(ZqrGI32(args, 0), double(ZqrGF(args, 1)), double(ZqrGI32(args, 2)));
}
void F_AudioSoundGetGain(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_SoundGetGain(ZqrGI32(args, 0))));
}
void F_AudioSoundGetPitch(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_SoundGetPitch(ZqrGI32(args, 0))));
}
void F_AudioSoundGetTrackPosition(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_SoundGetPlaybackPosition(ZqrGI32(args, 0))));
}
void F_AudioSoundLength(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_SoundGetDuration(ZqrGI32(args, 0))));
}
void F_AudioSoundPitch(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_SoundSetPitch(ZqrGI32(args, 0), double(ZqrGF(args, 1)));
}
void F_AudioSoundSetTrackPosition(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_SoundSetPlaybackPosition(ZqrGI32(args, 0), double(ZqrGF(args, 1)));
}
// The 32 mask bits are returned as a signed int32, so a mask with its top bit set looks negative
// to the script: 0x80000000 comes back as -2147483648.
void F_AudioSoundGetListenerMask(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioInt(result, int32_t(Audio_SoundGetListenerMask(ZqrGI32(args, 0))));
}
void F_AudioSoundSetListenerMask(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_SoundSetListenerMask(ZqrGI32(args, 0), ZqrGU32(args, 1));
}
void F_AudioSoundLoop(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_LoopSetState(ZqrGI32(args, 0), ZqrGB(args, 1));
}
void F_AudioSoundGetLoop(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioBool(result, Audio_LoopGetState(ZqrGI32(args, 0)));
}
// Loop points stay in double precision all the way, unlike gain, pitch and track position, which
// are rounded to float on the way in.
void F_AudioSoundLoopStart(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_LoopSetStart(ZqrGI32(args, 0), ZqrGR(args, 1));
}
void F_AudioSoundLoopEnd(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_LoopSetEnd(ZqrGI32(args, 0), ZqrGR(args, 1));
}
void F_AudioSoundGetLoopStart(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, Audio_LoopGetStart(ZqrGI32(args, 0)));
}
void F_AudioSoundGetLoopEnd(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, Audio_LoopGetEnd(ZqrGI32(args, 0)));
}
void F_AudioGetName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioString(result, Audio_SoundGetName(ZqrGI32(args, 0)));
}
void F_AudioGetType(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_SoundGetType(ZqrGI32(args, 0))));
}
void F_AudioSoundGetAsset(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t asset = Audio_SoundGetIdFromVoice(ZqrGI32(args, 0));
  // Here -1 is turned into undefined, while the built-ins that create sounds wrap -1 in a
  // reference. A script therefore has to test this result for undefined.
  if (asset == -1) {
    RValue_Free(result);
    RValue_InitUndefined(result);
    return;
  }
  ReturnSoundRef(result, asset);
}
void F_AudioSoundGetAudioGroup(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioInt(result, Audio_SoundGetGroupId(ZqrGI32(args, 0)));
}

// ---- emitters ------------------------------------------------------------------------------

void F_AudioEmitterCreate(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // Emitters are handed out as plain int32 ids and not as references, which matches the integer
  // getter the other emitter built-ins use for argument 0.
  ReturnAudioInt(result, Audio_EmitterCreate());
}
void F_AudioEmitterFree(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Audio_EmitterFree(ZqrGI32(args, 0)); }
void F_AudioEmitterExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioBool(result, Audio_EmitterExists(ZqrGI32(args, 0)));
}
void F_AudioEmitterPosition(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_EmitterSetPosition(ZqrGI32(args, 0), ZqrGR(args, 1), ZqrGR(args, 2), ZqrGR(args, 3));
}
void F_AudioEmitterVelocity(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_EmitterSetVelocity(ZqrGI32(args, 0), ZqrGR(args, 1), ZqrGR(args, 2), ZqrGR(args, 3));
}
// One body serves the six position and velocity getters. The façade fills a vector of three and
// Axis picks the element, so Axis must be 0, 1 or 2; audio_emitter_get_vy is the pair true and 1
// and returns v[1]. Each instance is its own function, which gives every table row a plain
// pointer.
template <bool Velocity, int32_t Axis>
void F_AudioEmitterGetAxis(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  float v[3];
  if (Velocity) {
    Audio_EmitterGetVelocity(ZqrGI32(args, 0), v);
  } else {
    Audio_EmitterGetPosition(ZqrGI32(args, 0), v);
  }
  ReturnAudioReal(result, double(v[Axis]));
}
void F_AudioEmitterFalloff(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_EmitterSetFalloff(ZqrGI32(args, 0), ZqrGR(args, 1), ZqrGR(args, 2), ZqrGR(args, 3));
}
void F_AudioEmitterGain(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_EmitterSetGain(ZqrGI32(args, 0), ZqrGR(args, 1));
}
void F_AudioEmitterPitch(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_EmitterSetPitch(ZqrGI32(args, 0), ZqrGR(args, 1));
}
void F_AudioEmitterGetGain(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_EmitterGetGain(ZqrGI32(args, 0))));
}
void F_AudioEmitterGetPitch(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_EmitterGetPitch(ZqrGI32(args, 0))));
}
void F_AudioEmitterGetListenerMask(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioInt(result, int32_t(Audio_EmitterGetListenerMask(ZqrGI32(args, 0))));
}
void F_AudioEmitterSetListenerMask(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_EmitterSetListenerMask(ZqrGI32(args, 0), ZqrGU32(args, 1));
}
void F_AudioEmitterBus(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  // The emitter goes into a local first because C++ does not fix the order in which call arguments
  // are evaluated. This way argument 0 is converted before BusArg can raise an error about
  // argument 1.
  const int32_t emitter = ZqrGI32(args, 0);
  Audio_EmitterSetBus(emitter, BusArg(args, 1));
}
void F_AudioEmitterGetBus(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioObject(result, Audio_EmitterGetBus(ZqrGI32(args, 0)));
}

// ---- listeners and the engine -----------------------------------------------------------

void F_AudioListenerPosition(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  // The older listener built-ins work on listener 0, so their coordinates start at argument 0. The
  // forms with "set" in the name take the listener index there and shift every other argument up
  // by one.
  Audio_ListenerSetPosition(0, ZqrGR(args, 0), ZqrGR(args, 1), ZqrGR(args, 2));
}
void F_AudioListenerVelocity(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_ListenerSetVelocity(0, ZqrGR(args, 0), ZqrGR(args, 1), ZqrGR(args, 2));
}
// Passes six numbers in script order, two groups of three, for listener 0.
// audio_listener_set_orientation takes the same six after its index, which is why its row asks for
// 7 arguments.
void F_AudioListenerOrientation(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_ListenerSetOrientation(0, ZqrGR(args, 0), ZqrGR(args, 1), ZqrGR(args, 2), ZqrGR(args, 3), ZqrGR(args, 4),
                               ZqrGR(args, 5));
}
void F_AudioListenerSetPosition(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_ListenerSetPosition(ZqrGI32(args, 0), ZqrGR(args, 1), ZqrGR(args, 2), ZqrGR(args, 3));
}
void F_AudioListenerSetVelocity(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_ListenerSetVelocity(ZqrGI32(args, 0), ZqrGR(args, 1), ZqrGR(args, 2), ZqrGR(args, 3));
}
void F_AudioListenerSetOrientation(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_ListenerSetOrientation(ZqrGI32(args, 0), ZqrGR(args, 1), ZqrGR(args, 2), ZqrGR(args, 3), ZqrGR(args, 4),
                               ZqrGR(args, 5), ZqrGR(args, 6));
}
void F_AudioListenerGetData(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioInt(result, Audio_ListenerGetData(ZqrGI32(args, 0)));
}
void F_AudioGetListenerInfo(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_ListenerGetInfo(ZqrGI32(args, 0))));
}
void F_AudioGetListenerCount(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  ReturnAudioReal(result, double(Audio_ListenerGetCount()));
}
void F_AudioGetListenerMask(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  ReturnAudioInt(result, int32_t(Audio_ListenerGetGlobalMask()));
}
void F_AudioSetListenerMask(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_ListenerSetGlobalMask(ZqrGU32(args, 0));
}
// Sets the gain of listener 0 in full double precision. audio_set_master_gain rounds its value to
// float first, so the same 0.1 reaches the façade slightly different through the two names.
void F_AudioMasterGain(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_ListenerSetGain(0, ZqrGR(args, 0));
}
void F_AudioSetMasterGain(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_ListenerSetGain(ZqrGI32(args, 0), double(float(ZqrGR(args, 1))));
}
void F_AudioGetMasterGain(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_ListenerGetGain(ZqrGI32(args, 0))));
}
void F_AudioChannelNum(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_EngineSetNumVoices(ZqrGI32(args, 0));
}
void F_AudioFalloffSetModel(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_EngineSetFalloffModel(ZqrGI32(args, 0));
}
void F_AudioSystem(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { ReturnAudioInt(result, 1); }
void F_AudioSystemIsAvailable(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  ReturnAudioBool(result, Audio_EngineIsAvailable());
}
// A constant answer that does not consult the engine; audio_system_is_available is the one that
// asks it.
void F_AudioSystemIsInitialised(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  ReturnAudioBool(result, true);
}
void F_AudioDebug(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Audio_EngineDebug(ZqrGB(args, 0)); }
// Writes the shared flag directly with no façade call, so the setting covers whatever reads
// Audio_ThrowOnError afterwards and not a single sound or voice.
void F_AudioThrowOnError(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_ThrowOnError = ZqrGB(args, 0);
}
void F_LinToDb(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, Audio_LinToDb(ZqrGR(args, 0)));
}
void F_DbToLin(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, Audio_DbToLin(ZqrGR(args, 0)));
}

// ---- audio groups ------------------------------------------------------------------------

void F_AudioGroupLoad(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioBool(result, Audio_GroupLoad(ZqrGI32(args, 0)));
}
void F_AudioGroupUnload(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioBool(result, Audio_GroupUnload(ZqrGI32(args, 0)));
}
void F_AudioGroupIsLoaded(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioBool(result, Audio_GroupIsLoaded(ZqrGI32(args, 0)));
}
void F_AudioGroupLoadProgress(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, Audio_GroupGetLoadProgress(ZqrGI32(args, 0)));
}
void F_AudioGroupName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioString(result, Audio_GroupGetName(ZqrGI32(args, 0)));
}
void F_AudioGroupStopAll(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_GroupStopAll(ZqrGI32(args, 0));
}
// Takes its arguments in the same form as audio_sound_gain: an id, a gain rounded to float and a
// third value read as int32.
void F_AudioGroupSetGain(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_GroupSetGain(ZqrGI32(args, 0), double(ZqrGF(args, 1)), double(ZqrGI32(args, 2)));
}
void F_AudioGroupGetGain(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_GroupGetGain(ZqrGI32(args, 0))));
}
// Returns the ids as int32 elements, whereas audio_bus_get_emitters returns its ids as reals.
void F_AudioGroupGetAssets(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioArray(result, Audio_GroupGetAssetIds(ZqrGI32(args, 0)), true);
}

// ---- buffer sounds, play queues, streams, recording ------------------------------------------

void F_AudioCreateBufferSound(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t sound = Audio_BufferSoundCreate(ZqrGI32(args, 0), ZqrGI32(args, 1), ZqrGI32(args, 2),
                                                ZqrGI32(args, 3), ZqrGI32(args, 4), ZqrGI32(args, 5));
  // The index is wrapped as a sound reference, so a buffer sound can be passed to the play
  // built-ins, whose SoundArg asks for that type.
  ReturnSoundRef(result, sound);
}
void F_AudioFreeBufferSound(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioBool(result, Audio_BufferSoundFree(ZqrGI32(args, 0)));
}
void F_AudioCreatePlayQueue(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioInt(result, Audio_QueueCreate(ZqrGI32(args, 0), ZqrGI32(args, 1), ZqrGI32(args, 2)));
}
void F_AudioQueueSound(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioInt(result, Audio_QueueBuffer(ZqrGI32(args, 0), ZqrGI32(args, 1), ZqrGI32(args, 2), ZqrGI32(args, 3)));
}
void F_AudioFreePlayQueue(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioBool(result, Audio_QueueFree(ZqrGI32(args, 0)));
}
void F_AudioCreateStream(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  // The guard comes before any file lookup, so when it refuses, the script gets a reference with
  // index -1 and no missing file error.
  if (!Audio_Guard("Audio_StreamCreate")) {
    ReturnSoundRef(result, -1);
    return;
  }
  char path[kLoadSavePathRoom] = {};
  bool found = false;
  // The save area is searched before the bundle, so a saved file hides a bundled one of the same
  // name. The choice rests on existence alone: if the saved file exists but its path cannot be
  // built, the bundle is not tried.
  if (LoadSave_SaveFileExists(name)) {
    found = LoadSave_SavePath(path, 1024, name) == 0;
  } else if (LoadSave_FileExists(name)) {
    found = LoadSave_BundlePath(path, sizeof path, name) == 0;
  }
  // Reached both when the file is in neither place and when a path call returned something other
  // than 0; the script sees the same error for either.
  if (!found) {
    Error_Raise("audio_create_stream: could not find file '%s'\n", name ? name : "");
    ReturnSoundRef(result, -1);
    return;
  }
  ReturnSoundRef(result, Audio_StreamCreate(path));
}
void F_AudioDestroyStream(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_StreamFree(ZqrGI32(args, 0))));
}
// The recorder built-ins that take a recorder index call this first, before any argument is read
// or a device is touched. Audio_GetRecorderCount does not use it and reports 0 instead, so a
// script that loops over the count makes no refused call.
void RefuseInWallpaper(const char* name) {
  if (Options_WallpaperMode) Error_Raise("Error :: %s invalid in a Live Wallpaper\n", name);
}
void F_AudioGetRecorderCount(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  // In wallpaper mode the input side is not queried at all; the count is simply 0.
  ReturnAudioInt(result, Options_WallpaperMode ? 0 : Audio_InputGetCount());
}
void F_AudioGetRecorderInfo(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RefuseInWallpaper("audio_get_recorder_info");
  const int32_t recorder = ZqrGI32(args, 0);
  std::string name;
  // Stays -1 when the recorder has no name to give, and the script then receives a map reference
  // with index -1, not undefined.
  int32_t map = -1;
  if (Audio_InputGetName(recorder, &name)) {
    // The map is allocated only once the name is known, so a failed query leaves no unused map
    // behind. Nothing here frees it; the script receives a reference to the slot and the map lives
    // on after the call.
    map = DsMap_AllocSlot(new CDS_Dictionary());
    DsMap_AddString(map, "name", name.c_str());
    DsMap_AddReal(map, "index", double(recorder));
    // The format, rate and channel entries are the same for every recorder; only the name and the
    // index depend on the argument.
    DsMap_AddReal(map, "data_format", 4.0);
    DsMap_AddReal(map, "sample_rate", 16000.0);
    DsMap_AddReal(map, "channels", 0.0);
  }
  RValue_Free(result);
  RValue_InitRef(result, kMapRefType, map);
}
void F_AudioStartRecording(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RefuseInWallpaper("audio_start_recording");
  ReturnAudioInt(result, Audio_InputStart(ZqrGI32(args, 0)));
}
void F_AudioStopRecording(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RefuseInWallpaper("audio_stop_recording");
  ReturnAudioInt(result, Audio_InputStop(ZqrGI32(args, 0)));
}

// ---- sync groups and buses ------------------------------------------------------------------

void F_AudioCreateSyncGroup(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The number becomes a flag: 1 and above mean true, while 0 and negative values mean false.
  ReturnAudioInt(result, Audio_SyncGroupCreate(ZqrGI32(args, 0) > 0));
}
void F_AudioDestroySyncGroup(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_SyncGroupFree(ZqrGI32(args, 0));
}
void F_AudioStartSyncGroup(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_SyncGroupPlay(ZqrGI32(args, 0));
}
void F_AudioPauseSyncGroup(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_SyncGroupPause(ZqrGI32(args, 0));
}
void F_AudioResumeSyncGroup(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_SyncGroupResume(ZqrGI32(args, 0));
}
void F_AudioStopSyncGroup(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_SyncGroupStop(ZqrGI32(args, 0));
}
void F_AudioPlayInSyncGroup(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Read into a local so that the group is converted before the sound, since the order inside a
  // single call would be left to the compiler.
  const int32_t group = ZqrGI32(args, 0);
  ReturnAudioInt(result, Audio_SyncGroupAddSound(group, SoundArg(args, 1)));
}
void F_AudioSyncGroupIsPlaying(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioBool(result, Audio_SyncGroupIsPlaying(ZqrGI32(args, 0)));
}
void F_AudioSyncGroupIsPaused(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioBool(result, Audio_SyncGroupIsPaused(ZqrGI32(args, 0)));
}
void F_AudioSyncGroupGetTrackPos(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnAudioReal(result, double(Audio_SyncGroupGetPlaybackPosition(ZqrGI32(args, 0))));
}
// Does nothing, but keeping the function lets the name stay registered, so scripts that call it
// still resolve.
void F_AudioSyncGroupDebug(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}
void F_AudioBusCreate(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  ReturnAudioObject(result, Audio_BusCreate());
}
void F_AudioBusGetEmitters(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // BusArg checks the struct before m_bus is read from it, so a wrong struct ends in the argument
  // error and not in a read of a field it does not have. The ids are returned as reals.
  ReturnAudioArray(result, Audio_BusGetEmitterIds(BusArg(args, 0)->m_bus), false);
}
void F_AudioBusClearEmitters(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Audio_BusClearEmitters(BusArg(args, 0)->m_bus);
}
void F_AudioEffectCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RequireArgs(argc, 1, "audio_effect_create");
  const int32_t type = ZqrGI32(args, 0);
  // A parameter struct that is left out and one passed as undefined are treated alike: both give
  // null. argc is tested first because args[1] exists only when a second argument was passed.
  ZqrObjectBase* parameters =
      argc > 1 && RValue_Kind(&args[1]) != VALUE_UNDEFINED ? ZqrGStruct(args, 1) : nullptr;
  // If no effect struct comes back, the script receives undefined through ReturnAudioObject.
  ReturnAudioObject(result, Audio_EffectStructCreate(type, parameters));
}

// ---- retired names ----------------------------------------------------------------------------

void F_AudioRetired(RValue*, CInstance*, CInstance*, int32_t, RValue*) {
  // Prints the called name and leaves result unwritten. One function can serve the five retired
  // rows that point to it because AudioRunning finds the name at run time.
  Platform_ConsolePrintf(PlatformConsole::Output, "%s :: deprecated function\n", AudioRunning());
}
// Prints the same notice as the other retired names, then writes false, because scripts use this
// one in conditions and need a value to test.
void F_AudioMusicIsPlaying(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  F_AudioRetired(result, self, other, argc, args);
  ReturnAudioBool(result, false);
}

// The last column is the argument count, with -1 for any number; the four such rows check argc
// through RequireArgs. Most other functions ignore argc and index args directly, so a count must
// cover the highest index read: audio_listener_set_orientation reads args[6] and so needs 7.
// Moving or removing a row shifts the rows after it, which is why retired names keep their places.
const BuiltinListEntry kSoundGroup[] = {
    {"audio_play_sound", &F_AudioPlaySound, -1},
    {"audio_play_sound_at", &F_AudioPlaySoundAt, -1},
    {"audio_play_sound_on", &F_AudioPlaySoundOn, -1},
    {"audio_play_sound_ext", &F_AudioPlaySoundExt, 1},
    {"audio_stop_sound", &F_AudioStopSound, 1},
    {"audio_pause_sound", &F_AudioPauseSound, 1},
    {"audio_resume_sound", &F_AudioResumeSound, 1},
    {"audio_stop_all", &F_AudioStopAll, 0},
    {"audio_pause_all", &F_AudioPauseAll, 0},
    {"audio_resume_all", &F_AudioResumeAll, 0},
    {"audio_is_playing", &F_AudioIsPlaying, 1},
    {"audio_is_paused", &F_AudioIsPaused, 1},
    {"audio_exists", &F_AudioExists, 1},
    {"audio_sound_is_playable", &F_AudioSoundIsPlayable, 1},
    {"audio_sound_gain", &F_AudioSoundGain, 3},
    {"audio_sound_get_gain", &F_AudioSoundGetGain, 1},
    {"audio_sound_get_pitch", &F_AudioSoundGetPitch, 1},
    {"audio_sound_get_track_position", &F_AudioSoundGetTrackPosition, 1},
    {"audio_sound_length", &F_AudioSoundLength, 1},
    {"audio_sound_pitch", &F_AudioSoundPitch, 2},
    {"audio_sound_set_track_position", &F_AudioSoundSetTrackPosition, 2},
    {"audio_sound_get_listener_mask", &F_AudioSoundGetListenerMask, 1},
    {"audio_sound_set_listener_mask", &F_AudioSoundSetListenerMask, 2},
    {"audio_sound_loop", &F_AudioSoundLoop, 2},
    {"audio_sound_get_loop", &F_AudioSoundGetLoop, 1},
    {"audio_sound_loop_start", &F_AudioSoundLoopStart, 2},
    {"audio_sound_loop_end", &F_AudioSoundLoopEnd, 2},
    {"audio_sound_get_loop_start", &F_AudioSoundGetLoopStart, 1},
    {"audio_sound_get_loop_end", &F_AudioSoundGetLoopEnd, 1},
    {"audio_get_name", &F_AudioGetName, 1},
    {"audio_get_type", &F_AudioGetType, 1},
    {"audio_sound_get_asset", &F_AudioSoundGetAsset, 1},
    {"audio_sound_get_audio_group", &F_AudioSoundGetAudioGroup, 1},
    {"audio_emitter_create", &F_AudioEmitterCreate, 0},
    {"audio_emitter_free", &F_AudioEmitterFree, 1},
    {"audio_emitter_exists", &F_AudioEmitterExists, 1},
    {"audio_emitter_position", &F_AudioEmitterPosition, 4},
    {"audio_emitter_velocity", &F_AudioEmitterVelocity, 4},
    {"audio_emitter_get_x", &F_AudioEmitterGetAxis<false, 0>, 1},
    {"audio_emitter_get_y", &F_AudioEmitterGetAxis<false, 1>, 1},
    {"audio_emitter_get_z", &F_AudioEmitterGetAxis<false, 2>, 1},
    {"audio_emitter_get_vx", &F_AudioEmitterGetAxis<true, 0>, 1},
    {"audio_emitter_get_vy", &F_AudioEmitterGetAxis<true, 1>, 1},
    {"audio_emitter_get_vz", &F_AudioEmitterGetAxis<true, 2>, 1},
    {"audio_emitter_falloff", &F_AudioEmitterFalloff, 4},
    {"audio_emitter_gain", &F_AudioEmitterGain, 2},
    {"audio_emitter_pitch", &F_AudioEmitterPitch, 2},
    {"audio_emitter_get_gain", &F_AudioEmitterGetGain, 1},
    {"audio_emitter_get_pitch", &F_AudioEmitterGetPitch, 1},
    {"audio_emitter_get_listener_mask", &F_AudioEmitterGetListenerMask, 1},
    {"audio_emitter_set_listener_mask", &F_AudioEmitterSetListenerMask, 2},
    {"audio_emitter_bus", &F_AudioEmitterBus, 2},
    {"audio_emitter_get_bus", &F_AudioEmitterGetBus, 1},
    {"audio_listener_position", &F_AudioListenerPosition, 3},
    {"audio_listener_velocity", &F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", &F_AudioListenerOrientation, 6},
    {"audio_listener_set_position", &F_AudioListenerSetPosition, 4},
    {"audio_listener_set_velocity", &F_AudioListenerSetVelocity, 4},
    {"audio_listener_set_orientation", &F_AudioListenerSetOrientation, 7},
    {"audio_listener_get_data", &F_AudioListenerGetData, 1},
    {"audio_get_listener_info", &F_AudioGetListenerInfo, 1},
    {"audio_get_listener_count", &F_AudioGetListenerCount, 0},
    {"audio_get_listener_mask", &F_AudioGetListenerMask, 0},
    {"audio_set_listener_mask", &F_AudioSetListenerMask, 1},
    {"audio_master_gain", &F_AudioMasterGain, 1},
    {"audio_set_master_gain", &F_AudioSetMasterGain, 2},
    {"audio_get_master_gain", &F_AudioGetMasterGain, 1},
    {"audio_channel_num", &F_AudioChannelNum, 1},
    {"audio_falloff_set_model", &F_AudioFalloffSetModel, 1},
    {"audio_system", &F_AudioSystem, 0},
    {"audio_system_is_available", &F_AudioSystemIsAvailable, 0},
    {"audio_system_is_initialised", &F_AudioSystemIsInitialised, 0},
    {"audio_debug", &F_AudioDebug, 1},
    {"audio_throw_on_error", &F_AudioThrowOnError, 1},
    {"lin_to_db", &F_LinToDb, 1},
    {"db_to_lin", &F_DbToLin, 1},
    {"audio_group_load", &F_AudioGroupLoad, 1},
    {"audio_group_unload", &F_AudioGroupUnload, 1},
    {"audio_group_is_loaded", &F_AudioGroupIsLoaded, 1},
    {"audio_group_load_progress", &F_AudioGroupLoadProgress, 1},
    {"audio_group_name", &F_AudioGroupName, 1},
    {"audio_group_stop_all", &F_AudioGroupStopAll, 1},
    {"audio_group_set_gain", &F_AudioGroupSetGain, 3},
    {"audio_group_get_gain", &F_AudioGroupGetGain, 1},
    {"audio_group_get_assets", &F_AudioGroupGetAssets, 1},
    {"audio_create_buffer_sound", &F_AudioCreateBufferSound, 6},
    {"audio_free_buffer_sound", &F_AudioFreeBufferSound, 1},
    {"audio_create_play_queue", &F_AudioCreatePlayQueue, 3},
    {"audio_queue_sound", &F_AudioQueueSound, 4},
    {"audio_free_play_queue", &F_AudioFreePlayQueue, 1},
    {"audio_create_stream", &F_AudioCreateStream, 1},
    {"audio_destroy_stream", &F_AudioDestroyStream, 1},
    {"audio_get_recorder_count", &F_AudioGetRecorderCount, 0},
    {"audio_get_recorder_info", &F_AudioGetRecorderInfo, 1},
    {"audio_start_recording", &F_AudioStartRecording, 1},
    {"audio_stop_recording", &F_AudioStopRecording, 1},
    {"audio_create_sync_group", &F_AudioCreateSyncGroup, 1},
    {"audio_destroy_sync_group", &F_AudioDestroySyncGroup, 1},
    {"audio_start_sync_group", &F_AudioStartSyncGroup, 1},
    {"audio_pause_sync_group", &F_AudioPauseSyncGroup, 1},
    {"audio_resume_sync_group", &F_AudioResumeSyncGroup, 1},
    {"audio_stop_sync_group", &F_AudioStopSyncGroup, 1},
    {"audio_play_in_sync_group", &F_AudioPlayInSyncGroup, 4},
    {"audio_sync_group_is_playing", &F_AudioSyncGroupIsPlaying, 1},
    {"audio_sync_group_is_paused", &F_AudioSyncGroupIsPaused, 1},
    {"audio_sync_group_get_track_pos", &F_AudioSyncGroupGetTrackPos, 1},
    {"audio_sync_group_debug", &F_AudioSyncGroupDebug, 1},
    {"audio_bus_create", &F_AudioBusCreate, 0},
    {"audio_bus_get_emitters", &F_AudioBusGetEmitters, 1},
    {"audio_bus_clear_emitters", &F_AudioBusClearEmitters, 1},
    {"audio_effect_create", &F_AudioEffectCreate, -1},
    {"audio_play_music", &F_AudioRetired, 2},
    {"audio_stop_music", &F_AudioRetired, 0},
    {"audio_pause_music", &F_AudioRetired, 0},
    {"audio_resume_music", &F_AudioRetired, 0},
    {"audio_music_gain", &F_AudioRetired, 2},
    {"audio_music_is_playing", &F_AudioMusicIsPlaying, 0},
};
// Stops the build when a row is added or dropped without changing this number, so a change to the
// list has to be deliberate.
static_assert(sizeof(kSoundGroup) / sizeof(kSoundGroup[0]) == 117, "the sound group registers 117 names");

}  // namespace

// Hands over the whole list in its written order, the order the ids depend on.
void AudioBuiltins_RegisterGroup() { BuiltinGroup_RegisterList(kSoundGroup); }

// Computed from the array itself, so it follows the list without a second number to maintain; the
// assertion above holds it at 117.
int32_t AudioBuiltins_Count() { return int32_t(sizeof(kSoundGroup) / sizeof(kSoundGroup[0])); }
