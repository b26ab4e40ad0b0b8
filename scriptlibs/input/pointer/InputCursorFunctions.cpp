// The public cursor functions: position and coordinate space, limits,
// movement settings, and the gyro and mouse settings of a player.
// Invariant: the player-index check runs before any member is read or
// written; only the setters the library lets act on every player take -3,
// and they test for it before the check; values other than the index are
// stored as given.
#include <cmath>
#include <cstdint>
#include <limits>

#include "scriptlibs/input/config/InputConfigMultiplayer.h"
#include "scriptlibs/input/players/InputPlayerNames.h"
#include "scriptlibs/input/players/InputRecords.h"
#include "scriptlibs/input/pointer/InputCursor.h"
#include "scriptlibs/input/system/InputPlayerIndex.h"
#include "scriptlibs/input/system/InputScriptFile.h"
#include "scriptlibs/input/system/InputScripts.h"
#include "scriptlibs/input/system/InputState.h"

namespace input_pointer {

namespace {

// The gyro description's static, "_result" (another pointer file binds the name too).
inline CVariableBinding var_gyro_params_result{"_result"};

// Negative, so it can never be a real slot. The index check would turn it away, which is why
// EveryPlayer has to see it first.
constexpr double kAllPlayers = -3;

// The player at a checked index; undefined when the check reported.
CValue PlayerAt(CScriptFrame& f, const NameBinding& script, const CValue& index) {
  // The state is looked up before the index is checked, and the player is read from it only after
  // the check has passed.
  const CValue state = InputLib_StateOf(f, script);
  const int32_t slot = InputLib_PlayerIndex(f, index);
  // Where the report returns, the call goes no further.
  if (InputLib_IsNumber(index) && (std::isnan(index.Real()) || index < 0.0 || index >= INPUT_MAX_PLAYERS))
    return CValue();
  // An index that is not a number skips the test above, so the slot chosen by InputLib_PlayerIndex
  // decides here.
  return Var(state, var___players).Get()[slot];
}
// Passes a failed check on as undefined. Callers test the result with InputLib_IsStruct before
// they touch a member.
CValue CursorAt(CScriptFrame& f, const NameBinding& script, const CValue& index) {
  const CValue player = PlayerAt(f, script, index);
  return InputLib_IsStruct(player) ? CValue(Var(player, var___cursor).Get()) : CValue();
}

// Runs one call per player for the all-players value; true when it did.
template <typename Call>
bool EveryPlayer(const CValue& index, Call call) {
  if (!(index == kAllPlayers)) return false;
  // The callers below call their own public script again with each index. Those are zero or more,
  // so the repeated call takes the single-player path and does not come back here.
  for (int32_t i = 0; i < INPUT_MAX_PLAYERS; ++i) call(CValue(i));
  return true;
}

// A requested space that means the cursor's own: undefined or a null pointer.
bool OwnSpace(const CValue& space) { return space.IsUndefined() || space.Kind() == VALUE_PTR; }

// Both coordinates go in even though one comes out, because the transform works on a point and not
// on a single axis.
CValue Transformed(CScriptFrame& f, const CValue& x, const CValue& y, const CValue& from, const CValue& to,
                   const char* member) {
  const CValue r = f.Call(qxl_Script___input_transform_coordinate, {x, y, from, to, CValue()});
  return InputLib_Member(f, r, member);
}

// Reads the stored position in the cursor's own space and converts it to the requested one. A
// failed index check gives undefined.
CValue Position(CScriptFrame& f, const NameBinding& script, const char* member) {
  const CValue cursor = CursorAt(f, script, f.Arg(0));
  if (!InputLib_IsStruct(cursor)) return CValue();
  const CValue own = Var(cursor, var___coord_space).Get();
  // With no space requested, source and target are the same code; the transform is still called.
  const CValue to = OwnSpace(f.Arg(1)) ? own : f.Arg(1);
  return Transformed(f, Var(cursor, var___x).Get(), Var(cursor, var___y).Get(), own, to, member);
}

// The two bindings and the member name must belong to the same axis, since the direct path uses
// the bindings and the converted path uses the name.
CValue Motion(CScriptFrame& f, const NameBinding& script, const CVariableBinding& axis,
              const CVariableBinding& previous, const char* member) {
  const CValue cursor = CursorAt(f, script, f.Arg(0));
  if (!InputLib_IsStruct(cursor)) return CValue();
  const CValue own = Var(cursor, var___coord_space).Get();
  const CValue to = f.Arg(1);
  // In the cursor's own space the difference needs no conversion.
  if (OwnSpace(to) || to == own) return Var(cursor, axis).Get() - Var(cursor, previous).Get();
  // Both end points are converted and then subtracted, so that an offset between the spaces
  // cancels out. If a space mapped x to 2x + 50, a move from 100 to 110 would give 270 - 250 = 20,
  // while converting the difference 10 would give 70.
  const CValue now = Transformed(f, Var(cursor, var___x).Get(), Var(cursor, var___y).Get(), own, to, member);
  const CValue before =
      Transformed(f, Var(cursor, var___prev_x).Get(), Var(cursor, var___prev_y).Get(), own, to, member);
  return now - before;
}

// An array slot as array reads take a script's index (truncated); a value
// beyond int32 stays out of range.
int32_t Slot(const CValue& index) {
  const double v = std::trunc(index.Real());
  // The range is tested before the cast because converting an out-of-range double to an integer is
  // undefined in C++. The negated form catches NaN as well.
  if (!(v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// Writes all eight limit members at once, so choosing one mode clears the other two. The undefined
// entries in the caller's array do the clearing.
void WriteLimits(CScriptFrame& f, const NameBinding& script, const CValue& index, const CValue values[8]) {
  const CValue cursor = CursorAt(f, script, index);
  if (!InputLib_IsStruct(cursor)) return;
  // The order is a contract with the callers' arrays: entries 0 to 3 are the edges, 4 to 6 the
  // circle and 7 the margin.
  const CVariableBinding* members[] = {
      &var___limit_l, &var___limit_t, &var___limit_r,      &var___limit_b,
      &var___limit_x, &var___limit_y, &var___limit_radius, &var___limit_boundary_margin};
  for (int32_t i = 0; i < 8; ++i) Var(cursor, *members[i]) = values[i];
  // Applies the new limit at once, so a position read before the next tick already respects it.
  InputLib_CallMethod(f, cursor, var___limit);
}

}  // namespace

// ---- position and coordinate space ----------------------------------------------------

QXL_SCRIPT(input_cursor_x) { f.Return(Position(f, qxl_id_input_cursor_x, "x")); }
INPUT_SCRIPT_FILE(input_cursor_x) {}
QXL_SCRIPT(input_cursor_y) { f.Return(Position(f, qxl_id_input_cursor_y, "y")); }
INPUT_SCRIPT_FILE(input_cursor_y) {}
// Takes the difference from the position saved at the start of the last tick, or moved along by a
// set since then.
QXL_SCRIPT(input_cursor_dx) { f.Return(Motion(f, qxl_id_input_cursor_dx, var___x, var___prev_x, "x")); }
INPUT_SCRIPT_FILE(input_cursor_dx) {}
QXL_SCRIPT(input_cursor_dy) { f.Return(Motion(f, qxl_id_input_cursor_dy, var___y, var___prev_y, "y")); }
INPUT_SCRIPT_FILE(input_cursor_dy) {}

// Returns the stored code as it is; a failed index check leaves the result unset.
QXL_SCRIPT(input_cursor_coord_space_get) {
  const CValue cursor = CursorAt(f, qxl_id_input_cursor_coord_space_get, f.Arg(0));
  if (InputLib_IsStruct(cursor)) f.Return(Var(cursor, var___coord_space).Get());
}
INPUT_SCRIPT_FILE(input_cursor_coord_space_get) {}

// Arguments: space, player index (-3: every player, stopping at the first error).
QXL_SCRIPT(input_cursor_coord_space_set) {
  const CValue space = f.Arg(0);
  const CValue state = InputLib_StateOf(f, qxl_id_input_cursor_coord_space_set);
  // Each player gets a complete call of its own, with its own comparison of old and new space.
  if (EveryPlayer(f.Arg(1), [&](const CValue& i) { f.Call(qxl_Script_input_cursor_coord_space_set, {space, i}); }))
    return;
  const CValue cursor = CursorAt(f, qxl_id_input_cursor_coord_space_set, f.Arg(1));
  // Asking for the space already in use changes nothing, so the cursor keeps its position and does
  // not jump to the pointer.
  if (!InputLib_IsStruct(cursor) || Var(cursor, var___coord_space).Get() == space) return;
  // Every array is read before the first write, so a bad space raises first.
  const int32_t slot = Slot(space);
  const CValue x = Var(state, var___pointer_x).Get()[slot];
  const CValue y = Var(state, var___pointer_y).Get()[slot];
  const CValue dx = Var(state, var___pointer_dx).Get()[slot];
  const CValue dy = Var(state, var___pointer_dy).Get()[slot];
  // The old position is not converted: the cursor takes the pointer's place in the new space, even
  // if verbs were driving it.
  Var(cursor, var___x) = x;
  Var(cursor, var___y) = y;
  // The previous position is rebuilt from the pointer's delta, so the motion shown is the
  // pointer's own: at 300 with delta 4 it becomes 296. Keeping the old value would mix two spaces
  // in one subtraction.
  Var(cursor, var___prev_x) = x - dx;
  Var(cursor, var___prev_y) = y - dy;
  // Limits, elastic anchor and a running glide keep their numbers, which from here on are read in
  // the new space. A caller that uses them has to set them again.
  Var(cursor, var___coord_space) = space;
}
INPUT_SCRIPT_FILE(input_cursor_coord_space_set) {}

// ---- limits ------------------------------------------------------------------------------

// Arguments: left, top, right, bottom, player index.
QXL_SCRIPT(input_cursor_limit_aabb) {
  const CValue l = f.Arg(0), t = f.Arg(1), r = f.Arg(2), b = f.Arg(3);
  InputLib_StateOf(f, qxl_id_input_cursor_limit_aabb);
  // The all-players value is handled before any cursor is looked up; each repeated call then
  // checks its own index.
  if (EveryPlayer(f.Arg(4), [&](const CValue& i) { f.Call(qxl_Script_input_cursor_limit_aabb, {l, t, r, b, i}); }))
    return;
  const CValue none;
  // The undefined circle and margin entries remove those modes, so the rectangle is the only limit
  // left.
  const CValue values[8] = {l, t, r, b, none, none, none, none};
  WriteLimits(f, qxl_id_input_cursor_limit_aabb, f.Arg(4), values);
}
INPUT_SCRIPT_FILE(input_cursor_limit_aabb) {}

// Arguments: x, y, radius, player index.
QXL_SCRIPT(input_cursor_limit_circle) {
  const CValue x = f.Arg(0), y = f.Arg(1), radius = f.Arg(2);
  InputLib_StateOf(f, qxl_id_input_cursor_limit_circle);
  if (EveryPlayer(f.Arg(3), [&](const CValue& i) { f.Call(qxl_Script_input_cursor_limit_circle, {x, y, radius, i}); }))
    return;
  const CValue none;
  // The edges must be cleared here, because `__limit` tries the rectangle first and a leftover one
  // would hide the circle.
  const CValue values[8] = {none, none, none, none, x, y, radius, none};
  WriteLimits(f, qxl_id_input_cursor_limit_circle, f.Arg(3), values);
}
INPUT_SCRIPT_FILE(input_cursor_limit_circle) {}

// Arguments: margin (0), player index.
QXL_SCRIPT(input_cursor_limit_boundary) {
  // An undefined margin would mean no limit at all to `__limit`, so a missing argument becomes 0,
  // which keeps the cursor within the unshrunk area.
  const CValue margin = f.Arg(0).IsUndefined() ? CValue(0) : f.Arg(0);
  InputLib_StateOf(f, qxl_id_input_cursor_limit_boundary);
  if (EveryPlayer(f.Arg(1), [&](const CValue& i) { f.Call(qxl_Script_input_cursor_limit_boundary, {margin, i}); }))
    return;
  const CValue none;
  // Rectangle and circle both come before the boundary in `__limit`, so both are cleared for the
  // margin to take effect.
  const CValue values[8] = {none, none, none, none, none, none, none, margin};
  WriteLimits(f, qxl_id_input_cursor_limit_boundary, f.Arg(1), values);
}
INPUT_SCRIPT_FILE(input_cursor_limit_boundary) {}

QXL_SCRIPT(input_cursor_limit_remove) {
  InputLib_StateOf(f, qxl_id_input_cursor_limit_remove);
  if (EveryPlayer(f.Arg(0), [&](const CValue& i) { f.Call(qxl_Script_input_cursor_limit_remove, {i}); })) return;
  // Eight undefined values clear every mode. The `__limit` call that follows then finds nothing to
  // apply and the cursor stays where it is.
  const CValue values[8] = {};
  WriteLimits(f, qxl_id_input_cursor_limit_remove, f.Arg(0), values);
}
INPUT_SCRIPT_FILE(input_cursor_limit_remove) {}

QXL_SCRIPT(input_cursor_limit_get) {
  const CValue cursor = CursorAt(f, qxl_id_input_cursor_limit_get, f.Arg(0));
  if (!InputLib_IsStruct(cursor)) return;
  // A new struct is made on each call, so a caller may keep or change it without touching the
  // cursor's limits.
  CValue out = CValue::NewStruct();
  const std::pair<const char*, const CVariableBinding*> rows[] = {{"__left", &var___limit_l},
                                                                  {"__top", &var___limit_t},
                                                                  {"__right", &var___limit_r},
                                                                  {"__bottom", &var___limit_b},
                                                                  {"__circle_x", &var___limit_x},
                                                                  {"__circle_y", &var___limit_y},
                                                                  {"__circle_radius", &var___limit_radius},
                                                                  {"__boundary_margin", &var___limit_boundary_margin}};
  // All eight members are present whichever mode is active; those of the unused modes are
  // undefined, which is how a caller tells the modes apart.
  for (const auto& row : rows) InputLib_SetMember(f, out, row.first, Var(cursor, *row.second).Get());
  f.Return(out);
}
INPUT_SCRIPT_FILE(input_cursor_limit_get) {}

// ---- movement settings -------------------------------------------------------------------

// Arguments: x, y, player index, relative (false).
QXL_SCRIPT(input_cursor_set) {
  const CValue x = f.Arg(0), y = f.Arg(1), relative = f.Arg(3);
  InputLib_StateOf(f, qxl_id_input_cursor_set);
  // The relative flag is passed along, so a relative move shifts each player from its own
  // position.
  if (EveryPlayer(f.Arg(2), [&](const CValue& i) { f.Call(qxl_Script_input_cursor_set, {x, y, i, relative}); })) return;
  const CValue cursor = CursorAt(f, qxl_id_input_cursor_set, f.Arg(2));
  // Goes through the cursor's `__set`, which moves the previous position as well; writing the two
  // coordinates directly would show up as motion.
  if (InputLib_IsStruct(cursor)) f.Return(InputLib_CallMethod(f, cursor, var___set, {x, y, relative}));
}
INPUT_SCRIPT_FILE(input_cursor_set) {}

// Arguments: x, y, duration, player index, relative (false).
QXL_SCRIPT(input_cursor_translate) {
  // There is no all-players form here: -3 goes to the index check like any other index.
  const CValue cursor = CursorAt(f, qxl_id_input_cursor_translate, f.Arg(3));
  // The player index sits between the duration and the relative flag in the public arguments, so
  // argument 4 becomes the method's fourth.
  if (InputLib_IsStruct(cursor))
    f.Return(InputLib_CallMethod(f, cursor, var___translate, {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(4)}));
}
INPUT_SCRIPT_FILE(input_cursor_translate) {}

QXL_SCRIPT(input_cursor_speed_get) {
  const CValue cursor = CursorAt(f, qxl_id_input_cursor_speed_get, f.Arg(0));
  if (InputLib_IsStruct(cursor)) f.Return(Var(cursor, var___speed).Get());
}
INPUT_SCRIPT_FILE(input_cursor_speed_get) {}

// Arguments: speed (stored as given), player index.
QXL_SCRIPT(input_cursor_speed_set) {
  // Scales the aim verbs only. With speed 5 a half-pressed direction of 0.5 moves the cursor 2.5
  // per tick; zero stops verb movement and a negative value reverses it.
  const CValue speed = f.Arg(0);
  InputLib_StateOf(f, qxl_id_input_cursor_speed_set);
  if (EveryPlayer(f.Arg(1), [&](const CValue& i) { f.Call(qxl_Script_input_cursor_speed_set, {speed, i}); })) return;
  const CValue cursor = CursorAt(f, qxl_id_input_cursor_speed_set, f.Arg(1));
  if (InputLib_IsStruct(cursor)) Var(cursor, var___speed) = speed;
}
INPUT_SCRIPT_FILE(input_cursor_speed_set) {}

QXL_SCRIPT(input_cursor_inverted_get) {
  // The inversion flag lives on the player and not on the cursor, so the lookup stops one step
  // earlier than for the speed.
  const CValue player = PlayerAt(f, qxl_id_input_cursor_inverted_get, f.Arg(0));
  if (InputLib_IsStruct(player)) f.Return(Var(player, var___cursor_inverted).Get());
}
INPUT_SCRIPT_FILE(input_cursor_inverted_get) {}

QXL_SCRIPT(input_cursor_inverted_set) {
  const CValue on = f.Arg(0);
  InputLib_StateOf(f, qxl_id_input_cursor_inverted_set);
  if (EveryPlayer(f.Arg(1), [&](const CValue& i) { f.Call(qxl_Script_input_cursor_inverted_set, {on, i}); })) return;
  const CValue player = PlayerAt(f, qxl_id_input_cursor_inverted_set, f.Arg(1));
  // Takes effect at the next tick, which turns the flag into a factor of -1 or 1 for vertical
  // deltas.
  if (InputLib_IsStruct(player)) Var(player, var___cursor_inverted) = on;
}
INPUT_SCRIPT_FILE(input_cursor_inverted_set) {}

QXL_SCRIPT(input_cursor_elastic_get) {
  const CValue cursor = CursorAt(f, qxl_id_input_cursor_elastic_get, f.Arg(0));
  if (!InputLib_IsStruct(cursor)) return;
  // A fresh struct on each call. Without an anchor, x and y are undefined and the strength is 0.
  CValue out = CValue::NewStruct();
  InputLib_SetMember(f, out, "x", Var(cursor, var___elastic_x).Get());
  InputLib_SetMember(f, out, "y", Var(cursor, var___elastic_y).Get());
  InputLib_SetMember(f, out, "strength", Var(cursor, var___elastic_strength).Get());
  f.Return(out);
}
INPUT_SCRIPT_FILE(input_cursor_elastic_get) {}

// Arguments: x, y, strength, player index, relative (true): a relative set
// carries the cursor along with its anchor.
QXL_SCRIPT(input_cursor_elastic_set) {
  // The strength is the share of the distance to the anchor covered per tick, so 1 puts the cursor
  // on the anchor each time. A value of zero or less stores the anchor but leaves the pull off.
  const CValue x = f.Arg(0), y = f.Arg(1), strength = f.Arg(2);
  // Left out, the flag counts as true, unlike in the set and translate functions, where a missing
  // flag means absolute.
  const CValue relative = f.Arg(4).IsUndefined() ? CValue(true) : f.Arg(4);
  InputLib_StateOf(f, qxl_id_input_cursor_elastic_set);
  if (EveryPlayer(f.Arg(3), [&](const CValue& i) {
        f.Call(qxl_Script_input_cursor_elastic_set, {x, y, strength, i, relative});
      }))
    return;
  const CValue cursor = CursorAt(f, qxl_id_input_cursor_elastic_set, f.Arg(3));
  if (!InputLib_IsStruct(cursor)) return;
  // The shift is the distance between the old and new anchor: moving it from 100 to 130 takes a
  // cursor at 110 to 140. A first anchor has no old one to measure from, so the cursor then stays
  // put.
  if (relative.Bool() && !Var(cursor, var___elastic_x).Get().IsUndefined() &&
      !Var(cursor, var___elastic_y).Get().IsUndefined())
    InputLib_CallMethod(f, cursor, var___set,
                        {x - Var(cursor, var___elastic_x).Get(), y - Var(cursor, var___elastic_y).Get(), true});
  // Written after the shift above, which still needs the old anchor.
  Var(cursor, var___elastic_x) = x;
  Var(cursor, var___elastic_y) = y;
  Var(cursor, var___elastic_strength) = strength;
}
INPUT_SCRIPT_FILE(input_cursor_elastic_set) {}

QXL_SCRIPT(input_cursor_elastic_remove) {
  const CValue cursor = CursorAt(f, qxl_id_input_cursor_elastic_remove, f.Arg(0));
  if (!InputLib_IsStruct(cursor)) return;
  Var(cursor, var___elastic_x) = CValue();
  Var(cursor, var___elastic_y) = CValue();
  // This is what stops the pull, since `__tick` tests the strength and not whether an anchor
  // exists.
  Var(cursor, var___elastic_strength) = 0;
}
INPUT_SCRIPT_FILE(input_cursor_elastic_remove) {}

// ---- gyro and mouse settings -------------------------------------------------------------

QXL_SCRIPT(input_cursor_gyro_enabled_get) {
  const CValue player = PlayerAt(f, qxl_id_input_cursor_gyro_enabled_get, f.Arg(0));
  if (InputLib_IsStruct(player)) f.Return(Var(player, var___gyro_enabled).Get());
}
INPUT_SCRIPT_FILE(input_cursor_gyro_enabled_get) {}

QXL_SCRIPT(input_cursor_gyro_enabled_set) {
  const CValue player = PlayerAt(f, qxl_id_input_cursor_gyro_enabled_set, f.Arg(1));
  // Goes through the player's own method and not a plain write of the flag, unlike the inversion
  // setter. There is no all-players form.
  if (InputLib_IsStruct(player)) InputLib_CallMethod(f, player, var___gyro_enabled_set, {f.Arg(0)});
}
INPUT_SCRIPT_FILE(input_cursor_gyro_enabled_set) {}

// One description for the whole program, made before the index check and
// rewritten by every successful call.
QXL_SCRIPT(input_cursor_gyro_params_get) {
  ZqrObjectBase* statics = InputLib_Statics(qxl_id_input_cursor_gyro_params_get);
  if (statics == nullptr) return;
  // Built once and then reused. The struct is shared, so a caller that reads player 0 and then
  // player 1 finds player 1's settings through both results; copy the members to keep them.
  if (InputLib_Unset(Var(statics, var_gyro_params_result).Get())) {
    CValue made = CValue::NewStruct();
    // These starting values give the struct its members and are not handed out: all five are
    // overwritten before the struct is returned.
    InputLib_SetMember(f, made, "__axis_x", 1);
    InputLib_SetMember(f, made, "__axis_y", 0);
    InputLib_SetMember(f, made, "__sensitivity_x", 2);
    InputLib_SetMember(f, made, "__sensitivity_y", -2);
    InputLib_SetMember(f, made, "__gamepad", CValue());
    Var(statics, var_gyro_params_result) = made;
  }
  // A failed check returns before the shared struct is touched, so it still holds the last
  // successful answer.
  const CValue player = PlayerAt(f, qxl_id_input_cursor_gyro_params_get, f.Arg(0));
  if (!InputLib_IsStruct(player)) return;
  const CValue out = Var(statics, var_gyro_params_result).Get();
  InputLib_SetMember(f, out, "__axis_x", Var(player, var___gyro_axis_x).Get());
  InputLib_SetMember(f, out, "__axis_y", Var(player, var___gyro_axis_y).Get());
  InputLib_SetMember(f, out, "__sensitivity_x", Var(player, var___gyro_sensitivity_x).Get());
  InputLib_SetMember(f, out, "__sensitivity_y", Var(player, var___gyro_sensitivity_y).Get());
  InputLib_SetMember(f, out, "__gamepad", Var(player, var___gyro_gamepad).Get());
  f.Return(out);
}
INPUT_SCRIPT_FILE(input_cursor_gyro_params_get) {}

// Arguments: axis x, axis y, sensitivity x, sensitivity y, player index,
// gamepad; an undefined argument leaves its setting.
QXL_SCRIPT(input_cursor_gyro_params_set) {
  const CValue ax = f.Arg(0), ay = f.Arg(1), sx = f.Arg(2), sy = f.Arg(3), pad = f.Arg(5);
  InputLib_StateOf(f, qxl_id_input_cursor_gyro_params_set);
  // Undefined arguments are passed on as they are, so in the all-players form each player keeps
  // its own value for a setting left out.
  if (EveryPlayer(f.Arg(4), [&](const CValue& i) {
        f.Call(qxl_Script_input_cursor_gyro_params_set, {ax, ay, sx, sy, i, pad});
      }))
    return;
  const CValue player = PlayerAt(f, qxl_id_input_cursor_gyro_params_set, f.Arg(4));
  if (!InputLib_IsStruct(player)) return;
  // Because undefined means keep, this function cannot clear the gamepad once one is stored.
  if (!pad.IsUndefined()) Var(player, var___gyro_gamepad) = pad;
  // Codes 0, 1 and 2 select a rotation rate. Another number is stored as well and stops movement
  // on that screen axis, because GyroRate then returns undefined.
  if (!ax.IsUndefined()) Var(player, var___gyro_axis_x) = ax;
  if (!ay.IsUndefined()) Var(player, var___gyro_axis_y) = ay;
  // A negative sensitivity reverses the direction of its axis, and zero stops it, since the value
  // is a plain factor in the step.
  if (!sx.IsUndefined()) Var(player, var___gyro_sensitivity_x) = sx;
  if (!sy.IsUndefined()) Var(player, var___gyro_sensitivity_y) = sy;
}
INPUT_SCRIPT_FILE(input_cursor_gyro_params_set) {}

QXL_SCRIPT(input_cursor_mouse_enabled_get) {
  const CValue player = PlayerAt(f, qxl_id_input_cursor_mouse_enabled_get, f.Arg(0));
  // This is the player's own setting. A true value alone does not let the mouse drive the cursor:
  // MouseUsable also asks for game input and for the mouse among the player's sources.
  if (InputLib_IsStruct(player)) f.Return(Var(player, var___mouse_enabled).Get());
}
INPUT_SCRIPT_FILE(input_cursor_mouse_enabled_get) {}

QXL_SCRIPT(input_cursor_mouse_enabled_set) {
  const CValue player = PlayerAt(f, qxl_id_input_cursor_mouse_enabled_set, f.Arg(1));
  // Left to the player's method, like the gyro switch, and without an all-players form.
  if (InputLib_IsStruct(player)) InputLib_CallMethod(f, player, var___mouse_enabled_set, {f.Arg(0)});
}
INPUT_SCRIPT_FILE(input_cursor_mouse_enabled_set) {}

}  // namespace input_pointer
