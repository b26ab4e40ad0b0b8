// Broadcast and link-local multicast. What would leave the machine runs only
// inside a network namespace the test makes on a thread of its own (root, a
// veth pair, a default route); elsewhere those tests skip and say why. The
// built-in's refusals need no namespace.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/NetMulticast.h"
#include "tests/net/socket_fixture.h"

namespace broadcast_test {

using dstest::Call;
using dstest::ErrorOf;
using dstest::V;
using sockettest::Events;
using sockettest::SocketTest;

using BroadcastTest = SocketTest;

TEST_F(BroadcastTest, TheBuiltInRefusesWhatCannotBroadcast) {
  const int32_t buffer = BufferOf("ping");
  const V ref = V::Ref(BUFFER_REF_TYPE, buffer);
  const double stream = Call("network_create_socket", {0}).Real();
  log.Clear();
  EXPECT_EQ(Call("network_send_broadcast", {stream, 6510, ref, 4}).Real(), -1);
  EXPECT_EQ(log.Text(), "network_send_broadcast - can only send broadcast on UDP sockets\n");
  log.Clear();
  EXPECT_EQ(Call("network_send_broadcast", {900, 6510, ref, 4}).Real(), -1);
  EXPECT_EQ(log.Text(), "network_send_broadcast - invalid socket ID specified (900)\n");
  EXPECT_EQ(ErrorOf("network_send_broadcast", {stream, 6510, V::Ref(BUFFER_REF_TYPE, 4000), 4}), "Illegal Buffer ID");
  Buffer_Destroy(buffer);
}

// Runs body on a thread inside a new network namespace with lo, veth pair
// v0/v1 (addresses at once, no duplicate detection) and a default route.
// The reason when the namespace cannot be made, else "".
std::string InNamespace(const std::function<void()>& body) {
  if (::geteuid() != 0) return "not root";
  std::string why;
  std::thread worker([&] {
    if (::unshare(CLONE_NEWNET) != 0) {
      why = "unshare(CLONE_NEWNET) refused";
      return;
    }
    const int rc = std::system(
        "{ ip link set lo up && sysctl -qw net.ipv6.conf.default.accept_dad=0 && "
        "ip link add v0 type veth peer name v1 && ip link set v0 up && ip link set v1 up && "
        "ip addr add 10.77.0.1/24 dev v0 && ip route add default via 10.77.0.2 dev v0; } >/dev/null 2>&1");
    if (rc != 0) {
      why = "could not set up a veth pair in the namespace (ip, sysctl)";
      return;
    }
    Network_StopInterfaceListener();  // the listener and the set follow this namespace
    body();
    Network_ClearSlots();
    Network_StopInterfaceListener();
  });
  worker.join();
  return why;
}

template <class Done>
bool WaitFor(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    Network_Update();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// A dual-stack receiver on the port, a member of FF02::1 on the interfaces,
// reporting each datagram's source address.
int Receiver(int port, const std::set<uint32_t>& interfaces) {
  const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int off = 0;
  ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_port = htons(uint16_t(port));
  ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
  for (uint32_t interface : interfaces) {
    ipv6_mreq request{};
    inet_pton(AF_INET6, "ff02::1", &request.ipv6mr_multiaddr);
    request.ipv6mr_interface = interface;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request);
  }
  return fd;
}

// Distinct senders seen on the receiver within a short wait: one per datagram
// that went out (local copies of the same datagram share its source).
std::set<std::string> Sources(int fd) {
  std::set<std::string> out;
  while (sockettest::Readable(fd, 300)) {
    char chunk[64];
    sockaddr_in6 from{};
    socklen_t length = sizeof from;
    if (::recvfrom(fd, chunk, sizeof chunk, 0, reinterpret_cast<sockaddr*>(&from), &length) < 0) break;
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &from.sin6_addr, text, sizeof text);
    out.insert(text);
  }
  return out;
}

TEST_F(BroadcastTest, BroadcastAndMulticastReachTheLocalNetwork) {
  std::string noIpv6;
  const std::string why = InNamespace([&] {
    Network_Update();
    const std::set<uint32_t> interfaces = Network_LinkLocalInterfaces();
    if (interfaces.size() != 2) {
      noIpv6 = "the veth pair got no link-local IPv6 addresses (IPv6 off?)";
      return;
    }
    const int32_t id = int32_t(Call("network_create_socket", {1}).Real());
    zqrSocket* socket = Network_Slot(id)->socket;
    Call("network_set_config", {6, id});
    EXPECT_EQ(socket->multicastInterfaces, interfaces);

    const int receiver = Keep(Receiver(6520, interfaces));
    const int32_t buffer = BufferOf("hello");
    const V ref = V::Ref(BUFFER_REF_TYPE, buffer);
    log.Clear();
    EXPECT_EQ(Call("network_send_broadcast", {id, 6520, ref, 5}).Real(), 5) << log.Text();
    EXPECT_TRUE(socket->broadcastEnabled);
    EXPECT_EQ(Sources(receiver).size(), 3u) << "the broadcast and one multicast per interface";

    // Later broadcasts rely on the option set by the first: with it cleared
    // behind the engine's back, the send itself fails.
    const int zero = 0;
    ASSERT_EQ(::setsockopt(socket->handle, SOL_SOCKET, SO_BROADCAST, &zero, sizeof zero), 0);
    log.Clear();
    EXPECT_EQ(Call("network_send_broadcast", {id, 6520, ref, 5}).Real(), -2);
    EXPECT_NE(log.Text().find("Error sending broadcast message to 255.255.255.255:6520 ("), std::string::npos)
        << log.Text();

    Call("network_set_config", {7, id});
    EXPECT_TRUE(socket->multicastInterfaces.empty());
    Call("network_set_config", {6, id});
    EXPECT_EQ(socket->multicastInterfaces, interfaces);

    ASSERT_EQ(std::system("{ ip link add v2 type veth peer name v3 && ip link set v2 up && ip link set v3 up; } "
                          ">/dev/null 2>&1"),
              0);
    EXPECT_TRUE(WaitFor([&] { return socket->multicastInterfaces.size() == 4; })) << "joined on the new pair";
    ASSERT_EQ(std::system("ip link del v2 >/dev/null 2>&1"), 0);
    EXPECT_TRUE(WaitFor([&] { return socket->multicastInterfaces == interfaces; })) << "left the removed pair";
    Buffer_Destroy(buffer);
  });
  if (!why.empty()) GTEST_SKIP() << "needs a network namespace of its own: " << why;
  if (!noIpv6.empty()) GTEST_SKIP() << noIpv6;
}

}  // namespace broadcast_test
