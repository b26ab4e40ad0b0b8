// Text forms of values and the script-language conversions.
// Invariants: the cycle guard holds exactly the containers whose text is in
// production (sorted, no duplicates), and the container depth equals their
// count except while a toString call runs with the depth set to 0; both are
// restored by scope guards, so a throwing toString leaves them as found.
// A production is bounded: containers nest at most kTextMaxNesting deep and
// it enters at most kTextVisitBudget containers or writes about kTextByteBudget
// bytes, whatever the values hold (a chain of arrays, or sub-arrays shared
// level after level, would otherwise exhaust the stack or take exponential
// time); past either bound it writes a marker and stops.
#include "engine/value/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/value/CountedArray.h"
#include "engine/value/CountedString.h"
#include "engine/value/Error.h"
#include "engine/value/NativeFunction.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/OpenHashMap.h"
#include "engine/value/Utf8.h"
#include "engine/value/Variable.h"
#include "engine/value/VariableNames.h"

namespace {

// Decides whether strings are quoted: above 0 a string is part of a container's text and gets
// quotes, at 0 it is written bare. It is 0 again inside a toString call, even with containers
// open, so it cannot serve as the nesting count.
int32_t g_depth = 0;

constexpr int32_t kTextMaxNesting = 512;
constexpr int64_t kTextVisitBudget = int64_t{1} << 19;
// The bounds are 524288 container entries and 67108864 bytes. The byte bound is compared with the
// length of the one buffer being written, before the next piece goes in, so the text can pass it
// by the size of the last piece.
constexpr uint32_t kTextByteBudget = 64u << 20;
constexpr const char* kTextTooDeep = "Warning: nested too deep";
constexpr const char* kTextTooLong = "Warning: text too long, cut here";

// Containers open in the running production, across toString calls (unlike
// g_depth); the containers the production entered; set once it was cut.
int32_t g_nesting = 0;
int64_t g_visits = 0;
bool g_textCut = false;

// The cycle guard's sorted address array.
const void** g_guard = nullptr;
// Entries below this count are in use, the rest of the block is spare. Removing an address lowers
// the count and keeps the block for the next print.
int32_t g_guardCount = 0;
int32_t g_guardCapacity = 0;

// Position of the first address not below p.
int32_t GuardLowerBound(const void* p) {
  // Binary search: entries before lo are below p, entries from hi on are not. With 0x10, 0x20,
  // 0x30 and p = 0x20, hi drops to 1, lo rises to 1, and 1 is returned. For p = 0x40 the result is
  // 3, the count itself, so callers must test the position against the count before they read the
  // entry.
  int32_t lo = 0;
  int32_t hi = g_guardCount;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    // The addresses belong to unrelated blocks, for which the language leaves pointer order
    // unspecified, so they are compared as integers.
    if (reinterpret_cast<uintptr_t>(g_guard[mid]) < reinterpret_cast<uintptr_t>(p)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Raises the depth and guards a container for the scope of a print.
class CContainerScope {
 public:
  // The address must not be guarded yet, which both callers check first. Inserting a duplicate
  // adds nothing, so a second scope on the same address would remove the outer scope's entry when
  // it ends and leave that container open to endless recursion.
  explicit CContainerScope(const void* address) : m_address(address) {
    ++g_nesting;
    ++g_depth;
    CycleGuard_Insert(address);
  }
  ~CContainerScope() {
    CycleGuard_Remove(m_address);
    --g_depth;
    --g_nesting;
  }
  CContainerScope(const CContainerScope&) = delete;
  CContainerScope& operator=(const CContainerScope&) = delete;

 private:
  const void* m_address;
};

// Replaces the depth for a scope and puts the earlier value back, also on a throw. It leaves
// g_nesting alone, so text produced inside a toString call still counts against the nesting bound.
class CDepthScope {
 public:
  explicit CDepthScope(int32_t depth) : m_saved(g_depth) { g_depth = depth; }
  ~CDepthScope() { g_depth = m_saved; }
  CDepthScope(const CDepthScope&) = delete;
  CDepthScope& operator=(const CDepthScope&) = delete;

 private:
  int32_t m_saved;
};

// A value released at scope exit.
struct CTempValue {
  RValue v;
  // Starting as undefined gives the destructor something valid to free when the scope is left
  // before a value was read. It also lets a copy-construct write over it with no release first.
  CTempValue() {
    v.flags = 0;
    RValue_InitUndefined(&v);
  }
  ~CTempValue() { RValue_Free(&v); }
  CTempValue(const CTempValue&) = delete;
  CTempValue& operator=(const CTempValue&) = delete;
};

// The text is not escaped: a quote inside it appears as it is.
void AppendQuoted(TextBuffer* out, const char* text) {
  TextBuffer_AppendBytes(out, "\"", 1);
  TextBuffer_AppendText(out, text);
  TextBuffer_AppendBytes(out, "\"", 1);
}

// Whether text production may go on: false past a bound. Entering a
// container counts a visit (the outermost one starts the budget afresh);
// too deep a container is replaced by a marker, and past the budget one
// marker ends the production: every container after it writes nothing.
// Outside every container a production starts afresh: a cut ends with the
// production it cut, not with the next one.
void StartIfOutermost() {
  // Inside an open container the counters run on. A toString method that starts a conversion of
  // its own therefore draws on the same visit budget and cannot renew it.
  if (g_nesting != 0) return;
  g_visits = 0;
  g_textCut = false;
}

// Containers call this with entering true before they open their scope, array elements with false.
// The fresh start has to come before the test of g_textCut, or a cut left by the previous
// production would silence the new one at its first container.
bool TextMayGoOn(TextBuffer* out, bool entering) {
  if (entering) StartIfOutermost();
  if (g_textCut) return false;
  const char* why = nullptr;
  // The 524288th container still passes and the next one is cut. Setting g_textCut here is what
  // keeps the marker to a single copy, as later calls return before they reach this test.
  if (out->length > kTextByteBudget || (entering && ++g_visits > kTextVisitBudget)) {
    why = kTextTooLong;
    g_textCut = true;
  } else if (entering && g_nesting >= kTextMaxNesting) {
    // Too much depth does not set g_textCut: the container is replaced by the marker, and its
    // shallower neighbours are still written. With 512 containers open, the 513th is refused.
    why = kTextTooDeep;
  }
  if (why == nullptr) return true;
  AppendQuoted(out, why);
  return false;
}

bool IsPrimitiveKind(uint32_t kind) {
  switch (kind) {
    case VALUE_REAL: case VALUE_STRING: case VALUE_UNDEFINED: case VALUE_INT32:
    case VALUE_INT64: case VALUE_NULL: case VALUE_BOOL: case VALUE_REF:
      return true;
    default:
      return false;
  }
}

// Calls a callable value with self; 2 when the call reports a pending
// exception, 1 when the value cannot be called, else 0.
int CallWithSelf(ZqrObjectBase* self, RValue* result, RValue* function) {
  // An installed hook takes every call, and results other than 2 are reported as 0. The direct
  // path below serves when there is no hook. It prefers the script function to the native one and
  // passes the object as both instance arguments.
  if (ObjectBase_Hooks.callValue) {
    const int32_t r = ObjectBase_Hooks.callValue(self, result, function, 0, nullptr);
    return r == 2 ? 2 : 0;
  }
  if (RValue_Kind(function) != VALUE_OBJECT || !function->obj || function->obj->m_kind != OBJECT_KIND_METHOD)
    return 1;
  auto* method = static_cast<CScriptRef*>(function->obj);
  auto* instance = reinterpret_cast<CInstance*>(self);
  if (method->m_function) {
    method->m_function(instance, instance, result, 0, nullptr);
    return 0;
  }
  if (method->m_native) {
    NativeFunction_CallNoted(method->m_native, result, instance, instance, 0, nullptr);
    return 0;
  }
  return 1;
}

// The "toString" member of an object (own, prototypes, running function);
// out stays unset when there is none.
void ReadToString(ZqrObjectBase* object, RValue* out) {
  // Unset tells the caller that no member was found. A name without a variable id leaves it so,
  // because the lookup goes by id.
  RValue_InitUnset(out);
  const int32_t id = Variable_FindId("toString");
  if (id < 0) return;
  RValue read;
  read.flags = 0;
  // The plain copy hands the reference held by read over to out, so read is freed on the failing
  // branch alone. Freeing it in both cases would release the value twice.
  if (Variable_GetOnObject(object, id, ARRAY_INDEX_NONE, &read, false, false)) *out = read;
  else RValue_Free(&read);
}

// Names that start with "@@" are kept out of a struct's text. A missing name does not count as
// hidden and is written as an empty name.
bool NameIsHidden(const char* name) { return name && name[0] == '@' && name[1] == '@'; }

// An object's own member with this id is left out of its text.
constexpr int32_t kStaticInitMarkerId = 99999;

// One "name : value" entry of a struct's text.
void AppendMember(TextBuffer* out, ZqrObjectBase* object, int32_t id, const RValue* cell, bool* first) {
  // Tested before the separator is written, so members that follow a cut leave neither a stray
  // comma nor a name without a value.
  if (g_textCut) return;
  const char* name = Variable_GetName(object, id);
  if (!*first) TextBuffer_AppendBytes(out, ", ", 2);
  *first = false;
  TextBuffer_AppendText(out, name ? name : "");
  TextBuffer_AppendBytes(out, " : ", 3);
  const uint32_t kind = RValue_Kind(cell);
  if (kind == VALUE_UNDEFINED) {
    TextBuffer_AppendText(out, "undefined");
    return;
  }
  // A property object is exempt because it is not the value to print: its getter is called below,
  // and the value it returns meets the cycle test in AppendObject.
  if (kind == VALUE_OBJECT && cell->obj && cell->obj->m_kind != OBJECT_KIND_PROPERTY &&
      CycleGuard_Contains(cell->obj)) {
    AppendQuoted(out, "Warning: recursive struct found");
    return;
  }
  CTempValue value;
  if (kind == VALUE_OBJECT && cell->obj && cell->obj->m_kind == OBJECT_KIND_PROPERTY) {
    // The getter runs with the object being printed as self, also when the property was found on a
    // prototype, so it reads that object's state.
    RValue_ReadThroughAccessor(&value.v, cell, reinterpret_cast<CInstance*>(object), ARRAY_INDEX_NONE);
  } else {
    // The copy keeps the value alive while its text is made. A toString method run for a nested
    // object may overwrite the member that the cell belongs to.
    RValue_CopyConstruct(&value.v, cell);
  }
  // AppendObject set the depth to 0 for the struct as a whole. Raising it for the value puts
  // quotes on a string member, as in { name : "x" }. The local guard lowers it again if the
  // value's text throws.
  ++g_depth;
  struct Lower {
    ~Lower() { --g_depth; }
  } lower;
  TextBuffer_AppendValue(out, &value.v);
}

// Visits an object's own members: slot array first, then the member walk.
template <typename Visit>
void ForEachOwnMember(ZqrObjectBase* object, Visit visit) {
  // In the slot array the index is the variable id, and slots that hold nothing are visited too,
  // so the visitor has to skip unset cells itself.
  if (object->m_slots) {
    for (uint32_t id = 0; id < object->m_slotCount; ++id) visit(static_cast<int32_t>(id), &object->m_slots[id]);
  }
  for (ZqrMemberWalk walk(object); walk.Next();) visit(walk.Id(), walk.Cell());
}

void AppendObject(TextBuffer* out, const RValue* v) {
  ZqrObjectBase* object = v->obj;
  if (!object) {
    TextBuffer_AppendText(out, "null");
    return;
  }
  // The cycle test comes before the budget test, so a recursion marker costs no visit.
  if (CycleGuard_Contains(object)) {
    AppendQuoted(out, "Warning: recursive struct found");
    return;
  }
  if (!TextMayGoOn(out, true)) return;
  // The object stays guarded while its toString runs. A method that converts its own object to
  // text thus gets the recursion marker in place of endless recursion.
  CContainerScope scope(object);
  CTempValue method;
  ReadToString(object, &method.v);
  CTempValue result;
  const uint32_t methodKind = RValue_Kind(&method.v);
  if (methodKind == VALUE_OBJECT && RValue_IsCallable(&method.v)) {
    CDepthScope zero(0);
    CallWithSelf(object, &result.v, &method.v);
  } else if (methodKind == VALUE_UNSET || methodKind == VALUE_UNDEFINED) {
    // No toString anywhere (the shared prototypes are not set up): the
    // default forms the prototypes would give.
    CDepthScope zero(0);
    // The nested call builds its text in a buffer of its own and hands it back as a string, which
    // is appended below. As a container is open, it does not restart the budget.
    if (object->m_kind == OBJECT_KIND_STRUCT) Struct_DefaultToString(&result.v, object);
    else if (object->m_kind == OBJECT_KIND_METHOD) Function_ToString(&result.v, object);
  }
  // A result that is not a string adds nothing, and so does an object whose toString member is
  // neither callable nor undefined.
  if (RValue_Kind(&result.v) == VALUE_STRING) TextBuffer_AppendText(out, RValue_StringText(&result.v));
}

void AppendArray(TextBuffer* out, RValue* v) {
  CountedArray* array = v->arr;
  if (array && CycleGuard_Contains(array)) {
    AppendQuoted(out, "Warning: recursive array found");
    return;
  }
  if (!array) {
    // An array value without a record prints as the empty array.
    TextBuffer_AppendText(out, "[  ]");
    return;
  }
  if (!TextMayGoOn(out, true)) return;
  CContainerScope scope(array);
  // The real 1 and the string a give [ 1,"a" ]: the scope above raised the depth, hence the
  // quotes. With no elements the two brackets join to "[  ]", the same text as for an array
  // without a record.
  TextBuffer_AppendBytes(out, "[ ", 2);
  for (int32_t i = 0; i < array->length; ++i) {
    if (i > 0) TextBuffer_AppendBytes(out, ",", 1);
    // Checked for every element, so a long flat array is bounded too, and a cut made inside a
    // nested element also ends the arrays around it. Leaving by break still writes the closing
    // bracket.
    if (!TextMayGoOn(out, false)) break;
    CTempValue element;
    // The element is held in its own value while it is printed. The length is read anew on each
    // pass, because a toString called for an element may change the array.
    RValue_ArrayGet(&element.v, v, nullptr, i, false, false);
    TextBuffer_AppendValue(out, &element.v);
  }
  TextBuffer_AppendBytes(out, " ]", 2);
}

constexpr uint64_t kToNumberNaN = 0x7FFFFFFFFFFFFFFFull;

// Writes the bit pattern itself, so the result is exactly the NaN asked for. Both patterns used
// here have all exponent bits set and a nonzero fraction, which makes them NaN.
void SetNaN(RValue* out, uint64_t bits) {
  out->bits = bits;
  out->kind = VALUE_REAL;
}

// Unicode white space and line terminators of the script language.
bool IsScriptSpace(uint32_t cp) {
  if (cp == 0x20 || (cp >= 0x09 && cp <= 0x0D)) return true;
  // Most text leaves here: the one-byte spaces were tested above, and nothing from 0x21 to 0x9F
  // counts as a space apart from them.
  if (cp < 0xA0) return false;
  return cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
         cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

const char* SkipScriptSpace(const char* p) {
  while (*p) {
    // Decoding moves its pointer past the character, so it works on a copy, and p still points at
    // the first character that is not a space.
    const char* next = p;
    if (!IsScriptSpace(UTF8_DecodeChar(&next))) break;
    p = next;
  }
  return p;
}

// Returns -1 for the terminator as well, which ends the digit loop at the end of the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of a decimal literal (sign, digits, point, exponent) at p, or p
// when there is none.
const char* ScanDecimal(const char* p) {
  // Digits on one side of the point are enough: "5." and ".5" are taken whole, while "." and "+"
  // have none and return p.
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  bool digits = false;
  while (IsDigit(*q)) { ++q; digits = true; }
  if (*q == '.') {
    ++q;
    while (IsDigit(*q)) { ++q; digits = true; }
  }
  if (!digits) return p;
  if (*q == 'e' || *q == 'E') {
    const char* e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    // An exponent counts only if a digit follows. For "1e" the end is placed after the 1, and the
    // caller then finds the leftover e and gives NaN.
    if (IsDigit(*e)) {
      while (IsDigit(*e)) ++e;
      q = e;
    }
  }
  return q;
}

int StringToNumber(RValue* out, const char* text, bool wantInt64) {
  // Text that is no number is reported as NaN in out, with result 0 as for any other text. Null,
  // empty and blank text give 0.
  const char* p = SkipScriptSpace(text ? text : "");
  if (!*p) {
    RValue_InitReal(out, 0.0);
    return 0;
  }
  double value = 0.0;
  const char* end;
  bool isInt64 = false;
  uint64_t hex = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    end = p + 2;
    // "0x" without a digit is NaN. A signed form such as "-0x10" does not reach this branch: the
    // decimal scan takes "-0", and the rest makes it NaN.
    if (HexDigit(*end) < 0) {
      SetNaN(out, kToNumberNaN);
      return 0;
    }
    while (HexDigit(*end) >= 0) hex = hex * 16u + static_cast<uint64_t>(HexDigit(*end++));
    // Hex up to 0x7FFFFFFF becomes a real unless wantInt64 is set; 0x80000000 becomes the int64
    // 2147483648 in either case. The flag affects hex alone, so decimal text gives a real.
    if (!wantInt64 && hex <= static_cast<uint64_t>(INT32_MAX)) value = static_cast<double>(hex);
    else isInt64 = true;
  } else if (std::strncmp(p, "+Infinity", 9) == 0) {
    value = HUGE_VAL;
    end = p + 9;
  } else if (std::strncmp(p, "-Infinity", 9) == 0) {
    value = -HUGE_VAL;
    end = p + 9;
  } else if (std::strncmp(p, "Infinity", 8) == 0) {
    value = HUGE_VAL;
    end = p + 8;
  } else {
    // The scan fixes which spellings are allowed before the library parses them, since
    // std::from_chars would also accept "inf" and "nan".
    end = ScanDecimal(p);
    if (end == p) {
      SetNaN(out, kToNumberNaN);
      return 0;
    }
    // std::from_chars does not accept a leading plus sign, so it is stepped over; a minus sign
    // stays.
    const char* first = *p == '+' ? p + 1 : p;
    auto parsed = std::from_chars(first, end, value);
    // Out of range: the standard conversion gives the infinity or zero.
    if (parsed.ec != std::errc()) value = std::strtod(p, nullptr);
  }
  end = SkipScriptSpace(end);
  // Anything left but spaces makes the whole text NaN: " 12 " gives 12, "12x" gives NaN.
  if (*end) {
    SetNaN(out, kToNumberNaN);
    return 0;
  }
  if (isInt64) RValue_InitInt64(out, static_cast<int64_t>(hex));
  else RValue_InitReal(out, value);
  return 0;
}

// Looks a method up for ToPrimitive: through the native property-read hook
// of the object or its nearest prototype with one, else by variable id.
void ReadMethod(ZqrObjectBase* object, const char* name, RValue* out) {
  RValue_InitUndefined(out);
  int32_t depth = 0;
  // The limit ends the walk if the prototype chain loops. The hook receives the object the lookup
  // began with, not the prototype that supplied it, and its answer is final even when it leaves
  // out undefined.
  for (ZqrObjectBase* p = object; p && depth < 4096; p = p->m_prototype, ++depth) {
    if (p->m_getOwnProperty) {
      p->m_getOwnProperty(object, out, name);
      return;
    }
  }
  const int32_t id = Variable_FindId(name);
  if (id < 0) return;
  depth = 0;
  for (ZqrObjectBase* p = object; p && depth < 4096; p = p->m_prototype, ++depth) {
    // The nearest holder wins, so an object's own variable hides one of the same id on a
    // prototype.
    if (RValue* cell = p->FindOwnVariable(id)) {
      if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj && cell->obj->m_kind == OBJECT_KIND_PROPERTY)
        RValue_ReadThroughAccessor(out, cell, reinterpret_cast<CInstance*>(object), ARRAY_INDEX_NONE);
      else
        RValue_CopyConstruct(out, cell);
      return;
    }
  }
}

// 0: out holds a primitive; -1: no primitive; 2: thrown.
int TryPrimitiveMethod(ZqrObjectBase* object, const char* name, RValue* out) {
  CTempValue method;
  ReadMethod(object, name, &method.v);
  // A method that is missing gives -1 quietly, so the caller can try the next name. The kinds
  // listed first raise an error.
  switch (RValue_Kind(&method.v)) {
    case VALUE_ARRAY: case VALUE_PTR: case VALUE_VEC3: case VALUE_VEC4: case VALUE_VEC44:
    case VALUE_ACCESSOR: case VALUE_ITERATOR:
      Error_Raise("unhandled type for JS_IsCallable %d", static_cast<int>(RValue_Kind(&method.v)));
      return -1;
    case VALUE_OBJECT:
      break;
    default:
      return -1;
  }
  ZqrObjectBase* function = method.v.obj;
  if (!function || function->m_kind != OBJECT_KIND_METHOD) return -1;
  auto* ref = static_cast<CScriptRef*>(function);
  ZqrObjectBase* self = object;
  // A method bound to an object runs with that object as self in place of the one being converted.
  if (RValue_Kind(&ref->m_boundSelf) == VALUE_OBJECT && ref->m_boundSelf.obj) self = ref->m_boundSelf.obj;
  CTempValue result;
  if (CallWithSelf(self, &result.v, &method.v) == 2) return 2;
  // An object or array as the answer counts as no primitive, and the caller goes on as if the
  // method were missing.
  if (!IsPrimitiveKind(RValue_Kind(&result.v))) return -1;
  RValue_CopyConstruct(out, &result.v);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// TextBuffer

void TextBuffer_AppendBytes(TextBuffer* buffer, const char* bytes, size_t count) {
  // One byte is added for the terminator, and the sum is formed in size_t so that it cannot wrap
  // at 32 bits. A first append of 5 bytes needs 6 and allocates 7. Adding 10 more needs 16, and as
  // twice 7 is too small, the block grows to 17.
  const size_t needed = static_cast<size_t>(buffer->length) + count + 1;
  if (needed > buffer->capacity || !buffer->data) {
    size_t grown = static_cast<size_t>(buffer->capacity) * 2;
    if (grown < needed + 1) grown = needed + 1;
    if (grown > 0xFFFFFFFFu) {
      Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(grown));
      return;
    }
    // The bytes to append must not lie in this buffer, as resizing may move the block before they
    // are copied. The new address goes to a local first, so a failed resize does not overwrite the
    // old one.
    auto* data = static_cast<char*>(Value_ResizeBlock(buffer->data, grown));
    if (!data) {
      Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(grown));
      return;
    }
    buffer->data = data;
    buffer->capacity = static_cast<uint32_t>(grown);
  }
  if (count) std::memcpy(buffer->data + buffer->length, bytes, count);
  buffer->length += static_cast<uint32_t>(count);
  // Terminated after each append, also one of zero bytes, so data is a valid C string once
  // anything, even empty text, was appended.
  buffer->data[buffer->length] = '\0';
}

void TextBuffer_AppendText(TextBuffer* buffer, const char* text) {
  if (!text) text = "";
  TextBuffer_AppendBytes(buffer, text, std::strlen(text));
}

void TextBuffer_Free(TextBuffer* buffer) {
  if (buffer->data) Value_FreeBlock(buffer->data);
  buffer->data = nullptr;
  buffer->capacity = 0;
  buffer->length = 0;
}

// ---------------------------------------------------------------------------
// Number text

int32_t Real_FormatText(double d, char* out) {
  // Whole numbers in the int64 range print without a point, others with two decimals: 3.0 gives
  // "3", 2.5 gives "2.50", 1e20 gives "100000000000000000000.00". The largest double takes 309
  // digits before the point; out must hold 331 bytes. The result is the length without the
  // terminator.
  if (std::isnan(d)) {
    std::memcpy(out, "NaN", 4);
    return 3;
  }
  if (std::isinf(d)) {
    const char* text = d < 0 ? "-inf" : "inf";
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n + 1);
    return static_cast<int32_t>(n);
  }
  char* end;
  // Only values strictly inside the 64-bit range convert without overflow.
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
      d == static_cast<double>(static_cast<int64_t>(d))) {
    end = std::to_chars(out, out + 330, static_cast<int64_t>(d)).ptr;
  } else {
    end = std::to_chars(out, out + 330, d, std::chars_format::fixed, 2).ptr;
  }
  *end = '\0';
  return static_cast<int32_t>(end - out);
}

int32_t Real_FormatShortest(double d, char* out) {
  char* w = out;
  if (std::isnan(d)) {
    std::memcpy(out, "NaN", 4);
    return 3;
  }
  if (std::isinf(d)) {
    const char* text = d < 0 ? "-Infinity" : "Infinity";
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n + 1);
    return static_cast<int32_t>(n);
  }
  // Catches negative zero too, before the sign is looked at, so it prints as "0".
  if (d == 0.0) {
    std::memcpy(out, "0", 2);
    return 1;
  }
  if (d < 0) {
    *w++ = '-';
    d = -d;
  }
  // Shortest digits in scientific form: "d[.ddd]e[+-]x".
  char sci[40];
  char* sciEnd = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific).ptr;
  *sciEnd = '\0';
  char digits[24];
  int32_t k = 0;
  const char* p = sci;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits[k++] = *p;
  const int32_t exponent = std::atoi(p + 1);
  // The value is 0.digits times ten to the power n. For 1500 the scientific form is 1.5e+03, so
  // the digits are 15, k is 2 and n is 4.
  const int32_t n = exponent + 1;  // decimal point position after n digits
  // A whole number of up to 21 digits: the digits are followed by n - k zeros, so 15 with n = 4
  // gives 1500. 1e20 has n = 21 and is written out, while 1e21 takes the exponent form "1e+21".
  if (k <= n && n <= 21) {
    std::memcpy(w, digits, static_cast<size_t>(k));
    w += k;
    for (int32_t i = k; i < n; ++i) *w++ = '0';
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: 125 with n = 2 gives 12.5.
    std::memcpy(w, digits, static_cast<size_t>(n));
    w += n;
    *w++ = '.';
    std::memcpy(w, digits + n, static_cast<size_t>(k - n));
    w += k - n;
  } else if (-6 < n && n <= 0) {
    *w++ = '0';
    *w++ = '.';
    // Small values get -n zeros after the point: 0.00015 has digits 15 and n = -3. At n = -6 the
    // exponent form takes over, as in "1.5e-7".
    for (int32_t i = 0; i < -n; ++i) *w++ = '0';
    std::memcpy(w, digits, static_cast<size_t>(k));
    w += k;
  } else {
    *w++ = digits[0];
    if (k > 1) {
      *w++ = '.';
      std::memcpy(w, digits + 1, static_cast<size_t>(k - 1));
      w += k - 1;
    }
    *w++ = 'e';
    *w++ = n - 1 < 0 ? '-' : '+';
    w = std::to_chars(w, w + 8, n - 1 < 0 ? 1 - n : n - 1).ptr;
  }
  *w = '\0';
  return static_cast<int32_t>(w - out);
}

// ---------------------------------------------------------------------------
// Cycle guard

int32_t CycleGuard_Insert(const void* address) {
  const int32_t at = GuardLowerBound(address);
  // An address already present keeps its one entry, so a single removal takes it out.
  if (at < g_guardCount && g_guard[at] == address) return at;
  if (g_guardCount == g_guardCapacity) {
    // The capacity goes 10, 15, 22, 33 and so on.
    const int32_t grown = g_guardCapacity ? g_guardCapacity + g_guardCapacity / 2 : 10;
    auto* block = static_cast<const void**>(Value_ResizeBlock(g_guard, sizeof(void*) * static_cast<size_t>(grown)));
    if (!block) {
      Error_Raise("Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(sizeof(void*)) * static_cast<unsigned long long>(grown));
      return -1;
    }
    g_guard = block;
    g_guardCapacity = grown;
  }
  // The tail moves up one place to keep the order the binary search depends on. The ranges
  // overlap, hence memmove.
  std::memmove(g_guard + at + 1, g_guard + at, sizeof(void*) * static_cast<size_t>(g_guardCount - at));
  g_guard[at] = address;
  ++g_guardCount;
  return at;
}

bool CycleGuard_Contains(const void* address) {
  const int32_t at = GuardLowerBound(address);
  return at < g_guardCount && g_guard[at] == address;
}

void CycleGuard_Remove(const void* address) {
  const int32_t at = GuardLowerBound(address);
  // Removing an address that is not there changes nothing beyond a debug message.
  if (at >= g_guardCount || g_guard[at] != address) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "This should not happen\n");
    return;
  }
  std::memmove(g_guard + at, g_guard + at + 1, sizeof(void*) * static_cast<size_t>(g_guardCount - at - 1));
  --g_guardCount;
}

// Gives the quoting depth, so it reads 0 at the start of a toString call however many containers
// are open around it.
int32_t ValueText_ContainerDepth() { return g_depth; }

// ---------------------------------------------------------------------------
// Engine text form

void TextBuffer_AppendValue(TextBuffer* out, const RValue* v) {
  // Sized for Real_FormatText, the longest writer here, which needs up to 331 bytes.
  char buffer[352];
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
      Real_FormatText(v->real, buffer);
      TextBuffer_AppendText(out, buffer);
      return;
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      if (g_depth > 0) AppendQuoted(out, text);
      else TextBuffer_AppendText(out, text);
      return;
    }
    case VALUE_ARRAY:
      // Element reads may adopt the array's owner; the value itself is not changed.
      AppendArray(out, const_cast<RValue*>(v));
      return;
    case VALUE_PTR:
      if (v->ptr) {
        std::snprintf(buffer, sizeof buffer, "%p", v->ptr);
        TextBuffer_AppendText(out, buffer);
      } else {
        TextBuffer_AppendText(out, "null");
      }
      return;
    case VALUE_UNDEFINED:
      TextBuffer_AppendText(out, "undefined");
      return;
    case VALUE_OBJECT:
      AppendObject(out, v);
      return;
    case VALUE_INT32: {
      char* end = std::to_chars(buffer, buffer + 16, v->i32).ptr;
      TextBuffer_AppendBytes(out, buffer, static_cast<size_t>(end - buffer));
      return;
    }
    case VALUE_INT64: {
      char* end = std::to_chars(buffer, buffer + 24, v->i64).ptr;
      TextBuffer_AppendBytes(out, buffer, static_cast<size_t>(end - buffer));
      return;
    }
    case VALUE_BOOL:
      // The engine form of a bool is 0 or 1; JS_ToString gives true or false.
      TextBuffer_AppendText(out, v->real == 0.0 ? "0" : "1");
      return;
    case VALUE_REF:
      std::snprintf(buffer, sizeof buffer, "ref %s %d", RefType_Name(static_cast<int32_t>(RValue_RefType(v))),
                    RValue_RefIndex(v));
      TextBuffer_AppendText(out, buffer);
      return;
    case VALUE_UNSET:
      Error_Raise("STRING argument is unset");
      return;
    default:
      return;
  }
}

std::string ValueText_String(const RValue* v) {
  // A string is returned as it is, without quotes, whatever the current depth.
  if (const char* text = RValue_StringText(v)) return text;
  // The scope frees the block also when the value has no text and raises.
  CTextBufferScope text;
  TextBuffer_AppendValue(&text.buffer, v);
  // The buffer has no block when the value added no text, and the result is then empty.
  return text.buffer.data ? text.buffer.data : "";
}

void RValue_AppendString(char** write, char** base, uint32_t* capacity, const RValue* v) {
  // Wraps the caller's three variables in a buffer whose length is the distance from base to
  // write, or 0 without a block. All three are stored back below because growing may have moved
  // the block.
  TextBuffer text{*base, *capacity, static_cast<uint32_t>(*base ? *write - *base : 0)};
  TextBuffer_AppendValue(&text, v);
  *base = text.data;
  *capacity = text.capacity;
  *write = text.data ? text.data + text.length : nullptr;
}

void Struct_DefaultToString(RValue* result, ZqrObjectBase* object) {
  // Called directly (the shared prototype's toString), this is a production
  // of its own; the members check the cut of an earlier one otherwise.
  StartIfOutermost();
  CTextBufferScope text;
  TextBuffer* out = &text.buffer;
  TextBuffer_AppendText(out, "{ ");
  bool first = true;
  if (object) {
    ForEachOwnMember(object, [&](int32_t id, RValue* cell) {
      // A null object has no members to visit and gives "{  }".
      if (RValue_Kind(cell) == VALUE_UNSET || id == kStaticInitMarkerId) return;
      if (NameIsHidden(Variable_GetName(object, id))) return;
      AppendMember(out, object, id, cell, &first);
    });
    int32_t depth = 0;
    // Prototypes contribute their properties alone, not plain variables or methods. Each getter is
    // read against the object itself.
    for (ZqrObjectBase* p = object->m_prototype; p && depth < 4096; p = p->m_prototype, ++depth) {
      ForEachOwnMember(p, [&](int32_t id, RValue* cell) {
        if (RValue_Kind(cell) != VALUE_OBJECT || !cell->obj || cell->obj->m_kind != OBJECT_KIND_PROPERTY) return;
        if (NameIsHidden(Variable_GetName(object, id))) return;
        AppendMember(out, object, id, cell, &first);
      });
    }
  }
  TextBuffer_AppendText(out, " }");
  // The old value is released once the new text is complete, so result must hold a valid value on
  // entry. The same holds for Function_ToString.
  RValue_Free(result);
  RValue_InitString(result, out->data);
}

void Function_ToString(RValue* result, ZqrObjectBase* function) {
  // Gives "function" followed by the name if there is one; null or an object that is not a method
  // gives the bare word.
  const char* name = nullptr;
  if (function && function->m_kind == OBJECT_KIND_METHOD) name = static_cast<CScriptRef*>(function)->m_name;
  CTextBufferScope text;
  TextBuffer_AppendText(&text.buffer, "function");
  if (name && *name) {
    TextBuffer_AppendText(&text.buffer, " ");
    TextBuffer_AppendText(&text.buffer, name);
  }
  RValue_Free(result);
  RValue_InitString(result, text.buffer.data);
}

// ---------------------------------------------------------------------------
// Script-language conversions

int JS_ToNumber(RValue* out, const RValue* v, bool wantInt64) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL: case VALUE_BOOL:
      RValue_InitReal(out, v->real);
      return 0;
    case VALUE_STRING:
      return StringToNumber(out, RValue_StringText(v), wantInt64);
    // Both give 0, as does an object value with a null pointer.
    case VALUE_UNDEFINED: case VALUE_NULL:
      RValue_InitReal(out, 0.0);
      return 0;
    case VALUE_OBJECT: {
      ZqrObjectBase* object = v->obj;
      if (!object) {
        RValue_InitReal(out, 0.0);
        return 0;
      }
      if (object->m_kind == OBJECT_KIND_INSTANCE) {
        // An instance converts to its id without a look at valueOf, or to 0 when no hook is
        // installed.
        const int32_t id = Variable_Hooks.instanceId ? Variable_Hooks.instanceId(object) : 0;
        RValue_InitReal(out, static_cast<double>(id));
        return 0;
      }
      CTempValue primitive;
      const int r = F_JS_ToPrimitive(&primitive.v, v, VALUE_REAL);
      if (r != 0) return r;
      // The recursion below ends after one step because an object is refused here.
      if (RValue_Kind(&primitive.v) == VALUE_OBJECT) return 1;
      return JS_ToNumber(out, &primitive.v, wantInt64);
    }
    case VALUE_INT32: case VALUE_REF:
      RValue_InitReal(out, static_cast<double>(v->i32));
      return 0;
    case VALUE_INT64:
      // Beyond 2^53 a double cannot hold every integer: 9007199254740993 becomes 9007199254740992,
      // also when wantInt64 is set.
      RValue_InitReal(out, static_cast<double>(v->i64));
      return 0;
    default:
      return 0;
  }
}

int F_JS_ToPrimitive(RValue* out, const RValue* v, int32_t hint) {
  const uint32_t kind = RValue_Kind(v);
  if (IsPrimitiveKind(kind)) {
    RValue_CopyConstruct(out, v);
    return 0;
  }
  if (kind == VALUE_OBJECT) {
    if (!v->obj) {
      // Clears the payload first, then the kind is changed from real to null.
      RValue_InitReal(out, 0.0);
      out->kind = VALUE_NULL;
      return 0;
    }
    return JS_OrdinaryToPrimitive(v->obj, out, hint);
  }
  Error_Raise("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(kind));
  return 1;
}

int JS_OrdinaryToPrimitive(ZqrObjectBase* object, RValue* out, int32_t hint) {
  // Without a numeric hint a Date is converted as for a string, toString first; other objects go
  // by valueOf unless the hint is string.
  const bool isDate = object->m_className && std::strcmp(object->m_className, "Date") == 0;
  const bool numericHint = hint == VALUE_REAL || hint == VALUE_INT32 || hint == VALUE_INT64;
  if (hint == VALUE_STRING || (!numericHint && isDate)) {
    for (const char* name : {"toString", "valueOf"}) {
      const int r = TryPrimitiveMethod(object, name, out);
      // Only -1 moves on to the next name; a primitive and a thrown exception both end the search.
      if (r != -1) return r;
    }
    return 1;
  }
  const int r = TryPrimitiveMethod(object, "valueOf", out);
  if (r != -1) return r;
  // No usable valueOf is a success with NaN, so such an object becomes NaN as a number. On the
  // string path above, the same lack returns 1.
  SetNaN(out, 0x7FF8000000000000ull);
  return 0;
}

int JS_ToString(RValue* out, const RValue* v) {
  // Gives out a defined state for the returns that report a failure without writing it.
  RValue_InitUnset(out);
  // The longest result has 25 characters: a minus sign, "0.", five zeros and 17 digits.
  char buffer[40];
  double d;
  switch (RValue_Kind(v)) {
    case VALUE_REAL: d = v->real; break;
    case VALUE_INT32: case VALUE_REF: d = static_cast<double>(v->i32); break;
    case VALUE_INT64: d = static_cast<double>(v->i64); break;
    case VALUE_STRING:
      RValue_CopyConstruct(out, v);
      return 0;
    case VALUE_UNDEFINED:
      RValue_InitString(out, "undefined");
      return 0;
    case VALUE_NULL:
      RValue_InitString(out, "null");
      return 0;
    case VALUE_BOOL:
      RValue_InitString(out, v->real != 0.0 ? "true" : "false");
      return 0;
    case VALUE_OBJECT: {
      CTempValue primitive;
      const int r = F_JS_ToPrimitive(&primitive.v, v, VALUE_STRING);
      if (r != 0) return r;
      if (RValue_Kind(&primitive.v) == VALUE_OBJECT) return 1;
      return JS_ToString(out, &primitive.v);
    }
    default:
      // Arrays, pointers and the other kinds without a case get this fixed text and raise no
      // error.
      RValue_InitString(out, "[[unknown]]");
      return 0;
  }
  Real_FormatShortest(d, buffer);
  RValue_InitString(out, buffer);
  return 0;
}

// Reads at most max bytes, so the text needs no terminator within them; null counts as length 0.
size_t String_BoundedLength(const char* text, size_t max) { return text ? strnlen(text, max) : 0; }
