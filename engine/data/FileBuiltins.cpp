// Built-in wrappers of the file handle tables and the open INI file. They
// hold no state: all of it is in FileTable and IniOpenFile. Each result is
// stored before any error is raised.
#include "engine/data/FileBuiltins.h"

#include <string>

#include "engine/data/FileTable.h"
#include "engine/data/IniOpenFile.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"

namespace {

// Adapts script calls to the file handle tables and the open INI file. A wrapper first compares
// its argument count and returns with the result untouched on a mismatch. It then converts the
// arguments, calls the matching table function with an error pointer preset to null, and passes
// the outcome to ReturnRealOrRaise, ReturnString or RaiseIf, which raise only if that pointer was
// set. Opening and closing the INI file have no such pointer. The two lists at the end bind script
// names to wrappers, and the registration function empties the file tables before handing the
// lists over.
bool CheckFileArgs(int32_t argc, int32_t expected) {
  if (argc == expected) return true;
  // The name comes from CurrentBuiltin, so one message serves the whole group without each wrapper
  // passing its own name.
  Error_Raise("%s() - wrong number of arguments", BuiltinFunction_Name(CurrentBuiltin));
  return false;
}

// The message goes through "%s" instead of being the format itself, so a percent sign in it is
// printed and not taken as a conversion.
void RaiseIf(const char* error) {
  if (error != nullptr) Error_Raise("%s", error);
}

// Handles, sizes and positions arrive as int32 and widen to double without loss, so one helper
// serves them and the real numbers alike.
void ReturnRealOrRaise(RValue* result, double value, const char* error) {
  RValue_SetReal(result, value);
  RaiseIf(error);
}

// The text passes through c_str(), so a zero byte inside it would end the script string there. The
// std::string belongs to the caller and outlives the assignment.
void ReturnString(RValue* result, const std::string& text, const char* error) {
  RValue_AssignString(result, text.c_str());
  RaiseIf(error);
}

// ---- binary files -----------------------------------------------------------

void F_FileBinOpen(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 2)) return;
  // Arguments go into locals one statement at a time, which fixes left-to-right conversion; inside
  // a single call C++ leaves that order open. The wrappers below with several arguments do the
  // same.
  const char* name = ZqrGS(args, 0);
  const int32_t mode = ZqrGI32(args, 1);
  // Must start as null: FileBin_Open receives only the address, and RaiseIf takes a non-null value
  // as a misuse error.
  const char* error = nullptr;
  const int32_t handle = FileBin_Open(name, mode, &error);
  ReturnRealOrRaise(result, handle, error);
}

// The result parameter is unnamed because there is nothing to give back; the script result stays
// as the caller prepared it.
void F_FileBinRewrite(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  FileBin_Rewrite(ZqrGI32(args, 0), &error);
  RaiseIf(error);
}

void F_FileBinClose(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  // The value is passed on as FileBin_Close reports it, also when an error is set, so the script
  // sees that function's own answer for a bad handle.
  const int32_t written = FileBin_Close(ZqrGI32(args, 0), &error);
  ReturnRealOrRaise(result, written, error);
}

void F_FileBinPosition(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  const int32_t position = FileBin_Position(ZqrGI32(args, 0), &error);
  ReturnRealOrRaise(result, position, error);
}

void F_FileBinSize(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  const int32_t size = FileBin_Size(ZqrGI32(args, 0), &error);
  ReturnRealOrRaise(result, size, error);
}

void F_FileBinSeek(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 2)) return;
  // The handle is converted here but judged only inside FileBin_Seek, so the position is converted
  // even for a handle that turns out to be wrong.
  const int32_t handle = ZqrGI32(args, 0);
  const int32_t position = ZqrGI32(args, 1);
  const char* error = nullptr;
  FileBin_Seek(handle, position, &error);
  RaiseIf(error);
}

void F_FileBinReadByte(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  // Kept as int32 and not narrowed to a byte, so an answer outside 0 to 255 would reach the script
  // unchanged.
  const int32_t byte = FileBin_ReadByte(ZqrGI32(args, 0), &error);
  ReturnRealOrRaise(result, byte, error);
}

void F_FileBinWriteByte(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 2)) return;
  const int32_t handle = ZqrGI32(args, 0);
  // The whole int32 is handed on; nothing here limits it to 0 to 255, so the treatment of a value
  // such as 256 is decided in FileBin_WriteByte.
  const int32_t value = ZqrGI32(args, 1);
  const char* error = nullptr;
  FileBin_WriteByte(handle, value, &error);
  RaiseIf(error);
}

// ---- text files -------------------------------------------------------------

void F_FileTextOpenRead(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  // With a single argument there is no conversion order to fix, so the getter sits directly in the
  // call.
  const int32_t handle = FileText_OpenRead(ZqrGS(args, 0), &error);
  ReturnRealOrRaise(result, handle, error);
}

void F_FileTextOpenWrite(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  const int32_t handle = FileText_OpenWrite(ZqrGS(args, 0), &error);
  ReturnRealOrRaise(result, handle, error);
}

void F_FileTextOpenAppend(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  const int32_t handle = FileText_OpenAppend(ZqrGS(args, 0), &error);
  ReturnRealOrRaise(result, handle, error);
}

// Looks at the kind itself instead of using ZqrGS: a real 42 reaches FileText_OpenFromString as
// null, not as the text 42. RValue_StringText is called only after the kind is known to be a
// string.
void F_FileTextOpenFromString(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  // Only a string is taken; other kinds are logged as a wrong file name.
  const char* text = RValue_Kind(&args[0]) == VALUE_STRING ? RValue_StringText(&args[0]) : nullptr;
  const char* error = nullptr;
  const int32_t handle = FileText_OpenFromString(text, &error);
  ReturnRealOrRaise(result, handle, error);
}

void F_FileTextClose(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  const int32_t written = FileText_Close(ZqrGI32(args, 0), &error);
  ReturnRealOrRaise(result, written, error);
}

void F_FileTextReadString(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  // Held by value, so the characters stay valid while ReturnString stores them, whatever happens
  // to the file's own buffer.
  const std::string text = FileText_ReadString(ZqrGI32(args, 0), &error);
  ReturnString(result, text, error);
}

void F_FileTextReadReal(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  // The double is passed on unrounded. A 0 can be a number read from the file, so the value alone
  // does not tell the script whether a number was there.
  const double value = FileText_ReadReal(ZqrGI32(args, 0), &error);
  ReturnRealOrRaise(result, value, error);
}

void F_FileTextReadln(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  const std::string text = FileText_Readln(ZqrGI32(args, 0), &error);
  ReturnString(result, text, error);
}

void F_FileTextEof(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  const bool eof = FileText_Eof(ZqrGI32(args, 0), &error);
  // The flag becomes the real 1 or 0, so the script receives a number here and not a boolean kind;
  // the other yes-or-no wrappers follow the same form.
  ReturnRealOrRaise(result, eof ? 1.0 : 0.0, error);
}

void F_FileTextEoln(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  const bool eoln = FileText_Eoln(ZqrGI32(args, 0), &error);
  ReturnRealOrRaise(result, eoln ? 1.0 : 0.0, error);
}

void F_FileTextWriteString(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 2)) return;
  const int32_t handle = ZqrGI32(args, 0);
  // The pointer comes from the argument getter and is used at once, with no other getter call
  // between here and the write.
  const char* text = ZqrGS(args, 1);
  const char* error = nullptr;
  FileText_WriteString(handle, text, &error);
  RaiseIf(error);
}

void F_FileTextWriteReal(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 2)) return;
  const int32_t handle = ZqrGI32(args, 0);
  // Converted to a double only; the number's text form is chosen in FileText_WriteReal, not in
  // this wrapper.
  const double value = ZqrGR(args, 1);
  const char* error = nullptr;
  FileText_WriteReal(handle, value, &error);
  RaiseIf(error);
}

void F_FileTextWriteln(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  FileText_Writeln(ZqrGI32(args, 0), &error);
  RaiseIf(error);
}

// ---- INI ----------------------------------------------------------------------

void F_IniOpen(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Ini_Open takes no error pointer, so beyond the argument count this wrapper has no misuse to
  // raise and sets no result.
  if (!CheckFileArgs(argc, 1)) return;
  Ini_Open(ZqrGS(args, 0));
}

void F_IniOpenFromString(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  Ini_OpenFromString(ZqrGS(args, 0));
}

// A file that could not be written back gives -1 instead of its text: a
// save that did not reach the disk must not look like one that did (the old
// file is kept and the reason is on the error console).
void F_IniClose(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*) {
  if (!CheckFileArgs(argc, 0)) return;
  // Preset to false and filled through the pointer, because the return value is already taken by
  // the text.
  bool saveFailed = false;
  const std::string text = Ini_Close(&saveFailed);
  // The kind of the result carries the outcome: a real -1 means failure, while a file whose whole
  // text is "-1" still comes back as a string. Both branches pass null, so a failed save does not
  // raise here.
  if (saveFailed) {
    ReturnRealOrRaise(result, -1, nullptr);
  } else {
    ReturnString(result, text, nullptr);
  }
}

void F_IniReadString(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 3)) return;
  const char* section = ZqrGS(args, 0);
  const char* key = ZqrGS(args, 1);
  // The fallback is converted on every call, before it is known whether the key exists, so a
  // script pays for it and must supply a fitting value either way.
  const char* fallback = ZqrGS(args, 2);
  const char* error = nullptr;
  const std::string text = Ini_ReadString(section, key, fallback, &error);
  ReturnString(result, text, error);
}

void F_IniReadReal(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 3)) return;
  const char* section = ZqrGS(args, 0);
  const char* key = ZqrGS(args, 1);
  // Read as a real, unlike the string variant, so the fallback and a stored value have the same
  // kind in the script.
  const double fallback = ZqrGR(args, 2);
  const char* error = nullptr;
  const double value = Ini_ReadReal(section, key, fallback, &error);
  ReturnRealOrRaise(result, value, error);
}

void F_IniWriteString(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 3)) return;
  const char* section = ZqrGS(args, 0);
  const char* key = ZqrGS(args, 1);
  const char* value = ZqrGS(args, 2);
  const char* error = nullptr;
  // The flush command reports a failed write with -1 (nothing otherwise).
  if (!Ini_WriteString(section, key, value, &error)) RValue_SetReal(result, -1);
  // Tested apart from the return value: when both a failed write and an error are reported, the -1
  // is already stored by the time the error is raised.
  RaiseIf(error);
}

void F_IniWriteReal(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 3)) return;
  const char* section = ZqrGS(args, 0);
  const char* key = ZqrGS(args, 1);
  // Passed on as a double; the text that goes into the INI file is made by Ini_WriteReal.
  const double value = ZqrGR(args, 2);
  const char* error = nullptr;
  Ini_WriteReal(section, key, value, &error);
  RaiseIf(error);
}

void F_IniKeyExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 2)) return;
  const char* section = ZqrGS(args, 0);
  const char* key = ZqrGS(args, 1);
  const char* error = nullptr;
  // The found flag and the error are separate, so a 0 with an error set means misuse and a plain 0
  // means that the key was not found.
  const bool found = Ini_KeyExists(section, key, &error);
  ReturnRealOrRaise(result, found ? 1.0 : 0.0, error);
}

void F_IniSectionExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  const bool found = Ini_SectionExists(ZqrGS(args, 0), &error);
  ReturnRealOrRaise(result, found ? 1.0 : 0.0, error);
}

void F_IniKeyDelete(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 2)) return;
  const char* section = ZqrGS(args, 0);
  const char* key = ZqrGS(args, 1);
  const char* error = nullptr;
  // Gives the script no result, so whether the key was there before cannot be learnt from this
  // call; ini_key_exists answers that.
  Ini_KeyDelete(section, key, &error);
  RaiseIf(error);
}

void F_IniSectionDelete(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!CheckFileArgs(argc, 1)) return;
  const char* error = nullptr;
  Ini_SectionDelete(ZqrGS(args, 0), &error);
  RaiseIf(error);
}

// The last column repeats the number that the wrapper hands to CheckFileArgs, for example 2 for
// file_bin_seek in both places. Change the two together, or the table and the check will disagree.
const BuiltinListEntry kTextBinaryList[] = {
    {"file_bin_open", &F_FileBinOpen, 2},
    {"file_bin_rewrite", &F_FileBinRewrite, 1},
    {"file_bin_close", &F_FileBinClose, 1},
    {"file_bin_position", &F_FileBinPosition, 1},
    {"file_bin_size", &F_FileBinSize, 1},
    {"file_bin_seek", &F_FileBinSeek, 2},
    {"file_bin_read_byte", &F_FileBinReadByte, 1},
    {"file_bin_write_byte", &F_FileBinWriteByte, 2},
    {"file_text_open_read", &F_FileTextOpenRead, 1},
    {"file_text_open_write", &F_FileTextOpenWrite, 1},
    {"file_text_open_append", &F_FileTextOpenAppend, 1},
    {"file_text_open_from_string", &F_FileTextOpenFromString, 1},
    {"file_text_close", &F_FileTextClose, 1},
    {"file_text_read_string", &F_FileTextReadString, 1},
    {"file_text_read_real", &F_FileTextReadReal, 1},
    {"file_text_readln", &F_FileTextReadln, 1},
    {"file_text_eof", &F_FileTextEof, 1},
    {"file_text_eoln", &F_FileTextEoln, 1},
    {"file_text_write_string", &F_FileTextWriteString, 2},
    {"file_text_write_real", &F_FileTextWriteReal, 2},
    {"file_text_writeln", &F_FileTextWriteln, 1},
};

// Follows the same rule for counts: ini_close has 0 here and in its wrapper, which is why that
// wrapper leaves args unnamed.
const BuiltinListEntry kIniList[] = {
    {"ini_open", &F_IniOpen, 1},
    {"ini_open_from_string", &F_IniOpenFromString, 1},
    {"ini_close", &F_IniClose, 0},
    {"ini_read_string", &F_IniReadString, 3},
    {"ini_read_real", &F_IniReadReal, 3},
    {"ini_write_string", &F_IniWriteString, 3},
    {"ini_write_real", &F_IniWriteReal, 3},
    {"ini_key_exists", &F_IniKeyExists, 2},
    {"ini_section_exists", &F_IniSectionExists, 1},
    {"ini_key_delete", &F_IniKeyDelete, 2},
    {"ini_section_delete", &F_IniSectionDelete, 1},
};

}  // namespace

// The count is worked out from the array's size, so a new row needs no other edit. A caller that
// wants only the pointer may pass null, and the array lives as long as the program.
const BuiltinListEntry* FileBuiltins_TextBinaryList(std::size_t* count) {
  if (count != nullptr) *count = sizeof kTextBinaryList / sizeof kTextBinaryList[0];
  return kTextBinaryList;
}

const BuiltinListEntry* FileBuiltins_IniList(std::size_t* count) {
  if (count != nullptr) *count = sizeof kIniList / sizeof kIniList[0];
  return kIniList;
}

// Calling this again empties the tables again, so handles given out earlier must not be used
// afterwards.
void FileBuiltins_RegisterTextBinaryAndIni() {
  FileTable_Reset();
  // The arrays are passed directly, not through the two list functions, so their lengths are still
  // part of their types and no count is needed.
  BuiltinGroup_RegisterList(kTextBinaryList);
  BuiltinGroup_RegisterList(kIniList);
}
