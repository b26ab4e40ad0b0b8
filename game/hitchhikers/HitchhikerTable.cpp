// The hitchhiker table (hitchhikers.tmr) on obj_hh_list, and its two frame
// counters. Every list field has a row for every record and comes with its
// own count, and a record's
// kicked-sprite list is never empty once its block closes; a value replaces
// the line for the keys tested after it, so a line carries one key.
// Invariant: the quest table is read before this one (room order), since
// the quest keys are turned into quest indices while reading.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"

namespace hh_table {

using namespace talk_kit;

// Loads the hitchhiker records into obj_hh_list when it is created, then moves two animation
// positions forward in its step event. A record starts from the defaults and zero counts written
// by Open; its keys then either overwrite a field directly or go through a handler that places the
// value by the record's running count. Close fills in the kicked sprite from what was read, and
// After does the work that needs the whole table: talk flags, animation setup and the check of the
// sleep sprites. The counts are the shared state, so a handler has to write its value at the old
// count before raising it.
const char* const kDefaultIdle = "spr_hh_idle_default";
// Both sleep defaults are used twice, in Open and in After, so a record whose sprite turns out not
// to exist ends up like one that never named a sprite.
const char* const kDefaultSleepFull = "spr_hh_sleep_full_default";
const char* const kDefaultSleepSmall = "spr_hh_sleep_small_default";

// Every list field has a row for every record, empty until a key fills it.
const CVariableBinding* const kLists[] = {
    &tlv_hh_hitch_sprite,  &tlv_hh_kicked_sprite,       &tlv_hh_perk,       &tlv_hh_perk_name,
    &tlv_hh_perk_type,     &tlv_hh_perk_dialogue,       &tlv_hh_perk_shown, &tlv_hh_greeting,
    &tlv_hh_talk_dialogue, &tlv_hh_talk_dialogue_quest, &tlv_hh_talk_done,  &tlv_hh_talk_available,
};

// Resets record r before its keys are applied. Zero counts make the first appended value land at
// position 0. Idle sprites and impressions are not in kLists; they get their rows from the
// defaults written into them below.
void Open(const CScriptFrame& f, ZqrObjectBase* list, int32_t r) {
  for (const CVariableBinding* field : kLists) Var(list, *field)[r] = f.Call(fn_array_create, {CValue(0)});
  Var(list, tlv_hh)[r] = CValue("zazaz");
  Var(list, tlv_hh_name)[r] = CValue("Zazaz\nTest");
  Var(list, tlv_hh_desc)[r] = CValue("Mechanic that gives backrubs, whether you want them or not.");
  Var(list, tlv_hh_sex)[r] = CValue("female");
  Var(list, tlv_hh_occupation)[r] = CValue("unemployed");
  Var(list, tlv_hh_age)[r] = CValue(0);
  Var(list, tlv_hh_start_skill)[r] = CValue("none");
  Var(list, tlv_hh_portrait_sprite)[r] = Sprite(f, "spr_hh_portrait_default");
  Var(list, tlv_hh_rw_big_sprite)[r] = Sprite(f, "spr_hh_rw_big_default");
  Var(list, tlv_hh_rw_small_sprite)[r] = Sprite(f, "spr_hh_rw_small_default");
  Var(list, tlv_hh_menu_portrait)[r] = Sprite(f, "spr_hh_menu_portrait_default");
  Var(list, tlv_hh_button_sprite)[r] = Sprite(f, "spr_hh_button_default");
  Var(list, tlv_hh_sleep_sprite_full)[r] = Sprite(f, kDefaultSleepFull);
  Var(list, tlv_hh_sleep_sprite_small)[r] = Sprite(f, kDefaultSleepSmall);
  // The default sits at position 0 while the count stays 0, so the first sprite_idle line replaces
  // it. Without such a line the count remains 0 but position 0 can still be read, which Close
  // relies on.
  Var(list, tlv_hh_idle_sprite)[r][0] = Sprite(f, kDefaultIdle);
  Var(list, tlv_hh_idle_sprites)[r] = CValue(0);
  Var(list, tlv_hh_hitch_sprites)[r] = CValue(0);
  Var(list, tlv_hh_car_sprite)[r] = Sprite(f, "spr_hh_car_default");
  Var(list, tlv_hh_kicked_sprites)[r] = CValue(0);
  Var(list, tlv_hh_perks)[r] = CValue(0);
  Var(list, tlv_hh_n_perk)[r] = CValue(3);
  Var(list, tlv_hh_greetings)[r] = CValue(0);
  Var(list, tlv_hh_hitch_dialogue)[r] = CValue("hh_default_hitch");
  Var(list, tlv_hh_talks)[r] = CValue(0);
  // Three placeholder texts with a count of 0. One impression line in the file replaces the first
  // and makes the count 1; the second and third placeholders stay in the row beyond the count.
  Var(list, tlv_hh_impression)[r][0] = CValue("impression_1");
  Var(list, tlv_hh_impression)[r][1] = CValue("impression_2");
  Var(list, tlv_hh_impression)[r][2] = CValue("impression_3");
  Var(list, tlv_hh_impressions)[r] = CValue(0);
  // -1 stands for no quest, the same value Talk gives a talk that has no quest line.
  Var(list, tlv_hh_pick_up_quest)[r] = CValue(-1);
  Var(list, tlv_hh_picked_up_this_run)[r] = CValue(false);
}

// Has to run after the record's keys: it copies idle position 0, which is the file's first
// sprite_idle if there was one and the default otherwise. Run earlier, it would always copy the
// default.
void Close(const CScriptFrame&, ZqrObjectBase* list, int32_t r) {
  if (Var(list, tlv_hh_kicked_sprites)[r].Int() == 0) {
    Var(list, tlv_hh_kicked_sprite)[r][0] = CValue(Var(list, tlv_hh_idle_sprite)[r][0]);
    Var(list, tlv_hh_kicked_sprites)[r] = CValue(1);
  }
}

// Appends to a list field and its count.
template <const CVariableBinding& List, const CVariableBinding& Count>
void Append(const CScriptFrame&, ZqrObjectBase* list, int32_t r, const CValue& value) {
  // The count is also the next free position. With n = 2, the value goes to position 2 and the
  // count becomes 3.
  const int32_t n = Var(list, Count)[r].Int();
  Var(list, List)[r][n] = value;
  Var(list, Count)[r] = CValue(n + 1);
}

// A field of the perk being filled (position hh_perks, until "perk_end").
template <const CVariableBinding& Field>
void Perk(const CScriptFrame&, ZqrObjectBase* list, int32_t r, const CValue& value) {
  // Writes at the count without raising it, so the perk's keys may come in any order and land in
  // the same position. A key repeated before perk_end overwrites its earlier value.
  const int32_t k = Var(list, tlv_hh_perks)[r].Int();
  Var(list, Field)[r][k] = value;
  // Compares the addresses of the bindings, which tells which field this instantiation serves.
  // Only the perk_id line starts the shown flag, so the other perk keys leave it alone.
  if (&Field == &tlv_hh_perk) Var(list, tlv_hh_perk_shown)[r][k] = CValue(false);
}

// Raising the count makes the perk visible to readers and moves the following perk keys to the
// next position. Perk keys with no perk_end after them stay outside the count.
void PerkEnd(const CScriptFrame&, ZqrObjectBase* list, int32_t r, const CValue&) {
  Var(list, tlv_hh_perks)[r] = CValue(Var(list, tlv_hh_perks)[r].Int() + 1);
}

// A negative sprite value leaves the default car sprite from Open in place, which is why this key
// has a handler instead of a direct field.
void CarSprite(const CScriptFrame&, ZqrObjectBase* list, int32_t r, const CValue& sprite) {
  if (sprite.Real() >= 0) Var(list, tlv_hh_car_sprite)[r] = sprite;
}

// Turns a quest key into its index at load time, with -1 as the fallback, so later code compares
// numbers and not texts.
CValue QuestOf(const CScriptFrame& f, const CValue& key) {
  return CValue(Whole(Game_CallByName(f, tlc_scr_quest_get_id, {key}), -1));
}

// Fills the talk's whole row before raising the count. Quest starts at -1 and both flags at false,
// so a talk with no quest line after it still has defined values.
void Talk(const CScriptFrame&, ZqrObjectBase* list, int32_t r, const CValue& value) {
  const int32_t n = Var(list, tlv_hh_talks)[r].Int();
  Var(list, tlv_hh_talk_dialogue)[r][n] = value;
  Var(list, tlv_hh_talk_dialogue_quest)[r][n] = CValue(-1);
  Var(list, tlv_hh_talk_done)[r][n] = CValue(false);
  Var(list, tlv_hh_talk_available)[r][n] = CValue(false);
  Var(list, tlv_hh_talks)[r] = CValue(n + 1);
}

// Applies to the talk read last. Talk has already raised the count, so after two talks n is 2 and
// the quest goes to position 1.
void TalkQuest(const CScriptFrame& f, ZqrObjectBase* list, int32_t r, const CValue& value) {
  const int32_t n = Var(list, tlv_hh_talks)[r].Int();
  // A quest line before the record's first talk has nothing to tie to.
  if (n == 0) {
    Debug(f, "hitchhikers.tmr: record " + std::to_string(r) + ", key talk_dialogue_quest: no talk before it");
    return;
  }
  Var(list, tlv_hh_talk_dialogue_quest)[r][n - 1] = QuestOf(f, value);
}

void PickUpQuest(const CScriptFrame& f, ZqrObjectBase* list, int32_t r, const CValue& value) {
  Var(list, tlv_hh_pick_up_quest)[r] = QuestOf(f, value);
}

// Runs on the finished table. The talk reset walks the record count and the talk counts, so it
// gives nothing useful before the records are in.
void After(const CScriptFrame& f, ZqrObjectBase* list) {
  Game_CallByName(f, tlc_scr_hh_list_reset_talks);
  const CValue smoke = Sprite(f, "spr_hh_mechanic_smoke"), dog = Sprite(f, "spr_hh_punk_dog");
  Var(list, tlv_mechanic_smoke_ii) = CValue(0);
  Var(list, tlv_mechanic_smoke_sprite) = smoke;
  // The step is a fraction of a frame: at 0.15 a sprite of 3 frames takes about 20 steps to come
  // round. The wrap point is read from the sprite itself, so a sprite with more frames needs no
  // change here.
  Var(list, tlv_mechanic_smoke_is) = CValue(0.15);
  Var(list, tlv_mechanic_smoke_iis) = f.Call(tlf_sprite_get_number, {smoke});
  Var(list, tlv_punk_dog_ii) = CValue(0);
  Var(list, tlv_punk_dog_sprite) = dog;
  Var(list, tlv_punk_dog_is) = CValue(0.15);
  Var(list, tlv_punk_dog_iis) = f.Call(tlf_sprite_get_number, {dog});
  const int32_t n = Var(list, tlv_hhs).Int();
  for (int32_t i = 0; i < n; ++i) {
    Var(list, tlv_hh_picked_up_this_run)[i] = CValue(false);
    const std::string key = Game_TextOf(Var(list, tlv_hh)[i]);
    // A missing sleep sprite is reported with the record's key and then replaced, so code that
    // draws a sleeper later has an existing sprite name behind it. The two sizes are tested
    // separately, and one may be replaced while the other is kept.
    if (!f.Call(tlf_sprite_exists, {Var(list, tlv_hh_sleep_sprite_full)[i]}).Bool()) {
      f.Call(tlf_show_message, {("failed full sprite for hh: " + key).c_str()});
      Var(list, tlv_hh_sleep_sprite_full)[i] = Sprite(f, kDefaultSleepFull);
    }
    if (!f.Call(tlf_sprite_exists, {Var(list, tlv_hh_sleep_sprite_small)[i]}).Bool()) {
      f.Call(tlf_show_message, {("failed small sprite for hh: " + key).c_str()});
      Var(list, tlv_hh_sleep_sprite_small)[i] = Sprite(f, kDefaultSleepSmall);
    }
  }
}

// Cleaning flags for the text after a key. kA goes with free text such as names and descriptions
// and asks only for the first space, not for all spaces. kC and kD ask for all spaces and are used
// for the hitch and talk dialogue keys, which are identifiers.
constexpr uint32_t kA = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES;
constexpr uint32_t kB = kA | TABLE_CLEAN_TABS;
constexpr uint32_t kC = TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;
constexpr uint32_t kD = TABLE_CLEAN_SPACES | TABLE_CLEAN_QUOTES;
using C = TextTableConv;

// Rows that name a field store the converted value straight into it. Rows with nullptr hand it to
// a function, because the place depends on a count, the value needs a quest lookup, or it may be
// refused. The perk_end row has no colon and its handler ignores the value. Open, Close and After
// follow the rows in that order.
const TextTableDesc kTable{
    "hitchhikers.tmr",
    &tlv_hhs,
    true,
    {
        {"dev_name:", &tlv_hh, kA, C::Text},
        {"hh_name:", &tlv_hh_name, kA, C::Text},
        {"desc:", &tlv_hh_desc, kA, C::Text},
        {"sex:", &tlv_hh_sex, kA, C::Text},
        {"occupation:", &tlv_hh_occupation, kA, C::Text},
        {"age:", &tlv_hh_age, kA, C::Number, 0},
        {"start_skill:", &tlv_hh_start_skill, kA, C::Text},
        {"sprite_portrait:", &tlv_hh_portrait_sprite, kA, C::Asset},
        {"sprite_rw_big:", &tlv_hh_rw_big_sprite, kA, C::Asset},
        {"sprite_rw_small:", &tlv_hh_rw_small_sprite, kA, C::Asset},
        {"sprite_menu_portrait:", &tlv_hh_menu_portrait, kA, C::Asset},
        {"sprite_button:", &tlv_hh_button_sprite, kA, C::Asset},
        {"sleep_sprite_full:", &tlv_hh_sleep_sprite_full, kB, C::Asset},
        {"sleep_sprite_small:", &tlv_hh_sleep_sprite_small, kB, C::Asset},
        {"sprite_idle:", nullptr, kA, C::Asset, 0, nullptr, &Append<tlv_hh_idle_sprite, tlv_hh_idle_sprites>},
        {"sprite_hitch:", nullptr, kA, C::Asset, 0, nullptr, &Append<tlv_hh_hitch_sprite, tlv_hh_hitch_sprites>},
        {"sprite_car:", nullptr, kA, C::Asset, 0, nullptr, &CarSprite},
        {"sprite_kicked:", nullptr, kA, C::Asset, 0, nullptr, &Append<tlv_hh_kicked_sprite, tlv_hh_kicked_sprites>},
        {"perk_id:", nullptr, kA, C::Text, 0, nullptr, &Perk<tlv_hh_perk>},
        {"perk_name:", nullptr, kA, C::Text, 0, nullptr, &Perk<tlv_hh_perk_name>},
        {"perk_type:", nullptr, kA, C::Text, 0, nullptr, &Perk<tlv_hh_perk_type>},
        {"perk_dia:", nullptr, kA, C::Text, 0, nullptr, &Perk<tlv_hh_perk_dialogue>},
        {"greeting_dia:", nullptr, kA, C::Text, 0, nullptr, &Append<tlv_hh_greeting, tlv_hh_greetings>},
        {"hitch_dialogue:", &tlv_hh_hitch_dialogue, kD, C::Text},
        {"talk_dialogue:", nullptr, kC, C::Text, 0, nullptr, &Talk},
        {"talk_dialogue_quest:", nullptr, kC, C::Text, 0, nullptr, &TalkQuest},
        {"impression:", nullptr, kA, C::Text, 0, nullptr, &Append<tlv_hh_impression, tlv_hh_impressions>},
        {"pick_up_quest:", nullptr, kB, C::Text, 0, nullptr, &PickUpQuest},
        {"perk_end", nullptr, kA, C::Text, 0, nullptr, &PerkEnd},
    },
    &Open,
    &Close,
    &After,
};

// One counter: advance, and back to exactly 0 at the wrap point.
void Advance(const CScriptFrame& f, const CVariableBinding& at, const CVariableBinding& step,
             const CVariableBinding& wrap) {
  // The sum is stored before the test, so a reader between steps never sees a position at or past
  // the wrap point. A wrap point of 0 sends the position back to 0 on each step.
  f.Self(at) = CValue(f.Self(at)) + CValue(f.Self(step));
  if (CValue(f.Self(at)) >= CValue(f.Self(wrap))) f.Self(at) = CValue(0);
}

}  // namespace hh_table

// Loading also sets the position, step and wrap values through After, and the step event reads
// them without testing that they exist.
QXL_EVENT(obj_hh_list, Create, 0) { TextTable_Read(f, f.self, hh_table::kTable); }

QXL_EVENT(obj_hh_list, Step, 0) {
  hh_table::Advance(f, tlv_mechanic_smoke_ii, tlv_mechanic_smoke_is, tlv_mechanic_smoke_iis);
  hh_table::Advance(f, tlv_punk_dog_ii, tlv_punk_dog_is, tlv_punk_dog_iis);
}
