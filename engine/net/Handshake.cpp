// The client side of the handshake, one step per call so that the per-frame
// pass can run it without blocking, and the blocks both sides exchange.
// Each waiting step is bounded by the connect time-out from its own start.
#include "engine/net/Handshake.h"

#include <cstring>

#include "engine/net/Socket.h"
#include "engine/net/SocketConnect.h"
#include "engine/net/SocketTable.h"
#include "engine/net/WebSocketClient.h"
#include "engine/platform/Console.h"
#include "engine/value/ClockUtil.h"

namespace {

// Lowest byte first whatever the host's byte order: 16 is written as 10 00 00 00. HandshakeWord
// reads the same order back, so the two must change together.
void HandshakePutWord(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

uint32_t HandshakeWord(const uint8_t* at) {
  return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

// 1 while within the connect time-out since the step began; 0 after the
// time-out line.
int32_t HandshakeWaitOrTimeOut(zqrSocket* socket, int stepNumber) {
  const int64_t now = Timing_Microseconds();
  // The division drops the part below a millisecond and the limit itself still counts as in time:
  // with a limit of 5000, 5,000,999 microseconds keep waiting and 5,001,000 time out.
  if ((now - socket->handshakeStepStart) / 1000 <= Network_ConnectTimeout()) return 1;
  Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Handshake step %d timed out (start=%lld, now=%lld).\n",
                         socket->id, stepNumber, static_cast<long long>(socket->handshakeStepStart),
                         static_cast<long long>(now));
  return 0;
}

}  // namespace

void Handshake_WriteIdentity(uint8_t out[16]) {
  HandshakePutWord(out, kHandshakeIdentity1);
  HandshakePutWord(out + 4, kHandshakeIdentity2);
  // The third word carries the block's own size, which the receiver checks along with the two
  // identity words.
  HandshakePutWord(out + 8, uint32_t(kHandshakeIdentitySize));
  HandshakePutWord(out + 12, 0);
}

void Handshake_WriteConfirmation(uint8_t out[12]) {
  HandshakePutWord(out, kHandshakeConfirm1);
  HandshakePutWord(out + 4, kHandshakeConfirm2);
  HandshakePutWord(out + 8, uint32_t(kHandshakeConfirmSize));
}

// The length is tested first, so a short block is refused before any word is read. Bytes after the
// first 16 are ignored.
bool Handshake_IdentityMatches(const uint8_t* block, int32_t length) {
  return length >= kHandshakeIdentitySize && HandshakeWord(block) == kHandshakeIdentity1 &&
         HandshakeWord(block + 4) == kHandshakeIdentity2 &&
         HandshakeWord(block + 8) == uint32_t(kHandshakeIdentitySize);
}

// Progress lives in the socket's step number, so each call resumes where the last one stopped: 0
// starts the clock, 1 takes the greeting and answers with the identity, 3 takes the confirmation.
// Neither success nor failure moves the step on, so the caller must stop calling after 0 or 2.
int32_t ProcessQVSHandshakeData2(zqrSocket* socket) {
  switch (socket->handshakeStep) {
    case 0:
      socket->handshakeStepStart = Timing_Microseconds();
      // A socket that never asked for a handshake counts as done without a byte being exchanged.
      if (!socket->handshakeRequested) {
        Platform_ConsolePrintf(PlatformConsole::Output, "ProcessQVSHandshake shouldn't happen %d\n", socket->id);
        return 2;
      }
      Platform_ConsolePrintf(PlatformConsole::Output, "Starting QVS handshake for socket(%d) at t=%lld\n", socket->id,
                             static_cast<long long>(socket->handshakeStepStart));
      socket->handshakeStep = 1;
      return 1;
    case 1: {
      uint8_t greeting[kHandshakeGreetingSize];
      const int32_t read = socket->ReadExact(greeting, kHandshakeGreetingSize);
      // ReadExact is taken to answer 0 for a failed read, 1 while the block is not there yet and 2
      // once the buffer is filled. The comparison covers all 18 bytes, so the greeting's zero byte
      // must arrive as well.
      if (read == 0 || (read == 2 && std::memcmp(greeting, kHandshakeGreeting, kHandshakeGreetingSize) != 0)) {
        Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Handshake step 1 failed (format mismatch).\n",
                               socket->id);
        return 0;
      }
      if (read == 1) return HandshakeWaitOrTimeOut(socket, 1);
      uint8_t identity[kHandshakeIdentitySize];
      Handshake_WriteIdentity(identity);
      // A connection that runs over a WebSocket has to send through its client, while a plain one
      // writes the same 16 bytes directly.
      if (socket->webSocketClient != nullptr) {
        socket->webSocketClient->Send(identity, sizeof identity, false);
      } else {
        socket->SendBytes(identity, sizeof identity);
      }
      Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Handshake step 1 completed.\n", socket->id);
      // Restarts the clock so that the confirmation gets the full time-out, however long the
      // greeting took.
      socket->handshakeStepStart = Timing_Microseconds();
      // The number 2 is skipped; the log lines of case 3 still call it step 2.
      socket->handshakeStep = 3;
      return HandshakeWaitOrTimeOut(socket, 1);
    }
    case 3: {
      uint8_t confirmation[kHandshakeConfirmSize];
      const int32_t read = socket->ReadExact(confirmation, kHandshakeConfirmSize);
      if (read == 1) return HandshakeWaitOrTimeOut(socket, 2);
      // A failed read (0) passes over this block and ends in the same mismatch line as wrong
      // words.
      if (read == 2) {
        const uint32_t sig1 = HandshakeWord(confirmation);
        const uint32_t sig2 = HandshakeWord(confirmation + 4);
        const uint32_t size = HandshakeWord(confirmation + 8);
        if (sig1 == kHandshakeConfirm1 && sig2 == kHandshakeConfirm2 && size == uint32_t(kHandshakeConfirmSize)) {
          Platform_ConsolePrintf(PlatformConsole::Output, "ProcessQVSHandshakeData2 returning true %d\n", socket->id);
          Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Handshake completed.\n", socket->id);
          return 2;
        }
        // The words are printed as signed numbers, so one with its top bit set shows up negative.
        Platform_ConsolePrintf(PlatformConsole::Output, "ProcessQVSHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n",
                               int32_t(sig1), int32_t(sig2), int32_t(size));
      }
      Platform_ConsolePrintf(PlatformConsole::Output, "Socket(%d): Handshake step 2 failed (format mismatch).\n",
                             socket->id);
      return 0;
    }
    default:
      return 1;
  }
}

// Blocks the caller until the steps give a final answer. Between tries Socket_ServeWhileWaiting
// gets its turn, and the time-out inside the waiting steps is what ends the loop when the server
// stays silent.
bool Socket_RunHandshake(zqrSocket* socket) {
  socket->handshakeStep = 0;
  for (;;) {
    const int32_t rc = ProcessQVSHandshakeData2(socket);
    if (rc != 1) return rc == 2;
    Socket_ServeWhileWaiting(1);
  }
}
