// Asset tags: the set of known tag texts and the tag list of each tagged
// asset, loaded from the TAGS chunk and changed by scripts.
// Invariants: every tag pointer in an asset's list is the interned pointer
// of the tag set, so tags compare by pointer; a list holds no tag twice;
// interned texts live until the process ends (file texts with the image,
// run-time texts in blocks of their own that are never freed).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/value/ObjectBase.h"

class OpenHashMap;

constexpr int32_t TAG_KIND_NONE = 255;

struct TagList {
  int32_t count;
  int32_t capacity;
  const char** tags;
};

inline int32_t TagKey(int32_t index, int32_t kind) {
  return int32_t((uint32_t(kind) << 24) | (uint32_t(index) & 0xFFFFFFu));
}

class TagManager {
 public:
  TagManager();
  ~TagManager();
  TagManager(const TagManager&) = delete;
  TagManager& operator=(const TagManager&) = delete;

  // False for a version other than 1 (both tables then stay empty) and for
  // a refused record (the others still load).
  bool LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image);
  // Replaces each text by its interned pointer, packing the found ones at
  // the front; with create, new non-empty texts are copied and added.
  int32_t InternTags(const char** texts, int32_t count, bool create);
  bool AddTags(int32_t index, int32_t kind, const char** texts, int32_t count);
  bool RemoveTags(int32_t index, int32_t kind, const char** texts, int32_t count);
  bool ClearTags(int32_t index, int32_t kind);
  bool HasTags(int32_t index, int32_t kind, const char** texts, int32_t count, bool all);
  const TagList* GetTags(int32_t index, int32_t kind) const;
  // (kind, index) of every asset holding a wanted tag, in table order.
  std::vector<std::pair<int32_t, int32_t>> GetAssetIdsForTags(const char** texts, int32_t count, int32_t kindFilter);
  std::vector<const char*> GetAssetNamesForTags(const char** texts, int32_t count);
  // Both tables empty again (start of a load).
  void Reset();

 private:
  TagList* ListOf(int32_t index, int32_t kind) const;
  const char* Intern(const char* text, bool create);

  OpenHashMap* m_tags;
  OpenHashMap* m_assets;
};

TagManager& TagManager_Get();

// The tag-list argument reader: a string gives one tag, an array its string
// elements; anything else prints on the debug console and gives none.
std::vector<const char*> TagList_FromArgument(const RValue* args, int32_t i, const char* builtinName);

// The Resource group's tag bodies, bound over its placeholders.
void Tags_BindBuiltins();
void Tags_InstallHooks();
