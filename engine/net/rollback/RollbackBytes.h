// Little-endian byte writer and reader of saved rollback states.
// Invariants: the writer appends without padding; the reader never touches
// a byte outside [data, data + size): every read checks the remaining
// length first and, once one fails, every later read fails too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class RollbackWriter {
 public:
  RollbackWriter() { bytes_.reserve(128); }
  void Raw(const void* data, size_t n) {
    if (n == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  void U8(uint8_t v) { bytes_.push_back(v); }
  void S16(int16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void S32(int32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void F64(double v) { Raw(&v, 8); }
  void U64(uint64_t v) { Raw(&v, 8); }
  // The text and its NUL; a missing text writes only the NUL.
  void Str(const char* text) {
    if (text != nullptr) Raw(text, std::strlen(text));
    U8(0);
  }
  void PatchS32(size_t at, int32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }
  size_t Position() const { return bytes_.size(); }
  std::vector<uint8_t>& Bytes() { return bytes_; }
  // Empties the writer, keeping its storage for the next block.
  void Clear() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
};

class RollbackReader {
 public:
  RollbackReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Raw(void* out, size_t n) {
    if (!ok_ || n > size_ - pos_) return Fail();
    if (n == 0) return true;
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool U8(uint8_t* v) { return Raw(v, 1); }
  bool S16(int16_t* v) { return Raw(v, 2); }
  bool U32(uint32_t* v) { return Raw(v, 4); }
  bool S32(int32_t* v) { return Raw(v, 4); }
  bool F32(float* v) { return Raw(v, 4); }
  bool F64(double* v) { return Raw(v, 8); }
  bool U64(uint64_t* v) { return Raw(v, 8); }
  // Text up to its NUL, which must lie inside the block.
  bool Str(std::string* out) {
    if (!ok_ || pos_ == size_) return Fail();
    const void* nul = std::memchr(data_ + pos_, 0, size_ - pos_);
    if (nul == nullptr) return Fail();
    const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (data_ + pos_));
    out->assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n + 1;
    return true;
  }
  bool Skip(size_t n) {
    if (!ok_ || n > size_ - pos_) return Fail();
    pos_ += n;
    return true;
  }
  // Whether count items of at least minBytes each could still follow.
  bool CountFits(int32_t count, size_t minBytes) const {
    return ok_ && count >= 0 && static_cast<size_t>(count) <= (size_ - pos_) / (minBytes ? minBytes : 1);
  }
  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  bool Ok() const { return ok_; }

 private:
  bool Fail() {
    ok_ = false;
    return false;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};
