// The null element that ends a chain: which of its methods raise the
// misuse error, which do nothing, which it lacks; and which null element
// build and flush hand back.
#include <algorithm>
#include <iterator>
#include <string>

#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace null_element_test {
namespace {

const char* const kMisuse =
    "Quill:\nCannot call text element methods using the result from .draw()\n"
    "This can occur in two situations:\n"
    "  1. quill().draw().method();\n"
    "  2. t = quill().draw(); t.method()\n\n"
    "Instead use:\n"
    "  1. quill().method().draw();\n"
    "  2. t = quill(); t.method(); t.draw();\n ";

// The element's methods that the null element lacks.
const std::string kAbsent[] = {"scale",
                               "pre_update_typist",
                               "refresh",
                               "randomize_animation",
                               "__get_model",
                               "__set_standard_uniforms",
                               "__set_msdf_uniforms",
                               "__update_scale_to_box_scale",
                               "__update_matrix"};

using NullElementTest = ElementTest;

TEST_F(NullElementTest, EveryMethodRaisesDoesNothingOrIsAbsent) {
  const CValue null = Call(NewElement("Hi"), "build");
  int32_t raising = 0;
  for (const ElementMethodRow& row : kElementMethods) {
    const std::string name = row.name->m_binding.name;
    SCOPED_TRACE(name);
    std::string expected = kMisuse;
    if (name == "region_detect" || name == "region_set_active") {
      expected = "(no error)";
      EXPECT_TRUE(Call(null, name.c_str(), {CValue(1), CValue(2)}).IsUndefined());
    } else if (std::find(std::begin(kAbsent), std::end(kAbsent), name) != std::end(kAbsent)) {
      expected = "argument is not a method, unable to call";
    } else {
      ++raising;
    }
    EXPECT_EQ(CallError(null, name.c_str(), {CValue(1), CValue("two")}), expected);
  }
  EXPECT_EQ(raising, 81);
  EXPECT_EQ(CallError(null, "__error"), kMisuse);
}

TEST_F(NullElementTest, BuildAndFlushKeepOneEachForEveryElement) {
  const CValue a = Keep(NewElement("a"));
  const CValue b = Keep(NewElement("b"));
  const CValue builtA = Call(a, "build");
  const CValue builtB = Call(b, "build");
  const CValue flushedA = Call(a, "flush");
  const CValue flushedB = Call(b, "flush");
  EXPECT_EQ(builtA.Obj(), builtB.Obj());
  EXPECT_EQ(flushedA.Obj(), flushedB.Obj());
  EXPECT_NE(builtA.Obj(), flushedA.Obj());
  // The flush of the null element: the misuse error, the element untouched.
  EXPECT_EQ(CallError(flushedA, "flush"), kMisuse);
  // One the game makes behaves alike and shares the methods.
  const CValue own = CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_null_element.id)});
  EXPECT_EQ(CallError(own, "align"), kMisuse);
  EXPECT_EQ(Get(own, "align").Obj(), Get(builtA, "align").Obj());
  EXPECT_EQ(own.Obj()->FindNamedVariable("align"), nullptr) << "on the class, not the instance";
}

}  // namespace
}  // namespace null_element_test
