// WebSocket addresses and frames. The encoder writes one final frame; a
// server's frames go unmasked and a client's carry a fresh random mask, as
// a server must refuse unmasked client frames. The reader takes frames from
// bytes in any cut, never reads past the bytes it was fed, and refuses any
// frame or assembled message over kNetMaxPacket before holding its payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum WebSocketScheme : int32_t { WEBSOCKET_WS = 0, WEBSOCKET_WSS = 1 };

struct WebSocketUrl {
  int32_t kind = WEBSOCKET_WS;  // 0 ws, 1 wss
  std::string host;
  uint16_t port = 0;
  std::string path;  // path and query; "/" when the address has none
};

// Parses "ws://host:port/path", "wss://..." or "host[:port][/path]" (the
// default kind then). Throws std::runtime_error "Invalid WebSocket URL '<text>'".
WebSocketUrl WebSocket_ParseUrl(const char* text, int32_t defaultKind);

// Base64 of the SHA-1 of the key and the protocol's fixed GUID: the value a
// server answers an upgrade with.
std::string WebSocket_AcceptValue(const std::string& key);

// The header length of a frame carrying length payload bytes, without a mask.
int32_t WebSocket_FrameHeaderSize(uint64_t length);

// One final, unmasked frame (opcode 1 for text, 2 for binary) into out.
// When *size (the room in out) is too small it becomes the size needed and
// the result is false; otherwise the frame is written, *size becomes its
// length and the result is true.
bool WebSocket_EncodeFrame(uint8_t* out, int32_t* size, const void* payload, int32_t length, bool text);

// One final frame of any opcode, masked with the given key when mask is not
// null (a client's frame), appended to out.
void WebSocket_AppendFrame(std::vector<uint8_t>* out, int32_t opcode, const void* payload, size_t length,
                           const uint8_t* mask);
// The same with a fresh random key from the system's generator.
void WebSocket_AppendMaskedFrame(std::vector<uint8_t>* out, int32_t opcode, const void* payload, size_t length);

// A frame header as read from the wire.
struct WebSocketFrameHeader {
  bool final = false;
  int32_t opcode = 0;
  bool masked = false;
  uint8_t mask[4] = {};
  uint64_t length = 0;
  int32_t headerSize = 0;  // bytes before the payload
};

// Reads a header from size bytes: 1 complete, 0 more bytes needed.
int32_t WebSocket_ReadFrameHeader(const uint8_t* bytes, size_t size, WebSocketFrameHeader* out);

// What the reader hands out, one at a time.
enum class WebSocketReadKind { None, Message, Ping, Close, Error };

struct WebSocketReadResult {
  WebSocketReadKind kind = WebSocketReadKind::None;
  bool text = false;          // Message: opcode 1 started it
  std::vector<uint8_t> data;  // Message: the whole message; Ping: its payload; Close: its payload
  std::string reason;         // Error: why the stream was refused
};

// Incremental frame reader: Feed bytes as they arrive, then call Next until
// it returns None. After an Error or a Close it hands out nothing more.
class WebSocketFrameReader {
 public:
  explicit WebSocketFrameReader(int64_t maxMessage = 0);  // 0: kNetMaxPacket
  void Feed(const void* bytes, size_t size);
  WebSocketReadResult Next();
  // Bytes fed and not yet taken.
  size_t Pending() const { return m_buffer.size() - m_start; }

 private:
  std::vector<uint8_t> m_buffer;
  size_t m_start = 0;
  std::vector<uint8_t> m_message;
  bool m_inMessage = false;
  bool m_messageText = false;
  bool m_ended = false;
  int64_t m_maxMessage;
};
