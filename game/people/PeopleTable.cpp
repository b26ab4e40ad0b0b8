// The people table: every person who can stand at a destination, as parallel
// arrays on obj_people_list indexed by the person id. Thirty hand-made rows at
// ids 0 to 30 with id 14 left empty, then one row per hitchhiker.
// Invariants: ids never shift (saved runs name persons by id); every row
// carries the defaults of scr_person_set_base_stats before its own fields;
// only rows of kind "shop" get a shop array.
#include <string>
#include <vector>

#include "game/people/PeopleKit.h"

namespace people_table {

using namespace people_kit;

// Writes the defaults of a row at `id` into self's arrays.
void Defaults(const CScriptFrame& f, int32_t id) {
  // Each write here is unconditional, so this has to run before a row's own value for the same
  // field. The name, kind, sprites, events, shop tags and skill tree are not covered and stay
  // unset unless the row writes them.
  f.Self(pk_person_thanks)[id] = CValue("none");
  f.Self(pk_person_ignore)[id] = CValue("none");
  f.Self(pk_person_done)[id] = CValue("default_done");
  f.Self(pk_person_reject)[id] = CValue("default_reject");
  f.Self(pk_person_reqs)[id] = CValue(0.0);
  f.Self(pk_person_quest_name)[id] = CValue("none");
  f.Self(pk_person_reward_string)[id] = CValue("none");
  f.Self(pk_person_x_extra)[id] = CValue(0);
  f.Self(pk_person_interact_x)[id] = CValue(8);
  f.Self(pk_person_night_active)[id] = CValue(true);
  f.Self(pk_person_day_active)[id] = CValue(true);
  f.Self(pk_person_category)[id] = CValue("human");
  f.Self(pk_person_tags)[id] = CValue("all");
  f.Self(pk_person_animal)[id] = CValue(false);
}

// The hand-made rows, written one at a time at `id`.
struct Builder {
  // Held by reference, so a Builder must not outlive the frame it was made from.
  const CScriptFrame& f;
  // The row that every writer below fills. Only Next moves it, so forgetting a Next makes the
  // following row overwrite this one.
  int32_t id = 0;

  // Starts a row: defaults first, then the identity fields. Anything set on this id before Begin
  // may be overwritten, so Set, Events and Reqs belong after it.
  void Begin(const char* key, const char* name, const char* type, const char* env, const char* greeting, int idle,
             int talk, int done) const {
    Defaults(f, id);
    f.Self(pk_person)[id] = CValue(key);
    f.Self(pk_person_name)[id] = CValue(name);
    f.Self(pk_person_type)[id] = CValue(type);
    f.Self(pk_person_env_tag_string)[id] = CValue(env);
    f.Self(pk_person_greeting)[id] = CValue(greeting);
    f.Self(pk_person_sprite_idle)[id] = CValue(idle);
    f.Self(pk_person_sprite_talk)[id] = CValue(talk);
    f.Self(pk_person_sprite_done)[id] = CValue(done);
  }
  void Set(const CVariableBinding& b, const CValue& v) const { f.Self(b)[id] = v; }
  // Writes the keys from index 0 and then their count, so the two agree: {"hobo_1"} gives
  // event[id][0] = "hobo_1" and events[id] = 1. GreetingDone draws from this list only for a row
  // of kind "event".
  void Events(const std::vector<const char*>& keys) const {
    for (size_t i = 0; i < keys.size(); ++i) f.Self(pk_person_event)[id][int32_t(i)] = CValue(keys[i]);
    f.Self(pk_person_events)[id] = CValue(int32_t(keys.size()));
  }
  // Works as Events does and replaces the default count of 0, so a row without this call has no
  // requirements.
  void Reqs(const std::vector<const char*>& reqs) const {
    for (size_t i = 0; i < reqs.size(); ++i) f.Self(pk_person_req)[id][int32_t(i)] = CValue(reqs[i]);
    f.Self(pk_person_reqs)[id] = CValue(int32_t(reqs.size()));
  }
  // A step above 1 leaves the ids in between without a hand-made row.
  void Next(int32_t step = 1) { id += step; }
};

// The recurring companion: its name, dialogue keys and tag (ours).
constexpr const char* kWandererName = "Wendel";
constexpr const char* kWandererGreeting = "wendel_greeting";
constexpr const char* kWandererBye = "wendel_goodbye";
constexpr const char* kWandererTag = "tag:wendel";

// Rows are placed purely by the order of the Next calls, so inserting or removing one moves every
// later id, and saved runs would then name other persons. The last Next leaves the id at 31, the
// number Create uses for the first hitchhiker row.
void HandMade(const CScriptFrame& f) {
  Builder b{f};
  // Both skill rows share one look, greeting and goodbye; only the key and the tree name differ.
  // Thanks, ignore and done all point at the same goodbye.
  auto companionSkills = [&](const char* key, const char* tree) {
    b.Begin(key, kWandererName, "skill_tree", "none", kWandererGreeting, kSprWanderer, kSprWanderer, kSprWanderer);
    b.Set(pk_person_skill_tree, CValue(tree));
    // Only the count is written here, with no event key behind it, unlike a call to Events.
    b.Set(pk_person_events, CValue(1));
    b.Set(pk_person_thanks, CValue(kWandererBye));
    b.Set(pk_person_ignore, CValue(kWandererBye));
    b.Set(pk_person_done, CValue(kWandererBye));
  };
  // Rows of one companion in different poses. The three sprites are separate because Animate and
  // Dialogue recognise the lead-in and lead-out by comparing the current look with the talk and
  // done sprites of these rows.
  auto companionScene = [&](const char* key, int idle, int talk, int done) {
    b.Begin(key, kWandererName, "dialogue", "none", kWandererTag, idle, talk, done);
    b.Set(pk_person_events, CValue(1));
    b.Set(pk_person_done, CValue(kWandererBye));
    b.Set(pk_person_x_extra, CValue(150));
    b.Set(pk_person_interact_x, CValue(-70));
    b.Set(pk_person_night_active, CValue(true));
  };
  auto plain = [&](const char* key, const char* name, const char* greeting, int sprite) {
    b.Begin(key, name, "dialogue", "none", greeting, sprite, sprite, sprite);
  };
  // 0
  plain("blonde_guy", "Owen", "blonde_guy_1", kSprBlondeGuy);
  b.Events({"blonde_guy_1"});
  b.Set(pk_person_ignore, CValue("blonde_guy_ignore"));
  b.Set(pk_person_thanks, CValue("blonde_guy_thank_1"));
  b.Next();
  // 1
  plain("doom_diver", "Crazy Person", "doom_diver_1", kSprDoomDiver);
  b.Events({"doom_diver_1"});
  b.Next();
  // 2
  b.Begin("camera_girl", "Camera Girl", "dialogue", "city", "camera_girl_album_gift", kSprCameraGirl, kSprCameraGirl,
          kSprCameraGirl);
  b.Set(pk_person_done, CValue("camera_girl_album_given"));
  b.Next();
  // 3
  b.Begin("festival_ticket_vendor", "Journal Girl", "reward", "forced_city", "festival_ticket_vendor_greeting",
          kSprTicketVendor, kSprTicketVendorTalk, kSprTicketVendor);
  b.Set(pk_person_done, CValue("festival_ticket_vendor_done"));
  b.Set(pk_person_reward_string, CValue("item:festival_ticket"));
  // The kind is "reward", so Create builds no shop array from these tags. GreetingDone hands the
  // ticket over through the reward string instead.
  b.Set(pk_person_shop_tags, CValue("festival_ticket"));
  b.Events({"journal_girl_1"});
  b.Set(pk_person_interact_x, CValue(60));
  b.Next();
  // 4, 5
  companionSkills("wanderer_forest", "hiking");
  b.Next();
  companionSkills("wanderer_city", "thrifty");
  b.Next();
  // 6
  b.Begin("demo_journal_girl", "Friend", "give_calendar", "none", "demo_journal_girl_greeting", kSprDemoFriend,
          kSprDemoFriendTalk, kSprDemoFriend);
  b.Set(pk_person_done, CValue("demo_journal_girl_done"));
  b.Next();
  // 7
  b.Begin("demo_hobo", "Hobo", "give_pillow", "none", "demo_pillow_man_greeting", kSprHobo, kSprHobo, kSprHobo);
  b.Set(pk_person_done, CValue("demo_pillow_man_done"));
  b.Next();
  // 8
  plain("sign_guy_sock", "Sign Guy", "sign_guy", kSprSignGuy);
  b.Next();
  // 9
  b.Begin("upgrade_merchant", "Scrap Merchant", "shop", "none", "street_peddler_greeting", kSprMerchant, kSprMerchant,
          kSprMerchant);
  b.Set(pk_person_shop_tags, CValue("car_upgrade"));
  b.Next();
  // 10
  b.Begin("hobo_1", "Homeless man", "hobo", "city", "tag:hobo_greeting", kSprHobo, kSprHobo, kSprHobo);
  b.Events({"hobo_1"});
  b.Set(pk_person_ignore, CValue("hobo_ignore_1"));
  b.Set(pk_person_thanks, CValue("hobo_thank_1"));
  b.Set(pk_person_done, CValue("hobo_done_1"));
  b.Next();
  // 11
  b.Begin("old_lady", "Old Lady", "dialogue", "city, city_small", "tag:old_lady", kSprOldLady, kSprOldLadyTalk,
          kSprOldLady);
  b.Set(pk_person_events, CValue(1));
  b.Set(pk_person_night_active, CValue(false));
  b.Next();
  // 12, 13, then 15: id 14 stays empty.
  companionScene("wanderer", kSprWandererStand, kSprWandererStandIn, kSprWandererStandOut);
  b.Next();
  companionScene("wanderer_drinking", kSprWandererDrinking, kSprWandererDrinking, kSprWandererDrinking);
  // Steps from 13 to 15 so that 14 stays empty and later ids keep their numbers. Create's second
  // pass still visits 14, which is why it checks for text before asking for tags.
  b.Next(2);
  companionScene("wanderer_laying", kSprWandererLaying, kSprWandererLayingIn, kSprWandererLayingDone);
  b.Next();
  // 16
  plain("business_man_1", "Mr. Jonson", "business_man_1_greeting", kSprBusinessMan);
  // Replaces the "dialogue" kind that plain has just written, so it must follow that call.
  // GreetingDone then gives the reward string below.
  b.Set(pk_person_type, CValue("reward"));
  b.Set(pk_person_reject, CValue("business_man_1_reject"));
  b.Set(pk_person_reward_string, CValue("money:3"));
  // Becomes req[16][0] = "dirty:1" with reqs[16] = 1.
  b.Reqs({"dirty:1"});
  b.Next();
  // 17
  b.Begin("lumberjack_1", "Lumberjack", "dialogue", "none", "lumberjack_1_greeting", kSprLumberjack, kSprLumberjackTalk,
          kSprLumberjackDone);
  // Overrides the kind passed to Begin. With "shop" in place, Create turns the camping tag below
  // into this row's shop array.
  b.Set(pk_person_type, CValue("shop"));
  b.Set(pk_person_shop_tags, CValue("camping"));
  b.Set(pk_person_thanks, CValue("lumberjack_1_thanks"));
  b.Set(pk_person_done, CValue("lumberjack_1_done"));
  b.Next();
  // 18
  b.Begin("drug_dealer_1", "Shady Guy", "shop", "city", "drug_dealer_1_greeting", kSprMerchant, kSprMerchant,
          kSprMerchant);
  // Two tags in one string: ShopArray takes an item that carries either of them.
  b.Set(pk_person_shop_tags, CValue("drug_dealer,grafitti"));
  b.Set(pk_person_reject, CValue("drug_dealer_1_reject"));
  // Night stays on from the defaults, so this row is active at night only.
  b.Set(pk_person_day_active, CValue(false));
  b.Next();
  // 19, 20
  for (const auto& [key, name, sprite] : {std::tuple{"quest_turn_in_test", "Quest Man", kSprQuestMan},
                                          std::tuple{"rehab_man", "Rehab Employee", kSprRehabMan}}) {
    // The list order fixes the ids: the first entry becomes 19 and the second 20, so the entries
    // must not be swapped.
    b.Begin(key, name, "quest_turn_in", "none", "quest_turn_in_greeting", sprite, sprite, sprite);
    b.Set(pk_person_reject, CValue("quest_turn_in_reject"));
    b.Set(pk_person_done, CValue("quest_turn_in_done"));
    b.Next();
  }
  // 21 to 23
  plain("puking_guy", "Puke_guy", "party_puke_guy", kSprPartyGuest);
  b.Next();
  plain("hot_tub_girls", "hot_tub", "party_hot_tub", kSprPartyGuest);
  b.Next();
  plain("party_guys", "hot_tub", "party_guys", kSprPartyGuest);
  b.Next();
  // 24
  plain("race_man", "Race Man", "race_enter_accept", kSprPartyGuest);
  b.Set(pk_person_reject, CValue("race_enter_fail"));
  b.Set(pk_person_done, CValue("race_enter_done"));
  // The greeting key of this row, race_enter_accept, is the one Dialogue looks for to set up the
  // race, so the two must be renamed together.
  b.Reqs({"upg:roll_cage"});
  b.Next();
  // 25
  plain("race_podium", "Race Man", "race_podium", kSprRacePodium);
  b.Set(pk_person_interact_x, CValue(78));
  b.Next();
  // 26
  b.Begin("ending_man", "Ending Man", "ending", "none", "quest_turn_in_greeting", kSprRehabMan, kSprRehabMan,
          kSprRehabMan);
  b.Set(pk_person_reject, CValue("quest_turn_in_reject"));
  b.Set(pk_person_done, CValue("quest_turn_in_done"));
  b.Next();
  // 27
  plain("grandma", "Grandma", "grandma_greeting", kSprGrandma);
  // Reject repeats the greeting key, which is also the key Dialogue tests before it swaps the
  // inheritance quest for its sequel.
  b.Set(pk_person_reject, CValue("grandma_greeting"));
  b.Set(pk_person_done, CValue("grandma_done"));
  b.Next();
  // 28, 29
  plain("rehab_doctor", "Dr Williams", "rehab_ending", kSprPartyGuest);
  b.Set(pk_person_reject, CValue("rehab_ending"));
  b.Set(pk_person_done, CValue("rehab_start"));
  b.Next();
  plain("rehab_patient", "Junkie", "rehab_junkie", kSprPartyGuest);
  b.Set(pk_person_reject, CValue("rehab_junkie"));
  b.Set(pk_person_done, CValue("rehab_junkie_start"));
  b.Next();
  // 30
  b.Begin("old_friends", "Old Friends", "dialogue", "city_small", "tag:old_friends", kSprOldFriends, kSprOldFriends,
          kSprOldFriends);
  b.Set(pk_person_events, CValue(1));
  b.Set(pk_person_night_active, CValue(false));
  b.Next();
}

// The item ids whose tags match any tag of the string.
CValue ShopArray(const CScriptFrame& f, const CValue& tagString) {
  // The result starts as an empty array, and a tag string that is not text returns it as it is, so
  // the caller gets an array in either case.
  CValue out = f.Call(pkf_array_create, {CValue(0)});
  if (tagString.Text() == nullptr) return out;
  const CValue tags = Call(f, pkc_scr_string_get_tags_arr, {tagString});
  const int32_t items = int32_t(R(Read(f, "obj_item_list", pk_items)));
  int32_t n = 0;
  // Items are the outer loop, so the result is in ascending item id without a sort. If items 2 and
  // 7 match, the array is [2, 7].
  for (int32_t item = 0; item < items; ++item) {
    for (int32_t t = 0; t < tags.Length(); ++t) {
      if (Ask(f, pkc_scr_item_got_tag, {CValue(item), tags[t]})) {
        f.Call(pkf_array_set, {out, CValue(n++), CValue(item)});
        // One matching tag is enough. Without the break, an item carrying two of the tags would be
        // listed twice.
        break;
      }
    }
  }
  return out;
}

}  // namespace people_table

QXL_SCRIPT(scr_person_set_base_stats) { people_table::Defaults(f, f.Arg(0).Int()); }
QXL_GLOBAL_SCRIPT(scr_person_set_base_stats) { PK_BIND(scr_person_set_base_stats); }

// Works in two passes: first all rows are written, hand-made then hitchhikers, and only then are
// the tag lists and shop arrays derived from the finished rows. A row added after the second pass
// would have neither.
QXL_EVENT(obj_people_list, Create, 0) {
  using namespace people_table;
  HandMade(f);
  // One past the last hand-made id, 30. It counts the empty id 14 too, so it is a bound for ids
  // and not the number of persons. It must grow with the hand-made rows, or the first hitchhiker
  // overwrites the last of them.
  int32_t people = 31;
  if (Exists(f, "obj_hh_list")) {
    const CValue hh = Obj(f, "obj_hh_list");
    const int32_t n = int32_t(R(f.Of(hh, pk_hhs).Get()));
    // Hitchhiker h lands at row 31 + h: with five of them the rows are 31 to 35 and people ends at
    // 36. Without the list object the table ends after the hand-made rows.
    for (int32_t h = 0; h < n; ++h, ++people) {
      // The idle look is a list of which the first sprite is taken; an empty list falls back to a
      // stock sprite so the row still has a look. The same sprite serves idle, talk and done.
      const CValue idle = CValue(f.Of(hh, pk_hh_idle_sprite)[h]).Length() > 0
                              ? CValue(f.Of(hh, pk_hh_idle_sprite)[h][0])
                              : CValue(kSprBlondeGuy);
      f.Self(pk_person)[people] = f.Of(hh, pk_hh)[h].Get();
      f.Self(pk_person_name)[people] = f.Of(hh, pk_hh_name)[h].Get();
      f.Self(pk_person_type)[people] = CValue("hh");
      f.Self(pk_person_hh_id)[people] = CValue(h);
      f.Self(pk_person_env_tag_string)[people] = CValue("none");
      f.Self(pk_person_sprite_idle)[people] = idle;
      f.Self(pk_person_sprite_talk)[people] = idle;
      f.Self(pk_person_sprite_done)[people] = idle;
      f.Self(pk_person_x_extra)[people] = CValue(0);
      // Runs after the row's own fields here. Of those, only x_extra is also a default, and both
      // write 0, so nothing is lost. A new hitchhiker field that has a default must be written
      // below this call.
      Defaults(f, people);
    }
  }
  f.Self(pk_people) = CValue(people);
  for (int32_t id = 0; id < people; ++id) {
    // The length test keeps the read within the array, which reaches only as far as the highest id
    // written.
    const CValue env = CValue(f.Self(pk_person_env_tag_string).Get()).Length() > id
                           ? CValue(f.Self(pk_person_env_tag_string)[id])
                           : CValue();
    const CValue tags = env.Text() != nullptr ? Call(f, pkc_scr_string_get_tags_arr, {env}) : CValue();
    int32_t n = 0;
    for (int32_t t = 0; t < tags.Length(); ++t) f.Self(pk_person_env_tag)[id][n++] = tags[t];
    // With no tags the loop above writes nothing, so an empty array is stored to give each id a
    // list that matches its count of 0.
    if (n == 0) f.Self(pk_person_env_tag)[id] = f.Call(pkf_array_create, {CValue(0)});
    f.Self(pk_person_env_tags)[id] = CValue(n);
    const CValue type =
        CValue(f.Self(pk_person_type).Get()).Length() > id ? CValue(f.Self(pk_person_type)[id]) : CValue();
    // Among the hand-made rows this holds for ids 9, 17 and 18. The shop tags are read only after
    // the kind is known, since other rows may never have set them.
    if (IsText(type, "shop")) f.Self(pk_person_shop_array)[id] = ShopArray(f, f.Self(pk_person_shop_tags)[id].Get());
  }
}
