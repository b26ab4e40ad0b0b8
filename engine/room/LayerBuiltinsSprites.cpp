// Sprite element built-ins (layer_sprite_*).
// Invariant: a setter or getter acts only on a sprite element of the target
// room; an unknown id or an element of another kind leaves the preset and
// changes nothing. Getters whose preset is not -1 show -1 for a wrong count.
#include <strings.h>

#include <cmath>

#include "engine/room/LayerBuiltins.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"

namespace {

using Args = RValue*;

// The setters and getters below reach their element through this gate. An id that belongs to, say,
// a sequence element gives null just like an unknown one, and neither case prints a message.
LayerElement* SpriteElement(const RValue* args) {
  LayerElement* e = ElementArg_Find(Layer_GetTargetRoom(), args, 0);
  return e && e->kind == ELEMENT_SPRITE ? e : nullptr;
}

// ---- getters ----------------------------------------------------------------------------------

template <typename T, T SpriteElementData::*Field>
void SpriteGetter(RValue* result, int32_t argc, Args args, const char* name, double preset) {
  // The result is preset twice: -1 stands while the count is unchecked, and then the getter's own
  // preset takes over. layer_sprite_get_xscale thus gives -1 for a wrong count, 1 for an unknown
  // element and the stored scale otherwise.
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, name)) return;
  RValue_SetReal(result, preset);
  // A double holds every int32_t, uint32_t and float value exactly, so the one conversion suits
  // all field types and a blend colour keeps its full 32 bits.
  if (LayerElement* e = SpriteElement(args)) RValue_SetReal(result, double(e->sprite.*Field));
}

// type has to be the field's declared type: a member pointer used as a template argument is not
// converted, so a mismatch does not compile.
#define QXL_SPRITE_GETTER(fn, type, field, name, preset)                     \
  void fn(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) {         \
    SpriteGetter<type, &SpriteElementData::field>(r, argc, a, name, preset); \
  }
// The sprite and the image index answer -1 for a missing element, as 0 could be taken for a real
// index. The scales answer 1 and the rest 0.
QXL_SPRITE_GETTER(F_LayerSpriteGetSprite, int32_t, sprite, "layer_sprite_get_sprite", -1.0)
QXL_SPRITE_GETTER(F_LayerSpriteGetIndex, float, imageIndex, "layer_sprite_get_index", -1.0)
QXL_SPRITE_GETTER(F_LayerSpriteGetSpeed, float, imageSpeed, "layer_sprite_get_speed", 0.0)
QXL_SPRITE_GETTER(F_LayerSpriteGetXscale, float, xscale, "layer_sprite_get_xscale", 1.0)
QXL_SPRITE_GETTER(F_LayerSpriteGetYscale, float, yscale, "layer_sprite_get_yscale", 1.0)
QXL_SPRITE_GETTER(F_LayerSpriteGetAngle, float, angle, "layer_sprite_get_angle", 0.0)
QXL_SPRITE_GETTER(F_LayerSpriteGetBlend, uint32_t, blend, "layer_sprite_get_blend", 0.0)
QXL_SPRITE_GETTER(F_LayerSpriteGetAlpha, float, alpha, "layer_sprite_get_alpha", 0.0)
QXL_SPRITE_GETTER(F_LayerSpriteGetX, float, x, "layer_sprite_get_x", 0.0)
QXL_SPRITE_GETTER(F_LayerSpriteGetY, float, y, "layer_sprite_get_y", 0.0)
#undef QXL_SPRITE_GETTER

// ---- setters ----------------------------------------------------------------------------------

template <float SpriteElementData::*Field>
void SpriteFloatSetter(RValue* result, int32_t argc, Args args, const char* name) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, name)) return;
  // No clamp is made here, so an alpha above 1 or a scale of 0 is kept. The value argument is read
  // only when there is an element to write to.
  if (LayerElement* e = SpriteElement(args)) e->sprite.*Field = ZqrGF(args, 1);
}

#define QXL_SPRITE_SETTER(fn, field, name)                           \
  void fn(RValue* r, CInstance*, CInstance*, int32_t argc, Args a) { \
    SpriteFloatSetter<&SpriteElementData::field>(r, argc, a, name);  \
  }
// imageIndex has no row in this list because it must be wrapped and turned into a sequence
// position, which F_LayerSpriteIndex does.
QXL_SPRITE_SETTER(F_LayerSpriteSpeed, imageSpeed, "layer_sprite_speed")
QXL_SPRITE_SETTER(F_LayerSpriteXscale, xscale, "layer_sprite_xscale")
QXL_SPRITE_SETTER(F_LayerSpriteYscale, yscale, "layer_sprite_yscale")
QXL_SPRITE_SETTER(F_LayerSpriteAngle, angle, "layer_sprite_angle")
QXL_SPRITE_SETTER(F_LayerSpriteAlpha, alpha, "layer_sprite_alpha")
QXL_SPRITE_SETTER(F_LayerSpriteX, x, "layer_sprite_x")
QXL_SPRITE_SETTER(F_LayerSpriteY, y, "layer_sprite_y")
#undef QXL_SPRITE_SETTER

void F_LayerSpriteChange(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_sprite_change")) return;
  // Just the sprite number changes. imageIndex and sequencePosition stay as they are, so a script
  // that also wants another frame has to call layer_sprite_index.
  if (LayerElement* e = SpriteElement(args)) e->sprite.sprite = ZqrGI32(args, 1);
}

void F_LayerSpriteBlend(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_sprite_blend")) return;
  // Read unsigned: colours with alpha above 0x7F are above the int32 range.
  if (LayerElement* e = SpriteElement(args)) e->sprite.blend = ZqrGU32(args, 1);
}

// Unchanged when already in [0, count), else wrapped into it.
float Float_WrapPositive(float value, float count) {
  if (value >= 0.0f && value < count) return value;
  // fmod keeps the sign of value, so count is added and the sum folded once more. With a count of
  // 4, -0.5 goes through -0.5 and 3.5 to 3.5, and 9.25 goes through 1.25 and 5.25 to 1.25. count
  // must be above 0, which the caller checks.
  float wrapped = std::fmod(std::fmod(value, count) + count, count);
  // The comparison is also false for NaN, so a NaN coming out of fmod ends as 0.
  return wrapped < count ? wrapped : 0.0f;
}

void F_LayerSpriteIndex(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // Preset to 0 where the other setters of this file use -1, and it stays 0 after a successful
  // call.
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_sprite_index")) return;
  LayerElement* e = SpriteElement(args);
  if (!e) return;
  const float index = ZqrGF(args, 1);
  const RoomServiceHooks& h = RoomService_Hooks;
  // A missing hook counts as a sprite without keyframes, so the index is then stored unwrapped.
  const int32_t keyframes = h.spriteFrameKeyframeCount ? h.spriteFrameKeyframeCount(e->sprite.sprite) : 0;
  // Without keyframes there is no count to wrap by. Infinity and NaN would come out of
  // Float_WrapPositive as 0, but on this path they are stored as given. sequencePosition is not
  // touched here.
  if (keyframes <= 0 || !std::isfinite(index)) {
    e->sprite.imageIndex = index;
    return;
  }
  const float wrapped = Float_WrapPositive(index, float(keyframes));
  // The whole part picks the keyframe and the fraction the place inside it. With 4 keyframes,
  // index 5.25 wraps to 1.25, so keyframe 1 is used; if it starts at 10 with length 8, the
  // position is 10 + 0.25 * 8 = 12. Since wrapped is in [0, keyframes), the keyframe number cannot
  // reach the count.
  const float whole = std::trunc(wrapped);
  float start = 0.0f, length = 0.0f;
  // When the keyframe cannot be read, sequencePosition keeps its old value, but the wrapped index
  // below is still stored.
  if (h.spriteFrameKeyframe && h.spriteFrameKeyframe(e->sprite.sprite, int32_t(whole), &start, &length))
    e->sprite.sequencePosition = start + (wrapped - whole) * length;
  e->sprite.imageIndex = wrapped;
}

// ---- create, destroy, exists, get id ------------------------------------------------------------

void F_LayerSpriteCreate(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 4, "layer_sprite_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  RoomLayer* layer = LayerArg_Find(room, args, 0);
  // Tested before the element is made, so the error return has nothing to dispose of.
  if (!layer) {
    Error_Raise("layer_sprite_create() - could not find specified layer in current room\n");
    return;
  }
  LayerElement* e = LayerElement_New(ELEMENT_SPRITE);
  // The sprite is the last script argument, after layer, x and y. It is stored without a check
  // that such a sprite exists.
  e->sprite.sprite = ZqrGI32(args, 3);
  e->sprite.x = ZqrGF(args, 1);
  e->sprite.y = ZqrGF(args, 2);
  RValue_SetRealFromInt(result, Layer_AddElement(room, layer, e, room == Room_Current()));
}

void F_LayerSpriteDestroy(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  // The shared routine takes over the whole call, so nothing is preset or counted here.
  LayerElementBuiltin_Destroy(result, argc, args, "layer_sprite_destroy");
}

void F_LayerSpriteExists(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_sprite_exists")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) return;
  // An id found on the layer but belonging to another kind of element answers 0, just like an
  // unknown id.
  if (LayerElement_KindOfId(layer, ZqrGI32(args, 1)) == ELEMENT_SPRITE) RValue_SetReal(result, 1.0);
}

void F_LayerSpriteGetId(RValue* result, CInstance*, CInstance*, int32_t argc, Args args) {
  RValue_SetReal(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_sprite_get_id")) return;
  RoomLayer* layer = LayerArg_Find(Layer_GetTargetRoom(), args, 0);
  if (!layer) return;
  const char* name = ZqrGS(args, 1);
  if (!name) return;
  // The name lookup yields one element and its kind is tested afterwards. If that element is not a
  // sprite, the result stays -1 and no further element is tried.
  const LayerElement* e = LayerElement_FirstNamed(layer, name);
  if (e != nullptr && e->kind == ELEMENT_SPRITE) RValue_SetRealFromInt(result, e->id);
}

}  // namespace

// Called to put the functions above into the built-in table. They are local to this file, so a
// function without a row cannot be reached from a script.
void LayerBuiltins_BindSprites() {
  struct Binding {
    const char* name;
    NativeFunction function;
  };
  static const Binding kBindings[] = {
      {"layer_sprite_get_id", &F_LayerSpriteGetId},
      {"layer_sprite_exists", &F_LayerSpriteExists},
      {"layer_sprite_create", &F_LayerSpriteCreate},
      {"layer_sprite_destroy", &F_LayerSpriteDestroy},
      {"layer_sprite_change", &F_LayerSpriteChange},
      {"layer_sprite_index", &F_LayerSpriteIndex},
      {"layer_sprite_speed", &F_LayerSpriteSpeed},
      {"layer_sprite_xscale", &F_LayerSpriteXscale},
      {"layer_sprite_yscale", &F_LayerSpriteYscale},
      {"layer_sprite_angle", &F_LayerSpriteAngle},
      {"layer_sprite_blend", &F_LayerSpriteBlend},
      {"layer_sprite_alpha", &F_LayerSpriteAlpha},
      {"layer_sprite_x", &F_LayerSpriteX},
      {"layer_sprite_y", &F_LayerSpriteY},
      {"layer_sprite_get_sprite", &F_LayerSpriteGetSprite},
      {"layer_sprite_get_index", &F_LayerSpriteGetIndex},
      {"layer_sprite_get_speed", &F_LayerSpriteGetSpeed},
      {"layer_sprite_get_xscale", &F_LayerSpriteGetXscale},
      {"layer_sprite_get_yscale", &F_LayerSpriteGetYscale},
      {"layer_sprite_get_angle", &F_LayerSpriteGetAngle},
      {"layer_sprite_get_blend", &F_LayerSpriteGetBlend},
      {"layer_sprite_get_alpha", &F_LayerSpriteGetAlpha},
      {"layer_sprite_get_x", &F_LayerSpriteGetX},
      {"layer_sprite_get_y", &F_LayerSpriteGetY},
  };
  for (const Binding& b : kBindings) BuiltinFunction_Replace(b.name, b.function);
}
