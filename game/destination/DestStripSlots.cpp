// Filling one slot of the next destination's strip: a building of an option
// kind, or a person with the prop behind it; and the three look-ups over the
// strip. Invariants: a filler never changes `next_dest_options` (its caller
// counts); a slot starts at option x - x_extra on the strip; the look-ups read
// the road controller's arrays, whoever calls them, and answer -1 for none.
#include <vector>

#include "game/destination/SceneKit.h"

namespace dest_strip_slots {

using namespace dest_scene;

// Writes one strip slot into parallel arrays and searches those arrays. The two fillers and
// scr_dest_add_bg_sprite write to the calling instance, so they have to run as the road controller
// for the look-ups, which fetch that controller themselves, to see the result. A building records
// whether a hitchhiker may wait at it, which scr_dest_find_unoccupied_building reads later. A
// person may also get a backdrop sprite, depending on two flags that the controller keeps between
// calls.
constexpr int kSprPerson = 1652, kSprMountainProp = 1614, kSprFestivalGateFront = 938;

CValue ListAt(const CScriptFrame& f, const CVariableBinding& column, const CValue& k) {
  return f.Of(Dest_List(f), column)[k.Int()].Get();
}

}  // namespace dest_strip_slots

// slot, option kind key, x where the option starts, the destination's type.
QXL_SCRIPT(scr_dest_add_building) {
  using namespace dest_strip_slots;
  const int32_t s = f.Arg(0).Int();
  CValue key = f.Arg(1);
  const double x = R(f.Arg(2));
  const CValue env = Opt(f, 3);
  CValue id = OptionId(f, key);
  // Key and id are swapped together so that every column below describes rehab_home. The slot
  // stores the new key too, so a search for "rehab" does not find it.
  if (id == OptionId(f, "rehab") && Exists(f, "obj_character_creation")) {
    key = CValue("rehab_home");
    id = OptionId(f, key);
  }
  f.Self(dsv_next_dest_option_type)[s] = CValue("building");
  f.Self(dsv_next_dest_option)[s] = key;
  f.Self(dsv_next_dest_option_id)[s] = id;
  const CValue sprite = f.Call(qxl_Script_scr_destination_option_get_sprite, {key});
  f.Self(dsv_next_dest_option_sprite)[s] = sprite;
  const double w = SprW(f, sprite);
  f.Self(dsv_next_dest_option_h)[s] = CValue(SprH(f, sprite));
  const double pre = R(ListAt(f, dn_option_pre_extra_x, id));
  const double post = R(ListAt(f, dn_option_post_extra_x, id));
  // The interact point is measured from 64. With x 500, pre 10 and interact x 100, extra is 36 and
  // the option's x is 546; taking extra off again gives 510, the start after the leading space.
  // scr_dest_option_get_world_x relies on this pair when it subtracts x_extra.
  const double extra = -64 + R(ListAt(f, dn_option_interact_x, id));
  f.Self(dsv_next_dest_option_x_extra)[s] = CValue(extra);
  f.Self(dsv_next_dest_option_x)[s] = CValue(x + pre + extra);
  // The exit and the graveyard count as occupied whatever their row allows, so no hitchhiker is
  // ever placed there through the unoccupied look-up.
  const bool occupied =
      !Flag(ListAt(f, dn_option_allow_hh, id)) || IsText(key, "dest_leave") || IsText(key, "graveyard");
  f.Self(dsv_next_dest_option_hh_occupied)[s] = CValue(occupied);
  // The width includes the space on both sides: a sprite of 300 with pre 10 and post 20 takes 330.
  f.Self(dsv_next_dest_option_w)[s] = CValue(w + pre + post);
  f.Self(dsv_next_dest_option_draw_x)[s] = CValue(0);
  // The gate's front is a separate object placed at the option x, so that column must be written
  // first.
  if (IsText(key, "festival_gate")) {
    Call(f, dsc_scr_create_road_temp_object,
         {CValue(kSprFestivalGateFront), f.Self(dsv_next_dest_option_x)[s].Get(), CValue(0), CValue(true),
          CValue(false)});
  }
  Call(f, dsc_scr_destination_create_option_asset, {id, CValue(s), env});
}

// slot, person id, x, environment key, quest (-1), no-prop flag (false).
QXL_SCRIPT(scr_dest_add_person) {
  using namespace dest_strip_slots;
  const int32_t s = f.Arg(0).Int();
  const CValue pid = f.Arg(1);
  const double x = R(f.Arg(2));
  const CValue env = Opt(f, 3);
  const CValue questArg = Opt(f, 4);
  // An omitted quest and an unset one both become -1, the value that the tests below take as no
  // quest.
  const CValue quest = questArg.IsUndefined() || questArg.Kind() == VALUE_UNSET ? CValue(-1) : questArg;
  const bool noProp = OptFlag(f, 5);
  const bool loading = GlobalFlag(dsv_IS_LOADING);
  f.Self(dsv_next_dest_option_person_id)[s] = pid;
  f.Self(dsv_next_dest_option_id)[s] = CValue(-1);
  const CValue p = Call(f, dsc_scr_create_person, {pid});
  // The new person may not be live. The slot is filled all the same, but writes to the instance
  // itself are guarded by Live.
  if (Live(f, p)) f.Of(p, dsv_quest) = quest;
  f.Self(dsv_next_dest_option_person)[s] = p;
  // The recurring character has three person ids, the plain key and two suffixed ones; a match
  // with one of them marks the instance.
  for (const char* suffix : {"", "_drinking", "_laying"}) {
    if (pid == PersonId(f, std::string(kRecurringKey) + suffix) && Live(f, p)) {
      f.Of(p, dsv_recurring_character) = CValue(true);
    }
  }
  f.Self(dsv_next_dest_option_type)[s] = CValue("person");
  f.Self(dsv_next_dest_option)[s] = CValue("person");
  f.Self(dsv_next_dest_option_sprite)[s] = CValue(kSprPerson);
  double w = SprW(f, CValue(kSprPerson));
  f.Self(dsv_next_dest_option_h)[s] = CValue(SprH(f, CValue(kSprPerson)));
  const CValue people = Obj(f, "obj_people_list");
  // A negative person id or a missing people list gives no offset rather than a bad array index.
  const double extra = pid.Real() >= 0 && people.Real() >= 0 ? R(f.Of(people, dsv_person_x_extra)[pid.Int()]) : 0;
  f.Self(dsv_next_dest_option_x_extra)[s] = CValue(extra);
  double px;
  // A fresh slot adds the offset, while loading takes x as it stands: with x 400 and extra 30 the
  // person stands at 430 or at 400. The width differs as well: fresh, any quest doubles it;
  // loading, only the party quest widens it, by 100.
  if (!loading) {
    if (quest != CValue(-1)) w *= 2;
    px = x + extra;
  } else {
    if (quest == QuestId(f, "party")) w += 100;
    px = x;
  }
  f.Self(dsv_next_dest_option_w)[s] = CValue(w);
  f.Self(dsv_next_dest_option_x)[s] = CValue(px);
  f.Self(dsv_next_dest_option_draw_x)[s] = CValue(0);
  if (Live(f, p)) stats_kit::SetBuiltin(f, p, "x", CValue(px));
  const bool hh = Live(f, p) && IsText(f.Of(p, dsv_person_type).Get(), "hh");
  bool prop = !loading && !noProp;
  // Hitchhikers and quest persons go without a prop if a building was found for them or the extra
  // space was already made. Other persons are not held back by these flags.
  if (prop && (hh || quest != CValue(-1)) &&
      (Flag(f.Self(dsv_hh_building_found).Get()) || Flag(f.Self(dsv_created_hh_extra_space).Get()))) {
    prop = false;
  }
  if (prop) {
    const CValue group = f.Call(qxl_Script_scr_dest_get_bg_group, {env});
    const CValue lists = f.Of(Dest_List(f), dn_bg_group_sprite_list);
    CValue sprite = lists[group.Int()];
    sprite = f.CallMethod(CValue(f.Of(sprite, dn_get)), {});
    // The draw above happens in every environment; on the mountain its result is replaced by the
    // fixed prop.
    if (IsText(f.Self(dsv_road_env).Get(), "mountain")) sprite = CValue(kSprMountainProp);
    // A hitchhiker's prop sits at the person's own x, anyone else's 100 to the left.
    f.Call(qxl_Script_scr_dest_add_bg_sprite, {sprite, CValue(hh ? px : px - 100)});
    if (hh) f.Self(dsv_created_hh_extra_space) = CValue(true);
  }
  // Cleared on each call, even when loading or without a prop, so a found building counts for one
  // person only. The extra space flag is not reset here.
  f.Self(dsv_hh_building_found) = CValue(false);
  f.Return(p);
}

QXL_SCRIPT(scr_dest_add_bg_sprite) {
  using namespace dest_scene;
  const int32_t n = Num(f.Self(dsv_next_dest_bg_sprites).Get(), 0).Int();
  f.Self(dsv_next_dest_bg_sprite)[n] = f.Arg(0);
  f.Self(dsv_next_dest_bg_sprite_x)[n] = f.Arg(1);
  f.Self(dsv_next_dest_bg_sprite_ii)[n] = CValue(0);
  f.Self(dsv_next_dest_bg_sprite_iis)[n] = CValue(SprN(f, f.Arg(0)));
  // Raised last, once the new row is complete in all four columns, so that they stay parallel.
  f.Self(dsv_next_dest_bg_sprites) = CValue(n + 1);
}

// The last slot holding the option kind `key`, -1 when none does (also
// when the controller has no strip yet).
QXL_SCRIPT(scr_destination_find_option) {
  using namespace dest_scene;
  const CValue rc = RC(f);
  int32_t found = -1;
  const CValue count = Field(f, rc, dsv_next_dest_options);
  const CValue options = Field(f, rc, dsv_next_dest_option);
  const int32_t n = IsNumber(count) ? count.Int() : 0;
  // The count is held to the array's length, since the two may disagree. There is no early exit,
  // so later matches overwrite earlier ones: gas, shop, gas gives 2 for gas.
  for (int32_t i = 0; i < n && i < options.Length(); ++i) {
    if (options[i] == f.Arg(0)) found = i;
  }
  f.Return(CValue(found));
}

// The last person slot whose person is the one of the dev name.
QXL_SCRIPT(scr_destination_find_option_person) {
  using namespace dest_scene;
  const CValue rc = RC(f);
  int32_t found = -1;
  const CValue count = Field(f, rc, dsv_next_dest_options);
  const CValue options = Field(f, rc, dsv_next_dest_option);
  const CValue persons = Field(f, rc, dsv_next_dest_option_person);
  const int32_t n = IsNumber(count) ? count.Int() : 0;
  // Building slots never write the person column, so it can be shorter than the options: a person
  // followed by a building leaves lengths 1 and 2. Slots past its end hold no person, so stopping
  // there misses nothing.
  for (int32_t i = 0; i < n && i < options.Length() && i < persons.Length(); ++i) {
    if (!IsText(options[i], "person")) continue;
    const CValue p = persons[i];
    const CValue id = Call(f, dsc_scr_person_get_id_devname, {f.Arg(0)});
    // The slot keeps its value after the person is gone, so Live must be tested before the id is
    // read.
    if (Live(f, p) && f.Of(p, dsv_person_id).Get() == id) found = i;
  }
  f.Return(CValue(found));
}

// One of the buildings no hitchhiker waits at, drawn evenly; -1 when none.
QXL_SCRIPT(scr_dest_find_unoccupied_building) {
  using namespace dest_scene;
  const CValue rc = RC(f);
  std::vector<int32_t> free;
  if (rc.Real() >= 0) {
    const int32_t n = R(f.Of(rc, dsv_next_dest_options)) > 0 ? f.Of(rc, dsv_next_dest_options).Int() : 0;
    for (int32_t i = 0; i < n; ++i) {
      // The type is tested first because scr_dest_add_person writes no occupied entry for its
      // slot.
      if (IsText(f.Of(rc, dsv_next_dest_option_type)[i].Get(), "building") &&
          !Flag(f.Of(rc, dsv_next_dest_option_hh_occupied)[i].Get())) {
        free.push_back(i);
      }
    }
  }
  // Also the answer when there is no road controller, and it keeps the draw below from running
  // with an upper bound of -1.
  if (free.empty()) return f.Return(CValue(-1));
  // Irandom includes its upper bound, hence the minus one. With free slots 1, 4 and 6 it draws 0
  // to 2, and the answer is the slot number, not the draw.
  f.Return(CValue(free[Irandom(f, double(free.size()) - 1).Int()]));
}

QXL_GLOBAL_SCRIPT(scr_dest_add_building) { DS_BIND(scr_dest_add_building); }
QXL_GLOBAL_SCRIPT(scr_dest_add_person) { DS_BIND(scr_dest_add_person); }
QXL_GLOBAL_SCRIPT(scr_dest_add_bg_sprite) { DS_BIND(scr_dest_add_bg_sprite); }
// Binds both look-ups; the one by person has no global script of its own here.
QXL_GLOBAL_SCRIPT(scr_destination_find_option) {
  DS_BIND(scr_destination_find_option);
  DS_BIND(scr_destination_find_option_person);
}
QXL_GLOBAL_SCRIPT(scr_dest_find_unoccupied_building) { DS_BIND(scr_dest_find_unoccupied_building); }
