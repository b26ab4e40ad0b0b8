// Golden-image checks shared by the pixel tests: an RGBA image (rows top
// first) is compared per channel, within a tolerance, with a PNG on disk,
// or written there instead when ENGINE_WRITE_GOLDEN=1.
// Invariant: a comparison never passes without a golden file; a missing
// file fails and says how to write it.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data/FileRoots.h"
#include "engine/sprite/PNGWriter.h"

// Decodes PNG bytes to RGBA (rows top first); false when they are no PNG.
inline bool DecodePngRgba(const std::string& bytes, std::vector<uint8_t>* rgba, int32_t* w, int32_t* h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGBA;
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) return false;
  *w = int32_t(image.width);
  *h = int32_t(image.height);
  return true;
}

// dir ends in a separator; the file is dir + name + ".png".
inline void ExpectGoldenImage(const std::string& dir, const std::string& name, const std::vector<uint8_t>& rgba,
                              int32_t w, int32_t h, int tolerance) {
  const std::string path = dir + name + ".png";
  if (const char* write = std::getenv("ENGINE_WRITE_GOLDEN"); write != nullptr && *write == '1') {
    LoadSave_SetSaveDirectory(dir.c_str());
    const int written = write_png_file((name + ".png").c_str(), rgba.data(), w, h);
    LoadSave_SetSaveDirectory(nullptr);
    ASSERT_EQ(written, 1) << path;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no golden image " << path << " (ENGINE_WRITE_GOLDEN=1 writes it)";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> golden;
  int32_t gw = 0, gh = 0;
  ASSERT_TRUE(DecodePngRgba(bytes, &golden, &gw, &gh)) << path;
  ASSERT_EQ(gw, w);
  ASSERT_EQ(gh, h);
  int bad = 0;
  for (size_t i = 0; i < golden.size() && bad < 8; ++i) {
    if (std::abs(int(golden[i]) - int(rgba[i])) > tolerance) {
      ++bad;
      ADD_FAILURE() << name << ": pixel (" << (i / 4) % size_t(w) << ", " << (i / 4) / size_t(w) << ") channel "
                    << i % 4 << " is " << int(rgba[i]) << ", golden " << int(golden[i]);
    }
  }
}

// The same check for an image given as PNG bytes (a screen save, say).
inline void ExpectGoldenPng(const std::string& dir, const std::string& name, const std::string& png, int tolerance) {
  std::vector<uint8_t> rgba;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(DecodePngRgba(png, &rgba, &w, &h)) << name << ": not a PNG (" << png.size() << " bytes)";
  ExpectGoldenImage(dir, name, rgba, w, h, tolerance);
}
