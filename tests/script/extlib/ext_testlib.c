// A native library for the extension tests. It is plain C so that every
// symbol has exactly the name written here; names in another library's
// decoration are given with assembler labels. Each shape function records
// what it received (ext_last) and counts its calls (ext_calls).
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Exports plain functions that a test can call natively and then check through recorded state. The
// shape functions pass their arguments to one formatter, which leaves a readable record in a
// static buffer and bumps a call counter. The initialise entry stores the host's table of
// pointers, and a separate call then copies that into a typed table. The error-raising and
// package-walking functions work through the typed table and do nothing until it has been kept.
// The order is therefore initialise, keep, then raise or walk.
#define EXT_EXPORT __attribute__((visibility("default")))

// The engine's value as this library sees it (16 bytes).
typedef struct {
  // The three members share the same 8 bytes, so storing one replaces the others. With the two
  // 4-byte fields below, that gives the 16 bytes.
  union {
    double real;
    long long i64;
    void* ptr;
  };
  unsigned flags;
  // ext_builtin_impl sets this to 0 when it stores a real result. A result's flags are left as the
  // caller had them.
  unsigned kind;
} ExtTestValue;

// Holds only the latest record. The s_ functions and ext_last return this same buffer, so a text
// obtained earlier changes when the next shape function runs.
static char g_last[1024];
// Counts shape calls as well as ext_add, ext_null_text and the built-in. It is never reset here,
// so compare the values before and after a call. The initialise entry has its own counter.
EXT_EXPORT int ext_calls;

// kinds: one letter per argument, 'r' a double and 's' a text.
static const char* ext_note(const char* kinds, ...) {
  // The letters in kinds are the only type information for the variable arguments, so they must
  // match the passed values in number, order and type. For example, "rs" with 1.5 and "a" records
  // 1.5,'a'.
  va_list ap;
  size_t used = 0;
  // Clearing first matters for the shape without arguments: the loop then writes nothing, and the
  // record must be empty rather than left over from the call before.
  g_last[0] = '\0';
  ++ext_calls;
  va_start(ap, kinds);
  for (const char* k = kinds; *k != '\0'; ++k) {
    // Only the first letter's address equals kinds, so the comma goes before every argument but
    // the first.
    const char* sep = k == kinds ? "" : ",";
    if (*k == 's') {
      const char* text = va_arg(ap, const char*);
      // Quotes set a text apart from a real, so the text "5" is recorded as '5' and the number as
      // 5. A null pointer is recorded as '(null)', exactly like a text with those characters.
      used += (size_t)snprintf(g_last + used, sizeof g_last - used, "%s'%s'", sep, text ? text : "(null)");
    } else {
      // %g keeps six significant digits: 7.25 stays 7.25, but 1234567 becomes 1.23457e+06. Values
      // that differ only beyond that give the same record.
      used += (size_t)snprintf(g_last + used, sizeof g_last - used, "%s%g", sep, va_arg(ap, double));
    }
  }
  va_end(ap);
  return g_last;
}

// Lets a caller read the record after an r_ function, whose own result is always the same number.
EXT_EXPORT const char* ext_last(void) { return g_last; }

// Every shape with a text result (s_<shape>) and a real result (r_<shape>,
// always 7.25); shapes are named by their argument letters, r<n> for n reals.
#define EXT_SHAPE0                                          \
  EXT_EXPORT const char* s_0(void) { return ext_note(""); } \
  EXT_EXPORT double r_0(void) {                             \
    ext_note("");                                           \
    return 7.25;                                            \
  }
// params is a whole parenthesised parameter list and is pasted in as it stands; the remaining
// arguments are the names to forward. kinds is separate from code because the two can differ, as
// with r5 and "rrrrr". The shape without arguments has its own macro, since an empty __VA_ARGS__
// would leave a trailing comma in the call.
#define EXT_SHAPE(code, kinds, params, ...)                                       \
  EXT_EXPORT const char* s_##code params { return ext_note(kinds, __VA_ARGS__); } \
  EXT_EXPORT double r_##code params {                                             \
    ext_note(kinds, __VA_ARGS__);                                                 \
    return 7.25;                                                                  \
  }

// The list covers each mix of r and s up to four arguments, then reals alone from five to sixteen.
// Each line yields two functions, so rs gives s_rs and r_rs.
EXT_SHAPE0
EXT_SHAPE(r, "r", (double a0), a0)
EXT_SHAPE(s, "s", (const char* a0), a0)
EXT_SHAPE(rr, "rr", (double a0, double a1), a0, a1)
EXT_SHAPE(rs, "rs", (double a0, const char* a1), a0, a1)
EXT_SHAPE(sr, "sr", (const char* a0, double a1), a0, a1)
EXT_SHAPE(ss, "ss", (const char* a0, const char* a1), a0, a1)
EXT_SHAPE(rrr, "rrr", (double a0, double a1, double a2), a0, a1, a2)
EXT_SHAPE(rrs, "rrs", (double a0, double a1, const char* a2), a0, a1, a2)
EXT_SHAPE(rsr, "rsr", (double a0, const char* a1, double a2), a0, a1, a2)
EXT_SHAPE(rss, "rss", (double a0, const char* a1, const char* a2), a0, a1, a2)
EXT_SHAPE(srr, "srr", (const char* a0, double a1, double a2), a0, a1, a2)
EXT_SHAPE(srs, "srs", (const char* a0, double a1, const char* a2), a0, a1, a2)
EXT_SHAPE(ssr, "ssr", (const char* a0, const char* a1, double a2), a0, a1, a2)
EXT_SHAPE(sss, "sss", (const char* a0, const char* a1, const char* a2), a0, a1, a2)
EXT_SHAPE(rrrr, "rrrr", (double a0, double a1, double a2, double a3), a0, a1, a2, a3)
EXT_SHAPE(rrrs, "rrrs", (double a0, double a1, double a2, const char* a3), a0, a1, a2, a3)
EXT_SHAPE(rrsr, "rrsr", (double a0, double a1, const char* a2, double a3), a0, a1, a2, a3)
EXT_SHAPE(rrss, "rrss", (double a0, double a1, const char* a2, const char* a3), a0, a1, a2, a3)
EXT_SHAPE(rsrr, "rsrr", (double a0, const char* a1, double a2, double a3), a0, a1, a2, a3)
EXT_SHAPE(rsrs, "rsrs", (double a0, const char* a1, double a2, const char* a3), a0, a1, a2, a3)
EXT_SHAPE(rssr, "rssr", (double a0, const char* a1, const char* a2, double a3), a0, a1, a2, a3)
EXT_SHAPE(rsss, "rsss", (double a0, const char* a1, const char* a2, const char* a3), a0, a1, a2, a3)
EXT_SHAPE(srrr, "srrr", (const char* a0, double a1, double a2, double a3), a0, a1, a2, a3)
EXT_SHAPE(srrs, "srrs", (const char* a0, double a1, double a2, const char* a3), a0, a1, a2, a3)
EXT_SHAPE(srsr, "srsr", (const char* a0, double a1, const char* a2, double a3), a0, a1, a2, a3)
EXT_SHAPE(srss, "srss", (const char* a0, double a1, const char* a2, const char* a3), a0, a1, a2, a3)
EXT_SHAPE(ssrr, "ssrr", (const char* a0, const char* a1, double a2, double a3), a0, a1, a2, a3)
EXT_SHAPE(ssrs, "ssrs", (const char* a0, const char* a1, double a2, const char* a3), a0, a1, a2, a3)
EXT_SHAPE(sssr, "sssr", (const char* a0, const char* a1, const char* a2, double a3), a0, a1, a2, a3)
EXT_SHAPE(ssss, "ssss", (const char* a0, const char* a1, const char* a2, const char* a3), a0, a1, a2, a3)
EXT_SHAPE(r5, "rrrrr", (double a0, double a1, double a2, double a3, double a4), a0, a1, a2, a3, a4)
EXT_SHAPE(r6, "rrrrrr", (double a0, double a1, double a2, double a3, double a4, double a5), a0, a1, a2, a3, a4, a5)
EXT_SHAPE(r7, "rrrrrrr", (double a0, double a1, double a2, double a3, double a4, double a5, double a6), a0, a1, a2, a3,
          a4, a5, a6)
EXT_SHAPE(r8, "rrrrrrrr", (double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7), a0,
          a1, a2, a3, a4, a5, a6, a7)
EXT_SHAPE(r9, "rrrrrrrrr",
          (double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8), a0, a1,
          a2, a3, a4, a5, a6, a7, a8)
EXT_SHAPE(r10, "rrrrrrrrrr",
          (double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8,
           double a9),
          a0, a1, a2, a3, a4, a5, a6, a7, a8, a9)
EXT_SHAPE(r11, "rrrrrrrrrrr",
          (double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
           double a10),
          a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10)
EXT_SHAPE(r12, "rrrrrrrrrrrr",
          (double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
           double a10, double a11),
          a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11)
EXT_SHAPE(r13, "rrrrrrrrrrrrr",
          (double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
           double a10, double a11, double a12),
          a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12)
EXT_SHAPE(r14, "rrrrrrrrrrrrrr",
          (double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
           double a10, double a11, double a12, double a13),
          a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13)
EXT_SHAPE(r15, "rrrrrrrrrrrrrrr",
          (double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
           double a10, double a11, double a12, double a13, double a14),
          a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14)
EXT_SHAPE(r16, "rrrrrrrrrrrrrrrr",
          (double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
           double a10, double a11, double a12, double a13, double a14, double a15),
          a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15)

#undef EXT_SHAPE
#undef EXT_SHAPE0

EXT_EXPORT double ext_add(double a, double b) {
  // Only the counter changes here; the record still describes the last shape call.
  ++ext_calls;
  return a + b;
}

// Gives the caller a null text result, while the counter proves that the function really ran.
EXT_EXPORT const char* ext_null_text(void) {
  ++ext_calls;
  return NULL;
}

// A function with the engine's built-in signature, under its C++ name:
// void ext_builtin(RValue&, CInstance*, CInstance*, int, RValue*).
void ext_builtin_impl(ExtTestValue* result, void* self, void* other, int argc,
                      ExtTestValue* args) __asm__("_Z11ext_builtinR6RValueP9CInstanceS2_iPS_");
// The assembler label on the declaration above gives this plain C function its C++ symbol, so the
// label has to stay ahead of the definition.
EXT_EXPORT void ext_builtin_impl(ExtTestValue* result, void* self, void* other, int argc, ExtTestValue* args) {
  (void)self;
  (void)other;
  ++ext_calls;
  result->kind = 0;
  // The result shows both the count and the first argument: two arguments starting with 5 give
  // 205. args is read only when argc is above 0, so it may be null for a call without arguments.
  result->real = argc * 100.0 + (argc > 0 ? args[0].real : 0.0);
}

// What the "RegisterCallbacks" export was handed.
EXT_EXPORT void* ext_callbacks[4];
// Keeps the pointers in parameter order without calling them; a later call overwrites all four.
EXT_EXPORT void ext_RegisterCallbacks(void* a, void* b, void* c, void* d) {
  ext_callbacks[0] = a;
  ext_callbacks[1] = b;
  ext_callbacks[2] = c;
  ext_callbacks[3] = d;
}

// The initialise entry in its C++ form (double-returning):
// double ZqrExtensionInitialise(const ZqrRunnerInterface*, unsigned long long).
EXT_EXPORT unsigned long long ext_init_size;
EXT_EXPORT int ext_init_calls;
EXT_EXPORT void* ext_init_entries[100];
double ext_initialise(void* const* table,
                      unsigned long long size) __asm__("_Z22ZqrExtensionInitialisePK18ZqrRunnerInterfacey");
// table is read as a plain array of pointers, and size is its length in bytes, not entries.
EXT_EXPORT double ext_initialise(void* const* table, unsigned long long size) {
  ++ext_init_calls;
  ext_init_size = size;
  // Copies only on an exact size match, which is 800 bytes with 8-byte pointers. On any other size
  // the entries keep their earlier contents, while ext_init_size still shows what was passed.
  if (size == sizeof ext_init_entries) memcpy(ext_init_entries, table, sizeof ext_init_entries);
  return 1.0;
}

// ---- the runner interface, through the library's own copy ----------------------------------

#include "engine/script/extensions/ZqrRunnerInterface.h"

static struct ZqrRunnerInterface g_table;
static int g_have_table;

// Call this after ext_initialise has accepted a table, because the flag is set without looking at
// the entries. The struct must not be larger than the entry array it is copied from.
EXT_EXPORT void ext_keep_table(void) {
  memcpy(&g_table, ext_init_entries, sizeof g_table);
  g_have_table = 1;
}

// Raises a script error through entry 3 from inside a native function.
void ext_raise_impl(struct RValue* result, void* self, void* other, int argc,
                    struct RValue* args) __asm__("_Z9ext_raiseR6RValueP9CInstanceS2_iPS_");
EXT_EXPORT void ext_raise_impl(struct RValue* result, void* self, void* other, int argc, struct RValue* args) {
  (void)result;
  (void)self;
  (void)other;
  (void)args;
  // The argument count becomes part of the message, so a call with three arguments raises "native
  // error 3".
  if (g_have_table) g_table.Error_Raise("native error %d", argc);
}

// Walks the package list at the record offsets and describes what it finds:
// "name version folder files:first-file first-function-id; ..."
static const char* ext_text_at(const void* record, int offset) {
  // offset counts bytes from the start of the record, and the pointer stored there is loaded. A
  // null one becomes "-", which keeps the fields of the description in place.
  const char* text = *(const char* const*)((const char*)record + offset);
  return text ? text : "-";
}
static int ext_int_at(const void* record, int offset) { return *(const int*)((const char*)record + offset); }
// Unlike the text helper this returns a null pointer unchanged, so callers check the matching
// count before using it.
static const void* ext_pointer_at(const void* record, int offset) {
  return *(const void* const*)((const char*)record + offset);
}

void ext_walk_impl(struct RValue* result, void* self, void* other, int argc,
                   struct RValue* args) __asm__("_Z17ext_walk_packagesR6RValueP9CInstanceS2_iPS_");
// Builds one line of text, detailing only the first file, first function and first option of each
// package. A package could read: " P 1.0 dir files=1 options=0 [a.so init=- functions=1 f/g id=1
// args=2 ret=1]".
EXT_EXPORT void ext_walk_impl(struct RValue* result, void* self, void* other, int argc, struct RValue* args) {
  char text[1024];
  size_t used = 0;
  (void)self;
  (void)other;
  (void)argc;
  (void)args;
  text[0] = '\0';
  // Without a kept table this returns with result unwritten, so the caller sees whatever it held
  // before.
  if (!g_have_table) return;
  const struct ZqrPackageList* list = g_table.PackageList;
  used +=
      (size_t)snprintf(text + used, sizeof text - used, "%lld %lld:", (long long)list->zero, (long long)list->count);
  for (long long i = 0; i < list->count; ++i) {
    const void* p = list->packages[i];
    // Empty slots are skipped but still count in the number printed at the start.
    if (p == NULL) continue;
    used += (size_t)snprintf(text + used, sizeof text - used, " %s %s %s files=%d options=%d", ext_text_at(p, 8),
                             ext_text_at(p, 16), ext_text_at(p, 24), ext_int_at(p, 56), ext_int_at(p, 80));
    // The array pointer may be loaded even for an empty package, since it is followed only when
    // the count at offset 56 is above 0.
    const void* const* files = (const void* const*)ext_pointer_at(p, 48);
    if (ext_int_at(p, 56) > 0) {
      const void* f = files[0];
      used += (size_t)snprintf(text + used, sizeof text - used, " [%s init=%s functions=%d", ext_text_at(f, 8),
                               ext_text_at(f, 24), ext_int_at(f, 56));
      // A file record keeps its function array and count at 48 and 56, the same offsets a package
      // uses for its files.
      const void* const* functions = (const void* const*)ext_pointer_at(f, 48);
      if (ext_int_at(f, 56) > 0) {
        const void* fn = functions[0];
        used += (size_t)snprintf(text + used, sizeof text - used, " %s/%s id=%d args=%d ret=%d", ext_text_at(fn, 8),
                                 ext_text_at(fn, 16), ext_int_at(fn, 28), ext_int_at(fn, 32), ext_int_at(fn, 100));
      }
      // Closes the file's bracket whether or not it had a function to show.
      used += (size_t)snprintf(text + used, sizeof text - used, "]");
    }
    const void* const* options = (const void* const*)ext_pointer_at(p, 72);
    if (ext_int_at(p, 80) > 0) {
      used += (size_t)snprintf(text + used, sizeof text - used, " {%s=%s type=%d}", ext_text_at(options[0], 8),
                               ext_text_at(options[0], 16), ext_int_at(options[0], 24));
    }
  }
  g_table.RValue_AssignString(result, text);
}

// The pre-graphics entry: keeps its argument.
EXT_EXPORT char ext_pregraphics_arg[256];
// Copies the text, so the caller's buffer need not outlive the call. At most 255 characters are
// kept, and a null argument is stored as "(null)".
EXT_EXPORT double PreGraphicsInitialisation(const char* arg) {
  snprintf(ext_pregraphics_arg, sizeof ext_pregraphics_arg, "%s", arg ? arg : "(null)");
  return 1.0;
}
