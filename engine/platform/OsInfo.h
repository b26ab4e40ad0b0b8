// Operating-system facts the scripts may ask for: the kernel version, the
// user's language and region, whether a network connection is up, and the
// screen's pixels per inch. Invariant: every answer is cheap and never
// fails; a fact that cannot be read gives its fixed fallback, and tests can
// pin each answer (OsInfo_Overrides) so no result depends on the machine.
#pragma once

#include <cstdint>
#include <string>

// Kernel release as major * 65536 + minor ("6.1.0-..." gives 0x60001); 0 when
// the release cannot be read.
int32_t OsInfo_Version();
// Parses a release text the same way (exposed for tests).
int32_t OsInfo_ParseVersion(const char* release);

// The language ("en") and region ("GB") of the user's locale (LC_ALL, then
// LC_MESSAGES, then LANG); "en" and "" when no locale is set or it is "C" or
// "POSIX". Each is at most 15 bytes.
std::string OsInfo_Language();
std::string OsInfo_Region();
// Splits a locale text such as "pt_BR.UTF-8@euro" (exposed for tests).
void OsInfo_ParseLocale(const char* locale, std::string* language, std::string* region);

// True when any interface other than loopback is up and has an address.
bool OsInfo_NetworkConnected();

// Logical pixels per inch, horizontally and vertically; 96 when unknown.
double OsInfo_DpiX();
double OsInfo_DpiY();

// Pinned answers for tests; an empty entry asks the system.
struct OsInfoOverrides {
  int32_t (*version)();
  const char* (*locale)();  // the locale text to parse instead of the environment
  bool (*networkConnected)();
  double (*dpi)(bool vertical);
};
extern OsInfoOverrides OsInfo_Overrides;
