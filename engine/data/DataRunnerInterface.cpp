// The runner-interface entries the data area owns: asynchronous events,
// maps, lists, buffers, the two file roots and the allowed-path lists. Map
// and list operations take the data-structure lock themselves; buffer
// contents are read and written under the frame lock, so a library thread
// waits for the end of the frame in progress.
#include "engine/data/DataRegister.h"

#include <cstring>

#include "engine/data/Async.h"
#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Lock.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/extensions/RunnerInterface.h"

namespace {

void* DataRiQueueEvent(int32_t map, int32_t eventNumber) { return Async_QueueEvent(map, eventNumber); }
// The interface takes the event number before the buffer, the engine function takes it after. All
// three are int32_t, so the compiler would not notice a mix-up; the swap has to be kept here.
void DataRiQueueEventWithBuffer(int32_t map, int32_t eventNumber, int32_t buffer) {
  Async_QueueEventWithBuffer(map, buffer, eventNumber);
}
void DataRiMapAddBool(int32_t map, const char* key, bool value) { DsMap_AddBool(map, key, value); }

// Holds the buffers' frame mutex for one scope, so an early return leaves it too. Copying is
// deleted because a copy would call Leave a second time for one Enter.
class DataRiFrameLock {
 public:
  DataRiFrameLock() : m_mutex(Buffer_FrameMutex()) { m_mutex.Enter(); }
  ~DataRiFrameLock() { m_mutex.Leave(); }
  DataRiFrameLock(const DataRiFrameLock&) = delete;
  DataRiFrameLock& operator=(const DataRiFrameLock&) = delete;

 private:
  CCriticalSection& m_mutex;
};

// Hands out a copy made under the frame lock, in a block from Code_AllocBlock, so the caller's
// data stays the same when the buffer changes later. A bad index gives false and leaves both
// outputs untouched; an empty buffer gives true with a null pointer and size 0.
bool DataRiBufferGetContent(int32_t index, void** data, int32_t* size) {
  DataRiFrameLock lock;
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) return false;
  const int32_t used = buffer->usedSize;
  void* copy = nullptr;
  if (used > 0) {
    copy = Code_AllocBlock(size_t(used));
    std::memcpy(copy, buffer->data, size_t(used));
  }
  if (data != nullptr) *data = copy;
  if (size != nullptr) *size = used;
  return true;
}

// Answers -1 when the index names no buffer, otherwise whatever Buffer_CopyMemory returns.
int32_t DataRiBufferWriteContent(int32_t index, int32_t offset, const void* data, int32_t size, bool grow, bool wrap) {
  DataRiFrameLock lock;
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) return -1;
  return Buffer_CopyMemory(buffer, data, size, 0, size, offset, grow, wrap, false);
}

// True means the name was accepted, not that it could be mapped. With no output buffer, or a size
// of 0 or less, the call only judges the name and writes nothing.
bool DataRiMappedPath(int (*map)(char*, std::size_t, const char*), const char* name, int32_t size, char* out,
                      bool emptyRefused) {
  if (name == nullptr || (emptyRefused && name[0] == '\0')) return false;
  if (out == nullptr || size <= 0) return true;
  // A failed mapping shows as an empty string. Writing out[0] is within bounds because the line
  // above has already turned away sizes below 1.
  if (map(out, std::size_t(size), name) != 0) out[0] = '\0';
  return true;
}
bool DataRiBundlePath(const char* name, int32_t size, char* out) {
  return DataRiMappedPath(&LoadSave_BundlePath, name, size, out, false);
}
// An empty name is refused here, while DataRiBundlePath passes it on to the mapping.
bool DataRiSavePath(const char* name, int32_t size, char* out) {
  return DataRiMappedPath(&LoadSave_SavePath, name, size, out, true);
}

// The pointer is the engine's own IBuffer, not a copy, and void* hides its type from the library.
// It comes back through the next two functions, which cast it and answer -1 or null when it is
// null.
void* DataRiBufferGet(int32_t index) { return Buffer_Get(index); }
int32_t DataRiBufferPosition(void* buffer) { return buffer != nullptr ? static_cast<IBuffer*>(buffer)->position : -1; }
void* DataRiBufferAddress(void* buffer) { return buffer != nullptr ? static_cast<IBuffer*>(buffer)->data : nullptr; }

void DataRiFill(ZqrRunnerInterface* t) {
  t->Async_QueueEvent = &DataRiQueueEvent;
  t->Async_QueueEventWithBuffer = &DataRiQueueEventWithBuffer;
  t->DsMap_CreateWithValues = &DsMap_CreateWithValues;
  t->DsMap_AddReal = &DsMap_AddReal;
  t->DsMap_AddString = &DsMap_AddString;
  t->DsMapAddInt64 = &DsMap_AddInt64;
  t->BufferGetContent = &DataRiBufferGetContent;
  t->BufferWriteContent = &DataRiBufferWriteContent;
  t->Buffer_Create = &Buffer_Create;
  // This entry stores what the call returns at fill time; the other entries store the address of a
  // function.
  t->NextRequestId = Async_NextRequestId();
  t->DsList_New = &DsList_CreateIndex;
  t->DsMap_AddListByIndex = &DsMap_AddListIndex;
  t->DsList_AddMapByIndex = &DsList_AddMapIndex;
  t->DsMap_ClearByIndex = &DsMap_ClearIndex;
  t->DsList_ClearByIndex = &DsList_ClearIndex;
  t->LoadSave_FileExists = &LoadSave_FileExists;
  t->BundlePath = &DataRiBundlePath;
  t->SaveFileExists = &LoadSave_SaveFileExists;
  t->SavePath = &DataRiSavePath;
  t->DsList_AddInt64 = &DsList_AddInt64;
  t->AllowReadDirectory = &FileAccess_AddReadDirectory;
  t->AllowReadFile = &FileAccess_AddReadFile;
  t->AllowWriteDirectory = &FileAccess_AddWriteDirectory;
  t->AllowWriteFile = &FileAccess_AddWriteFile;
  t->DsMapAddBool = &DataRiMapAddBool;
  t->DsMapAddValue = &DsMap_AddValue;
  t->DsMapDestroy = &DsMap_DestroyIndex;
  t->ReadDirectoryAllowed = &FileAccess_ReadHasDirectory;
  t->WriteAllowed = &FileAccess_WriteAllows;
  t->AllowReadPath = &FileAccess_AddRead;
  t->Buffer_Get = &DataRiBufferGet;
  t->BufferPosition = &DataRiBufferPosition;
  t->BufferAddress = &DataRiBufferAddress;
}

}  // namespace

// Only hands over the fill function. No entry is set until DataRiFill is called with a table.
void Data_ProvideRunnerInterface() { RunnerInterface_AddFiller(&DataRiFill); }
