// The network_ built-ins. Each holds SocketMutex for its whole body (a raised
// error unwinds through the guard). Arguments past the ones given are read
// as 0 or "", so no built-in reads outside its argument array; a send never
// takes more bytes than the buffer holds. Connect built-ins on an index they
// cannot use (1,024 or more, a free slot, a server) give -1 and touch
// nothing, as do packet and raw sends on a server's slot.
#include "engine/net/NetBuiltins.h"

#include <algorithm>
#include <string>

#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/net/NetAddress.h"
#include "engine/net/Rely.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketConnect.h"
#include "engine/net/SocketServer.h"
#include "engine/net/SocketTable.h"
#include "engine/net/Wallpaper.h"
#include "engine/platform/Console.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/Error.h"
#include "engine/value/RValue.h"

namespace {

// Implements the script-facing socket functions as thin layers over the socket table. A typical
// body presets its failure result, passes the wallpaper check, takes the socket lock, reads its
// arguments, finds the slot and hands the work to the zqrSocket or zqrServer there, so an early
// return already carries the right answer. Sockets and servers share one index space, and a slot's
// pointers tell which of them it holds. Network_InitFunctions empties that table and registers the
// functions. This flag is shared by the bodies that may be the first to touch the network, and
// makes the start-up call happen once.
bool g_networkWinsockStarted = false;

// Call with the socket lock held, because the flag is a plain bool and is tested and set in two
// steps.
void NetStartWinsock() {
  if (g_networkWinsockStarted) return;
  Network_StartWinsock();
  g_networkWinsockStarted = true;
}

// The live-wallpaper guard every built-in starts with; false after raising.
bool NetAllowed() {
  if (!Options_WallpaperMode) return true;
  Error_Raise("Error :: %s invalid in a Live Wallpaper\n", BuiltinFunction_Name(CurrentBuiltin));
  return false;
}

// Missing trailing arguments read as 0, which lets optional ones such as the options of
// network_send_raw be left out. It also means a call without a socket argument addresses slot 0.
int32_t NetArgInt(const RValue* args, int32_t argc, int32_t n) { return n < argc ? ZqrGI32(args, n) : 0; }
// The result is never null, so callers can pass it on without a check.
const char* NetArgText(const RValue* args, int32_t argc, int32_t n) {
  if (n >= argc) return "";
  const char* text = ZqrGS(args, n);
  return text != nullptr ? text : "";
}

// A buffer argument and the bytes to send from its start: size clamped to
// what the buffer holds. Null when the buffer does not exist.
IBuffer* NetArgBuffer(const RValue* args, int32_t argc, int32_t n, int32_t sizeArg, int32_t* size) {
  // A missing buffer argument is refused here instead of falling back to 0, which could name a
  // real buffer.
  if (n >= argc) return nullptr;
  IBuffer* buffer = Buffer_Get(static_cast<int32_t>(ZqrGRef(args, n, BUFFER_REF_TYPE, nullptr, true, true)));
  if (buffer == nullptr) return nullptr;
  *size = std::clamp(NetArgInt(args, argc, sizeArg), 0, buffer->size);
  return buffer;
}

// The socket of an in-use slot (not a server), or null.
zqrSocket* NetSlotSocket(int32_t index) {
  SocketSlot* slot = Network_Slot(index);
  if (slot == nullptr || !slot->inUse) return nullptr;
  return slot->socket;
}

// The slot's socket, or its server's listening socket.
zqrSocket* NetSlotSocketOrListener(int32_t index) {
  SocketSlot* slot = Network_Slot(index);
  if (slot == nullptr || !slot->inUse) return nullptr;
  if (slot->socket != nullptr) return slot->socket;
  return slot->server != nullptr ? slot->server->listeningSocket : nullptr;
}

// Serves both create functions. The plain form opens a system handle at once only for datagram
// kinds, leaving the others without one at this point; the ext form opens it for whichever kind is
// given and, except for kind 3, binds it to the port in the second argument.
void F_NetworkCreateSocketCommon(RValue* result, int32_t argc, RValue* args, bool ext) {
  RValue_SetReal(result, -1);
  if (!NetAllowed()) return;
  NetworkSocketGuard lock;
  NetStartWinsock();
  const int32_t kind = NetArgInt(args, argc, 0);
  if (kind == eSocketType_bluetooth) {
    Error_Raise("Error: Bluetooth not yet implemented");
    return;
  }
  if (Socket_IsWebSocketKind(kind) && !Network_IsWebSocketSupported()) {
    Platform_ConsoleWrite(PlatformConsole::Output, "WebSocket is only available on Windows 8 and newer");
    return;
  }
  // The checks on the kind come before this, so a refused kind does not use up a slot.
  const int32_t index = Network_AllocSocketSlot();
  if (index < 0) {
    Error_Raise("Cannot allocate any more sockets");
    return;
  }
  auto* socket = new zqrSocket(kind);
  socket->id = index;
  socket->AllocReceiveBuffer(kSocketReceiveBuffer);
  // From here the slot holds the socket, so a later failure has to go through FreeSocket rather
  // than a bare delete.
  Network_Slot(index)->socket = socket;
  if (!ext) {
    if (Socket_IsDatagramKind(kind)) socket->CreateHandle();
    RValue_SetReal(result, index);
    return;
  }
  socket->CreateHandle();
  if (kind != 3) {
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    // The wildcard address accepts traffic on any local interface. The port is cut to 16 bits, so
    // 65537 would bind port 1, and 0 lets the system pick one.
    any.sin6_port = htons(uint16_t(NetArgInt(args, argc, 1)));
    // A failed open or bind gives the slot back, and the script sees the preset -1.
    if (socket->handle < 0 || socket->Bind(any) != 0) {
      FreeSocket(index);
      return;
    }
  }
  RValue_SetReal(result, index);
}

void F_NetworkCreateSocket(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  F_NetworkCreateSocketCommon(result, argc, args, false);
}

void F_NetworkCreateSocketExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  F_NetworkCreateSocketCommon(result, argc, args, true);
}

// Validates the arguments first, then takes a slot, then starts the server; only a started server
// is given its id and reported to the script.
void Network_CreateServer(RValue* result, int32_t argc, RValue* args, bool raw) {
  RValue_SetReal(result, -1);
  if (!NetAllowed()) return;
  NetworkSocketGuard lock;
  NetStartWinsock();
  const int32_t kind = NetArgInt(args, argc, 0);
  const int32_t port = NetArgInt(args, argc, 1);
  const int32_t maxClients = NetArgInt(args, argc, 2);
  // The limit itself is accepted: exactly kServerMaxClients passes, one more raises.
  if (maxClients > kServerMaxClients) {
    Error_Raise("Maximum number of clients for server must be less than %d on this platform", kServerMaxClients);
    return;
  }
  if (maxClients < 1) {
    Error_Raise("Maximum number of clients for server cannot be less than 1");
    return;
  }
  if (kind == eSocketType_bluetooth) {
    Error_Raise("Error: Bluetooth not yet implemented");
    return;
  }
  if (kind == eSocketType_wss) {
    Error_Raise("Error: WSS not yet implemented");
    return;
  }
  const int32_t index = Network_AllocSocketSlot();
  if (index < 0) {
    Error_Raise("Cannot allocate anymore sockets");
    return;
  }
  SocketSlot* slot = Network_Slot(index);
  auto* server = new zqrServer(raw);
  slot->server = server;
  if (server->Start(kind, port, maxClients) != 0) {
    // Resetting the slot clears the pointer to the deleted server and marks the slot free again,
    // so the index can be reused.
    delete server;
    *slot = SocketSlot{};
    return;
  }
  server->SetId(index);
  RValue_SetReal(result, index);
}

void F_NetworkCreateServer(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Network_CreateServer(result, argc, args, false);
}

void F_NetworkCreateServerRaw(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Network_CreateServer(result, argc, args, true);
}

enum class NetConnectForm { Plain, Raw, Async, RawAsync };

// Shared by the four connect functions. The two async forms report the socket index on success,
// the other two the connect result itself. With index 5 and a result of 0, network_connect returns
// 0 and network_connect_async returns 5.
void NetConnect(RValue* result, int32_t argc, RValue* args, NetConnectForm form) {
  const bool async = form == NetConnectForm::Async || form == NetConnectForm::RawAsync;
  const bool raw = form == NetConnectForm::Raw || form == NetConnectForm::RawAsync;
  // The plain form starts from 0, so paths that end without a connection must overwrite it or
  // raise.
  RValue_SetReal(result, form == NetConnectForm::Plain ? 0 : -1);
  if (!NetAllowed()) return;
  NetworkSocketGuard lock;
  NetStartWinsock();
  // The raw forms do not check the count; their missing arguments read as "" and 0.
  if ((form == NetConnectForm::Plain || form == NetConnectForm::Async) && argc != 3) {
    Error_Raise("Illegal argument count");
    return;
  }
  const int32_t index = NetArgInt(args, argc, 0);
  if (index < 0) {
    Error_Raise("Illegal socket index");
    return;
  }
  const char* host = NetArgText(args, argc, 1);
  const int32_t port = NetArgInt(args, argc, 2);
  zqrSocket* socket = NetSlotSocket(index);
  if (socket == nullptr) {
    // Nothing to connect: failure, never the plain form's preset success.
    RValue_SetReal(result, -1);
    return;
  }
  // Stored before connecting and kept afterwards; the send functions compare it with the API being
  // used to warn about mixing.
  socket->raw = raw;
  int32_t rc;
  // The async switch is global and may already be on through option 1 of network_set_config.
  // Saving and restoring it confines this call's change to this call; setting it to false
  // afterwards would undo the script's setting.
  const bool savedAsync = g_network_async_connect;
  if (async) g_network_async_connect = true;
  // Only a raw connection on a non-WebSocket kind connects directly. WebSocket kinds go through
  // ConnectWrap even when raw, with the last argument telling it which form was asked for.
  if (raw && !Socket_IsWebSocketKind(socket->kind)) {
    rc = socket->Connect(host, port);
  } else {
    rc = ConnectWrap(socket, host, port, !raw);
  }
  g_network_async_connect = savedAsync;
  if (async) {
    RValue_SetReal(result, rc >= 0 ? index : -1);
  } else {
    RValue_SetReal(result, rc);
  }
}

void F_NetworkConnect(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NetConnect(result, argc, args, NetConnectForm::Plain);
}
void F_NetworkConnectRaw(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NetConnect(result, argc, args, NetConnectForm::Raw);
}
void F_NetworkConnectAsync(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NetConnect(result, argc, args, NetConnectForm::Async);
}
void F_NetworkConnectRawAsync(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  NetConnect(result, argc, args, NetConnectForm::RawAsync);
}

// The result is what the send returned, or -1 when the socket or buffer cannot be used.
void F_NetworkSendPacket(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (!NetAllowed()) return;
  NetworkSocketGuard lock;
  zqrSocket* socket = NetSlotSocket(NetArgInt(args, argc, 0));
  if (socket == nullptr) return;
  // Mixing the two APIs is only warned about; the packet is still sent.
  if (socket->raw && Socket_IsStreamKind(socket->kind)) {
    Platform_ConsoleWrite(PlatformConsole::Output,
                          "WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw "
                          "APIs.\n");
  }
  int32_t size = 0;
  IBuffer* buffer = NetArgBuffer(args, argc, 1, 2, &size);
  if (buffer == nullptr) return;
  const int64_t sent = Socket_IsWebSocketKind(socket->kind) ? socket->SendWebSocket(buffer->data, size, true, false)
                                                            : socket->SendPacket(buffer->data, size);
  RValue_SetReal(result, double(sent));
}

void F_NetworkSendRaw(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (!NetAllowed()) return;
  NetworkSocketGuard lock;
  // Options is a bit set: 1 for binary, 2 for text, 0 for neither. It is checked before the socket
  // is looked up, so a bad value raises even for an unknown socket.
  const int32_t options = NetArgInt(args, argc, 3);
  if (options == 3) {
    Error_Raise("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
    return;
  }
  // The unsigned cast catches negative values with the same test: -1 becomes 4294967295, which is
  // above 3.
  if (uint32_t(options) > 3) {
    Error_Raise("network_send_raw() - Invalid 'options' parameter");
    return;
  }
  zqrSocket* socket = NetSlotSocket(NetArgInt(args, argc, 0));
  if (socket == nullptr) return;
  if (!socket->raw && Socket_IsStreamKind(socket->kind)) {
    Platform_ConsoleWrite(PlatformConsole::Output,
                          "WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw "
                          "APIs.\n");
  }
  int32_t size = 0;
  IBuffer* buffer = NetArgBuffer(args, argc, 1, 2, &size);
  if (buffer == nullptr) return;
  if (Socket_IsWebSocketKind(socket->kind)) {
    // Only the text bit is passed on, so options 0 and 1 send the same way here.
    RValue_SetReal(result, double(socket->SendWebSocket(buffer->data, size, false, (options & 2) != 0)));
    return;
  }
  if ((options & 1) != 0) {
    Error_Raise("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
    return;
  }
  if ((options & 2) != 0) {
    Error_Raise("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
    return;
  }
  RValue_SetReal(result, double(socket->SendBytes(buffer->data, size)));
}

// Both UDP sends take socket, host, port, buffer and size in that order. framed is true for
// network_send_udp and false for the raw form, which therefore never takes the reliable path.
void Network_SendUdp(RValue* result, int32_t argc, RValue* args, bool framed) {
  RValue_SetReal(result, -1);
  if (!NetAllowed()) return;
  NetworkSocketGuard lock;
  const int32_t index = NetArgInt(args, argc, 0);
  SocketSlot* slot = Network_Slot(index);
  if (slot == nullptr || !slot->inUse) return;
  int32_t size = 0;
  IBuffer* buffer = NetArgBuffer(args, argc, 3, 4, &size);
  if (buffer == nullptr) return;
  zqrSocket* socket = NetSlotSocketOrListener(index);
  if (socket == nullptr) return;
  // Reliable delivery needs the slot's own datagram socket. The pointer comparison rules out a
  // server's listening socket, which goes through SendTo instead.
  if (framed && socket->reliable && slot->socket == socket && Socket_IsDatagramKind(socket->kind)) {
    RValue_SetReal(result, double(Rely_SendData(socket, NetArgText(args, argc, 1), NetArgInt(args, argc, 2),
                                                buffer->data, size)));
    return;
  }
  RValue_SetReal(
      result, double(socket->SendTo(NetArgText(args, argc, 1), NetArgInt(args, argc, 2), buffer->data, size, framed)));
}

void F_NetworkSendUdp(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Network_SendUdp(result, argc, args, true);
}
void F_NetworkSendUdpRaw(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Network_SendUdp(result, argc, args, false);
}

void F_NetworkSendBroadcast(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (!NetAllowed()) return;
  NetworkSocketGuard lock;
  NetStartWinsock();
  int32_t size = 0;
  IBuffer* buffer = NetArgBuffer(args, argc, 2, 3, &size);
  // The buffer is checked before the socket, so a call with both wrong raises instead of only
  // logging the bad index.
  if (buffer == nullptr) {
    Error_Raise("Illegal Buffer ID");
    return;
  }
  const int32_t index = NetArgInt(args, argc, 0);
  zqrSocket* socket = NetSlotSocketOrListener(index);
  if (socket == nullptr) {
    Platform_ConsolePrintf(PlatformConsole::Output, "network_send_broadcast - invalid socket ID specified (%d)\n",
                           index);
    return;
  }
  if (Socket_IsStreamKind(socket->kind)) {
    Platform_ConsoleWrite(PlatformConsole::Output, "network_send_broadcast - can only send broadcast on UDP sockets\n");
    return;
  }
  const int32_t rc = socket->SendBroadcast(NetArgInt(args, argc, 1), buffer->data, size);
  // Success reports the clamped byte count, not the value SendBroadcast returned; a negative
  // result is passed through.
  RValue_SetReal(result, rc < 0 ? rc : size);
}

void F_NetworkResolve(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, -1);
  if (!NetAllowed()) return;
  {
    NetworkSocketGuard lock;
    NetStartWinsock();
  }
  std::string text;
  // The return value is not needed: a failed lookup leaves the text empty, so the script gets ""
  // rather than the preset -1.
  Network_ResolveToText(NetArgText(args, argc, 0), &text);
  RValue_AssignString(result, text.c_str());
}

void F_NetworkDestroy(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!NetAllowed()) return;
  FreeSocket(NetArgInt(args, argc, 0));
}

// The preset is 0 here, so an unknown socket gives 0 rather than -1.
void F_NetworkSetTimeout(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, 0);
  if (!NetAllowed()) return;
  NetworkSocketGuard lock;
  zqrSocket* socket = NetSlotSocketOrListener(NetArgInt(args, argc, 0));
  if (socket == nullptr) return;
  RValue_SetReal(result, socket->SetTimeouts(NetArgInt(args, argc, 1), NetArgInt(args, argc, 2)));
}

// Options 0 and 1 change settings shared by the whole socket layer and take a value as second
// argument; 2 to 7 take a socket index there. Most options leave the result at 0; option 4 returns
// what SetLingerZero gives.
void F_NetworkSetConfig(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, 0);
  if (!NetAllowed()) return;
  NetworkSocketGuard lock;
  const int32_t option = NetArgInt(args, argc, 0);
  if (option < 0 || option > 7) {
    Error_Raise("network_set_config : unknown parameter");
    RValue_SetReal(result, -1);
    return;
  }
  // Option 5 needs a third argument, the protocol text, and the others need two. The check has to
  // come first because the second argument is read below without the missing-argument fallback.
  if (argc < (option == 5 ? 3 : 2)) {
    Error_Raise("Illegal argument count");
    return;
  }
  if (option == 0) {
    Network_SetConnectTimeout(ZqrGI32(args, 1));
    return;
  }
  if (option == 1) {
    g_network_async_connect = ZqrGB(args, 1);
    return;
  }
  SocketSlot* slot = Network_Slot(ZqrGI32(args, 1));
  if (slot == nullptr || !slot->inUse) return;
  const bool server = slot->server != nullptr;
  // A server is represented by its listening socket, which may be null, hence the null tests in
  // the cases below.
  zqrSocket* socket = server ? slot->server->listeningSocket : slot->socket;
  switch (option) {
    case 2:
    case 3:
      if (server) {
        Error_Raise(option == 2 ? "unable to enable reliable UDP on a server it must be a socket"
                                : "unable to disable reliable UDP on a server it must be a socket");
        return;
      }
      // Options 2 and 3 share this line: 2 turns reliable UDP on and 3 turns it off.
      // Network_SendUdp reads the flag on its next framed send.
      if (socket != nullptr) socket->reliable = option == 2;
      return;
    case 4:
      // Unlike the reliable and protocol options, this one also works on a server, through its
      // listening socket.
      if (socket != nullptr) RValue_SetReal(result, socket->SetLingerZero());
      return;
    case 5:
      if (server) {
        Error_Raise("unable to set WS Protocol on a server it must be a socket");
        return;
      }
      if (socket != nullptr) socket->webSocketProtocol = NetArgText(args, argc, 2);
      return;
    default:  // 6 and 7
      // 6 passes true and 7 passes false, for sockets and servers alike.
      if (socket != nullptr) socket->SetMulticast(option == 6);
      return;
  }
}

// network_set_config is listed with -1 because its argument count depends on the option, so it
// checks the count itself.
constexpr BuiltinListEntry kNetworkBuiltins[] = {
    {"network_create_socket", &F_NetworkCreateSocket, 1},
    {"network_create_socket_ext", &F_NetworkCreateSocketExt, 2},
    {"network_create_server", &F_NetworkCreateServer, 3},
    {"network_create_server_raw", &F_NetworkCreateServerRaw, 3},
    {"network_connect", &F_NetworkConnect, 3},
    {"network_connect_raw", &F_NetworkConnectRaw, 3},
    {"network_connect_async", &F_NetworkConnectAsync, 3},
    {"network_connect_raw_async", &F_NetworkConnectRawAsync, 3},
    {"network_send_packet", &F_NetworkSendPacket, 3},
    {"network_send_raw", &F_NetworkSendRaw, 3},
    {"network_send_broadcast", &F_NetworkSendBroadcast, 3},
    {"network_send_udp", &F_NetworkSendUdp, 5},
    {"network_send_udp_raw", &F_NetworkSendUdpRaw, 5},
    {"network_resolve", &F_NetworkResolve, 1},
    {"network_destroy", &F_NetworkDestroy, 1},
    {"network_set_timeout", &F_NetworkSetTimeout, 3},
    {"network_set_config", &F_NetworkSetConfig, -1},
    {"wallpaper_set_config", &F_WallpaperSetConfig, 1},
    {"wallpaper_set_subscriptions", &F_WallpaperSetSubscriptions, 1},
};

}  // namespace

// The table is cleared before the functions are registered, so scripts reaching them start with
// empty slots.
void Network_InitFunctions() {
  Network_ClearSlots();
  BuiltinGroup_RegisterList(kNetworkBuiltins);
}
