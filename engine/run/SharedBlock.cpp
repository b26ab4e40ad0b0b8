// The window-state block in a shared memory file (memfd) whose descriptor a
// process started by game_change inherits. Invariant: SharedBlock_Get always
// answers a whole 136-byte block; an inherited descriptor is used only when
// it is open and its file is exactly one block long.
#include "engine/run/SharedBlock.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/run/RunServices.h"
#include "engine/script/builtins/MiscBuiltins.h"

namespace {

SharedRunnerBlock g_staticBlock = SharedBlock_Initial();
SharedRunnerBlock* g_sharedBlock = &g_staticBlock;
int g_blockFd = -1;
bool g_attached = false;
bool g_inherited = false;

void BlockExit(int code) {
  if (RunServices_Hooks.exitProcess != nullptr) {
    RunServices_Hooks.exitProcess(code);
    return;
  }
  std::_Exit(code);
}

// The descriptor named by the variable's text, or -1.
int ParseBlockDescriptor(const char* text) {
  const size_t length = std::strlen(text);
  if (length == 0 || length > 32) return -1;
  unsigned long long value = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0 || value > (0x7FFFFFFFull >> 4)) return -1;
    value = value * 16 + unsigned(digit);
  }
  return int(value);
}

SharedRunnerBlock* MapBlock(int fd) {
  void* at = mmap(nullptr, sizeof(SharedRunnerBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return at == MAP_FAILED ? nullptr : static_cast<SharedRunnerBlock*>(at);
}

}  // namespace

SharedRunnerBlock& SharedBlock_Get() { return *g_sharedBlock; }
bool SharedBlock_Inherited() { return g_inherited; }
int32_t SharedBlock_Descriptor() { return g_blockFd; }

void SharedBlock_Attach() {
  if (g_attached) return;
  g_attached = true;
  if (const char* text = std::getenv(kSharedBlockVariable)) {
    const int fd = ParseBlockDescriptor(text);
    struct stat st {};
    unsigned error = 0;
    SharedRunnerBlock* mapped = nullptr;
    if (fd < 0) {
      error = EBADF;
    } else if (fstat(fd, &st) != 0) {
      error = unsigned(errno);
    } else if (!S_ISREG(st.st_mode) || st.st_size != off_t(sizeof(SharedRunnerBlock))) {
      // Anything but one block would be read past its end or mean another file.
      error = EINVAL;
    } else if ((mapped = MapBlock(fd)) == nullptr) {
      error = unsigned(errno);
    }
    if (mapped == nullptr) {
      DebugConsole->Output("Unable to map inherited SharedRunnerBlock (error %u)!\n", error);
      BlockExit(1);
      return;
    }
    g_sharedBlock = mapped;
    g_blockFd = fd;
    g_inherited = true;
    unsetenv(kSharedBlockVariable);
    return;
  }
  // Not close-on-exec: a process that game_change starts inherits it.
  const int fd = memfd_create("SharedRunnerBlock", 0);
  if (fd < 0 || ftruncate(fd, off_t(sizeof(SharedRunnerBlock))) != 0) {
    DebugConsole->Output(
        "Unable to create file mapping for SharedRunnerBlock (error %u), game_change() will be unavailable\n",
        unsigned(errno));
    if (fd >= 0) close(fd);
    return;
  }
  SharedRunnerBlock* mapped = MapBlock(fd);
  if (mapped == nullptr) {
    DebugConsole->Output("Unable to map SharedRunnerBlock (error %u), game_change() will be unavailable\n",
                         unsigned(errno));
    close(fd);
    return;
  }
  *mapped = *g_sharedBlock;
  g_sharedBlock = mapped;
  g_blockFd = fd;
}

void SharedBlock_Export() {
  if (g_blockFd < 0) return;
  char text[32];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(g_blockFd));
  setenv(kSharedBlockVariable, text, 1);
}

void SharedBlock_ClearExport() { unsetenv(kSharedBlockVariable); }

void SharedBlock_Detach() {
  if (g_sharedBlock != &g_staticBlock) munmap(g_sharedBlock, sizeof(SharedRunnerBlock));
  if (g_blockFd >= 0) close(g_blockFd);
  g_sharedBlock = &g_staticBlock;
  g_staticBlock = SharedBlock_Initial();
  g_blockFd = -1;
  g_attached = false;
  g_inherited = false;
}
