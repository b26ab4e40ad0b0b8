// Asset tags: the tag operations through the built-ins, the asset and
// tag-list argument readers, the queries over all assets and the TAGS loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/run/TagManager.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"
#include "tools/datafile/DataFileWriter.h"

namespace tags_test {

// Sprites 0..2 and sounds 0..1 by name.
const char* const kSprites[] = {"spr_a", "spr_b", "spr_c"};
const char* const kSounds[] = {"snd_a", "snd_b"};

// Builds a script array of strings. The array is created and sized before the strings are assigned
// into its slots. An empty list gives an array of length 0, which the tests use as an empty tag
// list, distinct from a missing argument.
CValue Texts(std::initializer_list<const char*> items) {
  CValue a;
  a.v.arr = Array_Create();
  a.v.kind = VALUE_ARRAY;
  Array_SetLength(a.v.arr, int32_t(items.size()));
  int32_t i = 0;
  for (const char* t : items) RValue_AssignString(&a.v.arr->items[i++], t);
  return a;
}

// Copies a script array into strings for comparison. A value with a null array pointer gives an
// empty vector, so the loop condition must test the pointer before it reads the length.
std::vector<std::string> Strings(const CValue& v) {
  std::vector<std::string> out;
  for (int32_t i = 0; v.v.arr && i < v.v.arr->length; ++i) out.push_back(RValue_StringText(&v.v.arr->items[i]));
  return out;
}

double Real(const CValue& v) { return RValue_GetReal(&v.v); }

// Puts a small fixed world of named sprites and sounds behind the asset hooks, so tag calls can
// resolve names without a loaded game. The hooks are global, so the whole set is saved before the
// change and put back afterwards.
class TagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Asset_Hooks;
    registeredNames_ = BuiltinFunction_Count() == 0;  // an empty table is emptied again afterwards
    for (const char* name : {"tag_get_asset_ids", "tag_get_assets", "asset_get_tags", "asset_add_tags",
                             "asset_remove_tags", "asset_has_tags", "asset_has_any_tag", "asset_clear_tags"}) {
      // Names already in the table keep their entry. Absent ones get a placeholder first, because
      // Tags_BindBuiltins runs after this loop and works on names that are already registered.
      if (BuiltinFunction_IndexOf(name) < 0) BuiltinFunction_Register(name, &Builtin_Placeholder, -1);
    }
    Tags_BindBuiltins();
    AssetKindHooks& sprites = Asset_Hooks.kinds[ASSET_SPRITE];
    sprites.find = [](const char* name) -> int32_t {
      for (int32_t i = 0; i < 3; ++i) {
        if (std::string(name) == kSprites[i]) return i;
      }
      return -1;
    };
    // An index outside the table gives null instead of a name, matching find, which gives -1 for
    // an unknown name.
    sprites.name = [](int32_t i) -> const char* { return i >= 0 && i < 3 ? kSprites[i] : nullptr; };
    sprites.exists = [](int32_t i) { return i >= 0 && i < 3; };
    AssetKindHooks& sounds = Asset_Hooks.kinds[ASSET_SOUND];
    sounds.find = [](const char* name) -> int32_t {
      for (int32_t i = 0; i < 2; ++i) {
        if (std::string(name) == kSounds[i]) return i;
      }
      return -1;
    };
    sounds.name = [](int32_t i) -> const char* { return i >= 0 && i < 2 ? kSounds[i] : nullptr; };
    sounds.exists = [](int32_t i) { return i >= 0 && i < 2; };
    // The manager is shared by the whole program, so tags left by an earlier test would change the
    // results here.
    TagManager_Get().Reset();
  }
  void TearDown() override {
    TagManager_Get().Reset();
    Asset_Hooks = saved_;
    // The load tests point the walk image at a local DataFileImage that is gone by the time this
    // runs, so the pointer must not outlive the test.
    GameData_SetWalkImage(nullptr, 0);
    if (registeredNames_) BuiltinFunction_Free();
  }
  bool registeredNames_ = false;
  AssetHooks saved_{};
  CConsoleCapture capture_;
};

TEST_F(TagsTest, AddRemoveHasAndClear) {
  // The answer tells whether anything was added, not how many: x, x, y stores x and y and gives 1.
  // The same call again finds both present and gives 0.
  EXPECT_EQ(Real(CallBuiltin("asset_add_tags", {"spr_a", Texts({"x", "x", "y"})})), 1);
  EXPECT_EQ(Strings(CallBuiltin("asset_get_tags", {"spr_a"})), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(Real(CallBuiltin("asset_add_tags", {"spr_a", Texts({"x", "x", "y"})})), 0);
  // A plain string is accepted in place of an array, here and in the removals below.
  EXPECT_EQ(Real(CallBuiltin("asset_add_tags", {"spr_a", "z"})), 1);

  const struct {
    const char* name;
    CValue tags;
    double expected;
  } has[] = {
      {"asset_has_tags", Texts({"x", "z"}), 1},
      {"asset_has_tags", Texts({"x", "never"}), 0},
      {"asset_has_any_tag", Texts({"never", "y"}), 1},
      {"asset_has_any_tag", Texts({"never"}), 0},
      {"asset_has_tags", Texts({}), 0},
      {"asset_has_tags", Texts({"X"}), 0},  // tags are case-sensitive
  };
  // asset_has_tags needs every listed tag and asset_has_any_tag needs one. At this point spr_a
  // carries x, y and z. An empty list answers 0, not the 1 that "all of nothing" would suggest.
  for (const auto& h : has) EXPECT_EQ(Real(CallBuiltin(h.name, {"spr_a", h.tags})), h.expected) << h.name;

  // The list is x, y, z. Taking out x puts z into slot 0 and leaves z, y, so callers cannot rely
  // on the order in which tags were added.
  EXPECT_EQ(Real(CallBuiltin("asset_remove_tags", {"spr_a", "x"})), 1);
  EXPECT_EQ(Strings(CallBuiltin("asset_get_tags", {"spr_a"})), (std::vector<std::string>{"z", "y"}))
      << "the last tag moves into the removed one's place";
  EXPECT_EQ(Real(CallBuiltin("asset_remove_tags", {"spr_a", "never"})), 0);
  EXPECT_EQ(Real(CallBuiltin("asset_clear_tags", {"spr_a"})), 1);
  EXPECT_TRUE(Strings(CallBuiltin("asset_get_tags", {"spr_a"})).empty());
  EXPECT_EQ(Real(CallBuiltin("asset_clear_tags", {"spr_a"})), 1) << "the emptied list still exists";
  // No tag was ever added to spr_b, so there is no list to clear and the answer is 0, unlike
  // spr_a, whose emptied list still counts.
  EXPECT_EQ(Real(CallBuiltin("asset_clear_tags", {"spr_b"})), 0);
  EXPECT_EQ(Real(CallBuiltin("asset_add_tags", {"spr_b", Texts({})})), 0) << "an empty tag array";
}

TEST_F(TagsTest, QueriesOverAllAssetsAndKinds) {
  CallBuiltin("asset_add_tags", {"spr_a", "enemy"});
  CallBuiltin("asset_add_tags", {"spr_c", Texts({"enemy", "boss"})});
  CallBuiltin("asset_add_tags", {"snd_b", "enemy"});
  // The reference says sprite 1, but with no separate kind argument it is filed under
  // TAG_KIND_NONE. It therefore stays out of the sprite query below and turns up only when all
  // kinds are asked for.
  CallBuiltin("asset_add_tags", {CValue::Ref(ASSET_REF_BASE | ASSET_SPRITE, 1), "enemy"});  // no kind: 255
  // A bare index needs the third argument to say its kind. Here it is sprite 1, spr_b.
  CallBuiltin("asset_add_tags", {1, "boss", 1});

  // The kind argument 1 limits the search to sprites. spr_a and spr_c match, giving 0 and 2, while
  // spr_b has only "boss" under the sprite kind.
  const CValue sprites = CallBuiltin("tag_get_asset_ids", {"enemy", 1});
  std::vector<int32_t> indices;
  for (int32_t i = 0; i < sprites.v.arr->length; ++i) {
    EXPECT_EQ(RValue_RefType(&sprites.v.arr->items[i]), ASSET_REF_BASE | ASSET_SPRITE);
    indices.push_back(RValue_RefIndex(&sprites.v.arr->items[i]));
  }
  // Results are sorted before each comparison, so the test does not depend on the order in which
  // the manager walks its table.
  std::sort(indices.begin(), indices.end());
  EXPECT_EQ(indices, (std::vector<int32_t>{0, 2}));

  const CValue every = CallBuiltin("tag_get_asset_ids", {"enemy", -1});
  std::vector<uint32_t> kinds;
  // The mask drops ASSET_REF_BASE and leaves the kind. With -1 the matches are spr_a, spr_c, snd_b
  // and the entry without a kind.
  for (int32_t i = 0; i < every.v.arr->length; ++i) kinds.push_back(RValue_RefType(&every.v.arr->items[i]) & 0xFF);
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<uint32_t>{ASSET_SPRITE, ASSET_SPRITE, ASSET_SOUND, TAG_KIND_NONE}));

  // An asset matches if it carries either tag, and is listed once even when it carries both, as
  // spr_c does.
  std::vector<std::string> names = Strings(CallBuiltin("tag_get_assets", {Texts({"enemy", "boss"})}));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"snd_b", "spr_a", "spr_b", "spr_c"})) << "kind 255 has no name";
  EXPECT_TRUE(Strings(CallBuiltin("tag_get_assets", {"unknown"})).empty());
}

TEST_F(TagsTest, ArgumentErrors) {
  const struct {
    const char* name;
    std::vector<CValue> args;
    const char* message;
  } cases[] = {
      {"asset_add_tags", {CValue(1)}, "asset_add_tags() - wrong number of arguments"},
      {"asset_add_tags", {CValue(1), CValue("x")}, "asset_add_tags() - asset type argument is required"},
      {"asset_remove_tags", {CValue(1), CValue("x")}, "asset_remove_tags() - asset type argument is required"},
      {"asset_has_tags", {CValue(1)}, "asset_has_tag() - wrong number of arguments"},
      {"asset_has_tags", {CValue(1), CValue("x")}, "asset_has_tag() - asset type argument is required"},
      {"asset_has_any_tag", {CValue(1), CValue("x")}, "asset_has_any_tag() - asset type argument is required"},
      {"asset_clear_tags", {CValue(1)}, "asset_clear_tags() - asset type argument is required"},
      {"asset_clear_tags", {}, "asset_clear_tags() - wrong number of arguments"},
      {"asset_get_tags", {CValue(1)}, "asset_get_tags() - asset type argument is required"},
      {"tag_get_asset_ids", {CValue("x")}, "tag_get_asset_ids() - wrong number of arguments"},
      {"tag_get_assets", {}, "tag_get_assets() - wrong number of arguments"},
  };
  // These errors are raised, not just printed. A bare 1 could mean spr_b or snd_b, so the calls
  // refuse it without a kind.
  for (const auto& c : cases) {
    EXPECT_EQ(CallBuiltinError(c.name, c.args), c.message);
  }
  capture_.Clear();
  // A tag argument of the wrong type is milder than a missing one: the call prints a line and
  // answers 0 without raising an error.
  EXPECT_EQ(Real(CallBuiltin("asset_has_tags", {"spr_a", 5})), 0);
  EXPECT_EQ(capture_.Text(), "asset_has_tag: parameter 2 should be string or array of strings\n");
}

class TagsLoadTest : public TagsTest {
 protected:
  // Loads the TAGS chunk of an image held in memory. The word just before the chunk's data is
  // passed as its size, and the image start is passed too because offsets in the chunk count from
  // there. Earlier output is cleared so that only this load's messages remain.
  bool LoadTags(DataFileImage* image) {
    GameData_SetWalkImage(image->Data(), image->Size());
    const uint32_t at = image->ChunkData("TAGS");
    capture_.Clear();
    return TagManager_Get().LoadChunk(image->Data() + at, image->GetU32(at - 4), image->Data());
  }
  // The version is a parameter so a test can build a chunk the loader refuses. The numbers in each
  // record index the tag list: sprite 0 gets 0 and 2, which are enemy and flying.
  static DataFileImage Build(uint32_t version) {
    CDataFileWriter w;
    DataFileWrite_TAGS(
        w, version, {"enemy", "boss", "flying"},
        {{TagKey(0, ASSET_SPRITE), {0, 2}}, {TagKey(1, ASSET_SOUND), {1}}, {TagKey(2, ASSET_SPRITE), {0}}});
    return w.Finish();
  }
};

TEST_F(TagsLoadTest, LoadsTagsAndAssets) {
  DataFileImage image = Build(1);
  ASSERT_TRUE(LoadTags(&image));
  EXPECT_EQ(Strings(CallBuiltin("asset_get_tags", {"spr_a"})), (std::vector<std::string>{"enemy", "flying"}));
  EXPECT_EQ(Real(CallBuiltin("asset_has_tags", {"snd_b", "boss"})), 1);
  EXPECT_EQ(Real(CallBuiltin("asset_add_tags", {"snd_b", "enemy"})), 1) << "run-time tags meet file tags by pointer";
  // The file gave enemy to sprites 0 and 2, and the line above added it to snd_b, so three assets
  // match.
  EXPECT_EQ(CallBuiltin("tag_get_asset_ids", {"enemy", -1}).v.arr->length, 3);

  DataFileImage old = Build(2);
  // A refused version still empties the tables, so nothing from the earlier successful load
  // survives.
  EXPECT_FALSE(LoadTags(&old));
  EXPECT_EQ(capture_.Text(), "unknown TAGS_VERSION:2 expected:1\n");
  EXPECT_TRUE(Strings(CallBuiltin("asset_get_tags", {"spr_a"})).empty()) << "both tables empty";
}

TEST_F(TagsLoadTest, BadRecordsAreRefusedAlone) {
  DataFileImage image = Build(1);
  const uint32_t chunk = image.ChunkData("TAGS");
  // Finds the record for sound 1. Past the first two words come three 4-byte tag slots (12), one
  // more word (4) and the slot of record 0 (4). The slot holds an offset from the image start.
  const uint32_t record1 = image.GetU32(chunk + 8 + 12 + 4 + 4);
  image.PutU32(record1 + 4, 0x40000000u);
  // The load reports failure, yet the other records are kept: spr_a has both its tags and only
  // snd_b is left with none.
  EXPECT_FALSE(LoadTags(&image));
  const std::string text = GameData_LastError() + capture_.Text();
  EXPECT_NE(text.find("TAGS, record 1"), std::string::npos) << text;
  EXPECT_EQ(Strings(CallBuiltin("asset_get_tags", {"spr_a"})).size(), 2u);
  EXPECT_TRUE(Strings(CallBuiltin("asset_get_tags", {"snd_b"})).empty());

  // A record naming a text the tag table lacks: that text is interned.
  DataFileImage other = Build(1);
  const uint32_t at = other.ChunkData("TAGS");
  other.PutU32(at + 8 + 4, 0);  // the table's "boss" slot points nowhere
  EXPECT_FALSE(LoadTags(&other));
  EXPECT_EQ(Real(CallBuiltin("asset_has_tags", {"snd_b", "boss"})), 1);
  // At 4 bytes a slot this count needs 0x100000000 bytes, which wraps to 0 in 32 bits, so a size
  // check has to avoid that product.
  other.PutU32(at + 4, 0x40000000u);
  EXPECT_FALSE(LoadTags(&other)) << "a tag count past the chunk";
}

}  // namespace tags_test
