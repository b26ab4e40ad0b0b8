// The net area's start-up: the HTTP built-ins at their place in the file
// group, and the client's reaping and stopping of workers in the
// asynchronous pass and its shutdown.
#include "engine/net/NetRegister.h"

#include "engine/data/Async.h"
#include "engine/data/DataRegister.h"
#include "engine/net/HttpBuiltins.h"
#include "engine/net/HttpClient.h"

void Net_Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Data_Register();
  FileGroup_Hooks.registerHttpBuiltins = &HttpBuiltins_Register;
  Async_Hooks.httpReapThreads = &Http_ReapThreads;
  Async_Hooks.httpStopWorkers = &Http_StopWorkers;
  Net_ProvideRunnerInterface();
}
