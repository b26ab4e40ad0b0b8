// The font built-ins of the Resource and Graphic groups, and the font
// registration. The groups' lists keep their order elsewhere; the bodies
// here replace the placeholders by name after each list registers, so the
// function ids never depend on this file.
#include <cstdio>
#include <string>

#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/FontTable.h"
#include "engine/graphics/TextDraw.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"
#include "engine/value/Struct.h"
#include "engine/value/Utf8.h"

namespace {

// What BuiltinGroup_Install handed back for each group, kept so that FontResourceGroup and
// FontGraphicGroup can run it before putting in the bodies below. Both stay null until
// Fonts_Register has run, and a null one is skipped rather than called.
BuiltinGroupRegister g_fontResourceBase = nullptr;
BuiltinGroupRegister g_fontGraphicBase = nullptr;

// The upper bound is read from Font_Count() on each call, so a font added a moment ago is already
// in range. FontArgAny differs only in the sixth argument and serves font_exists and
// font_get_name.
int32_t FontArg(const RValue* args, int32_t n) {
  return ZqrGRefRanged(args, n, REFTYPE_FONT, Font_Count(), nullptr, false, false);
}
int32_t FontArgAny(const RValue* args, int32_t n) {
  return ZqrGRefRanged(args, n, REFTYPE_FONT, Font_Count(), nullptr, true, false);
}

// Whatever the result slot held is released before the reference is written over it. The index is
// wrapped as it comes, without a check here.
void FontResultRef(RValue* result, int32_t index) {
  RValue_Free(result);
  RValue_InitRef(result, REFTYPE_FONT, index);
}

// While the sprite hook is null every sprite counts as missing, so the four sprite built-ins raise
// their error before they reach the font table. The facts filled into `info` are dropped; only the
// return value matters.
bool FontSpriteExists(int32_t sprite) {
  FontSpriteInfo info;
  return Font_Hooks.spriteInfo != nullptr && Font_Hooks.spriteInfo(sprite, &info);
}

// The local value is not freed afterwards because a plain real owns nothing. Values that do own
// something go through FontPutValue instead.
void FontPutNumber(ZqrObjectBase* o, const char* name, double value) {
  RValue v;
  RValue_InitReal(&v, value);
  JS_Put(o, &v, name, false);
}

// Built as a real 1.0 or 0.0 and then retagged, so the number stays in place and only the kind
// tells scripts that it is a boolean.
void FontPutFlag(ZqrObjectBase* o, const char* name, bool value) {
  RValue v;
  RValue_InitReal(&v, value ? 1.0 : 0.0);
  v.kind = VALUE_BOOL;
  JS_Put(o, &v, name, false);
}

// Takes the value over: the local hold is released after the put, so a caller must finish filling
// `v` first and must not use it again.
void FontPutValue(ZqrObjectBase* o, const char* name, RValue* v) {
  JS_Put(o, v, name, false);
  RValue_Free(v);
}

// Treats `out` as raw storage and frees nothing, so a slot that may already hold a value must be
// freed by the caller first, as F_FontGetUVs does. The length is set before the loop because the
// items must exist before they are written.
void FontMakeRealArray(RValue* out, const double* values, int32_t n) {
  out->flags = 0;
  out->arr = Array_Create();
  out->kind = VALUE_ARRAY;
  Array_SetLength(out->arr, n);
  for (int32_t i = 0; i < n; ++i) RValue_InitReal(&out->arr->items[i], values[i]);
}

// ---- Resource group --------------------------------------------------------------------------

void F_FontSetCacheSize(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(result, 0.0); }

void F_FontExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, Font_Exists(FontArgAny(args, 0)) ? 1.0 : 0.0);
}

void F_FontGetName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_AssignString(result, Font_GetName(FontArgAny(args, 0)));
}

// A missing font gives an empty name instead of an error; the plain getters below likewise answer
// with a neutral value.
void F_FontGetFontname(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontKvg* f = Font_Get(FontArg(args, 0));
  RValue_AssignString(result, f != nullptr ? f->GetFontName() : "");
}

// The size is returned as stored, sign included, whereas font_get_info reports its magnitude.
void F_FontGetSize(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontKvg* f = Font_Get(FontArg(args, 0));
  RValue_SetReal(result, f != nullptr ? f->GetSize() : 0.0);
}

void F_FontGetBold(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontKvg* f = Font_Get(FontArg(args, 0));
  RValue_SetReal(result, f != nullptr && f->IsBold() ? 1.0 : 0.0);
}

void F_FontGetItalic(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontKvg* f = Font_Get(FontArg(args, 0));
  RValue_SetReal(result, f != nullptr && f->IsItalic() ? 1.0 : 0.0);
}

// -1 stands for a missing font, which keeps it apart from a font whose first code is 0.
void F_FontGetFirst(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontKvg* f = Font_Get(FontArg(args, 0));
  RValue_SetReal(result, f != nullptr ? f->GetFirst() : -1.0);
}

void F_FontGetLast(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontKvg* f = Font_Get(FontArg(args, 0));
  RValue_SetReal(result, f != nullptr ? f->GetLast() : -1.0);
}

void F_FontAddEnableAA(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Font_SetAddAntialias(ZqrGB(args, 0)); }

void F_FontAddGetEnableAA(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, Font_AddAntialias() ? 1.0 : 0.0);
}

// The name is held in a std::string of its own, so its characters stay valid while the remaining
// arguments are converted.
void F_FontAdd(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string name = ZqrGS(args, 0);
  const float size = ZqrGF(args, 1);
  const bool bold = ZqrGB(args, 2), italic = ZqrGB(args, 3);
  const int32_t first = ZqrGI32(args, 4), last = ZqrGI32(args, 5);
  FontResultRef(result, Font_AddFile(name.c_str(), size, bold, italic, first, last));
}

// The sprite is checked before the other arguments are converted, so a bad sprite is reported
// first and no font slot is touched.
void F_FontAddSprite(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t sprite = ZqrGI32(args, 0);
  if (!FontSpriteExists(sprite)) Error_Raise("Trying to create font from non-existing sprite.");
  FontResultRef(result, Font_AddSprite(sprite, ZqrGI32(args, 1), ZqrGB(args, 2), ZqrGI32(args, 3)));
}

void F_FontAddSpriteExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t sprite = ZqrGI32(args, 0);
  if (!FontSpriteExists(sprite)) Error_Raise("Trying to create font from non-existing sprite.");
  const std::string map = ZqrGS(args, 1);
  FontResultRef(result, Font_AddSpriteExt(sprite, map.c_str(), ZqrGB(args, 2), ZqrGI32(args, 3)));
}

// The font is checked before the sprite, so when both are missing the font error is the one
// raised. A replacement that fails after both checks is not an error: the script gets 0.
void F_FontReplaceSprite(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t font = FontArg(args, 0);
  if (!Font_Exists(font)) Error_Raise("Trying to replace non-existing font.");
  const int32_t sprite = ZqrGI32(args, 1);
  if (!FontSpriteExists(sprite)) Error_Raise("Trying to replace font from non-existing sprite.");
  const bool ok = Font_ReplaceSprite(font, sprite, ZqrGI32(args, 2), ZqrGB(args, 3), ZqrGI32(args, 4));
  RValue_SetReal(result, ok ? 1.0 : 0.0);
}

void F_FontReplaceSpriteExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t font = FontArg(args, 0);
  if (!Font_Exists(font)) Error_Raise("Trying to replace non-existing font.");
  const int32_t sprite = ZqrGI32(args, 1);
  if (!FontSpriteExists(sprite)) Error_Raise("Trying to replace font from non-existing sprite.");
  const std::string map = ZqrGS(args, 2);
  const bool ok = Font_ReplaceSpriteExt(font, sprite, map.c_str(), ZqrGB(args, 3), ZqrGI32(args, 4));
  RValue_SetReal(result, ok ? 1.0 : 0.0);
}

// Font_Delete itself tells whether the font was there, so no separate Font_Exists test comes
// first. The result is therefore 1 whenever the call returns normally.
void F_FontDelete(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t font = FontArg(args, 0);
  if (!Font_Delete(font)) Error_Raise("Trying to delete non-existing font.");
  RValue_SetReal(result, 1.0);
}

// Each name must match one that the group's own list registers, since the body is put in by name.
// FontResourceGroup passes on only the name and the function, so the number in a row has no effect
// on the replacement.
const BuiltinListEntry kFontResourceBodies[] = {
    {"font_set_cache_size", F_FontSetCacheSize, 2},
    {"font_exists", F_FontExists, 1},
    {"font_get_name", F_FontGetName, 1},
    {"font_get_fontname", F_FontGetFontname, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add_enable_aa", F_FontAddEnableAA, 1},
    {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0},
    {"font_add", F_FontAdd, 6},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
};

// ---- Graphic group ---------------------------------------------------------------------------

void F_FontCacheGlyph(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  CFontKvg* f = Font_Get(FontArg(args, 0));
  // The lines after this use `f` without another test, so they rely on Error_Raise not returning.
  // The same holds for the other built-ins that raise on a null font.
  if (f == nullptr) Error_Raise("trying to get texture from non-existing font");
  // Passing true makes a run-time font render the glyph into its cache now; otherwise its x could
  // still be the -1 of an uncached glyph. A negative code turns into a huge unsigned one, past the
  // quick index, and goes through FindGlyph.
  const FontGlyph* g = f->GetGlyph(static_cast<uint32_t>(ZqrGI32(args, 1)), true);
  if (g == nullptr) return;
  const TexturePageEntry* e = f->PageEntry();
  RValue_Free(result);
  JS_NewObject(result);
  // Glyph positions are relative to the page entry, so its corner is added to give texture
  // coordinates: glyph x 10 on an entry at x 200 gives 210. Without an entry the position already
  // refers to the font's own texture.
  FontPutNumber(result->obj, "x", g->x + (e != nullptr ? e->x : 0));
  FontPutNumber(result->obj, "y", g->y + (e != nullptr ? e->y : 0));
}

void F_FontEnableEffects(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  CFontKvg* f = Font_Get(ZqrGI32(args, 0));
  if (f == nullptr) Error_Raise("font_enable_effects() - font not found");
  f->Effects().enabled = ZqrGB(args, 1);
  // The settings struct is optional, and an argument of another kind is ignored. The enabled flag
  // has been set by then in either case.
  if (argc > 2 && RValue_Kind(&args[2]) == VALUE_OBJECT) f->SetEffects(args[2].obj);
}

void F_FontEnableSDF(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  CFontKvg* f = Font_Get(FontArg(args, 0));
  if (f == nullptr) Error_Raise("font_enable_sdf() - font not found");
  // Switching modes means rendering the glyphs again, which takes a glyph cache; fonts with
  // neither cells nor a face are refused.
  if (!f->HasGlyphCache())
    Error_Raise(
        "font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts added "
        "using font_add()");
  f->EnableSDF(ZqrGB(args, 1));
}

void F_FontGetSDFEnabled(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontKvg* f = Font_Get(FontArg(args, 0));
  if (f == nullptr) Error_Raise("font_get_sdf_enabled() - font not found");
  RValue_SetReal(result, f->IsSDF() ? 1.0 : 0.0);
}

void F_FontSDFSpread(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  CFontKvg* f = Font_Get(FontArg(args, 0));
  if (f == nullptr) Error_Raise("font_sdf_spread() - font not found");
  if (!f->HasGlyphCache())
    Error_Raise("font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
  const int32_t spread = ZqrGI32(args, 1);
  // One unsigned comparison tests both ends. 2 gives 0 and 32 gives 30, which pass; 33 gives 31
  // and fails; 1 wraps round to 4294967295 and fails, as do 0 and negative values.
  if (static_cast<uint32_t>(spread) - 2u > 30u) {
    Platform_ConsolePrintf(PlatformConsole::Output,
                           "font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n",
                           spread, 2, 32);
    // An out-of-range spread is only reported on the console; the font keeps its old spread and
    // the script runs on.
    return;
  }
  f->SetSDFSpread(spread);
}

void F_FontGetSDFSpread(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontKvg* f = Font_Get(FontArg(args, 0));
  if (f == nullptr) Error_Raise("font_get_sdf_spread() - font not found");
  RValue_SetReal(result, f->GetSDFSpread());
}

void F_FontGetTexture(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontKvg* f = Font_Get(FontArg(args, 0));
  if (f == nullptr) Error_Raise("trying to get texture from non-existing font");
  RValue_Free(result);
  if (f->PageEntry() != nullptr) {
    RValue_InitPointer(result, const_cast<TexturePageEntry*>(f->PageEntry()));
  } else {
    // Here the texture id itself travels in the pointer, so the value must not be dereferenced.
    // Widening through intptr_t first keeps the sign of -1, the id of a font without its own
    // texture.
    RValue_InitPointer(result, reinterpret_cast<void*>(static_cast<intptr_t>(f->OwnTexture())));
  }
}

void F_FontGetUVs(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontKvg* f = Font_Get(FontArg(args, 0));
  if (f == nullptr) Error_Raise("trying to get texture from non-existing font");
  // The whole texture is the answer when the font has no page entry, no texture hook is set or the
  // texture cannot be had.
  double uvs[4] = {0, 0, 1, 1};
  const TexturePageEntry* e = f->PageEntry();
  FontTexture t;
  if (e != nullptr && Font_Hooks.textureForUse != nullptr && Font_Hooks.textureForUse(e->texture, &t)) {
    // Order is left, top, right, bottom. With a texel width of 1/1024, an entry at x 256 that is
    // 128 wide gives 0.25 and 0.375. The product is made in float and only then widened.
    uvs[0] = double(float(e->x) * t.texelWidth);
    uvs[1] = double(float(e->y) * t.texelHeight);
    uvs[2] = double(float(e->x + e->width) * t.texelWidth);
    uvs[3] = double(float(e->y + e->height) * t.texelHeight);
  }
  RValue_Free(result);
  FontMakeRealArray(result, uvs, 4);
}

// Builds one struct member per glyph, keyed by the character itself. It reads the records as they
// are and renders nothing, so uncached glyphs of a run-time font show x as -1.
void FontGlyphsMember(const CFontKvg* f, RValue* out) {
  JS_NewObject(out);
  const TexturePageEntry* e = f->PageEntry();
  for (int32_t i = 0; i < f->GlyphCount(); ++i) {
    const FontGlyph* g = f->Glyph(i);
    // Glyph codes are 16 bits wide, so UTF-8 needs at most three bytes and the terminator fits
    // easily.
    char key[8];
    char* w = key;
    UTF8_PutChar(&w, g->ch);
    *w = 0;
    RValue member;
    JS_NewObject(&member);
    ZqrObjectBase* m = member.obj;
    // A sprite font keeps the frame index in `w`, so "char" is a frame number here and not a
    // character code, and the atlas fields are left out.
    if (f->SpriteIndex() >= 0) {
      FontPutNumber(m, "char", g->w);
    } else {
      FontPutNumber(m, "char", g->ch);
      FontPutNumber(m, "x", g->x + (e != nullptr ? e->x : 0));
      FontPutNumber(m, "y", g->y + (e != nullptr ? e->y : 0));
      FontPutNumber(m, "w", g->w);
      FontPutNumber(m, "h", g->h);
      FontPutNumber(m, "shift", g->shift);
      FontPutNumber(m, "offset", g->offset);
      FontPutNumber(m, "yoffset", g->yoffset);
      // The member is absent, not an empty array, for a glyph without pairs, so scripts have to
      // test for it.
      if (g->kerningCount > 0) {
        std::vector<double> pairs;
        // The pairs are flattened into one array, code then amount: {65, -1} and {86, -2} become
        // 65, -1, 86, -2.
        for (int32_t k = 0; k < g->kerningCount; ++k) {
          pairs.push_back(g->Pairs()[k].other);
          pairs.push_back(g->Pairs()[k].amount);
        }
        RValue kerning;
        FontMakeRealArray(&kerning, pairs.data(), static_cast<int32_t>(pairs.size()));
        FontPutValue(m, "kerning", &kerning);
      }
    }
    // This releases the local hold on `member`, so all its fields, kerning included, must be in
    // before this point.
    FontPutValue(out->obj, key, &member);
  }
}

void F_FontGetInfo(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CFontKvg* f = Font_Get(FontArg(args, 0));
  // Unlike font_get_uvs, a missing font raises nothing here and leaves the result slot as it was.
  if (f == nullptr) return;
  RValue_Free(result);
  JS_NewObject(result);
  ZqrObjectBase* o = result->obj;
  FontPutNumber(o, "ascenderOffset", f->AscenderOffset());
  FontPutNumber(o, "ascender", f->Ascender());
  // The stored size can be negative; scripts get the magnitude.
  FontPutNumber(o, "size", f->GetSize() < 0 ? -f->GetSize() : f->GetSize());
  FontPutNumber(o, "spriteIndex", f->SpriteIndex());
  // The same preference as in font_get_texture, but as a plain texture id in both cases: the
  // page's when there is an entry, otherwise the font's own.
  FontPutNumber(o, "texture", f->PageEntry() != nullptr ? f->PageEntry()->texture : f->OwnTexture());
  RValue name;
  RValue_InitString(&name, f->GetFontName());
  FontPutValue(o, "name", &name);
  FontPutFlag(o, "bold", f->IsBold());
  FontPutFlag(o, "italic", f->IsItalic());
  // Derived from the glyph cache, so it is the same test that font_enable_sdf and font_sdf_spread
  // apply.
  FontPutFlag(o, "freetype", f->HasGlyphCache());
  FontPutNumber(o, "sdfSpread", f->GetSDFSpread());
  FontPutFlag(o, "sdfEnabled", f->IsSDF());
  FontPutFlag(o, "effectsEnabled", f->Effects().enabled);
  RValue effects;
  f->GetEffects(&effects);
  FontPutValue(o, "effectParams", &effects);
  RValue glyphs;
  FontGlyphsMember(f, &glyphs);
  FontPutValue(o, "glyphs", &glyphs);
}

// As with the resource list, only names and functions are used. That is why font_enable_effects
// can be listed with 2 while its body looks at argc for a third argument.
const BuiltinListEntry kFontGraphicBodies[] = {
    {"font_get_uvs", F_FontGetUVs, 2},
    {"font_get_info", F_FontGetInfo, 1},
    {"font_cache_glyph", F_FontCacheGlyph, 2},
    {"font_get_texture", F_FontGetTexture, 1},
    {"font_enable_sdf", F_FontEnableSDF, 2},
    {"font_get_sdf_enabled", F_FontGetSDFEnabled, 1},
    {"font_sdf_spread", F_FontSDFSpread, 2},
    {"font_get_sdf_spread", F_FontGetSDFSpread, 1},
    {"font_enable_effects", F_FontEnableEffects, 2},
};

// The saved registration has to run before the loop, because the entries to be replaced by name
// come from it.
void FontResourceGroup() {
  if (g_fontResourceBase) g_fontResourceBase();
  for (const BuiltinListEntry& e : kFontResourceBodies) BuiltinFunction_Replace(e.name, e.function);
}

void FontGraphicGroup() {
  if (g_fontGraphicBase) g_fontGraphicBase();
  for (const BuiltinListEntry& e : kFontGraphicBodies) BuiltinFunction_Replace(e.name, e.function);
}

void FontInstallAssetHooks() {
  AssetKindHooks& fonts = Asset_Hooks.kinds[ASSET_FONT];
  fonts.find = &Font_FindByName;
  fonts.exists = &Font_Exists;
  // The existence test comes first so that an empty slot answers null and Font_GetName is asked
  // only about fonts that exist.
  fonts.name = [](int32_t index) -> const char* { return Font_Exists(index) ? Font_GetName(index) : nullptr; };
  fonts.collectIds = [](int32_t** list, int32_t* count, int32_t* capacity) {
    // The ids are gathered in a vector first, then appended one by one to the caller's list. Its
    // pointer, count and capacity are passed by address so that the append can update them.
    std::vector<int32_t> ids;
    Font_CollectIds(&ids);
    for (int32_t id : ids) AssetIdList_Append(list, count, capacity, id);
  };
}

// The drawing built-ins draw and measure text and keep the font state here.
void FontInstallDrawHooks() {
  DrawBuiltinHooks& h = DrawBuiltin_Hooks;
  // textDraw stands for the whole set: once it is filled, none of the hooks below are touched.
  // Code that installs its own text drawing must therefore fill all of them.
  if (h.textDraw != nullptr) return;
  h.textDraw = &GR_Text_Draw;
  h.textDrawTransformed = &GR_Text_DrawTransformed;
  h.textDrawColour = &GR_Text_DrawColour;
  h.textDrawTransformedColour = &GR_Text_DrawTransformedColour;
  h.textWidth = &GR_Text_Width;
  h.textHeight = &GR_Text_Height;
  h.fontSetCurrent = &Font_SetCurrent;
  h.fontCurrent = &Font_GetCurrent;
  h.fontSetHAlign = &Font_SetHAlign;
  h.fontSetVAlign = &Font_SetVAlign;
  h.fontHAlign = &Font_GetHAlign;
  h.fontVAlign = &Font_GetVAlign;
  // Walks every slot up to the capacity and counts the occupied ones, so gaps do not matter: 8
  // slots of which 3 hold fonts give 3.
  h.fontCountUsed = [] {
    int32_t used = 0;
    for (int32_t i = 0; i < Font_Capacity(); ++i) used += Font_Exists(i) ? 1 : 0;
    return used;
  };
}

}  // namespace

void Fonts_Register() {
  static bool registered = false;
  // Only the first call does anything. Installing the groups twice could leave a wrapper saved as
  // its own base, and it would then call itself without end.
  if (registered) return;
  registered = true;
  FontInstallDrawHooks();
  // The loader and the init hooks must be in place before the game data is read, and the group
  // wrappers below before the groups register, or the font parts would be passed over.
  DataFile_SetChunkLoader(DataFile_Tag("FONT"), &Font_LoadChunk);
  GameData_Hooks.fontInit = &Font_Init;
  GameData_Hooks.fontInitSDFShaders = &Font_InitSDFShaders;
  g_fontResourceBase = BuiltinGroup_Install(BUILTIN_GROUP_RESOURCE, &FontResourceGroup);
  g_fontGraphicBase = BuiltinGroup_Install(BUILTIN_GROUP_GRAPHIC, &FontGraphicGroup);
  FontInstallAssetHooks();
}
