// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for the client
// tests: each connection carries one request, which is recorded before its
// route's handler writes whatever bytes the test scripts (lengths, chunks,
// cuts, duplicate headers, redirects). Handlers may wait on named gates that
// the test opens, so a test can hold transfers open for as long as it needs.
// Invariant: after Stop (or destruction) no thread of the server runs and
// every gate is open, so a stopping test never hangs on a held transfer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httptest {

struct Received {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;

  // The first header of that name (any case), "" when absent.
  std::string Header(const char* name) const {
    for (const auto& h : headers) {
      if (strcasecmp(h.first.c_str(), name) == 0) return h.second;
    }
    return {};
  }
  bool Has(const char* name) const {
    for (const auto& h : headers) {
      if (strcasecmp(h.first.c_str(), name) == 0) return true;
    }
    return false;
  }
};

class HttpTestServer;

// The connection a handler writes its response to.
struct Connection {
  int fd;
  HttpTestServer* server;
  bool Send(std::string_view bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
};

using Handler = std::function<void(const Received&, Connection&)>;

// A whole response with a length.
inline std::string Response(int status, const std::string& headerLines, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\n" + headerLines + "Content-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class HttpTestServer {
 public:
  HttpTestServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0) {
      std::abort();
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~HttpTestServer() { Stop(); }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + target;
  }

  // Exact targets (path and query); anything else answers 404.
  void Route(const std::string& target, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[target] = std::move(handler);
  }

  std::vector<Received> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  // The first request with that target; false when none arrived.
  bool RequestFor(const std::string& target, Received* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Received& r : received_) {
      if (r.target == target) {
        *out = r;
        return true;
      }
    }
    return false;
  }
  bool Arrived(const std::string& target) const {
    Received ignored;
    return RequestFor(target, &ignored);
  }

  void OpenGate(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_.insert(name);
    changed_.notify_all();
  }
  // In a handler: returns once the gate is open or the server stops.
  void WaitGate(const std::string& name) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || open_.count(name) != 0; });
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
      changed_.notify_all();
    }
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    std::vector<std::thread> connections;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connections.swap(connections_);
    }
    for (std::thread& t : connections) t.join();
  }

 private:
  void AcceptLoop() {
    for (;;) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) {
        if (fd >= 0) ::close(fd);
        return;
      }
      if (fd < 0) continue;
      connections_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // Reads one request; false when the peer went away first.
  bool ReadRequest(int fd, Received* out) {
    std::string bytes;
    char block[4096];
    size_t headEnd;
    while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadSome(fd, block, sizeof block, &bytes) || bytes.size() > (1u << 20)) return false;
    }
    const std::string head = bytes.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    const size_t space2 = requestLine.find(' ', space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos) return false;
    out->method = requestLine.substr(0, space1);
    out->target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    while (lineEnd != std::string::npos) {
      const size_t start = lineEnd + 2;
      lineEnd = head.find("\r\n", start);
      const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      size_t valueStart = colon + 1;
      while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
      out->headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
    }
    const size_t length = size_t(std::strtoul(out->Header("Content-Length").c_str(), nullptr, 10));
    out->body = bytes.substr(headEnd + 4);
    while (out->body.size() < length) {
      if (!ReadSome(fd, block, sizeof block, &out->body)) return false;
    }
    return true;
  }

  // Waits for bytes in short polls, so that a stop is noticed.
  bool ReadSome(int fd, char* block, size_t size, std::string* into) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return false;
      }
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, 20);
      if (ready < 0) return false;
      if (ready == 0) continue;
      const ssize_t n = ::recv(fd, block, size, 0);
      if (n <= 0) return false;
      into->append(block, size_t(n));
      return true;
    }
  }

  void Serve(int fd) {
    Received request;
    if (ReadRequest(fd, &request)) {
      Handler handler;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(request);
        auto it = routes_.find(request.target);
        if (it != routes_.end()) handler = it->second;
      }
      Connection connection{fd, this};
      if (handler) {
        handler(request, connection);
      } else {
        connection.Send(Response(404, "", "no route"));
      }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::set<std::string> open_;
  std::map<std::string, Handler> routes_;
  std::vector<Received> received_;
  std::vector<std::thread> connections_;
};

}  // namespace httptest
