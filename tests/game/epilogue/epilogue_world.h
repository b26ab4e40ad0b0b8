// The 3D scenes' test world: a scenario of epilogue.toml whose persistent
// probe binds a logging stand-in for every script of another part the mesh,
// bench and epilogue scripts call (sounds, input, interface blocks, outlined
// text; the box builders are logged and then run), runs the test's hooks, and with `epilogue` set goes on to room 9.
// Input comes from `input`: the verbs (and "click") pressed at a step. While
// `record` is set the drawing and render-state built-ins log their calls
// (and still run). Runs are headless and repeatable.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoring.h"

struct EpilogueWorld {
  // In the probe's Create (room 0), after the stand-ins are bound.
  std::function<void(const CScriptFrame&)> create;
  // Begin Step and End Step of step n (1 = the first in room 9 and counted on
  // in the rooms after it, or the first in room 0 without `epilogue`).
  std::function<void(const CScriptFrame&, int n)> before, after;
  bool epilogue = false;
  int frames = 1;  // steps (in the room counted) before the run ends
  std::map<int, std::set<std::string>> input;
  double mx = -1, my = -1;  // MX, MY unless a hook sets them
  bool record = false;
  std::set<std::string> real;      // stand-ins not bound: those names keep the game's own script
  std::vector<std::string> calls;  // "name(arg, ...)" of every stand-in call, "@n" marks step n
  std::vector<std::string> draws;  // drawing calls while recording
  // Surfaces surface_exists answers lost for, once, after passing that many checks.
  std::map<double, int> lost;
  std::string console;
  int frame = 0;  // frames run so far, in every room (the scenario's screen saves count these)
  std::map<std::string, std::string> screens;  // PNG bytes of the scenario's screen saves
};

extern EpilogueWorld* g_epilogueWorld;

// The scripts the tests call directly.
QXL_DECLARE_SCRIPT(scr_make_3d_centered_plane);
QXL_DECLARE_SCRIPT(scr_make_3d_cube_ext);
QXL_DECLARE_SCRIPT(scr_make_3d_cube);
QXL_DECLARE_SCRIPT(scr_make_plane);
QXL_DECLARE_SCRIPT(scr_create_3d_plane);
QXL_DECLARE_SCRIPT(scr_explore_draw_object);

// Runs the world (epilogue.scenario, or the scenario at `path`); empty when it ran to its end.
std::string EpilogueWorld_Run(EpilogueWorld& world, const char* path = "tests/game/epilogue/epilogue.scenario");

namespace epilogue_world {

// A value as the tests write it: numbers in shortest form, texts bare, arrays in brackets.
std::string Text(const CValue& v);
// The stand-in calls (or drawing lines) that start with `prefix`.
std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix);
// A variable of the first instance of an object, or of an instance value.
CValue Get(const CScriptFrame& f, const char* object, const char* var);
CValue GetOf(const CScriptFrame& f, const CValue& target, const char* var);
void SetOf(const CScriptFrame& f, const CValue& target, const char* var, const CValue& v);
CValue Object(const CScriptFrame& f, const char* name);
// A built-in by name.
CValue Builtin(const CScriptFrame& f, const char* name, CArgs args = {});
// The vertices of an unfrozen vertex buffer: x, y, z, colour word, u, v each.
struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
std::vector<Vertex> Vertices(const CValue& buffer);
// Whether a vertex buffer (frozen or not) still exists.
bool BufferAlive(const CValue& buffer);
// A vertex buffer begun in the scene format (the format is made once per run).
CValue BeginBuffer(const CScriptFrame& f);

}  // namespace epilogue_world
