// The language tables of the game data (LANG chunk): a list of keys and, per
// language, its name, region and one text per key. Invariant: every language
// has exactly as many texts as there are keys; the texts point into the game
// data image, which outlives the tables; with no languages the current
// language is -1.
#pragma once

#include <cstdint>

struct LanguageRecord {
  const char* name;
  const char* region;
  const char** texts;  // one per key (engine allocator)
};

bool LANG_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
// Empties the tables (current language -1).
void Language_Free();

int32_t Language_Count();
int32_t Language_KeyCount();
int32_t Language_Current();
// Key i, or null outside the list.
const char* Language_Key(int32_t index);
// Language i, or null outside the table.
const LanguageRecord* Language_Get(int32_t index);
