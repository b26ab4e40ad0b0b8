// Ogg Vorbis decoding over Tremor. The decoder is released on every way out
// of the open states (close, failure, destruction), and m_decoderOpen says
// whether there is one to release. A file stream's decoder is set up on the
// host's callback thread and published by the state's release store, so the
// decoding thread touches it only after it reads "open". A memory stream,
// and a file stream or file info through a view of the host file, is given
// to the decoder up to its first page of another logical stream, so the
// decoder only ever opens one link: its open of a chain leaks what it took
// for the links before one that fails (headers included).
#include "engine/audio/CompressedAudioStream.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioHost.h"

struct VorbisDecoder {
  OggVorbis_File file;
};

namespace {

// The decoder's offsets are its own 64-bit type; the callbacks take ours.
int VorbisMemorySeek(void* source, ogg_int64_t offset, int whence) {
  return MemorySource_Seek(source, int64_t(offset), whence);
}

const ov_callbacks kVorbisMemoryCallbacks = {MemorySource_Read, VorbisMemorySeek, MemorySource_Close,
                                             MemorySource_Tell};

// The checksum of an Ogg page (CRC-32 of polynomial 0x04C11DB7, not
// reflected, over the page with its checksum field as zeros).
uint32_t OggPageChecksum(const uint8_t* page, int64_t length) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (int64_t i = 0; i < length; ++i) {
    const uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

uint32_t OggU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Whether a whole page with a good checksum starts at data[at]: what the
// decoder takes for a page, wherever it finds one.
bool OggPageAt(const uint8_t* data, int64_t size, int64_t at) {
  if (size - at < 27 || std::memcmp(data + at, "OggS", 4) != 0) return false;
  const int64_t segments = data[at + 26];
  int64_t length = 27 + segments;
  if (size - at < length) return false;
  for (int64_t k = 0; k < segments; ++k) length += data[at + 27 + k];
  return size - at >= length && OggPageChecksum(data + at, length) == OggU32(data + at + 22);
}

// Says, page by page in stream order, where a stream's first link ends:
// at the first page that begins a logical stream after the opening pages
// or belongs to none of their serial numbers.
class OggFirstLink {
 public:
  // True when the stream ends before the page whose header is at page.
  bool EndsBefore(const uint8_t* page) {
    const bool begins = (page[5] & 0x02) != 0;
    const uint32_t serial = OggU32(page + 14);
    if (m_opening && begins) {
      m_serials.push_back(serial);
      return false;
    }
    m_opening = false;
    return begins || std::find(m_serials.begin(), m_serials.end(), serial) == m_serials.end();
  }

 private:
  std::vector<uint32_t> m_serials;  // of the opening pages
  bool m_opening = true;
};

// The first position in data[from, to) of a whole page with a good checksum
// that ends the first link, or to. Any byte position counts: the decoder
// finds pages wherever it looks, and it looks everywhere when it searches.
int64_t OggScanForLinkEnd(OggFirstLink& link, const uint8_t* data, int64_t size, int64_t from, int64_t to) {
  for (int64_t at = from; at < to; ++at) {
    if (data[at] == 'O' && OggPageAt(data, size, at) && link.EndsBefore(data + at)) return at;
  }
  return to;
}

// The bytes of a memory stream the decoder is given: those before the first
// link's end. The decoder then sees one link and never searches for others;
// no reading of the bytes ahead could tell which chains its search would
// fail on.
int64_t VorbisFirstLinkSize(const uint8_t* data, int64_t size) {
  OggFirstLink link;
  return OggScanForLinkEnd(link, data, size, 0, size);
}

// The longest Ogg page: its header, 255 segments of 255 bytes.
constexpr int64_t kOggMaxPage = 27 + 255 + 255 * 255;

// Reads up to count bytes at offset of a host file; the bytes read.
int64_t HostReadAt(void* file, int64_t offset, uint8_t* buffer, int64_t count) {
  if (Audio_Files().Seek(file, offset, SEEK_SET) != 0) return 0;
  return int64_t(Audio_Files().Read(buffer, 1, size_t(count), file));
}

// The first link's end in a host file of size bytes, searched byte by byte
// from offset from, a block at a time (each block keeps a longest page of
// the next one, so a page across them is seen whole).
int64_t HostScanForLinkEnd(OggFirstLink& link, void* file, int64_t size, int64_t from) {
  std::vector<uint8_t> block(size_t(4 * kOggMaxPage));
  for (int64_t base = from; base < size;) {
    const int64_t wanted = std::min<int64_t>(int64_t(block.size()), size - base);
    const int64_t filled = HostReadAt(file, base, block.data(), wanted);
    if (filled <= 0) return base;  // what cannot be read ends the stream
    const bool last = filled < wanted || base + filled >= size;
    const int64_t to = last ? filled : filled - kOggMaxPage;
    const int64_t at = OggScanForLinkEnd(link, block.data(), filled, 0, to);
    if (at < to || last) return base + at;
    base += to;
  }
  return size;
}

// The bytes of a host file of size bytes the decoder is given: those before
// the first link's end, found without reading the audio. The walk goes from page
// header to page header, skipping the bodies, so it cannot check their
// checksums: a header where a page belongs is taken at its word (one that
// ends the link ends the stream, even if the decoder would have skipped a
// damaged page there). Where no page header is where one belongs, the
// decoder would search byte by byte, and so does the walk from there on.
int64_t VorbisFileFirstLinkSize(void* file, int64_t size) {
  OggFirstLink link;
  std::array<uint8_t, 27 + 255> header{};
  for (int64_t at = 0; at < size;) {
    if (size - at < 27) return size;  // too short to hold a page
    const int64_t got = HostReadAt(file, at, header.data(), int64_t(header.size()));
    const int64_t segments = got >= 27 ? header[26] : 0;
    int64_t length = 27 + segments;
    for (int64_t k = 0; k < segments && 27 + k < got; ++k) length += header[size_t(27 + k)];
    const bool isHeader =
        got >= 27 + segments && std::memcmp(header.data(), "OggS", 4) == 0 && header[4] == 0 && length <= size - at;
    if (!isHeader) return HostScanForLinkEnd(link, file, size, at);
    if (link.EndsBefore(header.data())) return at;
    at += length;
  }
  return size;
}

// The decoder's callbacks over a view of a host file.
size_t VorbisViewRead(void* buffer, size_t itemSize, size_t count, void* source) {
  VorbisFileView* view = static_cast<VorbisFileView*>(source);
  if (itemSize == 0 || view->position >= view->size) return 0;
  const int64_t left = view->size - view->position;
  const size_t items = std::min<size_t>(count, size_t(left) / itemSize);
  if (items == 0) return 0;
  const size_t read = Audio_Files().Read(buffer, itemSize, items, view->file);
  view->position += int64_t(read * itemSize);
  return read;
}
int VorbisViewSeek(void* source, ogg_int64_t offset, int whence) {
  VorbisFileView* view = static_cast<VorbisFileView*>(source);
  const int64_t origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? view->position : view->size;
  int64_t target = 0;
  if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) ||
      __builtin_add_overflow(origin, int64_t(offset), &target) || target < 0 || target > view->size) {
    return -1;
  }
  if (const int r = Audio_Files().Seek(view->file, target, SEEK_SET)) return r;
  view->position = target;
  return 0;
}
int VorbisViewClose(void* source) { return Audio_Files().Close(static_cast<VorbisFileView*>(source)->file); }
long VorbisViewTell(void* source) { return long(static_cast<VorbisFileView*>(source)->position); }

const ov_callbacks kVorbisViewCallbacks = {VorbisViewRead, VorbisViewSeek, VorbisViewClose, VorbisViewTell};

// Limits view to the first link of file and rewinds it; false when the
// file cannot be rewound. A file whose end the host cannot find is left
// whole: the decoder then reads it as a stream, which opens only the first
// link and searches for no others.
bool VorbisViewFirstLink(VorbisFileView& view, void* file) {
  view.file = file;
  view.position = 0;
  view.size = INT64_MAX;
  const bool measured = Audio_Files().Seek(file, 0, SEEK_END) == 0;
  const int64_t size = measured ? int64_t(Audio_Files().Tell(file)) : -1;
  if (size >= 0) view.size = VorbisFileFirstLinkSize(file, size);
  return !measured || Audio_Files().Seek(file, 0, SEEK_SET) == 0;
}

// The stream's info from an open decoder; the failure text, or null.
const char* VorbisReadInfo(OggVorbis_File* file, StreamInfo* info, int64_t* rawTotal, int64_t* pcmTotal) {
  const vorbis_info* vi = ov_info(file, -1);
  const int64_t rate = vi ? vi->rate : 0;
  const int32_t channels = vi ? vi->channels : 0;
  const int64_t r = vi ? ov_raw_total(file, -1) : 0;
  const int64_t p = vi ? ov_pcm_total(file, -1) : 0;
  if (const char* failure = VorbisInfoFailure(vi != nullptr, rate, channels, r, p)) return failure;
  info->duration = double(p) / double(rate);
  info->rate = int32_t(rate);
  info->channels = channels;
  if (rawTotal) *rawTotal = r;
  if (pcmTotal) *pcmTotal = p;
  return nullptr;
}

}  // namespace

const char* VorbisInfoFailure(bool haveInfo, int64_t rate, int32_t channels, int64_t rawTotal, int64_t pcmTotal) {
  if (!haveInfo) return "Failed to retrieve vorbis info\n";
  if (rate <= 0 || rate > INT32_MAX) return "Sample rate was invalid\n";
  if (channels <= 0) return "Number of channels was invalid\n";
  if (rawTotal == OV_EINVAL) return "Failed to read the length of the encoded stream\n";
  if (rawTotal <= 0) return "Encoded stream contained no data\n";
  if (pcmTotal == OV_EINVAL) return "Failed to read the length of the decoded stream\n";
  if (pcmTotal <= 0) return "Decoded stream contained no data\n";
  return nullptr;
}

// --- CompressedAudioStream ---------------------------------------------------

CompressedAudioStream::~CompressedAudioStream() = default;

bool CompressedAudioStream::IsActive() const {
  const int32_t state = GetState();
  return state == kStreamOpen || state == kStreamAtEnd;
}

int64_t CompressedAudioStream::FramesFor(double seconds) const {
  const double frames = double(m_info.rate) * seconds;
  if (std::isnan(frames)) return 0;
  if (frames >= 9.2e18) return INT64_MAX;
  if (frames <= -9.2e18) return INT64_MIN;
  return int64_t(frames);
}

void CompressedAudioStream::SetLoopState(bool flag) {
  m_looping = flag;
  Rearm();
}

void CompressedAudioStream::SetLoopStart(double seconds) {
  int64_t b = FramesFor(seconds);
  if (b >= m_length) b = std::max<int64_t>(m_length - 1, 0);
  if (b < 0) b = 0;
  if (b >= m_loopEnd) b = std::max<int64_t>(m_loopEnd - 1, 0);
  m_loopStart = b;
  Rearm();
}

void CompressedAudioStream::SetLoopEnd(double seconds) {
  int64_t a = FramesFor(seconds);
  if (a == 0 || a > m_length) a = m_length;
  if (a < 0) a = 1;
  if (a <= m_loopStart) a = std::min(m_loopStart + 1, m_length);
  m_loopEnd = a;
  Rearm();
}

void CompressedAudioStream::Rearm() {
  if (GetState() != kStreamAtEnd) return;
  if (m_position < m_length || (m_looping && InLoopRegion())) SetState(kStreamOpen);
}

// --- VorbisStream -------------------------------------------------------------

VorbisStream::VorbisStream() : m_decoder(new VorbisDecoder()) {}

VorbisStream::~VorbisStream() {
  if (m_decoderOpen) ov_clear(&m_decoder->file);
  delete m_decoder;
}

void VorbisStream::FinishOpen() {
  int64_t raw = 0;
  int64_t pcm = 0;
  if (const char* failure = VorbisReadInfo(&m_decoder->file, &m_info, &raw, &pcm)) {
    Fail(failure);
    return;
  }
  m_encodedSize = uint64_t(raw);
  m_length = pcm;
  m_loopEnd = pcm;
  SetState(kStreamOpen);
}

void VorbisStream::Close() {
  if (m_decoderOpen) {
    ov_clear(&m_decoder->file);
    m_decoderOpen = false;
  }
  SetState(kStreamClosed);
}

void VorbisStream::Fail(const char* text) {
  // Also while opening: a decoder whose info proved bad is released here.
  if (m_decoderOpen) {
    ov_clear(&m_decoder->file);
    m_decoderOpen = false;
  }
  m_errorText = text ? text : "";
  SetState(kStreamFailed);
}

void VorbisStream::Decode(AudioChunk& chunk) {
  AudioChunk_SetFormat(chunk, m_info.rate, m_info.channels, 2);
  AudioChunk_AddMarker(chunk, chunk.filled, m_position);
  const uint32_t frameBytes = uint32_t(m_info.channels) * 2;
  if (!m_decoderOpen || frameBytes == 0) return;
  // Whole frames only: a tail smaller than a frame would read as the end.
  while (AudioChunk_SpaceLeft(chunk) >= frameBytes) {
    const uint32_t freeFrames = AudioChunk_SpaceLeft(chunk) / frameBytes;
    uint64_t frames = freeFrames;
    if (m_looping && InLoopRegion()) frames = std::min<uint64_t>(freeFrames, uint64_t(m_loopEnd - m_position));
    const uint64_t bytes = std::min<uint64_t>(frames * frameBytes, uint64_t(INT_MAX / frameBytes) * frameBytes);
    const long k = ov_read(&m_decoder->file, reinterpret_cast<char*>(AudioChunk_WritePos(chunk)), int(bytes), nullptr);
    if (k == 0) {
      SetState(kStreamAtEnd);
      return;
    }
    if (k < 0) {
      Fail(VorbisErrorName(k));
      return;
    }
    const int64_t p0 = m_position;
    AudioChunk_AddFilled(chunk, uint32_t(k));
    m_position = ov_pcm_tell(&m_decoder->file);
    if (m_looping && p0 < m_loopEnd && m_position >= m_loopEnd) {
      if (const int e = ov_pcm_seek(&m_decoder->file, m_loopStart)) {
        Fail(VorbisErrorName(e));
        return;
      }
      m_position = ov_pcm_tell(&m_decoder->file);
      AudioChunk_AddMarker(chunk, chunk.filled, m_position);
    }
  }
}

void VorbisStream::Seek(double seconds) {
  if (!m_decoderOpen) return;
  const int64_t target = FramesFor(seconds);
  if (target == m_position) return;
  if (const int e = ov_pcm_seek(&m_decoder->file, target)) {
    Fail(VorbisErrorName(e));
    return;
  }
  m_position = target;
  Rearm();
}

// --- VorbisMemoryStream -------------------------------------------------------

VorbisMemoryStream::VorbisMemoryStream(const void* data, uint64_t size) {
  m_source = const_cast<void*>(data);
  m_encodedSize = size;
  m_memory.data = static_cast<const uint8_t*>(data);
  m_memory.size = size > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(size);
}

VorbisMemoryStream::~VorbisMemoryStream() = default;

void VorbisMemoryStream::Open() {
  SetState(kStreamOpening);
  m_memory.position = 0;
  if (!m_memory.data) {
    Fail(VorbisErrorName(OV_EREAD));
    return;
  }
  m_memory.size = VorbisFirstLinkSize(m_memory.data, m_memory.size);
  if (const int r = ov_open_callbacks(&m_memory, &m_decoder->file, nullptr, 0, kVorbisMemoryCallbacks)) {
    Fail(VorbisErrorName(r));
    return;
  }
  m_decoderOpen = true;
  FinishOpen();
}

// --- VorbisFileStream ---------------------------------------------------------

VorbisFileStream::VorbisFileStream(const char* path) : m_path(path ? path : "") {}

VorbisFileStream::~VorbisFileStream() = default;

void VorbisFileStream::Open() {
  SetState(kStreamOpening);
  Audio_Files().Open(m_path.c_str(), this, OnOpened, OnFailed);
}

int VorbisFileStream::OnOpened(void* file, void* context) {
  VorbisFileStream* stream = static_cast<VorbisFileStream*>(context);
  const int r = VorbisViewFirstLink(stream->m_view, file)
                    ? ov_open_callbacks(&stream->m_view, &stream->m_decoder->file, nullptr, 0, kVorbisViewCallbacks)
                    : OV_EREAD;
  if (r != 0) {
    Audio_Files().Close(file);
    stream->Fail(VorbisErrorName(r));
    return 0;
  }
  stream->m_source = file;
  stream->m_decoderOpen = true;
  stream->FinishOpen();
  return 0;
}

int VorbisFileStream::OnFailed(void* context) {
  static_cast<VorbisFileStream*>(context)->Fail("Failed to open file stream");
  return 0;
}

// --- whole sounds -------------------------------------------------------------

void AudioChunk_FreeDecoded(AudioChunk* chunk, bool freeSamples) {
  if (!chunk) return;
  if (freeSamples) Audio_Free(chunk->data);
  delete chunk;
}

AudioChunk* VorbisDecodeMemory(const void* data, uint64_t size) {
  VorbisMemoryStream stream(data, size);
  stream.Open();
  if (stream.GetState() != kStreamOpen) {
    Audio_Log(kAudioLogError, "%s", stream.ErrorText().c_str());
    return nullptr;
  }
  // The length comes from the file: check it before trusting it with memory.
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(uint64_t(stream.Info().channels) * 2, uint64_t(stream.Length()), &bytes) ||
      bytes > kMaxDecodedBytes) {
    Audio_Log(kAudioLogError, "Error: Decoded sound of %d channels and %lld frames is larger than %llu bytes\n",
              stream.Info().channels, static_cast<long long>(stream.Length()),
              static_cast<unsigned long long>(kMaxDecodedBytes));
    return nullptr;
  }
  uint8_t* block = static_cast<uint8_t*>(Audio_Allocate(bytes));
  if (!block) {
    Audio_Log(kAudioLogError, "Error: Failed to allocate %llu bytes for a decoded sound\n",
              static_cast<unsigned long long>(bytes));
    return nullptr;
  }
  AudioChunk* chunk = new AudioChunk();
  AudioChunk_Init(*chunk, block, uint32_t(bytes), -1);
  stream.Decode(*chunk);
  if (stream.GetState() == kStreamFailed) {
    Audio_Log(kAudioLogError, "%s", stream.ErrorText().c_str());
    AudioChunk_FreeDecoded(chunk, true);
    return nullptr;
  }
  if (AudioChunk_SpaceLeft(*chunk) > 0 || stream.Position() != stream.Length()) {
    Audio_Log(kAudioLogWarning, "Warning: Memory stream did not finish where expected\n");
  }
  stream.Close();
  return chunk;
}

bool VorbisMemoryInfo(const void* data, uint64_t size, StreamInfo* info) {
  VorbisMemoryStream stream(data, size);
  stream.Open();
  const bool open = stream.GetState() == kStreamOpen;
  if (open && info) *info = stream.Info();
  if (!open) Audio_Log(kAudioLogError, "%s", stream.ErrorText().c_str());
  stream.Close();
  return open;
}

namespace {

// Shared by the caller and the host's callback: a host may answer after its
// Open returned, when the caller has gone; the last of the two frees it.
struct VorbisFileInfoRequest {
  std::mutex lock;
  bool answered = false;
  bool ok = false;
  StreamInfo info;
};
using VorbisFileInfoHandle = std::shared_ptr<VorbisFileInfoRequest>;

void VorbisFileInfo_Answer(void* context, bool ok, const StreamInfo& info) {
  VorbisFileInfoHandle* handle = static_cast<VorbisFileInfoHandle*>(context);
  {
    std::lock_guard<std::mutex> guard((*handle)->lock);
    (*handle)->answered = true;
    (*handle)->ok = ok;
    (*handle)->info = info;
  }
  delete handle;
}

int VorbisFileInfoOpened(void* file, void* context) {
  VorbisDecoder decoder;
  VorbisFileView view;
  StreamInfo info;
  const int r = VorbisViewFirstLink(view, file)
                    ? ov_open_callbacks(&view, &decoder.file, nullptr, 0, kVorbisViewCallbacks)
                    : OV_EREAD;
  if (r != 0) {
    Audio_Files().Close(file);
    Audio_Log(kAudioLogError, "Error: Failed to open file stream: %s", VorbisErrorName(r));
    VorbisFileInfo_Answer(context, false, info);
    return 0;
  }
  const char* failure = VorbisReadInfo(&decoder.file, &info, nullptr, nullptr);
  if (failure) Audio_Log(kAudioLogError, "%s", failure);
  ov_clear(&decoder.file);  // closes the file through the host
  VorbisFileInfo_Answer(context, failure == nullptr, info);
  return 0;
}

int VorbisFileInfoFailed(void* context) {
  Audio_Log(kAudioLogError, "Error: Failed to open file stream\n");
  VorbisFileInfo_Answer(context, false, StreamInfo());
  return 0;
}

}  // namespace

bool VorbisFileInfo(const char* path, StreamInfo* info) {
  // A host that answers later writes into the request alone: the caller's
  // record stays untouched and the result is false.
  VorbisFileInfoHandle request = std::make_shared<VorbisFileInfoRequest>();
  Audio_Files().Open(path ? path : "", new VorbisFileInfoHandle(request), VorbisFileInfoOpened, VorbisFileInfoFailed);
  std::lock_guard<std::mutex> guard(request->lock);
  const bool ok = request->answered && request->ok;
  if (ok && info) *info = request->info;
  return ok;
}

const char* VorbisErrorName(int64_t code) {
  switch (code) {
    case -1:
      return "The call returned a 'false' status.\n";
    case -2:
      return "Reached end of file.\n";
    case -3:
      return "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
             "recapture, or a corrupt page)\n";
    case -128:
      return "A read from media returned an error.\n";
    case -129:
      return "Internal logic fault; indicates a bug or heap/stack corruption.\n";
    case -130:
      return "The bitstream makes use of a feature not implemented in this library version.\n";
    case -131:
      return "Invalid argument value.\n";
    case -132:
      return "Bitstream/page/packet is not Vorbis data.\n";
    case -133:
      return "Invalid Vorbis bitstream header.\n";
    case -134:
      return "Vorbis version mismatch.\n";
    case -135:
      return "Packet data submitted to vorbis_synthesis is not audio data.\n";
    case -136:
      return "Invalid packet submitted to vorbis_synthesis.\n";
    case -137:
      return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is "
             "corrupt.\n";
    case -138:
      return "Bitstream is not seekable.\n";
    default:
      return "Unknown error code.\n";
  }
}
