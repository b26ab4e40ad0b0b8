// The hexadecimal text form of the six data-structure kinds: a little-endian
// byte stream opened by a tag (kind * 100 + value encoding), written in the
// current encoding and read in any of the three tagged encodings or the
// caller-chosen legacy one; maps also read an older text of their own.
// Invariants: a reader decides everything before it touches the structure,
// so a text it refuses (wrong tag, a negative or impossible count, arrays
// nested SERIALISE_MAX_DEPTH deep) leaves the structure as it was (a map is
// emptied first, as every map read does); a text of n bytes never makes a
// reader hold more than n values, so a hostile count cannot make it
// allocate more than the text could describe. A text that only ends early
// reads its missing numbers as 0 and its missing strings as empty.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

class ByteStream;
class CDS_List;
class CDS_Dictionary;
class CDS_Array2D;
class CDS_Queue;
class CDS_Stack;
class CDS_Priority;

// The value encoding a tag's last digit selects; 0 is the caller's legacy
// choice (kind, double and text for every value).
enum DsTextEncoding : int32_t {
  DS_TEXT_LEGACY = 0,
  DS_TEXT_FIRST = 1,
  DS_TEXT_SECOND = 2,
  DS_TEXT_CURRENT = 3,
};

// Tags: the kind's hundred plus the encoding.
constexpr int32_t DS_TEXT_STACK = 100;
constexpr int32_t DS_TEXT_QUEUE = 200;
constexpr int32_t DS_TEXT_LIST = 300;
constexpr int32_t DS_TEXT_MAP = 400;
constexpr int32_t DS_TEXT_PRIORITY = 500;
constexpr int32_t DS_TEXT_GRID = 600;

// One value in the current encoding. Kinds without a text form write only
// their kind (with a message on the output console); an array met again
// inside itself, or at nesting level SERIALISE_MAX_DEPTH - 1, is written
// empty, so that whatever is written reads back. A write that goes through
// more than SERIALISE_MAX_VALUES values inside arrays (sub-arrays shared
// level after level count once per path) raises "ds write: arrays hold more
// than 1048576 values, counting shared sub-arrays each time" instead of
// taking exponential time.
void WriteValue(ByteStream* stream, const RValue* value);
// One value in the given encoding into value (old content released). False,
// with value undefined, when the bytes are refused.
bool ReadValue(RValue* value, ByteStream* stream, int32_t encoding);

// Each writer returns the text as a new engine block (MemoryManager_Release).
char* DsText_WriteStack(const CDS_Stack* stack);
char* DsText_WriteQueue(const CDS_Queue* queue);
char* DsText_WriteList(const CDS_List* list);
// The caller holds DsMutex.
char* DsText_WriteMap(const CDS_Dictionary* map);
char* DsText_WritePriority(const CDS_Priority* pq);
char* DsText_WriteGrid(const CDS_Array2D* grid);

// Each reader returns whether the structure took the text.
bool DsText_ReadStack(CDS_Stack* stack, const char* text, bool legacy);
bool DsText_ReadQueue(CDS_Queue* queue, const char* text, bool legacy);
bool DsText_ReadList(CDS_List* list, const char* text, bool legacy);
// Always empties the map first. The caller holds DsMutex.
bool DsText_ReadMap(CDS_Dictionary* map, const char* text);
bool DsText_ReadPriority(CDS_Priority* pq, const char* text, bool legacy);
bool DsText_ReadGrid(CDS_Array2D* grid, const char* text, bool legacy);

// Fills the group's _write and _read entries with their bodies.
void DsText_ProvideBuiltins();
