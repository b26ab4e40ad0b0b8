// The music state loader and the collected song groups, in one run of the
// loaders' world: the player's playlist and play state (the audio calls are
// logged), the lasting playlist and unlocked groups, the statistic and the
// CD items; then unlocking with and without the pop-up, twice, under
// another pop-up, and an unknown key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"
#include "tests/game/loading/loader_world.h"

namespace loader_music_test {

QXL_FUNCTION_NAMED(lmu_instance_number, "instance_number");
QXL_FUNCTION_NAMED(lmu_instance_find, "instance_find");
QXL_FUNCTION_NAMED(lmu_instance_destroy, "instance_destroy");

using Check = std::function<void(const CScriptFrame&)>;

// One ini text and the checks on the world after scr_load_music has read it. Cases share one world
// and its instances, so a value that a case leaves behind is still there when the next one starts.
struct Case {
  const char* name;
  std::string ini;
  Check check;
  bool musicList = false;  // the music table exists from this case on
};

// Text form of a value, so that a whole array is compared as one string such as "[0, 1]". Booleans
// come out as 1 and 0, which is why the checks expect digits for flags.
std::string T(const CScriptFrame& f, const CValue& v) { return LoaderWorld_Text(f, v); }
// Reads through the index of the game's own object, although the test made the instance as an
// obj_ldr_ one: a value set on the obj_ldr_meta instance is read back here as
// obj_meta_save_controller.
std::string Of(const CScriptFrame& f, const char* object, const char* name) {
  return T(f, LoaderWorld_Get(f, Game_ObjectIndex(f, object), name));
}
std::vector<std::string> V(std::initializer_list<const char*> calls) { return {calls.begin(), calls.end()}; }
// The audio calls of the log, in order.
std::vector<std::string> Audio() {
  std::vector<std::string> out;
  // The result is grouped by function in the order of this list, so expected vectors must name
  // play, position, pause and gain in that order. How calls of two different functions interleave
  // is not compared.
  for (const char* name :
       {"audio_play_sound_on", "audio_sound_set_track_position", "audio_pause_sound", "audio_sound_gain"}) {
    for (const std::string& c : LoaderWorld_CallsOf(name)) out.push_back(c);
  }
  return out;
}
int Count(const CScriptFrame& f, const char* object) {
  return f.Call(lmu_instance_number, {Game_ObjectIndex(f, object)}).Int();
}

// Built once, on the first call. The order counts: the music table made for the last case is not
// removed afterwards, so a case that needs a world without it has to stand before that one.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"no music section", "",
       [](const CScriptFrame& f) {
         // The player was given six slots before the first load, and with no keys each slot
         // becomes -1, the mark of an empty one.
         EXPECT_EQ(Of(f, "obj_music_menu", "playlist_track"), "[-1, -1, -1, -1, -1, -1]");
         EXPECT_EQ(Of(f, "obj_music_menu", "playing") + Of(f, "obj_music_menu", "paused"), "00");
         EXPECT_EQ(Of(f, "obj_music_menu", "current_track"), "-1");
         EXPECT_TRUE(Audio().empty());
         EXPECT_EQ(Of(f, "obj_meta_save_controller", "playlist_exists"), "0");
         // Without a key the lasting playlist gets a length of 5, whatever length the player has.
         EXPECT_EQ(Of(f, "obj_meta_save_controller", "playlist_length"), "5");
         EXPECT_EQ(Of(f, "obj_meta_save_controller", "playlist_track"), "[none, none, none, none, none]");
         EXPECT_EQ(Of(f, "obj_meta_save_controller", "song_groups_unlocked"), "0");
         // The statistic is sent on each load, even with nothing unlocked, so the log holds one
         // call with 0 and not an empty list.
         EXPECT_EQ(LoaderWorld_CallsOf("scr_steam_stat_set"), V({"scr_steam_stat_set(cds_collected, 0)"}));
         // No music table: no rebuild, and the CD items stay as they were.
         EXPECT_TRUE(LoaderWorld_CallsOf("scr_update_music_list").empty());
         EXPECT_EQ(Of(f, "obj_item_list", "item_disabled"), "[0, 0, 0, 0]");
       }},
      {"playing and paused",
       "[music]\nplaying=1\npaused=1\ncurrent_track=1\ntrack_pos=42\nplaylist_track_1=t_b\nplaylist_track_5=t_c\n"
       "playlist_length=5\nplaylist_exists=1\n",
       [](const CScriptFrame& f) {
         // Slot 1 holds t_b, which Answers maps to id 1 and so to sound 301; 5 is the emitter set
         // on the sound instance. The later calls must use 77, the value also kept in
         // music_playing. A paused track gets no gain calls.
         EXPECT_EQ(Audio(), V({"audio_play_sound_on(5, 301, 0, 1)", "audio_sound_set_track_position(77, 42)",
                               "audio_pause_sound(77)"}));
         EXPECT_EQ(Of(f, "obj_music_menu", "music_playing"), "77");
         // Six slots on the player, five in the lasting playlist.
         EXPECT_EQ(Of(f, "obj_music_menu", "playlist_track"), "[-1, 1, -1, -1, -1, 2]");
         // The player stores track ids while the lasting playlist stores names: t_b is 1 above and
         // t_b here. The key playlist_track_5 lies past the last of the five slots, index 4, so
         // t_c does not appear.
         EXPECT_EQ(Of(f, "obj_meta_save_controller", "playlist_track"), "[none, t_b, none, none, none]");
         EXPECT_EQ(Of(f, "obj_meta_save_controller", "playlist_exists"), "1");
       }},
      {"playing, fading in", "[music]\nplaying=1\ncurrent_track=1\ntrack_pos=3\nplaylist_track_1=t_a\n",
       [](const CScriptFrame&) {
         // t_a has id 0, so sound 300 plays. When the track is not paused its gain goes to 0 at
         // once and then to 1 with a time of 2000, after the saved position is set.
         EXPECT_EQ(Audio(), V({"audio_play_sound_on(5, 300, 0, 1)", "audio_sound_set_track_position(77, 3)",
                               "audio_sound_gain(77, 0, 0)", "audio_sound_gain(77, 1, 2000)"}));
       }},
      {"playing an empty slot", "[music]\nplaying=1\ncurrent_track=2\nplaylist_track_1=t_a\n",
       [](const CScriptFrame& f) {
         // Slot 2 has no key and holds -1. The loader must not start a sound for it and must put
         // current_track back to -1, or the player would point at a track that is not playing.
         EXPECT_TRUE(Audio().empty());
         EXPECT_EQ(Of(f, "obj_music_menu", "current_track"), "-1");
       }},
      {"playing a slot past the playlist", "[music]\nplaying=1\ncurrent_track=9\nplaylist_track_1=t_a\n",
       [](const CScriptFrame& f) {
         // Index 9 is beyond the six slots, so it has to be caught by range before the slot is
         // read. The outcome is the same as for an empty slot.
         EXPECT_TRUE(Audio().empty());
         EXPECT_EQ(Of(f, "obj_music_menu", "current_track"), "-1");
       }},
      {"thirty groups",
       "[music]\nsong_groups_unlocked=30\nsong_group_unlocked_0=g_one\nsong_group_unlocked_29=g_last\n",
       [](const CScriptFrame& f) {
         // The count alone sets the length: two keys are given, yet thirty entries exist, and an
         // index without a key reads as none.
         const CValue names = LoaderWorld_Get(f, Game_ObjectIndex(f, "obj_meta_save_controller"), "song_group_name");
         EXPECT_EQ(names.Length(), 30);
         EXPECT_EQ(T(f, names[0]) + "," + T(f, names[1]) + "," + T(f, names[29]), "g_one,none,g_last");
         // The statistic stops at 25 although all thirty names are kept.
         EXPECT_EQ(LoaderWorld_CallsOf("scr_steam_stat_set"), V({"scr_steam_stat_set(cds_collected, 25)"}));
         EXPECT_EQ(LoaderWorld_CallsOf("scr_update_music_list").size(), 1u);
         // Every CD of an unlocked group, and nothing else.
         EXPECT_EQ(Of(f, "obj_item_list", "item_disabled"), "[1, 0, 0, 1]");
       },
       true},
  };
  return cases;
}

// The song table the unlock checks rely on. Its arrays run in parallel by group index, so an added
// group needs an entry in each and a higher song_groups. For g_one, index 0, the tracks are 4, 5
// and 6, and preview index 2 picks track 6.
void MusicTable(const CScriptFrame& f) {
  const CValue list = LoaderWorld_Make(f, "obj_ldr_music_list");
  using A = std::initializer_list<CValue>;
  const auto set = [&](const char* name, A values) { LoaderWorld_Set(f, list, name, LoaderWorld_Array(f, values)); };
  LoaderWorld_Set(f, list, "song_groups", CValue(3));
  set("song_group", {CValue("g_one"), CValue("g_two"), CValue("g_three")});
  set("song_group_artist", {CValue("The Ones"), CValue("Two Lane"), CValue("Trio")});
  set("song_group_tracks", {CValue(3), CValue(1), CValue(1)});
  set("song_group_track_id", {LoaderWorld_Array(f, {CValue(4), CValue(5), CValue(6)}),
                              LoaderWorld_Array(f, {CValue(7)}), LoaderWorld_Array(f, {CValue(8)})});
  set("song_group_preview_track", {CValue(2), CValue(0), CValue(0)});
  set("song_group_preview_start", {CValue(31), CValue(0), CValue(0)});
}

// Sets replies for three scripts before the run starts. Ids 0 to 2 belong to known names, and an
// unknown name gives -1, the same value an empty slot has.
void Answers(LoaderWorld& world) {
  world.answers["scr_music_get_id"] = [](const CScriptFrame& f) {
    const std::string name = T(f, f.Arg(0));
    return CValue(name == "t_a" ? 0 : name == "t_b" ? 1 : name == "t_c" ? 2 : -1);
  };
  // The offset of 300 keeps a sound number apart from a track id in the checks: 301 in the log can
  // come only from id 1 having passed through this reply.
  world.answers["scr_music_get_track"] = [](const CScriptFrame& f) { return CValue(300 + f.Arg(0).Real()); };
  world.answers["scr_music_get_title"] = [](const CScriptFrame& f) {
    return CValue(("title " + T(f, f.Arg(0))).c_str());
  };
}

// The cases and the unlocks all happen inside one step of the run, in a fixed sequence. The unlock
// part needs the music table that the last case made, so it cannot move ahead of the loop.
TEST(LoaderMusic, StateCasesThenUnlocksOverOneRun) {
  LoaderWorld world;
  Answers(world);
  // Counted inside the step and compared after the run, so the test fails if the step was not
  // reached or was left early.
  int ran = 0;
  world.step = [&](const CScriptFrame& f, int n) {
    if (n != 1) return;
    const CValue menu = LoaderWorld_Make(f, "obj_ldr_music");
    LoaderWorld_Set(f, menu, "playlist_length", CValue(6));
    const CValue meta = LoaderWorld_Make(f, "obj_ldr_meta");
    LoaderWorld_Set(f, meta, "song_groups_unlocked", CValue(0));
    const CValue sound = LoaderWorld_Make(f, "obj_ldr_sound");
    LoaderWorld_Set(f, sound, "music_emitter", CValue(5));
    const CValue items = LoaderWorld_Make(f, "obj_ldr_items");
    LoaderWorld_Set(f, items, "items", CValue(4));
    LoaderWorld_Set(f, items, "item_type",
                    LoaderWorld_Array(f, {CValue("cd"), CValue("cd"), CValue("tool"), CValue("cd")}));
    // Item 2 belongs to g_one but has the type tool, so it shows that type and group are both
    // tested: with g_one unlocked the disabled flags become [1, 0, 0, 1].
    LoaderWorld_Set(f, items, "item_music_group",
                    LoaderWorld_Array(f, {CValue("g_one"), CValue("g_two"), CValue("g_one"), CValue("g_one")}));
    // Puts the four items back to enabled. It runs again before the unlocks because the last case
    // leaves items 0 and 3 disabled.
    const auto enable = [&] {
      LoaderWorld_Set(f, items, "item_disabled",
                      LoaderWorld_Array(f, {CValue(false), CValue(false), CValue(false), CValue(false)}));
    };
    enable();
    for (const Case& c : Cases()) {
      SCOPED_TRACE(c.name);
      // The table is made before the log is cleared, so nothing logged while it is created can
      // count towards the case.
      if (c.musicList) MusicTable(f);
      LoaderWorld_ClearCalls();
      LoaderWorld_Open(f, c.ini);
      LoaderWorld_Call(f, "scr_load_music");
      LoaderWorld_Close(f);
      c.check(f);
      ++ran;
    }

    // Unlocks, from an empty list.
    LoaderWorld_Set(f, meta, "song_groups_unlocked", CValue(0));
    LoaderWorld_Set(f, meta, "song_group_name", LoaderWorld_Array(f, {}));
    enable();
    LoaderWorld_ClearCalls();
    // The second argument false asks for no pop-up, hence no instance and no sound below. The
    // statistic and the list rebuild still happen.
    LoaderWorld_Call(f, "scr_music_unlock", {CValue("g_two"), CValue(false)});
    EXPECT_EQ(Of(f, "obj_meta_save_controller", "song_group_name"), "[g_two]");
    EXPECT_EQ(LoaderWorld_CallsOf("scr_steam_stat_set"), V({"scr_steam_stat_set(cds_collected, 1)"}));
    EXPECT_EQ(LoaderWorld_CallsOf("scr_update_music_list").size(), 1u);
    EXPECT_EQ(Count(f, "obj_music_unlock"), 0);
    EXPECT_TRUE(LoaderWorld_CallsOf("scr_sfx_play").empty());
    // Unlocking leaves the items alone. The separate call to scr_music_disable_cds does that work
    // and hits item 1, the CD of g_two.
    EXPECT_EQ(Of(f, "obj_item_list", "item_disabled"), "[0, 0, 0, 0]");
    LoaderWorld_Call(f, "scr_music_disable_cds");
    EXPECT_EQ(Of(f, "obj_item_list", "item_disabled"), "[0, 1, 0, 0]");

    LoaderWorld_ClearCalls();
    // Leaving out the second argument asks for the pop-up, yet a group already unlocked produces
    // none. The next call uses a key absent from the table, and neither call may change the count
    // or send the statistic.
    LoaderWorld_Call(f, "scr_music_unlock", {CValue("g_two")});
    LoaderWorld_Call(f, "scr_music_unlock", {CValue("g_nope"), CValue(false)});
    EXPECT_EQ(Of(f, "obj_meta_save_controller", "song_groups_unlocked"), "1");
    EXPECT_TRUE(LoaderWorld_CallsOf("scr_steam_stat_set").empty());
    EXPECT_EQ(Count(f, "obj_music_unlock"), 0);

    // Under another pop-up the unlock waits in the queue; the queue's replay shows it.
    const CValue other = LoaderWorld_Make(f, "obj_ldr_popup");
    // Nothing is unlocked while another pop-up exists: the count stays at 1 and the key goes into
    // the queue entry.
    LoaderWorld_Call(f, "scr_music_unlock", {CValue("g_one")});
    EXPECT_EQ(LoaderWorld_CallsOf("scr_queue_add_entry"), V({"scr_queue_add_entry(music, g_one)"}));
    EXPECT_EQ(Of(f, "obj_meta_save_controller", "song_groups_unlocked"), "1");
    // The other pop-up has to be gone before the next call, which stands in for the replay;
    // otherwise the key would be queued again.
    f.Call(lmu_instance_destroy, {other});
    LoaderWorld_Call(f, "scr_music_unlock", {CValue("g_one")});
    EXPECT_EQ(Of(f, "obj_meta_save_controller", "song_group_name"), "[g_two, g_one]");
    // The log was last cleared before the repeated and queued unlocks, so a single entry also
    // proves that none of those touched the statistic.
    EXPECT_EQ(LoaderWorld_CallsOf("scr_steam_stat_set"), V({"scr_steam_stat_set(cds_collected, 2)"}));
    // The jingle, then the pop-up's opening sound (an asset this world's data lacks).
    EXPECT_EQ(LoaderWorld_CallsOf("scr_sfx_play"), V({"scr_sfx_play(226)", "scr_sfx_play(-1)"}));
    // A fatal check, because the lines below read fields of the instance found at index 0.
    ASSERT_EQ(Count(f, "obj_music_unlock"), 1);
    const CValue popup = f.Call(lmu_instance_find, {Game_ObjectIndex(f, "obj_music_unlock"), CValue(0)});
    const auto get = [&](const char* name) { return T(f, LoaderWorld_Get(f, popup, name)); };
    EXPECT_EQ(get("artist_text"), "The Ones");
    // The pop-up's own five default titles stay past the album's three (never drawn).
    EXPECT_EQ(get("song_title"), "[title 4, title 5, title 6, Warm Engine, Last Pump]");
    EXPECT_EQ(get("songs"), "3");
    // The three song_wob_t entries, 10 apart, follow the number of songs. The directions, 15
    // apart, have five entries, as many as song_title holds.
    EXPECT_EQ(get("song_wob_t"), "[0, 10, 20]");
    EXPECT_EQ(get("song_wob_dir"), "[0, 15, 30, 45, 60]");
    EXPECT_EQ(get("song_wob_p") + get("song_alpha"), "[0, 0, 0][0, 0, 0, 0, 0]");
    EXPECT_EQ(get("song_tween_y"), "[16, 16, 16, 16, 16]");
    // Group 0 has preview index 2, which is track 6 and so sound 300 + 6 = 306, starting at 31.
    EXPECT_EQ(get("music_to_play") + "," + get("music_to_play_track_pos"), "306,31");

    // This asks the unlocked list, so g_three fails although the table has it. The id lookup below
    // asks the table instead and gives its index, 2, for the same locked group, and -1 for a key
    // it lacks.
    EXPECT_TRUE(LoaderWorld_Call(f, "scr_music_group_got", {CValue("g_one")}).Bool());
    EXPECT_FALSE(LoaderWorld_Call(f, "scr_music_group_got", {CValue("g_three")}).Bool());
    EXPECT_EQ(T(f, LoaderWorld_Call(f, "scr_music_song_group_get_id", {CValue("g_three")})), "2");
    EXPECT_EQ(T(f, LoaderWorld_Call(f, "scr_music_song_group_get_id", {CValue("g_nope")})), "-1");
  };
  // The callbacks run during this call. They hold references to ran and world, so both must
  // outlive it.
  ASSERT_EQ(LoaderWorld_Run(world), "");
  EXPECT_EQ(ran, int(Cases().size())) << world.console;
}

}  // namespace loader_music_test
