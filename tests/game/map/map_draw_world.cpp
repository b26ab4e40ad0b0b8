// The map drawing's recorder and stand-ins (see map_draw_world.h).
#include "tests/game/map/map_draw_world.h"

#include <charconv>
#include <map>
#include <utility>

#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/Variable.h"
#include "game/map/MapKit.h"

namespace map_draw_world {

MapDrawLog* g_log = nullptr;

// On a text element, "blend" holds the method that sets the blend and "blend_now" holds the value
// it last set, so the two need separate names.
CVariableBinding dw_text{"text"}, dw_blend{"blend"}, dw_starting_format{"starting_format"};
CVariableBinding dw_line_spacing{"line_spacing"}, dw_draw{"draw"}, dw_blend_now{"blend_now"};
CVariableBinding dw_TEXT_COL{"TEXT_COL"}, dw_MENU_COL{"MENU_COL"};
CFunctionBinding dwf_event_perform{"event_perform"};

// Tries the kinds in order: text as it is, bools as words, then undefined and unset as one word.
// Arrays recurse, so 1, 2 and a nested array of 3 give "[1,2,[3]]". A value of no listed kind
// becomes "?".
std::string Text(const RValue& raw) {
  const CValue v(raw);
  if (v.Text() != nullptr) return v.Text();
  if (v.Kind() == VALUE_BOOL) return v.Bool() ? "true" : "false";
  if (v.IsUndefined() || v.Kind() == VALUE_UNSET) return "undefined";
  if (v.Kind() == VALUE_ARRAY) {
    std::string out = "[";
    for (int32_t i = 0; i < v.Length(); ++i) out += (i ? "," : "") + Text(v[i].v);
    return out + "]";
  }
  if (map_kit::IsNumber(v)) {
    const double d = v.Real();
    // Negative zero also compares equal to 0, so it prints as "0" and not as "-0".
    if (d == 0) return "0";
    char buffer[32];
    // Without a precision, to_chars writes the shortest digits that read back as the same double:
    // 0.1 gives "0.1". It adds no terminator, so the string is built from the end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
    return std::string(buffer, end);
  }
  return "?";
}
std::string SpriteName(const RValue& v) {
  if (!map_kit::IsNumber(CValue(v))) return Text(v);
  const CValue name = Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf("sprite_get_name"), {CValue(v)});
  // A sprite number with no name, or an empty one, stays in the line as its number.
  return name.Text() != nullptr && name.Text()[0] != '\0' ? name.Text() : Text(v);
}

// Name and saved function of each swapped built-in. Swap fills the list, Original looks functions
// up in it, and Restore empties it.
std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}
// Calls the saved function by name. A name that is not listed, or was saved as null, leaves result
// untouched.
void Original(const char* name, RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  for (auto& [n, fn] : Originals()) {
    if (n == name && fn != nullptr) fn(result, self, other, argc, args);
  }
}
void Answer(RValue* result, double v) {
  // Frees what the result slot held before writing the number, since initialising alone would not
  // release an earlier value.
  RValue_Free(result);
  RValue_InitReal(result, v);
}

// kind 1: the first argument is a sprite. The surface built-ins run for real
// (the recording device keeps them) but answer "lost" for the test's list.
template <int Kind>
void Rec(const char* name, NativeFunction original, RValue* result, CInstance* self, CInstance* other, int32_t argc,
         RValue* args) {
  // With the log off, the call goes straight to the saved function, so game code outside a
  // recorded call sees the real surfaces and keys.
  if (g_log == nullptr || !g_log->on) {
    if (original != nullptr) original(result, self, other, argc, args);
    return;
  }
  const std::string n = name;
  if (n == "surface_exists") {
    if (g_log->lost.count(RValue_GetReal(&args[0])) != 0) {
      Answer(result, 0);
    } else {
      Original(name, result, self, other, argc, args);
    }
    return;  // asked before every use: not recorded
  }
  if (n == "keyboard_check") {
    // Answers from the test's key set alone; the real keyboard is not asked while recording.
    Answer(result, g_log->keys.count(RValue_GetReal(&args[0])) != 0 ? 1 : 0);
    return;
  }
  std::string line = name;
  // The arguments are turned into text before the real function runs, so the line shows them as
  // the caller passed them.
  for (int32_t i = 0; i < argc; ++i) line += " " + (i == 0 && Kind == 1 ? SpriteName(args[i]) : Text(args[i]));
  Original(name, result, self, other, argc, args);
  // The new surface's number is known only after the real call, so it is added last, as in
  // "surface_create 64 32 -> 2".
  if (n == "surface_create") line += " -> " + Text(*result);
  g_log->lines.push_back(line);
}

// clang-format off
#define MAP_DRAW_RECORDERS(X) \
  X(draw_sprite, 1) X(draw_sprite_ext, 1) X(draw_sprite_tiled, 1) X(draw_sprite_tiled_ext, 1) \
  X(draw_sprite_stretched, 1) X(draw_rectangle, 0) X(draw_text, 0) X(draw_set_colour, 0) \
  X(draw_set_halign, 0) X(draw_set_valign, 0) X(draw_set_font, 0) X(draw_set_alpha, 0) X(draw_surface, 0) \
  X(draw_surface_part, 0) X(draw_clear_alpha, 0) X(draw_path, 0) X(surface_set_target, 0) \
  X(surface_reset_target, 0) X(surface_create, 0) X(surface_exists, 0) X(surface_free, 0) X(shader_set, 0) \
  X(shader_reset, 0) X(shader_set_uniform_f, 0) X(shader_set_uniform_f_array, 0) X(texture_set_stage, 0) \
  X(mp_grid_draw, 0) X(gpu_set_ztestenable, 0) X(gpu_set_zwriteenable, 0) X(vertex_submit, 0) X(matrix_set, 0) \
  X(path_delete, 0) X(show_debug_message, 0) X(vertex_position_3d, 0) X(vertex_texcoord, 0) X(keyboard_check, 0)
// clang-format on
#define MAP_DRAW_REC(builtin, kind)                                                                   \
  NativeFunction g_original_##builtin = nullptr;                                                      \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    Rec<kind>(#builtin, g_original_##builtin, result, self, other, argc, args);                       \
  }
// A native function is not told which name it was called by, so each built-in gets its own wrapper
// that passes its name on to Rec. Swap expands the same list, so a new built-in needs just one
// entry there.
MAP_DRAW_RECORDERS(MAP_DRAW_REC)
#undef MAP_DRAW_REC

void Swap() {
  // Swap must not run twice without Restore between: the second pass would save the recorders as
  // the originals, and a call would then recurse without end.
  Originals().clear();
#define MAP_DRAW_SWAP(builtin, kind)                                                                   \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    g_original_##builtin = Originals().back().second;                                                  \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  // Each step saves the current function before replacing it. A name missing from the table is
  // saved as null, which Rec, Original and Restore all check for.
  MAP_DRAW_RECORDERS(MAP_DRAW_SWAP)
#undef MAP_DRAW_SWAP
}
void Restore() {
  for (auto& [n, fn] : Originals()) {
    if (fn != nullptr) BuiltinFunction_Replace(n.c_str(), fn);
  }
  Originals().clear();
}

void Log(const std::string& line) {
  if (g_log != nullptr && g_log->on) g_log->lines.push_back(line);
}
// Joins the arguments with a comma and a space, as in "call scr_draw_line(1, 2)", whereas array
// elements inside an argument are joined by a bare comma.
std::string CallLine(const CScriptFrame& f, const char* name) {
  std::string call = std::string("call ") + name + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f.Arg(i).v);
  return call + ")";
}

// Road-type sprites and label colours as the road part gives them.
CValue PathSprite(const CScriptFrame& f) {
  // The position in this list is the offset from 3363: "city" gives 3363, "motorway" 3364 and
  // "rough" 3365. Other types, "country" among them, get 3362.
  const char* names[] = {"city", "motorway", "rough"};
  for (int i = 0; i < 3; ++i) {
    if (map_kit::IsText(f.Arg(0), names[i])) return CValue(3363 + i);
  }
  return CValue(3362);
}
// Packs a colour as red + green * 256 + blue * 65536, so "country" is 8103267. Types not named
// here get 16777215, which is white.
CValue PathColour(const CScriptFrame& f) {
  if (map_kit::IsText(f.Arg(0), "country")) return CValue(99 + 165 * 256 + 123 * 65536);
  if (map_kit::IsText(f.Arg(0), "motorway")) return CValue(255 + 149 * 256 + 87 * 65536);
  return CValue(16777215);
}

// Text elements.
QXL_SCRIPT(map_draw_quill_format) { Log("quill format " + Text(f.Arg(0).v) + " " + Text(f.Arg(1).v)); }
QXL_SCRIPT(map_draw_quill_spacing) { Log("quill spacing " + Text(f.Arg(0).v)); }
// Setting the blend writes no line of its own; the value shows up in the next draw line.
QXL_SCRIPT(map_draw_quill_blend) { f.Self(dw_blend_now) = f.Arg(0); }
QXL_SCRIPT(map_draw_quill_draw) {
  // An element made with the text "Hello" and drawn at 10, 20 before any blend is set logs "quill
  // none 10 20 Hello".
  Log("quill " + Text(f.Self(dw_blend_now).Get().v) + " " + Text(f.Arg(0).v) + " " + Text(f.Arg(1).v) + " " +
      Text(f.Self(dw_text).Get().v));
}
// Each call builds a new struct whose methods are bound to it, so that Self in the quill scripts
// finds this element's own text and blend and elements do not mix.
QXL_SCRIPT(map_draw_quill) {
  const CValue e = CValue::NewStruct();
  Var(e, dw_text) = f.Arg(0);
  Var(e, dw_blend_now) = CValue("none");
  Var(e, dw_starting_format) = CValue::Method(&qxl_Script_map_draw_quill_format, e.Obj());
  Var(e, dw_line_spacing) = CValue::Method(&qxl_Script_map_draw_quill_spacing, e.Obj());
  Var(e, dw_blend) = CValue::Method(&qxl_Script_map_draw_quill_blend, e.Obj());
  Var(e, dw_draw) = CValue::Method(&qxl_Script_map_draw_quill_draw, e.Obj());
  f.Return(e);
}

// Logged stand-ins with fixed answers.
#define MAP_DRAW_STAND_IN(name, answer)  \
  CVariableBinding dws_##name{#name};    \
  QXL_SCRIPT(map_draw_stand_in_##name) { \
    Log(CallLine(f, #name));             \
    f.Return(answer);                    \
  }
// The answer expression is pasted into the script body and evaluated on each call, so a test can
// change the log's gamepad flag between calls.
MAP_DRAW_STAND_IN(scr_draw_gui_begin, CValue())
MAP_DRAW_STAND_IN(scr_draw_gui_end, CValue())
MAP_DRAW_STAND_IN(scr_draw_button, CValue())
MAP_DRAW_STAND_IN(scr_draw_person, CValue())
MAP_DRAW_STAND_IN(scr_draw_line, CValue())
MAP_DRAW_STAND_IN(scr_draw_text_outline, CValue())
MAP_DRAW_STAND_IN(input_player_using_gamepad, CValue(g_log != nullptr && g_log->gamepad))
#undef MAP_DRAW_STAND_IN
CVariableBinding dws_quill{"quill"}, dws_path_sprite{"scr_map_path_get_sprite"};
CVariableBinding dws_path_colour{"scr_map_path_get_color"};
// The road sprite and colour look-ups write no line; their effect shows in the arguments of the
// drawing calls that use them.
QXL_SCRIPT(map_draw_path_sprite) { f.Return(PathSprite(f)); }
QXL_SCRIPT(map_draw_path_colour) { f.Return(PathColour(f)); }

void Bind() {
  Global(dws_scr_draw_gui_begin) = CValue::Method(&qxl_Script_map_draw_stand_in_scr_draw_gui_begin, nullptr);
  Global(dws_scr_draw_gui_end) = CValue::Method(&qxl_Script_map_draw_stand_in_scr_draw_gui_end, nullptr);
  Global(dws_scr_draw_button) = CValue::Method(&qxl_Script_map_draw_stand_in_scr_draw_button, nullptr);
  Global(dws_scr_draw_person) = CValue::Method(&qxl_Script_map_draw_stand_in_scr_draw_person, nullptr);
  Global(dws_scr_draw_line) = CValue::Method(&qxl_Script_map_draw_stand_in_scr_draw_line, nullptr);
  Global(dws_scr_draw_text_outline) = CValue::Method(&qxl_Script_map_draw_stand_in_scr_draw_text_outline, nullptr);
  Global(dws_input_player_using_gamepad) =
      CValue::Method(&qxl_Script_map_draw_stand_in_input_player_using_gamepad, nullptr);
  Global(dws_quill) = CValue::Method(&qxl_Script_map_draw_quill, nullptr);
  Global(dws_path_sprite) = CValue::Method(&qxl_Script_map_draw_path_sprite, nullptr);
  Global(dws_path_colour) = CValue::Method(&qxl_Script_map_draw_path_colour, nullptr);
}

// Returns the lines from index from onwards and cuts them from the log. With 3 lines before a call
// and 5 after, the caller gets the last 2 and the log keeps 3. The index must not exceed the
// current line count.
std::vector<std::string> Take(size_t from) {
  std::vector<std::string> out(g_log->lines.begin() + long(from), g_log->lines.end());
  g_log->lines.resize(from);
  return out;
}

}  // namespace map_draw_world

std::string MapDraw_Run(MapWorld& world, MapDrawLog& log) {
  using namespace map_draw_world;
  g_log = &log;
  world.scenario = world.gl ? "tests/game/map/map_draw_gl.scenario" : "tests/game/map/map_draw.scenario";
  // The test's own set-up is kept in a copy because world.setup is about to be overwritten; the
  // wrapper calls that copy, and the field gets it back after the run.
  auto setup = world.setup;
  world.setup = [setup](const CScriptFrame& f) {
    Bind();
    Swap();
    Global(dw_TEXT_COL) = CValue(3355443);  // the frame sets the game's text colours
    Global(dw_MENU_COL) = CValue(2236962);
    if (setup) setup(f);
  };
  const std::string result = MapWorld_Run(world);
  Restore();
  world.setup = setup;
  g_log = nullptr;
  return result;
}

std::vector<std::string> MapDraw_CallAs(const CScriptFrame& f, const CValue& self, ScriptFunction script, CArgs args) {
  using namespace map_draw_world;
  const size_t from = g_log->lines.size();
  // The earlier state is put back afterwards, so a test that already has the log on keeps
  // recording after this call.
  const bool was = g_log->on;
  g_log->on = true;
  QXL_WITH(with, f, self) { with.Call(script, args); }
  g_log->on = was;
  return Take(from);
}

std::vector<std::string> MapDraw_Call(const CScriptFrame& f, ScriptFunction script, CArgs args) {
  return MapDraw_CallAs(f, map_kit::Obj(f, "obj_map"), script, args);
}

std::vector<std::string> MapDraw_Event(const CScriptFrame& f, const char* object, int type, int number) {
  using namespace map_draw_world;
  const size_t from = g_log->lines.size();
  const bool was = g_log->on;
  g_log->on = true;
  // Performs the event with the object's instance as self, through the engine's own event_perform,
  // so the event is found as it would be in the game.
  QXL_WITH(with, f, map_kit::Obj(f, object)) { with.Call(dwf_event_perform, {CValue(type), CValue(number)}); }
  g_log->on = was;
  return Take(from);
}

// The road controller's events run nowhere in these tests.
QXL_EVENT(obj_map_draw_road, Create, 0) {}
QXL_EVENT(obj_map_draw_road, Step, 0) {}
QXL_EVENT(obj_map_draw_road, Step, 2) {}
QXL_EVENT(obj_map_draw_road, Draw, 0) {}
QXL_EVENT(obj_map_draw_road, Draw, 73) {}
QXL_EVENT(obj_map_draw_road, CleanUp, 0) {}
QXL_EVENT(obj_map_draw_road, Other, 4) {}

void MapDraw_RoadController(const CScriptFrame& f) { road_kit::Make(f, "obj_map_draw_road", 0, 0, 0); }

// Keeps the order of the lines. The match is on plain text, so "draw_sprite" also picks up
// "draw_sprite_ext" lines; a space after the name limits it to one built-in.
std::vector<std::string> MapDraw_Only(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

// A negative from counts as 0, and one past the end gives -1. To step through the matches, pass
// the last index plus 1.
int MapDraw_Find(const std::vector<std::string>& lines, const std::string& prefix, int from) {
  for (int i = std::max(from, 0); i < int(lines.size()); ++i) {
    if (lines[size_t(i)].rfind(prefix, 0) == 0) return i;
  }
  return -1;
}

#undef MAP_DRAW_RECORDERS
