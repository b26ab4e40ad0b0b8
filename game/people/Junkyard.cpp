// The junkyard of a destination: its scene (the wrecks and heaps with their
// looks, richness and availability, the guide and the cars' shapes), and the
// scripts that create, open and close it and end a salvage attempt.
// Invariants: one instance lives per junkyard option for the whole stay;
// opening and closing only switch it, so the cars keep their state; the
// reward holds one item entry per success of the visit, joined by commas;
// no dial object outlives a salvage that was cut off by closing.
#include <algorithm>
#include <string>

#include "game/people/PeopleKit.h"

namespace junkyard {

using namespace people_kit;

// One wreck's place in the yard: x and y are the corner of its footprint, measured from the
// backdrop's origin, and dirA and dirB are the two angles Setup picks between. Both angles in a
// row lie on the same axis, so either pick covers the same ground.
struct Wreck {
  int x, y, dirA, dirB;
};
const Wreck kWrecks[] = {{13, 32, 0, 180},    {37, 33, 90, 270},   {16, 74, 0, 180},   {40, 74, 0, 180},
                         {13, 114, 0, 180},   {38, 112, 0, 180},   {63, 88, 90, 270},  {107, 31, 0, 180},
                         {130, 30, 0, 180},   {152, 33, 0, 180},   {191, 61, 90, 270}, {191, 84, 90, 270},
                         {165, 106, 90, 270}, {162, 128, 90, 270}, {204, 113, 0, 180}, {164, 150, 90, 270},
                         {203, 154, 0, 180},  {156, 172, 90, 270}, {85, 157, 0, 180},  {108, 156, 0, 180},
                         {132, 157, 0, 180}};
// Heap positions are used exactly as written, with angle 0 and no corner-to-centre shift like the
// one wrecks get.
const int kHeaps[][2] = {{26, 167}, {83, 124}, {107, 117}, {120, 99}, {74, 71}, {213, 45}};
// kWreckCount must match the rows of kWrecks, and kEntries minus kWreckCount the rows of kHeaps
// (27 - 21 = 6), because the loops in Setup index both tables by these numbers. Wrecks take
// entries 0 to 20, heaps 21 to 26.
constexpr int kWreckCount = 21, kEntries = 27;

CValue Pick(const CScriptFrame& f, const char* tag) {
  return Call(f, pkc_scr_get_random_asset_from_tag, {CValue(tag)});
}

void Setup(const CScriptFrame& f) {
  const double depth = R(Mine(f, "depth"));
  // The yard starts switched off; it is not drawn until scr_junkyard_open sets this flag.
  f.Self(pk_active) = CValue(false);
  const bool desert = IsText(Field(f, RC(f), pk_road_env), "desert");
  f.Self(pk_bg_sprite) = CValue(desert ? kSprYardDesert : kSprYard);
  f.Self(pk_bg_x) = CValue(240);
  f.Self(pk_bg_y) = CValue(0);
  f.Self(pk_salvaging) = CValue(false);
  // -1 stands for no car. Dial and scr_junkyard_salvage_close both test for a negative value
  // before using it as an index.
  f.Self(pk_salvaging_car) = CValue(-1);
  f.Self(pk_salvaging_difficulty) = CValue(0);
  f.Self(pk_salvage_wins) = CValue(0);
  f.Self(pk_salvage_wins_max) = CValue(3);
  f.Self(pk_salvage_ang_inc_start) = CValue(6);
  f.Self(pk_salvage_ang_inc) = CValue(6);
  f.Self(pk_salvage_bar) = CValue(kNoone);
  f.Self(pk_salvage_marker) = CValue(kNoone);
  f.Self(pk_car_w) = f.Call(pkf_sprite_get_width, {CValue(kSprCarOutline)});
  f.Self(pk_car_h) = f.Call(pkf_sprite_get_height, {CValue(kSprCarOutline)});
  f.Self(pk_inspect_menu_active) = CValue(false);
  f.Self(pk_inspect_menu_x) = CValue(0);
  f.Self(pk_inspect_menu_y) = CValue(0);
  f.Self(pk_inspect_menu_w) = CValue(42);
  f.Self(pk_inspect_menu_h) = CValue(24);
  f.Self(pk_inspect_menu_car_id) = CValue(-1);
  f.Self(pk_inspect_menu_difficulty) = CValue(0);
  f.Self(pk_rc_menu_bg_sprite) = CValue(kSprSalvageButton);
  f.Self(pk_rc_menu_bg_w) = f.Call(pkf_sprite_get_width, {CValue(kSprSalvageButton)});
  f.Self(pk_rc_menu_bg_h) = f.Call(pkf_sprite_get_height, {CValue(kSprSalvageButton)});
  f.Self(pk_rc_menu_hovered) = CValue(false);
  f.Self(pk_rc_menu_difficulty_title) = CValue("Parts:");
  // Labels and colours share one index, the car's difficulty: 0 reads Plenty, 1 Average and 2
  // Sparse. Reordering one list means reordering the other.
  const char* labels[] = {"Plenty", "Average", "Sparse"};
  const int colours[] = {2800252, 11984606, 1981884};
  for (int32_t i = 0; i < 3; ++i) {
    f.Self(pk_rc_menu_difficulty)[i] = CValue(labels[i]);
    f.Self(pk_rc_menu_difficulty_col)[i] = CValue(colours[i]);
  }
  f.Self(pk_rc_menu_text) = CValue("Salvage");
  // This pass stores the table's corners and settles each wreck's angle; the next loop replaces
  // the corners with centres, which depend on that angle.
  for (int32_t i = 0; i < kWreckCount; ++i) {
    f.Self(pk_car_x)[i] = CValue(kWrecks[i].x);
    f.Self(pk_car_y)[i] = CValue(kWrecks[i].y);
    f.Self(pk_car_dir)[i] = f.Call(pkf_choose, {CValue(kWrecks[i].dirA), CValue(kWrecks[i].dirB)});
  }
  f.Self(pk_cars) = CValue(kWreckCount);
  const bool cartoon = Ask(f, pkc_scr_upgrade_got, {Call(f, pkc_scr_upgrade_get_id, {CValue("cartoon_mechanic")})});
  for (int32_t i = 0; i < kWreckCount; ++i) {
    const CValue look = Pick(f, "junkyard_car");
    f.Self(pk_car_sprite)[i] = look;
    // The upper bound is included in the draw, hence the frame count less one.
    f.Self(pk_car_ii)[i] = Irandom(f, SprN(f, look) - 1);
    f.Self(pk_rust_sprite)[i] = Pick(f, "junkyard_rust");
    f.Self(pk_car_difficulty)[i] = Irandom(f, 2);
    f.Self(pk_car_available)[i] = f.Call(pkf_choose, {CValue(true), CValue(false)});
    // The upgrade overrides the coin toss for wrecks only; heaps further down keep their even
    // chance.
    if (cartoon) f.Self(pk_car_available)[i] = CValue(true);
    const double dir = R(f.Self(pk_car_dir)[i].Get());
    const bool upright = dir == 0 || dir == 180;
    // Half of a 20 by 36 footprint turns the corner into the centre the sprite rotates about. The
    // first wreck, at 13, 32 and upright, lands on 23, 50; the second, at 37, 33 and lying
    // sideways, lands on 55, 43.
    const double cx = kWrecks[i].x + (upright ? 10 : 18), cy = kWrecks[i].y + (upright ? 18 : 10);
    f.Self(pk_car_x)[i] = CValue(cx);
    f.Self(pk_car_y)[i] = CValue(cy);
    f.Self(pk_car_scrap)[i] = CValue(false);
    // Both shapes sit on the wreck's centre with its angle, so they match the picture. The id
    // stored on them leads from a shape back to its entry in the car arrays.
    for (const char* shape : {"obj_junkyard_car_blocker", "obj_junkyard_car_interact_bounds"}) {
      const CValue o = Make(f, shape, cx, cy, depth - 1);
      if (!Live(f, o)) continue;
      SetBuiltin(f, o, "image_angle", CValue(dir));
      f.Of(o, pk_car_id) = CValue(i);
    }
  }
  for (int32_t h = 0; h < kEntries - kWreckCount; ++h) {
    const int32_t i = kWreckCount + h;
    f.Self(pk_car_x)[i] = CValue(kHeaps[h][0]);
    f.Self(pk_car_y)[i] = CValue(kHeaps[h][1]);
    f.Self(pk_car_dir)[i] = CValue(0);
  }
  f.Self(pk_cars) = CValue(kEntries);
  // Heaps fill the same arrays as wrecks, so drawing and salvage treat them alike. They get
  // interaction bounds but no blocker, and the scrap flag tells them apart.
  for (int32_t i = kWreckCount; i < kEntries; ++i) {
    f.Self(pk_car_sprite)[i] = CValue(kSprHeap);
    f.Self(pk_car_ii)[i] = Irandom(f, SprN(f, CValue(kSprHeap)) - 1);
    // -1 makes Yard skip the rust layer for this entry.
    f.Self(pk_rust_sprite)[i] = CValue(-1);
    // Heaps are fixed at the poorest level, which the menu shows as Sparse.
    f.Self(pk_car_difficulty)[i] = CValue(2);
    f.Self(pk_car_available)[i] = f.Call(pkf_choose, {CValue(true), CValue(false)});
    const CValue o = Make(f, "obj_junkyard_car_interact_bounds", R(f.Self(pk_car_x)[i].Get()),
                          R(f.Self(pk_car_y)[i].Get()), depth - 1);
    if (Live(f, o)) {
      // The bounds object is shared with the wrecks, so its shape is swapped for the heap's
      // outline here.
      SetBuiltin(f, o, "sprite_index", CValue(kSprHeapOutline));
      SetBuiltin(f, o, "image_angle", CValue(0));
      f.Of(o, pk_car_id) = CValue(i);
    }
    f.Self(pk_car_scrap)[i] = CValue(true);
  }
  f.Self(pk_car_highlighted) = CValue(-1);
  f.Self(pk_guy) = Make(f, "obj_junkyard_guy", 45, 186, depth - 1);
  f.Self(pk_bounds_x1) = CValue(11);
  f.Self(pk_bounds_y1) = CValue(32);
  f.Self(pk_bounds_x2) = CValue(230);
  f.Self(pk_bounds_y2) = CValue(194);
  f.Self(pk_text_box_active) = CValue(false);
  f.Self(pk_text_box_text) = CValue("error");
  f.Self(pk_text_box_w) = CValue(160);
  f.Self(pk_text_box_h) = CValue(60);
  // Works out to 280, which centres the 160-wide box on 360. The backdrop's 240 is already
  // included, so the drawing code must not add it again.
  f.Self(pk_text_box_x) = CValue(240 + 120 - 160 * 0.5);
  f.Self(pk_text_box_y) = CValue(40);
  // The colour is copied once at creation, while the inspect menu reads the global on every draw.
  f.Self(pk_text_box_bg_color) = Global(pk_MENU_COL).Get();
  f.Self(pk_text_box_bg_alpha) = CValue(0.75);
  f.Self(pk_text_box_text_color) = CValue(5696511);
  f.Self(pk_text_box_win_text) = CValue("Success!\nCollect salvaged items by closing this menu");
  f.Self(pk_text_box_fail_text) = CValue("Failure!");
  f.Self(pk_text_box_full_text) = CValue("Can't carry any more parts");
  f.Self(pk_text_box_energy_text) = CValue("Not enough energy");
  // Counts this visit's successes: scr_junkyard_salvage_close adds to it, and scr_junkyard_close
  // pays it out and resets it.
  f.Self(pk_salvaged_cars) = CValue(0);
  f.Self(pk_salvaged_cars_max) = CValue(5);
}

// Cars restored from a save: a look that no longer exists is drawn anew,
// the richness is held to 0-2 and the frame wraps into the look's frames.
void Mend(const CScriptFrame& f) {
  const int32_t cars = int32_t(R(f.Self(pk_cars).Get()));
  for (int32_t i = 0; i < cars; ++i) {
    CValue look = f.Self(pk_car_sprite)[i].Get();
    // The number test comes first, so sprite_exists is asked only about numeric values.
    if (!IsNumber(look) || !f.Call(pkf_sprite_exists, {look}).Bool()) {
      // The scrap flag decides the replacement, so a heap stays a heap and keeps fitting its own
      // outline.
      look = Flag(f.Self(pk_car_scrap)[i].Get()) ? CValue(kSprHeap) : Pick(f, "junkyard_car");
      f.Self(pk_car_sprite)[i] = look;
    }
    const double d = R(f.Self(pk_car_difficulty)[i].Get());
    // Below 0 becomes 0, above 2 becomes 2, and values between are rounded: 1.4 gives 1.
    f.Self(pk_car_difficulty)[i] = CValue(d < 0 ? 0.0 : (d > 2 ? 2.0 : std::round(d)));
    // At least one frame is assumed, since fmod by zero would give NaN.
    const double frames = std::max(1.0, SprN(f, look));
    double ii = std::floor(R(f.Self(pk_car_ii)[i].Get()));
    // fmod keeps the sign, so negatives need one more step: with 5 frames, 7 becomes 2, and -3
    // stays -3 until 5 is added, giving 2.
    ii = std::fmod(ii, frames);
    if (ii < 0) ii += frames;
    f.Self(pk_car_ii)[i] = CValue(ii);
  }
}

// A salvage that ends without a result: the dial goes with it.
void DropDial(const CScriptFrame& f) {
  // The bar and marker are destroyed by object name, so the stored references keep their old
  // values; Dial checks that they are live before reading them.
  f.Self(pk_salvaging) = CValue(false);
  DestroyAll(f, "obj_salvage_bar");
  DestroyAll(f, "obj_salvage_marker");
}

// Opening, with the junkyard as self: the guide back at the start, no
// message, salvage, highlight or menu, the restored cars mended.
PK_LOCAL_SCRIPT(Reopen) {
  const CValue guy = f.Self(pk_guy).Get();
  // The guide may be gone, so nothing is written to it unless it is live. The position repeats the
  // one in Setup; change both together.
  if (Live(f, guy)) {
    SetBuiltin(f, guy, "x", CValue(45));
    SetBuiltin(f, guy, "y", CValue(186));
    SetBuiltin(f, guy, "speed", CValue(0));
    f.Of(guy, pk_active) = CValue(true);
  }
  f.Self(pk_text_box_active) = CValue(false);
  f.Self(pk_salvaging) = CValue(false);
  f.Self(pk_car_highlighted) = CValue(-1);
  f.Self(pk_inspect_menu_active) = CValue(false);
  // Runs on every opening, and leaves entries that are already valid as they are.
  Mend(f);
}

}  // namespace junkyard

QXL_EVENT(obj_junkyard, Create, 0) { junkyard::Setup(f); }
QXL_EVENT(obj_junkyard, Draw, 0) {}

// The shapes, the guide and the dial are separate instances that do not vanish with the yard. They
// are removed by object name, which is correct only while a single yard exists.
QXL_EVENT(obj_junkyard, CleanUp, 0) {
  using namespace junkyard;
  for (const char* o : {"obj_salvage_bar", "obj_salvage_marker", "obj_junkyard_car_blocker",
                        "obj_junkyard_car_interact_bounds", "obj_junkyard_guy"}) {
    DestroyAll(f, o);
  }
}

// Returns the new yard, still inactive, so the caller can later pass it to scr_junkyard_open.
QXL_SCRIPT(scr_junkyard_create) { f.Return(junkyard::Make(f, "obj_junkyard", 0, 0, -1)); }
QXL_GLOBAL_SCRIPT(scr_junkyard_create) { PK_BIND(scr_junkyard_create); }

QXL_SCRIPT(scr_junkyard_open) {
  using namespace junkyard;
  const CValue yard = f.Arg(0);
  if (!Live(f, yard)) return;
  if (Exists(f, "obj_road_controller")) f.Of(RC(f), pk_dest_mode) = CValue("junkyard");
  f.Of(yard, pk_active) = CValue(true);
  // Reopen works on self, so the yard is made self for the call, whoever runs this script.
  QXL_WITH(w, f, yard) { w.Call(&junkyard::Reopen); }
  Call(f, pkc_scr_top_close_button_right_activate, {CValue("junkyard")});
  Call(f, pkc_scr_sound_ambience_change, {Call(f, pkc_scr_sound_ambience_get_asset, {CValue("junkyard")})});
}
QXL_GLOBAL_SCRIPT(scr_junkyard_open) { PK_BIND(scr_junkyard_open); }

// Unlike opening, which takes the yard as an argument, closing reads and writes self and so must
// run with the junkyard as self.
QXL_SCRIPT(scr_junkyard_close) {
  using namespace junkyard;
  std::string reward = "ailment:dirty,";
  const int32_t n = int32_t(R(f.Self(pk_salvaged_cars).Get()));
  for (int32_t i = 0; i < n; ++i) {
    // Each success is drawn separately, an even chance between upgrade and scrap. Two successes
    // could give ailment:dirty,item:random_scrap,item:random_car_upgrade.
    reward += Game_TextOf(f.Call(pkf_choose, {CValue("item:random_car_upgrade"), CValue("item:random_scrap")}));
    if (i < n - 1) reward += ",";
  }
  Call(f, pkc_scr_give_reward, {CValue(reward.c_str())});
  // Reset after the payout, so that the next visit does not pay for the same successes again.
  f.Self(pk_salvaged_cars) = CValue(0);
  // A salvage cut off here counts as neither won nor lost: no success is added and no energy or
  // ailment is charged.
  if (Flag(f.Self(pk_salvaging).Get())) DropDial(f);
  Call(f, pkc_scr_sound_ambience_change_back_to_outside);
  Call(f, pkc_scr_road_dest_back_to_normal);
  f.Self(pk_active) = CValue(false);
  const CValue guy = f.Self(pk_guy).Get();
  if (Live(f, guy)) f.Of(guy, pk_active) = CValue(false);
  if (Exists(f, "obj_road_controller")) f.Of(RC(f), pk_dest_mode) = CValue("normal");
}
QXL_GLOBAL_SCRIPT(scr_junkyard_close) { PK_BIND(scr_junkyard_close); }

QXL_SCRIPT(scr_junkyard_salvage_close) {
  using namespace junkyard;
  const bool won = Flag(f.Arg(0));
  // The dial goes first, but pk_salvaging_car is left alone because the winning branch still needs
  // it.
  DropDial(f);
  f.Self(pk_text_box_active) = CValue(true);
  if (won) {
    f.Self(pk_salvaged_cars) += CValue(1);
    f.Self(pk_text_box_text) = f.Self(pk_text_box_win_text).Get();
    const int32_t car = int32_t(R(f.Self(pk_salvaging_car).Get()));
    // A won car is used up and the menu then shows it as none; after a failure it stays available.
    if (car >= 0) f.Self(pk_car_available)[car] = CValue(false);
    if (HasTrait(f, "happy_place")) Call(f, pkc_scr_ailment_add, {CValue("happy")});
    return;
  }
  f.Self(pk_text_box_text) = f.Self(pk_text_box_fail_text).Get();
  Call(f, pkc_scr_ailment_add, {f.Call(pkf_choose, {CValue("headache"), CValue("sad"), CValue("tired")})});
  // Only a failure costs energy in this script, since the winning branch has already returned.
  Call(f, pkc_scr_stat_change, {CValue("energy"), CValue(-1)});
}
QXL_GLOBAL_SCRIPT(scr_junkyard_salvage_close) { PK_BIND(scr_junkyard_salvage_close); }
