// Root mapping and whole-file access. The roots are kept normalised (no
// final separator) behind one mutex and copied out for each mapping, so the
// mappings run on any thread. A mapped path is built only from a root and a
// folded remainder below one of the roots that contain the resolved name, so
// it cannot climb out of the root it was placed under, and a save-area path
// is handed out as its real location (links followed), checked again under
// the real root, so no link inside the save area leads a caller out of it.
#include "engine/data/FileRoots.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/platform/Console.h"
#include "engine/platform/PlatformFile.h"
#include "engine/platform/SaveRoot.h"

namespace {

struct Roots {
  std::string program;  // normalised, no final '/'; "" when unset
  std::string save;
  std::string launch;
  bool unrestricted = false;
};

std::mutex g_rootsMutex;
Roots g_roots;
bool g_saveFromPlatform = false;  // g_roots.save came from Platform_SaveRoot
std::atomic<LoadSaveJobPush> g_jobPush{nullptr};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string NormaliseRoot(const char* directory) {
  std::string out;
  if (directory == nullptr || *directory == '\0' || !IsSeparator(directory[0])) return out;
  if (!FilePath_Resolve(directory, std::string(), &out)) out.clear();
  return out;
}

Roots SnapshotRoots() {
  std::lock_guard<std::mutex> lock(g_rootsMutex);
  if (g_roots.save.empty() && !g_saveFromPlatform) {
    // ENGINE_SAVE_ROOT, or the data folder without a game name (refused):
    // asked once, so a missing save area is not searched on every call.
    g_saveFromPlatform = true;
    g_roots.save = NormaliseRoot(Platform_SaveRoot(nullptr).c_str());
  }
  return g_roots;
}

// root + '/' + the part of path below inside (which contains path).
std::string Rebase(const std::string& root, const std::string& path, const std::string& inside) {
  std::size_t at = inside.size();
  while (at < path.size() && path[at] == '/') ++at;
  std::string out = root;
  if (at < path.size()) {
    if (out.empty() || out.back() != '/') out += '/';
    out.append(path, at, std::string::npos);
  }
  return out;
}

bool HasForeignForm(const char* name) {
  if (IsSeparator(name[0]) && IsSeparator(name[1])) return true;  // UNC, \\?\ and \\.\ forms
  const unsigned char first = static_cast<unsigned char>(name[0]);
  return ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) && name[1] == ':';
}

int Emit(char* out, std::size_t room, const std::string& path) {
  if (out == nullptr || room == 0) return -1;
  if (path.empty() || path.size() + 1 > room) {
    out[0] = '\0';
    return -1;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}

int Refuse(char* out, std::size_t room) {
  if (out != nullptr && room > 0) out[0] = '\0';
  return -1;
}

void LogRefusal(const std::string& path) {
  Platform_ConsolePrintf(PlatformConsole::Debug, "Error! not allowing file operation with filename '%s'.\n",
                         path.c_str());
}

// A path placed in the save area is followed through the links that exist
// on disk now and given back as the real location, which is what the caller
// opens: a link inside the save area that leads out of it (to a folder or a
// file, existing or not) is refused unless the real location is itself on
// the write list. The lexical check alone cannot see links.
std::string ConfineToSaveArea(const std::string& placed, const Roots& roots) {
  std::string real;
  std::string realRoot;
  if (!PlatformFile_RealLocation(placed, &real) || !PlatformFile_RealLocation(roots.save, &realRoot)) {
    LogRefusal(placed);
    return std::string();
  }
  if (FilePath_IsInside(real, realRoot) || FileAccessList_Allows(FileAccess_WriteList(), real.c_str())) return real;
  LogRefusal(placed);
  return std::string();
}

std::string MapSaveName(const char* name, const Roots& roots) {
  std::string full;
  const bool relative = !IsSeparator(name[0]);
  if (HasForeignForm(name) || !FilePath_Resolve(name, roots.save, &full)) {
    LogRefusal(name);
    return std::string();
  }
  const bool allowed = FileAccessList_Allows(FileAccess_WriteList(), full.c_str());
  if (!roots.unrestricted && !roots.save.empty()) {
    // A relative name was resolved against the save area, so only that root
    // applies to it; an absolute one is moved from the innermost root that
    // holds it (working directory, launch directory or program folder) to
    // the same place in the save area, or stays where it is inside it.
    std::string best;
    if (FilePath_IsInside(full, roots.save)) best = roots.save;
    if (!relative) {
      const std::string working = PlatformFile_WorkingDirectory();
      for (const std::string* root : {&working, &roots.launch, &roots.program}) {
        if (!root->empty() && root->size() > best.size() && FilePath_IsInside(full, *root)) best = *root;
      }
    }
    if (!best.empty()) {
      std::string result = ConfineToSaveArea(Rebase(roots.save, full, best), roots);
      if (allowed && !result.empty()) {
        Platform_ConsolePrintf(PlatformConsole::Debug, "Warning! Save location - redirected to: '%s'\n",
                               result.c_str());
      }
      return result;
    }
  }
  if (roots.unrestricted || allowed) return full;
  LogRefusal(full);
  return std::string();
}

std::string MapBundleName(const char* name, const Roots& roots) {
  std::string full;
  const std::string working = PlatformFile_WorkingDirectory();
  if (HasForeignForm(name) || !FilePath_Resolve(name, working, &full)) return std::string();
  if (!roots.program.empty()) {
    if (!working.empty() && FilePath_IsInside(full, working)) {
      return FilePath_IsInside(full, roots.program) ? full : Rebase(roots.program, full, working);
    }
    if (!roots.launch.empty() && FilePath_IsInside(full, roots.launch)) {
      return Rebase(roots.program, full, roots.launch);
    }
    if (FilePath_IsInside(full, roots.program)) return full;
  }
  if (roots.unrestricted || FileAccessList_Allows(FileAccess_ReadList(), full.c_str())) return full;
  return std::string();
}

struct AsyncRead {
  std::string path;
  LoadSaveReadCallback callback;
  void* user;
};

void LoadSave_ReadBundleFileJob(void* argument) {
  auto* request = static_cast<AsyncRead*>(argument);
  std::string data;
  if (LoadSave_ReadWholeFile(request->path.c_str(), &data)) {
    request->callback(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size()),
                      request->user);
  } else {
    request->callback(nullptr, 0, request->user);
  }
  delete request;
}

}  // namespace

// ---- roots ------------------------------------------------------------------

void LoadSave_SetProgramDirectory(const char* directory) {
  std::string root = NormaliseRoot(directory);
  std::lock_guard<std::mutex> lock(g_rootsMutex);
  g_roots.program = std::move(root);
}

void LoadSave_SetSaveDirectory(const char* directory) {
  std::string root = NormaliseRoot(directory);
  std::lock_guard<std::mutex> lock(g_rootsMutex);
  g_roots.save = std::move(root);
  g_saveFromPlatform = !g_roots.save.empty() || (directory != nullptr && *directory != '\0');
}

void LoadSave_SetLaunchDirectory(const char* directory) {
  // An empty launch directory would contain every path, so it means "none".
  std::string root = NormaliseRoot(directory);
  std::lock_guard<std::mutex> lock(g_rootsMutex);
  g_roots.launch = std::move(root);
}

void LoadSave_SetUnrestrictedAccess(bool unrestricted) {
  std::lock_guard<std::mutex> lock(g_rootsMutex);
  g_roots.unrestricted = unrestricted;
}

bool LoadSave_UnrestrictedAccess() {
  std::lock_guard<std::mutex> lock(g_rootsMutex);
  return g_roots.unrestricted;
}

static std::string WithFinalSeparator(const std::string& root) {
  if (root.empty() || root.back() == '/') return root;
  return root + '/';
}

std::string LoadSave_ProgramDirectory() { return WithFinalSeparator(SnapshotRoots().program); }
std::string LoadSave_SaveDirectory() { return WithFinalSeparator(SnapshotRoots().save); }

// ---- paths ------------------------------------------------------------------

bool FilePath_Resolve(const char* name, const std::string& base, std::string* out) {
  out->clear();
  if (name == nullptr || *name == '\0' || HasForeignForm(name)) return false;
  std::vector<std::string> parts;
  auto addComponents = [&parts](const char* text, std::size_t length) {
    std::size_t at = 0;
    while (at < length) {
      std::size_t end = at;
      while (end < length && !IsSeparator(text[end])) ++end;
      const std::size_t n = end - at;
      if (n == 2 && text[at] == '.' && text[at + 1] == '.') {
        if (!parts.empty()) parts.pop_back();
      } else if (n > 0 && !(n == 1 && text[at] == '.')) {
        parts.emplace_back(text + at, n);
      }
      at = end + 1;
    }
  };
  if (!IsSeparator(name[0])) {
    if (base.empty() || !IsSeparator(base[0]) || HasForeignForm(base.c_str())) return false;
    addComponents(base.data(), base.size());
  }
  addComponents(name, std::strlen(name));
  std::string result;
  for (const std::string& part : parts) {
    result += '/';
    result += part;
  }
  if (result.empty()) result.push_back('/');
  *out = std::move(result);
  return true;
}

bool FilePath_IsInside(const std::string& path, const std::string& root) {
  std::size_t n = root.size();
  while (n > 1 && root[n - 1] == '/') --n;  // "/a/" tests as "/a"; "/" stays
  if (n == 0 || path.size() < n || path.compare(0, n, root, 0, n) != 0) return false;
  return path.size() == n || root[n - 1] == '/' || path[n] == '/';
}

int LoadSave_SavePath(char* out, std::size_t room, const char* name) {
  if (name == nullptr || *name == '\0') return Refuse(out, room);
  const std::string mapped = MapSaveName(name, SnapshotRoots());
  if (mapped.empty()) return Refuse(out, room);
  if (mapped.size() + 1 > room) {
    LogRefusal(mapped);
    return Refuse(out, room);
  }
  return Emit(out, room, mapped);
}

int LoadSave_BundlePath(char* out, std::size_t room, const char* name) {
  if (name == nullptr || *name == '\0') return Refuse(out, room);
  return Emit(out, room, MapBundleName(name, SnapshotRoots()));
}

// ---- whole files -----------------------------------------------------------

bool LoadSave_FileExistsAtPath(const char* path) {
  std::FILE* stream = PlatformFile_Open(path, "rb");
  if (stream == nullptr) return false;
  std::fclose(stream);
  return true;
}

bool LoadSave_FileExists(const char* name) {
  char path[kLoadSavePathRoom];
  return LoadSave_BundlePath(path, sizeof path, name) == 0 && LoadSave_FileExistsAtPath(path);
}

bool LoadSave_SaveFileExists(const char* name) {
  char path[kLoadSavePathRoom];
  return LoadSave_SavePath(path, sizeof path, name) == 0 && LoadSave_FileExistsAtPath(path);
}

std::FILE* LoadSave_fopen(const char* path, const char* mode) { return PlatformFile_Open(path, mode); }

bool LoadSave_ReadWholeFile(const char* path, std::string* out) {
  out->clear();
  std::FILE* stream = PlatformFile_Open(path, "rb");
  if (stream == nullptr) return false;
  bool ok = false;
  if (fseeko(stream, 0, SEEK_END) == 0) {
    const off_t size = ftello(stream);
    // The size travels as a signed 32-bit count, with room for the NUL.
    if (size >= 0 && size < 0x7FFFFFFF && fseeko(stream, 0, SEEK_SET) == 0) {
      out->resize(static_cast<std::size_t>(size));
      ok = std::fread(out->data(), 1, out->size(), stream) == out->size();
    }
  }
  std::fclose(stream);
  if (!ok) out->clear();
  return ok;
}

bool LoadSave_ReadBundleFile(const char* name, std::string* out) {
  char path[kLoadSavePathRoom];
  if (LoadSave_BundlePath(path, sizeof path, name) != 0) {
    out->clear();
    return false;
  }
  return LoadSave_ReadWholeFile(path, out);
}

bool LoadSave_ReadSaveFile(const char* name, std::string* out) {
  char path[kLoadSavePathRoom];
  if (LoadSave_SavePath(path, sizeof path, name) != 0) {
    out->clear();
    return false;
  }
  return LoadSave_ReadWholeFile(path, out);
}

void LoadSave_SetJobPush(LoadSaveJobPush push) { g_jobPush.store(push); }

bool LoadSave_PushJob(void (*job)(void* argument), void* argument) {
  const LoadSaveJobPush push = g_jobPush.load();
  if (push == nullptr) {
    job(argument);
    return true;
  }
  return push(job, argument);
}

bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* user) {
  if (name == nullptr || callback == nullptr) return false;
  char path[kLoadSavePathRoom];
  // A refused name still queues the job, which reports it as unreadable.
  LoadSave_BundlePath(path, sizeof path, name);
  auto* request = new AsyncRead{path, callback, user};
  const LoadSaveJobPush push = g_jobPush.load();
  if (push == nullptr) {
    LoadSave_ReadBundleFileJob(request);
    return true;
  }
  if (!push(&LoadSave_ReadBundleFileJob, request)) {
    delete request;
    return false;
  }
  return true;
}

bool LoadSave_CreateParentDirectory(const char* path) {
  if (path == nullptr) return false;
  const std::string full(path);
  std::size_t cut = full.find_last_of('\\');
  if (cut == std::string::npos) cut = full.find_last_of('/');
  if (cut == std::string::npos) return false;
  if (cut == 0) return true;  // the file sits in "/"
  return PlatformFile_MakeDirectories(full.substr(0, cut).c_str());
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, std::size_t length) {
  // Every failed save is told on the error console: the data did not reach
  // the disk, and the caller's result alone is easy to miss.
  char path[kLoadSavePathRoom];
  if (LoadSave_SavePath(path, sizeof path, name) != 0) {
    Platform_ConsolePrintf(PlatformConsole::Error, "Error! could not save '%s': the name is not allowed\n",
                           name != nullptr ? name : "");
    return false;
  }
  LoadSave_CreateParentDirectory(path);
  if (PlatformFile_WriteWholeFile(path, data, length)) return true;
  const int reason = errno;
  Platform_ConsolePrintf(PlatformConsole::Error, "Error! could not save '%s' (%zu bytes): %s; the old file is kept\n",
                         path, length, std::strerror(reason));
  return false;
}

bool LoadSave_DeleteSaveFile(const char* name) {
  char path[kLoadSavePathRoom];
  if (LoadSave_SavePath(path, sizeof path, name) != 0) return false;
  return PlatformFile_Remove(path);
}

// ---- allowed paths -----------------------------------------------------------

struct FileAccessEntry {
  std::string path;
  bool directory;
  FileAccessEntry* next;
};

struct FileAccessList {
  std::atomic<FileAccessEntry*> head{nullptr};
};

namespace {

FileAccessList g_readList;
FileAccessList g_writeList;

bool NormaliseQuery(const char* path, std::string* out) {
  if (path == nullptr || *path == '\0') return false;
  return FilePath_Resolve(path, PlatformFile_WorkingDirectory(), out);
}

}  // namespace

FileAccessList* FileAccess_ReadList() { return &g_readList; }
FileAccessList* FileAccess_WriteList() { return &g_writeList; }

bool FileAccessList_Add(FileAccessList* list, const char* path, bool directory) {
  std::string normal;
  if (list == nullptr || !NormaliseQuery(path, &normal)) return false;
  auto* entry = new FileAccessEntry{std::move(normal), directory, list->head.load(std::memory_order_acquire)};
  // Entries are never removed, so a failed exchange only means another entry
  // went in first: link behind it and try again.
  while (!list->head.compare_exchange_weak(entry->next, entry, std::memory_order_release,
                                           std::memory_order_acquire)) {
  }
  return true;
}

static const FileAccessEntry* FindEntry(FileAccessList* list, const char* path, bool directoriesOnly) {
  std::string normal;
  if (list == nullptr || !NormaliseQuery(path, &normal)) return nullptr;
  for (const FileAccessEntry* entry = list->head.load(std::memory_order_acquire); entry != nullptr;
       entry = entry->next) {
    if (entry->directory) {
      if (FilePath_IsInside(normal, entry->path)) return entry;
    } else if (!directoriesOnly && normal == entry->path) {
      return entry;
    }
  }
  return nullptr;
}

bool FileAccessList_HasDirectory(FileAccessList* list, const char* path) {
  return FindEntry(list, path, true) != nullptr;
}

bool FileAccessList_Allows(FileAccessList* list, const char* path) {
  return FindEntry(list, path, false) != nullptr;
}

void FileAccess_AddReadDirectory(const char* path) {
  if (!FileAccessList_HasDirectory(&g_readList, path)) FileAccessList_Add(&g_readList, path, true);
}

void FileAccess_AddReadFile(const char* path) {
  if (!FileAccessList_Allows(&g_readList, path)) FileAccessList_Add(&g_readList, path, false);
}

void FileAccess_AddWriteDirectory(const char* path) {
  if (!FileAccessList_HasDirectory(&g_writeList, path)) FileAccessList_Add(&g_writeList, path, true);
}

void FileAccess_AddWriteFile(const char* path) {
  if (!FileAccessList_Allows(&g_writeList, path)) FileAccessList_Add(&g_writeList, path, false);
}

void FileAccess_AddRead(const char* path, bool directory) { FileAccessList_Add(&g_readList, path, directory); }

bool FileAccess_WriteAllows(const char* path) { return FileAccessList_Allows(&g_writeList, path); }

bool FileAccess_ReadHasDirectory(const char* path) { return FileAccessList_HasDirectory(&g_readList, path); }
