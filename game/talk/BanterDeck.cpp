// The banter deck (banter_deck on obj_stats_controller): the banters whose
// speakers ride along and whose tags all hold, unseen ones only; the one
// pending "newly_added" banter first, then the situational ones, then the
// untagged pool. A drawn banter is marked seen and never comes back.
// Tags are read at each rebuild, not at the draw.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

namespace banter_deck {

using namespace talk_kit;

// Fills and empties a list of banter indexes. The shuffle script walks the banter table, drops
// banters already seen or missing a rider, and passes each remaining tag to Check, which strips a
// "!" and compares the answer of Holds with it. The draw script takes the index at the head of
// that list, flags it in banter_seen and hands it to the creating script. The two scripts share
// banter_deck and banter_seen, so the table must be loaded and the deck shuffled before a draw can
// find anything.
double Num(const CScriptFrame& f, const char* object, const CVariableBinding& field) {
  return Number(f.Of(Obj(f, object), field), 1e9);
}
bool Road(const CScriptFrame& f, const CVariableBinding& field, const std::string& word) {
  return Game_TextOf(f.Of(Obj(f, "obj_road_controller"), field)) == word;
}
bool Ailment(const CScriptFrame& f, const std::string& name) {
  return Game_CallByName(f, tlc_scr_ailment_got, {name.c_str()}).Bool();
}
bool Trait(const CScriptFrame& f, const std::string& name) {
  return Game_CallByName(f, tlc_scr_got_trait, {name.c_str()}).Bool();
}
bool Item(const CScriptFrame& f, const char* name) {
  return Game_CallByName(f, tlc_scr_item_got, {Game_CallByName(f, tlc_scr_item_get_id, {name})}).Bool();
}
bool Playing(const CScriptFrame& f) {
  // The existence test comes first and short-circuits, so the field is not read when there is no
  // music menu.
  return Game_InstanceExists(f, "obj_music_menu") && f.Of(Obj(f, "obj_music_menu"), tlv_playing).Bool();
}
bool Car(int car) { return Global(tlv_CURRENT_CAR).Get() == CValue(car); }
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool OneOf(const std::string& s, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (s == w) return true;
  }
  return false;
}

// The condition of an un-negated tag; false for a tag it does not know.
bool Holds(const CScriptFrame& f, const std::string& tag) {
  const char* stats = "obj_stats_controller";
  if (tag == "newly_added") return f.Of(Obj(f, stats), tlv_counter)[39].Bool();
  if (tag == "weather_clear") return Road(f, tlv_weather, "clear");
  if (tag == "rain") return Road(f, tlv_weather, "rain");
  // The bounds here are inclusive: energy of exactly 2 already counts as low. Gas and car health
  // compare with a tenth of their maximum, so with a gas maximum of 50 the tag holds from 5
  // downwards.
  if (tag == "energy_low") return Num(f, stats, tlv_energy) <= 2;
  if (tag == "gas_low") return Num(f, stats, tlv_gas) <= 0.1 * Num(f, stats, tlv_gas_max);
  if (tag == "durability_low") return Num(f, stats, tlv_car_health) <= 0.1 * Num(f, stats, tlv_car_health_max);
  if (tag == "money_low") return Num(f, stats, tlv_money) <= 10;
  if (tag == "city") return Road(f, tlv_road_type, "city");
  if (tag == "rough_road") return Road(f, tlv_road_type, "rough");
  // These tags are spelled exactly like the road_env values, so the tag itself serves as the word
  // to compare.
  if (OneOf(tag, {"suburbs", "mountain", "coast", "desert", "forest", "country"})) return Road(f, tlv_road_env, tag);
  if (tag == "ailment_hungry") return Ailment(f, "hungry") || Ailment(f, "starving");
  if (OneOf(tag, {"ailment_drunk", "ailment_hot", "ailment_cold", "ailment_happy", "ailment_tired", "ailment_dirty",
                  "ailment_inspired", "ailment_sad", "ailment_social"})) {
    // Dropping the 8 characters of "ailment_" leaves the ailment's name: "ailment_drunk" asks for
    // "drunk". A new tag belongs in the list above only if its remainder is a name the ailment
    // script knows.
    return Ailment(f, tag.substr(8));
  }
  if (tag == "trait_smoker") return Trait(f, "smoker") || Trait(f, "heavy_smoker");
  if (OneOf(tag, {"trait_optimist", "trait_broke", "trait_bad_driver", "trait_good_driver", "trait_pinch_purse",
                  "trait_careful_car_owner", "trait_vegetarian", "trait_macgyver"})) {
    // The prefix "trait_" is 6 characters, so "trait_bad_driver" asks for "bad_driver".
    return Trait(f, tag.substr(6));
  }
  // Known but without a condition: they never hold.
  if (tag == "trait_ocd" || tag == "trait_jawa") return false;
  if (tag == "item_toolbox") return Item(f, "toolbox");
  if (tag == "item_cigarettes") return Item(f, "cigarettes");
  if (tag == "item_tag_alcohol") return Game_CallByName(f, tlc_scr_trunk_got_tag, {"alcohol"}).Bool();
  if (tag == "item_tag_food") return Game_CallByName(f, tlc_scr_trunk_got_tag, {"food"}).Bool();
  if (tag == "car_volvo") return Car(0);
  if (tag == "car_truck") return Car(1);
  if (tag == "car_muscle") return Car(2);
  if (tag == "music_playing" || tag == "punk_music") return Playing(f);
  if (tag == "no_music") return !Playing(f);
  if (OneOf(tag, {"hh_kid", "hh_punk", "hh_idiot", "hh_convict", "hh_hurricane", "hh_hippie_girl", "hh_sleeper",
                  "hh_suit", "hh_songwriter", "hh_mechanic", "hh_bride", "hh_hiker"})) {
    // Cutting the 3 characters of "hh_" gives the name, which must first be turned into an id
    // because the riding test is asked by id.
    const CValue id = Game_CallByName(f, tlc_scr_hh_get_id, {tag.substr(3).c_str()});
    return Game_CallByName(f, tlc_scr_hh_got, {id}).Bool();
  }
  if (tag == "night") return Game_CallByName(f, tlc_scr_is_night).Bool();
  if (tag == "day") return !Game_CallByName(f, tlc_scr_is_night).Bool();
  // A misspelled tag ends here as false, which keeps its banter out of the deck. With a "!" in
  // front, the same misspelling passes every time.
  return false;
}

bool Check(const CScriptFrame& f, std::string tag) {
  // The mark is looked for anywhere in the tag and all of them are removed, so "!rain" and "rain!"
  // mean the same, and "!!rain" is still a single negation.
  const bool negated = tag.find('!') != std::string::npos;
  if (negated) Text_ReplaceAll(&tag, "!", "");
  // The inequality flips the answer when negated. For "!rain" in the rain, Holds gives true,
  // negated is true, and the result is false.
  return Holds(f, tag) != negated;
}

}  // namespace banter_deck

QXL_SCRIPT(scr_banter_check_req) {
  f.Return(CValue(banter_deck::Check(f, Game_TextOf(f.Arg(0)))));
}

QXL_SCRIPT(scr_banter_deck_shuffle) {
  using namespace talk_kit;
  const CValue stats = Obj(f, "obj_stats_controller"), list = Obj(f, "obj_banter_list");
  const CValue deck = f.Of(stats, tlv_banter_deck);
  // The list is emptied and refilled rather than replaced, so the id kept in banter_deck stays
  // valid.
  f.Call(tlf_ds_list_clear, {deck});
  // A working list for this run. Lists are not garbage collected, so an early return added below
  // must destroy it first.
  const CValue situational = f.Call(tlf_ds_list_create);
  int32_t newly = -1;
  const int32_t n = Whole(f.Of(list, tlv_banters));
  for (int32_t b = 0; b < n; ++b) {
    if (f.Of(list, tlv_banter_seen)[b].Bool()) continue;
    // A banter with no required hitchhikers skips the loop and counts as having its riders.
    // Otherwise the loop stops at the first one missing.
    bool riders = true;
    const int32_t hhs = Whole(f.Of(list, tlv_banter_req_hhs)[b]);
    for (int32_t j = 0; j < hhs && riders; ++j) {
      riders = Game_CallByName(f, tlc_scr_hh_got, {f.Of(list, tlv_banter_req_hh)[b][j]}).Bool();
    }
    if (!riders) continue;
    const int32_t reqs = Whole(f.Of(list, tlv_banter_reqs)[b]);
    // Untagged banters go straight into the deck, which at this stage holds nothing else. That
    // lets the pool be shuffled on its own.
    if (reqs == 0) {
      f.Call(tlf_ds_list_add, {deck, CValue(b)});
      continue;
    }
    bool pass = true;
    // Every tag is tested, also after one fails.
    for (int32_t j = 0; j < reqs; ++j) {
      if (!banter_deck::Check(f, Game_TextOf(f.Of(list, tlv_banter_req)[b][j]))) pass = false;
    }
    if (!pass) continue;
    // Only the first tag decides the group. A banter with "newly_added" in a later position is
    // treated as situational. If several banters qualify, the last in table order takes the slot
    // and the earlier ones join neither list.
    if (Game_TextOf(f.Of(list, tlv_banter_req)[b][0]) == "newly_added") {
      newly = b;
    } else {
      f.Call(tlf_ds_list_add, {situational, CValue(b)});
    }
  }
  // Both lists are shuffled before they are joined. Shuffling afterwards would mix the situational
  // banters into the pool.
  f.Call(tlf_ds_list_shuffle, {deck});
  f.Call(tlf_ds_list_shuffle, {situational});
  const int32_t count = f.Call(tlf_ds_list_size, {situational}).Int();
  for (int32_t i = 0; i < count; ++i) {
    // Inserting at 0 pushes the pool back and reverses the situational order, which is harmless
    // after a shuffle: [4, 9] in front of [2, 7] becomes [9, 4, 2, 7].
    f.Call(tlf_ds_list_insert, {deck, CValue(0), f.Call(tlf_ds_list_find_value, {situational, CValue(i)})});
  }
  // Inserted last so that it ends up above the situational ones.
  if (newly != -1) f.Call(tlf_ds_list_insert, {deck, CValue(0), CValue(newly)});
  f.Call(tlf_ds_list_destroy, {situational});
}

QXL_SCRIPT(scr_banter_deck_draw) {
  using namespace talk_kit;
  const CValue deck = f.Of(Obj(f, "obj_stats_controller"), tlv_banter_deck);
  // An empty deck is reported and left empty; nothing is rebuilt here, so a new shuffle has to
  // come from elsewhere.
  if (f.Call(tlf_ds_list_size, {deck}).Int() <= 0) {
    Debug(f, "NO MORE BANTERS");
    return;
  }
  const CValue b = f.Call(tlf_ds_list_find_value, {deck, CValue(0)});
  // The flag is set and the entry removed before the banter is created, so a shuffle or draw set
  // off by that script could not pick the same banter again.
  f.Of(Obj(f, "obj_banter_list"), tlv_banter_seen)[b.Int()] = CValue(true);
  f.Call(tlf_ds_list_delete, {deck, CValue(0)});
  f.Call(qxl_Script_scr_create_banter, {b});
}

TLK_BIND_SCRIPT(scr_banter_check_req)
TLK_BIND_SCRIPT(scr_banter_deck_shuffle)
TLK_BIND_SCRIPT(scr_banter_deck_draw)
