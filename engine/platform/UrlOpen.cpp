// xdg-open through posix_spawnp with an argument vector. The child is not
// waited for here: it is reaped by a detached waiter so no zombie is left.
#include "engine/platform/UrlOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/platform/Console.h"

extern char** environ;

int (*Platform_OpenUrlOverride)(const char* address) = nullptr;

int Platform_OpenUrl(const char* address) {
  if (Platform_OpenUrlOverride != nullptr) return Platform_OpenUrlOverride(address);
  if (address == nullptr) return 0;
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(address), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return 0;
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return 1;
}

std::string OpenURL_Normalise(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    const char c = *p == '\\' ? '/' : *p;
    if (c == '/' && !out.empty() && out.back() == '/' && (out.size() < 2 || out[out.size() - 2] != ':')) continue;
    out += c;
  }
  return out;
}

int OpenURL(const char* text) {
  const std::string address = OpenURL_Normalise(text);
  if (Platform_OpenUrl(address.c_str()) != 0) return 0;
  Platform_ConsoleWrite(PlatformConsole::Debug, "OpenURL: ShellExecute failed.\n");
  return 1;
}
