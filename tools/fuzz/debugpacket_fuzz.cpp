// Fuzz target of the debugger link's packet dispatch: byte 0 picks the
// command (its top bit also runs the payload as a breakpoint condition), the
// rest is the request after the 16-byte header. The link answers through a
// fake client over a small game (every kind of data structure, a buffer and a
// decoded code entry); every reply must carry its own
// length, and nothing may be read or written outside the request, the game's
// objects or the reply. Watch code runs under an instruction budget, so a
// verified endless loop ends as "Unable to evaluate" instead of hanging.
// Built with -DDEBUGPACKET_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus to a folder.
// Build and run: scripts/fuzz.sh debugpacket [seconds]
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/fuzz/DebugPacketSeeds.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef DEBUGPACKET_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  return FuzzSeeds_Main(argc, argv, debugpacketseeds::DebugPacketSeeds(),
                        [](const std::string& s) { return FuzzSeedBytes{s.data(), s.size()}; });
}
#else

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/data/DsCore.h"
#include "engine/data/DsGrid.h"
#include "engine/data/DsList.h"
#include "engine/data/DsMap.h"
#include "engine/data/DsQueues.h"
#include "engine/debug/DebugRegister.h"
#include "engine/debug/Profiler.h"
#include "engine/debug/link/DebugLink.h"
#include "engine/platform/Console.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/vm/VMBreakpoints.h"
#include "engine/script/vm/VMBuffer.h"
#include "engine/script/vm/VMDebug.h"
#include "engine/script/vm/VMExecute.h"
#include "engine/value/CountedArray.h"
#include "engine/value/ObjectBase.h"

#ifndef DEBUGPACKET_FUZZ_ENTRY
#define DEBUGPACKET_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {

struct DebugPacketBudget {};

void DebugPacketCheckReply(const uint8_t* data, int32_t length) {
  uint32_t announced = 0;
  if (length < 8) std::abort();
  std::memcpy(&announced, data + 4, 4);
  if (announced != uint32_t(length)) std::abort();
}

// The small game the requests look at, made for each input and freed after.
struct DebugPacketGame {
  DebugPacketGame() {
    RValue value;
    RValue key;
    for (int32_t i = 0; i < 3; ++i) {
      RValue_InitReal(&value, i);
      RValue_InitString(&key, i == 0 ? "a" : (i == 1 ? "b" : "c"));
      list->Add(&value);
      map->Add(&key, &value);
      stack->Push(&value);
      queue->Enqueue(&value);
      priority->Add(&key, &value);
      RValue_Free(&key);
    }
    indexes[0] = DsTable_Alloc(&DsListTable, list);
    indexes[1] = DsTable_Alloc(&DsMapTable, map);
    indexes[2] = DsTable_Alloc(&DsStackTable, stack);
    indexes[3] = DsTable_Alloc(&DsQueueTable, queue);
    indexes[4] = DsTable_Alloc(&DsPriorityTable, priority);
    indexes[5] = DsTable_Alloc(&DsGridTable, grid);
    buffer = Buffer_Create(2500, BUFFER_GROW, 1);
    const uint32_t words[] = {0x840F0001u, 0x9E020000u, 0x840F0002u, 0x9C020000u};  // pushi 1; popz.i; pushi 2; ret.i
    code = VMBuffer_Create("fuzz code", reinterpret_cast<const uint8_t*>(words), sizeof words, 0, 0, true);
    VMBuffer_Decode(code);
  }
  ~DebugPacketGame() {
    Breakpoints_Clear();
    VMBuffer_Delete(code);
    Buffer_Destroy(buffer);
    DsHandleTable* tables[6] = {&DsListTable,  &DsMapTable,      &DsStackTable,
                                &DsQueueTable, &DsPriorityTable, &DsGridTable};
    for (int i = 0; i < 6; ++i) DsTable_Release(tables[i], indexes[i]);
    delete list;
    delete map;
    delete stack;
    delete queue;
    delete priority;
    delete grid;
  }
  CDS_List* list = new CDS_List();
  CDS_Dictionary* map = new CDS_Dictionary();
  CDS_Stack* stack = new CDS_Stack();
  CDS_Queue* queue = new CDS_Queue();
  CDS_Priority* priority = new CDS_Priority();
  CDS_Array2D* grid = new CDS_Array2D(3, 2);
  int32_t indexes[6] = {};
  int32_t buffer = -1;
  VMBuffer* code = nullptr;
};

}  // namespace

extern "C" int DEBUGPACKET_FUZZ_ENTRY(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  static const bool registered = [] {
    CConsoleCapture quiet;
    Debug_Register();
    return true;
  }();
  (void)registered;
  CConsoleCapture quiet;
  const VMDebugHooks savedHooks = VMDebug_Hooks;
  const bool savedWait = Runner_WaitForDebugger;
  const int32_t savedRoom = Run_NewRoom;
  const bool savedFrameWait = Display_Timing.frameWaitEnabled;
  // Code run by a watch or condition is cut off after 20,001 instructions.
  VMDebug_Hooks.serverExists = [] { return true; };
  VMDebug_Hooks.periodicServiceEnabled = [] { return true; };
  VMDebug_Hooks.lastServiceMicros = [] { return int64_t(-1000000000000LL); };
  VMDebug_Hooks.tick = [] { throw DebugPacketBudget(); };
  DebugLink_ReplySink = &DebugPacketCheckReply;
  {
    DebugPacketGame game;
    // The header, then the request exactly as large as its bytes.
    std::vector<uint8_t> packet(16 + size - 1);
    const uint32_t header[4] = {kDebugMagic, 44, uint32_t(packet.size()), uint32_t(data[0] & 0x7F) % 24};
    std::memcpy(packet.data(), header, sizeof header);
    if (size > 1) std::memcpy(packet.data() + 16, data + 1, size - 1);
    Buffer_Standard reply(64, BUFFER_GROW, 1);
    ProcessDebugPacket(nullptr, &reply, packet.data(), int32_t(packet.size()));
    if ((data[0] & 0x80) != 0) {
      std::vector<uint8_t> condition(data + 1, data + size);
      Debug_EvaluateCondition(condition.data(), uint32_t(condition.size()));
    }
  }
  DebugLink_ReplySink = nullptr;
  VMDebug_Hooks = savedHooks;
  Debug_SetPaused(false);
  DebugLink_StopServerForTests();  // forgets a quit request, the selection and the history
  Runner_WaitForDebugger = savedWait;
  Run_NewRoom = savedRoom;
  Display_Timing.frameWaitEnabled = savedFrameWait;
  VM_BreakpointsClearing = false;
  VM_StepMode = -1;
  Profiler_SetOn(false);
  return 0;
}
#endif
