// The high-score table. Reading is bounded by the bytes read from the file:
// every length is checked against what remains before it is used, and a bad
// one ends the load, leaving that row and the ones after it without a name.
#include "engine/data/HighScore.h"

#include <cstring>
#include <string>

#include "engine/data/FileRoots.h"

namespace {

// A row without a name still has a score; HighScore_GetName gives "" for it.
struct HighScoreEntry {
  std::string name;
  bool hasName = false;
  int32_t score = 0;
};

constexpr const char* kHighScoreDefaultName = "<nobody>";
constexpr const char* kHighScoreFile = "hiscore.dat";

HighScoreEntry g_highScores[kHighScoreRows];
bool g_highScoresChanged = false;

void SetDefaultRows() {
  for (HighScoreEntry& row : g_highScores) {
    row.name = kHighScoreDefaultName;
    row.hasName = true;
    row.score = 0;
  }
}

// The longest start of text that fits the limit without cutting a UTF-8
// sequence.
std::string CutName(const char* text) {
  std::string name = text != nullptr ? text : "";
  if (name.size() <= kHighScoreNameMax) return name;
  // name[cut] is the first byte dropped. While it is a continuation byte, the cut moves back to
  // the lead byte: a three-byte character at 255 to 257 moves it from 256 to 255, so the whole
  // character goes.
  std::size_t cut = kHighScoreNameMax;
  while (cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80) --cut;
  name.resize(cut);
  return name;
}

void PutWord(std::string* out, uint32_t word) {
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>(word >> (8 * k)));
}

uint32_t GetWord(const uint8_t* at) {
  return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

}  // namespace

void HighScore_Init() {
  SetDefaultRows();
  g_highScoresChanged = false;
}

void HighScore_Clear() { SetDefaultRows(); }

// Equal scores keep their order of arrival: with 50, 30, 30 on top and lower scores below, a new
// 30 goes to index 3.
void HighScore_Add(const char* name, int32_t score) {
  int32_t at = 0;
  while (at < kHighScoreRows && g_highScores[at].score >= score) ++at;
  // No row has a lower score, so the table and the flag stay as they are; a 0 does not enter a
  // default table.
  if (at == kHighScoreRows) return;
  // From the bottom up, so each row is copied down before it is overwritten; the last one drops
  // out.
  for (int32_t i = kHighScoreRows - 1; i > at; --i) g_highScores[i] = g_highScores[i - 1];
  g_highScores[at].name = CutName(name);
  g_highScores[at].hasName = true;
  g_highScores[at].score = score;
  g_highScoresChanged = true;
}

// The pointer is into the row itself, so use it before the table changes again.
const char* HighScore_GetName(int32_t position) {
  if (position < 1 || position > kHighScoreRows) return "";
  const HighScoreEntry& row = g_highScores[position - 1];
  return row.hasName ? row.name.c_str() : "";
}

int32_t HighScore_GetValue(int32_t position) {
  if (position < 1 || position > kHighScoreRows) return 0;
  return g_highScores[position - 1].score;
}

bool HighScore_Changed() { return g_highScoresChanged; }

std::string HighScore_Serialise() {
  std::string out = "HISC";
  PutWord(&out, 0);
  for (const HighScoreEntry& row : g_highScores) {
    const std::string name = row.hasName ? CutName(row.name.c_str()) : std::string();
    PutWord(&out, static_cast<uint32_t>(name.size()));
    out += name;
    // Pads the name to a multiple of four: 5 bytes get 3 more, 8 get none. A default table comes
    // to 8 + 10 * (4 + 8 + 4) = 168 bytes.
    out.append((4 - name.size() % 4) % 4, static_cast<char>(0xF0));
    PutWord(&out, static_cast<uint32_t>(row.score));
  }
  const uint32_t total = static_cast<uint32_t>(out.size());
  // The total is known only now and replaces the zero word put after the mark.
  for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<char>(total >> (8 * k));
  return out;
}

void HighScore_ReadBytes(const uint8_t* bytes, std::size_t length) {
  g_highScoresChanged = false;
  if (length < 8 || std::memcmp(bytes, "HISC", 4) != 0) return;
  const int32_t stored = static_cast<int32_t>(GetWord(bytes + 4));
  // Up to here a refusal leaves every row as it was.
  if (stored < 0 || static_cast<std::size_t>(stored) > length) return;
  std::size_t at = 8;
  for (HighScoreEntry& row : g_highScores) {
    // Cleared before the length checks, so a bad length leaves this row nameless.
    row.name.clear();
    row.hasName = false;
    if (length - at < 4) return;
    const int32_t nameLength = static_cast<int32_t>(GetWord(bytes + at));
    at += 4;
    if (nameLength < 0 || static_cast<std::size_t>(nameLength) > kHighScoreNameMax) return;
    const std::size_t padded = (static_cast<std::size_t>(nameLength) + 3) / 4 * 4;
    // Covers the name, its padding and the score at once, so the reads below stay inside the bytes
    // and at never passes length, which keeps length - at from wrapping.
    if (length - at < padded + 4) return;
    if (nameLength > 0) {
      row.name.assign(reinterpret_cast<const char*>(bytes + at), static_cast<std::size_t>(nameLength));
      row.hasName = true;
    }
    at += padded;
    row.score = static_cast<int32_t>(GetWord(bytes + at));
    at += 4;
  }
}

void HighScore_Load() {
  std::string bytes;
  // Without a save area (no game named yet) there is no table to read, and
  // asking would only be refused.
  if (LoadSave_SaveDirectory().empty() || !LoadSave_ReadSaveFile(kHighScoreFile, &bytes)) {
    g_highScoresChanged = false;
    return;
  }
  HighScore_ReadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void HighScore_Save() {
  if (!g_highScoresChanged) return;
  g_highScoresChanged = false;
  const std::string bytes = HighScore_Serialise();
  LoadSave_WriteSaveFile(kHighScoreFile, bytes.data(), bytes.size());
}
