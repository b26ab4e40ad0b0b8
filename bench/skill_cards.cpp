// Forty full skill cards a frame on the bars' entries (5 bars of 12), each
// card scanning every entry for its own, through the built-in table on the
// recording device; the sprite drawer behind the hook only counts, so what is
// timed is the card script and the call path. The aim: under 3 % of a
// 60-fps frame (0.5 ms). The other parts' getters are cheap stand-ins.
// Recorded (RelWithDebInfo, shared machine at load 14): 332 us a frame of 40
// cards, 2.0 % of a 60-fps frame.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/RecordingDevice.h"
#include "bench/ScriptWorld.h"
#include "engine/graphics/DrawBuiltins.h"
#include "engine/graphics/GraphicsRegister.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/builtins/BuiltinVariables.h"
#include "engine/value/GC.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/VariableNames.h"
#include "game/skills/SkillNames.h"
#include "game/skills/SkillScripts.h"

namespace {

// 5 bars of 12 entries make 60, the same as kSkills, so each skill can fill exactly one entry.
// kCards must not exceed kSkills, because the card number is used as a skill index.
constexpr int32_t kBars = 5, kEntries = 12, kSkills = 60, kCards = 40;
// Raised by the sprite hooks set in Start and read after the timing loop.
int64_t g_drawn = 0;
// Start allocates both structs once, and they are kept for the rest of the process.
CValue* g_list = nullptr;
CValue* g_ui = nullptr;

// Stands in for the asset_get_index built-in: the two object names give the structs that Start
// fills, so the card script reads its variables from there. Any other name gives 0.
void FakeAssetIndex(RValue* result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CValue name(args[0]);
  // A null Text() must not reach the std::string constructor.
  const std::string text = name.Text() != nullptr ? name.Text() : "";
  const CValue* object = text == "obj_skill_list" ? g_list : text == "obj_skill_ui" ? g_ui : nullptr;
  if (object != nullptr) {
    RValue_Assign(result, &object->v);
  } else {
    RValue_SetReal(result, 0);
  }
}

QXL_SCRIPT(bench_skill_zero) { f.Return(CValue(0)); }
QXL_SCRIPT(bench_skill_colour) { f.Return(CValue(4831836)); }
// Hands back its first argument, so a cost passed through it stays as it was.
QXL_SCRIPT(bench_skill_first) { f.Return(f.Arg(0)); }

void Start() {
  static bool started = false;
  // The benchmark library may call the benchmark function several times while it settles on an
  // iteration count, so the world is set up only on the first call.
  if (started) return;
  started = true;
  CConsoleCapture quiet;
  Bench_StartScriptWorld(&Graphics_Register);
  // Replaced after the script world has started, so that this version is the one in force.
  BuiltinFunction_Replace("asset_get_index", &FakeAssetIndex);
  // Every index counts as an existing sprite, including the 0 that FakeAssetIndex and
  // sk_skill_sprite supply, so the script's draws reach the two counting hooks below.
  DrawBuiltin_Hooks.spriteExists = [](int32_t) { return true; };
  DrawBuiltin_Hooks.spriteKind = [](int32_t) { return 0; };
  DrawBuiltin_Hooks.spriteDraw = [](int32_t, float, float, float, float, float, float, uint32_t, float) { ++g_drawn; };
  DrawBuiltin_Hooks.spriteDrawSimple = [](int32_t, float, float, float) { ++g_drawn; };
  DrawBuiltin_Hooks.fontSetCurrent = [](int32_t) {};
  g_list = new CValue(CValue::NewStruct());
  g_ui = new CValue(CValue::NewStruct());
  // Hanging the structs on the global struct gives them a reference from inside the script world
  // besides the C++ pointers.
  GlobalStruct->SetNamedValue("bench_skill_list", &g_list->v, RVALUE_FLAG_ALL_PROPERTIES);
  GlobalStruct->SetNamedValue("bench_skill_ui", &g_ui->v, RVALUE_FLAG_ALL_PROPERTIES);
  CValue frame_result;
  CScriptFrame f(nullptr, nullptr, &frame_result.v, 0, nullptr, "bench_skill_cards", 0);
  // These functions are reached through global variables that hold methods, so binding a small
  // script to each one replaces it without touching the card script.
  for (const CVariableBinding* b :
       {&skcall_scr_skill_threat_get_note_sprite, &skcall_scr_skill_threat_get_note_icon_sprite,
        &skcall_scr_skill_stat_adjust_cost, &skcall_scr_draw_threat_pattern}) {
    Global(*b) = CValue::Method(&qxl_Script_bench_skill_zero, nullptr);
  }
  Global(skcall_scr_skill_threat_get_color) = CValue::Method(&qxl_Script_bench_skill_colour, nullptr);
  Global(skcall_scr_skill_stat_adjust_cost_multipliers) = CValue::Method(&qxl_Script_bench_skill_first, nullptr);
  Global(var_TEXT_COL) = CValue(16777215);
  Global(var_TEXT_COL_GOOD) = CValue(65280);
  Global(var_TEXT_COL_BAD) = CValue(255);
  // A table of basic skills with one energy cost, and five full bars.
  const CValue list = *g_list, ui = *g_ui;
  // On the list sk_skills is a single count, while on the ui struct below it is an array with one
  // count for each bar.
  Var(list, sk_skills) = CValue(kSkills);
  for (const CVariableBinding* b :
       {&sk_skill_border_w, &sk_skill_threat_border_x, &sk_skill_threat_border_x_patch, &sk_cost_effect_ii}) {
    Var(list, *b) = CValue(0);
  }
  Var(list, sk_skill_threat_border_w) = CValue(14);
  Var(list, sk_skill_threat_border_h) = CValue(10);
  for (int32_t i = 0; i < kSkills; ++i) {
    // Only skill 0 has the name "have_a_go"; the other 59 are all "plain".
    Var(list, sk_skill)[i] = CValue(i == 0 ? "have_a_go" : "plain");
    Var(list, sk_skill_type)[i] = CValue("basic");
    Var(list, sk_skill_uses)[i] = CValue(3);
    Var(list, sk_skill_active_uses)[i] = CValue(2);
    Var(list, sk_skill_swift)[i] = CValue(i % 2 == 0);
    Var(list, sk_skill_pattern)[i] = CValue("EXE");
    Var(list, sk_skill_sprite)[i] = CValue(0);
    // This count must agree with the second index of the two cost arrays below: one cost, at
    // [i][0].
    Var(list, sk_skill_costs)[i] = CValue(1);
    Var(list, sk_skill_cost)[i][0] = CValue("energy");
    Var(list, sk_skill_cost_amount_original)[i][0] = CValue(2);
  }
  Var(ui, sk_skill_bars) = CValue(kBars);
  for (int32_t b = 0; b < kBars; ++b) {
    Var(ui, sk_skills)[b] = CValue(kEntries);
    for (int32_t s = 0; s < kEntries; ++s) {
      // Numbers the entries through all the bars, so bar 3, entry 3 holds skill 39 and each skill
      // from 0 to 59 occurs once. Later cards therefore find their entry further along the bars.
      Var(ui, sk_skill)[b][s] = CValue(b * kEntries + s);
      // Entries 0, 3, 6 and 9 of each bar are unusable and the other eight usable, so the cards
      // cover both states.
      Var(ui, sk_skill_usable)[b][s] = CValue(s % 3 != 0);
      Var(ui, sk_skill_driving_master_emblem)[b][s] = CValue(false);
    }
  }
  Bench_StartRecordingDevice();
}

void BM_FortyCardsAFrame(benchmark::State& state) {
  // Called before the loop, so the setup is not timed.
  Start();
  for (auto _ : state) {
    for (int32_t card = 0; card < kCards; ++card) {
      // The third argument is the skill index, 0 to 39. The arguments are built anew for each
      // card, so making and freeing them is part of the measured time.
      CValue args[] = {CValue(20 + card * 10), CValue(40), CValue(card), CValue(true), CValue(0), CValue(1)};
      // The script takes an array of pointers to its arguments. They point into args, which has to
      // outlive the call.
      RValue* pointers[6];
      for (int32_t i = 0; i < 6; ++i) pointers[i] = &args[i].v;
      CValue result;
      qxl_Script_scr_draw_skill(nullptr, nullptr, &result.v, 6, pointers);
    }
  }
  // Uses the count once after the loop, so that the hooks' increments have a visible result.
  benchmark::DoNotOptimize(g_drawn);
}
BENCHMARK(BM_FortyCardsAFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
