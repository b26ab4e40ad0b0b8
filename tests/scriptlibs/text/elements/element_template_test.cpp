// Templates run once per change (an array compared with the copy kept of
// it), and an overwrite that moves the element to its new cache name,
// flushing whoever held that name.
#include <string>
#include <vector>

#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace element_template_test {

// Each template function writes its letter and the text of its self.
QXL_VAR(__text);
std::vector<std::string> g_runs;
void Note(const CScriptFrame& f, const char* letter) {
  const CValue text = f.Self(var___text).Get();
  g_runs.push_back(std::string(letter) + ":" + (text.Text() != nullptr ? text.Text() : "?"));
}
QXL_SCRIPT(element_template_test_f) { Note(f, "f"); }
QXL_SCRIPT(element_template_test_g) { Note(f, "g"); }
QXL_SCRIPT(element_template_test_h) { Note(f, "h"); }

namespace {

class ElementTemplateTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    g_runs.clear();
    fn_ = Keep(CValue::Method(&qxl_Script_element_template_test_f, nullptr));
    gn_ = Keep(CValue::Method(&qxl_Script_element_template_test_g, nullptr));
    hn_ = Keep(CValue::Method(&qxl_Script_element_template_test_h, nullptr));
  }
  void TearDown() override {
    fn_ = gn_ = hn_ = CValue();
    ElementTest::TearDown();
  }
  // The runs since the last look, joined.
  static std::string Runs() {
    std::string joined;
    for (const std::string& r : g_runs) joined += (joined.empty() ? "" : " ") + r;
    g_runs.clear();
    return joined;
  }
  CValue Array(std::initializer_list<CValue> items) const {
    CValue array = Keep(CallBuiltin("array_create", {CValue(0)}));
    for (const CValue& item : items) CallBuiltin("array_push", {array, item});
    return array;
  }
  CValue fn_, gn_, hn_;
};

TEST_F(ElementTemplateTest, ATemplateRunsOnChangeOnly) {
  const CValue element = NewElement("Hi");
  EXPECT_EQ(Call(element, "template", {fn_}).Obj(), element.Obj());
  Call(element, "template", {fn_});
  EXPECT_EQ(Runs(), "f:Hi") << "twice, once";
  Call(element, "template", {fn_, CValue(false)});
  Call(element, "template", {fn_, CValue(false)});
  EXPECT_EQ(Runs(), "f:Hi f:Hi") << "always when asked";

  // An array is kept as a copy, so a change to the caller's array is seen.
  const CValue mine = Array({fn_, gn_});
  Call(element, "template", {mine});
  Call(element, "template", {mine});
  EXPECT_EQ(Runs(), "f:Hi g:Hi");
  EXPECT_NE(Get(element, "__template").v.arr, mine.v.arr);
  CValue changed = mine;
  changed[1] = hn_;
  Call(element, "template", {changed});
  EXPECT_EQ(Runs(), "f:Hi h:Hi");

  // The single function after an array of it: the stored template is an array.
  Call(element, "template", {Array({fn_})});
  Runs();
  Call(element, "template", {fn_});
  EXPECT_EQ(Runs(), "f:Hi");
  // Always: the caller's own array is kept.
  const CValue always = Array({gn_});
  Call(element, "template", {always, CValue(false)});
  EXPECT_EQ(Get(element, "__template").v.arr, always.v.arr);
  EXPECT_EQ(Runs(), "g:Hi");
}

TEST_F(ElementTemplateTest, ATemplateEntryThatIsNoFunctionStopsTheRun) {
  const CValue element = NewElement("Hi");
  const std::string error = CallError(element, "template", {Array({fn_, CValue(3), gn_})});
  EXPECT_NE(error, "(no error)");
  EXPECT_EQ(Runs(), "f:Hi");
  EXPECT_EQ(Length(Get(element, "__template")), 3) << "stored before the calls";
}

TEST_F(ElementTemplateTest, OverwriteMovesTheElementToItsNewName) {
  struct Case {
    CValue madeWith;
    CValue given;
    const char* name;
  };
  const Case cases[] = {
      {CValue("a"), CValue(), "new:a"},
      {CValue(), CValue(), "new:default"},
      {CValue("a"), CValue(7), "new:7"},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CValue element = NewElement(CValue(("old" + std::to_string(++n)).c_str()), c.madeWith);
    const std::string old = Text(Get(element, "__cache_name"));
    Call(element, "align", {CValue(2)});
    Set(element, "__model_cache_name_dirty", false);
    log_.Clear();
    EXPECT_EQ(Call(element, "overwrite", {CValue("new"), c.given}).Obj(), element.Obj());
    EXPECT_STREQ(Get(element, "__cache_name").Text(), c.name);
    EXPECT_STREQ(Get(element, "__text").Text(), "new");
    EXPECT_FALSE(Get(element, "__flushed").Bool());
    EXPECT_TRUE(Get(element, "__model_cache_name_dirty").Bool());
    EXPECT_EQ(Get(element, "__starting_halign").Real(), 2) << "settings are kept";
    EXPECT_EQ(Registered(c.name).Obj(), element.Obj());
    EXPECT_TRUE(Registered(old.c_str()).IsUndefined());
    EXPECT_EQ(Occurrences(CacheMember("__ecache_array"), element), 1);
    const CValue names = CacheMember("__ecache_name_array");
    EXPECT_STREQ(names[Length(names) - 1].Text(), c.name);
    EXPECT_EQ(Log(), "") << "the name was free";
    Call(element, "flush");
  }
}

TEST_F(ElementTemplateTest, OverwriteToTheSameNameOrOntoALiveElement) {
  const CValue element = Keep(NewElement("Hi", "a"));
  const int32_t names = Length(CacheMember("__ecache_name_array"));
  Call(element, "overwrite", {CValue("Hi")});
  Call(element, "overwrite", {CValue("Hi"), CValue("a")});
  EXPECT_EQ(Length(CacheMember("__ecache_name_array")), names) << "the same name changes nothing";

  // A flushed element stays flushed under its own name, and comes back under a new one.
  Call(element, "flush");
  Call(element, "overwrite", {CValue("Hi"), CValue("a")});
  EXPECT_TRUE(Get(element, "__flushed").Bool());
  const CValue holder = Keep(NewElement("Ho", "a"));
  log_.Clear();
  Call(element, "overwrite", {CValue("Ho")});
  EXPECT_EQ(Log(),
            "Quill: Warning! Flushing element \"Ho:a\" due to cache name collision (try choosing a different "
            "unique ID)\n");
  EXPECT_TRUE(Get(holder, "__flushed").Bool());
  EXPECT_FALSE(Get(element, "__flushed").Bool());
  EXPECT_EQ(Registered("Ho:a").Obj(), element.Obj());
  EXPECT_EQ(Occurrences(CacheMember("__ecache_array"), holder), 0);
}

}  // namespace
}  // namespace element_template_test
