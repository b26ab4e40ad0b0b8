// The HTTP tests' world: the asynchronous pass with its logged fake dispatch
// (tests/data/async_fixture.h), the client's reaper and stopper in its hooks,
// a save area in a scratch folder, the HTTP built-ins, and a local server.
// Invariant: a test leaves no worker, request, cookie, flag, time-out or
// root behind, whatever it left running.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "engine/data/FileRoots.h"
#include "engine/net/HttpBuiltins.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Console.h"
#include "engine/script/BuiltinTable.h"
#include "tests/data/async_fixture.h"
#include "tests/net/http_test_server.h"

namespace httptest {

using asynctest::Fired;
using asynctest::TheLog;

class HttpTest : public asynctest::AsyncTest {
 protected:
  void ProvideBuiltins() override {
    if (BuiltinFunction_IndexOf("http_get") < 0) HttpBuiltins_Register();
  }
  void SetUp() override {
    AsyncTest::SetUp();
    Async_Hooks.httpReapThreads = &Http_ReapThreads;
    Async_Hooks.httpStopWorkers = &Http_StopWorkers;
    char pattern[] = "/tmp/engine-http-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    save_ = root_ + "/save";
    std::filesystem::create_directories(save_);
    LoadSave_SetSaveDirectory((save_ + "/").c_str());
  }
  void TearDown() override {
    server.Stop();  // held transfers end first, so the workers join at once
    Http_Shutdown();
    Http_SetUsed(false);
    Http_SetConnectTimeout(kHttpDefaultConnectTimeout);
    LoadSave_SetSaveDirectory(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    AsyncTest::TearDown();
  }

  // Runs passes until done() holds, at most about five seconds.
  template <class Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      Async_ProcessRequests();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // The completion event of a request (an event 62 whose map holds "http_status").
  static const Fired* Completion(int32_t id) {
    for (const Fired& f : TheLog().fired) {
      if (f.number != ASYNC_EVENT_HTTP || f.content.count("http_status") == 0) continue;
      auto it = f.content.find("id");
      if (it != f.content.end() && it->second == std::to_string(id)) return &f;
    }
    return nullptr;
  }
  const Fired* AwaitCompletion(int32_t id) {
    PumpUntil([id] { return Completion(id) != nullptr; });
    return Completion(id);
  }

  // A map's value as the log writes it: texts quoted, numbers in %g.
  static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

  // A free loopback port that nothing listens on.
  static int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }

  HttpTestServer server;
  std::string root_;
  std::string save_;
};

}  // namespace httptest
