// The scenario harness (see ScenarioHarness.h).
#include "tests/game/ScenarioHarness.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/data/AsyncSaveLoad.h"
#include "engine/data/FileRoots.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/TextureReadback.h"
#include "engine/object/InstanceIterator.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/platform/gpu/GpuRecorder.h"
#include "engine/room/Room.h"
#include "engine/run/CommandLine.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/run/RunConsole.h"
#include "engine/run/Runner.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptRegistry.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/sprite/Sprite.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/GC.h"
#include "engine/value/Instance.h"
#include "game/GameRegister.h"
#include "tests/support/builtin_call.h"
#include "tests/support/silenced_object.h"
#include "tools/databuild/DataBuild.h"

namespace {

struct Scenario {
  std::string manifest;
  int frames = 1;
  std::vector<int> dumps;
  std::vector<int> hashes;                                   // dumps that carry the frame's draw hash
  std::vector<std::pair<std::string, std::string>> vars;     // object, variable
  std::vector<std::string> sizes;                            // <object>.<variable>[.<member>...] of a list or array
  std::vector<std::pair<std::string, std::string>> tallies;  // object, variable counted by value
  std::vector<std::string> globals;
  std::vector<std::string> indices;                                     // asset indices by name
  std::vector<std::pair<std::string, std::vector<std::string>>> calls;  // built-ins and their arguments
  std::vector<std::pair<int, int>> pixels;                              // screen pixels read back in each dump
  bool shaders = false;                                                 // dumps list the shaders that failed to compile
  std::string gpu;  // the graphics device ("record", "gl"); empty: the default
  std::vector<std::pair<std::string, double>> flags;
  std::vector<std::string> silenced;  // objects whose events run nothing
  std::vector<std::string> input;
  std::vector<std::pair<std::string, std::string>> files;  // save-area path, text
  std::vector<std::pair<int, std::string>> screens;        // frame, name of its screen save
};

bool ParseScenario(const std::string& text, Scenario* s, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    const std::string body = hash == std::string::npos ? line : line.substr(0, hash);
    std::istringstream words(body);
    std::string word;
    if (!(words >> word)) continue;
    auto fail = [&](const std::string& why) {
      *error = "scenario line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    if (word == "manifest") {
      if (!(words >> s->manifest)) return fail("manifest needs a path");
    } else if (word == "frames") {
      if (!(words >> s->frames) || s->frames < 1) return fail("frames needs a count");
    } else if (word == "dump") {
      int frame = 0;
      while (words >> frame) s->dumps.push_back(frame);
    } else if (word == "hash") {
      int frame = 0;
      while (words >> frame) {
        s->hashes.push_back(frame);
        s->dumps.push_back(frame);
      }
    } else if (word == "var") {
      std::string name;
      words >> name;
      const size_t dot = name.find('.');
      if (dot == std::string::npos) return fail("var needs <object>.<variable>");
      s->vars.emplace_back(name.substr(0, dot), name.substr(dot + 1));
    } else if (word == "size") {
      std::string path;
      words >> path;
      if (path.find('.') == std::string::npos) return fail("size needs <object>.<variable>[.<member>...]");
      s->sizes.push_back(path);
    } else if (word == "tally") {
      std::string name;
      words >> name;
      const size_t dot = name.find('.');
      if (dot == std::string::npos) return fail("tally needs <object>.<variable>");
      s->tallies.emplace_back(name.substr(0, dot), name.substr(dot + 1));
    } else if (word == "global") {
      std::string name;
      if (!(words >> name)) return fail("global needs a name");
      s->globals.push_back(name);
    } else if (word == "index") {
      std::string name;
      while (words >> name) s->indices.push_back(name);
    } else if (word == "call") {
      std::string name;
      if (!(words >> name)) return fail("call needs a built-in");
      std::vector<std::string> args;
      std::string arg;
      while (words >> arg) args.push_back(arg);
      s->calls.emplace_back(name, args);
    } else if (word == "pixel") {
      int x = 0, y = 0;
      if (!(words >> x >> y)) return fail("pixel needs x and y");
      s->pixels.emplace_back(x, y);
    } else if (word == "screen") {
      int frame = 0;
      std::string name;
      if (!(words >> frame >> name)) return fail("screen needs a frame and a name");
      s->screens.emplace_back(frame, name);
      s->dumps.push_back(frame);
    } else if (word == "shaders") {
      s->shaders = true;
    } else if (word == "gpu") {
      if (!(words >> s->gpu)) return fail("gpu needs a device name");
    } else if (word == "silence") {
      std::string name;
      if (!(words >> name)) return fail("silence needs an object");
      s->silenced.push_back(name);
    } else if (word == "flag") {
      std::string name;
      double value = 0;
      if (!(words >> name >> value)) return fail("flag needs a name and a number");
      s->flags.emplace_back(name, value);
    } else if (word == "input") {
      std::string rest;
      std::getline(words, rest);
      s->input.push_back(rest);
    } else if (word == "file") {
      std::string path;
      if (!(words >> path)) return fail("file needs a path");
      std::string contents;
      while (std::getline(in, line) && line != "end") contents += line + "\n";
      ++lineNo;
      s->files.emplace_back(path, contents);
    } else {
      return fail("unknown directive \"" + word + "\"");
    }
  }
  if (s->manifest.empty()) {
    *error = "the scenario names no manifest";
    return false;
  }
  return true;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string JsonValue(const CValue& v) {
  switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: {
      char buffer[32];
      const auto r = std::to_chars(buffer, buffer + sizeof buffer, v.Real());
      return std::string(buffer, r.ptr);
    }
    case VALUE_BOOL:
      return v.Bool() ? "true" : "false";
    case VALUE_STRING:
      return JsonText(v.Text() != nullptr ? v.Text() : "");
    case VALUE_UNDEFINED:
      return "null";
    case VALUE_REF:
      // A handle (an instance, a data structure...): its index, the id a script prints.
      return std::to_string(uint32_t(v.v.i64 & 0xFFFFFFFF));
    case VALUE_ARRAY: {
      std::string out = "[";
      for (int32_t i = 0; i < v.Length(); ++i) out += (i > 0 ? ", " : "") + JsonValue(v[i]);
      return out + "]";
    }
    default:
      return JsonText("<kind " + std::to_string(v.Kind()) + ">");
  }
}

bool Live(const CInstance* i) { return (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED)) == 0; }

// The entry count of the list or array at <object>.<variable>[.<member>...]
// (the object's first live instance, then struct members in turn); undefined
// when the path ends anywhere else.
CValue SizeAt(const std::string& path) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t dot = path.find('.', start);
    parts.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  CValue value;
  const CValue index = CallBuiltin("asset_get_index", {CValue(parts[0].c_str())});
  InstanceIterator oi;
  InstanceIterator_Init(&oi, index.Int(), nullptr, nullptr, false);
  for (CInstance* i = InstanceIterator_Get(&oi); i != nullptr;
       InstanceIterator_Advance(&oi), i = InstanceIterator_Get(&oi)) {
    if (!Live(i)) continue;
    value = CallBuiltin("variable_instance_get", {CValue(i->m_id), CValue(parts[1].c_str())});
    break;
  }
  for (size_t k = 2; k < parts.size(); ++k) {
    if (value.Kind() != VALUE_OBJECT) return CValue();
    value = CallBuiltin("variable_struct_get", {value, CValue(parts[k].c_str())});
  }
  if (value.Kind() == VALUE_ARRAY) return CValue(value.Length());
  constexpr int32_t kDsList = 2;
  if (value.Kind() != VALUE_REF || !CallBuiltin("ds_exists", {value, CValue(kDsList)}).Bool()) return CValue();
  return CallBuiltin("ds_list_size", {value});
}

// "{value: count, ...}" of the object's live instances by the variable's
// value: numbers first, by size, then anything else by its JSON text.
std::string TallyOf(const std::string& objectName, const std::string& variable) {
  std::map<std::tuple<bool, double, std::string>, int> counts;
  InstanceIterator it;
  InstanceIterator_Init(&it, CallBuiltin("asset_get_index", {CValue(objectName.c_str())}).Int(), nullptr, nullptr,
                        false);
  for (CInstance* i = InstanceIterator_Get(&it); i != nullptr;
       InstanceIterator_Advance(&it), i = InstanceIterator_Get(&it)) {
    if (!Live(i)) continue;
    const CValue value = CallBuiltin("variable_instance_get", {CValue(i->m_id), CValue(variable.c_str())});
    const bool number = value.Kind() == VALUE_REAL || value.Kind() == VALUE_INT32 || value.Kind() == VALUE_INT64;
    const std::string text = JsonValue(value);
    ++counts[{!number, number ? value.Real() : 0.0, text.front() == '"' ? text.substr(1, text.size() - 2) : text}];
  }
  std::string out = "{";
  for (const auto& [key, count] : counts)
    out += (out.size() > 1 ? ", " : "") + JsonText(std::get<2>(key)) + ": " + std::to_string(count);
  return out + "}";
}

// The state of the running game as one JSON object (and as a record).
std::string Dump(const Scenario& s, int frame, ScenarioDump* record) {
  std::map<std::string, int> census;
  InstanceIterator it;
  InstanceIterator_Init(&it, -3, nullptr, nullptr, false);
  for (CInstance* i = InstanceIterator_Get(&it); i != nullptr;
       InstanceIterator_Advance(&it), i = InstanceIterator_Get(&it)) {
    if (!Live(i)) continue;
    const CObjectType* object = Object_Get(i->m_objectIndex);
    ++census[object != nullptr && object->m_name != nullptr ? object->m_name : "?"];
  }
  std::string out = "  {\n    \"frame\": " + std::to_string(frame) + ",\n";
  const int32_t room = Room_CurrentIndex();
  record->frame = frame;
  record->room = room;
  record->census = census;
  out += "    \"room\": " + std::to_string(room) + ",\n";
  out += "    \"room_name\": " + JsonValue(CallBuiltin("room_get_name", {CValue(room)})) + ",\n";
  if (std::find(s.hashes.begin(), s.hashes.end(), frame) != s.hashes.end()) {
    out += "    \"draw_hash\": " + JsonText(Scenario_DrawHash()) + ",\n";
  }
  if (!s.pixels.empty()) {
    // Read back from the screen the frame was presented from (the GL device
    // draws pixels; the recording device reads back zero).
    out += "    \"pixels\": {";
    bool any = false;
    for (const auto& [x, y] : s.pixels) {
      std::vector<uint8_t> rgba;
      GpuFormat format = kGpuFormatUnknown;
      char text[16] = "none";
      if (GR_ReadCurrentTarget(x, y, 1, 1, 0, 0, kGpuFormatR8G8B8A8Unorm, &rgba, &format) &&
          format == kGpuFormatR8G8B8A8Unorm && rgba.size() == 4) {
        std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", rgba[0], rgba[1], rgba[2], rgba[3]);
      }
      out += std::string(any ? ",\n" : "\n") + "      " + JsonText(std::to_string(x) + "," + std::to_string(y)) + ": " +
             JsonText(text);
      any = true;
    }
    out += "\n    },\n";
  }
  for (const auto& [at, name] : s.screens) {
    // The engine's own screen save, into the save area; read after the run.
    if (at == frame) CallBuiltin("screen_save", {CValue((name + ".png").c_str())});
  }
  if (s.shaders) {
    out += "    \"shaders_failing\": [";
    bool any = false;
    for (int32_t i = 0; i < Shader_Count(); ++i) {
      const ShaderAsset* a = Shader_Get(i);
      if (a == nullptr || !a->hasError) continue;
      out += std::string(any ? ", " : "") + JsonText(a->name + ": " + a->errorText);
      any = true;
    }
    out += "],\n    \"shaders\": " + std::to_string(Shader_Count()) + ",\n";
  }
  out += "    \"census\": {";
  bool first = true;
  for (const auto& [name, count] : census) {
    out += std::string(first ? "\n" : ",\n") + "      " + JsonText(name) + ": " + std::to_string(count);
    first = false;
  }
  out += first ? "},\n" : "\n    },\n";
  out += "    \"vars\": {";
  first = true;
  for (const auto& [objectName, variable] : s.vars) {
    CValue value;
    const CValue index = CallBuiltin("asset_get_index", {CValue(objectName.c_str())});
    InstanceIterator oi;
    InstanceIterator_Init(&oi, index.Int(), nullptr, nullptr, false);
    for (CInstance* i = InstanceIterator_Get(&oi); i != nullptr;
         InstanceIterator_Advance(&oi), i = InstanceIterator_Get(&oi)) {
      if (!Live(i)) continue;
      value = CallBuiltin("variable_instance_get", {CValue(i->m_id), CValue(variable.c_str())});
      break;
    }
    out +=
        std::string(first ? "\n" : ",\n") + "      " + JsonText(objectName + "." + variable) + ": " + JsonValue(value);
    first = false;
  }
  out += first ? "},\n" : "\n    },\n";
  if (!s.sizes.empty()) {
    out += "    \"sizes\": {";
    first = true;
    for (const std::string& path : s.sizes) {
      out += std::string(first ? "\n" : ",\n") + "      " + JsonText(path) + ": " + JsonValue(SizeAt(path));
      first = false;
    }
    out += "\n    },\n";
  }
  if (!s.tallies.empty()) {
    out += "    \"tallies\": {";
    first = true;
    for (const auto& [objectName, variable] : s.tallies) {
      out += std::string(first ? "\n" : ",\n") + "      " + JsonText(objectName + "." + variable) + ": " +
             TallyOf(objectName, variable);
      first = false;
    }
    out += "\n    },\n";
  }
  if (!s.indices.empty()) {
    out += "    \"indices\": {";
    first = true;
    for (const std::string& name : s.indices) {
      const CValue index = CallBuiltin("asset_get_index", {CValue(name.c_str())});
      out += std::string(first ? "\n" : ",\n") + "      " + JsonText(name) + ": " + JsonValue(index);
      first = false;
    }
    out += "\n    },\n";
  }
  if (!s.calls.empty()) {
    out += "    \"calls\": {";
    first = true;
    for (const auto& [name, args] : s.calls) {
      std::vector<CValue> values;
      std::string text = name + "(";
      for (size_t i = 0; i < args.size(); ++i) {
        // A number is passed as a number, anything else as a text.
        char* end = nullptr;
        const double number = std::strtod(args[i].c_str(), &end);
        values.push_back(end != nullptr && *end == '\0' ? CValue(number) : CValue(args[i].c_str()));
        text += (i > 0 ? ", " : "") + JsonValue(values.back());
      }
      CValue value;
      int32_t id = -1;
      if (Function_Find(name.c_str(), &id) && id >= FUNCTION_ID_EXTENSION_BASE) {
        // An extension's function, as the game's code reaches it.
        std::vector<RValue*> pointers;
        for (CValue& v : values) pointers.push_back(&v.v);
        Extension_CallFunction(nullptr, nullptr, &value.v, int32_t(pointers.size()), id, pointers.data());
      } else {
        value = CallBuiltin(name.c_str(), values);
      }
      out += std::string(first ? "\n" : ",\n") + "      " + JsonText(text + ")") + ": " + JsonValue(value);
      first = false;
    }
    out += "\n    },\n";
    // Arrays and structs the calls made wait for a collection, and the run
    // may end before the next one: collect them now.
    GC_RunCollection(4, frame, true);
  }
  out += "    \"globals\": {";
  first = true;
  for (const std::string& name : s.globals) {
    const CValue value = CallBuiltin("variable_global_get", {CValue(name.c_str())});
    out += std::string(first ? "\n" : ",\n") + "      " + JsonText(name) + ": " + JsonValue(value);
    first = false;
  }
  out += first ? "}\n  }" : "\n    }\n  }";
  return out;
}

// The run in progress, for the frame hook.
struct Run {
  const Scenario* scenario = nullptr;
  int steps = 0;
  std::vector<std::string> dumps;
  std::vector<ScenarioDump> records;
  GameOptionSettings options;  // as the game runs (the shutdown resets them)
  bool copyOnWrite = false, strictNumbers = false;
  void (*previousEndFrame)(bool) = nullptr;
  void (*previousStartFrame)() = nullptr;
};
Run* g_run = nullptr;

// An unhandled script error ends the process: its report goes straight to
// stderr, past the console capture, so the failing scenario says why.
void ReportToStderr(const char* text) { std::fprintf(stderr, "scenario: unhandled script error:\n%s\n", text); }

// Each draw hash covers one frame's commands, from the start of its step.
void RecordingStartFrame() {
  if (auto* recorder = dynamic_cast<CGpuRecordingDevice*>(GR_Device())) recorder->ClearRecording();
  // Before the first frame's events: the game's objects are loaded by now.
  if (g_run->steps == 0) {
    for (const std::string& name : g_run->scenario->silenced) TestSupport_SilenceObject(name.c_str());
  }
  if (g_run->previousStartFrame != nullptr) g_run->previousStartFrame();
}

void DumpingEndFrame(bool present) {
  if (g_run->previousEndFrame != nullptr) g_run->previousEndFrame(present);
  ++g_run->steps;
  g_run->options = GameOptions_Settings;
  g_run->copyOnWrite = ArrayCopyOnWriteEnabled;
  g_run->strictNumbers = StrictNumberParsing;
  const std::vector<int>& dumps = g_run->scenario->dumps;
  if (std::find(dumps.begin(), dumps.end(), g_run->steps) != dumps.end()) {
    g_run->records.emplace_back();
    g_run->dumps.push_back(Dump(*g_run->scenario, g_run->steps, &g_run->records.back()));
  }
}

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out);
}

// Puts an environment variable back as it was.
class EnvSetting {
 public:
  EnvSetting(const char* name, const std::string* value) : m_name(name) {
    const char* previous = getenv(name);
    m_had = previous != nullptr;
    if (m_had) m_previous = previous;
    if (value != nullptr) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvSetting() {
    if (m_had) {
      setenv(m_name, m_previous.c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  const char* m_name;
  bool m_had = false;
  std::string m_previous;
};

// The data file of a manifest, built once per test process: building is
// deterministic and takes much of a short run, and hundreds of runs share a
// few manifests. Keyed by the manifest's text too, so a manifest that changed
// under the process is built again; each run still writes its own copy.
const DataBuildOutput* BuiltGame(const std::string& manifestPath, std::string* error) {
  static std::map<std::pair<std::string, std::string>, DataBuildOutput> cache;
  std::string text;
  if (!ReadText(manifestPath, &text)) {
    *error = "cannot read the manifest " + manifestPath;
    return nullptr;
  }
  const auto key = std::make_pair(manifestPath, text);
  const auto found = cache.find(key);
  if (found != cache.end()) return &found->second;
  DataBuildInput input;
  input.manifestPath = manifestPath;
  input.skipForeignEvents = true;
  const CompiledFunctionEntry* table = ScriptRegistry_Functions();
  for (int32_t i = 0; i < ScriptRegistry_FunctionCount(); ++i) {
    input.functions.push_back(table[i].name);
    if (ScriptRegistry_ByCodeIndex(i)->m_constructor) input.constructors.push_back(table[i].name);
  }
  DataBuildOutput built;
  if (!DataBuild_Run(input, &built)) {
    for (const std::string& e : built.errors) *error += e + "\n";
    return nullptr;
  }
  return &cache.emplace(key, std::move(built)).first->second;
}

}  // namespace

// FNV-1a over the recording device's text of the frame's draws and clears.
// The device numbers objects for the life of the process, and the batcher's
// ring position and skipped constant updates carry over between runs in one
// process: objects are renumbered by first appearance, and buffer updates
// and vertex offsets are left out, so a hash does not depend on earlier runs.
std::string Scenario_DrawHash() {
  const auto* recorder = dynamic_cast<const CGpuRecordingDevice*>(GR_Device());
  if (recorder == nullptr) return "no recording device";
  std::istringstream lines(recorder->Dump());
  std::map<std::string, int> numbers;
  std::string normal, line;
  while (std::getline(lines, line)) {
    if (line.rfind("update ", 0) == 0) continue;
    for (size_t i = 0; i < line.size(); ++i) {
      const bool object = line[i] == '#';
      const bool offset = line.compare(i, 7, "offset=") == 0;
      if (!object && !offset) {
        normal += line[i];
        continue;
      }
      const size_t start = i + (object ? 1 : 7);
      size_t end = start;
      while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
      normal += object ? "#" : "offset=";
      if (object && end > start) {
        normal += std::to_string(numbers.emplace(line.substr(start, end - start), int(numbers.size())).first->second);
      }
      i = end - 1;
    }
    normal += '\n';
  }
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : normal) h = (h ^ c) * 1099511628211ull;
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(h));
  return buffer;
}

std::string Scenario_SourceRoot() { return TESTS_GAME_SOURCE_ROOT; }

std::string Scenario_Failure(const ScenarioResult& r) {
  return r.ok && r.exitCode == 0 ? std::string() : r.error + r.console;
}

ScenarioResult Scenario_Run(const std::string& path) { return Scenario_Run(path, {}); }

ScenarioResult Scenario_Run(const std::string& path, const std::map<std::string, std::string>& saveFiles) {
  ScenarioResult result;
  Scenario s;
  std::string text;
  if (!ReadText(Scenario_SourceRoot() + "/" + path, &text)) {
    result.error = "cannot read the scenario " + path;
    return result;
  }
  if (!ParseScenario(text, &s, &result.error)) return result;

  const DataBuildOutput* builtFiles = BuiltGame(Scenario_SourceRoot() + "/" + s.manifest, &result.error);
  if (builtFiles == nullptr) return result;
  const DataBuildOutput& built = *builtFiles;
  char templ[] = "/tmp/scenarioXXXXXX";
  if (mkdtemp(templ) == nullptr) {
    result.error = "no scratch folder";
    return result;
  }
  const std::string dir = templ;
  // The scratch folder goes with every way out of the run, a failed write too.
  struct ScratchFolder {
    const std::string& path;
    ~ScratchFolder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } scratch{dir};
  std::string error;
  if (!DataBuild_WriteFiles(built, dir + "/game", &error)) {
    result.error = error;
    return result;
  }
  for (const auto& [file, contents] : s.files) WriteText(dir + "/save/" + file, contents);
  for (const auto& [file, contents] : saveFiles) WriteText(dir + "/save/" + file, contents);
  std::filesystem::create_directories(dir + "/save");
  std::string inputPath;
  if (!s.input.empty()) {
    std::string script;
    for (const std::string& line : s.input) script += line + "\n";
    inputPath = dir + "/input.txt";
    WriteText(inputPath, script);
  }

  const std::string saveRoot = dir + "/save";
  const std::string backend = "headless";
  Run run;
  run.scenario = &s;
  {
    EnvSetting saveEnv("ENGINE_SAVE_ROOT", &saveRoot);
    EnvSetting inputEnv("ENGINE_INPUT_SCRIPT", inputPath.empty() ? nullptr : &inputPath);
    EnvSetting backendEnv("ENGINE_BACKEND", &backend);
    EnvSetting gpuEnv("ENGINE_GPU", s.gpu.empty() ? nullptr : &s.gpu);
    const RunHooks savedHooks = Run_Hooks;
    const bool automatic = GC_IsAutomatic();
    // Checking the collector against a full trace after every step is the
    // collector's own tests' work (they run it under the sanitizers); a game
    // world would pay it on every frame.
    const bool validation = GC_StepValidation();
    GC_SetStepValidation(false);
    const int32_t margin = Timing_SleepMargin;
    Run_Hooks.installCrashFilter = nullptr;
    run.previousEndFrame = Run_Hooks.endFrame;
    Run_Hooks.endFrame = &DumpingEndFrame;
    run.previousStartFrame = Run_Hooks.startFrame;
    Run_Hooks.startFrame = &RecordingStartFrame;
    g_run = &run;
    Game_BuildFlagOverrides = s.flags;
    Frame_QuitAfter = uint64_t(s.frames);
    // Scripted input is keyed by the frames run, which the engine counts for
    // the life of the process: each scenario counts from its own first frame.
    Frame_Timing = FrameTiming();
    const ErrorDisplay display = Exception_SetErrorDisplay(&ReportToStderr);
    CVirtualClock clock(5000000);
    CClockOverride clockOverride(&clock);
    const std::string game = dir + "/game/data.win";
    std::vector<const char*> argv = {"game", "-game", game.c_str()};
    {
      CConsoleCapture capture;
      result.exitCode = Runner_Main(int32_t(argv.size()), argv.data());
      result.console = capture.Text();
    }
    g_run = nullptr;
    result.options = run.options;
    result.copyOnWrite = run.copyOnWrite;
    result.strictNumbers = run.strictNumbers;
    // The runner's shutdown leaves the game's sprite table loaded (the next
    // game's load empties it); the harness frees it so no run outlives itself.
    Sprite_FreeAll();
    Exception_SetErrorDisplay(display);
    Game_BuildFlagOverrides.clear();
    Run_Hooks = savedHooks;
    CommandLine_ResetAll();
    Options_Headless = false;
    AppSurface_DrawAutomatically = true;  // a game's compositor turns it off
    GameOptions_Settings = GameOptionSettings();
    Console_ResetFiles();
    // A game that ends during a save leaves its buffer group begun.
    AsyncSaveLoad_ResetGroup();
    GC_SetHeadless(false);
    GC_SetAutomatic(automatic);
    GC_SetStepValidation(validation);
    Timing_SetSleepMargin(margin);
    Frame_QuitAfter = 0;
    GameClock_SetFPS(GameClock_Main(), 0.0);
    Runner_Running = false;
    Runner_QuitSeen = false;
  }
  for (const auto& [at, name] : s.screens) {
    // Wherever the save area put it (the game's folder name may come between).
    for (const auto& entry : std::filesystem::recursive_directory_iterator(saveRoot)) {
      if (entry.path().filename() == name + ".png") ReadText(entry.path().string(), &result.screens[name]);
    }
  }
  // What the run left in its save area, for a later run to start from.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(saveRoot)) {
    if (entry.is_regular_file()) {
      ReadText(entry.path().string(), &result.saveFiles[entry.path().lexically_relative(saveRoot).string()]);
    }
  }
  result.dumps = run.records;
  result.roomObjects = built.roomObjects;
  result.persistentObjects = built.persistentObjects;
  result.json = "[\n";
  for (size_t i = 0; i < run.dumps.size(); ++i) result.json += run.dumps[i] + (i + 1 < run.dumps.size() ? ",\n" : "\n");
  result.json += "]\n";
  result.ok = true;
  return result;
}

std::string Scenario_CheckGolden(const std::string& name, const std::string& json) {
  const std::string path = Scenario_SourceRoot() + "/tests/game/golden/" + name + ".json";
  const char* write = getenv("ENGINE_WRITE_GOLDEN");
  if (write != nullptr && std::strcmp(write, "1") == 0) {
    return WriteText(path, json) ? std::string() : "cannot write " + path;
  }
  std::string golden;
  if (!ReadText(path, &golden)) return "no golden file " + path + " (ENGINE_WRITE_GOLDEN=1 writes it)";
  if (golden == json) return std::string();
  return "the dumps differ from " + path + " (ENGINE_WRITE_GOLDEN=1 rewrites it after a deliberate change):\n" + json;
}
