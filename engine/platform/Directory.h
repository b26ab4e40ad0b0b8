// Folder and file-name primitives on UTF-8 paths, shared by the runner's
// services and the file-system built-ins. Invariant: Directory_Destroy never
// leaves the tree it was given: a symbolic link inside it is removed as a
// link, never followed, so a link to a folder elsewhere cannot make it
// delete what lies there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A folder is there (following links).
bool Directory_Exists(const char* path);
// Creates the folder with every missing parent. False for an empty path or
// when the folder still does not exist afterwards; that failure also prints
// "Error creating directory %s (error code %u)\n" on the debug stream.
bool Directory_Create(const char* path);
// Creates this one folder (its parent must exist); true when it exists
// afterwards.
bool Directory_CreateOne(const char* path);
// Removes the folder and everything below it, write-protected entries
// included. The walk stops at the first failure and leaves the rest; false
// then (and for a path that is no folder).
bool Directory_Destroy(const char* path);
// The process's current folder; "" when it cannot be read.
std::string Directory_GetCurrent();

// A regular file is there (not a folder or device).
bool File_Exists(const char* path);
// 0 on success, else the system's error number.
int File_Rename(const char* from, const char* to);
// Renames without ever replacing: fails (EEXIST) when something already has
// the new name, decided by the kernel in the same step as the rename.
// 0 on success, else the system's error number.
int File_RenameNoReplace(const char* from, const char* to);

// Attribute bits of the file-system built-ins.
constexpr int32_t FILE_ATTR_READONLY = 1;
constexpr int32_t FILE_ATTR_HIDDEN = 2;
constexpr int32_t FILE_ATTR_SYSTEM = 4;
constexpr int32_t FILE_ATTR_DIRECTORY = 16;
constexpr int32_t FILE_ATTR_ARCHIVE = 32;

// The attributes of what path names (links followed): read-only when the
// owner cannot write it, hidden when its name starts with ".", directory for
// a folder, archive for a regular file; never system. -1 when nothing is
// there.
int32_t File_GetAttributes(const char* path);

// One entry of a folder listing: the plain name and its attributes.
struct DirectoryEntry {
  std::string name;
  int32_t attributes;
};
// The entries of folder whose names match pattern ('*' any run, '?' one
// byte, ASCII letters without regard to case), "." and ".." left out, in the
// order the system gives them. An entry that vanishes while it is examined
// is skipped. False when the folder cannot be read.
bool Directory_List(const char* folder, const char* pattern, std::vector<DirectoryEntry>* out);
// The wildcard test Directory_List applies.
bool Filename_MatchesPattern(const char* name, const char* pattern);

// The text from the last "." (with it), "" when there is none after the
// last separator.
std::string Filename_GetExtension(const char* name);
// The text after the last "\" or "/"; the whole name when there is none.
std::string Filename_GetName(const char* name);
// The drive part ("C:"); always "" for the paths of this system, and for
// names that have none.
std::string Filename_GetDrive(const char* name);

// The system's temporary folder ($TMPDIR when it is an absolute path, else
// "/tmp"), ending with "/".
std::string Platform_TempPath();
// The running program's full path (/proc/self/exe); "" when unknown.
std::string Platform_ProgramPath();
