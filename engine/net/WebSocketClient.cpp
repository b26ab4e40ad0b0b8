// The worker of a WebSocket client. Its socket is non-blocking and every
// wait polls it together with a wake descriptor, so a destructor, a queued
// send or a freed receive queue interrupts any wait at once. TLS verifies
// the peer's chain and its host name (or IP address). The upgrade is checked
// as a client must: status 101, Upgrade websocket, Connection upgrade and
// the accept hash of our key.
#include "engine/net/WebSocketClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/net/NetAddress.h"
#include "engine/net/NetLimits.h"
#include "engine/platform/Console.h"
#include "engine/value/Hash.h"

namespace {

// Guards the path because worker threads read it while another thread may set it. The getter
// returns a copy, so nobody uses the string outside the lock.
std::mutex g_trustMutex;
std::string g_trustFile;

std::string WebSocketTrustFile() {
  std::lock_guard<std::mutex> lock(g_trustMutex);
  return g_trustFile;
}

// The fixed text that the WebSocket protocol (RFC 6455) appends to the key before hashing.
constexpr const char* kWebSocketGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Lower-cased copy, for header names and tokens.
std::string WsLower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Computes the answer a server must give to our key: the SHA-1 of the key and the fixed GUID, in
// Base64. Upgrade compares it with the header received.
std::string WebSocket_AcceptValue(const std::string& key) {
  SHA1Context sha;
  SHA1_Begin(&sha);
  SHA1_AddBytes(&sha, key.data(), int64_t(key.size()));
  SHA1_AddBytes(&sha, kWebSocketGuid, int64_t(std::strlen(kWebSocketGuid)));
  SHA1_Finish(&sha);
  uint8_t digest[20];
  for (int i = 0; i < 5; ++i) {
    // The hash words are written out highest byte first: a state word of 0x12345678 becomes 12 34
    // 56 78.
    for (int b = 0; b < 4; ++b) digest[i * 4 + b] = uint8_t(sha.state[i] >> (24 - 8 * b));
  }
  // Twenty bytes become 28 Base64 characters, which fit here with the terminator.
  char text[32];
  Base64_EncodeToBuffer(digest, 20, text, sizeof text);
  return text;
}

// Null or an empty path selects OpenSSL's default certificate locations. The path is read when a
// TLS handshake is set up, so connections already open keep what they had.
void WebSocket_SetTrustFile(const char* path) {
  std::lock_guard<std::mutex> lock(g_trustMutex);
  g_trustFile = path != nullptr ? path : "";
}

WebSocketClient::~WebSocketClient() = default;

struct WebSocketReceivedMessage {
  std::vector<uint8_t> bytes;
  bool text = false;
};

// State shared by the worker thread and the owner's calls. The descriptor and TLS objects belong
// to the worker until it is joined. The three mutexes guard the outcome, the received messages and
// the frames to send; no code here holds two of them at once, so their order does not matter.
struct ZqrWebSocketClient::Impl {
  int32_t socketId;
  WebSocketUrl address;
  std::string protocol;
  int fd = -1;
  int wakeFd = -1;
  SSL_CTX* tlsContext = nullptr;
  SSL* tls = nullptr;
  // Atomic because the worker reads it without a lock. It is set once, by the destructor, and
  // never cleared.
  std::atomic<bool> stop{false};
  std::atomic<int64_t> readCalls{0};

  std::mutex stateMutex;
  std::condition_variable stateChanged;
  bool connecting = true;
  // Stays true after the connection is lost; disconnected tells the loss. A caller needs both to
  // know whether sending is possible.
  bool connected = false;
  bool failed = false;

  std::recursive_mutex receiveMutex;
  std::deque<WebSocketReceivedMessage> received;
  // The payload bytes waiting in received, without current. Pump stops reading while it is at or
  // above kNetMaxPacket.
  int64_t receivedBytes = 0;
  // Keeps the bytes alive that the pointers given out by Receive refer to, until the next
  // successful Receive replaces them.
  WebSocketReceivedMessage current;  // the message handed out last
  bool disconnected = false;

  std::recursive_mutex sendMutex;
  std::deque<std::vector<uint8_t>> sendQueue;  // whole frames, masked

  // ---- the worker's side -------------------------------------------------------

  void Wake() {
    const uint64_t one = 1;
    // The descriptor is missing when the constructor could not create it, and the destructor still
    // calls this.
    if (wakeFd >= 0) {
      // Adds one to the eventfd counter. A failed write can be ignored: if the counter is full, a
      // wake is already pending.
      ssize_t ignored = ::write(wakeFd, &one, sizeof one);
      (void)ignored;
    }
  }

  void DrainWake() {
    uint64_t value;
    // One read takes the counter back to zero, so several wakes merge into one. The worker must
    // therefore check every condition after a wake, not just one.
    ssize_t ignored = ::read(wakeFd, &value, sizeof value);
    (void)ignored;
  }

  // Waits until the socket is ready for events, or the wake descriptor
  // fires; false when the client is stopping. timeoutMs below 0: no limit.
  bool WaitIo(short events, int timeoutMs = -1) {
    // No events: only the wake counts (a hung-up socket would wake us at once).
    pollfd p[2] = {{events != 0 ? fd : -1, events, 0}, {wakeFd, POLLIN, 0}};
    // poll skips a negative descriptor. The result is not passed on: true can also follow a wake,
    // a timeout or a signal, so callers retry their operation instead of assuming the socket is
    // ready.
    const int rc = ::poll(p, 2, timeoutMs);
    // A wake used up inside a nested wait, such as during a pong, is not lost, because Pump looks
    // at the send queue and the byte count again before it next waits.
    if (rc > 0 && (p[1].revents & POLLIN) != 0) DrainWake();
    return !stop.load();
  }

  // A TLS read's or write's answer in the form below: the bytes moved, 0 at
  // the peer's close, -1 an error, -2 would block (*want: what to wait for).
  ssize_t TlsResult(int n, short* want) {
    if (n > 0) return n;
    // The direction to wait for is OpenSSL's choice, not the caller's: a read may need the socket
    // writable and a write may need it readable.
    switch (SSL_get_error(tls, n)) {
      case SSL_ERROR_WANT_READ:
        *want = POLLIN;
        return -2;
      case SSL_ERROR_WANT_WRITE:
        *want = POLLOUT;
        return -2;
      case SSL_ERROR_ZERO_RETURN:
        return 0;
      default:
        return -1;
    }
  }

  // >0 bytes, 0 end of stream, -1 error, -2 would block (*want: what to wait for).
  ssize_t TryRead(void* buffer, size_t size, short* want) {
    if (tls != nullptr) {
      // SSL_get_error also looks at the thread's error queue, so an old entry left there could
      // make this call look failed.
      ERR_clear_error();
      return TlsResult(SSL_read(tls, buffer, int(size)), want);
    }
    const ssize_t n = ::recv(fd, buffer, size, 0);
    if (n >= 0) return n;
    // An interrupted call is treated like one that would block; the caller polls and tries again.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      *want = POLLIN;
      return -2;
    }
    return -1;
  }

  ssize_t TryWrite(const void* data, size_t size, short* want) {
    if (tls != nullptr) {
      ERR_clear_error();
      return TlsResult(SSL_write(tls, data, int(size)), want);
    }
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      *want = POLLOUT;
      return -2;
    }
    return -1;
  }

  // Returns only when everything is written, an error occurs, or a wait finds the client stopping.
  // Writes that need no wait still go out while stopping, which the last FlushSends in Pump relies
  // on.
  bool WriteAll(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
      short want = 0;
      // After a would-block the same pointer and length are passed again, as OpenSSL requires for
      // a repeated SSL_write.
      const ssize_t n = TryWrite(p + done, size - done, &want);
      if (n > 0) {
        done += size_t(n);
      } else if (n == -2) {
        if (!WaitIo(want)) return false;
      } else {
        return false;
      }
    }
    return true;
  }

  // Blocking read of at most size bytes: >0, 0 end, -1 error or stopping.
  ssize_t ReadSome(void* buffer, size_t size) {
    for (;;) {
      short want = 0;
      const ssize_t n = TryRead(buffer, size, &want);
      if (n != -2) {
        // Counts only reads that brought data, not attempts that would block or ended.
        if (n > 0) readCalls.fetch_add(1);
        return n;
      }
      if (!WaitIo(want)) return -1;
    }
  }

  // The outcome is changed under the mutex, so WaitForConnection cannot miss it between its test
  // and its sleep.
  void SetFailed() {
    std::lock_guard<std::mutex> lock(stateMutex);
    connecting = false;
    failed = true;
    stateChanged.notify_all();
  }

  void SetConnected() {
    std::lock_guard<std::mutex> lock(stateMutex);
    connecting = false;
    connected = true;
    stateChanged.notify_all();
  }

  // Codes use Winsock numbering on this platform too; system errors are translated before they get
  // here.
  void LogFailure(uint32_t code) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): WebSocket connection failed (error code %u)\n",
                           socketId, code);
  }

  // Resolves the host and connects without blocking. On failure the descriptor is left in fd, and
  // the destructor closes it after the join.
  bool OpenTcp() {
    sockaddr_in6 peer;
    if (!Network_ResolveAddress(address.host.c_str(), &peer)) {
      LogFailure(11001);  // host not found
      return false;
    }
    peer.sin6_port = htons(address.port);
    fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      LogFailure(Network_LastSocketError());
      return false;
    }
    int off = 0;
    int on = 1;
    // With V6ONLY off, one IPv6 socket can also reach IPv4 hosts through mapped addresses.
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    // Sends small frames at once instead of holding them back to be combined.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
      if (errno != EINPROGRESS) {
        LogFailure(Network_LastSocketError());
        return false;
      }
      for (;;) {
        if (!WaitIo(POLLOUT)) return false;
        pollfd p{fd, POLLOUT, 0};
        // WaitIo also returns true for a wake, so the socket is asked again without waiting. A
        // failed connect ends the loop as well, since poll reports errors too.
        if (::poll(&p, 1, 0) > 0) break;  // not only the wake
      }
      int error = 0;
      socklen_t length = sizeof error;
      // Readiness alone does not mean success; SO_ERROR holds the real outcome of the connect.
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      if (error != 0) {
        LogFailure(Network_WinsockError(error));
        return false;
      }
    }
    return true;
  }

  // Sets up certificate checks before the handshake, then runs it on the non-blocking socket. As
  // in OpenTcp, whatever was created stays in the fields for the destructor to free.
  bool OpenTls() {
    tlsContext = SSL_CTX_new(TLS_client_method());
    if (tlsContext == nullptr) return false;
    SSL_CTX_set_min_proto_version(tlsContext, TLS1_2_VERSION);
    // A peer that ends the stream without a TLS close message is then reported as an ordinary end,
    // not as an error.
    SSL_CTX_set_options(tlsContext, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // With SSL_VERIFY_PEER on the client side, the handshake itself fails when the certificate
    // check fails.
    SSL_CTX_set_verify(tlsContext, SSL_VERIFY_PEER, nullptr);
    const std::string trust = WebSocketTrustFile();
    if (trust.empty()) {
      SSL_CTX_set_default_verify_paths(tlsContext);
    } else if (SSL_CTX_load_verify_locations(tlsContext, trust.c_str(), nullptr) != 1) {
      // An unreadable file is logged, but the handshake still goes on with the context as it is;
      // there is no fallback to the default paths.
      Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Cannot read trusted certificates from %s\n",
                             socketId, trust.c_str());
    }
    tls = SSL_new(tlsContext);
    if (tls == nullptr) return false;
    SSL_set_fd(tls, fd);
    unsigned char ip[16];
    // inet_pton serves only as a test here, and its output is discarded; 16 bytes hold either
    // address family.
    const bool literal =
        inet_pton(AF_INET, address.host.c_str(), ip) == 1 || inet_pton(AF_INET6, address.host.c_str(), ip) == 1;
    if (literal) {
      // An address is matched against the IP entries of the certificate. No server name is sent,
      // because TLS does not permit literal addresses in that extension.
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls), address.host.c_str());
    } else {
      // The first call tells the server which certificate is wanted; the second makes OpenSSL
      // compare the name with the one received. Either alone would not do both.
      SSL_set_tlsext_host_name(tls, address.host.c_str());
      SSL_set1_host(tls, address.host.c_str());
    }
    for (;;) {
      // Each pass starts with a clean queue, so SSL_get_error and the reason logged below describe
      // this attempt.
      ERR_clear_error();
      const int rc = SSL_connect(tls);
      if (rc == 1) return true;
      const int error = SSL_get_error(tls, rc);
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        if (!WaitIo(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) return false;
        continue;
      }
      const long verify = SSL_get_verify_result(tls);
      char reason[256];
      // A certificate problem has its own readable text; other failures are taken from the error
      // queue.
      if (verify != X509_V_OK) {
        std::snprintf(reason, sizeof reason, "%s", X509_verify_cert_error_string(verify));
      } else {
        ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
      }
      Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): TLS connection to %s failed (%s)\n", socketId,
                             address.host.c_str(), reason);
      return false;
    }
  }

  // Sends the upgrade request and reads the answer. True when upgraded;
  // leftover holds the bytes that came behind the headers.
  bool Upgrade(std::vector<uint8_t>* leftover) {
    uint8_t nonce[16];
    if (RAND_bytes(nonce, sizeof nonce) != 1) return false;
    char key[32];
    // Sixteen random bytes become 24 characters of Base64. The key is new for each connection, so
    // an answer made for another request does not match.
    Base64_EncodeToBuffer(nonce, sizeof nonce, key, sizeof key);
    // The port appears in the Host header only when it is not the scheme's default: wss on 443
    // omits it, while wss on 8443 adds ":8443".
    const bool defaultPort = address.port == (address.kind == WEBSOCKET_WSS ? 443 : 80);
    std::string request = "GET " + address.path + " HTTP/1.1\r\nHost: " + address.host +
                          (defaultPort ? "" : ":" + std::to_string(address.port)) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                          "\r\nSec-WebSocket-Version: 13\r\nUser-Agent: " + kWebSocketAgent + "\r\n";
    if (!protocol.empty()) request += "Sec-WebSocket-Protocol: " + protocol + "\r\n";
    request += "\r\n";
    if (!WriteAll(request.data(), request.size())) {
      LogFailure(Network_LastSocketError());
      return false;
    }
    std::string headers;
    size_t headerEnd = std::string::npos;
    char chunk[kWebSocketReceiveStep];
    while (headerEnd == std::string::npos) {
      const ssize_t n = ReadSome(chunk, sizeof chunk);
      if (n <= 0) {
        // Stopping is not reported as a failure. A stream that ends before the headers do is
        // logged with Winsock's code for a reset connection.
        if (!stop.load()) LogFailure(n == 0 ? 10054 : Network_LastSocketError());
        return false;
      }
      headers.append(chunk, size_t(n));
      // Searched from the start each time, because the blank line may be split between two reads.
      // The size limit keeps this cheap.
      headerEnd = headers.find("\r\n\r\n");
      if (headerEnd == std::string::npos && int64_t(headers.size()) > kNetMaxUpgradeHeaders) {
        Platform_ConsolePrintf(PlatformConsole::Output,
                               "Socket(%d): WebSocket upgrade response headers over %lld bytes, closing\n", socketId,
                               static_cast<long long>(kNetMaxUpgradeHeaders));
        return false;
      }
    }
    // The check in the loop covers only headers that have not ended. This one catches headers
    // whose end arrives in the same read that crosses the limit.
    if (int64_t(headerEnd) > kNetMaxUpgradeHeaders) {
      Platform_ConsolePrintf(PlatformConsole::Output,
                             "Socket(%d): WebSocket upgrade response headers over %lld bytes, closing\n", socketId,
                             static_cast<long long>(kNetMaxUpgradeHeaders));
      return false;
    }
    // Bytes read past the blank line are already frames, or the body of a refusal. They cannot be
    // read from the socket again, so they must be passed on.
    leftover->assign(headers.begin() + std::ptrdiff_t(headerEnd + 4), headers.end());
    // Keeps the line break of the last header, so every line ends in one and the searches below
    // always find it. "A\r\nB\r\n\r\n" becomes "A\r\nB\r\n".
    headers.resize(headerEnd + 2);
    // Status line: "HTTP/1.1 101 Switching Protocols".
    unsigned status = 0;
    const size_t space = headers.find(' ');
    if (headers.compare(0, 5, "HTTP/") != 0 || space == std::string::npos ||
        std::sscanf(headers.c_str() + space + 1, "%3u", &status) != 1) {
      Platform_ConsolePrintf(PlatformConsole::Output,
                             "Socket(%d): Error getting response status code (error code %u)\n", socketId, 0u);
      return false;
    }
    std::string upgradeValue, connectionValue, acceptValue;
    int64_t contentLength = -1;
    size_t lineStart = headers.find("\r\n") + 2;
    while (lineStart < headers.size()) {
      const size_t lineEnd = headers.find("\r\n", lineStart);
      const std::string line = headers.substr(lineStart, lineEnd - lineStart);
      lineStart = lineEnd + 2;
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      // Header names are compared without regard to case. If a header is repeated, the last one
      // counts.
      const std::string name = WsLower(line.substr(0, colon));
      size_t v = colon + 1;
      while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
      std::string value = line.substr(v);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
      if (name == "upgrade") upgradeValue = WsLower(value);
      if (name == "connection") connectionValue = WsLower(value);
      // Unlike the two tokens above, the accept value keeps its case, because Base64 distinguishes
      // upper and lower case.
      if (name == "sec-websocket-accept") acceptValue = value;
      if (name == "content-length") contentLength = std::atoll(value.c_str());
    }
    if (status != 101) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Bad HTTP response code from server (%u)\n", socketId,
                             status);
      LogRefusedBody(leftover, contentLength);
      return false;
    }
    const char* problem = nullptr;
    if (upgradeValue != "websocket") {
      problem = "the Upgrade header is not websocket";
    } else if (connectionValue.find("upgrade") == std::string::npos) {
      problem = "the Connection header does not hold upgrade";
    } else if (acceptValue != WebSocket_AcceptValue(key)) {
      problem = "the accept value does not match the key";
    }
    if (problem != nullptr) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): WebSocket upgrade failed (%s)\n", socketId, problem);
      return false;
    }
    return true;
  }

  // Reads the body of a refused upgrade (its length, or to the end of the
  // stream, at most kNetMaxRefusedBody) and logs it line by line.
  void LogRefusedBody(std::vector<uint8_t>* body, int64_t contentLength) {
    // Body already holds what came with the headers. With a length of 500 and 200 bytes present,
    // 300 more are awaited; with no length, reading goes on to the limit or the end of the stream.
    const int64_t want = contentLength >= 0 ? std::min(contentLength, kNetMaxRefusedBody) : kNetMaxRefusedBody;
    char chunk[kWebSocketReceiveStep];
    while (int64_t(body->size()) < want) {
      const ssize_t n = ReadSome(chunk, sizeof chunk);
      if (n <= 0) break;
      body->insert(body->end(), chunk, chunk + n);
    }
    // The last read may bring more than was wanted.
    if (int64_t(body->size()) > want) body->resize(size_t(want));
    size_t start = 0;
    const std::string text(body->begin(), body->end());
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      // A last line without a line break is logged too.
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): %s\n", socketId, line.c_str());
      start = end + 1;
    }
  }

  // Called after the worker's last message is queued, so a caller who sees the flag can still
  // collect what remains.
  void MarkDisconnected() {
    std::lock_guard<std::recursive_mutex> lock(receiveMutex);
    disconnected = true;
  }

  void LogLost() {
    Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d) - Lost connection to %s\n", socketId,
                           address.host.c_str());
  }

  // Hands the reader's results on; false when the stream ended.
  bool TakeFrames(WebSocketFrameReader* reader) {
    for (;;) {
      WebSocketReadResult r = reader->Next();
      switch (r.kind) {
        case WebSocketReadKind::None:
          return true;
        case WebSocketReadKind::Message: {
          std::lock_guard<std::recursive_mutex> lock(receiveMutex);
          // The size must be added before the next step moves the data away. The limit is tested
          // only between reads, so the total can pass it.
          receivedBytes += int64_t(r.data.size());
          received.push_back(WebSocketReceivedMessage{std::move(r.data), r.text});
          break;
        }
        case WebSocketReadKind::Ping: {
          std::vector<uint8_t> pong;
          // Answers with the ping's own payload as opcode 10, masked as every client frame must
          // be. It can be written directly because only the worker writes to the socket, one whole
          // frame at a time.
          WebSocket_AppendMaskedFrame(&pong, 10, r.data.data(), r.data.size());
          if (!WriteAll(pong.data(), pong.size())) return false;
          break;
        }
        case WebSocketReadKind::Close:
          LogLost();
          return false;
        case WebSocketReadKind::Error:
          Platform_ConsolePrintf(PlatformConsole::Output,
                                 "Socket(%d): WebSocket data refused (%s), closing the connection\n", socketId,
                                 r.reason.c_str());
          return false;
      }
    }
  }

  // Writes queued messages; false when a write failed.
  bool FlushSends() {
    for (;;) {
      std::vector<uint8_t> frame;
      {
        // The lock covers only taking the frame, not writing it, so Send never waits for the
        // network.
        std::lock_guard<std::recursive_mutex> lock(sendMutex);
        if (sendQueue.empty()) return true;
        frame = std::move(sendQueue.front());
        sendQueue.pop_front();
      }
      if (!WriteAll(frame.data(), frame.size())) return false;
    }
  }

  // Runs the open connection until it ends or the client stops. Each round writes queued frames,
  // reads if there is room, and waits only when neither can go on.
  void Pump(const std::vector<uint8_t>& leftover) {
    WebSocketFrameReader reader;
    // Frames that came right behind the upgrade answer are handled first; the server may send
    // nothing more that would wake us.
    reader.Feed(leftover.data(), leftover.size());
    if (!TakeFrames(&reader)) return;
    uint8_t chunk[kWebSocketReceiveStep];
    while (!stop.load()) {
      if (!FlushSends()) {
        if (!stop.load()) LogLost();
        return;
      }
      bool paused;
      {
        std::lock_guard<std::recursive_mutex> lock(receiveMutex);
        // Unread bytes then stay in the system's buffers, and TCP slows the sender down. Queued
        // sends still go out while reads are paused.
        paused = receivedBytes >= kNetMaxPacket;
      }
      short want = POLLIN;
      if (!paused) {
        const ssize_t n = TryRead(chunk, sizeof chunk, &want);
        if (n > 0) {
          readCalls.fetch_add(1);
          reader.Feed(chunk, size_t(n));
          if (!TakeFrames(&reader)) return;
          // Reads on until a read would block, which TLS needs: bytes OpenSSL has already taken
          // from the socket do not show up in poll.
          continue;
        }
        if (n == 0 || n == -1) {
          LogLost();
          return;
        }
      }
      // With reads paused only the wake (a taken message, a send, the end) matters.
      WaitIo(paused ? short(0) : want);
    }
    // Closing: what Send accepted still goes out, as far as the connection
    // takes it without waiting (a write that would block ends it).
    FlushSends();
  }

  void Run() {
    std::vector<uint8_t> leftover;
    // Each step needs the one before it and runs only if that succeeded. Once OpenTls has set tls,
    // the upgrade and all later traffic go through it.
    const bool open = OpenTcp() && (address.kind != WEBSOCKET_WSS || OpenTls()) && Upgrade(&leftover);
    if (!open) {
      SetFailed();
      return;
    }
    Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): WebSocket connection established\n", socketId);
    SetConnected();
    Pump(leftover);
    // Reached however Pump ended, so IsDisconnected becomes true for a close, an error and a
    // refused frame alike.
    MarkDisconnected();
  }
};

ZqrWebSocketClient::ZqrWebSocketClient(int32_t socketId, const WebSocketUrl& address, const char* protocol)
    : m_impl(new Impl()) {
  // All these fields must be set before the thread starts, since the worker reads them without a
  // lock.
  m_impl->socketId = socketId;
  m_impl->address = address;
  m_impl->protocol = protocol != nullptr ? protocol : "";
  m_impl->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Without a wake descriptor the worker could not be interrupted, so it is not started. Either
  // failure shows up as a failed connection through PollConnection.
  if (m_impl->wakeFd < 0 || !m_thread.Start("WebSocket", &ZqrWebSocketClient::ThreadMain, m_impl)) {
    m_impl->LogFailure(Network_LastSocketError());
    m_impl->SetFailed();
  }
}

ZqrWebSocketClient::~ZqrWebSocketClient() {
  // Stop must be set before the wake: a worker woken first could use up the wake, still see false
  // and go back to sleep.
  m_impl->stop.store(true);
  m_impl->Wake();
  // Everything below is used by the worker, so nothing may be freed before it has ended.
  m_thread.Join();
  if (m_impl->tls != nullptr) SSL_free(m_impl->tls);
  if (m_impl->tlsContext != nullptr) SSL_CTX_free(m_impl->tlsContext);
  // SSL_set_fd does not hand over ownership, so freeing the TLS object leaves the descriptor open
  // and it is closed here.
  if (m_impl->fd >= 0) ::close(m_impl->fd);
  if (m_impl->wakeFd >= 0) ::close(m_impl->wakeFd);
  delete m_impl;
}

void ZqrWebSocketClient::ThreadMain(void* self) { static_cast<Impl*>(self)->Run(); }

// Returns 0 while connecting, 1 once connected and 2 after a failure. It still returns 1 when an
// established connection is later lost.
int32_t ZqrWebSocketClient::PollConnection() {
  std::lock_guard<std::mutex> lock(m_impl->stateMutex);
  if (m_impl->connected) return 1;
  return m_impl->failed ? 2 : 0;
}

int32_t ZqrWebSocketClient::WaitForConnection(int32_t ms) {
  std::unique_lock<std::mutex> lock(m_impl->stateMutex);
  // The condition is tested before sleeping and after each wake, so an outcome that is already set
  // returns at once.
  const auto ready = [this] { return m_impl->connected || m_impl->failed; };
  if (ms < 0) {
    m_impl->stateChanged.wait(lock, ready);
  } else {
    // On a timeout neither flag is set and the result is 0; the attempt goes on in the background.
    m_impl->stateChanged.wait_for(lock, std::chrono::milliseconds(ms), ready);
  }
  if (m_impl->connected) return 1;
  return m_impl->failed ? 2 : 0;
}

// True means that the message was queued, not that it was sent; a later loss shows only through
// IsDisconnected.
bool ZqrWebSocketClient::Send(const void* data, size_t size, bool text) {
  bool connected;
  {
    std::lock_guard<std::mutex> lock(m_impl->stateMutex);
    connected = m_impl->connected;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_impl->receiveMutex);
    if (m_impl->disconnected) {
      Platform_ConsoleWrite(PlatformConsole::Output, "Attempted to send packet on closed WebSocket\n");
      connected = false;
    }
  }
  if (!connected) return false;
  std::vector<uint8_t> frame;
  // The frame is built on the caller's thread and outside the lock: opcode 1 for text, 2 for
  // binary.
  WebSocket_AppendMaskedFrame(&frame, text ? 1 : 2, data, size);
  {
    std::lock_guard<std::recursive_mutex> lock(m_impl->sendMutex);
    m_impl->sendQueue.push_back(std::move(frame));
  }
  // The wake must follow the push. If the worker has just found the queue empty, the pending wake
  // ends its next wait at once.
  m_impl->Wake();
  return true;
}

// The pointers given out stay valid until the next successful Receive or the destructor, so the
// caller must use or copy the bytes before then.
bool ZqrWebSocketClient::Receive(const uint8_t** data, size_t* size, bool* text) {
  std::lock_guard<std::recursive_mutex> lock(m_impl->receiveMutex);
  // Messages that arrived before a close are still handed out.
  if (m_impl->received.empty()) return false;
  // Noted before the total shrinks, because afterwards it could no longer be told that the worker
  // may be sleeping with reads paused.
  const bool wasPaused = m_impl->receivedBytes >= kNetMaxPacket;
  m_impl->current = std::move(m_impl->received.front());
  m_impl->received.pop_front();
  m_impl->receivedBytes -= int64_t(m_impl->current.bytes.size());
  // Only a paused worker needs this. It checks the total again and stays paused if that is still
  // at the limit.
  if (wasPaused) m_impl->Wake();
  *data = m_impl->current.bytes.data();
  *size = m_impl->current.bytes.size();
  *text = m_impl->current.text;
  return true;
}

// Can be true while messages are still waiting, so a caller that wants them all must empty Receive
// before giving up the client.
bool ZqrWebSocketClient::IsDisconnected() {
  std::lock_guard<std::recursive_mutex> lock(m_impl->receiveMutex);
  return m_impl->disconnected;
}

int64_t ZqrWebSocketClient::ReadCalls() const { return m_impl->readCalls.load(); }
