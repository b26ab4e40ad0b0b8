// The Ogg sounds the fixture writer (tools/oggfixtures) leaves in the build
// tree, their known shapes, and a page editor that rewrites a granule
// position with a valid checksum (to make a file lie about its length).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct OggFixture {
  const char* name;
  int32_t channels;
  int32_t rate;
  int64_t frames;
};

inline const OggFixture kOggFixtures[] = {
    {"sine_mono_22050.ogg", 1, 22050, 22050},       {"sine_stereo_44100.ogg", 2, 44100, 88200},
    {"click_mono_48000.ogg", 1, 48000, 48000},      {"click_stereo_32000.ogg", 2, 32000, 16000},
    {"long_stereo_48000.ogg", 2, 48000, 48000 * 6},
};

inline std::string OggFixturePath(const std::string& name) { return std::string(OGG_FIXTURE_DIR) + "/" + name; }

inline std::vector<uint8_t> OggFixtureBytes(const std::string& name) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(OggFixturePath(name).c_str(), "rb");
  if (!file) {
    ADD_FAILURE() << "missing Ogg fixture " << OggFixturePath(name) << " (build ogg_fixture_writer)";
    return bytes;
  }
  uint8_t block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + n);
  std::fclose(file);
  return bytes;
}

inline uint32_t OggCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= uint32_t(data[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// Sets the granule position of the file's last page and fixes its checksum.
inline void OggSetLastGranule(std::vector<uint8_t>& bytes, uint64_t granule) {
  size_t last = std::string::npos;
  for (size_t i = 0; i + 27 <= bytes.size(); ++i) {
    if (bytes[i] == 'O' && bytes[i + 1] == 'g' && bytes[i + 2] == 'g' && bytes[i + 3] == 'S') last = i;
  }
  ASSERT_NE(last, std::string::npos);
  uint8_t* page = bytes.data() + last;
  for (int b = 0; b < 8; ++b) page[6 + b] = uint8_t(granule >> (8 * b));
  for (int b = 0; b < 4; ++b) page[22 + b] = 0;
  const uint32_t crc = OggCrc(page, bytes.size() - last);
  for (int b = 0; b < 4; ++b) page[22 + b] = uint8_t(crc >> (8 * b));
}
