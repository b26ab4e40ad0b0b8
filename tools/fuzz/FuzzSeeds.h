// Seed-writer mode shared by the fuzz targets: built with
// -D<NAME>_FUZZ_WRITE_SEEDS a target is a program that writes each of its
// seeds to <folder>/seed<N>, numbered from 0 in the order given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

struct FuzzSeedBytes {
  const void* data;
  std::size_t size;
};

// `bytes(seed)` gives the bytes of one seed. Exit status: 0 written, 1 a file
// could not be written, 2 no folder given.
template <class Seeds, class Bytes>
int FuzzSeeds_Main(int argc, char** argv, const Seeds& seeds, Bytes bytes) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
    return 2;
  }
  int n = 0;
  for (const auto& seed : seeds) {
    const FuzzSeedBytes b = bytes(seed);
    const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 1;
    const bool written = std::fwrite(b.data, 1, b.size, f) == b.size;
    if (std::fclose(f) != 0 || !written) return 1;
  }
  return 0;
}

// For seeds held as byte vectors.
template <class Seeds>
int FuzzSeeds_Main(int argc, char** argv, const Seeds& seeds) {
  return FuzzSeeds_Main(argc, argv, seeds, [](const auto& seed) { return FuzzSeedBytes{seed.data(), seed.size()}; });
}

// The chunk a target loads from a mutated image: the body of the first
// `tag` whose size field fits in the image, else the whole image (so
// mutations that break the header still reach the loader).
struct FuzzChunk {
  uint32_t at;
  uint32_t length;
};
inline FuzzChunk FuzzSeeds_FindChunk(const uint8_t* image, uint32_t n, const char* tag) {
  for (uint32_t i = 0; i + 8 <= n; ++i) {
    if (std::memcmp(image + i, tag, 4) != 0) continue;
    uint32_t declared;
    std::memcpy(&declared, image + i + 4, 4);
    if (declared <= n - i - 8) return {i + 8, declared};
  }
  return {0, n};
}
