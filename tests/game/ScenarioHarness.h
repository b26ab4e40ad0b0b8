// The scenario harness: runs a game headless inside the test process from a
// small scenario file and returns JSON dumps of its state at chosen frames.
// A scenario file holds one directive a line ("#" starts a comment):
//
//   manifest <path>            the manifest, relative to the source root; built in-process
//   frames <n>                 steps to run
//   dump <frame> [<frame>...]  steps after which the state is dumped (1 = the first)
//   hash <frame> [<frame>...]  dumps that also carry the hash of that frame's draw commands
//   var <object>.<variable>    a variable of the object's first instance, in each dump
//   size <object>.<variable>[.<member>...]
//                              the entry count of the list (ds_list) or array held there (struct
//                              members followed in turn), in each dump under "sizes"
//   tally <object>.<variable>  the object's live instances counted by that variable's value (numbers
//                              by size, then texts), in each dump under "tallies"
//   global <name>              a global variable, in each dump
//   index <name> [<name>...]   asset indices by name (asset_get_index), in each dump
//   call <function> [<arg>...] a built-in's or extension function's answer (numbers as numbers, else
//                              texts), in each dump
//   pixel <x> <y>              a pixel of the presented screen, "#rrggbbaa", in each dump (gpu gl)
//   screen <frame> <name>      the engine's screen_save of the presented screen after that step, as
//                              <name>.png in the save area; its bytes come back in the result (gpu gl)
//   shaders                    dumps list the shaders that failed to compile, and count them
//   gpu <record|gl>            the headless graphics device (default: the recording device)
//   flag <name> <number>       a build flag of the first setup
//   silence <object>           the object's events run nothing (a screen that
//                              the scenario does not drive)
//   input <frame> <event...>   a line of the scripted input (engine/platform/InputScript.cpp)
//   file <path>                a starting file of the save area: the lines up to "end"
//
// A dump is {"frame", "room", "room_name", ["draw_hash",] ["pixels",] ["shaders_failing",
// "shaders",] "census" (instances by object name), "vars", ["sizes",] ["tallies",] ["indices",] ["calls",] "globals"};
// the draw hash is taken from the recording device's text of the frame's commands. Runs are repeatable: virtual clock,
// headless seed, scripted input and a fresh save root each time. Invariant: every engine global the run touches is put
// back afterwards, so scenarios and other tests can follow each other in one process.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/script/datafile/GameOptions.h"

struct ScenarioDump {
  int frame = 0;
  int room = -1;
  std::map<std::string, int> census;  // live instances by object name
};

struct ScenarioResult {
  bool ok = false;
  std::string error;    // why the scenario could not run
  std::string json;     // the dumps, one JSON array, pretty-printed
  std::string console;  // what the run printed
  int exitCode = -1;
  std::vector<ScenarioDump> dumps;               // the same dumps, for direct checks
  std::map<std::string, std::string> screens;    // PNG bytes of each screen save, by name
  std::map<std::string, std::string> saveFiles;  // the save area's files at the end, by path in it
  // What the manifest places in each room, and its persistent objects.
  std::vector<std::vector<std::string>> roomObjects;
  std::vector<std::string> persistentObjects;
  // The game's options as its data file set them, read at the end of the run.
  GameOptionSettings options;
  bool copyOnWrite = false;
  bool strictNumbers = false;
};

// Runs the scenario file at `path` (relative to the source root).
ScenarioResult Scenario_Run(const std::string& path);
// The same, with `saveFiles` (path in the save area, bytes) added to the
// scenario's starting files: a run that goes on from what an earlier one saved.
ScenarioResult Scenario_Run(const std::string& path, const std::map<std::string, std::string>& saveFiles);

// Empty when the run went to a clean end, else why not (the error and what
// the run printed): the answer a benchmark's run reports.
std::string Scenario_Failure(const ScenarioResult& r);

// Compares `json` with tests/game/golden/<name>.json; with ENGINE_WRITE_GOLDEN=1
// rewrites the file instead. Returns an empty text when they match, else what differs.
std::string Scenario_CheckGolden(const std::string& name, const std::string& json);

// FNV-1a of the recording device's text of the frame's draws, device objects
// renumbered by first appearance: the "draw_hash" of a dump.
std::string Scenario_DrawHash();

// The source root (for building the full manifest in tests).
std::string Scenario_SourceRoot();
