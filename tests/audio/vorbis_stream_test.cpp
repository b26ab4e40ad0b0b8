// Ogg Vorbis streams over the fixture writer's sounds: info, whole decodes of
// the known length, the failure texts, file streams through the host's open
// (also one that answers later), chunk markers, sample-exact loops and seeks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/CompressedAudioStream.h"
#include "ogg_fixture.h"

namespace vorbis_stream_test {

namespace {

using VorbisStreamTest = AudioLibraryTest;

// Copies the filled part of a chunk out as 16-bit samples, so the result outlives the chunk's
// storage. Stereo samples stay interleaved, left first.
std::vector<int16_t> Samples(const AudioChunk& chunk) {
  std::vector<int16_t> s(chunk.filled / 2);
  std::memcpy(s.data(), chunk.data, s.size() * 2);
  return s;
}

// The whole sound, decoded straight through.
std::vector<int16_t> Reference(const std::vector<uint8_t>& ogg) {
  // A refused decode gives null and so an empty reference. A decoded chunk is owned here and has
  // to go back through AudioChunk_FreeDecoded once its samples are copied.
  AudioChunk* chunk = VorbisDecodeMemory(ogg.data(), ogg.size());
  if (!chunk) return {};
  std::vector<int16_t> s = Samples(*chunk);
  AudioChunk_FreeDecoded(chunk, true);
  return s;
}

// A chunk with its own storage.
struct OwnedChunk {
  // The chunk writes into the vector beside it, so samples have to be copied out before this
  // object goes away.
  explicit OwnedChunk(uint32_t bytes) : storage(bytes) { AudioChunk_Init(chunk, storage.data(), bytes, 7); }
  std::vector<uint8_t> storage;
  AudioChunk chunk;
};

// Level and text must both match in full, including the closing newline.
bool HasLine(const std::vector<AudioLogLine>& log, int32_t level, const std::string& text) {
  for (const AudioLogLine& line : log) {
    if (line.level == level && line.text == text) return true;
  }
  return false;
}

TEST_F(VorbisStreamTest, FixturesReportTheirShapeAndDecodeToTheirLength) {
  for (const OggFixture& f : kOggFixtures) {
    SCOPED_TRACE(f.name);
    const std::vector<uint8_t> ogg = OggFixtureBytes(f.name);
    StreamInfo info;
    ASSERT_TRUE(VorbisMemoryInfo(ogg.data(), ogg.size(), &info));
    EXPECT_EQ(info.rate, f.rate);
    EXPECT_EQ(info.channels, f.channels);
    // The duration is the exact frame count over the rate, so padding added by the codec's blocks
    // must not show up in it.
    EXPECT_DOUBLE_EQ(info.duration, double(f.frames) / f.rate);

    StreamInfo fileInfo;
    ASSERT_TRUE(VorbisFileInfo(OggFixturePath(f.name).c_str(), &fileInfo));
    EXPECT_EQ(fileInfo.rate, f.rate);
    EXPECT_EQ(fileInfo.channels, f.channels);
    // The memory and the file path read the same bytes and must report the same length.
    EXPECT_DOUBLE_EQ(fileInfo.duration, info.duration);

    VorbisMemoryStream stream(ogg.data(), ogg.size());
    stream.Open();
    ASSERT_EQ(stream.GetState(), kStreamOpen);
    EXPECT_EQ(stream.Length(), f.frames);
    // With no loop points set, the loop end is the whole length.
    EXPECT_EQ(stream.LoopEnd(), f.frames);
    // The encoded size is only bounded, not pinned: more than nothing and no larger than the file.
    EXPECT_GT(stream.EncodedSize(), 0u);
    EXPECT_LE(stream.EncodedSize(), ogg.size());

    AudioChunk* chunk = VorbisDecodeMemory(ogg.data(), ogg.size());
    ASSERT_NE(chunk, nullptr);
    // Two bytes a sample: a mono sound of 22050 frames fills 44100 bytes. Capacity equals filled
    // because the block is sized from the stream's length before decoding.
    EXPECT_EQ(chunk->filled, uint32_t(f.frames * f.channels * 2));
    EXPECT_EQ(chunk->capacity, chunk->filled);
    EXPECT_EQ(chunk->bufferId, -1);
    EXPECT_EQ(chunk->rate, f.rate);
    EXPECT_EQ(chunk->format, f.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
    AudioChunk_FreeDecoded(chunk, true);
  }
  // Checked once after the loop, so a line logged for any one of the fixtures fails the test.
  EXPECT_TRUE(Log().empty());
}

TEST_F(VorbisStreamTest, DecodedSamplesFollowTheWrittenSignal) {
  // Clicks every tenth of a second, silence between; stereo has both channels.
  for (const char* name : {"click_mono_48000.ogg", "click_stereo_32000.ogg"}) {
    SCOPED_TRACE(name);
    const OggFixture* f = nullptr;
    for (const OggFixture& g : kOggFixtures) {
      if (std::string(g.name) == name) f = &g;
    }
    const std::vector<int16_t> s = Reference(OggFixtureBytes(name));
    ASSERT_EQ(int64_t(s.size()), f->frames * f->channels);
    const int64_t period = f->rate / 10;
    // The first click lies one period in, and the loop stops while the quiet point half a period
    // later is still inside the sound. At 48000 Hz the period is 4800 frames, so the first pair is
    // frames 4800 and 7200.
    for (int64_t click = period; click + period / 2 < f->frames; click += period) {
      for (int c = 0; c < f->channels; ++c) {
        int peak = 0;
        // The codec is lossy and may move or smear a click, so the peak is sought from two frames
        // before it to five after.
        for (int64_t i = click - 2; i < click + 6; ++i) peak = std::max(peak, std::abs(int(s[i * f->channels + c])));
        EXPECT_GT(peak, 12000) << "click at " << click << " channel " << c;
        EXPECT_LT(std::abs(int(s[(click + period / 2) * f->channels + c])), 2000) << "between clicks " << click;
      }
    }
  }
  // The sine's left channel is 440 Hz at half scale.
  const std::vector<int16_t> s = Reference(OggFixtureBytes("sine_stereo_44100.ogg"));
  ASSERT_EQ(s.size(), 88200u * 2);
  // A period of 440 Hz is about 100.2 frames, so steps of 997 land on changing phases of the wave.
  // The first 1000 and last 200 frames are left out.
  for (int64_t i = 1000; i < 88000; i += 997) {
    const double expected = 0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0) * 32768.0;
    // Half scale peaks at 16384, so the tolerance allows about 9 percent of the peak for coding
    // loss.
    EXPECT_NEAR(s[i * 2], expected, 1500.0) << i;
  }
}

TEST_F(VorbisStreamTest, BadDataFailsWithItsText) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // Null when the exact text is not pinned; the stream must then still give some text.
    const char* text;
  };
  std::vector<uint8_t> header = OggFixtureBytes("long_stereo_48000.ogg");
  // Sixty bytes keep the first page and cut the headers that follow it, so the stream begins as
  // valid Ogg and then ends too early.
  header.resize(60);
  const Case cases[] = {
      {"not Ogg", std::vector<uint8_t>(300, 'x'), "Bitstream/page/packet is not Vorbis data.\n"},
      {"no frames", OggFixtureBytes("empty_mono_44100.ogg"), "Decoded stream contained no data\n"},
      {"first page only", header, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_audioLog.clear();
    VorbisMemoryStream stream(c.bytes.data(), c.bytes.size());
    stream.Open();
    EXPECT_EQ(stream.GetState(), kStreamFailed);
    if (c.text) {
      EXPECT_EQ(stream.ErrorText(), c.text);
    }
    EXPECT_FALSE(stream.ErrorText().empty());
    // A failed stream still has to be closed, and its error text stays readable afterwards: it is
    // compared with the log below.
    stream.Close();
    EXPECT_EQ(stream.GetState(), kStreamClosed);

    StreamInfo info;
    EXPECT_FALSE(VorbisMemoryInfo(c.bytes.data(), c.bytes.size(), &info));
    // A failed info read leaves a definite result, rate 0 and duration -1, rather than values from
    // a partly read stream.
    EXPECT_EQ(info.rate, 0);
    EXPECT_EQ(info.duration, -1.0);
    EXPECT_EQ(VorbisDecodeMemory(c.bytes.data(), c.bytes.size()), nullptr);
    const std::vector<AudioLogLine> log = Log();
    // Three attempts at the same bytes, a stream, an info read and a whole decode, leave just two
    // lines; the first carries the same text as the stream.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].level, kAudioLogError);
    EXPECT_EQ(log[0].text, stream.ErrorText());
  }
}

TEST_F(VorbisStreamTest, InfoChecksGiveTheFirstFailure) {
  // The rows fix the order of the checks: info, rate, channels, encoded length, decoded length.
  // Where two values are bad the earlier check names the failure, as with 0 channels and an
  // encoded length of -131, which reports the channels.
  const struct {
    bool haveInfo;
    // The rate is 64 bits wide here because 2^33 would become 0 when cut to 32 bits; it has to be
    // refused as it stands.
    int64_t rate;
    int32_t channels;
    // A length of -131 is the decoder's error code and counts as a failed read, while 0 and -3
    // count as no data. A length of 1 already passes.
    int64_t raw, pcm;
    const char* text;
  } cases[] = {
      {false, 44100, 2, 100, 100, "Failed to retrieve vorbis info\n"},
      {true, 0, 0, 100, 100, "Sample rate was invalid\n"},
      {true, int64_t(1) << 33, 2, 100, 100, "Sample rate was invalid\n"},
      {true, 44100, 0, -131, 100, "Number of channels was invalid\n"},
      {true, 44100, 2, -131, -131, "Failed to read the length of the encoded stream\n"},
      {true, 44100, 2, 0, 100, "Encoded stream contained no data\n"},
      {true, 44100, 2, -3, 100, "Encoded stream contained no data\n"},
      {true, 44100, 2, 100, -131, "Failed to read the length of the decoded stream\n"},
      {true, 44100, 2, 100, 0, "Decoded stream contained no data\n"},
      {true, 44100, 1, 1, 1, nullptr},
  };
  for (const auto& c : cases) {
    // Null means that no check failed.
    const char* text = VorbisInfoFailure(c.haveInfo, c.rate, c.channels, c.raw, c.pcm);
    if (c.text) {
      EXPECT_STREQ(text, c.text);
    } else {
      EXPECT_EQ(text, nullptr);
    }
  }
}

TEST_F(VorbisStreamTest, TruncatedFilesFailOrEndCleanly) {
  const std::vector<uint8_t> ogg = OggFixtureBytes("long_stereo_48000.ogg");
  // The cuts fall after one byte, after the 27 fixed bytes of an Ogg page header, early in the
  // file, at a third, at half, and inside the last page.
  for (size_t cut : {size_t(1), size_t(27), size_t(3000), ogg.size() / 3, ogg.size() / 2, ogg.size() - 7}) {
    SCOPED_TRACE(cut);
    // The copy ends exactly at the cut, so a read past it leaves the allocation and does not
    // quietly find the rest of the sound.
    const std::vector<uint8_t> bytes(ogg.begin(), ogg.begin() + cut);
    AudioChunk* chunk = VorbisDecodeMemory(bytes.data(), bytes.size());
    // Both outcomes are allowed: a refusal, or a chunk that holds what could be decoded.
    if (chunk) {
      EXPECT_LE(chunk->filled, chunk->capacity);
    }
    // This also runs after a refused decode, so AudioChunk_FreeDecoded has to accept null.
    AudioChunk_FreeDecoded(chunk, true);
  }
}

TEST_F(VorbisStreamTest, OversizedLengthsAreRefusedBeforeAllocating) {
  std::vector<uint8_t> ogg = OggFixtureBytes("sine_stereo_44100.ogg");
  // 2 channels x 2 bytes x (2^26 + 100) frames is just over 256 MiB; 2^62
  // frames overflow the byte count.
  for (uint64_t granule : {(uint64_t(1) << 26) + 100, uint64_t(1) << 62}) {
    SCOPED_TRACE(granule);
    g_audioLog.clear();
    // The length of an Ogg stream comes from the granule position of its last page, so this
    // changes the claimed length and leaves the audio as it was. At 4 bytes a frame, 2^62 frames
    // make 2^64 bytes, which wraps to 0 in 64 bits; a limit checked after multiplying would let
    // that pass.
    OggSetLastGranule(ogg, granule);
    int allocations = 0;
    // The allocator is a plain function pointer, so its lambda can capture nothing and reaches the
    // counter through this static. It is set anew in each pass because the counter is a new local
    // each time.
    static int* s_count;
    s_count = &allocations;
    ZqrALAllocatorFunctions counting = AudioHost_DefaultAllocator();
    counting.Allocate = [](size_t bytes) -> void* {
      ++*s_count;
      return std::calloc(1, bytes);
    };
    ZqrAL_SetAllocatorFunctions(&counting);
    EXPECT_EQ(VorbisDecodeMemory(ogg.data(), ogg.size()), nullptr);
    // Null brings back the default allocator. This comes before the ASSERT below, which could
    // leave the test with the counting one still installed.
    ZqrAL_SetAllocatorFunctions(nullptr);
    EXPECT_EQ(allocations, 0);
    const std::vector<AudioLogLine> log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, kAudioLogError);
    // The limit named in the text is 256 * 1024 * 1024 bytes.
    EXPECT_NE(log[0].text.find("268435456 bytes"), std::string::npos) << log[0].text;
  }
}

TEST_F(VorbisStreamTest, ChainedStreamDecodesItsFirstLink) {
  // A stereo link followed by a mono one: a memory stream ends where the
  // second begins, so the block sized from the first link's channels is
  // exactly filled.
  std::vector<uint8_t> ogg = OggFixtureBytes("click_stereo_32000.ogg");
  const std::vector<uint8_t> second = OggFixtureBytes("sine_mono_22050.ogg");
  // Kept before the insert, which changes the size, to check that the encoded size leaves out the
  // second link.
  const size_t firstSize = ogg.size();
  ogg.insert(ogg.end(), second.begin(), second.end());
  VorbisMemoryStream stream(ogg.data(), ogg.size());
  stream.Open();
  ASSERT_EQ(stream.GetState(), kStreamOpen);
  EXPECT_EQ(stream.Info().channels, 2);
  EXPECT_EQ(stream.Length(), 16000);
  EXPECT_LE(stream.EncodedSize(), firstSize);
  stream.Close();
  AudioChunk* chunk = VorbisDecodeMemory(ogg.data(), ogg.size());
  ASSERT_NE(chunk, nullptr);
  // 16000 frames * 2 channels * 2 bytes = 64000 bytes. Mono frames of the second link would not
  // fit this layout, so none may follow.
  EXPECT_EQ(chunk->filled, 16000u * 2 * 2);
  AudioChunk_FreeDecoded(chunk, true);
  EXPECT_FALSE(HasLine(Log(), kAudioLogWarning, "Warning: Memory stream did not finish where expected\n"));
}

TEST_F(VorbisStreamTest, ErrorNamesCoverTheDecoderCodes) {
  // The last three rows lie just outside the known codes, which run from -1 to -3 and from -128 to
  // -138, and get the fallback text.
  const struct {
    int64_t code;
    const char* text;
  } cases[] = {
      {-1, "The call returned a 'false' status.\n"},
      {-2, "Reached end of file.\n"},
      {-3,
       "There was an interruption in the data (one of: garbage between pages, loss of sync followed by recapture, "
       "or a corrupt page)\n"},
      {-128, "A read from media returned an error.\n"},
      {-129, "Internal logic fault; indicates a bug or heap/stack corruption.\n"},
      {-130, "The bitstream makes use of a feature not implemented in this library version.\n"},
      {-131, "Invalid argument value.\n"},
      {-132, "Bitstream/page/packet is not Vorbis data.\n"},
      {-133, "Invalid Vorbis bitstream header.\n"},
      {-134, "Vorbis version mismatch.\n"},
      {-135, "Packet data submitted to vorbis_synthesis is not audio data.\n"},
      {-136, "Invalid packet submitted to vorbis_synthesis.\n"},
      {-137, "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n"},
      {-138, "Bitstream is not seekable.\n"},
      {0, "Unknown error code.\n"},
      {-4, "Unknown error code.\n"},
      {-139, "Unknown error code.\n"},
  };
  for (const auto& c : cases) EXPECT_STREQ(VorbisErrorName(c.code), c.text) << c.code;
}

// --- file streams ----------------------------------------------------------------

struct DeferredOpen {
  std::string path;
  // Belongs to the stream that asked, and has to be handed back unchanged with the answer.
  void* context = nullptr;
  ZqrALFileOpened onOpened = nullptr;
  ZqrALFileFailed onFailed = nullptr;
  int closes = 0;
};
// The host's functions are plain function pointers and cannot capture, so they find the running
// test's record here. It must be set before a file is opened and cleared before the record goes
// out of scope.
DeferredOpen* g_deferred = nullptr;

TEST_F(VorbisStreamTest, FileStreamsOpenThroughTheHost) {
  VorbisFileStream good(OggFixturePath("sine_mono_22050.ogg").c_str());
  good.Open();
  ASSERT_EQ(good.GetState(), kStreamOpen);
  EXPECT_EQ(good.Info().rate, 22050);
  EXPECT_EQ(good.Length(), 22050);
  OwnedChunk out(0x4000);
  good.Decode(out.chunk);
  EXPECT_EQ(out.chunk.filled, 0x4000u);
  // 0x4000 bytes of mono 16-bit samples are 0x2000 frames, and the position counts frames.
  EXPECT_EQ(good.Position(), 0x2000);
  good.Close();

  VorbisFileStream missing((std::string(OGG_FIXTURE_DIR) + "/no_such_file.ogg").c_str());
  missing.Open();
  EXPECT_EQ(missing.GetState(), kStreamFailed);
  // The stream's own text has no newline here; the line logged for the info read adds the "Error:
  // " prefix and the newline.
  EXPECT_EQ(missing.ErrorText(), "Failed to open file stream");
  StreamInfo info;
  EXPECT_FALSE(VorbisFileInfo(missing.Path().c_str(), &info));
  EXPECT_TRUE(HasLine(Log(), kAudioLogError, "Error: Failed to open file stream\n"));
}

TEST_F(VorbisStreamTest, HostThatAnswersLaterLeavesTheStreamOpening) {
  DeferredOpen deferred;
  g_deferred = &deferred;
  // Starts from the default functions and replaces only Open and Close, so reads and seeks still
  // work on real files.
  ZqrALFileFunctions files = AudioHost_DefaultFiles();
  files.Open = [](const char* path, void* context, ZqrALFileOpened onOpened, ZqrALFileFailed onFailed) {
    g_deferred->path = path;
    g_deferred->context = context;
    g_deferred->onOpened = onOpened;
    g_deferred->onFailed = onFailed;
    // Returns without calling either callback, which is what leaves the stream in its opening
    // state.
    return 0;
  };
  // Static so that the Close lambda can use it without a capture.
  static ZqrALFileFunctions s_defaults = AudioHost_DefaultFiles();
  files.Close = [](void* file) {
    ++g_deferred->closes;
    return s_defaults.Close(file);
  };
  ZqrAL_SetFilesystemFunctions(&files);

  VorbisFileStream stream(OggFixturePath("click_mono_48000.ogg").c_str());
  stream.Open();
  EXPECT_EQ(stream.GetState(), kStreamOpening);
  EXPECT_EQ(deferred.path, stream.Path());
  // The test now plays the host's late answer. The stream reads its headers inside this call, so
  // its state and length are known as soon as it returns.
  deferred.onOpened(std::fopen(deferred.path.c_str(), "rb"), deferred.context);
  EXPECT_EQ(stream.GetState(), kStreamOpen);
  EXPECT_EQ(stream.Length(), 48000);
  stream.Close();
  EXPECT_EQ(deferred.closes, 1) << "the decoder closes its file";

  // A file that is not Ogg: the host's handle is closed and the stream fails.
  char name[] = "/tmp/ogg_not_vorbis_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, std::string(500, 'z').data(), 500), 500);
  close(fd);
  VorbisFileStream bad(name);
  bad.Open();
  // The second Open has overwritten the record, so the context now belongs to this stream and no
  // longer to the closed one.
  deferred.onOpened(std::fopen(name, "rb"), deferred.context);
  EXPECT_EQ(bad.GetState(), kStreamFailed);
  EXPECT_EQ(bad.ErrorText(), VorbisErrorName(-132));
  // The handle was opened for the stream, so a stream that refuses the file still has to close it:
  // the count goes from 1 to 2.
  EXPECT_EQ(deferred.closes, 2);

  StreamInfo info;
  EXPECT_FALSE(VorbisFileInfo(name, &info));  // the host has not answered
  // VorbisFileInfo has already returned false, but its request is still open. The context must
  // still be valid when the answer comes, and the callback itself has to close the file and log
  // the failure.
  deferred.onOpened(std::fopen(name, "rb"), deferred.context);
  EXPECT_EQ(deferred.closes, 3);
  EXPECT_TRUE(
      HasLine(Log(), kAudioLogError, std::string("Error: Failed to open file stream: ") + VorbisErrorName(-132)));
  std::remove(name);

  VorbisFileStream refused("anything.ogg");
  refused.Open();
  // The host reports failure without a handle, so the stream goes straight to failed with the
  // general text and no decoder error.
  deferred.onFailed(deferred.context);
  EXPECT_EQ(refused.GetState(), kStreamFailed);
  EXPECT_EQ(refused.ErrorText(), "Failed to open file stream");
  // Back to the default functions before the replaced table and the record leave scope, so no
  // later test calls into them.
  ZqrAL_SetFilesystemFunctions(nullptr);
  g_deferred = nullptr;
}

TEST_F(VorbisStreamTest, HostThatCannotSeekLeavesTheFileWhole) {
  // No end to measure the first link against: the decoder reads the file as
  // a stream, which has no length to report, and closes nothing itself.
  ZqrALFileFunctions files = AudioHost_DefaultFiles();
  // Both functions report failure and the other ones stay real, so the valid file can be refused
  // only because it cannot be measured.
  files.Seek = [](void*, int64_t, int) { return -1; };
  files.Tell = [](void*) { return -1L; };
  ZqrAL_SetFilesystemFunctions(&files);
  VorbisFileStream stream(OggFixturePath("sine_mono_22050.ogg").c_str());
  stream.Open();
  EXPECT_EQ(stream.GetState(), kStreamFailed);
  EXPECT_EQ(stream.ErrorText(), "Failed to read the length of the encoded stream\n");
  StreamInfo info;
  EXPECT_FALSE(VorbisFileInfo(stream.Path().c_str(), &info));
  ZqrAL_SetFilesystemFunctions(nullptr);
}

// --- decoding in chunks ------------------------------------------------------------

TEST_F(VorbisStreamTest, ChunksCarryMarkersAndLoopSampleExactly) {
  const std::vector<uint8_t> ogg = OggFixtureBytes("long_stereo_48000.ogg");
  const std::vector<int16_t> ref = Reference(ogg);
  // 6 seconds * 48000 frames * 2 channels. The exact size is asserted first, since the comparison
  // below indexes into the reference.
  ASSERT_EQ(ref.size(), size_t(48000 * 6 * 2));

  VorbisMemoryStream stream(ogg.data(), ogg.size());
  stream.Open();
  stream.SetLoopEnd(1.25);   // frame 60000
  stream.SetLoopStart(0.5);  // frame 24000
  stream.SetLoopState(true);
  ASSERT_EQ(stream.LoopStart(), 24000);
  ASSERT_EQ(stream.LoopEnd(), 60000);

  // Expected output: frames 0..60000, then 24000..60000 again and again.
  std::vector<int16_t> got;
  std::vector<std::vector<ChunkMarker>> markers;
  // 168000 frames: the part up to the loop end and then three more passes of 36000, which takes 42
  // chunks.
  while (got.size() < size_t(60000 + 3 * 36000) * 2) {
    OwnedChunk out(0x4000);
    stream.Decode(out.chunk);
    ASSERT_EQ(stream.GetState(), kStreamOpen);
    // Every chunk must be full, including one that crosses the loop point: the decode goes on from
    // the loop start within the same chunk and leaves no gap.
    ASSERT_EQ(out.chunk.filled, 0x4000u);
    const std::vector<int16_t> s = Samples(out.chunk);
    got.insert(got.end(), s.begin(), s.end());
    // Kept in step with the chunks, so markers[i] belongs to chunk i.
    markers.push_back(out.chunk.markers);
  }
  int64_t frame = 0;
  for (size_t i = 0; i < got.size() / 2; ++i) {
    // Compared for equality, with no tolerance: jumping back to the loop start must give the very
    // samples of a straight decode.
    ASSERT_EQ(got[i * 2], ref[frame * 2]) << "output frame " << i;
    ASSERT_EQ(got[i * 2 + 1], ref[frame * 2 + 1]) << "output frame " << i;
    // The loop end is exclusive: frame 59999 is the last one heard, and 24000 follows it.
    if (++frame == 60000) frame = 24000;
  }
  // Frame 60000 of the output lies in chunk 14 (4096 frames a chunk) at
  // frame 2656: that chunk has a second marker there.
  EXPECT_EQ(markers[0].size(), 1u);
  EXPECT_EQ(markers[0][0].byteOffset, 0);
  EXPECT_EQ(markers[0][0].streamPosition, 0);
  ASSERT_EQ(markers[14].size(), 2u);
  EXPECT_EQ(markers[14][0].streamPosition, 14 * 4096);
  // Chunk 14 starts at output frame 57344, so the loop falls 2656 frames in, which is byte 10624
  // at 4 bytes a frame.
  EXPECT_EQ(markers[14][1].byteOffset, (60000 - 14 * 4096) * 4);
  // The second marker gives the position after the jump, so a place later in the chunk must be
  // counted from this marker and not from the first.
  EXPECT_EQ(markers[14][1].streamPosition, 24000);
}

TEST_F(VorbisStreamTest, SeeksAtTheEndAndLoopSettings) {
  const std::vector<uint8_t> ogg = OggFixtureBytes("sine_mono_22050.ogg");
  const std::vector<int16_t> ref = Reference(ogg);
  VorbisMemoryStream stream(ogg.data(), ogg.size());
  stream.Open();
  // A chunk holds 8192 mono frames, so 22050 frames take two full chunks and a third with 5666,
  // which reaches the end.
  for (int i = 0; i < 3; ++i) {
    OwnedChunk out(0x4000);
    stream.Decode(out.chunk);
  }
  ASSERT_EQ(stream.GetState(), kStreamAtEnd);
  ASSERT_EQ(stream.Position(), 22050);

  // Looping on at the end does nothing (the position is the length), nor
  // does a seek to the current frame.
  stream.SetLoopState(true);
  EXPECT_EQ(stream.GetState(), kStreamAtEnd);
  stream.SetLoopState(false);
  // One second is frame 22050, which is where the stream already stands.
  stream.Seek(1.0);
  EXPECT_EQ(stream.GetState(), kStreamAtEnd);

  // An earlier seek decodes again from there.
  stream.Seek(0.5);
  ASSERT_EQ(stream.GetState(), kStreamOpen);
  // 0.5 * 22050 = 11025. An earlier seek takes the stream out of its end state, so decoding can go
  // on.
  EXPECT_EQ(stream.Position(), 11025);
  OwnedChunk out(0x800);
  stream.Decode(out.chunk);
  ASSERT_EQ(out.chunk.markers.size(), 1u);
  // The first marker of a chunk carries the position after the seek, not a count of what was
  // decoded so far.
  EXPECT_EQ(out.chunk.markers[0].streamPosition, 11025);
  const std::vector<int16_t> s = Samples(out.chunk);
  for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], ref[11025 + i]) << i;

  // Loop points in frames at 22050 Hz, set in order on one stream.
  const struct {
    const char* what;
    // True calls SetLoopEnd, false SetLoopStart.
    bool end;
    double seconds;
    // The loop points expected after the step, in frames; stop is exclusive.
    int64_t start, stop;
  } steps[] = {
      {"end 0 is the whole length", true, 0.0, 0, 22050},
      {"end past the length", true, 5.0, 0, 22050},
      {"end 0.5", true, 0.5, 0, 11025},
      {"start past the end is pulled before it", false, 0.75, 11024, 11025},
      {"start past the length", false, 9.0, 11024, 11025},
      {"start negative", false, -1.0, 0, 11025},
      {"start NaN", false, std::nan(""), 0, 11025},
      {"start 0.25", false, 0.25, 5512, 11025},
      {"end before the start", true, 0.1, 5512, 5513},
      {"end negative", true, -2.0, 5512, 5513},
      {"end 0 again", true, 0.0, 5512, 22050},
  };
  // Each step starts from the points the last one left. A start of 0.75 would be frame 16537, past
  // the end at 11025, so it becomes 11024. A start of 0.25 is 5512.5 and is cut to 5512. An end of
  // 0.1 would be 2205, before that start, so it becomes 5513, and the loop keeps at least one
  // frame.
  for (const auto& step : steps) {
    if (step.end)
      stream.SetLoopEnd(step.seconds);
    else
      stream.SetLoopStart(step.seconds);
    // Both points are checked after every step, because a setter may adjust its own point but must
    // leave the other one alone.
    EXPECT_EQ(stream.LoopStart(), step.start) << step.what;
    EXPECT_EQ(stream.LoopEnd(), step.stop) << step.what;
  }
  // The stream adjusts its loop points without logging, while the loop setters of a voice do warn.
  EXPECT_TRUE(Log().empty());
}

}  // namespace

}  // namespace vorbis_stream_test
