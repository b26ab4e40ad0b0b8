// The file dialogs' folder model: filters parsed from their "|"-separated
// pairs, folder listings with folders first, and typed names resolved
// against the folder shown. Paths are plain UTF-8 text; nothing here opens a
// file, so what a listing shows is what the access list later allows only
// when the player picks it.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/debug/DialogGui.h"
#include "engine/platform/Directory.h"

namespace {

// Works on bytes. The casts keep UTF-8 bytes above 127 from reaching isspace as negative values,
// which would be undefined behaviour. Text made only of spaces comes back empty.
std::string TrimSpaces(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

bool LessNoCase(const DialogFileEntry& a, const DialogFileEntry& b) {
  const size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a.name[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b.name[i]));
    if (ca != cb) return ca < cb;
  }
  // Equal up to the shorter length: "Map" goes before "map2". Names that differ only in case fall
  // through to the exact byte comparison, so "A" and "a" keep a fixed order although std::sort is
  // not stable.
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

// No trailing separator except the root's.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::vector<DialogFileFilter> DialogGui_ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t from = 0;
  // The bound is inclusive so that a "|" at the very end still yields a last, empty part; the
  // break ends the loop after the part that has no bar behind it.
  while (from <= filter.size()) {
    const size_t bar = filter.find('|', from);
    const size_t end = bar == std::string::npos ? filter.size() : bar;
    parts.push_back(filter.substr(from, end - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  std::vector<DialogFileFilter> out;
  // Steps by pairs. "Text|*.txt; *.md|All" splits into three parts: the first two give the label
  // "Text" with the patterns "*.txt" and "*.md", and "All" has no partner, so it is left out.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    DialogFileFilter f;
    f.label = parts[i];
    const std::string& list = parts[i + 1];
    size_t at = 0;
    while (at <= list.size()) {
      const size_t semi = list.find(';', at);
      const size_t end = semi == std::string::npos ? list.size() : semi;
      const std::string pattern = TrimSpaces(list.substr(at, end - at));
      if (!pattern.empty()) f.patterns.push_back(pattern);
      if (semi == std::string::npos) break;
      at = semi + 1;
    }
    // A pair whose pattern list holds only blanks or semicolons is dropped too, so each filter
    // returned has at least one pattern.
    if (!f.patterns.empty()) out.push_back(std::move(f));
  }
  return out;
}

bool DialogGui_FilterMatches(const DialogFileFilter& filter, const std::string& name) {
  for (const std::string& pattern : filter.patterns) {
    // The system's "*.*" means every file, with or without an extension.
    if (pattern == "*.*" || pattern == "*") return true;
    if (Filename_MatchesPattern(name.c_str(), pattern.c_str())) return true;
  }
  return false;
}

bool DialogGui_ListFolder(const std::string& folder, const DialogFileFilter* filter,
                          std::vector<DialogFileEntry>* out) {
  // Cleared before the read, so a failed listing leaves the caller with an empty list, not the
  // previous folder's.
  out->clear();
  std::vector<DirectoryEntry> entries;
  if (!Directory_List(folder.c_str(), "*", &entries)) return false;
  std::vector<DialogFileEntry> folders, files;
  for (const DirectoryEntry& e : entries) {
    if (e.name.empty() || e.name[0] == '.') continue;
    // Folders skip the filter; otherwise "*.txt" would hide the sub-folders the player has to walk
    // through.
    if ((e.attributes & FILE_ATTR_DIRECTORY) != 0) {
      folders.push_back({e.name, true});
    } else if (filter == nullptr || DialogGui_FilterMatches(*filter, e.name)) {
      files.push_back({e.name, false});
    }
  }
  std::sort(folders.begin(), folders.end(), LessNoCase);
  std::sort(files.begin(), files.end(), LessNoCase);
  out->insert(out->end(), folders.begin(), folders.end());
  out->insert(out->end(), files.begin(), files.end());
  return true;
}

std::string DialogGui_ResolvePath(const std::string& folder, const std::string& typed) {
  namespace fs = std::filesystem;
  const fs::path name(typed);
  const fs::path joined = name.is_absolute() ? name : fs::path(folder) / name;
  // Purely lexical: the disk is not consulted, so the target need not exist and symbolic links are
  // not followed. "/a/b" with "../c.txt" gives "/a/c.txt"; an empty typed name gives "/a/b/",
  // which then loses its slash.
  std::string out = joined.lexically_normal().generic_string();
  return WithoutTrailingSlash(out.empty() ? std::string(".") : out);
}

std::string DialogGui_StartFolder(const DialogRequest& request) {
  if (!request.folder.empty() && Directory_Exists(request.folder.c_str()))
    return DialogGui_ResolvePath(Directory_GetCurrent(), request.folder);
  const size_t slash = request.text.find_last_of('/');
  if (slash != std::string::npos) {
    // For "/save.txt" the slash is at 0 and the text before it is empty, so the root is named
    // explicitly.
    const std::string part = slash == 0 ? std::string("/") : request.text.substr(0, slash);
    if (Directory_Exists(part.c_str())) return DialogGui_ResolvePath(Directory_GetCurrent(), part);
  }
  const std::string current = Directory_GetCurrent();
  return current.empty() ? std::string("/") : WithoutTrailingSlash(current);
}
