// The particle built-ins as scripts call them: handles and their readers'
// refusals, numbers truncated on the way in, the time-unit check, and the
// information structs of systems and assets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Struct.h"
#include "tests/sequence/particle_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"
#include "tests/support/whole_builtin_table.h"
#include "tools/datafile/DataFileWriter.h"

namespace particle_builtins_test {

// Calls the particle built-ins by name, as a script would, and compares their return values, their
// error texts and the engine state behind them. Handles made by one call are passed on to the
// next, and the helpers here take a returned value apart or build a handle that no built-in
// returned. Some checks go past the built-ins and read the emitter directly, because what a call
// stored is not visible in its result. The last test loads an asset from an image built in memory
// and frees it at its end.
class ParticleBuiltins : public ParticleFixture {
 protected:
  static double Real(const CValue& v) { return RValue_GetReal(&v.v); }
  static uint32_t Kind(const CValue& v) { return RValue_Kind(&v.v); }
  // A value that is no string gives a null pointer, from which a std::string must not be built;
  // the placeholder text makes the comparison fail readably instead.
  static std::string Text(const CValue& v) {
    const char* text = RValue_StringText(&v.v);
    return text ? text : "<not a string>";
  }
  // A reference keeps its index in the low 32 bits and its type in the high 32 bits; this cuts off
  // the type.
  static int32_t Index(const CValue& v) { return int32_t(uint32_t(uint64_t(v.v.i64))); }
  // Builds a handle from any type and index without creating an object, which lets a test pass a
  // handle of the wrong kind.
  static CValue Ref(uint32_t type, int32_t index) {
    CValue v;
    RValue_InitRef(&v.v, type, index);
    return v;
  }
  // A member of a struct value (unset when missing).
  static CValue Member(const CValue& object, const char* name) {
    CValue out;
    // Anything but an object gives an unset value, so nested calls such as a member of a member
    // end in a failed check when the outer one is missing.
    if (RValue_Kind(&object.v) != VALUE_OBJECT) return out;
    RValue got;
    ZqrObjectBase_GetPropertyByName(object.v.obj, &got, name);
    out = CValue(got);
    return out;
  }

  // A test fixture is constructed anew for each test, so every test has its own table for its
  // whole run.
  CWholeBuiltinTable m_table;
};

TEST_F(ParticleBuiltins, TheGroupListsItsSeventyEightNamesInOrder) {
  const int32_t first = BuiltinFunction_IndexOf("part_type_create");
  // Every later position is counted from this one, so the test stops here if the name is not
  // found.
  ASSERT_GE(first, 0);
  const char* const expected[] = {"part_type_create", "part_type_destroy", "part_type_exists", "part_type_clear"};
  for (int32_t k = 0; k < 4; ++k) EXPECT_STREQ(BuiltinFunction_Name(BuiltinFunction_Entry(first + k)), expected[k]);
  // The two spellings are separate entries of the table, six places apart.
  EXPECT_EQ(BuiltinFunction_IndexOf("part_type_colour_mix") - BuiltinFunction_IndexOf("part_type_color_mix"), 6);
  // With 78 names the last one lies 77 places after the first.
  EXPECT_EQ(BuiltinFunction_IndexOf("effect_clear") - first, 77);
  EXPECT_FALSE(BuiltinFunction_IsPlaceholder(BuiltinFunction_IndexOf("part_emitter_relative")));
}

TEST_F(ParticleBuiltins, HandlesComeBackAsReferencesAndMissingOnesAreHarmless) {
  const CValue ps = CallBuiltin("part_system_create", {});
  EXPECT_EQ(RValue_Kind(&ps.v), VALUE_REF);
  EXPECT_EQ(uint32_t(uint64_t(ps.v.i64) >> 32), REFTYPE_PARTICLE_SYSTEM);
  EXPECT_EQ(Real(CallBuiltin("part_system_exists", {ps})), 1.0);
  // A number never used: 0, no error; destroying it does nothing.
  EXPECT_EQ(Real(CallBuiltin("part_system_exists", {CValue(4567)})), 0.0);
  EXPECT_EQ(MessageOf([] { CallBuiltin("part_system_destroy", {CValue(4567)}); }), "(no error)");
  EXPECT_EQ(Real(CallBuiltin("part_system_exists", {Ref(REFTYPE_PARTICLE_TYPE, 0)})), 0.0) << "lenient: another handle kind";
  const CValue pt = CallBuiltin("part_type_create", {});
  const CValue em = CallBuiltin("part_emitter_create", {ps});
  EXPECT_EQ(uint32_t(uint64_t(em.v.i64) >> 32), REFTYPE_PARTICLE_EMITTER);
  EXPECT_EQ(Real(CallBuiltin("part_emitter_exists", {ps, em})), 1.0);
  // Three particles of type pt at (1, 2); the count below reads them back from the system.
  CallBuiltin("part_particles_create", {ps, CValue(1.0), CValue(2.0), pt, CValue(3)});
  EXPECT_EQ(Real(CallBuiltin("part_particles_count", {ps})), 3.0);
  CallBuiltin("part_system_destroy", {ps});
  EXPECT_EQ(Real(CallBuiltin("part_system_exists", {ps})), 0.0);
}

TEST_F(ParticleBuiltins, BadHandlesRaiseTheReadersMessages) {
  const CValue ps = CallBuiltin("part_system_create", {});
  const CValue pt = CallBuiltin("part_type_create", {});
  struct Case {
    const char* name;
    std::vector<CValue> args;
    const char* message;
  } cases[] = {
      {"part_system_clear", {CValue(9)},
       "part_system_clear argument 1 invalid reference to (particle_system_instance) - requested 9 max is 1"},
      {"part_system_clear", {Ref(REFTYPE_PARTICLE_TYPE, 0)}, "part_system_clear argument 1 incorrect type"},
      {"part_type_clear", {CValue(3)}, "part_type_clear argument 1 invalid reference to (particle_type) - requested 3 max is 1"},
      {"part_emitter_clear", {ps, CValue(0)},
       "part_emitter_clear argument 2 invalid reference to (particle_emitter) - requested 0 max is 0"},
      {"part_particles_burst", {ps, CValue(0.0), CValue(0.0), CValue(2)},
       "part_particles_burst argument 4 invalid reference to (particle_system_resource) - requested 2"},
      {"part_system_layer", {ps, CValue("nowhere")}, "part_system_layer invalid argument 2 layer name (nowhere) does not exist"},
      {"part_system_layer", {ps, CValue(4242)}, "part_system_layer invalid argument 2 layer ID (4242) does not exist"},
  };
  // The wanted message is searched for inside the error text, so other text around it does not
  // matter. The "max is" numbers are table sizes: one system and one type exist, hence 1, and the
  // system has no emitter yet, hence 0, which makes even index 0 invalid.
  for (Case& c : cases) {
    const std::string text = CallBuiltinError(c.name, c.args);
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
  }
  // A destroyed type's slot is empty: the bounded reader refuses it.
  CallBuiltin("part_type_destroy", {pt});
  // The index of pt is still inside the table, so a check of the range alone would let it pass;
  // the emptied slot is what makes the call fail.
  EXPECT_NE(MessageOf([&] { CallBuiltin("part_type_life", {pt, CValue(1), CValue(2)}); }).find("invalid reference"),
            std::string::npos);
}

TEST_F(ParticleBuiltins, EmitterNumbersAreTruncatedAndTimeUnitsChecked) {
  const CValue ps = CallBuiltin("part_system_create", {});
  const CValue pt = CallBuiltin("part_type_create", {});
  const CValue em = CallBuiltin("part_emitter_create", {ps});
  // 2.9 is cut to 2, not rounded to 3.
  CallBuiltin("part_emitter_burst", {ps, em, pt, CValue(2.9)});
  EXPECT_EQ(Real(CallBuiltin("part_particles_count", {ps})), 2.0);
  int32_t released = 0;
  for (int32_t i = 0; i < 3000; ++i) {
    // Clearing first makes the count that follows the result of a single burst.
    CallBuiltin("part_particles_clear", {ps});
    // -3.5 is cut to -3, and a negative number -n releases one particle with a chance of 1 in n,
    // here 1 in 3.
    CallBuiltin("part_emitter_burst", {ps, em, pt, CValue(-3.5)});
    released += int32_t(Real(CallBuiltin("part_particles_count", {ps})));
  }
  // 3000 bursts at 1 in 3 give 1000. The variance is 3000 * 1/3 * 2/3, written as 3000 * 2 / 9, so
  // the deviation is about 26 and the margin of four is about 103.
  EXPECT_NEAR(released, 1000, 4 * std::sqrt(3000.0 * 2 / 9));
  CallBuiltin("part_emitter_stream", {ps, em, pt, CValue(0.5)});
  EXPECT_EQ(ParticleEmitter_Get(Index(ps), Index(em))->number, 0.0f) << "0.5 streams nothing";
  // The units 0 and 1 are accepted. This call tries the first number above them and the next one a
  // number below.
  EXPECT_EQ(MessageOf([&] { CallBuiltin("part_emitter_delay", {ps, em, CValue(1.0), CValue(2.0), CValue(2)}); }),
            "part_emitter_delay invalid argument 5 expecting a time source unit");
  EXPECT_EQ(MessageOf([&] { CallBuiltin("part_emitter_interval", {ps, em, CValue(1.0), CValue(2.0), CValue(-1)}); }),
            "part_emitter_interval invalid argument 5 expecting a time source unit");
  // Equal minimum and maximum leave nothing to chance, so the remaining delay can be compared
  // exactly.
  CallBuiltin("part_emitter_delay", {ps, em, CValue(3.0), CValue(3.0), CValue(1)});
  EXPECT_EQ(ParticleEmitter_Get(Index(ps), Index(em))->delayRemaining, 3.0);
  // A draining emitter passes the reader; only the stream settings are stored.
  CallBuiltin("part_emitter_destroy", {ps, em});
  CallBuiltin("part_emitter_region", {ps, em, CValue(1.0), CValue(2.0), CValue(3.0), CValue(4.0), CValue(0), CValue(0)});
  CallBuiltin("part_emitter_stream", {ps, em, pt, CValue(7.0)});
  // The region call asked for an xmax of 2, but the value is still 0: the call was accepted
  // without storing anything.
  EXPECT_EQ(ParticleEmitter_Get(Index(ps), Index(em))->xmax, 0.0f);
  EXPECT_EQ(ParticleEmitter_Get(Index(ps), Index(em))->number, 7.0f);
  // The emitter can still be read directly above, yet scripts are already told that it does not
  // exist.
  EXPECT_EQ(Real(CallBuiltin("part_emitter_exists", {ps, em})), 0.0);
}

TEST_F(ParticleBuiltins, InfoOfAnEmptySystemAndOfASystemFromAnAsset) {
  const CValue empty = CallBuiltin("part_system_create", {});
  const CValue info = CallBuiltin("particle_get_info", {empty});
  ASSERT_EQ(RValue_Kind(&info.v), VALUE_OBJECT);
  EXPECT_EQ(Text(Member(info, "name")), "");
  // Without emitters the member is the number 0 and not an empty array, so code reading it must
  // check the kind before indexing.
  EXPECT_EQ(Kind(Member(info, "emitters")), VALUE_REAL);
  EXPECT_EQ(Real(Member(info, "emitters")), 0.0);

  CDataFileWriter w;
  w.StringTable();
  DataFileParticleEmitterDesc a, b;
  a.name = "A";
  b.name = "B";
  b.mode = 1;
  b.number = 0;
  DataFileWrite_PSEM(w, {a, b});
  DataFileParticleSystemDesc sys;
  sys.name = "ps_two";
  // Read back at the end through the asset's own information struct as xorigin.
  sys.xorigin = 5;
  sys.emitters = {0, 1};
  DataFileWrite_PSYS(w, {sys});
  DataFileImage image = w.Finish();
  GameData_SetWalkImage(image.Data(), image.Size());
  for (const char* tag : {"PSEM", "PSYS"}) {
    const uint32_t at = image.ChunkData(tag);
    ASSERT_TRUE(DataFile_GetChunkLoader(DataFile_GetU32(reinterpret_cast<const uint8_t*>(tag)))(
        image.Data() + at, image.GetU32(at - 4), image.Data()));
  }
  GameData_SetWalkImage(nullptr, 0);

  const CValue asset = Ref(REFTYPE_PARTICLE_ASSET, 0);
  EXPECT_EQ(Kind(CallBuiltin("particle_exists", {asset})), VALUE_BOOL);
  const CValue made = CallBuiltin("part_system_create", {asset});
  const CValue fromSystem = CallBuiltin("part_system_get_info", {made});
  EXPECT_EQ(Text(Member(fromSystem, "name")), "ps_two");
  const CValue list = Member(fromSystem, "emitters");
  ASSERT_EQ(RValue_Kind(&list.v), VALUE_ARRAY);
  ASSERT_EQ(list.v.arr->length, 2);
  const CValue first(list.v.arr->items[0]), second(list.v.arr->items[1]);
  // Emitters are instantiated last first, which puts B in slot 0 and A in slot 1. The information
  // struct lists them in the asset's order again, A before B.
  EXPECT_EQ(Text(Member(first, "name")), "A");
  EXPECT_EQ(Text(Member(second, "name")), "B");
  EXPECT_EQ(Real(Member(second, "ind")), 1.0);
  // The type is a struct of its own inside the emitter's struct, so its index needs two member
  // reads.
  EXPECT_EQ(Real(Member(Member(first, "parttype"), "ind")), 0.0);
  EXPECT_EQ(Kind(Member(first, "relative")), VALUE_BOOL);
  // The asset's own form: its origin, its templates in file order.
  const CValue fromAsset = CallBuiltin("particle_get_info", {asset});
  EXPECT_EQ(Real(Member(fromAsset, "xorigin")), 5.0);
  const CValue templates = Member(fromAsset, "emitters");
  ASSERT_EQ(RValue_Kind(&templates.v), VALUE_ARRAY);
  EXPECT_EQ(Text(Member(CValue(templates.v.arr->items[0]), "name")), "A");
  // A destroyed type reads as index -1 with the defaults.
  ParticleType_Destroy(0);
  const CValue after = CallBuiltin("part_system_get_info", {made});
  // The array is held by a temporary that lives until the end of this statement; the item is
  // copied into again before that.
  const CValue again(Member(after, "emitters").v.arr->items[0]);
  EXPECT_EQ(Real(Member(Member(again, "parttype"), "ind")), -1.0);
  EXPECT_EQ(Real(Member(Member(again, "parttype"), "life_max")), 100.0);
  // The assets are global while the image is local to this test, so they are freed before it goes.
  ParticleAssets_Free();
}

}  // namespace particle_builtins_test
