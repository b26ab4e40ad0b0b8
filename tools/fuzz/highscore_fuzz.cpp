// Fuzz target of "hiscore.dat" as HighScore_Load reads it: any bytes are a
// file. Reading must stay inside them, every name kept must fit the limit,
// and the table written afterwards must read back to the same table.
// Built with -DHIGHSCORE_FUZZ_WRITE_SEEDS it is instead a program that writes
// a seed corpus to a folder.
// Build and run: scripts/fuzz.sh highscore [seconds]
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/HighScore.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef HIGHSCORE_FUZZ_WRITE_SEEDS
int main(int argc, char** argv) {
  std::vector<std::string> seeds;
  HighScore_Init();
  seeds.push_back(HighScore_Serialise());
  HighScore_Add("abcde", 30);
  HighScore_Add("wxyz", 20);
  HighScore_Add(std::string(300, 'n').c_str(), 10);
  seeds.push_back(HighScore_Serialise());
  seeds.push_back("HISC");
  return FuzzSeeds_Main(argc, argv, seeds);
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HighScore_Init();
  HighScore_ReadBytes(data, size);
  std::string names[kHighScoreRows];
  int32_t scores[kHighScoreRows];
  for (int32_t i = 0; i < kHighScoreRows; ++i) {
    names[i] = HighScore_GetName(i + 1);
    scores[i] = HighScore_GetValue(i + 1);
    if (names[i].size() > kHighScoreNameMax) std::abort();
  }
  const std::string written = HighScore_Serialise();
  HighScore_Init();
  HighScore_ReadBytes(reinterpret_cast<const uint8_t*>(written.data()), written.size());
  for (int32_t i = 0; i < kHighScoreRows; ++i) {
    if (names[i] != HighScore_GetName(i + 1) || scores[i] != HighScore_GetValue(i + 1)) std::abort();
  }
  return 0;
}
#endif
