// The texture group table and its group flags. Group records, strings and
// lists are checked against the image before anything is kept.
#include "engine/sprite/TextureGroups.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine/graphics/GPUTexture.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/TextureLoadManager.h"
#include "engine/sprite/TextureTable.h"

namespace {

// Holds the one table of texture groups and answers questions about it by index, name or texture.
// TextureGroups_Load fills it from the chunk; the update hook then turns record indexes into
// texture ids and afterwards marks each entry with its group, an order that matters because
// marking looks entries up by id. Later, UpdateState derives a group's flags from its pages, and
// GetStatus combines those flags with the load manager's requests. Pointers to groups are valid
// only until the table is cleared or loaded again.
std::vector<TextureGroup>& Groups() {
  static std::vector<TextureGroup> groups;
  return groups;
}

// A list at a file offset: int32 count, then the values. 0 is an empty list.
bool ReadGroupList(DataFileChunk& c, uint32_t at, uint32_t where, std::vector<int32_t>* out) {
  out->clear();
  if (at == 0) return true;
  int32_t count = 0;
  if (!c.FileI32(at, &count)) return false;
  // The sign is tested before the cast, which would turn a negative count into a huge one. The
  // range check comes before the resize, so a false count cannot trigger a giant allocation.
  if (count < 0 || !c.FileRange(at + 4, uint64_t(count) * 4, "texture group list")) {
    c.Refuse(where, "list of %d values at %u does not fit the file", count, at);
    return false;
  }
  out->resize(size_t(count));
  // For a list at 1000 with a count of 3, the values are read from 1004, 1008 and 1012.
  for (int32_t i = 0; i < count; ++i) out->at(size_t(i)) = int32_t(DataFile_GetU32(c.Image() + at + 4 + 4 * i));
  return true;
}

bool OwnsTexture(const TextureEntry* e) { return e != nullptr && e->gpuTexture != nullptr && !e->substitute; }

}  // namespace

// The groups are built in a local vector and moved into the table only when all have passed, so a
// refusal halfway leaves the table empty. The strings point into the loaded data, which must
// therefore outlive the table.
bool TextureGroups_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  TextureGroups_Clear();
  DataFileChunk c(chunk, size, image);
  int32_t version = 0;
  uint32_t count = 0;
  if (!c.I32(0, &version)) return false;
  if (version > 1) {
    c.Refuse(c.Offset(), "version %d is above 1", version);
    return false;
  }
  if (!c.U32(4, &count) || !c.Table(8, count, "texture group table")) return false;
  std::vector<TextureGroup> groups(count);
  for (uint32_t i = 0; i < count; ++i) {
    // File position of this group's table slot, used for error reports. The slots start 8 bytes
    // into the chunk, so group 2 has its slot at byte 16.
    const uint32_t where = c.Offset() + 8 + 4 * i;
    const uint32_t record = DataFile_GetU32(chunk + 8 + 4 * i);
    // A record is eight 4-byte fields: three string offsets, the load type and four list offsets.
    // They are checked together here before any is read.
    if (!c.InImage(record, 32)) {
      c.RefuseRecord(i, where, "group record at %u lies outside the file", record);
      return false;
    }
    const uint8_t* r = image + record;
    TextureGroup& g = groups[i];
    if (!c.Name(DataFile_GetU32(r), &g.name, record) || !c.String(DataFile_GetU32(r + 4), &g.directory, record + 4) ||
        !c.String(DataFile_GetU32(r + 8), &g.extension, record + 8)) {
      return false;
    }
    g.loadType = int32_t(DataFile_GetU32(r + 12));
    // Groups of type 0 have their pages in the data file and start as loaded; others wait for
    // TextureGroup_UpdateState.
    g.loaded = g.loadType == 0;
    if (!ReadGroupList(c, DataFile_GetU32(r + 16), record + 16, &g.textures) ||
        !ReadGroupList(c, DataFile_GetU32(r + 20), record + 20, &g.sprites) ||
        !ReadGroupList(c, DataFile_GetU32(r + 24), record + 24, &g.fonts) ||
        !ReadGroupList(c, DataFile_GetU32(r + 28), record + 28, &g.tilesets)) {
      return false;
    }
  }
  Groups() = std::move(groups);
  return true;
}

// Rewrites the lists in place, so it must run once per loaded chunk: a second pass would treat
// finished ids as record indexes. If record 3 became texture 5, a listed 3 turns into 5.
void TextureGroups_ResolveTextureIds() {
  // TXTR record index -> the texture made from it.
  std::unordered_map<int32_t, int32_t> byRecord;
  int32_t records = 0;
  for (int32_t id = 0; id < Texture_Count(); ++id) {
    const TextureEntry* e = Texture_GetEntry(id);
    // A negative dataIndex marks a texture that came from no record.
    if (e == nullptr || e->dataIndex < 0) continue;
    // emplace keeps the first entry, so when two textures share a record the lower id wins.
    byRecord.emplace(e->dataIndex, id);
    records = std::max(records, e->dataIndex + 1);
  }
  for (TextureGroup& g : Groups()) {
    for (int32_t& v : g.textures) {
      // Values with no matching record are left as they stand.
      if (v < 0 || v >= records) continue;
      auto it = byRecord.find(v);
      if (it != byRecord.end()) v = it->second;
    }
  }
}

void TextureGroups_MarkTextures() {
  std::vector<TextureGroup>& groups = Groups();
  for (size_t g = 0; g < groups.size(); ++g) {
    for (int32_t id : groups[g].textures) {
      TextureEntry* e = Texture_GetEntry(id);
      if (e == nullptr) continue;
      e->group = int32_t(g);
      e->internal = TextureGroup_IsInternal(&groups[g]);
    }
  }
}

void TextureGroups_Clear() { Groups().clear(); }

int32_t TextureGroup_Count() { return int32_t(Groups().size()); }

// Null for an index outside the table, which callers such as TextureGroup_UpdateState rely on
// instead of checking the range themselves.
TextureGroup* TextureGroup_Get(int32_t group) {
  if (group < 0 || group >= TextureGroup_Count()) return nullptr;
  return &Groups()[size_t(group)];
}

// The prefix comparison is case-sensitive, unlike the lookup by name. A group without a name is
// not internal.
bool TextureGroup_IsInternal(const TextureGroup* group) {
  return group != nullptr && group->name != nullptr &&
         std::strncmp(group->name, kTextureGroupInternalPrefix, std::strlen(kTextureGroupInternalPrefix)) == 0;
}

void TextureGroup_UpdateState(int32_t group) {
  TextureGroup* g = TextureGroup_Get(group);
  if (g == nullptr) return;
  // Both flags start as true and pages can only take them away, so a group with no textures ends
  // up loaded and fetched.
  g->loaded = g->fetched = true;
  g->failed = false;
  for (int32_t id : g->textures) {
    const TextureEntry* e = Texture_GetEntry(id);
    if (e == nullptr) {
      g->loaded = g->fetched = false;
      return;
    }
    // Tested before ownership, because a page whose load failed may have no texture and would end
    // the loop below.
    if (e->loadError != 0) g->failed = true;
    if (!OwnsTexture(e)) {
      g->loaded = g->fetched = false;
      return;
    }
    // No early return here: a page without live objects rules out fetched, but loaded still
    // depends on the remaining pages.
    if (!GR_Texture_HasLiveObjects(e->gpuTexture)) g->fetched = false;
  }
}

// When nothing matches, outIndex is left untouched.
TextureGroup* TextureGroup_FindByName(const char* name, int32_t* outIndex) {
  if (name == nullptr) return nullptr;
  std::vector<TextureGroup>& groups = Groups();
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].name != nullptr && strcasecmp(groups[i].name, name) == 0) {
      if (outIndex != nullptr) *outIndex = int32_t(i);
      return &groups[i];
    }
  }
  return nullptr;
}

// Scans the lists and returns the first group holding the id. For a page listed in two groups this
// can differ from the entry's own group field, which keeps the later one.
TextureGroup* TextureGroup_FindByTexture(int32_t textureId) {
  for (TextureGroup& g : Groups()) {
    for (int32_t id : g.textures) {
      if (id == textureId) return &g;
    }
  }
  return nullptr;
}

int32_t TextureGroup_GetStatus(int32_t group) {
  const TextureGroup* g = TextureGroup_Get(group);
  if (g == nullptr) return -1;
  // Fetched needs no request lookup, so it is answered without the manager or its lock.
  if (g->fetched) return 3;
  TextureLoadManager* manager = TextureLoadManager::Get();
  if (manager == nullptr) return -1;
  CCriticalSectionGuard lock(manager->Mutex());
  const int32_t request = manager->FindGroupRequest(group, false);
  // With no request for the group its loaded flag alone decides, giving 2 or 0. While a request
  // can still be found by its id, a group not yet loaded reports 1.
  if (request < 0) return g->loaded ? 2 : 0;
  if (manager->FindGroupRequestById(request) != nullptr) return g->loaded ? 2 : 1;
  return 0;
}

// The extension brings its own dot: directory "tex", group "Level", slot 2 and extension ".png"
// give "tex/Level_2.png". A null entry gives "texture_-1.zqrtex".
std::string TextureGroup_PageFileName(const TextureEntry* entry) {
  char name[kTexturePageNameMax + 1];
  const TextureGroup* g = entry != nullptr ? TextureGroup_Get(entry->group) : nullptr;
  const char* groupName = g != nullptr && g->name != nullptr ? g->name : "";
  const char* extension = g != nullptr && g->extension != nullptr ? g->extension : "";
  if (g != nullptr && g->directory != nullptr && g->directory[0] != '\0') {
    // snprintf cuts an overlong name to the buffer and still terminates it.
    std::snprintf(name, sizeof name, "%s/%s_%d%s", g->directory, groupName, entry->groupSlot, extension);
  } else if (g != nullptr) {
    std::snprintf(name, sizeof name, "%s_%d%s", groupName, entry->groupSlot, extension);
  } else {
    std::snprintf(name, sizeof name, "texture_%d.zqrtex", entry != nullptr ? entry->dataIndex : -1);
  }
  return name;
}

void TextureGroups_InstallHooks() {
  DataFile_SetChunkLoader(DataFile_Tag("TGIN"), &TextureGroups_Load);
  GameData_Hooks.textureGroupsUpdate = [] {
    TextureGroups_ResolveTextureIds();
    TextureGroups_MarkTextures();
  };
  Texture_Hooks.groupClearLoaded = [](int32_t group) {
    if (TextureGroup* g = TextureGroup_Get(group)) g->loaded = false;
  };
  // Receives a texture id, not a group index, and goes through the entry to find the group.
  Texture_Hooks.groupUpdateState = [](int32_t textureId) {
    if (const TextureEntry* e = Texture_GetEntry(textureId)) TextureGroup_UpdateState(e->group);
  };
  Texture_Hooks.groupNameOfTexture = [](int32_t textureId) -> const char* {
    const TextureGroup* g = TextureGroup_FindByTexture(textureId);
    return g != nullptr ? g->name : nullptr;
  };
}
