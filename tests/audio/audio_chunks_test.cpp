// The audio chunks and group files: sound indexes kept across missing and
// refused entries, the program-folder path of a sound with its own file,
// data attached by (group, index), nothing registered with audio disabled,
// and every answer of a group load (group 0, past the count, not unloaded,
// missing file, a good file under any container header, a format error that
// leaves the group to be asked again).
#include <gtest/gtest.h>

#include "engine/audio/AudioAsset.h"
#include "facade_fixture.h"
#include "tests/support/builtin_call.h"

namespace audio_chunks_test {

namespace {

constexpr int32_t kFrames = 4800;

class AudioChunksTest : public FacadeTest {
 protected:
  AudioChunksTest() : FacadeTest(false) {}

  // Sounds 0 (group 0, WAVE), 1 missing, 2 (group 1, entry 0), 3 (own
  // file); groups "audiogroup_default" and "music".
  static DataFileImage Build() {
    CDataFileWriter w;
    DataFileSoundDesc a;
    a.name = "snd_click";
    a.volume = 0.5f;
    DataFileSoundDesc gap;
    gap.present = false;
    DataFileSoundDesc song;
    song.name = "snd_song";
    song.group = 1;
    DataFileSoundDesc own;
    own.name = "snd_own";
    own.kind = 100;
    own.fileName = "music/theme.ogg";
    DataFileSoundDesc ogg;
    ogg.name = "snd_ogg";
    ogg.kind = 102;
    ogg.audioIndex = 1;
    DataFileWrite_SOND(w, {a, gap, song, own, ogg});
    DataFileWrite_AUDO(w, {{true, AudioTestWave(kFrames)}, {true, OggFixture()}});
    DataFileWrite_AGRP(w, {{true, "audiogroup_default"}, {true, "music"}});
    return w.Finish();
  }
  void LoadAll(DataFileImage& image) {
    EXPECT_TRUE(LoadChunk(image, "SOND", &SOND_Load));
    EXPECT_TRUE(LoadChunk(image, "AUDO", &AUDO_Load));
    EXPECT_TRUE(LoadChunk(image, "AGRP", &AGRP_Load));
  }
  static std::vector<uint8_t> OggFixture() {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(OGG_FIXTURE_DIR "/click_mono_48000.ogg", "rb")) {
      for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) bytes.push_back(uint8_t(c));
      std::fclose(f);
    }
    return bytes;
  }
  static std::vector<uint8_t> GroupFile() { return DataFileWrite_AudioGroupFile({{true, AudioTestWave(kFrames)}}); }
};

TEST_F(AudioChunksTest, SoundsKeepTheirIndexesAndFindTheirData) {
  Scratch();
  DataFileImage image = Build();
  LoadAll(image);
  Audio_Init();
  EXPECT_EQ(Audio_SoundGetName(0), "snd_click");
  EXPECT_EQ(Audio_SoundGetName(1), "unused") << "a missing entry keeps its index";
  EXPECT_EQ(Audio_SoundGetGroupId(1), -1);
  EXPECT_EQ(Audio_SoundGetName(2), "snd_song");
  EXPECT_FLOAT_EQ(Audio_SoundGetGain(0), 0.5f);
  const uint32_t entry = image.GetU32(image.ChunkData("AUDO") + 4);
  EXPECT_EQ(Audio_GetAsset(0)->dataImage, image.Data() + entry) << "group 0's data is the AUDO entry, in place";
  EXPECT_EQ(Audio_GetAsset(0)->dataImageSize, 4u + image.GetU32(entry));
  EXPECT_GT(Audio_GetAsset(0)->rendererBuffer, 0) << "and was made playable at start-up";
  std::string path;
  ASSERT_EQ(ZqrAL_AudioGetStreamPath(3, &path), kAudioOk);
  EXPECT_EQ(path, Scratch() + "/music/theme.ogg");
  ZqrAL_AudioGetStreamPath(0, &path);
  EXPECT_EQ(path, "") << "only kind 100 gets a path";
  // An Ogg sound plays from the image, decoded as it plays.
  const uint32_t oggEntry = image.GetU32(image.ChunkData("AUDO") + 8);
  EXPECT_EQ(Audio_GetAsset(4)->compressedData, image.Data() + oggEntry + 4);
  SoundPlayParams play;
  play.sound = 4;
  EXPECT_GE(Audio_SoundPlay(play), 400000);
  EXPECT_EQ(Audio_GroupGetName(1), "music");
  EXPECT_EQ(Audio_GroupGetAssetIds(1), std::vector<int32_t>{2});
}

TEST_F(AudioChunksTest, NothingRegistersWithAudioDisabled) {
  CommandLine_Options.noAudio = true;
  DataFileImage image = Build();
  EXPECT_FALSE(LoadChunk(image, "SOND", &SOND_Load));
  EXPECT_FALSE(LoadChunk(image, "AUDO", &AUDO_Load));
  EXPECT_FALSE(LoadChunk(image, "AGRP", &AGRP_Load));
  int32_t count = -1;
  ZqrAL_AudioGetCount(&count);
  EXPECT_EQ(count, 0);
  ZqrAL_GroupGetCount(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(AudioChunksTest, BadRecordsAreRefusedNamingTheChunkAndTheRecord) {
  struct {
    const char* what;
    const char* tag;
    int32_t word;  // chunk word to overwrite
    uint32_t value;
    const char* expect;
  } const cases[] = {
      {"sound entry past the end", "SOND", 2, 0x7FFFFFF0u, "SOND, record 1"},
      {"sound count past the chunk", "SOND", 0, 0x40000000u, "sound table"},
      {"audio entry past the end", "AUDO", 1, 0x7FFFFFF0u, "AUDO, record 0"},
      {"audio group count past the chunk", "AGRP", 0, 0x40000000u, "audio group table"},
  };
  CConsoleCapture errors(PlatformConsole::Error);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errors.Clear();
    DataFileImage image = Build();
    const uint32_t chunk = image.ChunkData(c.tag);
    image.PutU32(chunk + 4 * uint32_t(c.word), c.value);
    GameData_SetWalkImage(image.Data(), image.Size());
    const DataFileChunkLoader loader = std::string(c.tag) == "SOND"   ? &SOND_Load
                                       : std::string(c.tag) == "AUDO" ? &AUDO_Load
                                                                      : &AGRP_Load;
    EXPECT_FALSE(LoadChunk(image, c.tag, loader));
    EXPECT_NE(errors.Text().find(c.expect), std::string::npos) << errors.Text();
    ZqrAL_Quit();
  }
  // A refused sound still takes its slot.
  DataFileImage image = Build();
  image.PutU32(image.ChunkData("SOND") + 4, 0x7FFFFFF0u);
  EXPECT_FALSE(LoadChunk(image, "SOND", &SOND_Load));
  Audio_Init();
  EXPECT_EQ(Audio_SoundGetName(0), "unused");
  EXPECT_EQ(Audio_SoundGetName(2), "snd_song");
  // An AUDO length that runs past the file is refused, not handed over.
  DataFileImage longer = Build();
  const uint32_t entry = longer.GetU32(longer.ChunkData("AUDO") + 4);
  longer.PutU32(entry, 0x10000000u);
  errors.Clear();
  EXPECT_FALSE(LoadChunk(longer, "AUDO", &AUDO_Load));
  EXPECT_NE(errors.Text().find("AUDO, record 0"), std::string::npos) << errors.Text();
}

TEST_F(AudioChunksTest, GroupLoadsAnswerForEveryState) {
  Scratch();
  DataFileImage image = Build();
  LoadAll(image);
  Audio_Init();
  m_console.Clear();
  EXPECT_FALSE(Audio_GroupLoad(0)) << "group 0 comes with the data file";
  EXPECT_FALSE(Audio_GroupLoad(2)) << "past the group count";
  EXPECT_EQ(m_console.Text(), "");

  EXPECT_FALSE(Audio_GroupLoad(1));
  EXPECT_EQ(m_console.Text(), "Failed to load audiogroup1.dat\n");

  // A zero-sized chunk, then another tag: format errors; the group stays
  // unloaded and can be asked for again.
  std::vector<uint8_t> file = GroupFile();
  file[12] = file[13] = file[14] = file[15] = 0;
  WriteFile("audiogroup1.dat", file);
  m_console.Clear();
  EXPECT_TRUE(Audio_GroupLoad(1));
  EXPECT_EQ(m_console.Text(), "Format error loading audiogroup1.dat, id=4f445541, size=00000000\n");
  file = GroupFile();
  file[8] = 'X';
  WriteFile("audiogroup1.dat", file);
  m_console.Clear();
  EXPECT_TRUE(Audio_GroupLoad(1));
  EXPECT_NE(m_console.Text().find("Format error loading audiogroup1.dat, id=4f445558"), std::string::npos);
  EXPECT_FALSE(Audio_GroupIsLoaded(1));
  EXPECT_EQ(Audio_GroupPendingFiles(), 0);

  // Anything in the first eight bytes: the third word decides.
  file = GroupFile();
  for (int k = 0; k < 8; ++k) file[size_t(k)] = uint8_t(0xA0 + k);
  WriteFile("audiogroup1.dat", file);
  m_console.Clear();
  EXPECT_TRUE(Audio_GroupLoad(1));
  EXPECT_EQ(m_console.Text().find("Format error"), std::string::npos) << m_console.Text();
  Audio_Tick();
  EXPECT_TRUE(Audio_GroupIsLoaded(1));
  EXPECT_GT(Audio_GetAsset(2)->rendererBuffer, 0) << "the group's sound is playable";
  m_console.Clear();
  EXPECT_FALSE(Audio_GroupLoad(1));
  EXPECT_EQ(m_console.Text(), "audio_group_load() -> Group 'music' is already loaded\n");
}

TEST_F(AudioChunksTest, GroupFileRecordsOutsideTheFileAreRefused) {
  Scratch();
  DataFileImage image = Build();
  LoadAll(image);
  Audio_Init();
  std::vector<uint8_t> file = GroupFile();
  file[16] = 0xFF;  // a count whose table does not fit
  file[17] = 0xFF;
  WriteFile("audiogroup1.dat", file);
  m_console.Clear();
  EXPECT_TRUE(Audio_GroupLoad(1));
  EXPECT_NE(m_console.Text().find("65535 entries do not fit in the file"), std::string::npos) << m_console.Text();
  EXPECT_FALSE(Audio_GroupIsLoaded(1)) << "refused whole: the group can be asked again";

  file = GroupFile();
  file[20] = 0xF0;  // entry 0's offset past the end
  file[21] = 0xFF;
  WriteFile("audiogroup1.dat", file);
  m_console.Clear();
  EXPECT_TRUE(Audio_GroupLoad(1));
  EXPECT_NE(m_console.Text().find("audiogroup1.dat: entry 0 at 65520 does not lie inside the file"),
            std::string::npos)
      << m_console.Text();
  Audio_Tick();
  EXPECT_EQ(Audio_GetAsset(2)->dataImage, nullptr) << "no data reached the sound";
}

}  // namespace

}  // namespace audio_chunks_test
