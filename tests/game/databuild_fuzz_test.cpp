// A short fuzz run of the builder's text readers in the test suite: one seed
// per reader, mutated by a fixed sequence and handed to the fuzz target's
// entry point (the first byte picks the reader). Under the sanitizer build
// any read out of bounds or undefined operation fails the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/mutated_seeds.h"

namespace databuild_fuzz_test {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(DataBuildFuzzTest, MutatedTextIsReadOrRefused) {
  const std::string seeds[] = {
      std::string(1, '\0') +
          "counts = { sprites = 2, objects = 2 }\nobject = [ { name = \"obj_a\", persistent = true } ]\n"
          "sprite = [ { index = 1, name = \"spr_a\", size = [16, 16], frames = 3, origin = [8, 8] } ]\n"
          "[fixed_objects]\nobj_a = 0\n[[room]]\nindex = 0\nname = \"rm\"\n"
          "instances = [ { object = \"obj_a\", id = 100001 } ]\n",
      std::string(1, '\1') + "\t{\n\tdev_name: apple\n\tname: Apple\n\t}\n\t{\n\tdev_name: pear\n\t}\n",
      std::string(1, '\2') +
          "uniform sampler2D s_tex;\nlayout(std140) uniform PSBlock {\n  float u_a;\n  vec3 u_b;\n  mat4 u_m[2];\n};\n"
          "/* c */ void main() {}\n",
      std::string(1, '\3') + "qxl_Object_obj_a_Collision_obj_b",
  };
  uint32_t random = 17;
  for (const std::string& seed : seeds) {
    RunMutatedSeeds(reinterpret_cast<const uint8_t*>(seed.data()), seed.size(), random++, 500, &LLVMFuzzerTestOneInput);
  }
}

}  // namespace databuild_fuzz_test
