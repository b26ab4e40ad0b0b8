// The value codec and the six stream layouts of the data-structure text form.
// Invariant: every count a reader meets is claimed from a budget of one value
// per byte of the decoded text before anything is allocated for it, and all
// values are read into a scratch run that the structure only takes once the
// whole text has been accepted; a refused text frees the scratch run and
// leaves the structure alone.
#include "engine/data/DsText.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/ByteStream.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsGrid.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/data/DsQueues.h"
#include "engine/platform/Console.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/MemoryManager.h"
#include "engine/data/ValueSerialise.h"

namespace {

// ---------------------------------------------------------------------------
// Writing

class TextWriter {
 public:
  explicit TextWriter(ByteStream* stream) : m_stream(stream) {}

  void Value(const RValue* v) {
    const uint32_t kind = RValue_Kind(v);
    switch (kind) {
      case VALUE_REAL:
      case VALUE_BOOL:
        m_stream->WriteInt32(static_cast<int32_t>(kind));
        m_stream->WriteDouble(v->real);
        return;
      case VALUE_STRING:
        m_stream->WriteInt32(static_cast<int32_t>(kind));
        m_stream->WriteString(RValue_StringText(v));
        return;
      case VALUE_ARRAY:
        m_stream->WriteInt32(static_cast<int32_t>(kind));
        Array(v->arr);
        return;
      case VALUE_PTR:
      case VALUE_INT64:
      case VALUE_REF:
        m_stream->WriteInt32(static_cast<int32_t>(kind));
        m_stream->WriteInt64(v->i64);
        return;
      case VALUE_UNDEFINED:
        m_stream->WriteInt32(static_cast<int32_t>(kind));
        return;
      case VALUE_INT32:
        m_stream->WriteInt32(static_cast<int32_t>(kind));
        m_stream->WriteInt32(v->i32);
        return;
      default:
        Platform_ConsolePrintf(PlatformConsole::Output, "Attempting to WriteValue for unsupported type %d\n",
                               static_cast<int32_t>(v->kind));
        m_stream->WriteInt32(static_cast<int32_t>(kind));
        return;
    }
  }

 private:
  void Array(const CountedArray* array) {
    // An array inside itself has no finite text; one at the deepest level a
    // reader takes is written empty, so every text written reads back.
    bool writable = array != nullptr && m_path.size() + 1 < static_cast<size_t>(SERIALISE_MAX_DEPTH);
    for (const CountedArray* open : m_path) writable = writable && open != array;
    if (!writable) {
      m_stream->WriteInt32(0);
      return;
    }
    // A whole value is measured before any of it is written, along the walk
    // the write takes; past the budget it raises (once; while errors are
    // suppressed the value is written empty and the text still reads back).
    if (m_path.empty() && (m_left < 0 || !Measure(array))) {
      if (!m_raised) {
        m_raised = true;
        Error_Raise("ds write: arrays hold more than %lld values, counting shared sub-arrays each time",
                    static_cast<long long>(SERIALISE_MAX_VALUES));
      }
      m_stream->WriteInt32(0);
      return;
    }
    m_stream->WriteInt32(array->length);
    m_path.push_back(array);
    for (int32_t i = 0; i < array->length; ++i) Value(&array->items[i]);
    m_path.pop_back();
  }

  // Spends the values the write of array would go through from m_left;
  // false as soon as the budget is passed.
  bool Measure(const CountedArray* array) {
    if (array == nullptr || m_path.size() + 1 >= static_cast<size_t>(SERIALISE_MAX_DEPTH)) return true;
    for (const CountedArray* open : m_path) {
      if (open == array) return true;
    }
    m_left -= array->length;
    if (m_left < 0) return false;
    m_path.push_back(array);
    bool fits = true;
    for (int32_t i = 0; i < array->length && fits; ++i) {
      if (RValue_Kind(&array->items[i]) == VALUE_ARRAY) fits = Measure(array->items[i].arr);
    }
    m_path.pop_back();
    return fits;
  }

  ByteStream* m_stream;
  std::vector<const CountedArray*> m_path;
  // Values inside arrays this writer may still go through.
  int64_t m_left = SERIALISE_MAX_VALUES;
  bool m_raised = false;
};

// The stream's bytes as a new hexadecimal text.
char* Finish(ByteStream* stream) { return stream->ToHex(); }

// ---------------------------------------------------------------------------
// Reading

// Values read before the structure takes them; released unless taken.
class ValueRun {
 public:
  ValueRun() = default;
  ~ValueRun() {
    for (RValue& v : m_values) RValue_Free(&v);
  }
  ValueRun(const ValueRun&) = delete;
  ValueRun& operator=(const ValueRun&) = delete;

  void Resize(size_t n) {
    m_values.resize(n);
    for (RValue& v : m_values) {
      v.flags = 0;
      RValue_InitUndefined(&v);
    }
  }
  RValue* Data() { return m_values.data(); }
  RValue& operator[](size_t i) { return m_values[i]; }
  size_t Size() const { return m_values.size(); }

 private:
  std::vector<RValue> m_values;
};

class TextReader {
 public:
  explicit TextReader(ByteStream* stream)
      : m_stream(stream), m_budget(stream->capacity - (stream->position > 0 ? stream->position : 0)) {}

  bool Refused() const { return m_refused; }
  void Refuse() { m_refused = true; }

  int32_t Int32() { return m_stream->ReadInt32(); }
  int64_t Int64() { return m_stream->ReadInt64(); }
  double Double() { return m_stream->ReadDouble(); }

  // Claims n values from the budget; a negative or impossible count refuses
  // the whole text.
  bool Claim(int64_t n) {
    if (m_refused) return false;
    if (n < 0 || n > m_budget) {
      m_refused = true;
      return false;
    }
    m_budget -= n;
    return true;
  }

  // Reads `count` values into a fresh run (count already claimed).
  bool Values(ValueRun* run, int64_t count, int32_t encoding) {
    run->Resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count && !m_refused; ++i) Value(&(*run)[static_cast<size_t>(i)], encoding, 0);
    return !m_refused;
  }

  // out holds a releasable value on entry and on return.
  void Value(RValue* out, int32_t encoding, int32_t depth) {
    RValue_Free(out);
    out->flags = 0;
    RValue_InitUndefined(out);
    if (m_refused) return;
    switch (encoding) {
      case DS_TEXT_LEGACY: Legacy(out); return;
      case DS_TEXT_FIRST: First(out, depth); return;
      case DS_TEXT_SECOND:
      case DS_TEXT_CURRENT: Tagged(out, encoding, depth); return;
      default: m_refused = true; return;
    }
  }

 private:
  void String(RValue* out) {
    const int64_t left = m_stream->capacity - m_stream->position;
    if (left >= 4 && m_stream->position >= 0) {
      int32_t length;
      std::memcpy(&length, m_stream->data + m_stream->position, sizeof length);
      if (length < 0) {
        m_refused = true;
        return;
      }
    }
    char* text = m_stream->ReadString();
    RValue_InitString(out, text != nullptr ? text : "");
    MemoryManager_Release(text);
  }

  // A new array value of n undefined elements, or false (refused).
  bool NewArray(RValue* out, int64_t n, int32_t depth) {
    if (depth >= SERIALISE_MAX_DEPTH) {
      m_refused = true;
      return false;
    }
    if (!Claim(n)) return false;
    CountedArray* array = Array_Create();
    if (array == nullptr) {
      m_refused = true;
      return false;
    }
    out->arr = array;
    out->kind = VALUE_ARRAY;
    if (n == 0) return true;
    const size_t bytes = static_cast<size_t>(n) * sizeof(RValue);
    auto* items = static_cast<RValue*>(Value_ResizeBlock(array->items, bytes));
    if (items == nullptr) {
      m_refused = true;
      return false;
    }
    for (int64_t i = 0; i < n; ++i) {
      items[i].flags = 0;
      RValue_InitUndefined(&items[i]);
    }
    array->items = items;
    array->length = static_cast<int32_t>(n);
    return true;
  }

  // Element i of an array being read, read in the encoding; the array's
  // holder is told about a nested array.
  void Element(RValue* array, int32_t i, int32_t encoding, int32_t depth) {
    RValue* element = &array->arr->items[i];
    Value(element, encoding, depth);
    if (RValue_Kind(element) == VALUE_ARRAY && element->arr != nullptr && element->arr->holder != nullptr &&
        array->arr->holder != nullptr) {
      GC_WriteBarrier(array->arr->holder, element->arr->holder);
    }
  }

  // An array of `rows` rows, each a length and that many values.
  void Rows(RValue* out, int32_t rows, int32_t encoding, int32_t depth) {
    if (!NewArray(out, rows, depth)) return;
    for (int32_t r = 0; r < rows && !m_refused; ++r) {
      RValue* row = &out->arr->items[r];
      const int32_t length = Int32();
      if (!NewArray(row, length, depth + 1)) return;
      if (out->arr->holder != nullptr && row->arr->holder != nullptr) GC_WriteBarrier(out->arr->holder, row->arr->holder);
      for (int32_t i = 0; i < length && !m_refused; ++i) Element(row, i, encoding, depth + 2);
    }
  }

  void Tagged(RValue* out, int32_t encoding, int32_t depth) {
    const int32_t kind = Int32();
    switch (kind) {
      case VALUE_REAL:
      case VALUE_BOOL:
        out->real = Double();
        out->kind = static_cast<uint32_t>(kind);
        return;
      case VALUE_STRING:
        String(out);
        return;
      case VALUE_ARRAY: {
        const int32_t n = Int32();
        if (encoding == DS_TEXT_SECOND && n != 1) {
          Rows(out, n, encoding, depth);
          return;
        }
        // The current encoding's length, or the second's single row.
        const int32_t length = encoding == DS_TEXT_SECOND ? Int32() : n;
        if (!NewArray(out, length, depth)) return;
        for (int32_t i = 0; i < length && !m_refused; ++i) Element(out, i, encoding, depth + 1);
        return;
      }
      case VALUE_PTR:
      case VALUE_INT64:
      case VALUE_REF:
        out->i64 = Int64();
        out->kind = static_cast<uint32_t>(kind);
        return;
      case VALUE_UNDEFINED:
        return;
      case VALUE_INT32:
        RValue_InitInt32(out, Int32());
        return;
      default:
        Platform_ConsolePrintf(PlatformConsole::Output, "Attempting to ReadValue for unsupported type %d\n", kind);
        return;
    }
  }

  void First(RValue* out, int32_t depth) {
    const int32_t kind = Int32();
    switch (kind) {
      case VALUE_REAL:
        RValue_InitReal(out, Double());
        return;
      case VALUE_STRING:
        String(out);
        return;
      case VALUE_ARRAY:
        Rows(out, Int32(), DS_TEXT_FIRST, depth);
        return;
      case VALUE_INT32:
      case VALUE_INT64:
      case VALUE_NULL:
      case VALUE_BOOL:
        // Kinds whose zero payload is a plain value keep their kind.
        out->i64 = 0;
        out->kind = static_cast<uint32_t>(kind);
        return;
      default:
        // A pointer, object, handle or array without its target would point
        // at nothing: undefined instead.
        return;
    }
  }

  void Legacy(RValue* out) {
    const int32_t kind = Int32();
    const double real = Double();
    RValue text;
    text.flags = 0;
    RValue_InitUndefined(&text);
    String(&text);
    if (kind == VALUE_REAL) {
      RValue_InitReal(out, real);
    } else if (RValue_Kind(&text) == VALUE_STRING) {
      *out = text;  // moved
      return;
    }
    RValue_Free(&text);
  }

  ByteStream* m_stream;
  int64_t m_budget;
  bool m_refused = false;
};

// Decodes the text and reads its tag; the encoding to read values in, or -1
// when the tag is not one of the kind's.
int32_t Open(ByteStream* stream, const char* text, int32_t kindTag, bool legacy) {
  if (text == nullptr) return -1;
  stream->FromHex(text);
  const int32_t tag = stream->ReadInt32();
  if (tag < kindTag + DS_TEXT_FIRST || tag > kindTag + DS_TEXT_CURRENT) return -1;
  return legacy ? DS_TEXT_LEGACY : tag - kindTag;
}

// count, then count values.
bool ReadCounted(TextReader* reader, ValueRun* run, int32_t encoding) {
  const int32_t count = reader->Int32();
  return reader->Claim(count) && reader->Values(run, count, encoding);
}

// ---------------------------------------------------------------------------
// Legacy map text: flag ':' key ':' value, entries separated by ','.

int UpperHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;  // not a digit of this form: counts as 0
}

bool EndsToken(char c) { return c == '\0' || c == ',' || c == ':'; }

// The token from *pos up to ',', ':' or the end; *pos lands on the ending char.
void TokenAsNumber(const char* text, size_t* pos, RValue* out) {
  uint64_t bits = 0;
  int nibbles = 0;
  for (; !EndsToken(text[*pos]); ++*pos) {
    if (nibbles < 16) bits |= static_cast<uint64_t>(UpperHex(text[*pos])) << (60 - 4 * nibbles);
    ++nibbles;
  }
  double d;
  std::memcpy(&d, &bits, sizeof d);
  out->flags = 0;
  RValue_InitReal(out, d);
}

void TokenAsString(const char* text, size_t* pos, RValue* out) {
  std::string bytes;
  while (!EndsToken(text[*pos]) && !EndsToken(text[*pos + 1])) {
    const char byte = static_cast<char>((UpperHex(text[*pos]) << 4) | UpperHex(text[*pos + 1]));
    if (byte != '\0') bytes.push_back(byte);  // a text cannot hold a zero byte
    *pos += 2;
  }
  while (!EndsToken(text[*pos])) ++*pos;  // a lone trailing digit
  out->flags = 0;
  RValue_InitString(out, bytes.c_str());
}

void ReadLegacyMap(CDS_Dictionary* map, const char* text) {
  size_t pos = 0;
  while (text[pos] != '\0') {
    const size_t start = pos;
    const unsigned flag = static_cast<unsigned char>(text[pos]);
    bool wellFormed = text[pos + 1] == ':';
    RValue key, value;
    RValue_InitUndefined(&key);
    RValue_InitUndefined(&value);
    key.flags = value.flags = 0;
    if (wellFormed) {
      pos += 2;
      if (flag & 1u) {
        TokenAsString(text, &pos, &key);
      } else {
        TokenAsNumber(text, &pos, &key);
      }
      wellFormed = text[pos] == ':';
    }
    if (wellFormed) {
      ++pos;
      if (flag & 2u) {
        TokenAsString(text, &pos, &value);
      } else {
        TokenAsNumber(text, &pos, &value);
      }
      map->Add(&key, &value);
    }
    RValue_Free(&key);
    RValue_Free(&value);
    // On to the next entry: past the next ',' (a malformed entry is skipped).
    if (pos == start) ++pos;
    while (text[pos] != '\0' && text[pos] != ',') ++pos;
    if (text[pos] == ',') ++pos;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Values

void WriteValue(ByteStream* stream, const RValue* value) {
  TextWriter writer(stream);
  writer.Value(value);
}

bool ReadValue(RValue* value, ByteStream* stream, int32_t encoding) {
  TextReader reader(stream);
  reader.Value(value, encoding, 0);
  if (!reader.Refused()) return true;
  RValue_Free(value);
  RValue_InitUndefined(value);
  return false;
}

// ---------------------------------------------------------------------------
// Writers

char* DsText_WriteStack(const CDS_Stack* stack) {
  ByteStream stream;
  TextWriter writer(&stream);
  stream.WriteInt32(DS_TEXT_STACK + DS_TEXT_CURRENT);
  stream.WriteInt32(stack->m_count);
  for (int32_t i = 0; i < stack->m_count; ++i) writer.Value(&stack->m_entries[i]);
  return Finish(&stream);
}

char* DsText_WriteQueue(const CDS_Queue* queue) {
  ByteStream stream;
  TextWriter writer(&stream);
  const int32_t capacity = queue->m_capacity < queue->m_allocated ? queue->m_capacity : queue->m_allocated;
  stream.WriteInt32(DS_TEXT_QUEUE + DS_TEXT_CURRENT);
  stream.WriteInt32(queue->m_tail);
  stream.WriteInt32(queue->m_head);
  stream.WriteInt32(capacity);
  for (int32_t i = 0; i < capacity; ++i) writer.Value(&queue->m_entries[i]);
  return Finish(&stream);
}

char* DsText_WriteList(const CDS_List* list) {
  ByteStream stream;
  TextWriter writer(&stream);
  stream.WriteInt32(DS_TEXT_LIST + DS_TEXT_CURRENT);
  stream.WriteInt32(list->m_count);
  for (int32_t i = 0; i < list->m_count; ++i) writer.Value(&list->m_entries[i]);
  return Finish(&stream);
}

char* DsText_WriteMap(const CDS_Dictionary* map) {
  ByteStream stream;
  TextWriter writer(&stream);
  stream.WriteInt32(DS_TEXT_MAP + DS_TEXT_CURRENT);
  stream.WriteInt32(map->Size());
  for (const DsMapNode* n = map->First(); n != nullptr; n = map->Next(n)) {
    writer.Value(&n->entry.key);
    writer.Value(&n->entry.value);
  }
  return Finish(&stream);
}

char* DsText_WritePriority(const CDS_Priority* pq) {
  ByteStream stream;
  TextWriter writer(&stream);
  stream.WriteInt32(DS_TEXT_PRIORITY + DS_TEXT_CURRENT);
  stream.WriteInt32(pq->m_count);
  for (int32_t i = 0; i < pq->m_count; ++i) writer.Value(&pq->m_priorities[i]);
  for (int32_t i = 0; i < pq->m_count; ++i) writer.Value(&pq->m_values[i]);
  return Finish(&stream);
}

char* DsText_WriteGrid(const CDS_Array2D* grid) {
  ByteStream stream;
  TextWriter writer(&stream);
  stream.WriteInt32(DS_TEXT_GRID + DS_TEXT_CURRENT);
  stream.WriteInt32(grid->m_width);
  stream.WriteInt32(grid->m_height);
  if (grid->m_cells != nullptr) {
    for (int32_t x = 0; x < grid->m_width; ++x) {
      for (int32_t y = 0; y < grid->m_height; ++y) writer.Value(grid->Cell(x, y));
    }
  }
  return Finish(&stream);
}

// ---------------------------------------------------------------------------
// Readers

bool DsText_ReadStack(CDS_Stack* stack, const char* text, bool legacy) {
  ByteStream stream;
  const int32_t encoding = Open(&stream, text, DS_TEXT_STACK, legacy);
  if (encoding < 0) return false;
  TextReader reader(&stream);
  ValueRun values;
  if (!ReadCounted(&reader, &values, encoding)) return false;
  stack->Assign(values.Data(), static_cast<int32_t>(values.Size()));
  return true;
}

bool DsText_ReadQueue(CDS_Queue* queue, const char* text, bool legacy) {
  ByteStream stream;
  const int32_t encoding = Open(&stream, text, DS_TEXT_QUEUE, legacy);
  if (encoding < 0) return false;
  TextReader reader(&stream);
  const int32_t tail = reader.Int32();
  const int32_t head = reader.Int32();
  const int32_t capacity = reader.Int32();
  if (head < 0 || head > tail || tail > capacity || !reader.Claim(capacity)) return false;
  ValueRun values;
  if (!reader.Values(&values, capacity, encoding)) return false;
  // Entries outside the live range own nothing.
  for (int32_t i = 0; i < capacity; ++i) {
    if (i >= head && i < tail) continue;
    RValue& dead = values[static_cast<size_t>(i)];
    if (RValue_IsReferenceKind(dead.kind) || DsValue_IsCollectedKind(dead.kind)) {
      RValue_Free(&dead);
      RValue_InitReal(&dead, 0.0);
    }
  }
  queue->Assign(values.Data(), capacity);
  queue->m_head = head;
  queue->m_tail = tail;
  return true;
}

bool DsText_ReadList(CDS_List* list, const char* text, bool legacy) {
  ByteStream stream;
  const int32_t encoding = Open(&stream, text, DS_TEXT_LIST, legacy);
  if (encoding < 0) return false;
  TextReader reader(&stream);
  ValueRun values;
  if (!ReadCounted(&reader, &values, encoding)) return false;
  list->Assign(values.Data(), static_cast<int32_t>(values.Size()));
  return true;
}

bool DsText_ReadMap(CDS_Dictionary* map, const char* text) {
  map->Clear();
  if (text == nullptr || text[0] == '\0' || text[1] == '\0') return false;
  if (text[1] == ':') {
    ReadLegacyMap(map, text);
    return true;
  }
  ByteStream stream;
  const int32_t encoding = Open(&stream, text, DS_TEXT_MAP, false);
  if (encoding < 0) return false;
  TextReader reader(&stream);
  const int32_t count = reader.Int32();
  ValueRun pairs;
  if (!reader.Claim(static_cast<int64_t>(count) * 2) || !reader.Values(&pairs, static_cast<int64_t>(count) * 2, encoding)) {
    return false;
  }
  for (size_t i = 0; i + 1 < pairs.Size(); i += 2) map->Add(&pairs[i], &pairs[i + 1]);
  return true;
}

bool DsText_ReadPriority(CDS_Priority* pq, const char* text, bool legacy) {
  ByteStream stream;
  const int32_t encoding = Open(&stream, text, DS_TEXT_PRIORITY, legacy);
  if (encoding < 0) return false;
  TextReader reader(&stream);
  const int32_t count = reader.Int32();
  if (!reader.Claim(static_cast<int64_t>(count) * 2)) return false;
  ValueRun priorities;
  ValueRun values;
  if (!reader.Values(&priorities, count, encoding) || !reader.Values(&values, count, encoding)) return false;
  pq->Assign(values.Data(), priorities.Data(), count);
  return true;
}

bool DsText_ReadGrid(CDS_Array2D* grid, const char* text, bool legacy) {
  ByteStream stream;
  const int32_t encoding = Open(&stream, text, DS_TEXT_GRID, legacy);
  if (encoding < 0) return false;
  TextReader reader(&stream);
  const int32_t width = reader.Int32();
  const int32_t height = reader.Int32();
  // A size without cells (as a resize may leave) reads back as it was.
  const int64_t cells = (width > 0 && height > 0) ? static_cast<int64_t>(width) * height : 0;
  if (!reader.Claim(cells)) return false;
  ValueRun values;
  if (!reader.Values(&values, cells, encoding)) return false;
  return grid->AssignColumnOrder(width, height, values.Data());
}
