// The built-in variables of the instance that is self: position and motion,
// identity, flags and alarms, sprite and drawing state, path and timeline,
// layer and sequence membership.
// Invariants: a setter stores into a float field only after narrowing to a
// 32-bit float, into an integer field only after rounding (ties to even) or
// truncating as its row says; motion setters keep hspeed/vspeed and
// speed/direction consistent; nothing here dereferences self unless it is an
// instance (for anything else a getter yields undefined and a setter does
// nothing).
#include <cmath>
#include <cstring>

#include "engine/script/ArgGetters.h"
#include "engine/script/RoomHooks.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/script/builtins/BuiltinVariablesAccessors.h"
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "engine/value/Instance.h"

// Declares `in` in the using function and needs parameters named self and out. It expands to two
// statements with the last semicolon left to the user, so it must stand at function level, not
// under an unbraced if.
#define INSTANCE_GETTER_PROLOGUE             \
  CInstance* in = BuiltinVar_Instance(self); \
  if (!in) return BuiltinVar_Undefined(out)
// Returning true makes an assignment on a non-instance a silent no-op. It comes before any
// conversion of value, so even a value that is not a number raises nothing there.
#define INSTANCE_SETTER_PROLOGUE             \
  CInstance* in = BuiltinVar_Instance(self); \
  if (!in) return true

// A getter whose result is one expression of `in`, and a setter whose work is
// one statement on `in` with `value`.
#define INSTANCE_GETTER(name, result)                     \
  bool GV_##name(CInstance* self, int32_t, RValue* out) { \
    INSTANCE_GETTER_PROLOGUE;                             \
    return (result);                                      \
  }
// The statement runs once, after the check, and may use `in` and `value`. Its commas have to sit
// inside parentheses, or the preprocessor would split it into more arguments.
#define INSTANCE_SETTER(name, statement)                    \
  bool SV_##name(CInstance* self, int32_t, RValue* value) { \
    INSTANCE_SETTER_PROLOGUE;                               \
    statement;                                              \
    return true;                                            \
  }

namespace {

// Reads as exactly 1 or 0, wherever the bit lies in m_instanceFlags.
bool Flag(RValue* out, const CInstance* in, uint32_t flag) {
  return BuiltinVar_Real(out, (in->m_instanceFlags & flag) ? 1.0 : 0.0);
}

// Changes only the given bits and triggers nothing else. A flag with side effects, such as solid,
// needs its own setter.
void SetFlag(CInstance* in, uint32_t flag, bool on) {
  in->m_instanceFlags = on ? (in->m_instanceFlags | flag) : (in->m_instanceFlags & ~flag);
}

// The alarm an access selects: its index when 0..11, else alarm 0.
int32_t AlarmIndex(int32_t arrayIndex) {
  // The unsigned cast covers both ends with one comparison: -1 becomes 4294967295 and fails like
  // 12 does, and both select alarm 0.
  return static_cast<uint32_t>(arrayIndex) < uint32_t(INSTANCE_ALARM_COUNT) ? arrayIndex : 0;
}

// info is meaningful only when this returns true; a missing hook counts as having no sprite.
bool SpriteOf(const CInstance* in, InstanceSpriteInfo* info) {
  return Instance_Hooks.spriteInfo && Instance_Hooks.spriteInfo(in->m_spriteIndex, info);
}

// edge indexes m_bbox: 0 left, 1 top, 2 right, 3 bottom. It is not checked, so callers must stay
// within 0 to 3.
bool BoundingBoxEdge(RValue* out, CInstance* in, int32_t edge) {
  // The box is computed lazily: changes only mark it dirty, and the first read afterwards
  // recomputes it. Reading m_bbox without this step could return the box from before the change.
  // Without a hook the stored box is returned as it is.
  if ((in->m_instanceFlags & INSTANCE_BBOX_DIRTY) && Instance_Hooks.computeBoundingBox) {
    Instance_Hooks.computeBoundingBox(in, false);
  }
  return BuiltinVar_Real(out, in->m_bbox[edge]);
}

// Shared by sprite_index and mask_index, so both accept the same values: they are read as sprite
// references rather than simply rounded.
int32_t SpriteRef(RValue* value) { return ZqrGRefRanged(value, 0, BUILTIN_REF_SPRITE, 0, nullptr, true, false); }

}  // namespace

// ---------------------------------------------------------------------------
// Position and motion

bool GV_x(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BuiltinVar_Real(out, in->m_x);
}
bool SV_x(CInstance* self, int32_t, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  // Moves through SetPosition, with the other coordinate passed unchanged, instead of storing the
  // field as xprevious does. Anything tied to a move belongs in that one method.
  in->SetPosition(BuiltinVar_Float(value), in->m_y);
  return true;
}
bool GV_y(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BuiltinVar_Real(out, in->m_y);
}
bool SV_y(CInstance* self, int32_t, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  in->SetPosition(in->m_x, BuiltinVar_Float(value));
  return true;
}

// For fields that nothing else has to follow: the setter is a bare store. Narrowing shows on
// reading back, as 0.1 returns about 0.100000001.
#define STORED_FLOAT(name, field)                        \
  INSTANCE_GETTER(name, BuiltinVar_Real(out, in->field)) \
  INSTANCE_SETTER(name, in->field = BuiltinVar_Float(value))
// Assigning any of these changes only the named field; setting xprevious or xstart, for instance,
// does not move the instance.
STORED_FLOAT(xprevious, m_xPrevious)
STORED_FLOAT(yprevious, m_yPrevious)
STORED_FLOAT(xstart, m_xStart)
STORED_FLOAT(ystart, m_yStart)
STORED_FLOAT(friction, m_friction)
STORED_FLOAT(gravity, m_gravity)
STORED_FLOAT(gravity_direction, m_gravityDirection)
STORED_FLOAT(image_speed, m_imageSpeed)
#undef STORED_FLOAT

#define MOTION(name, field, setter)                      \
  INSTANCE_GETTER(name, BuiltinVar_Real(out, in->field)) \
  INSTANCE_SETTER(name, in->setter(BuiltinVar_Float(value)))
MOTION(hspeed, m_hspeed, SetHSpeed)
MOTION(vspeed, m_vspeed, SetVSpeed)
MOTION(speed, m_speed, SetSpeed)
MOTION(direction, m_direction, SetDirection)
MOTION(image_xscale, m_imageXScale, SetImageXScale)
MOTION(image_yscale, m_imageYScale, SetImageYScale)
MOTION(image_angle, m_imageAngle, SetImageAngle)
#undef MOTION

// ---------------------------------------------------------------------------
// Identity, flags and alarms

bool GV_id(CInstance* self, int32_t, RValue* out) {
  // self may be a plain struct here, so it is viewed through the common base until its kind is
  // known.
  const auto* object = reinterpret_cast<const ZqrObjectBase*>(self);
  // A struct whose class name is "Object" reads as id -1. Structs with another class name, or
  // none, go on to the prologue and read as undefined. The null checks must come before strcmp.
  if (object && object->m_kind == OBJECT_KIND_STRUCT && object->m_className &&
      std::strcmp(object->m_className, "Object") == 0) {
    return BuiltinVar_Real(out, -1.0);
  }
  INSTANCE_GETTER_PROLOGUE;
  return BuiltinVar_Ref(out, BUILTIN_REF_INSTANCE, in->m_id);
}

bool GV_object_index(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BuiltinVar_Ref(out, BUILTIN_REF_OBJECT, in->m_objectIndex);
}

bool GV_alarm(CInstance* self, int32_t arrayIndex, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BuiltinVar_Real(out, in->GetAlarm(AlarmIndex(arrayIndex)));
}
bool SV_alarm(CInstance* self, int32_t arrayIndex, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  // Alarms truncate toward zero where most integer fields round: 2.9 sets 2, and -0.5 sets 0.
  in->SetAlarm(AlarmIndex(arrayIndex), Script_TruncateToInt32(BuiltinVar_Number(value)));
  return true;
}

bool GV_solid(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return Flag(out, in, INSTANCE_SOLID);
}
bool SV_solid(CInstance* self, int32_t, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  // The value is narrowed and rounded before the test, so 0.5 counts as not solid while 0.6 and -1
  // count as solid.
  if (BuiltinVar_NonZero(value)) {
    // The box is marked dirty along with the flag, so the next read of an edge recomputes it. The
    // flag is set before UpdateCollisionLink runs, so that call already sees a solid instance.
    in->m_instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
    in->UpdateCollisionLink();
    return true;
  }
  in->m_instanceFlags &= ~INSTANCE_SOLID;
  const bool forAll = Instance_Hooks.collisionForAllObjects && Instance_Hooks.collisionForAllObjects();
  // A missing object or hook counts as having no flags, which leaves the decision to forAll alone.
  const uint32_t objectFlags =
      (in->m_object && Instance_Hooks.objectFlags) ? Instance_Hooks.objectFlags(in->m_object) : 0;
  // No longer being solid is not enough to leave the tree: the instance stays when collision
  // covers all objects or when its object has either bit of 0x28 set.
  if (!forAll && (objectFlags & 0x28) == 0) in->RemoveFromCollisionTree();
  return true;
}

// A flag read as 0/1 and set from `on`, an expression of `value`.
#define FLAG_RW(name, flag, on)              \
  INSTANCE_GETTER(name, Flag(out, in, flag)) \
  INSTANCE_SETTER(name, SetFlag(in, flag, on))
// visible and persistent change nothing but their bit. The value is rounded first, so 0.4 turns
// the flag off.
FLAG_RW(visible, INSTANCE_VISIBLE, BuiltinVar_NonZero(value))
FLAG_RW(persistent, INSTANCE_PERSISTENT, BuiltinVar_NonZero(value))
bool GV_managed(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return Flag(out, in, INSTANCE_MANAGED);
}
bool GV_in_collision_tree(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return Flag(out, in, INSTANCE_IN_COLLISION_TREE);
}

bool GV_depth(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BuiltinVar_Real(out, in->m_depth);
}
bool SV_depth(CInstance* self, int32_t, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  const float depth = BuiltinVar_Float(value);
  // Compared after narrowing, because m_depth is a float: a double 0.1 would never equal its
  // stored form, and every repeated assignment would queue the instance again.
  if (depth == in->m_depth) return true;
  in->m_depth = depth;
  // Queued after the store, so the queue never holds this instance with its old depth still in the
  // field.
  DepthChangeQueue_Add(in);
  return true;
}

// ---------------------------------------------------------------------------
// Bounding box

bool GV_bbox_left(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BoundingBoxEdge(out, in, 0);
}
bool GV_bbox_top(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BoundingBoxEdge(out, in, 1);
}
bool GV_bbox_right(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BoundingBoxEdge(out, in, 2);
}
bool GV_bbox_bottom(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BoundingBoxEdge(out, in, 3);
}

// ---------------------------------------------------------------------------
// Sprite, image and drawing

bool GV_sprite_index(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BuiltinVar_Ref(out, BUILTIN_REF_SPRITE, in->m_spriteIndex);
}
bool SV_sprite_index(CInstance* self, int32_t, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  in->SetSpriteIndex(SpriteRef(value));
  return true;
}
bool GV_mask_index(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BuiltinVar_Ref(out, BUILTIN_REF_SPRITE, in->m_maskIndex);
}
bool SV_mask_index(CInstance* self, int32_t, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  in->SetMaskIndex(SpriteRef(value));
  return true;
}

bool GV_image_index(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  // Read through GetImageIndex rather than from m_imageIndex, while the setter below writes the
  // field directly.
  return BuiltinVar_Real(out, in->GetImageIndex());
}
bool SV_image_index(CInstance* self, int32_t, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  in->m_imageIndex = BuiltinVar_Float(value);
  // The wrapped cycles belong to the old playback position, so they are cleared whenever a script
  // picks a frame; image_single does the same.
  in->m_wrappedImageCycles = 0.0f;
  return true;
}

// Combines frame and speed in one variable: -1 means the animation is running, anything else is
// the frame it is held on.
bool GV_image_single(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  if (in->m_imageSpeed != 0.0f) return BuiltinVar_Real(out, -1.0);
  return BuiltinVar_Real(out, in->GetImageIndex());
}
bool SV_image_single(CInstance* self, int32_t, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  const double v = BuiltinVar_Number(value);
  // A negative number restarts the animation at speed 1 and leaves the current frame alone.
  // Assigning 3 instead selects frame 3 and sets the speed to 0, which is what makes the getter
  // report a frame again.
  if (v < 0.0) {
    in->m_imageSpeed = 1.0f;
    return true;
  }
  in->m_imageIndex = BuiltinVar_ToFloat(v);
  in->m_wrappedImageCycles = 0.0f;
  in->m_imageSpeed = 0.0f;
  return true;
}

bool GV_image_number(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BuiltinVar_Real(out, in->GetImageNumber());
}

// Scales a sprite measure by the instance's own scale and keeps the sign: a width of 32 at scale
// -2 reads as -64. Without sprite information the result is 0.
#define SPRITE_METRIC(name, field, scale)                                    \
  bool GV_##name(CInstance* self, int32_t, RValue* out) {                    \
    INSTANCE_GETTER_PROLOGUE;                                                \
    InstanceSpriteInfo info{};                                               \
    if (!SpriteOf(in, &info)) return BuiltinVar_Real(out, 0.0);              \
    return BuiltinVar_Real(out, static_cast<float>(info.field) * in->scale); \
  }
SPRITE_METRIC(sprite_width, width, m_imageXScale)
SPRITE_METRIC(sprite_height, height, m_imageYScale)
SPRITE_METRIC(sprite_xoffset, xOrigin, m_imageXScale)
SPRITE_METRIC(sprite_yoffset, yOrigin, m_imageYScale)
#undef SPRITE_METRIC

bool GV_image_alpha(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BuiltinVar_Real(out, in->m_imageAlpha);
}
bool SV_image_alpha(CInstance* self, int32_t, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  in->m_imageAlpha = BuiltinVar_Float(value);
  // Must follow the store, so the flag is worked out from the new alpha. image_blend has the same
  // order.
  in->UpdateSimpleDrawFlag();
  return true;
}
bool GV_image_blend(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return BuiltinVar_Real(out, in->m_imageBlend);
}
bool SV_image_blend(CInstance* self, int32_t, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  // Read as an unsigned 32-bit integer, not as a rounded signed one, so values with the top bit
  // set are kept.
  in->m_imageBlend = ZqrGU32(value, 0);
  in->UpdateSimpleDrawFlag();
  return true;
}

// ---------------------------------------------------------------------------
// Path and timeline: without a state the getters read the listed values;
// every setter makes the state first.

bool GV_path_index(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  // Without a path state the result is still a path reference, with index -1, not undefined.
  return BuiltinVar_Ref(out, BUILTIN_REF_PATH, in->m_pathState ? in->m_pathState->pathIndex : -1);
}

// The null test makes reading free of side effects: a getter never creates a state just to report
// a default.
#define PATH_GETTER(name, field, absent) \
  INSTANCE_GETTER(name, BuiltinVar_Real(out, in->m_pathState ? in->m_pathState->field : (absent)))
// The setter has no null test of its own, since the instance method it calls deals with the state.
#define PATH_FLOAT(name, field, absent, setter) \
  PATH_GETTER(name, field, absent)              \
  INSTANCE_SETTER(name, in->setter(BuiltinVar_Float(value)))
// The third argument is what a script reads before any state exists: scale is 1, the neutral
// factor, the timeline fields are -1, and the others are 0.
PATH_FLOAT(path_position, pathPosition, 0.0, SetPathPosition)
PATH_FLOAT(path_positionprevious, pathPositionPrevious, 0.0, SetPathPositionPrevious)
PATH_FLOAT(path_speed, pathSpeed, 0.0, SetPathSpeed)
PATH_FLOAT(path_scale, pathScale, 1.0, SetPathScale)
PATH_FLOAT(path_orientation, pathOrientation, 0.0, SetPathOrientation)
PATH_FLOAT(timeline_position, timelinePosition, -1.0, SetTimelinePosition)
PATH_FLOAT(timeline_speed, timelineSpeed, -1.0, SetTimelineSpeed)
#undef PATH_FLOAT

// Integer fields written as "narrowed to a float, then rounded".
#define PATH_INT(name, field, absent, setter) \
  PATH_GETTER(name, field, absent)            \
  INSTANCE_SETTER(name, in->setter(BuiltinVar_RoundToInt(static_cast<double>(BuiltinVar_Float(value)))))
PATH_INT(path_endaction, pathEndAction, 0, SetPathEndAction)
PATH_INT(timeline_index, timelineIndex, -1, SetTimelineIndex)
#undef PATH_INT
#undef PATH_GETTER

FLAG_RW(timeline_running, INSTANCE_TIMELINE_RUNNING, BuiltinVar_AtLeastOne(value))
FLAG_RW(timeline_loop, INSTANCE_TIMELINE_LOOP, BuiltinVar_AtLeastOne(value))

// ---------------------------------------------------------------------------
// Layer and sequences

bool GV_layer(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  // Stays -1 unless every test passes: the instance is flagged as on a layer, the layer is found,
  // and it is not dynamic. With no layerIsDynamic hook, a found layer counts as not dynamic.
  int32_t layerId = -1;
  if ((in->m_instanceFlags & INSTANCE_ON_LAYER) && Room_Hooks.layerFindById) {
    RoomLayer* layer = Room_Hooks.layerFindById(in->m_layer);
    const bool dynamic = layer && Room_Hooks.layerIsDynamic && Room_Hooks.layerIsDynamic(layer);
    if (layer && !dynamic) layerId = in->m_layer;
  }
  return BuiltinVar_Ref(out, BUILTIN_REF_LAYER, layerId);
}
bool SV_layer(CInstance* self, int32_t, RValue* value) {
  INSTANCE_SETTER_PROLOGUE;
  // The value is converted before anything changes, so the instance does not leave its old layer
  // until the new id is known.
  const int32_t layerId = ZqrGRefRanged(value, 0, BUILTIN_REF_LAYER, 0, nullptr, true, false);
  // Runs while m_layer still holds the old id, which the hook may need to find the layer being
  // left; storing the new id first would hide it.
  if (Room_Hooks.layerRemoveInstance) Room_Hooks.layerRemoveInstance(in);
  in->m_layer = layerId;
  RoomLayer* layer = Room_Hooks.layerFindById ? Room_Hooks.layerFindById(layerId) : nullptr;
  // The id is stored even when no such layer is found; the instance is then simply not added to
  // one. This setter never touches INSTANCE_ON_LAYER itself.
  if (layer && Room_Hooks.layerAddInstance) Room_Hooks.layerAddInstance(layer, in);
  return true;
}

bool GV_in_sequence(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  return Flag(out, in, INSTANCE_IN_SEQUENCE);
}
bool GV_sequence_instance(CInstance* self, int32_t, RValue* out) {
  INSTANCE_GETTER_PROLOGUE;
  // An instance outside any sequence has no object to hand out, so the script reads undefined
  // instead of a null object.
  if (!in->m_sequenceInstance) return BuiltinVar_Undefined(out);
  RValue_InitObject(out, in->m_sequenceInstance);
  return true;
}
// Unlike visible, the value is read by the boolean argument getter, so the rounding rule of
// BuiltinVar_NonZero is not applied here.
FLAG_RW(drawn_by_sequence, INSTANCE_DRAWN_BY_SEQUENCE, ZqrGB(value, 0))
#undef FLAG_RW
