// Bus and effect structs as scripts use them: each class's members from its
// rows, writes clamped (integer rows floored, frequencies under 0.45 x the
// output rate), the EQ's default curves, one struct driving an instance per
// slot, the "effects" member's errors, and the collector: slots keep their
// structs, the main bus stays, and a release off the main thread leaves its
// library work for the main thread.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/effects/AudioEffect.h"
#include "engine/value/GC.h"
#include "engine/value/GCDeferred.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "facade_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace audio_structs_test {

namespace {

// Built-in names are tried first; a negative id means the name is not built in, and the id for an
// ordinary variable name is used instead.
int32_t MemberId(const char* name) {
  const int32_t id = BuiltinVariable_Find(name);
  return id >= 0 ? id : Variable_IdForName(name);
}

// Goes through the general variable access, so the structs' own member handling runs. Without an
// index the whole member is read, which for "effects" is an array; with one, a single slot is read
// and a bad index raises an error.
CValue Get(ZqrObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NONE) {
  CValue out;
  Variable_GetOnObject(object, MemberId(name), index, &out.v, false, false);
  return out;
}
double GetReal(ZqrObjectBase* object, const char* name) { return AudioReal(Get(object, name)); }
void Set(ZqrObjectBase* object, const char* name, const CValue& value, int32_t index = ARRAY_INDEX_NONE) {
  Variable_SetOnObject(object, MemberId(name), index, &value.v);
}

// Starts audio before each test and checks afterwards that the collector's validation found
// nothing new. The failure count is compared with its value at the start, because it need not be
// zero when a test begins.
class AudioStructsTest : public FacadeTest {
 protected:
  AudioStructsTest() : FacadeTest(false) {}
  void SetUp() override {
    // Read before Audio_Init, so that failures during start-up count against the test as well.
    m_failures = GC_ValidationFailures();
    Audio_Init();
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early, so torture mode is switched off here too and
    // cannot stay on for the next test.
    GC_SetTorture(false);
    EXPECT_EQ(GC_ValidationFailures(), m_failures);
  }
  // Gives a bare pointer that the fixture does not register with the collector. Under torture mode
  // the struct has to be put somewhere reachable, such as a bus slot, before the next safe point.
  static AudioEffectStruct* Effect(int32_t type, ZqrObjectBase* parameters = nullptr) {
    return Audio_EffectStructCreate(type, parameters);
  }
  AudioMixer* Mixer() { return ZqrAL_State().mixer; }
  int32_t m_failures = 0;
};

TEST_F(AudioStructsTest, EachClassHasItsRowsAsMembers) {
  struct {
    int32_t type;
    const char* className;
    // Type 10 is missing from the table on purpose: it is the equaliser, whose members are
    // structs, and it has a test of its own below.
    std::vector<std::pair<const char*, double>> defaults;
  } const classes[] = {
      {0, "BitcrusherEffect", {{"gain", 1}, {"factor", 20}, {"resolution", 8}, {"mix", 0.8}}},
      {1, "DelayEffect", {{"time", 0.2}, {"feedback", 0.5}, {"mix", 0.35}}},
      {2, "GainEffect", {{"gain", 0.5}}},
      {3, "HPF2Effect", {{"cutoff", 1500}, {"q", 1.5}}},
      {4, "LPF2Effect", {{"cutoff", 500}, {"q", 1.5}}},
      {5, "Reverb1Effect", {{"size", 0.7}, {"damp", 0.1}, {"mix", 0.35}}},
      {6, "TremoloEffect", {{"rate", 5}, {"intensity", 1}, {"offset", 0}, {"shape", 0}}},
      {7, "PeakEQEffect", {{"freq", 1500}, {"q", 1}, {"gain", 0.01}}},
      {8, "HiShelfEffect", {{"freq", 5000}, {"q", 1}, {"gain", 0.01}}},
      {9, "LoShelfEffect", {{"freq", 500}, {"q", 1}, {"gain", 0.01}}},
      {11,
       "CompressorEffect",
       {{"ingain", 1}, {"threshold", 0.125}, {"ratio", 4}, {"attack", 0.05}, {"release", 0.25}, {"outgain", 1}}},
  };
  for (const auto& c : classes) {
    SCOPED_TRACE(c.className);
    AudioEffectStruct* e = Effect(c.type);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->m_className, c.className);
    const CValue type = Get(e, "type");
    // The exact kinds matter here: "type" reads as an int32 and "bypass" as a bool, not as reals.
    EXPECT_EQ(RValue_Kind(&type.v), uint32_t(VALUE_INT32));
    EXPECT_EQ(RValue_GetInt32(&type.v), c.type);
    const CValue bypass = Get(e, "bypass");
    EXPECT_EQ(RValue_Kind(&bypass.v), uint32_t(VALUE_BOOL));
    for (const auto& [name, value] : c.defaults) EXPECT_NEAR(GetReal(e, name), value, 1e-6) << name;
    EXPECT_NE(MessageOf([&] { Set(e, "type", CValue(3)); }), "(no error)") << "type is read-only";
  }
  // Numbers just outside 0 to 11 give null rather than an error.
  EXPECT_EQ(Effect(12), nullptr);
  EXPECT_EQ(Effect(-1), nullptr);
}

TEST_F(AudioStructsTest, WritesAreClampedToTheirRows) {
  struct {
    int32_t type;
    const char* member;
    double written;
    double stored;
  } const cases[] = {
      {0, "factor", 7.9, 7},      {0, "factor", 500, 100},   {0, "factor", -3, 1},
      {0, "mix", std::nan(""), 0}, {1, "time", -1, 0},        {1, "time", 9, 5},
      {3, "cutoff", 30000, 21600}, {4, "cutoff", 5, 10},      {6, "shape", 3.99, 3},
      {11, "threshold", 0, 0.001}, {2, "gain", 1e300, 3.4028234663852886e38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " = " + std::to_string(c.written));
    AudioEffectStruct* e = Effect(c.type);
    Set(e, c.member, CValue(c.written));
    // Compared as floats, since values such as 0.001 have no exact binary form and may differ in
    // their last digits as doubles.
    EXPECT_FLOAT_EQ(float(GetReal(e, c.member)), float(c.stored));
  }
  AudioEffectStruct* e = Effect(0);
  // 0.7 is turned into a bool; flooring it like an integer row would give 0 and leave bypass off.
  Set(e, "bypass", CValue(0.7));
  EXPECT_TRUE(AudioBool(Get(e, "bypass")));
}

TEST_F(AudioStructsTest, FrequenciesFollowTheOutputRate) {
  // SetUp has already started audio at the default rate, so it must be stopped before the rate is
  // changed and started again for the new rate to count.
  Audio_Quit();
  m_format.rate = 44100;
  Audio_Init();
  for (int32_t type : {3, 4, 7, 8, 9}) {
    AudioEffectStruct* e = Effect(type);
    const char* row = type <= 4 ? "cutoff" : "freq";
    Set(e, row, CValue(30000.0));
    // 0.45 x 44100 = 19845, so 30000 is cut lower here than the 21600 it gets at 48000.
    EXPECT_NEAR(GetReal(e, row), 19845.0, 1e-9) << type;
  }
}

TEST_F(AudioStructsTest, TheEqualiserGetsCurvesOfItsOwn) {
  // Decibels become a linear factor as 10^(dB / 20): +12 dB is about 3.98, -24 dB about 0.063 and
  // +18 dB about 7.94.
  const double plus12 = std::pow(10.0, 12.0 / 20.0);
  const double minus24 = std::pow(10.0, -24.0 / 20.0);
  const double plus18 = std::pow(10.0, 18.0 / 20.0);
  // The table below holds only the raw object pointer, so this value has to stay alive for as long
  // as the cases run.
  CValue empty = CValue::NewStruct();
  struct {
    const char* what;
    ZqrObjectBase* parameters;
    double loshelf, eq1, hishelf;
  } const cases[] = {{"no struct", nullptr, plus12, minus24, plus18}, {"an empty struct", empty.v.obj, 1, 1, 1}};
  // Without a parameter struct the equaliser gets its shaped curve; with an empty one every
  // checked gain is 1, which is flat. The frequencies are the same in both cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AudioEffectStruct* eq = Effect(10, c.parameters);
    ASSERT_NE(eq, nullptr);
    // The CValue returned by Get is gone when the lambda returns; the pointer stays usable because
    // eq itself still holds the sub-struct.
    auto sub = [&](const char* name) { return Get(eq, name).v.obj; };
    EXPECT_STREQ(sub("locut")->m_className, "HPF2Effect");
    EXPECT_STREQ(sub("hicut")->m_className, "LPF2Effect");
    EXPECT_NEAR(GetReal(sub("loshelf"), "gain"), c.loshelf, 1e-5);
    EXPECT_NEAR(GetReal(sub("eq1"), "gain"), c.eq1, 1e-5);
    EXPECT_NEAR(GetReal(sub("hishelf"), "gain"), c.hishelf, 1e-5);
    EXPECT_EQ(GetReal(sub("loshelf"), "freq"), 200);
    EXPECT_EQ(GetReal(sub("eq4"), "freq"), 3000);
    EXPECT_EQ(GetReal(sub("locut"), "cutoff"), 10);
    EXPECT_EQ(GetReal(sub("hicut"), "cutoff"), 21600);
  }
  // A sub-struct given by the caller is used as it is.
  CValue params = CValue::NewStruct();
  CValue eq2 = CValue::NewStruct();
  // Only "freq" is given. The missing gain then comes from the peak EQ's own default of 0.01, not
  // from the flat 1 that an empty parameter struct leads to.
  eq2.v.obj->SetNamedReal("freq", 777, RVALUE_FLAG_ALL_PROPERTIES);
  params.v.obj->SetNamedValue("eq2", &eq2.v, RVALUE_FLAG_ALL_PROPERTIES);
  AudioEffectStruct* eq = Effect(10, params.v.obj);
  EXPECT_EQ(GetReal(Get(eq, "eq2").v.obj, "freq"), 777);
  EXPECT_NEAR(GetReal(Get(eq, "eq2").v.obj, "gain"), 0.01, 1e-9) << "its own rows' defaults";
}

TEST_F(AudioStructsTest, OneStructDrivesAnInstancePerSlot) {
  AudioBusStruct* bus = Audio_BusCreate();
  ASSERT_NE(bus, nullptr);
  AudioEffectStruct* gain = Effect(2);
  Set(bus, "effects", CValue::Object(gain), 0);
  Set(bus, "effects", CValue::Object(gain), 3);
  // Two slots holding the same struct make two library instances, listed in the order they were
  // assigned: slot 0 first, then slot 3.
  ASSERT_EQ(gain->m_instances.size(), 2u);
  const int32_t first = gain->m_instances[0];
  const int32_t second = gain->m_instances[1];
  Set(gain, "gain", CValue(0.25));
  // The single write above must reach both instances, not just the latest one.
  for (int32_t handle : {first, second}) {
    auto* effect = dynamic_cast<GainEffect*>(AudioMixer_FindEffect(Mixer(), handle).get());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->GetGain(), 0.25);
  }
  // Writing undefined clears the slot.
  Set(bus, "effects", CValue(), 0);
  EXPECT_EQ(gain->m_instances, std::vector<int32_t>{second});
  EXPECT_EQ(AudioMixer_FindEffect(Mixer(), first), nullptr) << "only that slot's instance went";
  EXPECT_NE(AudioMixer_FindEffect(Mixer(), second), nullptr);
  // An EQ's sub-instances go with its instance.
  AudioEffectStruct* eq = Effect(10);
  Set(bus, "effects", CValue::Object(eq), 1);
  ASSERT_EQ(eq->m_instances.size(), 1u);
  // The cast relies on "locut" being an effect struct, which the equaliser test above checks by
  // its class name.
  auto* locut = static_cast<AudioEffectStruct*>(Get(eq, "locut").v.obj);
  ASSERT_EQ(locut->m_instances.size(), 1u);
  Set(bus, "effects", CValue(), 1);
  EXPECT_TRUE(locut->m_instances.empty());
}

TEST_F(AudioStructsTest, TheEffectsMemberRefusesWhatIsNotAnEffect) {
  AudioBusStruct* main = AudioBus_Main();
  ASSERT_NE(main, nullptr);
  const CValue busVariable = CallBuiltin("audio_bus_create", {});
  ASSERT_EQ(RValue_Kind(&busVariable.v), uint32_t(VALUE_OBJECT));
  const CValue all = Get(main, "effects");
  ASSERT_EQ(RValue_Kind(&all.v), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(all.v.arr->length, 8);
  // `all` still holds the first array, so its address cannot be reused and a different pointer
  // proves a second array.
  EXPECT_NE(Get(main, "effects").v.arr, all.v.arr) << "a new array each read";
  EXPECT_EQ(MessageOf([&] { Get(main, "effects", 8); }), "Invalid index 8 for array of size 8.");
  EXPECT_EQ(MessageOf([&] { Set(main, "effects", CValue(), 8); }), "Invalid index 8 for array of size 8.");
  EXPECT_EQ(MessageOf([&] { Set(main, "effects", CValue(), -1); }), "Invalid index -1 for array of size 8.");
  EXPECT_EQ(MessageOf([&] { Set(main, "effects", CValue(1.0), 2); }),
            "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
  // The refused write must leave the slot as it was.
  EXPECT_EQ(main->m_slots[2], nullptr);
  // Even the array just read from this member is refused, as slots can only be written one at a
  // time.
  EXPECT_EQ(MessageOf([&] { Set(main, "effects", all); }),
            "Cannot overwrite Struct.AudioBus.effects - access elements by index.");
  // No emitter was created in this test, yet the error is about argument 2, so the bus argument is
  // checked before a missing emitter matters.
  EXPECT_EQ(MessageOf([&] { CallBuiltin("audio_emitter_bus", {0, CValue::Object(Effect(2))}); }),
            "audio_emitter_bus argument 2 incorrect type (GainEffect) expecting a Struct.AudioBus");
  EXPECT_NE(MessageOf([&] { CallBuiltin("audio_bus_get_emitters", {3}); }), "(no error)");
  // Bus members read the library and clamp like effect rows.
  Set(main, "gain", CValue(-2.0));
  EXPECT_EQ(GetReal(main, "gain"), 0.0);
  Set(main, "gain", CValue(1.5));
  EXPECT_EQ(GetReal(main, "gain"), 1.5);
}

TEST_F(AudioStructsTest, TheCollectorKeepsSlotsAndTheMainBus) {
  GC_SetTorture(true);
  for (int k = 0; k < 20; ++k) GC_SafePoint();  // what earlier tests left
  // The baseline is taken only after the safe points above, or structs left by earlier tests could
  // be collected later and skew the difference.
  const int32_t live = AudioEffectStruct_LiveCount();
  AudioBusStruct* bus = Audio_BusCreate();
  // Makes the bus reachable as a global. The effect set below is then reachable only through slot
  // 5, which is what the live count tests.
  GlobalContainer_Add(bus);
  Set(bus, "effects", CValue::Object(Effect(1)), 5);
  for (int k = 0; k < 20; ++k) GC_SafePoint();
  EXPECT_EQ(AudioEffectStruct_LiveCount(), live + 1) << "the slot keeps its struct";
  ASSERT_NE(AudioBus_Main(), nullptr);
  EXPECT_EQ(AudioBus_Main()->m_kind, OBJECT_KIND_AUDIO_BUS) << "never collected";
  EXPECT_STREQ(AudioBus_Main()->m_className, "AudioBus");
  // Copied now because the bus struct is gone by the time the library is searched for it.
  const int32_t library = bus->m_bus;
  // With its root removed, the bus and the effect it alone kept can both be collected.
  ObjectContainer_Remove(bus);
  for (int k = 0; k < 20; ++k) GC_SafePoint();
  GC_SetTorture(false);
  EXPECT_EQ(AudioEffectStruct_LiveCount(), live) << "gone with its bus";
  EXPECT_EQ(AudioBusMap_Find(library), nullptr);
  EXPECT_EQ(AudioMixer_FindBus(Mixer(), library), nullptr) << "the library bus went with the struct";
}

TEST_F(AudioStructsTest, AReleaseOffTheMainThreadLeavesItsLibraryWork) {
  AudioEffectStruct* e = Effect(2);
  AudioBusStruct* bus = Audio_BusCreate();
  Set(bus, "effects", CValue::Object(e), 0);
  const int32_t handle = e->m_instances.at(0);
  const int32_t library = bus->m_bus;
  // The collector takes objects out of its table before releasing them.
  GC_ReleaseSlot(e);
  GC_ReleaseSlot(bus);
  // The effect is released before the bus, so the slot is cleared by hand to keep the bus's
  // release from reaching an object that is already gone.
  bus->m_slots[0] = nullptr;
  GCDeferredList deferred;
  // The releases run on a second thread to stand in for the collector; joining it first means the
  // deferred list is never used by two threads at once.
  std::thread collector([&] {
    e->ReleaseObjectOnGCThread(false, &deferred);
    bus->ReleaseObjectOnGCThread(false, &deferred);
  });
  collector.join();
  GCDeferred_Flush(&deferred);
  GCDeferred_Free(&deferred);
  // Flushing the deferred list is not enough: the library objects are still there and go only in
  // the next Audio_Tick on the main thread.
  EXPECT_NE(AudioMixer_FindEffect(Mixer(), handle), nullptr) << "nothing touched the library off its thread";
  EXPECT_NE(AudioMixer_FindBus(Mixer(), library), nullptr);
  Audio_Tick();
  EXPECT_EQ(AudioMixer_FindEffect(Mixer(), handle), nullptr);
  EXPECT_EQ(AudioMixer_FindBus(Mixer(), library), nullptr);
}

}  // namespace

}  // namespace audio_structs_test
