// ZIP extraction over libzip: zip_unzip on the calling thread, zip_unzip_async
// as an asynchronous load of the archive whose completion hands the bytes to
// a job that extracts and writes them and then queues event 72. Building
// archives is ZipSave.cpp.
#include "engine/data/Zip.h"

#include <zip.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/AsyncSaveLoad.h"
#include "engine/data/Buffer.h"
#include "engine/data/BufferIO.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/value/Error.h"

namespace {

// Both slash kinds count as separators on every platform, so a name such as "a\..\b" is split the
// same way as "a/../b".
bool ZipIsSeparator(char c) { return c == '/' || c == '\\'; }

// Only A to Z change. Bytes outside ASCII pass through, and the result does not depend on the C
// locale.
char ZipLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names that would place a file anywhere but below the target.
bool ZipNameIsSafe(const char* name) {
  // Later tests read name[0] and name[1], so null and empty names are turned away first.
  if (name == nullptr || name[0] == '\0') return false;
  if (ZipIsSeparator(name[0])) return false;  // rooted, UNC and "\\?\" forms
  // isalpha is undefined for negative values, hence the cast: bytes above 127 are negative where
  // char is signed.
  if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;  // drive forms
  const char* part = name;
  // The loop also stops on the terminating zero, so the last component is tested like the others.
  // In "a/../b" the second separator is at index 4 and part at index 2: length 2, both dots,
  // refused. "a..b" and "..." pass, as neither is a component of exactly two dots.
  for (const char* p = name;; ++p) {
    if (*p == '\0' || ZipIsSeparator(*p)) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == '\0') break;
      part = p + 1;
    }
  }
  return true;
}

// The format must hold exactly one %s, since text is the only argument passed on.
void ZipLog(const char* format, const char* text) { Platform_ConsolePrintf(PlatformConsole::Debug, format, text); }

int32_t ExtractArchive(zip_t* archive, const std::string& target, const ZipWriter& writer, bool* failed) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  const int64_t entryLimit = Buffer_SetDecompressLimit(0);  // 0 reads the limit without changing it
  int64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    // A refused name is logged and skipped without setting *failed, so an archive holding nothing
    // but refused names still counts as extracted.
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    const std::string joined = target + "/" + (name != nullptr ? name : "");
    if (name == nullptr || joined.size() > kZipPathMax || !Zip_IsPathInside(target, joined, name)) {
      ZipLog("UNZIP: Suspicious zip entry file will be ignored: %s\n", joined.c_str());
      continue;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known before anything is read: the limits and the allocation below both
    // depend on it.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
      *failed = true;
      continue;
    }
    if (stat.size == 0) continue;  // a folder entry or an empty file
    // The entry limit comes first, so a huge unsigned size is refused before it is cast to signed
    // for the sum. With total at 1,000,000,000, an entry of 100,000,000 would pass 1,073,741,824
    // and is skipped, while a later one of 50,000,000 may still fit.
    if (stat.size > static_cast<zip_uint64_t>(entryLimit) ||
        total + static_cast<int64_t>(stat.size) > kZipExtractTotalMax) {
      ZipLog("UNZIP: Zip entry too large, ignored: %s\n", joined.c_str());
      *failed = true;
      continue;
    }
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (file == nullptr) {
      ZipLog("UNZIP: Unable to read zip entry %s\n", joined.c_str());
      *failed = true;
      continue;
    }
    std::vector<uint8_t> data(static_cast<std::size_t>(stat.size));
    std::size_t got = 0;
    bool ok = true;
    // zip_fread may return fewer bytes than asked for, so reading goes on until the stated size is
    // reached, the data ends (0) or an error comes back (negative).
    while (got < data.size()) {
      const zip_int64_t n = zip_fread(file, data.data() + got, data.size() - got);
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      if (static_cast<std::size_t>(n) < data.size() - got)
        Platform_ConsoleWrite(PlatformConsole::Debug, "read underflow detected\n");
      got += static_cast<std::size_t>(n);
    }
    // Reading on to the end lets the library check the CRC.
    uint8_t extra = 0;
    // The extra read must return 0. A return of 1 means the entry holds more than its stated size,
    // and a negative one means a read or CRC error.
    if (ok && (got != data.size() || zip_fread(file, &extra, 1) != 0)) ok = false;
    if (zip_fclose(file) != 0) ok = false;
    if (!ok) {
      ZipLog("UNZIP: Unable to read zip entry %s\n", joined.c_str());
      *failed = true;
      continue;
    }
    // Bytes count towards the total once read whole, even if the write that follows fails.
    total += static_cast<int64_t>(data.size());
    if (!writer.write(writer.user, joined.c_str(), data.data(), data.size())) {
      Platform_ConsoleWrite(PlatformConsole::Debug, "UNZIP: Failed to write compressed file entry :o\n");
      *failed = true;
    }
  }
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

// Fits the save-area write to the ZipWriter signature. It needs no state, so the user pointer is
// ignored and kSaveAreaWriter passes null.
bool WriteToSaveArea(void*, const char* path, const void* data, std::size_t length) {
  return LoadSave_WriteSaveFile(path, data, length);
}

const ZipWriter kSaveAreaWriter = {&WriteToSaveArea, nullptr};

// The archive's path: the save area when it is there, else the program
// folder when it is there, else the save area.
std::string ArchivePath(const char* name) {
  char path[kLoadSavePathRoom];
  if (LoadSave_SaveFileExists(name) && LoadSave_SavePath(path, sizeof path, name) == 0) return path;
  if (LoadSave_FileExists(name) && LoadSave_BundlePath(path, sizeof path, name) == 0) return path;
  // An archive found in neither place still gets its save-area path, so the failure shows when it
  // is opened. An empty string means no path could be formed.
  return LoadSave_SavePath(path, sizeof path, name) == 0 ? std::string(path) : std::string();
}

// Unlike ArchivePath there is no fallback to the program folder. An empty result is refused by
// F_ZipUnzip and by Zip_ExtractMemory.
std::string TargetPath(const char* name) {
  char path[kLoadSavePathRoom];
  return LoadSave_SavePath(path, sizeof path, name) == 0 ? std::string(path) : std::string();
}

// ---- zip_unzip_async -----------------------------------------------------------------------

struct ZipUnzipJob {
  // Stays -1 until ZipUnzip_Loaded copies the request's id, which the final event must carry.
  int32_t id = -1;
  std::string archive;
  std::string target;
  int32_t buffer = -1;
  // The job's own copy of the archive, so extraction does not need the engine buffer, which is
  // destroyed before the job is queued.
  std::vector<uint8_t> bytes;
};

void QueueUnzipEvent(int32_t id, int32_t status) {
  const int32_t map = DsMap_CreateWithValues(2, "id", static_cast<double>(id), static_cast<const char*>(nullptr),
                                             "status", static_cast<double>(status), static_cast<const char*>(nullptr));
  Async_QueueEvent(map, ASYNC_EVENT_SAVE_LOAD);
}

// Owns the job and deletes it after queuing the event. Status is -1 when the archive did not open
// or any entry set the failed flag, even if other entries were written.
void ZipUnzip_ExtractJob(void* argument) {
  auto* job = static_cast<ZipUnzipJob*>(argument);
  bool failed = false;
  const int32_t count = Zip_ExtractMemory(job->bytes.data(), job->bytes.size(), job->target, kSaveAreaWriter, &failed);
  if (count < 0) ZipLog("Unable to open %s for decompression\n", job->archive.c_str());
  QueueUnzipEvent(job->id, (count < 0 || failed) ? -1 : 0);
  delete job;
}

// Completion of the archive's load (main thread): fires nothing itself.
int32_t ZipUnzip_Loaded(HTTP_REQ_CONTEXT* base, void* user, int32_t*) {
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
  auto* job = static_cast<ZipUnzipJob*>(user);
  job->id = request->id;
  IBuffer* buffer = Buffer_Get(job->buffer);
  if (buffer != nullptr && buffer->useCount > 0) --buffer->useCount;
  const bool loaded = request->status == 1 && buffer != nullptr;
  // The copy must come before Buffer_Destroy, which ends the life of buffer->data.
  if (loaded) job->bytes.assign(buffer->data, buffer->data + buffer->usedSize);
  if (buffer != nullptr) Buffer_Destroy(job->buffer);
  if (!loaded) {
    if (buffer == nullptr) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "Couldn't load zip file: %s, as buffer %d no longer exists\n",
                             job->archive.c_str(), job->buffer);
    } else {
      ZipLog("Couldn't load zip file: %s\n", job->archive.c_str());
    }
    QueueUnzipEvent(job->id, -1);
    delete job;
    return 0;
  }
  // Once pushed, the job belongs to ZipUnzip_ExtractJob and must not be touched here. When the
  // push is refused it is still owned here, so the event is queued and the job deleted at once.
  if (!LoadSave_PushJob(&ZipUnzip_ExtractJob, job)) {
    QueueUnzipEvent(job->id, -1);
    delete job;
  }
  return 0;
}

// ---- built-ins ---------------------------------------------------------------------------

void F_ZipUnzip(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, 0.0);
  const std::string archive = ArchivePath(ZqrGS(args, 0));
  const std::string target = TargetPath(ZqrGS(args, 1));
  if (archive.empty() || target.empty()) return;
  bool failed = false;
  const int32_t count = Zip_ExtractFile(archive.c_str(), target, kSaveAreaWriter, &failed);
  if (count < 0) {
    ZipLog("Unable to open %s for decompression\n", archive.c_str());
    return;
  }
  // The count covers skipped and failed entries too; the failed flag does not change this result.
  RValue_SetReal(result, count);
}

void F_ZipUnzipAsync(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, -1.0);
  // Tested before anything is allocated, so this exit has nothing to release.
  if (Buffer_GroupIsOpen()) {
    Error_Raise("zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    return;
  }
  auto* job = new ZipUnzipJob;
  job->archive = ArchivePath(ZqrGS(args, 0));
  job->target = TargetPath(ZqrGS(args, 1));
  job->buffer = Buffer_Create(0, BUFFER_GROW, 1);
  if (job->buffer < 0) {
    delete job;
    return;
  }
  // A refused target still loads the archive; the job then writes nothing
  // and reports failure through the event.
  const int32_t id = Buffer_QueueAsyncLoad(job->buffer, job->archive.c_str(), 0, -1, &ZipUnzip_Loaded, job, false, "");
  // From a successful queue on, ZipUnzip_Loaded owns the job and destroys the buffer. On refusal
  // both are released here and the result stays -1.
  if (id < 0) {
    Buffer_Destroy(job->buffer);
    delete job;
    return;
  }
  RValue_SetReal(result, id);
}

// The two entries marked -1 take a varying number of arguments and look at argc themselves.
const BuiltinListEntry kZipBuiltins[] = {
    {"zip_unzip", &F_ZipUnzip, 2},    {"zip_unzip_async", &F_ZipUnzipAsync, 2},
    {"zip_create", &F_ZipCreate, -1}, {"zip_add_file", &F_ZipAddFile, -1},
    {"zip_save", &F_ZipSave, 2},
};

}  // namespace

bool Zip_IsPathInside(const std::string& target, const std::string& joined, const char* entryName) {
  // With target "save/out" (8 bytes), "save/out/a.txt" has a separator at index 8 and goes on,
  // while "save/outer/x" has 'e' there and is refused although the prefix matches.
  if (joined.size() <= target.size() || !ZipIsSeparator(joined[target.size()])) return false;
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (ZipLower(joined[i]) != ZipLower(target[i])) return false;
  }
  return ZipNameIsSafe(entryName);
}

int32_t Zip_ExtractMemory(const void* bytes, std::size_t length, const std::string& target, const ZipWriter& writer,
                          bool* failed) {
  // An empty target would turn joined names into rooted paths. The result is 0 rather than -1, so
  // the flag is what tells the caller.
  if (target.empty()) {
    *failed = true;
    return 0;
  }
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the bytes. It reads them in place, so they must stay alive
  // until zip_discard.
  zip_source_t* source = zip_source_buffer_create(bytes, length, 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return -1;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    // A successful open takes over the source; after a failed one it still belongs to the caller
    // and must be freed here.
    zip_source_free(source);
    return -1;
  }
  const int32_t count = ExtractArchive(archive, target, writer, failed);
  zip_discard(archive);
  return count;
}

int32_t Zip_ExtractFile(const char* path, const std::string& target, const ZipWriter& writer, bool* failed) {
  // Read through the engine's open, which takes regular files only.
  std::string bytes;
  if (!LoadSave_ReadWholeFile(path, &bytes)) return -1;
  return Zip_ExtractMemory(bytes.data(), bytes.size(), target, writer, failed);
}

const BuiltinListEntry* Zip_BuiltinList(std::size_t* count) {
  *count = sizeof kZipBuiltins / sizeof kZipBuiltins[0];
  return kZipBuiltins;
}
