// The audio built-ins' own logic: optional play arguments, the play struct
// (an emitter beats a position, a struct's mask beats the emitter's), the
// buffer-sound and play-queue checks in their order with the buffer's use
// count, streams found in either root, and the any-count built-ins reading
// nothing past their arguments.
#include <gtest/gtest.h>

#include <cfloat>

#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioNoise.h"
#include "engine/data/Buffer.h"
#include "engine/data/BufferTable.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/datafile/GameOptions.h"
#include "facade_fixture.h"
#include "tests/support/builtin_call.h"
#include "tests/support/error_text.h"

namespace audio_builtins_test {

namespace {

// Calls the script-facing audio functions by name and checks what they leave behind: the voice
// that was started, the use count of a buffer, or the error text that MessageOf catches. The
// constructor writes a data file in memory with one sound, loads its chunks and only then starts
// audio, so sound 0 is playable in each test. Voice leads from a returned id to the playing voice,
// and NewBuffer supplies buffers that count as filled.
class AudioBuiltinsTest : public FacadeTest {
 protected:
  // Audio_Init comes after the chunks because it prepares the sounds they registered. The image is
  // kept in a member since loaded sounds point into its bytes and do not copy them.
  AudioBuiltinsTest() : FacadeTest(false) {
    CDataFileWriter w;
    DataFileSoundDesc tone;
    tone.name = "snd_tone";
    DataFileWrite_SOND(w, {tone});
    DataFileWrite_AUDO(w, {{true, AudioTestWave(48000)}});
    DataFileWrite_AGRP(w, {{true, "audiogroup_default"}});
    m_image = w.Finish();
    LoadChunk(m_image, "SOND", &SOND_Load);
    LoadChunk(m_image, "AUDO", &AUDO_Load);
    LoadChunk(m_image, "AGRP", &AGRP_Load);
    Audio_Init();
  }
  static AudioNoise* Voice(const CValue& id) { return Audio_FindNoiseByInstance(int32_t(AudioReal(id))); }
  // A newly created buffer counts as empty whatever its size. Setting usedSize by hand makes the
  // whole range available to the offset and length checks.
  static int32_t NewBuffer(int32_t bytes, int32_t kind = BUFFER_FIXED) {
    const int32_t index = Buffer_Create(bytes, kind, 1);
    Buffer_Get(index)->usedSize = bytes;
    return index;
  }
  DataFileImage m_image;
};

// The lookup by name across asset kinds reaches the sounds for every name:
// a miss is -1 and no error, while the sound call itself still raises.
TEST_F(AudioBuiltinsTest, AnUnknownNameIsNoSoundAndNoError) {
  const AssetKindHooks& sounds = Asset_Hooks.kinds[ASSET_SOUND];
  ASSERT_NE(sounds.find, nullptr);
  EXPECT_EQ(sounds.find("snd_tone"), 0);
  // MessageOf returns this text when nothing was raised, so the line checks both the -1 and the
  // absence of an error.
  EXPECT_EQ(MessageOf([&] { EXPECT_EQ(sounds.find("obj_not_a_sound"), -1); }), "(no error)");
  EXPECT_NE(MessageOf([] { Audio_Find("obj_not_a_sound"); }).find("Name did not map to an existing audio asset"),
            std::string::npos);
}

// Up to four values may follow sound, priority and loop, in the order gain, offset, pitch, mask.
// An undefined value keeps its default. With five extra values, eight arguments in all, none of
// them is read: the 0.5 is ignored and the gain stays 1.
TEST_F(AudioBuiltinsTest, OptionalPlayArgumentsAreReadOnlyWhenFourOrFewerFollow) {
  const CValue u = CValue::Undefined();
  struct {
    const char* what;
    std::vector<CValue> extra;  // after sound, priority, loop
    float gain;
    // An offset of -1 is the mark for no offset and is kept as it is, while another negative value
    // such as -0.5 is raised to 0.
    float offset;
    uint32_t mask;
  } const cases[] = {
      {"none", {}, 1.0f, -1.0f, 1},
      {"gain below zero", {-3.0}, 0.0f, -1.0f, 1},
      {"offset -1 keeps the start", {0.5, -1.0}, 0.5f, -1.0f, 1},
      {"a negative offset plays from 0", {u, -0.5}, 1.0f, 0.0f, 1},
      {"a mask, the rest skipped", {u, u, u, 6}, 1.0f, -1.0f, 6},
      {"eight arguments read none", {0.5, 0.25, 2.0, 6, 7}, 1.0f, -1.0f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CValue> args = {0, 1, false};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CValue id = CallBuiltin("audio_play_sound", std::move(args));
    AudioNoise* voice = Voice(id);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->gain.target, c.gain);
    EXPECT_EQ(voice->startOffset, c.offset);
    EXPECT_EQ(voice->listenerMask, c.mask);
  }
  EXPECT_NE(Voice(CallBuiltin("audio_play_sound", {0, 1, false, u, u, 0.0})), nullptr) << "a pitch of 0 still plays";
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_play_sound", {0, 1}); }), "audio_play_sound requires at least 3 arguments");
  // Eight arguments, one short of the nine this function needs.
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_play_sound_at", {0, 1, 2, 3, 4, 5, 6, false}); }),
            "audio_play_sound_at requires at least 9 arguments");
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_play_sound_on", {0, 0, false}); }),
            "audio_play_sound_on requires at least 4 arguments");
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_effect_create", {}); }), "audio_effect_create requires at least 1 arguments");
  // The index 0 would be a valid sound, but the reference is of another kind. The kind is checked
  // as well as the number.
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_play_sound", {CValue::Ref(0x2000002, 0), 1, false}); }),
            "audio_play_sound argument 1 incorrect type (ds_map) expecting a sound");
}

TEST_F(AudioBuiltinsTest, ThePlayStructPrefersTheEmitterAndItsOwnMask) {
  const int32_t emitter = int32_t(AudioReal(CallBuiltin("audio_emitter_create", {})));
  // The emitter's mask of 4 differs from both the default of 1 and the 2 set on the struct later,
  // so the voice's mask shows which source won.
  CallBuiltin("audio_emitter_set_listener_mask", {emitter, 4});
  CValue at = CValue::NewStruct();
  at.v.obj->SetNamedReal("x", 50, RVALUE_FLAG_ALL_PROPERTIES);
  CValue request = CValue::NewStruct();
  request.v.obj->SetNamedReal("sound", 0, RVALUE_FLAG_ALL_PROPERTIES);
  // A gain below zero is accepted and raised to 0, as for the plain play call.
  request.v.obj->SetNamedReal("gain", -1, RVALUE_FLAG_ALL_PROPERTIES);
  request.v.obj->SetNamedReal("emitter", emitter, RVALUE_FLAG_ALL_PROPERTIES);
  request.v.obj->SetNamedValue("position", &at.v, RVALUE_FLAG_ALL_PROPERTIES);
  AudioNoise* voice = Voice(CallBuiltin("audio_play_sound_ext", {request}));
  ASSERT_NE(voice, nullptr);
  EXPECT_NE(voice->emitter, nullptr) << "played on the emitter, the position ignored";
  EXPECT_EQ(voice->listenerMask, 4u) << "the emitter's mask";
  EXPECT_EQ(voice->gain.target, 0.0f);
  // Only this field is added before the same struct is played again, so the change from 4 to 2 can
  // come from nothing else.
  request.v.obj->SetNamedReal("listener_mask", 2, RVALUE_FLAG_ALL_PROPERTIES);
  EXPECT_EQ(Voice(CallBuiltin("audio_play_sound_ext", {request}))->listenerMask, 2u) << "the struct's own mask";
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_play_sound_ext", {5}); }),
            "Error: audio_play_sound_ext -> argument must be a struct");
}

TEST_F(AudioBuiltinsTest, BufferSoundsCheckInOrderAndHoldTheirBuffer) {
  const int32_t buffer = NewBuffer(1000);
  const int32_t grow = NewBuffer(1000, BUFFER_GROW);
  // Created without the helper, so its usedSize stays 0 and it is refused as empty despite its 16
  // bytes.
  const int32_t empty = Buffer_Create(16, BUFFER_FIXED, 1);
  const std::string name = "audio_create_buffer_sound: ";
  struct {
    // The range rows sit on the limits: 10 + 991 = 1001 is one byte past the 1000 in use, while 0
    // + 1000 just fits. Two values of 2147483600 add up to 4294967200, which wraps to -96 in 32
    // bits and would pass a plain comparison. Rates of 8000 and 48000 are accepted, 7999 and 48001
    // are not.
    int32_t buffer, format, rate, offset, length, channels;
    std::string error;  // empty: a sound is made
  } const cases[] = {
      {999, 4, 8000, 0, 10, 0, name + "invalid buffer id: 999\n"},
      {grow, 4, 8000, 0, 10, 0, name + "unsupported buffer type (buffer_grow)\n"},
      {empty, 4, 8000, 0, 10, 0, name + "buffer with index " + std::to_string(empty) + " is empty\n"},
      {buffer, 5, 8000, 0, 10, 0, name + "unsupported format (use buffer_u8 or buffer_s16)\n"},
      {buffer, 4, 7999, 0, 10, 0, name + "unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
      {buffer, 4, 48001, 0, 10, 0, name + "unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
      {buffer, 4, 8000, -2, 10, 0, name + "offset cannot be a negative value\n"},
      {buffer, 4, 8000, 10, 991, 0, name + "not enough data in buffer to create sound with offset 10 length 991"},
      {buffer, 4, 8000, 2147483600, 2147483600, 0,
       name + "not enough data in buffer to create sound with offset 2147483600 length 2147483600"},
      {buffer, 1, 8000, 0, 10, 3, name + "channels should be audio_mono, audio_stereo, or audio_3d"},
      {buffer, 1, 8000, 0, 0, 0, name + "length must be greater than zero"},
      {buffer, 1, 8000, 0, 10, 0, ""},
      {buffer, 4, 48000, 0, 1000, 1, ""},
  };
  std::vector<int32_t> sounds;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.empty() ? "made" : c.error);
    CValue sound;
    // The second argument is what MessageOf returns when nothing is raised, so an empty error in
    // the table stands for success.
    const std::string raised = MessageOf([&] {
      sound = CallBuiltin("audio_create_buffer_sound", {c.buffer, c.format, c.rate, c.offset, c.length, c.channels});
    }, "");
    EXPECT_EQ(raised, c.error);
    if (c.error.empty()) {
      ASSERT_EQ(RValue_Kind(&sound.v), uint32_t(VALUE_REF));
      sounds.push_back(RValue_RefIndex(&sound.v));
    }
  }
  // One use for each of the two sounds made. The refused rows on the same buffer must not have
  // added any, or it could never be deleted.
  EXPECT_EQ(Buffer_Get(buffer)->useCount, 2);
  EXPECT_EQ(MessageOf([&] { CallBuiltin("buffer_delete", {buffer}); }), "Cannot delete buffer, it's in use by 2 others");
  // Freeing a sound gives back its use of the buffer, and that is what makes the later delete
  // possible.
  for (int32_t sound : sounds) EXPECT_TRUE(AudioBool(CallBuiltin("audio_free_buffer_sound", {sound})));
  EXPECT_EQ(Buffer_Get(buffer)->useCount, 0);
  // With throwing turned off, freeing a sound twice answers false and raises nothing, so the
  // result itself can be checked.
  Audio_ThrowOnError = false;
  EXPECT_FALSE(AudioBool(CallBuiltin("audio_free_buffer_sound", {sounds[0]}))) << "freed already";
  // A second free must not lower the count again, since that would take away a use belonging to
  // another sound.
  EXPECT_EQ(Buffer_Get(buffer)->useCount, 0);
  CallBuiltin("buffer_delete", {buffer});
  EXPECT_EQ(Buffer_Get(buffer), nullptr);
  Buffer_Destroy(grow);
  Buffer_Destroy(empty);
}

TEST_F(AudioBuiltinsTest, PlayQueuesCheckInOrder) {
  const std::string name = "audio_create_play_queue: ";
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_create_play_queue", {4, 48000, 3}); }),
            name + "channels should be audio_mono, audio_stereo, or audio_3d");
  // Both the format and the rate are wrong here and the rate is the one reported. The next call
  // corrects only the rate, and then the format error appears.
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_create_play_queue", {9, 7999, 0}); }),
            name + "unsupported sample rate (use a value between 8kHz and 48kHz)\n");
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_create_play_queue", {9, 8000, 0}); }),
            name + "unsupported format (use buffer_u8 or buffer_s16)");
  const int32_t queue = int32_t(AudioReal(CallBuiltin("audio_create_play_queue", {1, 8000, 0})));
  const int32_t buffer = NewBuffer(100);
  EXPECT_EQ(MessageOf([&] { CallBuiltin("audio_queue_sound", {queue, buffer, -1, 10}); }),
            "audio_queue_sound: offset cannot be a negative value\n");
  // 60 + 41 = 101, one byte past the 100 in use.
  EXPECT_EQ(MessageOf([&] { CallBuiltin("audio_queue_sound", {queue, buffer, 60, 41}); }),
            "audio_queue_sound: not enough data in buffer to queue sound with offset 60 and length 41");
  EXPECT_EQ(MessageOf([&] { CallBuiltin("audio_queue_sound", {queue, buffer, 0, 0}); }),
            "audio_queue_sound: length must be greater than zero");
  EXPECT_EQ(Buffer_Get(buffer)->useCount, 0) << "a refused range takes no use";
  // No queued range was accepted, so the queue is freed while holding no buffer, and the buffer
  // can be destroyed right after.
  EXPECT_TRUE(AudioBool(CallBuiltin("audio_free_play_queue", {queue})));
  Buffer_Destroy(buffer);
}

TEST_F(AudioBuiltinsTest, StreamsAreFoundInEitherRoot) {
  const std::string fixture = std::string(OGG_FIXTURE_DIR) + "/click_mono_48000.ogg";
  std::FILE* f = std::fopen(fixture.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes;
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) bytes.push_back(uint8_t(c));
  std::fclose(f);
  // The save area and the program folder as two folders.
  Scratch();
  // The two roots must differ, otherwise a file found in one would say nothing about the other.
  const std::string program = Scratch() + "/program";
  const std::string save = Scratch() + "/save";
  ASSERT_EQ(std::system(("mkdir -p '" + program + "' '" + save + "'").c_str()), 0);
  LoadSave_SetProgramDirectory(program.c_str());
  LoadSave_SetSaveDirectory(save.c_str());
  // Each file is written to one root only: a.ogg can be found only through the program folder and
  // b.ogg only through the save folder.
  WriteFile("program/a.ogg", bytes);
  WriteFile("save/b.ogg", bytes);
  for (const char* file : {"a.ogg", "b.ogg"}) {
    SCOPED_TRACE(file);
    const CValue stream = CallBuiltin("audio_create_stream", {file});
    ASSERT_EQ(RValue_Kind(&stream.v), uint32_t(VALUE_REF));
    const int32_t id = RValue_RefIndex(&stream.v);
    // Stream ids start at 300000 and voice ids at 400000, so a number alone tells the two apart.
    EXPECT_GE(id, 300000);
    EXPECT_GE(AudioReal(CallBuiltin("audio_play_sound", {stream, 1, false})), 400000.0);
    // The stream is destroyed by its plain number, although it was handed out as a reference, and
    // straight after a voice was started on it.
    EXPECT_EQ(AudioReal(CallBuiltin("audio_destroy_stream", {id})), 1.0);
  }
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_create_stream", {"c.ogg"}); }),
            "audio_create_stream: could not find file 'c.ogg'\n");
  // A path that climbs out of the roots gets the same answer as a file that does not exist.
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_create_stream", {"../../etc/passwd"}); }),
            "audio_create_stream: could not find file '../../etc/passwd'\n");
}

TEST_F(AudioBuiltinsTest, TheRecorderIsRefusedInALiveWallpaper) {
  // The option is a global that outlives the test, so its value is put back before the remaining
  // checks and for the tests that follow.
  const bool saved = Options_WallpaperMode;
  Options_WallpaperMode = true;
  // Asking for the count raises nothing in this mode and simply answers 0, while starting a
  // recording is an error.
  EXPECT_EQ(AudioReal(CallBuiltin("audio_get_recorder_count", {})), 0.0);
  EXPECT_EQ(MessageOf([] { CallBuiltin("audio_start_recording", {0}); }),
            "Error :: audio_start_recording invalid in a Live Wallpaper\n");
  Options_WallpaperMode = saved;
  // With throwing off, an unknown recorder yields a reference with index -1, so a script must
  // check the index and not just the kind of value.
  Audio_ThrowOnError = false;
  const CValue info = CallBuiltin("audio_get_recorder_info", {7});
  EXPECT_EQ(RValue_Kind(&info.v), uint32_t(VALUE_REF));
  EXPECT_EQ(RValue_RefIndex(&info.v), -1) << "no such recorder";
}

}  // namespace

}  // namespace audio_builtins_test
