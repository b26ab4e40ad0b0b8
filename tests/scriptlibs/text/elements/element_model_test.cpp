// The element's model: the cache key its layout settings make, which
// settings share a model, the fetch that builds only when asked, texts and
// arrays that give no key, and build, refresh and flush.
#include <string>

#include "tests/scriptlibs/text/elements/element_fixture.h"

namespace element_model_test {
namespace {

// The part of a default element's key after the text and ":F". Tests put those in front and
// compare the whole string, so a change to any default or to the order of the fields shows here.
constexpr const char* kDefaultTail = ":16777215:0:0:1:-1:-1:100%:0:-1:-1:0:0:1:0,0,0,0,0,0:undefined:0:0:";

class ElementModelTest : public ElementTest {
 protected:
  static CValue Model(const CValue& element, bool create = true) {
    return Call(element, "__get_model", {CValue(create)});
  }
  // The fetch with create off brings the name up to date without building a model, so reading a
  // key leaves the count of built models alone.
  static std::string Key(const CValue& element) {
    Model(element, false);
    return Text(Get(element, "__model_cache_name"));
  }
  // Counts cached names, not live models: after a refresh the flushed model's name is still in the
  // array, so the count goes from 1 to 2.
  static int32_t ModelsBuilt() { return Length(CacheMember("__mcache_name_array")); }
};

TEST_F(ElementModelTest, TheDefaultKeyAndAFetchThatBuildsOnlyWhenAsked) {
  const CValue element = NewElement("Hi");
  // Both flags are lowered by hand so that finding them raised after the fetch proves that making
  // a new key raises them.
  Set(element, "__bbox_dirty", false);
  Set(element, "__scale_to_box_dirty", false);
  EXPECT_TRUE(Model(element, false).IsUndefined());
  EXPECT_EQ(Text(Get(element, "__model_cache_name")), std::string("Hi:F") + kDefaultTail);
  EXPECT_FALSE(Get(element, "__model_cache_name_dirty").Bool());
  EXPECT_TRUE(Get(element, "__bbox_dirty").Bool());
  EXPECT_TRUE(Get(element, "__scale_to_box_dirty").Bool());
  EXPECT_EQ(ModelsBuilt(), 0);

  // The name stands while nothing raises the flag: the build uses it as it is.
  Set(element, "__model_cache_name", "kept");
  const CValue model = Model(element);
  ASSERT_FALSE(model.IsUndefined());
  EXPECT_STREQ(Get(model, "__cache_name").Text(), "kept");
  EXPECT_EQ(Get(element, "__model").Obj(), model.Obj());
  // A second fetch must find the cached model, which is why the count below stays at 1.
  EXPECT_EQ(Model(element).Obj(), model.Obj());
  EXPECT_EQ(ModelsBuilt(), 1);
}

TEST_F(ElementModelTest, SettingsThatConvertAlikeShareAModel) {
  // One row sets up two elements with the same text and says whether they must end up with one
  // model. The setters are plain function pointers, so the lambdas can't capture anything.
  struct Case {
    const char* what;
    void (*left)(const CValue&);
    void (*right)(const CValue&);
    bool shared;
  };
  const Case cases[] = {
      {"wrap 200 less paddings 10 and 10 is wrap 180",
       [](const CValue& e) {
         Call(e, "wrap", {CValue(200)});
         Call(e, "padding", {CValue(10), CValue(0), CValue(10), CValue(0)});
       },
       [](const CValue& e) { Call(e, "wrap", {CValue(180)}); }, true},
      {"scales 1.001 and 1.004 both write 1.00", [](const CValue& e) { Set(e, "__pre_scale", 1.001); },
       [](const CValue& e) { Set(e, "__pre_scale", 1.004); }, true},
      {"a draw-time colour is no part of the key", [](const CValue&) {},
       [](const CValue& e) {
         Call(e, "blend", {CValue("c_red"), CValue(0.5)});
       },
       true},
      {"another starting font is another model", [](const CValue&) {},
       [](const CValue& e) { Call(e, "starting_format", {CValue("F-Bold")}); }, false},
      {"a curve is part of the key", [](const CValue&) {},
       [](const CValue& e) {
         Call(e, "bezier", {CValue(0), CValue(0), CValue(1), CValue(1), CValue(2), CValue(2), CValue(3), CValue(3)});
       },
       false},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two unique ids, one text: the id is never part of the key.
    const CValue a = NewElement("ab cd", ++n);
    const CValue b = NewElement("ab cd", ++n);
    c.left(a);
    c.right(b);
    // This builds or finds the model for the left settings first, so the fetch for the right
    // element has something to share. Models from earlier rows may still be cached, but only these
    // two are compared.
    const CValue first = Model(a);
    EXPECT_EQ(Model(b).Obj() == first.Obj(), c.shared) << Key(a) << " / " << Key(b);
  }
  // A draw-time setter leaves the flag down.
  const CValue element = NewElement("xy");
  // The first fetch makes the key and lowers the flag, so a raised flag at the end could only come
  // from the setters below.
  Model(element);
  Call(element, "blend", {CValue("c_red"), CValue(0.5)});
  Call(element, "gradient", {CValue(255), CValue(0.5)});
  Call(element, "z", {CValue(3)});
  EXPECT_FALSE(Get(element, "__model_cache_name_dirty").Bool());
}

TEST_F(ElementModelTest, NoModelForEmptyOrFlushedText) {
  const CValue empty = NewElement("");
  EXPECT_TRUE(Model(empty).IsUndefined());
  EXPECT_TRUE(Get(empty, "__model_cache_name").IsUndefined()) << "no key is made for an empty text";
  const CValue flushed = Keep(NewElement("Hi"));
  Model(flushed);
  Call(flushed, "flush");
  EXPECT_TRUE(Model(flushed).IsUndefined());
  EXPECT_TRUE(Get(flushed, "__model").IsUndefined());
  // The one build is the fetch before the flush; neither the empty text nor the flushed element
  // adds another.
  EXPECT_EQ(ModelsBuilt(), 1);
}

TEST_F(ElementModelTest, ACurveArrayOfWrongShapeRaisesTheEnginesIndexError) {
  const CValue short_ = NewElement("Hi", 1);
  // The key holds six curve values, as the default tail shows. Five entries end at index 4, so
  // reading index 5 fails while the key is being made, even with create off.
  Set(short_, "__bezier_array", CallBuiltin("array_create", {CValue(5), CValue(0)}));
  EXPECT_EQ(CallError(short_, "__get_model", {CValue(false)}), "index out of bounds request 5 maximum size is 5");
  const CValue none = NewElement("Hi", 2);
  Set(none, "__bezier_array", 0);
  EXPECT_EQ(CallError(none, "__get_model", {CValue(false)}), "trying to index variable that is not an array");
}

TEST_F(ElementModelTest, ALongTextIsKeyedWhole) {
  std::string text(100000, 'a');
  // The distinct ending shows up a key cut short anywhere in the 100005 characters, and the tag
  // must appear in the key as written.
  text += "[/c]z";
  const CValue element = NewElement(text.c_str());
  EXPECT_EQ(Key(element), text + ":F" + kDefaultTail);
  // The buffer keeps its size: a short key after it is not padded by the long one.
  const CValue small = NewElement("b");
  EXPECT_EQ(Key(small), std::string("b:F") + kDefaultTail);
}

TEST_F(ElementModelTest, BuildHandsBackTheNullElement) {
  const CValue element = NewElement("Hi");
  const CValue null = Call(element, "build", {CValue(true)});
  EXPECT_STREQ(Text(CallBuiltin("instanceof", {null})).c_str(), "__quill_class_null_element");
  EXPECT_TRUE(Get(element, "__freeze").Bool());
  EXPECT_FALSE(Get(element, "__model").IsUndefined());
  // A chained setter reaches the null element, not the element.
  EXPECT_EQ(CallError(null, "align", {CValue(2), CValue(2)}).rfind("Quill:\nCannot call text element methods", 0), 0u);
  EXPECT_EQ(Get(element, "__starting_halign").Real(), 0);
  // Building without the argument clears the freeze left by the earlier call.
  Call(element, "build");
  EXPECT_TRUE(Get(element, "__freeze").IsUndefined());
}

TEST_F(ElementModelTest, RefreshRebuildsASharedModelForEverySharer) {
  const CValue a = NewElement("ab", 1);
  const CValue b = NewElement("ab", 2);
  const CValue old = Keep(Model(a));
  ASSERT_EQ(Model(b).Obj(), old.Obj());
  EXPECT_EQ(Call(a, "refresh").Obj(), a.Obj());
  EXPECT_TRUE(Get(old, "__flushed").Bool());
  const CValue fresh = Get(a, "__model");
  EXPECT_NE(fresh.Obj(), old.Obj());
  // The other sharer was not refreshed itself; its next fetch finds the replacement under the
  // common key instead of returning the flushed model.
  EXPECT_EQ(Model(b).Obj(), fresh.Obj());
  EXPECT_EQ(ModelsBuilt(), 2);

  // Nothing cached under the element's current key: nothing is built.
  Call(a, "wrap", {CValue(50)});
  Call(a, "refresh");
  EXPECT_EQ(ModelsBuilt(), 2);
  EXPECT_TRUE(Get(a, "__model").IsUndefined());
}

TEST_F(ElementModelTest, FlushTakesEveryOccurrenceOutOnce) {
  const CValue element = Keep(NewElement("Hi"));
  CallBuiltin("array_push", {CacheMember("__ecache_array"), element});
  NewElement("other");
  // The array is now element, element, other, element. The neighbouring pair catches a removal
  // loop that skips an entry after each deletion, and the last one catches a loop that stops
  // early.
  CallBuiltin("array_push", {CacheMember("__ecache_array"), element});
  ASSERT_EQ(Occurrences(CacheMember("__ecache_array"), element), 3);
  const CValue null = Call(element, "flush");
  EXPECT_STREQ(Text(CallBuiltin("instanceof", {null})).c_str(), "__quill_class_null_element");
  EXPECT_EQ(Occurrences(CacheMember("__ecache_array"), element), 0);
  EXPECT_EQ(Length(CacheMember("__ecache_array")), 1);
  EXPECT_EQ(Length(CacheMember("__ecache_name_array")), 2) << "the names stay for the tick";
  EXPECT_FALSE(CallBuiltin("variable_struct_exists", {CacheMember("__ecache_dict"), CValue("Hi:default")}).Bool());
  EXPECT_TRUE(Get(element, "__flushed").Bool());
  // A repeated flush returns undefined, not the null element that the first one gave.
  EXPECT_TRUE(Call(element, "flush").IsUndefined());
}

}  // namespace
}  // namespace element_model_test
