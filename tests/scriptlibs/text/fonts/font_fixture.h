// A small project for the fonts scripts: font assets with their engine
// descriptions, sprites with their frame-0 page rectangles, asset tags, a
// scratch program folder for MSDF descriptions, and a fake Unicode table
// whose bidi map the adders read. The engine's asset, font and sprite
// queries answer from the project; maps, grids, buffers and JSON are the
// engine's own.
// Invariant: every process-wide thing a test changes (built-ins, hooks,
// folders, the font sub-directory) is put back at tear-down.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/platform/Directory.h"
#include "engine/value/CountedArray.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace fonts_fixture {

// Stands in for the engine's asset database: a test fills g_project, and the functions below
// answer font, sprite and tag queries from it in the engine's built-in call form. An asset's index
// is its position in its vector, so adding entries at the front renumbers the rest. FontsTest
// resets the project, installs the hooks, swaps the built-ins in and points the save and program
// folders at a scratch folder before a test, then undoes this afterwards. Its helpers read
// registered fonts through the same maps and grids that the scripts use.
struct FakeGlyph {
  std::string key;  // the member name in `glyphs`
  double ch = 0, x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
  std::vector<double> kerning;  // absent when empty
};
struct FakeFont {
  std::string name;
  std::vector<std::string> tags;
  double size = 12;
  std::vector<FakeGlyph> glyphs;
  // Read by font_exists alone; with false, the name, info and tag queries still answer for the
  // font.
  bool exists = true;
};
struct FakeSprite {
  std::string name;
  std::vector<std::string> tags;
  double width = 64, height = 64;
  // Passed on by sprite_get_uvs as eight reals in this order.
  double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
};
struct FakeProject {
  std::vector<FakeFont> fonts;
  std::vector<FakeSprite> sprites;
  // Indices in call order, repeats included; the entries in sprites stay where they are.
  std::vector<int32_t> deletedSprites;
};
// Inline, so the test files linked into one program share a single project, which is why SetUp and
// TearDown both reset it.
inline FakeProject g_project;

// Every font page is 256 x 128; a font's texture is 1000 + its index, a
// sprite's 2000 + its index.
constexpr double kTexelWidth = 1.0 / 256;
// With this page height, a vertical texture coordinate of 0.25 is 0.25 / (1 / 128) = 32 texels
// down.
constexpr double kTexelHeight = 1.0 / 128;

inline void Put(RValue* result, const CValue& value) { RValue_Assign(result, &value.v); }

// The length is set before the loop because the loop writes straight into the items. An empty list
// gives an array of length 0, not undefined.
inline CValue Texts(const std::vector<std::string>& items) {
  CValue a;
  a.v.arr = Array_Create();
  a.v.kind = VALUE_ARRAY;
  Array_SetLength(a.v.arr, int32_t(items.size()));
  for (size_t i = 0; i < items.size(); ++i) RValue_AssignString(&a.v.arr->items[i], items[i].c_str());
  return a;
}
inline CValue Reals(const std::vector<double>& items) {
  CValue a;
  a.v.arr = Array_Create();
  a.v.kind = VALUE_ARRAY;
  Array_SetLength(a.v.arr, int32_t(items.size()));
  for (size_t i = 0; i < items.size(); ++i) RValue_InitReal(&a.v.arr->items[i], items[i]);
  return a;
}
// The const reference covers the handle and not the object behind it, which is changed. The value
// must hold an object, since Obj() is dereferenced.
inline void SetMember(const CValue& object, const char* name, const CValue& value) {
  object.Obj()->SetNamedValue(name, &value.v, RVALUE_FLAG_ALL_PROPERTIES);
}

// The cast drops the fraction, so 2.9 selects entry 2.
inline int32_t Index(const RValue* args, int32_t i) { return int32_t(RValue_GetReal(&args[i])); }
// The pointer leads into the vector and is good until a test changes the list of fonts. An index
// outside the list gives null, which the callers turn into their own answer for an unknown font.
inline const FakeFont* FontAt(int32_t i) {
  return i >= 0 && size_t(i) < g_project.fonts.size() ? &g_project.fonts[size_t(i)] : nullptr;
}
inline const FakeSprite* SpriteAt(int32_t i) {
  return i >= 0 && size_t(i) < g_project.sprites.size() ? &g_project.sprites[size_t(i)] : nullptr;
}
// The first match wins when two fonts share a name. A null name skips the loop and gives -1, the
// same as an unknown name.
inline int32_t FontNamed(const char* name) {
  for (size_t i = 0; name != nullptr && i < g_project.fonts.size(); ++i)
    if (g_project.fonts[i].name == name) return int32_t(i);
  return -1;
}
inline int32_t SpriteNamed(const char* name) {
  for (size_t i = 0; name != nullptr && i < g_project.sprites.size(); ++i)
    if (g_project.sprites[i].name == name) return int32_t(i);
  return -1;
}

inline void FontExists(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const FakeFont* font = FontAt(Index(a, 0));
  Put(r, font != nullptr && font->exists);
}
inline void FontGetName(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const FakeFont* font = FontAt(Index(a, 0));
  Put(r, font ? font->name.c_str() : "<undefined>");
}
inline void FontGetInfo(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const FakeFont* font = FontAt(Index(a, 0));
  // The result is left as the caller passed it in when the index is unknown.
  if (font == nullptr) return;
  CValue info = CValue::NewStruct();
  SetMember(info, "size", font->size);
  CValue glyphs = CValue::NewStruct();
  for (const FakeGlyph& g : font->glyphs) {
    CValue glyph = CValue::NewStruct();
    // The values are doubles, so the numeric members reach the scripts as reals, the character
    // code included.
    for (const auto& [name, value] : {std::pair<const char*, double>{"char", g.ch},
                                      {"x", g.x},
                                      {"y", g.y},
                                      {"w", g.w},
                                      {"h", g.h},
                                      {"shift", g.shift},
                                      {"offset", g.offset}})
      SetMember(glyph, name, value);
    if (!g.kerning.empty()) SetMember(glyph, "kerning", Reals(g.kerning));
    // The glyph is filed under key while its code travels in the char member, so a test can make
    // the two differ.
    SetMember(glyphs, g.key.c_str(), glyph);
  }
  SetMember(info, "glyphs", glyphs);
  Put(r, info);
}
// No range check here: index 3 gives 1003 whether or not such a font exists. Sprites start at
// 2000, so the two ranges stay apart for fewer than 1000 fonts.
inline void FontGetTexture(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) { Put(r, 1000 + Index(a, 0)); }
inline void SpriteGetTexture(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) { Put(r, 2000 + Index(a, 0)); }
inline void TexelWidth(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { Put(r, kTexelWidth); }
inline void TexelHeight(RValue* r, CInstance*, CInstance*, int32_t, RValue*) { Put(r, kTexelHeight); }
// Type 6 is a font and type 1 a sprite, matching AssetGetType. Other types and unknown indices
// give an empty array, so a caller can loop over the result without a test.
inline void AssetGetTags(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const int32_t index = Index(a, 0);
  const int32_t type = Index(a, 1);
  if (type == 6 && FontAt(index)) return Put(r, Texts(FontAt(index)->tags));
  if (type == 1 && SpriteAt(index)) return Put(r, Texts(SpriteAt(index)->tags));
  Put(r, Texts({}));
}
// Fonts come before sprites, each group in project order. The match is exact and case-sensitive,
// and an asset that carries the same tag twice is listed twice.
inline void TagGetAssets(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const std::string tag = RValue_StringText(&a[0]);
  std::vector<std::string> names;
  for (const FakeFont& font : g_project.fonts)
    for (const std::string& t : font.tags)
      if (t == tag) names.push_back(font.name);
  for (const FakeSprite& sprite : g_project.sprites)
    for (const std::string& t : sprite.tags)
      if (t == tag) names.push_back(sprite.name);
  Put(r, Texts(names));
}
// A font hides a sprite of the same name. Font 0 and sprite 0 both give 0, so a caller needs the
// type as well to tell them apart.
inline void AssetGetIndex(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const char* name = RValue_StringText(&a[0]);
  const int32_t font = FontNamed(name);
  Put(r, font >= 0 ? font : SpriteNamed(name));
}
// Searches fonts first, as AssetGetIndex does; a different order here could pair a font's index
// with the sprite type.
inline void AssetGetType(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const char* name = RValue_StringText(&a[0]);
  Put(r, FontNamed(name) >= 0 ? 6 : SpriteNamed(name) >= 0 ? 1 : -1);
}
inline void SpriteGetName(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const FakeSprite* sprite = SpriteAt(Index(a, 0));
  Put(r, sprite ? sprite->name.c_str() : "<undefined>");
}
// Precondition for the width, height and UV queries: the index belongs to a sprite of the project.
inline void SpriteGetWidth(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  Put(r, SpriteAt(Index(a, 0))->width);
}
inline void SpriteGetHeight(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  Put(r, SpriteAt(Index(a, 0))->height);
}
inline void SpriteGetUvs(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const FakeSprite* sprite = SpriteAt(Index(a, 0));
  Put(r, Reals(std::vector<double>(sprite->uvs, sprite->uvs + 8)));
}
inline void SpriteDelete(RValue*, CInstance*, CInstance*, int32_t, RValue* a) {
  g_project.deletedSprites.push_back(Index(a, 0));
}

// The Unicode tables' stand-in: a struct whose `__bidi_map` is a test map.
inline RValue* FakeGlyphData(CInstance*, CInstance*, RValue* result, int32_t, RValue**) {
  // The hook is a plain function with no access to the fixture object, so SetUp leaves the struct
  // in a global variable for it to find.
  RValue* cell = GlobalStruct->FindNamedVariable("fonts_fixture_glyph_data");
  if (cell != nullptr) RValue_Assign(result, cell);
  return result;
}

}  // namespace fonts_fixture

class FontsTest : public TextLibTest {
 protected:
  void SetUp() override {
    TextLibTest::SetUp();
    fonts_fixture::g_project = {};
    // This comes before the assignments below, which replace the no-op with real scripts where the
    // font code needs them; filled afterwards, the hooks would lose them.
    FillHooks(&NoOpScript);
    TextLibHooks& h = TextLib_Hooks;
    h.fontDirectory = &qxl_Script___quill_get_font_directory;
    h.fontDataMap = &qxl_Script___quill_get_font_data_map;
    h.fontAddAllFromProject = &qxl_Script___quill_font_add_all_from_project;
    h.fontData = &qxl_Script___quill_get_font_data;
    h.assetIsKrutidev = &qxl_Script___quill_asset_is_krutidev;
    h.glyphData = &fonts_fixture::FakeGlyphData;

    // Space and "!" have classes of their own; "a" a class only the parser knows.
    bidiMap_ = CallBuiltin("ds_map_create", {});
    // Gives code 32 class 0, code 33 class 1 and code 97 class 2; other codes have no entry in the
    // map.
    for (const auto& [code, bidi] : {std::pair<int, int>{32, 0}, {33, 1}, {0x61, 2}})
      CallBuiltin("ds_map_set", {bidiMap_, code, bidi});
    CValue glyphData = CValue::NewStruct();
    fonts_fixture::SetMember(glyphData, "__bidi_map", bidiMap_);
    GlobalStruct->SetNamedValue("fonts_fixture_glyph_data", &glyphData.v, RVALUE_FLAG_ALL_PROPERTIES);

    // The game binds the constructor's global name before any font is made.
    Run(qxl_GlobalScript___quill_class_font);

    using namespace fonts_fixture;
    Swap("font_exists", &FontExists);
    Swap("font_get_name", &FontGetName);
    Swap("font_get_info", &FontGetInfo);
    Swap("font_get_texture", &FontGetTexture);
    Swap("texture_get_texel_width", &TexelWidth);
    Swap("texture_get_texel_height", &TexelHeight);
    Swap("asset_get_tags", &AssetGetTags);
    Swap("tag_get_assets", &TagGetAssets);
    Swap("asset_get_index", &AssetGetIndex);
    Swap("asset_get_type", &AssetGetType);
    Swap("sprite_get_name", &SpriteGetName);
    Swap("sprite_get_width", &SpriteGetWidth);
    Swap("sprite_get_height", &SpriteGetHeight);
    Swap("sprite_get_uvs", &SpriteGetUvs);
    Swap("sprite_get_texture", &SpriteGetTexture);
    Swap("sprite_delete", &SpriteDelete);

    // The old settings are saved before the first step that can end SetUp early, so TearDown has
    // real values to restore even then.
    savedSubdirectory_ = TextFonts_FontSubdirectory;
    savedSave_ = LoadSave_SaveDirectory();
    savedProgram_ = LoadSave_ProgramDirectory();
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/quill_fonts_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Set only once the folder exists; an empty scratch_ tells TearDown that there is nothing to
    // remove.
    scratch_ = folder;
    LoadSave_SetSaveDirectory(scratch_.c_str());
    // Both roots are the same folder, so a file from WriteFile is visible whichever root a script
    // reads from.
    LoadSave_SetProgramDirectory(scratch_.c_str());
  }
  void TearDown() override {
    TextFonts_FontSubdirectory = savedSubdirectory_;
    LoadSave_SetSaveDirectory(savedSave_.c_str());
    LoadSave_SetProgramDirectory(savedProgram_.c_str());
    if (!scratch_.empty()) Directory_Destroy(scratch_.c_str());
    // Drops the fonts and sprites of this test, so the next one to use the shared project does not
    // start with them.
    fonts_fixture::g_project = {};
    TextLibTest::TearDown();
  }

  // A file in the program folder.
  void WriteFile(const std::string& name, const std::string& text) const {
    // Binary mode keeps the bytes as given, with no newline translation.
    FILE* file = std::fopen((scratch_ + "/" + name).c_str(), "wb");
    // A failure here ends WriteFile alone; the calling test runs on with the failure recorded.
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

  // Asks the script for the map on each call instead of keeping a handle between tests.
  static CValue FontMap() { return Run(qxl_Script___quill_get_font_data_map); }
  // Gives undefined for an unregistered name, so a test should check the result before reading
  // members from it.
  static CValue Font(const char* name) { return CallBuiltin("ds_map_find_value", {FontMap(), name}); }
  static bool Registered(const char* name) { return CallBuiltin("ds_map_exists", {FontMap(), name}).Bool(); }
  // A cell of a record's glyph data grid.
  static CValue Cell(const CValue& record, int32_t column, QuillGlyphProperty property) {
    // The column is the glyph and the row is the property; __glyphs_map turns a character code
    // into the column.
    return CallBuiltin("ds_grid_get", {Member(record, "__glyph_data_grid"), column, int32_t(property)});
  }
  static int32_t Width(const CValue& record) {
    return CallBuiltin("ds_grid_width", {Member(record, "__glyph_data_grid")}).Int();
  }
  static CValue Glyph(const CValue& record, double code) {
    return CallBuiltin("ds_map_find_value", {Member(record, "__glyphs_map"), code});
  }
  // The key is passed as an Int64, while tests may store it as a plain integer of the same value.
  static CValue Kerning(const CValue& record, int64_t key) {
    return CallBuiltin("ds_map_find_value", {Member(record, "__kerning_map"), CValue::Int64(key)});
  }
  // Calls a method of a record with the record as self.
  static CValue CallMethod(const CValue& record, const char* method, const std::vector<CValue>& args = {}) {
    // Methods live in the constructor's static struct, the record's prototype.
    CValue callee = CallBuiltin("variable_struct_get", {record, method});
    // The pointers lead into args, which therefore has to outlive the call. The record is passed
    // as self and there is no other instance.
    std::vector<RValue*> pointers;
    for (const CValue& a : args) pointers.push_back(const_cast<RValue*>(&a.v));
    CValue result;
    Method_Call(Script_Instance(record.Obj()), nullptr, &result.v, int32_t(pointers.size()), &callee.v,
                pointers.data());
    return result;
  }
  // Runs the script constructor, which also registers the record under its name. The glyph count
  // becomes the width of the data grid, while the cells and the glyph map are left for the test to
  // fill.
  static CValue NewFont(const char* name, int32_t glyphs, bool msdf = false) {
    return CallBuiltin("@@NewQXLObject@@", {CValue(qxl_id___quill_class_font.id), name, glyphs, msdf});
  }

  CValue bidiMap_;
  std::string scratch_;
  // Kept as a pointer because the setting is itself a pointer; the two folders are kept as string
  // copies, which later changes of folder cannot alter.
  const char* savedSubdirectory_ = "";
  std::string savedSave_;
  std::string savedProgram_;
};
