// ZIP archives over libzip: extraction (zip_unzip, zip_unzip_async) and
// building (zip_create, zip_add_file, zip_save). Archives come
// from outside: an entry is written only when its joined path lies inside
// the target folder of the save area (no absolute, drive, UNC or "\\?\"
// name, no ".." component, not empty, at most kZipPathMax bytes joined), its
// size is within the per-entry limit and the extraction within its total,
// and it read back whole with a good CRC. Each accepted entry is opened by
// its index, so the entry checked is the entry written, and files are
// replaced in one step, so a failure leaves no partial file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kZipPathMax = 1023;
constexpr int64_t kZipExtractTotalMax = int64_t(1) << 30;

// Where extracted files go: the save-area writer in the engine, a fake in
// tests and fuzzing. True when the file was written.
struct ZipWriter {
  bool (*write)(void* user, const char* path, const void* data, std::size_t length);
  void* user;
};

// The joined-path test: J longer than T, the byte after T a separator, T a
// prefix of J ignoring ASCII case, and the entry name neither absolute nor
// holding a ".." component.
bool Zip_IsPathInside(const std::string& target, const std::string& joined, const char* entryName);

// Extracts an archive held in memory (or read from a file path) into the
// mapped target folder. The result is the number of entries in the archive
// (refused ones included), or -1 when it cannot be opened; *failed is set
// when an accepted entry could not be read or written.
int32_t Zip_ExtractMemory(const void* bytes, std::size_t length, const std::string& target, const ZipWriter& writer,
                          bool* failed);
int32_t Zip_ExtractFile(const char* path, const std::string& target, const ZipWriter& writer, bool* failed);

// The object kind of the archive objects zip_create makes.
constexpr int32_t kZipFileObjectKind = 28;

struct RValue;
class CInstance;
void F_ZipCreate(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ZipAddFile(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ZipSave(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

struct BuiltinListEntry;
const BuiltinListEntry* Zip_BuiltinList(std::size_t* count);
