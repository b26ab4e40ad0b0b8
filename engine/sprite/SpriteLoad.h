// Sprites added while the game runs: from image, vector (".yys") and skeleton
// (".json") files in the save area or the program folder, and from http:// and
// https:// downloads; the completions that fill them and the event 60 that
// tells the scripts.
// Invariants: a slot grown for a load that fails is given back, so the next
// sprite takes its index; sprites change only on the main thread, while the
// workers that read and decode for sprite_add_ext touch only their request,
// found by id under the load manager's lock, and never hold that lock while
// decoding or scanning pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/data/Async.h"

class CSprite;
class IBitmap;
class TBitmap;
struct SpriteLoadRequest;

// The pending download of sprite_add and sprite_replace (and of a native
// library's slot): owned by the HTTP request, freed by its clean-up.
struct SpriteHttpRequest {
  int32_t sprite = -1;
  int32_t frameCount = 1;
  int32_t xOrigin = 0;
  int32_t yOrigin = 0;
  // bit 0 collision kind precise, bit 1 removeback, bit 2 smooth, bit 3 made
  // by sprite_replace (carried only).
  uint8_t flags = 0;
};

// What loading needs of areas above the sprites. Null entries: downloads do
// not start (the event then reports the failure), ".yys" files do not load.
struct SpriteLoadHooks {
  // A GET with the engine's connection time-out that also marks HTTP as used;
  // false when no request was made (userData is then still the caller's).
  bool (*httpGet)(const char* url, AsyncCompleteFn onComplete, AsyncCleanupFn onCleanup, void* userData);
  // Parses a whole ".yys" file (the bytes are valid only during the call; the
  // reader copies what it keeps) into the sprite as a vector sprite: frame
  // count, size, box and payload. False when the payload is not one.
  bool (*loadSWF)(CSprite* sprite, const uint8_t* bytes, size_t size, int32_t xOrigin, int32_t yOrigin);
};
extern SpriteLoadHooks SpriteLoad_Hooks;

// sprite_add: the new index, or -1 (nothing found, nothing decoded).
int32_t Sprite_Add(const char* name, int32_t frames, int32_t collision, bool removeback, bool smooth, int32_t unused,
                   int32_t xOrigin, int32_t yOrigin);
// sprite_add_ext: the new index (filled later through the load manager), or -1.
int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch);
// sprite_replace: true when the sprite was loaded now (a URL answers false).
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, int32_t collision, bool removeback, bool smooth,
                    int32_t unused, int32_t xOrigin, int32_t yOrigin);
// A new empty slot and its download record for a native library.
SpriteHttpRequest* Sprite_CreateAsyncSlot(int32_t* outIndex, int32_t xOrigin, int32_t yOrigin, int32_t frames,
                                          int32_t flags);

// Completions and the worker steps of sprite_add_ext.
int32_t Sprite_OnHttpLoaded(HTTP_REQ_CONTEXT* request, void* record, int32_t* outMap);
void Sprite_OnHttpCleanup(HTTP_REQ_CONTEXT* request);
int32_t Sprite_OnHttpLoadedExt(HTTP_REQ_CONTEXT* request, void* record, int32_t* outMap);
// Takes the bytes (a memory-manager block) whatever happens to the request.
void Sprite_OnFileRead(uint8_t* bytes, int32_t size, int32_t requestId);
// Starts the decoder of the request's bytes (found by id; the bytes stay the
// request's while it decodes).
void Sprite_DecodeRequest(int32_t requestId);
// Takes the pixels (a memory-manager block) whatever happens to the request.
void Sprite_OnImageDecoded(uint8_t* pixels, int32_t width, int32_t height, int32_t requestId);

// True for a name that starts "http://" or "https://" (case matters).
bool Sprite_IsUrl(const char* name);

// A TBitmap holding a copy of w x h RGBA pixels; null for none.
TBitmap* Sprite_BitmapFromPixels(const uint32_t* pixels, int32_t w, int32_t h);

// The runner-interface entries 36 to 38, the request build hook and the
// sprite hooks filled here.
void SpriteLoad_InstallHooks();
