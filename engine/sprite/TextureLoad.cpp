// The EMBI chunk (embedded images by name) and the hooks through which the
// data-file reader and the graphics area reach the texture table and the
// image decoders.
// Invariant: the embedded image table holds only names and page entries that
// lie wholly inside the loaded image; a record that does not is refused by
// name of chunk and record and left empty.
#include <cstring>
#include <vector>

#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/platform/Console.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/ImageDecode.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/MemoryManager.h"

namespace {

// The table is built on the first call, so use of it does not depend on the order in which static
// objects are initialised. EmbeddedImages_Find hands out pointers into this vector, and a clear or
// resize leaves them dangling.
std::vector<EmbeddedImageEntry>& Embedded() {
  static std::vector<EmbeddedImageEntry> table;
  return table;
}
// Points into the vector of Embedded(), so it must be reset whenever the table is cleared or
// refilled; EmbeddedImages_Clear does both together.
const EmbeddedImageEntry* g_fallback = nullptr;

// ---- decoders for the GPU textures ------------------------------------------------------

bool ReadImageSize(GR_ImageKind kind, const uint8_t* blob, size_t size, int32_t* width, int32_t* height) {
  switch (kind) {
    case GR_ImageKind::GIF:
      return GIF_GetSize(blob, size, width, height);
    case GR_ImageKind::PNG:
      return PNG_GetSize(blob, size, width, height);
    case GR_ImageKind::JPEG:
      return JPEG_GetSize(blob, size, width, height);
    case GR_ImageKind::QIOF:
      return QIOF_GetSize(blob, size, width, height);
    default:
      return false;
  }
}

bool ReadDDS(const uint8_t* blob, size_t size, int32_t* width, int32_t* height, int32_t* mips, int32_t* kind) {
  return DDS_ReadHeader(blob, size, width, height, mips, kind, nullptr);
}

// Bytes of the pixel data of a DDS blob (after the header and its extension).
size_t DDSDataBytes(const uint8_t* blob, size_t size) {
  // A DDS file starts with a 4-byte magic and a 124-byte header, 128 in all; the code "DX10" at
  // offset 84 announces 20 more bytes, hence 148. The test for 88 bytes keeps the compare inside
  // the blob. A DX10 blob of 4244 bytes gives 4096, and a blob of 100 bytes gives 0 instead of
  // wrapping around.
  const size_t header = size >= 88 && std::memcmp(blob + 84, "DX10", 4) == 0 ? 148 : 128;
  return size > header ? size - header : 0;
}

// The caller owes the result to ReleaseDecoded with the same kind. An unsupported kind or a
// refused DDS header returns null without writing *bytes, so test the pointer before using the
// size.
uint8_t* DecodeImage(GR_ImageKind kind, const uint8_t* blob, size_t size, bool mayScale, int32_t* width,
                     int32_t* height, size_t* bytes) {
  uint8_t* pixels = nullptr;
  switch (kind) {
    case GR_ImageKind::PNG:
      pixels = PNG_Decode(blob, size, width, height, mayScale);
      break;
    case GR_ImageKind::QIOF:
      pixels = QIOF_Decode(blob, size, width, height);
      break;
    case GR_ImageKind::GIF:
      pixels = ReadGIF(blob, size, width, height, false, true);
      break;
    case GR_ImageKind::JPEG:
      pixels = JPEG_Decode(blob, size, width, height);
      break;
    // DDS data may be block-compressed and carry mip levels, so its byte count comes from the
    // blob's length and not from width * height * 4 as for the other kinds.
    case GR_ImageKind::DDS: {
      int32_t mips = 0, ddsKind = 0;
      if (!DDS_ReadHeader(blob, size, width, height, &mips, &ddsKind, nullptr)) return nullptr;
      pixels = DDS_CopyPixels(blob, size);
      *bytes = pixels ? DDSDataBytes(blob, size) : 0;
      return pixels;
    }
    default:
      return nullptr;
  }
  *bytes = pixels ? size_t(*width) * size_t(*height) * 4 : 0;
  return pixels;
}

// PNG_Free takes no pointer: the PNG decoder keeps track of its own buffer, while the other kinds
// hand out memory-manager blocks. A kind that differs from the one decoded would release the wrong
// memory.
void ReleaseDecoded(GR_ImageKind kind, uint8_t* pixels) {
  if (kind == GR_ImageKind::PNG) {
    PNG_Free();
  } else {
    MemoryManager_Free(pixels);
  }
}

// ---- the reader's TXTR hooks -----------------------------------------------------------------

int32_t CreateFromTXTR(const uint8_t* data, uint32_t size, bool mayScale) {
  return Texture_CreateFromTXTR(data, size, mayScale);
}

// Null means either an unknown id or an entry without a GPU texture at the moment; the caller
// cannot tell the two apart.
GPUTexture* TextureForUse(int32_t id) {
  const TextureEntry* e = Texture_GetForUse(id, false, false, false, true);
  return e != nullptr ? e->gpuTexture : nullptr;
}

// Texture values of script primitives: an entry maps u, v through its
// rectangle on its page; an unknown value is illegal.
bool DecodePrimitiveTexture(int64_t value, GR_PrimitiveTexture* out) {
  const TextureValue v = Texture_DecodeNumber(value);
  *out = GR_PrimitiveTexture();
  switch (v.kind) {
    case TextureValueKind::None:
      return true;
    case TextureValueKind::Id:
      out->id = v.id;
      return true;
    case TextureValueKind::Entry: {
      out->id = v.id;
      out->hasEntry = true;
      out->entrySourceX = float(v.entry->x);
      out->entrySourceY = float(v.entry->y);
      out->entryTargetWidth = float(v.entry->targetWidth);
      out->entryTargetHeight = float(v.entry->targetHeight);
      // The page is looked up for its size only. A missing page or a size of zero or less becomes
      // 1, so the page width and height passed on are always positive.
      const TextureEntry* page = Texture_GetForUse(v.id, true, false, false, true);
      out->pageWidth = page != nullptr && page->width > 0 ? float(page->width) : 1.0f;
      out->pageHeight = page != nullptr && page->height > 0 ? float(page->height) : 1.0f;
      return true;
    }
    default:
      return false;
  }
}

// Both steps need the data file's chunks in place: the fallback search reads the table that
// EmbeddedImages_LoadChunk fills.
void FindFallbackAndEntries() {
  EmbeddedImages_FindFallback();
  TexturePageEntries_LearnDataFile();
}

}  // namespace

// ---- EMBI ----------------------------------------------------------------------------------------

void EmbeddedImages_Clear() {
  Embedded().clear();
  g_fallback = nullptr;
}

// The old table goes first, so a chunk refused as a whole leaves no images behind. A single bad
// record also makes the result false, but the good records around it stay usable.
bool EmbeddedImages_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image) {
  EmbeddedImages_Clear();
  DataFileChunk c(chunk, size, image);
  uint32_t version = 0, count = 0;
  if (!c.U32(0, &version)) return false;
  // Another version is refused alone: no embedded images and no fallback texture.
  if (version != 1) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "EMBI: version %u is not 1; no embedded images\n", version);
    return false;
  }
  if (!c.U32(4, &count)) return false;
  // Dividing the space left, instead of multiplying count by 8, keeps a huge count from
  // overflowing. A chunk of 40 bytes has room for (40 - 8) / 8 = 4 records.
  if (count > (c.Size() - 8) / 8) {
    c.Refuse(c.Offset() + 4, "%u image records do not fit the chunk", count);
    return false;
  }
  std::vector<EmbeddedImageEntry>& table = Embedded();
  // Sized up front so that a record's number is also its table index. A refused record keeps its
  // empty slot, which EmbeddedImages_Count still counts and EmbeddedImages_Find skips for its null
  // name.
  table.resize(count);
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    // Eight bytes of version and count come first, then eight per record: record 2 has its name
    // offset at 24 and its page offset at 28.
    const uint32_t at = 8 + 8 * i;
    uint32_t nameAt = 0, pageAt = 0;
    c.U32(at, &nameAt);
    c.U32(at + 4, &pageAt);
    const char* name = nullptr;
    // An offset of 0 means no name and is accepted. InImage is tested first so that the length
    // given to memchr cannot wrap; the terminator must then turn up before the image ends.
    if (nameAt != 0 && (!c.InImage(nameAt, 1) ||
                        std::memchr(c.Image() + nameAt, 0, c.ImageSize() - nameAt) == nullptr)) {
      c.RefuseRecord(i, c.Offset() + at, "name at %u does not end inside the file", nameAt);
      ok = false;
      continue;
    }
    c.String(nameAt, &name, c.Offset() + at);
    if (pageAt != 0 && !c.InImage(pageAt, sizeof(TexturePageEntry))) {
      c.RefuseRecord(i, c.Offset() + at + 4, "page entry at %u lies outside the file", pageAt);
      ok = false;
      continue;
    }
    table[i].name = name;
    // The entry is used in place, not copied, so the loaded image has to outlive the table.
    table[i].page = pageAt != 0 ? reinterpret_cast<TexturePageEntry*>(c.Image() + pageAt) : nullptr;
  }
  return ok;
}

const EmbeddedImageEntry* EmbeddedImages_Find(const char* name, bool substring) {
  if (name == nullptr) return nullptr;
  for (const EmbeddedImageEntry& e : Embedded()) {
    if (e.name == nullptr) continue;
    // The first match in file order wins. With substring set, "fallbacktexture" also finds an
    // entry named "my_fallbacktexture_0"; without it the whole name must be equal.
    if (substring ? std::strstr(e.name, name) != nullptr : std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}

// The result is cached, and loading a chunk clears it, so this has to run again after each load.
void EmbeddedImages_FindFallback() { g_fallback = EmbeddedImages_Find("fallbacktexture", true); }
const EmbeddedImageEntry* EmbeddedImages_Fallback() { return g_fallback; }
int32_t EmbeddedImages_Count() { return int32_t(Embedded().size()); }

// Must run before a data file is read, or the EMBI chunk has no loader and the reader's texture
// hooks are not yet set.
void Textures_InstallHooks() {
  DataFile_SetChunkLoader(DataFile_Tag("EMBI"), &EmbeddedImages_LoadChunk);
  GameData_Hooks.textureCreate = &CreateFromTXTR;
  GameData_Hooks.textureSetPage = [](int32_t texture, int32_t page, uint32_t extra, uint32_t scale, int32_t width,
                                     int32_t height) { Texture_SetPage(texture, page, extra, scale, width, height); };
  GameData_Hooks.textureFindFallback = &FindFallbackAndEntries;
  GR_TexHooks.readSize = &ReadImageSize;
  GR_TexHooks.readDDSHeader = &ReadDDS;
  GR_TexHooks.decode = &DecodeImage;
  GR_TexHooks.releaseDecoded = &ReleaseDecoded;
  GR_TexHooks.updateGroupState = &Texture_UpdateGroupState;
  // The inner hook is looked up at each call, so it may be installed after this function has run;
  // until then the name is null.
  GR_TexHooks.groupNameOfTexture = [](int32_t id) -> const char* {
    return Texture_Hooks.groupNameOfTexture ? Texture_Hooks.groupNameOfTexture(id) : nullptr;
  };
  GR_Hooks.textureTableClear = &Textures_ClearTable;
  GR_Hooks.texturePagesFreeGpu = [] { FlushAllD3DTextures(true); };
  GR_Hooks.flushTextures = &FlushAllD3DTextures;
  GR_Hooks.textureCreateWhite = [](uint32_t pixel) {
    const int32_t id = Texture_CreateFromPixels(1, 1, &pixel, 4, kGPUKind_RGBA8);
    Texture_GetForUse(id, false, false, false, true);
    return id;
  };
  GR_Hooks.textureFree = &Texture_Unload;
  VertexBuilder_Hooks.textureForUse = &TextureForUse;
  VertexBuilder_Hooks.decodePrimitiveTexture = &DecodePrimitiveTexture;
}
