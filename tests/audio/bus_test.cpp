// Buses and the effect graph: the entry points' checks and codes, effect
// ownership shared by the map and the slots, the order of the pass (slots,
// then the bus gain; the main bus's effects after the buses are added), and
// a golden scene with effects on two buses rendered through the mixer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioEmitter.h"
#include "engine/audio/ZqrAL.h"
#include "mixer_fixture.h"

namespace bus_test {

namespace {

// The helpers check the return code themselves and start their out-values at -1, so a call that
// reports success but writes nothing shows up in the test's own comparison.
class BusTest : public MixerTest {
 protected:
  AudioMixer* Mixer() { return m_scope.State().mixer; }
  int32_t NewBus() {
    int32_t id = -1;
    EXPECT_EQ(ZqrAL_BusCreate(&id), kAudioOk);
    return id;
  }
  // The values go in by parameter index. In {0.0, 0.25} for a gain effect, index 1 is the factor
  // 0.25, and an empty list is accepted too.
  int32_t NewEffect(int32_t type, std::vector<double> values) {
    int32_t handle = -1;
    EXPECT_EQ(ZqrAL_EffectCreate(type, values.data(), int32_t(values.size()), &handle), kAudioOk);
    return handle;
  }
  int32_t NewEmitter() {
    int32_t id = -1;
    EXPECT_EQ(ZqrAL_EmitterCreate(&id), kAudioOk);
    return id;
  }
  int32_t NumEmitters(int32_t bus) {
    int32_t count = -1;
    EXPECT_EQ(ZqrAL_BusGetNumEmitters(bus, &count), kAudioOk);
    return count;
  }
  std::vector<int32_t> EmitterIds(int32_t bus) {
    std::vector<int32_t> ids;
    EXPECT_EQ(ZqrAL_BusGetEmitterIds(bus, &ids), kAudioOk);
    return ids;
  }
  double BusParameter(int32_t bus, int32_t parameter) {
    double v = -1.0;
    EXPECT_EQ(ZqrAL_BusGetParameter(bus, parameter, &v), kAudioOk);
    return v;
  }
  // A std::string makes EXPECT_EQ compare characters with the expected literal and not pointers.
  static std::string LastError() { return ZqrAL_GetLastErrorText(); }
};

TEST_F(BusTest, RefusalsGiveTheirCodesAndTexts) {
  const int32_t bus = NewBus();
  const int32_t effect = NewEffect(kEffectGain, {0.0, 1.0});
  double v = 0;
  int32_t handle = 0;
  struct Case {
    const char* what;
    // The calls are stored and run later in the loop, so each error text is read straight after
    // the call that set it. An unknown bus and an unknown effect share kAudioNotFound, and only
    // the text tells them apart.
    std::function<int32_t()> call;
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {"destroy main", [] { return ZqrAL_BusDestroy(0); }, kAudioInvalidOperation, "Cannot free main audio bus\n"},
      {"destroy unknown", [] { return ZqrAL_BusDestroy(77); }, kAudioNotFound,
       "Handle did not map to an existing audio bus\n"},
      {"clear slot 8", [&] { return ZqrAL_BusClearEffect(bus, 8); }, kAudioInvalidValue,
       "Attempted to clear a non-existent effect slot\n"},
      {"clear slot -1", [&] { return ZqrAL_BusClearEffect(bus, -1); }, kAudioInvalidOperation,
       "Attempted to clear an empty bus slot\n"},
      {"clear empty", [&] { return ZqrAL_BusClearEffect(bus, 3); }, kAudioInvalidOperation,
       "Attempted to clear an empty bus slot\n"},
      {"clear main emitters", [] { return ZqrAL_BusClearEmitters(0); }, kAudioInvalidOperation,
       "Cannot clear emitters on the main audio bus\n"},
      {"get parameter 2", [&] { return ZqrAL_BusGetParameter(bus, 2, &v); }, kAudioInvalidOperation,
       "Attempted to get unknown bus parameter\n"},
      {"set parameter -1", [&] { return ZqrAL_BusSetParameter(bus, -1, 1.0); }, kAudioInvalidOperation,
       "Attempted to set unknown bus parameter\n"},
      {"get without out", [&] { return ZqrAL_BusGetEffect(bus, 0, nullptr); }, kAudioMissingArgument,
       "A given parameter was nullptr\n"},
      {"set unknown effect", [&] { return ZqrAL_BusSetEffect(bus, 0, 999); }, kAudioNotFound,
       "Handle did not map to an existing audio effect\n"},
      {"set on unknown bus", [&] { return ZqrAL_BusSetEffect(55, 0, effect); }, kAudioNotFound,
       "Handle did not map to an existing audio bus\n"},
      {"unknown type", [&] { return ZqrAL_EffectCreate(12, nullptr, 0, &handle); }, kAudioInvalidValue,
       "Value does not map to an audio effect type\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.code);
    EXPECT_EQ(LastError(), c.text);
  }

  // Slot 9 is accepted and changes nothing.
  EXPECT_EQ(ZqrAL_BusSetEffect(bus, 9, effect), kAudioOk);
  for (int32_t slot = -1; slot <= 9; ++slot) {
    EXPECT_EQ(ZqrAL_BusGetEffect(bus, slot, &handle), kAudioOk);
    EXPECT_EQ(handle, -1) << slot;
  }
}

TEST_F(BusTest, WithoutAMixerOnlyDestroyingTheMainBusIsAnError) {
  AudioMixer_Destroy(Mixer());
  // The pointer is cleared together with the destroy, so the entry points find no mixer and not a
  // freed one.
  m_scope.State().mixer = nullptr;
  int32_t id = 0;
  // The refusal to destroy bus 0 comes before the check for a mixer, so it holds even here. For
  // another id there is nothing to destroy, and the call succeeds.
  EXPECT_EQ(ZqrAL_BusDestroy(0), kAudioInvalidOperation);
  EXPECT_EQ(ZqrAL_BusDestroy(3), kAudioOk);
  EXPECT_EQ(ZqrAL_BusCreate(&id), kAudioNotInitialised);
  EXPECT_EQ(LastError(), "Audio mixer has not been initialised\n");
  EXPECT_EQ(ZqrAL_BusCreate(nullptr), kAudioMissingArgument) << "the out-argument is checked first";
  EXPECT_EQ(ZqrAL_EffectFree(4), kAudioOk);
}

TEST_F(BusTest, GainAndBypassValues) {
  const int32_t bus = NewBus();
  struct Case {
    int32_t parameter;
    double value, stored;
  };
  // A negative gain and a NaN are both stored as 0, while 2.5 shows that gains above 1 are kept.
  // For parameter 0, the bypass, 0.5 reads back as 1, so the value is stored as a flag.
  const Case cases[] = {{1, -2.0, 0.0}, {1, std::nan(""), 0.0}, {1, 2.5, 2.5}, {0, 0.5, 1.0}, {0, 0.0, 0.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ZqrAL_BusSetParameter(bus, c.parameter, c.value), kAudioOk);
    EXPECT_EQ(BusParameter(bus, c.parameter), c.stored) << c.value;
  }
  // The main bus still has unit gain, so the settings above reached only the bus they named.
  EXPECT_EQ(BusParameter(0, 1), 1.0);
}

TEST_F(BusTest, EffectIdsCountEveryEffectBusGainsIncluded) {
  // Each bus's gain is itself an effect and draws its id from the same counter. The main bus takes
  // 0, the delay 1, the new bus 2 and the last effect 3, so callers can't expect consecutive
  // handles.
  EXPECT_EQ(Mixer()->mainBus->gain.id, 0);
  const int32_t first = NewEffect(kEffectDelay, {});
  EXPECT_EQ(first, 1);
  NewBus();
  EXPECT_EQ(NewEffect(kEffectGain, {}), 3) << "the new bus's gain took 2";
}

TEST_F(BusTest, DestroyedBusHandsItsEmittersToTheMainBus) {
  const int32_t bus = NewBus();
  const int32_t a = NewEmitter(), b = NewEmitter(), c = NewEmitter();
  EXPECT_EQ(NumEmitters(0), 3);
  ASSERT_EQ(ZqrAL_EmitterSetBus(a, bus), kAudioOk);
  ASSERT_EQ(ZqrAL_EmitterSetBus(c, bus), kAudioOk);
  EXPECT_EQ(NumEmitters(0), 1);
  // The ids come in the order in which the emitters joined the bus.
  EXPECT_EQ(EmitterIds(bus), (std::vector<int32_t>{a, c}));
  // Freed while it is still on the main bus, so that list holds a dead entry when a and c come
  // back.
  ASSERT_EQ(ZqrAL_EmitterFree(b), kAudioOk);
  EXPECT_EQ(ZqrAL_BusDestroy(bus), kAudioOk);
  int32_t on = -1;
  EXPECT_EQ(ZqrAL_EmitterGetBus(a, &on), kAudioOk);
  EXPECT_EQ(on, 0);
  // The freed emitter stays in the main bus's list: the count is never
  // below the ids written.
  EXPECT_EQ(NumEmitters(0), 3);
  EXPECT_EQ(EmitterIds(0), (std::vector<int32_t>{a, c}));
  // The handle stops working once the bus is destroyed, even though its emitters live on.
  EXPECT_EQ(ZqrAL_BusGetNumEmitters(bus, &on), kAudioNotFound);
}

TEST_F(BusTest, ClearingEmittersMovesThemToTheMainBus) {
  const int32_t bus = NewBus();
  const int32_t a = NewEmitter();
  ZqrAL_EmitterSetBus(a, bus);
  EXPECT_EQ(ZqrAL_BusClearEmitters(bus), kAudioOk);
  // Unlike BusDestroy, this keeps the bus. Its handle still answers, now with no emitters.
  EXPECT_EQ(NumEmitters(bus), 0);
  EXPECT_EQ(EmitterIds(0), (std::vector<int32_t>{a}));
}

TEST_F(BusTest, AFreedEffectKeepsSoundingInItsSlot) {
  const int32_t effect = NewEffect(kEffectGain, {0.0, 0.25});
  ASSERT_EQ(ZqrAL_BusSetEffect(0, 2, effect), kAudioOk);
  // Freeing drops the handle from the lookup but not the slot's share of the effect. Setting a
  // parameter by handle therefore fails, while the slot still reports the id and processes sound
  // until it is cleared.
  EXPECT_EQ(ZqrAL_EffectFree(effect), kAudioOk);
  EXPECT_EQ(ZqrAL_EffectSetParameter(effect, 1, 1.0), kAudioNotFound);
  EXPECT_EQ(LastError(), "Handle did not map to an existing audio effect\n");
  int32_t handle = -1;
  EXPECT_EQ(ZqrAL_BusGetEffect(0, 2, &handle), kAudioOk);
  EXPECT_EQ(handle, effect);
  // This sizes the buffers, so it has to run before a sample is written into them.
  AudioMixer_PrepareBuffers(Mixer(), 1, 1, 2);
  Mixer()->mainBus->buffer.samples[0] = 1.0f;
  float out[2] = {};
  AudioMixer_MixBuses(Mixer(), out, 1, 2);
  // An input of 1.0 times the freed effect's gain of 0.25 gives 0.25.
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_EQ(ZqrAL_BusClearEffect(0, 2), kAudioOk);
  EXPECT_EQ(ZqrAL_BusGetEffect(0, 2, &handle), kAudioOk);
  EXPECT_EQ(handle, -1);
}

TEST_F(BusTest, PassRunsSlotsThenGainAndMainEffectsAfterTheBusesAreAdded) {
  // Quantising (resolution 2: 0.6 -> 1, 0.3 -> 0) does not commute with a
  // gain or a sum, so the outputs tell the order.
  const std::vector<double> crush = {0.0, 1.0, 1.0, 2.0, 1.0};
  const int32_t bus = NewBus();
  AudioMixerBus* b = AudioMixer_FindBus(Mixer(), bus);
  AudioEmitter listed;  // the bus runs its effects only with an emitter
  // The bus keeps a raw pointer to this local emitter, so the list is emptied at the end of the
  // test, before the emitter goes out of scope.
  b->emitters.push_back(&listed);
  ZqrAL_BusSetEffect(bus, 5, NewEffect(kEffectBitcrusher, crush));
  ZqrAL_BusSetParameter(bus, 1, 0.5);
  ZqrAL_BusSetEffect(0, 0, NewEffect(kEffectBitcrusher, crush));

  struct Case {
    float busIn, mainIn;
    bool busBypass;
    float out;
  };
  const Case cases[] = {
      // Slot (0.6 -> 1), then gain (0.5), then the sum quantised (0.5 -> 1).
      // Gain first would give 0; main effects before the sum, 0.5.
      {0.6f, 0.0f, false, 1.0f},
      // Bypassed: 0.3 passes unprocessed and ungained, 0.6 -> 1 (processed
      // it would quantise to 0 and leave 0.3 -> 0).
      {0.3f, 0.3f, true, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busIn);
    ZqrAL_BusSetParameter(bus, 0, c.busBypass ? 1.0 : 0.0);
    AudioMixer_PrepareBuffers(Mixer(), 1, 1, 1);
    b->buffer.samples[0] = c.busIn;
    Mixer()->mainBus->buffer.samples[0] = c.mainIn;
    float out = 0.0f;
    AudioMixer_MixBuses(Mixer(), &out, 1, 1);
    EXPECT_NEAR(out, c.out, 1e-6f);
  }
  // The mixer outlives this function, and without this line the bus would keep a pointer to a
  // destroyed emitter.
  b->emitters.clear();
}

TEST_F(BusTest, BuffersAskedForNothingGetOneSample) {
  // A request of zero is raised to one in each dimension, so element 0 exists in both the scratch
  // and the main bus's buffer.
  AudioMixer_PrepareBuffers(Mixer(), 0, 0, 0);
  EXPECT_EQ(Mixer()->scratch.channels, 1);
  EXPECT_EQ(Mixer()->scratch.frames, 1);
  EXPECT_EQ(Mixer()->mainBus->buffer.channels, 1);
  EXPECT_EQ(Mixer()->mainBus->buffer.frames, 1);
}

TEST_F(BusTest, EffectsAreMadeForTheOutputAndPreparedAgainAfterADeviceChange) {
  Context()->SetDevice(MakeDevice(0x1103, 48000));
  const int32_t delay = NewEffect(kEffectDelay, {});
  // The reference is taken once and read again after the second preparation, which shows that the
  // effect is resized in place and not replaced.
  const DelayEffect& d = static_cast<DelayEffect&>(*AudioMixer_FindEffect(Mixer(), delay));
  // The line holds five seconds at the output rate plus one frame, which is 240,001 frames at
  // 48,000 Hz and 110,251 at 22,050 Hz.
  EXPECT_EQ(d.Line().frames, 5 * 48000 + 1);
  EXPECT_EQ(d.Line().channels, 2);
  Context()->SetDevice(MakeDevice(0x1101, 22050));
  const uint64_t format = Audio_GetOutputFormat();
  // The channel count sits in the upper 32 bits and the rate in the lower 32, so mono at 22,050 Hz
  // packs to 4,294,989,346. The next call splits it again with the same mask and shift.
  EXPECT_EQ(format, (uint64_t(1) << 32) + 22050u);
  // Changing the device is followed by an explicit preparation, with the rate passed before the
  // channels.
  AudioMixer_PrepareEffects(Mixer(), int32_t(format & 0xFFFFFFFF), int32_t(format >> 32));
  EXPECT_EQ(d.Line().frames, 5 * 22050 + 1);
  Context()->SetDevice(nullptr);
}

TEST_F(BusTest, EqualiserBandsAreSetThroughTheLibrary) {
  const int32_t eq = NewEffect(kEffectEQ, {});
  const int32_t band = NewEffect(kEffectGain, {0.0, 0.5});
  EXPECT_EQ(ZqrAL_EffectSetSubEffect(eq, 3, band), kAudioOk);
  // The target has to be an equaliser. An existing effect of another type is reported as not
  // found, just like an unknown handle.
  EXPECT_EQ(ZqrAL_EffectSetSubEffect(band, 3, eq), kAudioNotFound) << "not an equaliser";
  const EQEffect& e = static_cast<EQEffect&>(*AudioMixer_FindEffect(Mixer(), eq));
  EXPECT_EQ(e.GetSlot(3)->id, band);
  EXPECT_EQ(ZqrAL_EffectSetSubEffect(eq, 3, 12345), kAudioOk);
  EXPECT_EQ(e.GetSlot(3), nullptr) << "an unknown handle empties the band";
}

// Each byte is mixed in before the multiplication, and unsigned arithmetic wraps, so equal bytes
// give equal hashes. The constants are part of the golden value, and changing either one changes
// the expected hash.
uint64_t BusFnv1a(const void* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    h ^= static_cast<const uint8_t*>(data)[i];
    h *= 1099511628211ull;
  }
  return h;
}

// The hash covers every rendered sample, so a change to any effect, to the mixing order or to the
// rounding shows up here even when it can't be heard.
TEST_F(BusTest, GoldenSceneWithEffectsOnTwoBuses) {
  ALCdevice_struct* d = MakeDevice(0x1103);
  Context()->SetDevice(d);
  std::vector<int16_t> tone(4800), noise(2 * 4800);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(12000.0 * std::sin(double(i) * 0.07));
  // A fixed formula and not a random generator, so the input is the same in every run. The values
  // stay between -10000 and 9999, for example -2081 at index 1, and 9,600 of them make 4,800
  // stereo frames.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = int16_t(int32_t((i * 7919) % 20000) - 10000);
  const int32_t bus = NewBus();
  const int32_t emitter = NewEmitter();
  // The emitter plays nothing itself. It is listed because a bus runs its effects only while it
  // has an emitter.
  ZqrAL_EmitterSetBus(emitter, bus);
  ZqrAL_BusSetEffect(bus, 0, NewEffect(kEffectLPF2, {0.0, 2500.0, 2.0}));
  ZqrAL_BusSetEffect(bus, 3, NewEffect(kEffectReverb1, {0.0, 0.6, 0.3, 0.5}));
  ZqrAL_BusSetParameter(bus, 1, 0.8);
  ZqrAL_BusSetEffect(0, 1, NewEffect(kEffectCompressor, {0.0, 1.5, 0.2, 3.0, 0.01, 0.1, 1.0}));
  ZqrAL_BusSetEffect(0, 4, NewEffect(kEffectDelay, {0.0, 0.004, 0.4, 0.3}));
  ZqrAL_BusSetEffect(0, 6, NewEffect(kEffectTremolo, {0.0, 7.0, 0.5, 0.25, 2.0}));

  const int32_t a = PlayOn(NewShorts(AL_FORMAT_MONO16, tone));
  // Only the tone is routed to the bus. The noise source is given no bus of its own.
  zqralSourcePointer(a, AL_BUS, AudioMixer_FindBus(Mixer(), bus));
  const int32_t b = PlayOn(NewShorts(AL_FORMAT_STEREO16, noise, 32000));
  zqralSourcef(b, AL_GAIN, 0.4f);

  std::vector<int16_t> all;
  for (int32_t block = 0; block < 8; ++block) {
    // Four blocks run with the bus's effects and four without, so the hash also covers the switch
    // to bypass in the middle of the sound.
    if (block == 4) ZqrAL_BusSetParameter(bus, 0, 1.0);  // bypassed from here
    const std::vector<int16_t> out = Render16(d, 480);
    all.insert(all.end(), out.begin(), out.end());
    // Moves the test clock by 10 ms for each block of 480 frames.
    g_mixTestClockNs += 10000000;
  }
  Context()->SetDevice(nullptr);
  const uint64_t hash = BusFnv1a(all.data(), all.size() * sizeof(int16_t));
  // On a mismatch the new hash is printed in hexadecimal, the form in which the expected value is
  // written.
  EXPECT_EQ(hash, 0xe286b608fb27f49dull) << std::hex << hash;
}

}  // namespace

}  // namespace bus_test
