// Each encounter's attack deck: the cards whose requirements hold and whose
// level the road has reached, in as many copies as their rarity says, with
// the tutorial's and the rough road's cards on top; the draw that never
// repeats the card before, forces "all_attack" after empty road phases and
// turns a lethal resource card into "saving_grace"; and the card instance.
// Invariants: the deck belongs to its road event (a rebuild frees the list
// it replaces); no card row puts more than 100 copies in it; a draw ends
// after at most one rebuild, with a card or with none (-1).
#include <algorithm>
#include <cmath>
#include <string>

#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"

namespace attack_deck {

using namespace re_kit;

constexpr double kMaxCopies = 100;
constexpr int kDsTypeList = 2;

double CardId(const CScriptFrame& f, const char* key) {
  return Number(f.Call(qxl_Script_scr_road_event_attack_card_get_id, {CValue(key)}), -1);
}

// A card the deck or the draw needs by key: -1 (and one line) when the table lacks it.
double Required(const CScriptFrame& f, const char* key) {
  const double id = CardId(f, key);
  if (id < 0) {
    const std::string line = std::string("attack card \"") + key + "\" is not in the card table";
    f.Call(refn_show_debug_message, {CValue(line.c_str())});
  }
  return id;
}

bool IsList(const CScriptFrame& f, const CValue& deck) {
  return IsNumber(deck) || deck.Kind() == VALUE_REF ? f.Call(refn_ds_exists, {deck, CValue(kDsTypeList)}).Bool()
                                                    : false;
}

double Size(const CScriptFrame& f, const CValue& deck) {
  return IsList(f, deck) ? Number(f.Call(refn_ds_list_size, {deck})) : 0;
}

}  // namespace attack_deck

QXL_SCRIPT(scr_road_event_attack_card_get_id) {
  using namespace re_kit;
  const CValue list = Obj(f, "obj_road_event_card_list");
  const CValue keys = f.Of(list, re_card);
  const double cards = Number(f.Of(list, re_cards));
  double found = -1;
  if (f.Arg(0).Text() != nullptr) {
    for (double i = 0; i < cards && found < 0; ++i) {
      if (Is(At(keys, i), f.Arg(0).Text())) found = i;
    }
  }
  f.Return(CValue(found));
}

QXL_SCRIPT(scr_road_event_create_attack_deck) {
  using namespace attack_deck;
  const CValue event = f.Arg(0);
  const CValue old = Carried(f, event, re_attack_deck);
  if (IsList(f, old)) f.Call(refn_ds_list_destroy, {old});
  const CValue deck = f.Call(refn_ds_list_create);
  f.Of(event, re_attack_deck) = deck;
  const CValue list = Obj(f, "obj_road_event_card_list");
  const double cards = Number(f.Of(list, re_cards));
  const double roadLevel = Number(Read(f, "obj_road_controller", re_road_level));
  const bool speakers = UpgradeInstalled(f, "speakers");
  const CValue keys = f.Of(list, re_card), reqs = f.Of(list, re_card_reqs), req = f.Of(list, re_card_req);
  const CValue levels = f.Of(list, re_card_level), rarities = f.Of(list, re_card_rarity);
  const TagWorld world = RoadEvent_TagWorld(f);
  for (double i = 0; i < cards; ++i) {
    const double n = Number(At(reqs, i));
    double passing = 0;
    for (double j = 0; j < n; ++j) {
      if (RoadEvent_CheckTag(f, At(req, i, j), world)) passing += 1;
    }
    if (passing != n || !(roadLevel >= Number(At(levels, i)))) continue;
    double copies = Number(At(rarities, i));
    const std::string key = Text(At(keys, i));
    if (key == "race_music" || key == "race_inspire" || key == "race_happy") copies *= 2;
    if (key == "playing_music" && speakers) copies += 1;
    copies = std::clamp(std::trunc(copies), 0.0, kMaxCopies);
    for (double k = 0; k < copies; ++k) f.Call(refn_ds_list_add, {deck, CValue(i)});
  }
  f.Call(refn_ds_list_shuffle, {deck});
  if (Is(Read(f, "obj_road_controller", re_road_type), "rough") && !Flag(Global(re_RACING))) {
    const double id = Required(f, "rough_road_shields");
    if (id >= 0) f.Call(refn_ds_list_insert, {deck, CValue(0), CValue(id)});
  }
  const CValue counters = Read(f, "obj_stats_controller", re_counter);
  if (!Flag(At(counters, 37)) && !Flag(Global(re_SKIP_TUTORIALS))) {
    const double id = Required(f, "tractor_humming");
    if (id >= 0) f.Call(refn_ds_list_insert, {deck, CValue(0), CValue(id)});
  }
}

QXL_SCRIPT(scr_road_event_draw_attack_card) {
  using namespace attack_deck;
  const CValue event = f.Arg(0);
  auto rebuild = [&] { f.Call(qxl_Script_scr_road_event_create_attack_deck, {event}); };
  auto deck = [&] { return Carried(f, event, re_attack_deck); };
  auto top = [&] { return Number(f.Call(refn_ds_list_find_value, {deck(), CValue(0)}), -1); };
  if (Size(f, deck()) <= 0) rebuild();
  if (Size(f, deck()) <= 0) {
    f.Return(CValue(-1));
    return;
  }
  double card = top();
  // A repeat is discarded; once the repeats have emptied the deck and it has
  // been rebuilt, a repeat is accepted, so a deck of one card cannot loop.
  bool rebuilt = false;
  while (card == Number(f.Of(event, re_last_attack_card_id), -1) && !rebuilt) {
    f.Call(refn_ds_list_delete, {deck(), CValue(0)});
    if (Size(f, deck()) <= 0) {
      rebuild();
      rebuilt = true;
      if (Size(f, deck()) <= 0) {
        f.Return(CValue(-1));
        return;
      }
    }
    card = top();
  }
  f.Of(event, re_last_attack_card_id) = CValue(card);
  if (Number(f.Of(event, re_last_turn_attacks), 99) == 0) {
    const double zero = Number(f.Of(event, re_last_turn_attacks_zero)) + 1;
    f.Of(event, re_last_turn_attacks_zero) = CValue(zero);
    if (zero >= Number(f.Of(event, re_last_turn_attacks_zero_max), 2)) {
      f.Of(event, re_last_turn_attacks_zero) = CValue(0);
      const double all = Required(f, "all_attack");
      if (all >= 0) card = all;
    }
  }
  f.Call(refn_ds_list_delete, {deck(), CValue(0)});
  f.Call(refn_ds_list_add, {deck(), CValue(card)});
  const CValue list = Obj(f, "obj_road_event_card_list");
  if (Is(At(f.Of(list, re_card_type), card), "stat_change")) {
    const CValue stat = At(f.Of(list, re_card_stat), card);
    const double amount = Number(At(f.Of(list, re_card_amount), card));
    if (amount < 0 && Number(Call(f, recall_scr_stat_check, {stat}), 0) <= std::fabs(amount)) {
      const double grace = Required(f, "saving_grace");
      if (grace >= 0) card = grace;
    }
  }
  f.Return(CValue(card));
}

QXL_SCRIPT(scr_road_event_create_attack_card) {
  using namespace attack_deck;
  if (f.self == nullptr) return;
  const CValue me = Designate(f.self);
  const double id = Number(f.Call(qxl_Script_scr_road_event_draw_attack_card, {me}), -1);
  // No card to draw: the road phase goes on as if one had played out.
  if (id < 0) return;
  const CValue card =
      f.Call(refn_instance_create_depth, {CValue(0), CValue(0), CValue(0), Obj(f, "obj_road_event_card")});
  f.Self(re_attack_card) = card;
  const CValue list = Obj(f, "obj_road_event_card_list");
  f.Of(card, re_card_id) = CValue(id);
  f.Of(card, re_title) = At(f.Of(list, re_card_name), id);
  f.Of(card, re_desc) = At(f.Of(list, re_card_desc), id);
  f.Of(card, re_card_name) = At(f.Of(list, re_card), id);
  f.Of(card, re_card_type) = At(f.Of(list, re_card_type), id);
  f.Of(card, re_re) = me;
}

RE_BIND_SCRIPT(scr_road_event_attack_card_get_id)
RE_BIND_SCRIPT(scr_road_event_create_attack_deck)
RE_BIND_SCRIPT(scr_road_event_draw_attack_card)
RE_BIND_SCRIPT(scr_road_event_create_attack_card)
