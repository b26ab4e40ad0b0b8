// Parameter tracks: names to parameter numbers, the evaluation of a track's
// parameter sub-tracks into its node (which track wins, applyOnce, colours,
// audio buses and effects), and the sample rows behind them: sampling,
// interpolation, colour packing, links, curves and integration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "tests/sequence/sequence_playback_fixture.h"
#include "tests/support/error_text.h"

namespace sequence_parameters_test {

namespace {

using ParameterTracks = PlaybackFixture;

// The expected numbers pin three rules of the lookup: case is ignored ("GAIN" is 5), the whole
// name must match ("gain2" gives 0), and two names may share a number ("image_angle" and
// "Rotation" are both 8). An empty or null name gives 0, like an unknown one.
TEST_F(ParameterTracks, NamesGiveParameterNumbers) {
  const struct {
    const char* name;
    int32_t subType;
  } cases[] = {{"GAIN", 5},
               {"gain2", 0},
               {"position", 14},
               {"image_angle", 8},
               {"Rotation", 8},
               {"image_blend", 10},
               {"frame_size", 20},
               {"audioEffect_reverb1", 44},
               {"textEffect_shadowColour", 33},
               {"", 0},
               {nullptr, 0}};
  for (const auto& c : cases) {
    // The null name is swapped for readable text because the trace message must not be built from
    // a null pointer.
    SCOPED_TRACE(c.name ? c.name : "(none)");
    CSequenceBaseTrack* t = Keep(NewTrack(SEQ_TRACK_REAL, c.name));
    EXPECT_EQ(t->subType, c.subType);
  }
  // A rename takes the new name's number.
  CSequenceBaseTrack* t = Keep(NewTrack(SEQ_TRACK_REAL, "position"));
  EXPECT_EQ(t->subType, 14);
  // The track holds its own copy of the name, so the old copy is freed before the pointer is
  // replaced. The number is stored apart from the name and follows it only when DeriveSubType runs
  // again.
  Sequence_FreeText(&t->name);
  t->name = Sequence_CopyText("image_angle");
  t->DeriveSubType();
  EXPECT_EQ(t->subType, 8);
}

TEST_F(ParameterTracks, WhichTrackSetsAParameter) {
  const struct {
    const char* what;
    const char* first;
    bool firstOnce;
    const char* second;
    bool secondOnce;
    float gain;
    bool maskBit;
  } cases[] = {
      {"a name in capitals", "GAIN", false, nullptr, false, 0.25f, true},
      {"a name that is no parameter", "gain2", false, nullptr, false, 1.0f, false},
      {"two tracks: the later wins", "gain", false, "gain", false, 0.75f, true},
      {"an applyOnce track after a set one sets nothing", "gain", false, "gain", true, 0.25f, true},
  };
  // List order is what decides. In the third case the list reads 0.25 then 0.75, and the later
  // plain track overwrites the gain. In the fourth the later track is applyOnce and finds the gain
  // already set in this evaluation, so 0.25 stays.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSequenceBaseTrack* track = Keep(NewTrack(SEQ_TRACK_AUDIO));
    // Sub-tracks go to the front: the second is added first.
    if (c.second) AddParameter(track, c.second, {{0, 10, {0.75f}}})->applyOnce = c.secondOnce;
    AddParameter(track, c.first, {{0, 10, {0.25f}}})->applyOnce = c.firstOnce;
    // A new node for each case starts with gain 1 and empty masks, so the unknown name shows up as
    // an untouched 1, and nothing applied in one case can block the next.
    auto* node = Keep(new TrackEvalNode(nullptr));
    EvaluateParameterTracks(track, 2.0f, 60.0f, node, 0xFFFFFFFFu);
    EXPECT_EQ(node->gain, c.gain);
    // Bit 5 is the gain's parameter number, as in the name table above. The mask tells a gain that
    // was set from one that merely has its starting value.
    EXPECT_EQ((node->setParameterMask >> 5) & 1, c.maskBit ? 1u : 0u);
  }
}

TEST_F(ParameterTracks, ApplyOnceHoldsAGainButNeverAnOrigin) {
  CSequenceBaseTrack* track = Keep(NewTrack(SEQ_TRACK_GRAPHIC));
  // Interpolation 0 makes both tracks step, so frame 0 reads the first key and frame 10 the
  // second, with no blended values between. The origin carries two channels, x and y.
  AddParameter(track, "origin", {{0, 1, {1.0f, 2.0f}}, {10, 1, {3.0f, 4.0f}}}, SEQ_TRACK_REAL, 0)->applyOnce = true;
  AddParameter(track, "gain", {{0, 1, {0.5f}}, {10, 1, {0.9f}}}, SEQ_TRACK_REAL, 0)->applyOnce = true;
  auto* node = Keep(new TrackEvalNode(nullptr));
  // This first evaluation applies both parameters and records the gain's bit in
  // appliedParameterMask. That record on the node is what holds the gain in the next call, so the
  // same node must be used throughout.
  EvaluateParameterTracks(track, 0.0f, 60.0f, node, 0xFFFFFFFFu);
  EXPECT_EQ(node->gain, 0.5f);
  EXPECT_EQ(node->xorigin, 1.0f);
  EXPECT_NE(node->appliedParameterMask & (uint64_t(1) << 5), 0u);
  EXPECT_EQ(node->appliedParameterMask & (uint64_t(1) << 16), 0u) << "bit 16 never persists";
  EvaluateParameterTracks(track, 10.0f, 60.0f, node, 0xFFFFFFFFu);
  EXPECT_EQ(node->gain, 0.5f) << "applied once: the head moved, the gain did not";
  EXPECT_EQ(node->xorigin, 3.0f) << "an origin applies every time";
  EXPECT_EQ(node->yorigin, 4.0f);
  // A permission without the bit clears it: the gain applies again.
  EvaluateParameterTracks(track, 10.0f, 60.0f, node, ~(uint32_t(1) << 5));
  EvaluateParameterTracks(track, 10.0f, 60.0f, node, 0xFFFFFFFFu);
  EXPECT_EQ(node->gain, 0.9f);
}

TEST_F(ParameterTracks, ColoursBecomeFourComponents) {
  CSequenceBaseTrack* track = Keep(NewTrack(SEQ_TRACK_GRAPHIC));
  // (red 0, green 0, blue 255, alpha 128)
  AddParameter(track, "blend_multiply", {{0, 10, {float(0x80FF0000u)}}}, SEQ_TRACK_COLOUR);
  AddParameter(track, "blend_add", {}, SEQ_TRACK_COLOUR);
  auto* node = Keep(new TrackEvalNode(nullptr));
  // Seeding a value other than 0 lets the check below tell a written 0 from a component nobody
  // touched.
  node->coloradd[0] = 0.5f;
  EvaluateParameterTracks(track, 3.0f, 60.0f, node, 0xFFFFFFFFu);
  EXPECT_EQ(node->colormultiply[0], 0.0f);
  EXPECT_EQ(node->colormultiply[1], 0.0f);
  EXPECT_EQ(node->colormultiply[2], 1.0f);
  // Components are ordered red, green, blue, alpha and scaled by 255, so alpha 128 becomes 128 /
  // 255, about 0.50196.
  EXPECT_NEAR(node->colormultiply[3], 0.50196f, 1e-5);
  EXPECT_EQ(node->coloradd[0], 0.0f) << "a keyless blend track still sets its start value";
  EXPECT_NE(node->setParameterMask & (uint64_t(1) << 9), 0u);
}

// The fake bus's slots and the objects standing in for the bus and effects.
ZqrObjectBase* g_busSlots[8] = {};
// The hook lambdas below capture nothing, so whatever they share with the test body has to live at
// file scope.
ZqrObjectBase* g_bus = nullptr;
std::vector<ZqrObjectBase*> g_effects;
// Counts the calls to effectCreate and also picks the object each call returns, so effect n
// belongs to the nth track that asked for one.
int32_t g_effectsMade = 0;

TEST_F(ParameterTracks, AudioEffectTracksFillTheBusFromTheTop) {
  // These globals outlive the test, so they are reset here; a repeated run would otherwise find
  // full slots and index past the end of g_effects.
  for (ZqrObjectBase*& slot : g_busSlots) slot = nullptr;
  g_bus = Keep(new CCurvePoint());
  g_effects.clear();
  // Nine effects against eight slots: exactly one track is left over to raise the error.
  for (int i = 0; i < 9; ++i) g_effects.push_back(Keep(new CCurvePoint()));
  g_effectsMade = 0;
  SequencePlayback_Hooks.busCreate = []() { return g_bus; };
  SequencePlayback_Hooks.effectCreate = [](int32_t type) {
    EXPECT_EQ(type, 1) << "a delay";
    return g_effects[size_t(g_effectsMade++)];
  };
  SequencePlayback_Hooks.busGetEffect = [](ZqrObjectBase*, int32_t slot) { return g_busSlots[slot]; };
  SequencePlayback_Hooks.busSetEffect = [](ZqrObjectBase*, int32_t slot, ZqrObjectBase* effect) {
    g_busSlots[slot] = effect;
  };
  auto* audio = static_cast<CSequenceAudioTrack*>(Keep(NewTrack(SEQ_TRACK_AUDIO)));
  for (int i = 0; i < 9; ++i) AddParameter(audio, "audioEffect_delay", {}, SEQ_TRACK_AUDIO_EFFECT);
  auto* node = Keep(new TrackEvalNode(nullptr));
  const std::string error = MessageOf([&] { EvaluateParameterTracks(audio, 0.0f, 60.0f, node, 0xFFFFFFFFu); });
  EXPECT_NE(error.find("Failed to push effect to bus. Audio tracks cannot hold more than 8 audio effect tracks"),
            std::string::npos)
      << error;
  EXPECT_EQ(audio->bus, g_bus);
  // Tracks in list order took slots 7 down to 0.
  int32_t slot = 7;
  // The walk ends after slot 0, which leaves out the ninth track; it has no slot to compare and is
  // checked on its own below.
  for (CSequenceBaseTrack* q = audio->firstSubTrack; q && slot >= 0; q = q->nextTrack, --slot) {
    EXPECT_EQ(g_busSlots[slot], static_cast<CSequenceAudioEffectTrack*>(q)->effect) << slot;
  }
  EXPECT_EQ(static_cast<CSequenceAudioEffectTrack*>(audio->lastSubTrack)->effect, g_effects[8])
      << "the ninth keeps its effect without a slot";
  EXPECT_EQ(MessageOf([&] { EvaluateParameterTracks(audio, 1.0f, 60.0f, node, 0xFFFFFFFFu); }), "(no error)")
      << "raised once";
  // Still nine after two evaluations: each track keeps the effect it was given, and the one
  // without a slot does not ask for another.
  EXPECT_EQ(g_effectsMade, 9);
}

TEST_F(ParameterTracks, RowsSampleAndInterpolateTheKeys) {
  // Keys at 0 (value 0, length 10) and 20 (value 5, length 1).
  const struct {
    int32_t interpolation;
    float at;
    float value;
  } cases[] = {{1, -3, 0}, {1, 0, 0},  {1, 5, 0},  {1, 10, 0}, {1, 15, 2.5f},
               {1, 20, 5}, {1, 99, 5}, {0, 15, 0}, {0, 20, 5}, {0, 12, 0}};
  // The two tracks differ only in interpolation. A key holds its value for its length, so the
  // linear one stays at 0 up to frame 10 and then climbs to 5 at frame 20, giving 2.5 at 15, while
  // the step one stays at 0 until 20. Frames before the first key or after the last take the
  // nearest key's value.
  CSequenceParameterTrack* linear = Keep(AddParameter(nullptr, "gain", {{0, 10, {0}}, {20, 1, {5}}}));
  CSequenceParameterTrack* step = Keep(AddParameter(nullptr, "gain", {{0, 10, {0}}, {20, 1, {5}}}, SEQ_TRACK_REAL, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "interpolation " << c.interpolation << " at " << c.at);
    float v = -1.0f;
    ASSERT_TRUE((c.interpolation ? linear : step)->EvaluateChannel(0, c.at, 60.0f, &v));
    EXPECT_EQ(v, c.value);
  }
  float area = -1.0f;
  // Nothing accumulates up to frame 10, and the ramp from there to 20 is a triangle: 10 * 5 / 2 =
  // 25.
  ASSERT_TRUE(linear->IntegrateRow(0, 0.0f, 20.0f, 60.0f, &area));
  EXPECT_FLOAT_EQ(area, 25.0f);
  ASSERT_TRUE(step->IntegrateRow(0, 0.0f, 30.0f, 60.0f, &area));
  EXPECT_FLOAT_EQ(area, 50.0f) << "the left value up to 20, then 5";
  // An empty range still succeeds and writes 0, unlike the disabled track below, which returns
  // false and leaves the output alone.
  ASSERT_TRUE(linear->IntegrateRow(0, 8.0f, 8.0f, 60.0f, &area));
  EXPECT_EQ(area, 0.0f);
  linear->SetTag(new TagDisable());
  float untouched = 7.0f;
  EXPECT_FALSE(linear->EvaluateChannel(0, 5.0f, 60.0f, &untouched));
  EXPECT_FALSE(linear->IntegrateRow(0, 0.0f, 5.0f, 60.0f, &untouched));
  EXPECT_EQ(untouched, 7.0f);
}

TEST_F(ParameterTracks, UnchangedKeysAreNotSampledAgain) {
  CSequenceParameterTrack* t = Keep(AddParameter(nullptr, "gain", {{0, 10, {1}}, {20, 1, {3}}}));
  float v = 0.0f;
  ASSERT_TRUE(t->EvaluateChannel(0, 10.0f, 60.0f, &v));
  // Rows are built by the first evaluation, so the pointer is taken after it. Had the loop below
  // sampled again, the array could have been replaced; its frames 0 to 99 cover the keys, the gap
  // between them and the time after the last.
  const CurveSample* rows = t->sampleRows[0];
  for (int i = 0; i < 100; ++i) t->EvaluateChannel(0, float(i), 60.0f, &v);
  EXPECT_EQ(t->sampleRows[0], rows);
  // A changed key is seen.
  Keyframe* k = t->GetKeyframeStore()->keyframes[1];
  static_cast<CRealTrackKey*>(k->Channel(0))->value = 9.0f;
  // The value was written straight into the key, so MarkChanged is what tells the track that its
  // rows are out of date.
  k->MarkChanged();
  ASSERT_TRUE(t->EvaluateChannel(0, 30.0f, 60.0f, &v));
  EXPECT_EQ(v, 9.0f);
}

TEST_F(ParameterTracks, ColourRowsPackWithNegativesSaturating) {
  // A colour key following a curve of four channels: alpha 255, red -100,
  // green 0, blue 255 (colour curves run from 0 to 255).
  CSequenceParameterTrack* t = Keep(AddParameter(nullptr, "blend_add", {}, SEQ_TRACK_COLOUR));
  auto* curve = new CAnimCurve();
  CAnimCurveChannel* channels[4];
  const float values[4] = {255.0f, -100.0f, 0.0f, 255.0f};
  for (int c = 0; c < 4; ++c) {
    channels[c] = new CAnimCurveChannel();
    CCurvePoint* points[2] = {new CCurvePoint(), new CCurvePoint()};
    // Both points carry the same value, which makes each channel flat, so the result does not
    // depend on where frame 5 falls within the key.
    points[0]->value = points[1]->value = values[c];
    points[1]->posx = 1.0f;
    channels[c]->SetPoints(points, 2);
  }
  curve->SetChannels(channels, 4);
  OpenHashMap* map = IntMap_New(1);
  auto* key = new CColorTrackKey();
  key->channel = 0;
  key->SetEmbeddedCurve(curve);
  IntHashMap_Insert(map, 0, key);
  t->GetKeyframeStore()->AddKeyframe(0.0f, 10.0f, false, false, map);
  uint32_t colour = 0;
  ASSERT_TRUE(t->EvaluateColour(5.0f, 60.0f, &colour));
  // The bytes from the top are alpha FF, blue FF, green 00 and red FF: the curve's -100 ends up as
  // a full red, not as 0.
  EXPECT_EQ(colour, 0xFFFF00FFu) << "alpha 255, blue 255, green 0, red below 0 packs 255";
}

TEST_F(ParameterTracks, LinksAndMissingCurves) {
  CSequenceParameterTrack* target = Keep(AddParameter(nullptr, "gain", {{0, 1, {4}}}));
  CSequenceParameterTrack* linked = Keep(AddParameter(nullptr, "gain", {{0, 1, {1}}}));
  CSequenceParameterTrack* unregistered = Keep(AddParameter(nullptr, "gain", {{0, 1, {2}}}));
  // The link stores a track id, not a pointer, so it is resolved by lookup; an id that finds no
  // track falls back to the linking track's own keys.
  linked->SetTag(new TagLink(target->trackId));
  unregistered->SetTag(new TagLink(987654));
  float v = 0.0f;
  ASSERT_TRUE(linked->EvaluateChannel(0, 0.5f, 60.0f, &v));
  EXPECT_EQ(v, 4.0f) << "a link plays the target's keys";
  ASSERT_TRUE(unregistered->EvaluateChannel(0, 0.5f, 60.0f, &v));
  EXPECT_EQ(v, 2.0f) << "an unregistered link keeps the own store";

  // A key naming no curve: the message once per rebuild, no samples.
  CSequenceParameterTrack* lost = Keep(AddParameter(nullptr, "gain", {{0, 1, {3}}, {5, 1, {6}}}));
  // Only the first key is broken. The second still gives its 6 from frame 5 on, so one lost curve
  // does not make the whole evaluation fail.
  static_cast<CRealTrackKey*>(lost->GetKeyframeStore()->keyframes[0]->Channel(0))->curveIndex = 12345;
  CConsoleCapture console;
  ASSERT_TRUE(lost->EvaluateChannel(0, 6.0f, 60.0f, &v));
  EXPECT_EQ(v, 6.0f);
  lost->EvaluateChannel(0, 7.0f, 60.0f, &v);
  EXPECT_EQ(console.Text(), "Could not find anim curve.\n");
  // The key marked here is the sound one, yet the message comes again, because a rebuild goes
  // through the row's keys anew and meets the lost curve once more.
  lost->GetKeyframeStore()->keyframes[1]->MarkChanged();
  lost->EvaluateChannel(0, 7.0f, 60.0f, &v);
  EXPECT_EQ(console.Text(), "Could not find anim curve.\nCould not find anim curve.\n");
}

TEST_F(ParameterTracks, AudioEffectRowsStartFromTheParameterDefault) {
  // The defaults become 0.25, 1.25 and 2.25 for rows 0 to 2, and only row 2 is reported as an
  // integer.
  SequencePlayback_Hooks.effectParameterInfo = [](int32_t type, int32_t index, float* value, bool* integer) {
    *value = type == 5 ? 0.25f + float(index) : 0.0f;  // the reverb's defaults
    *integer = index == 2;
    return true;
  };
  // The only key is at frame 10, so frame 5 lies halfway from the default to it. Row 1 gives (1.25
  // + 3.25) / 2 = 2.25. Row 2 would be 4.125 but comes out whole, as 4. Row 0 does not blend and
  // holds its default 0.25 until the key, although the track interpolates.
  CSequenceParameterTrack* t =
      Keep(AddParameter(nullptr, "audioEffect_reverb1", {{10, 1, {1.0f, 3.25f, 6.0f}}}, SEQ_TRACK_AUDIO_EFFECT));
  const struct {
    int32_t row;
    float at;
    float value;
  } cases[] = {{0, 5, 0.25f}, {1, 5, 2.25f}, {2, 5, 4.0f}, {1, 10, 3.25f}, {1, 12, 3.25f}, {0, 10, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " at " << c.at);
    float v = -1.0f;
    ASSERT_TRUE(t->EvaluateChannel(c.row, c.at, 60.0f, &v));
    EXPECT_EQ(v, c.value);
  }
}

}  // namespace

}  // namespace sequence_parameters_test
