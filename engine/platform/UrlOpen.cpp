// xdg-open through posix_spawnp with an argument vector. The child is not
// waited for here: it is reaped by a detached waiter so no zombie is left.
#include "engine/platform/UrlOpen.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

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
