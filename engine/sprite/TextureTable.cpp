// The texture table, texture loading requests and the texture value decoder.
// Invariant: every slot below the count holds an entry record; an entry's
// own texture (gpuTexture set, substitute clear) carries the entry's id, and
// only such a texture is ever freed through the table.
#include "engine/sprite/TextureTable.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/graphics/Display.h"
#include "engine/graphics/RenderState.h"
#include "engine/graphics/TextureReadback.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/sprite/Bitmap.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"

// Keeps the texture entries that ids index, creates and frees their GPU textures, and decodes
// script values into ids or page entries. A creator builds a texture, adopts it under a free id
// and fills in the sizes; drawing code then asks for the entry, which triggers a load request and
// may lend it a fallback texture. The hooks are optional and supply group loading, the fallback
// sprite and surface cleanup. Two address sets decide which pointers count as page entries, so the
// data file must be learned, or an entry registered, before its pointer can be decoded.
TextureHooks Texture_Hooks{};

namespace {

// The index is the texture id. Entries are allocated one by one, so pointers to them survive
// growth of the vector and stay good until Textures_ClearTable.
std::vector<TextureEntry*>& Table() {
  static std::vector<TextureEntry*> table;
  return table;
}

// Kept apart from the runtime set so that learning a data file again can clear this one without
// losing registered entries.
std::unordered_set<const void*>& DataFileEntries() {
  static std::unordered_set<const void*> set;
  return set;
}
std::unordered_set<const void*>& RuntimeEntries() {
  static std::unordered_set<const void*> set;
  return set;
}

// A borrowed texture also sits in gpuTexture, so a non-null pointer alone does not permit freeing
// or writing it.
bool Own(const TextureEntry* e) { return e != nullptr && e->gpuTexture != nullptr && !e->substitute; }

TextureEntry* ValidEntry(int32_t id) {
  std::vector<TextureEntry*>& t = Table();
  if (id < 0 || size_t(id) >= t.size() || !t[size_t(id)]->valid) return nullptr;
  return t[size_t(id)];
}

// A side of 0 or less gives 1 instead of a division by zero.
float Reciprocal(int32_t side) { return side > 0 ? 1.0f / float(side) : 1.0f; }

// The entry's size fields from its texture record.
void SizeFromTexture(TextureEntry* e, int32_t width, int32_t height) {
  e->width = int16_t(width);
  e->height = int16_t(height);
  const int32_t gw = e->gpuTexture ? e->gpuTexture->width : width;
  const int32_t gh = e->gpuTexture ? e->gpuTexture->height : height;
  e->gpuWidth = int16_t(gw);
  e->gpuHeight = int16_t(gh);
  e->texelWidth = Reciprocal(gw);
  e->texelHeight = Reciprocal(gh);
}

// A new texture in a fresh id; its entry valid and owning the texture.
int32_t Adopt(GPUTexture* texture) {
  const int32_t id = Texture_AllocateId();
  TextureEntry* e = Table()[size_t(id)];
  e->gpuTexture = texture;
  if (texture != nullptr) texture->textureId = id;
  e->valid = true;
  e->substitute = false;
  return id;
}

// The entry borrows another entry's own texture.
bool Borrow(TextureEntry* e, int32_t fromId, bool substituteAllowed) {
  if (fromId < 0 || !Texture_RequestLoad(fromId, substituteAllowed, true, false, false)) return false;
  TextureEntry* from = ValidEntry(fromId);
  if (!Own(from)) return false;
  e->gpuTexture = from->gpuTexture;
  e->substitute = true;
  return true;
}

}  // namespace

// ---- the table ------------------------------------------------------------------------------

int32_t Texture_Count() { return int32_t(Table().size()); }

// Reuses the lowest invalid slot, wiped to defaults, before growing the table. The caller marks
// the entry valid, as Adopt does; until then the slot can be handed out again.
int32_t Texture_AllocateId() {
  std::vector<TextureEntry*>& t = Table();
  for (size_t i = 0; i < t.size(); ++i) {
    if (!t[i]->valid) {
      *t[i] = TextureEntry();
      return int32_t(i);
    }
  }
  t.push_back(new TextureEntry());
  return int32_t(t.size() - 1);
}

// Returns an id even when the image is null or cannot be read; such an entry has no texture and a
// size of 1 by 1.
int32_t Texture_CreateFromTXTR(const uint8_t* image, uint32_t size, bool mayScale) {
  GPUTextureInfo info;
  GPUTexture* texture = image != nullptr ? GR_Texture_FromImageData(image, size, &info, 0, mayScale) : nullptr;
  const int32_t id = Adopt(texture);
  TextureEntry* e = Table()[size_t(id)];
  if (texture != nullptr) {
    SizeFromTexture(e, info.width, info.height);
  } else {
    e->width = e->height = e->gpuWidth = e->gpuHeight = 1;
    e->texelWidth = e->texelHeight = 1.0f;
  }
  return id;
}

// Links the entry to a data file page. A dataIndex other than -1 is what keeps the entry valid
// through Texture_Unload.
void Texture_SetPage(int32_t id, int32_t page, uint32_t groupSlot, uint32_t mipLevels, int32_t width, int32_t height) {
  TextureEntry* e = ValidEntry(id);
  if (e == nullptr) return;
  e->dataIndex = page;
  e->groupSlot = int32_t(groupSlot);
  e->mipLevels = int32_t(mipLevels);
  // With no texture yet, the given size stands in so that texture coordinates can be computed. An
  // existing texture keeps the sizes it was created with.
  if (e->gpuTexture == nullptr) {
    e->width = e->gpuWidth = int16_t(width);
    e->height = e->gpuHeight = int16_t(height);
    e->texelWidth = Reciprocal(e->width);
    e->texelHeight = Reciprocal(e->height);
  } else if (mipLevels != 0) {
    e->gpuTexture->flags |= kGPUTex_MipMarked;
    e->gpuTexture->mipCount = int32_t(mipLevels);
  }
}

int32_t Texture_CreateFromPixels(int32_t width, int32_t height, const void* pixels, uint32_t byteSize, uint32_t kind) {
  GPUTexture* texture = nullptr;
  const uint64_t expected =
      uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * uint64_t(GR_Texture_BytesPerPixel(kind));
  // The byte count tells raw pixels from an encoded image: at 4 bytes per pixel, 16 by 16 means
  // exactly 1024 bytes, and any other count is read as encoded. Negative sides count as 0, and the
  // 64-bit product keeps large sizes from wrapping.
  if (uint64_t(byteSize) == expected) {
    GPUTextureInfo info;
    texture = GR_Texture_CreateFromPixels(pixels, byteSize, width, height, &info, kind);
  } else if (pixels != nullptr && byteSize != 0) {
    // An encoded image: the texture keeps its own copy, the caller keeps its block.
    auto* copy = static_cast<uint8_t*>(MemoryManager_AllocateNoClear(byteSize));
    std::memcpy(copy, pixels, byteSize);
    GPUTextureInfo info;
    texture = GR_Texture_FromImageData(copy, byteSize, &info, 0, false);
    // On failure nobody else holds the copy, so it is released here.
    if (texture == nullptr) {
      MemoryManager_Free(copy);
      return -1;
    }
  } else {
    return -1;
  }
  const int32_t id = Adopt(texture);
  SizeFromTexture(Table()[size_t(id)], width, height);
  return id;
}

int32_t Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha) {
  if (width <= 0 || height <= 0 || alpha == nullptr) return -1;
  const size_t count = size_t(width) * size_t(height);
  auto* buffer = static_cast<uint32_t*>(MemoryManager_AllocateNoClear(count * 4));
  // White pixels that carry the mask in their top byte: an alpha of 0x80 becomes 0x80FFFFFF.
  for (size_t i = 0; i < count; ++i) buffer[i] = 0xFFFFFFu | uint32_t(alpha[i]) << 24;
  const int32_t id = Adopt(GR_Texture_Create(width, height, 0, 0, kGPUKind_RGBA8));
  SizeFromTexture(Table()[size_t(id)], width, height);
  // A forced, synchronous request is made before the upload. The substitute test matters because
  // copying into a borrowed texture would overwrite the image of its owner.
  TextureEntry* e = Texture_GetForUse(id, false, true, true, true);
  const bool ok = e != nullptr && !e->substitute &&
                  Graphics_CopySurface(e->gpuTexture, width, height, buffer, uint32_t(count * 4), kGPUKind_RGBA8);
  // Released before the result is looked at, so success and failure both free the buffer.
  MemoryManager_Free(buffer);
  if (!ok) {
    Texture_Unload(id);
    return -1;
  }
  return id;
}

int32_t Texture_CreateFromBitmap(const CBitmap32* bitmap) {
  if (bitmap == nullptr || !bitmap->IsValid()) return -1;
  const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  return Texture_CreateFromPixels(w, h, bitmap->Pixels(), uint32_t(size_t(w) * size_t(h) * 4), kGPUKind_RGBA8);
}

int32_t Texture_CreateEmpty(int32_t width, int32_t height, bool renderTarget, bool second, uint32_t kind) {
  // The second flag counts only together with renderTarget; kinds 7 and 8 add the depth flag in
  // either case.
  uint32_t flags = renderTarget ? (second ? 10u : 2u) : 0u;
  if (kind == 7 || kind == 8) flags |= kGPUTexCreate_Depth;
  const int32_t id = Adopt(GR_Texture_Create(width, height, 0, flags, kind));
  SizeFromTexture(Table()[size_t(id)], width, height);
  return id;
}

// Unlike Texture_CreateFromTXTR, a failed image takes no id and returns -1. The caller's block is
// passed on without the copy that Texture_CreateFromPixels makes.
int32_t Texture_CreateFromImageData(const uint8_t* data, uint32_t size) {
  GPUTextureInfo info;
  GPUTexture* texture = GR_Texture_FromImageData(data, size, &info, 0, false);
  if (texture == nullptr) return -1;
  const int32_t id = Adopt(texture);
  SizeFromTexture(Table()[size_t(id)], info.width, info.height);
  return id;
}

// An id without a valid entry fails before the hook is asked. With no hook nothing can be loaded,
// so the answer is whether the entry has its own texture or the caller accepts a substitute.
bool Texture_RequestLoad(int32_t id, bool substituteAllowed, bool force, bool synchronous, bool wholeGroup) {
  const TextureEntry* e = ValidEntry(id);
  if (e == nullptr) return false;
  if (Texture_Hooks.requestLoad)
    return Texture_Hooks.requestLoad(id, substituteAllowed, force, synchronous, wholeGroup);
  return substituteAllowed || Own(e);
}

TextureEntry* Texture_GetForUse(int32_t id, bool substituteAllowed, bool force, bool synchronous, bool wholeGroup) {
  TextureEntry* e = ValidEntry(id);
  if (e == nullptr) return nullptr;
  if (Texture_RequestLoad(id, substituteAllowed, force, synchronous, wholeGroup)) return e;
  // The request was refused although the entry has its own texture; that texture is used anyway
  // and the mismatch is only logged.
  if (Own(e)) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "State error for texture %d\n", id);
    return e;
  }
  // The entry has no texture of its own at this point, so the loan overwrites nothing that needs
  // freeing. The fallback sprite is tried first, then the embedded image; null is returned only
  // when both fail.
  if (Texture_Hooks.fallbackSpriteTexture && Borrow(e, Texture_Hooks.fallbackSpriteTexture(), true)) return e;
  const EmbeddedImageEntry* fallback = EmbeddedImages_Fallback();
  if (fallback != nullptr && fallback->page != nullptr && Borrow(e, fallback->page->texture, false)) return e;
  return nullptr;
}

TextureEntry* Texture_GetEntry(int32_t id) { return ValidEntry(id); }

// Refuses a borrowed texture, so the caller never gets another entry's texture under this id.
GPUTexture* Texture_GetGPUTexture(int32_t id) {
  TextureEntry* e = Texture_GetForUse(id, false, false, false, true);
  return e != nullptr && !e->substitute ? e->gpuTexture : nullptr;
}

void Texture_Unload(int32_t id) {
  std::vector<TextureEntry*>& t = Table();
  if (id < 0 || size_t(id) >= t.size()) return;
  TextureEntry* e = t[size_t(id)];
  if (Own(e)) {
    FreeD3DTexture(e->gpuTexture);  // raises, keeping the texture, for a surface still a target
    e->gpuTexture = nullptr;
  }
  if (e->group >= 0 && Texture_Hooks.groupClearLoaded) Texture_Hooks.groupClearLoaded(e->group);
  // An entry made at run time gives its id back for reuse. One tied to a data page stays valid, so
  // the same id can be requested again.
  if (e->dataIndex == -1) e->valid = false;
}

void Texture_UpdateGroupState(int32_t id) {
  if (ValidEntry(id) != nullptr && Texture_Hooks.groupUpdateState) Texture_Hooks.groupUpdateState(id);
}

void Texture_Preload(int32_t id) {
  // The first request is not forced; only when it succeeds does the forced one below follow.
  if (!Texture_RequestLoad(id, false, false, false, true)) return;
  // The GPU layer's preload step does nothing on this platform.
  (void)Texture_GetForUse(id, false, true, false, true);
}

void Texture_SetPriority(int32_t id, int32_t priority) {
  // The GPU layer's priority step does nothing on this platform.
  (void)priority;
  (void)Texture_GetForUse(id, false, false, false, true);
}

bool Texture_IsFormatSupported(uint32_t kind) { return GR_IsSurfaceFormatSupported(kind); }

// Deletes the entry records but not their GPU textures, so those must be freed first, as
// Textures_FreeAll does. Entry pointers held elsewhere are invalid afterwards.
void Textures_ClearTable() {
  for (TextureEntry* e : Table()) delete e;
  Table().clear();
  Table().shrink_to_fit();
}

void Textures_FreeAll() {
  for (TextureEntry* e : Table()) {
    // Borrowers are skipped, so a texture shared by several entries is freed once, through its
    // owner.
    if (Own(e)) {
      // At game end a surface may still be a target; it goes all the same.
      GR_ForgetRenderTarget(e->gpuTexture);
      FreeD3DTexture(e->gpuTexture);
    }
    e->gpuTexture = nullptr;
    if (e->group >= 0 && Texture_Hooks.groupClearLoaded) Texture_Hooks.groupClearLoaded(e->group);
    if (e->dataIndex == -1) e->valid = false;
  }
  Textures_ClearTable();
  // Runs after the table is emptied, so texture ids no longer resolve inside this hook.
  if (Texture_Hooks.surfaceFreeAll) Texture_Hooks.surfaceFreeAll();
}

void FlushAllD3DTextures(bool all) {
  // The next pointer is read after the flush, so flushing must leave the record in the list.
  for (GPUTexture* t = GR_Texture_List(); t != nullptr; t = t->next) {
    if (all || (t->flags & kGPUTex_Keep) == 0) FlushD3DTexture(t);
  }
}

// ---- texture values ---------------------------------------------------------------------------

void TexturePageEntry_Register(const TexturePageEntry* entry) {
  if (entry != nullptr) RuntimeEntries().insert(entry);
}
void TexturePageEntry_Unregister(const TexturePageEntry* entry) { RuntimeEntries().erase(entry); }
// Only the address is looked up; the pointer is not followed, so arbitrary numbers can be tested.
bool TexturePageEntry_IsKnown(const void* pointer) {
  return pointer != nullptr && (DataFileEntries().count(pointer) != 0 || RuntimeEntries().count(pointer) != 0);
}

void TexturePageEntries_LearnDataFile() {
  std::unordered_set<const void*>& set = DataFileEntries();
  // Cleared before the checks, so a missing or malformed chunk leaves the set empty instead of
  // keeping addresses from an earlier image.
  set.clear();
  const uint8_t* image = GameData_Image();
  const uint8_t* chunk = GameData_TexturePageChunk();
  const uint32_t imageSize = GameData_Size();
  const uint32_t size = GameData_TexturePageChunkSize();
  if (image == nullptr || chunk == nullptr || chunk < image || uint64_t(chunk - image) + size > imageSize || size < 4)
    return;
  const uint32_t count = DataFile_GetU32(chunk);
  // Dividing the size avoids the overflow that multiplying count by 4 could cause. A chunk of 20
  // bytes holds the count and at most 4 offsets.
  if (count > (size - 4) / 4) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = DataFile_GetU32(chunk + 4 + 4 * i);
    // Offsets count from the start of the image, not the chunk. Testing at <= imageSize first
    // keeps the unsigned subtraction from wrapping, and the whole entry must fit behind the
    // offset.
    if (at != 0 && at <= imageSize && imageSize - at >= sizeof(TexturePageEntry)) set.insert(image + at);
  }
}

TextureValue Texture_DecodeNumber(int64_t number) {
  TextureValue out;
  const void* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(number));
  // Addresses are tried before ids, so a number equal to a known entry's address is taken as that
  // entry.
  if (TexturePageEntry_IsKnown(pointer)) {
    out.kind = TextureValueKind::Entry;
    out.entry = static_cast<const TexturePageEntry*>(pointer);
    out.id = out.entry->texture;
    return out;
  }
  if (number == -1) return out;
  // The range is checked before narrowing; otherwise 4294967301 would turn into id 5. Substitutes
  // are allowed in this request, so an id whose texture is not loaded yet can still be accepted.
  if (number >= 0 && number <= INT32_MAX && Texture_RequestLoad(int32_t(number), true, false, false, true)) {
    out.kind = TextureValueKind::Id;
    out.id = int32_t(number);
    return out;
  }
  out.kind = TextureValueKind::Invalid;
  return out;
}

TextureValue Texture_DecodeValue(const RValue* value) {
  TextureValue out;
  if (value == nullptr) return out;
  switch (RValue_Kind(value)) {
    case VALUE_PTR:
      // A pointer is honoured only as a known entry, never as an id.
      if (TexturePageEntry_IsKnown(value->ptr))
        return Texture_DecodeNumber(int64_t(reinterpret_cast<uintptr_t>(value->ptr)));
      out.kind = TextureValueKind::Invalid;
      return out;
    // Booleans are read from the same real field as numbers and truncated, so true stored as 1.0
    // decodes as id 1.
    case VALUE_REAL:
    case VALUE_BOOL:
      return Texture_DecodeNumber(Script_TruncateToInt64(value->real));
    case VALUE_INT32:
      return Texture_DecodeNumber(value->i32);
    case VALUE_INT64:
      return Texture_DecodeNumber(value->i64);
    default:
      out.kind = TextureValueKind::Invalid;
      return out;
  }
}

namespace {

// Gives the share of the GPU texture that the image covers, such as 100 / 128 = 0.78125. Values
// that name no texture, or whose entry cannot be used, report the full 1.
float UV(const TextureValue& value, bool width) {
  if (value.kind != TextureValueKind::Id && value.kind != TextureValueKind::Entry) return 1.0f;
  const TextureEntry* e = Texture_GetForUse(value.id, true, false, false, true);
  if (e == nullptr) return 1.0f;
  return width ? float(e->width) * e->texelWidth : float(e->height) * e->texelHeight;
}

}  // namespace

float Texture_GetWidthUV(const TextureValue& value) { return UV(value, true); }
float Texture_GetHeightUV(const TextureValue& value) { return UV(value, false); }
