// The script file handles: two independent tables of 32 slots, one for
// binary and one for text files. Slot 0 is never used, so handles are 1..31
// in each table and a text and a binary handle may carry the same number.
// A slot holds a LoadSaveFile from its open to its close; a handle outside
// 1..31 or naming a free slot is never open.
//
// These are the bodies of the file built-ins. Misuse that the script must
// see is returned through error (a fixed text, null when none); the built-in
// raises it as a script error after storing the result. Open failures are
// only logged. Main thread only.
#pragma once

#include <cstdint>
#include <string>

constexpr int kFileSlotCount = 32;

// Empties both tables (registration of the file built-ins); open files are
// dropped without being written.
void FileTable_Reset();
// Game end: every open binary file is closed as file_bin_close closes it;
// open text files are dropped and their writes lost.
void FileTable_CloseAll();

// Binary files. Modes: 0 read, 1 write (starts empty), anything else read
// and write (old bytes kept, position 0).
int32_t FileBin_Open(const char* name, int32_t mode, const char** error);
void FileBin_Rewrite(int32_t handle, const char** error);
int32_t FileBin_Close(int32_t handle, const char** error);
int32_t FileBin_Position(int32_t handle, const char** error);
int32_t FileBin_Size(int32_t handle, const char** error);
void FileBin_Seek(int32_t handle, int32_t position, const char** error);
int32_t FileBin_ReadByte(int32_t handle, const char** error);
void FileBin_WriteByte(int32_t handle, int32_t value, const char** error);

// Text files.
int32_t FileText_OpenRead(const char* name, const char** error);
int32_t FileText_OpenWrite(const char* name, const char** error);
int32_t FileText_OpenAppend(const char* name, const char** error);
// text null stands for an argument that is not a string.
int32_t FileText_OpenFromString(const char* text, const char** error);
int32_t FileText_Close(int32_t handle, const char** error);
std::string FileText_ReadString(int32_t handle, const char** error);
double FileText_ReadReal(int32_t handle, const char** error);
std::string FileText_Readln(int32_t handle, const char** error);
bool FileText_Eof(int32_t handle, const char** error);
bool FileText_Eoln(int32_t handle, const char** error);
void FileText_WriteString(int32_t handle, const char* text, const char** error);
void FileText_WriteReal(int32_t handle, double value, const char** error);
void FileText_Writeln(int32_t handle, const char** error);

// The full path a slot was opened on ("FileFromString" for a text file made
// from a string), or "" for a free slot or bad handle.
std::string FileBin_SlotName(int32_t handle);
std::string FileText_SlotName(int32_t handle);
