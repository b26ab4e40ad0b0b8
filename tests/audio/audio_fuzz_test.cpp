// A short fuzz run of the audio chunk loaders and the group-file hand-over:
// a writer-built image whose AUDO chunk comes first (so the image is also a
// group file) is mutated by a fixed sequence and handed to the fuzz
// target's entry point. Under the sanitizer build any read outside the
// image or file, leak or undefined operation fails the run.
#include <gtest/gtest.h>

#include "engine/audio/interface/AudioInterface.h"
#include "tests/support/mutated_seeds.h"
#include "tools/datafile/DataFileWriter.h"

namespace audio_fuzz_test {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(AudioFuzzTest, MutatedChunksAndGroupFilesLoadOrAreRefused) {
  CDataFileWriter w;
  DataFileWrite_AUDO(w, {{true, DataFileWrite_Wave(22050, 1, std::vector<int16_t>(64, 0x1000))},
                         {true, DataFileWrite_Wave(8000, 2, std::vector<int16_t>(32, -5))}});
  DataFileSoundDesc a;
  a.name = "snd_a";
  DataFileSoundDesc b;
  b.name = "snd_b";
  b.group = 1;
  DataFileSoundDesc own;
  own.name = "snd_own";
  own.kind = 100;
  own.fileName = "own.ogg";
  DataFileWrite_SOND(w, {a, b, {false}, own});
  DataFileWrite_AGRP(w, {{true, "audiogroup_default"}, {true, "music"}});
  const DataFileImage seed = w.Finish();
  RunMutatedSeeds(seed.bytes.data(), seed.bytes.size() - 1, 55, 1500, &LLVMFuzzerTestOneInput);
  EXPECT_EQ(Audio_GroupPendingFiles(), 0) << "every file is handed over or refused";
}

}  // namespace audio_fuzz_test
