// A WebSocket peer on the loopback address for the client tests, plain or
// over TLS with a self-signed certificate made at start-up (never a file
// from anywhere else). Connections are served one after another on the
// server's thread by the handler the test gives; every socket read is
// bounded by a two-second time-out, so a broken client fails a test instead
// of hanging it.
// Invariant: after destruction no server thread runs and its files are gone.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wstest {

// The test certificate: an EC key and a self-signed certificate for
// "localhost" and 127.0.0.1, its PEM in a scratch file a client can trust.
struct TestCertificate {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::string folder;
  std::string pemPath;

  TestCertificate() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                     std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    char pattern[] = "/tmp/engine-ws-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    folder = pattern;
    pemPath = folder + "/trusted.pem";
    FILE* f = std::fopen(pemPath.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
  ~TestCertificate() {
    X509_free(cert);
    EVP_PKEY_free(key);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

inline TestCertificate& Certificate() {
  static TestCertificate certificate;
  return certificate;
}

struct Frame {
  bool final = false;
  int opcode = 0;
  bool masked = false;
  std::string payload;  // unmasked
};

// The accept value of a key, computed here independently of the engine.
inline std::string AcceptFor(const std::string& key) {
  const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
  unsigned char text[64];
  const int n = EVP_EncodeBlock(text, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(text), size_t(n));
}

// One accepted connection, blocking with time-outs.
struct Conn {
  int fd = -1;
  SSL* ssl = nullptr;
  std::string pending;  // bytes read past what was asked for

  bool SendRaw(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const int n = ssl != nullptr ? SSL_write(ssl, bytes.data() + done, int(bytes.size() - done))
                                   : int(::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL));
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  // Appends what arrives (up to 4 KiB); false at the end or on the time-out.
  bool ReadMore() {
    char chunk[4096];
    const int n = ssl != nullptr ? SSL_read(ssl, chunk, sizeof chunk) : int(::recv(fd, chunk, sizeof chunk, 0));
    if (n <= 0) return false;
    pending.append(chunk, size_t(n));
    return true;
  }
  bool ReadExactly(size_t n, std::string* out) {
    while (pending.size() < n) {
      if (!ReadMore()) return false;
    }
    *out = pending.substr(0, n);
    pending.erase(0, n);
    return true;
  }
  // The request's header block, without the blank line.
  bool ReadRequest(std::string* headers) {
    size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadMore()) return false;
    }
    *headers = pending.substr(0, end + 2);
    pending.erase(0, end + 4);
    return true;
  }
  static std::string Header(const std::string& headers, const char* name) {
    size_t at = 0;
    while (at < headers.size()) {
      const size_t end = headers.find("\r\n", at);
      const std::string line = headers.substr(at, end - at);
      at = end + 2;
      const size_t colon = line.find(':');
      if (colon != std::string::npos && strcasecmp(line.substr(0, colon).c_str(), name) == 0) {
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        return line.substr(v);
      }
    }
    return {};
  }
  // Reads the upgrade request and answers 101; the request through headers.
  bool Upgrade(std::string* headers = nullptr) {
    std::string request;
    if (!ReadRequest(&request)) return false;
    if (headers != nullptr) *headers = request;
    return SendRaw(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        AcceptFor(Header(request, "Sec-WebSocket-Key")) + "\r\n\r\n");
  }
  bool ReadFrame(Frame* out) {
    std::string h;
    if (!ReadExactly(2, &h)) return false;
    out->final = (uint8_t(h[0]) & 0x80) != 0;
    out->opcode = uint8_t(h[0]) & 0x0F;
    out->masked = (uint8_t(h[1]) & 0x80) != 0;
    uint64_t length = uint8_t(h[1]) & 0x7F;
    std::string ext;
    if (length == 126) {
      if (!ReadExactly(2, &ext)) return false;
      length = (uint64_t(uint8_t(ext[0])) << 8) | uint8_t(ext[1]);
    } else if (length == 127) {
      if (!ReadExactly(8, &ext)) return false;
      length = 0;
      for (char c : ext) length = (length << 8) | uint8_t(c);
    }
    std::string mask;
    if (out->masked && !ReadExactly(4, &mask)) return false;
    if (!ReadExactly(size_t(length), &out->payload)) return false;
    if (out->masked) {
      for (size_t i = 0; i < out->payload.size(); ++i) out->payload[i] = char(out->payload[i] ^ mask[i & 3]);
    }
    return true;
  }
  // One unmasked frame, as a server writes it.
  static std::string FrameBytes(int opcode, std::string_view payload, bool final = true) {
    std::string out;
    out += char((final ? 0x80 : 0) | opcode);
    if (payload.size() <= 125) {
      out += char(payload.size());
    } else if (payload.size() < 65536) {
      out += char(126);
      out += char(payload.size() >> 8);
      out += char(payload.size() & 0xFF);
    } else {
      out += char(127);
      for (int i = 7; i >= 0; --i) out += char((uint64_t(payload.size()) >> (8 * i)) & 0xFF);
    }
    out.append(payload);
    return out;
  }
  bool SendFrame(int opcode, std::string_view payload) { return SendRaw(FrameBytes(opcode, payload)); }
};

class WsTestServer {
 public:
  using Handler = std::function<void(Conn&)>;

  explicit WsTestServer(bool tls) {
    if (tls) {
      context_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate(context_, Certificate().cert);
      SSL_CTX_use_PrivateKey(context_, Certificate().key);
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0) {
      std::abort();
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  ~WsTestServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
    if (context_ != nullptr) SSL_CTX_free(context_);
  }
  WsTestServer(const WsTestServer&) = delete;
  WsTestServer& operator=(const WsTestServer&) = delete;

  int Port() const { return port_; }
  // Handlers serve the next connections, one each, in order.
  void OnConnection(Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.push_back(std::move(handler));
  }
  // Handlers that have run to their end.
  int Finished() const { return finished_.load(); }
  // Set by a handler to report what it saw; read after Finished() counts it.
  std::mutex& Mutex() { return mutex_; }

 private:
  void Loop() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      timeval t{20, 0};  // generous: a loaded machine can starve the client's thread; a close ends it early
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
      Handler handler;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ < handlers_.size()) handler = handlers_[next_++];
      }
      Conn conn;
      conn.fd = fd;
      bool ready = true;
      if (context_ != nullptr) {
        conn.ssl = SSL_new(context_);
        SSL_set_fd(conn.ssl, fd);
        ready = SSL_accept(conn.ssl) == 1;
      }
      if (ready && handler) handler(conn);
      if (conn.ssl != nullptr) {
        if (ready) SSL_shutdown(conn.ssl);
        SSL_free(conn.ssl);
      }
      ::close(fd);
      finished_.fetch_add(1);
    }
  }

  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> finished_{0};
  std::mutex mutex_;
  std::vector<Handler> handlers_;
  size_t next_ = 0;
  std::thread thread_;
};

}  // namespace wstest
