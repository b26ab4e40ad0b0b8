// Keeps the draw deck's situation tags in step with the game: for each kind
// of change, the tags of the new situation are activated (adding their
// cards) and the stale ones deactivated (taking theirs out), then the deck
// gets its weighted shuffle. A tag stays active until an update of a kind
// that covers it; the low-gas, low-health, music and parents tags are
// looked at on every call, whatever the kind.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

namespace introspection_upkeep {

using namespace talk_kit;

// Holds the frame by reference, so it must not outlive the script call that made it.
struct Deck {
  const CScriptFrame& f;
  CValue deck;
  void Add(const std::string& tag) const { f.CallMethod(f.Of(deck, tlv_add_from_tag), {tag.c_str()}); }
  void Remove(const std::string& tag) const { f.CallMethod(f.Of(deck, tlv_remove_from_tag), {tag.c_str()}); }
  // Each active tag holding `part` once, re-reading the list's length as it goes.
  template <class Visit>
  void Pass(const char* part, Visit&& visit) const {
    const CValue tags = f.Of(deck, tlv_tags);
    // With item_a and item_b listed, removing item_a leaves one entry; `i` steps back to -1, the
    // loop raises it to 0, and item_b is visited. The visitor may remove no other tag than the one
    // it is given.
    for (int32_t i = 0; i < f.Call(tlf_ds_list_size, {tags}).Int(); ++i) {
      // The tag is copied into a string, so it stays usable after the visitor has removed the list
      // entry.
      const std::string tag = Game_TextOf(f.Call(tlf_ds_list_find_value, {tags, CValue(i)}));
      if (tag.find(part) == std::string::npos) continue;
      const int32_t before = f.Call(tlf_ds_list_size, {tags}).Int();
      visit(tag);
      // A removed entry moves the next one into its place: look at it too.
      if (f.Call(tlf_ds_list_size, {tags}).Int() < before) --i;
    }
  }
};

// Cuts out only the first occurrence: "item_item_x" becomes "item_x". A tag without the prefix
// comes back unchanged.
std::string AfterFirst(std::string tag, const char* prefix) {
  const size_t at = tag.find(prefix);
  if (at != std::string::npos) tag.erase(at, std::char_traits<char>::length(prefix));
  return tag;
}

std::string Str(const CScriptFrame& f, const CValue& v) { return Game_TextOf(f.Call(fn_string, {v})); }

bool CheckTag(const CScriptFrame& f, const std::string& tag) {
  return Game_CallByName(f, tlc_scr_road_event_deck_check_tag, {tag.c_str()}).Bool();
}

// A screen or table that is not there counts as holding nothing.
bool Here(const CScriptFrame& f, const char* name) { return Game_InstanceExists(f, name); }

// Each kind runs its own block and "all" runs every one. Adding an active tag or removing an
// inactive one changes no cards, so the blocks need not track what was set before.
void Update(const CScriptFrame& f, const CValue& stats, const std::string& kind) {
  const Deck d{f, f.Of(stats, tlv_introspection_deck)};
  auto runs = [&](const char* name) { return kind == name || kind == "all"; };
  if (runs("items")) {
    const CValue inventory = Obj(f, "obj_inventory");
    // Without the inventory nothing is added, but the pass below still tests the item tags already
    // active.
    const int32_t n = Here(f, "obj_inventory") ? Whole(f.Of(inventory, tlv_items)) : 0;
    for (int32_t i = 0; i < n; ++i) {
      const CValue entry = f.Of(inventory, tlv_item)[i];
      // An entry of -1 holds no item and has no name to look up.
      if (entry == -1) continue;
      d.Add("item_" + Game_TextOf(Game_CallByName(f, tlc_scr_item_get_dev_name, {entry})));
    }
    // Runs after the adding, so new tags are tested as well; a tag stays only while scr_item_got
    // confirms its item.
    d.Pass("item_", [&](const std::string& tag) {
      const std::string name = AfterFirst(tag, "item_");
      Debug(f, "found item name: " + name);
      const CValue id = Game_CallByName(f, tlc_scr_item_get_id, {name.c_str()});
      Debug(f, "got item id: " + Str(f, id));
      if (!Game_CallByName(f, tlc_scr_item_got, {id}).Bool()) d.Remove(tag);
    });
  }
  if (runs("hh")) {
    const CValue social = Obj(f, "obj_social_ui");
    const int32_t n = Here(f, "obj_social_ui") ? Whole(f.Of(social, tlv_slots)) : 0;
    for (int32_t i = 0; i < n; ++i) {
      const CValue hh = f.Of(social, tlv_slot_hh)[i];
      if (hh == -1) continue;
      d.Add("hh_" + Game_TextOf(Game_CallByName(f, tlc_scr_hh_get_dev_name, {hh})));
    }
    // The same scheme as for items, with scr_hh_got deciding which tags stay.
    d.Pass("hh_", [&](const std::string& tag) {
      const std::string name = AfterFirst(tag, "hh_");
      Debug(f, "found hh name: " + name);
      const CValue id = Game_CallByName(f, tlc_scr_hh_get_id, {name.c_str()});
      Debug(f, "got hh id: " + Str(f, id));
      if (!Game_CallByName(f, tlc_scr_hh_got, {id}).Bool()) d.Remove(tag);
    });
  }
  const CValue road = Obj(f, "obj_road_controller");
  // Activates the road's current value, then drops each tag of that prefix that CheckTag denies. A
  // field value of "x" under "env:" gives the tag "env:x".
  auto place = [&](const char* prefix, const CVariableBinding& field) {
    if (Here(f, "obj_road_controller")) d.Add(prefix + Game_TextOf(f.Of(road, field)));
    d.Pass(prefix, [&](const std::string& tag) {
      Debug(f, "got ENV tag: " + tag);
      if (!CheckTag(f, tag)) d.Remove(tag);
    });
  };
  if (runs("env")) place("env:", tlv_road_env);
  if (runs("road")) {
    place("road:", tlv_road_type);
    // Each branch adds one tag and removes the other, so the two are never both active afterwards.
    if (CheckTag(f, "day")) {
      d.Add("day");
      d.Remove("night");
    } else {
      d.Add("night");
      d.Remove("day");
    }
  }
  if (runs("trait")) {
    const CValue traits = Obj(f, "obj_trait_list");
    const int32_t n = Here(f, "obj_trait_list") ? Whole(f.Of(traits, tlv_traits)) : 0;
    // Clears the tags of every trait in the table, then adds back those held now. Cards of a kept
    // trait leave and return as new structs; ones already drawn stay out, because add finds them
    // in the pile.
    for (int32_t i = 0; i < n; ++i) d.Remove("trait_" + Game_TextOf(f.Of(traits, tlv_trait)[i]));
    const int32_t mine = Whole(f.Of(stats, tlv_traits));
    for (int32_t i = 0; i < mine; ++i) {
      // The stats hold a trait as an index into the trait table, so its name can be read only when
      // that table is there.
      const int32_t t = Whole(f.Of(stats, tlv_trait)[i]);
      if (n > 0) d.Add("trait_" + Game_TextOf(f.Of(traits, tlv_trait)[t]));
    }
  }
  if (runs("ailment")) {
    const CValue ailments = Obj(f, "obj_ailment_list");
    const int32_t n = Here(f, "obj_ailment_list") ? Whole(f.Of(ailments, tlv_ailments)) : 0;
    for (int32_t i = 0; i < n; ++i) d.Remove("ailment_" + Game_TextOf(f.Of(ailments, tlv_ailment)[i]));
    const int32_t mine = Whole(f.Of(stats, tlv_ailments));
    for (int32_t i = 0; i < mine; ++i) {
      const CValue a = f.Of(stats, tlv_ailment)[i];
      // The name comes from a script rather than the table, so held ailments are added even when
      // `n` is 0.
      d.Add("ailment_" + Game_TextOf(Game_CallByName(f, tlc_scr_ailment_get_dev_name, {a})));
    }
  }
  // Removing first and adding back only if the condition holds makes the tag follow the present
  // state.
  auto always = [&](const char* tag, bool holds) {
    d.Remove(tag);
    if (holds) d.Add(tag);
  };
  // The fallback of 1e9 counts as not low. The limit is included: 2 sets the tag, 3 does not.
  always("gas_low", Number(Game_CallByName(f, tlc_scr_stat_check, {"gas"}), 1e9) <= 2);
  always("durability_low", Number(Game_CallByName(f, tlc_scr_stat_check, {"durability"}), 1e9) <= 2);
  // The menu is tested first, so `playing` is not read from a missing object.
  always("music_playing", Here(f, "obj_music_menu") && f.Of(Obj(f, "obj_music_menu"), tlv_playing).Bool());
  always("bad_parent_relation", Number(f.Of(stats, tlv_phone_success_chance), 1e9) <= 20);
  // Must come last: the blocks above append cards at the bottom, and only the shuffle mixes them
  // in and brings weighted ones to the top. It runs even if no tag changed.
  f.CallMethod(f.Of(d.deck, tlv_shuffle));
}

}  // namespace introspection_upkeep

// No argument means "all". A kind that matches no block still refreshes the four tags checked on
// each call and shuffles the deck.
QXL_SCRIPT(scr_introspection_deck_update) {
  const std::string kind = f.Arg(0).IsUndefined() ? std::string("all") : Game_TextOf(f.Arg(0));
  QXL_WITH(w, f, talk_kit::Obj(f, "obj_stats_controller")) {
    introspection_upkeep::Update(f, w.SelfValue(), kind);
  }
}

TLK_BIND_SCRIPT(scr_introspection_deck_update)
