// Reading and applying a reward string ("energy:1,item:tent,honk"): every
// entry is read first, its chance rolled, then the "You received:" message is
// made and the entries are applied left to right, each recorded on it.
// Invariants: "none" makes nothing; every entry counts in `rewards`, a failed
// or malformed one as "none"; the message is destroyed at once when nothing
// was received; reading and applying are linear in the string's length.
#include <string>
#include <vector>

#include "game/inventory/RewardKit.h"

namespace give_reward {

using namespace reward_kit;

// Turns the parts of a reward text into game effects and into the parallel arrays of one message
// object. Read makes one Entry from each part and settles its chance and sign; Apply then acts on
// that Entry and writes its details under the same index, so index i means the same entry in the
// vector and on the message. An Entry starts as "none" and stays or becomes so when no type is
// found, its roll fails or a needed number has no digit. A type that IsPlainType does not list is
// taken as the name of a stat with a signed amount.
struct Entry {
  std::string type = "none";
  std::string posneg = "neutral";
  std::string value;
  double amount = 0;
};

// Types that carry no signed amount. A new non-numeric branch in Apply needs its type here too, or
// Read looks for digits in its value and turns an entry without one into "none".
bool IsPlainType(const std::string& t) {
  static const char* const kPlain[] = {"item",        "ailment",        "trait", "quest",    "road_event", "music",
                                       "skill_point", "clear_ailments", "honk",  "stop_car", "event",      "none"};
  for (const char* p : kPlain) {
    if (t == p) return true;
  }
  return false;
}

// The number the digits of a text make (others dropped); false without a digit.
bool Digits(const std::string& text, double* out) {
  double n = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      n = n * 10 + (c - '0');
      any = true;
    }
  }
  *out = n;
  return any;
}

Entry Read(const CScriptFrame& f, const std::string& text) {
  Entry e;
  const size_t colon = text.find(':');
  // A colon at the very end counts as no type, so "item:" stays "none"; only the three words
  // tested below work without a colon.
  if (colon == std::string::npos || colon + 1 == text.size()) {
    Debug(f, "didn't find any type for the reward");
    if (text == "stop_car" || text == "clear_ailments" || text == "honk") e.type = text;
  } else {
    e.type = text.substr(0, colon);
  }
  Debug(f, text);
  Debug(f, "TYPE: " + e.type);
  // The value: the entry without its first "type:" (the whole entry without one).
  e.value = text;
  const std::string head = e.type + ":";
  const size_t at = text.find(head);
  if (at != std::string::npos) e.value.erase(at, head.size());
  // The chance is cut off before the amount is read, or their digits would run together. For
  // "energy:-5%50" the value is "-5%50", the chance 50, the remaining value "-5" and the amount
  // -5.
  const size_t percent = e.value.find('%');
  if (percent != std::string::npos) {
    double chance = 0;
    const bool readable = Digits(e.value.substr(percent), &chance);
    e.value.erase(percent);
    if (!readable) {
      Debug(f, "reward entry \"" + text + "\": its chance has no digit, it gives nothing");
      e.type = "none";
    } else if (!Yes(Game_CallByName(f, rwcall_scr_percent_chance, {CValue(chance)}))) {
      e.type = "none";
    }
  }
  // A failed entry leaves with posneg still "neutral" and amount still 0.
  if (e.type == "none") return e;
  if (e.type == "item")
    Debug(f, "ITEM: " + e.value);
  else if (e.type == "ailment")
    Debug(f, "AILMENT: " + e.value);
  else if (e.type == "trait")
    Debug(f, "TRAIT: " + e.value);
  else if (e.type == "quest")
    Debug(f, "QUEST: " + e.value);
  else if (e.type == "road_event")
    Debug(f, "ROAD_EVENT: " + e.value);
  else if (e.type == "music")
    Debug(f, "MUSIC");
  else if (e.type == "skill_point")
    Debug(f, "SKILL POINT");
  else if (e.type == "clear_ailments" || e.type == "honk" || e.type == "stop_car")
    Debug(f, "STOP CAR");
  else if (e.type == "event")
    Debug(f, "EVENT REWARD");
  else if (!IsPlainType(e.type)) {
    if (!Digits(e.value, &e.amount)) {
      Debug(f, "reward entry \"" + text + "\": its amount has no digit, it gives nothing");
      e.type = "none";
      return e;
    }
    // Digits drops the minus sign, so the sign is looked up separately and put back here.
    const bool negative = e.value.find('-') != std::string::npos;
    if (negative) e.amount = -e.amount;
    e.posneg = negative ? "negative" : "positive";
    Debug(f, "AMOUNT: " + Game_TextOf(f.Call(fn_string, {CValue(e.amount)})));
  }
  return e;
}

void Honk(const CScriptFrame& f) {
  const CValue car = Global(rwv_CURRENT_CAR).Get();
  const char* horn = car == CValue(2) ? "snd_horn_car_2" : car == CValue(1) ? "snd_horn_car_1" : "snd_horn";
  Sound(f, horn);
}

// Sounds for a loss in one of these four stats; Apply calls it only for a negative amount, and a
// loss in another stat is silent.
void HitSound(const CScriptFrame& f, const std::string& type) {
  if (type == "money") Game_CallByName(f, rwcall_scr_re_sound_hit_money);
  if (type == "energy") Game_CallByName(f, rwcall_scr_re_sound_hit_energy);
  if (type == "durability") Game_CallByName(f, rwcall_scr_re_sound_hit_durability);
  if (type == "gas") Game_CallByName(f, rwcall_scr_re_sound_hit_gas);
}

// Calls a script of another part with the road controller(s) as self.
void AsRoadController(const CScriptFrame& f, const CVariableBinding& name, CArgs args) {
  // The arguments were built by the caller, so lookups inside them ran with the caller's self;
  // only the named script runs as the controller, and its result is dropped.
  QXL_WITH(w, f, Obj(f, "obj_road_controller")) {
    CValue result;
    CScriptFrame as(Script_Instance(w.Self()), Script_Instance(w.Other()), &result.v, 0, nullptr, "with", 0);
    Game_CallByName(as, name, args);
  }
}

void Apply(const CScriptFrame& f, const CValue& message, int32_t i, Entry& e, const std::string& source) {
  const CValue value(e.value.c_str());
  const std::string& t = e.type;
  if (t == "item") {
    Game_CallByName(f, rwcall_scr_item_award, {value});
    f.Of(message, rwv_reward_item)[i] = value;
  } else if (t == "ailment") {
    Game_CallByName(f, rwcall_scr_ailment_add, {value});
    const CValue id = Game_CallByName(f, rwcall_scr_ailment_get_id, {value});
    // Replaces the "neutral" that the main loop stored for this entry, which is why the loop
    // writes posneg before it calls Apply.
    f.Of(message, rwv_reward_posneg)[i] = Game_CallByName(f, rwcall_scr_ailment_get_type, {id});
    f.Of(message, rwv_reward_ailment)[i] = value;
  } else if (t == "trait") {
    Game_CallByName(f, rwcall_scr_trait_gain, {value});
    f.Of(message, rwv_reward_trait)[i] = value;
  } else if (t == "quest") {
    Game_CallByName(f, rwcall_scr_create_quest_window, {Game_CallByName(f, rwcall_scr_quest_get_id, {value})});
    f.Of(message, rwv_reward_posneg)[i] = CValue("positive");
    f.Of(message, rwv_reward_ailment)[i] = value;
  } else if (t == "road_event") {
    AsRoadController(f, rwcall_scr_road_controller_start_road_event,
                     {Game_CallByName(f, rwcall_scr_road_event_enemy_get_id, {value})});
  } else if (t == "music") {
    Game_CallByName(f, rwcall_scr_music_unlock, {value});
  } else if (t == "skill_point") {
    // The second point needs both the trait and "quest" as the script's second argument; from
    // another source the trait changes nothing.
    if (GotTrait(f, "social_drinker") && source == "quest") {
      Game_CallByName(f, rwcall_scr_create_passive_effect_flash_trait,
                      {Game_CallByName(f, rwcall_scr_trait_get_id, {"social_drinker"})});
      Game_CallByName(f, rwcall_scr_gain_skill_point, {CValue(2)});
    } else {
      Game_CallByName(f, rwcall_scr_gain_skill_point, {CValue(1)});
    }
  } else if (t == "clear_ailments") {
    Game_CallByName(f, rwcall_scr_ailment_cure_all);
  } else if (t == "honk") {
    Honk(f);
  } else if (t == "stop_car") {
    // In another mode the entry has no effect, yet it still counts as received.
    if (Is(f.Of(Obj(f, "obj_road_controller"), var_mode), "road")) {
      AsRoadController(f, rwcall_scr_car_stop, {"inventory"});
    }
  } else if (!IsPlainType(t)) {
    Game_CallByName(f, rwcall_scr_stat_change, {CValue(t.c_str()), CValue(e.amount)});
    f.Of(message, rwv_reward_amount)[i] = CValue(e.amount);
    if (e.amount < 0) HitSound(f, t);
  }
}

}  // namespace give_reward

QXL_SCRIPT(scr_give_reward) {
  using namespace give_reward;
  const std::string source = f.Arg(1).IsUndefined() ? "none" : Game_TextOf(f.Arg(1));
  const CValue text = f.Arg(0);
  if (Is(text, "none")) return;
  const CValue parts = Game_CallByName(f, rwcall_scr_string_get_tags_arr, {text});
  std::vector<Entry> entries;
  // Anything but an array counts as no entries: the message is still created, then destroyed at
  // the end.
  const int32_t n = parts.Kind() == VALUE_ARRAY ? parts.Length() : 0;
  entries.reserve(size_t(n));
  // All chances are rolled before the first entry is applied, so an applied entry cannot influence
  // the roll of a later one.
  for (int32_t i = 0; i < n; ++i) entries.push_back(Read(f, Game_TextOf(parts[i])));
  const CValue message =
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(-2), Obj(f, "obj_reward_message")});
  f.Of(message, rwv_rewards) = CValue(n);
  bool received = false;
  for (int32_t i = 0; i < n; ++i) {
    Entry& e = entries[size_t(i)];
    f.Of(message, rwv_reward_type)[i] = CValue(e.type.c_str());
    f.Of(message, rwv_reward_posneg)[i] = CValue(e.posneg.c_str());
    // Judged by type alone, not by what Apply achieves: one entry that is not "none" keeps the
    // message.
    if (e.type != "none") received = true;
    Apply(f, message, i, e, source);
  }
  if (!received) f.Call(fn_instance_destroy, {message});
}

GRID_BIND_SCRIPT(scr_give_reward)
