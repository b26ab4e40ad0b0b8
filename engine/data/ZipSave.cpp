// Building ZIP archives: zip_create, zip_add_file and zip_save. A save loads
// every source asynchronously, builds the archive in memory with libzip once
// the last load is in, and saves it asynchronously; event 72 reports the end.
// Invariants: from zip_save to its final event the archive object sits in
// the global object container (so no collection frees it) and its saving
// flag refuses new entries and a second save; every buffer a save made is
// released by the step that ends it, whichever that is.
#include <zip.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/data/AsyncSaveLoad.h"
#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsMap.h"
#include "engine/data/Zip.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"

namespace {

// One file to be added. Its buffer index is -1 except during a save, when it names the buffer the
// source is loaded into.
struct ZipSaveEntry {
  std::string name;    // inside the archive
  std::string source;  // file to read
  int32_t extra = 0;
  int32_t buffer = -1;
};

// The index is reset whether or not the buffer still existed, so a second call does nothing. That
// lets EndSave and the destructor both release the same fields.
void DestroyBufferIfLive(int32_t* index) {
  if (*index >= 0 && Buffer_Get(*index) != nullptr) Buffer_Destroy(*index);
  *index = -1;
}

class ZqrZipFile : public ZqrObjectBase {
 public:
  ZqrZipFile() : ZqrObjectBase(0, VALUE_UNSET) {
    // ZipArg compares this kind before casting an object to ZqrZipFile, so it must stay unique to
    // this class.
    m_kind = kZipFileObjectKind;
    GC_RegisterObject(this);
    Struct_InitPlainObject(this);
    m_className = "ZipFile";
  }
  ~ZqrZipFile() override { ReleaseBuffers(); }
  // Deletes the object, so the caller must not use it afterwards. The buffers go in the
  // destructor, which both release paths reach.
  void ReleaseObject(bool keepMap) override {
    ReleaseVariables(keepMap, nullptr);
    delete this;
  }
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override {
    ReleaseVariables(keepMap, deferred);
    delete this;
  }
  void ReleaseBuffers() {
    for (ZipSaveEntry& entry : entries) DestroyBufferIfLive(&entry.buffer);
    DestroyBufferIfLive(&outputBuffer);
    DestroyBufferIfLive(&workBuffer);
  }
  // The save's end: buffers released, the flag cleared, collectable again.
  void EndSave() {
    // Leaving the container comes last, because from then on a collection may free the object.
    // Callers must therefore read what they need, such as the id for the event, before calling
    // EndSave.
    ReleaseBuffers();
    saving.store(false);
    ObjectContainer_Remove(this);
  }

  int32_t id = -1;
  int32_t level = 0;
  std::vector<ZipSaveEntry> entries;
  // Loads still to finish. The completion that takes it from 1 to 0 is the one that goes on to
  // build the archive.
  std::atomic<int32_t> pending{0};
  std::atomic<bool> saving{false};
  std::string outputPath;
  int32_t outputBuffer = -1;
  int32_t workBuffer = -1;
  // 0 until a step of the current save fails, then -1. F_ZipSave resets it, so a failed save can
  // be tried again on the same object.
  int32_t status = 0;
};

// Names the entry by its index. The load's completion receives this as its user pointer and
// deletes it.
struct ZipSourceLoad {
  ZqrZipFile* zip;
  std::size_t entry;
};

int32_t ZipEventMap(int32_t id, int32_t status) {
  return DsMap_CreateWithValues(2, "id", static_cast<double>(id), static_cast<const char*>(nullptr), "status",
                                static_cast<double>(status), static_cast<const char*>(nullptr));
}

// Completion of the archive's own save.
int32_t ZipSave_Written(HTTP_REQ_CONTEXT* base, void* user, int32_t* outMap) {
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
  auto* zip = static_cast<ZqrZipFile*>(user);
  int32_t status = request->status == 1 ? 0 : -1;
  if (status != 0) Platform_ConsolePrintf(PlatformConsole::Debug, "Couldn't write file: %s\n", zip->outputPath.c_str());
  *outMap = ZipEventMap(zip->id, status);
  // The map above already holds the id and status, so the object is no longer needed once the save
  // ends.
  zip->EndSave();
  return ASYNC_EVENT_SAVE_LOAD;
}

// Copies what libzip wrote into the output buffer.
bool ZipCopyOut(zip_source_t* source, IBuffer* output) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size is held to INT32_MAX because Buffer_CopyMemory is given it as an int32_t.
  if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > INT32_MAX) return false;
  if (zip_source_open(source) != 0) return false;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(stat.size));
  const zip_int64_t n = bytes.empty() ? 0 : zip_source_read(source, bytes.data(), bytes.size());
  zip_source_close(source);
  // A short read or an error (-1) both differ from the expected size, so a partial archive is not
  // copied out.
  if (n != static_cast<zip_int64_t>(bytes.size())) return false;
  return Buffer_CopyMemory(output, bytes.data(), static_cast<int32_t>(bytes.size()), 0, -1, 0, true, false, false) >=
             0 ||
         bytes.empty();
}

// Builds the archive from the loaded entries and queues its save; false
// (logged) when that could not be done. Runs in the last load's completion
// on the main thread: the archive object and the buffer table are touched
// by the main thread only.
bool ZipSave_Build(ZqrZipFile* zip) {
  IBuffer* output = Buffer_Get(zip->outputBuffer);
  if (output == nullptr || Buffer_Get(zip->workBuffer) == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Couldn't save buffers for zip: %s\n", zip->outputPath.c_str());
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = nullptr;
  if (memory != nullptr) {
    // The archive takes over one reference and zip_close drops it. This second one keeps the
    // source alive so that ZipCopyOut can read the finished bytes from it.
    zip_source_keep(memory);
    archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
  }
  zip_error_fini(&error);
  if (output == nullptr || archive == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Couldn't start creation of zip: %s\n", zip->outputPath.c_str());
    if (archive != nullptr) zip_discard(archive);
    if (memory != nullptr) zip_source_free(memory);
    return false;
  }
  for (const ZipSaveEntry& entry : zip->entries) {
    IBuffer* buffer = Buffer_Get(entry.buffer);
    if (buffer == nullptr) continue;
    // libzip keeps a pointer to the buffer's bytes and does not copy them; they are read in
    // zip_close. The entry buffers must therefore live until after that call.
    zip_source_t* data = zip_source_buffer(archive, buffer->data, static_cast<zip_uint64_t>(buffer->usedSize), 0);
    if (data == nullptr) continue;
    // A successful add takes over the data source, and a failed one leaves it to be freed here.
    // With the overwrite flag, two entries of the same name leave one in the archive, holding the
    // later file.
    if (zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) zip_source_free(data);
  }
  // The archive is actually written here. Success frees the archive object; failure leaves it
  // allocated, so it has to be discarded.
  if (zip_close(archive) != 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Couldn't finish creation of zip: %s\n", zip->outputPath.c_str());
    zip_discard(archive);
    zip->status = -1;
  }
  if (zip->status == 0 && !ZipCopyOut(memory, output)) zip->status = -1;
  zip_source_free(memory);
  // Needed no longer once libzip has read them, so they are released before the archive's own save
  // starts.
  for (ZipSaveEntry& entry : zip->entries) DestroyBufferIfLive(&entry.buffer);
  if (zip->status != 0) return false;
  // The file lands in the save area under the output path as given.
  if (Buffer_QueueAsyncSave(zip->outputBuffer, zip->outputPath.c_str(), 0, -1, &ZipSave_Written, zip, false, "") < 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Unable to start job to write zip file %s\n",
                           zip->outputPath.c_str());
    return false;
  }
  // From here ZipSave_Written ends the save. Each false return leaves that to the caller, so
  // exactly one of the two calls EndSave.
  return true;
}

// Completion of each source's load.
int32_t ZipSave_SourceLoaded(HTTP_REQ_CONTEXT* base, void* user, int32_t* outMap) {
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
  auto* load = static_cast<ZipSourceLoad*>(user);
  ZqrZipFile* zip = load->zip;
  // The reference stays valid because zip_add_file refuses new entries while saving is set, so the
  // vector cannot grow and move.
  ZipSaveEntry& entry = zip->entries[load->entry];
  delete load;
  IBuffer* buffer = Buffer_Get(entry.buffer);
  if (buffer != nullptr && buffer->useCount > 0) --buffer->useCount;
  if (request->status != 1) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Couldn't load file: %s to add to zip: %s\n", entry.source.c_str(),
                           zip->outputPath.c_str());
    // A failure is only noted here. Other loads may still be running with pointers to this object,
    // so the save ends when the last of them is in.
    zip->status = -1;
  } else if (buffer == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Couldn't load file: %s, as buffer %d no longer exists\n",
                           entry.source.c_str(), entry.buffer);
    zip->status = -1;
  }
  // fetch_sub returns the value before the subtraction: with two loads left the first completion
  // sees 2 and returns, and the second sees 1 and carries on.
  if (zip->pending.fetch_sub(1) != 1) return 0;
  // Returning 0 fires no event now; ZipSave_Written reports the end later. If a load failed or the
  // build did, the failure event is sent from here instead.
  if (zip->status == 0 && ZipSave_Build(zip)) return 0;
  *outMap = ZipEventMap(zip->id, -1);
  zip->EndSave();
  return ASYNC_EVENT_SAVE_LOAD;
}

// Null for anything but a zip object. It does not check the argument count, so callers must first
// make sure that args[n] exists.
ZqrZipFile* ZipArg(const RValue* args, int32_t n) {
  const RValue* v = &args[n];
  if (RValue_Kind(v) != VALUE_OBJECT || v->obj == nullptr || v->obj->m_kind != kZipFileObjectKind) return nullptr;
  return static_cast<ZqrZipFile*>(v->obj);
}

}  // namespace

void F_ZipCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  int32_t level = argc > 0 ? ZqrGI32(args, 0) : 0;
  if (level < 0 || level > 9) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "zip_create() - compression level must be between 0 and 9 but specified value was %d - "
                           "reverting to default\n",
                           level);
    level = 0;
  }
  auto* zip = new ZqrZipFile();
  zip->level = level;
  // Releases what the result held before InitObject overwrites it.
  RValue_Free(result);
  RValue_InitObject(result, zip);
}

void F_ZipAddFile(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1.0);
  if (argc < 3) {
    Error_Raise("zip_add_file() - wrong number of arguments passed to function");
    return;
  }
  ZqrZipFile* zip = ZipArg(args, 0);
  if (zip == nullptr) {
    Error_Raise("zip_add_file() - first argument should be zip file object");
    return;
  }
  if (RValue_Kind(&args[1]) != VALUE_STRING) {
    Error_Raise("zip_add_file() - second argument should be path to destination location in zip file");
    return;
  }
  if (RValue_Kind(&args[2]) != VALUE_STRING) {
    Error_Raise("zip_add_file() - third argument should be path to source file");
    return;
  }
  // Growing the list during a save would break the entry references and indexes its load
  // completions use.
  if (zip->saving.load()) {
    Error_Raise("zip_add_file() - can't add new file as specified zip file is currently being saved");
    return;
  }
  ZipSaveEntry entry;
  entry.name = RValue_StringText(&args[1]);
  entry.source = RValue_StringText(&args[2]);
  entry.extra = argc > 3 ? ZqrGI32(args, 3) : 0;
  // The source file is not opened here, so a missing one shows up only during zip_save.
  zip->entries.push_back(entry);
  RValue_SetReal(result, 0.0);
}

void F_ZipSave(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Set first, so that each early return below reports -1.
  RValue_SetReal(result, -1.0);
  if (Buffer_GroupIsOpen()) {
    Error_Raise("zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    return;
  }
  if (argc != 2) {
    Error_Raise("zip_save() - wrong number of arguments passed to function");
    return;
  }
  ZqrZipFile* zip = ZipArg(args, 0);
  if (zip == nullptr) {
    Error_Raise("zip_save() - first argument should be zip file object");
    return;
  }
  if (RValue_Kind(&args[1]) != VALUE_STRING) {
    Error_Raise("zip_save() - second argument should be output path");
    return;
  }
  if (zip->saving.load()) {
    Error_Raise("zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    return;
  }
  // Done before any load is queued, as the completions hold a plain pointer to the object that the
  // collector does not know about.
  GlobalContainer_Add(zip);
  zip->saving.store(true);
  zip->status = 0;
  zip->outputPath = RValue_StringText(&args[1]);
  zip->outputBuffer = Buffer_Create(0, BUFFER_GROW, 1);
  zip->workBuffer = Buffer_Create(0, BUFFER_GROW, 1);
  if (Buffer_Get(zip->outputBuffer) == nullptr || Buffer_Get(zip->workBuffer) == nullptr) {
    // Releases whichever of the two buffers was created, clears the flag and takes the object out
    // of the container again.
    zip->EndSave();
    Error_Raise("zip_save() - couldn't create buffer for output zip");
    return;
  }
  ++Buffer_Get(zip->outputBuffer)->useCount;
  ++Buffer_Get(zip->workBuffer)->useCount;
  for (ZipSaveEntry& entry : zip->entries) DestroyBufferIfLive(&entry.buffer);
  // Starts at the full entry count and is lowered for each load that is refused. With three
  // entries and one refused it goes from 3 to 2, and the second completion then builds the
  // archive.
  zip->pending.store(static_cast<int32_t>(zip->entries.size()));
  int32_t first = -1;
  int32_t started = 0;
  for (std::size_t i = 0; i < zip->entries.size(); ++i) {
    ZipSaveEntry& entry = zip->entries[i];
    entry.buffer = Buffer_Create(0, BUFFER_GROW, 1);
    auto* load = new ZipSourceLoad{zip, i};
    const int32_t id = entry.buffer < 0 ? -1
                                        : Buffer_QueueAsyncLoad(entry.buffer, entry.source.c_str(), 0, -1,
                                                                &ZipSave_SourceLoaded, load, false, nullptr);
    // A refused load gets no completion to clean up after it, so its record, its buffer and its
    // share of the count are dealt with here.
    if (id < 0) {
      delete load;
      DestroyBufferIfLive(&entry.buffer);
      --zip->pending;
      continue;
    }
    ++started;
    if (first < 0) first = id;
  }
  // With no load running, no completion would ever end the save, so it ends here. The result stays
  // -1 and no event follows; an archive without entries takes this path too.
  if (started == 0) {
    zip->EndSave();
    return;
  }
  // The first accepted load's id stands for the whole save: the script gets it now and finds it
  // again under "id" in the final event.
  zip->id = first;
  RValue_SetReal(result, first);
}
