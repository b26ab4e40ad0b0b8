// Name resolution, address text and the system error numbers of the socket
// layer. Every socket is an IPv6 socket with IPv6-only off, so an IPv4 peer
// is always held as an IPv4-mapped IPv6 address; resolution prefers a
// host's IPv4 address. Errors are printed with the Winsock numbers the log
// lines have always carried, whatever errno the system gave.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Nothing to start on POSIX systems; kept so that callers read as the
// socket layer's start-up always did. Returns 0.
int32_t Network_StartWinsock();
// WebSocket sockets work on every system this engine runs on.
bool Network_IsWebSocketSupported();

// The last resolver or connect result (a getaddrinfo code or errno).
int32_t Network_LastResult();
void Network_SetLastResult(int32_t result);

// "localhost" is looked up as "127.0.0.1"; of a host's addresses the last
// IPv4 one wins (held IPv4-mapped), else the last IPv6 one. Port 0, flow 0.
// False when nothing resolved.
bool Network_ResolveAddress(const char* host, sockaddr_in6* out);
// The resolved address as text ("" and false when it does not resolve).
bool Network_ResolveToText(const char* host, std::string* out);
// IPv4 dotted text (also for IPv4-mapped IPv6), otherwise IPv6 text with
// "%<scope>" for link-local addresses. False, with an empty text, for
// other families.
bool Network_AddressToText(const sockaddr* address, char* text, size_t size);
// The address and port as one text: "a.b.c.d:port" or "[v6]:port".
std::string Network_AddressPortText(const sockaddr_in6& address);
// The port of an IPv4 or IPv6 address in host order; 0 otherwise.
uint16_t Network_AddressPort(const sockaddr* address);

// The Winsock number for an errno value (EAGAIN 10035, ECONNREFUSED
// 10061, ...); the errno itself when there is none.
uint32_t Network_WinsockError(int error);
// The Winsock number of the calling thread's errno.
uint32_t Network_LastSocketError();
// Logs the line for the last socket error (errno) on the output console,
// nothing for an error without one.
void Network_LogSocketError();
void Network_LogSocketErrorCode(int error);
