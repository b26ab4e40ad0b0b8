// The system font folders, walked once and kept. Invariant: the walk is
// bounded (depth 6, 4,096 folders) so a strange tree cannot stall start-up.
#include "engine/platform/FontFolders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Builds a flat list of font folder paths on first request and hands out the same list afterwards.
// The static list and its ready flag are shared by the getter, which fills the list when the flag
// is down, and the setter, which either installs its own entries or lowers the flag to force a new
// walk. Neither takes a lock.
constexpr int kFontFolderDepth = 6;
constexpr size_t kFontFolderLimit = 4096;

std::vector<std::string>& FontFolderList() {
  static std::vector<std::string> list;
  return list;
}
bool& FontFoldersReady() {
  static bool ready = false;
  return ready;
}

// lstat looks at the link itself, so a symbolic link fails the test even when it leads to a
// folder; this applies to the roots too.
bool FontFolderIsDirectory(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void FontFolderWalk(const std::string& folder, int depth, std::vector<std::string>* out) {
  // The size counts folders from all roots together, so a large early root can use up the limit.
  if (out->size() >= kFontFolderLimit || !FontFolderIsDirectory(folder)) return;
  out->push_back(folder.back() == '/' ? folder : folder + "/");
  // Roots are depth 0, so a folder at depth 6 is listed but not opened.
  if (depth >= kFontFolderDepth) return;
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  std::vector<std::string> children;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // back() is still this folder with its slash, because recursion starts only after the loop. By
    // then the handle is closed too, so just one is open at a time.
    const std::string child = out->back() + name;
    if (FontFolderIsDirectory(child)) children.push_back(child);
  }
  closedir(d);
  std::sort(children.begin(), children.end());
  for (const std::string& c : children) FontFolderWalk(c, depth + 1, out);
}

void FontFoldersFromSystem(std::vector<std::string>* out) {
  out->clear();
  std::vector<std::string> roots;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] == '/') roots.push_back(std::string(xdg) + "/fonts");
  if (home != nullptr && home[0] == '/') {
    roots.push_back(std::string(home) + "/.local/share/fonts");
    roots.push_back(std::string(home) + "/.fonts");
  }
  roots.emplace_back("/usr/local/share/fonts");
  roots.emplace_back("/usr/share/fonts");
  for (const std::string& r : roots) FontFolderWalk(r, 0, out);
}

}  // namespace

const std::vector<std::string>& Platform_FontFolders() {
  if (!FontFoldersReady()) {
    FontFoldersFromSystem(&FontFolderList());
    FontFoldersReady() = true;
  }
  return FontFolderList();
}

void Platform_SetFontFolders(const std::vector<std::string>& folders, bool useSystem) {
  // The old entries stay until the next Platform_FontFolders call walks again. An empty list
  // without useSystem is kept as it is, and no walk follows.
  if (folders.empty() && useSystem) {
    FontFoldersReady() = false;
    return;
  }
  std::vector<std::string>& list = FontFolderList();
  list.clear();
  for (const std::string& f : folders) list.push_back(!f.empty() && f.back() == '/' ? f : f + "/");
  FontFoldersReady() = true;
}
