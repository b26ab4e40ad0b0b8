// external_define checks its arguments, in a fixed order, before anything is
// loaded; the argument count is checked before any argument is read, so a
// short call never reads past its array. external_call never raises: a bad
// id answers -1 (negative) or 0.
#include "engine/script/extensions/ExternalCalls.h"

#include "engine/script/ArgGetters.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/extensions/NativeLibrary.h"
#include "engine/value/Error.h"

namespace {

bool ExternalRefusedInWallpaper(const char* name) {
  if (!Options_WallpaperMode) return false;
  Error_Raise("Error :: %s invalid in a Live Wallpaper\n", name);
  return true;
}

}  // namespace

void F_ExternalDefine(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (ExternalRefusedInWallpaper("external_define")) return;
  RValue_SetReal(result, -1.0);
  if (argc < 5) {
    Error_Raise("Wrong number of arguments to external_define()");
    return;
  }
  const char* library = ZqrGS(args, 0);
  const char* function = ZqrGS(args, 1);
  const int32_t callType = ZqrGI32(args, 2);
  const int32_t resultType = ZqrGI32(args, 3);
  const int32_t n = ZqrGI32(args, 4);
  if (int64_t(argc) != int64_t(n) + 5) {
    Error_Raise("Wrong number of arguments to external_define()");
    return;
  }
  if (n > DLL_MAX_ARGS) {
    Error_Raise("DLL functions can have at most 16 arguments");
    return;
  }
  int32_t types[DLL_MAX_ARGS] = {};
  bool anyText = false;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t type = ZqrGI32(args, 5 + i);
    anyText = anyText || type != 0;
    types[i] = type == 1 ? DLL_TYPE_STRING : DLL_TYPE_REAL;
  }
  if (n > DLL_MAX_MIXED_ARGS && anyText) {
    Error_Raise("DLL functions with more than 4 arguments cannot have string arguments");
    return;
  }
  const int32_t id =
      DLL_Define(library, function, callType, n, types, resultType == 1 ? DLL_TYPE_STRING : DLL_TYPE_REAL);
  RValue_SetReal(result, id);
  if (id == -1) Error_Raise("Error defining an external function.");
}

void F_ExternalCall(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  if (ExternalRefusedInWallpaper("external_call")) return;
  // Without an id there is nothing to call: the answer of a bad id.
  const int32_t id = argc >= 1 ? ZqrGI32(args, 0) : -1;
  if (id < 0) {
    RValue_SetReal(result, -1.0);
    return;
  }
  DLL_CallFunction(self, other, id, argc - 1, args + 1, result);
}

void F_ExternalFree(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (ExternalRefusedInWallpaper("external_free")) return;
  (void)result;
  if (argc >= 1) DLL_Free(ZqrGS(args, 0));
}
