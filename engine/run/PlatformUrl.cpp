// url_open and its two wider forms. Invariant: a script can reach the opener
// only with a file of the save area or program folder, or an address whose
// scheme is neither file nor javascript.
#include <strings.h>

#include <cstring>
#include <string>

#include "engine/data/FileRoots.h"
#include "engine/platform/UrlOpen.h"
#include "engine/run/PlatformFunctions.h"
#include "engine/value/Error.h"

namespace {

constexpr size_t kUrlPathRoom = 1024;

void PlatformUrlOpen(RValue* result, int32_t argc, RValue* args, int32_t wantArgs) {
  RValue_SetReal(result, 0);
  if (argc != wantArgs) {
    Error_Raise("Illegal argument count");
    return;
  }
  if (args[0].kind != VALUE_STRING) {
    Error_Raise("Illegal argument type");
    return;
  }
  const char* address = RValue_StringText(&args[0]);
  if (address == nullptr) address = "";
  const char* colon = std::strchr(address, ':');
  if (colon == nullptr || colon == address + 1) {
    // A file: from the save area, else the program folder (a refused name is
    // a missing one).
    char path[kUrlPathRoom];
    std::string mapped;
    if (LoadSave_SaveFileExists(address) && LoadSave_SavePath(path, sizeof(path), address) == 0) {
      mapped = path;
    } else if (LoadSave_FileExists(address) && LoadSave_BundlePath(path, sizeof(path), address) == 0) {
      mapped = path;
    } else {
      Error_Raise(
          "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included "
          "file.");
      return;
    }
    // The mapped path starts with "/": "file:" + it is the file URL (a third
    // slash would be collapsed by the opener's normalisation).
    const std::string url = "file:" + mapped;
    if (url.size() < kUrlPathRoom) {
      RValue_SetReal(result, OpenURL(url.c_str()));
      return;
    }
  }
  if (strncasecmp(address, "file:/", 6) == 0 || strncasecmp(address, "javascript:", 11) == 0) {
    Error_Raise("Requested URI protocol is not supported.");
    return;
  }
  RValue_SetReal(result, OpenURL(address));
}

}  // namespace

void F_UrlOpen(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  PlatformUrlOpen(result, argc, args, 1);
}
void F_UrlOpenExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  PlatformUrlOpen(result, argc, args, 2);
}
void F_UrlOpenFull(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  PlatformUrlOpen(result, argc, args, 3);
}
