// TBitmap and BitmapLoader: bitmaps whose pixels live in a block that starts
// with the 52-byte header.
// Invariant: m_pixels + pitch x height never passes the end of m_block. Every
// block taken from outside (Attach, Assign) is checked against its header
// before it is used, and Lock replaces a block that a later size or format
// change has outgrown.
#include <cstring>
#include <limits>

#include "engine/sprite/Bitmap.h"
#include "engine/sprite/ImageDecodeInternal.h"
#include "engine/value/MemoryManager.h"

namespace {

// Keeps a bitmap's header and pixels in one heap block, so that it can be copied or handed over as
// a single buffer. The setters change only the recorded size, format and pitch; the next Lock
// makes or replaces the block to match. Attach adopts a ready block and Assign copies one, both
// taking the size from the header. BitmapLoader holds one block as a master and gives out copies
// of it through Attach. Blocks come from ImageBlock_Allocate and end in MemoryManager_Free.
void WriteU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void WriteU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
uint32_t ReadU32(const uint8_t* p) { return Image_ReadU32(p); }

uint16_t BitsPerPixel(uint32_t format) {
  switch (format) {
    case kBitmapFormat1: return 1;
    case kBitmapFormat4: return 4;
    case kBitmapFormat8: return 8;
    case kBitmapFormat15: return 15;
    case kBitmapFormat16: return 16;
    case kBitmapFormat24: return 24;
    default: return 32;
  }
}

// Reverses BitsPerPixel. An unknown depth becomes the 32-bit format, so Assign then checks the
// block against the largest pitch, 4 bytes a pixel.
uint32_t FormatOfBits(uint16_t bits) {
  switch (bits) {
    case 1: return kBitmapFormat1;
    case 4: return kBitmapFormat4;
    case 8: return kBitmapFormat8;
    case 15: return kBitmapFormat15;
    case 16: return kBitmapFormat16;
    case 24: return kBitmapFormat24;
    default: return kBitmapFormat32;
  }
}

// Header + pitch x height, or 0 when that is negative or too large to record.
uint64_t BlockBytesFor(int32_t pitch, int32_t height) {
  // A height of 0 still yields the 52 header bytes, so 0 means failure and not an empty bitmap.
  // For 16 x 16 pixels at 32 bits the pitch is 64 and the result 52 + 64 x 16 = 1076.
  if (pitch < 0 || height < 0) return 0;
  const uint64_t bytes = uint64_t(kBitmapHeaderBytes) + uint64_t(pitch) * uint64_t(height);
  return bytes <= std::numeric_limits<uint32_t>::max() ? bytes : 0;
}

}  // namespace

// Offset 8 holds the distance from the block's start to its pixels, which Attach and Assign read
// back together with the width at 16 and the height at 20. Only the header bytes are written, so
// pixels behind them survive.
void Bitmap_WriteHeader(uint8_t* block, int32_t width, int32_t height, uint16_t bitsPerPixel) {
  std::memset(block, 0, kBitmapHeaderBytes);
  WriteU32(block + 8, kBitmapHeaderBytes);
  WriteU32(block + 12, 40);
  WriteU32(block + 16, uint32_t(width));
  WriteU32(block + 20, uint32_t(height));
  WriteU16(block + 24, 1);
  WriteU16(block + 26, bitsPerPixel);
  WriteU32(block + 28, 0);
}

// ---- TBitmap ------------------------------------------------------------------

int32_t TBitmap::PitchOf(uint32_t format, int32_t width) {
  switch (format) {
    case kBitmapFormat1: return width / 8;
    case kBitmapFormat4: return width / 2;
    case kBitmapFormat8: return width;
    case kBitmapFormat15:
    case kBitmapFormat16: return 2 * width;
    case kBitmapFormat24: return 3 * width;
    default: return 4 * width;
  }
}

TBitmap::~TBitmap() {
  ReleaseBlock();
  ++m_counter;
}

// Size, format and pitch stay as they are, so a Lock after Free builds a fresh block of the same
// shape.
void TBitmap::ReleaseBlock() {
  MemoryManager_Free(m_block);
  m_block = nullptr;
  m_pixels = nullptr;
  m_blockSize = 0;
}

// The block is left alone here; Lock compares it with the new pitch later. At 24 bits a width of
// 10 gives a pitch of 30.
void TBitmap::SetWidth(int32_t width) {
  m_width = width;
  ++m_counter;
  m_pitch = PitchOf(m_format, m_width);
}

void TBitmap::SetHeight(int32_t height) {
  m_height = height;
  ++m_counter;
  m_pitch = PitchOf(m_format, m_width);
}

void TBitmap::SetFormat(uint32_t format) {
  m_format = format;
  ++m_counter;
  m_pitch = PitchOf(m_format, m_width);
}

// Returns the first pixel and, through rowPointer, the start of the asked row. On failure both are
// null, though the pitch is still reported.
uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) {
  *pitch = m_pitch;
  *rowPointer = nullptr;
  const uint64_t need = BlockBytesFor(m_pitch, m_height);
  if (need == 0) return nullptr;
  // An attached block may start its pixels beyond the 52-byte header, so the real offset is
  // measured before the fit is tested.
  const uint64_t offset = m_block != nullptr ? uint64_t(m_pixels - m_block) : kBitmapHeaderBytes;
  // A 10 x 10 bitmap at 32 bits fills 452 bytes. After SetHeight(20) it needs 852, so the old
  // block is released and its pixels are dropped, not carried over.
  if (m_block != nullptr && offset + need - kBitmapHeaderBytes > m_blockSize) ReleaseBlock();
  if (m_block == nullptr) {
    m_block = ImageBlock_Allocate(size_t(need), true);
    if (m_block == nullptr) return nullptr;
    Bitmap_WriteHeader(m_block, m_width, m_height, BitsPerPixel(m_format));
    m_pixels = m_block + kBitmapHeaderBytes;
    m_blockSize = uint32_t(need);
  }
  if (row >= 0 && row <= m_height) *rowPointer = m_pixels + size_t(row) * size_t(m_pitch);
  return m_pixels;
}

void TBitmap::Free() {
  ReleaseBlock();
  ++m_counter;
}

// Takes ownership of the block only on success; after -1 the caller still owns it and the bitmap
// is unchanged. Success returns the pitch, which is 0 for a zero width, so callers must test for a
// negative value.
int32_t TBitmap::Attach(uint8_t* block, uint32_t blockSize) {
  if (block == nullptr || blockSize < kBitmapHeaderBytes) return -1;
  const uint32_t offset = ReadU32(block + 8);
  const int32_t width = int32_t(ReadU32(block + 16));
  const int32_t height = int32_t(ReadU32(block + 20));
  if (width < 0 || height < 0 || offset < kBitmapHeaderBytes) return -1;
  const uint64_t pixels = uint64_t(width) * uint64_t(height) * 4;
  // The sums are done in 64 bits so that large header values cannot wrap past the size check. The
  // second test keeps 4 x width within the int32 pitch.
  if (uint64_t(offset) + pixels > blockSize || 4 * uint64_t(width) > uint64_t(INT32_MAX)) return -1;
  // Attaching the block already held must not free it first.
  if (block != m_block) ReleaseBlock();
  m_block = block;
  m_blockSize = blockSize;
  m_pixels = block + offset;
  m_width = width;
  m_height = height;
  m_format = kBitmapFormat32;
  m_pitch = 4 * width;
  ++m_counter;
  return m_pitch;
}

// Makes a deep copy when the source is a TBitmap whose block agrees with its header. Otherwise
// just the source's width and height are taken and no block is held.
void TBitmap::Assign(IBitmap* source) {
  if (source == nullptr) return;
  // Copy first, so that assigning a bitmap from itself keeps its pixels.
  auto* from = dynamic_cast<TBitmap*>(source);
  uint8_t* copy = nullptr;
  uint32_t offset = 0, format = kBitmapFormat32;
  int32_t width = 0, height = 0, pitch = 0;
  if (from != nullptr && from->m_block != nullptr && from->m_blockSize >= kBitmapHeaderBytes) {
    const uint8_t* b = from->m_block;
    offset = ReadU32(b + 8);
    width = int32_t(ReadU32(b + 16));
    height = int32_t(ReadU32(b + 20));
    uint16_t bits;
    std::memcpy(&bits, b + 26, 2);
    format = FormatOfBits(bits);
    // A pitch of -1 makes BlockBytesFor return 0, which skips the copy for widths that would
    // overflow.
    pitch = width >= 0 && width <= INT32_MAX / 4 ? PitchOf(format, width) : -1;
    const uint64_t need = BlockBytesFor(pitch, height);
    if (offset >= kBitmapHeaderBytes && need != 0 && offset + need - kBitmapHeaderBytes <= from->m_blockSize) {
      copy = ImageBlock_Allocate(from->m_blockSize, false);
      if (copy != nullptr) std::memcpy(copy, b, from->m_blockSize);
    }
  }
  // Everything needed from the source is read before ReleaseBlock, which would zero these fields
  // if the source is this bitmap.
  const uint32_t copySize = copy != nullptr ? from->m_blockSize : 0;
  const int32_t sourceWidth = source->GetWidth();
  const int32_t sourceHeight = source->GetHeight();
  ReleaseBlock();
  m_width = sourceWidth;
  m_height = sourceHeight;
  ++m_counter;
  if (copy == nullptr) return;
  m_block = copy;
  m_blockSize = copySize;
  m_pixels = copy + offset;
  m_width = width;
  m_height = height;
  m_format = format;
  m_pitch = pitch;
}

// ---- BitmapLoader ---------------------------------------------------------------

BitmapLoader::BitmapLoader(const uint8_t* pixels, int32_t width, int32_t height) {
  // Null pixels or a size of 0 bytes leave m_block unset, and CreateFrameBitmap then returns null.
  const size_t bytes = Image_BlockBytes(width, height);
  if (pixels == nullptr || bytes == 0) return;
  m_block = ImageBlock_Allocate(kBitmapHeaderBytes + bytes, false);
  if (m_block == nullptr) return;
  Bitmap_WriteHeader(m_block, width, height, 32);
  std::memcpy(m_block + kBitmapHeaderBytes, pixels, bytes);
  m_blockSize = uint32_t(kBitmapHeaderBytes + bytes);
}

BitmapLoader::~BitmapLoader() { MemoryManager_Free(m_block); }

// The frame number is only range-checked; each valid one yields the same pixels. The caller owns
// the returned bitmap.
IBitmap* BitmapLoader::CreateFrameBitmap(int32_t frame) {
  if (frame < 0 || frame >= m_frameCount || m_block == nullptr) return nullptr;
  // The bitmap frees what it is attached to, so it gets its own copy and the loader keeps the
  // master.
  uint8_t* copy = ImageBlock_Allocate(m_blockSize, false);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, m_block, m_blockSize);
  auto* bitmap = new TBitmap;
  // A refused block was not adopted, so the copy is freed here separately from the bitmap.
  if (bitmap->Attach(copy, m_blockSize) < 0) {
    MemoryManager_Free(copy);
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}
