// One simulated rollback frame with 100 managed instances (each moved by the
// update and carrying a few variables): a sync-test frame (save, load of the
// previous frame, re-simulation and both checksums) against a single-player
// frame (inputs and the update only). The update phase is the benchmark's
// own step group; every other frame service is empty.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/RollbackRoom.h"
#include "engine/net/rollback/RollbackGame.h"
#include "engine/net/rollback/RollbackInput.h"
#include "engine/platform/Console.h"
#include "engine/room/Room.h"
#include "engine/run/FrameLoop.h"
#include "engine/value/Instance.h"

namespace {

struct RollbackFrameWorld {
  CRollbackBenchRoom room;
  RunHooks savedRun{};

  RollbackFrameWorld(int32_t count, int32_t mode) : room(count, 4) {
    savedRun = Run_Hooks;
    Run_Hooks = RunHooks{};
    static std::vector<CInstance*>* moved = nullptr;
    moved = &room.instances;
    Run_Hooks.step = [](int32_t kind) {
      if (kind == 0)
        for (CInstance* i : *moved) i->m_x += 1.0f;
    };
    RollbackGlobals& g = Rollback_Globals;
    g.sessionMode = mode;
    g.playerCount = mode == ROLLBACK_MODE_SYNCTEST ? 2 : 1;
    g.localPlayer = 0;
    g.session = new RollbackSession();
    RollbackSession_Init(g.session);
    RollbackInput_DefineDefault();
    if (mode == ROLLBACK_MODE_SYNCTEST)
      RollbackSession_StartSyncTest(g.session, Rollback_Listener(), "synctest", 2, RollbackInput_GetSize(), false,
                                    false);
    else
      RollbackSession_StartSinglePlayer(g.session, Rollback_Listener(), false, false);
    CConsoleCapture quiet(PlatformConsole::Output);
    RollbackSession_Poll(g.session);
  }
  ~RollbackFrameWorld() {
    Rollback_ResetAll();
    RollbackInput_Reset();
    Run_Hooks = savedRun;
  }

  // The step's share of a frame: local input, then the frame.
  void Frame() {
    const uint8_t* local = RollbackInput_SampleLocal();
    RollbackSession_SubmitInput(Rollback_Globals.session, 0, local, RollbackInput_GetSize());
    RollbackStep_AdvanceFrame();
  }
};

void BM_RollbackSyncTestFrame(benchmark::State& state) {
  RollbackFrameWorld world(100, ROLLBACK_MODE_SYNCTEST);
  world.Frame();  // the first frame is not verified
  for (auto _ : state) world.Frame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RollbackSyncTestFrame)->Unit(benchmark::kMicrosecond);

void BM_RollbackSinglePlayerFrame(benchmark::State& state) {
  RollbackFrameWorld world(100, ROLLBACK_MODE_SINGLE);
  for (auto _ : state) world.Frame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RollbackSinglePlayerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
