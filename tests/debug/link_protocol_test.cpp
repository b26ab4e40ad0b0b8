// The debugger link through a loopback debugger: login, batches, buffer
// pages, unknown commands, the frame-rate history, breakpoints with
// conditions and stepping through the interpreter, hostile requests, the
// debugger thread around modal dialogs, the error hand-off, and the inert
// state without a server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/BufferTable.h"
#include "engine/debug/link/DebugData.h"
#include "engine/debug/link/DebugLog.h"
#include "engine/net/Handshake.h"
#include "engine/net/SocketServer.h"
#include "engine/platform/Console.h"
#include "engine/run/Dialogs.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/script/vm/SourceLines.h"
#include "engine/script/vm/VMBreakpoints.h"
#include "engine/script/vm/VMDebug.h"
#include "tests/debug/link_fixture.h"
#include "tests/script/vm/vm_execute_fixture.h"
#include "tests/support/builtin_call.h"

namespace link_protocol_test {

using linktest::Request;
using linktest::WireReader;

// A debugger at the other end of a loopback connection. Every wait serves
// the link (Debug_Tick) between looks at the socket, unless told not to.
class LoopbackDebugger {
 public:
  ~LoopbackDebugger() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool Connect(int32_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Each request goes out at once, not held back for the last one's acknowledgement.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    std::vector<uint8_t> greeting;
    if (!Read(kHandshakeGreetingSize, &greeting)) return false;
    uint8_t identity[kHandshakeIdentitySize];
    Handshake_WriteIdentity(identity);
    SendRaw(identity, sizeof identity);
    std::vector<uint8_t> confirmation;
    return Read(kHandshakeConfirmSize, &confirmation);
  }
  void SendRaw(const void* data, size_t n) { ASSERT_EQ(::send(m_fd, data, n, MSG_NOSIGNAL), ssize_t(n)); }
  void Send(const Request& request) { SendRaw(request.Data(), size_t(request.Size())); }
  // n bytes, serving the link while they have not all arrived.
  bool Read(size_t n, std::vector<uint8_t>* out, bool serve = true) {
    out->clear();
    for (int round = 0; round < 2000 && out->size() < n; ++round) {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, serve ? 0 : 2) > 0) {
        uint8_t chunk[65536];
        const ssize_t got = ::recv(m_fd, chunk, std::min(sizeof chunk, n - out->size()), 0);
        if (got <= 0) return false;
        out->insert(out->end(), chunk, chunk + got);
        continue;
      }
      if (serve) {
        Debug_Tick();
        ::poll(nullptr, 0, 1);
      }
    }
    return out->size() == n;
  }
  // One whole reply: the header, then the rest of its announced length.
  std::vector<uint8_t> Reply(bool serve = true) {
    std::vector<uint8_t> head;
    std::vector<uint8_t> rest;
    if (!Read(12, &head, serve)) return {};
    uint32_t length = 0;
    std::memcpy(&length, head.data() + 4, 4);
    if (length < 12 || !Read(length - 12, &rest, serve)) return {};
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  }
  // Serves the link a while: true when nothing at all arrived.
  bool Silent() {
    for (int i = 0; i < 20; ++i) Debug_Tick();
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 20) == 0;
  }

 private:
  int m_fd = -1;
};

// The reply's body after its header (magic, length, command).
WireReader Body(const std::vector<uint8_t>& reply, uint32_t command) {
  WireReader r(reply.data(), reply.size());
  EXPECT_EQ(r.U32(), kDebugMagic);
  EXPECT_EQ(r.U32(), uint32_t(reply.size()));
  EXPECT_EQ(r.U32(), command);
  return r;
}

// A blob: name, code, no fixups, strings and patches as given.
Request& Blob(Request& r, const std::vector<uint8_t>& code, std::vector<uint32_t> patches = {}) {
  r.Name("expr").U32(uint32_t(code.size())).Raw(code.data(), code.size());
  r.U32(0).U32(0).U32(0);
  r.U32(uint32_t(patches.size()));
  for (uint32_t p : patches) r.U32(p);
  return r;
}

std::vector<uint8_t> BlobBytes(const std::vector<uint8_t>& code) {
  Request r(0);
  Blob(r, code);
  const size_t blobSize = size_t(r.Size()) - 16;
  std::vector<uint8_t> all = r.Bytes();
  return std::vector<uint8_t>(all.begin() + 16, all.begin() + 16 + long(blobSize));
}

struct StopLog {
  std::vector<std::string> stops;
  std::vector<Request> answers;  // sent at each stop, in turn
  LoopbackDebugger* debugger = nullptr;
  void (*linkPause)(VMContext*) = nullptr;
};

StopLog& Stops() {
  static StopLog log;
  return log;
}

class DebugLinkTest : public vmtest::VMExecuteTest {
 protected:
  void SetUp() override {
    VMExecuteTest::SetUp();
    m_savedDebugHooks = VMDebug_Hooks;
    m_savedRunning = Runner_Running;
    VM_Init();
    VM_ResetStepping();
    DebugLog_Reset();
    Stops() = StopLog{};
    CConsoleCapture quiet;
    DebugLink_StopServerForTests();  // no request of an earlier test is pending
    const int32_t port = DebugLink_StartServerForTests(0);
    ASSERT_GT(port, 0);
    ASSERT_TRUE(m_debugger.Connect(port));
    ASSERT_TRUE(Debug_IsDebuggerConnected());
  }
  void TearDown() override {
    {
      CConsoleCapture quiet;
      DebugLink_StopServerForTests();
      Debug_SetConnected(false);
    }
    Breakpoints_RestoreCode();
    VM_Init();
    VM_StepMode = -1;
    VM_ResetStepping();
    VMDebug_Hooks = m_savedDebugHooks;
    Runner_Running = m_savedRunning;
    Display_Timing.frameWaitEnabled = true;
    DebugLog_Reset();
    for (VMBuffer* b : m_positions) VMBuffer_Delete(b);
    VMExecuteTest::TearDown();
  }
  std::vector<uint8_t> Ask(const Request& request) {
    m_debugger.Send(request);
    return m_debugger.Reply();
  }
  void WithSource(CCode* code, const char* source, std::vector<VMDebugPosition> pairs) {
    VMBuffer* table = VMBuffer_Create("positions", reinterpret_cast<const uint8_t*>(pairs.data()),
                                      uint32_t(pairs.size() * sizeof(VMDebugPosition)), 0, 0, true);
    m_positions.push_back(table);
    code->m_source = source;
    code->m_debugBuffer = table;
  }
  // Counts the stops and, at each, sends the next queued answer before the
  // link's own wait serves it.
  void RecordStops() {
    Stops().debugger = &m_debugger;
    Stops().linkPause = VMDebug_Hooks.pause;
    VMDebug_Hooks.pause = [](VMContext* ctx) {
      VMDebugPosition position{};
      std::string where = "?";
      if (ctx->debugPositions && DebugPositions_Find(ctx->debugPositions, ctx->instructionOffset, &position))
        where = std::string(1, ctx->source[0]) + std::to_string(SourceLines_FindLine(&position, ctx->source, nullptr));
      StopLog& log = Stops();
      log.stops.push_back(where);
      if (log.stops.size() <= log.answers.size()) log.debugger->Send(log.answers[log.stops.size() - 1]);
      log.linkPause(ctx);
    };
  }

  LoopbackDebugger m_debugger;
  VMDebugHooks m_savedDebugHooks{};
  bool m_savedRunning = false;
  std::vector<VMBuffer*> m_positions;
};

TEST_F(DebugLinkTest, ABatchAnswersInOneReplyRepeatingEachCommand) {
  Request batch(19);
  batch.S32(3);
  batch.S32(15);
  batch.S32(13).U32(1).U32(DEBUG_DS_LIST).U32(999).S32(-1);
  batch.S32(11).S32(0);
  const std::vector<uint8_t> reply = Ask(batch);
  ASSERT_FALSE(reply.empty());
  WireReader r = Body(reply, 19);
  EXPECT_EQ(r.U32(), 3u);
  EXPECT_EQ(r.U32(), 15u);
  EXPECT_EQ(r.S32(), -1);  // no selected instance
  EXPECT_EQ(r.U32(), 13u);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), uint32_t(DEBUG_DS_LIST));
  EXPECT_EQ(r.U32(), 999u);
  EXPECT_EQ(r.U32(), 0u);           // a negative start is sent as 0
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // no such list
  EXPECT_EQ(r.U32(), 11u);
  EXPECT_EQ(r.U32(), 0u);  // running
  EXPECT_EQ(r.U32(), 0u);  // globals, flag off
  r.Skip(6 * 4);           // table sizes
  EXPECT_EQ(r.U32(), 0u);  // room instances, flag off
  EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebugLinkTest, ABufferPagePastTheEndIsTheLastPage) {
  const int32_t buffer = Buffer_Create(3000, BUFFER_FIXED, 1);
  IBuffer* b = Buffer_Get(buffer);
  for (int32_t i = 0; i < 3000; ++i) b->data[i] = uint8_t(i * 7);
  const std::vector<uint8_t> reply = Ask(Request(16).S32(2).S32(buffer).U32(10).S32(buffer + 50).U32(0));
  WireReader r = Body(reply, 16);
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.U32(), uint32_t(buffer));
  EXPECT_EQ(r.U32(), 3000u);
  EXPECT_EQ(r.U32(), uint32_t(BUFFER_FIXED));
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 2048u);
  ASSERT_EQ(r.U32(), 952u);
  for (int32_t i = 2048; i < 3000; ++i) ASSERT_EQ(r.Get<uint8_t>(), uint8_t(i * 7)) << i;
  EXPECT_EQ(r.U32(), uint32_t(buffer + 50));
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
  EXPECT_EQ(r.Left(), 0u);
  Buffer_Destroy(buffer);
}

TEST_F(DebugLinkTest, UnknownCommandsArePrintedAndGetNoReply) {
  CConsoleCapture output(PlatformConsole::Output);
  for (int32_t command : {0, 5, 22}) {
    m_debugger.Send(Request(command).U32(0));
    EXPECT_TRUE(m_debugger.Silent()) << command;
    EXPECT_NE(output.Text().find("ProcessDebugPacket called with unknown command " + std::to_string(command) + "\n"),
              std::string::npos)
        << output.Text();
  }
  // Inside a batch the same commands add nothing but their number.
  CConsoleCapture debug(PlatformConsole::Debug);
  const std::vector<uint8_t> batch = Ask(Request(19).S32(1).S32(5));
  WireReader r = Body(batch, 19);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 5u);
  EXPECT_EQ(r.Left(), 0u);
  EXPECT_NE(debug.Text().find("Debug_ReadCommand: unknown command 5\n"), std::string::npos);
}

TEST_F(DebugLinkTest, TheFrameRateHistoryKeeps128ValuesBetweenDrains) {
  for (int i = 0; i < 300; ++i) Debug_Tick();
  EXPECT_EQ(Debug_FpsHistoryCount(), 128);
  Debug_LogCapture(DEBUG_LOG_MESSAGE, "%s", "queued");
  const std::vector<uint8_t> reply = Ask(Request(1).U32(77).S32(2));
  WireReader r = Body(reply, 1);
  EXPECT_EQ(r.U32(), 0u);   // running
  EXPECT_EQ(r.U32(), 77u);  // the token
  ASSERT_EQ(r.U32(), 128u);
  r.Skip(128 * 4 + 4 + 4 + 8);
  EXPECT_EQ(r.U16(), 1);  // the log line
  EXPECT_EQ(r.U16(), DEBUG_LOG_MESSAGE);
  EXPECT_EQ(r.String(), "queued");
  EXPECT_EQ(r.String(), "");  // no console text
  EXPECT_LT(Debug_FpsHistoryCount(), 128);
  EXPECT_FALSE(Display_Timing.frameWaitEnabled);  // flags bit 1: limiting off
  EXPECT_EQ(DebugLog_Count(), 0);
}

TEST_F(DebugLinkTest, HostileAddressesAndCountsAreRefused) {
  // Structs: a live struct is described, any other address is "not found".
  ZqrObjectBase* live = ZqrObjectBase_NewPooled(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  live->SetNamedReal("hp", 3.0, RVALUE_FLAG_ALL_PROPERTIES);
  int32_t local = 0;
  const std::vector<uint8_t> structReply =
      Ask(Request(8).U32(3).U64(uint64_t(uintptr_t(live))).U64(uint64_t(uintptr_t(&local))).U64(0xDEADBEEF00ull));
  WireReader structs = Body(structReply, 8);
  EXPECT_EQ(structs.U32(), 3u);
  EXPECT_EQ(structs.U64(), uint64_t(uintptr_t(live)));
  EXPECT_EQ(structs.U32(), 1u);
  EXPECT_EQ(structs.U32(), 1u);
  EXPECT_EQ(structs.String(), "hp");
  structs.Skip(12);
  for (int k = 0; k < 2; ++k) {
    structs.U64();
    EXPECT_EQ(structs.U32(), 0u);
  }
  // Arrays: only a live array's record is read.
  const std::vector<uint8_t> arrayReply = Ask(Request(12).U32(1).U64(uint64_t(uintptr_t(&local))).S32(0));
  WireReader arrays = Body(arrayReply, 12);
  EXPECT_EQ(arrays.U32(), 1u);
  arrays.U64();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(arrays.U32(), 0u);
  // Counts larger than the packet: nothing is read or allocated for them.
  for (const Request& request : {Request(7).U32(1000).S32(1), Request(19).S32(1 << 30).S32(15),
                                 Request(13).U32(0xFFFFFFFFu), Request(10).U32(4).U32(1)}) {
    const std::vector<uint8_t> reply = Ask(request);
    ASSERT_GE(reply.size(), 16u);
    uint32_t count = 0;
    std::memcpy(&count, reply.data() + 12, 4);
    EXPECT_EQ(count, 0u);
  }
}

TEST_F(DebugLinkTest, BreakpointsTakeInstructionStartsOfLiveCodeOnly) {
  CCode* code = Code("pushi 5; conv.i.v; ret.v");
  ASSERT_TRUE(VMBuffer_Decode(code->m_bytecode));
  auto* start = const_cast<uint8_t*>(code->m_bytecode->code);
  uint8_t stray[8] = {};
  const struct {
    uint8_t* address;
    bool taken;
  } kCases[] = {{start + 1, false}, {start + 2, false}, {stray, false}, {start + 4, true}, {start, true}};
  for (const auto& c : kCases) {
    m_debugger.Send(Request(9).U32(1).U64(uint64_t(uintptr_t(c.address))).U32(1).U32(0));
    EXPECT_TRUE(m_debugger.Silent());
    EXPECT_EQ(Breakpoints_Find(c.address) >= 0, c.taken) << (c.address - start);
  }
  uint8_t zero[8] = {};
  EXPECT_EQ(std::memcmp(stray, zero, sizeof stray), 0);  // nothing written there
  m_debugger.Send(Request(9).U32(1).U64(uint64_t(uintptr_t(start))).U32(0).U32(0));
  EXPECT_TRUE(m_debugger.Silent());
  EXPECT_LT(Breakpoints_Find(start), 0);
}

// A debugger that leaves while its breakpoints are armed (as when its thread
// serves a modal dialog) leaves the code as it was.
TEST_F(DebugLinkTest, ALeavingDebuggerTakesItsArmedBreakpointsOutOfTheCode) {
  CCode* code = Code("pushi 5; conv.i.v; ret.v");
  ASSERT_TRUE(VMBuffer_Decode(code->m_bytecode));
  auto* start = const_cast<uint8_t*>(code->m_bytecode->code);
  uint32_t original = 0;
  std::memcpy(&original, start, 4);
  m_debugger.Send(Request(9).U32(1).U64(uint64_t(uintptr_t(start))).U32(1).U32(0));
  EXPECT_TRUE(m_debugger.Silent());
  uint32_t word = 0;
  std::memcpy(&word, start, 4);
  ASSERT_EQ(word, VM_BREAKPOINT_WORD);  // armed after the pass
  {
    CConsoleCapture quiet;
    Server_DebuggerHooks.disconnected();
  }
  std::memcpy(&word, start, 4);
  EXPECT_EQ(word, original);
  EXPECT_LT(Breakpoints_Find(start), 0);
  EXPECT_EQ(Run(code).v.real, 5.0);
}

TEST_F(DebugLinkTest, WatchBlobsRunOnlyWhenTheyStayInsideTheirCodeAndVerify) {
  const std::vector<uint8_t> good = vmtest::Assemble("push.d 2.5; conv.d.v; ret.v");
  std::vector<uint8_t> bad = good;
  bad[3] = 0xEE;  // an opcode the verifier does not know
  const std::string unknownName = "no_such_variable_anywhere";
  Request watches(10);
  watches.U32(5);
  Blob(watches.U32(1), good);
  Blob(watches.U32(2), good, {uint32_t(good.size()) + 8});  // a patch past the code
  Blob(watches.U32(3), bad);
  // A variable fixup naming a variable nobody knows.
  watches.U32(4).Name("expr").U32(uint32_t(good.size())).Raw(good.data(), good.size());
  watches.U32(1).Name(unknownName).U32(1).U32(1).U32(0);
  watches.U32(0).U32(0).U32(0);
  // Well formed, but it would hand a real's bits on as a string pointer.
  Blob(watches.U32(5), vmtest::Assemble("push.d 2.5; conv.d.v; ret.s"));
  const std::vector<uint8_t> reply = Ask(watches);
  WireReader r = Body(reply, 10);
  ASSERT_EQ(r.U32(), 5u);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), uint32_t(VALUE_REAL));
  EXPECT_EQ(r.F64(), 2.5);
  for (uint32_t id : {2u, 3u, 4u, 5u}) {
    EXPECT_EQ(r.U32(), id);
    EXPECT_EQ(r.U32(), uint32_t(VALUE_STRING));
    EXPECT_EQ(r.String(), "Unable to evaluate") << id;
  }
  EXPECT_EQ(r.Left(), 0u);
}

// A breakpoint on `pushi 5`: a condition of 0 lets it run on, one that
// raises an error stops there; the instruction runs once either way.
TEST_F(DebugLinkTest, ConditionsDecideWhetherABreakpointStops) {
  RecordStops();
  CCode* code = Code("pushi 5; conv.i.v; ret.v");
  ASSERT_TRUE(VMBuffer_Decode(code->m_bytecode));
  const uint64_t at = uint64_t(uintptr_t(code->m_bytecode->code));
  const std::string unset = std::to_string(Variable_IdForName("link_never_set"));
  const struct {
    const char* name;
    std::string condition;
    size_t stops;
  } kCases[] = {{"zero", "push.d 0; conv.d.v; ret.v", 0},
                {"one", "push.d 1; conv.d.v; ret.v", 1},
                {"an error", "push.v -5 " + unset + "; ret.v", 1},
                {"ill-typed", "push.d 1; conv.d.v; ret.s", 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> blob = BlobBytes(vmtest::Assemble(c.condition));
    m_debugger.Send(Request(9).U32(1).U64(at).U32(1).U32(uint32_t(blob.size())).Raw(blob.data(), blob.size()));
    EXPECT_TRUE(m_debugger.Silent());
    Stops().stops.clear();
    Stops().answers = {Request(4)};
    Runner_Running = true;
    const CValue result = Run(code);
    Runner_Running = m_savedRunning;
    EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
    EXPECT_EQ(result.v.real, 5.0);
    EXPECT_EQ(Stops().stops.size(), c.stops);
    EXPECT_FALSE(Debug_IsPaused());
    m_debugger.Send(Request(9).U32(1).U64(at).U32(0).U32(0));
    EXPECT_TRUE(m_debugger.Silent());
  }
}

// main: m1 `pushi 1; popz.i`, m2 the call and its popz, m3 `exit.e`; the
// callee: c1 `pushi 2; popz.i`, c2 `pushi 3; ret.i`. A breakpoint in c1,
// then step over twice: c2 at the same depth, then m2 in the caller.
TEST_F(DebugLinkTest, StepOverFromACalledScriptStopsAtTheNextLineOfTheSameOrAnOuterDepth) {
  RecordStops();
  CCode* callee = Code("pushi 2; popz.i; pushi 3; ret.i");
  WithSource(callee, "c1\nc2\n", {{0, 0}, {8, 3}});
  Scripts().push_back(callee);
  CCode* main = Code("pushi 1; popz.i; call.i 100000 0; popz.v; exit.e");
  WithSource(main, "m1\nm2\nm3\n", {{0, 0}, {8, 3}, {20, 6}});
  ASSERT_TRUE(VMBuffer_Decode(callee->m_bytecode));
  m_debugger.Send(Request(9).U32(1).U64(uint64_t(uintptr_t(callee->m_bytecode->code))).U32(1).U32(0));
  EXPECT_TRUE(m_debugger.Silent());
  Stops().answers = {Request(6).U32(1), Request(6).U32(1), Request(4)};
  Runner_Running = true;
  Run(main);
  Runner_Running = m_savedRunning;
  EXPECT_TRUE(Faults().empty()) << (Faults().empty() ? "" : Faults()[0]);
  EXPECT_EQ(Stops().stops, std::vector<std::string>({"c1", "c2", "m2"}));
  EXPECT_FALSE(Debug_IsPaused());
}

TEST_F(DebugLinkTest, AModalDialogRunsTheDebuggerThreadWhileTheDebuggerIsConnected) {
  static int32_t s_threadStarts;
  static bool s_servedWhileBlocked;
  static LoopbackDebugger* s_debugger;
  s_threadStarts = 0;
  s_servedWhileBlocked = false;
  s_debugger = &m_debugger;
  const DialogDebugHooks saved = DialogDebug_Hooks;
  DialogDebug_Hooks.startThread = [] {
    ++s_threadStarts;
    Debug_StartDebuggerThread();
    // The main thread is blocked in the dialog: the thread answers.
    s_debugger->Send(Request(15));
    s_servedWhileBlocked = s_debugger->Reply(false).size() == 16;
  };
  {
    CConsoleCapture quiet;
    CallBuiltin("show_message", {CValue("hello")});
  }
  DialogDebug_Hooks = saved;
  EXPECT_EQ(s_threadStarts, 1);
  EXPECT_TRUE(s_servedWhileBlocked);
  EXPECT_FALSE(Debug_DebuggerThreadRunning());
  ASSERT_EQ(DebugLog_Count(), 1);
  EXPECT_STREQ(DebugLog_Entry(0)->text, "Show modal dialog");
}

TEST_F(DebugLinkTest, AScriptErrorWaitsForTheDebuggerAndReachesItsPausedState) {
  m_debugger.Send(Request(11).S32(0));
  m_debugger.Send(Request(4));
  Runner_Running = true;
  ASSERT_TRUE(CodeEntriesError_Hooks.debuggerConnected());
  CodeEntriesError_Hooks.debuggerShowAndWait("boom in step");
  Runner_Running = m_savedRunning;
  const std::vector<uint8_t> reply = m_debugger.Reply(false);
  WireReader r = Body(reply, 11);
  EXPECT_EQ(r.U32(), 1u);  // paused
  r.Skip(4 + 8);
  EXPECT_EQ(r.U64(), ~uint64_t(0));  // no interpreter context
  EXPECT_EQ(r.U32(), 0u);            // globals
  EXPECT_EQ(r.String(), "");         // console text
  r.Skip(6 * 4);
  EXPECT_EQ(r.U32(), 0u);  // room instances
  EXPECT_EQ(r.U32(), 0u);  // render state
  EXPECT_EQ(r.U32(), 0u);  // textures
  EXPECT_EQ(r.U32(), 0u);  // surfaces
  EXPECT_EQ(r.String(), "boom in step");
  EXPECT_EQ(r.Left(), 0u);
  EXPECT_FALSE(Debug_IsPaused());
}

// Without a server (the state start-up leaves) every hook takes its
// no-debugger path.
TEST(DebugLinkInertTest, WithoutAServerEveryHookIsInert) {
  ASSERT_FALSE(Debug_ServerExists());
  ASSERT_EQ(Run_Hooks.debugInit, &Debug_Init) << "start-up runs the step";
  Run_Hooks.debugInit();
  EXPECT_FALSE(Debug_ServerExists());
  const int32_t before = Debug_FpsHistoryCount();
  Debug_Tick();
  EXPECT_EQ(Debug_FpsHistoryCount(), before);
  EXPECT_FALSE(VM_DebugServerExists());
  EXPECT_FALSE(Run_Hooks.debuggerAwaited());
  EXPECT_FALSE(CodeEntriesError_Hooks.debuggerConnected());
  static int32_t s_threadStarts;
  s_threadStarts = 0;
  const DialogDebugHooks saved = DialogDebug_Hooks;
  DialogDebug_Hooks.startThread = [] { ++s_threadStarts; };
  DebugLog_Reset();
  {
    CConsoleCapture quiet;
    CallBuiltin("show_message", {CValue("hello")});
  }
  DialogDebug_Hooks = saved;
  EXPECT_EQ(s_threadStarts, 0);
  EXPECT_EQ(DebugLog_Count(), 0);  // no "Show modal dialog" without a debugger
  EXPECT_EQ(Debug_WaitWhilePaused(), 0);
  EXPECT_FALSE(Debug_IsPaused());
  EXPECT_FALSE(Runner_WaitForDebugger);
}

}  // namespace link_protocol_test
