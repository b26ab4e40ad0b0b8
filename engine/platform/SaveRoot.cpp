// Save-root computation. The game name comes from the data file, so it is
// taken as one path component or refused: the save area must stay inside the
// user's data folder whatever the file says.
#include "engine/platform/SaveRoot.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace {

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

std::string ErrnoText(int code) { return std::generic_category().message(code); }

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p with mode 0700 for the folders it creates (the XDG rule for
// missing data folders); true when path is a folder afterwards.
bool MakeDirectories(const std::string& path, std::string* error) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string prefix = path.substr(0, at);
    if (prefix.back() == '/') continue;  // "a//b"
    if (mkdir(prefix.c_str(), 0700) == 0) continue;
    const int code = errno;
    if (code == EEXIST && IsDirectory(prefix)) continue;
    SetError(error, "cannot create save folder \"" + prefix + "\": " +
                        (code == EEXIST ? std::string("not a folder") : ErrnoText(code)));
    return false;
  }
  return true;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  return std::string();
}

// $XDG_DATA_HOME when it is an absolute path (relative values are invalid
// and ignored), else ~/.local/share; "" when there is no home either.
std::string DataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  std::string home = HomeFolder();
  if (home.empty()) return home;
  if (home.back() != '/') home += '/';
  return home + ".local/share";
}

bool IsSafeComponent(const char* name) {
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && std::strchr(name, '/') == nullptr;
}

}  // namespace

std::string Platform_SaveRoot(const char* gameName, std::string* error) {
  std::string root;
  const char* overrideRoot = std::getenv("ENGINE_SAVE_ROOT");
  if (overrideRoot != nullptr && *overrideRoot != '\0') {
    root = overrideRoot;
  } else {
    if (gameName == nullptr || *gameName == '\0') {
      SetError(error, "no game name, so no save area");
      return std::string();
    }
    if (!IsSafeComponent(gameName)) {
      SetError(error, "game name \"" + std::string(gameName) + "\" cannot name a save folder");
      return std::string();
    }
    root = DataFolder();
    if (root.empty()) {
      SetError(error, "no data folder: neither XDG_DATA_HOME nor a home folder is known");
      return std::string();
    }
    if (root.back() != '/') root += '/';
    root += gameName;
  }
  if (!MakeDirectories(root, error)) return std::string();
  if (root.back() != '/') root += '/';
  return root;
}
