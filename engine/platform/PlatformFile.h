// The engine's file-system calls on UTF-8 paths (POSIX). Every open goes
// through PlatformFile_Open, which hands back a stream only for a regular
// file: a directory, device or pipe never passes for a file, and the check is
// made on the descriptor that was opened, so nothing can be swapped in
// between. Paths are used exactly as given: nothing here maps or checks
// names against a root; that is the caller's job (PlatformFile_RealLocation
// tells it where a path really leads).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct PlatformFileInfo {
  int64_t size = 0;
  int64_t modifiedSeconds = 0;  // since the epoch
  bool isDirectory = false;
  bool isRegular = false;
};

// Opens a regular file with a C mode ("r", "rb", "w", "wb+", "a", "r+" ...;
// 'b' and 't' are accepted and ignored). Write modes create the file (mode
// 0666 less the umask); "w" empties it only after it is known to be a regular
// file. Null, with errno set, when the path does not name a regular file or
// cannot be opened.
std::FILE* PlatformFile_Open(const char* path, const char* mode);

// Status of what the path names, following symbolic links; false when
// nothing is there.
bool PlatformFile_Stat(const char* path, PlatformFileInfo* info);
bool PlatformFile_Exists(const char* path);
bool PlatformFile_IsDirectory(const char* path);
bool PlatformFile_IsRegular(const char* path);

// Creates the directory and every missing parent; true when it is a
// directory afterwards.
bool PlatformFile_MakeDirectories(const char* path);

// Removes a file (never a directory); true when it was removed.
bool PlatformFile_Remove(const char* path);

// Renames within one file system, replacing a file at the destination.
bool PlatformFile_Rename(const char* from, const char* to);

// Replaces the file at path with the bytes as one step: they are written to
// a new file beside it, which is then renamed over it, so a failed write
// leaves the old file whole. False, with errno telling why, when any step
// fails (a full device, a file-size limit, a folder that cannot be written).
bool PlatformFile_WriteWholeFile(const char* path, const void* data, std::size_t length);
// The file an environment variable names (the scripted backends' input):
// true with an empty path when the variable is unset or empty; false with
// "<path>: cannot be read" in error when the file cannot be read.
bool PlatformFile_ReadNamedByEnvironment(const char* variable, std::string* path, std::string* text,
                                         std::string* error);

// The process's current directory without a final '/' ("/" for the root);
// empty when it cannot be read.
std::string PlatformFile_WorkingDirectory();

// Where an absolute path leads on disk now: every symbolic link in the part
// of it that exists is followed (relative targets from the link's folder,
// at most 40 links), and the part that does not exist yet is appended as it
// is, so the result has no link in it and no "." or ".." component. A link
// as the last component counts even when its target is missing (creating
// the file would follow it). False for a relative path, a link loop or a
// component that cannot be examined.
bool PlatformFile_RealLocation(const std::string& path, std::string* out);
