// Laying out the next destination's option strip: quest and story persons
// first, the kind's buildings in table order with random persons between
// them, the recurring character at side stops, the exit, the riding
// hitchhikers and the fixed persons beside special buildings; then the bar
// positions. Invariants: never two random persons in a row and never one
// first; a kind with no options lays out no building (its strip is the exit
// and its persons); the strip's length is the final x + 128.
#include <string>
#include <vector>

#include "game/destination/SceneKit.h"

namespace dest_load_next {

using namespace dest_scene;

struct FixedPerson {
  const char* person;
  double offset;
};

// The persons standing beside a special building, from its sprite's left edge.
void PlaceFixed(const CScriptFrame& f, int32_t slot, const char* kind, std::vector<FixedPerson> persons,
                const char* env) {
  // Lets callers pass a failed search straight in: no building, no persons.
  if (slot == -1) return;
  const CValue k = OptionId(f, kind);
  // With the building's option at x 1000 and an interact_x of 200, the base is 64 - 200 + 1000 =
  // 864, and a person with offset 69 stands at 933.
  const double base =
      64 - R(f.Of(Dest_List(f), dn_option_interact_x)[k.Int()]) + R(f.Self(dsv_next_dest_option_x)[slot].Get());
  for (const FixedPerson& p : persons) {
    // Read afresh for each person, because every addition takes the slot at the end and raises the
    // count. These slots follow the exit, so slot order is not left-to-right order.
    const int32_t s = f.Self(dsv_next_dest_options).Int();
    f.Call(qxl_Script_scr_dest_add_person,
           {CValue(s), PersonId(f, p.person), CValue(base + p.offset), CValue(env), CValue(-1), CValue(true)});
    f.Self(dsv_next_dest_options) = CValue(s + 1);
  }
}

// The last slot whose option kind id is that of `kind`, -1 when none.
int32_t LastOfKind(const CScriptFrame& f, const char* kind) {
  // Compares ids rather than names, and keeps the last match when a kind occurs more than once.
  const CValue k = OptionId(f, kind);
  const int32_t n = f.Self(dsv_next_dest_options).Int();
  int32_t found = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (f.Self(dsv_next_dest_option_id)[i].Get() == k) found = i;
  }
  return found;
}

}  // namespace dest_load_next

// Gathers the riders, quest persons and story persons first, then fills slots from left to right
// while x advances, and fixes the count and length. Riders and fixed persons are appended after
// that, and the bar positions are computed last, over every slot.
QXL_SCRIPT(scr_destination_load_next) {
  using namespace dest_load_next;
  if (!GlobalFlag(dsv_IS_LOADING)) f.Call(qxl_Script_scr_dest_deactivate_world_sounds);
  const CValue list = Dest_List(f);
  const CValue id = f.Self(dsv_dest_id).Get();
  // A scene without the destination table, or a controller with no kind, has no strip to lay out.
  if (!IsNumber(id) || list.Real() < 0 || !f.Call(dsf_instance_exists, {list}).Bool()) {
    Say(f, "destination strip: no destination table or kind");
    return;
  }
  const CValue type = f.Of(list, dn_dest_type)[id.Int()].Get();
  const int32_t kindOptions = Num(f.Of(list, dn_dest_options)[id.Int()].Get(), 0).Int();
  f.Self(dsv_next_dest_name) = f.Of(list, dn_dest_name)[id.Int()].Get();
  // Provisional: persons, extra buildings and the exit change the number, and the true count is
  // written once the strip is laid out.
  f.Self(dsv_next_dest_options) = CValue(kindOptions);
  // The running strip position of the next option; the 128 in front is matched by 128 after the
  // last one.
  double x = 128;
  f.Self(dsv_next_dest_id) = id;
  f.Self(dsv_created_hh_extra_space) = CValue(false);

  std::vector<CValue> riders;
  const CValue social = Obj(f, "obj_social_ui");
  if (Exists(f, "obj_social_ui")) {
    const int32_t slots = Num(f.Of(social, dsv_slots).Get(), 0).Int();
    for (int32_t i = 0; i < slots; ++i) {
      const CValue hh = f.Of(social, dsv_slot_hh)[i].Get();
      // An empty slot holds -1 and is passed over.
      if (IsNumber(hh) && hh != CValue(-1)) riders.push_back(hh);
    }
  }

  std::vector<CValue> quests;
  if (Exists(f, "obj_calendar")) {
    const CValue cal = Obj(f, "obj_calendar");
    const CValue questList = Obj(f, "obj_quest_list");
    const CValue party = QuestId(f, "party");
    const int32_t n = Num(f.Of(cal, dsv_quests).Get(), 0).Int();
    for (int32_t u = 0; u < n; ++u) {
      const CValue q = f.Of(cal, dsv_quest_id)[u].Get();
      // Only quests that belong to no hitchhiker pass here. Of those, main quests, the party,
      // quests that skip their turn-in and objectives set at another place are dropped too.
      if (f.Of(cal, dsv_quest_hh)[u].Get() != CValue(-1)) continue;
      if (IsText(f.Of(questList, dsv_quest_type)[q.Int()].Get(), "main")) continue;
      const int32_t objectives = Num(f.Of(cal, dsv_quest_objectives)[u].Get(), 0).Int();
      for (int32_t w = 0; w < objectives; ++w) {
        const CValue kind = f.Of(cal, dsv_quest_objective_type)[u][w].Get();
        if (!IsText(kind, "delivery") && !IsText(kind, "dest")) continue;
        if (f.Of(cal, dsv_quest_objective_dest)[u][w].Get() != Global(dsv_MAP_DEST_ID).Get()) continue;
        if (Flag(f.Of(questList, dsv_quest_skip_turn_in)[q.Int()].Get()) || q == party) continue;
        quests.push_back(q);
      }
    }
  }

  std::vector<CValue> specials;
  const CValue place = Global(dsv_MAP_DEST_ID).Get();
  const CValue map = Obj(f, "obj_map");
  // The map and a numeric place are checked before indexing; when either is lacking, the stop
  // counts as an ordinary one.
  const bool sideStop = map.Real() >= 0 && IsNumber(place) && Flag(f.Of(map, dsv_dest_is_sidestop)[place.Int()].Get());
  if (IsText(type, "city") && !sideStop && QuestGot(f, "festival") && !ItemGot(f, "festival_ticket")) {
    specials.push_back(PersonId(f, "festival_ticket_vendor"));
  }
  if (id != CValue(0) && id != f.Call(qxl_Script_scr_dest_get_id, {"rehab"}) && Flag(Counter(f, 42))) {
    specials.push_back(PersonId(f, "demo_journal_girl"));
  }

  f.Self(dsv_next_dest_bg_sprites) = CValue(0);
  // s is the slot being filled and k the next building in the kind's table. They drift apart as
  // soon as a person or an extra building takes a slot.
  int32_t s = 0, k = 0;
  size_t nextQuest = 0, nextSpecial = 0;
  f.Self(dsv_dl_gen_last_type) = CValue("none");
  std::vector<CValue> used;
  const bool raceActive = QuestGot(f, "race");
  const bool isCity = IsText(type, "city");
  // Each pass fills one kind of slot. Queued quest persons go first, then story persons, and only
  // then does the random choice between building and person count.
  for (;;) {
    CValue g = f.Call(dsf_choose, {CValue("building"), CValue("person")});
    // Forces a building at the first slot, after any person, and throughout kind 0. The queues
    // below override this, so queued persons may open the strip or stand side by side.
    if (id == CValue(0) || IsText(f.Self(dsv_dl_gen_last_type).Get(), "person") || s == 0) g = CValue("building");
    bool questSlot = false, specialSlot = false;
    if (nextQuest < quests.size()) {
      g = CValue("person");
      questSlot = true;
    } else if (nextSpecial < specials.size()) {
      g = CValue("person");
      specialSlot = true;
    }
    // A kind without options has no building to lay out.
    if (IsText(g, "building") && k >= kindOptions) g = CValue("none");
    // When the choice is "none", neither branch runs and s stays where it is, so a kind without
    // options ends the loop once the queues are empty.
    if (IsText(g, "building")) {
      CValue key = f.Of(list, dn_dest_option)[id.Int()][k].Get();
      // The post is replaced rather than skipped, so the table order and k are unaffected.
      if (IsText(key, "race_post") && raceActive) key = CValue("empty_space");
      f.Call(qxl_Script_scr_dest_add_building, {CValue(s), key, CValue(x), type});
      // An option may name a second building that is laid out right after it without using up an
      // entry of the kind's table, so k still rises by one.
      const CValue e = f.Of(list, dn_option_extra)[OptionId(f, f.Self(dsv_next_dest_option)[s].Get()).Int()].Get();
      if (IsNumber(e) && e != CValue(-1)) {
        ++s;
        // s has already moved on, so s - 1 is the first building. The second one starts at the
        // first one's sprite width, but x advances by its option width: at x 500, with sprite 300
        // and width 320, the second stands at 800 and x becomes 820.
        const double at = x + SprW(f, f.Self(dsv_next_dest_option_sprite)[s - 1].Get());
        f.Call(qxl_Script_scr_dest_add_building, {CValue(s), f.Of(list, dn_option)[e.Int()].Get(), CValue(at), type});
        x += R(f.Self(dsv_next_dest_option_w)[s - 1].Get());
      }
      x += R(f.Self(dsv_next_dest_option_w)[s].Get());
      // Pulls city buildings 5 pixels closer: from x 128, a building 400 wide puts the next at
      // 523.
      if (isCity) x -= 5;
      ++k;
    } else if (IsText(g, "person")) {
      f.Self(dsv_next_dest_option_type)[s] = CValue("person");
      // Drawn even for quest and story slots, where the queue's person replaces it further down.
      CValue person = Call(f, dsc_scr_person_get_from_env, {type});
      int32_t redraws = 0;
      auto known = [&](const CValue& p) {
        for (const CValue& u : used) {
          if (u == p) return true;
        }
        return false;
      };
      // Redraws until the person is new to this strip. The limit of 20 keeps an environment with
      // few persons from looping forever; reaching it gives -1, no person.
      while (known(person)) {
        if (redraws == 20) break;
        person = Call(f, dsc_scr_person_get_from_env, {type});
        ++redraws;
      }
      if (redraws == 20) person = CValue(-1);
      used.push_back(person);
      CValue quest(-1);
      if (questSlot) {
        quest = quests[nextQuest++];
        person = Call(f, dsc_scr_quest_get_turn_in_person_id, {quest});
      } else if (specialSlot) {
        person = specials[nextSpecial++];
      }
      if (!IsNumber(person) || person == CValue(-1)) {
        // Cancels the increment at the end of the pass, so the slot is used again and x is
        // unchanged. The last type still becomes "person", so the next unqueued pass tries a
        // building.
        --s;
      } else {
        x += 100;
        f.Call(qxl_Script_scr_dest_add_person, {CValue(s), person, CValue(x), type, quest, CValue()});
        const int32_t props = Num(f.Self(dsv_next_dest_bg_sprites).Get(), 0).Int();
        // The newest background prop, if there is one, widens the gap. From x 1000 the person
        // stands at 1100, and the next option starts at 1200, or at 1260 with a prop 60 wide.
        const double propW = props > 0 ? SprW(f, f.Self(dsv_next_dest_bg_sprite)[props - 1].Get()) : 0;
        x += propW + 100;
      }
    }
    if (!IsText(g, "none")) {
      f.Self(dsv_dl_gen_last_type) = g;
      ++s;
    }
    // All buildings must be laid and both queues empty. As this is tested right after the last
    // building, no random person follows it.
    if (k >= kindOptions && nextSpecial >= specials.size() && nextQuest >= quests.size()) break;
  }
  // Debug commands raise the chance from 20 to 100.
  if (IsText(type, "side_stop") && Chance(f, GlobalFlag(dsv_DEBUG_COMMANDS) ? 100 : 20)) {
    const std::string base = kRecurringKey;
    const CValue key = f.Call(dsf_choose, {CValue(base.c_str()), CValue((base + "_laying").c_str()),
                                           CValue((base + "_drinking").c_str())});
    const CValue p = f.Call(qxl_Script_scr_dest_add_person,
                            {CValue(s), Call(f, dsc_scr_person_get_id_devname, {key}), CValue(x), type});
    if (Live(f, p)) f.Of(p, dsv_recurring_character) = CValue(true);
    x += 200;
    ++s;
  }
  // The mountain top is the one kind whose strip gets no exit.
  if (id != f.Call(qxl_Script_scr_dest_get_id, {"mountain_top"})) {
    f.Call(qxl_Script_scr_dest_add_building, {CValue(s), CValue("dest_leave"), CValue(x), type});
    ++s;
  }
  // Must be stored before the fixed persons are placed, because they take their slots from this
  // count.
  f.Self(dsv_next_dest_options) = CValue(s);
  const double length = x + 128;
  f.Self(dsv_next_dest_length) = CValue(length);
  // The longer the strip, the smaller the factor: doubling the length halves it. Even an empty
  // strip is 128 + 128 = 256 long, so the divisor is not zero there.
  f.Self(dsv_drag_mult) = CValue(R(f.Self(dsv_drag_mult_base).Get()) / length);

  for (const CValue& h : riders) f.Call(qxl_Script_scr_dest_add_hh, {h});

  PlaceFixed(f, LastOfKind(f, "party_cabin"), "party_cabin",
             {{"puking_guy", 69}, {"hot_tub_girls", 455}, {"party_guys", 130}}, "forest");
  int32_t rehab = f.Call(qxl_Script_scr_destination_find_option, {"rehab"}).Int();
  // The home variant is searched for only when the ordinary one is absent; both place their
  // persons by the interaction point of "rehab".
  if (rehab == -1) rehab = f.Call(qxl_Script_scr_destination_find_option, {"rehab_home"}).Int();
  PlaceFixed(f, rehab, "rehab", {{"rehab_patient", 38}, {"rehab_doctor", 321}}, "forest");
  const int32_t depot = LastOfKind(f, "race_depot");
  PlaceFixed(f, depot, "race_depot", {{"race_man", 278}}, "forest");
  // The podium joins the race man at the same depot, and needs both the global flag and the
  // controller's own.
  if (GlobalFlag(dsv_RACING) && Flag(Read(f, "obj_race_controller", dsv_racing))) {
    PlaceFixed(f, depot, "race_depot", {{"race_podium", 758}}, "forest");
  }
  if (QuestGot(f, "inheritance")) PlaceFixed(f, LastOfKind(f, "hospital"), "hospital", {{"grandma", 354}}, "city");

  // Read again because riders and fixed persons may have added slots since the count was stored.
  const int32_t n = f.Self(dsv_next_dest_options).Int();
  const double len = R(f.Self(dsv_next_dest_length).Get());
  const double top = R(f.Self(dsv_car_pos_max).Get());
  for (int32_t i = 0; i < n; ++i) {
    double ox = R(f.Self(dsv_next_dest_option_x)[i].Get());
    if (IsText(f.Self(dsv_next_dest_option)[i].Get(), "person")) ox -= R(f.Self(dsv_next_dest_option_x_extra)[i].Get());
    // Scales the strip position to the bar: x 1264 on a strip 2528 long is halfway, so with
    // car_pos_max at 200 the mark sits at 100.
    f.Self(dsv_next_dest_option_bar_x)[i] = CValue(ox / len * top);
    f.Self(dsv_next_dest_option_iis)[i] = CValue(SprN(f, f.Self(dsv_next_dest_option_sprite)[i].Get()));
    f.Self(dsv_next_dest_option_ii)[i] = CValue(0);
  }
  // Clears the dot of every slot in use, so none carries over from the previous strip.
  for (int32_t i = 0; i < n; ++i) f.Self(dsv_next_dest_option_dot)[i] = CValue(kNoone);
}

QXL_GLOBAL_SCRIPT(scr_destination_load_next) { DS_BIND(scr_destination_load_next); }
