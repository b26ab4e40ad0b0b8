// Fuzz target of the command-line parser: any byte string (with a NUL
// appended) is a command line. Parsing must never write outside the token
// buffer or keep a token longer than it, the parameter list must never pass
// its limit, and the relaunch line of a game file must read back as that file. Every option is then
// reset again, so runs do not depend on each other.
// Built with -DCOMMANDLINE_FUZZ_WRITE_SEEDS it is instead a program that
// writes a seed corpus of typical lines to a folder.
// Build and run: scripts/fuzz.sh commandline [seconds]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/Console.h"
#include "engine/run/CommandLine.h"
#include "engine/run/RunConsole.h"
#include "engine/run/RunServices.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/GC.h"
#include "tools/fuzz/FuzzSeeds.h"

namespace {

// A token fits the buffer. (Where a cut falls is a unit test's matter: the
// input need not be UTF-8 at all, and such bytes are kept as they are.)
bool Fits(const char* token) { return token != nullptr && std::strlen(token) < size_t(kCommandLineTokenMax); }

}  // namespace

#ifdef COMMANDLINE_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  const char* seeds[] = {
      "runner -game \"/games/road trip/data.win\" -noaudio",
      "runner -debug -trace -vmtrace -ext -noerrors -oldexec -inawindow",
      "runner -sleepmargin 4 -monitor span -profiledump p.txt 120 -headless",
      "runner -exit next.win -output o.txt -debugoutput d.txt -record r.bin -playback p.bin",
      "\"runner\" -monitor 2 -dir \"a b\" -zqrdebugpath x.zqrdebug -multivb -novb -manualvsync -game",
  };
  return FuzzSeeds_Main(argc, argv, seeds, [](const char* s) { return FuzzSeedBytes{s, std::strlen(s)}; });
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CConsoleCapture* quiet = new CConsoleCapture();  // warnings are expected; keep the output readable
  (void)quiet;
  std::string line(reinterpret_cast<const char*>(data), size);
  CommandLine_Parse(line.c_str());
  if (CommandLine_ParameterCount() > kCommandLineMaxParameters) std::abort();
  for (int32_t i = 0; i < CommandLine_ParameterCount(); ++i)
    if (!Fits(CommandLine_Parameter(i))) std::abort();
  if (!Fits(CommandLine_Token())) std::abort();
  // The relaunch line of whatever file the line named parses back to it.
  if (!CommandLine_Options.gameFile.empty() && CommandLine_Options.gameFile.find('"') == std::string::npos) {
    const std::string file = CommandLine_Options.gameFile;
    CommandLine_Parse(CommandLine_RelaunchLine(file).c_str());
    if (file.size() < 4000 && CommandLine_Options.gameFile != file) std::abort();
  }
  quiet->Clear();
  CommandLine_ResetAll();
  CommandLine_Parse(nullptr);
  Options_Headless = false;
  GC_SetHeadless(false);
  GC_SetAutomatic(true);
  Console_ResetFiles();
  return 0;
}
#endif
