// Process_Change over posix_spawn. The child finds the block's descriptor in
// QUORVANE_RUNNER_BLOCK_HANDLE (inherited: the memfd is not close-on-exec).
#include "engine/run/ProcessChange.h"

#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/PlatformFile.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/run/CommandLine.h"
#include "engine/run/RunServices.h"
#include "engine/run/Window.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/builtins/MiscBuiltins.h"

// Replaces the running game with another process while keeping the window's state. The window's
// size, position and styles go into the shared block, the block is exported, and the child is
// spawned with the current environment. After a successful start this process shuts down its
// services and polls both the block's frame counter and the child's exit. The counter is how the
// child reports back, so both processes must keep the same block mapped. A failed start returns to
// the caller with the services still running.
extern char** environ;

ProcessChangeHooks ProcessChange_Hooks = {};

namespace {

constexpr size_t kProgramLimit = 1024;

// The exit hook may return, so callers return right after this call. Without a hook, _Exit ends
// the process at once, skipping static destructors and atexit handlers.
void ChangeExit(int code) {
  if (RunServices_Hooks.exitProcess != nullptr) {
    RunServices_Hooks.exitProcess(code);
    return;
  }
  std::_Exit(code);
}

// Borrows the command line's own tokenizer, which keeps its state and parameter list globally. The
// count taken first marks where the borrowed entries begin, so they can be dropped again
// afterwards. Empty tokens add no argument.
std::vector<std::string> SplitParameters(const char* text) {
  std::vector<std::string> out;
  const int32_t kept = CommandLine_ParameterCount();
  const int32_t length = int32_t(std::string(text).size());
  int32_t at = 0;
  while (at < length) {
    at = CommandLine_NextToken(at, text);
    if (*CommandLine_Token() != '\0') out.emplace_back(CommandLine_Token());
  }
  // Splitting is all that was wanted: the game's own parameters stay as they were.
  CommandLine_DropParametersFrom(kept);
  return out;
}

void StoreWindowState() {
  SharedRunnerBlock& b = SharedBlock_Get();
  CPlatformWindow& window = PlatformWindow_Get();
  int32_t w = 0, h = 0, x = 0, y = 0;
  window.GetClientSize(&w, &h);
  window.GetClientScreenPosition(&x, &y);
  b.windowWidth = w;
  b.windowHeight = h;
  b.windowX = x;
  b.windowY = y;
  const WindowState& s = Window_State;
  // The visible bit is cleared in the style for creation and set in the current style, whatever
  // the window's state is now.
  b.createStyle = s.style & ~kWindowStyleVisible;
  b.currentStyle = s.style | kWindowStyleVisible;
  b.borderlessStyle = s.borderlessStyle;
  b.windowedStyle = s.windowedStyle;
}

}  // namespace

// The working directory is used only when program is empty. With a named program it is ignored and
// the child starts in this process's directory.
void Process_Change(const char* program, const char* parameters, const char* workingDirectory) {
  std::string path = program != nullptr ? program : "";
  std::string directory;
  if (path.empty()) {
    path = Program_GetPath();
    if (path.empty() || path.size() >= kProgramLimit) return;
    directory = PlatformFile_WorkingDirectory();
    // Joined with nothing in between, so the separator has to come from one of the two parts.
    directory += workingDirectory != nullptr ? workingDirectory : "";
    if (directory.size() >= PATH_MAX) {
      // A cut path would name some other folder.
      DebugConsole->Output("game_change(): the working directory is longer than the path limit\n");
      return;
    }
    DebugConsole->Output("Setting workingdir to %s\n", directory.c_str());
  }
  StoreWindowState();
  SharedBlock_Export();
  SharedRunnerBlock& b = SharedBlock_Get();
  // Read before the spawn, so that even a frame shown at once by a fast child counts as a change.
  const int32_t presented = b.framesPresented;

  std::vector<std::string> args = SplitParameters(parameters != nullptr ? parameters : "");
  args.insert(args.begin(), path);
  // These pointers lead into the strings of args, so args must not change until the spawn has
  // returned. The program path is entry 0 and a null ends the list.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t child = 0;
  // posix_spawn returns the error number itself instead of setting errno, and it does not search
  // PATH.
  const int error = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  SharedBlock_ClearExport();
  if (error != 0) {
    DebugConsole->Output("CreateProcess() failed with error code: 0x%x\n", unsigned(error));
    return;
  }
  b.childThreadId = uint32_t(child);
  if (b.fullScreen != 0 && b.borderlessKind == 0) {
    DebugConsole->Output(
        "WARNING: game_change() called while in full-screen mode! This will not transition cleanly due to mode "
        "switching. Use of windowed/borderless full-screen is suggested instead.");
    if (ProcessChange_Hooks.leaveFullScreen) ProcessChange_Hooks.leaveFullScreen();
    // Set again after the hook, so the block still tells the child about full screen whatever
    // leaving it did to the field.
    b.fullScreen = 1;
  }
  // Comes after the error return above, because the game could not go on once its services were
  // gone.
  if (ProcessChange_Hooks.shutdownServices) ProcessChange_Hooks.shutdownServices();
  // Until the new process shows a frame, or ends without one (then its code is ours).
  for (;;) {
    if (b.framesPresented != presented) {
      ChangeExit(0);
      return;
    }
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      // The child may present and exit between the first test and waitpid. If the counter goes
      // from 7 to 8 in that gap and the child exits with 3, this second look gives 0 instead of 3.
      if (b.framesPresented != presented) {
        ChangeExit(0);
      } else {
        // A child ended by a signal has no exit code, so 1 stands in for it.
        ChangeExit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
      }
      return;
    }
    // One million nanoseconds, a pause of 1 ms between polls.
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

// The script gives the directory first and the parameters second, the reverse of Process_Change.
// The empty program selects this runner.
void F_GameChange(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  const std::string directory = ZqrGS(args, 0);
  const std::string parameters = ZqrGS(args, 1);
  Process_Change("", parameters.c_str(), directory.c_str());
}
