// The builder's refusals: each bad input stops the build with one message
// naming the file, the line and the reason, and nothing is written. A small
// manifest and table on disk are the fixture; each case changes one thing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/object/ObjectType.h"
#include "tools/databuild/DataBuild.h"

namespace databuild_errors_test {

const char kManifest[] = R"(counts = { sprites = 1, objects = 2 }
object = [ { name = "obj_a" }, { name = "obj_b" } ]
sprite = [ { index = 1, name = "spr_caf\u00e9" } ]
[fixed_objects]
obj_a = 0

[[table]]
file = "items.tmr"
id = "dev_name:"
keys = ["dev_name:", "name:", "sprite:"]
assets = ["sprite:"]
entry_lists = ["name:"]

[[room]]
index = 0
name = "rm_only"
instances = [ { object = "obj_b" } ]
)";

const char kTable[] = "\t{\n\tdev_name: apple\n\tname: Apple\n\tsprite: spr_0\n\t}\n";

struct Case {
  const char* what;
  const char* find;  // text replaced in the manifest or table ("" : none)
  const char* replace;
  bool inTable;
  const char* function;  // an extra compiled function name ("" : none)
  const char* message;   // the end of the one error expected
};

const Case kCases[] = {
    {"unknown object in a function name", "", "", false, "qxl_Object_obj_nope_Step_0",
     "registry: qxl_Object_obj_nope_Step_0: unknown object obj_nope"},
    {"unknown event name", "", "", false, "qxl_Object_obj_a_Stepp_0",
     "registry: qxl_Object_obj_a_Stepp_0: unknown event Stepp"},
    {"duplicate index", "obj_a = 0", "obj_a = 0\nobj_b = 0", false, "",
     "manifest.toml:6: two objects on index 0: obj_a and obj_b"},
    {"missing fixed index", "obj_a = 0", "obj_a = 0\nobj_c = 1", false, "",
     "manifest.toml:6: fixed index 1 is missing: no object obj_c is listed"},
    {"double quote in a table", "name: Apple", "name: \"Apple\"", true, "", "items.tmr:3: a double quote"},
    {"// in a table", "name: Apple", "name: Apple // red", true, "", "items.tmr:3: \"//\" in a line"},
    {"a decimal point in an entry list", "name: Apple", "name: apple:1.5", true, "",
     "items.tmr:3: a \".\" in an entry list (amounts are whole numbers)"},
    {"unknown asset name", "sprite: spr_0", "sprite: spr_nothing", true, "", "items.tmr:4: unknown asset spr_nothing"},
    {"unknown record of another table", "assets = [\"sprite:\"]",
     "assets = [\"sprite:\"]\nrefs = { \"name:\" = \"items.tmr\" }", false, "",
     "items.tmr:3: Apple is no record of items.tmr"},
    {"bad TOML line", "objects = 2 }", "objects = 2,, }", false, "", "manifest.toml:1: "},
    {"non-ASCII character", "objects = 2 }", "objects = 2 } # caf\u00e9", false, "",
     "manifest.toml:1: a non-ASCII character (the manifest is ASCII; write it as \\uXXXX in a text)"},
    {"a name used by two kinds", "name = \"spr_caf\\u00e9\"", "name = \"obj_b\"", false, "",
     "manifest.toml:3: the name obj_b is used twice (also line 2)"},
    {"an asset index given twice", "sprite = [ {", "sprite = [ { index = 1, name = \"spr_x\" }, {", false, "",
     "manifest.toml:3: sprite index 1 is given twice (also line 3)"},
    {"unknown manifest key", "instances =", "instancez = 1\ninstances =", false, "",
     "manifest.toml:17: unknown key \"instancez\" in a room"},
    {"empty random tag", "object = [", "tag = [ { name = \"t\", random = true } ]\nobject = [", false, "",
     "manifest.toml:2: the tag t is drawn at random but has no asset"},
    {"unknown object in a room", "{ object = \"obj_b\" }", "{ object = \"obj_z\" }", false, "",
     "manifest.toml:17: room rm_only places the unknown object obj_z"},
    {"a uniform outside the shader's block", "counts = { sprites = 1, objects = 2 }",
     "counts = { sprites = 1, objects = 2, shaders = 1 }\n"
     "shader = [ { index = 0, name = \"shd_loose\", file = \"loose.glsl\", uniforms = [\"tint\"] } ]",
     false, "", "shaders/loose.glsl): uniform tint is outside its first uniform block"},
    {"an instance id past the placed range", "{ object = \"obj_b\" }", "{ object = \"obj_b\", id = 2147483647 }", false,
     "", "manifest.toml:17: instance id 2147483647 is outside 100001..999999999"},
};

class BuilderErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/databuildXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    std::filesystem::create_directories(dir_ + "/tables");
    std::filesystem::create_directories(dir_ + "/shaders");
    // A uniform beside, not inside, a block: no device could set it.
    Write("shaders/loose.glsl",
          "#version 330\nuniform vec4 tint;\nin vec4 v_colour;\nout vec4 o_colour;\n"
          "void main() { o_colour = v_colour * tint; }\n");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string Replaced(std::string text, const char* find, const char* replace) {
    if (*find != '\0') {
      const size_t at = text.find(find);
      EXPECT_NE(at, std::string::npos) << find;
      if (at != std::string::npos) text.replace(at, std::strlen(find), replace);
    }
    return text;
  }
  bool Build(const std::vector<std::string>& functions, DataBuildOutput* out) {
    DataBuildInput in;
    in.manifestPath = dir_ + "/manifest.toml";
    in.functions = functions;
    return DataBuild_Run(in, out);
  }
  std::string dir_;
};

TEST_F(BuilderErrors, TheFixtureBuilds) {
  Write("manifest.toml", kManifest);
  Write("tables/items.tmr", kTable);
  DataBuildOutput out;
  ASSERT_TRUE(Build({"qxl_Object_obj_a_Step_0"}, &out)) << (out.errors.empty() ? "" : out.errors[0]);
  ASSERT_EQ(out.files.size(), 2u);
  EXPECT_EQ(out.files[0].name, "data.win");
  EXPECT_EQ(out.files[1].name, "items.tmr");
  EXPECT_EQ(out.objects, 2);
}

TEST_F(BuilderErrors, EachBadInputStopsTheBuildWithItsMessage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Write("manifest.toml", c.inTable ? std::string(kManifest) : Replaced(kManifest, c.find, c.replace));
    Write("tables/items.tmr", c.inTable ? Replaced(kTable, c.find, c.replace) : std::string(kTable));
    std::vector<std::string> functions;
    if (*c.function != '\0') functions.push_back(c.function);
    DataBuildOutput out;
    EXPECT_FALSE(Build(functions, &out));
    EXPECT_TRUE(out.files.empty());
    ASSERT_EQ(out.errors.size(), 1u) << out.errors[0] << (out.errors.size() > 1 ? "\n" + out.errors[1] : "");
    const std::string& e = out.errors[0];
    const std::string want = c.message;
    EXPECT_NE(e.find(want), std::string::npos) << e;
    // The message names its file (a path ending in the name) before the line.
    if (want.find(".toml:") != std::string::npos || want.find(".tmr:") != std::string::npos) {
      EXPECT_EQ(e.rfind(dir_, 0), 0u) << e;
    }
  }
}

// Fixed objects take their index, the rest fill the free slots in name
// order; assets without an index take the lowest free slot in name order,
// past the count when none is free, and unnamed slots get <kind>_<index>.
TEST_F(BuilderErrors, IndicesByNameAndByRole) {
  Write("manifest.toml", R"(counts = { sprites = 3, fonts = 2, objects = 4 }
object = [ { name = "obj_d" }, { name = "obj_c" }, { name = "obj_b" }, { name = "obj_a" } ]
sprite = [ { name = "spr_role_b" }, { index = 0, name = "spr_first" }, { name = "spr_role_a" } ]
font = [ { name = "fnt_z" }, { name = "fnt_y" }, { index = 0, name = "fnt_fixed" } ]
[fixed_objects]
obj_d = 0
obj_a = 2
[[room]]
index = 0
name = "rm_only"
instances = []
)");
  DataBuildOutput out;
  ASSERT_TRUE(Build({}, &out)) << out.errors[0];
  EXPECT_EQ(out.objectNames, (std::vector<std::string>{"obj_d", "obj_b", "obj_a", "obj_c"}));
  EXPECT_EQ(out.spriteNames, (std::vector<std::string>{"spr_first", "spr_role_a", "spr_role_b"}));
  EXPECT_EQ(out.fontNames, (std::vector<std::string>{"fnt_fixed", "fnt_y", "fnt_z"}));
  EXPECT_EQ(out.soundNames, (std::vector<std::string>{}));
}

// The text library's fixed shader slots (four bake shaders, then the MSDF
// and the standard text shader) hold its programs when no entry names them;
// an entry that takes one of them keeps it, and other free slots stay
// shd_<index>.
TEST_F(BuilderErrors, TextLibraryShaderSlotsHoldItsPrograms) {
  const std::vector<std::string> library = {"__quill_bake_outline_4dir_shader",
                                            "__quill_bake_outline_8dir_2px_shader",
                                            "__quill_bake_outline_8dir_shader",
                                            "__quill_bake_shadow_shader",
                                            "__quill_shd_msdf",
                                            "__quill_shd_standard"};
  const struct {
    const char* what;
    const char* entries;
    std::vector<std::string> names;
  } cases[] = {
      {"no entry", "", {library[0], library[1], library[2], library[3], library[4], library[5], "shd_6"}},
      {"the game's own entries",
       "{ index = 4, name = \"__quill_shd_msdf\" }",
       {library[0], library[1], library[2], library[3], library[4], library[5], "shd_6"}},
      {"a world's shader in a library slot",
       "{ index = 5, name = \"shd_mine\", file = \"plain.glsl\" }",
       {library[0], library[1], library[2], library[3], library[4], "shd_mine", "shd_6"}},
  };
  Write("shaders/plain.glsl",
        "#version 330\nin vec4 v_colour;\nout vec4 o_colour;\nvoid main() { o_colour = v_colour; }\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("manifest.toml", std::string("counts = { shaders = 7, objects = 1 }\nobject = [ { name = \"obj_a\" } ]\n") +
                               "shader = [ " + c.entries +
                               " ]\n[[room]]\nindex = 0\nname = \"rm_only\"\ninstances = []\n");
    DataBuildOutput out;
    ASSERT_TRUE(Build({}, &out)) << out.errors[0];
    EXPECT_EQ(out.shaderNames, c.names);
  }
}

// Sprite options reach the sprite records: glyph frames (one per code
// point), sizes, origins, and masks only for precise sprites, which follow
// the frame's cover (a whole rectangle for placeholder frames, the ink of a
// glyph).
TEST_F(BuilderErrors, SpriteOptionsReachTheRecords) {
  Write("manifest.toml", R"(counts = { sprites = 5, objects = 1 }
object = [ { name = "obj_a" } ]
sprite = [
  { index = 0, name = "spr_font", size = [7, 9], glyphs = "A\u00a7B" },
  { index = 1, name = "spr_lut", size = [64, 8], lut = "#ff8000", frames = 2 },
  { index = 2, name = "spr_noise", size = [16, 16], noise_seed = 4, frames = 5 },
  { index = 3, name = "spr_probe", size = [10, 6], frames = 3, precise = true, origin = [5, 3] },
  { index = 4, name = "spr_dot", size = [12, 12], glyphs = ".", precise = true },
]
[[room]]
index = 0
name = "rm_only"
instances = []
)");
  DataBuildOutput out;
  ASSERT_TRUE(Build({}, &out)) << out.errors[0];
  const std::vector<uint8_t>& file = out.files[0].bytes;
  auto u32 = [&](size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
  };
  // Find SPRT among the chunks after the FORM header.
  size_t chunk = 8;
  while (chunk + 8 <= file.size() &&
         std::string(file.begin() + long(chunk), file.begin() + long(chunk) + 4) != "SPRT") {
    chunk += 8 + u32(chunk + 4);
  }
  ASSERT_LT(chunk + 8, file.size());
  const size_t data = chunk + 8;
  ASSERT_EQ(u32(data), 5u);
  const struct {
    uint32_t width, height, frames, xorigin, yorigin, collisionKind, masks;
  } kWant[] = {{7, 9, 3, 0, 0, 1, 0},
               {64, 8, 2, 0, 0, 1, 0},
               {16, 16, 5, 0, 0, 1, 0},
               {10, 6, 3, 5, 3, 0, 3},
               {12, 12, 1, 0, 0, 0, 1}};
  std::vector<std::vector<uint8_t>> firstMask(5);
  for (uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const size_t record = u32(data + 4 + 4 * i);
    // name, width, height, bbox (4), transparent, smooth, preload, bbox mode, collision kind, origin (2)
    EXPECT_EQ(u32(record + 4), kWant[i].width);
    EXPECT_EQ(u32(record + 8), kWant[i].height);
    EXPECT_EQ(u32(record + 44), kWant[i].collisionKind);
    EXPECT_EQ(u32(record + 48), kWant[i].xorigin);
    EXPECT_EQ(u32(record + 52), kWant[i].yorigin);
    const uint32_t frames = u32(record + 56);
    EXPECT_EQ(frames, kWant[i].frames);
    EXPECT_EQ(u32(record + 60 + 4 * frames), kWant[i].masks);
    const size_t mask = record + 64 + 4 * frames;
    if (kWant[i].masks > 0) firstMask[i].assign(file.begin() + long(mask), file.begin() + long(mask) + 24);
  }
  // 10 px a row: a full first byte and two bits of the second, rows of 2 bytes.
  for (size_t b = 0; b < 12; b += 2) {
    EXPECT_EQ(firstMask[3][b], 0xFF) << b;
    EXPECT_EQ(firstMask[3][b + 1], 0xC0) << b;
  }
  int32_t dotBits = 0;
  for (size_t b = 0; b < 24; ++b) dotBits += __builtin_popcount(firstMask[4][b]);
  EXPECT_GT(dotBits, 0);
  EXPECT_LT(dotBits, 20) << "a full stop covers a few pixels of 12 x 12";
}

// Literal names the game's sources pass to asset_get_index and the tag
// functions must exist; other calls and longer names are not read.
TEST_F(BuilderErrors, LiteralAssetAndTagNamesMustExist) {
  Write("manifest.toml", std::string("tag = [ { name = \"fruit\", assets = [\"spr_0\"] } ]\n") + kManifest);
  Write("tables/items.tmr", kTable);
  DataBuildInput in;
  in.manifestPath = dir_ + "/manifest.toml";
  in.sources = {{"game/a.cpp",
                 "QXL_SCRIPT(scr_a) {\n"
                 "  f.Call(fn_asset_get_index, {CValue(\"spr_0\")});\n"
                 "  f.Call(fn_asset_get_index, {CValue(\"spr_gone\")});\n"
                 "  f.Call(fn_tag_get_asset_ids, {CValue(\"fruit\"), CValue(1)});\n"
                 "  f.Call(fn_tag_get_asset_ids, {CValue(\"veg\"), CValue(1)});\n"
                 "  f.Call(fn_asset_get_index_x, {CValue(\"not_read\")});\n"
                 "}\n"}};
  DataBuildOutput out;
  EXPECT_FALSE(DataBuild_Run(in, &out));
  const std::vector<std::string> want = {"game/a.cpp:3: asset_get_index(\"spr_gone\") names no asset of the manifest",
                                         "game/a.cpp:5: tag_get_asset_ids(\"veg\") names no tag of the manifest"};
  EXPECT_EQ(out.errors, want);
}

// The table layout rules, each on the line that breaks it.
TEST(TableLint, LayoutRules) {
  const std::vector<std::string> keys = {"dev_name:", "name:"};
  const struct {
    const char* text;
    const char* error;  // "" : clean
  } kTables[] = {
      {"\t{\n\tdev_name: a\n\tname: A\n\t}\n", ""},
      {"{\n\tdev_name: a\n\t}\n", "t.tmr:1: a line must start with exactly one tab"},
      {"\t{\n\t\tdev_name: a\n\t}\n", "t.tmr:2: a line must start with exactly one tab"},
      {"\t{\n\tdev_name:a\n\t}\n", "t.tmr:2: \"dev_name:\" must be followed by exactly one space and a value"},
      {"\t{\n\tdev_name:  a\n\t}\n", "t.tmr:2: \"dev_name:\" must be followed by exactly one space and a value"},
      {"\t{\n\tdev_name: a\n\tname: the name: A\n\t}\n", "t.tmr:3: the value contains the key \"name:\""},
      {"\t{\n\tdev_name: a\r\n\t}\n", "t.tmr:2: CR LF line end (LF only)"},
      {"\t{\n\tdev_name: a\n\t}", "t.tmr:3: the file does not end with a line break"},
      {"\t{\n\tdev_name: a\n\t}\n\t{\n\tdev_name: a\n\t}\n",
       "t.tmr:5: the id \"a\" is also the id of the record at line 2"},
      {"\tdev_name: a\n", "t.tmr:1: \"dev_name:\" outside a record"},
      {"\t{\n\tdev_name: a\n", "t.tmr:2: the last record has no \"}\""},
      {"\t{\n\tcolour: red\n\t}\n", "t.tmr:2: no known key at the start of the line"},
  };
  for (const auto& t : kTables) {
    std::vector<std::string> errors;
    DataBuild_LintTableText("t.tmr", t.text, keys, "dev_name:", &errors);
    if (*t.error == '\0') {
      EXPECT_TRUE(errors.empty()) << t.text << errors[0];
    } else {
      ASSERT_FALSE(errors.empty()) << t.text;
      EXPECT_EQ(errors[0], t.error) << t.text;
    }
  }
}

// Event names split from the right; a collision names the other object.
TEST(EventNames, SplitFromTheRight) {
  const struct {
    const char* name;
    bool ok;
    const char *object, *event, *tail;
  } kNames[] = {
      {"qxl_Object_obj_road_controller_Step_2", true, "obj_road_controller", "Step", "2"},
      {"qxl_Object_obj_a_Collision_obj_map_blocker", true, "obj_a", "Collision", "obj_map_blocker"},
      {"qxl_Object_obj_world_drawer_Draw_64", true, "obj_world_drawer", "Draw", "64"},
      {"qxl_Object_Step_0", false, "", "", ""},
      {"qxl_Script_scr_a", false, "", "", ""},
      {"qxl_Object_obj_a_Step_", false, "", "", ""},
  };
  for (const auto& n : kNames) {
    DataBuildEventName e;
    EXPECT_EQ(DataBuild_SplitEventName(n.name, &e), n.ok) << n.name;
    if (!n.ok) continue;
    EXPECT_EQ(e.object, n.object);
    EXPECT_EQ(e.event, n.event);
    EXPECT_EQ(e.tail, n.tail);
  }
}

// The builder knows the event names by the engine's own numbers (it links no
// engine, so it keeps its own list): every event type the engine runs has
// its name, and a misspelt one has none.
TEST(EventNames, TypesAreTheEnginesOwn) {
  const struct {
    const char* name;
    int32_t type;
  } kTypes[] = {
      {"Create", EVENT_CREATE},
      {"Destroy", EVENT_DESTROY},
      {"Alarm", EVENT_ALARM},
      {"Step", EVENT_STEP},
      {"Collision", EVENT_COLLISION},
      {"Keyboard", EVENT_KEYBOARD},
      {"Mouse", EVENT_MOUSE},
      {"Other", EVENT_OTHER},
      {"Draw", EVENT_DRAW},
      {"KeyPress", EVENT_KEYPRESS},
      {"KeyRelease", EVENT_KEYRELEASE},
      {"CleanUp", EVENT_CLEANUP},
      {"Gesture", EVENT_GESTURE},
      {"PreCreate", EVENT_PRECREATE},
      {"Stepp", -1},
      {"step", -1},
      {"", -1},
  };
  for (const auto& t : kTypes) EXPECT_EQ(DataBuild_EventType(t.name), t.type) << t.name;
}

}  // namespace databuild_errors_test
