// Asset tags: the tag set and the asset-tag table (both robin-hood maps
// walked in bucket order), the TAGS loader, the tag operations and the
// eight tag built-ins of the Resource group.
// Invariants: see TagManager.h; besides, the loader interns the texts an
// asset record names through the tag set, so a record naming a text by a
// different offset than the tag table (or a text the table lacks) still
// gives the one interned pointer.
#include "engine/run/TagManager.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/ScriptError.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/OpenHashMap.h"

namespace {

// Run-time tag texts: copied once, kept until the process ends.
std::vector<std::unique_ptr<char[]>>& TagRuntimeTexts() {
  // The vector holds owners, so when it grows only the owners move and each text stays at its
  // address. Reset leaves this store alone, so a pointer handed out earlier stays readable after a
  // reload.
  static std::vector<std::unique_ptr<char[]>> texts;
  return texts;
}

// Frees the pointer array and the list but not the texts, which belong to the file image or to the
// run-time store. The array may be null for a list that never held a tag.
void TagFreeList(void* value, uintptr_t) {
  auto* list = static_cast<TagList*>(value);
  delete[] list->tags;
  delete list;
}

}  // namespace

// Only the asset map gets a free function: its values are owned lists, while the tag map's values
// are borrowed text pointers.
TagManager::TagManager()
    : m_tags(new OpenHashMap(HashMapKeys::Text, 8)), m_assets(new OpenHashMap(HashMapKeys::Int, 8, &TagFreeList)) {}

TagManager::~TagManager() {
  m_assets->Clear(true);
  delete m_assets;
  delete m_tags;
}

// LoadChunk calls this before it checks the chunk, so a failed load still drops the earlier tags.
// Lists and their arrays are freed here, so a TagList pointer from GetTags must not be kept across
// it.
void TagManager::Reset() {
  m_assets->Clear(true);
  m_assets->Rebuild(8);
  m_tags->Clear(false);
  m_tags->Rebuild(8);
}

TagManager& TagManager_Get() {
  static TagManager manager;
  return manager;
}

// Finds a text by content and gives back the one pointer that stands for it. The other methods
// rely on this to compare tags by pointer instead of by characters.
const char* TagManager::Intern(const char* text, bool create) {
  if (!text) return nullptr;
  if (OpenHashMapBucket* b = m_tags->FindBucket(reinterpret_cast<uintptr_t>(text))) {
    return static_cast<const char*>(b->value);
  }
  // The empty text is refused only after the lookup, so a run-time call can't add it, but one the
  // loader stored is still found.
  if (!create || text[0] == '\0') return nullptr;
  const size_t n = std::strlen(text) + 1;
  std::unique_ptr<char[]> copy(new char[n]);
  std::memcpy(copy.get(), text, n);
  // The address is taken before the move, which leaves copy null. Key and value are both this
  // address, so the map never points at the caller's buffer.
  const char* interned = copy.get();
  TagRuntimeTexts().push_back(std::move(copy));
  m_tags->Insert(reinterpret_cast<uintptr_t>(interned), const_cast<char*>(interned));
  return interned;
}

// Rewrites the caller's array in place, packing the known texts to the front. With {a, zz, b}, zz
// unknown and create false, it returns 2 and leaves {a, b, b}; entries from the returned count on
// are stale. Writing is safe because found never passes i. Duplicates are kept.
int32_t TagManager::InternTags(const char** texts, int32_t count, bool create) {
  int32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (const char* t = Intern(texts[i], create)) texts[found++] = t;
  }
  return found;
}

TagList* TagManager::ListOf(int32_t index, int32_t kind) const {
  return static_cast<TagList*>(IntHashMap_Find(m_assets, TagKey(index, kind)));
}

// Null means a negative index or an asset without a list; a cleared asset gives a list with count
// 0. The manager keeps ownership, and a later AddTags may replace the tags array inside.
const TagList* TagManager::GetTags(int32_t index, int32_t kind) const {
  return index < 0 ? nullptr : ListOf(index, kind);
}

bool TagManager::AddTags(int32_t index, int32_t kind, const char** texts, int32_t count) {
  if (index < 0) return false;
  TagList* list = ListOf(index, kind);
  if (!list) {
    // The list is made before the texts are looked at, so a call with only empty texts leaves an
    // empty list behind and answers false.
    list = new TagList{0, 0, nullptr};
    IntHashMap_Insert(m_assets, TagKey(index, kind), list);
  }
  const int32_t n = InternTags(texts, count, true);
  // Room is made for all n texts before duplicates are known, so the loop below needs no bounds
  // check. A full list of 3 given 2 texts grows to 5 even if both are already in it.
  if (list->count + n > list->capacity) {
    auto** grown = new const char*[size_t(list->count + n)];
    // A new list has a null array, so the copy is skipped when there is nothing to carry over.
    if (list->count > 0) std::memcpy(grown, list->tags, sizeof(const char*) * size_t(list->count));
    delete[] list->tags;
    list->tags = grown;
    list->capacity = list->count + n;
  }
  const int32_t before = list->count;
  for (int32_t i = 0; i < n; ++i) {
    // The end is taken anew each round, so a text given twice in one call is found the second time
    // and stored once.
    const char** end = list->tags + list->count;
    if (std::find(list->tags, end, texts[i]) == end) list->tags[list->count++] = texts[i];
  }
  // False when every text was already there, not only on failure.
  return list->count > before;
}

bool TagManager::RemoveTags(int32_t index, int32_t kind, const char** texts, int32_t count) {
  TagList* list = index < 0 ? nullptr : ListOf(index, kind);
  if (!list) return false;
  // Looked up without creating: a text never interned can't be on an asset, so it simply drops
  // out.
  const int32_t n = InternTags(texts, count, false);
  bool removed = false;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t k = 0; k < list->count; ++k) {
      if (list->tags[k] != texts[i]) continue;
      // The last tag fills the gap, so order isn't kept: removing a from {a, b, c} leaves {c, b}.
      // One match is enough because a list never holds a tag twice.
      list->tags[k] = list->tags[list->count - 1];
      --list->count;
      removed = true;
      break;
    }
  }
  return removed;
}

bool TagManager::ClearTags(int32_t index, int32_t kind) {
  TagList* list = index < 0 ? nullptr : ListOf(index, kind);
  if (!list) return false;
  // The list and its capacity stay for later adds, so clearing an already empty list also answers
  // true.
  list->count = 0;
  return true;
}

bool TagManager::HasTags(int32_t index, int32_t kind, const char** texts, int32_t count, bool all) {
  const TagList* list = index < 0 ? nullptr : ListOf(index, kind);
  if (!list) return false;
  const int32_t n = InternTags(texts, count, false);
  // A text that didn't intern is on no asset, so one such text settles the "all" question. This
  // must come before the n == 0 test, or a query of unknown texts alone would answer true.
  if (all && n < count) return false;
  // With all set, this point is reached only when no texts were asked for, which counts as true;
  // "any" of nothing is false.
  if (n == 0) return all;
  for (int32_t i = 0; i < n; ++i) {
    const bool present = std::find(list->tags, list->tags + list->count, texts[i]) != list->tags + list->count;
    if (all && !present) return false;
    if (!all && present) return true;
  }
  // Ending the loop means no text was missing for "all", or none was present for "any", so the
  // flag itself is the answer.
  return all;
}

std::vector<std::pair<int32_t, int32_t>> TagManager::GetAssetIdsForTags(const char** texts, int32_t count,
                                                                        int32_t kindFilter) {
  std::vector<std::pair<int32_t, int32_t>> out;
  const int32_t n = InternTags(texts, count, false);
  if (n == 0) return out;
  out.reserve(256);
  // Results come in bucket order, which follows neither asset index nor the order of adding.
  for (uint32_t b = 0; b < m_assets->Capacity(); ++b) {
    const OpenHashMapBucket& bucket = m_assets->Bucket(b);
    if (bucket.hash == 0) continue;
    const int32_t key = int32_t(uint32_t(bucket.key));
    // The top 8 bits hold the kind and the low 24 the index: key 0x05000012 gives kind 5, index
    // 18. Shifting unsigned keeps kinds from 128 up positive.
    const int32_t kind = int32_t(uint32_t(key) >> 24);
    if (kindFilter != -1 && kind != kindFilter) continue;
    const auto* list = static_cast<const TagList*>(bucket.value);
    for (int32_t i = 0; i < n; ++i) {
      if (std::find(list->tags, list->tags + list->count, texts[i]) != list->tags + list->count) {
        out.emplace_back(kind, key & 0xFFFFFF);
        // One matching tag is enough; stopping here keeps an asset with several of them from being
        // listed twice.
        break;
      }
    }
  }
  return out;
}

std::vector<const char*> TagManager::GetAssetNamesForTags(const char** texts, int32_t count) {
  std::vector<const char*> out;
  for (const auto& [kind, index] : GetAssetIdsForTags(texts, count, -1)) {
    // Entries without a kind, or whose name lookup gives null, are left out, so this can return
    // fewer items than GetAssetIdsForTags.
    if (kind == TAG_KIND_NONE) continue;
    if (const char* name = Asset_GetName(index, kind)) out.push_back(name);
  }
  return out;
}

// Reads version, tag count, tag text offsets, asset count and asset record offsets, in that order.
// A bad tag or record is reported and skipped while loading goes on, so a false result can still
// leave usable tags in the maps.
bool TagManager::LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  Reset();
  if (!c.Valid()) return false;
  uint32_t version = 0;
  if (!c.U32(0, &version)) return false;
  if (version != 1) {
    Platform_ConsolePrintf(PlatformConsole::Output, "unknown TAGS_VERSION:%d expected:%d\n", int32_t(version), 1);
    return false;
  }
  uint32_t tagCount = 0;
  if (!c.U32(4, &tagCount) || !c.Table(8, tagCount, "tag texts")) return false;
  bool ok = true;
  for (uint32_t i = 0; i < tagCount; ++i) {
    // Starting from 0 matters: if the read below failed, the offset would stay 0 and be refused.
    uint32_t at = 0;
    c.U32(8 + 4 * i, &at);
    if (at == 0 || !c.Terminated(at)) {
      c.RefuseRecord(i, c.Offset() + 8 + 4 * i, "tag text at offset %u is not a text inside the file", at);
      ok = false;
      continue;
    }
    const char* text = reinterpret_cast<const char*>(image + at);
    if (!c.ChargeText(text, at)) return false;
    // The map points straight into the image without a copy, so the image must stay in memory as
    // long as these tags are in use.
    m_tags->Insert(reinterpret_cast<uintptr_t>(text), const_cast<char*>(text));
  }
  // With 3 tags the offsets fill bytes 8 to 19, so the asset count is at 20 and the record offsets
  // start at 24.
  const uint32_t assetsAt = 8 + 4 * tagCount;
  uint32_t assetCount = 0;
  if (!c.U32(assetsAt, &assetCount) || !c.Table(assetsAt + 4, assetCount, "tagged assets")) return false;
  for (uint32_t r = 0; r < assetCount; ++r) {
    uint32_t record = 0;
    c.U32(assetsAt + 4 + 4 * r, &record);
    if (!c.InImage(record, 8)) {
      c.RefuseRecord(r, record, "asset record lies outside the file");
      ok = false;
      continue;
    }
    const int32_t key = int32_t(DataFile_GetU32(image + record));
    const int32_t k = int32_t(DataFile_GetU32(image + record + 4));
    // The sign is tested first because a negative count would turn huge when cast. The 64-bit
    // product matters too: 0x40000000 tags times 4 would wrap to 0 in 32 bits and pass.
    if (k < 0 || !c.InImage(uint64_t(record) + 8, uint64_t(k) * 4)) {
      c.RefuseRecord(r, record, "%d asset tags run past the end of the file", k);
      ok = false;
      continue;
    }
    std::vector<const char*> tags;
    bool good = true;
    for (int32_t t = 0; t < k && good; ++t) {
      const uint32_t at = DataFile_GetU32(image + record + 8 + 4 * uint32_t(t));
      if (at == 0 || !c.Terminated(at)) {
        c.RefuseRecord(r, record, "tag %d at offset %u is not a text inside the file", t, at);
        good = false;
        break;
      }
      const char* text = reinterpret_cast<const char*>(image + at);
      // Not created here, since that would copy the text into the run-time store although the
      // image already holds it.
      const char* interned = Intern(text, false);
      if (!interned) {
        // A text the tag table lacks: interned as it stands in the file.
        if (!c.ChargeText(text, at)) return false;
        m_tags->Insert(reinterpret_cast<uintptr_t>(text), const_cast<char*>(text));
        interned = text;
      }
      // Repeats are dropped to keep each list free of duplicates, which RemoveTags depends on.
      if (std::find(tags.begin(), tags.end(), interned) == tags.end()) tags.push_back(interned);
    }
    // One bad tag discards the whole asset record, though texts it had already interned stay in
    // the tag set.
    if (!good) {
      ok = false;
      continue;
    }
    // A record with no tags still gets a list, with a null array and capacity 0.
    auto* list = new TagList{int32_t(tags.size()), int32_t(tags.size()), nullptr};
    if (!tags.empty()) {
      list->tags = new const char*[tags.size()];
      std::copy(tags.begin(), tags.end(), list->tags);
    }
    IntHashMap_Insert(m_assets, key, list);  // a repeated key replaces (and frees) the earlier list
  }
  return ok;
}

// ---------------------------------------------------------------------------
// The argument reader and the built-ins

std::vector<const char*> TagList_FromArgument(const RValue* args, int32_t i, const char* builtinName) {
  // The pointers borrow the argument's strings and hold only while those live. An empty result
  // means no usable tags, and the callers stop on it.
  std::vector<const char*> out;
  const RValue* v = &args[i];
  if (RValue_Kind(v) == VALUE_STRING) {
    const char* text = RValue_StringText(v);
    out.push_back(text ? text : "");
    return out;
  }
  if (RValue_Kind(v) != VALUE_ARRAY) {
    DebugConsole_Printf("%s: parameter %d should be string or array of strings\n", builtinName, i + 1);
    return out;
  }
  const CountedArray* array = v->arr;
  if (!array || !array->items) {
    DebugConsole_Printf("%s: array parameter %d invalid\n", builtinName, i + 1);
    return out;
  }
  for (int32_t k = 0; k < array->length; ++k) {
    // Other elements are passed over without a message, so ["a", 5] acts as ["a"], even when all
    // tags are asked for.
    if (RValue_Kind(&array->items[k]) != VALUE_STRING) continue;
    const char* text = RValue_StringText(&array->items[k]);
    out.push_back(text ? text : "");
  }
  return out;
}

namespace {

// Reads the asset argument (0) and its kind (argument kindAt when given);
// false after raising the missing-kind error.
bool TagAssetArg(int32_t argc, const RValue* args, int32_t kindAt, const char* name, int32_t* index, int32_t* kind) {
  if (RValue_Kind(&args[0]) == VALUE_STRING) {
    *kind = TAG_KIND_NONE;
    *index = Asset_FindByName(RValue_StringText(&args[0]), kind);
    // An unknown name isn't an error: the negative index makes the manager's methods answer false
    // or null.
    if (*index < 0) *kind = TAG_KIND_NONE;
    return true;
  }
  *index = ZqrGI32(args, 0);
  // Reached only for a non-string asset; when the asset is given by name, the lookup supplies the
  // kind and an explicit one is ignored.
  if (argc > kindAt) {
    *kind = ZqrGI32(args, kindAt);
    return true;
  }
  // A plain number doesn't say which kind of asset it indexes, so the kind can't be left out.
  if (RValue_Kind(&args[0]) == VALUE_REAL) {
    Error_Raise("%s() - asset type argument is required", name);
    return false;
  }
  *kind = TAG_KIND_NONE;
  return true;
}

bool TagArgCount(int32_t argc, int32_t low, int32_t high, const char* name) {
  if (argc >= low && argc <= high) return true;
  Error_Raise("%s() - wrong number of arguments", name);
  return false;
}

// The four operations that take (asset, tags, [kind]).
enum class TagOp { Add, Remove, HasAll, HasAny };

void TagTagsBuiltin(RValue* result, int32_t argc, RValue* args, TagOp op, const char* name) {
  // Set first, so that each early return below leaves 0 as the answer.
  RValue_SetReal(result, 0);
  if (!TagArgCount(argc, 2, 3, name)) return;
  int32_t index = -1, kind = TAG_KIND_NONE;
  if (!TagAssetArg(argc, args, 2, name, &index, &kind)) return;
  // This local vector is what InternTags rewrites, so the script's own array is untouched.
  std::vector<const char*> tags = TagList_FromArgument(args, 1, name);
  if (tags.empty()) return;
  TagManager& m = TagManager_Get();
  const int32_t n = int32_t(tags.size());
  bool answer = false;
  switch (op) {
    case TagOp::Add:
      answer = m.AddTags(index, kind, tags.data(), n);
      break;
    case TagOp::Remove:
      answer = m.RemoveTags(index, kind, tags.data(), n);
      break;
    case TagOp::HasAll:
      answer = m.HasTags(index, kind, tags.data(), n, true);
      break;
    case TagOp::HasAny:
      answer = m.HasTags(index, kind, tags.data(), n, false);
      break;
  }
  RValue_SetReal(result, answer ? 1 : 0);
}

void F_AssetAddTags(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  TagTagsBuiltin(r, argc, a, TagOp::Add, "asset_add_tags");
}
void F_AssetRemoveTags(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  TagTagsBuiltin(r, argc, a, TagOp::Remove, "asset_remove_tags");
}
void F_AssetHasTags(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  TagTagsBuiltin(r, argc, a, TagOp::HasAll, "asset_has_tag");
}
void F_AssetHasAnyTag(RValue* r, CInstance*, CInstance*, int32_t argc, RValue* a) {
  TagTagsBuiltin(r, argc, a, TagOp::HasAny, "asset_has_any_tag");
}

void F_AssetClearTags(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, 0);
  if (!TagArgCount(argc, 1, 2, "asset_clear_tags")) return;
  int32_t index = -1, kind = TAG_KIND_NONE;
  if (!TagAssetArg(argc, args, 1, "asset_clear_tags", &index, &kind)) return;
  RValue_SetReal(result, TagManager_Get().ClearTags(index, kind) ? 1 : 0);
}

// Frees what the result held before overwriting it, so the result must already be a valid value.
void TagMakeArray(RValue* result) {
  RValue_Free(result);
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
}

void F_AssetGetTags(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!TagArgCount(argc, 1, 2, "asset_get_tags")) return;
  int32_t index = -1, kind = TAG_KIND_NONE;
  if (!TagAssetArg(argc, args, 1, "asset_get_tags", &index, &kind)) return;
  // Made only after the arguments pass, so an error leaves the result as it was; an asset without
  // tags gives an empty array.
  TagMakeArray(result);
  const TagList* list = TagManager_Get().GetTags(index, kind);
  for (int32_t i = 0; list && i < list->count; ++i) {
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, list->tags[i]);
    RValue_ArraySetElement(result, &text, nullptr, i);
    RValue_Free(&text);
  }
}

void F_TagGetAssetIds(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!TagArgCount(argc, 2, 2, "tag_get_asset_ids")) return;
  TagMakeArray(result);
  std::vector<const char*> tags = TagList_FromArgument(args, 0, "tag_get_asset_ids");
  // A filter of -1 accepts every kind.
  const int32_t filter = ZqrGI32(args, 1);
  if (tags.empty()) return;
  int32_t at = 0;
  for (const auto& [kind, index] : TagManager_Get().GetAssetIdsForTags(tags.data(), int32_t(tags.size()), filter)) {
    RValue ref;
    ref.flags = 0;
    RValue_InitRef(&ref, ASSET_REF_BASE | uint32_t(kind), index);
    RValue_ArraySetElement(result, &ref, nullptr, at++);
  }
}

void F_TagGetAssets(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!TagArgCount(argc, 1, 1, "tag_get_assets")) return;
  TagMakeArray(result);
  std::vector<const char*> tags = TagList_FromArgument(args, 0, "tag_get_assets");
  // The array already exists here, so unusable tags give an empty array.
  if (tags.empty()) return;
  int32_t at = 0;
  for (const char* name : TagManager_Get().GetAssetNamesForTags(tags.data(), int32_t(tags.size()))) {
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, name);
    RValue_ArraySetElement(result, &text, nullptr, at++);
    RValue_Free(&text);
  }
}

// Each number matches the fewest arguments its built-in accepts; the upper limit is checked in the
// function itself.
const BuiltinListEntry kTagBodies[] = {
    {"tag_get_asset_ids", &F_TagGetAssetIds, 2},  {"tag_get_assets", &F_TagGetAssets, 1},
    {"asset_get_tags", &F_AssetGetTags, 1},       {"asset_add_tags", &F_AssetAddTags, 2},
    {"asset_remove_tags", &F_AssetRemoveTags, 2}, {"asset_has_tags", &F_AssetHasTags, 2},
    {"asset_has_any_tag", &F_AssetHasAnyTag, 2},  {"asset_clear_tags", &F_AssetClearTags, 1},
};

}  // namespace

void Tags_BindBuiltins() {
  for (const BuiltinListEntry& e : kTagBodies) {
    // Replaces entries the built-in table already has; a name it lacks is skipped, not added.
    if (BuiltinFunction_IndexOf(e.name) >= 0) BuiltinFunction_Replace(e.name, e.function);
  }
}

void Tags_InstallHooks() {
  // The lambda captures nothing and fetches the manager when a chunk arrives, so installing the
  // hook doesn't construct it.
  DataFile_SetChunkLoader(DataFile_Tag("TAGS"), [](uint8_t* chunk, uint32_t size, uint8_t* image) {
    return TagManager_Get().LoadChunk(chunk, size, image);
  });
}
