// The file-system built-ins over the two roots. Writes and deletions go only
// to save-area paths; a name the mapping refuses maps to "" and every action
// on "" does nothing. Directory removal is further held to paths strictly
// inside the save area, so neither the area itself nor an allowed folder
// elsewhere can be emptied by a script.
#include "engine/data/FileSystem.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/CsvGrid.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/platform/Directory.h"
#include "engine/platform/PlatformFile.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"

// Script calls are turned into work on mapped paths in two roots, the save area and the program
// folder, with the answers stored as script numbers or strings. Lookups accept a file or directory
// from either root, while rename, copy and directory creation build their targets from the
// save-area mapping alone. The search built-ins share g_fileFind: a first call fills it, next
// calls walk it, and a close or another first call empties it. The file-name functions work on
// text, except that the path and dir ones look on disk when a name has no folder part.
FileSystemHooks FileSystem_Hooks = {};

namespace {

// active is true only while names holds at least one match. index is then the match last handed
// out, or names.size() once the list has run out. The names are gathered up front, so files
// created or removed during a search do not change what it returns.
struct FileFindState {
  bool active = false;
  int32_t index = 0;
  std::vector<std::string> names;
};
FileFindState g_fileFind;

// Turns the status-and-buffer mapping into a string whose emptiness means refusal: status 0 gives
// the path, any other status gives "". The result has to be tested with empty() before it goes to
// a disk call.
std::string SaveAreaPath(const char* name) {
  char path[kLoadSavePathRoom];
  return LoadSave_SavePath(path, sizeof path, name) == 0 ? std::string(path) : std::string();
}

// Same contract as SaveAreaPath for the other root. Results from here are only read, listed or
// tested in this file; no writing built-in takes its target from it.
std::string ProgramFolderPath(const char* name) {
  char path[kLoadSavePathRoom];
  return LoadSave_BundlePath(path, sizeof path, name) == 0 ? std::string(path) : std::string();
}

bool FsIsSeparator(char c) { return c == '/' || c == '\\'; }

// The mapped full path of a name found in the save area, else in the
// program folder; "" when it is in neither.
std::string ExistingFilePath(const char* name) {
  // The save area is asked first, so a saved copy hides a program-folder file of the same name.
  if (LoadSave_SaveFileExists(name)) return SaveAreaPath(name);
  if (LoadSave_FileExists(name)) return ProgramFolderPath(name);
  return std::string();
}

// A path strictly below the save area (the area itself is no target). The
// mapping hands out real locations, so the root is compared as one too.
bool StrictlyInsideSaveArea(const std::string& path) {
  // The trailing '/' has to go before the comparison: "/data/save/" becomes "/data/save", so the
  // area itself fails the inequality below while "/data/save/levels" goes on to the inside test. A
  // root of just "/" keeps its one character.
  std::string root = LoadSave_SaveDirectory();
  // An empty path is a refused name and an empty root gives nothing to compare with; both answer
  // false, so the caller removes nothing.
  if (root.empty() || path.empty()) return false;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // When no real location is found, the trimmed root is compared as it stands.
  std::string real;
  if (PlatformFile_RealLocation(root, &real)) root = real;
  // The inequality settles the root itself, whatever the inside test says about a path equal to
  // its root.
  return path != root && FilePath_IsInside(path, root);
}

void ReturnFsString(RValue* result, const std::string& text) { RValue_AssignString(result, text.c_str()); }

// ---- files ----------------------------------------------------------------------------

void F_FileExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  // Either root is enough. A name found in the program folder settles the answer, and the save
  // area is then not asked.
  RValue_SetReal(result, (LoadSave_FileExists(name) || LoadSave_SaveFileExists(name)) ? 1.0 : 0.0);
}

void F_FileDelete(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  // The existence test comes first, so a name found only in the program folder gives 0 without a
  // deletion being tried.
  RValue_SetReal(result, (LoadSave_SaveFileExists(name) && LoadSave_DeleteSaveFile(name)) ? 1.0 : 0.0);
}

void F_FileRename(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* from = ZqrGS(args, 0);
  const char* to = ZqrGS(args, 1);
  // Failure is stored up front, so the early returns below need not set the result again.
  RValue_SetReal(result, 0.0);
  // Only a file already in the save area can be renamed; one that is present only in the program
  // folder ends here with 0.
  if (!LoadSave_SaveFileExists(from)) return;
  const std::string fromPath = SaveAreaPath(from);
  const std::string toPath = SaveAreaPath(to);
  if (fromPath.empty() || toPath.empty()) return;
  // A status of 0 from the rename is success and reaches the script as 1. Unlike file_copy, no
  // parent folder is made here for the new name.
  RValue_SetReal(result, File_RenameNoReplace(fromPath.c_str(), toPath.c_str()) == 0 ? 1.0 : 0.0);
}

void F_FileCopy(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* source = ZqrGS(args, 0);
  const char* destination = ZqrGS(args, 1);
  // Copying reports 0 for success and -1 for failure, not the 1 and 0 of delete and rename. The -1
  // stands until the last step has worked.
  RValue_SetReal(result, -1.0);
  // The source is read whole before the destination is touched: copying a
  // file onto itself then leaves it as it was, and the destination is
  // replaced in one step, never left half written.
  std::string bytes;
  const std::string sourcePath = ExistingFilePath(source);
  // When no mapped file is found, or reading it fails, the bundle reader is tried with the
  // script's own name, not the mapped path.
  const bool read = (!sourcePath.empty() && LoadSave_ReadWholeFile(sourcePath.c_str(), &bytes)) ||
                    LoadSave_ReadBundleFile(source, &bytes);
  if (!read) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Unable to open source file %s\n", source);
    return;
  }
  const std::string destinationPath = SaveAreaPath(destination);
  // The order matters: the empty test guards the folder creation, and the folder has to exist
  // before the write. Whichever of the three fails, the same line is logged and -1 stays.
  if (destinationPath.empty() || !LoadSave_CreateParentDirectory(destinationPath.c_str()) ||
      !PlatformFile_WriteWholeFile(destinationPath.c_str(), bytes.data(), bytes.size())) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Unable to open destination file %s\n", destination);
    return;
  }
  RValue_SetReal(result, 0.0);
}

// ---- directories ----------------------------------------------------------------------

void F_DirectoryExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  const std::string save = SaveAreaPath(name);
  bool found = !save.empty() && Directory_Exists(save.c_str());
  if (!found) {
    // The program folder is mapped only when the save area has no such directory, since one in
    // either root counts as found.
    const std::string program = ProgramFolderPath(name);
    found = !program.empty() && Directory_Exists(program.c_str());
  }
  RValue_SetReal(result, found ? 1.0 : 0.0);
}

void F_DirectoryCreate(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string path = SaveAreaPath(ZqrGS(args, 0));
  // A refused name stops at the empty test, so Directory_Create is not called with "" and the
  // script gets 0.
  RValue_SetReal(result, (!path.empty() && Directory_Create(path.c_str())) ? 1.0 : 0.0);
}

void F_DirectoryDestroy(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string path = SaveAreaPath(ZqrGS(args, 0));
  // No result is stored whether the directory is removed or the path is turned away; a script that
  // needs to know has to ask directory_exists afterwards.
  if (StrictlyInsideSaveArea(path)) Directory_Destroy(path.c_str());
}

// ---- the file search -------------------------------------------------------------------

bool MaskLists(int32_t attributes, int32_t mask) {
  // The directory bit alone decides for directories: a hidden directory is left out under a mask
  // of FILE_ATTR_HIDDEN and listed under one that has FILE_ATTR_DIRECTORY.
  if (attributes & FILE_ATTR_DIRECTORY) return (mask & FILE_ATTR_DIRECTORY) != 0;
  constexpr int32_t kOtherBits = FILE_ATTR_READONLY | FILE_ATTR_HIDDEN | FILE_ATTR_SYSTEM | FILE_ATTR_ARCHIVE;
  // A mask of 0 or of exactly FILE_ATTR_DIRECTORY lists every plain file. Any other mask needs a
  // shared bit: FILE_ATTR_DIRECTORY | FILE_ATTR_HIDDEN lists directories and hidden files, but not
  // a file with no bits set.
  return mask == 0 || mask == FILE_ATTR_DIRECTORY || (mask & attributes & kOtherBits) != 0;
}

// Lists the matches of one mapped pattern (folder, then the last component
// as the pattern) into the search.
void CollectMatches(const std::string& mappedPattern, int32_t mask) {
  const std::size_t cut = mappedPattern.find_last_of('/');
  if (mappedPattern.empty() || cut == std::string::npos) return;
  // A cut at 0, as in "/a*", would leave an empty folder string, so the root is spelled out.
  const std::string folder = cut == 0 ? std::string("/") : mappedPattern.substr(0, cut);
  const std::string pattern = mappedPattern.substr(cut + 1);
  std::vector<DirectoryEntry> entries;
  // A folder that cannot be listed adds nothing and keeps the matches already gathered from the
  // other root.
  if (!Directory_List(folder.c_str(), pattern.c_str(), &entries)) return;
  for (const DirectoryEntry& entry : entries) {
    if (!MaskLists(entry.attributes, mask)) continue;
    bool present = false;
    // Both roots may hold the same name, and the first one found stands for both. Each entry is
    // compared with the whole list, so the work grows with the square of the number of matches.
    for (const std::string& name : g_fileFind.names) present = present || name == entry.name;
    if (!present) g_fileFind.names.push_back(entry.name);
  }
}

void F_FileFindFirst(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* pattern = ZqrGS(args, 0);
  const int32_t mask = ZqrGI32(args, 1);
  // Clearing first sets the index back to 0 and ends any earlier search, so a search started
  // inside another one's loop replaces the outer one.
  FileFindList_Clear();
  // Save-area matches lead the list, followed by the program-folder names not already in it.
  CollectMatches(SaveAreaPath(pattern), mask);
  CollectMatches(ProgramFolderPath(pattern), mask);
  g_fileFind.active = !g_fileFind.names.empty();
  ReturnFsString(result, g_fileFind.active ? g_fileFind.names[0] : std::string());
}

void F_FileFindNext(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  std::string name;
  if (g_fileFind.active) {
    // F_FileFindFirst handed out names[0], so the index moves before a name is read. With two
    // matches the calls give names[1], then "" with the index at 2; later calls step to 3 and are
    // set back to 2, so the index cannot run away.
    ++g_fileFind.index;
    if (g_fileFind.index >= 0 && static_cast<std::size_t>(g_fileFind.index) < g_fileFind.names.size())
      name = g_fileFind.names[static_cast<std::size_t>(g_fileFind.index)];
    else
      g_fileFind.index = static_cast<int32_t>(g_fileFind.names.size());
  }
  ReturnFsString(result, name);
}

void F_FileFindClose(RValue*, CInstance*, CInstance*, int32_t, RValue*) { FileFindList_Clear(); }

void F_FileAttributes(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  const int32_t mask = ZqrGI32(args, 1);
  int32_t attributes = -1;
  const std::string save = SaveAreaPath(name);
  if (!save.empty()) attributes = File_GetAttributes(save.c_str());
  // The starting -1 and a negative reading lead the same way, so a refused save-area name and a
  // file missing there both fall through to the program folder.
  if (attributes < 0) {
    const std::string program = ProgramFolderPath(name);
    if (!program.empty()) attributes = File_GetAttributes(program.c_str());
  }
  // A missing file gives 0, and so does a file with none of the mask's bits; the result alone does
  // not tell them apart.
  RValue_SetReal(result, attributes < 0 ? 0.0 : static_cast<double>(attributes & mask));
}

// ---- file names ------------------------------------------------------------------------

void F_FilenameName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnFsString(result, Filename_GetName(ZqrGS(args, 0)));
}

// The folder of a bare name, through the mapping of the root that has it;
// with a final '/'.
std::string MappedFolder(const char* name) {
  const std::string path = ExistingFilePath(name);
  const std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

void F_FilenamePath(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  std::string folder = Filename_FolderPart(name);
  // The disk is asked only for a non-empty name without a separator. "maps/a.txt" gives "maps/"
  // from its text, whether or not the file exists.
  if (folder.empty() && *name != '\0') folder = MappedFolder(name);
  ReturnFsString(result, folder);
}

void F_FilenameDir(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  std::string folder = Filename_FolderPart(name);
  if (folder.empty() && *name != '\0') folder = MappedFolder(name);
  // One trailing separator is dropped, but a folder that is only "/" keeps it: "maps/a.txt" gives
  // "maps" and "/a.txt" gives "/", not an empty string that reads as no folder.
  if (folder.size() > 1 && FsIsSeparator(folder.back())) folder.pop_back();
  ReturnFsString(result, folder);
}

void F_FilenameDrive(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnFsString(result, Filename_GetDrive(ZqrGS(args, 0)));
}

void F_FilenameExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  ReturnFsString(result, Filename_Ext(ZqrGS(args, 0)));
}

void F_FilenameChangeExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  ReturnFsString(result, Filename_ChangeExt(name, ZqrGS(args, 1)));
}

// ---- command line, environment, CSV -------------------------------------------------------

void F_ParameterCount(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, Parameter_Count());
}

void F_ParameterString(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  std::string text;
  // The bool can be ignored because Parameter_Get clears text first, so an index out of range
  // gives "".
  Parameter_Get(ZqrGI32(args, 0), &text);
  ReturnFsString(result, text);
}

void F_EnvironmentGetVariable(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The returned text is released here, and only after the result has been assigned from it. A
  // null return reaches the script as "".
  char* value = Env_GetVariable(ZqrGS(args, 0));
  RValue_AssignString(result, value != nullptr ? value : "");
  MemoryManager_Free(value);
}

void F_LoadCsv(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1.0);
  // argc is tested before args[0] is looked at. A missing or non-string argument raises the error
  // with -1 already stored as the result.
  if (argc < 1 || RValue_Kind(&args[0]) != VALUE_STRING) {
    Error_Raise("load_csv - parameter should be a filename");
    return;
  }
  RValue_SetReal(result, Csv_LoadToGrid(RValue_StringText(&args[0])));
}

// A new row is enough to publish a handler, because FileSystem_BuiltinList takes the count from
// the array's size. The number in each row matches the arguments its handler reads.
const BuiltinListEntry kFileSystemBuiltins[] = {
    {"file_exists", &F_FileExists, 1},
    {"file_delete", &F_FileDelete, 1},
    {"file_rename", &F_FileRename, 2},
    {"file_copy", &F_FileCopy, 2},
    {"directory_exists", &F_DirectoryExists, 1},
    {"directory_create", &F_DirectoryCreate, 1},
    {"directory_destroy", &F_DirectoryDestroy, 1},
    {"file_find_first", &F_FileFindFirst, 2},
    {"file_find_next", &F_FileFindNext, 0},
    {"file_find_close", &F_FileFindClose, 0},
    {"file_attributes", &F_FileAttributes, 2},
    {"filename_name", &F_FilenameName, 1},
    {"filename_path", &F_FilenamePath, 1},
    {"filename_dir", &F_FilenameDir, 1},
    {"filename_drive", &F_FilenameDrive, 1},
    {"filename_ext", &F_FilenameExt, 1},
    {"filename_change_ext", &F_FilenameChangeExt, 2},
    {"parameter_count", &F_ParameterCount, 0},
    {"parameter_string", &F_ParameterString, 1},
    {"environment_get_variable", &F_EnvironmentGetVariable, 1},
    {"load_csv", &F_LoadCsv, 1},
};

}  // namespace

// An unset hook counts as an empty command line, which makes Parameter_Get refuse every index.
int32_t Parameter_Count() { return FileSystem_Hooks.parameterCount ? FileSystem_Hooks.parameterCount() : 0; }

bool Parameter_Get(int32_t index, std::string* out) {
  out->clear();
  // The two hooks are separate, so a count without a word getter is refused too. With a count of
  // 3, indices 0 to 2 pass.
  if (index < 0 || index >= Parameter_Count() || FileSystem_Hooks.parameter == nullptr) return false;
  const char* text = FileSystem_Hooks.parameter(index);
  if (text == nullptr) return false;
  *out = text;
  return true;
}

void FileFindList_Clear() {
  g_fileFind.active = false;
  g_fileFind.index = 0;
  g_fileFind.names.clear();
}

std::string Filename_Ext(const char* name) {
  // The last dot decides and stays in the result: "a.tar.gz" gives ".gz" and "readme" gives "".
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr ? std::string(dot) : std::string();
}

std::string Filename_ChangeExt(const char* name, const char* extension) {
  const char* dot = std::strrchr(name, '.');
  // The old extension goes together with its dot: "a.txt" with ".bak" gives "a.bak", and with ""
  // it gives "a".
  if (dot != nullptr) return std::string(name, static_cast<std::size_t>(dot - name)) + extension;
  // For a name without a dot, one is added only when the extension is non-empty and lacks it: "a"
  // becomes "a.bak" with either "bak" or ".bak", and stays "a" with "".
  if (*extension == '\0' || *extension == '.') return std::string(name) + extension;
  return std::string(name) + "." + extension;
}

std::string Filename_FolderPart(const char* name) {
  // One scan finds the last separator of either kind, so mixed paths work: "maps\a/b.txt" gives
  // "maps\a/".
  const char* last = nullptr;
  for (const char* p = name; *p != '\0'; ++p) {
    if (FsIsSeparator(*p)) last = p;
  }
  return last != nullptr ? std::string(name, static_cast<std::size_t>(last - name + 1)) : std::string();
}

const BuiltinListEntry* FileSystem_BuiltinList(std::size_t* count) {
  *count = sizeof kFileSystemBuiltins / sizeof kFileSystemBuiltins[0];
  // The table lives as long as the program, so the caller may keep the pointer and must not free
  // it.
  return kFileSystemBuiltins;
}
