// Text forms of values: numbers print as integers when whole and with two
// decimals otherwise; strings are quoted inside containers; arrays list their
// elements between "[ " and " ]"; a container already being printed is named
// instead of printed again, so cyclic data cannot recurse forever.
#include "engine/script/ValueText.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/RValue.h"

namespace {

// Number of containers being printed right now. A value above zero is what puts quotes around
// strings. Only ContainerGuard changes it, together with g_inProgress, so it equals that list's
// size.
int g_depth = 0;
std::vector<const void*> g_inProgress;

// Compares by address with the containers still open. A finished container has been popped, so an
// array held twice side by side is printed in full both times; only one met inside itself is
// named.
bool InProgress(const void* p) {
  for (const void* q : g_inProgress) {
    if (q == p) return true;
  }
  return false;
}

// Marks a container as being printed for the guard's lifetime, also when an
// element's text raises.
struct ContainerGuard {
  explicit ContainerGuard(const void* p) {
    ++g_depth;
    g_inProgress.push_back(p);
  }
  ~ContainerGuard() {
    // Guards nest like the recursion, so the last entry is the one this guard pushed.
    g_inProgress.pop_back();
    --g_depth;
  }
  ContainerGuard(const ContainerGuard&) = delete;
  ContainerGuard& operator=(const ContainerGuard&) = delete;
};

// The range test must come before the cast, because converting a double outside int64_t is
// undefined. 3.0 gives "3", 2.5 gives "2.50", and 1e19, whole but out of range, gives
// "10000000000000000000.00".
void AppendReal(std::string* out, double d) {
  char buffer[64];
  if (std::isnan(d)) {
    out->append("NaN");
  } else if (std::isinf(d)) {
    out->append(d < 0 ? "-inf" : "inf");
  } else if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
             d == static_cast<double>(static_cast<int64_t>(d))) {
    std::snprintf(buffer, sizeof buffer, "%" PRId64, static_cast<int64_t>(d));
    out->append(buffer);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2f", d);
    out->append(buffer);
  }
}

}  // namespace

void Value_AppendText(std::string* out, const RValue* v) {
  char buffer[96];
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
      AppendReal(out, v->real);
      return;
    case VALUE_STRING: {
      const char* text = RValue_StringText(v);
      if (g_depth > 0) out->push_back('"');
      if (text != nullptr) out->append(text);
      if (g_depth > 0) out->push_back('"');
      return;
    }
    case VALUE_ARRAY: {
      const CountedArray* array = v->arr;
      if (array != nullptr && InProgress(array)) {
        out->append("\"Warning: recursive array found\"");
        return;
      }
      // Must follow the InProgress test, or the array would find itself. A null array skips that
      // test and prints as an empty one.
      ContainerGuard guard(array);
      out->append("[ ");
      const int32_t length = array ? array->length : 0;
      for (int32_t i = 0; i < length; ++i) {
        if (i > 0) out->push_back(',');
        // Recursion prints nested arrays in place: an array of 1, the string a and an array of 2.5
        // becomes [ 1,"a",[ 2.50 ] ].
        Value_AppendText(out, &array->items[i]);
      }
      out->append(" ]");
      return;
    }
    case VALUE_PTR:
      if (v->ptr == nullptr) {
        out->append("null");
      } else {
        std::snprintf(buffer, sizeof buffer, "%p", v->ptr);
        out->append(buffer);
      }
      return;
    case VALUE_UNDEFINED:
      out->append("undefined");
      return;
    case VALUE_OBJECT:
      if (v->obj == nullptr) {
        out->append("null");
      } else if (InProgress(v->obj)) {
        out->append("\"Warning: recursive struct found\"");
      } else {
        // A struct is shown by its class name alone; its members are not visited.
        out->append(v->obj->m_className != nullptr ? v->obj->m_className : "struct");
      }
      return;
    case VALUE_INT32:
      std::snprintf(buffer, sizeof buffer, "%d", v->i32);
      out->append(buffer);
      return;
    case VALUE_INT64:
      std::snprintf(buffer, sizeof buffer, "%" PRId64, v->i64);
      out->append(buffer);
      return;
    case VALUE_BOOL:
      out->append(v->real == 0.0 ? "0" : "1");
      return;
    case VALUE_REF:
      std::snprintf(buffer, sizeof buffer, "ref %s %d", RefType_Name(static_cast<int32_t>(RValue_RefType(v))),
                    RValue_RefIndex(v));
      out->append(buffer);
      return;
    case VALUE_UNSET:
      // Text appended before an unset element is met stays in out.
      Error_Raise("STRING argument is unset");
      return;
    default:
      return;
  }
}
