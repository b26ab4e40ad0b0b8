// The three hooks of an arrival, in the order they run: the car starts to
// slow down (the destination's scenery is laid), the road ends (map, road
// level, counters, objectives, reactions, scene and a save), and the intro
// has played (talks, tutorial, the hitchhikers' checks).
// Invariants: one skill point and one road-level step per arrival; the
// roads, good-driver and "advert" counts skip races; slot 50 turns true
// once, whether or not the inheritance offer opens.
#include <string>

#include "game/events/TriggerKit.h"

namespace trigger_arrival {

using namespace trig_kit;

constexpr double kSpriteFestivalProp = 934, kSpriteInheritBack = 1521, kSpriteInheritFront = 1522;
constexpr double kSoundRaceCrowd = 124, kSoundMountainTop = 133, kSoundParty = 137;

// Looks a place up in one of the map's parallel arrays. The fallback index is -1, not 0, so a
// place id that is not a number is not mistaken for place 0.
CValue MapAt(const CScriptFrame& f, const CVariableBinding& b, const CValue& place) {
  return At(Read(f, "obj_map", b), R(place, -1));
}
CValue DestId() { return Global(tgv_MAP_DEST_ID).Get(); }
// Both sides must be numbers before they are compared, so an unset slot cannot match a missing
// destination.
bool Special(const CScriptFrame& f, int slot, const CValue& place) {
  const CValue at = At(Read(f, "obj_map", tgv_special_dest), slot);
  return IsNumber(at) && IsNumber(place) && at.Real() == place.Real();
}
// Compares the destination's kind, an index into obj_destination_list, with the id found for a
// kind's name. It starts from the global destination id rather than the map's dest_current, so it
// gives the right answer before MapArrives has run as well as after.
bool KindIs(const CScriptFrame& f, const char* dev) {
  const CValue kind = MapAt(f, tgv_dest_id, DestId());
  return IsNumber(kind) && kind == Call(f, tgc_scr_dest_get_id, {CValue(dev)});
}
CValue Type(const CScriptFrame& f, const CValue& place) { return MapAt(f, tgv_dest_type, place); }
// Drops the new strip's handle. Code that must change the strip afterwards calls the create script
// itself, as the campers' strip in Arriving does.
void Strip(const CScriptFrame& f, const char* bg, double x) {
  Call(f, tgc_scr_bg_strip_create, {Call(f, tgc_scr_bg_get_id, {CValue(bg)}), CValue(false), CValue(x)});
}
CValue Rc(const CScriptFrame& f, const CVariableBinding& b) { return Read(f, "obj_road_controller", b); }

// Works from DestId throughout, because the map's dest_current is not moved to the new place until
// MapArrives runs in the next hook.
void Arriving(const CScriptFrame& f) {
  const CValue dest = DestId();
  Call(f, tgc_scr_bg_railing_end);
  Call(f, tgc_scr_bg_sidewalk_start, {Type(f, dest)});
  if (Special(f, 0, dest)) {
    HoldTraffic(f);
    Call(f, tgc_scr_bg_strips_set_from_bgset, {Call(f, tgc_scr_bgset_get_id, {CValue("festival")}), CValue(false)});
    const CValue campers =
        Call(f, tgc_scr_bg_strip_create,
             {Call(f, tgc_scr_bg_get_id, {CValue("festival_6_campers")}), CValue(false), CValue(720)});
    if (Live(f, campers)) {
      f.Of(campers, tgv_kill) = CValue(true);
      f.Of(campers, tgv_dead) = CValue(true);
    }
    Strip(f, "festival_6_tents", 1033);
  }
  const CValue kind = MapAt(f, tgv_dest_id, dest);
  // The count and the option names belong to the destination's kind, while the x positions below
  // belong to the coming destination on the road controller. The same i must index both.
  const double options = R(At(Read(f, "obj_destination_list", tgv_dest_options), R(kind, -1)));
  const CValue optionKinds = At(Read(f, "obj_destination_list", tgv_dest_option), R(kind, -1));
  for (int32_t i = 0; i < options; ++i) {
    const CValue o = At(optionKinds, i);
    // Scenery is laid relative to its option: a junk yard option at x 600 gets its strip at 800, a
    // camping option at 600 gets it at 600.
    const double x = R(At(Rc(f, tgv_next_dest_option_x), i));
    if (Is(o, "junk_yard")) Strip(f, "junkyard", x + 200);
    if (Is(o, "camping_grounds")) Strip(f, "camping", x + 0);
  }
  if (Special(f, 8, dest)) HoldTraffic(f);
  if (Special(f, 6, dest)) {
    HoldTraffic(f);
    Call(f, tgc_scr_create_temp_bg_object,
         {CValue(kSpriteInheritBack), CValue(480), CValue(16), CValue(6), CValue(true), CValue(false), CValue(true)});
    const CValue front = Call(
        f, tgc_scr_create_temp_bg_object,
        {CValue(kSpriteInheritFront), CValue(380), CValue(20), CValue(5), CValue(true), CValue(false), CValue(true)});
    if (Live(f, front)) f.Of(front, tgv_is) = CValue(0.1);
  }
  if (Special(f, 1, dest)) HoldTraffic(f);
}

// Makes the driven-to place the map's current one and drops the selection, with -1 for no path and
// no destination. In Arrive, whatever reads dest_current for the new place has to come after this
// call.
void MapArrives(const CScriptFrame& f) {
  QXL_WITH(w, f, Obj(f, "obj_map")) {
    TG_AS(g, w);
    Call(g, tgc_scr_map_save_pen_marker_sprite);
    w.Self(tgv_dest_locked) = CValue(false);
    w.Self(tgv_dest_current) = DestId();
    Global(tgv_MAP_LAST_DEST_ID) = Get(f, w.SelfValue(), tgv_dest_current);
    w.Self(tgv_path_selected) = CValue(-1);
    w.Self(tgv_dest_selected) = CValue(-1);
    w.Self(tgv_tr_button_dest) = Get(f, w.SelfValue(), tgv_tr_button_not_selected_text);
  }
}

// Every "dest" objective of the quests in the log that names this place.
void DestObjectives(const CScriptFrame& f) {
  const CValue here = Read(f, "obj_map", tgv_dest_current);
  // Two different indexes are in play: i is a position in the calendar's log, while the quest id
  // found there indexes the quest list. If log entry 0 holds quest 7, its objective 2 is read from
  // row 7, column 2.
  const double entries = R(Read(f, "obj_calendar", tgv_quests));
  for (int32_t i = 0; i < entries; ++i) {
    const CValue q = At(Read(f, "obj_calendar", tgv_quest_id), i);
    const double objectives = R(Call(f, tgc_scr_quest_get_objectives, {q}));
    for (int32_t j = 0; j < objectives; ++j) {
      const CValue type = At(At(Read(f, "obj_quest_list", tgv_quest_objective_type), R(q, -1)), j);
      const CValue dest = At(At(Read(f, "obj_quest_list", tgv_quest_objective_dest), R(q, -1)), j);
      if (Is(type, "dest") && IsNumber(dest) && dest == here) CompleteObjective(f, q, j);
    }
  }
}

void StreetMusician(const CScriptFrame& f) {
  const CValue type = Type(f, Read(f, "obj_map", tgv_dest_current));
  QXL_WITH(w, f, Obj(f, "obj_social_ui")) {
    // Each arrival starts the count again at 0 and first restores the normal limits, so a city's
    // 20 cash and 5 triggers or a forest's 2 and 1 do not carry over to a place of another type.
    w.Self(tgv_street_musician_triggers) = CValue(0);
    w.Self(tgv_street_musician_max_cash) = Get(f, w.SelfValue(), tgv_street_musician_max_cash_normal);
    w.Self(tgv_street_musician_max_triggers) = CValue(3);
    if (Is(type, "city")) {
      w.Self(tgv_street_musician_max_cash) = CValue(20);
      w.Self(tgv_street_musician_max_triggers) = CValue(5);
    } else if (Is(type, "forest")) {
      w.Self(tgv_street_musician_max_cash) = CValue(2);
      w.Self(tgv_street_musician_max_triggers) = CValue(1);
    }
  }
}

// Lays two groups of three props, spaced by the sprite's own width so that they stand edge to
// edge. With a width of 200 the first group stands at x 1020, 1220 and 1420, the second at 3880,
// 4080 and 4280.
void Festival(const CScriptFrame& f) {
  const double w = R(f.Call(tgf_sprite_get_width, {CValue(kSpriteFestivalProp)}));
  for (const double base : {540.0, 3400.0}) {
    for (int i = 0; i < 3; ++i) {
      const CValue prop =
          Call(f, tgc_scr_create_road_temp_object,
               {CValue(kSpriteFestivalProp), CValue(480 + base + i * w), CValue(0), CValue(true), CValue(true)});
      if (Live(f, prop)) f.Of(prop, tgv_dest_locked) = CValue(true);
    }
  }
  Make(f, "obj_festival_controller");
}

// The order matters: the map moves to the new place before objectives and place types are read,
// ailments are added before the random cure, counters rise before they are compared with their
// limits, and the save comes last.
void Arrive(const CScriptFrame& f) {
  const bool night = Night(f);
  TriggerRoad_People(f, night);
  Call(f, tgc_scr_sound_tire_condition_change, {CValue("none")});
  Call(f, tgc_scr_gain_skill_point, {CValue(1)});
  if (Rides(f, "bride")) Call(f, tgc_scr_hh_bride_change_portraits);
  if (Flag(Rc(f, tgv_cm_active))) Call(f, tgc_scr_close_car_menu);
  // The objective walk, the place type and the street musician's limits below all read
  // dest_current, so they depend on this call having been made.
  MapArrives(f);
  if (KindIs(f, "party")) EnableTalk(f, "hh_hurricane_party_complete");
  if (KindIs(f, "mountain_top")) {
    EnableTalk(f, "hh_hiker_mountain_top");
    if (!Is(Rc(f, tgv_weather), "clear")) Weather(f, "clear");
  }
  if (KindIs(f, "race_track")) {
    Strip(f, "forest_grassy_race_crowd_6", 480);
    // A race controller that already exists is kept with its state and just makes its temporary
    // objects again; a second one would start the race state afresh.
    if (!Exists(f, "obj_race_controller")) {
      Make(f, "obj_race_controller");
    } else {
      QXL_WITH(w, f, Obj(f, "obj_race_controller")) {
        TG_AS(g, w);
        Call(g, tgc_scr_race_create_temp_objects);
      }
    }
    Call(f, tgc_scr_sound_ambience_change, {CValue(kSoundRaceCrowd)});
  }
  if (Flag(Rc(f, tgv_road_started_drunk))) CompleteObjective(f, QuestId(f, "hurricane_drunk_driving"), 0);
  Write(f, "obj_road_controller", tgv_road_start_triggered, CValue(false));
  DestObjectives(f);
  const CValue here = Read(f, "obj_map", tgv_dest_current);
  const CValue type = Type(f, here);
  // The destination's length bounds the butterflies, the critters, the cat and the street lights,
  // so that they are spread over this place.
  const double length = R(Rc(f, tgv_next_dest_length));
  if (Is(type, "city")) {
    Call(f, tgc_scr_pedestrian_controller_activate, {CValue(true)});
    Call(f, tgc_scr_city_spawn_initial_pedestrians);
    Write(f, "obj_road_controller", tgv_city_reflection, CValue(true));
  }
  // The road's surroundings and the place's type are separate values: "city" as a type brings
  // pedestrians and the reflection, "city" as surroundings brings the street lights further down.
  const CValue env = Rc(f, tgv_road_env);
  if (Is(env, "rural")) Call(f, tgc_scr_dest_add_butterflies, {CValue(length)});
  if (Is(env, "forest")) Call(f, tgc_scr_dest_add_forest_critters, {CValue(length)});
  if (Is(type, "city_small")) {
    Call(f, tgc_scr_city_spawn_initial_pedestrians, {CValue(true)});
    if (Chance(f, 5)) {
      const CValue cat = Make(f, "obj_cat");
      // irandom includes its upper bound, so the cat can stand anywhere from 0 to the full length.
      if (Live(f, cat)) f.Of(cat, tgv_draw_x) = f.Call(tgf_irandom, {CValue(length)});
    }
  }
  // Either option is enough, and a place with both still adds the ailment once, because the two
  // searches share one condition.
  if (!NoId(Call(f, tgc_scr_destination_find_option, {CValue("camping_grounds")})) ||
      !NoId(Call(f, tgc_scr_destination_find_option, {CValue("camp_fire")}))) {
    AddAilment(f, "camping");
  }
  if (Exists(f, "obj_stats_controller")) {
    const CValue stats = First(f, "obj_stats_controller");
    f.Of(stats, tgv_road_level) = CValue(R(Get(f, stats, tgv_road_level)) + R(Get(f, stats, tgv_road_level_inc)));
  }
  Write(f, "obj_road_controller", tgv_road_t_inc_extra, CValue(0));
  Global(tgv_ROADS_DONE) = CValue(R(Global(tgv_ROADS_DONE).Get()) + 1);
  // Slot 48 sums the kilometres driven: the length comes from the map's table under the id of the
  // road just finished, so a 12 km road adds 12.
  AddCounter(f, 48, R(At(Read(f, "obj_map", tgv_road_length_km), R(Rc(f, tgv_road_id), -1))));
  // The same sum as after a night's sleep: a base chance of 20 becomes 45 with the trait. Change
  // both places together.
  double hunger = R(Read(f, "obj_stats_controller", tgv_hungry_chance));
  if (Trait(f, "gourmand")) hunger += 25;
  if (Chance(f, hunger)) AddAilment(f, "hungry");
  // A night arrival always tires, a day arrival three times in four.
  if (Chance(f, night ? 100 : 75)) AddAilment(f, "tired");
  if (Perk(f, "social")) AddAilment(f, "social");
  if (Perk(f, "auto_repair")) Stat(f, "durability", 1);
  // Rolled after hunger and tiredness, so an ailment gained on this very arrival is already
  // present when the cure picks one. Without the perk no roll is made.
  if (Perk(f, "cure_negative_ailment_arrive") && Chance(f, 50)) Call(f, tgc_scr_ailment_cure_random_negative);
  if (Ailment(f, "zone")) CureAilment(f, "zone");
  Call(f, tgc_scr_hh_perk_do_messy);
  if (!Racing()) {
    // Raised before the tests, so this road counts: the sixth arrival outside a race is the first
    // to ask for the driving tree, and each later one asks again.
    AddCounter(f, 47, 1);
    if (R(Counter(f, 47)) >= 6) Call(f, tgc_scr_skill_tree_add, {CValue("driving")});
    // Slot 49 holds the number of roads needed. If it is missing, the huge fallback keeps the
    // offer from opening, where a fallback of 0 would open it at once.
    if (R(Counter(f, 47)) >= R(Counter(f, 49), 1e300) && !Flag(Counter(f, 50))) {
      SetCounter(f, 50, CValue(true));
      if (!Quest(f, "inheritance")) Call(f, tgc_scr_create_quest_window, {QuestId(f, "inheritance")});
    }
  }
  Call(f, tgc_scr_trigger_road_summary_done);
  if (!Item(f, "thermos")) {
    Call(f, tgc_scr_item_transform_all, {ItemId(f, "coffee"), ItemId(f, "cold_coffee")});
    Call(f, tgc_scr_item_transform_all, {ItemId(f, "coffee_cafe"), ItemId(f, "coffee_cafe_cold")});
  }
  if (Perk(f, "street_musician")) StreetMusician(f);
  // Slot 12 is raised by scr_trigger_threat_damage when gas or durability is hit, so 0 means a
  // clean road. The fallback of -1 keeps a missing counter from passing as clean.
  if (!Racing() && R(Counter(f, 12), -1) == 0) {
    AddCounter(f, 10, 1);
    if (R(Counter(f, 10)) >= R(Counter(f, 11), 1e300)) GainTrait(f, "good_driver");
  }
  Call(f, tgc_scr_hh_trigger_cigarette_share);
  if (Is(env, "city")) Call(f, tgc_scr_dest_add_street_lights, {CValue(length)});
  if (!Racing() && Upgrade(f, "warrior_energy")) {
    Call(f, tgc_scr_quest_objective_progress, {CValue("advert"), CValue(1)});
  }
  const CValue dest = DestId();
  if (Special(f, 0, dest)) Festival(f);
  if (Special(f, 5, dest)) {
    Call(f, tgc_scr_sound_ambience_change, {CValue(kSoundMountainTop)});
    HoldTraffic(f);
  }
  if (Special(f, 6, dest)) HoldTraffic(f);
  if (Special(f, 10, dest)) HoldTraffic(f);
  if (Special(f, 3, dest)) {
    Call(f, tgc_scr_sfx_play, {CValue(kSoundParty), CValue(1)});
    if (!Exists(f, "obj_party_hot_tub")) Make(f, "obj_party_hot_tub");
    HoldTraffic(f);
  }
  if (KindIs(f, "city_east")) {
    CompleteObjective(f, QuestId(f, "punk_city_club"), 0);
    EnableTalk(f, "hh_punk_city");
  }
  Call(f, tgc_scr_dest_activate_world_sounds);
  // The flag is set before the save script runs, and the save stays last so that it takes in the
  // rewards, counters and objectives settled above.
  Global(tgv_LONG_SAVE) = CValue(true);
  Call(f, tgc_scr_save_game);
}

// The names go to EnableTalk exactly as spelled. The two lists are not parallel: the second has a
// sleeper and names the girl differently, so neither can be derived from the other.
const char* const kPartyCabinTalks[] = {
    "hh_suit_party_cabin",     "hh_convict_party_cabin", "hh_kid_party_cabin",   "hh_songwriter_party_cabin",
    "hh_bride_party_cabin",    "hh_punk_party_cabin",    "hh_hiker_party_cabin", "hh_mechanic_party_cabin",
    "hh_stranger_party_cabin", "hh_girl_party_cabin",    "hh_idiot_party_cabin",
};
const char* const kInheritanceTalks[] = {
    "hh_suit_inheritance",    "hh_convict_inheritance",  "hh_kid_inheritance",         "hh_songwriter_inheritance",
    "hh_bride_inheritance",   "hh_punk_inheritance",     "hh_hiker_inheritance",       "hh_mechanic_inheritance",
    "hh_sleeper_inheritance", "hh_stranger_inheritance", "hh_hippie_girl_inheritance", "hh_idiot_inheritance",
};

void Arrived(const CScriptFrame& f) {
  if (R(Read(f, "obj_social_ui", tgv_hhs)) > 0) {
    const CValue fade = Make(f, "obj_hh_fade");
    if (Live(f, fade)) f.Of(fade, tgv_hide_them) = CValue(false);
  }
  SetCounter(f, 39, CValue(false));
  SetCounter(f, 43, CValue(true));
  // Slot 47 was raised in Arrive, so the tutorial opens from the second arrival outside a race;
  // slot 77 then keeps it from opening again.
  if (!Flag(Counter(f, 77)) && R(Counter(f, 47)) >= 2) {
    Make(f, "obj_open_journal_tutorial");
    SetCounter(f, 77, CValue(true));
  }
  const CValue here = Read(f, "obj_map", tgv_dest_current);
  const CValue cat = QuestId(f, "missing_cat");
  if (Item(f, "cat") && Ask(f, tgc_scr_quest_got, {cat})) {
    // This quest's place is kept per log entry in the calendar, not in the quest list, so the
    // quest id is first turned into its position in the log.
    const CValue at = Call(f, tgc_scr_calendar_get_quest_number, {cat});
    const CValue dest = At(Read(f, "obj_calendar", tgv_quest_dest), R(at, -1));
    if (IsNumber(dest) && dest == here) CompleteObjective(f, cat, 1);
  }
  if (Is(Type(f, here), "city")) Write(f, "obj_road_controller", tgv_city_reflection, CValue(true));
  if (Special(f, 3, here)) {
    for (const char* talk : kPartyCabinTalks) EnableTalk(f, talk);
  }
  if (Special(f, 6, here)) {
    for (const char* talk : kInheritanceTalks) EnableTalk(f, talk);
  }
  if (Flag(Counter(f, 55))) Call(f, tgc_scr_skill_tree_add, {CValue("social")});
  // Runs after the cabin and inheritance talks are enabled, so that the check can find them on
  // this same arrival.
  Call(f, tgc_scr_dest_hhs_check_for_talks);
  Call(f, tgc_scr_dest_hhs_check_for_quest_completion);
}

}  // namespace trigger_arrival

QXL_SCRIPT(scr_trigger_dest_arriving) { trigger_arrival::Arriving(f); }
QXL_SCRIPT(scr_trigger_dest_arrive) { trigger_arrival::Arrive(f); }
QXL_SCRIPT(scr_trigger_dest_arrived) { trigger_arrival::Arrived(f); }

TG_BIND(scr_trigger_dest_arriving)
TG_BIND(scr_trigger_dest_arrive)
TG_BIND(scr_trigger_dest_arrived)
