// Texture groups: the TGIN table of the game data, each group's flags
// (loaded, fetched, failed) and the names of dynamic groups' page files.
// Invariants: the table is empty or holds exactly the groups of one TGIN
// chunk, in file order; every list is an owned copy, so no reader ever
// touches the image through a group; a group's flags are recomputed from its
// pages (never set by hand) and written on the main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TextureEntry;

// Groups whose names begin with this are the engine's own.
constexpr const char* kTextureGroupInternalPrefix = "__ZQR__";
// Longest page file name.
constexpr std::size_t kTexturePageNameMax = 259;

struct TextureGroup {
  const char* name = nullptr;       // into the loaded data; null when the offset is 0
  const char* directory = nullptr;
  const char* extension = nullptr;
  int32_t loadType = 0;             // 0 default (pages in the data file), 1 dynamic
  bool loaded = false;
  bool fetched = false;
  bool failed = false;
  std::vector<int32_t> textures;    // TXTR record indexes, then texture ids
  std::vector<int32_t> sprites;
  std::vector<int32_t> fonts;
  std::vector<int32_t> tilesets;
};

// The TGIN chunk loader: a version above 1, or a record or list outside the
// image, refuses the chunk and leaves the table empty.
bool TextureGroups_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
// After the TXTR chunk: record indexes become texture ids, then every listed
// texture learns its group (a page in two groups keeps the later one) and
// whether it is internal.
void TextureGroups_ResolveTextureIds();
void TextureGroups_MarkTextures();
void TextureGroups_Clear();

int32_t TextureGroup_Count();
TextureGroup* TextureGroup_Get(int32_t group);
bool TextureGroup_IsInternal(const TextureGroup* group);
void TextureGroup_UpdateState(int32_t group);
// First group of that name ignoring case; its index through outIndex.
TextureGroup* TextureGroup_FindByName(const char* name, int32_t* outIndex);
TextureGroup* TextureGroup_FindByTexture(int32_t textureId);
// 0 unloaded, 1 loading, 2 loaded, 3 fetched, -1 unknown.
int32_t TextureGroup_GetStatus(int32_t group);

// The page file's relative name: "dir/group_slot.ext", "group_slot.ext", or
// "texture_<dataIndex>.zqrtex" outside any group; cut at kTexturePageNameMax.
std::string TextureGroup_PageFileName(const TextureEntry* entry);

// Installs the TGIN loader and the reader's after-TXTR step.
void TextureGroups_InstallHooks();
