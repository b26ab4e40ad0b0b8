// The talk window and deck costs, in the talk test world, headless:
// the dialogue window's Draw End with its part's text element already
// cached (one box, one element, one surface), and an "all" upkeep of the
// introspection deck on a 300-card table with 40 active tags. Target for
// each: under 2 % of a 60-fps frame (333 us).
// Recorded (RelWithDebInfo, a shared machine): 46 us (the window, element
// cached) and 118 us (the upkeep), 0.3 % and 0.7 % of a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/value/Variable.h"
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/GameRegister.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"
#include "tests/game/talk/talk_world.h"

QXL_DECLARE_SCRIPT(quill);
void qxl_Object_obj_dialogue_Draw_73(CInstance* self, CInstance* other);

namespace {

void BM_DialogueWindowDraw(benchmark::State& state) {
  Game_Register();
  TalkWorld world;
  world.files = {{"dialogue.tmr", "\t{\n\tid: long\n\ttext: Evening, traveller. The road goes on, and so do we.\n\t}\n"}};
  world.lists = {"obj_dialogue_list"};
  int64_t drawn = 0;
  world.end = [&](const CScriptFrame& f, int step) {
    if (step == 1) {
      // The text library's own entry, not the world's stand-in.
      Global(tlc_quill) = CValue::Method(&qxl_Script_quill, nullptr);
      const CValue w = f.Call(qxl_Script_scr_create_dialogue, {f.Call(qxl_Script_scr_dialogue_get_id, {"long"}), CValue(-4)});
      f.Of(w, tlv_zoom_wait) = CValue(false);
      CInstance* instance = Instance_Find(w.Int());
      qxl_Object_obj_dialogue_Draw_73(instance, instance);  // builds and caches the element
      const CValue element = f.Call(qxl_Script_quill, {"[fa_center][fa_middle]Evening,"});
      state.counters["element"] = element.Obj() != nullptr ? 1 : 0;
      for (auto _ : state) {
        qxl_Object_obj_dialogue_Draw_73(instance, instance);
        ++drawn;
      }
    }
    return true;
  };
  const std::string error = TalkWorld_Run(world);
  if (!error.empty()) state.SkipWithError(error.c_str());
  benchmark::DoNotOptimize(drawn);
}
BENCHMARK(BM_DialogueWindowDraw)->Unit(benchmark::kMicrosecond);

std::string BigTable() {
  std::string t;
  for (int i = 0; i < 300; ++i) {
    t += "\t{\n\tname: card_" + std::to_string(i) + "\n\ttext: Card.\n\tweight: " + std::to_string(i % 25 == 0 ? 1 : 0) +
         "\n\ttags: " + (i % 10 == 0 ? std::string("basic, ") : std::string()) + "tag_" + std::to_string(i % 40) +
         ", tag_" + std::to_string((i * 7) % 40) + "\n\tchoice: Yes.\n\tchoice_req: none\n\t}\n";
  }
  return t;
}

void BM_IntrospectionUpkeepAll(benchmark::State& state) {
  Game_Register();
  TalkWorld world;
  world.files = {{"introspections.tmr", BigTable()}};
  world.lists = {"obj_introspection_list"};
  // The road's own environment and type hold, as they do on a road: no tag goes stale each call.
  world.answers["scr_road_event_deck_check_tag"] = [](const CScriptFrame&) { return CValue(true); };
  int64_t runs = 0;
  world.end = [&](const CScriptFrame& f, int step) {
    if (step == 1) {
      const CValue deck = f.Of(talk_world::Object(f, "obj_stats_controller"), tlv_introspection_deck);
      for (int t = 0; t < 40; ++t) {
        f.CallMethod(f.Of(deck, tlv_add_from_tag), {CValue(("tag_" + std::to_string(t)).c_str())});
      }
      for (auto _ : state) {
        f.Call(qxl_Script_scr_introspection_deck_update, {CValue("all")});
        ++runs;
      }
    }
    return true;
  };
  const std::string error = TalkWorld_Run(world);
  if (!error.empty()) state.SkipWithError(error.c_str());
  benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_IntrospectionUpkeepAll)->Unit(benchmark::kMicrosecond);

}  // namespace
