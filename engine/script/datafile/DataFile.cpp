// The game data file reader: container walk, chunk dispatch, the header and
// the small chunks of the reader itself, and the start-up steps around it
// (the bounds-checked chunk reads are DataFileChunk.cpp).
// Invariant: a walk never steps outside [0, size) of the image it was given:
// a chunk header or data that would run past the end stops the walk with an
// error, and every loader reads through DataFileChunk. A refusal anywhere
// makes the pass fail, so a damaged file never starts a game. A pass does
// work linear in the image's size: string checks never walk the text, and
// names read in full and patched words come out of per-pass budgets.
#include "engine/script/datafile/DataFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/Console.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFilePass.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/script/datafile/Language.h"
#include "engine/script/vm/Bytecode.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"

// The image is walked twice: Wad_PreScan takes the strings, variable counts, extensions and first
// header fields, then Wad_ProcessChunks resets the resource tables and hands chunks to their
// loaders in file order. The second pass relies on the first, since the global object is sized
// from the variable counts before any loader runs. Both clear the failure state in DataFile_Pass
// on entry and judge success by it at the end. String and feature tables hold pointers into the
// image, so the buffer has to outlive their use.
GameDataHooks GameData_Hooks = {};
GameDataHeader GameData_Header;

namespace {

// Comes from byte 1 of the header chunk. The second pass does not reset it, so a chunk standing
// before GEN8 still sees the version found by the first pass.
int32_t g_version = 0;
uint32_t g_stringCount = 0;
// Points at the offset words inside the walked image, not at a copy. It is set after the whole
// string table has passed its checks and is null otherwise.
const uint8_t* g_stringOffsets = nullptr;
std::vector<int32_t> g_globalInit;
std::vector<int32_t> g_gameEnd;
std::vector<const char*> g_features;
// Kept by the second walk for TXTR_Load, which patches the entries in place. That needs TPAG to
// stand before TXTR in the file; with the pointer still null the patching is skipped.
uint8_t* g_tpag = nullptr;
uint32_t g_tpagSize = 0;

// Known tags that had data but no loader, in file order. A tag met twice is listed twice.
std::vector<uint32_t> g_skipped;

std::string g_fileName;
std::string g_debugImage;
std::vector<uint32_t> g_debugInstances;

struct LoaderEntry {
  uint32_t tag;
  DataFileChunkLoader loader;
};
std::vector<LoaderEntry>& Loaders();

constexpr uint32_t kGEN7 = DataFile_Tag("GEN7");
constexpr uint32_t kGEN8 = DataFile_Tag("GEN8");
constexpr uint32_t kGENL = DataFile_Tag("GENL");
constexpr uint32_t kSTRG = DataFile_Tag("STRG");
constexpr uint32_t kCODE = DataFile_Tag("CODE");
constexpr uint32_t kVARI = DataFile_Tag("VARI");
constexpr uint32_t kEXTN = DataFile_Tag("EXTN");
constexpr uint32_t kTPAG = DataFile_Tag("TPAG");
constexpr uint32_t kNINE = DataFile_Tag("NINE");
constexpr uint32_t kINST = DataFile_Tag("INST");

// Tags whose chunks the second pass passes over.
constexpr uint32_t kSkippedTags[] = {kSTRG,
                                     kVARI,
                                     kEXTN,
                                     DataFile_Tag("DAFL"),
                                     DataFile_Tag("HELP"),
                                     DataFile_Tag("RASP"),
                                     DataFile_Tag("PSPS"),
                                     DataFile_Tag("STAT")};

// Tags loaded by other subsystems or by the reader's own loaders.
constexpr uint32_t kLoadedTags[] = {
    kGEN8,
    kCODE,
    DataFile_Tag("FUNC"),
    DataFile_Tag("SCPT"),
    DataFile_Tag("GLOB"),
    DataFile_Tag("GMEN"),
    DataFile_Tag("OPTN"),
    DataFile_Tag("LANG"),
    DataFile_Tag("TXTR"),
    DataFile_Tag("FEAT"),
    DataFile_Tag("SPRT"),
    DataFile_Tag("BGND"),
    DataFile_Tag("TGIN"),
    DataFile_Tag("EMBI"),
    DataFile_Tag("FONT"),
    DataFile_Tag("SHDR"),
    DataFile_Tag("FEDS"),
    DataFile_Tag("SOND"),
    DataFile_Tag("AUDO"),
    DataFile_Tag("AGRP"),
    DataFile_Tag("PATH"),
    DataFile_Tag("OBJT"),
    DataFile_Tag("ROOM"),
    DataFile_Tag("TMLN"),
    DataFile_Tag("TAGS"),
    DataFile_Tag("SEQN"),
    DataFile_Tag("ACRV"),
    DataFile_Tag("PSEM"),
    DataFile_Tag("PSYS"),
};

bool IsSkippedTag(uint32_t tag) {
  for (uint32_t t : kSkippedTags)
    if (t == tag) return true;
  return false;
}

// ---- the reader's own small chunks -------------------------------------------

// {u32 count, count x u32 code index}.
bool LoadCodeIndexList(uint8_t* chunk, uint32_t size, uint8_t* image, std::vector<int32_t>* out) {
  out->clear();
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  // The table check has to come first: it ties count to the chunk's size, so the reserve below
  // cannot be driven by a wild count and the reads in the loop need no check of their own.
  if (!c.U32(0, &count) || !c.Table(4, count, "code index table")) return false;
  const int32_t functions = Code_CompiledFunctionCount();
  bool ok = true;
  out->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t index = 0;
    c.I32(4 + 4 * i, &index);
    // Without a link record the function count is -1 and just negative indexes are refused. With
    // 10 functions, 9 is accepted and 10 is refused. The loop goes on after a refusal, so one load
    // reports all bad entries, and the good ones stay in the list although the result is false.
    if (index < 0 || (functions >= 0 && index >= functions)) {
      c.RefuseRecord(i, c.Offset() + 4 + 4 * i, "code index %d is not a code entry of this program", index);
      ok = false;
      continue;
    }
    out->push_back(index);
  }
  return ok;
}

bool GLOB_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  return LoadCodeIndexList(chunk, size, image, &g_globalInit);
}

bool GMEN_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  return LoadCodeIndexList(chunk, size, image, &g_gameEnd);
}

// {u32 count, count x u32 string offset}.
bool FEAT_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  g_features.clear();
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  if (!c.U32(0, &count) || !c.Table(4, count, "feature table")) return false;
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    const char* text = nullptr;
    c.U32(4 + 4 * i, &offset);
    if (!c.String(offset, &text, c.Offset() + 4 + 4 * i)) {
      ok = false;
      continue;
    }
    g_features.push_back(text);
  }
  return ok;
}

// Rewrites old-numbered instruction words in place.
void TranslateOldBytecode(uint8_t* code, uint32_t length) {
  // Indexed by the low five bits of an old word's top byte. The mapping is not idempotent: 1
  // becomes 5, and a second run would turn that 5 into 8, so a word must be translated just once.
  static constexpr uint8_t kNewOpcode[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                             20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
  uint32_t at = 0;
  while (length - at >= 4) {
    const uint32_t w = DataFile_GetU32(code + at);
    const uint32_t oldTop = w >> 24;
    const uint32_t opcode = kNewOpcode[oldTop & 0x1F];
    // Only bits 24 to 28 are replaced. The three bits above them, including the operand flag
    // tested below, pass through unchanged.
    uint32_t out = (w & ~(0x1Fu << 24)) | (opcode << 24);
    // Old opcodes 17 to 22 all become 21, so the old number less 16 goes into the second byte to
    // keep them apart. The word 0x12000000 (old opcode 18) becomes 0x15000200.
    if (opcode == 21) out = (out & ~0xFF00u) | (((oldTop - 16) & 0xFF) << 8);
    DataFile_PutU32(code + at, out);
    uint32_t step = 4;
    // Bit 30 says that an operand follows, with its type in bits 16 to 23. The operand is stepped
    // over, because its bytes would otherwise be renumbered as if they were instructions.
    if (w & (1u << 30)) step += Bytecode_OperandSize((w >> 16) & 0xFF);
    // An operand that would run past the end stops the translation. This keeps at <= length,
    // without which the unsigned length - at in the loop test would wrap.
    if (step > length - at) break;
    at += step;
  }
}

// CODE: u32 count, count x u32 entry offset. An entry is {u32 name, u32
// length, ...}: old layouts (V < 15) carry their bytecode at entry + 8; new
// ones {u16 locals, u16 arguments, i32 bytecode offset relative to entry + 12,
// u32 reserved}. Each entry's name must be the name of the compiled function
// with the same code index.
bool CODE_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  if (!c.U32(0, &count) || !c.Table(4, count, "code entry table")) return false;
  const int32_t functions = Code_CompiledFunctionCount();
  if (functions >= 0 && uint32_t(functions) != count) {
    // Not damage: the file's scripts were compiled into another program, so
    // no entry of it can be matched with a function of this one.
    DataFilePass_Fail(Platform_Format("Game data built for another program: %u code entries, this program has %d "
                                      "compiled functions (chunk CODE, offset %u)\n",
                                      count, functions, c.Offset())
                          .c_str());
    // Kept apart from the failure flag so that a mismatch of programs can be told from a damaged
    // file.
    DataFile_Pass.anotherProgram = true;
    return false;
  }
  const bool newLayout = g_version >= 15;
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry = 0;
    c.U32(4 + 4 * i, &entry);
    // The new layout has two words for name and length, one for the two 16-bit counts, one for the
    // bytecode offset and one reserved: 20 bytes. Old entries have just the first two words ahead
    // of the bytecode.
    const uint32_t headerBytes = newLayout ? 20 : 8;
    if (entry == 0 || !c.InImage(entry, headerBytes)) {
      c.RefuseRecord(i, c.Offset() + 4 + 4 * i, "entry offset %u lies outside the file", entry);
      ok = false;
      continue;
    }
    const char* name = nullptr;
    int32_t length = 0;
    if (!c.Name(DataFile_GetU32(image + entry), &name, entry) || name == nullptr) {
      if (name == nullptr && ok) c.RefuseRecord(i, entry, "code entry without a name");
      ok = false;
      continue;
    }
    c.FileI32(entry + 4, &length);
    // A zero or negative length means no bytecode to check; the entry's name is still compared
    // below.
    if (length > 0) {
      uint32_t code = entry + 8;
      if (newLayout) {
        int32_t relative = 0;
        c.FileI32(entry + 12, &relative);
        code = uint32_t(int64_t(entry) + 12 + relative);
        // The sum is made in 64 bits so that a negative offset shows as negative instead of
        // wrapping. For an entry at 100, a relative offset of -40 gives 72, while -200 gives -88
        // and is refused.
        if (int64_t(entry) + 12 + relative < 0 || !c.InImage(code, uint32_t(length))) {
          c.RefuseRecord(i, entry, "bytecode of %d bytes at %+d lies outside the file", length, relative);
          ok = false;
          continue;
        }
      } else if (!c.InImage(code, uint32_t(length))) {
        c.RefuseRecord(i, entry, "bytecode of %d bytes runs past the end of the file", length);
        ok = false;
        continue;
      } else {
        // Reached only after the range check above, because the translation writes into the image.
        TranslateOldBytecode(image + code, uint32_t(length));
      }
    }
    // The position in the file is the code index, so entry i is compared with function i. A null
    // name, as for an index outside the table, leaves the entry unchecked.
    const char* expected = Code_CompiledFunctionName(int32_t(i));
    if (expected != nullptr && std::strcmp(expected, name) != 0) {
      c.RefuseRecord(i, entry, "code entry \"%s\" is \"%s\" in this program", name, expected);
      ok = false;
    }
  }
  return ok;
}

std::vector<LoaderEntry>& Loaders() {
  // Being local to the function, the table is built on the first call, so DataFile_SetChunkLoader
  // finds it filled even when called during static initialisation of another module.
  static std::vector<LoaderEntry> table = {
      {kGEN8, GEN8_Load},
      {kCODE, CODE_Load},
      {DataFile_Tag("FUNC"), FUNC_Load},
      {DataFile_Tag("SCPT"), SCPT_Load},
      {DataFile_Tag("GLOB"), GLOB_Load},
      {DataFile_Tag("GMEN"), GMEN_Load},
      {DataFile_Tag("OPTN"), OPTN_Load},
      {DataFile_Tag("LANG"), LANG_Load},
      {DataFile_Tag("TXTR"), TXTR_Load},
      {DataFile_Tag("FEAT"), FEAT_Load},
  };
  return table;
}

// ---- the header ----------------------------------------------------------------

// Offset of the room order count for a format version.
uint32_t RoomOrderOffset(int32_t v) {
  // The room order follows the fixed header fields, and these grow with the version. Version 12,
  // for example, has the 8-byte feature mask at 112, which moves the count from 112 to 120.
  if (v < 8) return 44;
  if (v <= 9) return 100;
  if (v == 10) return 104;
  if (v == 11) return 112;
  if (v == 12) return 120;
  if (v == 13) return 124;
  return 128;
}

bool ReadWindowFields(DataFileChunk& c, int32_t v) {
  // Before version 8 the room order starts at 44, so bytes 60 to 71 would be room data. The window
  // fields then keep the values they had.
  if (v < 8) return true;
  uint32_t width = 0, height = 0, flags = 0;
  if (!c.U32(60, &width) || !c.U32(64, &height) || !c.U32(68, &flags)) return false;
  // Both passes read the flags from the chunk again, so the override has to be applied here, on
  // the common path, or the second pass would undo it.
  if (Options_InAWindow) flags &= ~1u;
  GameData_Header.windowWidth = width;
  GameData_Header.windowHeight = height;
  GameData_Header.windowFlags = flags;
  return true;
}

// The first pass's header fields.
bool ReadHeaderFirstPass(DataFileChunk& c) {
  GameDataHeader& h = GameData_Header;
  uint8_t v = 0;
  if (!c.U8(0, &h.debuggerFlags) || !c.U8(1, &v)) return false;
  h.version = v;
  // Published before the remaining fields are read, so chunks later in the walk see the right
  // version even if one of those reads is refused.
  g_version = v;
  Variable_SetNewLayout(v >= 15);
  uint32_t offset = 0;
  const char* text = nullptr;
  if (!c.U32(4, &offset) || !c.String(offset, &text, c.Offset() + 4)) return false;
  h.fileName = text;
  // The two names are copied: each header chunk charges them to the budget.
  if (!c.U32(8, &offset) || !c.Name(offset, &text, c.Offset() + 8)) return false;
  h.configName = offset == 0 || text == nullptr ? "Default" : text;
  for (int i = 0; i < 5; ++i)
    if (!c.U32(20 + 4 * i, &h.gameId[i])) return false;
  if (!c.U32(40, &offset) || !c.Name(offset, &text, c.Offset() + 40)) return false;
  h.gameName = text ? text : "";
  if (v >= 12) {
    if (!c.U64(112, &h.featureMask)) return false;
  } else {
    // Older headers have no mask; in version 11 offset 112 already holds the room order count.
    // With all bits set, a test of any bit finds the feature present.
    h.featureMask = ~uint64_t(0);
  }
  if (!ReadWindowFields(c, v)) return false;
  // Taken from bits 12 and 16 of the flags just read: 0x11000 sets both fields. GEN8_Load reads
  // the flags again but leaves these two alone.
  h.noExternalCalls = (h.windowFlags >> 12) & 1;
  h.extensionFlag = (h.windowFlags >> 16) & 1;
  return true;
}

// ---- the walk --------------------------------------------------------------------

// Calls visit(tag, data offset, data size) for each chunk from offset 8; stops
// with an error when a chunk header or its data runs past the end.
template <class Visit>
void WalkChunks(uint8_t* image, uint32_t size, const char* fileKind, Visit&& visit) {
  uint32_t at = 8;
  while (at < size) {
    // Remaining space is always worked out as size - at, which cannot wrap because at < size holds
    // here. Adding to at first could pass 2^32.
    if (size - at < 8) {
      char message[256];
      std::snprintf(message, sizeof message,
                    "Corrupt %s: chunk header at offset %u is cut off by the end of the file (%u bytes)\n", fileKind,
                    at, size);
      DataFilePass_Fail(message);
      return;
    }
    const uint32_t tag = DataFile_GetU32(image + at);
    const uint32_t dataSize = DataFile_GetU32(image + at + 4);
    // With size 100 and a chunk at 80, 12 bytes are left for data: 12 ends exactly at the end and
    // passes, 13 is refused. The check also guarantees that at += 8 + dataSize moves forward
    // without wrapping, so the loop ends.
    if (dataSize > size - at - 8) {
      char message[256];
      std::snprintf(message, sizeof message,
                    "Corrupt %s: chunk %s at offset %u has %u bytes of data but the file ends %u bytes after it\n",
                    fileKind, DataFile_TagText(tag).c_str(), at, dataSize, size - at - 8);
      DataFilePass_Fail(message);
      return;
    }
    // The visitor cannot stop the walk. A chunk that fails is recorded in DataFile_Pass and the
    // following chunks are still visited.
    visit(tag, at + 8, dataSize);
    at += 8 + dataSize;
  }
}

bool SizeMatches(const uint8_t* image, uint32_t size) {
  // The stored length leaves out the 8 header bytes, so a file of 100 bytes stores 92. The sum is
  // made in 64 bits, since a length close to 2^32 could otherwise wrap round and match a small
  // file.
  return size >= 8 && uint64_t(DataFile_GetU32(image + 4)) + 8 == size;
}

// Why a file failed the size test, with the offset (and the chunk) where it
// goes wrong: an empty or short file, one that is not a game data file, one
// cut off inside a chunk, or one with bytes past its end.
std::string SizeMismatchReason(const uint8_t* image, uint32_t size) {
  if (image == nullptr || size == 0) return "Corrupt game data: the file is empty (0 bytes)";
  // The order of these tests matters: the header words can be read only once the file is known to
  // hold 8 bytes, and the declared length means something only behind a FORM tag.
  if (size < 8)
    return Platform_Format("Corrupt game data: the file is %u bytes, shorter than its 8-byte FORM header", size);
  if (DataFile_GetU32(image) != DataFile_Tag("FORM"))
    return Platform_Format("Corrupt game data: offset 0 holds \"%s\", not \"FORM\": this is not a game data file",
                           DataFile_TagText(DataFile_GetU32(image)).c_str());
  const uint64_t declared = uint64_t(DataFile_GetU32(image + 4)) + 8;
  if (declared < size)
    return Platform_Format(
        "Corrupt game data: the FORM header ends the file at offset %llu, but %llu more bytes follow",
        static_cast<unsigned long long>(declared), static_cast<unsigned long long>(size - declared));
  uint32_t at = 8;
  uint32_t last = 0;
  // Follows the same steps as WalkChunks but calls no loader; its purpose is to find the chunk in
  // which a file shorter than declared breaks off.
  while (at < size) {
    if (size - at < 8)
      return Platform_Format(
          "Corrupt game data: the file ends at offset %u, inside the chunk header at offset %u; the FORM header says "
          "%llu bytes",
          size, at, static_cast<unsigned long long>(declared));
    const uint32_t tag = DataFile_GetU32(image + at);
    const uint32_t dataSize = DataFile_GetU32(image + at + 4);
    if (dataSize > size - at - 8)
      return Platform_Format(
          "Corrupt game data: the file ends at offset %u, inside chunk %s (at offset %u, %u bytes of data); the FORM "
          "header says %llu bytes",
          size, DataFile_TagText(tag).c_str(), at, dataSize, static_cast<unsigned long long>(declared));
    last = tag;
    at += 8 + dataSize;
  }
  return Platform_Format(
      "Corrupt game data: the file ends at offset %u, after chunk %s; the FORM header says %llu bytes, so chunks are "
      "missing",
      size, last != 0 ? DataFile_TagText(last).c_str() : "(none)", static_cast<unsigned long long>(declared));
}

}  // namespace

// ---- loader table ---------------------------------------------------------------------

void DataFile_SetChunkLoader(uint32_t tag, DataFileChunkLoader loader) {
  // An existing entry is overwritten, so a tag has one loader and the latest registration wins.
  // Registering null takes the loader away, and the second pass then treats a chunk with a known
  // tag as skipped.
  for (LoaderEntry& e : Loaders()) {
    if (e.tag == tag) {
      e.loader = loader;
      return;
    }
  }
  Loaders().push_back({tag, loader});
}

DataFileChunkLoader DataFile_GetChunkLoader(uint32_t tag) {
  for (const LoaderEntry& e : Loaders())
    if (e.tag == tag) return e.loader;
  return nullptr;
}

bool DataFile_IsKnownTag(uint32_t tag) {
  if (IsSkippedTag(tag) || tag == kTPAG || tag == kNINE || tag == kGEN7 || tag == kGENL) return true;
  for (uint32_t t : kLoadedTags)
    if (t == tag) return true;
  // A loader registered at run time makes its tag known even when no list above names it.
  return DataFile_GetChunkLoader(tag) != nullptr;
}

const std::vector<uint32_t>& DataFile_SkippedChunks() { return g_skipped; }

// ---- published state -------------------------------------------------------------------

uint8_t* GameData_Image() { return DataFile_Pass.image; }
uint32_t GameData_Size() { return DataFile_Pass.size; }

void GameData_SetImage(uint8_t* image, uint32_t size) {
  // Just the pointer is kept, so the caller's buffer must stay alive. This is the published image
  // that LoadGameData reads; the walk image is separate, because a debug file can take its place
  // for a while.
  DataFile_Pass.image = image;
  DataFile_Pass.size = image ? size : 0;
  DataFilePass_ForgetNulIndexes();
}

void GameData_SetWalkImage(uint8_t* image, uint32_t size) {
  DataFile_Pass.walkImage = image;
  DataFile_Pass.walkSize = image ? size : 0;
  // The NUL indexes describe the bytes of the previous image and would give wrong answers for
  // string ends in the new one. The budgets are refilled in proportion to the new size.
  DataFilePass_ForgetNulIndexes();
  DataFilePass_RefillBudgets(DataFile_Pass.walkSize);
}

uint8_t* GameData_WalkImage(uint32_t* size) {
  if (size) *size = DataFile_Pass.walkSize;
  return DataFile_Pass.walkImage;
}

bool GameData_PointerInImage(const void* pointer) {
  if (DataFile_Pass.image == nullptr || pointer == nullptr) return false;
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  return p >= DataFile_Pass.image && p < DataFile_Pass.image + DataFile_Pass.size;
}

int32_t GameData_FormatVersion() { return g_version; }
bool GameData_NewLayout() { return g_version >= 15; }
void GameData_SetFormatVersion(int32_t version) { g_version = version; }

uint32_t GameData_StringCount() { return g_stringCount; }
const uint8_t* GameData_StringOffsets() { return g_stringOffsets; }

const char* GameData_String(uint32_t index) {
  if (g_stringOffsets == nullptr || index >= g_stringCount || DataFile_Pass.walkImage == nullptr) return nullptr;
  const uint32_t offset = DataFile_GetU32(g_stringOffsets + 4 * index);
  // Offset 0 stands for no string. The NUL search makes sure that the returned text ends inside
  // the image, so callers can treat it as an ordinary C string.
  if (offset == 0 || !DataFilePass_NulAtOrAfter(DataFile_Pass.walkImage, DataFile_Pass.walkSize, offset))
    return nullptr;
  return reinterpret_cast<const char*>(DataFile_Pass.walkImage + offset);
}

const std::vector<int32_t>& GameData_GlobalInitCodes() { return g_globalInit; }
const std::vector<int32_t>& GameData_GameEndCodes() { return g_gameEnd; }
const std::vector<const char*>& GameData_Features() { return g_features; }
uint8_t* GameData_TexturePageChunk() { return g_tpag; }
uint32_t GameData_TexturePageChunkSize() { return g_tpagSize; }
const std::string& GameData_LastError() { return DataFile_Pass.lastError; }
const std::string& GameData_FileName() { return g_fileName; }
void GameData_SetFileName(const char* name) { g_fileName = name ? name : ""; }
const std::string& GameData_DebugImage() { return g_debugImage; }
const std::vector<uint32_t>& GameData_DebugInstances() { return g_debugInstances; }

// ---- first pass -----------------------------------------------------------------------------

void Wad_PreScan(uint8_t* image, uint32_t size) {
  // Chunks are read where they stand: one before the header sees version 0.
  g_version = 0;
  DataFile_Pass.failed = false;
  DataFile_Pass.anotherProgram = false;
  DataFile_Pass.lastError.clear();
  GameData_SetWalkImage(image, size);
  if (image == nullptr || !SizeMatches(image, size)) {
    // The declared length is read only if the file is long enough to hold it; otherwise the
    // message shows 0.
    const uint32_t body = image && size >= 8 ? DataFile_GetU32(image + 4) : 0;
    DataFilePass_Fail((SizeMismatchReason(image, size) + "\n").c_str());
    Error_Raise("Error attempting to load wad file with unexpected size %d szFORM %d\n", int32_t(size), int32_t(body));
    return;
  }
  WalkChunks(image, size, "game data", [&](uint32_t tag, uint32_t at, uint32_t dataSize) {
    uint8_t* chunk = image + at;
    if (tag == kSTRG) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "ID_STRG\n");
      DataFileChunk c(chunk, dataSize, image);
      uint32_t count = 0;
      g_stringCount = 0;
      g_stringOffsets = nullptr;
      if (!c.U32(0, &count) || !c.Table(4, count, "string table")) return;
      bool ok = true;
      // Stops at the first bad string, since one is enough to reject the table. The count and
      // offsets were cleared above, so GameData_String then returns null for every index.
      for (uint32_t i = 0; i < count && ok; ++i) {
        const char* text = nullptr;
        ok = c.String(DataFile_GetU32(chunk + 4 + 4 * i), &text, at + 4 + 4 * i);
      }
      if (!ok) return;
      g_stringCount = count;
      g_stringOffsets = chunk + 4;
    } else if (tag == kCODE) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "Code_Load()\n");
    } else if (tag == kVARI) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "VARI_Load()\n");
      // Loaded in this pass because Wad_ProcessChunks needs the variable counts for the global
      // object before its own walk begins. The second pass skips the tag.
      VARI_Load(chunk, dataSize, image);
    } else if (tag == kEXTN) {
      if (GameData_Hooks.extensionLoadChunk) GameData_Hooks.extensionLoadChunk(chunk, dataSize, image);
      if (GameData_Hooks.extensionLoadLibraries) GameData_Hooks.extensionLoadLibraries();
    } else if (tag == kGEN7 || tag == kGEN8 || tag == kGENL) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "Get Header Information\n");
      DataFileChunk c(chunk, dataSize, image);
      // A header that cannot be read leaves the built-in functions unregistered. They come after
      // it because the header sets the variable layout and the feature mask.
      if (!ReadHeaderFirstPass(c)) return;
      Platform_ConsolePrintf(PlatformConsole::Debug, "InitQXLFunctions\n");
      // A hook replaces InitQXLFunctions; the two do not both run.
      if (GameData_Hooks.initQXLFunctions) {
        GameData_Hooks.initQXLFunctions();
      } else {
        InitQXLFunctions();
      }
    }
  });
  // Raised once, after the walk, so a damaged chunk does not keep the later ones from being
  // checked.
  if (DataFile_Pass.failed) Error_Raise("Unable to load the game data: %s", DataFile_Pass.lastError.c_str());
}

// ---- second pass -------------------------------------------------------------------------------

bool GEN8_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  GameDataHeader& h = GameData_Header;
  uint8_t v = 0;
  if (!c.U8(1, &v)) return false;
  h.version = v;
  g_version = v;
  for (int i = 0; i < 5; ++i)
    if (!c.U32(20 + 4 * i, &h.gameId[i])) return false;
  if (!c.U32(12, &h.lastInstanceId) || !c.U32(16, &h.lastTileId)) return false;
  if (!ReadWindowFields(c, v)) return false;
  // The version is read afresh from this chunk, and the offset must match it, or header fields
  // would be taken for the room count.
  const uint32_t orderAt = RoomOrderOffset(v);
  uint32_t count = 0;
  if (!c.U32(orderAt, &count) || !c.Table(orderAt + 4, count, "room order")) return false;
  h.roomOrder.resize(count);
  for (uint32_t i = 0; i < count; ++i) h.roomOrder[i] = int32_t(DataFile_GetU32(chunk + orderAt + 4 + 4 * i));
  if (GameData_Hooks.roomOrderLoad) GameData_Hooks.roomOrderLoad(h.roomOrder.data(), int32_t(count));
  if (v >= 14) {
    // Forty bytes lie between the end of the room order and the rate. In version 14 with 3 rooms
    // that is 128 + 4 + 12 + 40 = 184. The sum is 64-bit so that a huge count is caught by the
    // comparison below instead of wrapping.
    const uint64_t rateAt = uint64_t(orderAt) + 4 + uint64_t(count) * 4 + 40;
    float rate = 0.0f;
    if (rateAt > UINT32_MAX || !c.F32(uint32_t(rateAt), &rate)) return false;
    h.hasFrameRate = true;
    h.frameRate = double(rate);
    if (GameData_Hooks.gameClockSetFPS) GameData_Hooks.gameClockSetFPS(h.frameRate);
  }
  return true;
}

bool TXTR_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  uint32_t count = 0;
  if (!c.U32(0, &count) || !c.Table(4, count, "texture page table")) return false;
  // -1 marks a page without a texture: its record was refused, or no create hook is set. The
  // patching below leaves entries of such pages as they are.
  std::vector<int32_t> textures(count, -1);
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = DataFile_GetU32(chunk + 4 + 4 * i);
    if (!c.InImage(record, 28)) {
      c.RefuseRecord(i, c.Offset() + 4 + 4 * i, "page record at %u lies outside the file", record);
      ok = false;
      continue;
    }
    const uint8_t* r = image + record;
    const uint32_t flags = DataFile_GetU32(r);
    const uint32_t scale = DataFile_GetU32(r + 4);
    const uint32_t dataSize = DataFile_GetU32(r + 8);
    // Only the low half of the word counts, and it is signed: 0xFFFF gives -1.
    const int32_t width = int16_t(DataFile_GetU32(r + 12) & 0xFFFF);
    const int32_t height = int16_t(DataFile_GetU32(r + 16) & 0xFFFF);
    const uint32_t extra = DataFile_GetU32(r + 20);
    const uint32_t dataAt = DataFile_GetU32(r + 24);
    const uint8_t* data = nullptr;
    // A zero offset means that no image data is in the file. The create hook is still called, with
    // a null pointer and size 0, so the page can get a texture number.
    if (dataAt != 0) {
      if (!c.InImage(dataAt, dataSize)) {
        c.RefuseRecord(i, record, "image data of %u bytes at %u lies outside the file", dataSize, dataAt);
        ok = false;
        continue;
      }
      data = image + dataAt;
    }
    if (GameData_Hooks.textureCreate) textures[i] = GameData_Hooks.textureCreate(data, data ? dataSize : 0, flags & 1);
    if (textures[i] >= 0 && GameData_Hooks.textureSetPage)
      GameData_Hooks.textureSetPage(textures[i], int32_t(i), extra, scale, width, height);
  }
  // Texture page entries name their page by chunk index; they now name the texture.
  if (g_tpag != nullptr) {
    DataFileChunk tp(g_tpag, g_tpagSize, image);
    uint32_t entries = 0;
    if (tp.U32(0, &entries) && tp.Table(4, entries, "texture page entry table")) {
      for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t entry = DataFile_GetU32(g_tpag + 4 + 4 * i);
        if (entry == 0) continue;
        // The page number is a 16-bit field at offset 20, so 22 bytes of the entry must lie in the
        // image before it is read and rewritten.
        if (!tp.InImage(entry, 22)) {
          tp.RefuseRecord(i, tp.Offset() + 4 + 4 * i, "entry at %u lies outside the file", entry);
          ok = false;
          continue;
        }
        uint8_t* field = image + entry + 20;
        const int16_t page = int16_t(field[0] | field[1] << 8);
        // With textures {5, 9}, an entry naming page 1 is rewritten to 9. From then on the field
        // holds a texture number, so a second run over the same image would take it for a page
        // index. A page outside the table is logged but does not fail the load.
        if (page >= 0 && uint32_t(page) < count && textures[page] >= 0) {
          const uint16_t texture = uint16_t(textures[page] & 0xFFFF);
          field[0] = uint8_t(texture);
          field[1] = uint8_t(texture >> 8);
        } else if (page < 0 || uint32_t(page) >= count) {
          Platform_ConsoleWrite(PlatformConsole::Debug, "what!!!!\n");
        }
      }
    }
  }
  if (GameData_Hooks.textureGroupsUpdate) GameData_Hooks.textureGroupsUpdate();
  return ok;
}

bool Wad_ProcessChunks(uint8_t* image, uint32_t size) {
  Platform_ConsolePrintf(PlatformConsole::Debug, "initialise everything! %p, %u\n", static_cast<void*>(image), size);
  DataFile_Pass.failed = false;
  DataFile_Pass.anotherProgram = false;
  DataFile_Pass.lastError.clear();
  g_skipped.clear();
  // Cleared so that TXTR_Load cannot patch through a pointer into an earlier image when this file
  // has no TPAG chunk.
  g_tpag = nullptr;
  g_tpagSize = 0;
  GameData_SetWalkImage(image, size);
  const GameDataHooks& hooks = GameData_Hooks;
  // The old resources go before the walk, because the loaders fill the same tables again. This
  // happens even for a null image, which leaves the engine empty instead of half loaded.
  if (hooks.spriteFreeAll) hooks.spriteFreeAll();
  if (hooks.backgroundFreeAll) hooks.backgroundFreeAll();
  if (hooks.pathFreeAll) hooks.pathFreeAll();
  Script_Init();
  if (hooks.fontInit) hooks.fontInit();
  if (hooks.timeLineInit) hooks.timeLineInit();
  if (hooks.objectInitTable) hooks.objectInitTable();
  if (hooks.roomInit) hooks.roomInit();
  Options_Reset();
  if (hooks.cameraManagerReset) hooks.cameraManagerReset();
  if (hooks.cameraCreateDefault) hooks.cameraCreateDefault();
  g_globalInit.clear();
  g_gameEnd.clear();
  g_features.clear();

  // Comes before the global object is created and before any chunk loader runs, since CODE_Load
  // and the code index lists are checked against the compiled function table.
  Code_BindFirstPhase();
  GC_SetLoadingGameData(true);
  if (hooks.createObjectPrototype) hooks.createObjectPrototype();
  if (hooks.createGlobals) {
    hooks.createGlobals(uint32_t(Code_GlobalSlotCount()));
  } else {
    Object_CreateGlobals(uint32_t(Code_GlobalSlotCount()));
  }
  // Set again so that the flag is on during the walk whatever the creation steps above did to it.
  // Each return below has to clear it.
  GC_SetLoadingGameData(true);

  if (image == nullptr) {
    GC_SetLoadingGameData(false);
    return false;
  }
  bool result = true;
  if (SizeMatches(image, size) && size > 8) {
    WalkChunks(image, size, "game data", [&](uint32_t tag, uint32_t at, uint32_t dataSize) {
      const std::string tagText = DataFile_TagText(tag);
      Platform_ConsolePrintf(PlatformConsole::Debug, "Process Chunk: %s   %u  (%4.2fMB)\n", tagText.c_str(), dataSize,
                             double(dataSize) / 1048576.0);
      // Tested before the tag is looked at, so an empty chunk is passed over even if its tag is
      // unknown, and loaders are never called with size 0.
      if (dataSize == 0) return;
      uint8_t* chunk = image + at;
      if (IsSkippedTag(tag)) return;
      if (tag == kTPAG) {
        // Only remembered here; the entries are patched once TXTR_Load knows the texture numbers.
        g_tpag = chunk;
        g_tpagSize = dataSize;
        return;
      }
      if (tag == kNINE) {
        Platform_ConsolePrintf(PlatformConsole::Error, "Nine-slice resource type not handled yet\n");
        return;
      }
      if (DataFileChunkLoader loader = DataFile_GetChunkLoader(tag)) {
        // The loader's result is not used. The outcome rests on DataFile_Pass.failed, which is
        // read after the walk.
        loader(chunk, dataSize, image);
        return;
      }
      // A known tag without a loader is listed and does no harm to the result, while an unknown
      // one makes the load fail, though the walk goes on. GEN7 and GENL are left out of the first
      // group: unless a loader is registered for them, they count as unknown in this pass.
      if (DataFile_IsKnownTag(tag) && tag != kGEN7 && tag != kGENL) {
        Platform_ConsolePrintf(PlatformConsole::Error, "Chunk %s:%u has no loader in this build; skipped\n",
                               tagText.c_str(), dataSize);
        g_skipped.push_back(tag);
        return;
      }
      Platform_ConsolePrintf(PlatformConsole::Error, "unknown Chunk %s:%d\n", tagText.c_str(), int32_t(dataSize));
      result = false;
    });
  }
  if (hooks.textureFindFallback) hooks.textureFindFallback();
  if (hooks.fontInitSDFShaders) hooks.fontInitSDFShaders();
  // Runs after the last chunk and also after a failed walk. The loading flag is cleared behind it,
  // so this binding still counts as loading.
  Code_BindSecondPhase();
  GC_SetLoadingGameData(false);
  return result && !DataFile_Pass.failed;
}

// ---- start-up steps ------------------------------------------------------------------------------

namespace {

void ExitProcess(int code) {
  if (GameData_Hooks.exitProcess) {
    // Unlike std::exit, a hook may return, so code after a call to ExitProcess can still run.
    GameData_Hooks.exitProcess(code);
    return;
  }
  std::exit(code);
}

void ShowMessage(const char* text) {
  if (GameData_Hooks.showMessageBox) {
    GameData_Hooks.showMessageBox(text);
  } else {
    Platform_ConsolePrintf(PlatformConsole::Error, "%s\n", text);
  }
}

// Where the options file is: the game file's folder, or nowhere when the
// path has no folder part.
std::string OptionsPathFor(const std::string& path) {
  // A backslash is looked for only when the path has no forward slash. "data/game.bin" gives
  // "data/options.ini", and a bare "game.bin" gives an empty string.
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) slash = path.rfind('\\');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash) + "/options.ini";
}

// The debug side file: everything from the last '.' becomes ".zqrdebug";
// none when the name has no extension.
std::string DebugPathFor(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.find_last_of("/\\");
  // A dot before the last separator belongs to a folder name: "v1.2/game" has no extension and
  // gives an empty string, while "data/game.bin" gives "data/game.zqrdebug".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return path.substr(0, dot) + ".zqrdebug";
}

}  // namespace

std::string GameData_OptionsPathFor(const std::string& path) { return OptionsPathFor(path); }

void GameData_ShowMessage(const char* text) { ShowMessage(text); }
void GameData_ExitProcess(int code) { ExitProcess(code); }

void GameData_FatalError(const char* message) {
  // Recorded before the message box opens and before the exit, so the reason is already kept if
  // the exit hook returns.
  DataFilePass_RecordFailure(message);
  ShowMessage(message);
  ExitProcess(1);
}
std::string GameData_DebugPathFor(const std::string& path) { return DebugPathFor(path); }

void GameData_LoadDebugImage(const uint8_t* data, uint32_t size) {
  // The bytes are copied, so the caller may release its buffer after the call. The walk below runs
  // over the copy.
  g_debugImage.assign(reinterpret_cast<const char*>(data), size);
  g_debugInstances.clear();
  uint8_t* image = reinterpret_cast<uint8_t*>(g_debugImage.data());
  // A debug file of the wrong size is dropped without an error and leaves the instance list empty.
  if (!SizeMatches(image, size)) return;
  // The debug file borrows the walk state, which string lookups in the game data depend on. Image
  // and size are put back afterwards, and so is the failure flag, so that a damaged debug file
  // does not make the game data count as failed.
  uint8_t* savedImage = DataFile_Pass.walkImage;
  const uint32_t savedSize = DataFile_Pass.walkSize;
  const bool savedFailed = DataFile_Pass.failed;
  GameData_SetWalkImage(image, size);
  WalkChunks(image, size, "debug file", [&](uint32_t tag, uint32_t at, uint32_t dataSize) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Process Chunk: %s   %d\n", DataFile_TagText(tag).c_str(),
                           int32_t(dataSize));
    if (dataSize == 0 || tag != kINST) return;
    DataFileChunk c(image + at, dataSize, image);
    uint32_t count = 0;
    if (!c.U32(0, &count) || !c.Table(4, count, "instance table")) return;
    // The count has passed the table check, so this size is bounded by the chunk. A second INST
    // chunk would replace the first one's list.
    g_debugInstances.resize(count);
    for (uint32_t i = 0; i < count; ++i) g_debugInstances[i] = DataFile_GetU32(image + at + 4 + 4 * i);
  });
  GameData_SetWalkImage(savedImage, savedSize);
  DataFile_Pass.failed = savedFailed;
}

bool LoadGameData() {
  Platform_ConsolePrintf(PlatformConsole::Debug, "LoadGameData()\n");
  // Reads the published image, so GameData_SetImage must have been called first. Without it the
  // image is null, and the result is false after the tables have been reset.
  return Wad_ProcessChunks(DataFile_Pass.image, DataFile_Pass.size);
}

void GameData_Free() {
  if (GameData_Hooks.pathFreeAll) GameData_Hooks.pathFreeAll();
  if (GameData_Hooks.timeLineFree) GameData_Hooks.timeLineFree();
  Code_UnlinkCompiledFunctions();
  g_debugImage.clear();
  g_debugImage.shrink_to_fit();
  g_debugInstances.clear();
  // The pointer is dropped without freeing the buffer, which remains the business of whoever
  // supplied it.
  DataFile_Pass.image = nullptr;
  DataFile_Pass.size = 0;
  if (DataFile_Pass.walkImage != nullptr) GameData_SetWalkImage(nullptr, 0);
  // The offsets point into the image, so they are cleared with it; GameData_String returns null
  // from here on.
  g_stringCount = 0;
  g_stringOffsets = nullptr;
}
