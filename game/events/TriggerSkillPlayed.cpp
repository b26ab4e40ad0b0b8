// The hook of a played skill: team work, fast repair, fine dining, the
// convict's speed, inspiration, scavenged items and the turbo's bombs.
// Invariants: each played skill reacts once (the skill bar's
// `last_played_skill` is -1 when the hook ends); the turbo's re-picks stop
// after ten, and nothing of the turbo happens with no threat left.
#include "game/events/TriggerKit.h"

namespace trigger_skill {

using namespace trig_kit;

constexpr double kSoundTurbo = 181;
// Item names, resolved to ids when one is picked. `Scavenge` hands the nine entries to `choose`
// one by one, so a name added here is not picked until it is passed there as well.
const char* const kScavenge[] = {"cigarettes", "joint", "banana",  "bandage",       "coupon",
                                 "skittles",   "gum2",  "matches", "caffeine_pills"};

bool IsSkill(const CScriptFrame& f, const CValue& s, const char* dev) {
  return s == Call(f, tgc_scr_skill_get_id, {CValue(dev)});
}
void TraitFlash(const CScriptFrame& f, const char* dev) {
  Call(f, tgc_scr_create_passive_effect_flash_trait, {Call(f, tgc_scr_trait_get_id, {CValue(dev)})});
}

void Scavenge(const CScriptFrame& f) {
  TraitFlash(f, "thrifty_mastery");
  const CValue dev = f.Call(tgf_choose, {CValue(kScavenge[0]), CValue(kScavenge[1]), CValue(kScavenge[2]),
                                         CValue(kScavenge[3]), CValue(kScavenge[4]), CValue(kScavenge[5]),
                                         CValue(kScavenge[6]), CValue(kScavenge[7]), CValue(kScavenge[8])});
  // Asks the script directly because `dev` is already a script value and `ItemId` takes a C
  // string. An unknown name or an absent item table leads to the "apple" fallback.
  CValue id = Exists(f, "obj_item_list") ? Call(f, tgc_scr_item_get_id, {dev}) : CValue(-1);
  if (NoId(id)) {
    Say(f, "NO ITEM FOUND FOR SCAVENGE, ADDED apple");
    id = ItemId(f, "apple");
  }
  Call(f, tgc_scr_gb_add_item, {id, CValue(1)});
}

// Turns one living threat into a bomb, or two with the "double_engine" perk, and stops those
// threats from attacking.
void Turbo(const CScriptFrame& f) {
  const int bombs = Perk(f, "double_engine") ? 2 : 1;
  if (!Exists(f, "obj_road_event")) return;
  const CValue event = First(f, "obj_road_event");
  const double threats = R(Get(f, event, tgv_threat));
  // Also protects the draw below, which would otherwise be asked for a number up to -1.
  if (threats <= 0) return;
  Call(f, tgc_scr_create_passive_effect_flash_upgrade, {Call(f, tgc_scr_upgrade_get_id, {CValue("turbo")})});
  for (int b = 0; b < bombs; ++b) {
    // Reads the event's arrays afresh on each call, so the second bomb sees the threat the first
    // one took.
    auto taken = [&](int32_t t) {
      return Is(At(Get(f, event, tgv_threat_status), t), "bomb") || Flag(At(Get(f, event, tgv_threat_dead), t));
    };
    // `irandom` includes its upper bound, so four threats give an index from 0 to 3.
    int32_t t = f.Call(tgf_irandom, {CValue(threats - 1)}).Int();
    // Ten re-picks at most, which keeps the loop finite when every threat is dead or already a
    // bomb. The last pick is then used even if it is taken.
    for (int tries = 0; tries < 10 && taken(t); ++tries) t = f.Call(tgf_irandom, {CValue(threats - 1)}).Int();
    f.Of(event, tgv_threat_status)[t] = CValue("bomb");
    f.Of(event, tgv_threat_attacking)[t] = CValue(false);
  }
  PlaySound(f, kSoundTurbo);
}

void Played(const CScriptFrame& f, const CValue& s) {
  // The skill id is the index into both lists. An id outside them gives undefined, which matches
  // no tribe or tree name.
  const CValue tribe = At(Read(f, "obj_skill_list", tgv_skill_tribe), R(s, -1));
  const CValue tree = At(Read(f, "obj_skill_list", tgv_skill_tree), R(s, -1));
  if (Flag(Read(f, "obj_skill_ui", tgv_sing_along_active)) && Is(tribe, "hh") && Exists(f, "obj_road_event")) {
    Call(f, tgc_scr_create_passive_effect_flash, {CValue("Team Work"), CValue("Team Work")});
    Stat(f, "energy", 1);
  }
  if (IsSkill(f, s, "fast_repair")) Call(f, tgc_scr_hh_trigger_cigarette_share);
  if (IsSkill(f, s, "fine_dining")) {
    // Being hungry and starving at once still gives a single armor.
    if (Ailment(f, "hungry") || Ailment(f, "starving")) Call(f, tgc_scr_road_event_add_armor, {CValue(1)});
    if (Ailment(f, "drunk")) AddAilment(f, "satisfied");
  }
  // A missing road event reads as 0 threats, so the bonus also applies on the open road. It adds
  // up with each play until `scr_trigger_road_start` sets the extra back to 0.
  if (IsSkill(f, s, "convict_2") && R(Read(f, "obj_road_event", tgv_threat)) <= 0 && Exists(f, "obj_road_controller")) {
    const CValue rc = First(f, "obj_road_controller");
    f.Of(rc, tgv_road_t_inc_extra) =
        CValue(R(Get(f, rc, tgv_road_t_inc_extra)) + R(Get(f, rc, tgv_road_t_inc_convict_2)));
  }
  // The chance comes last, so it is rolled only for a basic skill played with the trait.
  if (Is(tree, "basic") && Trait(f, "basic_mastery") && Chance(f, 50)) {
    TraitFlash(f, "basic_mastery");
    AddAilment(f, "inspired");
  }
  if (Is(tree, "thrifty") && Trait(f, "thrifty_mastery")) Scavenge(f);
  if (Is(tree, "driving") && Upgrade(f, "turbo")) Turbo(f);
}

}  // namespace trigger_skill

QXL_SCRIPT(scr_trigger_skill_played) {
  using namespace trigger_skill;
  const CValue s = Read(f, "obj_skill_ui", tgv_last_played_skill);
  if (IsNumber(s) && s.Real() != -1) Played(f, s);
  // Cleared after `Played` and also when nothing was played; a second call for the same skill then
  // finds -1 and does nothing.
  Write(f, "obj_skill_ui", tgv_last_played_skill, CValue(-1));
}

TG_BIND(scr_trigger_skill_played)
