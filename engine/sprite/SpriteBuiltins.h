// The sprite built-ins of the "Resource.." group (queries, origin, box and
// mask changes, speeds, nine-slices, prefetch and flush, PNG saving) and the
// sprite, texture and tileset queries of the "Graphic.." and "Zelvon.."
// lists. Each body takes the place of its placeholder by name after the
// group's list has registered, so no function id depends on these files.
// Invariant: a texture page entry reaches a script only as the engine's
// texture value (a pointer the texture table knows, else the texture id), and
// every read of a frame, bitmap or page stays inside the arrays that hold it.
#pragma once

#include <cstdint>

#include "engine/value/RValue.h"

class CSprite;
struct TexturePageEntry;

// What the built-ins reach of a sprite's sequence (the sequence area, built
// above). Every entry may be null: the sprite's own values are used and the
// sequence lists read as absent.
struct SpriteBuiltinHooks {
  // The sequence's playback speed and speed type.
  void (*sequenceSpeed)(const void* sequence, float* speed, int32_t* type);
  void (*setSequenceSpeed)(void* sequence, float speed, int32_t type);
  // Calls visit for each message of each key of the message-event track in
  // key order; false when the sequence has no such track.
  bool (*sequenceMessages)(const void* sequence, void (*visit)(void* user, float frame, const char* message),
                           void* user);
  // Calls visit for each key of the sprite-frames track; false without one.
  bool (*sequenceFrames)(const void* sequence,
                         void (*visit)(void* user, float frame, float duration, int32_t imageIndex), void* user);
};
extern SpriteBuiltinHooks SpriteBuiltin_Hooks;

// The speed and type the sprite plays at (1: frames per game frame, else
// per second): its sequence's when it has one.
void Sprite_GetPlayback(const CSprite* sprite, float* speed, int32_t* type);

// The frame's texture value for `sprite_get_texture` and prefetching: its
// page entry, or (entry null) its texture id, -1 for vector kinds and for a
// sprite without frames. The frame is wrapped into the frame count.
const TexturePageEntry* Sprite_FrameEntry(const CSprite* sprite, int64_t frame, int32_t* textureId);

// The uvs array of a page entry (8 reals), the default [0, 0, 1, 1, 0, 0, 1,
// 1] for null or an entry whose page is not in the texture table.
void Sprite_PageEntryUVs(const TexturePageEntry* entry, double out[8]);

// The direct form of sprite_get_texture for compiled code: the same
// messages, but after a (suppressed) one the wrapped frame's texture value
// all the same (-1 for a missing sprite and for vector kinds).
RValue sprite_get_texture_direct(int32_t sprite, int32_t subimage);

// Wraps the installed groups so that their registration ends with these
// bodies bound; Bind replaces registered placeholders at once.
void SpriteBuiltins_Install();
void SpriteBuiltins_Bind();
