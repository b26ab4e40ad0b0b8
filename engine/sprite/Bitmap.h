// CPU bitmaps of sprite frames and decoded images.
// CBitmap32: width x height 32-bit words, alpha in bits 24-31; valid exactly
// when it holds its pixel block. TBitmap: a bitmap of one of seven depths
// whose block starts with a 52-byte header (offset 8: pixel offset, 12: 40,
// 16: width, 20: height, 24: planes, 26: bits per pixel, 28: compression);
// every change of size, format or pixels bumps its change counter.
// BitmapLoader: one decoded image handed out as one TBitmap frame.
// Invariant: a TBitmap's pixels pointer and size always describe bytes inside
// its own block, so nothing reads outside it, whatever a header claims.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kBitmapHeaderBytes = 52;

// Pixel depths of TBitmap formats 1 .. 7.
enum BitmapFormat : uint32_t {
  kBitmapFormat1 = 1,
  kBitmapFormat4 = 2,
  kBitmapFormat8 = 3,
  kBitmapFormat15 = 4,
  kBitmapFormat16 = 5,
  kBitmapFormat24 = 6,
  kBitmapFormat32 = 7,
};

class IBitmap {
 public:
  virtual ~IBitmap() = default;
  virtual void SetWidth(int32_t width) = 0;
  virtual int32_t GetWidth() = 0;
  virtual void SetHeight(int32_t height) = 0;
  virtual int32_t GetHeight() = 0;
  virtual void SetFormat(uint32_t format) = 0;
  virtual uint32_t GetFormat() = 0;
  // The block is made on first use; the given row's address and the pitch
  // are written out and the first pixel returned (null without a block).
  virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) = 0;
  virtual void Unlock(uint8_t* locked) = 0;
  virtual void Assign(IBitmap* source) = 0;
  virtual void Free() = 0;
  virtual void* GetAuxData() = 0;
  // Takes ownership of a memory-manager block with header; the pitch, or -1
  // when the block is refused (then it stays the caller's).
  virtual int32_t Attach(uint8_t* block, uint32_t blockSize) = 0;
};

class TBitmap final : public IBitmap {
 public:
  TBitmap() = default;
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  void SetWidth(int32_t width) override;
  int32_t GetWidth() override { return m_width; }
  void SetHeight(int32_t height) override;
  int32_t GetHeight() override { return m_height; }
  void SetFormat(uint32_t format) override;
  uint32_t GetFormat() override { return m_format; }
  uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) override;
  void Unlock(uint8_t*) override {}
  void Assign(IBitmap* source) override;
  void Free() override;
  void* GetAuxData() override { return m_aux; }
  int32_t Attach(uint8_t* block, uint32_t blockSize) override;

  int32_t GetPitch() const { return m_pitch; }
  int32_t GetChangeCounter() const { return m_counter; }
  const uint8_t* GetBlock() const { return m_block; }
  uint32_t GetBlockSize() const { return m_blockSize; }
  uint8_t* GetPixels() const { return m_pixels; }

  // Bytes per row of a format (rows are not padded).
  static int32_t PitchOf(uint32_t format, int32_t width);

 private:
  void ReleaseBlock();

  uint8_t* m_block = nullptr;
  void* m_aux = nullptr;
  uint8_t* m_pixels = nullptr;
  uint32_t m_blockSize = 0;
  uint32_t m_format = kBitmapFormat32;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_pitch = 0;
  int32_t m_counter = -1;
};

// Writes the 52-byte header of a block of width x height pixels.
void Bitmap_WriteHeader(uint8_t* block, int32_t width, int32_t height, uint16_t bitsPerPixel);

class IBitmapLoader {
 public:
  virtual ~IBitmapLoader() = default;
  virtual bool IsMultiFrame() = 0;
  virtual int32_t GetFrameCount() = 0;
  virtual IBitmap* CreateFrameBitmap(int32_t frame) = 0;
};

class BitmapLoader final : public IBitmapLoader {
 public:
  // A copy of width x height RGBA pixels; no block for an empty or oversized image.
  BitmapLoader(const uint8_t* pixels, int32_t width, int32_t height);
  ~BitmapLoader() override;
  BitmapLoader(const BitmapLoader&) = delete;
  BitmapLoader& operator=(const BitmapLoader&) = delete;

  // The loader never carries frames of its own: callers cut a strip instead.
  bool IsMultiFrame() override { return false; }
  int32_t GetFrameCount() override { return m_frameCount; }
  // A new TBitmap owning a copy of the block; null past the frame count.
  IBitmap* CreateFrameBitmap(int32_t frame) override;

 private:
  uint8_t* m_block = nullptr;
  uint32_t m_blockSize = 0;
  int32_t m_frameCount = 1;
};

class CBitmap32 {
 public:
  // Sides below 1 become 1; every pixel is the opaque colour 0xBBGGRR with
  // red moved to bits 16-23 and blue to bits 0-7.
  CBitmap32(int32_t width, int32_t height, uint32_t colour);
  CBitmap32(const CBitmap32& source);
  // The sub-rectangle; invalid unless it lies wholly inside a valid source.
  CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height);
  CBitmap32(IBitmap* source, bool removeBackground, bool smooth);
  CBitmap32(IBitmap* source, bool removeBackground, bool smooth, bool keepAlpha);
  // Takes over a memory-manager block of width x height RGBA pixels (rows
  // from the top, as the decoders give them) and converts it in place, as
  // the IBitmap constructors convert a copy: opaque and post-processed, or
  // as it is with keepAlpha. Null, with the block freed, for bad sides.
  static CBitmap32* AdoptPixels(uint8_t* block, int32_t width, int32_t height, bool removeBackground, bool smooth,
                                bool keepAlpha);
  virtual ~CBitmap32();
  CBitmap32& operator=(const CBitmap32&) = delete;

  bool IsValid() const { return m_valid != 0; }
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  // The byte size and the pixels.
  void GetData(int32_t* byteSize, uint32_t** pixels) const {
    *byteSize = m_byteSize;
    *pixels = m_pixels;
  }
  uint32_t* Pixels() const { return m_pixels; }
  int32_t ByteSize() const { return m_byteSize; }

  // Box of the pixels with alpha of at least 1; (0, 0, 0, 0) when none.
  void GetOpaqueBounds(float* left, float* top, float* right, float* bottom) const;
  // A new 32-bit TBitmap with the same pixel bytes; null when invalid.
  TBitmap* ToTBitmap() const;
  // Alpha becomes min(alpha, grey of the other's pixel) over the overlap.
  void SetAlphaFromBitmap(const CBitmap32* other);
  // Nearest pixel toward the origin.
  void Resize(int32_t width, int32_t height);

 private:
  CBitmap32() = default;
  bool AllocatePixels(int32_t width, int32_t height);
  void Clear();
  void ConvertOpaque(IBitmap* source);
  void CopyKeepAlpha(IBitmap* source);
  void PostProcess(bool removeBackground, bool smooth);

  uint8_t m_valid = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_byteSize = 0;
  uint32_t* m_pixels = nullptr;
};
