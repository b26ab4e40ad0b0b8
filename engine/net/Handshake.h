// The connection handshake of non-raw stream connections: the server's
// greeting, the client's identity block and the server's confirmation, all
// sent without the packet frame. The identity and confirmation words are
// fixed values of this engine; a peer that sends other words is refused.
#pragma once

#include <cstdint>

class zqrSocket;

constexpr char kHandshakeGreeting[] = "QV:Quorva-Connect";  // sent with its zero byte: 18 bytes
constexpr int32_t kHandshakeGreetingSize = 18;
constexpr char kHandshakeFarewell[] = "QV:BYE";  // sent without a zero byte: 6 bytes
constexpr int32_t kHandshakeFarewellSize = 6;
constexpr uint32_t kHandshakeIdentity1 = 0x5156C11Eu;
constexpr uint32_t kHandshakeIdentity2 = 0x0A7E5EEDu;
constexpr uint32_t kHandshakeConfirm1 = 0x5156ACC3u;
constexpr uint32_t kHandshakeConfirm2 = 0x0D00D1E5u;
constexpr int32_t kHandshakeIdentitySize = 16;
constexpr int32_t kHandshakeConfirmSize = 12;

// One client step: 0 failed, 1 go on later, 2 done. The caller sets the
// socket's handshake step to 0 before the first call.
int32_t ProcessQVSHandshakeData2(zqrSocket* socket);
// Runs the client steps until done or failed (a waiting connect); true when done.
bool Socket_RunHandshake(zqrSocket* socket);
// The 16-byte identity block and the 12-byte confirmation block.
void Handshake_WriteIdentity(uint8_t out[16]);
void Handshake_WriteConfirmation(uint8_t out[12]);
// The identity block a server received is the expected one (word 3 unread).
bool Handshake_IdentityMatches(const uint8_t* block, int32_t length);
