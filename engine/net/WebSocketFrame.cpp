// Address parsing, frame writing and the incremental frame reader. The
// reader keeps fed bytes in one buffer and a start offset; a frame is taken
// only once its header and whole payload are there, so nothing is read past
// what arrived, and a length over the limit ends the stream before any
// payload is held.
#include "engine/net/WebSocketFrame.h"

#include <openssl/rand.h>

#include <cstring>
#include <random>
#include <stdexcept>

#include "engine/net/NetLimits.h"

namespace {

// Every refusal in WebSocket_ParseUrl ends here. It does not return, so the parser can use it as a
// plain statement and carry on with only the valid case. The text must not be null, since it is
// joined into a std::string; the parser replaces null with "" first.
[[noreturn]] void WebSocketUrlInvalid(const char* text) {
  throw std::runtime_error(std::string("Invalid WebSocket URL '") + text + "'");
}

}  // namespace

WebSocketUrl WebSocket_ParseUrl(const char* text, int32_t defaultKind) {
  if (text == nullptr) text = "";
  const std::string s(text);
  WebSocketUrl url;
  url.kind = defaultKind;
  size_t hostStart = 0;
  if (s.size() >= 3) {
    const size_t p = s.find("://");
    if (p != std::string::npos) {
      const std::string scheme = s.substr(0, p);
      if (scheme == "ws") {
        url.kind = WEBSOCKET_WS;
      } else if (scheme == "wss") {
        url.kind = WEBSOCKET_WSS;
      } else {
        WebSocketUrlInvalid(text);
      }
      hostStart = p + 3;
      while (hostStart < s.size() && s[hostStart] == '/') ++hostStart;
    }
  }
  size_t hostEnd = s.find_first_of(":/", hostStart);
  if (hostEnd == std::string::npos) hostEnd = s.size();
  if (hostEnd == hostStart) WebSocketUrlInvalid(text);
  url.host = s.substr(hostStart, hostEnd - hostStart);
  size_t pathStart = hostEnd;
  if (hostEnd < s.size() && s[hostEnd] == ':') {
    size_t i = hostEnd + 1;
    uint32_t port = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      port = port * 10 + uint32_t(s[i] - '0');
      // Testing after each digit keeps port at 65535 or less before the next multiplication, so a
      // long run of digits is refused before the 32-bit value can wrap.
      if (port > 65535) WebSocketUrlInvalid(text);
      ++i;
    }
    // A colon must be followed by at least one digit; "host:" and "host:/a" are refused.
    if (i == hostEnd + 1) WebSocketUrlInvalid(text);
    url.port = uint16_t(port);
    pathStart = i;
  } else {
    // Must come after the scheme is resolved, because the default port depends on url.kind.
    url.port = url.kind == WEBSOCKET_WSS ? 443 : 80;
  }
  if (pathStart >= s.size()) {
    url.path = "/";
  } else {
    // Only a slash may follow the port digits, so "host:80x" is refused here.
    if (s[pathStart] != '/') WebSocketUrlInvalid(text);
    url.path = s.substr(pathStart);
  }
  return url;
}

// Picks the shortest of the three length forms: 125 gives 2, 126 and 65535 give 4, 65536 gives 10.
// WebSocketPutHeader chooses its layout from this result, so the two must agree.
int32_t WebSocket_FrameHeaderSize(uint64_t length) {
  if (length <= 125) return 2;
  if (length < 65536) return 4;
  return 10;
}

namespace {

// Writes the header of a final frame; returns its length.
int32_t WebSocketPutHeader(uint8_t* out, int32_t opcode, uint64_t length, bool masked) {
  // The top bit marks the frame as final and the low four bits carry the opcode, so a text frame
  // starts with 0x81.
  out[0] = uint8_t(0x80 | (opcode & 0x0F));
  const uint8_t maskBit = masked ? 0x80 : 0x00;
  const int32_t n = WebSocket_FrameHeaderSize(length);
  if (n == 2) {
    out[1] = uint8_t(maskBit | length);
  } else if (n == 4) {
    // 126 in the length bits says that a 16-bit length follows, high byte first. A length of 300
    // is written as 126, 1, 44.
    out[1] = uint8_t(maskBit | 126);
    out[2] = uint8_t(length >> 8);
    out[3] = uint8_t(length);
  } else {
    out[1] = uint8_t(maskBit | 127);
    // 127 announces a 64-bit length; the shift falls from 56 to 0, which puts the highest byte
    // first.
    for (int i = 0; i < 8; ++i) out[2 + i] = uint8_t(length >> (56 - 8 * i));
  }
  return n;
}

}  // namespace

bool WebSocket_EncodeFrame(uint8_t* out, int32_t* size, const void* payload, int32_t length, bool text) {
  if (length < 0) length = 0;
  // Summed in 64 bits so that a length near the int32 limit plus its header does not overflow
  // before the comparison. A 200-byte payload needs 204.
  const int64_t needed = int64_t(WebSocket_FrameHeaderSize(uint64_t(length))) + length;
  if (needed > *size || out == nullptr) {
    *size = int32_t(needed);
    // A null out takes this path whatever *size says, so a caller can ask for the needed size
    // first and encode on a second call.
    return false;
  }
  const int32_t header = WebSocketPutHeader(out, text ? 1 : 2, uint64_t(length), false);
  if (length > 0) std::memcpy(out + header, payload, size_t(length));
  *size = int32_t(needed);
  return true;
}

void WebSocket_AppendFrame(std::vector<uint8_t>* out, int32_t opcode, const void* payload, size_t length,
                           const uint8_t* mask) {
  // 14 is the longest header: 2 bytes, 8 of extended length and 4 of mask key.
  uint8_t header[14];
  int32_t n = WebSocketPutHeader(header, opcode, length, mask != nullptr);
  if (mask != nullptr) {
    std::memcpy(header + n, mask, 4);
    n += 4;
  }
  const size_t at = out->size();
  // The resize may move the vector's storage, so payload must not point into *out, and body is
  // computed only afterwards.
  out->resize(at + size_t(n) + length);
  std::memcpy(out->data() + at, header, size_t(n));
  uint8_t* body = out->data() + at + n;
  if (length > 0) std::memcpy(body, payload, length);
  if (mask != nullptr) {
    // Masking is done on the copy, leaving the caller's payload untouched. The key repeats every
    // four bytes: byte 5 uses mask[1].
    for (size_t i = 0; i < length; ++i) body[i] ^= mask[i & 3];
  }
}

void WebSocket_AppendMaskedFrame(std::vector<uint8_t>* out, int32_t opcode, const void* payload, size_t length) {
  uint8_t mask[4];
  if (RAND_bytes(mask, 4) != 1) {
    // The key only has to be unpredictable to the page a browser runs, not
    // secret; the system's generator stands in when OpenSSL's cannot.
    std::random_device device;
    const uint32_t word = device();
    std::memcpy(mask, &word, 4);
  }
  WebSocket_AppendFrame(out, opcode, payload, length, mask);
}

// Checks the size before each further part is read and writes *out only when the header is
// complete. A masked frame with a 16-bit length needs 2 + 2 + 4 = 8 bytes; with 7 the result is 0
// and *out keeps its old content.
int32_t WebSocket_ReadFrameHeader(const uint8_t* bytes, size_t size, WebSocketFrameHeader* out) {
  if (size < 2) return 0;
  WebSocketFrameHeader h;
  h.final = (bytes[0] & 0x80) != 0;
  h.opcode = bytes[0] & 0x0F;
  h.masked = (bytes[1] & 0x80) != 0;
  uint64_t length = bytes[1] & 0x7F;
  size_t at = 2;
  if (length == 126) {
    if (size < 4) return 0;
    length = (uint64_t(bytes[2]) << 8) | bytes[3];
    at = 4;
  } else if (length == 127) {
    if (size < 10) return 0;
    length = 0;
    for (int i = 0; i < 8; ++i) length = (length << 8) | bytes[2 + i];
    at = 10;
  }
  if (h.masked) {
    if (size < at + 4) return 0;
    std::memcpy(h.mask, bytes + at, 4);
    at += 4;
  }
  h.length = length;
  h.headerSize = int32_t(at);
  *out = h;
  return 1;
}

WebSocketFrameReader::WebSocketFrameReader(int64_t maxMessage)
    : m_maxMessage(maxMessage > 0 ? maxMessage : kNetMaxPacket) {}

void WebSocketFrameReader::Feed(const void* bytes, size_t size) {
  // Once the stream has ended, new bytes are dropped, so the buffer cannot keep growing after an
  // Error or a Close.
  if (m_ended || size == 0) return;
  // Taken bytes are dropped before the buffer grows, so it holds at most one
  // frame's worth plus what arrived behind it.
  if (m_start > 0 && (m_start == m_buffer.size() || m_start >= 65536)) {
    // Erasing moves everything behind the taken part, so it is put off until nothing is left to
    // move or at least 65536 bytes can go at once.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(m_start));
    m_start = 0;
  }
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  m_buffer.insert(m_buffer.end(), p, p + size);
}

WebSocketReadResult WebSocketFrameReader::Next() {
  WebSocketReadResult result;
  while (!m_ended) {
    WebSocketFrameHeader h;
    const uint8_t* at = m_buffer.data() + m_start;
    const size_t have = m_buffer.size() - m_start;
    // Nothing has been consumed yet, so the same header is simply read again after the next Feed.
    if (WebSocket_ReadFrameHeader(at, have, &h) == 0) return result;
    const bool control = (h.opcode & 0x08) != 0;
    // Control frames (opcodes 8 to 10) must be final and carry at most 125 bytes. This is tested
    // before waiting for the payload.
    if ((control && (h.length > 125 || !h.final)) || h.opcode == 3 || h.opcode == 4 || h.opcode == 5 || h.opcode == 6 ||
        h.opcode == 7 || h.opcode > 10) {
      m_ended = true;
      result.kind = WebSocketReadKind::Error;
      result.reason = "unknown opcode " + std::to_string(h.opcode);
      return result;
    }
    // Only a continuation adds to what is already held: with a limit of 1000, 600 bytes held and a
    // continuation of 500 make 1100 and are refused. The frame's own length is also tested alone,
    // because a huge 64-bit length could wrap the sum to a small number.
    const uint64_t assembled = (h.opcode == 0 ? m_message.size() : 0) + h.length;
    if (!control && (h.length > uint64_t(m_maxMessage) || assembled > uint64_t(m_maxMessage))) {
      m_ended = true;
      result.kind = WebSocketReadKind::Error;
      result.reason = "message over " + std::to_string(m_maxMessage) + " bytes";
      return result;
    }
    // The subtraction cannot go below zero, since a complete header means have is at least
    // headerSize.
    if (have - size_t(h.headerSize) < h.length) return result;
    const uint8_t* payload = at + h.headerSize;
    const size_t length = size_t(h.length);
    std::vector<uint8_t> data(payload, payload + length);
    if (h.masked) {
      for (size_t i = 0; i < length; ++i) data[i] ^= h.mask[i & 3];
    }
    // The frame counts as taken before it is handled, so a return from the switch never leaves it
    // to be read twice.
    m_start += size_t(h.headerSize) + length;
    switch (h.opcode) {
      case 0:
      case 1:
      case 2:
        // Pings and pongs do not touch m_message, so they may arrive between the fragments of a
        // message without disturbing it.
        if (h.opcode != 0) {
          m_message.clear();
          m_messageText = h.opcode == 1;
          m_inMessage = true;
        } else if (!m_inMessage) {
          m_ended = true;
          result.kind = WebSocketReadKind::Error;
          result.reason = "continuation without a message";
          return result;
        }
        m_message.insert(m_message.end(), data.begin(), data.end());
        if (h.final) {
          result.kind = WebSocketReadKind::Message;
          result.text = m_messageText;
          result.data.swap(m_message);
          m_message.clear();
          m_inMessage = false;
          return result;
        }
        // A fragment that is not final yields no result; the loop goes on to the next buffered
        // frame.
        break;
      case 8:
        m_ended = true;
        result.kind = WebSocketReadKind::Close;
        result.data.swap(data);
        return result;
      case 9:
        result.kind = WebSocketReadKind::Ping;
        result.data.swap(data);
        return result;
      default:  // pong: nothing to do
        break;
    }
  }
  return result;
}
