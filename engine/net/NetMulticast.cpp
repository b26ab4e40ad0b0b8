// Interface changes are noticed through a non-blocking netlink socket
// subscribed to link and IPv6 address changes: draining it at the start of
// each pass only sets the change flag, so no thread of our own runs. Without
// netlink the set is still built once at start.
#include "engine/net/NetMulticast.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/net/Socket.h"
#include "engine/platform/Console.h"

namespace {

// Keeps the set of link-local interfaces and the UDP sockets' FF02::1 memberships in step with it.
// Link or address messages set the change flag. Network_RefreshInterfaces takes the flag and
// rebuilds the set, and its true result tells the caller to hand the set to UpdateMulticastGroups
// on its multicast sockets. SendBroadcast reads the same set to repeat a broadcast on those
// interfaces. The flag starts true, so the first refresh rebuilds whatever the listener reports.
std::atomic<bool> g_interfacesChanged{true};
std::set<uint32_t> g_linkLocalInterfaces;
int g_interfaceListener = -2;  // -2 not tried yet, -1 unavailable

// One attempt per start: a failure stores -1, which stops later passes from trying again until
// Network_StopInterfaceListener puts -2 back.
void NetOpenInterfaceListener() {
  if (g_interfaceListener != -2) return;
  g_interfaceListener = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (g_interfaceListener < 0) {
    g_interfaceListener = -1;
    return;
  }
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK | RTMGRP_IPV6_IFADDR;
  if (::bind(g_interfaceListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(g_interfaceListener);
    g_interfaceListener = -1;
  }
}

// Drains what the listener has; any message means something changed.
void NetDrainInterfaceListener() {
  NetOpenInterfaceListener();
  if (g_interfaceListener < 0) return;
  // The bytes are thrown away, so a message longer than this buffer still counts as a change. The
  // socket does not block, so recv fails and ends the loop once the queue is empty.
  char scratch[8192];
  while (::recv(g_interfaceListener, scratch, sizeof scratch, 0) > 0) Network_OnInterfaceChange();
}

const in6_addr kAllNodes = {{{0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}};

// Reads errno while printing, so it must follow the failed call directly, before another call can
// overwrite it.
void NetLogMembershipFailure(const char* verb, int32_t id, uint32_t interface) {
  Platform_ConsolePrintf(PlatformConsole::Output, "[Socket %d] Failed to %s multicast group FF02::1%%%u (error code %u)\n",
                         id, verb, interface, unsigned(errno));
}

}  // namespace

void Network_OnInterfaceChange() { g_interfacesChanged.exchange(true); }

bool Network_RefreshInterfaces() {
  NetDrainInterfaceListener();
  // The flag is cleared before the rebuild. A change reported while the list is being read sets it
  // again and causes another rebuild next time; clearing it afterwards would lose that change.
  if (!g_interfacesChanged.exchange(false)) return false;
  g_linkLocalInterfaces.clear();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return true;
  for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
    if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET6) continue;
    const auto* address = reinterpret_cast<const sockaddr_in6*>(at->ifa_addr);
    if (!IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr)) continue;
    // An interface index is never 0, so 0 means the address carries no scope and the name is
    // looked up instead. An interface with several link-local addresses appears once, because the
    // set drops duplicates.
    const uint32_t index = address->sin6_scope_id != 0 ? address->sin6_scope_id : ::if_nametoindex(at->ifa_name);
    if (index != 0) g_linkLocalInterfaces.insert(index);
  }
  ::freeifaddrs(list);
  return true;
}

const std::set<uint32_t>& Network_LinkLocalInterfaces() { return g_linkLocalInterfaces; }

void Network_StopInterfaceListener() {
  if (g_interfaceListener >= 0) ::close(g_interfaceListener);
  // Back to the starting state, so a later refresh opens a new listener and rebuilds the set.
  g_interfaceListener = -2;
  g_interfacesChanged.exchange(true);
}

void zqrSocket::SetMulticast(bool on) {
  multicast = on;
  if (kind != eSocketType_udp) return;
  // An empty target makes the socket leave all its groups.
  UpdateMulticastGroups(on ? g_linkLocalInterfaces : std::set<uint32_t>{});
}

// Leaves first, then joins, touching just the differences: joined {2, 3} with target {3, 5} leaves
// 2, keeps 3 and joins 5.
void zqrSocket::UpdateMulticastGroups(const std::set<uint32_t>& target) {
  for (auto it = multicastInterfaces.begin(); it != multicastInterfaces.end();) {
    if (target.count(*it) != 0) {
      ++it;
      continue;
    }
    ipv6_mreq request{};
    request.ipv6mr_multiaddr = kAllNodes;
    request.ipv6mr_interface = *it;
    if (handle < 0 || ::setsockopt(handle, IPPROTO_IPV6, IPV6_LEAVE_GROUP, &request, sizeof request) != 0) {
      NetLogMembershipFailure("leave", id, *it);
    }
    // Erased even when leaving failed, as it can for an interface that is gone; erase also
    // supplies the next valid iterator.
    it = multicastInterfaces.erase(it);
  }
  for (uint32_t interface : target) {
    if (multicastInterfaces.count(interface) != 0) continue;
    ipv6_mreq request{};
    request.ipv6mr_multiaddr = kAllNodes;
    request.ipv6mr_interface = interface;
    if (handle < 0 || ::setsockopt(handle, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request) != 0) {
      NetLogMembershipFailure("join", id, interface);
    } else {
      // Recorded after success alone, so a failed join is tried again at the next update.
      multicastInterfaces.insert(interface);
    }
  }
}

int32_t zqrSocket::SendBroadcast(int32_t toPort, const void* data, int32_t n) {
  if (n < 0) n = 0;
  if (!broadcastEnabled) {
    const int on = 1;
    if (handle < 0 || ::setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Error setting SO_BROADCAST option (%u)\n", unsigned(errno));
      return -1;
    }
    broadcastEnabled = true;
  }
  int32_t result = 0;
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(uint16_t(toPort));
  to.sin6_addr.s6_addr[10] = 0xff;
  to.sin6_addr.s6_addr[11] = 0xff;
  std::memset(&to.sin6_addr.s6_addr[12], 0xff, 4);
  const ssize_t sent =
      ::sendto(handle, data, size_t(n), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (sent < 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Error sending broadcast message to 255.255.255.255:%d (%u)\n",
                           toPort, unsigned(errno));
    result = -2;
  } else if (sent < n) {
    result = -3;
  }
  if (!multicast) return result;
  // Goes through the whole interface set, not this socket's joined set, since sending to a group
  // needs no membership. A failure on one interface turns the result into -2 but the others are
  // still tried.
  for (uint32_t interface : g_linkLocalInterfaces) {
    sockaddr_in6 group{};
    group.sin6_family = AF_INET6;
    group.sin6_port = htons(uint16_t(toPort));
    group.sin6_addr = kAllNodes;
    group.sin6_scope_id = interface;
    if (::sendto(handle, data, size_t(n), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&group), sizeof group) <
        0) {
      Platform_ConsolePrintf(PlatformConsole::Output, "Failed to send multicast message to [FF02::1%%%u]:%d: (%u)\n",
                             interface, toPort, unsigned(errno));
      result = -2;
    }
  }
  return result;
}
