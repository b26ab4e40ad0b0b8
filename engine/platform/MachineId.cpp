// Reads the identifier once per call from the two places systemd and D-Bus
// keep it; nothing is cached, so a test override and its removal take
// effect at once.
#include "engine/platform/MachineId.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_machineIdLock;
bool g_machineIdOverridden = false;
std::string g_machineIdOverride;

std::string ReadMachineIdFile(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return std::string();
  char buffer[256];
  const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
  std::fclose(file);
  std::string text(buffer, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string Platform_MachineId() {
  {
    std::lock_guard<std::mutex> lock(g_machineIdLock);
    if (g_machineIdOverridden) return g_machineIdOverride;
  }
  std::string id = ReadMachineIdFile("/etc/machine-id");
  if (id.empty()) id = ReadMachineIdFile("/var/lib/dbus/machine-id");
  return id;
}

void Platform_SetMachineIdForTests(const char* id) {
  std::lock_guard<std::mutex> lock(g_machineIdLock);
  g_machineIdOverridden = id != nullptr;
  g_machineIdOverride = id != nullptr ? id : "";
}
