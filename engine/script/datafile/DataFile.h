// The game data file: one FORM container read whole into a single writable
// image that lives for the rest of the run (loaders keep pointers into it and
// rewrite some fields in place). Two passes walk its chunks in file order;
// each chunk of the second pass goes to the loader registered for its tag.
// Invariant: no loader reads outside the image. Every offset, count, length
// and string taken from the file goes through DataFileChunk, which checks it
// against the image (and the chunk) first; a failed check refuses the record
// with a message naming the chunk and the offset, and fails the pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- tags -----------------------------------------------------------------

// A tag's four characters as the little-endian u32 they form in the file.
constexpr uint32_t DataFile_Tag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
         uint32_t(uint8_t(t[3])) << 24;
}
// The tag as printable text (non-printing bytes become '?').
std::string DataFile_TagText(uint32_t tag);

// ---- checked access ---------------------------------------------------------

// A window on one chunk of the image being walked. Reads return false when
// the field does not lie inside the chunk (chunk-relative reads) or inside
// the image (file offsets); the failed read reports itself (Refuse).
class DataFileChunk {
 public:
  // chunk and size as the walk hands them to a loader; the image is the one
  // of the pass in progress (or set by GameData_SetWalkImage).
  DataFileChunk(uint8_t* chunk, uint32_t size, uint8_t* image);

  bool Valid() const { return m_valid; }
  uint32_t Tag() const { return m_tag; }
  uint32_t Size() const { return m_size; }
  uint8_t* Data() const { return m_chunk; }
  uint8_t* Image() const { return m_image; }
  uint32_t ImageSize() const { return m_imageSize; }
  // File offset of the chunk's data.
  uint32_t Offset() const { return m_offset; }

  // Chunk-relative reads.
  bool Fits(uint64_t at, uint64_t length) const { return at <= m_size && length <= m_size - at; }
  bool U8(uint32_t at, uint8_t* out);
  bool U16(uint32_t at, uint16_t* out);
  bool I16(uint32_t at, int16_t* out);
  bool U32(uint32_t at, uint32_t* out);
  bool I32(uint32_t at, int32_t* out);
  bool U64(uint32_t at, uint64_t* out);
  bool F32(uint32_t at, float* out);
  // A table of count u32 words at chunk offset `at`: checks that it fits.
  bool Table(uint32_t at, uint32_t count, const char* what);

  // File-offset reads and ranges.
  bool InImage(uint64_t fileOffset, uint64_t length) const {
    return fileOffset <= m_imageSize && length <= m_imageSize - fileOffset;
  }
  bool FileU32(uint32_t fileOffset, uint32_t* out);
  bool FileI32(uint32_t fileOffset, int32_t* out);
  bool FileRange(uint32_t fileOffset, uint64_t length, const char* what);
  // A string reference: 0 gives null; otherwise the text, which must start
  // inside the image and end with a NUL inside it. `where` is the file offset
  // of the reference, for the report. Constant time: the check never walks
  // the text (see Terminated).
  bool String(uint32_t fileOffset, const char** out, uint32_t where);
  // A string that the caller will copy, hash or compare in full (a name):
  // as String, and its length is charged to the pass's text budget, so that
  // many references to one long text cannot make the load quadratic.
  bool Name(uint32_t fileOffset, const char** out, uint32_t where);
  // Charges a text that the caller copies or hashes in full (terminated
  // inside the image, as String checked) to the pass's text budget; refuses
  // it (reported at `where`) when the budget runs out.
  bool ChargeText(const char* text, uint32_t where);
  // Whether a NUL stands at or after fileOffset inside the image. Amortised
  // constant time over a pass (one backward search over the image in all).
  bool Terminated(uint32_t fileOffset) const;
  // Takes `words` from the pass's budget of patched words (a quarter of the
  // image: a word is patched at most once by a sound file); false, with
  // nothing taken, when it would run out.
  bool TakePatchWords(uint64_t words);

  // Reports a bad field at a file offset, or a bad record of the chunk
  // (record index and the record's file offset), and fails the pass.
  void Refuse(uint32_t fileOffset, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void RefuseRecord(int64_t record, uint32_t fileOffset, const char* format, ...) __attribute__((format(printf, 4, 5)));

 private:
  uint8_t* m_chunk;
  uint8_t* m_image;
  uint32_t m_size;
  uint32_t m_imageSize;
  uint32_t m_offset = 0;
  uint32_t m_tag = 0;
  bool m_valid = false;
};

// Little-endian word access inside the image (callers have checked the range).
uint32_t DataFile_GetU32(const uint8_t* p);
void DataFile_PutU32(uint8_t* p, uint32_t value);

// ---- the loader table -------------------------------------------------------

// A second-pass loader: the chunk's data, its size and the image base.
// Returns whether it succeeded; the walk does not look at the result.
using DataFileChunkLoader = bool (*)(uint8_t* chunk, uint32_t size, uint8_t* image);

// Sets (or, with null, clears) the loader of a tag. Tags the reader knows
// itself come registered; later subsystems register theirs at start-up.
void DataFile_SetChunkLoader(uint32_t tag, DataFileChunkLoader loader);
DataFileChunkLoader DataFile_GetChunkLoader(uint32_t tag);
// True for every tag of the file format, loaded here or elsewhere.
bool DataFile_IsKnownTag(uint32_t tag);
// Tags skipped by the last second pass because no loader was registered.
const std::vector<uint32_t>& DataFile_SkippedChunks();

// ---- services of other subsystems -------------------------------------------

// Filled by the subsystems that own them; an empty entry is skipped.
struct GameDataHooks {
  // First pass, after the header: registers every built-in function group
  // (empty: InitQXLFunctions).
  void (*initQXLFunctions)();
  // First pass: the extension chunk, then the libraries it declares.
  bool (*extensionLoadChunk)(uint8_t* chunk, uint32_t size, uint8_t* image);
  void (*extensionLoadLibraries)();
  // Second pass, before the chunks, in this order (Script_Init and
  // Options_Reset run between them where their turn is).
  void (*spriteFreeAll)();
  void (*backgroundFreeAll)();
  void (*pathFreeAll)();
  void (*fontInit)();
  void (*timeLineInit)();
  void (*objectInitTable)();
  void (*roomInit)();
  void (*cameraManagerReset)();
  void (*cameraCreateDefault)();
  // Creates the Object prototype when there is none.
  void (*createObjectPrototype)();
  // Creates the global object with that slot count; empty: Object_CreateGlobals.
  void (*createGlobals)(uint32_t slotCount);
  // After the last chunk.
  void (*textureFindFallback)();
  void (*fontInitSDFShaders)();
  // Header: the room order (already checked against the chunk) and the
  // header's frame rate.
  void (*roomOrderLoad)(const int32_t* order, int32_t count);
  void (*gameClockSetFPS)(double fps);
  // TXTR: creates a texture from image data (null data: a 1x1 placeholder)
  // and returns its index, or -1.
  int32_t (*textureCreate)(const uint8_t* data, uint32_t size, bool flag);
  // Page number, extra word and scale word of a texture, and its size when it
  // has no decoded image.
  void (*textureSetPage)(int32_t texture, int32_t page, uint32_t extra, uint32_t scale, int32_t width, int32_t height);
  void (*textureGroupsUpdate)();
  // Start-up steps wrapped by InitGraphics and PrepareGame.
  bool (*graphicsInit)(int32_t width, int32_t height, uint32_t flags);
  void (*tilesetInitTextures)();
  void (*spriteInitTextures)();
  void (*audioInit)();
  void (*gamepadInit)();
  void (*gamePrepare)();
  bool (*timeLinePrepare)();
  bool (*objectPrepare)();
  bool (*sequencePrepare)();
  void (*pushRenderStates)();
  // Dialogs: a message box, and the file-open dialog (false: no choice).
  void (*showMessageBox)(const char* text);
  bool (*askForFile)(std::string* path);
  // Sets the working directory from the game file's path.
  void (*setWorkingDirectory)(const char* path);
  // Shutdown: frees the timelines.
  void (*timeLineFree)();
  // Ends the process with an exit code (tests put a throwing fake here).
  void (*exitProcess)(int code);
};
extern GameDataHooks GameData_Hooks;

// ---- published state -----------------------------------------------------------

struct GameDataHeader {
  uint8_t debuggerFlags = 0;
  uint8_t version = 0;  // V
  const char* fileName = nullptr;
  std::string configName = "Default";
  uint32_t lastInstanceId = 0;
  uint32_t lastTileId = 0;
  uint32_t gameId[5] = {};  // the game id and the 16-byte identifier
  std::string gameName;
  uint32_t windowWidth = 0;
  uint32_t windowHeight = 0;
  uint32_t windowFlags = 0;
  uint64_t featureMask = ~uint64_t(0);
  std::vector<int32_t> roomOrder;
  bool hasFrameRate = false;
  double frameRate = 0.0;
  // Window flag bits 12 and 16.
  bool noExternalCalls = false;
  bool extensionFlag = false;
};
extern GameDataHeader GameData_Header;

// The image of the run (RunnerLoadGame) and its size.
uint8_t* GameData_Image();
uint32_t GameData_Size();
// Adopts a block (engine allocator) as the run's image; the block is not freed.
void GameData_SetImage(uint8_t* image, uint32_t size);
// The image a walk is reading (set by each pass; tests may set it to call a
// loader directly). Setting it starts a new pass: the text and patch budgets
// are refilled for that image's size.
void GameData_SetWalkImage(uint8_t* image, uint32_t size);
// The image of the walk in progress and its size (null and 0 outside one).
uint8_t* GameData_WalkImage(uint32_t* size);
// Whether a pointer lies inside the run's image (such text is never freed).
bool GameData_PointerInImage(const void* pointer);

int32_t GameData_FormatVersion();
bool GameData_NewLayout();  // V >= 15
void GameData_SetFormatVersion(int32_t version);

// STRG: count and the offset table (inside the image).
uint32_t GameData_StringCount();
const uint8_t* GameData_StringOffsets();
// String i of the table, or null outside it or for an empty entry. Main
// thread only: the check shares the reader's index of the image's NULs.
const char* GameData_String(uint32_t index);

// GLOB and GMEN: code indexes.
const std::vector<int32_t>& GameData_GlobalInitCodes();
const std::vector<int32_t>& GameData_GameEndCodes();
// FEAT: the feature names.
const std::vector<const char*>& GameData_Features();
// TPAG: the chunk as the walk found it (null when none stood before TXTR).
uint8_t* GameData_TexturePageChunk();
uint32_t GameData_TexturePageChunkSize();

// The first error of the last pass, empty when there was none.
const std::string& GameData_LastError();
// The game file name, the options file and the debug side file.
const std::string& GameData_FileName();
void GameData_SetFileName(const char* name);
const std::string& GameData_DebugImage();                // empty when there is none
const std::vector<uint32_t>& GameData_DebugInstances();  // INST table entries

// ---- the passes and start-up steps ----------------------------------------------

// The image handed to the passes is followed by one NUL byte that is not
// part of it (RunnerLoadGame allocates it): loaders patch the image in place,
// and a damaged file could make a patch overwrite the NUL of a string kept
// earlier; the guard still ends that string inside the block.

// First pass: strings, variable names, the header, the extensions.
void Wad_PreScan(uint8_t* image, uint32_t size);
// Second pass: every chunk to its loader. True when every chunk was known
// and none was refused.
bool Wad_ProcessChunks(uint8_t* image, uint32_t size);
bool GEN8_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
bool TXTR_Load(uint8_t* chunk, uint32_t size, uint8_t* image);

// The second pass over the run's image.
bool LoadGameData();
// Shutdown: forgets the image (not freed) and the debug side file.
void GameData_Free();

// Reads a whole debug side file image: keeps it and its INST table.
void GameData_LoadDebugImage(const uint8_t* data, uint32_t size);
// Where options.ini and the debug side file are looked for beside a game
// file (empty: nowhere).
std::string GameData_OptionsPathFor(const std::string& path);
std::string GameData_DebugPathFor(const std::string& path);
// A fatal load error: shown (message box, else the error console), then the
// process ends with exit code 1 (through GameData_Hooks.exitProcess when set).
void GameData_FatalError(const char* message);
// A start-up message (message box hook, else the error console) and the
// process end (through GameData_Hooks.exitProcess when set).
void GameData_ShowMessage(const char* text);
void GameData_ExitProcess(int code);
