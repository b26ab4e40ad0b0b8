// Linux answers for the operating-system facts. Reads only: uname, the
// locale environment, the interface list and the display's DPI from SDL when
// a desktop backend is built; nothing here is cached.
#include "engine/platform/OsInfo.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>

#if defined(ENGINE_HAVE_SDL2)
#include <SDL.h>
#endif

// Each answer takes the same path: a non-null entry in OsInfo_Overrides wins, otherwise the system
// is asked, and a failed query ends in a fixed fallback instead of an error. The override table is
// the only shared state and is read again on each call, so a pin takes effect at once. Parsing is
// split from fetching, so version and locale texts can be checked without touching the machine.
OsInfoOverrides OsInfo_Overrides = {};

namespace {

constexpr size_t kOsInfoCodeMax = 15;

// Returns null when none of the three variables holds text. A variable that is set but empty
// counts as unset, so LC_ALL="" still lets LANG decide.
const char* OsInfoLocaleText() {
  if (OsInfo_Overrides.locale != nullptr) return OsInfo_Overrides.locale();
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return v;
  }
  return nullptr;
}

// Asks about display 0 only, and only once SDL video is running. A failed query or a DPI of zero
// or less falls through to 96.
double OsInfoSystemDpi(bool vertical) {
#if defined(ENGINE_HAVE_SDL2)
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    float diagonal = 0, horizontal = 0, verticalDpi = 0;
    if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &verticalDpi) == 0) {
      const double v = vertical ? verticalDpi : horizontal;
      if (v > 0) return v;
    }
  }
#else
  (void)vertical;
#endif
  return 96.0;
}

}  // namespace

int32_t OsInfo_ParseVersion(const char* release) {
  if (release == nullptr) return 0;
  char* end = nullptr;
  const long major = std::strtol(release, &end, 10);
  // The cap on major keeps the result inside int32_t: 32767 * 65536 + 65535 is exactly 2147483647.
  if (end == release || major < 0 || major > 0x7FFF) return 0;
  long minor = 0;
  if (*end == '.') {
    const char* m = end + 1;
    minor = std::strtol(m, &end, 10);
    // An absent or oversized minor becomes 0 so that it cannot carry into the major half; "6.x"
    // gives 6 * 65536 = 393216.
    if (end == m || minor < 0 || minor > 0xFFFF) minor = 0;
  }
  return static_cast<int32_t>(major * 65536 + minor);
}

int32_t OsInfo_Version() {
  if (OsInfo_Overrides.version != nullptr) return OsInfo_Overrides.version();
  utsname u{};
  if (uname(&u) != 0) return 0;
  return OsInfo_ParseVersion(u.release);
}

void OsInfo_ParseLocale(const char* locale, std::string* language, std::string* region) {
  language->assign("en");
  region->clear();
  if (locale == nullptr || *locale == '\0' || std::strcmp(locale, "C") == 0 || std::strncmp(locale, "C.", 2) == 0 ||
      std::strcmp(locale, "POSIX") == 0) {
    return;
  }
  // For "pt_BR.UTF-8@euro" the language stops at '_' after 2 bytes, and the region "BR" then stops
  // at '.'. "de@euro" has no '_', so its region stays empty.
  const size_t langLength = std::strcspn(locale, "_.@");
  if (langLength == 0) return;
  language->assign(locale, langLength < kOsInfoCodeMax ? langLength : kOsInfoCodeMax);
  if (locale[langLength] == '_') {
    const char* r = locale + langLength + 1;
    const size_t regionLength = std::strcspn(r, ".@");
    region->assign(r, regionLength < kOsInfoCodeMax ? regionLength : kOsInfoCodeMax);
  }
}

std::string OsInfo_Language() {
  std::string language, region;
  OsInfo_ParseLocale(OsInfoLocaleText(), &language, &region);
  return language;
}

std::string OsInfo_Region() {
  std::string language, region;
  OsInfo_ParseLocale(OsInfoLocaleText(), &language, &region);
  return region;
}

bool OsInfo_NetworkConnected() {
  if (OsInfo_Overrides.networkConnected != nullptr) return OsInfo_Overrides.networkConnected();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a != nullptr && !up; a = a->ifa_next) {
    // getifaddrs may list an interface without an address, and such an entry does not count as a
    // connection.
    if (a->ifa_addr == nullptr) continue;
    if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
    up = true;
  }
  freeifaddrs(list);
  return up;
}

double OsInfo_DpiX() { return OsInfo_Overrides.dpi != nullptr ? OsInfo_Overrides.dpi(false) : OsInfoSystemDpi(false); }
double OsInfo_DpiY() { return OsInfo_Overrides.dpi != nullptr ? OsInfo_Overrides.dpi(true) : OsInfoSystemDpi(true); }
