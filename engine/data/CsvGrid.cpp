// load_csv's reader. Lines end at CR or LF outside quotes (empty lines are
// skipped); a field is quoted with doubled quotes inside; the first line sets
// the width and fields beyond it are dropped.
#include "engine/data/CsvGrid.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/DsGrid.h"
#include "engine/data/FileRoots.h"
#include "engine/value/RValue.h"

namespace {

void CsvStoreCell(int32_t index, int32_t column, int32_t row, const std::string& text) {
  CDS_Array2D* grid = DsGrid_Find(index);
  if (grid == nullptr || !grid->Inside(column, row)) return;
  RValue value;
  value.flags = 0;
  RValue_InitString(&value, text.c_str());
  RValue_Assign(grid->Cell(column, row), &value);
  RValue_Free(&value);
}

// Splits the text into its lines (terminators become zero bytes); line ends
// inside quotes do not count and empty lines are skipped.
std::vector<char*> CsvSplitLines(char* text, int32_t length) {
  std::vector<char*> lines;
  bool quoted = false;
  char* lineStart = text;
  char* end = text + length;
  for (char* p = text; p < end && *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;  // a doubled quote toggles twice
      continue;
    }
    if (quoted || (*p != '\r' && *p != '\n')) continue;
    if (p > lineStart) lines.push_back(lineStart);
    *p = '\0';
    lineStart = p + 1;
  }
  char* stop = static_cast<char*>(std::memchr(lineStart, 0, static_cast<size_t>(end - lineStart)));
  if (!stop) stop = end;
  if (stop > lineStart) lines.push_back(lineStart);
  return lines;
}

int32_t CsvCountColumns(const char* line) {
  int32_t commas = 0;
  bool quoted = false;
  for (const char* p = line; *p; ++p) {
    if (*p == '"')
      quoted = !quoted;
    else if (*p == ',' && !quoted)
      ++commas;
  }
  return commas + 1;
}

void CsvStoreFields(int32_t grid, int32_t row, const char* line, int32_t width) {
  std::string field;
  int32_t column = 0;
  bool quoted = false;
  for (const char* p = line;; ++p) {
    const char c = *p;
    if (quoted) {
      if (c == '\0') {
        quoted = false;
        --p;  // end the field at the terminator
        continue;
      }
      if (c == '"') {
        if (p[1] == '"') {
          field.push_back('"');
          ++p;
        } else {
          quoted = false;
        }
      } else {
        field.push_back(c);
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\0') {
      if (column < width) CsvStoreCell(grid, column, row, field);
      ++column;
      field.clear();
      if (c == '\0') return;
    } else {
      field.push_back(c);
    }
  }
}

}  // namespace

int32_t Csv_LoadToGrid(const char* name) {
  if (name == nullptr) return -1;
  std::string bytes;
  if (!LoadSave_ReadSaveFile(name, &bytes) && !LoadSave_ReadBundleFile(name, &bytes)) return -1;
  if (bytes.empty() || bytes[0] == '\0' || bytes.size() > INT32_MAX) return -1;
  const std::vector<char*> lines = CsvSplitLines(bytes.data(), static_cast<int32_t>(bytes.size()));
  if (lines.empty()) return -1;
  const int32_t width = CsvCountColumns(lines[0]);
  const int32_t height = static_cast<int32_t>(lines.size());
  const int32_t grid = DsGrid_New(width, height);
  if (grid < 0) return -1;
  for (int32_t row = 0; row < height; ++row) CsvStoreFields(grid, row, lines[static_cast<size_t>(row)], width);
  return grid;
}
