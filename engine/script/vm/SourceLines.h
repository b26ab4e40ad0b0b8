// Source positions of interpreted code: the table from bytecode offsets to
// character positions of the source text (the debug position table), and
// the line table of a source text with its "#line " directives.
// Invariant: a line table's entries are sorted by character position and
// close with the text's character count, so a position finds its line by a
// binary search and a position past the text finds none.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct VMBuffer;

struct SourceLineEntry {
  uint32_t position;     // in characters from the start of the text
  int32_t line;          // the number of the line that starts there
  const char* fileName;  // the "#line " file name in force, or null
};

struct SourceLines {
  int32_t lineCount = 0;    // newlines + 1
  uint32_t textLength = 0;  // bytes
  std::vector<SourceLineEntry> entries;
  std::deque<std::string> fileNames;  // the texts entries point to
};

// A pair of the debug position table.
struct VMDebugPosition {
  uint32_t offset;    // bytecode offset
  uint32_t position;  // character position in the source text
};

// Fills a table from a text (a null text is empty).
void SourceLines_Build(SourceLines* table, const char* text);
// The line number of the pair's character position in the text (its table
// is built once and cached by the text's address), or -1; with fileName
// given it receives the file name in force ("" when none).
int32_t SourceLines_FindLine(const VMDebugPosition* pair, const char* text, std::string* fileName);
// The text of the line holding the pair's position, at most 255 bytes, in
// a static buffer; "<unknown source line>" without a pair.
const char* SourceLines_GetLineText(const VMDebugPosition* pair, const char* text);
// While on, lookups use only tables already built and build none (so no
// allocation): a text without one finds no line. For the crash report,
// whose process may have failed inside the heap.
void SourceLines_SetCachedOnly(bool cachedOnly);
// Forgets every cached line table (texts about to be freed; tests).
void SourceLines_ClearCache();

// The pair in force at a bytecode offset: the last one whose offset is at
// or below it. False when there is none (or no table).
bool DebugPositions_Find(const VMBuffer* table, uint32_t offset, VMDebugPosition* out);
// The source line (from 1) of the code at a bytecode offset, or -1 without
// a position table, a source text or a pair in force there; with pair given
// it receives the pair.
int32_t DebugPositions_Line(const VMBuffer* table, const char* text, uint32_t offset, VMDebugPosition* pair = nullptr);
