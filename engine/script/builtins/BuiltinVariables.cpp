// Registration of the built-in variables, the shared value conventions, the
// legacy state, the working directory and the depth-change queue.
// Invariants: the two registration lists below are written once, in their
// fixed order, so a variable's id never depends on which subsystems are
// built (the physics block always takes its 28 places); the queue holds an
// instance at most once.
#include "engine/script/builtins/BuiltinVariables.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/script/ScriptError.h"
#include "engine/script/builtins/BuiltinVariablesAccessors.h"
#include "engine/script/builtins/BuiltinVariablesCommon.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/Variable.h"

// Registers the built-in variables in a fixed order and holds the state behind the older ones.
// BuiltinVariable_Init empties the table, then registers the instance lists with the physics block
// between them, the global list, and last the optional groups supplied through
// BuiltinVariable_Hooks. The registration hooks are read during that call, so they have to be
// filled in before it. The BuiltinVar_ helpers convert script values and write getter results,
// while the remaining functions manage captions and error text, the working directory and the
// queue of instances whose depth changed.
BuiltinVariableState BuiltinVars = {};
BuiltinVariableHooks BuiltinVariable_Hooks = {};
RValue* Argument_Values = nullptr;
int32_t Argument_Count = 0;
uint8_t Argument_Relative = 0;

namespace {

// Owned buffer from MemoryManager_Allocate. Null means no path has been given yet; an empty string
// means a path without a directory part was given, and that counts as set.
char* g_workingDirectory = nullptr;

// One row of a registration list; a null setter marks a variable that has only a getter. Getters
// and setters share one parameter list, so a swapped pair would still compile.
struct Registration {
  const char* name;
  BuiltinGetter getter;
  BuiltinSetter setter;
};

// Ids follow the order of these calls, so the list has to be walked front to back.
void RegisterAll(const Registration* list, size_t count) {
  for (size_t i = 0; i < count; ++i) BuiltinVariable_Register(list[i].name, list[i].getter, list[i].setter, false);
}

// Builds the script name and both function names from one token, so they cannot drift apart:
// RW(depth) becomes {"depth", GV_depth, SV_depth}.
#define RW(name) \
  { #name, GV_##name, SV_##name }
#define RO(name) \
  { #name, GV_##name, nullptr }

// Row order is id order. Inserting, removing or moving a row shifts every row after it, including
// those in the later lists. These 55 rows come before the physics block.
const Registration kInstanceSetBeforePhysics[] = {
    RW(x),
    RW(y),
    RW(xprevious),
    RW(yprevious),
    RW(xstart),
    RW(ystart),
    RW(hspeed),
    RW(vspeed),
    RW(direction),
    RW(speed),
    RW(friction),
    RW(gravity),
    RW(gravity_direction),
    RO(in_collision_tree),
    RO(object_index),
    RO(id),
    RW(alarm),
    RW(solid),
    RW(visible),
    RO(managed),
    RW(persistent),
    RW(depth),
    RO(bbox_left),
    RO(bbox_right),
    RO(bbox_top),
    RO(bbox_bottom),
    RW(sprite_index),
    RW(image_index),
    RW(image_single),
    RO(image_number),
    RO(sprite_width),
    RO(sprite_height),
    RO(sprite_xoffset),
    RO(sprite_yoffset),
    RW(image_xscale),
    RW(image_yscale),
    RW(image_angle),
    RW(image_alpha),
    RW(image_blend),
    RW(image_speed),
    RW(mask_index),
    RO(path_index),
    RW(path_position),
    RW(path_positionprevious),
    RW(path_speed),
    RW(path_scale),
    RW(path_orientation),
    RW(path_endaction),
    RW(timeline_index),
    RW(timeline_position),
    RW(timeline_speed),
    RW(timeline_running),
    RW(timeline_loop),
    RO(async_load),
    RO(event_data),
};

// Read the rows left to right, then down. After 55 rows and 28 physics places, display_aa is the
// 84th variable and drawn_by_sequence the 90th, the last of the instance set.
const Registration kInstanceSetAfterPhysics[] = {
    RO(display_aa),  RO(delta_time),        RO(webgl_enabled),     RW(layer),
    RO(in_sequence), RO(sequence_instance), RW(drawn_by_sequence),
};

// The transition_kind row is written out by hand because its setter is called SV_TransitionKind, a
// name RW would not produce.
const Registration kGlobalSet[] = {
    RO(argument_relative),
    RW(argument),
    RW(argument0),
    RW(argument1),
    RW(argument2),
    RW(argument3),
    RW(argument4),
    RW(argument5),
    RW(argument6),
    RW(argument7),
    RW(argument8),
    RW(argument9),
    RW(argument10),
    RW(argument11),
    RW(argument12),
    RW(argument13),
    RW(argument14),
    RW(argument15),
    RO(argument_count),
    RO(debug_mode),
    RO(pointer_invalid),
    RO(pointer_null),
    RO(undefined),
    RO(NaN),
    RO(infinity),
    RW(room),
    RO(room_first),
    RO(room_last),
    {"transition_kind", GV_transition_kind, SV_TransitionKind},
    RW(transition_steps),
    RW(score),
    RW(lives),
    RW(health),
    RO(game_id),
    RO(game_display_name),
    RO(game_project_name),
    RO(game_save_id),
    RO(working_directory),
    RO(temp_directory),
    RO(cache_directory),
    RO(program_directory),
    RO(instance_count),
    RO(instance_id),
    RW(room_width),
    RW(room_height),
    RW(room_caption),
    RW(room_speed),
    RW(room_persistent),
    RW(view_enabled),
    RO(view_current),
    RW(view_visible),
    RW(view_xview),
    RW(view_yview),
    RW(view_wview),
    RW(view_hview),
    RW(view_xport),
    RW(view_yport),
    RW(view_wport),
    RW(view_hport),
    RW(view_angle),
    RW(view_hborder),
    RW(view_vborder),
    RW(view_hspeed),
    RW(view_vspeed),
    RW(view_object),
    RW(view_surface_id),
    RW(view_camera),
    RO(mouse_x),
    RO(mouse_y),
    RW(mouse_button),
    RW(mouse_lastbutton),
    RW(keyboard_key),
    RW(keyboard_lastkey),
    RW(keyboard_lastchar),
    RW(keyboard_string),
    RW(cursor_sprite),
    RW(show_score),
    RW(show_lives),
    RW(show_health),
    RW(caption_score),
    RW(caption_lives),
    RW(caption_health),
    RO(fps),
    RO(fps_real),
    RO(current_time),
    RO(current_year),
    RO(current_month),
    RO(current_day),
    RO(current_weekday),
    RO(current_hour),
    RO(current_minute),
    RO(current_second),
    RO(event_type),
    RO(event_number),
    RO(event_object),
    RO(event_action),
    RW(error_occurred),
    RW(error_last),
    RO(application_surface),
    RW(font_texture_page_size),
    RO(audio_bus_main),
};

#undef RW
#undef RO

// Stand-ins for the physics variables while physics is not built: they keep
// the ids after them in place and say clearly what is missing.
#define PHYSICS_GETTER(name)                                 \
  bool Placeholder_GV_##name(CInstance*, int32_t, RValue*) { \
    Error_Raise("%s is not available in this build", #name); \
    return false;                                            \
  }
// The assigned value is ignored; the script sees an error rather than a write that silently does
// nothing.
#define PHYSICS_SETTER(name)                                 \
  bool Placeholder_SV_##name(CInstance*, int32_t, RValue*) { \
    Error_Raise("%s is not available in this build", #name); \
    return false;                                            \
  }
#define PHYSICS_PLACEHOLDER(name) PHYSICS_GETTER(name) PHYSICS_SETTER(name)
// Thirteen variables get both functions and fifteen a getter only, matching the PRW and PRO rows
// of kPhysicsPlaceholders. A PRW row for a getter-only variable would name a setter that does not
// exist and fail to compile.
PHYSICS_PLACEHOLDER(phy_rotation)
PHYSICS_PLACEHOLDER(phy_position_x)
PHYSICS_PLACEHOLDER(phy_position_y)
PHYSICS_PLACEHOLDER(phy_angular_velocity)
PHYSICS_PLACEHOLDER(phy_linear_velocity_x)
PHYSICS_PLACEHOLDER(phy_linear_velocity_y)
PHYSICS_PLACEHOLDER(phy_speed_x)
PHYSICS_PLACEHOLDER(phy_speed_y)
PHYSICS_PLACEHOLDER(phy_angular_damping)
PHYSICS_PLACEHOLDER(phy_linear_damping)
PHYSICS_PLACEHOLDER(phy_bullet)
PHYSICS_PLACEHOLDER(phy_fixed_rotation)
PHYSICS_PLACEHOLDER(phy_active)
PHYSICS_GETTER(phy_mass)
PHYSICS_GETTER(phy_inertia)
PHYSICS_GETTER(phy_com_x)
PHYSICS_GETTER(phy_com_y)
PHYSICS_GETTER(phy_speed)
PHYSICS_GETTER(phy_dynamic)
PHYSICS_GETTER(phy_kinematic)
PHYSICS_GETTER(phy_sleeping)
PHYSICS_GETTER(phy_position_xprevious)
PHYSICS_GETTER(phy_position_yprevious)
PHYSICS_GETTER(phy_collision_points)
PHYSICS_GETTER(phy_collision_x)
PHYSICS_GETTER(phy_collision_y)
PHYSICS_GETTER(phy_col_normal_x)
PHYSICS_GETTER(phy_col_normal_y)
#undef PHYSICS_GETTER
#undef PHYSICS_SETTER
#undef PHYSICS_PLACEHOLDER

#define PRW(name) \
  { #name, Placeholder_GV_##name, Placeholder_SV_##name }
#define PRO(name) \
  { #name, Placeholder_GV_##name, nullptr }
const Registration kPhysicsPlaceholders[] = {
    PRW(phy_rotation),
    PRW(phy_position_x),
    PRW(phy_position_y),
    PRW(phy_angular_velocity),
    PRW(phy_linear_velocity_x),
    PRW(phy_linear_velocity_y),
    PRW(phy_speed_x),
    PRW(phy_speed_y),
    PRW(phy_angular_damping),
    PRW(phy_linear_damping),
    PRW(phy_bullet),
    PRW(phy_fixed_rotation),
    PRW(phy_active),
    PRO(phy_mass),
    PRO(phy_inertia),
    PRO(phy_com_x),
    PRO(phy_com_y),
    PRO(phy_speed),
    PRO(phy_dynamic),
    PRO(phy_kinematic),
    PRO(phy_sleeping),
    PRO(phy_position_xprevious),
    PRO(phy_position_yprevious),
    PRO(phy_collision_points),
    PRO(phy_collision_x),
    PRO(phy_collision_y),
    PRO(phy_col_normal_x),
    PRO(phy_col_normal_y),
};
#undef PRW
#undef PRO

// Takes the array by reference so the compiler deduces its length. Lists can grow without a count
// to update, and passing a plain pointer does not compile.
template <size_t N>
constexpr size_t CountOf(const Registration (&)[N]) {
  return N;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registration

void BuiltinVariable_RegisterInstanceSet() {
  RegisterAll(kInstanceSetBeforePhysics, CountOf(kInstanceSetBeforePhysics));
  // Either branch has to fill the same 28 places, in the same order as kPhysicsPlaceholders, or
  // the ids of the seven variables below and of the whole global set would move.
  if (BuiltinVariable_Hooks.registerPhysicsSet) {
    BuiltinVariable_Hooks.registerPhysicsSet();
  } else {
    RegisterAll(kPhysicsPlaceholders, CountOf(kPhysicsPlaceholders));
  }
  RegisterAll(kInstanceSetAfterPhysics, CountOf(kInstanceSetAfterPhysics));
}

void BuiltinVariable_RegisterGlobalSet() {
  // Marks the boundary between the two sets, so it must run after the last instance variable and
  // before the first global one.
  BuiltinVariable_BeginGlobalSet();
  RegisterAll(kGlobalSet, CountOf(kGlobalSet));
  // The optional groups go last, so a missing one leaves the ids of kGlobalSet untouched. Their
  // order among themselves still counts.
  if (BuiltinVariable_Hooks.registerOsSet) BuiltinVariable_Hooks.registerOsSet();
  if (BuiltinVariable_Hooks.registerRollbackSet) BuiltinVariable_Hooks.registerRollbackSet();
  if (BuiltinVariable_Hooks.registerWallpaperConfig) BuiltinVariable_Hooks.registerWallpaperConfig();
}

// Starting from an empty table lets this run again without adding a second copy of each variable
// behind the first.
void BuiltinVariable_Init() {
  // Free empties all 500 entries and the name map; the map is made anew,
  // with 8 buckets, by the first registration.
  BuiltinVariable_Free();
  BuiltinVariable_RegisterInstanceSet();
  BuiltinVariable_RegisterGlobalSet();
  GameData_Hooks.setWorkingDirectory = BuiltinVariable_InitWorkingDirectory;
}

// ---------------------------------------------------------------------------
// Value conventions

double BuiltinVar_Number(const RValue* v) { return v->kind == VALUE_REAL ? v->real : RValue_GetReal(v); }

// Rounds halves to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. NaN is
// caught first because it would fail both range checks and reach the cast.
int32_t BuiltinVar_RoundToInt(double d) {
  if (std::isnan(d)) return 0;
  const double r = std::nearbyint(d);  // the default rounding: nearest, ties to even
  // Clamps before the cast, since converting an out-of-range double to int32_t is undefined. 1e10
  // and positive infinity both give INT32_MAX.
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// Narrows with explicit handling of finite values outside the float range, where the plain cast is
// undefined. NaN and infinities skip the branch and convert as they are.
float BuiltinVar_ToFloat(double d) {
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) {
    // Beyond the largest float by half a unit or more rounds to infinity.
    const double halfway = 0x1.ffffffp+127;
    // Values under the halfway point fall back to the largest float: 3.4028235e38 gives FLT_MAX,
    // while 3.5e38 gives infinity. The sign is put back on the next line.
    const float edge = std::fabs(d) >= halfway ? INFINITY : FLT_MAX;
    return d < 0.0 ? -edge : edge;
  }
  return static_cast<float>(d);
}

// Negative results count as false here, whereas BuiltinVar_NonZero accepts them.
bool BuiltinVar_AtLeastOne(const RValue* v) { return BuiltinVar_Rounded(v) > 0; }

// Tests the rounded value, not the raw one: 0.5 rounds to 0 and is false, while 0.75 and -1 are
// true. NaN is false.
bool BuiltinVar_NonZero(const RValue* v) {
  return BuiltinVar_RoundToInt(static_cast<double>(BuiltinVar_Float(v))) != 0;
}

// Like the three writers after it, returns true so that a getter can end by returning the call
// directly and still keep its success contract.
bool BuiltinVar_Real(RValue* out, double d) {
  RValue_InitReal(out, d);
  return true;
}

bool BuiltinVar_Ref(RValue* out, uint32_t type, int32_t index) {
  RValue_InitRef(out, type, index);
  return true;
}

bool BuiltinVar_Undefined(RValue* out) {
  RValue_InitUndefined(out);
  return true;
}

// Null text becomes an empty string, so a caller can pass on a missing text unchecked.
bool BuiltinVar_String(RValue* out, const char* text) {
  RValue_InitString(out, text ? text : "");
  return true;
}

// Self may be null or a script object of another kind, so the kind is read through the common base
// before the pointer is treated as an instance. Callers must handle a null result.
CInstance* BuiltinVar_Instance(CInstance* self) {
  const auto* object = reinterpret_cast<ZqrObjectBase*>(self);
  return (object && object->m_kind == OBJECT_KIND_INSTANCE) ? self : nullptr;
}

// ---------------------------------------------------------------------------
// Legacy state

namespace {
// Clears the pointer after the release, so a second reset does not release the same string twice.
void ReleaseCaption(CountedString** record) {
  if (*record) CountedString_Release(*record);
  *record = nullptr;
}
}  // namespace

void BuiltinVariable_ResetGameState() {
  BuiltinVars.score = 0;
  BuiltinVars.lives = -1;
  BuiltinVars.health = 100.0;
  BuiltinVars.showScore = 1;
  BuiltinVars.showLives = 0;
  BuiltinVars.showHealth = 0;
  BuiltinVars.showScoreAssigned = 0;
  ReleaseCaption(&BuiltinVars.captionScore);
  ReleaseCaption(&BuiltinVars.captionLives);
  ReleaseCaption(&BuiltinVars.captionHealth);
  // The old caption is released above before this pointer is overwritten. The 8 is the text's
  // length, counting the trailing space.
  BuiltinVars.captionHealth = CountedString_New("Health: ", 8);
  BuiltinVars.cursorSprite = -1;
  BuiltinVars.transitionKind = 0;
}

// Keeps only the latest text; the flag stays set until something else clears it.
void BuiltinVariable_RecordError(const char* text) {
  BuiltinVars.errorOccurred = 1;
  ReleaseCaption(&BuiltinVars.errorLast);
  const char* t = text ? text : "";
  BuiltinVars.errorLast = CountedString_New(t, std::strlen(t));
}

// ---------------------------------------------------------------------------
// Directories

RValue* RValue_SetDirectoryString(RValue* out, const char* text) {
  const char* t = text ? text : "";
  const size_t n = std::strlen(t);
  // The length check keeps an empty text from reading the byte before the string.
  if (n > 0 && (t[n - 1] == '/' || t[n - 1] == '\\')) return RValue_InitString(out, t);
  // Two extra bytes hold the separator and the terminator: "saves" has 5 characters, so 7 bytes
  // are allocated.
  char* copy = static_cast<char*>(MemoryManager_Allocate(n + 2, __FILE__, __LINE__, false));
  std::memcpy(copy, t, n);
  copy[n] = '\\';
  copy[n + 1] = '\0';
  RValue_InitString(out, copy);
  MemoryManager_Free(copy);
  return out;
}

void BuiltinVariable_InitWorkingDirectory(const char* path) {
  if (g_workingDirectory || !path) return;
  // Keeps everything up to and including the last separator, so "C:/games/demo/data.win" gives
  // "C:/games/demo/". A backslash is looked for only when there is no forward slash.
  const char* cut = std::strrchr(path, '/');
  if (!cut) cut = std::strrchr(path, '\\');
  // With no separator n is 0 and an empty string is stored. It is not null, so later calls still
  // return early.
  const size_t n = cut ? size_t(cut - path) + 1 : 0;
  g_workingDirectory = static_cast<char*>(MemoryManager_Allocate(n + 1, __FILE__, __LINE__, false));
  std::memcpy(g_workingDirectory, path, n);
  g_workingDirectory[n] = '\0';
  if (n > 0) {
    static const char kRule[] = "#########################################################################\n";
    Platform_ConsolePrintf(PlatformConsole::Debug, "%s", kRule);
    Platform_ConsolePrintf(PlatformConsole::Debug, "####!!!!$$$$$$ pwd - %s\n", g_workingDirectory);
    Platform_ConsolePrintf(PlatformConsole::Debug, "%s", kRule);
  }
}

// Hands out the owned buffer itself; the pointer is no longer valid after
// BuiltinVariable_ResetWorkingDirectory.
const char* BuiltinVariable_WorkingDirectory() { return g_workingDirectory; }

// Setting the pointer to null is what lets the next BuiltinVariable_InitWorkingDirectory call take
// effect.
void BuiltinVariable_ResetWorkingDirectory() {
  MemoryManager_Free(g_workingDirectory);
  g_workingDirectory = nullptr;
}

// ---------------------------------------------------------------------------
// Depth-change queue

void DepthChangeQueue_Add(CInstance* instance) {
  if (instance) DepthList_Add(instance);
}

void DepthChangeQueue_Remove(CInstance* instance) { DepthList_Remove(instance); }

int32_t DepthChangeQueue_Count() { return Instance_DepthChanged.count; }

// An index outside the queue gives null, so a caller stepping through it tolerates the queue
// shrinking.
CInstance* DepthChangeQueue_Item(int32_t i) {
  return (i >= 0 && i < Instance_DepthChanged.count) ? Instance_DepthChanged.items[i] : nullptr;
}

void DepthChangeQueue_Drain(void (*update)(CInstance* instance)) {
  // Entries added while draining are drained too.
  for (int32_t i = 0; i < Instance_DepthChanged.count; ++i) {
    // The count and the item are read from the list on each pass because update may change it.
    // With a null update the queue is simply emptied.
    if (update) update(Instance_DepthChanged.items[i]);
  }
  DepthList_Clear();
}
