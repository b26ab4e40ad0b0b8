// Background element built-ins (layer_background_*).
// Invariant: a setter or getter acts only on a background element of the
// target room that has its property record; any other element, an unknown id
// or no target room leaves the preset and changes nothing. Getters whose
// preset is not -1 show -1 for a wrong count.
#include <strings.h>

#include <cmath>

#include "engine/room/LayerBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"

namespace {

using Args = RValue*;

// Null covers four cases alike: no target room, an unknown id, an element of another kind, and a
// background whose property record is null. Callers therefore need one test only. Argument 0 is
// read here, so the count must be checked first.
BackgroundData* BackgroundOf(const RValue* args) {
  LayerElement* e = ElementArg_Find(Layer_GetTargetRoom(), args, 0);
  return e && e->kind == ELEMENT_BACKGROUND ? e->background : nullptr;
}

// ---- setters ----------------------------------------------------------------------------------

template <typename Apply>
void BackgroundSetter(RValue* result, int32_t argc, Args args, const char* name, Apply apply) {
  // The preset is also the final result: a setter that succeeds still returns -1, so a script
  // cannot tell success from a missing element by the return value.
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, name)) return;
  // The value in argument 1 is converted inside apply, which runs only once a background has been
  // found. With an unknown id the second argument is never read, so the order here decides which
  // argument problems a script gets to see.
  if (BackgroundData* b = BackgroundOf(args)) apply(b);
}

// The lambda copies the argument pointer, not the values. That is enough because BackgroundSetter
// calls it before returning; it must not be stored for later.
#define QXL_BACKGROUND_BOOL(fn, field, name)                                                        \
  void fn(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {                                \
    BackgroundSetter(r, argc, a, name, [a](BackgroundData* b) { b->field = ZqrGB(a, 1); });         \
  }
// Same shape as the bool macro but with the float getter. The value is stored as given, with no
// range limit, so an alpha of 2 or a negative scale reaches the field unchanged.
#define QXL_BACKGROUND_FLOAT(fn, field, name)                                                       \
  void fn(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {                                \
    BackgroundSetter(r, argc, a, name, [a](BackgroundData* b) { b->field = ZqrGF(a, 1); });         \
  }
// The field name is pasted into the lambda, so it must be a member of BackgroundData. The string
// is used only in the count error and must match the name bound at the end of the file.
QXL_BACKGROUND_BOOL(F_LayerBackgroundVisible, visible, "layer_background_visible")
QXL_BACKGROUND_BOOL(F_LayerBackgroundHtiled, htiled, "layer_background_htiled")
QXL_BACKGROUND_BOOL(F_LayerBackgroundVtiled, vtiled, "layer_background_vtiled")
QXL_BACKGROUND_BOOL(F_LayerBackgroundStretch, stretch, "layer_background_stretch")
QXL_BACKGROUND_FLOAT(F_LayerBackgroundXscale, xscale, "layer_background_xscale")
QXL_BACKGROUND_FLOAT(F_LayerBackgroundYscale, yscale, "layer_background_yscale")
QXL_BACKGROUND_FLOAT(F_LayerBackgroundAlpha, alpha, "layer_background_alpha")
QXL_BACKGROUND_FLOAT(F_LayerBackgroundSpeed, imageSpeed, "layer_background_speed")
#undef QXL_BACKGROUND_BOOL
#undef QXL_BACKGROUND_FLOAT

void F_LayerBackgroundBlend(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  // The colour is read as a signed 32-bit integer and kept as unsigned with the same bits: -1 is
  // stored as 0xFFFFFFFF, and layer_background_get_blend then returns 4294967295.
  BackgroundSetter(r, argc, a, "layer_background_blend",
                   [a](BackgroundData* b) { b->blend = uint32_t(ZqrGI32(a, 1)); });
}

// layer_background_change is the same function: its count error names this one.
void F_LayerBackgroundSprite(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  // Only the sprite changes. An image index set earlier is not wrapped again for the new sprite's
  // frame count, so a caller that changes both should set the sprite first and the index second.
  BackgroundSetter(r, argc, a, "layer_background_sprite", [a](BackgroundData* b) { b->sprite = ZqrGI32(a, 1); });
}

// Wraps the index into the frames of the sprite the background has at this moment, keeping any
// fraction.
void F_LayerBackgroundIndex(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {
  BackgroundSetter(r, argc, a, "layer_background_index", [a](BackgroundData* b) {
    float index = ZqrGF(a, 1);
    // The frame count comes through an optional hook. Without the hook, or with a count of 0 or
    // less, the index is stored unwrapped, which also keeps a zero divisor away from fmod.
    const int32_t frames =
        RoomService_Hooks.spriteFrameCount ? RoomService_Hooks.spriteFrameCount(b->sprite) : 0;
    // An index already in range skips the arithmetic and is stored exactly as given. With 4
    // frames, 3.5 stays 3.5 while 4 is out of range and wraps to 0.
    if (frames > 0 && !(index >= 0.0f && index < float(frames))) {
      const float n = float(frames);
      // fmod keeps the sign of its first operand, so n is added and the remainder taken again.
      // With 4 frames, -1 gives -1, then 3, then 3; 5.5 gives 1.5, then 5.5, then 1.5. The outer
      // fmod is needed for cases such as -4, where the sum is 4 and must become 0.
      index = std::fmod(std::fmod(index, n) + n, n);
    }
    b->imageIndex = index;
  });
}

// ---- getters ----------------------------------------------------------------------------------

template <typename Read>
void BackgroundGetter(RValue* result, int32_t argc, Args args, const char* name, double preset, Read read) {
  // The result is written up to three times: -1 before the count check, the getter's own preset
  // once the count is right, and the property once a background is found. Moving the preset above
  // the check would change what a wrong count returns.
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, name)) return;
  RValue_SetReal(result, preset);
  if (const BackgroundData* b = BackgroundOf(args)) RValue_SetReal(result, read(*b));
}

// The expression is evaluated with the record bound to the name b, so each use below must spell
// its field as b.something. The result goes through double, so a float such as 0.1f comes back as
// the nearest float value, not as exactly 0.1.
#define QXL_BACKGROUND_GETTER(fn, name, preset, expression)                                               \
  void fn(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {                                      \
    BackgroundGetter(r, argc, a, name, preset, [](const BackgroundData& b) { return double(expression); }); \
  }
// The presets are separate constants, not read from a record. A missing background reports visible
// 1 and scale 1 but alpha 0 and speed 0, so these values do not prove that an element exists.
QXL_BACKGROUND_GETTER(F_LayerBackgroundGetVisible, "layer_background_get_visible", 1.0, b.visible ? 1 : 0)
QXL_BACKGROUND_GETTER(F_LayerBackgroundGetSprite, "layer_background_get_sprite", -1.0, b.sprite)
QXL_BACKGROUND_GETTER(F_LayerBackgroundGetHtiled, "layer_background_get_htiled", 0.0, b.htiled ? 1 : 0)
QXL_BACKGROUND_GETTER(F_LayerBackgroundGetVtiled, "layer_background_get_vtiled", 0.0, b.vtiled ? 1 : 0)
QXL_BACKGROUND_GETTER(F_LayerBackgroundGetXscale, "layer_background_get_xscale", 1.0, b.xscale)
QXL_BACKGROUND_GETTER(F_LayerBackgroundGetYscale, "layer_background_get_yscale", 1.0, b.yscale)
QXL_BACKGROUND_GETTER(F_LayerBackgroundGetStretch, "layer_background_get_stretch", 0.0, b.stretch ? 1 : 0)
QXL_BACKGROUND_GETTER(F_LayerBackgroundGetBlend, "layer_background_get_blend", 0.0, b.blend)
QXL_BACKGROUND_GETTER(F_LayerBackgroundGetAlpha, "layer_background_get_alpha", 0.0, b.alpha)
QXL_BACKGROUND_GETTER(F_LayerBackgroundGetIndex, "layer_background_get_index", -1.0, b.imageIndex)
QXL_BACKGROUND_GETTER(F_LayerBackgroundGetSpeed, "layer_background_get_speed", 0.0, b.imageSpeed)
#undef QXL_BACKGROUND_GETTER

// ---- creation and lookup ----------------------------------------------------------------------

void F_LayerBackgroundCreate(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // Unlike the setters and getters here, creation raises an error when its target is missing. The
  // element is allocated only after the layer has been found, so the early returns have nothing to
  // release.
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_background_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  // LayerArg_Find returns null when there is no room, so the one layer test below covers a missing
  // room too, and room is non-null from there on.
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  if (!layer) {
    Error_Raise("layer_background_create() - could not find specified layer in current room");
    return;
  }
  LayerElement* e = LayerElement_New(ELEMENT_BACKGROUND);
  e->background = new BackgroundData();
  // The value-initialised record is then given the settings that must differ from its defaults: a
  // blend with all bits set and an image speed of 1.
  BackgroundData& b = *e->background;
  b.sprite = ZqrGI32(args, 1);
  b.blend = 0xFFFFFFFFu;
  b.imageSpeed = 1.0f;
  // The element is handed to the layer, and the number Layer_AddElement returns becomes the
  // script's result. The last argument says whether the target is the room now current, since the
  // target may be another room.
  RValue_SetRealFromInt(result, Layer_AddElement(room, layer, e, room == Room_Current()));
}

void F_LayerBackgroundDestroy(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // The shared body checks the count and the room but not the element's kind; the name passed here
  // only labels the count error.
  LayerElementBuiltin_Destroy(result, argc, args, "layer_background_destroy");
}

// Searches only the given layer: a background with that id on another layer of the same room gives
// 0, as do a missing layer and a wrong count.
void F_LayerBackgroundExists(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_background_exists")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) return;
  if (LayerElement_KindOfId(layer, ZqrGI32(args, 1)) == ELEMENT_BACKGROUND) RValue_SetReal(result, 1.0);
}

// Finds the element that bears the same name as its layer, ignoring case. Only the first such
// element is considered: if it is of another kind, the result stays -1 even when a background with
// that name follows it.
void F_LayerBackgroundGetId(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_background_get_id")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  // An unnamed layer has nothing to match, and the name must not be null when it is passed on for
  // comparison.
  if (!layer || !layer->name) return;
  const LayerElement* e = LayerElement_FirstNamed(layer, layer->name);
  if (e != nullptr && e->kind == ELEMENT_BACKGROUND) RValue_SetRealFromInt(result, e->id);
}

}  // namespace

// Only names in this table get their bodies, so a new built-in needs a row here as well as a
// function. Two rows may share one function, as layer_background_sprite and
// layer_background_change do.
void LayerBuiltins_BindBackgrounds() {
  struct Binding {
    const char* name;
    NativeFunction function;
  };
  static const Binding kBindings[] = {
      {"layer_background_get_id", &F_LayerBackgroundGetId},
      {"layer_background_exists", &F_LayerBackgroundExists},
      {"layer_background_create", &F_LayerBackgroundCreate},
      {"layer_background_destroy", &F_LayerBackgroundDestroy},
      {"layer_background_visible", &F_LayerBackgroundVisible},
      {"layer_background_htiled", &F_LayerBackgroundHtiled},
      {"layer_background_vtiled", &F_LayerBackgroundVtiled},
      {"layer_background_xscale", &F_LayerBackgroundXscale},
      {"layer_background_yscale", &F_LayerBackgroundYscale},
      {"layer_background_stretch", &F_LayerBackgroundStretch},
      {"layer_background_blend", &F_LayerBackgroundBlend},
      {"layer_background_alpha", &F_LayerBackgroundAlpha},
      {"layer_background_index", &F_LayerBackgroundIndex},
      {"layer_background_speed", &F_LayerBackgroundSpeed},
      {"layer_background_sprite", &F_LayerBackgroundSprite},
      {"layer_background_change", &F_LayerBackgroundSprite},
      {"layer_background_get_visible", &F_LayerBackgroundGetVisible},
      {"layer_background_get_sprite", &F_LayerBackgroundGetSprite},
      {"layer_background_get_htiled", &F_LayerBackgroundGetHtiled},
      {"layer_background_get_vtiled", &F_LayerBackgroundGetVtiled},
      {"layer_background_get_xscale", &F_LayerBackgroundGetXscale},
      {"layer_background_get_yscale", &F_LayerBackgroundGetYscale},
      {"layer_background_get_stretch", &F_LayerBackgroundGetStretch},
      {"layer_background_get_blend", &F_LayerBackgroundGetBlend},
      {"layer_background_get_alpha", &F_LayerBackgroundGetAlpha},
      {"layer_background_get_index", &F_LayerBackgroundGetIndex},
      {"layer_background_get_speed", &F_LayerBackgroundGetSpeed},
  };
  for (const Binding& b : kBindings) BuiltinFunction_Replace(b.name, b.function);
}
