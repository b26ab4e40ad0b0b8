// Audio tracks' hooks against the real audio façade: emitters made through
// them exist in the library and move between buses, buses and effects are
// the façade's structs with the effect tables' parameter rows, objects of
// the wrong kind are refused, and a run without audio stays silent.
#include <gtest/gtest.h>

#include "engine/audio/effects/AudioEffectParams.h"
#include "engine/sequence/SequenceHooks.h"
#include "engine/sequence/SequencePlayback.h"
#include "tests/audio/facade_fixture.h"

namespace sequence_audio_wiring_test {

using SequenceAudioWiringTest = FacadeTest;

TEST_F(SequenceAudioWiringTest, EmittersBusesAndEffectsGoThroughTheFacade) {
  const SequencePlaybackHooks& h = SequencePlayback_Hooks;
  const int32_t emitter = h.emitterCreate();
  ASSERT_TRUE(Sequence_Hooks.emitterExists(emitter));
  ZqrObjectBase* main = h.mainBus();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(h.emitterGetBus(emitter), main);

  ZqrObjectBase* bus = h.busCreate();
  ASSERT_NE(bus, nullptr);
  h.emitterSetBus(emitter, bus);
  EXPECT_EQ(h.emitterGetBus(emitter), bus);

  ZqrObjectBase* effect = h.effectCreate(kEffectGain);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(h.busGetEffect(bus, 7), nullptr);
  h.busSetEffect(bus, 7, effect);
  EXPECT_EQ(h.busGetEffect(bus, 7), effect);
  EXPECT_EQ(h.busGetEffect(bus, 8), nullptr);
  // An effect is not a bus: nothing is stored through it.
  h.busSetEffect(effect, 0, effect);
  EXPECT_EQ(h.busGetEffect(effect, 0), nullptr);

  h.busClearEmitters(bus);
  EXPECT_EQ(h.emitterGetBus(emitter), main);
  Sequence_Hooks.emitterFree(emitter);
  EXPECT_FALSE(Sequence_Hooks.emitterExists(emitter));
  EXPECT_EQ(m_console.Text(), "");
}

TEST_F(SequenceAudioWiringTest, ParametersFollowTheEffectRows) {
  const SequencePlaybackHooks& h = SequencePlayback_Hooks;
  ZqrObjectBase* effect = h.effectCreate(kEffectBitcrusher);
  ASSERT_NE(effect, nullptr);
  double values[8] = {};
  ASSERT_EQ(h.effectGetParameters(effect, values, 8), 5);
  EXPECT_EQ(values[2], 20.0);  // factor's default
  h.effectSetParameter(effect, 2, 500.5);
  ASSERT_EQ(h.effectGetParameters(effect, values, 3), 3);
  EXPECT_EQ(values[2], 100.0);  // clamped to the row's maximum
  EXPECT_EQ(h.busGetParameters(effect, values, 8), 0);

  ZqrObjectBase* bus = h.busCreate();
  ASSERT_NE(bus, nullptr);
  h.busSetParameter(bus, 1, 0.25);
  ASSERT_EQ(h.busGetParameters(bus, values, 8), 2);
  EXPECT_EQ(values[1], 0.25);

  struct InfoCase {
    int32_t type, row;
    bool found;
    float defaultValue;
    bool integer;
  };
  const InfoCase cases[] = {
      {-1, 1, true, 1.0f, false},              // the bus's gain
      {kEffectBitcrusher, 2, true, 20.0f, true},  // factor takes whole numbers
      {kEffectBitcrusher, 5, false, 0.0f, false},
      {kEffectBitcrusher, -1, false, 0.0f, false},
      {kEffectTypeCount, 0, false, 0.0f, false},
  };
  for (const InfoCase& c : cases) {
    float defaultValue = 0.0f;
    bool integer = false;
    EXPECT_EQ(h.effectParameterInfo(c.type, c.row, &defaultValue, &integer), c.found) << c.type << " " << c.row;
    EXPECT_EQ(defaultValue, c.defaultValue) << c.type << " " << c.row;
    EXPECT_EQ(integer, c.integer) << c.type << " " << c.row;
  }
}

class SequenceAudioWiringOffTest : public FacadeTest {
 protected:
  SequenceAudioWiringOffTest() : FacadeTest(false) {}
};

TEST_F(SequenceAudioWiringOffTest, WithoutAudioNothingIsMadeOrSaid) {
  CommandLine_Options.noAudio = true;
  const SequencePlaybackHooks& h = SequencePlayback_Hooks;
  EXPECT_FALSE(Sequence_Hooks.emitterExists(h.emitterCreate()));
  EXPECT_EQ(h.busCreate(), nullptr);
  EXPECT_EQ(h.effectCreate(kEffectGain), nullptr);
  EXPECT_EQ(h.soundPlayOnEmitter(0, 0, false, 1.0), -1);
  Sequence_Hooks.soundStop(0);
  h.emitterSetGain(0, 0.5);
  EXPECT_EQ(m_console.Text(), "");
}

}  // namespace sequence_audio_wiring_test
