// The banter table, the requirement language, the deck and the bubble in
// the talk world: speakers as requirements, negated and misspelt tags, the
// newly-added banter first, drawing until the deck is empty, and the
// bubble's prefixes and its life of 4n + 68 + 49 steps for one line.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"
#include "tests/game/talk/talk_world.h"

namespace banter_test {

using talk_world::Object;
using talk_world::Text;

const char kTable[] =
    "\t{\n\tname: trio\n\ttext: Line one\n\ttext_hh: kid\n\ttext: Second\n\ttext_hh: punk\n"
    "\ttext:  Third\n\ttext_hh: k id\n\t}\n"                                  // 0: kid, punk, kid
    "\t{\n\tname: dry\n\treq: !rain\n\ttext: Dry.\n\t}\n"                   // 1
    "\t{\n\tname: dry_after\n\treq: rain!\n\ttext: Dry too.\n\t}\n"         // 2
    "\t{\n\tname: misspelt\n\treq: rian\n\ttext: Never.\n\t}\n"             // 3
    "\t{\n\tname: misspelt_neg\n\treq: ! rian\n\ttext: Always.\n\t}\n"      // 4: "! rian" keeps its blank
    "\t{\n\tname: new_a\n\treq: newly_added\n\ttext: Hello.\n\t}\n"         // 5
    "\t{\n\tname: new_b\n\treq: newly_added\n\ttext: Hi.\n\t}\n"            // 6
    "\t{\n\tname: new_later\n\treq: !rain\n\treq: newly_added\n\ttext: So.\n\t}\n"  // 7: situational
    "\t{\n\tname: loose\n\ttext:Hello\n\t}\n"                               // 8: no speaker, no tag
    "\t{\n\tname: mute\n\t}\n"                                              // 9: no lines
    "\t{\n\tname: absent\n\ttext: Where am I?\n\ttext_hh: suit\n\t}\n"      // 10: speaker not aboard
    "\t{\n\ttext_hh: kid\n\ttext: Nameless.\n\t}\n"                         // 11: no name, early speaker
    "\t{\n\tname: loose\n\ttext: Later twin.\n\t}\n";                       // 12

TEST(BanterScenario, TableDeckAndBubble) {
  TalkWorld world;
  world.files = {{"banter.tmr", kTable}};
  world.lists = {"obj_banter_list"};
  const std::map<std::string, int> riders = {{"kid", 0}, {"punk", 1}, {"suit", 7}};
  world.answers["scr_hh_get_id"] = [riders](const CScriptFrame& f) {
    auto it = riders.find(Game_TextOf(f.Arg(0)));
    return CValue(it == riders.end() ? -1 : it->second);
  };
  world.answers["scr_hh_got"] = [](const CScriptFrame& f) { return CValue(f.Arg(0) == 0 || f.Arg(0) == 1); };
  world.answers["scr_hh_get_button_sprite"] = [](const CScriptFrame& f) { return Object(f, "spr_test_button"); };
  std::string table, reqs, deck, draws, bubble;
  int opened = 0;
  world.begin = [&](const CScriptFrame& f, int step) {
    const CValue list = Object(f, "obj_banter_list"), road = Object(f, "obj_road_controller");
    const CValue stats = Object(f, "obj_stats_controller");
    if (step == 1) {
      auto row = [&](int b) {
        return Text(f, f.Of(list, tlv_banter)[b]) + talk_world::List(f, f.Of(list, tlv_banter_text)[b]) +
               talk_world::List(f, f.Of(list, tlv_banter_text_hh_id)[b]) +
               talk_world::List(f, f.Of(list, tlv_banter_req_hh)[b], f.Of(list, tlv_banter_req_hhs)[b].Int());
      };
      table = "n=" + Text(f, f.Of(list, tlv_banters)) + " " + row(0) + " " + row(8) + " [" + row(11) +
              "] loose=" + Text(f, f.Call(qxl_Script_scr_banter_get_id, {"loose"})) +
              " none=" + Text(f, f.Call(qxl_Script_scr_banter_get_id, {"nope"}));
      for (const char* weather : {"clear", "rain"}) {
        f.Of(road, tlv_weather) = CValue(weather);
        reqs += std::string(weather) + ":";
        for (const char* t : {"!rain", "rain!", "rain", "rian", "!rian", "trait_ocd", "!trait_ocd"}) {
          reqs += " " + Text(f, f.Call(qxl_Script_scr_banter_check_req, {t}));
        }
        reqs += ";";
      }
      // A pick-up has just set the flag; it is clear weather.
      f.Of(road, tlv_weather) = CValue("clear");
      f.Of(stats, tlv_counter)[39] = CValue(true);
      f.Call(qxl_Script_scr_banter_deck_shuffle);
      const CValue d = f.Of(stats, tlv_banter_deck);
      const int n = f.Call(tlf_ds_list_size, {d}).Int();
      std::string head = Text(f, f.Call(tlf_ds_list_find_value, {d, CValue(0)}));
      std::set<int> middle, tail;
      for (int i = 1; i < n; ++i) {
        const int b = f.Call(tlf_ds_list_find_value, {d, CValue(i)}).Int();
        (i <= 4 ? middle : tail).insert(b);
      }
      auto join = [](const std::set<int>& s) {
        std::string out;
        for (int b : s) out += std::to_string(b) + ",";
        return out;
      };
      deck = "first=" + head + " situational=" + join(middle) + " pool=" + join(tail);
      // Draw the whole deck, then once more.
      for (int i = 0; i <= n; ++i) {
        const CValue next = f.Call(tlf_ds_list_find_value, {d, CValue(0)});
        f.Call(qxl_Script_scr_banter_deck_draw);
        const CValue shown = talk_world::First(f, "obj_banter");
        if (shown != -4 && CValue(f.Of(shown, tlv_banter_id)) == next) ++opened;
      }
      draws = "opened=" + std::to_string(opened) + " left=" + Text(f, f.Call(tlf_ds_list_size, {d})) +
              " seen6=" + Text(f, f.Of(list, tlv_banter_seen)[6]) + " seen5=" + Text(f, f.Of(list, tlv_banter_seen)[5]);
      f.Call(qxl_Script_scr_banter_deck_shuffle);
      draws += " after=" + Text(f, f.Call(tlf_ds_list_size, {d}));
      // A three-line banter with speakers, then the five-letter one-liner that replaces it.
      f.Call(qxl_Script_scr_create_banter, {CValue(0)});
      const CValue b = Object(f, "obj_banter");
      bubble = talk_world::List(f, f.Of(b, tlv_message_active_text)) + talk_world::List(f, f.Of(b, tlv_message_alpha));
      f.Call(qxl_Script_scr_create_banter, {CValue(8)});
      bubble += " bubbles=" + Text(f, f.Call(fn_instance_number, {b}));
    }
  };
  // "Hello" (5 letters) opened in step 1: its own step k is step k. The last letter in step 4n = 20, the
  // scroll from step 4n + 39 = 59 to 4n + 68 = 88, gone in step 4n + 68 + 49 = 137.
  world.end = [&](const CScriptFrame& f, int step) {
    const CValue b = Object(f, "obj_banter");
    const bool there = f.Call(fn_instance_exists, {b}).Bool();
    if (step == 3 || step == 4 || step == 20 || step == 59 || step == 60 || step == 88 || step == 89 ||
        step == 136 || step == 137) {
      bubble += " " + std::to_string(step) + ":" +
                (there ? Text(f, f.Of(b, tlv_mode)) + "[" + Text(f, f.Of(b, tlv_message_active_text)[0]) + "]" +
                             Text(f, f.Of(b, tlv_line_y))
                       : "gone");
    }
    return step >= 137;
  };
  ASSERT_EQ(TalkWorld_Run(world), "");
  // Every blank of a speaker goes; a line's blanks stay; a speaker before the first line is dropped.
  EXPECT_EQ(table,
            "n=13 trio[ Line one, Second,  Third][0,1,0][0,1] loose[Hello][-1][] [[ Nameless.][-1][]] loose=12 none=-1");
  EXPECT_NE(world.console.find("banter.tmr: record 11 has no name"), std::string::npos);
  EXPECT_NE(world.console.find("banter done: trio"), std::string::npos);
  EXPECT_EQ(reqs,
            "clear: true true false false true false true;rain: false false true false true false true;");
  // The later newly-added banter first, the earlier one left out; the situational
  // ones next; the untagged ones last (the suit is not aboard: 10 is out).
  EXPECT_EQ(deck, "first=6 situational=1,2,4,7, pool=0,8,9,11,12,");
  EXPECT_NE(world.console.find("NO MORE BANTERS"), std::string::npos);
  EXPECT_NE(world.console.find("banter mute has no lines: no bubble"), std::string::npos);
  // Ten drawn, one of them without lines; seen ones never come back; the earlier newly-added one still can.
  EXPECT_EQ(draws, "opened=9 left=0 seen6=true seen5=false after=1");
  EXPECT_EQ(bubble,
            "[: ,: ,: ][1,0,0] bubbles=1 3:typing[- ]0 4:typing[- H]0 20:linger[- Hello]0 "
            "59:next_line[- Hello]0.03 60:next_line[- Hello]0.11 88:fade_out[- Hello]10 89:fade_out[- Hello]10 "
            "136:fade_out[- Hello]10 137:gone");
}

}  // namespace banter_test
