// The system file's font services: the lookup by exact name, the font
// directory worked out once (with its trace and its warning), and the three
// written forms of the Krutidev tag.
#include <string>

#include "tests/scriptlibs/text/fonts/font_fixture.h"

namespace font_lookup_test {

class FontLookupTest : public FontsTest {
 protected:
  // As a fresh run would find it: not yet worked out.
  static void ForgetDirectory() {
    ZqrObjectBase* statics = Function_GetStaticStruct(qxl_id___quill_get_font_directory.id);
    CallBuiltin("variable_struct_remove", {CValue::Object(statics), "_font_directory"});
  }
};

namespace {

TEST_F(FontLookupTest, AFontIsFoundByItsExactNameOnly) {
  // The lookup's map is taken on its first call; a later font is found too.
  EXPECT_EQ(ErrorOf(qxl_Script___quill_get_font_data, {"body"}), "Quill:\nFont \"body\" not recognised\n ");
  const CValue body = NewFont("body", 1);
  EXPECT_EQ(Run(qxl_Script___quill_get_font_data, {"body"}).Obj(), body.Obj());
  EXPECT_EQ(ErrorOf(qxl_Script___quill_get_font_data, {"Body"}), "Quill:\nFont \"Body\" not recognised\n ");
  EXPECT_NE(Log().find("Quill 1.0.0: Font \"Body\" not recognised"), std::string::npos) << Log();
}

TEST_F(FontLookupTest, TheEmptyDirectoryIsQuiet) {
  EXPECT_EQ(Run(qxl_Script___quill_get_font_directory), CValue(""));
  EXPECT_EQ(Run(qxl_Script___quill_get_font_directory), CValue(""));
  EXPECT_EQ(Log(), "");
}

TEST_F(FontLookupTest, ASetDirectoryEndsInASeparatorAndIsTracedOnce) {
  struct Case {
    const char* setting;
    const char* directory;
  };
  const Case cases[] = {
      {"fonts", "fonts\\"},
      {"fonts/", "fonts/"},
      {"fonts\\", "fonts\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    TextFonts_FontSubdirectory = c.setting;
    ForgetDirectory();
    log_.Clear();
    EXPECT_EQ(Run(qxl_Script___quill_get_font_directory), CValue(c.directory));
    const std::string expected = std::string("Quill: Using font directory \"") + c.directory + "\"\n";
    ASSERT_EQ(Log().rfind(expected, 0), 0u) << Log();
    const std::string warning = Log().substr(expected.size());
    EXPECT_EQ(warning.rfind(
                  std::string("Quill: Warning! Font directory \"") + c.directory + "\" could not be found in \"", 0),
              0u)
        << warning;
    // Worked out once: no more lines.
    Run(qxl_Script___quill_get_font_directory);
    EXPECT_EQ(Log(), expected + warning);
  }

  // A folder that exists draws no warning.
  ASSERT_TRUE(Directory_Create((scratch_ + "/present").c_str()));
  TextFonts_FontSubdirectory = "present/";
  ForgetDirectory();
  log_.Clear();
  EXPECT_EQ(Run(qxl_Script___quill_get_font_directory), CValue("present/"));
  EXPECT_EQ(Log(), "Quill: Using font directory \"present/\"\n");
}

TEST_F(FontLookupTest, OnlyThreeFormsOfTheKrutidevTagCount) {
  struct Case {
    std::vector<std::string> tags;
    bool krutidev;
  };
  const Case cases[] = {
      {{"quill krutidev"}, true},
      {{"Quill krutidev"}, true},
      {{"ui", "Quill Krutidev"}, true},
      {{"quill Krutidev"}, false},
      {{"QUILL KRUTIDEV"}, false},
      {{"quill  krutidev"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    fonts_fixture::g_project.fonts = {{"f", c.tags, 12, {}}};
    EXPECT_EQ(Run(qxl_Script___quill_asset_is_krutidev, {0, 6}).Bool(), c.krutidev)
        << (c.tags.empty() ? "(no tags)" : c.tags.back());
  }
}

}  // namespace

}  // namespace font_lookup_test
