// Animation curves: linear, bezier and catmull-rom samples, evaluation with
// its clamping and extrapolation, the rebuild when a point changes, the
// script properties with their errors, and appending samples to a parameter
// track's rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"
#include "tests/sequence/sequence_fixture.h"
#include "tests/support/error_text.h"

namespace anim_curve_test {

namespace {

// Handles left out are zero, which is what the tests call flat.
struct PointAt {
  float x, y;
  float inX = 0, inY = 0, outX = 0, outY = 0;
};

// Builds channels straight from point lists and reaches their properties through the variable
// functions, so both the sampling code and the script-facing accessors are tested on the same
// objects.
class AnimCurves : public SequenceFixture {
 protected:
  CAnimCurveChannel* Channel(int32_t type, std::vector<PointAt> at, int32_t iterations = 16) {
    // Keep() holds the channel for the test, so a collection does not free it before Release() is
    // called.
    auto* channel = Keep(new CAnimCurveChannel());
    channel->type = type;
    channel->iterations = iterations;
    std::vector<CCurvePoint*> points;
    for (const PointAt& p : at) {
      auto* point = new CCurvePoint();
      point->posx = p.x;
      point->value = p.y;
      point->inHandleX = p.inX;
      point->inHandleY = p.inY;
      point->outHandleX = p.outX;
      point->outHandleY = p.outY;
      points.push_back(point);
    }
    // The points go in as listed, without sorting; the case with two equal positions depends on
    // that.
    channel->SetPoints(points.data(), static_cast<int32_t>(points.size()));
    return channel;
  }
  // Property access as script code does it.
  static int32_t Id(const char* name) {
    // Built-in names are looked up first, and only an unknown one falls back to the general name
    // table.
    const int32_t id = BuiltinVariable_Find(name);
    return id >= 0 ? id : Variable_IdForName(name);
  }
  // Without an index the whole property is read. A text or array result belongs to the caller, who
  // frees it with RValue_Free.
  static RValue Get(ZqrObjectBase* o, const char* name, int32_t index = ARRAY_INDEX_NONE) {
    RValue out;
    out.flags = 0;
    RValue_InitUndefined(&out);
    Variable_GetOnObject(o, Id(name), index, &out, false, false);
    return out;
  }
  static void Set(ZqrObjectBase* o, const char* name, const RValue& value, int32_t index = ARRAY_INDEX_NONE) {
    Variable_SetOnObject(o, Id(name), index, &value);
  }
  static RValue Real(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
  }
  static RValue ArrayOf(std::vector<RValue> items) {
    RValue v;
    v.flags = 0;
    v.arr = Array_Create();
    v.kind = VALUE_ARRAY;
    // The length has to be set before the loop below, which writes straight into the item storage.
    Array_SetLength(v.arr, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) v.arr->items[i] = items[i];
    return v;
  }
  static RValue Obj(ZqrObjectBase* o) {
    RValue v;
    v.flags = 0;
    RValue_InitObject(&v, o);
    return v;
  }
};

TEST_F(AnimCurves, LinearChannelsInterpolateClampAndExtrapolate) {
  struct Case {
    std::vector<PointAt> points;
    float x;
    float value;
  };
  // The position is limited to 0..1 and not to the span of the points, so x = 0 lies before a
  // first point at 0.5. That segment rises by 2 per unit, and 1 - 0.5 * 2 = 0. In the case with
  // equal positions, 0.7 lies beyond a segment of no width, where a slope would divide by zero.
  const Case cases[] = {
      {{{0, 0}, {1, 10}}, 0.25f, 2.5f},
      {{{0, 0}, {1, 10}}, -1.0f, 0.0f},              // clamped to 0
      {{{0, 0}, {1, 10}}, 2.0f, 10.0f},              // clamped to 1
      {{{0.5f, 1}, {1, 2}}, 0.0f, 0.0f},             // extrapolated from the first segment
      {{{0, 3}, {0.5f, 4}, {0.5f, 8}}, 0.7f, 4.0f},  // equal x: the first sample's y
      {{}, 0.5f, 0.0f},                              // no samples
      {{{0.2f, 7}}, 0.9f, 7.0f},                     // one sample
  };
  for (const Case& c : cases) {
    CAnimCurveChannel* channel = Channel(0, c.points);
    EXPECT_FLOAT_EQ(channel->Evaluate(c.x), c.value) << c.points.size() << " points at " << c.x;
  }
}

TEST_F(AnimCurves, BezierSamplesFollowTheLineWithFlatHandlesAndEndOnTheLastPoint) {
  CAnimCurveChannel* channel = Channel(2, {{0, 0}, {1, 10}});
  channel->EnsureSamples();
  // A segment yields two samples per iteration and the last point is added at the end: 2 * 16 + 1
  // = 33.
  ASSERT_EQ(channel->sampleCount, 33);
  for (int32_t i = 0; i < channel->sampleCount; ++i) {
    // Each y is compared with its own sample's x, so the check does not depend on how the samples
    // are spaced.
    EXPECT_NEAR(channel->samples[i].y, channel->samples[i].x * 10.0f, 1e-4f) << i;
  }
  EXPECT_EQ(channel->samples[32].x, 1.0f);
  EXPECT_EQ(channel->samples[32].y, 10.0f);
  EXPECT_NEAR(channel->Evaluate(0.5f), 5.0f, 1e-4f);
  // Handles bend it: an out handle pulling up raises the first half.
  CAnimCurveChannel* bent = Channel(2, {{0, 0, 0, 0, 0.3f, 8}, {1, 10}});
  // With flat handles the value here would be 2.5, as on the straight line.
  EXPECT_GT(bent->Evaluate(0.25f), 2.5f);
  CAnimCurveChannel* none = Channel(2, {{0, 0}, {1, 10}}, 0);
  none->EnsureSamples();
  EXPECT_EQ(none->sampleCount, 1) << "no iterations: only the last point";
}

TEST_F(AnimCurves, CatmullRomSegmentsStartOnTheirPointsAndNeverGoBack) {
  // At scale 1 the values span exactly 1 and are used as they are; at 50 they run 0, 50, 10 and
  // take the other path. Both must give the same shape.
  for (float scale : {1.0f, 50.0f}) {  // 50: values spanning more than 1 are normalised
    CAnimCurveChannel* channel = Channel(1, {{0, 0}, {0.4f, 1 * scale}, {1, 0.2f * scale}});
    channel->EnsureSamples();
    // This type yields 16 samples per segment, not 32, so two segments and the last point again
    // make 33.
    ASSERT_EQ(channel->sampleCount, 33) << scale;
    for (int32_t segment = 0; segment < 2; ++segment) {
      // Segment s begins at sample 16 * s: the second one starts at sample 16, on the point at
      // 0.4.
      const CurveSample& start = channel->samples[segment * 16];
      EXPECT_NEAR(start.x, channel->points[segment]->posx, 1e-5f) << scale;
      // The tolerance grows with the scale, since float errors grow with the values.
      EXPECT_NEAR(start.y, channel->points[segment]->value, 1e-4f * scale) << scale;
      for (int32_t j = 1; j < 16; ++j) {
        const float x = channel->samples[segment * 16 + j].x;
        // Neighbouring samples may share an x, but a falling one would break the order from left
        // to right within the segment.
        EXPECT_GE(x, channel->samples[segment * 16 + j - 1].x) << scale << " segment " << segment << " sample " << j;
        EXPECT_LE(x, channel->points[segment + 1]->posx) << scale;
      }
    }
    EXPECT_EQ(channel->samples[32].x, 1.0f);
    // The last sample is the last point itself and not a computed one, so it is compared exactly.
    EXPECT_EQ(channel->samples[32].y, 0.2f * scale);
  }
}

TEST_F(AnimCurves, FewerThanTwoPointsPrintTheBuildersLine) {
  struct Case {
    int32_t type;
    const char* line;
  };
  // A spline with one point gives 0 and the line, while a linear channel with one point returns
  // that point's value, as tested above.
  const Case cases[] = {
      {1, "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n"},
      {2, "Cannot evaluate bezier animation curve, a minimum of 2 points is required\n"},
  };
  for (const Case& c : cases) {
    CAnimCurveChannel* channel = Channel(c.type, {{0.5f, 3}});
    CConsoleCapture console;
    EXPECT_EQ(channel->Evaluate(0.5f), 0.0f);
    EXPECT_EQ(console.Text(), c.line);
    EXPECT_EQ(channel->sampleCount, 0);
  }
}

TEST_F(AnimCurves, AChangedPointRebuildsTheSamplesOnce) {
  CAnimCurveChannel* channel = Channel(0, {{0, 0}, {1, 10}});
  EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 5.0f);
  // The rebuild takes the counter's current value and moves the counter on, which leaves the stamp
  // one behind it. The next change therefore gets a higher stamp, and no change can share the
  // rebuild's number.
  EXPECT_EQ(channel->changeStamp, SequenceChangeCounter - 1) << "a rebuild gives the channel the newest stamp";
  EXPECT_FALSE(channel->SamplesStale());
  // The very next change anywhere is newer than the rebuild.
  channel->points[1]->value = 20;
  // Writing the field directly leaves the stamps alone, so the change has to be announced. The
  // value halfway is then 20 / 2 = 10.
  channel->points[1]->MarkChanged();
  EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 10.0f);
  EXPECT_FALSE(channel->SamplesStale());
  // A change the stamps do not know of is not seen: the samples are a cache.
  channel->points[1]->value = 40;
  EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 10.0f);
  // The curve sees its channel's rebuild through the stamps.
  auto* curve = Keep(new CAnimCurve());
  curve->SetChannels(&channel, 1);
  curve->MarkChanged();
  const int32_t stamp = curve->changeStamp;
  channel->points[0]->MarkChanged();
  // The question itself brings the channel up to date: the marked point makes the channel stale,
  // and the rebuild gives it a stamp newer than the one the curve had.
  EXPECT_TRUE(curve->ChangedSince(stamp));
  // Marking the other point is enough to bring in the earlier unannounced 40, because a rebuild
  // reads all points again.
  EXPECT_FLOAT_EQ(channel->samples[1].y, 40.0f) << "the refresh rebuilt the samples";
}

TEST_F(AnimCurves, ShapePropertiesEmptyTheSamples) {
  CAnimCurveChannel* channel = Channel(0, {{0, 0}, {1, 10}});
  for (const char* name : {"iterations", "type"}) {
    // The samples are built again in each pass, so the second property has something to empty too.
    channel->EnsureSamples();
    ASSERT_GT(channel->sampleCount, 0);
    Set(channel, name, Real(name[0] == 't' ? 2 : 8));
    EXPECT_EQ(channel->sampleCount, 0) << name;
  }
  EXPECT_EQ(channel->type, 2);
  EXPECT_EQ(channel->iterations, 8);
  channel->EnsureSamples();
  // One segment with 8 iterations: 2 * 8 + 1 = 17. A linear channel would have 2 samples, one for
  // each point.
  EXPECT_EQ(channel->sampleCount, 17) << "rebuilt as a bezier channel of 8 iterations";
  RValue type = Get(channel, "type");
  EXPECT_EQ(type.real, 2.0);
  EXPECT_EQ(MessageOf([&] { Get(channel, "type", 0); }), "trying to index a property which is not an array");
  // 0.25 is exact as a float, so the value survives the trip from double to float and back
  // unchanged.
  Set(channel->points[0], "posx", Real(0.25));
  EXPECT_EQ(channel->points[0]->posx, 0.25f);
  EXPECT_EQ(Get(channel->points[0], "posx").real, 0.25);
}

TEST_F(AnimCurves, ListPropertiesReadWholeOrByEntryAndRefuseBadWrites) {
  auto* curve = Keep(new CAnimCurve());
  CAnimCurveChannel* a = Channel(0, {{0, 0}, {1, 1}});
  CAnimCurveChannel* b = Channel(0, {{0, 1}, {1, 0}});
  Set(curve, "channels", ArrayOf({Obj(a), Obj(b)}));
  ASSERT_EQ(curve->channelCount, 2);
  RValue all = Get(curve, "channels");
  ASSERT_EQ(RValue_Kind(&all), VALUE_ARRAY);
  EXPECT_EQ(all.arr->length, 2);
  // The array read back holds the same channel objects, not copies of them.
  EXPECT_EQ(all.arr->items[1].obj, b);
  RValue_Free(&all);
  EXPECT_EQ(Get(curve, "channels", 1).obj, b);
  EXPECT_EQ(MessageOf([&] { Get(curve, "channels", 2); }), "Trying to access entry 2 in an array with 2 elements");

  struct Case {
    const char* what;
    std::vector<RValue> items;
    int32_t index;
    const char* message;
  };
  // The first case puts two valid channels in swapped order before the bad entry. If entries were
  // stored while being checked, the curve would then begin with b, so the checks on a below show
  // that the whole array is tested first.
  const Case cases[] = {
      {"a number at 2",
       {Obj(b), Obj(a), Real(3)},
       ARRAY_INDEX_NONE,
       "Entry 2 in array passed to channels property is not an animation curve channel"},
      {"a point",
       {Obj(a->points[0])},
       ARRAY_INDEX_NONE,
       "Entry 0 in array passed to channels property is not an animation curve channel"},
      {"an element", {Obj(b)}, 0, "Can't currently set an individual element of the channels property"},
  };
  for (const Case& c : cases) {
    RValue array = ArrayOf(c.items);
    EXPECT_EQ(MessageOf([&] { Set(curve, "channels", array, c.index); }), c.message) << c.what;
    RValue_Free(&array);
    EXPECT_EQ(curve->channelCount, 2) << c.what;
    EXPECT_EQ(curve->channels[0], a) << c.what;
  }
  Set(curve, "channels", Real(5));  // not an array: ignored
  EXPECT_EQ(curve->channelCount, 2);
  // The points property refuses a channel in the same way and leaves the two old points in place.
  RValue points = ArrayOf({Obj(a)});
  EXPECT_EQ(MessageOf([&] { Set(b, "points", points); }), "Entry 0 in array passed to points property is not a point");
  RValue_Free(&points);
  EXPECT_EQ(b->pointCount, 2);

  // Names convert to text; the old channels go once nothing holds them.
  Set(curve, "name", Real(42));
  EXPECT_STREQ(curve->name, "42");
  RValue name = Get(curve, "name");
  EXPECT_STREQ(RValue_StringText(&name), "42");
  RValue_Free(&name);
  CWeakRef* watchA = Watch(a);
  // This drops the test's own hold on the first channel, so from here on only the curve's list
  // keeps it alive, and replacing the list must let it go.
  Release(a);
  Set(curve, "channels", ArrayOf({Obj(b)}));
  CollectAll();
  EXPECT_EQ(watchA->Target(), nullptr);
}

TEST_F(AnimCurves, ChannelSamplesAppendToATrackRowScaledAndMoved) {
  auto* track = static_cast<CSequenceParameterTrack*>(Keep(SequenceTrack_New(SEQ_TRACK_REAL)));
  auto* curve = Keep(new CAnimCurve());
  CAnimCurveChannel* channel = Channel(0, {{0, 1}, {0.5f, 3}, {1, 2}});
  curve->SetChannels(&channel, 1);
  track->EnsureSampleRows(2);
  // A size of -1 marks a row that has not been filled yet, as opposed to one with no samples.
  EXPECT_EQ(track->sampleRowSizes[1], -1);
  // Channel 0 goes into row 1 with x moved by 10 and stretched by 20, and y doubled. The middle
  // sample (0.5, 3) becomes 10 + 0.5 * 20 = 20 and 3 * 2 = 6. Row 0 must stay unfilled.
  curve->AppendChannelSamples(track, 0, 1, 10.0f, 20.0f, 2.0f);
  ASSERT_EQ(track->sampleRowSizes[1], 3);
  EXPECT_EQ(track->sampleRowSizes[0], -1);
  const CurveSample* row = track->sampleRows[1];
  EXPECT_EQ(row[0].x, 10.0f);
  EXPECT_EQ(row[1].x, 20.0f);
  EXPECT_EQ(row[2].x, 30.0f);
  EXPECT_EQ(row[1].y, 6.0f);
  // Two rows exist, 0 and 1, so adding to row 2 gives null and does not create it.
  EXPECT_EQ(track->AddRowSample(2), nullptr) << "a row that does not exist";
}

}  // namespace

}  // namespace anim_curve_test
