// Binary buffers: a block of bytes with one position, read and written by
// scripts as typed little-endian values and by the engine as raw bytes.
// Invariants: `data` points at `size` usable bytes inside `block` (or is the
// block itself for a buffer made over outside memory); 0 <= usedSize <= size;
// position >= 0; alignment is a power of two from 1 to 512 and
// 0 <= wrapPhase < alignment. A buffer that does not own its block never
// frees it. Every positioned failure is a result code, never a message.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

enum BufferKind : int32_t {
  BUFFER_FIXED = 0,
  BUFFER_GROW = 1,
  BUFFER_WRAP = 2,
  BUFFER_FAST = 3,
  BUFFER_VBUFFER = 4,  // behaves as fixed everywhere
};

// Value-type codes, shared with networking, vertex and audio code.
enum BufferType : int32_t {
  BUFFER_U8 = 1,
  BUFFER_S8 = 2,
  BUFFER_U16 = 3,
  BUFFER_S16 = 4,
  BUFFER_U32 = 5,
  BUFFER_S32 = 6,
  BUFFER_F16 = 7,
  BUFFER_F32 = 8,
  BUFFER_F64 = 9,
  BUFFER_BOOL = 10,
  BUFFER_STRING = 11,  // UTF-8 bytes and a zero byte
  BUFFER_U64 = 12,
  BUFFER_TEXT = 13,    // UTF-8 bytes, no terminator
};

enum BufferSeekBase : int32_t {
  BUFFER_SEEK_START = 0,
  BUFFER_SEEK_RELATIVE = 1,
  BUFFER_SEEK_END = 2,
};

// Result codes of the buffer operations.
constexpr int32_t BUFFER_OK = 0;
constexpr int32_t BUFFER_ERR_TYPE = -1;       // bad type or missing text/data
constexpr int32_t BUFFER_ERR_NO_ROOM = -2;    // does not fit and cannot make room
constexpr int32_t BUFFER_ERR_FAST_TYPE = -4;  // type not supported by the kind
// The value Read leaves when it would pass the end.
constexpr double BUFFER_READ_PAST_END = -3.0;

// Bytes of a value type: 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0 for codes 1 to
// 13 (strings and texts are sized by their contents), 0 for any other code.
int32_t Buffer_TypeSize(int32_t type);

// The alignment in use for a requested one: (requested AND 511) rounded up to
// a power of two, 1 when that is 0 (so 3 gives 4, 300 gives 512, 512 and
// 1024 give 1).
int32_t Buffer_AlignmentFromRequest(int32_t requested);

// Double to binary16 bits, rounding ties away from zero; and binary16 bits
// to the exact float.
uint16_t Half_FromDouble(double value);
float Half_ToFloat(uint16_t bits);

// value mod modulus in [0, modulus): wrapping offsets count from the start.
inline int64_t Buffer_PositiveMod(int64_t value, int64_t modulus) {
  const int64_t r = value % modulus;
  return r < 0 ? r + modulus : r;
}

class IBuffer {
 public:
  // size zeroed usable bytes (a negative size counts as 0); the alignment is
  // a request, reduced by Buffer_AlignmentFromRequest.
  IBuffer(int32_t size, int32_t kind, int32_t alignment);
  // Over an existing block: data is the block itself, nothing is copied,
  // position 0. The block is freed with the buffer only when ownsBlock; an
  // owned block must come from the engine allocator.
  IBuffer(void* block, int32_t size, int32_t kind, int32_t alignment, bool ownsBlock);
  // Empty grow buffer of alignment 1, for loads that build a new buffer.
  IBuffer();
  virtual ~IBuffer();
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  // Typed, sequential, aligned. Write: 0, -1 (bad type, no text), -2 (no
  // room). Read: 0, or -1 with *out real -3.0 past the end (real 0 for an
  // unknown type).
  virtual int32_t Write(int32_t type, const RValue* value);
  // Raw bytes of element type 1 at the position, no alignment: 0, -4 for
  // another element type, -2 when they do not fit (grow buffers grow).
  virtual int32_t WriteArray(int32_t elementType, const void* bytes, int32_t count);
  virtual int32_t Read(int32_t type, RValue* out);
  // Returns the new position.
  virtual int32_t Seek(int32_t base, int32_t offset);
  // Position unchanged, no alignment. A peek that cannot be satisfied leaves
  // *out untouched; a poke that cannot be satisfied changes nothing.
  virtual void Peek(int32_t offset, int32_t type, RValue* out);
  virtual void Poke(int32_t offset, int32_t type, const RValue* value);

  // Exchange with the outside. None of these moves the position. The
  // contents range (Save, Base64Encode, Compress) lies in the used bytes:
  // the offset is clamped into [0, used size - 1], a negative size means
  // all of them, and the size is cut to what remains. The digest range
  // (MD5, SHA1, CRC32) lies in the whole size: a negative size means the
  // size; a wrap buffer brings the offset into [0, size) and its digest
  // continues at offset 0, any other buffer clamps the offset and cuts the
  // size. A buffer of size 0 leaves a digest's out value as it was.

  // Writes the contents range as a save-area file (replacing an old one,
  // parent folders made); true when the file was written.
  virtual bool Save(const char* fileName, int32_t offset, int32_t size);
  // Reads a file (save area first, then program folder; never a URL) and
  // copies size bytes (negative: all) from sourceOffset to destOffset,
  // growing a grow buffer exactly and wrapping a wrap buffer. 1 when a file
  // was read (also when nothing was copied), 0 when none was found.
  virtual int32_t Load(const char* fileName, int32_t sourceOffset, int32_t size, int32_t destOffset);
  // Sets out to the padded standard Base64 text of the contents range.
  virtual void Base64Encode(RValue* out, int32_t offset, int32_t size);
  // Decodes text (up to "=" or a character outside the alphabet) and copies
  // size bytes of it (negative: all) to destOffset as Buffer_CopyMemory does;
  // false when nothing decoded.
  virtual bool Base64Decode(const char* text, int32_t destOffset, int32_t size);
  // Digest texts in lower-case hex (32 and 40 digits); the CRC-32 as a real:
  // the register without the final inversion.
  virtual void MD5(RValue* out, int32_t offset, int32_t size);
  virtual void SHA1(RValue* out, int32_t offset, int32_t size);
  virtual void CRC32(RValue* out, int32_t offset, int32_t size);
  // Returns the new used size. A negative size counts as 0.
  virtual int32_t Resize(int32_t newSize);
  // Copies from this buffer's bytes (its whole size) into dest; returns the
  // destination end offset, or -1 when nothing was copied.
  virtual int32_t Copy(int32_t sourceOffset, int32_t size, IBuffer* dest, int32_t destOffset);
  // Writes the value into every slot of the range (slots at multiples of the
  // alignment, or every stride bytes when stride > 0), zeroing the gaps when
  // asked. The position is not changed.
  virtual void Fill(int32_t offset, int32_t size, int32_t type, const RValue* value, int32_t stride,
                    bool zeroGaps);

  // Surfaces (through the graphics hooks of BufferIO.h). The reads append
  // the surface's rows at the position with WriteArray; rows that do not fit
  // a buffer that cannot grow are dropped. The writes upload w x h x b bytes
  // from offset when the buffer holds them, else do nothing. The depth forms
  // return false when the graphics side cannot read or write depth.
  virtual void GetSurface(int32_t surface);
  virtual bool GetSurfaceDepth(int32_t surface);
  virtual void SetSurface(int32_t surface, int32_t offset);
  virtual bool SetSurfaceDepth(int32_t surface, int32_t offset);

  // zlib streams. Compress deflates the contents range at the default
  // level; Decompress inflates the used bytes as one stream (refusing output
  // past Buffer_SetDecompressLimit). Each returns a new engine block holding
  // the result with its length in *outLength, or null (length 0).
  virtual uint8_t* Compress(int32_t offset, int32_t size, int32_t* outLength);
  virtual uint8_t* Decompress(int32_t* outLength);

  // Raw bytes at the position, no alignment; return the bytes moved.
  int32_t WriteBytes(const void* bytes, int32_t elementSize, int32_t count);
  int32_t ReadBytes(void* destination, int32_t elementSize, int32_t count);

  // Reads a string value at the position into a new engine block (release
  // with MemoryManager_Release); null when what was read is not a string.
  char* ReadString();
  // Writes text as a string value (type 11); a null text is written as the
  // one-character string of code 4. Returns Write's result.
  int32_t WriteString(const char* text);

  uint8_t* block = nullptr;  // the raw allocation
  int32_t allocated = 0;     // bytes of the allocation: size + alignment
  uint8_t* data = nullptr;   // first usable byte
  int32_t size = 0;
  int32_t alignment = 1;
  int32_t kind = BUFFER_GROW;
  int32_t position = 0;
  int32_t usedSize = 0;   // highest end offset written so far, <= size
  int32_t wrapPhase = 0;  // (laps past the end x size) mod alignment
  RValue scratch;         // internal typed reads and writes
  bool ownsBlock = true;
  int32_t useCount = 0;  // pending asynchronous operations

 protected:
  friend int32_t Buffer_CopyMemory(IBuffer*, const void*, int32_t, int32_t, int32_t, int32_t, bool, bool, bool);

  // The position aligned for a typed access (not stored).
  int64_t AlignedPosition() const;
  // Aligns the position for a typed access (stored even when it then fails).
  // True when the access may go on at `position`; false when it would pass
  // the end (a grow buffer passes when writing: it grows).
  bool AlignForAccess(bool writing);
  // Puts n encoded bytes at the aligned position: grows, wraps or fails (-2).
  int32_t PutTyped(const uint8_t* bytes, int32_t n);
  // Gets n bytes at the aligned position; false when they are not all there.
  bool GetTyped(uint8_t* bytes, int32_t n);
  // Reads the zero-terminated string at the aligned position into out.
  bool GetTypedString(RValue* out);
  // Brings an offset into [0, size) counting laps into the phase (wrap
  // buffers of non-zero size only).
  int64_t WrapOffset(int64_t offset);
  // Replaces the block by one of newSize usable bytes keeping the common
  // prefix; position and used size untouched. False when no block was made.
  bool Reallocate(int64_t newSize);
  // Grows to newSize (for a grow buffer past its end); false when impossible.
  bool GrowTo(int64_t newSize);
  void NoteWritten(int64_t end);
  // Fill with an already encoded value.
  void FillEncoded(int32_t offset, int32_t size, const uint8_t* bytes, int32_t n, int32_t stride,
                   bool zeroGaps);
  // Writes n bytes at a physical offset, wrapping at the end (wrap buffers)
  // or cut at the end (others); updates the used size.
  void PutAt(int64_t offset, const uint8_t* bytes, int64_t n);
};

// Fixed, grow, wrap and vbuffer kinds: every operation is the base one.
class Buffer_Standard : public IBuffer {
 public:
  using IBuffer::IBuffer;
  ~Buffer_Standard() override;
};

// Fast kind: u8 values only, no alignment, no wrap, no growth in the typed
// operations. Read and Peek give reals.
class Buffer_Fast : public IBuffer {
 public:
  using IBuffer::IBuffer;
  int32_t Write(int32_t type, const RValue* value) override;
  int32_t Read(int32_t type, RValue* out) override;
  void Peek(int32_t offset, int32_t type, RValue* out) override;
  void Poke(int32_t offset, int32_t type, const RValue* value) override;
};

// The common copy engine: size bytes (negative: sourceLength) from the source
// at sourceOffset into the buffer at destOffset, growing a grow buffer when
// mayGrow, wrapping either side as asked. Returns the destination end offset
// (modulo the size when it wrapped), or -1 when nothing can be copied.
int32_t Buffer_CopyMemory(IBuffer* buffer, const void* source, int32_t sourceLength,
                          int32_t sourceOffset, int32_t size, int32_t destOffset, bool mayGrow,
                          bool destWraps, bool sourceWraps);

// The same rules between two plain memory regions; returns the destination
// end offset, or -1.
int32_t Buffer_CopyToMemory(void* dest, int32_t destLength, const void* source, int32_t sourceLength,
                            int32_t sourceOffset, int32_t size, int32_t destOffset, bool destWraps,
                            bool sourceWraps);
