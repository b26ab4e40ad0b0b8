// Asynchronous buffer saves and loads: requests on the asynchronous request
// list, done whole on the main thread in the next pass, reported by event 72
// ({"id", "status", "error"}), singly or in named groups.
// Invariants: a queued save owns a snapshot of the bytes taken at queueing,
// so the buffer may change or go at once; a queued load holds one use count
// on its target buffer from queueing until the request completes or is
// discarded; every path goes through the save-area or program-folder
// mapping, so a refused name is a failed file (status 0), never a write
// elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/Async.h"

struct AsyncFileEntry {
  AsyncFileEntry* next = nullptr;
  int32_t buffer = -1;
  std::string name;
  std::vector<uint8_t> data;  // a save's snapshot
  int32_t size = 0;           // save: bytes copied; load: bytes wanted (-1 all)
  int32_t offset = 0;
  void* user = nullptr;  // handed to a caller-supplied completion
};

class ASYNC_SAVE_LOAD_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
 public:
  // Links the request at the head of the list; takes the entries.
  ASYNC_SAVE_LOAD_REQ_CONTEXT(bool isSave, AsyncFileEntry* entries, const char* group, AsyncCompleteFn complete,
                              void* userData);
  ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

  AsyncFileEntry* entries;  // most recently queued first
  std::string groupName;
  bool isSave;
  int32_t status = 1;  // 0 once a file failed
  int32_t error = 0;
  bool noFolder;  // group name empty: names are used as they are
};

// Queue a save (snapshot of offset/size of the used bytes) or a load. A null
// completion means the default one (event 72). Grouped calls join the open
// group (result -1) or, with none open, make a request at once. The request
// id, or -1 (errors raised as script errors).
int32_t Buffer_QueueAsyncSave(int32_t buffer, const char* name, int32_t offset, int32_t size, AsyncCompleteFn complete,
                              void* user, bool grouped, const char* group);
int32_t Buffer_QueueAsyncLoad(int32_t buffer, const char* name, int32_t offset, int32_t size, AsyncCompleteFn complete,
                              void* user, bool grouped, const char* group);
int32_t AsyncSaveLoad_Start(bool isSave, AsyncFileEntry* entries, const char* group, AsyncCompleteFn complete);

// The default completion: load use counts given back, the event map made.
int32_t AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* request, void* userData, int32_t* outMap);

bool Buffer_GroupIsOpen();
// Tests and shutdown: closes the group and drops what it held.
void AsyncSaveLoad_ResetGroup();

// Gives the five placeholders of the buffer group their bodies.
void AsyncSaveLoad_ProvideBuiltins();
