// The manifest as the builder sees it, once the TOML is read. Every entry
// keeps the line it came from, so later checks can name it.
// Invariant: nothing here is resolved yet (names stay names, indexes stay
// as written, -1 when absent); resolution and its errors belong to the build.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ManifestObject {
  int32_t line = 0;
  std::string name;
  bool persistent = false;
  int32_t visible = -1;  // -1: has a draw event
  std::string parent, sprite;
};

struct ManifestInstance {
  int32_t line = 0;
  std::string object;
  int32_t id = 0;  // 0: assigned
  int32_t x = 0, y = 0;
};

struct ManifestRoom {
  int32_t line = 0;
  int32_t index = -1;
  std::string name;
  std::vector<ManifestInstance> instances;
};

struct ManifestSprite {
  int32_t line = 0;
  int32_t index = -1;  // -1: given by role, takes the lowest free index
  std::string name;
  int32_t width = 0, height = 0, frames = 0;  // 0: the default
  int32_t xorigin = 0, yorigin = 0;
  bool hasOrigin = false;
  std::string glyphs;      // a sprite font: one frame per glyph
  std::string lut;         // "identity" or a tint "#rrggbb"
  int32_t noiseSeed = -1;  // noise frames when >= 0
  bool precise = false;
  int32_t colour = -1;  // a flat colour where the art encodes data
  // Each frame on a texture page of its own, exactly its size: a 3D scene
  // maps a frame's texture from 0 to 1, which a shared page would fill.
  bool ownPage = false;
  bool clearInside = false;  // a frame with a transparent inside (art laid over a display)
};

struct ManifestSound {
  int32_t line = 0;
  int32_t index = -1;
  std::string name;
  std::string kind = "tone";
  double hz = 440.0;
  double seconds = 0.0;  // 0: the kind's default
  int32_t group = 0;
};

struct ManifestFont {
  int32_t line = 0;
  int32_t index = -1;
  std::string name;
  std::string face = "DejaVuSans";
  int32_t px = 12;
  int32_t cellWidth = 0, cellHeight = 0;  // a cell font when set
};

struct ManifestShader {
  int32_t line = 0;
  int32_t index = -1;
  std::string name;
  std::string file;  // under shaders/; empty: the pass-through program
  std::vector<std::string> uniforms, samplers;
};

struct ManifestTag {
  int32_t line = 0;
  std::string name;
  std::vector<std::string> assets;
  bool random = false;  // drawn at random by code: must not be empty
};

struct ManifestTable {
  int32_t line = 0;
  std::string file;
  std::string id;                           // the id key, "dev_name:"
  std::vector<std::string> keys;            // every key, id included
  std::vector<std::string> assetKeys;       // keys whose value names an asset
  std::map<std::string, std::string> refs;  // key -> the table file its values name
  std::vector<std::string> entryListKeys;   // keys whose value is a list of "name:amount" entries
};

struct ManifestExtFunction {
  std::string name;
  int32_t args = 0;
  bool returnsString = false;
};

struct Manifest {
  std::string file;  // for messages
  std::string gameName = "game";
  int32_t windowWidth = 960, windowHeight = 540, fps = 60;
  int32_t version[4] = {1, 0, 0, 0};
  int32_t spriteCount = 0, soundCount = 0, fontCount = 0, shaderCount = 0, objectCount = 0, audioGroups = 1;
  int32_t spriteWidth = 8, spriteHeight = 8, spriteFrames = 1;
  std::vector<std::pair<std::string, int32_t>> fixedObjects;  // name, index
  std::vector<int32_t> fixedObjectLines;
  std::vector<ManifestObject> objects;
  std::vector<ManifestRoom> rooms;
  std::vector<ManifestSprite> sprites;
  std::vector<ManifestSound> sounds;
  std::vector<ManifestFont> fonts;
  std::vector<ManifestShader> shaders;
  std::vector<ManifestTag> tags;
  std::vector<ManifestTable> tables;
  std::string extensionName;
  std::vector<ManifestExtFunction> extensionFunctions;
};

// Reads the manifest text. False with "file:line: reason" errors appended.
bool Manifest_Parse(const std::string& file, const std::string& text, Manifest* out, std::vector<std::string>* errors);
