// POSIX file calls. A file is opened non-blocking and checked with fstat on
// the very descriptor that was opened before anything is read, written or
// truncated, so that a FIFO cannot block the caller and a directory or device
// is never taken for a file.
#include "engine/platform/PlatformFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Wraps POSIX calls so that failure comes back as null, false or an empty string, never as an
// exception of its own. The yes-or-no queries share one stat helper that follows links and rejects
// null and empty paths. Opening validates the descriptor before it becomes a stream, while
// whole-file writing goes through a temporary neighbour and a rename. Resolving a path walks it
// one component at a time and splices link targets into the walk. Apart from the counter that
// names temporary files, no state is kept between calls.
bool StatFollow(const char* path, struct stat* st) {
  return path != nullptr && *path != '\0' && stat(path, st) == 0;
}

// close may overwrite errno, so the value from the call that failed is put back for the caller to
// report.
void CloseKeepErrno(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

}  // namespace

std::FILE* PlatformFile_Open(const char* path, const char* mode) {
  if (path == nullptr || *path == '\0' || mode == nullptr) {
    errno = ENOENT;
    return nullptr;
  }
  const bool plus = std::strchr(mode, '+') != nullptr;
  // With O_NONBLOCK, opening a FIFO returns at once instead of waiting for a peer, and O_NOCTTY
  // keeps a terminal from becoming the controlling one before the type check turns it away.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool truncate = false;
  // Rebuilt from the first letter and the plus sign alone, so "rb+" and "r+b" both become "r+" for
  // fdopen.
  char streamMode[3] = {mode[0], plus ? '+' : '\0', '\0'};
  switch (mode[0]) {
    case 'r': flags |= plus ? O_RDWR : O_RDONLY; break;
    // O_TRUNC is left out on purpose: emptying waits until fstat has shown a regular file.
    case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT; truncate = true; break;
    case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  const int fd = open(path, flags, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    CloseKeepErrno(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    // errno is set after close here, because the reason comes from the file type and not from a
    // failed call.
    close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  // Non-blocking mode was needed only for the open, so it is cleared before the stream is handed
  // out. Truncation comes last, so a failure in any earlier step leaves the contents alone.
  const int current = fcntl(fd, F_GETFL);
  if (current < 0 || fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0 ||
      (truncate && ftruncate(fd, 0) != 0)) {
    CloseKeepErrno(fd);
    return nullptr;
  }
  std::FILE* stream = fdopen(fd, streamMode);
  // On success the stream owns the descriptor and fclose releases it; only a failed fdopen leaves
  // it to be closed here.
  if (stream == nullptr) CloseKeepErrno(fd);
  return stream;
}

bool PlatformFile_Stat(const char* path, PlatformFileInfo* info) {
  struct stat st;
  if (!StatFollow(path, &st)) return false;
  if (info != nullptr) {
    info->size = static_cast<int64_t>(st.st_size);
    info->modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    info->isDirectory = S_ISDIR(st.st_mode);
    info->isRegular = S_ISREG(st.st_mode);
  }
  return true;
}

bool PlatformFile_Exists(const char* path) {
  struct stat st;
  return StatFollow(path, &st);
}

bool PlatformFile_IsDirectory(const char* path) {
  struct stat st;
  return StatFollow(path, &st) && S_ISDIR(st.st_mode);
}

bool PlatformFile_IsRegular(const char* path) {
  struct stat st;
  return StatFollow(path, &st) && S_ISREG(st.st_mode);
}

bool PlatformFile_MakeDirectories(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  const std::string full(path);
  // Each pass ends a prefix at a '/' or at the end of the text. "/a//b/" makes "/a" at 2, skips 3,
  // makes "/a//b" at 5 and skips 6. Starting at 1 leaves out the root.
  for (std::size_t at = 1; at <= full.size(); ++at) {
    if (at < full.size() && full[at] != '/') continue;
    if (full[at - 1] == '/') continue;  // "a//b" or a final '/'
    const std::string prefix = full.substr(0, at);
    if (mkdir(prefix.c_str(), 0777) == 0) continue;
    // An existing directory is fine, also when it is reached through a link; a file of that name
    // stops the walk. Parents made before a failure stay.
    if (errno == EEXIST && PlatformFile_IsDirectory(prefix.c_str())) continue;
    return false;
  }
  return PlatformFile_IsDirectory(path);
}

bool PlatformFile_Remove(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  struct stat st;
  // lstat looks at the link itself, so a symbolic link is removed even when it points to a
  // directory or to nothing.
  if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(path) == 0;
}

bool PlatformFile_Rename(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') return false;
  return rename(from, to) == 0;
}

// When the variable is unset, text and error are left as they were. On a failed open, path still
// holds the name.
bool PlatformFile_ReadNamedByEnvironment(const char* variable, std::string* path, std::string* text,
                                         std::string* error) {
  path->clear();
  const char* named = std::getenv(variable);
  if (named == nullptr || *named == '\0') return true;
  *path = named;
  std::ifstream file(named, std::ios::binary);
  if (!file) {
    *error = *path + ": cannot be read";
    return false;
  }
  std::ostringstream all;
  all << file.rdbuf();
  *text = all.str();
  return true;
}

bool PlatformFile_WriteWholeFile(const char* path, const void* data, std::size_t length) {
  if (path == nullptr || *path == '\0' || (data == nullptr && length != 0)) return false;
  // Refuse before creating anything when the target cannot be a file.
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }

  // Process id plus counter keeps names apart between processes and between threads. Writing
  // "saves/a.dat" might use "saves/.wr812-0.tmp"; staying in the same folder keeps the rename
  // within one directory.
  static std::atomic<unsigned> s_counter{0};
  const std::string target(path);
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string temporary = folder + ".wr" + std::to_string(getpid()) + "-" +
                                std::to_string(s_counter.fetch_add(1)) + ".tmp";

  // O_EXCL refuses a name that already exists, so a leftover file or a planted link is never
  // written through.
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  bool ok = true;
  // write may take fewer bytes than asked, so the loop goes on from done, and a call interrupted
  // by a signal is simply repeated. A length of 0 skips the loop and yields an empty file.
  while (done < length) {
    const ssize_t n = write(fd, bytes + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result must be known before the
  // old file is replaced.
  if (close(fd) != 0) ok = false;
  if (ok && rename(temporary.c_str(), path) != 0) ok = false;
  if (!ok) {
    const int saved = errno;  // the reason, for the caller's message
    unlink(temporary.c_str());
    errno = saved;
  }
  return ok;
}

std::string PlatformFile_WorkingDirectory() {
  std::vector<char> buffer(1024);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    // ERANGE means the buffer was too small, so it doubles from 1024; any other error, or a buffer
    // already over 1 MiB, gives up.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

// Works from a stack of components instead of recursion. For "/a/l/x" with l linking to "../b",
// done goes "/a", then l is replaced by ".." and "b", giving "", "/b" and at last "/b/x".
bool PlatformFile_RealLocation(const std::string& path, std::string* out) {
  out->clear();
  if (path.empty() || path[0] != '/') return false;
  std::vector<std::string> pending;  // components still to walk, the next one last
  auto push = [&pending](const std::string& text) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= text.size()) {
      std::size_t end = text.find('/', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) parts.emplace_back(text, at, end - at);
      at = end + 1;
    }
    // Added in reverse so that pop_back yields the components in reading order, with a link's
    // target ahead of what followed the link.
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  push(path);
  std::string done;  // "" stands for the root
  bool missing = false;
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      const std::size_t cut = done.rfind('/');
      // At the root, done is already empty, so ".." stays there.
      done.erase(cut == std::string::npos ? 0 : cut);
      continue;
    }
    std::string next = done + '/' + part;
    if (!missing) {
      struct stat st;
      if (lstat(next.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return false;
        missing = true;  // nothing below it exists either
      } else if (S_ISLNK(st.st_mode)) {
        if (++links > 40) return false;
        // Some links, such as those under /proc, report size 0, hence the 255. The spare byte
        // shows truncation: a target that fills the whole buffer may have been cut and is refused.
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(next.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return false;  // gone or changed meanwhile
        const std::string text(target.data(), static_cast<std::size_t>(n));
        // An absolute target restarts at the root; a relative one continues from done, which is
        // still the link's folder.
        if (text[0] == '/') done.clear();
        push(text);
        continue;
      }
    }
    done = std::move(next);
  }
  *out = done.empty() ? std::string("/") : done;
  return true;
}
