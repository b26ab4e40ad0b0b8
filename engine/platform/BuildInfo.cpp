// Answers from the macros this library was compiled with; every area of one
// program is compiled with the same ones.
#include "engine/platform/BuildInfo.h"

bool BuildInfo_PooledMemory() {
#if ENGINE_POOLED_MEMORY
  return true;
#else
  return false;
#endif
}

bool BuildInfo_Sanitized() {
#if ENGINE_SANITIZE
  return true;
#else
  return false;
#endif
}

bool BuildInfo_Validated() {
#if ENGINE_VALIDATE
  return true;
#else
  return false;
#endif
}
