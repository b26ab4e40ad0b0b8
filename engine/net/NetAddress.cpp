// Resolution walks getaddrinfo's answers keeping one IPv4 and one IPv6
// candidate (a later answer replaces an earlier one of its family), so the
// choice is the same whatever order the resolver gives the families in.
#include "engine/net/NetAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/platform/Console.h"

namespace {

// Turns host names into IPv6 socket addresses, renders addresses as text, and maps errno values to
// Winsock numbers and log lines. Resolution folds getaddrinfo's answers into one sockaddr_in6,
// which the text functions print back as dotted IPv4 when it carries the mapped prefix. The number
// and logging functions share one errno table, searched after EAGAIN is folded into EWOULDBLOCK.
// The only state kept is this last result, atomic because it is read and written here without a
// lock.
std::atomic<int32_t> g_networkLastResult{0};

// A row with a null line still gives Network_WinsockError its number, but
// Network_LogSocketErrorCode prints nothing for it.
struct WinsockErrorName {
  int error;
  uint32_t code;
  const char* line;  // null: printed with its name only
};

// errno values and the Winsock numbers and log lines that stand for them.
const WinsockErrorName kWinsockErrors[] = {
    {EINTR, 10004, "Error (WSAEINTR): interrupted system call\n"},
    {EBADF, 10009, "Error (WSAEBADF): bad file number\n"},
    {EACCES, 10013, "Error (WSAEACCES): permission denied\n"},
    {EFAULT, 10014, "Error (WSAEFAULT): bad address\n"},
    {EINVAL, 10022, "Error (WSAEINVAL): invalid argument\n"},
    {EMFILE, 10024, "Error (WSAEMFILE): too many open files\n"},
    {EWOULDBLOCK, 10035, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {EINPROGRESS, 10036, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {EALREADY, 10037, "Error (WSAEALREADY): operation already in progress\n"},
    {ENOTSOCK, 10038, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {EDESTADDRREQ, 10039, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {EMSGSIZE, 10040, "Error (WSAEMSGSIZE): message too long\n"},
    {EPROTOTYPE, 10041, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {ENOPROTOOPT, 10042, "Error (WSAENOPROTOOPT): bad protocol option\n"},
    {EPROTONOSUPPORT, 10043, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {EOPNOTSUPP, 10045, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {EAFNOSUPPORT, 10047, nullptr},
    {EADDRINUSE, 10048, nullptr},
    {EADDRNOTAVAIL, 10049, nullptr},
    {ENETDOWN, 10050, nullptr},
    {ENETUNREACH, 10051, nullptr},
    {ENETRESET, 10052, nullptr},
    {ECONNABORTED, 10053, nullptr},
    {ECONNRESET, 10054, nullptr},
    {ENOBUFS, 10055, nullptr},
    {EISCONN, 10056, nullptr},
    {ENOTCONN, 10057, nullptr},
    {ETIMEDOUT, 10060, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {ECONNREFUSED, 10061, "Error (WSAECONNREFUSED): Connection refused.\n"},
    {EHOSTDOWN, 10064, nullptr},
    {EHOSTUNREACH, 10065, nullptr},
};

// Null means the errno has no row, and the callers choose the fallback: the number function
// returns the errno unchanged, the logging function stays silent.
const WinsockErrorName* FindWinsockError(int error) {
  for (const WinsockErrorName& e : kWinsockErrors) {
    if (e.error == error) return &e;
  }
  return nullptr;
}

bool IsV4Mapped(const in6_addr& a) {
  static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::memcmp(a.s6_addr, prefix, 12) == 0;
}

}  // namespace

int32_t Network_StartWinsock() { return 0; }
bool Network_IsWebSocketSupported() { return true; }

int32_t Network_LastResult() { return g_networkLastResult.load(); }
void Network_SetLastResult(int32_t result) { g_networkLastResult.store(result); }

// On failure out is left untouched. A failed lookup also records the getaddrinfo code as the last
// result, while a null host or a list without a usable address does not.
bool Network_ResolveAddress(const char* host, sockaddr_in6* out) {
  if (host == nullptr) return false;
  // The comparison is exact, so "LOCALHOST" or "localhost." still goes to the resolver as written.
  if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_ADDRCONFIG | AI_ALL;
  // One socket type, so each address comes back once rather than once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(host, nullptr, &hints, &list);
  if (rc != 0) {
    Network_SetLastResult(rc);
    return false;
  }
  sockaddr_in6 v4{};
  sockaddr_in6 v6{};
  bool haveV4 = false;
  bool haveV6 = false;
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    // The length is checked before the cast, so a short answer is skipped rather than read past
    // its end.
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      v4 = sockaddr_in6{};
      v4.sin6_family = AF_INET6;
      v4.sin6_port = in->sin_port;
      // Bytes 0 to 9 are already zero from the reset above; these two and the copied IPv4 bytes
      // complete the mapped form.
      v4.sin6_addr.s6_addr[10] = 0xFF;
      v4.sin6_addr.s6_addr[11] = 0xFF;
      std::memcpy(v4.sin6_addr.s6_addr + 12, &in->sin_addr, 4);
      haveV4 = true;
    } else if (a->ai_family == AF_INET6 && a->ai_addrlen >= sizeof(sockaddr_in6)) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
      // A mapped answer competes as IPv4, otherwise it could land in the IPv6 candidate and lose
      // to a plain IPv4 answer for the same host.
      if (IsV4Mapped(in6->sin6_addr)) {
        v4 = *in6;
        v4.sin6_flowinfo = 0;
        v4.sin6_scope_id = 0;
        haveV4 = true;
      } else {
        v6 = *in6;
        haveV6 = true;
      }
    }
  }
  // Both candidates are copies, so the list can be released before the choice is made.
  freeaddrinfo(list);
  if (!haveV4 && !haveV6) return false;
  *out = haveV4 ? v4 : v6;
  // The caller fills in the port afterwards, in network byte order.
  out->sin6_port = 0;
  return true;
}

bool Network_ResolveToText(const char* host, std::string* out) {
  out->clear();
  sockaddr_in6 address;
  if (!Network_ResolveAddress(host, &address)) return false;
  // Room for the longest result: 45 characters of IPv6 text, "%", a ten-digit scope and the
  // terminator make 57.
  char text[64];
  if (!Network_AddressToText(reinterpret_cast<const sockaddr*>(&address), text, sizeof text)) return false;
  *out = text;
  return true;
}

// With a nonzero size the text is terminated before anything can fail, so callers may print it
// even after false. With size 0 nothing is written.
bool Network_AddressToText(const sockaddr* address, char* text, size_t size) {
  if (size == 0) return false;
  text[0] = '\0';
  if (address == nullptr) return false;
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return inet_ntop(AF_INET, &in->sin_addr, text, socklen_t(size)) != nullptr;
  }
  if (address->sa_family != AF_INET6) return false;
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
  if (IsV4Mapped(in6->sin6_addr)) {
    return inet_ntop(AF_INET, in6->sin6_addr.s6_addr + 12, text, socklen_t(size)) != nullptr;
  }
  char body[INET6_ADDRSTRLEN];
  if (inet_ntop(AF_INET6, &in6->sin6_addr, body, sizeof body) == nullptr) return false;
  // Tests for fe80::/10: the first byte is FE and the top two bits of the second are 10, so fe80
  // to febf match. fe80::1 with scope 3 prints as "fe80::1%3".
  const bool linkLocal = in6->sin6_addr.s6_addr[0] == 0xFE && (in6->sin6_addr.s6_addr[1] & 0xC0) == 0x80;
  const int n = linkLocal ? std::snprintf(text, size, "%s%%%u", body, unsigned(in6->sin6_scope_id))
                          : std::snprintf(text, size, "%s", body);
  // snprintf returns the length it wanted, so n >= size means the text was cut; a partial address
  // is erased rather than returned.
  if (n < 0 || size_t(n) >= size) {
    text[0] = '\0';
    return false;
  }
  return true;
}

std::string Network_AddressPortText(const sockaddr_in6& address) {
  char text[96];
  Network_AddressToText(reinterpret_cast<const sockaddr*>(&address), text, sizeof text);
  const unsigned port = ntohs(address.sin6_port);
  if (IsV4Mapped(address.sin6_addr)) return std::string(text) + ":" + std::to_string(port);
  return "[" + std::string(text) + "]:" + std::to_string(port);
}

uint16_t Network_AddressPort(const sockaddr* address) {
  if (address == nullptr) return 0;
  if (address->sa_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
  if (address->sa_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
  return 0;
}

uint32_t Network_WinsockError(int error) {
  // EAGAIN has no row of its own; on systems where it differs from EWOULDBLOCK, the lookup would
  // miss without this.
  if (error == EAGAIN) error = EWOULDBLOCK;
  const WinsockErrorName* e = FindWinsockError(error);
  return e != nullptr ? e->code : uint32_t(error);
}

// Call this straight after the failing socket call, since a later library call may overwrite
// errno.
uint32_t Network_LastSocketError() { return Network_WinsockError(errno); }

void Network_LogSocketErrorCode(int error) {
  if (error == EAGAIN) error = EWOULDBLOCK;
  const WinsockErrorName* e = FindWinsockError(error);
  if (e != nullptr && e->line != nullptr) Platform_ConsoleWrite(PlatformConsole::Output, e->line);
}

void Network_LogSocketError() { Network_LogSocketErrorCode(errno); }
