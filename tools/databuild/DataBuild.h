// The game's data-file builder: from the manifest (TOML), the text tables and
// shaders beside it, and the names of the compiled functions in code-index
// order, it writes data.win, the audio-group files and the tables.
// Invariants: the output depends only on the inputs (no clock, no address,
// no hash-map order), so two runs give the same bytes; any error stops the
// build before anything is written and names the file, line and reason.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A generated sound: what the encoder is asked for.
struct DataBuildSoundRequest {
  std::string name;
  std::string kind;  // "tone", "loop", "music", "noise", "silence"
  double hz = 440.0;
  double seconds = 0.25;
};

// Encodes a batch of sounds; fills one byte blob per request (an Ogg Vorbis or
// WAVE file). False with a reason on failure.
using DataBuildSoundEncoder = std::function<bool(const std::vector<DataBuildSoundRequest>& requests,
                                                 std::vector<std::vector<uint8_t>>* out, std::string* error)>;

struct DataBuildInput {
  std::string manifestPath;            // tables/ and shaders/ are read beside it
  std::string manifestText;            // when not empty: used instead of reading manifestPath
  std::vector<std::string> functions;  // compiled function names, code index order
  // The scripts among them that may only run through `new`: their script
  // entries carry the constructor bit, without which `new` refuses them.
  std::vector<std::string> constructors;
  DataBuildSoundEncoder encodeSounds;  // empty: 16-bit WAVE written in-process
  std::string fontDir = "/usr/share/fonts/truetype/dejavu";
  // Events of objects the manifest does not list are skipped instead of
  // refused: for a small manifest built inside a program that carries other
  // compiled functions (the game's, in the scenario tests).
  bool skipForeignEvents = false;
  // The game's sources, scanned for the literal names they pass to
  // asset_get_index and to the tag functions: each must exist.
  std::vector<std::pair<std::string, std::string>> sources;  // file, text
};

struct DataBuildFile {
  std::string name;  // "data.win", "audiogroup1.dat", "definitions.tmr"...
  std::vector<uint8_t> bytes;
};

struct DataBuildOutput {
  std::vector<DataBuildFile> files;  // data.win first
  std::vector<std::string> errors;   // "file:line: reason", in the order found
  // Names by index: objects and each asset kind.
  std::vector<std::string> objectNames, spriteNames, soundNames, fontNames, shaderNames;
  // The objects each room places, in order, and the persistent objects.
  std::vector<std::vector<std::string>> roomObjects;
  std::vector<std::string> persistentObjects;
  // Figures for the report.
  int32_t objects = 0, rooms = 0, sprites = 0, sounds = 0, fonts = 0, shaders = 0, pages = 0;
};

// Builds everything in memory. False when any error was found.
bool DataBuild_Run(const DataBuildInput& input, DataBuildOutput* out);
// Writes the files into a folder (made when missing). False on an I/O error.
bool DataBuild_WriteFiles(const DataBuildOutput& out, const std::string& dir, std::string* error);

// ---- pieces, exposed for tests and the fuzz target -------------------------------

// Lints one ".tmr" table's text against its keys; errors are appended as
// "file:line: reason". Cross-table and asset checks are made by the build.
void DataBuild_LintTableText(const std::string& file, const std::string& text, const std::vector<std::string>& keys,
                             const std::string& idKey, std::vector<std::string>* errors);

// The uniforms and samplers a GLSL program declares (names only).
void DataBuild_GlslDeclarations(const std::string& text, std::vector<std::string>* uniforms,
                                std::vector<std::string>* samplers);

// Splits "qxl_Object_<object>_<Event>_<n>" (collisions: "..._Collision_<other>").
// False when the name is not an event name of that shape.
struct DataBuildEventName {
  std::string object;
  std::string event;
  std::string tail;  // the number, or the other object of a collision
};
bool DataBuild_SplitEventName(const std::string& name, DataBuildEventName* out);
// The literal names a source passes to asset_get_index (kind 'a') and to
// the tag functions (kind 't'), written as f.Call(fn_<function>, {CValue("<name>")...
struct DataBuildLiteral {
  int32_t line = 0;
  char kind = 'a';
  std::string function, name;
};
std::vector<DataBuildLiteral> DataBuild_ScanLiterals(const std::string& text);

// The engine's event type for an event name; -1 when unknown.
int32_t DataBuild_EventType(const std::string& event);
