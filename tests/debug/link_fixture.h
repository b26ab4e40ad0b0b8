// The debugger link's test helpers: a reader of the wire's records, a grow
// reply buffer, and a request builder that lays out a debugger packet.
// Invariant: a read past the bytes written fails the test instead of reading
// beyond them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Buffer.h"
#include "engine/debug/link/DebugLink.h"

namespace linktest {

class WireReader {
 public:
  WireReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  explicit WireReader(const IBuffer& buffer) : m_data(buffer.data), m_size(size_t(buffer.position)) {}

  template <class T>
  T Get() {
    T v{};
    if (m_at + sizeof v > m_size) {
      ADD_FAILURE() << "read past the reply at " << m_at;
      m_at = m_size;
      return v;
    }
    std::memcpy(&v, m_data + m_at, sizeof v);
    m_at += sizeof v;
    return v;
  }
  uint16_t U16() { return Get<uint16_t>(); }
  uint32_t U32() { return Get<uint32_t>(); }
  int32_t S32() { return Get<int32_t>(); }
  uint64_t U64() { return Get<uint64_t>(); }
  float F32() { return Get<float>(); }
  double F64() { return Get<double>(); }
  // A debug string: u32 length + 1, the text and its NUL.
  std::string String() {
    const uint32_t n = U32();
    if (n == 0 || m_at + n > m_size) {
      ADD_FAILURE() << "bad debug string of " << n << " bytes at " << m_at;
      m_at = m_size;
      return {};
    }
    std::string text(reinterpret_cast<const char*>(m_data + m_at), n - 1);
    EXPECT_EQ(m_data[m_at + n - 1], 0);
    m_at += n;
    return text;
  }
  void Skip(size_t n) { m_at = std::min(m_size, m_at + n); }
  size_t Left() const { return m_size - m_at; }
  size_t At() const { return m_at; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// A reply buffer as a debugger client has one: grow, alignment 1.
class ReplyBuffer {
 public:
  IBuffer* operator->() { return &m_buffer; }
  IBuffer* get() { return &m_buffer; }
  WireReader Read() const { return WireReader(m_buffer); }
  void Rewind() { m_buffer.Seek(BUFFER_SEEK_START, 0); }

 private:
  Buffer_Standard m_buffer{64, BUFFER_GROW, 1};
};

// A debugger packet: magic, 44, its length (the socket's framing reads it;
// at least 44, so short packets are padded) and the command, then the payload.
class Request {
 public:
  explicit Request(int32_t command) {
    U32(kDebugMagic);
    U32(44);
    U32(0);
    S32(command);
  }
  template <class T>
  Request& Put(T v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    m_bytes.insert(m_bytes.end(), p, p + sizeof v);
    return *this;
  }
  Request& U32(uint32_t v) { return Put(v); }
  Request& S32(int32_t v) { return Put(v); }
  Request& U64(uint64_t v) { return Put(v); }
  Request& F64(double v) { return Put(v); }
  Request& Raw(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
    return *this;
  }
  // A blob text: u32 count including the NUL, then the bytes.
  Request& Name(const std::string& text) {
    U32(uint32_t(text.size() + 1));
    Raw(text.c_str(), text.size() + 1);
    return *this;
  }
  const uint8_t* Data() const {
    Finish();
    return m_bytes.data();
  }
  int32_t Size() const {
    Finish();
    return int32_t(m_bytes.size());
  }
  std::vector<uint8_t> Bytes() const {
    Finish();
    return m_bytes;
  }

 private:
  void Finish() const {
    if (m_bytes.size() < 44) m_bytes.resize(44, 0);
    const uint32_t n = uint32_t(m_bytes.size());
    std::memcpy(m_bytes.data() + 8, &n, 4);
  }
  mutable std::vector<uint8_t> m_bytes;
};

}  // namespace linktest
