// The net area's start-up: the HTTP built-ins at their place in the file
// group, the client's reaping and stopping of workers in the asynchronous
// pass and its shutdown, the "Networking.." group, the per-frame network
// pass after the Begin Step events, the sockets' release at game end, and
// the live-wallpaper link's variables, start and per-frame pass, and the
// downloads of sprites added from URLs.
#include "engine/net/NetRegister.h"

#include "engine/data/Async.h"
#include "engine/data/DataRegister.h"
#include "engine/net/HttpBuiltins.h"
#include "engine/net/HttpClient.h"
#include "engine/net/NetBuiltins.h"
#include "engine/net/SocketTable.h"
#include "engine/net/Wallpaper.h"
#include "engine/net/rollback/RollbackRegister.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/RunRegister.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/sprite/SpriteLoad.h"

void Net_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Data_Register();
  Run_Register();
  Rollback_Register();
  FileGroup_Hooks.registerHttpBuiltins = &HttpBuiltins_Register;
  Async_Hooks.httpReapThreads = &Http_ReapThreads;
  Async_Hooks.httpStopWorkers = &Http_StopWorkers;
  BuiltinGroup_Install(BUILTIN_GROUP_NETWORKING, &Network_InitFunctions);
  Run_Hooks.networkEvents = &Network_Update;
  Run_Hooks.networkShutdown = &Network_Shutdown;
  BuiltinVariable_Hooks.registerWallpaperConfig = &Wallpaper_RegisterVariables;
  Run_Hooks.wallpaperNetworkStart = &Wallpaper_StartNetwork;
  Run_Hooks.wallpaperNetwork = &Wallpaper_ProcessNetwork;
  Net_ProvideRunnerInterface();
  // Sprites added from URLs download through the client, as the HTTP
  // built-ins do: the scripts' time-out, and the client marked as used.
  SpriteLoad_Hooks.httpGet = [](const char* url, AsyncCompleteFn onComplete, AsyncCleanupFn onCleanup, void* user) {
    Http_SetUsed(true);
    return Http_Get(url, onComplete, onCleanup, user, Http_ConnectTimeout());
  };
}
