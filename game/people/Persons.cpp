// Persons at destinations: creating a person instance from its table row
// (with its shop, hitchhiker, skill tree or quest), the look-ups by instance,
// key, environment and option position, the screen x and the drawing.
// Invariants: a person is created only for an id inside the table; the key
// look-up answers 0 for an unknown key and the environment pick -1 for no
// match; an inactive person draws nothing.
#include <string>
#include <vector>

#include "game/people/PeopleKit.h"

namespace persons {

using namespace people_kit;

bool IsPerson(const CScriptFrame& f, const CValue& pid, const char* key) { return pid == PersonId(f, key); }

}  // namespace persons

QXL_SCRIPT(scr_create_person) {
  using namespace persons;
  const CValue idArg = f.Arg(0);
  const int32_t people = PeopleCount(f);
  // The type test comes first because the later tests read the argument as a number. With 40 rows
  // the ids 0 to 39 pass, while 40, -1 and 2.5 are refused; an empty table refuses every id.
  if (!IsNumber(idArg) || idArg.Real() < 0 || idArg.Real() >= people || idArg.Real() != std::floor(idArg.Real())) {
    Say(f, "scr_create_person: no person with id " + Game_TextOf(idArg) + " in the people table");
    f.Return(CValue(kNoone));
    return;
  }
  const int32_t id = idArg.Int();
  const CValue p = Make(f, "obj_person");
  // No field may be written to an instance that is not live, so the handle goes back to the caller
  // as it came.
  if (!Live(f, p)) {
    f.Return(p);
    return;
  }
  f.Of(p, pk_person_id) = CValue(id);
  const CValue idle = Row(f, pk_person_sprite_idle, id), talk = Row(f, pk_person_sprite_talk, id),
               done = Row(f, pk_person_sprite_done, id);
  f.Of(p, pk_idle_sprite) = idle;
  f.Of(p, pk_talk_sprite) = talk;
  f.Of(p, pk_done_sprite) = done;
  f.Of(p, pk_idle_sprite_iis) = CValue(SprN(f, idle));
  f.Of(p, pk_talk_sprite_iis) = CValue(SprN(f, talk));
  f.Of(p, pk_done_sprite_iis) = CValue(SprN(f, done));
  const CValue type = Row(f, pk_person_type, id);
  f.Of(p, pk_person_type) = type;
  const CValue category = Row(f, pk_person_category, id);
  // A row without a category leaves the field as the new instance has it, instead of overwriting
  // it with undefined.
  if (Given(category)) f.Of(p, pk_category) = category;
  if (IsText(type, "shop")) {
    const CValue shop = Call(f, pkc_scr_create_shop, {Row(f, pk_person_shop_array, id), CValue("dealer")});
    f.Of(p, pk_shop) = shop;
    // The perk is looked at once, when the shop is made. A perk gained afterwards does not change
    // an existing shop through this code.
    if (stats_kit::HasPerk(f, "haggler") && Live(f, shop)) f.Of(shop, pk_buy_multiplier) = CValue(0.5);
  }
  if (IsText(type, "hh")) {
    f.Of(p, pk_hh_id) = Row(f, pk_person_hh_id, id);
    // A hitchhiker starts out not interactable; nothing in this script turns that back on.
    f.Of(p, pk_interactable) = CValue(false);
  }
  if (IsText(type, "skill_tree")) f.Of(p, pk_skill_tree) = Row(f, pk_person_skill_tree, id);
  if (IsText(type, "quest")) {
    const CValue q = Call(f, pkc_scr_quest_get_id, {Row(f, pk_person_quest_name, id)});
    f.Of(p, pk_quest_to_give) = q;
    // A quest the player already has marks its giver as interacted, so talking to him gives the
    // done dialogue rather than the greeting. The quest log is asked only while the calendar
    // exists.
    if (Exists(f, "obj_calendar") && Ask(f, pkc_scr_quest_got, {q})) f.Of(p, pk_interacted) = CValue(true);
  }
  const CValue pid(id);
  // The same mark is used when her album is already owned, which sends her straight to the done
  // dialogue.
  if (IsPerson(f, pid, "camera_girl") && Ask(f, pkc_scr_music_group_got, {CValue(kAlbumCameraGirl)})) {
    f.Of(p, pk_interacted) = CValue(true);
  }
  if ((IsPerson(f, pid, "rehab_doctor") || IsPerson(f, pid, "rehab_patient")) &&
      (HasTrait(f, "rehabilitated") || Exists(f, "obj_character_creation"))) {
    f.Of(p, pk_interacted) = CValue(true);
  }
  // Must follow the idle fields above, since it copies them: a new person always starts in the
  // idle look, even when already marked as interacted.
  f.Of(p, pk_current_sprite) = f.Of(p, pk_idle_sprite).Get();
  f.Of(p, pk_current_iis) = f.Of(p, pk_idle_sprite_iis).Get();
  f.Return(p);
}
QXL_GLOBAL_SCRIPT(scr_create_person) { PK_BIND(scr_create_person); }

QXL_SCRIPT(scr_person_get_id) { f.Return(people_kit::Field(f, f.Arg(0), pk_person_id)); }
QXL_GLOBAL_SCRIPT(scr_person_get_id) { PK_BIND(scr_person_get_id); }

QXL_SCRIPT(scr_person_get_id_devname) {
  using namespace people_kit;
  const int32_t people = PeopleCount(f);
  const CValue name = f.Arg(0);
  // 0 is also the id of the first row, so a caller cannot tell a miss or a non-text argument from
  // a match on that row.
  int32_t found = 0;
  if (name.Text() != nullptr) {
    const CValue keys = Exists(f, "obj_people_list") ? f.Of(People(f), pk_person).Get() : CValue();
    // Bounded by the table's count and by the array's own length, so a shorter key array is not
    // read past its end.
    for (int32_t id = 0; id < people && id < keys.Length(); ++id) {
      if (keys[id] == name) {
        found = id;
        break;
      }
    }
  }
  f.Return(CValue(found));
}
QXL_GLOBAL_SCRIPT(scr_person_get_id_devname) { PK_BIND(scr_person_get_id_devname); }

// Picks at random among people sharing a tag with the wanted list. A person enters once per
// matching tag, so more matches mean better odds: if A has both wanted tags and B only the first,
// the candidates are A, B, A and A is picked two times in three.
QXL_SCRIPT(scr_person_get_from_env) {
  using namespace people_kit;
  const CValue wanted = f.Arg(0).Text() != nullptr ? Call(f, pkc_scr_string_get_tags_arr, {f.Arg(0)}) : CValue();
  const int32_t people = PeopleCount(f);
  std::vector<int32_t> candidates;
  if (people > 0) {
    const CValue counts = f.Of(People(f), pk_person_env_tags).Get();
    const CValue tags = f.Of(People(f), pk_person_env_tag).Get();
    for (int32_t w = 0; w < wanted.Length(); ++w) {
      const CValue tag = wanted[w];
      for (int32_t id = 0; id < people && id < counts.Length() && id < tags.Length(); ++id) {
        const int32_t n = int32_t(R(counts[id]));
        const CValue own = tags[id];
        for (int32_t t = 0; t < n && t < own.Length(); ++t) {
          if (own[t] == tag) candidates.push_back(id);
        }
      }
    }
  }
  // Without this return the draw below would index an empty vector.
  if (candidates.empty()) {
    f.Return(CValue(-1));
    return;
  }
  // The random range includes its upper end, hence the size less one: 3 candidates give an index
  // from 0 to 2.
  f.Return(CValue(candidates[size_t(Irandom(f, double(candidates.size()) - 1).Int())]));
}
QXL_GLOBAL_SCRIPT(scr_person_get_from_env) { PK_BIND(scr_person_get_from_env); }

QXL_SCRIPT(scr_person_get_dest_index) {
  using namespace people_kit;
  const CValue rc = RC(f);
  const int32_t n = int32_t(R(Field(f, rc, pk_next_dest_options)));
  const CValue types = Field(f, rc, pk_next_dest_option_type), persons = Field(f, rc, pk_next_dest_option_person);
  for (int32_t i = 0; i < n && i < types.Length() && i < persons.Length(); ++i) {
    // Both tests are needed, as an option of another type may hold the same number in its person
    // entry. The first match wins.
    if (IsText(types[i], "person") && persons[i] == f.Arg(0)) {
      f.Return(CValue(i));
      return;
    }
  }
  f.Return(CValue(-1));
}
QXL_GLOBAL_SCRIPT(scr_person_get_dest_index) { PK_BIND(scr_person_get_dest_index); }

QXL_SCRIPT(scr_person_get_draw_x) {
  using namespace people_kit;
  const CValue rc = RC(f);
  if (!IsText(Field(f, rc, pk_mode), "destination")) {
    // Outside a destination there is no scroll position to follow, so a fixed x is returned.
    f.Return(CValue(240));
    return;
  }
  // Turns a place in the destination into a screen position by taking off the scroll: a person at
  // 1000 with the destination at 900 is drawn at 404.
  f.Return(CValue(R(Builtin(f, f.Arg(0), "x")) - R(Field(f, rc, pk_dest_pos)) + 304));
}
QXL_GLOBAL_SCRIPT(scr_person_get_draw_x) { PK_BIND(scr_person_get_draw_x); }

// person, x, y, alpha, colour (white when undefined).
QXL_SCRIPT(scr_draw_person) {
  using namespace people_kit;
  const CValue p = f.Arg(0);
  const double x = R(f.Arg(1));
  double y = R(f.Arg(2));
  const CValue alpha = Opt(f, 3);
  const CValue colour = Given(Opt(f, 4)) ? Opt(f, 4) : CValue(kWhite);
  if (!Live(f, p) || !Flag(f.Of(p, pk_active).Get())) return;
  const CValue sprite = f.Of(p, pk_current_sprite).Get();
  // The given y is the line the person stands on, and the height lifts the sprite above it: y 200
  // with a height of 60 draws at 140.
  const double h = R(f.Call(pkf_sprite_get_height, {sprite}));
  const int32_t pid = int32_t(R(f.Of(p, pk_person_id).Get()));
  const CValue rc = RC(f);
  if (IsText(Row(f, pk_person_type, pid), "hh")) {
    // The flag hides hitchhikers only; other people are still drawn.
    if (Flag(Field(f, rc, pk_hide_dest_hhs))) return;
    const CValue punk = Call(f, pkc_scr_hh_get_id, {CValue("punk")});
    // The dog is drawn before the punk and so lies behind him. It shares his x but keeps its own
    // y, untouched by the sidewalk lift below.
    if (Row(f, pk_person_hh_id, pid) == punk && Exists(f, "obj_hh_road_dog")) {
      const CValue dog = Obj(f, "obj_hh_road_dog");
      f.Call(pkf_draw_sprite_ext, {Field(f, dog, pk_sprite), Field(f, dog, pk_ii), CValue(x), Field(f, dog, pk_draw_y),
                                   CValue(1), CValue(1), CValue(0), colour, alpha});
    }
  }
  if (Flag(Field(f, rc, pk_sidewalk_active)) && !Exists(f, "obj_festival_controller")) {
    // The calling instance's own sidewalk height is preferred, and the road controller's is used
    // when that is not a number. A height of 5 raises the person by 4.
    CValue sh = Field(f, SelfId(f), pk_sidewalk_h);
    if (!IsNumber(sh)) sh = Field(f, rc, pk_sidewalk_h);
    y -= R(sh) - 1;
  }
  const CValue ii = f.Of(p, pk_ii).Get();
  f.Call(pkf_draw_sprite_ext, {sprite, ii, CValue(x), CValue(y - h), CValue(1), CValue(1), CValue(0), colour, alpha});
  // The mechanic smokes while his hitchhiker holds a seat.
  if (Exists(f, "obj_hh_list") && R(f.Of(p, pk_social_slot).Get()) != -1) {
    const CValue hh = Obj(f, "obj_hh_list");
    const CValue mech = Call(f, pkc_scr_hh_get_id, {CValue("mechanic")});
    const CValue idles = Field(f, hh, pk_hh_idle_sprite);
    const int32_t m = IsNumber(mech) ? mech.Int() : -1;
    // -1 stands in when the mechanic or his idle sprites are not found.
    const CValue stand = m >= 0 && m < idles.Length() && idles[m].Length() > 0 ? idles[m][0] : CValue(-1);
    // The sprite is compared rather than the person's id, so the smoke shows only in the standing
    // look. Its offsets start from the drawn sprite, sidewalk lift included.
    if (sprite == stand) {
      f.Call(pkf_draw_sprite_ext, {Field(f, hh, pk_mechanic_smoke_sprite), Field(f, hh, pk_mechanic_smoke_ii),
                                   CValue(x + 19), CValue(y - h + 17), CValue(1), CValue(1), CValue(0), colour, alpha});
    }
  }
}
QXL_GLOBAL_SCRIPT(scr_draw_person) { PK_BIND(scr_draw_person); }
