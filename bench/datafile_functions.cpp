// Both passes of the data file reader over N scripts and N function records
// naming them (the last names first), at 10^4 and 10^5: the records bind
// through the script name index, so the time per record stays flat. The
// ratio benchmark loads both sizes each iteration and reports the time of
// 10^5 over the time of 10^4 (10 for linear growth; the old scan per record
// gave about 170). peak_MiB: the memory manager's peak while the file was
// read in and loaded, over the heap in use before (the smaller size runs
// first, so its peak does not hide the larger one's; the file is written in
// a child process, as the writer's working memory is ten times the file's).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/MemoryManager.h"
#include "tools/datafile/DataFileWriter.h"

namespace {

DataFileImage FunctionRecordsFile(int32_t count) {
  CDataFileWriter w;
  DataFileHeaderDesc h;
  h.version = 17;
  DataFileWrite_GEN8(w, h);
  w.StringTable();
  std::vector<DataFileScriptDesc> scripts;
  std::vector<DataFileFunctionDesc> functions;
  for (int32_t i = 0; i < count; ++i) {
    scripts.push_back({"qxl_Script_s" + std::to_string(i), 0});
    functions.push_back({"qxl_Script_s" + std::to_string(count - 1 - i), {}});
  }
  DataFileWrite_SCPT(w, scripts);
  DataFileWrite_FUNC(w, 17, functions);
  return w.Finish();
}

// Every byte of the buffer through the pipe end; false when it closed.
bool PipeAll(int fd, uint8_t* data, size_t size, bool reading) {
  while (size > 0) {
    const ssize_t n = reading ? read(fd, data, size) : write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// FunctionRecordsFile written by a child process and read back into a
// block of its size: this process's memory manager sees only the file.
DataFileImage FunctionRecordsFileApart(int32_t count) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    DataFileImage image = FunctionRecordsFile(count);
    uint64_t size = image.bytes.size();
    const bool sent = PipeAll(fds[1], reinterpret_cast<uint8_t*>(&size), sizeof size, false) &&
                      PipeAll(fds[1], image.bytes.data(), image.bytes.size(), false);
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  DataFileImage image;
  uint64_t size = 0;
  if (child > 0 && PipeAll(fds[0], reinterpret_cast<uint8_t*>(&size), sizeof size, true)) {
    image.bytes.resize(size);
    if (!PipeAll(fds[0], image.bytes.data(), size, true)) image.bytes.clear();
  }
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return image;
}

void QuietLoadHooks() {
  GameData_Hooks = {};
  GameData_Hooks.initQXLFunctions = [] {};
  GameData_Hooks.exitProcess = [](int) {};
}

// Seconds of one load of both passes.
double LoadOnce(DataFileImage& image) {
  const auto start = std::chrono::steady_clock::now();
  Wad_PreScan(image.Data(), image.Size());
  benchmark::DoNotOptimize(Wad_ProcessChunks(image.Data(), image.Size()));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ForgetLoad() {
  Script_Free();
  GameData_SetWalkImage(nullptr, 0);
  GameData_Free();
}

void BM_LoadFunctionRecords(benchmark::State& state) {
  QuietLoadHooks();
  const int64_t heapBefore = MemoryManager_HeapBytes();
  DataFileImage image = FunctionRecordsFileApart(int32_t(state.range(0)));
  if (image.Size() == 0) {
    state.SkipWithError("the child process wrote no file");
    return;
  }
  for (auto _ : state) LoadOnce(image);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  state.counters["file_MB"] = double(image.Size()) / 1e6;
  state.counters["peak_MiB"] = double(MemoryManager_PeakBytes() - heapBefore) / double(1 << 20);
  ForgetLoad();
  GameData_Hooks = {};
}

void BM_LoadFunctionRecordsRatio(benchmark::State& state) {
  QuietLoadHooks();
  DataFileImage small = FunctionRecordsFile(10000);
  DataFileImage large = FunctionRecordsFile(100000);
  double bestSmall = 1e9, bestLarge = 1e9;
  for (auto _ : state) {
    bestSmall = std::min(bestSmall, LoadOnce(small));
    bestLarge = std::min(bestLarge, LoadOnce(large));
  }
  state.counters["ratio_1e5_to_1e4"] = bestLarge / bestSmall;
  state.counters["ms_1e4"] = bestSmall * 1e3;
  state.counters["ms_1e5"] = bestLarge * 1e3;
  ForgetLoad();
  GameData_Hooks = {};
}

}  // namespace

BENCHMARK(BM_LoadFunctionRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFunctionRecordsRatio)->Unit(benchmark::kMillisecond);
