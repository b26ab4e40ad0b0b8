// The 3D scenes' probe, its stand-ins and its recorders (see epilogue_world.h).
#include "tests/game/epilogue/epilogue_world.h"

#include <charconv>
#include <cstring>
#include <utility>

#include "engine/graphics/VertexBuffer.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CompiledScript.h"
#include "engine/value/Variable.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/ScenarioHarness.h"

// The engine calls scripts and built-ins with no room for test data, so they reach the running
// test through this pointer. It is set only while EpilogueWorld_Run is at work.
EpilogueWorld* g_epilogueWorld = nullptr;

namespace epilogue_world {

CVariableBinding ew_steps{"eg_probe_steps"}, ew_format{"eg_test_format"};
CVariableBinding ew_MX{"MX"}, ew_MY{"MY"}, ew_MENU_COL{"MENU_COL"}, ew_TEXT_COL{"TEXT_COL"};
CVariableBinding ew_TITLE_SCREEN_MUSIC{"TITLE_SCREEN_MUSIC"};
CFunctionBinding ewf_game_end{"game_end"}, ewf_room_goto{"room_goto"};

// Gives the shortest text that reads back as the same double, so 5.0 becomes "5" and 0.15 stays
// "0.15". Zero is answered first because to_chars would write negative zero as "-0".
std::string Number(double d) {
  if (d == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
  return std::string(buffer, end);
}

std::string Raw(const RValue& raw) { return Text(CValue(raw)); }

// Calls and the "@" step markers share one list, so a call's place in it tells the step it was
// made in.
void Log(const std::string& line) {
  if (g_epilogueWorld != nullptr) g_epilogueWorld->calls.push_back(line);
}
// The closing bracket lets a whole call serve as a prefix for Only: "scr_sfx_play(4)" does not
// match "scr_sfx_play(40)".
std::string CallLine(const CScriptFrame& f, const char* name) {
  std::string call = std::string(name) + "(";
  for (int32_t i = 0; i < f.argc; ++i) call += (i ? ", " : "") + Text(f.Arg(i));
  return call + ")";
}
int Step() { return CValue(Global(ew_steps)).Int(); }
// A key counts for the exact step it is listed under and is gone in the next one. The lookup uses
// find, so asking never adds steps to the test's map.
bool Held(const std::string& key) {
  EpilogueWorld* w = g_epilogueWorld;
  if (w == nullptr) return false;
  auto it = w->input.find(Step());
  return it != w->input.end() && it->second.count(key) != 0;
}

// ---- stand-ins ----------------------------------------------------------------------------
#define EG_STAND_IN(name, answer)     \
  CVariableBinding ews_##name{#name}; \
  QXL_SCRIPT(eg_stand_in_##name) {    \
    Log(CallLine(f, #name));          \
    f.Return(answer);                 \
  }
// Each use makes a name binding and a script that logs its call and returns a fixed answer. The
// footstep picker's 168 therefore shows up again in the log as scr_sfx_play(168).
EG_STAND_IN(scr_sfx_play, CValue(1))
EG_STAND_IN(scr_sound_fade_out, CValue())
EG_STAND_IN(scr_get_random_asset_from_tag, CValue(168))
EG_STAND_IN(scr_draw_gui_begin, CValue())
EG_STAND_IN(scr_draw_gui_end, CValue())
EG_STAND_IN(scr_draw_text_outline, CValue())
#undef EG_STAND_IN
// The wall and box builders, logged and then run for real.
CVariableBinding ews_cube{"scr_make_3d_cube"}, ews_cube_ext{"scr_make_3d_cube_ext"};
// The real builder is called by its compiled function, not by its script name: that name now holds
// this logger, which would end up calling itself.
QXL_SCRIPT(eg_log_cube) {
  Log(CallLine(f, "scr_make_3d_cube"));
  f.Call(qxl_Script_scr_make_3d_cube, {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3), f.Arg(4)});
}
QXL_SCRIPT(eg_log_cube_ext) {
  Log(CallLine(f, "scr_make_3d_cube_ext"));
  f.Call(qxl_Script_scr_make_3d_cube_ext, {f.Arg(0), f.Arg(1), f.Arg(2), f.Arg(3), f.Arg(4), f.Arg(5), f.Arg(6)});
}
// Input stand-ins log nothing (asked every step); they answer from `input`.
CVariableBinding ews_pressed{"input_check_pressed"}, ews_repeat{"input_check_repeat"};
CVariableBinding ews_click{"scr_input_lclick_pressed"};
QXL_SCRIPT(eg_input_pressed) { f.Return(CValue(Held(Text(f.Arg(0))))); }
// The prefix keeps repeats apart from presses: an input of "repeat:left" answers this check for
// "left" but not the pressed one.
QXL_SCRIPT(eg_input_repeat) { f.Return(CValue(Held("repeat:" + Text(f.Arg(0))))); }
QXL_SCRIPT(eg_input_click) { f.Return(CValue(Held("click"))); }

// Names the test lists in `real` keep the game's own script, as the GL test does to get the
// letters of a line into its picture.
void Set(const CVariableBinding& name, const CValue& standIn) {
  if (g_epilogueWorld == nullptr || g_epilogueWorld->real.count(name.m_binding.name) == 0) Global(name) = standIn;
}

void Bind() {
  Set(ews_scr_sfx_play, CValue::Method(&qxl_Script_eg_stand_in_scr_sfx_play, nullptr));
  Set(ews_scr_sound_fade_out, CValue::Method(&qxl_Script_eg_stand_in_scr_sound_fade_out, nullptr));
  Set(ews_scr_get_random_asset_from_tag,
      CValue::Method(&qxl_Script_eg_stand_in_scr_get_random_asset_from_tag, nullptr));
  Set(ews_scr_draw_gui_begin, CValue::Method(&qxl_Script_eg_stand_in_scr_draw_gui_begin, nullptr));
  Set(ews_scr_draw_gui_end, CValue::Method(&qxl_Script_eg_stand_in_scr_draw_gui_end, nullptr));
  Set(ews_scr_draw_text_outline, CValue::Method(&qxl_Script_eg_stand_in_scr_draw_text_outline, nullptr));
  Set(ews_pressed, CValue::Method(&qxl_Script_eg_input_pressed, nullptr));
  Set(ews_repeat, CValue::Method(&qxl_Script_eg_input_repeat, nullptr));
  Set(ews_click, CValue::Method(&qxl_Script_eg_input_click, nullptr));
  Set(ews_cube, CValue::Method(&qxl_Script_eg_log_cube, nullptr));
  Set(ews_cube_ext, CValue::Method(&qxl_Script_eg_log_cube_ext, nullptr));
}

// ---- recorders ------------------------------------------------------------------------------
std::vector<std::pair<std::string, NativeFunction>>& Originals() {
  static std::vector<std::pair<std::string, NativeFunction>> originals;
  return originals;
}
// Frees what the result holds before overwriting it, so an old string or array is not leaked.
void Answer(RValue* result, double v) {
  RValue_Free(result);
  RValue_InitReal(result, v);
}
// Shared body of the recorders: it may fake a lost surface, then runs the original, and only then
// writes the line, because some lines include the result. With `record` off the built-in still
// does its work.
void Rec(const char* name, NativeFunction original, RValue* result, CInstance* self, CInstance* other, int32_t argc,
         RValue* args) {
  EpilogueWorld* w = g_epilogueWorld;
  if (std::strcmp(name, "surface_exists") == 0 && w != nullptr && w->lost.count(RValue_GetReal(&args[0])) != 0) {
    // The number is how many checks still pass before the loss. With 2, the first two checks go to
    // the original, and the third answers 0 and removes the entry. That faked answer is not
    // recorded.
    int& passes = w->lost[RValue_GetReal(&args[0])];
    if (passes-- == 0) {
      w->lost.erase(RValue_GetReal(&args[0]));  // lost once: the new surface exists
      Answer(result, 0);
      return;
    }
  }
  if (original != nullptr) original(result, self, other, argc, args);
  if (w == nullptr || !w->record) return;
  std::string line = name;
  for (int32_t i = 0; i < argc; ++i) line += " " + Raw(args[i]);
  // Only these two carry their answer, in the form "surface_exists 3 -> 1".
  if (std::strcmp(name, "surface_create") == 0 || std::strcmp(name, "surface_exists") == 0) {
    line += " -> " + Raw(*result);
  }
  w->draws.push_back(line);
}

// clang-format off
#define EG_RECORDERS(X) \
  X(draw_sprite) X(draw_sprite_ext) X(draw_text) X(draw_surface) X(draw_clear_alpha) X(draw_set_font) \
  X(draw_set_halign) X(draw_set_valign) X(draw_set_alpha) X(surface_set_target) X(surface_reset_target) \
  X(surface_create) X(surface_exists) X(surface_get_texture) X(shader_set) X(shader_reset) X(shader_set_uniform_f) \
  X(shader_set_uniform_f_array) X(texture_set_stage) X(gpu_set_fog) X(gpu_set_zwriteenable) X(gpu_set_ztestenable) \
  X(gpu_set_alphatestenable) X(gpu_set_blendmode) X(gpu_set_blendmode_ext) X(matrix_set) X(vertex_submit) \
  X(camera_set_view_mat)
// clang-format on
#define EG_REC(builtin)                                                                               \
  NativeFunction g_original_##builtin = nullptr;                                                      \
  void Rec_##builtin(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) { \
    Rec(#builtin, g_original_##builtin, result, self, other, argc, args);                             \
  }
// Makes one saved pointer and one wrapper per built-in. A native function is not told its own
// name, so each wrapper has to supply it to Rec.
EG_RECORDERS(EG_REC)
#undef EG_REC

void Swap() {
  Originals().clear();
#define EG_SWAP(builtin)                                                                               \
  {                                                                                                    \
    const int32_t index = BuiltinFunction_IndexOf(#builtin);                                           \
    Originals().emplace_back(#builtin, index >= 0 ? BuiltinFunction_Entry(index)->function : nullptr); \
    g_original_##builtin = Originals().back().second;                                                  \
    BuiltinFunction_Replace(#builtin, &Rec_##builtin);                                                 \
  }
  // The original is saved before the replacement goes in; the other way round, a recorder would
  // save and call itself. A name the table lacks is stored as null, which Rec and Restore both
  // skip.
  EG_RECORDERS(EG_SWAP)
#undef EG_SWAP
}
// Does nothing when the probe's Create never ran, since the list is then empty.
void Restore() {
  for (auto& [n, fn] : Originals()) {
    if (fn != nullptr) BuiltinFunction_Replace(n.c_str(), fn);
  }
  Originals().clear();
}
#undef EG_RECORDERS

// In epilogue runs, steps spent in room 0 are not counted, so step 1 is the first one after the
// change of room. Callers check g_epilogueWorld for null first.
bool Counting(const CScriptFrame& f) {
  return !g_epilogueWorld->epilogue || Game_BuiltinVariable(f, "room").Real() != 0;
}

}  // namespace epilogue_world

QXL_EVENT(obj_eg_probe, Create, 0) {
  using namespace epilogue_world;
  Bind();
  Swap();  // the run registers the built-ins afresh: swap them here
  Global(ew_steps) = CValue(0);
  Global(ew_MENU_COL) = CValue(0x161B14);
  Global(ew_TEXT_COL) = CValue(0xDCFDFD);
  Global(ew_TITLE_SCREEN_MUSIC) = CValue(-1);
  EpilogueWorld* w = g_epilogueWorld;
  if (w == nullptr) return;
  Global(ew_MX) = CValue(w->mx);
  Global(ew_MY) = CValue(w->my);
  if (w->create) w->create(f);
  if (w->epilogue) f.Call(ewf_room_goto, {9});
}

// This is the Begin Step event, so what `before` sets is already there when the scene's own Step
// runs in the same step.
QXL_EVENT(obj_eg_probe, Step, 1) {
  using namespace epilogue_world;
  EpilogueWorld* w = g_epilogueWorld;
  if (w == nullptr) return;
  // Counts every step, including those in room 0 that Step() leaves out, so the two numbers can
  // differ in an epilogue run.
  ++w->frame;
  if (!Counting(f)) return;
  ++Global(ew_steps);
  Log("@" + std::to_string(Step()));
  // The mouse is put back before the hook runs, so a position set in `before` lasts for one step:
  // the walk's hover is on in step 462 and off again in 463.
  Global(ew_MX) = CValue(w->mx);
  Global(ew_MY) = CValue(w->my);
  if (w->before) w->before(f, Step());
}

// This is the End Step event, so `after` sees what the scene's Step has done.
QXL_EVENT(obj_eg_probe, Step, 2) {
  using namespace epilogue_world;
  EpilogueWorld* w = g_epilogueWorld;
  if (w == nullptr || Step() == 0) return;
  if (Counting(f) && w->after) w->after(f, Step());
  // Tested after the hook, so the last step is still observed: with `frames` at 50 and no room
  // change, `after` runs 50 times.
  if (Step() >= w->frames) f.Call(ewf_game_end);
}

// The stand-ins of the sky and the input controller do nothing of their own.
#define EG_EMPTY(object, event, number) \
  QXL_EVENT(object, event, number) {}
EG_EMPTY(obj_eg_sky, Create, 0)
EG_EMPTY(obj_eg_sky, Step, 0)
EG_EMPTY(obj_eg_sky, Draw, 0)
EG_EMPTY(obj_eg_sky, CleanUp, 0)
EG_EMPTY(obj_eg_input, Create, 0)
EG_EMPTY(obj_eg_input, Step, 0)
EG_EMPTY(obj_eg_input, Step, 1)
EG_EMPTY(obj_eg_input, Draw, 73)
EG_EMPTY(obj_eg_input, Other, 69)
EG_EMPTY(obj_eg_input, Other, 75)
#undef EG_EMPTY

std::string EpilogueWorld_Run(EpilogueWorld& world, const char* path) {
  using namespace epilogue_world;
  // Must be set before the run, because the probe's Create reads it. The world is only borrowed
  // and has to outlive the call.
  g_epilogueWorld = &world;
  const ScenarioResult r = Scenario_Run(path);
  Restore();
  g_epilogueWorld = nullptr;
  // Copied before the outcome is judged, so a failed run still leaves its console and screens for
  // the test's message.
  world.console = r.console;
  world.screens = r.screens;
  if (!r.ok) return r.error;
  if (r.exitCode != 0) return "exit " + std::to_string(r.exitCode) + ": " + r.console;
  return std::string();
}

namespace epilogue_world {

// Bools become "1" or "0", arrays nest as "[1,[2,3]]", and references print as their number, so a
// sprite can be compared with "2523". The number 1, true and the string "1" all give the same
// text.
std::string Text(const CValue& v) {
  if (v.Text() != nullptr) return v.Text();
  const uint32_t k = v.Kind();
  if (k == VALUE_BOOL) return v.Bool() ? "1" : "0";
  if (k == VALUE_ARRAY) {
    std::string out = "[";
    for (int32_t i = 0; i < v.Length(); ++i) out += (i ? "," : "") + Text(v[i]);
    return out + "]";
  }
  if (v.IsUndefined()) return "undefined";
  if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_REF) return Number(v.Real());
  return "?";
}

std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    // Searching backwards from position 0 can match only at the start of the line. Order and
    // duplicates are kept, so tests can count calls.
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

// Self and other are null, so the target instance has to be passed as an argument, as GetOf and
// SetOf do.
CValue Builtin(const CScriptFrame&, const char* name, CArgs args) {
  return Script_CallBuiltin(nullptr, nullptr, BuiltinFunction_IndexOf(name), args);
}
CValue Object(const CScriptFrame& f, const char* name) { return Game_ObjectIndex(f, name); }
CValue GetOf(const CScriptFrame& f, const CValue& target, const char* var) {
  return Builtin(f, "variable_instance_get", {target, var});
}
void SetOf(const CScriptFrame& f, const CValue& target, const char* var, const CValue& v) {
  Builtin(f, "variable_instance_set", {target, var, v});
}
// Reads the first instance of the object. The whole walk checks instance_number before using it,
// because the scene is gone once room 10 begins.
CValue Get(const CScriptFrame& f, const char* object, const char* var) {
  return GetOf(f, Builtin(f, "instance_find", {Object(f, object), 0}), var);
}

std::vector<Vertex> Vertices(const CValue& buffer) {
  std::vector<Vertex> out;
  const VertexBuffer* b = VertexBuffer_Get(int32_t(buffer.Real()));
  if (b == nullptr) return out;
  // A vertex takes 24 bytes: three floats of position, a 4-byte colour and two floats of texture.
  // A partial one at the end is dropped, so 60 bytes give two vertices. Both the used length and
  // the storage size bound the reads.
  for (uint32_t at = 0; at + 24 <= b->length && at + 24 <= b->data.size(); at += 24) {
    Vertex v;
    std::memcpy(&v.x, &b->data[at], 4);
    std::memcpy(&v.y, &b->data[at + 4], 4);
    std::memcpy(&v.z, &b->data[at + 8], 4);
    std::memcpy(&v.colour, &b->data[at + 12], 4);
    std::memcpy(&v.u, &b->data[at + 16], 4);
    std::memcpy(&v.v, &b->data[at + 20], 4);
    out.push_back(v);
  }
  return out;
}

bool BufferAlive(const CValue& buffer) { return VertexBuffer_Get(int32_t(buffer.Real())) != nullptr; }

CValue BeginBuffer(const CScriptFrame& f) {
  // The format is built once per game and kept in a global; a global not yet assigned may read as
  // undefined or unset, so both are tested. The order of the parts must match the offsets in
  // Vertices.
  if (CValue(Global(ew_format)).IsUndefined() || CValue(Global(ew_format)).Kind() == VALUE_UNSET) {
    Builtin(f, "vertex_format_begin");
    Builtin(f, "vertex_format_add_position_3d");
    Builtin(f, "vertex_format_add_colour");
    Builtin(f, "vertex_format_add_texcoord");
    Global(ew_format) = Builtin(f, "vertex_format_end");
  }
  const CValue buffer = Builtin(f, "vertex_create_buffer");
  // The buffer is returned still open: the caller adds the vertices and ends it.
  Builtin(f, "vertex_begin", {buffer, Global(ew_format)});
  return buffer;
}

}  // namespace epilogue_world
