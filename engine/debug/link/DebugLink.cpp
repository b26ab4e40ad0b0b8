// The debugger link's state, its service pass and the packet dispatch.
// Requests are read through DebugReader, which refuses every count and length
// that the bytes left cannot hold, so a request never makes the engine
// allocate or read on the strength of a number alone. Addresses a request
// names are compared with the collector's live objects before anything is
// read through them; breakpoints go through the interpreter's table, which
// takes instruction starts of live code only.
#include "engine/debug/link/DebugLink.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsGrid.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/data/DsQueues.h"
#include "engine/data/GameSave.h"
#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugTiming.h"
#include "engine/debug/Profiler.h"
#include "engine/debug/link/DebugData.h"
#include "engine/debug/link/DebugGameInfo.h"
#include "engine/debug/link/DebugLog.h"
#include "engine/debug/link/DebugWire.h"
#include "engine/graphics/Surface.h"
#include "engine/graphics/TextureReadback.h"
#include "engine/net/NetLimits.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketServer.h"
#include "engine/net/SocketTable.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/platform/ThreadRecord.h"
#include "engine/room/Room.h"
#include "engine/room/RoomSwitch.h"
#include "engine/run/Dialogs.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/IO.h"
#include "engine/run/RunConsole.h"
#include "engine/run/Runner.h"
#include "engine/run/ViewMapping.h"
#include "engine/run/Window.h"
#include "engine/run/WindowControl.h"
#include "engine/script/builtins/MiscBuiltins.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/script/vm/VMBreakpoints.h"
#include "engine/script/vm/VMDebug.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/sprite/TextureTable.h"
#include "engine/value/CountedArray.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Instance.h"
#include "engine/value/MemoryManager.h"
#include "engine/value/ObjectBase.h"

// Takes replies when a packet is dispatched without a client, so requests can be run with no
// socket. If this is null as well, the reply is dropped.
void (*DebugLink_ReplySink)(const uint8_t* data, int32_t length) = nullptr;

namespace {

struct DebugLinkState {
  zqrServer* server = nullptr;
  bool connected = false;
  bool paused = false;
  bool waitForDebugger = false;
  bool quitRequested = false;
  bool breakpointsReceived = false;
  // The code words are the game's own while the pass serves the server or
  // the game waits at a stop; breakpoint changes then need no restore.
  bool codeRestored = false;
  // Set while the server is being served: a request whose watch runs long
  // enough for the interpreter's periodic tick, or that reaches a breakpoint
  // in a called script, must not serve the same client again from inside
  // its own read.
  std::atomic<bool> serving{false};
  // -1 stands for no selection. While the game is paused it follows Debug_PickedInstance.
  int32_t selectedInstance = -1;
  bool pingActive = false;
  int32_t pingSocket = -1;
  std::string pingTarget;
  int32_t pingPort = 0;
  int64_t lastPing = 0;
  int64_t lastTick = 0;
  // Debug_Tick adds a sample on each unpaused pass up to kDebugFpsHistory, and a frame update
  // sends and empties them.
  std::vector<float> fpsHistory;
  std::string pendingError;
  // Kept apart from the text because an error may arrive with null or empty text and must still be
  // reported as an error.
  bool hasPendingError = false;
  ThreadRecord* thread = nullptr;
};

DebugLinkState g_link;

// Replies are written from the buffer's start, so the position is the number of bytes to send. A
// caller must not seek back before this.
void LinkSend(zqrSocket* client, IBuffer* reply) {
  const int32_t length = reply->position;
  if (client != nullptr) {
    client->SendBytes(reply->data, length);
  } else if (DebugLink_ReplySink != nullptr) {
    DebugLink_ReplySink(reply->data, length);
  }
}

// The runner reads its own flag, so both are changed together here; setting one alone would leave
// the link and the frame loop disagreeing about the pause.
void LinkSetPausedFlag(bool paused) {
  g_link.paused = paused;
  Runner_WaitForDebugger = paused;
}

void LinkResume() {
  Profiler_SetPaused(false);
  LinkSetPausedFlag(false);
  VM_ResetStepping();
  // -1 means that no step is asked for. Debug_WaitWhilePaused takes any value from 0 up as an
  // order to step.
  VM_StepMode = -1;
  if (Window_State.exists && !Window_GetFullscreen()) Window_BringToFront();
}

// The collector's live object at an address the debugger sent, or null; the
// address is only compared, never followed, until it is found.
ZqrObjectBase* LinkLiveObject(uint64_t address) {
  if (address == 0) return nullptr;
  const int32_t length = GC_TableLength();
  for (int32_t slot = 0; slot < length; ++slot) {
    ZqrObjectBase* object = GC_TableEntry(slot);
    if (object != nullptr && uint64_t(uintptr_t(object)) == address) {
      // A matching address is not enough: an entry whose kind lies outside this range is refused,
      // because callers go on to write its struct members.
      return object->m_kind >= 0 && object->m_kind <= OBJECT_KIND_PROTOTYPE ? object : nullptr;
    }
  }
  return nullptr;
}

// The debugger names the array itself, while the collector's table holds the object wrapped around
// it. So the comparison is with m_array, and the cast is valid only after the kind test.
CountedArray* LinkLiveArray(uint64_t address) {
  if (address == 0) return nullptr;
  const int32_t length = GC_TableLength();
  for (int32_t slot = 0; slot < length; ++slot) {
    ZqrObjectBase* object = GC_TableEntry(slot);
    if (object == nullptr || object->m_kind != OBJECT_KIND_ARRAY) continue;
    CountedArray* array = static_cast<GCArrayThing*>(object)->m_array;
    if (array != nullptr && uint64_t(uintptr_t(array)) == address) return array;
  }
  return nullptr;
}

// Memory in use less what the link itself holds for its buffers.
int64_t LinkMemoryInUse(const IBuffer* reply) {
  int64_t inUse = 0;
  Debug_GetMemoryTotals(&inUse, nullptr, nullptr);
  // With 10,000,000 bytes in use, a reply buffer of 60,000, a receive buffer of 40,000 and no
  // console blocks, the figure reported is 9,900,000. The debugger's own presence thus does not
  // inflate it.
  int64_t own = reply != nullptr ? reply->size : 0;
  if (g_link.server != nullptr) own += int64_t(g_link.server->receiveBuffer.size());
  own += DebugLog_ConsoleBlockBytes();
  return inUse - own;
}

int64_t LinkPooled() {
  int64_t pooled = 0;
  Debug_GetMemoryTotals(nullptr, &pooled, nullptr);
  return pooled;
}

// Serves the server once, unless it is being served already.
void LinkServeOnce() {
  // The exchange tests and claims in one step, so when the debugger thread and the main thread
  // meet, one serves and the other returns at once. A nested call from inside a request returns
  // the same way.
  if (g_link.server == nullptr || g_link.serving.exchange(true)) return;
  g_link.server->Process();
  g_link.serving = false;
}

// ---- request handlers --------------------------------------------------------------

void LinkFrameUpdate(DebugReader* in, IBuffer* out) {
  const uint32_t token = in->U32();
  const int32_t flags = in->S32();
  // Both fields are read before the test, so a request cut short changes no setting and adds
  // nothing to the reply.
  if (in->failed) return;
  DebugWire_U32(out, g_link.paused ? 1u : 0u);
  DebugWire_U32(out, token);
  DebugWire_U32(out, uint32_t(g_link.fpsHistory.size()));
  for (float fps : g_link.fpsHistory) DebugWire_F32(out, fps);
  DebugWire_S32(out, Frame_Timing.framesLastSecond);
  // Cleared once written, so a sample is reported once and Debug_Tick has room to collect again.
  g_link.fpsHistory.clear();
  DebugWire_U32(out, uint32_t(LinkMemoryInUse(out)));
  DebugWire_U64(out, uint64_t(LinkPooled()));
  DebugLog_WriteQueue(out);
  DebugLog_WriteConsoleText(out);
  // Bit 0 switches the profiler on and bit 1 switches the frame wait off: flags 3 does both, flags
  // 0 restores normal running. Debug_SetConnected undoes both settings when the debugger leaves.
  Profiler_SetOn((flags & 1) != 0);
  Display_Timing.frameWaitEnabled = (flags & 2) == 0;
  Profiler_WriteToBuffer(out);
}

void LinkInstances(DebugReader* in, IBuffer* out) {
  // The argument is the least number of bytes one item takes, here a single id, so 8 bytes left
  // can hold a count of 2 at most.
  const uint32_t n = in->Count(4);
  // The count is reserved and filled in later because the loop stops early when the reader fails;
  // what is sent is then the number of records really written.
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t written = 0;
  for (uint32_t i = 0; i < n && !in->failed; ++i) {
    const int32_t id = in->S32();
    // The id is echoed before the lookup, and a 1 or 0 tells whether a record follows, so an
    // instance that has gone still gets an answer.
    DebugWire_U32(out, uint32_t(id));
    CInstance* instance = id >= 0 ? InstanceIdMap_Find(id) : nullptr;
    if (instance != nullptr) {
      DebugWire_U32(out, 1);
      Debug_WriteInstance(out, instance);
    } else {
      DebugWire_U32(out, 0);
    }
    ++written;
  }
  DebugWire_EndCount(out, at, written);
}

void LinkStructs(DebugReader* in, IBuffer* out) {
  const uint32_t n = in->Count(8);
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t written = 0;
  for (uint32_t i = 0; i < n && !in->failed; ++i) {
    const uint64_t address = in->U64();
    DebugWire_U64(out, address);
    // The address is unchecked until LinkLiveObject finds it among the live objects; a stale one
    // gets a 0 and no members.
    if (ZqrObjectBase* object = LinkLiveObject(address)) {
      DebugWire_U32(out, 1);
      Debug_WriteStructMembers(out, object);
    } else {
      DebugWire_U32(out, 0);
    }
    ++written;
  }
  DebugWire_EndCount(out, at, written);
}

void LinkWatches(DebugReader* in, IBuffer* out) {
  // Eight bytes is only the minimum for an item: Debug_EvaluateWatch takes the rest of the watch
  // from the same reader, which leaves it at the next id.
  const uint32_t n = in->Count(8);
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t written = 0;
  for (uint32_t i = 0; i < n && !in->failed; ++i) {
    const uint32_t id = in->U32();
    RValue result;
    // Gives the value a valid state before evaluation, so it can be freed on both paths, even if
    // evaluation stores nothing.
    RValue_InitUnset(&result);
    Debug_EvaluateWatch(in, false, &result);
    // The id is written only after the evaluation has read its input, so a truncated watch leaves
    // no half record in the reply.
    if (in->failed) {
      RValue_Free(&result);
      break;
    }
    DebugWire_U32(out, id);
    Debug_WriteValue(out, &result);
    RValue_Free(&result);
    ++written;
  }
  DebugWire_EndCount(out, at, written);
}

void LinkState(DebugReader* in, IBuffer* out) {
  const int32_t flags = in->S32();
  if (in->failed) return;
  DebugWire_U32(out, g_link.paused ? 1u : 0u);
  // The word just written tells the reader which of two layouts follows; the memory figures are
  // part of the paused one only.
  if (g_link.paused) {
    DebugWire_U32(out, uint32_t(LinkMemoryInUse(out)));
    DebugWire_U64(out, uint64_t(LinkPooled()));
    Debug_WritePausedState(out, flags, g_link.hasPendingError ? g_link.pendingError.c_str() : nullptr);
    // An error is handed over once, and the next state request reports none. The clearing has to
    // follow the write, which reads the string through its pointer.
    g_link.pendingError.clear();
    g_link.hasPendingError = false;
  } else {
    Debug_WriteRunningState(out, flags);
  }
}

void LinkArrays(DebugReader* in, IBuffer* out) {
  const uint32_t n = in->Count(12);
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t written = 0;
  for (uint32_t i = 0; i < n && !in->failed; ++i) {
    const uint64_t address = in->U64();
    // Read and dropped: the item is 8 bytes of address and 4 of this word, and skipping it would
    // make the next address start in the wrong place.
    in->S32();
    DebugWire_U64(out, address);
    CountedArray* array = LinkLiveArray(address);
    // An address that is not a live array, or an array without items, counts as length 0, so its
    // record is still complete.
    const int32_t length = array != nullptr && array->items != nullptr ? array->length : 0;
    DebugWire_U32(out, uint32_t(length));
    DebugWire_U32(out, 0);
    // The length is sent twice around a zero, then the values: an array of three gives 3, 0, 3 and
    // three values. The array goes out whole, not in pages.
    DebugWire_U32(out, uint32_t(length));
    for (int32_t k = 0; k < length; ++k) Debug_WriteValue(out, &array->items[k]);
    ++written;
  }
  DebugWire_EndCount(out, at, written);
}

void LinkDataStructures(DebugReader* in, IBuffer* out) {
  const uint32_t n = in->Count(12);
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t written = 0;
  for (uint32_t i = 0; i < n && !in->failed; ++i) {
    const uint32_t kind = in->U32();
    const uint32_t index = in->U32();
    const int32_t start = in->S32();
    DebugWire_U32(out, kind);
    DebugWire_U32(out, index);
    // A negative start is echoed as 0, while the raw value is passed on to the reader of the
    // structure, which does its own range handling.
    DebugWire_U32(out, uint32_t(start < 0 ? 0 : start));
    Debug_ReadDsContents(out, int32_t(kind), int32_t(index), start);
    ++written;
  }
  DebugWire_EndCount(out, at, written);
}

void LinkBuffers(DebugReader* in, IBuffer* out) {
  const uint32_t n = in->Count(8);
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t written = 0;
  for (uint32_t i = 0; i < n && !in->failed; ++i) {
    const int32_t index = in->S32();
    const uint32_t page = in->U32();
    DebugWire_U32(out, uint32_t(index));
    IBuffer* buffer = Buffer_Get(index);
    // The reply buffer is refused as well: the copy would read from the same buffer it is
    // extending.
    if (buffer == nullptr || buffer == out) {
      DebugWire_U32(out, 0xFFFFFFFFu);
      ++written;
      continue;
    }
    const int64_t size = buffer->size;
    // Widened before the multiplication, because the page number may be any 32-bit value and the
    // product would wrap.
    int64_t offset = int64_t(page) * kDebugBufferPage;
    // A page past the end falls back to the last one. If pages were 1000 bytes, page 7 of a
    // 2500-byte buffer would give offset 2000 and count 500. The -1 matters at exact multiples:
    // size 2000 gives offset 1000, not an empty page. An empty buffer gives 0 and 0.
    if (offset >= size) offset = size > 0 ? (size - 1) / kDebugBufferPage * kDebugBufferPage : 0;
    const int64_t count = std::clamp<int64_t>(size - offset, 0, kDebugBufferPage);
    DebugWire_U32(out, uint32_t(size));
    DebugWire_U32(out, uint32_t(buffer->kind));
    DebugWire_U32(out, uint32_t(buffer->alignment));
    DebugWire_U32(out, uint32_t(buffer->position));
    DebugWire_U32(out, uint32_t(offset));
    DebugWire_U32(out, uint32_t(count));
    DebugWire_Bytes(out, buffer->data + offset, int32_t(count));
    ++written;
  }
  DebugWire_EndCount(out, at, written);
}

// Replaces one existing element and never adds any: a missing structure or a position outside it
// returns false, which LinkSetValue reports as 0. The row matters for grids only.
bool LinkSetElement(uint32_t kind, int32_t index, int32_t position, int32_t row, const RValue* value) {
  // Values go in through DsValue_Store together with the structure's proxy and owner, not by plain
  // assignment, because a value may be something the collector has to track.
  auto store = [](RValue* slot, const RValue* v, DS_GCProxy** proxy, int32_t dsType, void* owner) {
    DsValue_Store(slot, v, proxy, dsType, owner);
    return true;
  };
  switch (kind) {
    case DEBUG_DS_LIST: {
      auto* list = static_cast<CDS_List*>(DsTable_At(&DsListTable, index));
      if (list == nullptr || position < 0 || position >= list->Size()) return false;
      return store(&list->m_entries[position], value, &list->m_proxy, DS_TYPE_LIST, list);
    }
    case DEBUG_DS_MAP: {
      auto* map = static_cast<CDS_Dictionary*>(DsTable_At(&DsMapTable, index));
      if (map == nullptr || position < 0 || position >= map->Size()) return false;
      // The guard lives to the end of this case, so it covers both the walk to the node and the
      // store into it.
      DsLockGuard lock;
      DsMapNode* node = map->First();
      // A map has no index, so the position counts steps in iteration order: 0 is the first node
      // and 2 takes two steps.
      for (int32_t i = 0; i < position && node != nullptr; ++i) node = map->Next(node);
      if (node == nullptr) return false;
      return store(&node->entry.value, value, &map->m_proxy, DS_TYPE_MAP, map);
    }
    case DEBUG_DS_STACK: {
      auto* stack = static_cast<CDS_Stack*>(DsTable_At(&DsStackTable, index));
      if (stack == nullptr || position < 0 || position >= stack->Size()) return false;
      // Position 0 is the top of the stack, which is the last entry: with five elements, position
      // 0 is entry 4 and position 4 is entry 0.
      return store(&stack->m_entries[stack->Size() - 1 - position], value, &stack->m_proxy, DS_TYPE_STACK, stack);
    }
    case DEBUG_DS_QUEUE: {
      auto* queue = static_cast<CDS_Queue*>(DsTable_At(&DsQueueTable, index));
      if (queue == nullptr || position < 0 || position >= queue->Size()) return false;
      // Positions count from the front of the queue: with m_head at 3, position 2 is entry 5.
      return store(&queue->m_entries[queue->m_head + position], value, &queue->m_proxy, DS_TYPE_QUEUE, queue);
    }
    case DEBUG_DS_PRIORITY: {
      auto* priority = static_cast<CDS_Priority*>(DsTable_At(&DsPriorityTable, index));
      if (priority == nullptr || position < 0 || position >= priority->Size()) return false;
      // Only the value is replaced; the element keeps its priority.
      return store(&priority->m_values[position], value, &priority->m_proxy, DS_TYPE_PRIORITY, priority);
    }
    case DEBUG_DS_GRID: {
      auto* grid = static_cast<CDS_Array2D*>(DsTable_At(&DsGridTable, index));
      if (grid == nullptr || !grid->Inside(position, row)) return false;
      return store(grid->Cell(position, row), value, &grid->m_proxy, DS_TYPE_GRID, grid);
    }
    default:
      return false;
  }
}

void LinkSetValue(DebugReader* in, IBuffer* out) {
  const uint32_t kind = in->U32();
  const int32_t index = int32_t(in->U32());
  const int32_t position = int32_t(in->U32());
  const int32_t row = int32_t(in->U32());
  const uint32_t isString = in->U32();
  RValue value;
  RValue_InitUnset(&value);
  if (isString != 0) {
    const uint32_t length = in->U32();
    const uint8_t* bytes = in->Bytes(length);
    if (bytes == nullptr) return;
    // The text ends at the first NUL or at the given length, whichever comes first: five bytes
    // holding ab, NUL, cd give ab. The copy also supplies the terminator that the packet need not
    // contain.
    const std::string text(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), length));
    RValue_InitString(&value, text.c_str());
  } else {
    const double real = in->F64();
    if (in->failed) return;
    RValue_InitReal(&value, real);
  }
  const bool ok = LinkSetElement(kind, index, position, row, &value);
  RValue_Free(&value);
  // 1 means the element was stored, 0 that the structure, the position or the kind did not exist.
  DebugWire_U32(out, ok ? 1u : 0u);
}

void LinkPixels(DebugReader* in, IBuffer* out) {
  const uint32_t n = in->Count(8);
  const int32_t at = DebugWire_BeginCount(out);
  uint32_t written = 0;
  for (uint32_t i = 0; i < n && !in->failed; ++i) {
    const int32_t id = int32_t(in->U32());
    const uint32_t isTexture = in->U32();
    int32_t texture = id;
    int32_t surface = -1;
    if (isTexture == 0) {
      surface = id;
      // A surface is read through its texture. One that no longer exists gives -1, which skips the
      // lookup and ends as a failed record.
      texture = Surface_Exists(id) ? Surface_GetTexture(id) : -1;
    }
    const TextureEntry* entry = texture >= 0 ? Texture_GetEntry(texture) : nullptr;
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    if (entry != nullptr && entry->valid && entry->gpuTexture != nullptr) {
      width = entry->width;
      height = entry->height;
      if (width > 0 && height > 0) pixels = GR_Texture_ReadPixels(entry->gpuTexture, 0, 0, width, height);
    }
    // Every failure, from an unknown id to a failed read, leaves the pointer null and sends a
    // single -1 in place of the five words and pixels of a good record.
    if (pixels == nullptr) {
      DebugWire_S32(out, -1);
    } else {
      // Four bytes a pixel, computed in 64 bits: a 64 by 32 texture sends 8192 bytes.
      const int64_t bytes = int64_t(width) * height * 4;
      DebugWire_S32(out, texture);
      DebugWire_S32(out, surface);
      DebugWire_U32(out, uint32_t(width));
      DebugWire_U32(out, uint32_t(height));
      DebugWire_U32(out, uint32_t(bytes));
      DebugWire_Bytes(out, pixels, int32_t(bytes));
      // The pixels were handed over by the read and belong to this loop, so they are released for
      // each texture once copied into the reply.
      MemoryManager_Free(pixels);
    }
    ++written;
  }
  DebugWire_EndCount(out, at, written);
}

// Appends only the body of an answer and leaves header and length to Debug_ReplyToRequest. That is
// what lets the same handlers serve a single request and the items of a batch.
void Debug_ReadCommand(DebugReader* in, IBuffer* out, int32_t command) {
  switch (command) {
    case 1:
      return LinkFrameUpdate(in, out);
    case 7:
      return LinkInstances(in, out);
    case 8:
      return LinkStructs(in, out);
    case 10:
      return LinkWatches(in, out);
    case 11:
      return LinkState(in, out);
    case 12:
      return LinkArrays(in, out);
    case 13:
      return LinkDataStructures(in, out);
    case 15:
      return DebugWire_U32(out, uint32_t(g_link.selectedInstance));
    case 16:
      return LinkBuffers(in, out);
    case 17:
      return LinkSetValue(in, out);
    case 18:
      return LinkPixels(in, out);
    default:
      Platform_ConsolePrintf(PlatformConsole::Debug, "Debug_ReadCommand: unknown command %d\n", command);
      return;
  }
}

void Debug_ReplyToRequest(zqrSocket* client, IBuffer* reply, DebugReader* in, int32_t command) {
  reply->Seek(BUFFER_SEEK_START, 0);
  DebugWire_U32(reply, kDebugMagic);
  DebugWire_U32(reply, 0);
  DebugWire_U32(reply, uint32_t(command));
  // Command 19 is a batch: a count, then commands each followed directly by their arguments, all
  // taken from one reader. Each answer is preceded by its command number. A 19 inside a batch is
  // not unpacked again, as Debug_ReadCommand does not know it.
  if (command == 19) {
    const uint32_t n = in->Count(4);
    const int32_t at = DebugWire_BeginCount(reply);
    uint32_t written = 0;
    for (uint32_t i = 0; i < n && !in->failed; ++i) {
      const int32_t item = in->S32();
      if (in->failed) break;
      DebugWire_U32(reply, uint32_t(item));
      Debug_ReadCommand(in, reply, item);
      ++written;
    }
    DebugWire_EndCount(reply, at, written);
  } else {
    Debug_ReadCommand(in, reply, command);
  }
  // Byte 4 is the zero written above; it gets the full size, header included, so nothing may be
  // appended after it.
  DebugWire_EndCount(reply, 4, uint32_t(reply->position));
  LinkSend(client, reply);
}

void LinkBreakpoints(DebugReader* in) {
  // Set before the list is read, so even an empty list ends the wait in LinkWaitForDebugger.
  g_link.breakpointsReceived = true;
  // During Debug_Tick or a stop the original words are already back, and arming is left to that
  // code. On the debugger thread, which calls LinkServeOnce alone, they are not, so this routine
  // must restore before the changes and arm afterwards.
  const bool restore = !g_link.codeRestored;
  if (restore) Breakpoints_RestoreCode();
  // Sixteen bytes is an entry with no condition: 8 for the address and 4 each for the set flag and
  // the condition size.
  const uint32_t n = in->Count(16);
  for (uint32_t i = 0; i < n && !in->failed; ++i) {
    const uint64_t address = in->U64();
    const uint32_t set = in->U32();
    const uint32_t size = in->U32();
    const uint8_t* condition = in->Bytes(size);
    if (in->failed) break;
    auto* at = reinterpret_cast<uint8_t*>(uintptr_t(address));
    if (set != 0) {
      // Refused (ignored) unless the address starts an instruction of live code.
      Breakpoints_Add(at, size, size != 0 ? condition : nullptr);
    } else {
      Breakpoints_Remove(at);
    }
  }
  if (restore) Breakpoints_Arm();
}

// The header here is two words, without the command number that other replies carry. The bytes of
// the side file follow at once, or a single 0 if none is loaded.
void LinkSendSideFile(zqrSocket* client, IBuffer* reply) {
  reply->Seek(BUFFER_SEEK_START, 0);
  DebugWire_U32(reply, kDebugMagic);
  DebugWire_U32(reply, 0);
  const std::string& image = GameData_DebugImage();
  if (image.empty()) {
    DebugWire_U32(reply, 0);
  } else {
    DebugWire_Bytes(reply, image.data(), int32_t(image.size()));
  }
  DebugWire_EndCount(reply, 4, uint32_t(reply->position));
  Platform_ConsolePrintf(PlatformConsole::Debug, "Debug_SendZqrDebug: packet size %d\n", reply->position);
  LinkSend(client, reply);
}

// Only serves the link: picking, frame samples and removing the server stay with Debug_Tick. The
// stop test comes after a pass, so at least one pass runs, and a stop takes effect after the
// current pass or the 16 ms sleep.
int64_t LinkDebuggerThreadMain(void* argument) {
  auto* record = static_cast<ThreadRecord*>(argument);
  for (;;) {
    LinkServeOnce();
    if (Thread_StopRequested(record)) break;
    Thread_SleepMs(16);
  }
  return 0;
}

// ---- hooks ---------------------------------------------------------------------------

void LinkLogCapture(int32_t type, const char* text) {
  // Nothing is captured when bit 0 of the header's debugger flags is set.
  if ((GameData_Header.debuggerFlags & 1) != 0 || text == nullptr) return;
  // Passed as an argument and not as the format, so a percent sign in the game's text is copied as
  // it is.
  Debug_LogCapture(type, "%s", text);
}

void LinkPause(VMContext*) {
  // Tells LinkBreakpoints, which may run many times during the wait, to leave the code words alone
  // until the stop is over.
  g_link.codeRestored = true;
  Debug_WaitWhilePaused();
  g_link.codeRestored = false;
}

bool LinkConditionHolds(const uint8_t* data, uint32_t size, VMContext*) { return Debug_EvaluateCondition(data, size); }

void LinkErrorHandOff(const char* text) {
  g_link.pendingError = text != nullptr ? text : "";
  // Set before the wait, because the state request that delivers the error is served inside it.
  g_link.hasPendingError = true;
  // A step mode left from earlier would end the wait after its first pass.
  VM_StepMode = -1;
  Debug_WaitWhilePaused();
  // The debugger may resume without ever asking for the state, so the error is dropped here too
  // and cannot turn up at a later, unrelated stop.
  g_link.pendingError.clear();
  g_link.hasPendingError = false;
}

// Returns false at once when no wait was asked for. Otherwise it ticks until Debug_Tick has
// cleared the wait flag and a breakpoint list has come, or until the server is gone.
bool LinkWaitForDebugger() {
  if (!g_link.waitForDebugger) return false;
  Platform_ConsoleWrite(PlatformConsole::Output, "Waiting for debugger to connect...\n");
  while (g_link.server != nullptr && (g_link.waitForDebugger || !g_link.breakpointsReceived)) Debug_Tick();
  return true;
}

}  // namespace

// ---- entry points --------------------------------------------------------------------

void Debug_Init() {}

bool Debug_ServerExists() { return g_link.server != nullptr; }
bool Debug_IsDebuggerConnected() { return g_link.connected; }
bool Debug_IsPaused() { return g_link.paused; }
int32_t Debug_SelectedInstance() { return g_link.selectedInstance; }
int32_t Debug_FpsHistoryCount() { return int32_t(g_link.fpsHistory.size()); }

void Debug_Tick() {
  // A tick can arrive from the interpreter while a request evaluates a watch. It must leave then,
  // before it touches the code words or the client being read.
  if (g_link.server == nullptr || g_link.serving) return;
  // The interpreter reads this through lastServiceMicros to decide when its periodic tick is due.
  g_link.lastTick = Platform_ClockNow();
  // Requests are served with the game's own words in the code, and the breakpoints go back in
  // afterwards. The flag in between saves LinkBreakpoints from doing the same again.
  Breakpoints_RestoreCode();
  g_link.codeRestored = true;
  LinkServeOnce();
  g_link.codeRestored = false;
  if (g_link.server == nullptr) return;
  Breakpoints_Arm();
  if (g_link.waitForDebugger && !g_link.paused) g_link.waitForDebugger = false;
  if (g_link.pingActive && Platform_ClockNow() - g_link.lastPing > 500000) {
    // Held from the slot lookup through the send, so the socket being used is looked up and used
    // under one lock.
    NetworkSocketGuard lock;
    g_link.lastPing = Platform_ClockNow();
    Platform_ConsolePrintf(PlatformConsole::Output, "PingIP %s Port:%d\n", g_link.pingTarget.c_str(), g_link.pingPort);
    if (g_link.pingSocket >= 0 && g_link.pingSocket < kSocketSlotCount) {
      SocketSlot* slot = Network_Slot(g_link.pingSocket);
      if (slot != nullptr && slot->inUse && slot->socket != nullptr) {
        // The 8 is the number of characters in the text; its NUL is not sent.
        const int64_t sent = slot->socket->SendTo(g_link.pingTarget.c_str(), g_link.pingPort, "QVS:Ping", 8, true);
        Platform_ConsolePrintf(PlatformConsole::Debug, "---sent= %d\n", int32_t(sent));
      }
    }
  }
  if (g_link.paused) {
    Debug_PickInstance();
    // While paused the selection is refreshed and no frame rates are collected, as no frames are
    // being run.
    g_link.selectedInstance = Debug_PickedInstance;
  } else if (int32_t(g_link.fpsHistory.size()) < kDebugFpsHistory) {
    g_link.fpsHistory.push_back(DebugOverlay_Timing.fpsReal);
  }
  // The quit command only sets a flag, since it arrives from inside the server's own Process and
  // deleting the server there would destroy it in use. Here the pass has returned, and the client
  // must have gone too.
  if (!g_link.connected && g_link.quitRequested) {
    Platform_ConsoleWrite(PlatformConsole::Output, "Killing debug server\n");
    g_link.quitRequested = false;
    delete g_link.server;
    g_link.server = nullptr;
  }
}

void ProcessDebugPacket(zqrSocket* client, IBuffer* reply, const uint8_t* packet, int32_t length) {
  // Sixteen bytes is 12 of header and the command word. Anything shorter is dropped without a
  // reply.
  if (reply == nullptr || packet == nullptr || length < 16) return;
  DebugReader in;
  in.data = packet;
  in.size = std::min<int64_t>(length, kNetMaxDebuggerPacket);
  in.at = 12;
  const int32_t command = int32_t(in.U32());
  // Read through a reader of its own, so the main one does not move. A packet of 16 to 19 bytes
  // has no full argument and counts as 0.
  const uint32_t argument = length >= 20 ? DebugReader{packet, 20, 16}.U32() : 0;
  switch (command) {
    case 2:
      Debug_SendGameInfo(reply);
      LinkSend(client, reply);
      return;
    case 21:
      LinkSendSideFile(client, reply);
      return;
    // Only marks the pause; nothing waits here, since this runs inside the server's pass. A step
    // mode still pending is dropped.
    case 3:
      Profiler_SetPaused(true);
      LinkSetPausedFlag(true);
      VM_StepMode = -1;
      return;
    case 4:
      LinkResume();
      return;
    case 6:
      // Step modes are 0, 1 and 2. Anything else is ignored and the game stays as it was.
      if (argument > 2) return;
      // With no script running there is no place to step from, so stepping data left from an
      // earlier stop is reset.
      if (VM_CurrentContext == nullptr) VM_ResetStepping();
      LinkSetPausedFlag(false);
      // A mode of 0 or more makes Debug_WaitWhilePaused return 1 after this pass, which tells its
      // caller to step and not simply run on.
      VM_StepMode = int32_t(argument);
      return;
    case 9:
      in.at = 16;
      LinkBreakpoints(&in);
      return;
    case 14:
      // Stays set until Debug_RearmAfterRestart. The code words are put back before the restart is
      // requested, and a paused game is then released so that it can reach the restart.
      VM_BreakpointsClearing = true;
      Breakpoints_RestoreCode();
      Game_RequestRestart();
      if (g_link.paused) LinkResume();
      return;
    case 15:
      reply->Seek(BUFFER_SEEK_START, 0);
      DebugWire_U32(reply, kDebugMagic);
      DebugWire_U32(reply, 0);
      DebugWire_U32(reply, 15);
      DebugWire_U32(reply, uint32_t(g_link.selectedInstance));
      DebugWire_EndCount(reply, 4, uint32_t(reply->position));
      LinkSend(client, reply);
      return;
    case 20:
      Platform_ConsoleWrite(PlatformConsole::Output, "Got Debugger quit command\n");
      // Acted on by Debug_Tick once the client has disconnected.
      g_link.quitRequested = true;
      return;
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19:
      in.at = 16;
      Debug_ReplyToRequest(client, reply, &in, command);
      return;
    default:
      Platform_ConsolePrintf(PlatformConsole::Output, "ProcessDebugPacket called with unknown command %d\n", command);
      return;
  }
}

void Debug_SetConnected(bool connected) {
  g_link.connected = connected;
  if (connected) {
    Platform_ConsoleWrite(PlatformConsole::Output, "Debugger connected\n");
    return;
  }
  Platform_ConsoleWrite(PlatformConsole::Output, "Debugger disconnected\n");
  // A frame update may have turned the frame wait off and the profiler on; without this the game
  // would keep running that way after the debugger left.
  Display_Timing.frameWaitEnabled = true;
  Profiler_SetOn(false);
}

void Debug_SetPaused(bool paused) {
  if (paused) {
    Profiler_SetPaused(true);
    LinkSetPausedFlag(true);
    return;
  }
  LinkResume();
}

// The saved words go back first: a debugger that leaves while its
// breakpoints are armed (its thread serving a modal dialog) must not leave
// break words in the code with no entry to say what they replaced.
void Debug_ClearAllBreakpoints() {
  Breakpoints_RestoreCode();
  Breakpoints_Clear();
}

void DebuggerDestroyIPSocket() {
  if (g_link.pingSocket >= 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "DebuggerDestroyIPSocket %d\n", g_link.pingSocket);
    FreeSocket(g_link.pingSocket);
    // Makes a second call harmless: the slot number may by then belong to another socket.
    g_link.pingSocket = -1;
  }
  g_link.pingActive = false;
}

void Debug_StartDebuggerThread() {
  // Done even if the thread already exists. The profiler stops counting for the dialog, and
  // Debug_StopDebuggerThread lets it go on.
  Profiler_SetPaused(true);
  if (g_link.thread != nullptr) return;
  g_link.thread = new ThreadRecord();
  g_link.thread->name = "Debugger Thread";
  g_link.thread->passRecord = 1;
  // The record is on the heap because the new thread keeps using it after this call. If the start
  // fails it is deleted and the pointer cleared, so non-null still means a running thread.
  if (!Thread_Start(g_link.thread, &LinkDebuggerThreadMain, g_link.thread, THREAD_PRIORITY_STANDARD)) {
    delete g_link.thread;
    g_link.thread = nullptr;
  }
}

void Debug_StopDebuggerThread() {
  Profiler_SetPaused(false);
  if (g_link.thread == nullptr) return;
  Thread_RequestStop(g_link.thread);
  // The thread tests its stop request through the record, so the record may be deleted only after
  // the join.
  Thread_Join(g_link.thread);
  delete g_link.thread;
  g_link.thread = nullptr;
}

bool Debug_DebuggerThreadRunning() { return g_link.thread != nullptr; }

// Holds the game at a stop while still serving the debugger. It returns 1 when a step was asked
// for, and 0 when the game was resumed, is ending, lost its server or could not wait at all.
int32_t Debug_WaitWhilePaused() {
  // Inside a request the server cannot be served again, so a wait started there would never
  // receive the command that ends it.
  if (g_link.server == nullptr || g_link.serving) return 0;
  LinkSetPausedFlag(true);
  while (g_link.paused && Runner_Running && g_link.server != nullptr) {
    Debug_PickInstance();
    g_link.selectedInstance = Debug_PickedInstance;
    // Keeps the service time fresh, so a long stop does not look like an overdue tick when the
    // script goes on.
    g_link.lastTick = Platform_ClockNow();
    Window_ProcessMessages();
    // LinkPause has already set the flag and LinkErrorHandOff has not; saving the old value leaves
    // each of them with its own.
    const bool restored = g_link.codeRestored;
    g_link.codeRestored = true;
    LinkServeOnce();
    g_link.codeRestored = restored;
    if (VM_StepMode >= 0) return 1;
  }
  return 0;
}

// Ends what command 14 began: the clearing flag goes first, then the breakpoints return to the
// code.
void Debug_RearmAfterRestart() {
  VM_BreakpointsClearing = false;
  Breakpoints_Arm();
}

void Debug_GetMemoryTotals(int64_t* inUse, int64_t* pooled, int64_t* peak) {
  MemoryManager_GetTotals(inUse, pooled, peak);
}

// ---- hooks ---------------------------------------------------------------------------

void DebugLink_InstallHooks() {
  Misc_Hooks.debugLogCapture = &LinkLogCapture;
  RoomSwitch_Hooks.debugLog = [](const char* text) { LinkLogCapture(DEBUG_LOG_GAME_FLOW, text); };
  GameSave_Hooks.logCapture = [](const char* text) { LinkLogCapture(DEBUG_LOG_GAME_FLOW, text); };
  Console_Hooks.debuggerConnected = [] { return Debug_ConsoleMirroring; };
  Console_Hooks.debuggerSend = &Debug_AppendConsoleText;
  Server_DebuggerHooks.processPacket = &ProcessDebugPacket;
  Server_DebuggerHooks.destroyIPSocket = &DebuggerDestroyIPSocket;
  Server_DebuggerHooks.setConnected = &Debug_SetConnected;
  Server_DebuggerHooks.disconnected = [] {
    // Breakpoints go before the resume, so the released game cannot stop again with nobody there
    // to continue it. Marking the link as disconnected then restores the frame wait.
    Debug_ClearAllBreakpoints();
    Debug_SetPaused(false);
    Debug_SetConnected(false);
  };
  Run_Hooks.debugInit = &Debug_Init;
  Run_Hooks.debugTick = &Debug_Tick;
  Run_Hooks.debuggerRelease = &Debug_RearmAfterRestart;
  Run_Hooks.debuggerAwaited = [] { return g_link.waitForDebugger; };
  Code_Hooks.waitForDebugger = &LinkWaitForDebugger;
  CodeEntriesError_Hooks.debuggerConnected = &Debug_IsDebuggerConnected;
  CodeEntriesError_Hooks.debuggerShowAndWait = &LinkErrorHandOff;
  DialogDebug_Hooks.debuggerConnected = &Debug_IsDebuggerConnected;
  DialogDebug_Hooks.startThread = &Debug_StartDebuggerThread;
  DialogDebug_Hooks.stopThread = &Debug_StopDebuggerThread;
  VMDebugHooks& vm = VMDebug_Hooks;
  vm.serverExists = &Debug_ServerExists;
  // While paused, Debug_WaitWhilePaused does the serving itself.
  vm.periodicServiceEnabled = [] { return !g_link.paused; };
  vm.lastServiceMicros = [] { return g_link.lastTick; };
  vm.tick = &Debug_Tick;
  vm.pause = &LinkPause;
  vm.markStop = [] { Profiler_SetPaused(true); };
  vm.conditionHolds = &LinkConditionHolds;
  vm.pickFlag = [] { return IO_GetMouseButton(0) != 0; };
  vm.mouseToRoom = [](float* x, float* y) {
    *x = float(IO_GetMouseRoomX(0));
    *y = float(IO_GetMouseRoomY(0));
    return true;
  };
  vm.roomInstances = [](bool (*visit)(CInstance*, void*), void* cookie) {
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    // The next link is read after the visit, so a visitor must not free the instance or take it
    // off the list. Returning false ends the walk.
    for (CInstance* i = room->active.head; i != nullptr; i = i->m_roomNext)
      if (!visit(i, cookie)) return;
  };
  vm.instanceActive = [](CInstance* i) {
    // Any one of the three flags is enough to make the instance inactive.
    return (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_DEFERRED)) == 0;
  };
  vm.collisionPoint = [](CInstance* i, float x, float y) { return i->CollisionPoint(x, y, true); };
  vm.instanceId = [](CInstance* i) { return i->m_id; };
}

// Returns the port read back from the listening socket, or -1 if a server exists or the start
// fails. The server is published in the link state only after it has started.
int32_t DebugLink_StartServerForTests(int32_t port) {
  if (g_link.server != nullptr) return -1;
  auto* server = new zqrServer(false);
  server->debugger = true;
  server->loopbackOnly = true;
  if (server->Start(eSocketType_tcp, port, 1) != 0) {
    delete server;
    return -1;
  }
  g_link.server = server;
  return server->listeningSocket->port;
}

void DebugLink_StopServerForTests() {
  // Comes first because the thread may be inside the server's pass; the join makes sure it has
  // left before the server is deleted.
  Debug_StopDebuggerThread();
  delete g_link.server;
  g_link.server = nullptr;
  g_link.connected = false;
  g_link.quitRequested = false;
  g_link.breakpointsReceived = false;
  g_link.selectedInstance = -1;
  g_link.fpsHistory.clear();
  // Clears the flags directly and not through LinkResume, which would also bring the game window
  // to the front.
  if (g_link.paused) LinkSetPausedFlag(false);
  VM_StepMode = -1;
}
