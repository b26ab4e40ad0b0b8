// Raw side of the binary buffers: construction, alignment, positions, growth,
// wrapping, raw byte moves, copies and fills of encoded values.
// Invariant kept by every routine here: no byte outside [data, data + size)
// is touched; sizes and offsets are computed in 64 bits and a buffer never
// grows past INT32_MAX - alignment usable bytes, so int32 fields never
// overflow. Wrapping always moves whole laps in one step, never by looping
// over a possibly huge offset.
#include "engine/data/Buffer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "engine/value/MemoryManager.h"

// Moves encoded bytes between callers and one buffer block, either at the running position or at
// explicit offsets. Typed access aligns the position, then grows, wraps or fails according to the
// kind, and finally stores the new position and used size; raw writes and reads do the same
// without aligning. Growth goes through Reallocate, which replaces the block, so a pointer into
// data is stale after it while an offset stays valid. Copies with explicit offsets share one
// piecewise routine, and they and the fills leave the position alone. In wrap buffers wrapPhase
// remembers how completed laps shift the alignment grid, so the position must be wrapped through
// WrapOffset.
static_assert(std::endian::native == std::endian::little,
              "buffer values are stored little-endian with plain copies");

namespace {

// Largest usable size: the block (size + alignment) must fit an int32.
int64_t MaxUsableSize(int32_t alignment) { return static_cast<int64_t>(INT32_MAX) - alignment; }


// Division in C++ truncates towards zero, so the quotient is lowered by one when there is a
// remainder and the signs differ: -1 / 10 gives 0 with remainder -1, which becomes -1. The divisor
// must not be zero.
int64_t FloorDiv(int64_t value, int64_t divisor) {
  int64_t q = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --q;
  return q;
}

// Copies size bytes between two regions, either side continuing at its
// offset 0 when it wraps. Callers have brought both offsets inside their
// regions and cut size so that a side that does not wrap never overflows.
// Reports each destination piece end through noteEnd. Returns the final
// destination offset (taken modulo the length when the destination wraps).
template <class NoteEnd>
int64_t CopyPieces(uint8_t* dst, int64_t dstLength, int64_t d, const uint8_t* src, int64_t srcLength,
                   int64_t s, int64_t size, bool dstWraps, NoteEnd noteEnd) {
  // When neither side crosses its end, one move is enough. It is memmove because both regions may
  // be the same buffer and overlap.
  if (d + size <= dstLength && s + size <= srcLength) {
    if (size > 0) {
      std::memmove(dst + d, src + s, static_cast<size_t>(size));
      noteEnd(d + size);
    }
    int64_t end = d + size;
    // A wrapping destination that ends exactly at its length reports 0, not the length.
    return dstWraps ? end % dstLength : end;
  }
  // Each piece stops at whichever end comes first. With a wrapping destination of 10, d = 8 and
  // size = 5 from a long source, 2 bytes go to offset 8, then 3 to offset 0, and the result is 3.
  int64_t remaining = size;
  while (remaining > 0) {
    int64_t piece = std::min({remaining, srcLength - s, dstLength - d});
    // A full destination that does not wrap leaves a piece of 0; without this exit the loop would
    // never finish.
    if (piece <= 0) break;
    std::memmove(dst + d, src + s, static_cast<size_t>(piece));
    noteEnd(d + piece);
    remaining -= piece;
    s += piece;
    // A source that does not wrap gets here only with its last byte, because its size was cut
    // beforehand.
    if (s == srcLength) s = 0;
    d += piece;
    if (d == dstLength && dstWraps) d = 0;
  }
  return d;
}

// Typed values are 1 to 8 bytes: copies of a constant size compile to single
// moves instead of a library call.
inline void CopyValueBytes(uint8_t* dst, const uint8_t* src, int32_t n) {
  switch (n) {
    case 1: *dst = *src; return;
    case 2: std::memcpy(dst, src, 2); return;
    case 4: std::memcpy(dst, src, 4); return;
    case 8: std::memcpy(dst, src, 8); return;
    default: std::memcpy(dst, src, static_cast<size_t>(n)); return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Types, alignment, half floats

int32_t Buffer_TypeSize(int32_t type) {
  static const int32_t kSizes[14] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
  return (type >= 1 && type <= 13) ? kSizes[type] : 0;
}

int32_t Buffer_AlignmentFromRequest(int32_t requested) {
  // The result is a power of two for every input, negative ones included, which the bit masks in
  // Reallocate and AlignedPosition depend on.
  int32_t reduced = requested & 511;
  if (reduced == 0) return 1;
  int32_t a = 1;
  while (a < reduced) a <<= 1;
  return a;
}

uint16_t Half_FromDouble(double value) {
  float f = static_cast<float>(value);
  uint32_t bits = std::bit_cast<uint32_t>(f);
  uint32_t sign = (bits >> 16) & 0x8000u;
  int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFFu);
  uint32_t mantissa = bits & 0x7FFFFFu;
  // A NaN keeps its sign but loses its payload; one fixed quiet NaN pattern stands for all of
  // them.
  if (exponent == 0xFF && mantissa != 0) return static_cast<uint16_t>(sign | 0x7E00u);
  // The first dropped bit adds one unit of the half mantissa: ties go away
  // from zero.
  uint32_t rounded = mantissa + 2u * (mantissa & 0x1000u);
  // A float exponent field of 143 means a magnitude of 65536 or more, which binary16 can only
  // express as infinity.
  if (exponent >= 143) return static_cast<uint16_t>(sign | 0x7C00u);
  if (exponent >= 113) {
    // Rounding carried out of the mantissa, so the mantissa becomes zero and the exponent rises by
    // one. For 65520 the field is 142 and the mantissa 0x7FF000, which rounds to 0x801000; 142 -
    // 111 = 31 then gives 0x7C00, infinity.
    if (rounded & 0x800000u) return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent - 111) << 10));
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent - 112) << 10) | (rounded >> 13));
  }
  if (exponent >= 102) return static_cast<uint16_t>(sign | ((rounded | 0x800000u) >> (126 - exponent)));
  return static_cast<uint16_t>(sign);
}

float Half_ToFloat(uint16_t half) {
  uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  uint32_t exponent = (half >> 10) & 0x1Fu;
  uint32_t mantissa = half & 0x3FFu;
  uint32_t bits;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    // The exponent biases are 127 and 15, hence the 112, and the mantissa widens from 10 to 23
    // bits. 0x3C00 has exponent 15, giving 127, which is 1.0.
    bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    // Zero has to be taken out here, since the normalising loop below would never find a set bit
    // in it.
    bits = sign;
  } else {
    // Subnormal: normalise; every binary16 subnormal is a binary32 normal.
    int32_t e = 113;
    // Each shift doubles the mantissa and lowers the exponent to compensate. Half 0x0001 needs ten
    // shifts, leaving e = 103, which is 2^-24.
    while ((mantissa & 0x400u) == 0) {
      mantissa <<= 1;
      --e;
    }
    bits = sign | (static_cast<uint32_t>(e) << 23) | ((mantissa & 0x3FFu) << 13);
  }
  return std::bit_cast<float>(bits);
}

// ---------------------------------------------------------------------------
// Construction

IBuffer::IBuffer(int32_t requestedSize, int32_t bufferKind, int32_t requestedAlignment) {
  RValue_InitReal(&scratch, 0.0);
  scratch.flags = 0;
  kind = bufferKind;
  alignment = Buffer_AlignmentFromRequest(requestedAlignment);
  // The alignment must be set before this call, which uses it for the limit and the padding. If no
  // block can be made, the buffer stays at size 0 with null pointers.
  Reallocate(std::max<int32_t>(requestedSize, 0));
}

IBuffer::IBuffer(void* existing, int32_t existingSize, int32_t bufferKind, int32_t requestedAlignment,
                 bool owns) {
  RValue_InitReal(&scratch, 0.0);
  scratch.flags = 0;
  kind = bufferKind;
  alignment = Buffer_AlignmentFromRequest(requestedAlignment);
  block = static_cast<uint8_t*>(existing);
  // An outside block is used from its first byte, so alignment here applies to offsets and not to
  // the memory address.
  data = block;
  size = block ? std::max<int32_t>(existingSize, 0) : 0;
  allocated = size;
  usedSize = size;  // the given bytes are the contents
  ownsBlock = owns;
}

IBuffer::IBuffer() {
  RValue_InitReal(&scratch, 0.0);
  scratch.flags = 0;
  kind = BUFFER_GROW;
  alignment = 1;
  Reallocate(0);
}

IBuffer::~IBuffer() {
  // The destructor frees an outside block only if ownership was handed over at construction or
  // Reallocate has since replaced it.
  if (ownsBlock && block) MemoryManager_Release(block);
  block = nullptr;
  data = nullptr;
  size = 0;
  allocated = 0;
  position = 0;
  usedSize = 0;
  RValue_Free(&scratch);
}

Buffer_Standard::~Buffer_Standard() = default;

// Every failure returns before a field changes, so the old block and contents stay usable. The
// position is not adjusted; a caller that shrinks the buffer must do that, as Resize does.
bool IBuffer::Reallocate(int64_t newSize) {
  newSize = std::max<int64_t>(newSize, 0);
  if (newSize > MaxUsableSize(alignment)) return false;
  // The extra alignment bytes leave room to round the start address up by at most alignment - 1.
  size_t bytes = static_cast<size_t>(newSize + alignment);
  auto* fresh = static_cast<uint8_t*>(MemoryManager_Allocate(bytes, __FILE__, __LINE__, true));
  if (!fresh) return false;
  uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
  // With alignment 16, a block at address 0x1008 gets its data at 0x1010. The old data may sit at
  // a different distance from its block, so the contents are copied from data to data.
  auto* freshData = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(fresh) + mask) & ~mask);
  int64_t keep = std::min<int64_t>(size, newSize);
  if (data && keep > 0) std::memcpy(freshData, data, static_cast<size_t>(keep));
  if (ownsBlock && block) MemoryManager_Release(block);
  block = fresh;
  allocated = static_cast<int32_t>(bytes);
  data = freshData;
  size = static_cast<int32_t>(newSize);
  // The new block belongs to the buffer even when the old one was outside memory, which is left
  // unfreed.
  ownsBlock = true;
  usedSize = std::min(usedSize, size);
  return true;
}

bool IBuffer::GrowTo(int64_t newSize) {
  if (newSize <= size) return true;
  return Reallocate(newSize);
}

void IBuffer::NoteWritten(int64_t end) {
  usedSize = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(usedSize, end), size));
}

// Changes wrapPhase as well as returning the offset, so it must be called once per movement of the
// position. With size 10, alignment 4 and phase 0, offset 13 is one lap: the phase becomes 2 and
// the result is 3. Going back a lap from there with offset -7 returns 3 and restores phase 0. The
// size must not be zero.
int64_t IBuffer::WrapOffset(int64_t offset) {
  int64_t laps = FloorDiv(offset, size);
  if (laps != 0) {
    // Each lap forward adds the size to the phase, each lap back removes it.
    int64_t step = size % alignment;
    wrapPhase = static_cast<int32_t>(Buffer_PositiveMod(wrapPhase + Buffer_PositiveMod(laps, alignment) * step, alignment));
  }
  return offset - laps * size;
}

// Null bytes mean n zero bytes. The offset must not be negative. In a wrap buffer n may exceed the
// size, and later laps then overwrite earlier ones; the position and phase are left to the caller.
void IBuffer::PutAt(int64_t offset, const uint8_t* bytes, int64_t n) {
  if (n <= 0 || size <= 0) return;
  bool wraps = kind == BUFFER_WRAP;
  if (!wraps) n = std::min<int64_t>(n, size - offset);
  int64_t done = 0;
  while (done < n) {
    int64_t piece = std::min<int64_t>(n - done, size - offset);
    if (piece <= 0) break;
    if (bytes)
      std::memcpy(data + offset, bytes + done, static_cast<size_t>(piece));
    else
      std::memset(data + offset, 0, static_cast<size_t>(piece));
    // Noted for each piece, because after a wrap the final offset is small although the bytes up
    // to the end were written.
    NoteWritten(offset + piece);
    done += piece;
    offset += piece;
    if (offset == size) offset = 0;
  }
}

// ---------------------------------------------------------------------------
// Typed access: alignment, growth and wrapping around encoded bytes

bool IBuffer::AlignForAccess(bool writing) {
  int64_t p = AlignedPosition();
  if (p > INT32_MAX) {
    position = INT32_MAX;
    return false;
  }
  position = static_cast<int32_t>(p);
  // Only the start is checked here; PutTyped and GetTyped check whether the whole value fits.
  if (p < size) return true;
  if (kind == BUFFER_WRAP) {
    // WrapOffset divides by the size, so an empty wrap buffer has to fail first.
    if (size == 0) return false;
    position = static_cast<int32_t>(WrapOffset(p));
    return true;
  }
  if (kind == BUFFER_GROW) return writing;
  return false;
}

int64_t IBuffer::AlignedPosition() const {
  int64_t a = alignment;
  // Alignment counts from where the laps began, not from offset 0 of the block: the phase is
  // added, the sum rounded up, and the phase removed. With size 10, alignment 4, position 3 and
  // phase 2, the result is 6, which stands for 16 on the unwrapped line.
  return ((static_cast<int64_t>(position) + wrapPhase + a - 1) & ~(a - 1)) - wrapPhase;
}

int32_t IBuffer::PutTyped(const uint8_t* bytes, int32_t n) {
  // Common case first: the value fits strictly inside, so no kind-specific
  // rule applies. Aligning is idempotent, so the full path may redo it.
  int64_t aligned = AlignedPosition();
  // The comparison is strict so that a value ending exactly at the size takes the full path, where
  // a wrap buffer returns to offset 0 and updates its phase.
  if (aligned >= 0 && aligned + n < size) {
    CopyValueBytes(data + aligned, bytes, n);
    position = static_cast<int32_t>(aligned + n);
    if (position > usedSize) usedSize = position;
    return BUFFER_OK;
  }
  // The aligned position has been stored even when this fails, so a failed write can still move
  // the position up to the next boundary.
  if (!AlignForAccess(true)) return BUFFER_ERR_NO_ROOM;
  int64_t p = position;
  int64_t end = p + n;
  if (end > size) {
    if (kind == BUFFER_GROW) {
      // Doubling from 4 keeps sequential writes amortised.
      int64_t limit = MaxUsableSize(alignment);
      if (end > limit) return BUFFER_ERR_NO_ROOM;
      // A buffer of size 10 that must reach 25 tries 20, then 40. The 64-bit value cannot
      // overflow, and the result is capped at the limit, which was already checked to hold end.
      int64_t grown = size == 0 ? 4 : static_cast<int64_t>(size) * 2;
      while (grown < end) grown *= 2;
      if (!GrowTo(std::min(grown, limit))) return BUFFER_ERR_NO_ROOM;
    } else if (kind == BUFFER_WRAP) {
      PutAt(p, bytes, n);
      // With size 10 and a 4-byte value at 8, two bytes go to the end and two to the start; end 12
      // becomes position 2 with one lap counted.
      position = static_cast<int32_t>(WrapOffset(end));
      return BUFFER_OK;
    } else {
      return BUFFER_ERR_NO_ROOM;
    }
  }
  if (n > 0) CopyValueBytes(data + p, bytes, n);
  NoteWritten(end);
  position = static_cast<int32_t>(kind == BUFFER_WRAP ? WrapOffset(end) : end);
  return BUFFER_OK;
}

// Availability is judged by the size and not by the used size, so bytes never written can be read.
// On failure the output bytes are untouched, but the position may have been aligned.
bool IBuffer::GetTyped(uint8_t* bytes, int32_t n) {
  int64_t aligned = AlignedPosition();
  if (aligned >= 0 && aligned + n < size) {
    CopyValueBytes(bytes, data + aligned, n);
    position = static_cast<int32_t>(aligned + n);
    return true;
  }
  if (!AlignForAccess(false)) return false;
  int64_t p = position;
  int64_t end = p + n;
  if (end > size) {
    if (kind != BUFFER_WRAP) return false;
    int64_t offset = p;
    // Goes byte by byte because the value crosses the end, and a buffer smaller than the value is
    // passed more than once.
    for (int32_t i = 0; i < n; ++i) {
      bytes[i] = data[offset];
      if (++offset == size) offset = 0;
    }
  } else {
    CopyValueBytes(bytes, data + p, n);
  }
  position = static_cast<int32_t>(kind == BUFFER_WRAP ? WrapOffset(end) : end);
  return true;
}

// ---------------------------------------------------------------------------
// Positions and size

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
  switch (base) {
    case BUFFER_SEEK_START:
      // An absolute seek starts a new count of laps, so alignment is again measured from offset 0.
      // The position may lie past the end; the next access deals with that.
      wrapPhase = 0;
      position = std::max(offset, 0);
      break;
    case BUFFER_SEEK_RELATIVE: {
      // Added in 64 bits so that two large int32 values cannot overflow. A wrap buffer keeps its
      // phase in step here, while other kinds stop at 0 or INT32_MAX.
      int64_t p = static_cast<int64_t>(position) + offset;
      if (kind == BUFFER_WRAP && size > 0)
        position = static_cast<int32_t>(WrapOffset(p));
      else
        position = static_cast<int32_t>(std::clamp<int64_t>(p, 0, INT32_MAX));
      break;
    }
    case BUFFER_SEEK_END:
      wrapPhase = 0;
      // The offset counts backwards from the size: 10 in a buffer of 100 gives 90, and a negative
      // offset gives the end itself.
      position = size - std::min(std::max(offset, 0), size);
      break;
    default:
      break;
  }
  return position;
}

int32_t IBuffer::Resize(int32_t newSize) {
  newSize = std::max(newSize, 0);
  if (!Reallocate(newSize)) return usedSize;
  // A position at or past the new end restarts at 0 rather than being clamped to the end.
  if (position >= newSize) {
    position = 0;
    wrapPhase = 0;
  }
  // Everything before a surviving position counts as used, even if it was only sought or read
  // past.
  usedSize = std::min(std::max(usedSize, position), newSize);
  return usedSize;
}

// ---------------------------------------------------------------------------
// Raw bytes

int32_t IBuffer::WriteArray(int32_t elementType, const void* bytes, int32_t count) {
  if (elementType != BUFFER_U8) return BUFFER_ERR_FAST_TYPE;
  if (count < 0 || (count > 0 && !bytes)) return BUFFER_ERR_TYPE;
  int64_t p = position;
  int64_t end = p + count;
  // All checks come before the copy, so a block that does not fit is refused whole and the
  // position stays. A wrap buffer is refused here too; WriteBytes is the one that wraps.
  if (end > size) {
    if (kind != BUFFER_GROW) return BUFFER_ERR_NO_ROOM;
    int64_t limit = MaxUsableSize(alignment);
    if (end > limit) return BUFFER_ERR_NO_ROOM;
    // Grows to double the size or to the needed end, whichever is larger, so repeated appends do
    // not reallocate each time.
    if (!GrowTo(std::min(std::max<int64_t>(static_cast<int64_t>(size) * 2, end), limit)))
      return BUFFER_ERR_NO_ROOM;
  }
  if (count > 0) std::memcpy(data + p, bytes, static_cast<size_t>(count));
  position = static_cast<int32_t>(end);
  NoteWritten(end);
  return BUFFER_OK;
}

int32_t IBuffer::WriteBytes(const void* bytes, int32_t elementSize, int32_t count) {
  int64_t n = static_cast<int64_t>(elementSize) * count;
  if (n <= 0) {
    // An empty write still marks everything before the position as used.
    NoteWritten(position);
    return 0;
  }
  if (!bytes || n > INT32_MAX) return 0;
  const auto* src = static_cast<const uint8_t*>(bytes);
  int64_t start = std::max(position, 0);
  if (kind == BUFFER_GROW && start + n > size) GrowTo(start + n);  // exactly; on failure copy what fits
  if (kind == BUFFER_WRAP) {
    if (size == 0) return 0;
    start = WrapOffset(start);
    // PutAt moves the bytes without counting laps, so the position is wrapped once before it and
    // once after for the length written.
    PutAt(start, src, n);
    position = static_cast<int32_t>(WrapOffset(start + n));
    return static_cast<int32_t>(n);
  }
  if (start >= size) return 0;
  // Unlike WriteArray, a write that does not fit is cut short, and the return value tells how many
  // bytes went in.
  int64_t moved = std::min<int64_t>(n, size - start);
  std::memcpy(data + start, src, static_cast<size_t>(moved));
  position = static_cast<int32_t>(start + moved);
  NoteWritten(position);
  return static_cast<int32_t>(moved);
}

int32_t IBuffer::ReadBytes(void* destination, int32_t elementSize, int32_t count) {
  int64_t n = static_cast<int64_t>(elementSize) * count;
  if (n <= 0 || !destination || n > INT32_MAX) return 0;
  auto* dst = static_cast<uint8_t*>(destination);
  if (kind == BUFFER_WRAP) {
    if (size == 0) return 0;
    int64_t offset = WrapOffset(position);
    // The loop resets offset at the end of the buffer, so the start is kept to count all the laps
    // in one step afterwards. A read longer than the buffer repeats its contents.
    int64_t start = offset;
    int64_t done = 0;
    while (done < n) {
      int64_t piece = std::min<int64_t>(n - done, size - offset);
      std::memcpy(dst + done, data + offset, static_cast<size_t>(piece));
      done += piece;
      offset += piece;
      if (offset == size) offset = 0;
    }
    position = static_cast<int32_t>(WrapOffset(start + n));
    return static_cast<int32_t>(n);
  }
  int64_t start = std::max(position, 0);
  if (start >= size) return 0;
  int64_t moved = std::min<int64_t>(n, size - start);
  std::memcpy(dst, data + start, static_cast<size_t>(moved));
  position = static_cast<int32_t>(start + moved);
  return static_cast<int32_t>(moved);
}

// ---------------------------------------------------------------------------
// Copies

// Where a copy starts in a source of `length` (> 0) bytes: wrapped into it,
// or clamped into it with *count cut to what is left after the start.
static int64_t SourceStart(int64_t sourceOffset, int64_t length, bool sourceWraps, int64_t* count) {
  if (sourceWraps) return Buffer_PositiveMod(sourceOffset, length);
  // An offset past the end lands on the last byte: for length 10 and offset 15 the start is 9 and
  // the count at most 1. A wrapping source keeps its count, which may exceed the length and repeat
  // the source.
  const int64_t s = std::clamp<int64_t>(sourceOffset, 0, length - 1);
  *count = std::min(*count, length - s);
  return s;
}

int32_t Buffer_CopyMemory(IBuffer* buffer, const void* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t size, int32_t destOffset, bool mayGrow, bool destWraps, bool sourceWraps) {
  if (!buffer || !source || sourceLength <= 0) return -1;
  const auto* src = static_cast<const uint8_t*>(source);
  int64_t length = sourceLength;
  int64_t count = size < 0 ? length : size;
  const int64_t s = SourceStart(sourceOffset, length, sourceWraps, &count);
  int64_t d = std::max(destOffset, 0);
  bool growing = mayGrow && buffer->kind == BUFFER_GROW;
  uint8_t* temporary = nullptr;
  if (growing && d + count > buffer->size) {
    // The source may lie inside the block that growing replaces.
    auto blockStart = reinterpret_cast<uintptr_t>(buffer->block);
    auto sourceStart = reinterpret_cast<uintptr_t>(src);
    // Two ranges overlap when each starts before the other ends. The whole source is saved, not
    // just the copied part, because the offsets that follow are relative to its start.
    if (blockStart && sourceStart < blockStart + static_cast<uintptr_t>(buffer->allocated) &&
        sourceStart + static_cast<uintptr_t>(length) > blockStart) {
      temporary = static_cast<uint8_t*>(MemoryManager_Allocate(static_cast<size_t>(length), __FILE__, __LINE__, false));
      if (!temporary) return -1;
      std::memcpy(temporary, src, static_cast<size_t>(length));
      src = temporary;
    }
    buffer->GrowTo(d + count);  // exactly; on failure copy what fits
  }
  int64_t destLength = buffer->size;
  int32_t result = -1;
  // Growing takes precedence over wrapping, since a grow buffer makes room for the end instead.
  bool wraps = destWraps && !growing;
  if (destLength > 0) {
    if (wraps) {
      // Uses the offset as given, not the clamped one, so -3 in a buffer of 10 starts at 7.
      d = Buffer_PositiveMod(destOffset, destLength);
    } else if (d < destLength) {
      count = std::min(count, destLength - d);
    } else {
      // A start past the end of a buffer that does not wrap means nothing is copied and the result
      // stays -1.
      d = -1;
    }
    if (d >= 0) {
      // The used size is raised at every piece end, so a copy that wraps marks the whole buffer as
      // used although its final offset is small. The position and phase do not change.
      result = static_cast<int32_t>(CopyPieces(buffer->data, destLength, d, src, length, s, count, wraps,
                                                [buffer](int64_t end) {
                                                  buffer->usedSize = static_cast<int32_t>(std::min<int64_t>(
                                                      std::max<int64_t>(buffer->usedSize, end), buffer->size));
                                                }));
    }
  }
  if (temporary) MemoryManager_Release(temporary);
  return result;
}

// Follows Buffer_CopyMemory without growth; plain memory has no used size, so the piece callback
// does nothing.
int32_t Buffer_CopyToMemory(void* dest, int32_t destLength, const void* source, int32_t sourceLength,
                            int32_t sourceOffset, int32_t size, int32_t destOffset, bool destWraps, bool sourceWraps) {
  if (!dest || !source || destLength <= 0 || sourceLength <= 0) return -1;
  int64_t length = sourceLength;
  int64_t count = size < 0 ? length : size;
  const int64_t s = SourceStart(sourceOffset, length, sourceWraps, &count);
  int64_t d;
  if (destWraps) {
    d = Buffer_PositiveMod(destOffset, destLength);
  } else {
    d = std::max(destOffset, 0);
    if (d >= destLength) return -1;
    count = std::min<int64_t>(count, destLength - d);
  }
  return static_cast<int32_t>(CopyPieces(static_cast<uint8_t*>(dest), destLength, d, static_cast<const uint8_t*>(source),
                                         length, s, count, destWraps, [](int64_t) {}));
}

int32_t IBuffer::Copy(int32_t sourceOffset, int32_t count, IBuffer* dest, int32_t destOffset) {
  // The start is checked against the used size, but the copy itself may run to the full size, so a
  // negative count also takes bytes after the used ones.
  if (!dest || count == 0 || sourceOffset >= usedSize) return -1;
  return Buffer_CopyMemory(dest, data, size, sourceOffset, count, destOffset, dest->kind == BUFFER_GROW,
                           dest->kind == BUFFER_WRAP, kind == BUFFER_WRAP);
}

// ---------------------------------------------------------------------------
// Fill with an encoded value

void IBuffer::FillEncoded(int32_t offset, int32_t count, const uint8_t* bytes, int32_t n, int32_t stride,
                          bool zeroGaps) {
  if (size == 0 || n <= 0) return;
  const int64_t bufferSize = size;
  const bool wraps = kind == BUFFER_WRAP;
  int64_t range = count < 0 ? bufferSize : count;
  int64_t start = offset;
  if (wraps) {
    start = Buffer_PositiveMod(start, bufferSize);
  } else {
    if (start < 0 || start >= bufferSize) return;
    range = std::min(range, bufferSize - start);
  }
  int64_t width = n;
  // A stride shorter than the value cuts it: an 8-byte value with stride 4 writes its first 4
  // bytes in each slot.
  if (stride > 0) width = std::min<int64_t>(width, stride);
  const int64_t a = alignment;

  // Values back to back with no gaps between them: one pattern copy.
  if (!wraps && stride <= 0 && width % a == 0 && start % a == 0) {
    int64_t values = range / width;
    if (values <= 0) return;
    uint8_t* out = data + start;
    if (width == 1) {
      std::memset(out, bytes[0], static_cast<size_t>(values));
    } else {
      std::memcpy(out, bytes, static_cast<size_t>(width));
      int64_t done = width;
      int64_t total = values * width;
      // The filled part is copied behind itself and doubles each time: a 4-byte value over 20
      // bytes grows through 4, 8, 16 and 20. A piece is never longer than what is done, so
      // memcpy's ranges do not overlap.
      while (done < total) {
        int64_t piece = std::min(done, total - done);
        std::memcpy(out + done, out, static_cast<size_t>(piece));
        done += piece;
      }
    }
    NoteWritten(start + values * width);
    return;
  }

  if (!wraps) {
    // Inside [start, start + range), which lies inside the buffer.
    uint8_t* base = data;
    int64_t p = start;
    int64_t end = start + range;
    int64_t lastWrite = -1;
    // Only whole values are written, so a tail shorter than the value is left as it was.
    while (end - p >= width) {
      // Stride slots count from the start of the range, alignment slots from offset 0 of the
      // buffer. With alignment 4 and start 5, the first value goes to 8.
      bool slot = stride > 0 ? ((p - start) % stride == 0) : ((p & (a - 1)) == 0);
      if (slot) {
        std::memcpy(base + p, bytes, static_cast<size_t>(width));
        p += width;
        lastWrite = p;
        continue;
      }
      int64_t gap = stride > 0 ? stride - (p - start) % stride : a - (p & (a - 1));
      gap = std::min(gap, end - p);
      if (zeroGaps) {
        std::memset(base + p, 0, static_cast<size_t>(gap));
        lastWrite = p + gap;
      }
      p += gap;
    }
    // Gaps that were skipped without zeroing do not raise the used size by themselves; -1 means
    // nothing was written.
    if (lastWrite >= 0) NoteWritten(lastWrite);
    return;
  }

  int64_t done = 0;
  int64_t p = start;
  // done counts along the range without wrapping while p is the place in the buffer, so both must
  // advance together.
  auto advance = [&](int64_t by) {
    done += by;
    p += by;
    if (wraps) p %= bufferSize;
  };
  while (range - done >= width) {
    // Stride spacing follows done and carries on across the end. Alignment is tested on p, so
    // those slots start again at offset 0 on each lap and wrapPhase plays no part.
    bool slot = stride > 0 ? (done % stride == 0) : (p % a == 0);
    if (slot) {
      PutAt(p, bytes, width);
      advance(width);
      continue;
    }
    // An alignment gap stops at the end of the buffer so that offset 0 is not skipped: with size
    // 10, alignment 4 and p = 9, the gap is 1 and not 3.
    int64_t gap = stride > 0 ? stride - done % stride : std::min(a - p % a, bufferSize - p);
    gap = std::min(gap, range - done);
    if (zeroGaps) PutAt(p, nullptr, gap);
    advance(gap);
  }
}
