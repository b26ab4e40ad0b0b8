// WebSocket addresses and frames: the address forms a socket accepts or
// refuses, the header sizes at the length boundaries, masking, and the
// reader taking frames from bytes in any cut, assembling fragments and
// refusing over-limit lengths before their payload arrives.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/net/NetLimits.h"
#include "engine/net/WebSocketFrame.h"
#include "tests/support/mutated_seeds.h"

namespace websocket_frame_test {

// Checks the address parser, the frame encoders and the incremental reader against fixed bytes and
// expected results. Frames built by the append functions or written by hand go into a
// WebSocketFrameReader through Feed, and Next hands back what has become complete; one Feed can
// complete several frames, so the stream test calls Next until it gives None. The last test passes
// a seed of valid frames to a mutation helper, with the function declared here as its callback.
// Because of its C linkage, that function is the one global symbol of this name despite the
// enclosing namespace.
extern "C" int WsFrameFuzzEntry(const uint8_t* data, size_t size);

// The fields after valid are compared only when valid is true; refused rows fill them with zeros
// and empty text.
struct UrlCase {
  const char* text;
  int32_t defaultKind;
  bool valid;
  int32_t kind;
  int port;
  const char* host;
  const char* path;
};

TEST(WebSocketUrlTest, AddressesParseOrAreRefused) {
  // A scheme in the text wins over defaultKind, which decides only for "host:9000/chat". Without a
  // port the kind gives 80 or 443. An extra slash before the host is skipped, and the query stays
  // part of the path.
  const UrlCase cases[] = {
      {"ws://host", WEBSOCKET_WS, true, WEBSOCKET_WS, 80, "host", "/"},
      {"wss://host", WEBSOCKET_WS, true, WEBSOCKET_WSS, 443, "host", "/"},
      {"host:9000/chat", WEBSOCKET_WSS, true, WEBSOCKET_WSS, 9000, "host", "/chat"},
      {"ws://host:8080", WEBSOCKET_WS, true, WEBSOCKET_WS, 8080, "host", "/"},
      {"ws:///host/a?b=c", WEBSOCKET_WS, true, WEBSOCKET_WS, 80, "host", "/a?b=c"},
      {"ws://host:65535/", WEBSOCKET_WS, true, WEBSOCKET_WS, 65535, "host", "/"},
      {"http://host/", WEBSOCKET_WS, false, 0, 0, "", ""},
      {"ws://:80/", WEBSOCKET_WS, false, 0, 0, "", ""},
      {"ws://host:99999/", WEBSOCKET_WS, false, 0, 0, "", ""},
      {"ws://host:80x", WEBSOCKET_WS, false, 0, 0, "", ""},
      {"ws://host:/", WEBSOCKET_WS, false, 0, 0, "", ""},
      {"", WEBSOCKET_WS, false, 0, 0, "", ""},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.text);
    if (!c.valid) {
      try {
        WebSocket_ParseUrl(c.text, c.defaultKind);
        ADD_FAILURE() << "accepted";
      } catch (const std::runtime_error& e) {
        // The message quotes the whole address as given, so the empty one ends in a bare pair of
        // quotes.
        EXPECT_EQ(std::string(e.what()), std::string("Invalid WebSocket URL '") + c.text + "'");
      }
      continue;
    }
    const WebSocketUrl url = WebSocket_ParseUrl(c.text, c.defaultKind);
    EXPECT_EQ(url.kind, c.kind);
    EXPECT_EQ(url.port, c.port);
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.path, c.path);
  }
}

TEST(WebSocketFrameTest, HeaderSizesFollowTheLengthAndMaskedFramesDecodeBack) {
  // The header counts here leave out the mask key. Lengths up to 125 fit the second byte; 126
  // there announces two more length bytes and 127 announces eight, hence 2, 4 and 10.
  struct SizeCase {
    size_t length;
    size_t header;
  };
  for (const SizeCase& c : {SizeCase{125, 2}, SizeCase{126, 4}, SizeCase{65535, 4}, SizeCase{65536, 10}}) {
    SCOPED_TRACE(c.length);
    std::string payload(c.length, '\0');
    // The pattern repeats only after 256 bytes, so a shifted payload or a key applied at the wrong
    // offset shows up in the comparison.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = char(i * 7);
    std::vector<uint8_t> frame;
    WebSocket_AppendMaskedFrame(&frame, 2, payload.data(), payload.size());
    // The 4 is the mask key: a payload of 126 bytes makes 4 + 4 + 126 = 134. It is an assertion
    // because the next lines index into the frame.
    ASSERT_EQ(frame.size(), c.header + 4 + c.length);
    EXPECT_EQ(frame[0], 0x82);
    EXPECT_EQ(frame[1] & 0x80, 0x80) << "a client's frame is masked";
    WebSocketFrameHeader h;
    ASSERT_EQ(WebSocket_ReadFrameHeader(frame.data(), frame.size(), &h), 1);
    EXPECT_EQ(size_t(h.headerSize), c.header + 4);
    EXPECT_EQ(h.length, c.length);

    WebSocketFrameReader reader;
    reader.Feed(frame.data(), frame.size());
    const WebSocketReadResult r = reader.Next();
    ASSERT_EQ(r.kind, WebSocketReadKind::Message);
    EXPECT_FALSE(r.text);
    EXPECT_EQ(std::string(r.data.begin(), r.data.end()), payload);

    // The server's encoder: the same header without the mask, sized on request.
    int32_t size = 0;
    // With a null buffer the encoder returns false but still stores the size needed, 10 + 65,536 =
    // 65,546 for the longest payload.
    EXPECT_FALSE(WebSocket_EncodeFrame(nullptr, &size, payload.data(), int32_t(payload.size()), true));
    ASSERT_EQ(size_t(size), c.header + c.length);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    ASSERT_TRUE(WebSocket_EncodeFrame(out.data(), &size, payload.data(), int32_t(payload.size()), true));
    EXPECT_EQ(out[0], 0x81);
    EXPECT_EQ(out[1] & 0x80, 0);
    EXPECT_EQ(std::string(out.begin() + std::ptrdiff_t(c.header), out.end()), payload);
  }
}

TEST(WebSocketFrameTest, ConsecutiveMasksDiffer) {
  std::vector<uint8_t> a;
  std::vector<uint8_t> b;
  WebSocket_AppendMaskedFrame(&a, 1, "same", 4);
  WebSocket_AppendMaskedFrame(&b, 1, "same", 4);
  // Four payload bytes need only the two-byte header, so the key sits at offsets 2 to 5.
  EXPECT_NE(std::vector<uint8_t>(a.begin() + 2, a.begin() + 6), std::vector<uint8_t>(b.begin() + 2, b.begin() + 6));
}

TEST(WebSocketFrameReaderTest, FragmentsPingsAndCloseArriveInOrderWhateverTheCut) {
  std::vector<uint8_t> stream;
  // The ping is masked with this key, so 'p' (0x70) travels as 0x79 and then 0x78; the reader has
  // to undo that to report "pp".
  const uint8_t mask[4] = {9, 8, 7, 6};
  // Text in three fragments with a ping between them, then a binary message and a close.
  stream.push_back(0x01);
  stream.push_back(3);
  stream.insert(stream.end(), {'o', 'n', 'e'});
  WebSocket_AppendFrame(&stream, 9, "pp", 2, mask);
  // Opcode 0 continues the open message; it ends only with the 0x80 further down, which adds the
  // final bit.
  stream.push_back(0x00);
  stream.push_back(3);
  stream.insert(stream.end(), {'t', 'w', 'o'});
  stream.push_back(0x80);
  stream.push_back(5);
  stream.insert(stream.end(), {'t', 'h', 'r', 'e', 'e'});
  WebSocket_AppendFrame(&stream, 2, "\x01\x02", 2, nullptr);
  // The payload is the close code in network order: 0x03E8 is 1000, a normal closure.
  WebSocket_AppendFrame(&stream, 8, "\x03\xe8", 2, nullptr);
  WebSocket_AppendFrame(&stream, 1, "after close", 11, nullptr);

  for (size_t step : {size_t(1), size_t(2), size_t(5), stream.size()}) {
    SCOPED_TRACE(step);
    WebSocketFrameReader reader;
    std::vector<std::string> seen;
    for (size_t at = 0; at < stream.size(); at += step) {
      // The stream is 46 bytes long, so with a step of 5 the last piece is a single byte and must
      // be cut to what is left.
      reader.Feed(stream.data() + at, std::min(step, stream.size() - at));
      for (WebSocketReadResult r = reader.Next(); r.kind != WebSocketReadKind::None; r = reader.Next()) {
        const std::string data(r.data.begin(), r.data.end());
        switch (r.kind) {
          case WebSocketReadKind::Message:
            seen.push_back((r.text ? "text:" : "binary:") + data);
            break;
          case WebSocketReadKind::Ping:
            seen.push_back("ping:" + data);
            break;
          case WebSocketReadKind::Close:
            seen.push_back("close");
            break;
          default:
            seen.push_back("error:" + r.reason);
        }
      }
    }
    // The ping comes first because it is complete before the text's last fragment arrives. The
    // frame behind the close must leave no trace.
    EXPECT_EQ(seen, (std::vector<std::string>{"ping:pp", "text:onetwothree", "binary:\x01\x02", "close"}));
  }
}

TEST(WebSocketFrameReaderTest, OverLimitLengthsAreRefusedFromTheHeaderAlone) {
  struct LimitCase {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> fragments;
  const std::string half(600, 'h');
  WebSocket_AppendFrame(&fragments, 2, half.data(), half.size(), nullptr);
  // Clearing the final bit leaves the message open, so the continuation that follows is legal and
  // only the total length is at fault.
  fragments[0] = 0x02;  // not final
  std::vector<uint8_t> second;
  WebSocket_AppendFrame(&second, 0, half.data(), half.size(), nullptr);
  fragments.insert(fragments.end(), second.begin(), second.end());
  const LimitCase cases[] = {
      {"one frame over the limit", {0x82, 0x7E, 0x04, 0x01}},  // 1,025 bytes announced
      {"a 64-bit length", {0x82, 0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0}}, {"fragments adding up past the limit", fragments},
      {"a control frame of 126 bytes", {0x89, 0x7E, 0x00, 0x7E}},   {"an unknown opcode", {0x83, 0x00}},
      {"a continuation without a message", {0x80, 0x00}},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    WebSocketFrameReader reader(1024);
    reader.Feed(c.bytes.data(), c.bytes.size());
    // One call suffices for the fragments too: the first yields no result of its own, and at the
    // second 600 + 600 = 1,200 exceeds 1,024.
    const WebSocketReadResult r = reader.Next();
    EXPECT_EQ(r.kind, WebSocketReadKind::Error);
    // An empty final text frame, valid by itself, so None shows that the reader stays shut after
    // its error.
    const uint8_t more[2] = {0x81, 0x00};
    reader.Feed(more, 2);
    EXPECT_EQ(reader.Next().kind, WebSocketReadKind::None) << "nothing after a refusal";
  }
  WebSocketFrameReader standard;
  EXPECT_EQ(standard.Next().kind, WebSocketReadKind::None);
  const uint8_t exact[] = {0x82, 0x7F, 0, 0, 0, 0, 0x01, 0, 0, 0};  // 16 MiB: allowed, waits for its bytes
  standard.Feed(exact, sizeof exact);
  // None here means waiting. A refused reader gives Error first and None only afterwards, so the
  // first result tells the two apart.
  EXPECT_EQ(standard.Next().kind, WebSocketReadKind::None);
  const uint8_t over[] = {0x82, 0x7F, 0, 0, 0, 0, 0x01, 0, 0, 1};
  WebSocketFrameReader refusing;
  refusing.Feed(over, sizeof over);
  EXPECT_EQ(refusing.Next().kind, WebSocketReadKind::Error);
}

TEST(WebSocketFrameFuzzTest, MutatedStreamsStayInsideTheirBytesAndLimits) {
  std::vector<uint8_t> seed{5};
  const uint8_t mask[4] = {1, 2, 3, 4};
  WebSocket_AppendFrame(&seed, 1, "hello", 5, nullptr);
  WebSocket_AppendFrame(&seed, 9, "ping", 4, mask);
  // 200 bytes pass the 125 limit, so the seed also holds a frame with the two-byte extended
  // length.
  const std::string body(200, 'b');
  WebSocket_AppendFrame(&seed, 2, body.data(), body.size(), mask);
  WebSocket_AppendFrame(&seed, 8, "\x03\xe8", 2, nullptr);
  RunMutatedSeeds(seed.data(), seed.size(), 7, 3000, &WsFrameFuzzEntry);
}

}  // namespace websocket_frame_test
