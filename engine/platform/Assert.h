// Cheap checks of the invariants a file's opening comment states. They are
// on in debug builds and in the sanitized engine, and compile to nothing in
// optimised builds; heavy checks stay behind ENGINE_VALIDATE. Include this
// only from engine .cpp files: test programs are compiled once for both
// flavours of the engine and must not depend on which one defines what.
#pragma once

// Writes "Assertion failed: <expr> at <file>:<line>" to the error console
// and aborts.
[[noreturn]] void Assert_Failed(const char* expression, const char* file, int line);

#if !defined(NDEBUG) || defined(ENGINE_SANITIZE)
#define ENGINE_ASSERT(condition) ((condition) ? static_cast<void>(0) : Assert_Failed(#condition, __FILE__, __LINE__))
#else
// Still parsed, never evaluated: an assert cannot rot in optimised builds.
#define ENGINE_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
