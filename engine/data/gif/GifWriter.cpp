// The GIF table and its four built-ins. Frames are kept as index bytes and
// a colour table each; the file is produced only when the writer is saved,
// by driving giflib's encoder block by block into the writer's output
// buffer. Invariants: a writer's frames all have the writer's width and
// height; every block a writer holds is released exactly once, also when a
// script error unwinds out of gif_add_surface; nothing reads a surface
// pixel outside the rectangle the read-back reported.
#include "engine/data/gif/GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/gif/GifQuantiser.h"
#include "engine/platform/Console.h"
#include "engine/platform/Lock.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/Error.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/RValue.h"

GifHooks Gif_Hooks = {};

namespace {

constexpr uint32_t kGifSurfaceRefType = 0x8000004;
constexpr int32_t kGifMaxSide = 65535;
constexpr int32_t kGifOutputBufferSize = 16384;
constexpr int32_t kGifColourResolution = 8;

// An engine block released when the holder goes, also on a script error.
struct GifBlockRelease {
  void operator()(void* block) const { MemoryManager_Release(block); }
};
using GifBlock = std::unique_ptr<uint8_t, GifBlockRelease>;

struct GifFrame {
  GifBlock indexes;  // width x height, rows top to bottom
  uint8_t colours[GIF_PALETTE_SIZE * 3];
  uint16_t delay;
};

struct GifWriter {
  GifFileType* encoder = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t background = 0;
  int32_t buffer = -1;
  std::vector<GifFrame> frames;
};

std::vector<GifWriter*> g_gifTable;

const uint8_t* GifFixedColours() {
  static uint8_t colours[GIF_PALETTE_SIZE * 3];
  static const bool made = (Gif_FixedPalette(colours), true);
  (void)made;
  return colours;
}

GifWriter* GifSlot(int32_t gif) {
  if (gif < 0 || gif >= static_cast<int32_t>(g_gifTable.size())) return nullptr;
  return g_gifTable[static_cast<size_t>(gif)];
}

// giflib's output: appended at the output buffer's position. The encoder is
// always told that everything was written, so that it finishes the file and
// frees itself; what could not be stored is simply missing from the buffer.
int GifWriteToBuffer(GifFileType* encoder, const GifByteType* bytes, int length) {
  const auto* writer = static_cast<const GifWriter*>(encoder->UserData);
  IBuffer* buffer = writer != nullptr ? Buffer_Get(writer->buffer) : nullptr;
  if (buffer == nullptr || length <= 0) return length;
  // The encoder emits a few hundred bytes at a time: doubling keeps the
  // appends amortised, as a grow buffer's typed writes are.
  const int64_t end = static_cast<int64_t>(std::max(buffer->position, 0)) + length;
  if (end > buffer->size) {
    const int64_t doubled = std::max<int64_t>(end, static_cast<int64_t>(buffer->size) * 2);
    buffer->Resize(static_cast<int32_t>(std::min<int64_t>(doubled, INT32_MAX / 2)));
  }
  buffer->WriteBytes(bytes, 1, length);
  return length;
}

void GifDestroyBuffer(int32_t index) {
  CCriticalSectionGuard guard(Buffer_AllocMutex());
  if (Buffer_Get(index) != nullptr) Buffer_Destroy(index);
}

ColorMapObject* GifMakeColourMap(const uint8_t* colours) {
  GifColorType entries[GIF_PALETTE_SIZE];
  for (int32_t k = 0; k < GIF_PALETTE_SIZE; ++k) {
    entries[k].Red = colours[3 * k];
    entries[k].Green = colours[3 * k + 1];
    entries[k].Blue = colours[3 * k + 2];
  }
  return GifMakeMapObject(GIF_PALETTE_SIZE, entries);
}

// One extension made of sub-blocks, with its leader and terminator.
void GifPutExtension(GifFileType* encoder, int code, std::initializer_list<std::pair<const void*, int>> blocks) {
  EGifPutExtensionLeader(encoder, code);
  for (const auto& block : blocks) EGifPutExtensionBlock(encoder, block.second, block.first);
  EGifPutExtensionTrailer(encoder);
}

bool GifPutFrame(GifFileType* encoder, const GifWriter& writer, GifFrame& frame) {
  static const char kLoopName[] = "NETSCAPE2.0";
  static const uint8_t kLoopForever[3] = {1, 0, 0};
  GifPutExtension(encoder, APPLICATION_EXT_FUNC_CODE, {{kLoopName, 11}, {kLoopForever, 3}});
  const uint8_t control[4] = {0, static_cast<uint8_t>(frame.delay & 0xFF), static_cast<uint8_t>(frame.delay >> 8),
                              0xFF};
  GifPutExtension(encoder, GRAPHICS_EXT_FUNC_CODE, {{control, 4}});
  ColorMapObject* map = GifMakeColourMap(frame.colours);
  if (map == nullptr) return false;
  const int put = EGifPutImageDesc(encoder, 0, 0, writer.width, writer.height, false, map);
  GifFreeMapObject(map);
  if (put == GIF_ERROR) return false;
  uint8_t* row = frame.indexes.get();
  for (int32_t y = 0; y < writer.height; ++y, row += writer.width) {
    if (EGifPutLine(encoder, row, writer.width) == GIF_ERROR) return false;
  }
  return true;
}

// Writes the whole file into the output buffer and frees the writer (its
// slot is emptied); returns the output buffer's index. Failures of the
// encoder leave in the buffer what was written before them.
int32_t GifFinish(int32_t gif) {
  GifWriter* writer = g_gifTable[static_cast<size_t>(gif)];
  g_gifTable[static_cast<size_t>(gif)] = nullptr;
  GifFileType* encoder = writer->encoder;
  ColorMapObject* global = GifMakeColourMap(GifFixedColours());
  bool ok = global != nullptr && EGifPutScreenDesc(encoder, writer->width, writer->height, kGifColourResolution,
                                                   writer->background, global) != GIF_ERROR;
  if (global != nullptr) GifFreeMapObject(global);
  for (size_t i = 0; ok && i < writer->frames.size(); ++i) ok = GifPutFrame(encoder, *writer, writer->frames[i]);
  EGifCloseFile(encoder, nullptr);  // the trailer; frees the encoder whatever happened before
  const int32_t buffer = writer->buffer;
  delete writer;
  return buffer;
}

// Frame pixel (i, j) is surface pixel (x + i, y + j): the columns and rows of
// the frame that fall on the surface.
struct GifWindow {
  int32_t firstColumn = 0, lastColumn = 0;  // frame columns [first, last)
  int32_t firstRow = 0, lastRow = 0;
};

GifWindow GifVisible(const GifWriter& w, int32_t x, int32_t y, int32_t surfaceWidth, int32_t surfaceHeight) {
  GifWindow v;
  const int64_t sw = std::max(surfaceWidth, 0), sh = std::max(surfaceHeight, 0);
  v.firstColumn = static_cast<int32_t>(std::clamp<int64_t>(-static_cast<int64_t>(x), 0, w.width));
  v.lastColumn = static_cast<int32_t>(std::clamp<int64_t>(sw - x, v.firstColumn, w.width));
  v.firstRow = static_cast<int32_t>(std::clamp<int64_t>(-static_cast<int64_t>(y), 0, w.height));
  v.lastRow = static_cast<int32_t>(std::clamp<int64_t>(sh - y, v.firstRow, w.height));
  return v;
}

const uint8_t* GifSurfacePixel(const uint8_t* pixels, int32_t surfaceWidth, int64_t sx, int64_t sy) {
  return pixels + 4 * (sy * surfaceWidth + sx);
}

const char* GifFormatName(int32_t format) {
  const char* name = Gif_Hooks.formatName ? Gif_Hooks.formatName(format) : nullptr;
  if (name != nullptr) return name;
  return format == GIF_SURFACE_FORMAT_RGBA8 ? "surface_rgba8unorm" : "surface_unknown";
}

const BuiltinListEntry kGifBuiltins[] = {
    {"gif_add_surface", &F_GifAddSurface, 3},
    {"gif_save", &F_GifSave, 2},
    {"gif_save_buffer", &F_GifSaveBuffer, 1},
    {"gif_open", &F_GifOpen, -1},
};

}  // namespace

int32_t Gif_TableCapacity() { return static_cast<int32_t>(g_gifTable.size()); }

int32_t Gif_FrameCount(int32_t gif) {
  const GifWriter* writer = GifSlot(gif);
  return writer != nullptr ? static_cast<int32_t>(writer->frames.size()) : -1;
}

int32_t Gif_OutputBuffer(int32_t gif) {
  const GifWriter* writer = GifSlot(gif);
  return writer != nullptr ? writer->buffer : -1;
}

void Gif_FreeAll() {
  for (GifWriter*& writer : g_gifTable) {
    if (writer == nullptr) continue;
    EGifCloseFile(writer->encoder, nullptr);
    GifDestroyBuffer(writer->buffer);
    delete writer;
    writer = nullptr;
  }
  g_gifTable.clear();
  g_gifTable.shrink_to_fit();
}

void F_GifOpen(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (argc < 2) {
    Error_Raise("gif_open: must specify dimensions for gif");
    return;
  }
  const int32_t width = ZqrGI32(args, 0);
  const int32_t height = ZqrGI32(args, 1);
  const uint32_t colour = argc >= 3 ? static_cast<uint32_t>(ZqrGI32(args, 2)) : 0;
  // GIF stores sizes in 16 bits; nothing else can make an encoder.
  if (width < 1 || height < 1 || width > kGifMaxSide || height > kGifMaxSide) return;

  auto slot = std::find(g_gifTable.begin(), g_gifTable.end(), nullptr);
  size_t index = static_cast<size_t>(slot - g_gifTable.begin());
  if (slot == g_gifTable.end()) {
    index = g_gifTable.size();
    g_gifTable.resize(g_gifTable.empty() ? 1 : g_gifTable.size() * 2, nullptr);
  }

  auto writer = std::make_unique<GifWriter>();
  writer->width = width;
  writer->height = height;
  writer->background = argc >= 3 ? Gif_FixedIndex(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF) : 0;
  writer->buffer = Buffer_Create(kGifOutputBufferSize, BUFFER_GROW, 1);
  if (writer->buffer < 0) return;
  int error = 0;
  writer->encoder = EGifOpen(writer.get(), &GifWriteToBuffer, &error);
  if (writer->encoder == nullptr) {
    GifDestroyBuffer(writer->buffer);
    return;
  }
  EGifSetGifVersion(writer->encoder, true);  // also for a file without frames
  g_gifTable[index] = writer.release();
  RValue_SetReal(result, static_cast<double>(index));
}

void F_GifAddSurface(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  const int32_t gif = ZqrGI32(args, 0);
  const auto surface = static_cast<int32_t>(static_cast<uint32_t>(ZqrGRefIndex(args, 1, kGifSurfaceRefType, false)));
  const int32_t delay = ZqrGI32(args, 2);
  int32_t x = 0, y = 0;
  if (argc >= 5) {
    x = ZqrGI32(args, 3);
    y = ZqrGI32(args, 4);
  }
  GifWriter* writer = GifSlot(gif);
  if (writer == nullptr) return;
  if (Gif_Hooks.surfaceExists == nullptr || !Gif_Hooks.surfaceExists(surface)) return;
  const int32_t factor = Gif_SamplingFactor(argc >= 6, argc >= 6 ? ZqrGI32(args, 5) : 0);

  const int32_t format = Gif_Hooks.surfaceFormat ? Gif_Hooks.surfaceFormat(surface) : -1;
  if (format != GIF_SURFACE_FORMAT_RGBA8) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "gif_add_surface - can't add surface with format %s, must be %s\n",
                           GifFormatName(format), GifFormatName(GIF_SURFACE_FORMAT_RGBA8));
    return;
  }

  const int64_t pixelCount = static_cast<int64_t>(writer->width) * writer->height;
  GifFrame frame{};
  frame.delay = static_cast<uint16_t>(std::clamp(delay, 0, 65535));
  frame.indexes.reset(
      static_cast<uint8_t*>(MemoryManager_Allocate(static_cast<size_t>(pixelCount), __FILE__, __LINE__, false)));
  if (frame.indexes == nullptr) return;
  std::memset(frame.indexes.get(), writer->background, static_cast<size_t>(pixelCount));
  if (factor == 0) std::memcpy(frame.colours, GifFixedColours(), sizeof frame.colours);

  int32_t surfaceWidth = 0, surfaceHeight = 0;
  GifBlock pixels(Gif_Hooks.readRgba ? static_cast<uint8_t*>(Gif_Hooks.readRgba(surface, &surfaceWidth, &surfaceHeight))
                                     : nullptr);
  if (pixels == nullptr) {
    RValue_SetReal(result, 0);
    return;
  }
  const GifWindow v = GifVisible(*writer, x, y, surfaceWidth, surfaceHeight);

  if (factor == 0) {
    for (int32_t j = v.firstRow; j < v.lastRow; ++j) {
      uint8_t* out = frame.indexes.get() + static_cast<int64_t>(j) * writer->width;
      for (int32_t i = v.firstColumn; i < v.lastColumn; ++i) {
        const uint8_t* p =
            GifSurfacePixel(pixels.get(), surfaceWidth, static_cast<int64_t>(x) + i, static_cast<int64_t>(y) + j);
        out[i] = Gif_FixedIndex(p[0], p[1], p[2]);
      }
    }
  } else {
    if (pixelCount < GIF_QUANTISE_MIN_PIXELS) {
      Error_Raise("Gif too small");
      return;
    }
    // Frame pixels off the surface are learned and mapped as black.
    GifBlock block(
        static_cast<uint8_t*>(MemoryManager_Allocate(static_cast<size_t>(pixelCount) * 4, __FILE__, __LINE__, true)));
    if (block == nullptr) return;
    const size_t rowBytes = static_cast<size_t>(v.lastColumn - v.firstColumn) * 4;
    for (int32_t j = v.firstRow; j < v.lastRow && rowBytes > 0; ++j) {
      std::memcpy(block.get() + 4 * (static_cast<int64_t>(j) * writer->width + v.firstColumn),
                  GifSurfacePixel(pixels.get(), surfaceWidth, static_cast<int64_t>(x) + v.firstColumn,
                                  static_cast<int64_t>(y) + j),
                  rowBytes);
    }
    pixels.reset();
    auto quantiser = std::make_unique<CGifQuantiser>();
    quantiser->Quantise(block.get(), pixelCount, factor, frame.indexes.get());
    quantiser->Palette(frame.colours);
  }
  writer->frames.push_back(std::move(frame));
  RValue_SetReal(result, 0);
}

void F_GifSave(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  const int32_t gif = ZqrGI32(args, 0);
  const char* name = ZqrGS(args, 1);
  if (GifSlot(gif) == nullptr) return;
  const int32_t index = GifFinish(gif);
  IBuffer* buffer = Buffer_Get(index);
  // The file name goes through the save-area mapping like buffer_save's.
  const bool saved = buffer != nullptr && buffer->Save(name, 0, -1);
  GifDestroyBuffer(index);
  RValue_SetReal(result, saved ? 0 : -1);
}

void F_GifSaveBuffer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int32_t gif = ZqrGI32(args, 0);
  if (GifSlot(gif) == nullptr) return;
  const int32_t index = GifFinish(gif);
  if (Buffer_Get(index) != nullptr) RValue_SetReal(result, static_cast<double>(index));
}

const BuiltinListEntry* GifBuiltins_List(std::size_t* count) {
  if (count != nullptr) *count = sizeof kGifBuiltins / sizeof kGifBuiltins[0];
  return kGifBuiltins;
}

void Gif_BindBuiltins() {
  for (const BuiltinListEntry& entry : kGifBuiltins) {
    if (BuiltinFunction_IndexOf(entry.name) >= 0) BuiltinFunction_Replace(entry.name, entry.function);
  }
}
