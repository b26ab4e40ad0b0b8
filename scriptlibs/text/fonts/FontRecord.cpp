// The font record, the font data map and the default font. A record
// registers itself under its name as it is made; the adders fill its grid
// and maps afterwards. The four methods live once in the constructor's
// static struct, shared by every record.
// Invariant: a record is found in the font data map only under names whose
// entry is that record; `__destroy` removes exactly those entries and
// nobody else's. A sprite made for a font is deleted only when the last
// record holding it is destroyed (copies count as holders).
#include <string_view>

#include "scriptlibs/text/fonts/FontNames.h"
#include "scriptlibs/text/fonts/TextFonts.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace font_record {

// A method of the record: its own frame (named as the script's method is
// named), self the record it is called on.
using MethodBody = void (*)(CScriptFrame& f);
RValue* RunMethod(MethodBody body, const char* name, CInstance* self, CInstance* other, RValue* result, int32_t argc,
                  RValue** args) {
  RValue_Free(result);
  RValue_InitUndefined(result);
  CScriptFrame f(self, other, result, argc, args, name, __LINE__);
  body(f);
  return result;
}

CValue FontDataMap(const CScriptFrame& f) {
  return TextStatic(qxl_id___quill_class_font, qf::var__font_data_map,
                    [&] { return f.Call(qxl_Script___quill_get_font_data_map); })
      .Get();
}

// Sprite -> how many records hold it, for sprites held by more than one;
// a sprite without an entry has its one maker as holder.
CValue SpriteHolders(const CScriptFrame& f) {
  return TextStatic(qxl_id___quill_class_font, qf::var__sprite_holders, [&] { return f.Call(qf::fn_ds_map_create); })
      .Get();
}

CValue HolderKey(const CScriptFrame& f, const CValue& sprite) { return f.Call(qf::fn_string, {sprite}); }

void HoldSprite(const CScriptFrame& f, const CValue& sprite) {
  const CValue holders = SpriteHolders(f);
  const CValue key = HolderKey(f, sprite);
  CValue count = f.Call(qf::fn_ds_map_find_value, {holders, key});
  if (count.IsUndefined()) count = 1;
  f.Call(qf::fn_ds_map_set, {holders, key, count + 1});
}

// The holder lets go of the sprite; the last one deletes it.
void ReleaseSprite(const CScriptFrame& f, const CValue& sprite) {
  const CValue holders = SpriteHolders(f);
  const CValue key = HolderKey(f, sprite);
  const CValue count = f.Call(qf::fn_ds_map_find_value, {holders, key});
  if (count.IsUndefined() || count <= 1) {
    f.Call(qf::fn_ds_map_delete, {holders, key});
    f.Call(qf::fn_sprite_delete, {sprite});
    return;
  }
  f.Call(qf::fn_ds_map_set, {holders, key, count - 1});
}

bool IsStyleMember(std::string_view name) {
  for (const char* style : {"__style_regular", "__style_bold", "__style_italic", "__style_bold_italic"})
    if (name == style) return true;
  return false;
}

void CopyTo(CScriptFrame& f) {
  const CValue& target = f.Arg(0);
  const bool copyStyles = f.Arg(1).Bool();
  const CValue self = f.SelfValue();

  // Take the new hold before dropping the target's old one: copying a font
  // into a record that already holds the same sprite must not delete it.
  const CValue sprite = f.Self(qf::var___source_sprite);
  if (!sprite.IsUndefined()) HoldSprite(f, sprite);
  const CValue previous = Var(target, qf::var___source_sprite).Get();
  if (!previous.IsUndefined()) ReleaseSprite(f, previous);

  const CValue names = f.Call(qf::fn_variable_struct_get_names, {self});
  const int32_t count = names.Length();
  for (int32_t i = 0; i < count; ++i) {
    const CValue name = names[i];
    const std::string_view text = name.Text() != nullptr ? name.Text() : "";
    if (text == "__glyphs_map") {
      f.Call(qf::fn_ds_map_copy, {Var(target, qf::var___glyphs_map).Get(), f.Self(qf::var___glyphs_map)});
    } else if (text == "__glyph_data_grid") {
      f.Call(qf::fn_ds_grid_copy, {Var(target, qf::var___glyph_data_grid).Get(), f.Self(qf::var___glyph_data_grid)});
    } else if (text == "__name" || (!copyStyles && IsStyleMember(text))) {
      continue;
    } else {
      f.Call(qf::fn_variable_struct_set, {target, name, f.Call(qf::fn_variable_struct_get, {self, name})});
    }
  }
}

void CalculateFontHeight(CScriptFrame& f) {
  const CValue index = f.Call(qf::fn_ds_map_find_value, {f.Self(qf::var___glyphs_map), 32});
  f.Self(qf::var___height) = f.Call(qf::fn_ds_grid_get, {f.Self(qf::var___glyph_data_grid), index, FONT_GLYPH_HEIGHT});
  f.Return(f.Self(qf::var___height).Get());
}

void Clear(CScriptFrame& f) {
  if (!f.Self(qf::var___superfont).Bool()) {
    f.Call(qxl_Script___quill_error, {"Cannot clear non-superfont fonts"});
    return;
  }
  f.Call(qf::fn_ds_map_clear, {f.Self(qf::var___glyphs_map)});
  f.Self(qf::var___msdf_pxrange) = CValue();
  f.Self(qf::var___msdf) = CValue();
  f.Self(qf::var___height) = 0;
}

void Destroy(CScriptFrame& f) {
  f.Call(qf::fn_ds_map_destroy, {f.Self(qf::var___glyphs_map)});
  f.Call(qf::fn_ds_grid_destroy, {f.Self(qf::var___glyph_data_grid)});

  // Every name this record stands under (its own, an engine font's, a
  // rename's), and only those: another font may have taken its old name.
  const CValue map = FontDataMap(f);
  const CValue keys = f.Call(qf::fn_ds_map_keys_to_array, {map});
  const int32_t count = keys.Length();
  for (int32_t i = 0; i < count; ++i) {
    const CValue key = keys[i];
    if (f.Call(qf::fn_ds_map_find_value, {map, key}).Obj() == f.self) f.Call(qf::fn_ds_map_delete, {map, key});
  }

  const CValue sprite = f.Self(qf::var___source_sprite);
  if (!sprite.IsUndefined()) {
    ReleaseSprite(f, sprite);
    f.Self(qf::var___source_sprite) = CValue();
  }
}

#define FONT_METHOD(function, body)                                                                             \
  RValue* function(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args) {            \
    return RunMethod(&body, "qxl_Script_" #function "@anon@__quill_class_font@__quill_class_font", self, other, \
                     result, argc, args);                                                                       \
  }
FONT_METHOD(__copy_to, CopyTo)
FONT_METHOD(__calculate_font_height, CalculateFontHeight)
FONT_METHOD(__clear, Clear)
FONT_METHOD(__destroy, Destroy)
#undef FONT_METHOD

}  // namespace font_record

void TextFonts_ReleaseSprite(const CScriptFrame& f, const CValue& sprite) { font_record::ReleaseSprite(f, sprite); }

CValue TextFonts_CallMember(const CScriptFrame& f, const CValue& object, const CVariableBinding& method, CArgs args) {
  CValue callee = Var(object, method).Get();
  RValue* pointers[kInlineArgs];
  int32_t n = 0;
  for (const CArg& a : args) {
    if (n == kInlineArgs) break;
    pointers[n++] = a.Get();
  }
  CValue result;
  Method_Call(Script_Instance(object.Obj()), Script_Instance(f.self), &result.v, n, &callee.v, pointers);
  return result;
}

QXL_CONSTRUCTOR(__quill_class_font) {
  const CValue map = font_record::FontDataMap(f);
  const auto bind = [](const CVariableBinding& name, ScriptFunction method) {
    TextStatic(qxl_id___quill_class_font, name, [&] { return CValue::Method(method, nullptr); });
  };
  bind(qf::var___copy_to, &font_record::__copy_to);
  bind(qf::var___calculate_font_height, &font_record::__calculate_font_height);
  bind(qf::var___clear, &font_record::__clear);
  bind(qf::var___destroy, &font_record::__destroy);

  f.Self(qf::var___name) = f.Arg(0);
  // A record already under this name is only replaced here; its maker
  // destroys it.
  f.Call(qf::fn_ds_map_set, {map, f.Arg(0), f.SelfValue()});
  f.Self(qf::var___glyph_data_grid) =
      f.Call(qf::fn_ds_grid_create, {CValue::Int32(f.Arg(1).Int()), FONT_GLYPH_PROPERTY_COUNT});
  f.Self(qf::var___glyphs_map) = f.Call(qf::fn_ds_map_create);
  f.Self(qf::var___kerning_map) = f.Call(qf::fn_ds_map_create);
  f.Self(qf::var___is_krutidev) = false;
  f.Self(qf::var___msdf) = f.Arg(2);
  f.Self(qf::var___msdf_pxrange) = CValue();
  f.Self(qf::var___superfont) = false;
  f.Self(qf::var___runtime) = false;
  f.Self(qf::var___source_sprite) = CValue();
  f.Self(qf::var___scale) = 1.0;
  f.Self(qf::var___height) = 0;
  f.Self(qf::var___style_regular) = CValue();
  f.Self(qf::var___style_bold) = CValue();
  f.Self(qf::var___style_italic) = CValue();
  f.Self(qf::var___style_bold_italic) = CValue();
}

QXL_SCRIPT(__quill_get_font_data_map) {
  f.Return(
      TextStatic(qxl_id___quill_get_font_data_map, qf::var__map, [&] { return f.Call(qf::fn_ds_map_create); }).Get());
}

QXL_SCRIPT(quill_font_exists) {
  const CValue map = TextStatic(qxl_id_quill_font_exists, qf::var__font_data_map, [&] {
                       return f.Call(qxl_Script___quill_get_font_data_map);
                     }).Get();
  f.Return(f.Call(qf::fn_ds_map_exists, {map, f.Arg(0)}));
}

QXL_SCRIPT(quill_font_get_default) {
  const CValue state = TextStatic(qxl_id_quill_font_get_default, qf::var__quill_state, [&] {
                         return f.Call(qxl_Script___quill_get_state);
                       }).Get();
  f.Return(Var(state, qf::var___default_font).Get());
}

QXL_SCRIPT(quill_font_set_default) {
  f.Call(qxl_Script___quill_initialize);
  const CValue state = TextStatic(qxl_id_quill_font_set_default, qf::var__quill_state, [&] {
                         return f.Call(qxl_Script___quill_get_state);
                       }).Get();
  if (!f.Call(qf::fn_is_string, {f.Arg(0)}).Bool()) {
    f.Call(qxl_Script___quill_error,
           {"The default font should be defined using its name as a string.\n(Input was an invalid datatype)"});
    return;
  }
  // Not looked up: a font may be registered under the name later.
  Var(state, qf::var___default_font) = f.Arg(0);
}

QXL_GLOBAL_SCRIPT(__quill_class_font) {
  Global(qf::var___quill_class_font) = CValue::Method(&qxl_Script___quill_class_font, nullptr);
  Global(qf::var___quill_get_font_data_map) = CValue::Method(&qxl_Script___quill_get_font_data_map, nullptr);
  Global(qf::var_quill_font_exists) = CValue::Method(&qxl_Script_quill_font_exists, nullptr);
  Global(qf::var_quill_font_get_default) = CValue::Method(&qxl_Script_quill_font_get_default, nullptr);
  Global(qf::var_quill_font_set_default) = CValue::Method(&qxl_Script_quill_font_set_default, nullptr);
}
