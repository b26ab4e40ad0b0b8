// The markdown styles: the built-in default look of each construct, and the
// setter that checks a game's styles record and stores it in the library
// state, where the formatter reads it at every call.
// Invariant: a record is stored only whole and only after every check
// passed (or the caller skipped them); it is kept by reference, never
// copied or merged, so later changes to it reach the next conversion.
#include <string_view>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"
#include "scriptlibs/text/typist/TypistNames.h"
#include "scriptlibs/text/typist/TypistScripts.h"

namespace markdown_styles {

constexpr double kSpriteAsset = 1;  // asset_get_type of a sprite

const char* const kStyleNames[] = {"body",   "header1",     "header2", "header3", "bold",
                                   "italic", "bold_italic", "quote",   "link"};

// Compares contents, not pointers, and is case-sensitive: "Header1" is refused. An empty name
// matches nothing.
bool IsStyleName(std::string_view name) {
  for (const char* style : kStyleNames)
    if (name == style) return true;
  return false;
}

CValue TypeName(const CScriptFrame& f, const CValue& value) { return f.Call(qt::fn_typeof, {value}); }

void Fail(const CScriptFrame& f, CArgs pieces) { f.Call(qxl_Script___quill_error, pieces); }

// Accepts two forms, a numeric sprite index or a sprite's name, and tests the number first.
// Anything else is reported with its datatype.
void CheckBulletSprite(const CScriptFrame& f, const CValue& value) {
  if (f.Call(qt::fn_is_numeric, {value}).Bool()) {
    if (!f.Call(qt::fn_sprite_exists, {value}).Bool()) Fail(f, {"<bullet_sprite> sprite", value, " does not exist"});
  } else if (f.Call(qt::fn_is_string, {value}).Bool()) {
    // One test covers two mistakes: a name that belongs to no asset and a name that belongs to
    // another kind of asset both give a type other than sprite.
    if (f.Call(qt::fn_asset_get_type, {value}) != kSpriteAsset) {
      Fail(f, {"<bullet_sprite> sprite \"", value, "\" is not a sprite"});
    }
  } else {
    Fail(f, {"<bullet_sprite> is the wrong datatype. It must be a sprite index or the name of a sprite (datatype=",
             TypeName(f, value), ")"});
  }
}

// One member of a style record; undefined has passed already.
void CheckStyleMember(const CScriptFrame& f, const CValue& style, const CValue& member, const CValue& value) {
  // A member without text becomes the empty name, which matches no branch and ends up as not
  // permitted. The fallback also keeps string_view from being built from a null pointer.
  const std::string_view name = member.Text() != nullptr ? member.Text() : "";
  if (name == "font") {
    // The type is settled before the lookup, so quill_font_exists is asked only about strings, and
    // a wrong type gets its own message.
    if (f.Call(qt::fn_is_string, {value}).Bool()) {
      if (!f.Call(qxl_Script_quill_font_exists, {value}).Bool()) {
        Fail(f, {"\"font\" property \"", value, "\" is not a font (style=\"", style, "\")"});
      }
    } else {
      Fail(f, {"Child struct property \"font\" must be the name of a font as a string (datatype=", TypeName(f, value),
               ", style=\"", style, "\")"});
    }
  } else if (name == "color" || name == "scale") {
    // Only the type is checked. A negative or zero scale, or a colour outside 24 bits, passes.
    if (!f.Call(qt::fn_is_numeric, {value}).Bool()) {
      Fail(f, {"Child struct property \"", member, "\" must be a number (datatype=", TypeName(f, value), ", style=\"",
               style, "\")"});
    }
  } else if (name == "bold" || name == "italic") {
    // Stricter than a truth test: a plain number such as 1 is not a boolean and is reported.
    if (!f.Call(qt::fn_is_bool, {value}).Bool()) {
      Fail(f, {"Child struct property \"", member, "\" must be a boolean (datatype=", TypeName(f, value), ", style=\"",
               style, "\")"});
    }
  } else if (name == "prefix" || name == "suffix") {
    if (!f.Call(qt::fn_is_string, {value}).Bool()) {
      Fail(f, {"Child struct property \"", member, "\" must be a string (datatype=", TypeName(f, value), ", style=\"",
               style, "\")"});
    }
  } else {
    Fail(f, {"Child struct property <", member, "> not permitted (style=", style, ")"});
  }
}

void CheckStyle(const CScriptFrame& f, const CValue& style, const CValue& record) {
  if (!f.Call(qt::fn_is_struct, {record}).Bool()) {
    Fail(f, {"Child struct <", style, "> must be a struct (datatype=", TypeName(f, record), ")"});
    // The walk below needs a struct to list, so a record of another type ends here.
    return;
  }
  const CValue members = f.Call(qt::fn_variable_struct_get_names, {record});
  const int32_t count = members.Length();
  for (int32_t i = 0; i < count; ++i) {
    const CValue member = members[i];
    const CValue value = f.Call(qt::fn_variable_struct_get, {record, member});
    // A member set to undefined counts as left out. Its name is not checked either, so an unknown
    // member holding undefined passes silently.
    if (!value.IsUndefined()) CheckStyleMember(f, style, member, value);
  }
}

void CheckStyles(const CScriptFrame& f, const CValue& styles) {
  if (!f.Call(qt::fn_is_struct, {styles}).Bool()) {
    Fail(f, {"Input was not a struct (datatype=", TypeName(f, styles), ")"});
    return;
  }
  const CValue names = f.Call(qt::fn_variable_struct_get_names, {styles});
  const int32_t count = names.Length();
  for (int32_t i = 0; i < count; ++i) {
    const CValue name = names[i];
    const std::string_view text = name.Text() != nullptr ? name.Text() : "";
    const bool bullet = text == "bullet_sprite";
    // The name is checked before the value is read, so an unknown root name is reported even when
    // it holds undefined, unlike an unknown member inside a style.
    if (!bullet && !IsStyleName(text)) {
      Fail(f, {"Root struct name \"", name, "\" not permitted"});
      return;
    }
    const CValue value = f.Call(qt::fn_variable_struct_get, {styles, name});
    if (value.IsUndefined()) continue;
    if (bullet) {
      CheckBulletSprite(f, value);
    } else {
      CheckStyle(f, name, value);
    }
  }
}

}  // namespace markdown_styles

CValue QuillMarkdown_DefaultStyles(const CScriptFrame& f) {
  // One style a line.
  // clang-format off
  return StructOf(f, {
      "body", StructOf(f, {}),
      "header1", StructOf(f, {"bold", true, "italic", true, "scale", 1.6}),
      "header2", StructOf(f, {"bold", true, "scale", 1.4}),
      "header3", StructOf(f, {"italic", true, "scale", 1.2}),
      "quote", StructOf(f, {"color", 15198183, "italic", true, "scale", 0.9, "prefix", "  "}),
      "bold", StructOf(f, {"bold", true}),
      "italic", StructOf(f, {"italic", true}),
      "bold_italic", StructOf(f, {"bold", true, "italic", true}),
      "link", StructOf(f, {"bold", true, "color", 16752607}),
  });
  // clang-format on
}

QXL_SCRIPT(quill_markdown_set_styles) {
  const CValue state = TextStatic(qxl_id_quill_markdown_set_styles, qt::var__quill_state, [&] {
                         return f.Call(qxl_Script___quill_get_state);
                       }).Get();
  const CValue& styles = f.Arg(0);
  // Leaving out the second argument runs the checks; passing true skips all of them, including the
  // test that the input is a struct.
  const bool fast = f.Arg(1).IsUndefined() ? false : f.Arg(1).Bool();
  if (!fast) markdown_styles::CheckStyles(f, styles);
  // Replaces the previous record outright. A style missing from the new one is not filled in here
  // from the defaults.
  Var(state, qt::var___markdown_styles_struct) = styles;
  f.Return(true);
}

QXL_GLOBAL_SCRIPT(quill_markdown_set_styles) {
  Global(qt::var_quill_markdown_set_styles) = CValue::Method(&qxl_Script_quill_markdown_set_styles, nullptr);
}
