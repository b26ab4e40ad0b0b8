// The named-colour table and colour arguments: the stored values (four of
// them turned from RGB), the 24-bit mask on lookup, arguments that pass
// unchanged, and the one table every holder shares.
#include <cmath>
#include <limits>
#include <string>

#include "tests/scriptlibs/text/text_fixture.h"

namespace colours_test {

namespace {

using ColoursTest = TextLibTest;

TEST_F(ColoursTest, TheTableHoldsItsFortyColours) {
  struct Colour {
    const char* name;
    double stored;
  };
  // The low byte is red and the high byte blue: c_red is 255, and c_orange, 4235519, is 0x40A0FF,
  // so blue 0x40, green 0xA0 and red 0xFF.
  const Colour colours[] = {
      {"c_aqua", 16776960},
      {"c_black", 0},
      {"c_blue", 16711680},
      {"c_dkgray", 4210752},
      {"c_dkgrey", 4210752},
      {"c_fuchsia", 16711935},
      {"c_gray", 8421504},
      {"c_green", 32768},
      {"c_grey", 8421504},
      {"c_lime", 65280},
      {"c_ltgray", 12632256},
      {"c_ltgrey", 12632256},
      {"c_maroon", 128},
      {"c_navy", 8388608},
      {"c_olive", 32896},
      {"c_orange", 4235519},
      {"c_purple", 8388736},
      {"c_red", 255},
      {"c_silver", 12632256},
      {"c_teal", 8421376},
      {"c_white", 16777215},
      {"c_yellow", 65535},
      {"c_coquelicot", 0x0038FF},
      {"c_smaragdine", 0x75C850},
      {"c_xanadu", 0x788673},
      {"c_amaranth", 0x502BE5},
      {"c_dashboard", 10016926},
      {"c_dashboard_bold", 3007807},
      {"c_dashboard_glow", 4052409},
      {"c_dashboard_o", 2565503},
      {"c_dashboard_glow_o", 4088278},
      {"c_menu_bg", 1448724},
      {"c_white_text", 14482941},
      {"c_vanilla_text", 12382445},
      {"c_slightly_yellow", 11135484},
      {"c_dark_white", 0x4074BDBD},
      {"c_keyword", 10203773},
      {"c_bonus_pos", 3656873},
      {"c_bonus_neg", 5993189},
      {"c_map_bg_col", 14351331},
  };
  const CValue table = Run(qxl_Script___quill_config_colours);
  ASSERT_NE(table.Obj(), nullptr);
  // The loop below finds a missing or changed colour but not an extra one; the count closes that
  // gap. Adding a colour to the library means a new row and a new count here.
  EXPECT_EQ(table.Obj()->MemberCount(), 40u);
  for (const Colour& c : colours) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Member(table, c.name).Real(), c.stored);
  }
  // The same object on a second call, not an equal copy, is what lets a colour added later reach
  // earlier holders.
  EXPECT_EQ(Run(qxl_Script___quill_config_colours).Obj(), table.Obj());
}

// The kind shows which way an argument went: a name is looked up, masked and returned as an int64,
// while other values keep the kind they came with. For c_dark_white the mask turns 0x4074BDBD into
// 0x74BDBD.
TEST_F(ColoursTest, ANameGivesItsLow24BitsAndOtherArgumentsPassUnchanged) {
  struct Case {
    const char* what;
    CValue colour;
    uint32_t kind;
    double value;
  };
  const Case cases[] = {
      {"a member wider than 24 bits", CValue("c_dark_white"), VALUE_INT64, 0x74BDBD},
      {"a member stored from RGB", CValue("c_coquelicot"), VALUE_INT64, 0x0038FF},
      {"an engine colour", CValue("c_orange"), VALUE_INT64, 0x40A0FF},
      {"a negative number is not masked", CValue(-5), VALUE_REAL, -5},
      {"a number past 24 bits is not masked", CValue(double(0x4074BDBD)), VALUE_REAL, double(0x4074BDBD)},
      {"a boolean", CValue(true), VALUE_BOOL, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CValue got = Run(qxl_Script___quill_process_colour, {c.colour});
    // Real() reads an int64 and a real alike, so the value check alone would not notice a number
    // that had been converted.
    EXPECT_EQ(got.Kind(), c.kind);
    EXPECT_EQ(got.Real(), c.value);
  }
  EXPECT_TRUE(Run(qxl_Script___quill_process_colour, {CValue()}).IsUndefined());
}

// The whole message is compared, with its line break and the space at the end. The upper-case name
// needs only to raise some error, to show that lookup does not fold case.
TEST_F(ColoursTest, AnUnknownNameIsTheLibrarysError) {
  EXPECT_EQ(ErrorOf(qxl_Script___quill_process_colour, {CValue("x")}),
            "Quill:\nColour \"x\" not recognised. Please add it to __quill_config_colours()\n ");
  // Names are exact.
  EXPECT_NE(ErrorOf(qxl_Script___quill_process_colour, {CValue("C_RED")}), "(no error)");
}

TEST_F(ColoursTest, AColourAddedLaterIsSeenByEarlierHoldersAndMaskedSafely) {
  // The lookup has to run before the members are added: had the script kept a copy of the table at
  // this point, c_sunset would be unknown to it below.
  EXPECT_EQ(Run(qxl_Script___quill_process_colour, {CValue("c_red")}).Real(), 255.0);  // now holds the table
  const CValue table = Run(qxl_Script___quill_config_colours);
  table.Obj()->SetNamedReal("c_sunset", double(0x12345678), RVALUE_FLAG_ALL_PROPERTIES);
  table.Obj()->SetNamedReal("c_nan", std::numeric_limits<double>::quiet_NaN(), RVALUE_FLAG_ALL_PROPERTIES);
  table.Obj()->SetNamedReal("c_huge", 1e300, RVALUE_FLAG_ALL_PROPERTIES);
  CValue undefined;
  table.Obj()->SetNamedValue("c_unset", &undefined.v, RVALUE_FLAG_ALL_PROPERTIES);
  EXPECT_EQ(Run(qxl_Script___quill_process_colour, {CValue("c_sunset")}).Real(), double(0x345678));
  EXPECT_EQ(Run(qxl_Script___quill_process_colour, {CValue("c_nan")}).Real(), 0.0);
  // 1e300 does not fit an int64. The expected value is that of a conversion held at the largest
  // int64, whose low 24 bits are all set.
  EXPECT_EQ(Run(qxl_Script___quill_process_colour, {CValue("c_huge")}).Real(), double(0xFFFFFF));
  // The name is present, so this is not the "not recognised" error; it is the conversion of the
  // undefined value that raises.
  EXPECT_EQ(ErrorOf(qxl_Script___quill_process_colour, {CValue("c_unset")}), "I64 argument is undefined");
}

}  // namespace

}  // namespace colours_test
