// Text element built-ins (layer_text_*).
// Invariants: a setter or getter acts only on a text element of the target
// room; any other element or an unknown id leaves the preset. A text the
// element owns is freed exactly when it is replaced (or the element goes);
// a text in the data image is never freed. The alignment word keeps the
// horizontal alignment in bits 0-7 and the vertical one in bits 8-15.
#include <strings.h>

#include <cstring>

#include "engine/room/LayerBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"

namespace {

using Args = RValue*;

// The same tag is used for checking a font argument and for building the reference in
// F_LayerTextGetFont, so both sides must keep using this one constant.
constexpr uint32_t REFTYPE_FONT = 0x1000006;

// Gives a pointer into the element itself, not a copy, so a setter's write lands directly in the
// room. The kind is tested before the text data is touched; an unknown id and an element of
// another kind both come back as null, which callers take as "do nothing".
TextElementData* TextOf(const RValue* args) {
  LayerElement* e = ElementArg_Find(Layer_GetTargetRoom(), args, 0);
  return e && e->kind == ELEMENT_TEXT ? &e->text : nullptr;
}

// A font argument checked against the number of fonts.
int32_t TextFontArg(const RValue* args, int32_t n) {
  // With no fontCount hook installed the count passed to the range check is 0.
  const int32_t fonts = RoomService_Hooks.fontCount ? RoomService_Hooks.fontCount() : 0;
  return ZqrGRefRanged(args, n, REFTYPE_FONT, fonts, nullptr, false, false);
}

// Null is copied as an empty string, so the result is never null: "abc" takes 4 bytes and null
// takes 1, the terminator. The caller owns the array, and since it comes from new[] it must be
// released with delete[].
char* TextCopy(const char* text) {
  const size_t n = strlen(text ? text : "") + 1;
  auto* copy = new char[n];
  memcpy(copy, text ? text : "", n);
  return copy;
}

// Shared body of the setters that answer -1. The result is written first and not touched again, so
// a script gets -1 after a successful write as well as after a wrong count or a missing element.
// The value argument is read inside apply, that is, only once a text element has been found.
template <typename Apply>
void TextSetter(RValue* result, int32_t argc, Args args, const char* name, Apply apply) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, name)) return;
  if (TextElementData* t = TextOf(args)) apply(t);
}

// Each use makes one built-in that stores argument 1 as a float in the named field. The lambda
// captures the argument pointer by value and runs before TextSetter returns, so it never outlives
// the arguments.
#define QXL_TEXT_FLOAT(fn, field, name)                                                      \
  void fn(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {                         \
    TextSetter(r, argc, a, name, [a](TextElementData* t) { t->field = ZqrGF(a, 1); });       \
  }
QXL_TEXT_FLOAT(F_LayerTextX, x, "layer_text_x")
QXL_TEXT_FLOAT(F_LayerTextY, y, "layer_text_y")
QXL_TEXT_FLOAT(F_LayerTextXscale, xscale, "layer_text_xscale")
QXL_TEXT_FLOAT(F_LayerTextYscale, yscale, "layer_text_yscale")
QXL_TEXT_FLOAT(F_LayerTextAngle, angle, "layer_text_angle")
QXL_TEXT_FLOAT(F_LayerTextAlpha, alpha, "layer_text_alpha")
QXL_TEXT_FLOAT(F_LayerTextXorigin, xorigin, "layer_text_xorigin")
QXL_TEXT_FLOAT(F_LayerTextYorigin, yorigin, "layer_text_yorigin")
QXL_TEXT_FLOAT(F_LayerTextCharspacing, charSpacing, "layer_text_charspacing")
QXL_TEXT_FLOAT(F_LayerTextLinespacing, lineSpacing, "layer_text_linespacing")
QXL_TEXT_FLOAT(F_LayerTextFramew, frameWidth, "layer_text_framew")
QXL_TEXT_FLOAT(F_LayerTextFrameh, frameHeight, "layer_text_frameh")
#undef QXL_TEXT_FLOAT

void F_LayerTextBlend(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TextSetter(r, argc, a, "layer_text_blend", [a](TextElementData* t) { t->blend = uint32_t(ZqrGI32(a, 1)); });
}
void F_LayerTextWrap(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TextSetter(r, argc, a, "layer_text_wrap", [a](TextElementData* t) { t->wrap = ZqrGB(a, 1); });
}

// The setters whose preset is 0 set it at once.
template <typename Apply>
void TextSetterPresetZero(RValue* result, int32_t argc, Args args, const char* name, Apply apply) {
  // Here 0 is also the answer after a successful write, so the result does not tell a script
  // whether the element was found.
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 2, name)) return;
  if (TextElementData* t = TextOf(args)) apply(t);
}

void F_LayerTextFont(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TextSetterPresetZero(r, argc, a, "layer_text_font", [a](TextElementData* t) { t->font = TextFontArg(a, 1); });
}
void F_LayerTextHalign(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TextSetterPresetZero(r, argc, a, "layer_text_halign", [a](TextElementData* t) {
    // Only bits 0-7 are replaced. With the word at 0x0201, a new value of 2 gives 0x0202 and the
    // vertical 2 stays. The mask on the argument keeps a large or negative value from spilling
    // into the vertical byte.
    t->alignment = (t->alignment & ~0xFFu) | (uint32_t(ZqrGI32(a, 1)) & 0xFFu);
  });
}
void F_LayerTextValign(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TextSetterPresetZero(r, argc, a, "layer_text_valign", [a](TextElementData* t) {
    // Keeps the horizontal byte and rebuilds the rest, so bits 16 and up become zero. The argument
    // is cut to 8 bits before the shift: 258 is 0x102, is cut to 2 and is stored as 0x0200.
    t->alignment = (t->alignment & 0xFFu) | ((uint32_t(ZqrGI32(a, 1)) & 0xFFu) << 8);
  });
}
void F_LayerTextText(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TextSetterPresetZero(r, argc, a, "layer_text_text", [a](TextElementData* t) {
    // The copy is made before the old text is released, so the old text is still whole while the
    // argument is being read and copied.
    char* copy = TextCopy(ZqrGS(a, 1));
    // Text from the data image has ownsText false and must not reach delete[]. Once the flag is
    // set below, the next replacement frees the copy made here.
    if (t->ownsText) delete[] t->text;
    t->text = copy;
    t->ownsText = true;
  });
}

// Shared body of the numeric getters, with two different fallbacks: a wrong argument count leaves
// -1, while a missing or non-text element gives the preset. For layer_text_get_xscale that means
// -1 in the first case and 1.0 in the second.
template <typename Read>
void TextGetter(RValue* result, int32_t argc, Args args, const char* name, double preset, Read read) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, name)) return;
  RValue_SetReal(result, preset);
  if (const TextElementData* t = TextOf(args)) RValue_SetReal(result, read(*t));
}

// The expression is pasted into a lambda whose parameter is called t, so every use has to spell
// the field as t.something. The conversion to double lets float, integer and flag fields share one
// TextGetter.
#define QXL_TEXT_GETTER(fn, name, preset, expression)                                                      \
  void fn(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {                                       \
    TextGetter(r, argc, a, name, preset, [](const TextElementData& t) { return double(expression); });     \
  }
QXL_TEXT_GETTER(F_LayerTextGetX, "layer_text_get_x", 0.0, t.x)
QXL_TEXT_GETTER(F_LayerTextGetY, "layer_text_get_y", 0.0, t.y)
QXL_TEXT_GETTER(F_LayerTextGetXscale, "layer_text_get_xscale", 1.0, t.xscale)
QXL_TEXT_GETTER(F_LayerTextGetYscale, "layer_text_get_yscale", 1.0, t.yscale)
QXL_TEXT_GETTER(F_LayerTextGetAngle, "layer_text_get_angle", 0.0, t.angle)
QXL_TEXT_GETTER(F_LayerTextGetBlend, "layer_text_get_blend", 16777215.0, t.blend)
QXL_TEXT_GETTER(F_LayerTextGetAlpha, "layer_text_get_alpha", 1.0, t.alpha)
QXL_TEXT_GETTER(F_LayerTextGetXorigin, "layer_text_get_xorigin", 0.0, t.xorigin)
QXL_TEXT_GETTER(F_LayerTextGetYorigin, "layer_text_get_yorigin", 0.0, t.yorigin)
QXL_TEXT_GETTER(F_LayerTextGetCharspacing, "layer_text_get_charspacing", 0.0, t.charSpacing)
QXL_TEXT_GETTER(F_LayerTextGetLinespacing, "layer_text_get_linespacing", 0.0, t.lineSpacing)
QXL_TEXT_GETTER(F_LayerTextGetFramew, "layer_text_get_framew", -1.0, t.frameWidth)
QXL_TEXT_GETTER(F_LayerTextGetFrameh, "layer_text_get_frameh", -1.0, t.frameHeight)
QXL_TEXT_GETTER(F_LayerTextGetWrap, "layer_text_get_wrap", 0.0, t.wrap ? 1 : 0)
#undef QXL_TEXT_GETTER

void F_LayerTextGetFont(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_text_get_font")) return;
  if (const TextElementData* t = TextOf(args)) {
    // The result already holds the preset 0, so it is released before being rebuilt as a
    // reference. A script therefore gets a font reference for a text element and the plain number
    // 0 otherwise.
    RValue_Free(result);
    RValue_InitRef(result, REFTYPE_FONT, t->font);
  }
}

void F_LayerTextGetText(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_text_get_text")) return;
  if (const TextElementData* t = TextOf(args)) {
    RValue_Free(result);
    // A text element may have a null text; it reads as an empty string, whereas a missing element
    // reads as the number 0.
    RValue_InitString(result, t->text ? t->text : "");
  }
}

// Reads one byte of the alignment word, picked by shift. For 0x0201 a shift of 0 gives 1 and a
// shift of 8 gives 2. A found element answers with an int32, the fallback is a real 0.
void TextAlignGetter(RValue* result, int32_t argc, Args args, const char* name, int32_t shift) {
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 1, name)) return;
  if (const TextElementData* t = TextOf(args)) {
    RValue_Free(result);
    RValue_InitInt32(result, int32_t((t->alignment >> shift) & 0xFFu));
  }
}
void F_LayerTextGetHalign(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TextAlignGetter(r, argc, a, "layer_text_get_halign", 0);
}
void F_LayerTextGetValign(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  TextAlignGetter(r, argc, a, "layer_text_get_valign", 8);
}

// ---- creation and lookup ----------------------------------------------------------------------

void F_LayerTextCreate(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 5, "layer_textitem_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  // Without a layer there is nothing to attach the element to, so the call stops here with -1 as
  // its result and no element made.
  if (!layer) {
    Error_Raise("layer_textitem_create() - could not find specified layer in current room\n");
    return;
  }
  // The font is checked before anything is made.
  const int32_t font = TextFontArg(args, 3);
  // All arguments are read before LayerElement_New, so no half-filled element exists while an
  // argument is still being converted.
  const float x = ZqrGF(args, 1), y = ZqrGF(args, 2);
  const char* text = ZqrGS(args, 4);
  LayerElement* e = LayerElement_New(ELEMENT_TEXT);
  e->text.font = font;
  e->text.x = x;
  e->text.y = y;
  e->text.text = TextCopy(text);
  // The copy belongs to the element, so a later layer_text_text may free it.
  e->text.ownsText = true;
  // The element is added only when its fields are filled. The last argument tells Layer_AddElement
  // whether the target room is the one now running, since scripts can target another room.
  RValue_SetRealFromInt(result, Layer_AddElement(room, layer, e, room == Room_Current()));
}

void F_LayerTextDestroy(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  LayerElementBuiltin_Destroy(result, argc, args, "layer_text_destroy");
}

void F_LayerTextExists(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_text_exists")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) return;
  // The id is looked up in the given layer, so both a wrong layer and an element of another kind
  // leave 0.
  if (LayerElement_KindOfId(layer, ZqrGI32(args, 1)) == ELEMENT_TEXT) RValue_SetReal(result, 1.0);
}

void F_LayerTextGetId(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_text_get_id")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) return;
  const char* name = ZqrGS(args, 1);
  if (!name) return;
  // Only the first element with this name is looked at. If it is not a text element the result
  // stays -1, with no search for a later one of the same name.
  const LayerElement* e = LayerElement_FirstNamed(layer, name);
  if (e != nullptr && e->kind == ELEMENT_TEXT) RValue_SetRealFromInt(result, e->id);
}

}  // namespace

// The functions above have internal linkage, so this table is what connects them to script names.
// A new built-in needs a row here, spelled exactly as scripts call it.
void LayerBuiltins_BindTexts() {
  struct Binding {
    const char* name;
    NativeFunction function;
  };
  static const Binding kBindings[] = {
      {"layer_text_get_id", &F_LayerTextGetId},
      {"layer_text_exists", &F_LayerTextExists},
      {"layer_text_create", &F_LayerTextCreate},
      {"layer_text_destroy", &F_LayerTextDestroy},
      {"layer_text_x", &F_LayerTextX},
      {"layer_text_y", &F_LayerTextY},
      {"layer_text_angle", &F_LayerTextAngle},
      {"layer_text_xscale", &F_LayerTextXscale},
      {"layer_text_yscale", &F_LayerTextYscale},
      {"layer_text_blend", &F_LayerTextBlend},
      {"layer_text_alpha", &F_LayerTextAlpha},
      {"layer_text_font", &F_LayerTextFont},
      {"layer_text_xorigin", &F_LayerTextXorigin},
      {"layer_text_yorigin", &F_LayerTextYorigin},
      {"layer_text_text", &F_LayerTextText},
      {"layer_text_halign", &F_LayerTextHalign},
      {"layer_text_valign", &F_LayerTextValign},
      {"layer_text_charspacing", &F_LayerTextCharspacing},
      {"layer_text_linespacing", &F_LayerTextLinespacing},
      {"layer_text_framew", &F_LayerTextFramew},
      {"layer_text_frameh", &F_LayerTextFrameh},
      {"layer_text_wrap", &F_LayerTextWrap},
      {"layer_text_get_x", &F_LayerTextGetX},
      {"layer_text_get_y", &F_LayerTextGetY},
      {"layer_text_get_xscale", &F_LayerTextGetXscale},
      {"layer_text_get_yscale", &F_LayerTextGetYscale},
      {"layer_text_get_angle", &F_LayerTextGetAngle},
      {"layer_text_get_blend", &F_LayerTextGetBlend},
      {"layer_text_get_alpha", &F_LayerTextGetAlpha},
      {"layer_text_get_font", &F_LayerTextGetFont},
      {"layer_text_get_xorigin", &F_LayerTextGetXorigin},
      {"layer_text_get_yorigin", &F_LayerTextGetYorigin},
      {"layer_text_get_text", &F_LayerTextGetText},
      {"layer_text_get_halign", &F_LayerTextGetHalign},
      {"layer_text_get_valign", &F_LayerTextGetValign},
      {"layer_text_get_charspacing", &F_LayerTextGetCharspacing},
      {"layer_text_get_linespacing", &F_LayerTextGetLinespacing},
      {"layer_text_get_framew", &F_LayerTextGetFramew},
      {"layer_text_get_frameh", &F_LayerTextGetFrameh},
      {"layer_text_get_wrap", &F_LayerTextGetWrap},
  };
  for (const Binding& b : kBindings) BuiltinFunction_Replace(b.name, b.function);
}
