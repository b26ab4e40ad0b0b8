// GIF writer tests: fake surfaces behind Gif_Hooks (pixel arrays kept
// here), calls of the four built-ins, and the written files decoded back
// with giflib's decoder. Invariant: the fixture restores the hooks, frees
// every writer and every buffer it made, so each test starts from an empty
// table.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/gif/GifWriter.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/value/MemoryManager.h"
#include "tests/data/file_temp_root.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

// A surface as graphics would show it: RGBA bytes, rows top to bottom.
struct FakeSurface {
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = GIF_SURFACE_FORMAT_RGBA8;
  bool readFails = false;
  std::vector<uint8_t> rgba;
};

inline std::map<int32_t, FakeSurface>& FakeSurfaces() {
  static std::map<int32_t, FakeSurface> surfaces;
  return surfaces;
}

// One decoded frame: what giflib's decoder read back.
struct DecodedFrame {
  int left = -1, top = -1, width = 0, height = 0;
  bool interlaced = true;
  std::vector<uint8_t> indexes;
  std::vector<uint8_t> colours;                         // r, g, b per entry; empty without a local table
  std::vector<std::pair<int, std::string>> extensions;  // function code (0 continues the last), bytes
};

struct DecodedGif {
  bool ok = false;
  std::string version;
  int width = 0, height = 0, background = -1, colourResolution = 0;
  std::vector<uint8_t> globalColours;
  std::vector<DecodedFrame> frames;
};

inline std::vector<uint8_t> ColoursOf(const ColorMapObject* map) {
  std::vector<uint8_t> out;
  if (map == nullptr) return out;
  for (int k = 0; k < map->ColorCount; ++k) {
    out.push_back(map->Colors[k].Red);
    out.push_back(map->Colors[k].Green);
    out.push_back(map->Colors[k].Blue);
  }
  return out;
}

inline DecodedGif DecodeGif(const std::string& bytes) {
  struct Reader {
    const std::string* bytes;
    size_t at;
  } reader{&bytes, 0};
  auto read = [](GifFileType* file, GifByteType* out, int length) -> int {
    auto* r = static_cast<Reader*>(file->UserData);
    const size_t n = std::min(static_cast<size_t>(length), r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return static_cast<int>(n);
  };
  DecodedGif out;
  int error = 0;
  GifFileType* file = DGifOpen(&reader, read, &error);
  if (file == nullptr) return out;
  out.version = bytes.substr(0, 6);
  // The decoder refuses a file without images; its screen is still read.
  out.ok = DGifSlurp(file) == GIF_OK || file->ImageCount == 0;
  out.width = file->SWidth;
  out.height = file->SHeight;
  out.background = file->SBackGroundColor;
  out.colourResolution = file->SColorResolution;
  out.globalColours = ColoursOf(file->SColorMap);
  for (int i = 0; out.ok && i < file->ImageCount; ++i) {
    const SavedImage& image = file->SavedImages[i];
    DecodedFrame frame;
    frame.left = image.ImageDesc.Left;
    frame.top = image.ImageDesc.Top;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    frame.interlaced = image.ImageDesc.Interlace;
    frame.indexes.assign(image.RasterBits, image.RasterBits + static_cast<size_t>(frame.width) * frame.height);
    frame.colours = ColoursOf(image.ImageDesc.ColorMap);
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      frame.extensions.emplace_back(block.Function,
                                    std::string(reinterpret_cast<const char*>(block.Bytes), block.ByteCount));
    }
    out.frames.push_back(std::move(frame));
  }
  DGifCloseFile(file, &error);
  return out;
}

class GifTest : public FileTempRoot {
 protected:
  static void SetUpTestSuite() {
    // The miscellaneous group as start-up registers it, gif bodies included.
    if (BuiltinFunction_IndexOf("gif_open") < 0) BuiltinGroup_Installed(BUILTIN_GROUP_MISC)();
  }

  void SetUp() override {
    FileTempRoot::SetUp();
    saved = Gif_Hooks;
    Gif_Hooks.surfaceExists = [](int32_t s) { return FakeSurfaces().count(s) != 0; };
    Gif_Hooks.surfaceFormat = [](int32_t s) { return FakeSurfaces().at(s).format; };
    Gif_Hooks.formatName = [](int32_t f) {
      return f == GIF_SURFACE_FORMAT_RGBA8 ? "surface_rgba8unorm" : f == 10 ? "surface_r32float" : "surface_unknown";
    };
    Gif_Hooks.readRgba = [](int32_t s, int32_t* w, int32_t* h) -> void* {
      const FakeSurface& f = FakeSurfaces().at(s);
      if (f.readFails) return nullptr;
      *w = f.width;
      *h = f.height;
      void* block = MemoryManager_Allocate(f.rgba.size(), __FILE__, __LINE__, false);
      std::memcpy(block, f.rgba.data(), f.rgba.size());
      return block;
    };
  }

  void TearDown() override {
    Gif_FreeAll();
    for (int32_t b : buffers) Buffer_Destroy(b);
    FakeSurfaces().clear();
    Gif_Hooks = saved;
    FileTempRoot::TearDown();
  }

  // A surface filled by f(x, y) -> 0xRRGGBB.
  template <class F>
  static int32_t Surface(int32_t id, int32_t width, int32_t height, F colour) {
    FakeSurface& s = FakeSurfaces()[id];
    s.width = width;
    s.height = height;
    s.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t c = colour(x, y);
        uint8_t* p = &s.rgba[4 * (static_cast<size_t>(y) * width + x)];
        p[0] = static_cast<uint8_t>(c >> 16);
        p[1] = static_cast<uint8_t>(c >> 8);
        p[2] = static_cast<uint8_t>(c);
        p[3] = 0xFF;
      }
    }
    return id;
  }
  static int32_t Filled(int32_t id, int32_t width, int32_t height, uint32_t rgb) {
    return Surface(id, width, height, [rgb](int32_t, int32_t) { return rgb; });
  }

  static CValue SurfaceRef(int32_t id) {
    CValue v;
    RValue_InitRef(&v.v, 0x8000004, id);
    return v;
  }

  static double Real(const CValue& v) { return v.v.real; }

  // gif_save_buffer, decoded; the buffer is freed with the fixture.
  std::string SavedBytes(int32_t gif) {
    const double index = Real(CallBuiltin("gif_save_buffer", {gif}));
    EXPECT_GE(index, 0);
    if (index < 0) return "";
    buffers.push_back(static_cast<int32_t>(index));
    IBuffer* buffer = Buffer_Get(static_cast<int32_t>(index));
    return std::string(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->usedSize));
  }

  GifHooks saved;
  std::vector<int32_t> buffers;
};
