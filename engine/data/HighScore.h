// The table of the ten best scores with a name each, kept in "hiscore.dat"
// in the save area. Invariants: the table always has ten rows ordered best
// first; a stored name is at most kHighScoreNameMax bytes and never ends
// inside a UTF-8 sequence, so every row written reads back; the load reads
// only bytes inside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t kHighScoreRows = 10;
constexpr std::size_t kHighScoreNameMax = 256;

void HighScore_Init();
// Replaces the table from the save area's "hiscore.dat" (when it passes the
// magic and length checks); the changed flag is cleared.
void HighScore_Load();
// Writes "hiscore.dat" when the table changed; the flag is cleared.
void HighScore_Save();
void HighScore_Add(const char* name, int32_t score);
void HighScore_Clear();
// Positions 1 to 10; any other gives "" and 0.
const char* HighScore_GetName(int32_t position);
int32_t HighScore_GetValue(int32_t position);
bool HighScore_Changed();

// The table as the file holds it, and the reader of those bytes (the load
// goes through it; fuzzing too).
std::string HighScore_Serialise();
void HighScore_ReadBytes(const uint8_t* bytes, std::size_t length);
