// Asynchronous buffer saves and loads and the buffer groups. The pending
// group lists and the open group are touched only by script calls on the
// main thread; requests are processed and completed by the asynchronous pass
// on the main thread too.
#include "engine/data/AsyncSaveLoad.h"

#include <cstring>
#include <optional>
#include <string>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsMap.h"
#include "engine/data/FileRoots.h"
#include "engine/platform/Console.h"
#include "engine/platform/Lock.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/Error.h"

namespace {

// Scripts reach this code through five built-ins that queue entries here or, with no group open,
// turn them into a request at once. Closing a group hands its list to AsyncSaveLoad_Start, which
// builds one request for all its files. The pass then runs AsyncSaveLoad_Process on that request,
// which does the file work and marks it finished, and the completion reports the result. Entries
// change owner along the way, from these lists to the request, and a load's buffer use count has
// to be given back exactly once on whichever path the entry ends.
struct AsyncGroupState {
  // At most one of the two lists is non-empty, because each queue function refuses a grouped call
  // while the other list holds entries. Entries are owned here until a request takes them.
  AsyncFileEntry* loads = nullptr;
  AsyncFileEntry* saves = nullptr;
  // Being optional, it tells "no group open" apart from a group opened with an empty name, which
  // is legal and means names are used without a folder.
  std::optional<std::string> open;
  // Console save-system settings: kept, read by nothing on this platform.
  std::string subtitle;
  std::string slotTitle;
  // Indexed in the order of kPsOptions, so the two arrays must keep the same length and order.
  std::string psSettings[4];
  bool showDialog = false;
  // Goes back to -1 whenever a group ends or is reset, while the other settings persist.
  int32_t accountIndex = -1;
};
AsyncGroupState g_asyncGroup;

// The next pointer is read before the delete, since the entry holding it is gone afterwards.
void FreeEntries(AsyncFileEntry* entry) {
  while (entry != nullptr) {
    AsyncFileEntry* following = entry->next;
    delete entry;
    entry = following;
  }
}

// Gives back the use count a queued load took, with the console lines for
// the ways it can no longer be given back.
void ReleaseLoadUse(int32_t index) {
  if (index < 0 || index >= Buffer_SlotCount()) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
    return;
  }
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Debug,
                           "Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", index);
    return;
  }
  // The count is clamped at zero, so one release too many is logged but does not leave a negative
  // count to upset later loads.
  if (--buffer->useCount < 0) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "Decrementing buffer ref count to less than zero\n");
    buffer->useCount = 0;
  }
}

void ReleaseLoadUses(const AsyncFileEntry* entry) {
  for (; entry != nullptr; entry = entry->next) ReleaseLoadUse(entry->buffer);
}

// A name used as it is: drive ("C:\", "C:/"), rooted, or "\\?\" forms.
bool EntryNameIsAbsolute(const std::string& name) {
  // Names under three characters count as relative, even "/a", which becomes "default/a" under the
  // default group.
  if (name.size() < 3) return false;
  if (name[1] == ':' && (name[2] == '\\' || name[2] == '/')) return true;
  if (name[0] == '\\' || name[0] == '/') return true;
  return name.compare(0, 4, "\\\\?\\") == 0;
}

// With base "default" and name "a.bin" the result is "default/a.bin". An absolute name, an empty
// base or noFolder yields the name alone.
std::string EntryPath(const std::string& base, const std::string& name, bool noFolder) {
  if (EntryNameIsAbsolute(name) || base.empty() || noFolder) return name;
  return base + "/" + name;
}

// Reads one load path: the save area first, then the program folder.
bool ReadLoadPath(const std::string& path, std::string* bytes) {
  // A save file that exists but cannot be read also falls through to the program folder.
  if (LoadSave_SaveFileExists(path.c_str()) && LoadSave_ReadSaveFile(path.c_str(), bytes)) return true;
  return LoadSave_ReadBundleFile(path.c_str(), bytes);
}

void ProcessSave(ASYNC_SAVE_LOAD_REQ_CONTEXT* request) {
  std::string base;
  if (!request->noFolder) {
    char mapped[kLoadSavePathRoom];
    // If the group folder cannot be mapped, base stays empty and the entries are written under
    // their bare names.
    if (LoadSave_SavePath(mapped, 1024, request->groupName.c_str()) == 0) base = mapped;
  }
  for (AsyncFileEntry* entry = request->entries; entry != nullptr; entry = entry->next) {
    const std::string path = EntryPath(base, entry->name, request->noFolder);
    // A failed file marks the whole request but does not stop the loop, so the remaining files are
    // still written.
    if (!LoadSave_WriteSaveFile(path.c_str(), entry->data.data(), entry->data.size())) request->status = 0;
  }
}

// For group "default" and name "a.bin" up to four places are tried in order: "default/a.bin" in
// the save area, then in the program folder, then plain "a.bin" in each. The group name is not
// mapped to a full path as it is for saves, because the same relative path must work against both
// roots.
void ProcessLoad(ASYNC_SAVE_LOAD_REQ_CONTEXT* request) {
  for (AsyncFileEntry* entry = request->entries; entry != nullptr; entry = entry->next) {
    std::string bytes;
    const std::string path = EntryPath(request->groupName, entry->name, request->noFolder);
    if (!ReadLoadPath(path, &bytes) && !ReadLoadPath(entry->name, &bytes)) {
      request->status = 0;
      continue;
    }
    // A target that no longer exists is skipped without touching the status, which reports only on
    // the files.
    if (IBuffer* buffer = Buffer_Get(entry->buffer)) {
      Buffer_CopyMemory(buffer, bytes.data(), static_cast<int32_t>(bytes.size()), 0, entry->size, entry->offset, true,
                        false, false);
    }
  }
}

void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* base) {
  // The progress callback runs on every pass, so this keeps the files from being processed twice.
  if (base->state == ASYNC_STATE_FINISHED) return;
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
  if (request->isSave)
    ProcessSave(request);
  else
    ProcessLoad(request);
  // Set whether or not files failed, since failure travels in the status. AsyncSaveLoad_Cleanup
  // also reads this state to decide whether the load use counts are still outstanding.
  request->state = ASYNC_STATE_FINISHED;
}

void AsyncSaveLoad_Cleanup(HTTP_REQ_CONTEXT* base) {
  // A request dropped before it completed (shutdown) still gives back the
  // use counts of its loads.
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
  // A finished load is left to its completion, so releasing here too would drop the counts twice.
  // A caller-supplied completion for a load must therefore give the counts back itself, which it
  // can do by calling AsyncSaveLoad_Complete.
  if (!request->isSave && request->state != ASYNC_STATE_FINISHED) ReleaseLoadUses(request->entries);
}

void CloseGroupLists() {
  g_asyncGroup.loads = nullptr;
  g_asyncGroup.saves = nullptr;
}

// The buffer of a queue call, or -1 after raising.
IBuffer* LiveBuffer(int32_t index) {
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) Error_Raise("Illegal Buffer Index %d", index);
  return buffer;
}

// Files a new entry: into the group lists, or straight into a request.
int32_t FileEntry(AsyncFileEntry* entry, bool isSave, AsyncCompleteFn complete, bool grouped, const char* group) {
  const char* name = (group != nullptr) ? group : "default";
  // An ungrouped entry bypasses the lists and leaves any open group untouched.
  if (!grouped) return AsyncSaveLoad_Start(isSave, entry, name, complete);
  // A reference to the list head, so the prepend and the later read act on the chosen list itself.
  AsyncFileEntry*& list = isSave ? g_asyncGroup.saves : g_asyncGroup.loads;
  entry->next = list;
  list = entry;
  // While a group is open there is no request yet, so -1 here is not an error;
  // buffer_async_group_end returns the id for the whole group.
  if (g_asyncGroup.open.has_value()) return -1;
  AsyncFileEntry* entries = list;
  // The lists are emptied before the request takes the entries, so they never point at memory the
  // request will free.
  CloseGroupLists();
  return AsyncSaveLoad_Start(isSave, entries, name, complete);
}

}  // namespace

// A null group and an empty one differ: null falls back to the folder "default", while empty sets
// noFolder.
ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(bool save, AsyncFileEntry* list, const char* group,
                                                         AsyncCompleteFn complete, void* user)
    : HTTP_REQ_CONTEXT(nullptr, 0, complete != nullptr ? complete : &AsyncSaveLoad_Complete, &AsyncSaveLoad_Cleanup,
                       user, false),
      entries(list),
      groupName(group != nullptr ? group : "default"),
      isSave(save),
      noFolder(group != nullptr && *group == '\0') {
  // The base constructor has already linked the request into the shared list, so the callback is
  // stored under the lock that guards that list.
  CCriticalSectionGuard lock(Async_HttpMutex());
  onProgress = &AsyncSaveLoad_Process;
}

// Only frees the entries and gives back no use counts, so the completion or the cleanup has to
// walk them before the request is deleted.
ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT() { FreeEntries(entries); }

// Takes ownership of the entries even when it refuses them, so callers must not touch the list
// afterwards.
int32_t AsyncSaveLoad_Start(bool isSave, AsyncFileEntry* entries, const char* group, AsyncCompleteFn complete) {
  if (!isSave) {
    int32_t count = 0;
    int32_t bundled = 0;
    for (const AsyncFileEntry* e = entries; e != nullptr; e = e->next) ++count;
    // A single load is exempt from the check and may come from either root.
    if (count > 1) {
      for (const AsyncFileEntry* e = entries; e != nullptr; e = e->next) {
        Platform_ConsolePrintf(PlatformConsole::Debug, "LOAD: checking file %s\n", e->name.c_str());
        // A flag rather than a tally: three files with two hits log "numFiles 3, numBundleFiles
        // 1". One hit is enough to refuse the whole group.
        if (LoadSave_FileExists(e->name.c_str())) bundled = 1;
      }
    }
    Platform_ConsolePrintf(PlatformConsole::Debug, "LOAD: numFiles %d, numBundleFiles %d\n", count, bundled);
    if (bundled != 0) {
      // The counts are released first because that walk reads the entries, and both steps come
      // before the error so nothing depends on what raising it does.
      ReleaseLoadUses(entries);
      FreeEntries(entries);
      Error_Raise("Do not mix buffer loads from bundle and savedata in one group.");
      return -1;
    }
  }
  // The first entry's user record is the request's (the ZIP stages queue one
  // entry per request).
  void* user = entries != nullptr ? entries->user : nullptr;
  auto* request = new ASYNC_SAVE_LOAD_REQ_CONTEXT(isSave, entries, group, complete, user);
  return request->id;
}

int32_t AsyncSaveLoad_Complete(HTTP_REQ_CONTEXT* base, void*, int32_t* outMap) {
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
  // The entries still belong to the request at this point, so their buffer indices can be read.
  if (!request->isSave) ReleaseLoadUses(request->entries);
  *outMap = DsMap_CreateWithValues(3, "id", static_cast<double>(request->id), static_cast<const char*>(nullptr),
                                   "status", static_cast<double>(request->status), static_cast<const char*>(nullptr),
                                   "error", static_cast<double>(request->error), static_cast<const char*>(nullptr));
  return ASYNC_EVENT_SAVE_LOAD;
}

int32_t Buffer_QueueAsyncSave(int32_t index, const char* name, int32_t offset, int32_t size, AsyncCompleteFn complete,
                              void* user, bool grouped, const char* group) {
  // Tested before the buffer is looked up, so a refused call leaves no entry behind.
  if (grouped && g_asyncGroup.loads != nullptr) {
    Error_Raise("mixing async save and loads in the same group");
    return -1;
  }
  IBuffer* buffer = LiveBuffer(index);
  if (buffer == nullptr) return -1;
  const int32_t used = buffer->usedSize;
  // The range is clamped to the used bytes. With 100 used, offset 40 and size 80 save 60 bytes,
  // offset 120 becomes 100 and saves an empty file, and size -1 saves everything from the offset
  // on.
  if (offset < 0) offset = 0;
  if (offset > used) offset = used;
  // Comparing with used - offset avoids adding offset and size, which could overflow.
  if (size < 0 || size > used - offset) size = used - offset;
  auto* entry = new AsyncFileEntry;
  entry->buffer = index;
  entry->name = name != nullptr ? name : "";
  entry->data.assign(buffer->data + offset, buffer->data + offset + size);
  entry->size = size;
  entry->offset = offset;
  entry->user = user;
  return FileEntry(entry, true, complete, grouped, group);
}

int32_t Buffer_QueueAsyncLoad(int32_t index, const char* name, int32_t offset, int32_t size, AsyncCompleteFn complete,
                              void* user, bool grouped, const char* group) {
  if (grouped && g_asyncGroup.saves != nullptr) {
    Error_Raise("mixing async save and loads in the same group");
    return -1;
  }
  IBuffer* buffer = LiveBuffer(index);
  if (buffer == nullptr) return -1;
  // Taken only after the checks that can fail. Each count is matched by one release: in the
  // completion, in the cleanup of an unfinished request, in a refused AsyncSaveLoad_Start, or in
  // AsyncSaveLoad_ResetGroup.
  ++buffer->useCount;
  auto* entry = new AsyncFileEntry;
  entry->buffer = index;
  entry->name = name != nullptr ? name : "";
  // Size and offset are kept as given, unlike a save's, because the file's length is not known
  // until the request is processed.
  entry->size = size;
  entry->offset = offset;
  entry->user = user;
  return FileEntry(entry, false, complete, grouped, group);
}

bool Buffer_GroupIsOpen() { return g_asyncGroup.open.has_value(); }

void AsyncSaveLoad_ResetGroup() {
  // Only loads hold use counts, and they must be released before the entries carrying the buffer
  // indices are freed.
  ReleaseLoadUses(g_asyncGroup.loads);
  FreeEntries(g_asyncGroup.loads);
  FreeEntries(g_asyncGroup.saves);
  CloseGroupLists();
  g_asyncGroup.open.reset();
  g_asyncGroup.accountIndex = -1;
}

// ---- built-ins -------------------------------------------------------------------------

namespace {

int32_t AsyncBufferIndex(const RValue* args, int32_t n) {
  return ZqrGRefRanged(args, n, BUFFER_REF_TYPE, Buffer_SlotCount(), nullptr, false, false);
}

// The pointer refers into the stored name and is valid only until the group closes. Null makes
// FileEntry use "default".
const char* OpenGroupName() { return g_asyncGroup.open.has_value() ? g_asyncGroup.open->c_str() : nullptr; }

void F_BufferSaveAsync(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Preset so that the script sees -1 if reading an argument or queueing raises an error.
  RValue_SetReal(result, -1.0);
  const int32_t index = AsyncBufferIndex(args, 0);
  const char* name = ZqrGS(args, 1);
  const int32_t offset = ZqrGI32(args, 2);
  const int32_t size = ZqrGI32(args, 3);
  RValue_SetReal(result, Buffer_QueueAsyncSave(index, name, offset, size, nullptr, nullptr, true, OpenGroupName()));
}

void F_BufferLoadAsync(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(result, -1.0);
  const int32_t index = AsyncBufferIndex(args, 0);
  const char* name = ZqrGS(args, 1);
  const int32_t offset = ZqrGI32(args, 2);
  const int32_t size = ZqrGI32(args, 3);
  RValue_SetReal(result, Buffer_QueueAsyncLoad(index, name, offset, size, nullptr, nullptr, true, OpenGroupName()));
}

void F_BufferAsyncGroupBegin(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = ZqrGS(args, 0);
  if (g_asyncGroup.open.has_value()) {
    Error_Raise("only one buffer group at a time");
    return;
  }
  // Refusing separators keeps the group name a single path component. An empty name passes and
  // selects the mode without a folder.
  if (std::strpbrk(name, " \t\r\n\\/") != nullptr) {
    Error_Raise("Group name should not contain whitespace or slash characters.");
    return;
  }
  g_asyncGroup.open = std::string(name);
}

void F_BufferAsyncGroupEnd(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, -1.0);
  if (!g_asyncGroup.open.has_value()) {
    Error_Raise("no matching buffer_group_begin");
    return;
  }
  // Copied because the reset below destroys the stored name before it is used.
  const std::string group = *g_asyncGroup.open;
  const bool loads = g_asyncGroup.loads != nullptr;
  AsyncFileEntry* entries = loads ? g_asyncGroup.loads : g_asyncGroup.saves;
  // An empty group raises and stays open, so later calls can still add to it or end it.
  if (entries == nullptr) {
    Error_Raise("no content in group to save");
    return;
  }
  // All group state is cleared before the start, which may raise an error and takes the entries in
  // any case.
  CloseGroupLists();
  g_asyncGroup.open.reset();
  g_asyncGroup.accountIndex = -1;
  RValue_SetReal(result, AsyncSaveLoad_Start(!loads, entries, group.c_str(), nullptr));
}

// "temprloc" may name only a folder inside the save area or the engine's
// temporary folder: anything else would let scripts write where they like.
void AddTemporaryLocation(const char* value) {
  std::string saveRoot = LoadSave_SaveDirectory();
  while (saveRoot.size() > 1 && saveRoot.back() == '/') saveRoot.pop_back();
  std::string resolved;
  bool allowed = false;
  // The check works on the resolved path, and that same path is registered below, so what was
  // tested is what gets allowed.
  if (FilePath_Resolve(value, saveRoot.empty() ? std::string("/") : saveRoot, &resolved)) {
    allowed = !saveRoot.empty() && FilePath_IsInside(resolved, saveRoot);
    const char* temp = BuiltinVariable_Hooks.tempDirectory ? BuiltinVariable_Hooks.tempDirectory() : nullptr;
    std::string tempResolved;
    // The temporary folder must match exactly; a folder beneath it is refused. It is resolved as
    // well, so both sides are compared in the same form.
    if (!allowed && temp != nullptr && *temp != '\0' && FilePath_Resolve(temp, "/", &tempResolved))
      allowed = resolved == tempResolved;
  }
  if (!allowed) {
    Platform_ConsolePrintf(PlatformConsole::Debug, "temprloc %s ignored: not in the save area or temporary folder\n",
                           value);
    return;
  }
  FileAccess_AddWriteDirectory(resolved.c_str());
}

void F_BufferAsyncGroupOption(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Only the stored text options and "showdialog" change this to 1; the others, "temprloc" and
  // "accountindex" included, leave 0.
  RValue_SetReal(result, 0.0);
  const std::string option = ZqrGS(args, 0);
  const RValue* value = &args[1];
  // A lambda, so the value is read as a string only for the options that want text.
  auto text = [&] { return std::string(ZqrGS(args, 1)); };
  static const char* const kPsOptions[] = {"ps4_titleid", "ps4_fingerprint", "ps5_titleid", "ps5_fingerprint"};
  if (option == "subtitle" || option == "slottitle") {
    (option == "subtitle" ? g_asyncGroup.subtitle : g_asyncGroup.slotTitle) = text();
    RValue_SetReal(result, 1.0);
    return;
  }
  for (int i = 0; i < 4; ++i) {
    if (option == kPsOptions[i]) {
      g_asyncGroup.psSettings[i] = text();
      RValue_SetReal(result, 1.0);
      return;
    }
  }
  if (option == "showdialog") {
    g_asyncGroup.showDialog = RValue_GetBool(value);
    RValue_SetReal(result, 1.0);
  } else if (option == "temprloc") {
    AddTemporaryLocation(ZqrGS(args, 1));
  } else if (option == "accountindex") {
    g_asyncGroup.accountIndex = ZqrGI32(args, 1);
  } else if (option == "savepadindex" || option == "saveslotsize" || option == "vita_outofspace_msg" ||
             option == "ps_create_backup") {
    // The value is read as a number and dropped, so these names are accepted without the
    // unknown-option message below.
    ZqrGI32(args, 1);
  } else if (option == "ps5_nospace_dialog" || option == "ps5_retrysavewhennospace") {
    ZqrGI32(args, 1);
  } else {
    Platform_ConsolePrintf(PlatformConsole::Debug, "unknown option %s passed to F_BUFFER_Async_Group_Option\n",
                           option.c_str());
  }
}

}  // namespace

// The handlers are local to this file, so scripts can reach them only after this call has
// registered them.
void AsyncSaveLoad_ProvideBuiltins() {
  BuiltinFunction_Replace("buffer_save_async", &F_BufferSaveAsync);
  BuiltinFunction_Replace("buffer_load_async", &F_BufferLoadAsync);
  BuiltinFunction_Replace("buffer_async_group_begin", &F_BufferAsyncGroupBegin);
  BuiltinFunction_Replace("buffer_async_group_end", &F_BufferAsyncGroupEnd);
  BuiltinFunction_Replace("buffer_async_group_option", &F_BufferAsyncGroupOption);
}
