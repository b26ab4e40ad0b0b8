// Fuzz target of the data-file builder's text readers: the manifest (TOML),
// built in memory when it reads and is small, a ".tmr" table with its lints
// and a GLSL program, plus the splitting of compiled function names. The
// first input byte picks the reader; the rest is its text. They must report,
// never crash, hang or read out of bounds.
// Built with -DDATABUILD_FUZZ_WRITE_SEEDS it is instead a program that writes
// a seed corpus (one valid input of each reader) to a folder.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/databuild/DataBuild.h"
#include "tools/databuild/DataBuildManifest.h"
#include "tools/databuild/DataBuildText.h"
#include "tools/fuzz/FuzzSeeds.h"

#ifdef DATABUILD_FUZZ_WRITE_SEEDS

int main(int argc, char** argv) {
  const std::vector<std::string> seeds = {
      std::string(1, '\0') +
          "game = { name = \"t\", window = [960, 540], fps = 60, version = [1, 0, 0, 0] }\n"
          "counts = { sprites = 2, objects = 2 }\nobject = [ { name = \"obj_a\", persistent = true } ]\n"
          "sprite = [ { index = 1, name = \"spr_a\", size = [16, 16], frames = 3, origin = [8, 8] } ]\n"
          "[fixed_objects]\nobj_a = 0\n[[room]]\nindex = 0\nname = \"rm\"\n"
          "instances = [ { object = \"obj_a\", id = 100001 } ]\n",
      std::string(1, '\1') + "\t{\n\tdev_name: apple\n\tname: Apple\n\t}\n\t{\n\tdev_name: pear\n\t}\n",
      std::string(1, '\2') +
          "#version 330\nuniform sampler2D s_tex;\nlayout(std140) uniform PSBlock {\n  float u_a;\n  vec3 u_b;\n"
          "  mat4 u_m[2];\n};\nin vec2 v_uv;\nout vec4 o;\nvoid main() { o = texture(s_tex, v_uv) * u_a; }\n",
      std::string(1, '\3') + "qxl_Object_obj_a_Collision_obj_b",
  };
  return FuzzSeeds_Main(argc, argv, seeds);
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      Manifest m;
      std::vector<std::string> errors;
      if (!Manifest_Parse("fuzz.toml", text, &m, &errors)) break;
      // A manifest that reads is built too (resolution, rooms, tags, art),
      // when it is small enough to build in a moment.
      int64_t slots = int64_t(m.spriteCount) + m.soundCount + m.fontCount + m.shaderCount + m.objectCount;
      int64_t frames = int64_t(m.spriteFrames) * m.spriteCount;
      for (const ManifestSprite& sp : m.sprites) {
        slots += 1;
        frames += std::max<int64_t>(std::max(sp.frames, 1), int64_t(sp.glyphs.size()));
      }
      slots += int64_t(m.sounds.size() + m.fonts.size() + m.shaders.size() + m.objects.size());
      if (slots > 64 || frames > 256 || m.fontCount > 2 || m.fonts.size() > 2) break;
      DataBuildInput in;
      in.manifestPath = "fuzz.toml";
      in.manifestText = text;
      in.functions = {"qxl_Object_obj_a_Step_0", "qxl_Script_scr_a", "qxl_GlobalScript_g"};
      in.constructors = {"qxl_Script_scr_a"};
      DataBuildOutput out;
      DataBuild_Run(in, &out);
      break;
    }
    case 1: {
      std::vector<std::string> errors;
      Table_Read("fuzz.tmr", text, {"dev_name:", "name:", "tags:"}, "dev_name:", &errors);
      break;
    }
    case 2: {
      GlslProgram p;
      std::string error;
      Glsl_Read(text, &p, &error);
      break;
    }
    default: {
      DataBuildEventName e;
      if (DataBuild_SplitEventName(text, &e)) (void)DataBuild_EventType(e.event);
      break;
    }
  }
  return 0;
}

#endif
