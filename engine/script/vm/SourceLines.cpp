// Line tables and debug positions. Invariant: positions count characters
// (a UTF-8 character is one, decided by its lead byte), never bytes.
#include "engine/script/vm/SourceLines.h"

#include <cctype>
#include <cstring>

#include "engine/script/vm/VMBuffer.h"
#include "engine/value/OpenHashMap.h"

namespace {

OpenHashMap* g_lineTables = nullptr;

// Bytes of the character whose lead byte is c (a stray byte counts as one).
uint32_t CharacterBytes(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

// Steps over one character without passing the end of the text.
const char* NextCharacter(const char* p, const char* end) {
  const uint32_t n = CharacterBytes(static_cast<unsigned char>(*p));
  return (uint32_t(end - p) < n) ? end : p + n;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A "#line <name> <number>" directive on the line at p (from its second
// character); false for an ordinary line.
bool ReadLineDirective(const char* p, const char* end, std::string* name, int32_t* number) {
  if (p >= end || *p == '\n') return false;
  const char* q = NextCharacter(p, end);
  static constexpr char kDirective[] = "#line ";
  const size_t n = sizeof kDirective - 1;
  if (size_t(end - q) < n || std::memcmp(q, kDirective, n) != 0) return false;
  q += n;
  const char* nameStart = q;
  while (q < end && !IsBlank(*q)) ++q;
  if (q >= end) return false;  // the name runs to the end: no number follows
  const char* nameEnd = q;
  while (q < end && IsBlank(*q) && *q != '\n') ++q;
  if (q >= end || !std::isdigit(static_cast<unsigned char>(*q))) return false;
  int64_t value = 0;
  while (q < end && std::isdigit(static_cast<unsigned char>(*q)) && value < INT32_MAX) value = value * 10 + (*q++ - '0');
  name->assign(nameStart, nameEnd);
  *number = value > INT32_MAX ? INT32_MAX : int32_t(value);
  return true;
}

// Set while lines may come only from tables already built.
bool g_cachedOnly = false;

// The text's table, built on first use; null in cached-only mode when it
// has none.
const SourceLines* CachedTable(const char* text) {
  if (!g_lineTables) {
    if (g_cachedOnly) return nullptr;
    g_lineTables = new OpenHashMap(HashMapKeys::Pointer, 8);
  }
  auto* table = static_cast<SourceLines*>(g_lineTables->Find(reinterpret_cast<uintptr_t>(text)));
  if (table || g_cachedOnly) return table;
  table = new SourceLines;
  SourceLines_Build(table, text);
  g_lineTables->Insert(reinterpret_cast<uintptr_t>(text), table);
  return table;
}

}  // namespace

void SourceLines_Build(SourceLines* table, const char* text) {
  if (!text) text = "";
  const size_t bytes = std::strlen(text);
  const char* end = text + bytes;
  int32_t newlines = 0;
  for (const char* p = text; p < end; ++p) newlines += *p == '\n';
  table->lineCount = newlines + 1;
  table->textLength = uint32_t(bytes);
  table->entries.clear();
  table->fileNames.clear();
  table->entries.reserve(size_t(newlines) + 2);
  table->entries.push_back({0, 1, nullptr});
  const char* file = nullptr;
  int32_t line = 1;
  uint32_t characters = 0;
  for (const char* p = text; p < end; p = NextCharacter(p, end), ++characters) {
    if (*p != '\n') continue;
    std::string name;
    int32_t number = 0;
    if (ReadLineDirective(p + 1, end, &name, &number)) {
      table->fileNames.push_back(name);
      file = table->fileNames.back().c_str();
      line = number;
    } else {
      ++line;
    }
    table->entries.push_back({characters, line, file});
  }
  table->entries.push_back({characters, line, nullptr});
}

int32_t SourceLines_FindLine(const VMDebugPosition* pair, const char* text, std::string* fileName) {
  if (fileName) fileName->clear();
  if (!pair || !text) return -1;
  const SourceLines* table = CachedTable(text);
  if (!table) return -1;
  const std::vector<SourceLineEntry>& e = table->entries;
  // The last entry i (not the closing one) whose position is at or below.
  size_t lo = 0, hi = e.size() - 1;
  if (hi == 0 || pair->position < e[0].position || pair->position >= e[hi].position) return -1;
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (e[mid].position <= pair->position) lo = mid;
    else hi = mid;
  }
  if (fileName && e[lo].fileName) *fileName = e[lo].fileName;
  return e[lo].line;
}

const char* SourceLines_GetLineText(const VMDebugPosition* pair, const char* text) {
  static char line[256];
  if (!pair) return "<unknown source line>";
  line[0] = '\0';
  if (!text || !*text) return line;
  const char* end = text + std::strlen(text);
  uint32_t characters = 0;
  for (const char* p = text; p < end; p = NextCharacter(p, end)) ++characters;
  const uint32_t walk = pair->position < characters - 1 ? pair->position : characters - 1;
  const char* start = text;
  const char* p = text;
  for (uint32_t i = 0; i < walk && p < end; ++i) {
    if (*p == '\n') start = p + 1;
    p = NextCharacter(p, end);
  }
  size_t n = 0;
  for (const char* q = start; q < end && *q != '\n' && n < sizeof line - 1; ++q) line[n++] = *q;
  line[n] = '\0';
  return line;
}

void SourceLines_SetCachedOnly(bool cachedOnly) { g_cachedOnly = cachedOnly; }

void SourceLines_ClearCache() {
  if (!g_lineTables) return;
  for (uint32_t i = 0; i < g_lineTables->Capacity(); ++i) {
    const OpenHashMapBucket& b = g_lineTables->Bucket(i);
    if (b.hash) delete static_cast<SourceLines*>(b.value);
  }
  delete g_lineTables;
  g_lineTables = nullptr;
}

bool DebugPositions_Find(const VMBuffer* table, uint32_t offset, VMDebugPosition* out) {
  if (!table || !table->code) return false;
  const uint32_t count = table->size / 8;
  // Pairs are sorted by offset: the last one at or below `offset`.
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    uint32_t at;
    std::memcpy(&at, table->code + size_t(mid) * 8, 4);
    if (at <= offset) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return false;
  std::memcpy(&out->offset, table->code + size_t(lo - 1) * 8, 4);
  std::memcpy(&out->position, table->code + size_t(lo - 1) * 8 + 4, 4);
  return true;
}

int32_t DebugPositions_Line(const VMBuffer* table, const char* text, uint32_t offset, VMDebugPosition* pair) {
  if (!table || !text || !*text) return -1;
  VMDebugPosition position{};
  if (!DebugPositions_Find(table, offset, &position)) return -1;
  if (pair) *pair = position;
  return SourceLines_FindLine(&position, text, nullptr);
}
