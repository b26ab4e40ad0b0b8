// Fuzz target of ZIP extraction: any bytes are an archive, extracted into
// "/fuzz/out" over a fake writer that checks every path it is given. No path
// may leave the target, hold a ".." component or pass 1,023 bytes, and no
// file may pass the entry limit (lowered here to 1 MiB so that inputs stay
// quick); nothing reaches the disk.
// Built with -DZIP_FUZZ_WRITE_SEEDS it is instead a program that writes a
// seed corpus of small archives (hostile names included) to a folder.
// Build and run: scripts/fuzz.sh zip [seconds]
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/BufferIO.h"
#include "engine/data/Zip.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef ZIP_FUZZ_WRITE_SEEDS
namespace {

std::string ArchiveOf(const std::vector<std::pair<const char*, const char*>>& entries) {
  const std::string path = "/tmp/zip-fuzz-seed.zip";
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) return std::string();
  for (const auto& e : entries) {
    zip_source_t* source = zip_source_buffer(archive, e.second, std::strlen(e.second), 0);
    zip_file_add(archive, e.first, source, ZIP_FL_ENC_UTF_8);
  }
  zip_close(archive);
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char block[4096];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
    std::fclose(f);
  }
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> seeds = {
      ArchiveOf({{"a.txt", "hello"}, {"dir/b.txt", "world world world"}}),
      ArchiveOf({{"../evil.txt", "x"}, {"ok.txt", "y"}, {"C:x", "z"}, {"\\\\?\\C:\\x", "w"}}),
      ArchiveOf({{"empty.txt", ""}}),
  };
  return FuzzSeeds_Main(argc, argv, seeds);
}
#else
namespace {

const std::string kFuzzTarget = "/fuzz/out";

bool CheckingWriter(void*, const char* path, const void*, std::size_t length) {
  const std::string p(path);
  if (p.size() > kZipPathMax || p.compare(0, kFuzzTarget.size() + 1, kFuzzTarget + "/") != 0) std::abort();
  const char* part = path + kFuzzTarget.size() + 1;
  for (const char* c = part;; ++c) {
    if (*c == '\0' || *c == '/' || *c == '\\') {
      if (c - part == 2 && part[0] == '.' && part[1] == '.') std::abort();
      if (*c == '\0') break;
      part = c + 1;
    }
  }
  if (length == 0 || length > (std::size_t(1) << 20)) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int64_t limit = Buffer_SetDecompressLimit(int64_t(1) << 20);
  (void)limit;
  bool failed = false;
  const ZipWriter writer = {&CheckingWriter, nullptr};
  Zip_ExtractMemory(data, size, kFuzzTarget, writer, &failed);
  return 0;
}
#endif
