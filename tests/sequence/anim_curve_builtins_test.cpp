// The animation-curve built-ins called as compiled code calls them: curve
// and channel lookups with their errors, evaluation at and beyond the ends,
// creation and destruction rules, and an allocation-free evaluation path.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/BuiltinTable.h"
#include "engine/value/MemoryManager.h"
#include "tests/sequence/sequence_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"
#include "tests/support/whole_builtin_table.h"

namespace anim_curve_builtins_test {

namespace {

// Builds curves directly in the shared table and then reaches them through the built-ins by name.
// Results are unpacked by the two static helpers.
class AnimCurveBuiltins : public SequenceFixture {
 protected:
  // A curve of two linear channels, "x" (0 to 10) and "y" (10 to 0).
  CAnimCurve* TwoChannelCurve(bool fromDataFile) {
    // Add() puts the curve into the table and gives it an index, which the lookups by number and
    // by reference need.
    CAnimCurve* curve = AnimCurveTable::Add();
    CAnimCurveChannel* channels[2] = {new CAnimCurveChannel(), new CAnimCurveChannel()};
    const char* names[2] = {"x", "y"};
    for (int k = 0; k < 2; ++k) {
      channels[k]->name = Sequence_CopyText(names[k]);
      CCurvePoint* points[2] = {new CCurvePoint(), new CCurvePoint()};
      points[1]->posx = 1;
      // For "x" (k = 0) this sets the last point, for "y" (k = 1) the first. The other value and
      // the first position keep their initial 0, so the lines run 0 to 10 and 10 to 0.
      points[1 - k]->value = 10;
      channels[k]->SetPoints(points, 2);
    }
    curve->SetChannels(channels, 2);
    // This flag is what makes animcurve_destroy refuse the curve.
    curve->createdInIde = fromDataFile;
    return curve;
  }
  static double Real(const CValue& v) { return RValue_GetReal(&v.v); }
  // A result that is no object, such as the -1 of a failed lookup, becomes null instead of having
  // its bits read as a pointer.
  static ZqrObjectBase* Obj(const CValue& v) { return RValue_Kind(&v.v) == VALUE_OBJECT ? v.v.obj : nullptr; }

  CWholeBuiltinTable table_;
};

TEST_F(AnimCurveBuiltins, CurvesAndChannelsAreFoundByStructIndexOrName) {
  CAnimCurve* curve = TwoChannelCurve(false);
  const CValue byStruct = CValue::Object(curve);
  const CValue byIndex = CValue(curve->index);
  const CValue byRef = CValue::Ref(0x100000A, curve->index);
  // The struct, the plain index and the typed reference must lead to the very same objects, so
  // pointers are compared and not contents.
  for (const CValue& designator : {byStruct, byIndex, byRef}) {
    EXPECT_EQ(Obj(CallBuiltin("animcurve_get", {designator})), curve);
    EXPECT_EQ(Obj(CallBuiltin("animcurve_get_channel", {designator, CValue("y")})), curve->channels[1]);
    EXPECT_EQ(Obj(CallBuiltin("animcurve_get_channel", {designator, CValue(0)})), curve->channels[0]);
    EXPECT_EQ(Real(CallBuiltin("animcurve_get_channel_index", {designator, CValue("y")})), 1.0);
  }
  EXPECT_EQ(Real(CallBuiltin("animcurve_get_channel", {byStruct, CValue("X")})), -1.0) << "names match exactly";
  EXPECT_EQ(Real(CallBuiltin("animcurve_get_channel_index", {byStruct, CValue("z")})), -1.0);
  // The same unknown index makes animcurve_get raise an error, as the next test shows; the channel
  // lookup answers -1 instead.
  EXPECT_EQ(Real(CallBuiltin("animcurve_get_channel", {CValue(12345), CValue(0)})), -1.0) << "no curve, no error";
}

TEST_F(AnimCurveBuiltins, MisuseRaisesItsMessage) {
  CAnimCurve* curve = TwoChannelCurve(false);
  const CValue c = CValue::Object(curve);
  const CValue channel = CValue::Object(curve->channels[0]);
  struct Case {
    const char* name;
    std::vector<CValue> args;
    const char* message;
  };
  // Messages are compared whole, including the function names inside them, which are not the
  // called name in every row. "max is 1" is the number of curves in the table, so this test must
  // create exactly one.
  const Case cases[] = {
      {"animcurve_get", {}, "animcurve_get() - requires a curve ID"},
      {"animcurve_get",
       {CValue(12345)},
       "animcurve_get argument 1 invalid reference to (animcurve) - requested 12345 max is 1"},
      {"animcurve_get_channel", {c}, "animcurve_get_channel() - wrong number of arguments"},
      {"animcurve_get_channel", {c, CValue(5)}, "animcurve_get_channel() - specified channel index out of range"},
      {"animcurve_get_channel", {c, CValue(-1)}, "animcurve_get_channel() - specified channel index out of range"},
      {"animcurve_get_channel",
       {channel, CValue(0)},
       "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)"},
      {"animcurve_get_channel_index",
       {c, CValue(0)},
       "animcurve_get_channel() - second parameter must be channel name"},
      {"animcurve_get_channel_index", {c}, "animcurve_get_channel_index() - wrong number of arguments"},
      {"animcurve_get_channel_index", {channel, CValue("x")}, "animcurve_get() - specified curve not valid"},
      {"animcurve_channel_evaluate", {channel}, "animcurvechannel_evaluate() - wrong number of arguments"},
      {"animcurve_channel_evaluate",
       {c, CValue(0.5)},
       "animcurvechannel_evaluate() - first parameter is not valid animation curve channel"},
      {"animcurve_destroy", {}, "animcurve_destroy() - requires a curve ID or object"},
      {"animcurve_destroy", {channel}, "animcurve_destroy() - specified curve not valid"},
      {"animcurve_exists", {}, "animcurve_exists() - requires an animcurve ID or struct"},
  };
  for (const Case& k : cases) {
    // The result lives outside the call, so it can still be looked at after the error has left the
    // built-in.
    CValue result;
    const std::string message = MessageOf([&] { CallBuiltinInto(&result, k.name, k.args); });
    EXPECT_EQ(message, k.message) << k.name;
    // A built-in stores its default result before it checks its arguments: 0 for the evaluation
    // and -1 for the others listed here.
    const double initial = std::string(k.name) == "animcurve_channel_evaluate" ? 0.0 : -1.0;
    EXPECT_EQ(Real(result), initial) << k.name << ": the result keeps its first value";
  }
}

TEST_F(AnimCurveBuiltins, EvaluationClampsThePosition) {
  CAnimCurve* curve = TwoChannelCurve(false);
  const CValue x = CValue::Object(curve->channels[0]);
  struct Case {
    double position, value;
  };
  // Positions are limited to 0..1 before the lookup: -0.5 counts as 0 and 7 counts as 1, giving
  // the end values 0 and 10. Between them the line gives 0.25 * 10 = 2.5.
  const Case cases[] = {{-0.5, 0}, {0, 0}, {0.25, 2.5}, {1, 10}, {7, 10}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Real(CallBuiltin("animcurve_channel_evaluate", {x, CValue(c.position)})), c.value) << c.position;
  }
}

TEST_F(AnimCurveBuiltins, CreateDestroyAndExists) {
  const CValue made = CallBuiltin("animcurve_create", {});
  auto* curve = static_cast<CAnimCurve*>(Obj(made));
  ASSERT_NE(curve, nullptr);
  EXPECT_TRUE(AnimCurveTable::Contains(curve));
  EXPECT_EQ(Real(CallBuiltin("animcurve_exists", {made})), 1.0);
  EXPECT_EQ(Real(CallBuiltin("animcurve_exists", {CValue(curve->index)})), 1.0);
  // The -1 is the normal result of a destroy that worked; the table check after it is the real
  // proof.
  EXPECT_EQ(Real(CallBuiltin("animcurve_destroy", {made})), -1.0);
  EXPECT_FALSE(AnimCurveTable::Contains(curve));
  struct Case {
    const char* what;
    CValue value;
  };
  // None of these may raise an error: asking whether something exists answers 0 for wrong types
  // and bad indices alike. The variable made still holds the destroyed curve's struct, so it can
  // be passed here.
  const Case absent[] = {{"-1", CValue(-1)},
                         {"a destroyed curve's struct", made},
                         {"a far index", CValue(1 << 30)},
                         {"undefined", CValue::Undefined()},
                         {"a channel", CValue::Object(Keep(new CAnimCurveChannel()))},
                         {"another reference type", CValue::Ref(0x1000009, 0)}};
  for (const Case& c : absent) EXPECT_EQ(Real(CallBuiltin("animcurve_exists", {c.value})), 0.0) << c.what;

  CAnimCurve* fromFile = TwoChannelCurve(true);
  EXPECT_EQ(MessageOf([&] { CallBuiltin("animcurve_destroy", {CValue::Object(fromFile)}); }),
            "animcurve_destroy() - can't delete a curve created in the IDE");
  // The refusal must leave the curve in the table and usable: its "y" channel falls from 10 to 0
  // and gives 5 halfway.
  EXPECT_TRUE(AnimCurveTable::Contains(fromFile));
  EXPECT_DOUBLE_EQ(
      Real(CallBuiltin("animcurve_channel_evaluate", {CValue::Object(fromFile->channels[1]), CValue(0.5)})), 5.0);

  const CValue channel = CallBuiltin("animcurve_channel_new", {});
  ASSERT_NE(Obj(channel), nullptr);
  EXPECT_EQ(Obj(channel)->m_kind, OBJECT_KIND_SEQ_CHANNEL);
  // A new channel starts with 16 iterations, before any script has set them.
  EXPECT_EQ(static_cast<CAnimCurveChannel*>(Obj(channel))->iterations, 16);
  const CValue point = CallBuiltin("animcurve_point_new", {});
  ASSERT_NE(Obj(point), nullptr);
  EXPECT_EQ(Obj(point)->m_kind, OBJECT_KIND_SEQ_POINT);
}

TEST_F(AnimCurveBuiltins, LookingUpAndEvaluatingAnUnchangedChannelAllocatesNothing) {
  CAnimCurve* curve = TwoChannelCurve(false);
  curve->channels[1]->type = 1;  // a spline: its samples are built once, before the count
  // Plain values and built-in indices looked up in advance keep the test's own helpers from
  // allocating inside the measured loop.
  RValue args[2];
  args[0].flags = args[1].flags = 0;
  RValue_InitObject(&args[0], curve);
  RValue_InitRealFromInt(&args[1], 1);
  const int32_t get = BuiltinFunction_IndexOf("animcurve_get");
  const int32_t getChannel = BuiltinFunction_IndexOf("animcurve_get_channel");
  const int32_t evaluate = BuiltinFunction_IndexOf("animcurve_channel_evaluate");
  // One round chains the three calls as a script would: the curve, its channel 1, then a value of
  // that channel. The channel is copied from the result into the arguments before the evaluation
  // overwrites the result. Positions cycle through 0 to 0.99, so i = 250 evaluates at 0.5.
  const auto round = [&](int32_t i) {
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    BuiltinFunction_Invoke(get, &result, nullptr, nullptr, 1, args);
    BuiltinFunction_Invoke(getChannel, &result, nullptr, nullptr, 2, args);
    RValue evalArgs[2] = {result, {}};
    evalArgs[1].flags = 0;
    RValue_InitReal(&evalArgs[1], (i % 100) / 100.0);
    BuiltinFunction_Invoke(evaluate, &result, nullptr, nullptr, 2, evalArgs);
    return result.real;
  };
  // This first round builds the spline's samples, so their allocation falls before the totals are
  // taken.
  round(0);
  int64_t used = 0, free = 0, peak = 0;
  MemoryManager_GetTotals(&used, &free, &peak);
  const int64_t heap = MemoryManager_HeapBytes();
  double sum = 0;
  // The sum shows that the rounds really evaluated something; if each call had failed with 0, the
  // memory checks would pass for nothing.
  for (int32_t i = 0; i < 10000; ++i) sum += round(i);
  int64_t usedAfter = 0, freeAfter = 0, peakAfter = 0;
  MemoryManager_GetTotals(&usedAfter, &freeAfter, &peakAfter);
  EXPECT_EQ(usedAfter, used);
  EXPECT_EQ(freeAfter, free);
  EXPECT_EQ(MemoryManager_HeapBytes(), heap);
  EXPECT_GT(sum, 0.0);
}

}  // namespace

}  // namespace anim_curve_builtins_test
