// Animated GIF recording: a table of open writers, each collecting frames
// taken from surfaces, written out whole when the script saves it. The
// surfaces come from graphics through Gif_Hooks; until graphics fills them
// no surface exists. Invariants: a table slot is empty or owns exactly one
// writer, and a writer owns its encoder, its frames and its output buffer
// until it is saved; slots are only added (0, 1, 2, 4 ...) and a saved
// slot is reused lowest first. Every frame has the writer's size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/value/ObjectBase.h"

struct BuiltinListEntry;

// Texture format code of 8-bit RGBA surfaces, the only one that can be
// recorded.
constexpr int32_t GIF_SURFACE_FORMAT_RGBA8 = 6;

// What recording needs of surfaces. Every hook may be null: a null
// surfaceExists means no surface exists.
struct GifHooks {
  bool (*surfaceExists)(int32_t surface) = nullptr;
  // The texture format code of the surface's colour texture.
  int32_t (*surfaceFormat)(int32_t surface) = nullptr;
  // The name of a texture format code ("surface_rgba8unorm" for 6).
  const char* (*formatName)(int32_t format) = nullptr;
  // The whole surface read back as width x height pixels of 4 bytes (red,
  // green, blue, alpha), rows top to bottom, in a new engine block that the
  // caller releases with MemoryManager_Release; null when it cannot be read.
  void* (*readRgba)(int32_t surface, int32_t* width, int32_t* height) = nullptr;
};
extern GifHooks Gif_Hooks;

// Slots in the table (empty or not).
int32_t Gif_TableCapacity();
// Frames collected by the writer of a slot; -1 for an empty or bad slot.
int32_t Gif_FrameCount(int32_t gif);
// The output buffer index of the writer of a slot; -1 for an empty or bad slot.
int32_t Gif_OutputBuffer(int32_t gif);
// Frees every writer and its output buffer and empties the table (end of a
// game, tests).
void Gif_FreeAll();

// gif_open, gif_add_surface, gif_save, gif_save_buffer.
void F_GifOpen(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GifAddSurface(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GifSave(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GifSaveBuffer(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// The four built-ins with their argument counts, as the miscellaneous group
// lists them.
const BuiltinListEntry* GifBuiltins_List(std::size_t* count);
// Puts the bodies in place of the miscellaneous group's placeholders (by
// name, so ids do not move); names not registered yet are left alone.
void Gif_BindBuiltins();
