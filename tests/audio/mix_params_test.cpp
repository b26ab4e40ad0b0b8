// Per-block source gains: distance models at and around their reference and
// maximum distances, the cone, Doppler, the pan index, and the speaker
// set-ups with their panning tables and the layout option.
#include <gtest/gtest.h>

#include <cmath>

#include "mixer_fixture.h"

namespace mix_params_test {

namespace {

// Compares the gains a single source gets on a given device with values worked out by hand. A test
// makes a device from a channel format code, sets the source's properties through the library's
// own source calls, and then runs the gain computation directly, with nothing rendered. A test can
// therefore change one property, ask again and see the effect of that property alone. The last
// tests turn to what the device itself keeps: speaker order, speaker angles and a table of panning
// gains by direction.
class MixParamsTest : public MixerTest {
 protected:
  // Each call fills a new record, so results from before and after a property change can be held
  // side by side. Passing false for spatialise turns off panning but not the loss over distance.
  SourceMixParams Params(int32_t id, const ALCdevice_struct* d, float gain = 1.0f, bool spatialise = true) {
    SourceMixParams p;
    ALsource_ComputeMixParams(Source(id), Context(), d, gain, &p, spatialise);
    return p;
  }
};

// Rolloff is not part of a case: the sources keep their default, and the expected gains fit a
// rolloff of 1.
struct DistanceCase {
  int32_t model;
  float distance, reference, maximum;
  float gain;
};

TEST_F(MixParamsTest, DistanceModelsAroundReferenceAndMaximum) {
  // With distance d, reference r and maximum m, the inverse model gives r / (r + (d - r)), so 0.5
  // gives 2 and 20 gives 0.05; clamping 20 to 10 gives 0.1. Linear gives 1 - (d - r) / (m - r):
  // 5.5 gives 1 - 4.5/9 = 0.5, and 20 would go negative and is held at 0. Exponent gives r / d
  // here, with distance 0 treated as gain 1. A reference beyond the maximum turns the loss off in
  // the clamped models.
  const DistanceCase cases[] = {
      {AL_NONE, 5, 1, 10, 1.0f},
      {AL_INVERSE_DISTANCE, 0.5f, 1, 10, 2.0f},  // inside the reference: above 1
      {AL_INVERSE_DISTANCE, 2, 1, 10, 0.5f},
      {AL_INVERSE_DISTANCE, 20, 1, 10, 0.05f},  // beyond the maximum: not clamped
      {AL_INVERSE_DISTANCE_CLAMPED, 0.5f, 1, 10, 1.0f},
      {AL_INVERSE_DISTANCE_CLAMPED, 20, 1, 10, 0.1f},
      {AL_INVERSE_DISTANCE_CLAMPED, 20, 5, 2, 1.0f},  // r > m
      {AL_LINEAR_DISTANCE, 5.5f, 1, 10, 0.5f},
      {AL_LINEAR_DISTANCE, 20, 1, 10, 0.0f},
      {AL_LINEAR_DISTANCE_CLAMPED, 0.5f, 1, 10, 1.0f},
      {AL_LINEAR_DISTANCE_CLAMPED, 20, 5, 2, 1.0f},
      {AL_EXPONENT_DISTANCE, 2, 1, 10, 0.5f},
      {AL_EXPONENT_DISTANCE, 0, 1, 10, 1.0f},
      {AL_EXPONENT_DISTANCE_CLAMPED, 0.5f, 1, 10, 1.0f},
      {AL_EXPONENT_DISTANCE_CLAMPED, 20, 5, 2, 1.0f},
      {AL_INVERSE_POWER_DISTANCE, 0.5f, 1, 10, 1.0f},
      {AL_INVERSE_POWER_DISTANCE, 10, 1, 10, 0.0f},  // silent exactly at the maximum
      {AL_INVERSE_POWER_DISTANCE, 3, 5, 5, 1.0f},    // r >= m
      {AL_EXPONENT_POWER_DISTANCE, 10, 1, 10, 0.0f},
      {AL_EXPONENT_POWER_DISTANCE, 3, 5, 5, 1.0f},
      {AL_EXPONENT_POWER_DISTANCE, 3, 0, 10, 1.0f},  // r <= 0
  };
  const ALCdevice_struct* stereo = MakeDevice(0x1103);
  for (const DistanceCase& c : cases) {
    // A new source for each case, so no property carries over from the one before.
    const int32_t id = NewSource();
    zqralSourcei(id, AL_DISTANCE_MODEL, c.model);
    // Direct channels skip panning, which leaves the bare distance gain in both channels.
    zqralSourcei(id, AL_DIRECT_CHANNELS, 1);
    zqralSourcef(id, AL_REFERENCE_DISTANCE, c.reference);
    zqralSourcef(id, AL_MAX_DISTANCE, c.maximum);
    // Negative z is straight ahead of the listener.
    zqralSource3f(id, AL_POSITION, 0, 0, -c.distance);
    const SourceMixParams p = Params(id, stereo);
    EXPECT_NEAR(p.gains[0], c.gain, 1e-6f) << std::hex << c.model << std::dec << " at " << c.distance;
    EXPECT_EQ(p.gains[0], p.gains[1]);
  }
}

TEST_F(MixParamsTest, SourceAtTheListenerSpreadsEvenlyButNotToLowFrequency) {
  const ALCdevice_struct* surround = MakeDevice(0x120B);
  const int32_t id = NewSource();
  const SourceMixParams p = Params(id, surround, 0.5f);
  for (int32_t j = 0; j < 6; ++j) {
    // Even spreading keeps the power: six shares of 0.5 / sqrt(6), about 0.204, have squares that
    // add up to 0.25. The divisor counts all six channels, although the low-frequency one gets the
    // full 0.5 instead of a share.
    const float expected = surround->channelOrder[j] == kSpeakerLowFrequency ? 0.5f : 0.5f / std::sqrt(6.0f);
    EXPECT_FLOAT_EQ(p.gains[j], expected) << j;
  }
  // Entries past the device's channel count stay at zero.
  EXPECT_EQ(p.gains[6], 0.0f);
  EXPECT_EQ(p.doppler, 1.0f);

  // Direct channels: the same gain everywhere, the low-frequency one too.
  zqralSourcei(id, AL_DIRECT_CHANNELS, 1);
  const SourceMixParams direct = Params(id, surround, 0.5f);
  for (int32_t j = 0; j < 6; ++j) EXPECT_EQ(direct.gains[j], 0.5f);
}

TEST_F(MixParamsTest, ConeAndMinimumGain) {
  const ALCdevice_struct* stereo = MakeDevice(0x1103);
  const int32_t id = NewSource();
  zqralSourcei(id, AL_DIRECT_CHANNELS, 1);
  // Without a distance model only the cone and the gain limits act on the result.
  zqralSourcei(id, AL_DISTANCE_MODEL, AL_NONE);
  zqralSource3f(id, AL_POSITION, 0, 0, -2);
  zqralSource3f(id, AL_DIRECTION, 0, 0, -1);  // facing away from the listener
  EXPECT_EQ(Params(id, stereo).gains[0], 1.0f) << "the default cone (360, 360)";
  // Cone angles are full widths, so 90 and 180 reach 45 and 90 degrees from the axis. The listener
  // is 180 degrees off the axis, outside both, and gets the outer gain. The default width of 360
  // takes in every direction.
  zqralSourcef(id, AL_CONE_INNER_ANGLE, 90);
  zqralSourcef(id, AL_CONE_OUTER_ANGLE, 180);
  zqralSourcef(id, AL_CONE_OUTER_GAIN, 0.25f);
  EXPECT_FLOAT_EQ(Params(id, stereo).gains[0], 0.25f);
  // The minimum is applied after the cone and lifts 0.25 to 0.5.
  zqralSourcef(id, AL_MIN_GAIN, 0.5f);
  EXPECT_FLOAT_EQ(Params(id, stereo).gains[0], 0.5f);
}

TEST_F(MixParamsTest, DopplerTowardTheListener) {
  const ALCdevice_struct* stereo = MakeDevice(0x1103);
  const float c = Context()->speedOfSound;
  const int32_t moving = NewSource();
  zqralSource3f(moving, AL_POSITION, 0, 0, -10);
  // The source ahead moves along positive z, toward the listener, at half the speed of sound: c /
  // (c - c/2) = 2.
  zqralSource3f(moving, AL_VELOCITY, 0, 0, c / 2);
  const int32_t resting = NewSource();
  zqralSource3f(resting, AL_POSITION, 0, 0, -10);
  EXPECT_FLOAT_EQ(Params(moving, stereo).doppler, 2.0f);
  EXPECT_FLOAT_EQ(Params(resting, stereo).doppler, 1.0f);
  zqralSourcef(moving, AL_DOPPLER_FACTOR, 0.0f);  // k = 0
  EXPECT_EQ(Params(moving, stereo).doppler, 1.0f);
}

TEST_F(MixParamsTest, PanIndexQuarters) {
  struct Case {
    float x, z;
    int32_t index;
  };
  const Case cases[] = {{0, -1, 0}, {1, 0, 128}, {0, 1, 256}, {-1, 0, 384}, {1, -1, 64}, {0, 0, 0}};
  // The front component comes first and the right component second, hence -z before x. A quarter
  // turn is 128 steps clockwise, so front right at 45 degrees gives 64. A zero vector has no
  // direction and gives index 0.
  for (const Case& c : cases) EXPECT_EQ(ALsource_PanIndex(-c.z, c.x), c.index) << c.x << "," << c.z;
}

TEST_F(MixParamsTest, PannedSourceFollowsItsDirection) {
  const ALCdevice_struct* stereo = MakeDevice(0x1103);
  const int32_t id = NewSource();
  zqralSource3f(id, AL_POSITION, 4, 0, 0);  // far to the right: spread 1
  const SourceMixParams p = Params(id, stereo);
  EXPECT_NEAR(p.gains[0], 0.0f, 1e-6f);
  // At distance 4 with reference 1 the gain is 1 / (1 + 3) = 0.25, and a source fully to the right
  // puts all of it in the right channel.
  EXPECT_FLOAT_EQ(p.gains[1], 0.25f);  // inverse clamped at 4
  // Not spatialised: plain gains.
  const SourceMixParams plain = Params(id, stereo, 1.0f, false);
  EXPECT_FLOAT_EQ(plain.gains[0], 0.25f);
}

TEST_F(MixParamsTest, SpeakerSetUps) {
  struct Case {
    int32_t format;
    int32_t channels;
    std::vector<int32_t> order;
  };
  // Each row gives a format code, its channel count and the speaker number behind each output
  // channel, in channel order.
  const Case cases[] = {
      {0x10010, 1, {2}},
      {0x1103, 2, {0, 1}},
      {0x1205, 4, {0, 1, 4, 5}},
      {0x120B, 6, {0, 1, 2, 3, 4, 5}},
      {0x120F, 7, {0, 1, 2, 3, 6, 7, 8}},
      {0x1212, 8, {0, 1, 2, 3, 4, 5, 7, 8}},
  };
  for (const Case& c : cases) {
    const ALCdevice_struct* d = MakeDevice(c.format);
    EXPECT_EQ(d->channels, c.channels);
    EXPECT_EQ(std::vector<int32_t>(d->channelOrder, d->channelOrder + c.channels), c.order) << c.channels;
    for (int32_t r = 0; r < kPanDirections; ++r) {
      float power = 0.0f;
      // The squares in a row must add up to 1, so a sound keeps its power as it moves around the
      // listener. The low-frequency speaker takes no part in panning.
      for (int32_t s = 0; s < kSpeakerCount; ++s) power += d->panning[r][s] * d->panning[r][s];
      ASSERT_NEAR(power, 1.0f, 1e-5f) << c.channels << " row " << r;
      ASSERT_EQ(d->panning[r][kSpeakerLowFrequency], 0.0f);
    }
  }
  const ALCdevice_struct* stereo = MakeDevice(0x1103);
  // Straight ahead lies midway between the two speakers, so each gets 1/sqrt(2). Rows 128 and 384
  // are full right and full left, where one speaker takes everything.
  EXPECT_NEAR(stereo->panning[0][kSpeakerFrontLeft], 0.70710677f, 1e-6f);
  EXPECT_NEAR(stereo->panning[0][kSpeakerFrontRight], 0.70710677f, 1e-6f);
  EXPECT_NEAR(stereo->panning[128][kSpeakerFrontRight], 1.0f, 1e-6f);
  EXPECT_NEAR(stereo->panning[384][kSpeakerFrontLeft], 1.0f, 1e-6f);
  const ALCdevice_struct* surround = MakeDevice(0x120C);
  // With a centre speaker, straight ahead falls exactly on it and the front pair stays silent.
  EXPECT_FLOAT_EQ(surround->panning[0][kSpeakerFrontCenter], 1.0f);
  EXPECT_NEAR(surround->panning[0][kSpeakerFrontRight], 0.0f, 1e-7f);
  // Behind on 5.1: between the back speakers, evenly.
  EXPECT_NEAR(surround->panning[256][kSpeakerBackLeft], 0.70710677f, 1e-5f);
  EXPECT_NEAR(surround->panning[256][kSpeakerBackRight], 0.70710677f, 1e-5f);
}

TEST_F(MixParamsTest, LayoutOptionMovesNamedSpeakersAndSortsThem) {
  ALCdevice_struct* d = MakeDevice(0x120B);
  // The five speakers that take part in panning, in order of angle from back left round to back
  // right; the low-frequency one is left out.
  const int32_t panned[] = {kSpeakerBackLeft, kSpeakerFrontLeft, kSpeakerFrontCenter, kSpeakerFrontRight,
                            kSpeakerBackRight};
  std::copy(std::begin(panned), std::end(panned), d->channelOrder);
  // Spaces around names and values are skipped, and short and long names both work. The entry "fc"
  // has no value and is reported as unknown, as is "xx=3". The angle 200 is refused and the old
  // one kept. The name "sr" is known but absent from this set-up, so it is passed over without a
  // warning, which leaves three log lines.
  ZqrOpenAL_ParseSpeakerLayout(d, 5, "layout", " fl = -60,front-right=60, xx=3, bl=200, sr=90, fc");
  EXPECT_FLOAT_EQ(d->speakerAngle[kSpeakerFrontLeft], -60.0f * 3.1415927f / 180.0f);
  EXPECT_FLOAT_EQ(d->speakerAngle[kSpeakerFrontRight], 60.0f * 3.1415927f / 180.0f);
  EXPECT_FLOAT_EQ(d->speakerAngle[kSpeakerBackLeft], -110.0f * 3.1415927f / 180.0f) << "out of range: kept";
  EXPECT_EQ(d->speakerAngle[kSpeakerSideRight], 0.0f) << "not a speaker of 5.1";
  const std::vector<AudioLogLine> log = Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].text, "Unknown speaker for layout: \"xx=3\"\n");
  EXPECT_EQ(log[1].text, "Invalid angle for speaker \"bl\": 200\n");
  EXPECT_EQ(log[2].text, "Unknown speaker for layout: \"fc\"\n");
  for (const AudioLogLine& line : log) EXPECT_EQ(line.level, kAudioLogWarning);

  // Crossing speakers are sorted by angle again.
  ZqrOpenAL_ParseSpeakerLayout(d, 5, "layout", "fl=45,fr=-45");
  EXPECT_EQ(std::vector<int32_t>(d->channelOrder, d->channelOrder + 5),
            (std::vector<int32_t>{kSpeakerBackLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerFrontLeft,
                                  kSpeakerBackRight}));
  // With no value configured for a key, the caller's default comes back.
  EXPECT_STREQ(ZqrOpenAL_GetConfigString("layout", "dflt"), "dflt");
  EXPECT_EQ(ZqrOpenAL_GetConfigInt("frequency", 7), 7);
}

}  // namespace

}  // namespace mix_params_test
