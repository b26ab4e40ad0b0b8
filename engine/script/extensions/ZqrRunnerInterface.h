/* The runner-interface table as a native library sees it: the table a
 * library's ZqrExtensionInitialise receives (with its size, 800 bytes).
 * Entry k sits at byte 8 k and the order never changes; copy the table, it
 * lives only for the call. Plain C (C99 or C++), so any library can include it.
 *
 * Values are the runner's 16-byte values, passed by address; "args" is the
 * argument array of a function with the built-in signature. Map, list and
 * buffer numbers are the ones scripts use. Entries 47-50, 58-60 and 72-74 take
 * the data-structure lock and 51-52 the frame lock, so library threads may
 * call them; the value, struct, argument and script entries are for the main
 * thread inside calls the runner makes. Entry 3 throws a C++ exception through
 * the library's frames: build the library with unwind tables (-fexceptions
 * for C). Entries 0, 1 and 3 are variadic with C linkage. The HTTP entries
 * (33-35) take the runner's completion and clean-up handlers (36 and 37 for
 * sprites) and add the runner's connection time-out. */
#ifndef ZQR_RUNNER_INTERFACE_H
#define ZQR_RUNNER_INTERFACE_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Only declared here, so a library can pass addresses of values but cannot index an argument array
   or declare a value from this header alone. The argument getters therefore take the array and an
   index, and the runner does the address arithmetic. */
struct RValue;

/* Entry 54: the package list. Package records are laid out as described in
 * the extension records (name at byte 8, version at 16, ...). */
struct ZqrPackageList {
  /* Starts as 0 and is not written when the package list is updated. It holds the first 8 bytes,
     so count sits at byte 8 and packages at byte 16 in a 64-bit build. */
  int64_t zero;
  /* Goes to 0 together with a null packages pointer when there is no package list, so a loop
     bounded by count does not touch the pointer. */
  int64_t count;
  /* This is the runner's own array, and the pointer is replaced when the list changes. Read count
     and packages through the record each time instead of keeping the inner pointer. */
  void* const* packages; /* count record addresses, null for an empty slot */
};

/* Each member is one pointer, so a library finds an entry purely by its place: entry 31 is at byte
   248. Inserting, removing or swapping members shifts what built libraries call. The code that
   fills the table also addresses some slots by number for their -1 answer, so those numbers,
   RUNNER_INTERFACE_ENTRIES and the size check below have to change together with the layout. */
struct ZqrRunnerInterface {
  void (*DebugConsole_Printf)(const char* format, ...);                                                    /* 0 */
  void (*OutputConsole_Printf)(const char* format, ...);                                                   /* 1 */
  /* Null text is shown as an empty message, and the box has an empty title. */
  void (*ShowMessageBox)(const char* text);                                                                /* 2 */
  /* Control does not come back to the library after this call. Frames of C code run no clean-up
     while the exception passes through, so release blocks and unlock mutexes before raising. */
  void (*Error_Raise)(const char* format, ...);                                                            /* 3 */
  /* Entries 4 to 7 are the runner's own memory functions, bound directly and without the
     main-thread check that the value entries have. */
  void* (*Code_AllocBlock)(size_t size);                                                                   /* 4 */
  void* (*Code_ReallocBlock)(void* block, size_t size);                                                    /* 5 */
  void (*MemoryManager_Free)(void* block);                                                                 /* 6 */
  char* (*String_Duplicate)(const char* text);                                                             /* 7 */
  /* Entries 8 to 16 receive no argument count and so cannot tell whether index is in range.
     Compare it with the count your function was called with first. */
  bool (*ZqrGB)(const struct RValue* args, int32_t index);                                                 /* 8 */
  float (*ZqrGF)(const struct RValue* args, int32_t index);                                                /* 9 */
  double (*ZqrGR)(const struct RValue* args, int32_t index);                                               /* 10 */
  int32_t (*ZqrGI32)(const struct RValue* args, int32_t index);                                            /* 11 */
  uint32_t (*ZqrGU32)(const struct RValue* args, int32_t index);                                           /* 12 */
  int64_t (*ZqrGI64)(const struct RValue* args, int32_t index);                                            /* 13 */
  void* (*ZqrGPtr)(const struct RValue* args, int32_t index);                                              /* 14 */
  intptr_t (*ZqrGPtrOrNum)(const struct RValue* args, int32_t index);                                      /* 15 */
  const char* (*ZqrGS)(const struct RValue* args, int32_t index);                                          /* 16 */
  bool (*RValue_GetBool)(const struct RValue* value);                                                      /* 17 */
  double (*RValue_AsReal)(const struct RValue* value);                                                     /* 18 */
  intptr_t (*RValue_GetPtr)(const struct RValue* value);                                                   /* 19 */
  int64_t (*RValue_GetInt64)(const struct RValue* value);                                                  /* 20 */
  int32_t (*RValue_GetInt32)(const struct RValue* value);                                                  /* 21 */
  uint32_t (*RValue_HashKey)(const struct RValue* value);                                                  /* 22 */
  /* The runner casts self to its instance type unchecked. Pass on the pointer that your own
     function received, not an object of the library. */
  void (*RValue_ArrayAssign)(struct RValue* array, const struct RValue* value, void* self, int32_t index); /* 23 */
  bool (*RValue_ArrayGet)(struct RValue* result, struct RValue* array, void* self, int32_t index, bool write,
                          bool grow);                                               /* 24 */
  void (*RValue_Assign)(struct RValue* destination, const struct RValue* source);   /* 25 */
  uint32_t (*RValue_Kind)(const struct RValue* value);                              /* 26 */
  /* Releases what the value holds, not the 16 bytes of the value itself. Those stay the caller's
     and read as undefined afterwards, so the same variable can be used again. */
  void (*FreeValue)(struct RValue* value);                                          /* 27 */
  void (*RValue_AssignString)(struct RValue* value, const char* text);              /* 28 */
  void (*ArrayFromReals)(struct RValue* value, int32_t count, const double* reals); /* 29 */
  /* The number found here is the id that entry 31 takes. A script id can't be tested for failure
     by comparing with 0; the failure answer set for this slot is -1. */
  int32_t (*Script_Find)(const char* name);                                         /* 30 */
  /* Both self and other are cast to instances unchecked, as in entry 23. The values in args and
     result remain in the caller's storage and are passed by address. */
  bool (*Script_Run)(int32_t id, void* self, void* other, int32_t argc, struct RValue* result,
                     struct RValue* args);                                                                /* 31 */
  bool (*Function_Find)(const char* name, int32_t* id);                                                   /* 32 */
  /* While no area has supplied entries 33 to 35 they answer false and call neither handler, so in
     that case userData is still the library's to release. */
  bool (*HttpGet)(const char* url, void* onComplete, void* onCleanup, void* userData);                    /* 33 */
  bool (*HttpPost)(const char* url, const char* body, void* onComplete, void* onCleanup, void* userData); /* 34 */
  /* bodyLength below 0: body is text; otherwise that many bytes. */
  bool (*HttpRequest)(const char* url, const char* method, const char* headerText, const void* body, void* onComplete,
                      void* onCleanup, void* userData, int32_t bodyLength);                /* 35 */
  /* Not something to call directly: it is held as void* so that it can be given as onComplete to
     entries 33 to 35, with entry 37 as the matching onCleanup. */
  void* SpriteLoad_Complete;                                                               /* 36 */
  void* SpriteLoad_Cleanup;                                                                /* 37 */
  void* (*SpriteLoadPrepare)(int32_t* sprite, int32_t a, int32_t b, int32_t c, int32_t d); /* 38 */
  int64_t (*Timing_Microseconds)(void);                                                    /* 39 */
  /* The time is in microseconds, the same unit as entry 39, so a pause of 16 milliseconds is
     passed as 16000. */
  void (*Timing_Sleep)(int64_t microseconds, bool precise);                                /* 40 */
  void* (*MutexCreate)(const char* name);                                                  /* 41 */
  /* Null is accepted and ignored here. Entries 43 and 44 pass their pointer on without that test,
     so check the result of entry 41 before locking. */
  void (*MutexDestroy)(void* mutex);                                                       /* 42 */
  void (*MutexLock)(void* mutex);                                                          /* 43 */
  void (*MutexUnlock)(void* mutex);                                                        /* 44 */
  void* (*Async_QueueEvent)(int32_t map, int32_t eventNumber);                             /* 45 */
  void (*Async_QueueEventWithBuffer)(int32_t map, int32_t eventNumber, int32_t buffer);    /* 46 */
  /* The arguments after count are variadic, so the compiler cannot check their number or types
     against it. The stub for this entry answers -1, as do those of entries 52, 53, 56 and 86, so
     test for a negative number and not for 0. */
  int32_t (*DsMap_CreateWithValues)(int32_t count, ...);                                   /* 47 */
  void (*DsMap_AddReal)(int32_t map, const char* key, double value);                       /* 48 */
  void (*DsMap_AddString)(int32_t map, const char* key, const char* text);                 /* 49 */
  void (*DsMapAddInt64)(int32_t map, const char* key, int64_t value);                      /* 50 */
  /* Look at data and size only after a true result: the stub behind an area that is not built
     returns false and writes neither. */
  bool (*BufferGetContent)(int32_t buffer, void** data, int32_t* size);                    /* 51 */
  int32_t (*BufferWriteContent)(int32_t buffer, int32_t offset, const void* data, int32_t size, bool grow,
                                bool wrap);                                                                     /* 52 */
  int32_t (*Buffer_Create)(int32_t size, int32_t kind, int32_t alignment);                                      /* 53 */
  /* A copied table holds the same address, and the runner updates the record in place, so the copy
     keeps following later package changes. */
  const struct ZqrPackageList* PackageList;                                                                     /* 54 */
  /* A pointer to the number and not the number itself, so a copied table still reads the current
     value. It points at -1 unless an area has supplied its own counter. */
  int32_t* NextRequestId;                                                                                       /* 55 */
  int32_t (*DsList_New)(void);                                                                                  /* 56 */
  /* Unlike its neighbours 58 to 60, this entry is not in the list above of those that take the
     data-structure lock, and neither is entry 66. Don't count on that lock when calling them from
     a library thread. */
  void (*DsMap_AddListByIndex)(int32_t map, const char* key, int32_t list);                                     /* 57 */
  void (*DsList_AddMapByIndex)(int32_t list, int32_t map);                                                      /* 58 */
  void (*DsMap_ClearByIndex)(int32_t map);                                                                      /* 59 */
  void (*DsList_ClearByIndex)(int32_t list);                                                                    /* 60 */
  bool (*LoadSave_FileExists)(const char* name);                                                                /* 61 */
  /* The size comes before the output buffer here and in entry 64, but after it in entry 65. Both
     forms take an int32_t and a char pointer, so check the order when copying a call. */
  bool (*BundlePath)(const char* name, int32_t size, char* out);                                                /* 62 */
  bool (*SaveFileExists)(const char* name);                                                                     /* 63 */
  bool (*SavePath)(const char* name, int32_t size, char* out);                                                  /* 64 */
  /* Needs room for one group of 4 characters more than the text itself. For 100 bytes that is 34
     groups plus one, 35 times 4, so outSize must be at least 140; with 139 the call returns false
     and writes nothing. */
  bool (*Base64Encode)(const void* data, int32_t length, char* out, int32_t outSize);                           /* 65 */
  void (*DsList_AddInt64)(int32_t list, int64_t value);                                                         /* 66 */
  /* Entries 67 to 70 and 83 return nothing, so a library cannot tell from the call alone whether
     the area behind them is built. */
  void (*AllowReadDirectory)(const char* path);                                                                 /* 67 */
  void (*AllowReadFile)(const char* path);                                                                      /* 68 */
  void (*AllowWriteDirectory)(const char* path);                                                                /* 69 */
  void (*AllowWriteFile)(const char* path);                                                                     /* 70 */
  /* Gives the same kind names that entry 93 puts into its error text, so a library's own type
     errors can be worded alike. */
  const char* (*RValue_KindName)(const struct RValue* value);                                                   /* 71 */
  void (*DsMapAddBool)(int32_t map, const char* key, bool value);                                               /* 72 */
  void (*DsMapAddValue)(int32_t map, const char* key, const struct RValue* value);                              /* 73 */
  void (*DsMapDestroy)(int32_t map);                                                                            /* 74 */
  /* The first step in building a struct: create it in value, then add members with entries 76 to
     80, 89 and 90. */
  void (*StructCreate)(struct RValue* value);                                                                   /* 75 */
  /* If structValue is not a struct, this and the other setters do nothing and have no result to
     show it. Check the value first, or take it from entry 93, when it comes from a script. */
  void (*StructSetBool)(struct RValue* structValue, const char* name, bool value);                              /* 76 */
  void (*StructSetReal)(struct RValue* structValue, const char* name, double value);                            /* 77 */
  /* Entry 89 is bound to the same function, so the two slots behave alike and a change to one
     changes both. */
  void (*StructSetInt)(struct RValue* structValue, const char* name, int32_t value);                            /* 78 */
  void (*StructSetValue)(struct RValue* structValue, const char* name, const struct RValue* value);             /* 79 */
  void (*StructSetString)(struct RValue* structValue, const char* name, const char* text);                      /* 80 */
  bool (*ReadDirectoryAllowed)(const char* path);                                                               /* 81 */
  bool (*WriteAllowed)(const char* path);                                                                       /* 82 */
  void (*AllowReadPath)(const char* path, bool directory);                                                      /* 83 */
  bool (*Directory_Exists)(const char* path);                                                                   /* 84 */
  /* Turns a buffer number into the pointer that entries 86 and 87 take. Those two do not accept
     the number itself, and null must be ruled out before going on. */
  void* (*Buffer_Get)(int32_t buffer);                                                                          /* 85 */
  int32_t (*BufferPosition)(void* buffer);                                                                      /* 86 */
  void* (*BufferAddress)(void* buffer);                                                                         /* 87 */
  const char* (*SaveArea_GetDirectory)(void);                                                                   /* 88 */
  void (*StructSetInt32)(struct RValue* structValue, const char* name, int32_t value);                          /* 89 */
  void (*StructSetInt64)(struct RValue* structValue, const char* name, int64_t value);                          /* 90 */
  struct RValue* (*StructGetMember)(struct RValue* structValue, const char* name);                              /* 91 */
  /* Can be called twice: first with names null, to learn the member count from the result, then
     with an array of that size. The first call sets the capacity variable to 0, so store the array
     size in it again before the second, or no names are written. */
  int32_t (*StructGetMemberNames)(struct RValue* structValue, const char** names, int32_t* capacityInCountOut); /* 92 */
  /* The result is the address of the element inside args, not a copy, so it is good only as long
     as the argument array is. A value of another kind raises a script error. */
  struct RValue* (*GetStructArgument)(struct RValue* args, int32_t index);                                      /* 93 */
  /* Entries 94 to 96 look up an option by the same pair, package name and then option name, and
     differ in the form of the answer: a value written to result, a text or a double. */
  void (*ExtensionOption)(struct RValue* result, const char* package, const char* option);                      /* 94 */
  const char* (*ExtensionOptionText)(const char* package, const char* option);                                  /* 95 */
  double (*ExtensionOptionReal)(const char* package, const char* option);                                       /* 96 */
  bool (*HeaderFlag16)(void);                                                                                   /* 97 */
  int32_t (*ArrayLength)(const struct RValue* value);                                                           /* 98 */
  /* The last slot, at byte 792, which brings the table to 800 bytes. A library that knows only
     these 100 entries would still find them if new ones were added behind this one. */
  const char* (*ExtensionVersion)(const char* package);                                                         /* 99 */
};

#ifdef __cplusplus
/* Stops a build whose pointers are not 8 bytes: with 4-byte pointers the table would be 400 bytes
   and the documented offsets wrong. It also catches an entry added or lost, though not two entries
   swapped. */
static_assert(sizeof(ZqrRunnerInterface) == 800, "the table is 100 pointer-sized entries");
}
#else
/* The same check for C, which needs the struct keyword before the tag. Keep its number equal to
   the C++ branch, since a library may be built through either. */
_Static_assert(sizeof(struct ZqrRunnerInterface) == 800, "the table is 100 pointer-sized entries");
#endif

#endif
