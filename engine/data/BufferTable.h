// The global buffer table: scripts and engine code name buffers by index.
// Invariants: a slot is empty, reserved (taken by Buffer_AllocSlot, not yet
// holding a buffer) or holds exactly one buffer; the slot count only grows
// (32, then doubling) and slots never move, so an index stays valid until
// its buffer is destroyed and a lookup needs no lock even while another
// thread grows the table; freed slots are reused lowest first. Reservation,
// Buffer_Destroy and buffer_delete take the "Buffer_Alloc" lock.
#pragma once

#include <cstdint>

class IBuffer;
class CCriticalSection;
struct RValue;

// Reference type code of buffers ("buffer").
constexpr uint32_t BUFFER_REF_TYPE = 0x8000001;

// A reserved slot: the first empty one, else the first one that growing the
// table adds. The creator must fill or free it.
int32_t Buffer_AllocSlot();
// Stores a made buffer in a reserved slot (the table owns it from then on).
void Buffer_FillSlot(int32_t index, IBuffer* buffer);
// Gives a reserved slot back unused.
void Buffer_FreeSlot(int32_t index);

// A new buffer of a kind (fixed 0, grow 1, wrap 2, fast 3, vbuffer 4); any
// other kind raises "Unknown buffer type, should be one of buffer_fixed,
// buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer" and gives -1.
int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment);
// A new buffer holding size bytes of block, used size = size. Kinds other
// than fast are made over the block itself (position 0), freeing it with the
// buffer only when ownsBlock; a fast buffer gets a copy written with
// WriteArray (position at the end) and the caller keeps the block. -1 (block
// not taken) for a kind outside 0 to 4. Safe on worker threads.
int32_t Buffer_CreateFromMemory(void* block, int32_t size, bool ownsBlock, int32_t kind, int32_t alignment);
// Places a buffer made elsewhere in a new slot; returns its index.
int32_t Buffer_Add(IBuffer* buffer);

// The buffer, or null for an index outside the table, an empty or a
// reserved slot.
IBuffer* Buffer_Get(int32_t index);
// Destroys the buffer and empties the slot whatever its use count.
void Buffer_Destroy(int32_t index);
// Destroys every buffer (program exit, switching game files).
void Buffer_DestroyAll();
// Slots in the table (the bound of buffer index arguments).
int32_t Buffer_SlotCount();

// IBuffer::Write / WriteArray of the buffer at index; -1 after raising
// "Illegal Buffer Index %d" when there is none.
int32_t Buffer_Write(int32_t index, int32_t type, const RValue* value);
int32_t Buffer_WriteRaw(int32_t index, const void* bytes, int32_t size);

// Number of live buffers; the highest live index (-1 for none) and the slot
// count through the out values (either may be null).
int32_t Buffer_CountInfo(int32_t* highestIndex, int32_t* slotCount);

// "Buffer_Alloc": slot reservation and deletion. "g_pBufferMutex": the frame
// lock, held by the main loop for a whole frame and by code outside the
// frame that touches buffers. Both re-entrant; both exist from the start.
CCriticalSection& Buffer_AllocMutex();
CCriticalSection& Buffer_FrameMutex();
