// Folder primitives over POSIX calls. Removal works through directory
// descriptors (openat, unlinkat with AT_SYMLINK_NOFOLLOW semantics from
// fstatat), so a folder swapped for a link during the walk is not followed.
#include "engine/platform/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/platform/PlatformFile.h"

namespace {

// Empties the folder open as dirFd (consumed) and removes nothing else.
bool EmptyFolder(int dirFd) {
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    close(dirFd);
    return false;
  }
  bool ok = true;
  while (ok) {
    errno = 0;
    dirent* entry = readdir(dir);
    if (entry == nullptr) {
      ok = errno == 0;
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st;
    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      // A write-protected folder cannot lose its entries until it is writable.
      if ((st.st_mode & S_IRWXU) != S_IRWXU) fchmodat(dirfd(dir), name, st.st_mode | S_IRWXU, 0);
      const int child = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0 || !EmptyFolder(child) || unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0) ok = false;
    } else {
      // Read-only files go like any other: unlinking needs only the folder's
      // write permission, which the caller's walk has ensured.
      if (unlinkat(dirfd(dir), name, 0) != 0) ok = false;
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

bool Directory_Exists(const char* path) { return path != nullptr && *path != '\0' && PlatformFile_IsDirectory(path); }

bool Directory_CreateOne(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  if (mkdir(path, 0777) == 0) return true;
  return Directory_Exists(path);
}

bool Directory_Create(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  if (Directory_Exists(path)) return true;
  std::string text(path);
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  const std::size_t cut = text.find_last_of("/\\");
  if (cut != std::string::npos && cut > 0) {
    const std::string parent = text.substr(0, cut);
    if (!Directory_Exists(parent.c_str())) Directory_Create(parent.c_str());
  }
  int code = 0;
  if (mkdir(text.c_str(), 0777) != 0) code = errno;
  if (Directory_Exists(text.c_str())) return true;
  Platform_ConsolePrintf(PlatformConsole::Debug, "Error creating directory %s (error code %u)\n", path,
                         static_cast<unsigned>(code));
  return false;
}

bool Directory_Destroy(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(path, st.st_mode | S_IRWXU);
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || !EmptyFolder(fd)) return false;
  return rmdir(path) == 0;
}

std::string Directory_GetCurrent() { return PlatformFile_WorkingDirectory(); }

bool File_Exists(const char* path) { return path != nullptr && *path != '\0' && PlatformFile_IsRegular(path); }

int File_Rename(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return EINVAL;
  return std::rename(from, to) == 0 ? 0 : errno;
}

int File_RenameNoReplace(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return EINVAL;
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  const int code = errno;
  if (code != EINVAL && code != ENOSYS) return code;
  // A file system without the flag: a hard link fails on an existing name
  // just as atomically; the old name then goes.
  if (link(from, to) != 0) return errno;
  if (unlink(from) != 0) {
    const int unlinkCode = errno;
    unlink(to);
    return unlinkCode;
  }
  return 0;
}

namespace {

int32_t AttributesOfStat(const struct stat& st, const char* name) {
  int32_t attributes = 0;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTR_READONLY;
  if (name != nullptr && name[0] == '.') attributes |= FILE_ATTR_HIDDEN;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTR_DIRECTORY;
  if (S_ISREG(st.st_mode)) attributes |= FILE_ATTR_ARCHIVE;
  return attributes;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int32_t File_GetAttributes(const char* path) {
  if (path == nullptr || *path == '\0') return -1;
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  std::string text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::size_t cut = text.find_last_of('/');
  const std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
  return AttributesOfStat(st, name.c_str());
}

bool Filename_MatchesPattern(const char* name, const char* pattern) {
  // Greedy matching with one backtrack point: linear in practice and never
  // recursive, whatever a script puts in the pattern.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern != '\0' && (*pattern == '?' || AsciiLower(*pattern) == AsciiLower(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool Directory_List(const char* folder, const char* pattern, std::vector<DirectoryEntry>* out) {
  out->clear();
  if (folder == nullptr || *folder == '\0') return false;
  DIR* dir = opendir(folder);
  if (dir == nullptr) return false;
  for (;;) {
    dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (pattern != nullptr && !Filename_MatchesPattern(name, pattern)) continue;
    struct stat st;
    if (fstatat(dirfd(dir), name, &st, 0) != 0) continue;
    out->push_back(DirectoryEntry{name, AttributesOfStat(st, name)});
  }
  closedir(dir);
  return true;
}

std::string Filename_GetExtension(const char* name) {
  if (name == nullptr) return std::string();
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return std::string();
  // A dot inside a folder name is not the file's extension.
  for (const char* p = dot; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') return std::string();
  }
  return std::string(dot);
}

std::string Filename_GetName(const char* name) {
  if (name == nullptr) return std::string();
  const char* start = name;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') start = p + 1;
  }
  return std::string(start);
}

std::string Filename_GetDrive(const char* name) {
  // Only a letter and a colon make a drive; nothing on this system has one,
  // but names written for others may.
  if (name == nullptr || name[0] == '\0' || name[1] != ':') return std::string();
  const char c = name[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::string();
  return std::string(name, 2);
}

std::string Platform_TempPath() {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

std::string Platform_ProgramPath() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size() - 1) return std::string();
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}
