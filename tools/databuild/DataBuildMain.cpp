// The data-file builder command:
//   databuild <manifest.toml> <output folder> [--sound-generator <program>]
// It links the game, so the compiled functions it binds are exactly the
// ones the game executable carries. Sounds are encoded by the separate
// generator program (it links the Ogg Vorbis encoder, which must not meet
// the engine's decoder); without one they are written as WAVE.
// Invariant: on any error nothing is written and the exit code is 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/ScriptRegistry.h"
#include "game/GameRegister.h"
#include "tools/databuild/DataBuild.h"

namespace {

bool ReadWhole(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  out->assign(text.begin(), text.end());
  return true;
}

// Runs the generator on one batch in a scratch folder and reads the files back.
DataBuildSoundEncoder GeneratorEncoder(const std::string& program, const std::string& scratch) {
  return [program, scratch](const std::vector<DataBuildSoundRequest>& requests, std::vector<std::vector<uint8_t>>* out,
                            std::string* error) {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    std::filesystem::create_directories(scratch, ec);
    const std::string list = scratch + "/requests.txt";
    {
      std::ofstream r(list);
      for (size_t i = 0; i < requests.size(); ++i) {
        r << scratch << "/" << i << ".ogg\t" << requests[i].kind << "\t" << requests[i].hz << "\t"
          << requests[i].seconds << "\n";
      }
    }
    const std::string command = "'" + program + "' '" + list + "'";
    if (std::system(command.c_str()) != 0) {
      *error = "the sound generator failed: " + command;
      return false;
    }
    for (size_t i = 0; i < requests.size(); ++i) {
      out->emplace_back();
      if (!ReadWhole(scratch + "/" + std::to_string(i) + ".ogg", &out->back())) {
        *error = "the sound generator wrote no file for " + requests[i].name;
        return false;
      }
    }
    std::filesystem::remove_all(scratch, ec);
    return true;
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--sound-generator")) {
    std::fprintf(stderr, "usage: %s <manifest.toml> <output folder> [--sound-generator <program>]\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  Game_Register();
  DataBuildInput input;
  input.manifestPath = argv[1];
  const CompiledFunctionEntry* table = ScriptRegistry_Functions();
  for (int32_t i = 0; i < ScriptRegistry_FunctionCount(); ++i) {
    input.functions.push_back(table[i].name);
    if (ScriptRegistry_ByCodeIndex(i)->m_constructor) input.constructors.push_back(table[i].name);
  }
  // The game's sources beside the manifest's folder (game/data -> game/).
  const std::filesystem::path gameDir = std::filesystem::path(argv[1]).parent_path().parent_path();
  std::error_code ec;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(gameDir, ec)) {
    if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    std::vector<uint8_t> bytes;
    if (ReadWhole(file, &bytes)) input.sources.emplace_back(file, std::string(bytes.begin(), bytes.end()));
  }
  if (argc == 5) input.encodeSounds = GeneratorEncoder(argv[4], std::string(argv[2]) + "/.databuild-sounds");
  DataBuildOutput out;
  if (!DataBuild_Run(input, &out)) {
    for (const std::string& e : out.errors) std::fprintf(stderr, "%s\n", e.c_str());
    std::fprintf(stderr, "databuild: %zu error(s), nothing written\n", out.errors.size());
    return 1;
  }
  std::string error;
  if (!DataBuild_WriteFiles(out, argv[2], &error)) {
    std::fprintf(stderr, "databuild: %s\n", error.c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "databuild: %d objects, %d rooms, %d sprites on %d pages, %d sounds, %d fonts, %d shaders, "
      "%zu files in %.2f s\n",
      out.objects, out.rooms, out.sprites, out.pages, out.sounds, out.fonts, out.shaders, out.files.size(), seconds);
  return 0;
}
