// The parser's shared objects: the two working buffers, the effect maps as
// start-up fills them, and the macros map; then the library's registration
// and start-up reaching the scripts of this folder through the hook table.
#include <map>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "tests/scriptlibs/text/parser/parser_fixture.h"

namespace shared_objects_test {

// Leaves the result as it came in; the macros test needs a function to wrap, not an outcome.
RValue* NoOp(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

namespace {

using SharedObjectsTest = ParserTablesTest;

// key -> number, read through the map's own key list.
std::map<std::string, double> Contents(const CValue& map) {
  // A sorted map makes two readings comparable with ==, whatever order the key list comes in.
  std::map<std::string, double> contents;
  const CValue keys = CallBuiltin("ds_map_keys_to_array", {map});
  for (int32_t i = 0; i < keys.Length(); ++i) {
    const CValue key = keys[i];
    // A key without text gets a fixed name, since building a std::string from a null pointer is
    // undefined. The lookup still uses the original key.
    contents[key.Text() ? key.Text() : "(not a string)"] = ParserTablesTest::Find(map, key).Real();
  }
  return contents;
}

TEST_F(SharedObjectsTest, TheTwoBuffersAreDistinctGrowBuffersMadeOnce) {
  const CValue a = Run(qxl_Script___quill_get_buffer_a);
  const CValue b = Run(qxl_Script___quill_get_buffer_b);
  EXPECT_FALSE(a == b);
  // Both buffers exist by now, so each getter must return the handle it made before. Comparing a
  // with b alone would not show a getter that makes a new buffer on each call.
  for (ScriptFunction getter : {&qxl_Script___quill_get_buffer_a, &qxl_Script___quill_get_buffer_b}) {
    const CValue buffer = Run(getter);
    EXPECT_TRUE(Run(getter) == buffer);
    EXPECT_TRUE(CallBuiltin("buffer_exists", {buffer}).Bool());
    // This is the starting size: a grow buffer gets larger once something is written past its end.
    EXPECT_EQ(CallBuiltin("buffer_get_size", {buffer}).Real(), 1024.0);
    EXPECT_EQ(CallBuiltin("buffer_get_type", {buffer}).Real(), 1.0) << "grow";
    EXPECT_EQ(CallBuiltin("buffer_get_alignment", {buffer}).Real(), 1.0);
  }
}

TEST_F(SharedObjectsTest, EachEffectMapHoldsExactlyItsTwentyNames) {
  Run(qxl_Script___quill_effects_maps_initialize);
  const CValue effects = Run(qxl_Script___quill_get_effects_map);
  const CValue slash = Run(qxl_Script___quill_get_effects_slash_map);
  EXPECT_FALSE(effects == slash);
  // Lower and upper case are separate keys, so "wave" and "WAVE" take two of the twenty places and
  // share the number 1.
  EXPECT_EQ(Size(effects), 20);
  EXPECT_EQ(Size(slash), 20);

  struct Lookup {
    const CValue* map;
    const char* key;
    double number;  // 0: not a key
  };
  // Keys match exactly. Mixed case such as "Wave" and a trailing space as in "wave " find nothing,
  // and the slash decides the map: "/wave" is missing from the opening one, "cycle" from the
  // closing one.
  for (const Lookup& l : {Lookup{&effects, "wave", 1}, Lookup{&effects, "WAVE", 1}, Lookup{&slash, "/wave", 1},
                          Lookup{&slash, "/WAVE", 1}, Lookup{&effects, "slant", 10}, Lookup{&effects, "pulse", 5},
                          Lookup{&effects, "PULSE", 5}, Lookup{&slash, "/cycle", 7}, Lookup{&slash, "/SLANT", 10},
                          Lookup{&effects, "Wave", 0}, Lookup{&slash, "/Wave", 0}, Lookup{&effects, "wave ", 0},
                          Lookup{&effects, "/wave", 0}, Lookup{&slash, "cycle", 0}, Lookup{&effects, "Pulse", 0}}) {
    SCOPED_TRACE(l.key);
    // 0 can stand for a missing key because the effect numbers start at 1.
    EXPECT_EQ(Has(*l.map, CValue(l.key)), l.number != 0);
    if (l.number != 0) {
      EXPECT_EQ(Find(*l.map, CValue(l.key)).Real(), l.number);
    }
  }

  // Every opening name has its closing twin with the same number, 1 to 10.
  const std::map<std::string, double> opening = Contents(effects);
  // Both maps have 20 entries, so once each opening name has found its twin, the closing map has
  // no room for a name without a partner.
  for (const auto& [key, number] : opening) {
    SCOPED_TRACE(key);
    EXPECT_GE(number, 1.0);
    EXPECT_LE(number, 10.0);
    EXPECT_EQ(Find(slash, CValue(("/" + key).c_str())).Real(), number);
  }

  // A second start-up changes nothing.
  const std::map<std::string, double> closing = Contents(slash);
  // Comparing the whole contents also catches a renamed or renumbered key, which the size of 20
  // would not show.
  Run(qxl_Script___quill_effects_maps_initialize);
  EXPECT_EQ(Contents(effects), opening);
  EXPECT_EQ(Contents(slash), closing);
}

TEST_F(SharedObjectsTest, TheMacrosMapStartsEmptyAndANameKeepsItsLatestFunction) {
  const CValue macros = Run(qxl_Script___quill_get_macros_map);
  EXPECT_EQ(Size(macros), 0);
  EXPECT_TRUE(Run(qxl_Script___quill_get_macros_map) == macros);
  // Both values wrap the same function, so only the identity of the objects can tell which one the
  // map holds. That is why the check below compares Obj().
  const CValue first = CValue::Method(&NoOp, nullptr);
  const CValue second = CValue::Method(&NoOp, nullptr);
  CallBuiltin("ds_map_set", {macros, CValue("hitch"), first});
  CallBuiltin("ds_map_set", {macros, CValue("hitch"), second});
  // The getter is called again to count in the shared map. One entry after two writes means that
  // the second replaced the first under the same key.
  EXPECT_EQ(Size(Run(qxl_Script___quill_get_macros_map)), 1);
  EXPECT_EQ(Find(macros, CValue("hitch")).Obj(), second.Obj());
  // Not one of the effect maps.
  EXPECT_FALSE(macros == Run(qxl_Script___quill_get_effects_map));
}

// The entries of this folder's scripts, as the registration fills them.
struct Filled {
  // A pointer to a member, so that one table row can address the same entry in both savedHooks_
  // and TextLib_Hooks.
  TextLibHook hook;
  ScriptFunction script;
};
const Filled kFilled[] = {
    {&TextLibHooks::generatorState, &qxl_Script___quill_get_generator_state},
    {&TextLibHooks::glyphDataInitialize, &qxl_Script___quill_glyph_data_initialize},
    {&TextLibHooks::bufferA, &qxl_Script___quill_get_buffer_a},
    {&TextLibHooks::bufferB, &qxl_Script___quill_get_buffer_b},
    {&TextLibHooks::effectsMapsInitialize, &qxl_Script___quill_effects_maps_initialize},
    {&TextLibHooks::krutidevLookup, &qxl_Script___quill_krutidev_lookup_map_initialize},
    {&TextLibHooks::krutidevMatraLookup, &qxl_Script___quill_krutidev_matra_lookup_map_initialize},
    {&TextLibHooks::glyphData, &qxl_Script___quill_get_glyph_data},
};

// The hook table is first filled with a script that does nothing, then this folder's entries are
// put back from the saved table. Start-up therefore reaches these scripts through the very
// pointers that the registration stored.
TEST_F(SharedObjectsTest, StartUpReachesTheseScriptsThroughTheEntriesTheRegistrationFills) {
  FillHooks(&NoOpScript);
  for (const Filled& e : kFilled) {
    SCOPED_TRACE(TextLib_HookName(e.hook));
    EXPECT_EQ(savedHooks_.*(e.hook), e.script) << "filled by TextLib_Register";
    TextLib_Hooks.*(e.hook) = savedHooks_.*(e.hook);
  }
  // Must come after the loop, since start-up calls whatever the table holds at that moment.
  Run(qxl_Script___quill_initialize);

  const CValue state = Run(qxl_Script___quill_get_generator_state);
  // The sizes from here on show that the initialisers really ran: a map that was merely created
  // would be empty.
  EXPECT_EQ(Width(Member(state, "__glyph_grid")), 1000);
  EXPECT_EQ(Size(Run(qxl_Script___quill_get_effects_map)), 20);
  EXPECT_EQ(Size(Member(Run(qxl_Script___quill_get_glyph_data), "__bidi_map")), 1385);
  EXPECT_EQ(Size(Run(qxl_Script___quill_get_krutidev_lookup_map)), 168);
  EXPECT_EQ(Size(Run(qxl_Script___quill_get_krutidev_matra_lookup_map)), 14);
  EXPECT_EQ(CallBuiltin("buffer_get_size", {Run(qxl_Script___quill_get_buffer_b)}).Real(), 1024.0);

  // The font adders' entry gives them the filled struct.
  CValue result;
  // Called as the adders would, through the table and without instances or arguments. Comparing
  // the objects shows that it is the same struct and not an equal copy.
  TextLib_Hooks.glyphData(nullptr, nullptr, &result.v, 0, nullptr);
  EXPECT_EQ(result.Obj(), Run(qxl_Script___quill_get_glyph_data).Obj());
}

// Four initialisers together bind the fourteen names below, the constructor of the generator state
// included.
TEST_F(SharedObjectsTest, TheFileInitialisersBindEveryScriptToItsGlobalName) {
  for (ScriptFunction initialiser :
       {&qxl_GlobalScript___quill_class_generator_state, &qxl_GlobalScript___quill_shared_objects,
        &qxl_GlobalScript___quill_glyph_data, &qxl_GlobalScript___quill_krutidev}) {
    Run(initialiser);
  }
  for (const char* name :
       {"__quill_class_generator_state", "__quill_get_generator_state", "__quill_get_buffer_a", "__quill_get_buffer_b",
        "__quill_get_effects_map", "__quill_get_effects_slash_map", "__quill_get_macros_map",
        "__quill_effects_maps_initialize", "__quill_get_glyph_data", "__quill_glyph_data_initialize",
        "__quill_get_krutidev_lookup_map", "__quill_krutidev_lookup_map_initialize",
        "__quill_get_krutidev_matra_lookup_map", "__quill_krutidev_matra_lookup_map_initialize"}) {
    SCOPED_TRACE(name);
    RValue* cell = GlobalStruct->FindNamedVariable(name);
    // Stops here if the name was never bound, because the next line dereferences the cell.
    ASSERT_NE(cell, nullptr);
    // A cell can exist and still hold another kind of value, so finding the name is not enough.
    EXPECT_STREQ(TypeOf(CValue(*cell)), "function");
  }
}

}  // namespace

}  // namespace shared_objects_test
