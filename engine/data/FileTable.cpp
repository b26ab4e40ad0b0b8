// Handle tables of the file built-ins. A slot is in use exactly when it holds
// a file object; a failed open leaves the slot it looked at free. Paths are
// mapped once per open and the slot keeps the mapped string, which is what
// the open reads and what the close writes back to.
#include "engine/data/FileTable.h"

#include "engine/data/FileLoadSave.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/platform/PlatformFile.h"

namespace {

// Script file handles are tied to open LoadSaveFile objects through two arrays, one for binary and
// one for text files. An open takes the lowest free slot, settles on a path, opens it and fills
// the slot last; a close puts the slot back to its defaults, so the number can be given out again.
// In between, most operations find their slot through BinaryOrError or TextOrError, which clear
// the caller's error and then refuse a handle that is not open or, for text, is open in the other
// direction. Misuse messages come back through error, while a refused file name is only logged.
constexpr const char* kNoFreeSlot = "Cannot open another file (maximum exceeded).";
constexpr const char* kCloseUnopened = "Trying to close unopened file.";
constexpr const char* kRewriteUnopened = "Trying to rewrite unopened file.";
constexpr const char* kNotOpened = "File is not opened.";
constexpr const char* kReadByte = "Error reading byte.";
constexpr const char* kCloseTextUnopened = "Trying to close text file that has not been opened.";
constexpr const char* kNotForReading = "File is not opened for reading.";
constexpr const char* kNotForWriting = "File not opened for writing.";

// inUse is set last, once file holds an open object, and OpenBinary asks for both. mode keeps the
// number passed to the open, which later decides whether bytes may be read or written. name is
// needed again when FileBin_Rewrite reopens the file.
struct BinarySlot {
  bool inUse = false;
  std::string name;
  int32_t mode = 0;
  LoadSaveFile* file = nullptr;
};

// The state is also the direction check: a handle open for reading fails a lookup for writing, and
// the reverse. A file opened for appending counts as kTextWriting.
enum TextState : int32_t { kTextFree = 0, kTextReading = 1, kTextWriting = 2 };

struct TextSlot {
  int32_t state = kTextFree;
  std::string name;
  LoadSaveFile* file = nullptr;
};

BinarySlot g_binary[kFileSlotCount];
TextSlot g_text[kFileSlotCount];

// error may be null when the caller does not want the message. The texts passed here are
// constants, so a stored pointer stays valid.
void SetError(const char** error, const char* text) {
  if (error != nullptr) *error = text;
}

void ClearError(const char** error) { SetError(error, nullptr); }

// Handles index the arrays directly, so this test has to come before any slot is touched: 0, -1
// and 32 fail, 1 and 31 pass.
bool ValidHandle(int32_t handle) { return handle >= 1 && handle < kFileSlotCount; }

// Drops a file without writing it.
void Discard(LoadSaveFile*& file) {
  if (file != nullptr) file->Discard();
  // file refers to the slot's own pointer, so the slot can no longer reach the object that was
  // given up.
  file = nullptr;
}

// Finds the lowest free slot without claiming it. The slot stays free until the open has succeeded
// and set inUse, so a failed open has nothing to undo. With handles 1 and 3 open, the next one is
// 2.
int32_t TakeBinarySlot(const char** error) {
  for (int32_t i = 1; i < kFileSlotCount; ++i) {
    if (!g_binary[i].inUse) {
      g_binary[i].name.clear();
      // A file still attached to a free slot is closed here, before the next open would overwrite
      // the only pointer to it.
      if (g_binary[i].file != nullptr) {
        g_binary[i].file->Close();
        g_binary[i].file = nullptr;
      }
      return i;
    }
  }
  SetError(error, kNoFreeSlot);
  return -1;
}

// Works as TakeBinarySlot does, but a free slot is known by its state, and StoreText is what
// claims it.
int32_t TakeTextSlot(const char** error) {
  for (int32_t i = 1; i < kFileSlotCount; ++i) {
    if (g_text[i].state == kTextFree) {
      g_text[i].name.clear();
      return i;
    }
  }
  SetError(error, kNoFreeSlot);
  return -1;
}

// Returns a pointer into g_binary, meant for use within one call: after a close the same slot may
// belong to another file.
BinarySlot* OpenBinary(int32_t handle) {
  if (!ValidHandle(handle) || !g_binary[handle].inUse || g_binary[handle].file == nullptr) return nullptr;
  return &g_binary[handle];
}

TextSlot* TextInState(int32_t handle, int32_t state) {
  if (!ValidHandle(handle) || g_text[handle].state != state || g_text[handle].file == nullptr) return nullptr;
  return &g_text[handle];
}

// The path a reading open uses: the save area when the file is there, else
// the program folder when it is there; else the save-area path (which may be
// empty when the name is refused) or "" as asked.
std::string ChooseReadPath(const char* name, bool fallBackToSave) {
  char savePath[kLoadSavePathRoom];
  // A refused save-area name does not end the search; it is remembered in saveOk while the program
  // folder is still tried.
  const bool saveOk = LoadSave_SavePath(savePath, sizeof savePath, name) == 0;
  if (saveOk && LoadSave_FileExistsAtPath(savePath)) return savePath;
  char bundlePath[kLoadSavePathRoom];
  if (LoadSave_BundlePath(bundlePath, sizeof bundlePath, name) == 0 && LoadSave_FileExistsAtPath(bundlePath)) {
    return bundlePath;
  }
  // The flag separates the two callers. FileBin_Open passes true, so a file found in neither root
  // still has a path to be opened at; FileText_OpenRead passes false and takes "" as a failed
  // open.
  return saveOk && fallBackToSave ? std::string(savePath) : std::string();
}

void LogFailedOpen(const char* what) {
  Platform_ConsolePrintf(PlatformConsole::Debug, "ERROR!!! :: Failed to open file: %s\n", what);
}

// The open binary file of handle; else null and `missing` as the error.
BinarySlot* BinaryOrError(int32_t handle, const char** error, const char* missing) {
  // Cleared before the lookup, so a message left by an earlier call is not taken for this one's.
  ClearError(error);
  BinarySlot* slot = OpenBinary(handle);
  if (slot == nullptr) SetError(error, missing);
  return slot;
}

// The text file of handle when it is open in state; else null and `missing`
// as the error.
TextSlot* TextOrError(int32_t handle, int32_t state, const char** error, const char* missing) {
  ClearError(error);
  TextSlot* slot = TextInState(handle, state);
  if (slot == nullptr) SetError(error, missing);
  return slot;
}

// The save-area path of a writing open; false (logged) when the name is refused.
bool SaveAreaPath(const char* name, char (&path)[kLoadSavePathRoom]) {
  // path is a reference to an array, so sizeof gives the full kLoadSavePathRoom; with a plain
  // pointer parameter it would give the size of a pointer.
  if (LoadSave_SavePath(path, sizeof path, name) == 0) return true;
  LogFailedOpen(name != nullptr ? name : "");
  return false;
}

// Fills a slot found by TakeTextSlot. Until the state is set the slot still counts as free; the
// slot number is returned so that an open can pass it straight on as the handle.
int32_t StoreText(int32_t slot, const std::string& name, LoadSaveFile* file, int32_t state) {
  g_text[slot].name = name;
  g_text[slot].file = file;
  g_text[slot].state = state;
  return slot;
}

}  // namespace

// ---- tables -------------------------------------------------------------------

void FileTable_Reset() {
  // Entry 0 is included here, although the slot searches start at 1, so both arrays return to
  // their defaults in full.
  for (int32_t i = 0; i < kFileSlotCount; ++i) {
    // The file has to be dropped before the slot is overwritten, because the assignment alone
    // would just lose the pointer.
    Discard(g_binary[i].file);
    g_binary[i] = BinarySlot();
    Discard(g_text[i].file);
    g_text[i] = TextSlot();
  }
}

void FileTable_CloseAll() {
  for (int32_t i = 1; i < kFileSlotCount; ++i) {
    if (g_binary[i].inUse && g_binary[i].file != nullptr) {
      g_binary[i].file->Close();
      g_binary[i].file = nullptr;
    }
    // The slot is reset whether or not it held a file, so a second call finds nothing left to
    // close.
    g_binary[i] = BinarySlot();
    Discard(g_text[i].file);
    g_text[i] = TextSlot();
  }
}

std::string FileBin_SlotName(int32_t handle) {
  const BinarySlot* slot = OpenBinary(handle);
  return slot != nullptr ? slot->name : std::string();
}

std::string FileText_SlotName(int32_t handle) {
  if (!ValidHandle(handle) || g_text[handle].state == kTextFree) return std::string();
  return g_text[handle].name;
}

// ---- binary files -------------------------------------------------------------

int32_t FileBin_Open(const char* name, int32_t mode, const char** error) {
  ClearError(error);
  // The slot is looked for first, so a full table is reported through error before any path is
  // mapped or folder made.
  const int32_t slot = TakeBinarySlot(error);
  if (slot < 0) return -1;
  // A null or empty name gives an empty path, which skips the open below and ends in the logged
  // failure.
  const std::string path = name != nullptr && *name != '\0' ? ChooseReadPath(name, true) : std::string();
  const char* fileMode = mode == 0 ? "rb" : mode == 1 ? "wb" : "rw";
  LoadSaveFile* file = nullptr;
  if (!path.empty()) {
    // The folder has to be there before a file can be created in it. A read-only open makes no
    // folders.
    if (mode != 0) LoadSave_CreateParentDirectory(path.c_str());
    file = LoadSaveFile_OpenPath(path.c_str(), fileMode);
  }
  if (file == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Error opening binary file %s\n", name != nullptr ? name : "");
    return -1;
  }
  BinarySlot& s = g_binary[slot];
  // Reached only with an open object in hand; the returns above leave the slot free for the next
  // open.
  s.name = path;
  s.mode = mode;
  s.file = file;
  s.inUse = true;
  return slot;
}

void FileBin_Rewrite(int32_t handle, const char** error) {
  BinarySlot* slot = BinaryOrError(handle, error, kRewriteUnopened);
  if (slot == nullptr) return;
  // The old object is closed before the same mapped path is opened again as an empty file. The
  // slot is kept, so the script goes on with the same handle.
  slot->file->Close();
  slot->file = LoadSaveFile_OpenPath(slot->name.c_str(), "wb+");
  slot->file->Seek(0, 0);
  // From here on the handle counts as write-only, so FileBin_ReadByte refuses it even if it was
  // first opened for reading and writing.
  slot->mode = 1;
}

int32_t FileBin_Close(int32_t handle, const char** error) {
  BinarySlot* slot = BinaryOrError(handle, error, kCloseUnopened);
  if (slot == nullptr) return 0;
  // The answer is taken before the reset drops the pointer. The slot is freed even when Close
  // reports failure, so the script gets 0 and cannot try again on the same handle.
  const bool written = slot->file->Close();
  *slot = BinarySlot();
  return written ? 1 : 0;
}

int32_t FileBin_Position(int32_t handle, const char** error) {
  BinarySlot* slot = BinaryOrError(handle, error, kNotOpened);
  if (slot == nullptr) return 0;
  return slot->file->Tell();
}

int32_t FileBin_Size(int32_t handle, const char** error) {
  BinarySlot* slot = BinaryOrError(handle, error, kNotOpened);
  if (slot == nullptr) return 0;
  // The size is found by moving: origin 2 seeks to the end, whose position is the size, and origin
  // 0 goes back. A 10-byte file at position 4 gives 10 and stands at 4 again; without the last
  // seek the next read would start at the end.
  const int32_t position = slot->file->Tell();
  const int32_t size = slot->file->Seek(0, 2);
  slot->file->Seek(position, 0);
  return size;
}

void FileBin_Seek(int32_t handle, int32_t position, const char** error) {
  BinarySlot* slot = BinaryOrError(handle, error, kNotOpened);
  if (slot == nullptr) return;
  slot->file->Seek(position, 0);
}

int32_t FileBin_ReadByte(int32_t handle, const char** error) {
  BinarySlot* slot = BinaryOrError(handle, error, kNotOpened);
  if (slot == nullptr) return 0;
  uint8_t byte = 0;
  // The mode is tested first, so a write-only handle is refused without a read being tried. Both
  // failures return 0, as a real zero byte does; only error tells them apart.
  if ((slot->mode != 0 && slot->mode != 2) || slot->file->Read(&byte, 1, 1) != 1) {
    SetError(error, kReadByte);
    return 0;
  }
  return byte;
}

void FileBin_WriteByte(int32_t handle, int32_t value, const char** error) {
  BinarySlot* slot = BinaryOrError(handle, error, kNotOpened);
  if (slot == nullptr) return;
  // A handle opened with mode 0 ignores the byte and leaves error null, unlike a read in the wrong
  // mode, which sets a message.
  if (slot->mode != 1 && slot->mode != 2) return;
  // Only the low eight bits are written: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
  const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
  slot->file->Write(&byte, 1, 1);
}

// ---- text files ---------------------------------------------------------------

int32_t FileText_OpenRead(const char* name, const char** error) {
  ClearError(error);
  const int32_t slot = TakeTextSlot(error);
  if (slot < 0) return -1;
  const std::string path = name != nullptr && *name != '\0' ? ChooseReadPath(name, false) : std::string();
  if (path.empty()) {
    LogFailedOpen(name != nullptr ? name : "");
    return -1;
  }
  LoadSaveFile* file = LoadSaveFile_OpenPath(path.c_str(), "rt");
  if (file == nullptr) {
    LogFailedOpen(path.c_str());
    return -1;
  }
  return StoreText(slot, path, file, kTextReading);
}

int32_t FileText_OpenWrite(const char* name, const char** error) {
  ClearError(error);
  const int32_t slot = TakeTextSlot(error);
  if (slot < 0) return -1;
  char path[kLoadSavePathRoom];
  // Only the save area is mapped, so writing a name that exists just in the program folder starts
  // a separate file and leaves the shipped one alone.
  if (!SaveAreaPath(name, path)) return -1;
  LoadSave_CreateParentDirectory(path);
  LoadSaveFile* file = LoadSaveFile_OpenPath(path, "w");
  return StoreText(slot, path, file, kTextWriting);
}

int32_t FileText_OpenAppend(const char* name, const char** error) {
  ClearError(error);
  const int32_t slot = TakeTextSlot(error);
  if (slot < 0) return -1;
  char path[kLoadSavePathRoom];
  if (!SaveAreaPath(name, path)) return -1;
  // The copy has to come before the append open, so that new text follows the shipped bytes: a
  // shipped "ab" with "c" appended becomes "abc". It is skipped when the save-area file exists,
  // since it would replace what was already appended there.
  if (!LoadSave_FileExistsAtPath(path)) {
    // A file shipped in the program folder is continued in the save area.
    char bundlePath[kLoadSavePathRoom];
    std::string bytes;
    if (LoadSave_BundlePath(bundlePath, sizeof bundlePath, name) == 0 &&
        LoadSave_ReadWholeFile(bundlePath, &bytes)) {
      LoadSave_CreateParentDirectory(path);
      PlatformFile_WriteWholeFile(path, bytes.data(), bytes.size());
    }
  }
  // Needed also when nothing was copied, so that the append open can create a new file in a folder
  // that did not exist yet.
  LoadSave_CreateParentDirectory(path);
  LoadSaveFile* file = LoadSaveFile_OpenPath(path, "a+");
  if (file == nullptr) {
    LogFailedOpen(path);
    return -1;
  }
  return StoreText(slot, path, file, kTextWriting);
}

int32_t FileText_OpenFromString(const char* text, const char** error) {
  ClearError(error);
  const int32_t slot = TakeTextSlot(error);
  if (slot < 0) return -1;
  if (text == nullptr) {
    Platform_ConsoleWrite(PlatformConsole::Debug, "ERROR!!! :: wrong type for filename\n");
    return -1;
  }
  // The length stops at the first zero byte, so nothing after it becomes part of the file. The
  // result sits in a slot like any other file open for reading and takes up a handle until it is
  // closed.
  LoadSaveFile* file = LoadSaveFile_FromBytes(text, std::char_traits<char>::length(text), "r", nullptr);
  return StoreText(slot, "FileFromString", file, kTextReading);
}

int32_t FileText_Close(int32_t handle, const char** error) {
  ClearError(error);
  // The two refusals differ: a handle outside 1..31 sets the message, while a number in range
  // whose slot is free returns 0 with error left null.
  if (!ValidHandle(handle)) {
    SetError(error, kCloseTextUnopened);
    return 0;
  }
  TextSlot& slot = g_text[handle];
  if (slot.state == kTextFree || slot.file == nullptr) return 0;
  const bool written = slot.file->Close();
  slot = TextSlot();
  return written ? 1 : 0;
}

std::string FileText_ReadString(int32_t handle, const char** error) {
  TextSlot* slot = TextOrError(handle, kTextReading, error, kNotForReading);
  std::string out;
  if (slot == nullptr) return out;
  LoadSaveFile* file = slot->file;
  // Reads up to a line end without consuming it, so a second call at the same place returns "" and
  // the position moves on only through FileText_Readln.
  for (;;) {
    const int c = file->ReadByte();
    if (c == '\r' || c == '\n') {
      file->Seek(-1, 1);  // the line end stays for file_text_readln
      break;
    }
    // A negative result and the byte 0xFF are both left out of the text: 'a', 0xFF, 'b' reads as
    // "ab".
    if (c >= 0 && c != 0xFF) out += static_cast<char>(c);
    // Asked after the byte has been added, so the last byte of a file without a final line end is
    // kept.
    if (file->Eof()) break;
  }
  return out;
}

double FileText_ReadReal(int32_t handle, const char** error) {
  TextSlot* slot = TextOrError(handle, kTextReading, error, kNotForReading);
  if (slot == nullptr) return 0.0;
  double value = 0.0;
  slot->file->ReadReal(&value);
  return value;
}

std::string FileText_Readln(int32_t handle, const char** error) {
  TextSlot* slot = TextOrError(handle, kTextReading, error, kNotForReading);
  std::string out;
  if (slot == nullptr) return out;
  LoadSaveFile* file = slot->file;
  while (!file->Eof()) {
    // The line end is consumed and kept: "ab\r\ncd" gives "ab\r\n" first and "cd" next. After
    // FileText_ReadString has stopped at a line end, this returns just that line end.
    const int c = file->ReadByte();
    if (c < 0) break;
    out += static_cast<char>(c);
    if (c == '\n') break;
  }
  return out;
}

bool FileText_Eof(int32_t handle, const char** error) {
  TextSlot* slot = TextOrError(handle, kTextReading, error, kNotForReading);
  // A handle not open for reading answers false, the same as more to read, so a loop waiting for
  // the end has to look at error as well.
  if (slot == nullptr) return false;
  return slot->file->Eof();
}

bool FileText_Eoln(int32_t handle, const char** error) {
  TextSlot* slot = TextOrError(handle, kTextReading, error, kNotForReading);
  if (slot == nullptr) return false;
  return slot->file->Eoln();
}

void FileText_WriteString(int32_t handle, const char* text, const char** error) {
  TextSlot* slot = TextOrError(handle, kTextWriting, error, kNotForWriting);
  if (slot == nullptr) return;
  slot->file->WriteString(text);
}

void FileText_WriteReal(int32_t handle, double value, const char** error) {
  TextSlot* slot = TextOrError(handle, kTextWriting, error, kNotForWriting);
  if (slot == nullptr) return;
  // As a printf format, "%g " keeps six significant digits and adds a space, which keeps numbers
  // written in a row apart: 3.14159265 is stored as "3.14159 ".
  slot->file->WriteString(File_FormatNumber("%g ", value).c_str());
}

void FileText_Writeln(int32_t handle, const char** error) {
  TextSlot* slot = TextOrError(handle, kTextWriting, error, kNotForWriting);
  if (slot == nullptr) return;
  slot->file->WriteString("\n");
}
