// Gamepad identity, type detection and the blacklist, each run on a small
// record whose fields the case sets.
#include <string>
#include <vector>

#include "scriptlibs/input/gamepad/InputGamepadIdentify.h"
#include "tests/scriptlibs/input/gamepad/gamepad_fixture.h"

namespace gamepad_identity_test {
namespace {

// Pairs a field name with its value, the form in which a case describes its record. The tests
// build a bare struct from such pairs, run one or more identity steps with that struct as self,
// and read the fields back to see what the steps wrote. GUID parsing is also called directly with
// its result joined into one string, and the lookup tests first load their own small database so
// that the expected matches are known.
struct Field {
  const char* name;
  CValue value;
};

class GamepadIdentityTest : public InputGamepadTest {
 protected:
  // A record in an empty slot with the fields the identity steps read.
  CValue Record(std::vector<Field> fields) const {
    // Each call makes a new struct, so changes that a step makes to one record cannot reach
    // another case.
    CValue r = CValue::NewStruct();
    // The defaults describe a plain pad that is neither XInput nor blacklisted, with a GUID that
    // agrees with its vendor and product.
    for (const Field& d : std::vector<Field>{{"__index", CValue(8)},
                                             {"__guid", CValue("03000000123400005678000000000000")},
                                             {"__description", CValue("Pad")},
                                             {"__xinput", CValue(false)},
                                             {"__blacklisted", CValue(false)},
                                             {"__button_count", CValue(12)},
                                             {"__axis_count", CValue(4)},
                                             {"__hat_count", CValue(1)},
                                             {"__vendor", CValue("1234")},
                                             {"__product", CValue("5678")},
                                             {"__raw_type", CValue("Unknown")},
                                             {"__simple_type", CValue("unknown")}})
      Set(r, d.name, d.value);
    // The case's own fields come second so that they override the defaults. They may also add a
    // field with no default, such as __sdl2_definition.
    for (const Field& d : fields) Set(r, d.name, d.value);
    return r;
  }
  // The record is passed as self and the global struct as other, with no arguments, because the
  // steps work on the fields of self. The callers here ignore the return value and inspect the
  // record afterwards.
  static CValue RunOn(const CValue& record, ScriptFunction fn) {
    CValue result;
    fn(Script_Instance(record.Obj()), Script_Instance(GlobalStruct), &result.v, 0, nullptr);
    return result;
  }
  static std::string Text(const CValue& record, const char* name) { return InputText(InputMember(record, name)); }
  // Joins the three results with bars, so "1234|5678|" means both ids were found and the
  // description is empty, and "||" means nothing was found. Printed text is captured and handed
  // back only when the caller asks for it.
  static std::string Parse(const char* guid, bool legacy, bool quiet, std::string* said = nullptr) {
    CValue r;
    const std::string out = Output([&] {
      r = Run(qxl_Script___input_gamepad_guid_parse, {CValue(guid), CValue(legacy), CValue(quiet)});
    });
    if (said != nullptr) *said = out;
    return InputText(InputMember(r, "vendor")) + "|" + InputText(InputMember(r, "product")) + "|" +
           InputText(InputMember(r, "description"));
  }
};

TEST_F(GamepadIdentityTest, GuidParsingByCase) {
  // In the current form the vendor is characters 9 to 12 and the product characters 17 to 20; in
  // the legacy form they are the first two groups of four. When the group between them is not
  // zero, as in 030000001234abcd5678..., the ids stay empty and the first 20 characters become the
  // description.
  const struct {
    const char* guid;
    // The quiet flag only silences the warning. The all-zero and the pattern cases each appear
    // with and without it and give the same result.
    bool legacy, quiet;
    const char* result;
    const char* trace;
  } cases[] = {
      {"00000000000000000000000000000000", false, false, "||", "Input: Warning! GUID was empty\n"},
      {"00000000000000000000000000000000", false, true, "||", ""},
      {"12345678000000000000504944564944", true, false, "1234|5678|", ""},
      {"03000000123400005678000000000000", false, false, "1234|5678|", ""},
      {"05000000123400005678000000000000", false, false, "1234|5678|", ""},
      {"06000000123400005678000000000000", false, false, "1234|5678|",
       "Input: Warning! GUID \"06000000123400005678000000000000\" driver ID does not match expected (Found 0600, "
       "expect either 0300 or 0500)\n"},
      {"030000001234abcd5678000000000000", false, false, "||030000001234abcd5678", ""},
      {"03000000123400005678000100000000", false, false, "||",
       "Input: Warning! GUID \"03000000123400005678000100000000\" does not fit expected pattern. VID+PID cannot be "
       "extracted\n"},
      {"03000000123400005678000100000000", false, true, "||", ""},
      {"none", false, false, "||none", ""},
      {"", false, false, "||", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guid);
    std::string said;
    EXPECT_EQ(Parse(c.guid, c.legacy, c.quiet, &said), c.result);
    // The text must match exactly, so an empty trace also demands that nothing was printed. The
    // unexpected driver 0600 warns yet still yields its ids.
    EXPECT_EQ(said, c.trace);
  }
  // Only the record's step finds the legacy form by itself.
  const CValue legacy = Record({{"__guid", CValue("12345678000000000000504944564944")}});
  // Unlike the direct parse, this step is given no legacy flag and has to work it out from the
  // GUID.
  RunOn(legacy, qxl_Script___input_gamepad_set_vid_pid);
  EXPECT_EQ(Text(legacy, "__vendor") + Text(legacy, "__product"), "12345678");
}

TEST_F(GamepadIdentityTest, AStandardXInputPadIsKnownOnlyInTheFirstFourSlots) {
  // Slots 2 and 4 lie on either side of the boundary between slots 0-3 and the rest, with
  // otherwise identical records.
  for (const int32_t slot : {2, 4}) {
    SCOPED_TRACE(slot);
    // Slots 0-3 report every recognised controller as XInput; 4 and above by the connect's description.
    Connect(slot);
    // The 7 is only a marker: if it survives, the lookup left the record alone, and if it is gone,
    // the lookup ran.
    const CValue r = Record({{"__index", CValue(slot)}, {"__sdl2_definition", CValue(7)}});
    // The three steps run in this order on one record, so the lookup sees the ids and the XInput
    // flag as they stand after the earlier steps. Capturing the output keeps the lookup's warning
    // for slot 4 out of the test log.
    Output([&] {
      RunOn(r, qxl_Script___input_gamepad_set_vid_pid);
      RunOn(r, qxl_Script___input_gamepad_set_description);
      RunOn(r, qxl_Script___input_gamepad_find_in_sdl2_database);
    });
    EXPECT_EQ(InputMember(r, "__xinput").Bool(), slot == 2);
    EXPECT_EQ(Text(r, "__description"), slot == 2 ? "XInput" : "Pad");
    // The XInput pad is not looked up: its definition is left as it was.
    EXPECT_EQ(Text(r, "__sdl2_definition"), slot == 2 ? "7" : "undefined");
  }
}

TEST_F(GamepadIdentityTest, TheLookupTakesTheGuidThenThePrefixThenTheKey) {
  Output([&] {
    // The order of these lines matters. Each pair shares a GUID, a prefix or a vendor and product,
    // and the names "first" and "last" reveal which line of the pair the lookup took.
    Run(qxl_Script___input_load_sdl2_from_string_internal,
        {CValue("03000000123400005678000000000000,Key first,platform:Windows\n"
                "03000000123400005678000000000001,Key second,platform:Windows\n"
                "030000001234abcd5678000000000000,Prefix first,platform:Windows\n"
                "030000001234abcd5678000000000099,Prefix second,platform:Windows\n"
                "03000000999900008888000000000000,Guid first,platform:Windows\n"
                "03000000999900008888000000000000,Guid last,platform:Windows\n"
                "0300000077770000666600000000000A\n")});
  });
  // An exact GUID given twice takes the later line, while a shared prefix or key takes the earlier
  // one. The two GUIDs ending in 42 match no loaded line exactly, so they fall through to the
  // prefix or the key. The prefix case has an empty vendor and product, so no key can help it.
  const struct {
    const char* guid;
    const char* vendor;
    const char* product;
    const char* description;
  } cases[] = {
      {"03000000999900008888000000000000", "9999", "8888", "Guid last"},
      {"030000001234abcd5678000000000042", "", "", "Prefix first"},
      {"03000000123400005678000000000042", "1234", "5678", "Key first"},
      {"0300000077770000666600000000000A", "7777", "6666", "Pad"},  // a line of only a GUID: no name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guid);
    const CValue r =
        Record({{"__guid", CValue(c.guid)}, {"__vendor", CValue(c.vendor)}, {"__product", CValue(c.product)}});
    // A lookup that succeeds prints nothing; the warning belongs to the miss tested below.
    EXPECT_EQ(Output([&] { RunOn(r, qxl_Script___input_gamepad_find_in_sdl2_database); }), "");
    EXPECT_EQ(Text(r, "__description"), c.description);
    // Even the line holding only a GUID counts as a match and stores an array, although it leaves
    // the description "Pad" alone.
    EXPECT_EQ(InputMember(r, "__sdl2_definition").Kind(), VALUE_ARRAY);
  }
  // The definition starts as 1 so that a miss is seen to clear it, rather than merely leave it
  // unset.
  const CValue lost = Record({{"__guid", CValue("03000000aaaa0000bbbb000000000000")},
                              {"__vendor", CValue("aaaa")},
                              {"__product", CValue("bbbb")},
                              {"__sdl2_definition", CValue(1)}});
  EXPECT_EQ(Output([&] { RunOn(lost, qxl_Script___input_gamepad_find_in_sdl2_database); }),
            "Input: Warning! No SDL definition found for 03000000aaaa0000bbbb000000000000 (vendor=aaaa, "
            "product=bbbb)\n");
  EXPECT_TRUE(InputMember(lost, "__sdl2_definition").IsUndefined());
  EXPECT_EQ(Text(lost, "__description"), "Pad");
}

}  // namespace
}  // namespace gamepad_identity_test
