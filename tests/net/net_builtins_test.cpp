// The network_ built-ins as scripts call them: creation and its limits,
// the misuse each one raises, indices they cannot use, resolution, the
// release of slots (a server with its clients, without events) and the
// live-wallpaper refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/SocketServer.h"
#include "engine/script/datafile/GameOptions.h"
#include "tests/net/socket_fixture.h"

namespace net_builtins_test {

using dstest::Call;
using dstest::ErrorOf;
using dstest::V;
using sockettest::Events;
using sockettest::SocketTest;

using NetBuiltinsTest = SocketTest;

// Wraps a buffer index as a reference value, the form in which these tests hand a buffer to the
// send built-ins. The bare index is kept beside it, because Buffer_Destroy takes the number.
V Buffer(int32_t index) { return V::Ref(BUFFER_REF_TYPE, index); }

// Pins the client limit from both sides: 1014 is accepted and stored as maxClients, 1015 is
// refused. The port argument is 0, so the system picks a free port.
TEST_F(NetBuiltinsTest, ServersCheckTheirClientLimitAndKind) {
  const double server = Call("network_create_server", {0, 0, 1014}).Real();
  EXPECT_GE(server, 0);
  EXPECT_EQ(Network_Slot(int32_t(server))->server->maxClients, 1014);
  struct RefusalCase {
    int kind;
    int clients;
    const char* message;
  };
  // The two kind cases ask for 4 clients, a count within the limits, so the kind alone can cause
  // their refusal.
  const RefusalCase cases[] = {
      {0, 1015, "Maximum number of clients for server must be less than 1014 on this platform"},
      {0, 0, "Maximum number of clients for server cannot be less than 1"},
      {7, 4, "Error: WSS not yet implemented"},
      {2, 4, "Error: Bluetooth not yet implemented"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorOf("network_create_server", {c.kind, 0, c.clients}), c.message);
    EXPECT_EQ(ErrorOf("network_create_server_raw", {c.kind, 0, c.clients}), c.message);
  }
  // Eight refused creations, four cases through two built-ins, must leave just the first server's
  // slot in use. The count is taken before the socket of kind 7 below adds another.
  EXPECT_EQ(Network_SlotsInUse(), 1);
  EXPECT_EQ(ErrorOf("network_create_socket", {2}), "Error: Bluetooth not yet implemented");
  EXPECT_GE(Call("network_create_socket", {7}).Real(), 0) << "secure WebSocket sockets are allowed";
}

// Separates two ways of failing: a wrong argument count or a negative index raises an error, while
// an index that leads to no socket quietly returns -1.
TEST_F(NetBuiltinsTest, ConnectsCheckTheirArgumentsAndRefuseSlotsWithoutASocket) {
  const double socket = Call("network_create_socket", {0}).Real();
  EXPECT_EQ(ErrorOf("network_connect", {socket, "127.0.0.1"}), "Illegal argument count");
  EXPECT_EQ(ErrorOf("network_connect_async", {socket, "127.0.0.1"}), "Illegal argument count");
  EXPECT_EQ(ErrorOf("network_connect", {-1, "127.0.0.1", 80}), "Illegal socket index");
  EXPECT_EQ(ErrorOf("network_connect_raw", {-1, "127.0.0.1", 80}), "Illegal socket index");
  // The raw form does not count its arguments: the missing port is 0.
  EXPECT_EQ(ErrorOf("network_connect_raw", {socket, "127.0.0.1"}), "");

  const double server = Call("network_create_server", {0, 0, 2}).Real();
  // Slots are handed out from the lowest free one, so with two in use slot 700 is certainly free.
  const double freeSlot = 700;
  for (const char* name :
       {"network_connect", "network_connect_raw", "network_connect_async", "network_connect_raw_async"}) {
    // Two indices out of range, one free slot, and one slot that is in use but holds a server
    // instead of a socket.
    for (double index : {1024.0, 5000.0, freeSlot, server}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(index));
      EXPECT_EQ(Call(name, {index, "127.0.0.1", 80}).Real(), -1);
    }
  }
  // The sixteen refused connects took no slot: the socket and the server are still the two in use.
  EXPECT_EQ(Network_SlotsInUse(), 2);
}

// Unlike the connects, the sends do not raise on -1: it gives the same quiet -1 as a free slot or
// a server.
TEST_F(NetBuiltinsTest, SendsOnUnusableIndicesLeaveMinusOneAndSendNothing) {
  const int32_t buffer = BufferOf("payload");
  const double server = Call("network_create_server", {0, 0, 2}).Real();
  for (double index : {1024.0, -1.0, 900.0, server}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(Call("network_send_packet", {index, Buffer(buffer), 7}).Real(), -1);
    EXPECT_EQ(Call("network_send_raw", {index, Buffer(buffer), 7}).Real(), -1);
  }
  // The server is left out here, as these results are for indices with nothing behind them. Note
  // that network_set_timeout answers 0 where the sends answer -1.
  for (double index : {1024.0, -1.0, 900.0}) {
    EXPECT_EQ(Call("network_send_udp", {index, "127.0.0.1", 9, Buffer(buffer), 7}).Real(), -1);
    EXPECT_EQ(Call("network_set_timeout", {index, 10, 10}).Real(), 0);
  }
  // Option 3 is 1 and 2 together, binary and text at once; 4 is neither. Slot 0 holds the server,
  // which gave a plain -1 above, so the raised error shows that the options are checked first.
  EXPECT_EQ(ErrorOf("network_send_raw", {0, Buffer(buffer), 7, 3}),
            "network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
  EXPECT_EQ(ErrorOf("network_send_raw", {0, Buffer(buffer), 7, 4}), "network_send_raw() - Invalid 'options' parameter");
  Buffer_Destroy(buffer);
}

// Uses a connected raw pair, so what the return value claims can be compared with the bytes that
// reach the peer.
TEST_F(NetBuiltinsTest, RawSendOptionsNeedAWebSocketAndSizesStayInsideTheBuffer) {
  zqrSocket* client = nullptr;
  const int peer = ConnectedPair(&client, true);
  const int32_t buffer = BufferOf("0123456789");
  EXPECT_EQ(ErrorOf("network_send_raw", {client->id, Buffer(buffer), 4, 1}),
            "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
  EXPECT_EQ(ErrorOf("network_send_raw", {client->id, Buffer(buffer), 4, 2}),
            "network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
  EXPECT_EQ(Call("network_send_raw", {client->id, Buffer(buffer), 4}).Real(), 4);
  EXPECT_EQ(ReadN(peer, 4), "0123");
  // A size past the buffer sends what the buffer holds.
  EXPECT_EQ(Call("network_send_raw", {client->id, Buffer(buffer), 1000}).Real(), 10);
  EXPECT_EQ(ReadN(peer, 10), "0123456789");
  // Two payload bytes behind the 12-byte packet header make 14. The warning checked next does not
  // stop the send: the whole frame still arrives.
  EXPECT_EQ(Call("network_send_packet", {client->id, Buffer(buffer), 2}).Real(), 14);
  EXPECT_NE(log.Text().find("WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw "
                            "APIs.\n"),
            std::string::npos);
  EXPECT_EQ(ReadN(peer, 14), sockettest::FrameBytes("01"));
  Buffer_Destroy(buffer);
}

// The name with an empty label is malformed and cannot resolve; the answer is then empty text, not
// an error.
TEST_F(NetBuiltinsTest, ResolveGivesAddressTextOrNothing) {
  EXPECT_EQ(Call("network_resolve", {"localhost"}).Text(), "127.0.0.1");
  EXPECT_EQ(Call("network_resolve", {"::1"}).Text(), "::1");
  EXPECT_EQ(Call("network_resolve", {"no..such.invalid"}).Text(), "");
}

// A bad index leaves a line in the log, and destroying a slot twice changes nothing.
TEST_F(NetBuiltinsTest, DestroyReleasesSlotsAndRefusesBadIndices) {
  Call("network_destroy", {-1});
  Call("network_destroy", {1024});
  EXPECT_NE(log.Text().find("FreeSocket: Specified socket -1 invalid\n"), std::string::npos);
  EXPECT_NE(log.Text().find("FreeSocket: Specified socket 1024 invalid\n"), std::string::npos);
  // In a fresh fixture a is 0 and b is 1. After a is destroyed, the next socket must get 0 again
  // although 2 is free too.
  const double a = Call("network_create_socket", {0}).Real();
  const double b = Call("network_create_socket", {1}).Real();
  Call("network_destroy", {a});
  EXPECT_EQ(Call("network_create_socket", {0}).Real(), a) << "the lowest free slot is taken again";
  Call("network_destroy", {a});
  Call("network_destroy", {a});  // a free slot is left alone
  Call("network_destroy", {b});
  EXPECT_EQ(Network_SlotsInUse(), 0);
}

TEST_F(NetBuiltinsTest, TheSocketAfterTheLastSlotIsRefused) {
  // Requires each index to equal the loop counter, so slots are filled from 0 upward without gaps.
  // ASSERT stops at the first mismatch, before the refusals below could mislead.
  for (int i = 0; i < kSocketSlotCount; ++i) ASSERT_EQ(Call("network_create_socket", {0}).Real(), i);
  EXPECT_EQ(ErrorOf("network_create_socket", {0}), "Cannot allocate any more sockets");
  EXPECT_EQ(ErrorOf("network_create_server", {0, 0, 2}), "Cannot allocate anymore sockets");
}

// The connect events come first, so that the later silence means something: the clients were known
// to the script when their server was destroyed.
TEST_F(NetBuiltinsTest, DestroyingAServerReleasesItsClientsWithoutEvents) {
  const double server = Call("network_create_server_raw", {0, 0, 4}).Real();
  const int port = ServerPort(int32_t(server));
  PlainClient(port);
  PlainClient(port);
  ASSERT_TRUE(PumpUntil([] { return OfType("1").size() == 2; }));
  EXPECT_EQ(Network_SlotsInUse(), 3);
  // The event map holds its values as text, so the slot index is parsed before it can be used.
  const int32_t clientSlot = int32_t(std::stod(OfType("1")[0].map["socket"]));
  EXPECT_EQ(Network_Slot(clientSlot)->owner, Network_Slot(int32_t(server))->server);
  // Drops the two connect events; whatever is found at the end was raised by the destruction.
  Events().clear();
  Call("network_destroy", {server});
  EXPECT_EQ(Network_SlotsInUse(), 0);
  // A few more frames run because a disconnection could otherwise surface only in a later pass.
  PumpFor(5);
  EXPECT_TRUE(Events().empty());
}

// Walks through the options by number: 0 sets the connect timeout, 1 the asynchronous switch, and
// 2, 3 and 5 need a socket and raise on a server, while 4 gives 0 there.
TEST_F(NetBuiltinsTest, SetConfigOptions) {
  EXPECT_EQ(ErrorOf("network_set_config", {8}), "network_set_config : unknown parameter");
  EXPECT_EQ(ErrorOf("network_set_config", {0}), "Illegal argument count");
  Call("network_set_config", {0, 1234});
  EXPECT_EQ(Network_ConnectTimeout(), 1234);
  Call("network_set_config", {1, true});
  EXPECT_TRUE(g_network_async_connect);
  // The switch is a global, so it is put back before anything else runs.
  Call("network_set_config", {1, false});
  const double server = Call("network_create_server", {0, 0, 2}).Real();
  EXPECT_EQ(ErrorOf("network_set_config", {2, server}),
            "unable to enable reliable UDP on a server it must be a socket");
  EXPECT_EQ(ErrorOf("network_set_config", {3, server}),
            "unable to disable reliable UDP on a server it must be a socket");
  EXPECT_EQ(ErrorOf("network_set_config", {5, server, "chat"}),
            "unable to set WS Protocol on a server it must be a socket");
  EXPECT_EQ(Call("network_set_config", {4, server}).Real(), 0);
  const double socket = Call("network_create_socket", {6}).Real();
  Call("network_set_config", {5, socket, "chat.v2"});
  EXPECT_EQ(Network_Slot(int32_t(socket))->socket->webSocketProtocol, "chat.v2");
  EXPECT_EQ(Call("network_set_config", {2, 1000}).Real(), 0) << "a free slot is left alone";
}

TEST_F(NetBuiltinsTest, ALiveWallpaperRefusesEveryBuiltin) {
  // Both messages are collected while the flag is set and compared after it is cleared, so a
  // failed comparison cannot leave this global on for later tests.
  Options_WallpaperMode = true;
  const std::string message = ErrorOf("network_create_socket", {0});
  const std::string resolve = ErrorOf("network_resolve", {"localhost"});
  Options_WallpaperMode = false;
  EXPECT_EQ(message, "Error :: network_create_socket invalid in a Live Wallpaper\n");
  EXPECT_EQ(resolve, "Error :: network_resolve invalid in a Live Wallpaper\n");
  // The refusal comes before a slot is taken.
  EXPECT_EQ(Network_SlotsInUse(), 0);
}

}  // namespace net_builtins_test
