// Sequences from the game data: the "SEQN" chunk, the record a sprite
// embeds, and the binding of the functions they name once scripts exist.
// Invariant: a loaded object never points into the file image (every text
// is copied), and nothing is read before it was checked to lie inside it.
#pragma once

#include <cstdint>

class CSequence;

// The "SEQN" chunk: one sequence per record offset in table slots from 0
// (offset 0: an empty sequence), each marked as made from the data file. A
// bad record (a field outside the image, an unknown track type, tracks
// nested deeper than 64) is refused naming the chunk, the record and the
// sequence, and the load fails.
bool Sequences_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* image);
// Game preparation: event functions become the sequences' event methods,
// moment names the moment keys' "event" methods. Always succeeds.
bool Sequences_Prepare();
// The number of sequences of the last chunk loaded.
int32_t Sequences_LoadedCount();

// The sprite loader's hook: reads the record at `record` (inside the image
// being walked) into a sequence kept outside the table; its origin goes to
// xOrigin and yOrigin. Null when the record is refused.
void* Sequence_LoadEmbedded(const uint8_t* record, uint32_t available, float* xOrigin, float* yOrigin);
void Sequence_FreeEmbedded(void* sequence);

// Fills the chunk loader, the preparation step, the sprite loader's
// sequence hooks and the sequence asset lookups.
void SequenceLoad_InstallHooks();
// Fills the sprite built-ins' sequence hooks (speed, messages, frame keys).
void SequenceSpriteInfo_InstallHooks();
// Fills the animation of sequence-driven sprites: the frame loop's advance
// of an instance, the room's advance of a sprite element, the restart after
// a sprite change and the frames-track keys of layer_sprite_index.
void SequenceSprite_InstallHooks();

// The deepest nesting of tracks a record may have.
constexpr int32_t SEQUENCE_MAX_TRACK_DEPTH = 64;
