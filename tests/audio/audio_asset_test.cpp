// Sound assets: ids name a table and a slot; the kind word picks the storage;
// preparing a data image makes PCM, decoded or compressed assets playable and
// never reads past the block it came in; loop points are clipped with one
// warning each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "engine/audio/AudioAsset.h"
#include "engine/audio/AudioGroup.h"
#include "engine/audio/CompressedAudioStream.h"
#include "ogg_fixture.h"

namespace audio_asset_test {

namespace {

// Takes sound assets through their life by hand, with no data file behind them. Made builds a
// description and runs Setup, Give points the asset at a length-prefixed image, and Prepare turns
// that image into a renderer buffer or a pointer to compressed bytes. The tests then read the
// result from the asset's fields, the context's buffer list and the captured log. Give copies
// nothing, so an image vector has to stay alive while an asset or its buffer refers to it.
class AudioAssetTest : public RendererTest {
 protected:
  // Walks the context's own linked list, so a buffer that no asset refers to any more is still
  // counted and a leak shows up as a number above zero.
  int BufferCount() {
    int n = 0;
    for (ALbuffer* b = Context()->bufferHead; b; b = b->next) ++n;
    return n;
  }
  // A data image: the 32-bit length, then the bytes.
  static std::vector<uint8_t> Image(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> image(4 + bytes.size());
    const uint32_t n = uint32_t(bytes.size());
    // The length counts only the bytes that follow it and is in host byte order: a 144-byte WAV
    // becomes a 148-byte image whose first field holds 144.
    std::memcpy(image.data(), &n, 4);
    std::memcpy(image.data() + 4, bytes.data(), bytes.size());
    return image;
  }
  // The caller owns the result and must pass it to AudioAsset_Destroy, unless it hands the asset
  // to the state's sound table. Later checks depend on the fixed values here, such as the duration
  // of 1.5 and group 2.
  static AudioAsset* Made(int32_t kind, const char* name = "snd") {
    SoundDescription d;
    d.name = name;
    d.kind = kind;
    d.volume = 0.5f;
    d.audioGroup = 2;
    d.dataIndex = 9;
    d.duration = 1.5f;
    AudioAsset* asset = new AudioAsset();
    EXPECT_TRUE(asset->Setup(d));
    return asset;
  }
  // Stores a bare pointer into the vector. A temporary would bind to this parameter and leave the
  // asset dangling once the call returned, so pass a named image.
  static void Give(AudioAsset* asset, const std::vector<uint8_t>& image) {
    asset->dataImage = image.data();
    asset->dataImageSize = image.size();
  }
};

// Builds a PCM WAV with the smallest header, 44 bytes, followed by a counting byte pattern.
// Nothing is validated, so a test can ask for a layout the loader has to refuse, such as three
// channels.
std::vector<uint8_t> Wav(int channels, int bits, int rate, size_t dataBytes) {
  std::vector<uint8_t> v;
  // Emits the lowest byte first, which gives the little-endian fields WAV needs whatever the
  // host's byte order.
  auto put = [&v](uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
  };
  v.insert(v.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out the 8 bytes of the tag and of the size itself: 44 - 8 = 36, so 400
  // data bytes give 436.
  put(uint32_t(36 + dataBytes), 4);
  v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);
  put(uint32_t(channels), 2);
  put(uint32_t(rate), 4);
  put(uint32_t(rate * channels * bits / 8), 4);
  put(uint32_t(channels * bits / 8), 2);
  put(uint32_t(bits), 2);
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  put(uint32_t(dataBytes), 4);
  for (size_t i = 0; i < dataBytes; ++i) v.push_back(uint8_t(i));
  return v;
}

// An id splits at 100000: the quotient picks the table and the remainder the slot. So 100003 is
// buffer sound 3, 250000 is queue 50000 and 300001 is stream 1.
TEST_F(AudioAssetTest, IdsNameATableAndASlot) {
  ZqrALState& s = m_scope.State();
  AudioAsset sound, buffer, queue, stream;
  // Filling the table to 100000 slots makes 99999 its last valid id, right next to 100000, where
  // the buffer sounds begin.
  s.sounds.assign(100000, nullptr);
  s.sounds[99999] = &sound;
  s.sounds[4] = &sound;
  s.bufferSounds.assign(4, nullptr);
  s.bufferSounds[3] = &buffer;
  s.queues.assign(50001, nullptr);
  s.queues[50000] = &queue;
  s.streams.assign(2, &stream);
  s.soundNames = {"a", "", "c"};

  // The null answers come from different causes: 100004 and 300002 are one past their tables,
  // while 100002 and 200000 are slots that exist but are empty. Negative ids need a check of their
  // own, since -5 / 100000 is 0 in C++ and would otherwise select the first table with slot -5.
  const struct {
    int32_t id;
    AudioAsset* expected;
  } cases[] = {
      {100003, &buffer}, {99999, &sound},   {250000, &queue},
      {300001, &stream}, {4, &sound},       {400004, &sound},  // any other table is the data-file table
      {-5, nullptr},     {100004, nullptr}, {100002, nullptr},
      {300002, nullptr}, {200000, nullptr}, {INT32_MIN, nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(Audio_GetAsset(c.id), c.expected) << c.id;
  EXPECT_EQ(Audio_GetStreamAsset(1), &stream);
  EXPECT_EQ(Audio_GetStreamAsset(2), nullptr);
  EXPECT_EQ(Audio_GetStreamAsset(-1), nullptr);
  EXPECT_STREQ(Audio_GetSoundName(2), "c");
  EXPECT_EQ(Audio_GetSoundName(1), nullptr);
  EXPECT_EQ(Audio_GetSoundName(3), nullptr);
  EXPECT_EQ(Audio_GetSoundName(-1), nullptr);
  // The tables do not own these.
  s.sounds.clear();
  s.bufferSounds.clear();
  s.queues.clear();
  s.streams.clear();
}

TEST_F(AudioAssetTest, KindWordChoosesTheStorage) {
  // The kinds sit on the edges of the ranges: 1 to 100 stream, 102 stays compressed in memory, 103
  // is decoded at load, and values outside 1 to 103 are treated as plain PCM, as 101 is.
  const struct {
    int32_t kind;
    bool streamed, compressed, decodeOnLoad;
  } cases[] = {
      {-3, false, false, false},  {0, false, false, false},    {1, true, true, false},    {99, true, true, false},
      {100, true, true, false},   {101, false, false, false},  {102, false, true, false}, {103, false, false, true},
      {104, false, false, false}, {5000, false, false, false},
  };
  for (const auto& c : cases) {
    AudioAsset* a = Made(c.kind);
    EXPECT_EQ(a->streamed, c.streamed) << c.kind;
    EXPECT_EQ(a->compressed, c.compressed) << c.kind;
    EXPECT_EQ(a->decodeOnLoad, c.decodeOnLoad) << c.kind;
    // Kind 102 is not streamed from a file yet still plays through a stream, because its data
    // stays compressed. Kind 103 does not, because it is decoded into a buffer first.
    EXPECT_EQ(a->PlaysThroughStream(), c.streamed || c.compressed) << c.kind;
    AudioAsset_Destroy(a);
  }
  SoundDescription d;
  d.name = "snd_engine";
  d.filePath = "music/engine.ogg";
  d.kind = 1;
  d.volume = 0.25f;
  d.audioGroup = 3;
  d.dataIndex = 12;
  d.duration = 2.5f;
  AudioAsset a;
  // The field has three states: -1 before Setup or after a free, 0 for an asset that is set up
  // without a buffer, and a positive renderer id.
  EXPECT_EQ(a.rendererBuffer, -1);
  EXPECT_EQ(a.format.duration, -1.0);
  a.Setup(d);
  EXPECT_EQ(a.name, "snd_engine");
  EXPECT_EQ(a.filePath, "music/engine.ogg");
  // Setup writes the volume to both current and target. The test values are exact in binary, so
  // they can be compared for equality even where a float was widened to a double.
  EXPECT_EQ(a.gain.current, 0.25f);
  EXPECT_EQ(a.gain.target, 0.25f);
  EXPECT_EQ(a.pitch, 1.0f);
  EXPECT_EQ(a.audioGroup, 3u);
  EXPECT_EQ(a.dataIndex, 12u);
  EXPECT_EQ(a.rendererBuffer, 0);
  EXPECT_EQ(a.format.duration, 2.5);
  EXPECT_EQ(a.dataImage, nullptr);
}

TEST_F(AudioAssetTest, PreparingEachKindOfImage) {
  const std::vector<uint8_t> ogg = OggFixtureBytes("sine_mono_22050.ogg");
  const std::vector<uint8_t> oggImage = Image(ogg);
  const std::vector<uint8_t> wavImage = Image(Wav(2, 16, 32000, 400));

  // Kept compressed: points after the length, no renderer buffer.
  AudioAsset* compressed = Made(102);
  Give(compressed, oggImage);
  Prepare(compressed);
  // The pointer lands inside the caller's image, just past the 4-byte length. No copy is made, so
  // the image must outlive the asset's playback.
  EXPECT_EQ(compressed->compressedData, oggImage.data() + 4);
  EXPECT_EQ(compressed->compressedSize, ogg.size());
  EXPECT_EQ(compressed->rendererBuffer, 0);
  EXPECT_EQ(BufferCount(), 0);

  // Decoded on load: one buffer owning 22050 mono frames.
  AudioAsset* decoded = Made(103, "snd_sine");
  Give(decoded, oggImage);
  Prepare(decoded);
  ASSERT_GT(decoded->rendererBuffer, 0);
  ALbuffer* b = Buffer(decoded->rendererBuffer);
  ASSERT_NE(b, nullptr);
  // Decoded samples exist nowhere in the image, so the buffer has to own and release them. Their
  // size is 22050 frames of one 16-bit channel, 22050 * 2 = 44100 bytes.
  EXPECT_TRUE(b->ownsData);
  EXPECT_EQ(b->size, 22050u * 2);
  EXPECT_EQ(b->format, AL_FORMAT_MONO16);
  EXPECT_EQ(b->rate, 22050);
  EXPECT_EQ(decoded->compressedData, oggImage.data() + 4);
  // The one line comes from the decode; keeping the first asset compressed logged nothing. The
  // same count at the end shows that the later steps were silent too.
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].level, kAudioLogInfo);
  EXPECT_EQ(Log()[0].text, "Decoding snd_sine...\n");

  // A PCM image: the buffer refers to the image's samples.
  AudioAsset* pcm = Made(0);
  Give(pcm, wavImage);
  Prepare(pcm);
  ASSERT_GT(pcm->rendererBuffer, 0);
  b = Buffer(pcm->rendererBuffer);
  EXPECT_FALSE(b->ownsData);
  EXPECT_EQ(b->format, AL_FORMAT_STEREO16);
  EXPECT_EQ(b->size, 400u);
  // The samples start after the 4-byte length and the 44-byte WAV header, at offset 48 of the
  // image. As the buffer does not own them, the image must outlive it.
  EXPECT_EQ(b->data, wavImage.data() + 4 + 44);
  EXPECT_EQ(BufferCount(), 2);

  // Streamed sounds need nothing.
  AudioAsset* streamed = Made(1);
  Give(streamed, oggImage);
  Prepare(streamed);
  EXPECT_EQ(streamed->compressedData, nullptr);
  EXPECT_EQ(streamed->rendererBuffer, 0);

  // Freeing: a buffer goes and the id becomes -1; 0 and -1 stay.
  FreeALBuffer(decoded);
  EXPECT_EQ(decoded->rendererBuffer, -1);
  // A second free has to be harmless: the id is already -1, so there is nothing left to release.
  FreeALBuffer(decoded);
  FreeALBuffer(compressed);
  EXPECT_EQ(compressed->rendererBuffer, 0);
  EXPECT_EQ(BufferCount(), 1);
  // Only the PCM asset still holds a buffer here, so the count falling from 1 to 0 shows that
  // destroying an asset also releases its buffer.
  for (AudioAsset* a : {compressed, decoded, pcm, streamed}) AudioAsset_Destroy(a);
  EXPECT_EQ(BufferCount(), 0);
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(AudioAssetTest, BadImagesLeaveNoBuffer) {
  const std::vector<uint8_t> wav = Wav(1, 16, 22050, 100);
  std::vector<uint8_t> notWav = wav;
  notWav[0] = 'X';
  std::vector<uint8_t> threeChannels = Wav(3, 16, 22050, 100);
  std::vector<uint8_t> tooLong = Image(wav);
  // Overstates the length by a single byte: the image claims 145 while 144 follow. An off-by-one
  // in the bounds check would let this through.
  const uint32_t lie = uint32_t(wav.size() + 1);
  std::memcpy(tooLong.data(), &lie, 4);
  const std::vector<uint8_t> shortBlock = {1, 0};
  // The length is correct here, so the bounds check passes and it is the decoder that has to
  // reject the content.
  const std::vector<uint8_t> badOgg = Image(std::vector<uint8_t>(200, 'q'));

  const struct {
    const char* what;
    int32_t kind;
    // Held by value, so the bytes that Give points the asset at last for the whole loop.
    std::vector<uint8_t> image;
    const char* line;
  } cases[] = {
      {"not RIFF", 0, Image(notWav), "Error: Failed to create AL buffer from file image\n"},
      {"three channels", 101, Image(threeChannels), "Error: Failed to create AL buffer from file image\n"},
      {"length past the block", 0, tooLong, nullptr},
      {"block without a length", 0, shortBlock, nullptr},
      {"decode of bad data", 103, badOgg, "Bitstream/page/packet is not Vorbis data.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_audioLog.clear();
    AudioAsset* a = Made(c.kind);
    a->rendererBuffer = 0;
    Give(a, c.image);
    Prepare(a);
    EXPECT_EQ(a->rendererBuffer, 0);
    EXPECT_EQ(BufferCount(), 0);
    bool found = false;
    for (const AudioLogLine& line : Log()) {
      if (line.level != kAudioLogError) continue;
      // A null line accepts any error text. The two cases about the length only require that some
      // error was logged.
      found = found || !c.line || line.text == c.line;
    }
    EXPECT_TRUE(found);
    AudioAsset_Destroy(a);
  }
}

// A start is limited by the loop end when one is set, otherwise by the duration: 2.5 with an end
// of 2 becomes 2, and 5 with no end on 3 seconds becomes 3. A loop end of 0 means none, so setting
// 0 is accepted without a warning even when the start is 2. An unknown duration, -1, counts as 0
// in these limits.
TEST_F(AudioAssetTest, LoopPointsAreClippedWithOneWarningEach) {
  const std::string negative = "Warning: Loop start was clipped to 0.000000 as it cannot be negative (-1.000000)\n";
  const struct {
    const char* what;
    double duration;
    double startBefore, endBefore;
    bool setEnd;
    double value;
    double expected;
    std::vector<std::string> warnings;
  } cases[] = {
      {"start -1", 3.0, 0, 0, false, -1.0, 0.0, {negative}},
      {"start NaN",
       3.0,
       1,
       0,
       false,
       std::nan(""),
       0.0,
       {"Warning: Loop start was clipped to 0.000000 as it cannot be negative (nan)\n"}},
      {"start 5 on 3 s",
       3.0,
       0,
       0,
       false,
       5.0,
       3.0,
       {"Warning: Loop start (5.000000) was clipped to 3.000000 as it cannot be greater than the loop end "
        "(3.000000)\n"}},
      {"start 1 within", 3.0, 0, 2, false, 1.0, 1.0, {}},
      {"start past the loop end",
       3.0,
       0,
       2,
       false,
       2.5,
       2.0,
       {"Warning: Loop start (2.500000) was clipped to 2.000000 as it cannot be greater than the loop end "
        "(2.000000)\n"}},
      {"start on unknown duration",
       -1.0,
       0,
       0,
       false,
       1.0,
       0.0,
       {"Warning: Loop start (1.000000) was clipped to 0.000000 as it cannot be greater than the loop end "
        "(0.000000)\n"}},
      {"end 4 on 3 s",
       3.0,
       0,
       0,
       true,
       4.0,
       3.0,
       {"Warning: Loop end (4.000000) was clipped to 3.000000 as it cannot be greater than the duration\n"}},
      {"end 1 with start 2",
       3.0,
       2,
       0,
       true,
       1.0,
       2.0,
       {"Warning: Loop end (1.000000) was clipped to 2.000000 as it cannot be less than the loop start "
        "(2.000000)\n"}},
      {"end 0", 3.0, 2, 1, true, 0.0, 0.0, {}},
      {"end -1",
       3.0,
       2,
       1,
       true,
       -1.0,
       0.0,
       {"Warning: Loop end (-1.000000) was clipped to 0.000000 as it cannot be less than the loop start "
        "(0.000000)\n"}},
      {"end 2.5 within", 3.0, 1, 0, true, 2.5, 2.5, {}},
      {"end NaN plays to the end", 3.0, 1, 2, true, std::nan(""), 0.0, {}},
      {"end 2 on unknown duration",
       -1.0,
       0,
       0,
       true,
       2.0,
       0.0,
       {"Warning: Asset duration is not currently known - using 0.000000\n",
        "Warning: Loop end (2.000000) was clipped to 0.000000 as it cannot be greater than the duration\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_audioLog.clear();
    AudioAsset a;
    // Written straight to the fields, because the setters would clip or warn and the log must hold
    // only what the one call under test produced.
    a.format.duration = c.duration;
    a.loopStart = c.startBefore;
    a.loopEnd = c.endBefore;
    if (c.setEnd)
      AudioAsset_SetLoopEnd(&a, c.value);
    else
      AudioAsset_SetLoopStart(&a, c.value);
    EXPECT_EQ(c.setEnd ? a.GetLoopEnd() : a.GetLoopStart(), c.expected);
    const std::vector<AudioLogLine> log = Log();
    // Stops the test on a mismatch, since the loop below indexes the expected warnings by the
    // log's length. Order counts as well: an end on an unknown duration reports the duration
    // first, then the clipping.
    ASSERT_EQ(log.size(), c.warnings.size());
    for (size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].level, kAudioLogWarning);
      EXPECT_EQ(log[i].text, c.warnings[i]);
    }
  }
  AudioAsset a;
  // A fresh asset has a duration of -1, yet its play end is 0 and not a negative time. After that
  // the duration applies until a loop end is set, which then wins.
  EXPECT_EQ(AudioAsset_GetPlayEnd(&a), 0.0);
  a.format.duration = 3.0;
  EXPECT_EQ(AudioAsset_GetPlayEnd(&a), 3.0);
  a.loopEnd = 1.5;
  EXPECT_EQ(AudioAsset_GetPlayEnd(&a), 1.5);
}

TEST_F(AudioAssetTest, StreamInfoAndGroupPreparation) {
  const std::vector<uint8_t> ogg = OggFixtureBytes("sine_stereo_44100.ogg");
  AudioAsset* file = Made(1);
  file->filePath = OggFixturePath("sine_stereo_44100.ogg");
  file->ReadStreamInfo();
  // The value read from the file replaces the 1.5 seconds that Made put in the description.
  EXPECT_EQ(file->format.duration, 2.0);
  EXPECT_EQ(file->format.rate, 44100u);
  EXPECT_EQ(file->format.channels, 2);

  AudioAsset* memory = Made(102);
  // These bytes are the bare Ogg file with no length in front, set directly because Prepare is not
  // run here.
  memory->compressedData = ogg.data();
  memory->compressedSize = uint32_t(ogg.size());
  memory->ReadStreamInfo();
  EXPECT_EQ(memory->format.rate, 44100u);

  AudioAsset* missing = Made(1);
  missing->filePath = OggFixturePath("absent.ogg");
  missing->ReadStreamInfo();
  // A failed open leaves the description's duration in place and the rate at 0, so the caller
  // still has a usable length.
  EXPECT_EQ(missing->format.duration, 1.5);
  EXPECT_EQ(missing->format.rate, 0u);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].level, kAudioLogError);
  EXPECT_EQ(Log()[0].text, "Failed to open file stream");

  // Only sounds of the group are prepared; the state owns and frees them.
  const std::vector<uint8_t> image = Image(Wav(1, 8, 11025, 50));
  ZqrALState& s = m_scope.State();
  for (int32_t group : {2, 5, 2}) {
    AudioAsset* a = Made(0);
    a->audioGroup = uint32_t(group);
    // The three sounds can share one image because PCM buffers refer to the samples without owning
    // them.
    Give(a, image);
    s.sounds.push_back(a);
  }
  // A sound table can have empty slots, and preparing a group must step over them.
  s.sounds.push_back(nullptr);
  Audio_PrepareGroupSounds(2);
  EXPECT_EQ(s.sounds[0]->rendererBuffer, 0) << "no group 2 yet: nothing is prepared";
  s.groups[2] = new AudioGroup();
  s.groups[2]->id = 2;
  Audio_PrepareGroupSounds(2);
  EXPECT_GT(s.sounds[0]->rendererBuffer, 0);
  EXPECT_EQ(s.sounds[1]->rendererBuffer, 0);
  EXPECT_GT(s.sounds[2]->rendererBuffer, 0);
  // These three were never put in the state's table, so they have to be destroyed by hand, unlike
  // the sounds above.
  for (AudioAsset* a : {file, memory, missing}) AudioAsset_Destroy(a);
}

}  // namespace

}  // namespace audio_asset_test
