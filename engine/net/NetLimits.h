// How much a peer may make us hold. No length read from the network is
// trusted: a framed packet, an assembled WebSocket message, a debugger
// packet, an upgrade response's headers or a refused upgrade's body larger
// than these is refused and its connection closed, so a lying length word
// can never make the engine allocate or wait for more.
#pragma once

#include <cstdint>

constexpr int64_t kNetMaxPacket = 16 * 1024 * 1024;     // framed payloads and WebSocket messages
constexpr int64_t kNetMaxDebuggerPacket = 1024 * 1024;  // a debugger packet, header included
constexpr int64_t kNetMaxUpgradeHeaders = 16 * 1024;    // upgrade request or response headers
constexpr int64_t kNetMaxRefusedBody = 64 * 1024;       // the logged body of a refused upgrade
