// Ogg Vorbis streams decoded to 16-bit PCM, from memory or from a file opened
// through the host. The decoder state exists exactly while the stream is open
// or at its end; every failure ends in the failed state with its text and
// nothing is thrown. Positions are sample frames and always lie in
// [0, length]; while looping, a decode never writes a frame at or past the
// loop end before jumping back to the loop start.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/audio/AudioFormat.h"
#include "engine/audio/MemorySource.h"

struct StreamInfo {
  double duration = -1.0;
  int32_t rate = 0;
  int32_t channels = 0;
};

enum : int32_t {
  kStreamClosed = 0,
  kStreamOpening = 1,
  kStreamOpen = 2,
  kStreamAtEnd = 3,
  kStreamFailed = 4,
};

struct VorbisDecoder;

class CompressedAudioStream {
 public:
  virtual ~CompressedAudioStream();
  // The result arrives in the state: open or failed, for a file stream
  // possibly later, from the host's callback.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Fail(const char* text) = 0;
  virtual void Decode(AudioChunk& chunk) = 0;
  virtual void Seek(double seconds) = 0;

  void SetLoopState(bool flag);
  void SetLoopStart(double seconds);
  void SetLoopEnd(double seconds);
  void Rearm();
  int32_t GetState() const { return m_state.load(std::memory_order_acquire); }
  bool IsActive() const;
  bool InLoopRegion() const { return m_loopStart <= m_position && m_position < m_loopEnd; }

  const StreamInfo& Info() const { return m_info; }
  const std::string& ErrorText() const { return m_errorText; }
  int64_t Length() const { return m_length; }
  int64_t Position() const { return m_position; }
  int64_t LoopStart() const { return m_loopStart; }
  int64_t LoopEnd() const { return m_loopEnd; }
  bool Looping() const { return m_looping; }
  uint64_t EncodedSize() const { return m_encodedSize; }

 protected:
  CompressedAudioStream() = default;
  void SetState(int32_t state) { m_state.store(state, std::memory_order_release); }
  // Samples to whole frames of this stream, truncated (NaN gives 0).
  int64_t FramesFor(double seconds) const;

  void* m_source = nullptr;
  uint64_t m_encodedSize = 0;
  int64_t m_length = 0;
  int64_t m_position = 0;
  int64_t m_loopStart = 0;
  int64_t m_loopEnd = 0;
  bool m_looping = false;
  StreamInfo m_info;
  // The one field the host's open callback and the decoding thread share.
  std::atomic<int32_t> m_state{kStreamClosed};
  std::string m_errorText;
};

class VorbisStream : public CompressedAudioStream {
 public:
  ~VorbisStream() override;
  void Close() override;
  void Fail(const char* text) override;
  void Decode(AudioChunk& chunk) override;
  void Seek(double seconds) override;

 protected:
  VorbisStream();
  // After a successful decoder open: reads the info, fails on a bad one.
  void FinishOpen();
  VorbisDecoder* m_decoder;
  bool m_decoderOpen = false;
  friend struct VorbisStreamAccess;
};

class VorbisMemoryStream final : public VorbisStream {
 public:
  VorbisMemoryStream(const void* data, uint64_t size);
  ~VorbisMemoryStream() override;
  void Open() override;
  uint64_t ReadPosition() const { return uint64_t(m_memory.position); }

 private:
  MemorySource m_memory;
};

// A host file as the decoder sees it: its first [0, size) bytes, the
// position within them. Closing it closes the host file.
struct VorbisFileView {
  void* file = nullptr;
  int64_t size = 0;
  int64_t position = 0;
};

// The host may answer its open after Open returns, even on another thread,
// but before the stream is destroyed.
class VorbisFileStream final : public VorbisStream {
 public:
  explicit VorbisFileStream(const char* path);
  ~VorbisFileStream() override;
  void Open() override;
  const std::string& Path() const { return m_path; }

 private:
  static int OnOpened(void* file, void* context);
  static int OnFailed(void* context);
  std::string m_path;
  VorbisFileView m_view;
};

// The largest sound decoded whole into memory.
constexpr uint64_t kMaxDecodedBytes = 256ull << 20;

// A whole in-memory sound decoded into one chunk whose samples come from the
// library's allocator (buffer id -1), or null. Free it with
// AudioChunk_FreeDecoded unless its samples were handed on.
AudioChunk* VorbisDecodeMemory(const void* data, uint64_t size);
void AudioChunk_FreeDecoded(AudioChunk* chunk, bool freeSamples);
bool VorbisMemoryInfo(const void* data, uint64_t size, StreamInfo* info);
// True when the host answered within its Open and the info was valid.
bool VorbisFileInfo(const char* path, StreamInfo* info);
const char* VorbisErrorName(int64_t code);
// The checks of a freshly opened decoder's info, in order: the failure text
// of the first that fails, or null. Totals of -131 mean they could not be read.
const char* VorbisInfoFailure(bool haveInfo, int64_t rate, int32_t channels, int64_t rawTotal, int64_t pcmTotal);
