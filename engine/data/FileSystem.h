// The file-system built-ins: tests, copies, renames and deletions of files,
// directories, the one file search, file-name parts, the command line, the
// environment and load_csv. Invariant: every name a script gives passes the
// save-area or program-folder mapping before the disk is touched; whatever
// changes on disk lies strictly inside the save area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The command line's kept words (filled by the run area's start-up).
struct FileSystemHooks {
  int32_t (*parameterCount)();
  const char* (*parameter)(int32_t index);  // null outside the list
};
extern FileSystemHooks FileSystem_Hooks;

// Parameter_Count and Parameter_Get for other engine parts: the count, and
// a copy of a word (false outside 0 .. count - 1).
int32_t Parameter_Count();
bool Parameter_Get(int32_t index, std::string* out);

// The one file search: empties the list and ends any search.
void FileFindList_Clear();

// The file-name functions on the text as given ('\' and '/' both separate).
std::string Filename_Ext(const char* name);
std::string Filename_ChangeExt(const char* name, const char* extension);
// The folder part with its final separator, "" when there is none.
std::string Filename_FolderPart(const char* name);

struct BuiltinListEntry;
const BuiltinListEntry* FileSystem_BuiltinList(std::size_t* count);
