// The introspection decks: a draw deck and the discard pile, each a list of
// card structs (top first) and a list of active tags. Invariants: a deck
// never holds a card index twice; the draw deck never takes a card the
// discard pile holds; the pile's only tag is "basic", so a card that is not
// "basic" is drawn at most once a run. An index outside the table is
// refused with a debug line (a saved run may name a card that is gone).
#include <string>
#include <utility>
#include <vector>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/talk/TalkNames.h"
#include "game/talk/TalkScripts.h"

namespace introspection_deck {

using namespace talk_kit;

CValue Table(const CScriptFrame& f) { return Obj(f, "obj_introspection_list"); }
// Callers test the result's Obj() against null before use, so a deck also works while no pile is
// set.
CValue Pile(const CScriptFrame& f) { return f.Of(Obj(f, "obj_stats_controller"), tlv_introspection_discard_pile); }
CValue Cards(const CScriptFrame& f) { return f.Self(tlv_deck); }
int32_t Size(const CScriptFrame& f, const CValue& list) { return f.Call(tlf_ds_list_size, {list}).Int(); }
CValue At(const CScriptFrame& f, const CValue& list, int32_t i) {
  return f.Call(tlf_ds_list_find_value, {list, CValue(i)});
}
std::string Str(const CScriptFrame& f, const CValue& v) { return Game_TextOf(f.Call(fn_string, {v})); }

// Compares the cards' table indices, not the card structs, so two structs built from the same
// index count as one card. It takes the list as an argument because add searches both its own deck
// and the pile's.
bool Holds(const CScriptFrame& f, const CValue& cards, const CValue& id) {
  const int32_t n = Size(f, cards);
  for (int32_t i = 0; i < n; ++i) {
    if (CValue(f.Of(At(f, cards, i), tlv_introspection_id)) == id) return true;
  }
  return false;
}

// Text and undefined are refused by kind before Real() reads a number. With 12 records, 0 and 11
// pass; 12, -1 and 3.5 do not.
bool InTable(const CScriptFrame& f, const CValue& id) {
  const uint32_t k = id.Kind();
  if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64) return false;
  const double i = id.Real();
  // The range tests stand before the int64 cast: a huge value or NaN fails them first, and casting
  // either would be undefined behaviour.
  return i >= 0 && i < f.Of(Table(f), tlv_introspections).Real() && i == double(int64_t(i));
}

}  // namespace introspection_deck

// The index is used unchecked here, so InTable must have passed first, as it has in add. The tags
// are copied onto the card, which lets remove_from_tag work from the card alone.
QXL_CONSTRUCTOR(struct_introspection_card) {
  const CValue table = introspection_deck::Table(f), id = f.Arg(0);
  f.Self(tlv_introspection_id) = id;
  const int32_t n = talk_kit::Whole(f.Of(table, tlv_introspection_tags)[id.Int()]);
  // On a card this field is the number of tags; on a deck the same field is the list of active
  // tags.
  f.Self(tlv_tags) = CValue(n);
  for (int32_t j = 0; j < n; ++j) f.Self(tlv_tag)[j] = CValue(f.Of(table, tlv_introspection_tag)[id.Int()][j]);
}

// Marks "basic" active without adding cards. Without that entry, remove_from_tag("basic") would
// return early on the pile and create_new_deck would free nothing.
QXL_SCRIPT(struct_introspection_deck_discard_pile_setup) {
  f.Call(tlf_ds_list_add, {f.Self(tlv_tags), CValue("basic")});
}

QXL_SCRIPT(struct_introspection_deck_check_card) {
  f.Return(CValue(introspection_deck::Holds(f, f.Self(tlv_deck), f.Arg(0))));
}

// Takes a table index, not a card struct. A card already held is refused silently, so callers may
// offer the same index repeatedly.
QXL_SCRIPT(struct_introspection_deck_add) {
  using namespace introspection_deck;
  const CValue id = f.Arg(0);
  if (!InTable(f, id)) {
    Debug(f, "no introspection card " + Str(f, id) + " in the table: not added");
    return;
  }
  bool can = true;
  // Only the draw deck looks into the pile; the pile needs just the check of its own cards below.
  if (!f.Self(tlv_is_discard_pile).Bool()) {
    const CValue pile = Pile(f);
    if (pile.Obj() != nullptr && Holds(f, f.Of(pile, tlv_deck), id)) can = false;
  }
  if (Holds(f, Cards(f), id)) can = false;
  if (!can) return;
  // The new card goes to the end, which is the bottom, since draw takes position 0.
  f.Call(tlf_ds_list_add, {Cards(f), f.New(qxl_id_struct_introspection_card, {id})});
  Debug(f, "added " + Game_TextOf(f.Of(Table(f), tlv_name)[id.Int()]));
}

// Takes the card struct as it sits in the list, not its index; remove_from_tag passes the very
// values it read from there.
QXL_SCRIPT(struct_introspection_deck_remove) {
  using namespace introspection_deck;
  const CValue at = f.Call(tlf_ds_list_find_index, {Cards(f), f.Arg(0)});
  if (at.Real() >= 0) {
    f.Call(tlf_ds_list_delete, {Cards(f), at});
    Debug(f, "removed a card");
  } else {
    Debug(f, "didnt find a card to remove)");
  }
}

// Activates a tag and offers add each card that carries it. A tag without cards becomes active all
// the same.
QXL_SCRIPT(struct_introspection_deck_add_from_tag) {
  using namespace introspection_deck;
  const CValue tag = f.Arg(0), tags = f.Self(tlv_tags);
  const bool active = f.Call(tlf_ds_list_find_index, {tags, tag}).Real() >= 0;
  // "basic" goes on even when active, because create_new_deck uses this call to bring the basic
  // cards back. Other tags stop here, so repeating them changes nothing.
  if (active && !IsText(tag, "basic")) return;
  if (!active) f.Call(tlf_ds_list_add, {tags, tag});
  // The table's tag rows read once: the walk compares texts, not variables.
  const CValue table = Table(f);
  const int32_t n = Whole(f.Of(table, tlv_introspections));
  const CValue counts = f.Of(table, tlv_introspection_tags), rows = f.Of(table, tlv_introspection_tag);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t count = Whole(counts[i]);
    // A record without tags never had a tag row written, so its row must not be read.
    if (count <= 0) continue;
    const CValue row = rows[i];
    for (int32_t j = 0; j < count; ++j) {
      // Going through add keeps the deck's rules: a row naming the tag twice, or a card another
      // tag brought in, still gives one card.
      if (row[j] == tag) f.CallMethod(f.Self(tlv_add), {CValue(i)});
    }
  }
}

// An inactive tag returns before any card is looked at, so callers need not check first. One
// matching tag is enough to take a card out, whatever its other tags are.
QXL_SCRIPT(struct_introspection_deck_remove_from_tag) {
  using namespace introspection_deck;
  const CValue tag = f.Arg(0), tags = f.Self(tlv_tags);
  Debug(f, "started remove from tag");
  const CValue idx = f.Call(tlf_ds_list_find_index, {tags, tag});
  if (idx.Real() < 0) return;
  Debug(f, "found tag: " + Game_TextOf(tag) + " at index: " + Str(f, idx));
  // Matches are collected first and removed after the walk; deleting during it would shift later
  // cards down, skip some and leave `n` too high.
  std::vector<CValue> listed;
  const CValue cards = Cards(f);
  const int32_t n = Size(f, cards);
  for (int32_t i = 0; i < n; ++i) {
    Debug(f, "checking card " + Str(f, CValue(i)));
    const CValue card = At(f, cards, i);
    const int32_t count = Whole(f.Of(card, tlv_tags));
    for (int32_t j = 0; j < count; ++j) {
      if (CValue(f.Of(card, tlv_tag)[j]) == tag) {
        Debug(f, "found matching tag!");
        listed.push_back(card);
      }
    }
  }
  for (const CValue& card : listed) f.CallMethod(f.Self(tlv_remove), {card});
  // The pile keeps its tag so that the next refill can pass the active test again. `idx` still
  // holds here, since the removals touched the cards and not the tags.
  if (!f.Self(tlv_is_discard_pile).Bool()) f.Call(tlf_ds_list_delete, {tags, idx});
}

// Shuffles at random, then swaps the weighted cards to the front in table order. With ids 5, 2, 7,
// 3 and weighted order 3, 7, the first swap gives 3, 2, 7, 5 and the second 3, 7, 2, 5.
QXL_SCRIPT(struct_introspection_deck_shuffle) {
  using namespace introspection_deck;
  const CValue cards = Cards(f), table = Table(f);
  f.Call(tlf_ds_list_shuffle, {cards});
  // The cards' indices read once, kept in step with the swaps.
  const int32_t n = Size(f, cards);
  std::vector<double> ids(size_t(n > 0 ? n : 0));
  for (int32_t j = 0; j < n; ++j) ids[size_t(j)] = CValue(f.Of(At(f, cards, j), tlv_introspection_id)).Real();
  int32_t front = 0;
  const int32_t weighted = Whole(f.Of(table, tlv_weighted_introspections));
  const CValue order = f.Of(table, tlv_weighted_introspection);
  for (int32_t k = 0; k < weighted; ++k) {
    const double w = order[k].Real();
    for (int32_t j = 0; j < n; ++j) {
      if (ids[size_t(j)] != w) continue;
      if (j != front) {
        const CValue top = At(f, cards, front), card = At(f, cards, j);
        f.Call(tlf_ds_list_replace, {cards, CValue(front), card});
        f.Call(tlf_ds_list_replace, {cards, CValue(j), top});
        // Must mirror the two replaces above, or later passes would match an index to the wrong
        // card.
        std::swap(ids[size_t(front)], ids[size_t(j)]);
      }
      // Moves on only for a card that was found, so weighted cards missing from the deck leave no
      // gap. One match is enough, as an index occurs once.
      ++front;
      break;
    }
  }
}

// The pile must let go of its basic cards first, or add would refuse them as discarded. Cards
// without "basic" stay in the pile.
QXL_SCRIPT(struct_introspection_deck_create_new_deck) {
  const CValue pile = introspection_deck::Pile(f);
  if (pile.Obj() != nullptr) f.CallMethod(f.Of(pile, tlv_remove_from_tag), {"basic"});
  f.CallMethod(f.Self(tlv_add_from_tag), {"basic"});
}

// Returns the top card's table index, or -1 when even a refill leaves the deck empty.
QXL_SCRIPT(struct_introspection_deck_draw) {
  using namespace introspection_deck;
  const CValue cards = Cards(f);
  if (Size(f, cards) <= 0) f.CallMethod(f.Self(tlv_create_new_deck));
  // Without any "basic" card the refill brings nothing: no card.
  if (Size(f, cards) <= 0) {
    f.Return(CValue(-1));
    return;
  }
  const CValue id = f.Of(At(f, cards, 0), tlv_introspection_id);
  f.Call(tlf_ds_list_delete, {cards, CValue(0)});
  if (!f.Self(tlv_is_discard_pile).Bool()) {
    const CValue pile = Pile(f);
    // The pile builds its own card from the index. The draw deck has already dropped its card, so
    // the index is never in both.
    if (pile.Obj() != nullptr) f.CallMethod(f.Of(pile, tlv_add), {id});
  }
  f.Return(id);
}

// Each deck starts as an empty draw deck. A discard pile also needs its flag set and
// discard_pile_setup called.
QXL_CONSTRUCTOR(struct_introspection_deck) {
  f.Self(tlv_deck) = f.Call(tlf_ds_list_create);
  f.Self(tlv_tags) = f.Call(tlf_ds_list_create);
  f.Self(tlv_is_discard_pile) = CValue(false);
  f.Self(tlv_discard_pile_setup) = f.Method(&qxl_Script_struct_introspection_deck_discard_pile_setup);
  f.Self(tlv_check_card) = f.Method(&qxl_Script_struct_introspection_deck_check_card);
  f.Self(tlv_add) = f.Method(&qxl_Script_struct_introspection_deck_add);
  f.Self(tlv_remove) = f.Method(&qxl_Script_struct_introspection_deck_remove);
  f.Self(tlv_add_from_tag) = f.Method(&qxl_Script_struct_introspection_deck_add_from_tag);
  f.Self(tlv_remove_from_tag) = f.Method(&qxl_Script_struct_introspection_deck_remove_from_tag);
  f.Self(tlv_shuffle) = f.Method(&qxl_Script_struct_introspection_deck_shuffle);
  f.Self(tlv_draw) = f.Method(&qxl_Script_struct_introspection_deck_draw);
  f.Self(tlv_create_new_deck) = f.Method(&qxl_Script_struct_introspection_deck_create_new_deck);
}

TLK_BIND_SCRIPT(struct_introspection_card)
TLK_BIND_SCRIPT(struct_introspection_deck)
