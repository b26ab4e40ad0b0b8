// The text library's runtime for the markdown scripts: start-up's creators
// stubbed out except the shared buffers and the font data map, and a small
// project of two sprites whose queries answer from the fixture.
// Invariant: every built-in a test swaps is put back at tear-down; the
// stored styles start as the state's own empty struct in each test.
#pragma once

#include <string>

#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/parser/ParserScripts.h"
#include "scriptlibs/text/typist/TypistScripts.h"
#include "tests/scriptlibs/text/text_fixture.h"

namespace markdown_fixture {

// Sprite 3 is "spr_dot", sprite 4 "spr_star"; "fnt_plain" is a font asset.
inline const char* SpriteName(int32_t index) { return index == 3 ? "spr_dot" : index == 4 ? "spr_star" : nullptr; }
inline void SpriteExists(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  RValue_InitBool(r, SpriteName(RValue_GetInt32(&a[0])) != nullptr ? 1 : 0);
}
inline void SpriteGetName(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const char* name = SpriteName(RValue_GetInt32(&a[0]));
  RValue_AssignString(r, name != nullptr ? name : "<undefined>");
}
inline void AssetGetType(RValue* r, CInstance*, CInstance*, int32_t, RValue* a) {
  const char* text = RValue_StringText(&a[0]);
  const std::string name = text != nullptr ? text : "";
  RValue_InitReal(r, name == "spr_dot" || name == "spr_star" ? 1 : name == "fnt_plain" ? 6 : -1);
}

}  // namespace markdown_fixture

class MarkdownTest : public TextLibTest {
 protected:
  void SetUp() override {
    TextLibTest::SetUp();
    FillHooks(&NoOpScript);
    TextLib_Hooks.bufferA = &qxl_Script___quill_get_buffer_a;
    TextLib_Hooks.bufferB = &qxl_Script___quill_get_buffer_b;
    TextLib_Hooks.fontDataMap = &qxl_Script___quill_get_font_data_map;
    Swap("sprite_exists", &markdown_fixture::SpriteExists);
    Swap("sprite_get_name", &markdown_fixture::SpriteGetName);
    Swap("asset_get_type", &markdown_fixture::AssetGetType);
  }

  // The converted text ("(undefined)" when the result is not a string).
  static std::string Format(const CValue& text) {
    const CValue result = Run(qxl_Script_quill_markdown_format, {text});
    return result.Text() != nullptr ? result.Text() : "(undefined)";
  }
  static std::string Format(const std::string& text) { return Format(CValue(text.c_str())); }
  static CValue SetStyles(const CValue& styles, const CValue& fast = CValue()) {
    return Run(qxl_Script_quill_markdown_set_styles, {styles, fast});
  }
  static std::string SetStylesError(const CValue& styles) {
    return ErrorOf(qxl_Script_quill_markdown_set_styles, {styles});
  }
  // The styles record the library state holds.
  static CValue Stored() { return Member(Run(qxl_Script___quill_get_state), "__markdown_styles_struct"); }
  // A font the registry knows by that name.
  static void RegisterFont(const char* name) {
    CallBuiltin("ds_map_set", {Run(qxl_Script___quill_get_font_data_map), name, CValue::NewStruct()});
  }
  static void Set(const CValue& object, const char* name, const CValue& value) {
    object.Obj()->SetNamedValue(name, &value.v, RVALUE_FLAG_ALL_PROPERTIES);
  }
  // A struct from name/value pairs.
  static CValue Record(std::initializer_list<std::pair<const char*, CValue>> members) {
    CValue record = CValue::NewStruct();
    for (const auto& [name, value] : members) Set(record, name, value);
    return record;
  }
};
