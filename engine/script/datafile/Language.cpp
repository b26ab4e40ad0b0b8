// LANG chunk: u32 (not read), u32 language count L, u32 key count N, N key
// string offsets, then L records {name, region, N text offsets}.
// Invariant: the tables are replaced whole; a chunk with a bad string, a
// language without a name or a table that does not fit leaves no languages
// rather than a partial record. Languages without keys load as none, and
// the console says so.
#include "engine/script/datafile/Language.h"

#include "engine/platform/Console.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/MemoryManager.h"

namespace {

const char** g_keys = nullptr;
LanguageRecord* g_languages = nullptr;
int32_t g_keyCount = 0;
int32_t g_languageCount = 0;
int32_t g_current = -1;

}  // namespace

void Language_Free() {
  for (int32_t i = 0; i < g_languageCount; ++i) MemoryManager_Free(static_cast<void*>(g_languages[i].texts));
  MemoryManager_Free(static_cast<void*>(g_languages));
  MemoryManager_Free(static_cast<void*>(g_keys));
  g_languages = nullptr;
  g_keys = nullptr;
  g_languageCount = 0;
  g_keyCount = 0;
  g_current = -1;
}

bool LANG_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  Language_Free();
  DataFileChunk c(chunk, size, image);
  int32_t languages = 0, keys = 0;
  if (!c.I32(4, &languages) || !c.I32(8, &keys)) return false;
  if (languages < 0 || keys < 0) {
    c.Refuse(c.Offset() + 4, "%d languages of %d keys is not a table", languages, keys);
    return false;
  }
  if (languages > 0 && keys == 0) {
    Platform_ConsolePrintf(PlatformConsole::Error,
                           "Game data: chunk LANG, offset %u: %d languages have no keys; no languages are loaded\n",
                           c.Offset() + 8, languages);
  }
  if (languages == 0 || keys == 0) return true;
  // Keys, then each record of (N + 2) words.
  const uint64_t words = uint64_t(keys) + uint64_t(languages) * (uint64_t(keys) + 2);
  if (!c.Fits(12, words * 4)) {
    c.Refuse(c.Offset() + 4, "%d languages of %d keys do not fit in the chunk (%u bytes)", languages, keys, size);
    return false;
  }
  auto text = [&](uint32_t at, const char** out) {
    return c.String(DataFile_GetU32(chunk + at), out, c.Offset() + at);
  };
  const char** keyList =
      static_cast<const char**>(MemoryManager_Allocate(sizeof(const char*) * size_t(keys), __FILE__, __LINE__, true));
  bool ok = true;
  for (int32_t k = 0; k < keys && ok; ++k) ok = text(12 + 4 * uint32_t(k), &keyList[k]);
  auto* records = static_cast<LanguageRecord*>(
      MemoryManager_Allocate(sizeof(LanguageRecord) * size_t(languages), __FILE__, __LINE__, true));
  int32_t built = 0;
  for (int32_t l = 0; l < languages && ok; ++l) {
    const uint32_t at = uint32_t(12 + 4 * (uint64_t(keys) + uint64_t(l) * (uint64_t(keys) + 2)));
    LanguageRecord& r = records[l];
    r.texts =
        static_cast<const char**>(MemoryManager_Allocate(sizeof(const char*) * size_t(keys), __FILE__, __LINE__, true));
    built = l + 1;
    ok = text(at, &r.name) && text(at + 4, &r.region);
    if (ok && r.name == nullptr) {
      c.RefuseRecord(l, c.Offset() + at, "language without a name");
      ok = false;
    }
    for (int32_t k = 0; k < keys && ok; ++k) ok = text(at + 8 + 4 * uint32_t(k), &r.texts[k]);
  }
  if (!ok) {
    for (int32_t l = 0; l < built; ++l) MemoryManager_Free(static_cast<void*>(records[l].texts));
    MemoryManager_Free(static_cast<void*>(records));
    MemoryManager_Free(static_cast<void*>(keyList));
    return false;
  }
  g_keys = keyList;
  g_languages = records;
  g_keyCount = keys;
  g_languageCount = languages;
  g_current = 0;
  return true;
}

int32_t Language_Count() { return g_languageCount; }
int32_t Language_KeyCount() { return g_keyCount; }
int32_t Language_Current() { return g_current; }

const char* Language_Key(int32_t index) { return index >= 0 && index < g_keyCount ? g_keys[index] : nullptr; }

const LanguageRecord* Language_Get(int32_t index) {
  return index >= 0 && index < g_languageCount ? &g_languages[index] : nullptr;
}
