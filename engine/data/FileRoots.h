// The two roots through which every script file name reaches the disk: the
// program folder (read only for scripts) and the save area (where every write
// lands). A mapping either gives a normalised absolute path that lies inside
// its root or in an allowed-path entry (or anywhere, with unrestricted access
// on), or refuses the name with -1 and an empty output; a refused name is
// never a prefix that a caller could extend. Names are resolved lexically
// ('/' and '\' both separate, "." and ".." are folded) without touching the
// working directory, and every root test respects component boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// ---- roots ------------------------------------------------------------------

// Each root is given as an absolute directory, with or without a final
// separator; it is normalised when set. An empty or null text unsets it. An
// unset save area falls back to Platform_SaveRoot (ENGINE_SAVE_ROOT); with
// no save area every save-area name is refused, and with no program folder
// every program-folder name is, unless an allowed-path entry or unrestricted
// access admits it.
void LoadSave_SetProgramDirectory(const char* directory);
void LoadSave_SetSaveDirectory(const char* directory);
void LoadSave_SetLaunchDirectory(const char* directory);
void LoadSave_SetUnrestrictedAccess(bool unrestricted);
bool LoadSave_UnrestrictedAccess();

// The roots with a final '/', or "" when unset.
std::string LoadSave_ProgramDirectory();
std::string LoadSave_SaveDirectory();

// Room of the mapping outputs that the engine's callers use.
constexpr std::size_t kLoadSavePathRoom = 2048;

// Resolves name against base (an absolute directory) as a full path: '/' and
// '\' both separate components, empty and "." components drop, ".." removes
// the previous one (never above the root). A name starting with a separator
// is absolute. Drive ("C:..."), UNC ("\\srv\x", "//srv/x") and device
// ("\\?\", "\\.\") forms are foreign here and refused, as are empty names and
// a relative name without an absolute base. The result starts with '/' and
// has no final separator unless it is "/".
bool FilePath_Resolve(const char* name, const std::string& base, std::string* out);

// True when path is root or lies below it (component boundaries respected).
bool FilePath_IsInside(const std::string& path, const std::string& root);

// Save-area mapping: the one way every save-area opener (text, binary and
// INI files, buffer loads and saves, image writes) turns a name into a path.
// 0 with the path in out; -1 with out empty when the name is null or empty,
// refused, or its mapped path does not fit in room bytes (a refusal is logged
// as "Error! not allowing file operation with filename '%s'."). A path placed
// in the save area comes out as its real location (symbolic links followed)
// and is refused when that lies outside the real save area: the caller opens
// exactly the string that was checked.
int LoadSave_SavePath(char* out, std::size_t room, const char* name);

// Program-folder mapping, as above; refusals are not logged.
int LoadSave_BundlePath(char* out, std::size_t room, const char* name);

// ---- whole files -----------------------------------------------------------

bool LoadSave_FileExists(const char* name);      // in the program folder
bool LoadSave_SaveFileExists(const char* name);  // in the save area
bool LoadSave_FileExistsAtPath(const char* path);

// A stream on a regular file, or null (PlatformFile_Open).
std::FILE* LoadSave_fopen(const char* path, const char* mode);

// Reads the whole file into out (a std::string always has a NUL after its
// bytes). False, with out empty, when the file does not open or is larger
// than a 32-bit size can hold.
bool LoadSave_ReadWholeFile(const char* path, std::string* out);
bool LoadSave_ReadBundleFile(const char* name, std::string* out);
bool LoadSave_ReadSaveFile(const char* name, std::string* out);

// Asynchronous program-folder read. The callback receives the data (null
// when the file could not be read), its size and the user value, on the
// thread that runs the job; the data is valid only during the call.
using LoadSaveReadCallback = void (*)(const uint8_t* data, int32_t size, void* user);
bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* user);

// How the asynchronous read queues its job: the start-up of the frame loop
// installs the job manager's push here (true when queued). Without one the
// job runs at once on the calling thread.
using LoadSaveJobPush = bool (*)(void (*job)(void* argument), void* argument);
void LoadSave_SetJobPush(LoadSaveJobPush push);
// Queues a job through that push, or runs it at once without one; false
// when the push refused it (the job did not run).
bool LoadSave_PushJob(void (*job)(void* argument), void* argument);

// Maps name into the save area and replaces the file there with the bytes
// (parent folders created). False when the name is refused or any step fails
// (a full device, a file-size limit ...); the old file is then left whole and
// the failure is written to the error console.
bool LoadSave_WriteSaveFile(const char* name, const void* data, std::size_t length);
bool LoadSave_DeleteSaveFile(const char* name);

// Creates the directory part of path (up to its last separator) with every
// missing parent. False when there is no separator or creation fails.
bool LoadSave_CreateParentDirectory(const char* path);

// ---- allowed paths -----------------------------------------------------------

// Entries are normalised as FilePath_Resolve does (relative ones against the
// working directory) and never removed. Readers take no lock: an entry is
// complete before it is published at the front of its list.
struct FileAccessList;
FileAccessList* FileAccess_ReadList();
FileAccessList* FileAccess_WriteList();

// False when the path cannot be resolved.
bool FileAccessList_Add(FileAccessList* list, const char* path, bool directory);
// A directory entry covers path (path equals it or lies below it).
bool FileAccessList_HasDirectory(FileAccessList* list, const char* path);
// A directory entry covers path or a file entry names exactly that path.
bool FileAccessList_Allows(FileAccessList* list, const char* path);

// The operations handed to native extensions. The four adds add only what
// is not covered yet (a directory by a directory entry, a file by any entry).
void FileAccess_AddReadDirectory(const char* path);
void FileAccess_AddReadFile(const char* path);
void FileAccess_AddWriteDirectory(const char* path);
void FileAccess_AddWriteFile(const char* path);
void FileAccess_AddRead(const char* path, bool directory);
bool FileAccess_WriteAllows(const char* path);
bool FileAccess_ReadHasDirectory(const char* path);
