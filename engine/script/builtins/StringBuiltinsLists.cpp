// String built-ins over lists: trimming (white space or a list of strings),
// splitting into a new array, joining and concatenating values, and calling
// a function once per character.
// Invariants: a split cuts only at character starts, left to right and
// without overlaps; joins read each element when its turn comes and stop at
// the array's current end, so a toString that shrinks the array cannot make
// them read outside it; string_foreach keeps its text alive across calls.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/script/ArgGetters.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/builtins/StringBuiltins.h"
#include "engine/script/builtins/StringBuiltinsInternal.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"

namespace {

// A value owned for the length of a call (one reference), released also
// when a script error unwinds.
struct COwnedValue {
  RValue v;
  COwnedValue() {
    v.flags = 0;
    RValue_InitUndefined(&v);
  }
  COwnedValue(const COwnedValue&) = delete;
  COwnedValue& operator=(const COwnedValue&) = delete;
  ~COwnedValue() { RValue_Free(&v); }
  void Clear() {
    RValue_Free(&v);
    RValue_InitUndefined(&v);
  }
};

// ---- trimming ----------------------------------------------------------------------

// The list's elements as texts with their lengths; false when one is not a
// string.
bool ListTexts(const CountedArray* list, std::vector<CTextArg>* texts) {
  const int32_t count = list ? list->length : 0;
  texts->clear();
  texts->reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) {
    const RValue* item = &list->items[i];
    if (RValue_Kind(item) != VALUE_STRING) return false;
    const char* text = RValue_StringText(item);
    if (!text) text = "";
    texts->push_back({text, std::strlen(text)});
  }
  return true;
}

// Removes list strings from the start of [text, text + length) until none
// matches; empty strings remove nothing (they would match for ever).
size_t TrimStartBy(const char* text, size_t length, const std::vector<CTextArg>& list) {
  size_t offset = 0;
  for (bool removed = true; removed;) {
    removed = false;
    for (const CTextArg& s : list) {
      if (s.length == 0 || s.length > length - offset) continue;
      if (std::memcmp(text + offset, s.text, s.length) == 0) {
        offset += s.length;
        removed = true;
        break;
      }
    }
  }
  return offset;
}

size_t TrimEndBy(const char* text, size_t length, const std::vector<CTextArg>& list) {
  size_t keep = length;
  for (bool removed = true; removed;) {
    removed = false;
    for (const CTextArg& s : list) {
      if (s.length == 0 || s.length > keep) continue;
      if (std::memcmp(text + keep - s.length, s.text, s.length) == 0) {
        keep -= s.length;
        removed = true;
        break;
      }
    }
  }
  return keep;
}

struct CTrimNames {
  const char* argumentCount;
  const char* notStrings;
};

void Trim(RValue* result, int32_t argc, RValue* args, bool atStart, bool atEnd, const CTrimNames& names) {
  if (argc != 1 && argc != 2) {
    Error_RaiseText(names.argumentCount);
    return;
  }
  const CTextArg text = StringArg_Text(args, 0);
  const char* end = text.End();
  const char* from = text.text;
  const char* to = end;
  if (argc == 1) {
    if (atStart)
      while (from < end && UTF8_IsSpace(from)) from = StringText_Next(from, end);
    if (atEnd) {
      to = from;
      for (const char* p = from; p < end;) {
        const char* next = StringText_Next(p, end);
        if (!UTF8_IsSpace(p)) to = next;
        p = next;
      }
    }
  } else {
    const CountedArray* list = ZqrGArray(args, 1, false);
    std::vector<CTextArg> strings;
    if (!ListTexts(list, &strings)) {
      Error_RaiseText(names.notStrings);
      return;
    }
    if (atStart) from += TrimStartBy(from, static_cast<size_t>(end - from), strings);
    if (atEnd) to = from + TrimEndBy(from, static_cast<size_t>(end - from), strings);
  }
  StringResult_Set(result, from, static_cast<size_t>(to - from));
}

// ---- splitting ---------------------------------------------------------------------

// result (released first) := a new empty array of the current array owner.
void NewOwnedResultArray(RValue* result) {
  RValue_Free(result);
  result->arr = Array_Create();
  result->kind = VALUE_ARRAY;
  if (result->arr) result->arr->owner = ArrayOwnerContext;
}

struct CPiece {
  const char* text;
  size_t length;
};

// Collects the pieces of a split; dropped empty pieces still count as
// splits, which the caller counts.
struct CPieces {
  std::vector<CPiece> list;
  bool removeEmpty;
  void Add(const char* from, const char* to) {
    if (from == to && removeEmpty) return;
    list.push_back({from, static_cast<size_t>(to - from)});
  }
};

// Stores the pieces as the elements of the result array (grown once).
void StorePieces(RValue* result, const CPieces& pieces) {
  if (RValue_Kind(result) != VALUE_ARRAY || !result->arr || pieces.list.empty()) return;
  if (pieces.list.size() > static_cast<size_t>(INT32_MAX)) {
    Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                static_cast<unsigned long long>(pieces.list.size()) * sizeof(RValue));
    return;
  }
  const auto count = static_cast<int32_t>(pieces.list.size());
  RValue zero;
  zero.flags = 0;
  RValue_InitReal(&zero, 0.0);
  RValue_ArraySetElement(result, &zero, nullptr, count - 1);
  CountedArray* array = result->arr;
  if (array->length < count) return;
  // The new elements are plain reals; strings need no write barrier.
  for (int32_t k = 0; k < count; ++k) {
    const CPiece& piece = pieces.list[static_cast<size_t>(k)];
    StringResult_Set(&array->items[k], piece.text, piece.length);
  }
}

struct CSplitOptions {
  bool removeEmpty = false;
  double maxSplits = 2147483647.0;
};

bool ReadSplitOptions(const char* name, int32_t argc, RValue* args, CSplitOptions* options) {
  if (argc < 2) {
    Error_Raise("%s :: takes at least 2 arguments", name);
    return false;
  }
  if (argc > 2) options->removeEmpty = ZqrGB(args, 2);
  if (argc > 3) options->maxSplits = ZqrGR(args, 3);
  return true;
}

// The array holding argument 0 itself as its only element.
void SplitAsWhole(RValue* result, RValue* args) { RValue_ArraySetElement(result, &args[0], nullptr, 0); }

// One delimiter: its occurrences and the next one not yet passed.
struct CDelimiter {
  CSubstringScan scan;
  const char* next;
  size_t length;
  // Moves past the occurrences that begin before `from`.
  void SkipBefore(const char* from) {
    while (next && next < from) next = scan.Next();
  }
};

// Cuts the text at the matches of the delimiters (tried in order at each
// character start, the first that matches wins) until no delimiter matches
// or maxSplits splits have been made.
void SplitText(const CTextArg& text, std::vector<CDelimiter>* delimiters, double maxSplits, CPieces* pieces) {
  const char* end = text.End();
  CCharCursor cursor(text.text, end);
  const char* cut = text.text;
  double splits = 0;
  while (splits < maxSplits) {
    CDelimiter* best = nullptr;
    for (CDelimiter& d : *delimiters)
      if (d.next && (!best || d.next < best->next)) best = &d;
    if (!best) break;
    const char* at = best->next;
    cursor.AdvanceTo(at);
    if (cursor.p != at) {  // inside a character: no cut here
      for (CDelimiter& d : *delimiters) d.SkipBefore(cursor.p);
      continue;
    }
    pieces->Add(cut, at);
    splits += 1;
    cut = at + best->length;
    cursor.p = cut;  // the scan goes on after the delimiter
    for (CDelimiter& d : *delimiters) d.SkipBefore(cut);
  }
  pieces->Add(cut, end);
}

void AddDelimiter(std::vector<CDelimiter>* delimiters, const CTextArg& text, const CTextArg& delimiter) {
  if (delimiter.length == 0) return;  // empty delimiters are skipped
  delimiters->push_back(
      {CSubstringScan(text.text, text.End(), delimiter.text, delimiter.length), nullptr, delimiter.length});
  delimiters->back().next = delimiters->back().scan.Next();
}

// ---- joining -----------------------------------------------------------------------

// Appends the text forms of the array's elements in the range, with the
// separator between them; an element the array no longer has ends the walk.
void AppendRange(CStringBuilder* out, const RValue* arrayValue, int32_t argc, RValue* args, int32_t offsetArg,
                 const CTextArg* separator) {
  const CountedArray* array = arrayValue->arr;
  const int32_t n = array ? array->length : 0;
  const double offset = argc > offsetArg ? ZqrGR(args, offsetArg) : 0.0;
  const double length = argc > offsetArg + 1 ? ZqrGR(args, offsetArg + 1) : static_cast<double>(n);
  const CRange range = StringRange_Select(n, offset, length);
  for (int32_t k = 0; k < range.count; ++k) {
    const int64_t index = range.start + static_cast<int64_t>(k) * range.step;
    if (index < 0 || index >= array->length) break;
    if (separator && k > 0) out->Append(separator->text, separator->length);
    out->AppendValue(&array->items[index]);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Trimming

int32_t String_TrimStartByList(const char* text, const CountedArray* strings) {
  std::vector<CTextArg> list;
  if (!ListTexts(strings, &list)) return -1;
  if (!text) text = "";
  return static_cast<int32_t>(TrimStartBy(text, std::strlen(text), list));
}

int32_t String_TrimEndByList(const char* text, const CountedArray* strings) {
  std::vector<CTextArg> list;
  if (!ListTexts(strings, &list)) return -1;
  if (!text) text = "";
  return static_cast<int32_t>(TrimEndBy(text, std::strlen(text), list));
}

void F_StringTrimStart(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Trim(result, argc, args, true, false,
       {"string_trim_start:: function expects either 1 or 2 arguments",
        "string_trim_start :: argument1 should be an array of strings"});
}

void F_StringTrimEnd(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Trim(result, argc, args, false, true,
       {"string_trim_end :: function expects either 1 or 2 arguments",
        "string_trim_end :: argument1 should be an array of strings"});
}

void F_StringTrim(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Trim(result, argc, args, true, true,
       {"string_trim :: function expects either 1 or 2 arguments",
        "string_trim :: argument1 should be an array of strings"});
}

// ---------------------------------------------------------------------------
// Splitting

void F_StringSplit(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NewOwnedResultArray(result);
  CSplitOptions options;
  if (!ReadSplitOptions("string_split", argc, args, &options)) return;
  const CTextArg delimiter = StringArg_Text(args, 1);
  if (options.maxSplits <= 0 || delimiter.length == 0) {
    SplitAsWhole(result, args);
    return;
  }
  const CTextArg text = StringArg_Text(args, 0);
  std::vector<CDelimiter> delimiters;
  AddDelimiter(&delimiters, text, delimiter);
  CPieces pieces{{}, options.removeEmpty};
  SplitText(text, &delimiters, options.maxSplits, &pieces);
  StorePieces(result, pieces);
}

void F_StringSplitExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NewOwnedResultArray(result);
  CSplitOptions options;
  if (!ReadSplitOptions("string_split_ext", argc, args, &options)) return;
  if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
    Error_Raise("string_split_ext :: argument 1 is not an array");
    return;
  }
  if (options.maxSplits <= 0) {
    SplitAsWhole(result, args);
    return;
  }
  const CTextArg text = StringArg_Text(args, 0);
  const CountedArray* list = args[1].arr;
  const int32_t count = list ? list->length : 0;
  std::vector<CDelimiter> delimiters;
  delimiters.reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) AddDelimiter(&delimiters, text, StringArg_Text(list->items, i));
  CPieces pieces{{}, options.removeEmpty};
  SplitText(text, &delimiters, options.maxSplits, &pieces);
  StorePieces(result, pieces);
}

// ---------------------------------------------------------------------------
// Joining and concatenation

void F_StringJoin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 2) {
    StringResult_SetEmpty(result);
    return;
  }
  const CTextArg separator = StringArg_Text(args, 0);
  CStringBuilder out;
  for (int32_t i = 1; i < argc; ++i) {
    if (i > 1) out.Append(separator.text, separator.length);
    out.AppendValue(&args[i]);
  }
  out.Finish(result);
}

void F_StringJoinExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 2) {
    StringResult_SetEmpty(result);
    return;
  }
  const CTextArg separator = StringArg_Text(args, 0);
  if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
    Error_Raise("string_join_ext :: argument 1 is not an array");
    return;
  }
  CStringBuilder out;
  AppendRange(&out, &args[1], argc, args, 2, &separator);
  out.Finish(result);
}

void F_StringConcat(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1) {
    Error_Raise("string_concat :: needs at least 1 argument to operate on");
    return;
  }
  CStringBuilder out;
  for (int32_t i = 0; i < argc; ++i) out.AppendValue(&args[i]);
  out.Finish(result);
}

void F_StringConcatExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1 || RValue_Kind(&args[0]) != VALUE_ARRAY) {
    Error_Raise("string_concat_ext :: argument 0 is not an array");
    return;
  }
  CStringBuilder out;
  AppendRange(&out, &args[0], argc, args, 1, nullptr);
  out.Finish(result);
}

// ---------------------------------------------------------------------------
// A call per character

void F_StringForeach(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (argc < 2) {
    Error_Raise("string_foreach :: takes at least 2 arguments");
    return;
  }
  // The caller's argument is a byte copy: hold the text's record while the
  // calls run, in case one of them overwrites the variable it came from.
  COwnedValue keep;
  if (RValue_Kind(&args[0]) == VALUE_STRING) RValue_CopyConstruct(&keep.v, &args[0]);
  const CTextArg text = StringArg_Text(args, 0);
  RValue* function = ZqrGMethod(args, 1, self, other);
  if (!function) return;
  const int64_t n = StringText_CountChars(text.text, text.End());
  if (n == 0) return;
  const int64_t position = argc > 2 ? ZqrGI32(args, 2) : 1;
  const int64_t length = argc > 3 ? ZqrGI32(args, 3) : n;
  int64_t start = position > 0 ? position - 1 : (position == 0 ? 0 : (position + n > 0 ? position + n : 0));
  if (start > n - 1) start = n - 1;

  // Character starts from the first character to one past `start`.
  std::vector<const char*> starts;
  const bool forwards = length >= 0;
  const int64_t visits =
      forwards ? (length < n - start ? length : n - start) : (-length < start + 1 ? -length : start + 1);
  COwnedValue character;
  COwnedValue index;
  COwnedValue callResult;
  RValue* callArgs[2] = {&character.v, &index.v};
  CCharCursor cursor(text.text, text.End());
  if (!forwards) {
    starts.reserve(static_cast<size_t>(start + 1));
    for (int64_t k = 0; k <= start; ++k) {
      starts.push_back(cursor.p);
      cursor.Step();
    }
  } else {
    cursor.Skip(start);
  }
  for (int64_t k = 0; k < visits; ++k) {
    const int64_t at = forwards ? start + k : start - k;
    const char* from = forwards ? cursor.p : starts[static_cast<size_t>(at)];
    const char* to = StringText_Next(from, text.End());
    if (forwards) cursor.Step();
    StringResult_Set(&character.v, from, static_cast<size_t>(to - from));
    RValue_SetReal(&index.v, static_cast<double>(at + 1));
    Method_Call(self, other, &callResult.v, 2, function, callArgs);
    character.Clear();
    callResult.Clear();
  }
}
