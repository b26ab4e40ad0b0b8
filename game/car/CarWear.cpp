// The car's wear overlays: the run's wear slots on obj_stats_controller, one
// per kind of wear on the car in the order they were added, each filling its
// overlays one after another and emptying them in reverse; the kinds and the
// current car kind's overlay sprites live on obj_upgrade_list.
// Invariant: a kind has at most one slot (only a raise adds one, and only for
// a kind without one); slots 0 .. car_wears - 1 are the ones in use.
#include <algorithm>
#include <string>

#include "game/car/CarKit.h"

namespace car_wear {

using namespace car_kit;

// Tracks wear as a list of slots, each with a kind, an overlay count, a position and one alpha per
// overlay. A raise finds the kind's slot with SlotOf, or creates it through Add, then fills the
// overlay at the position; a reduction empties overlays backwards and calls Remove when none is
// left. The same field names occur on two objects: on obj_stats_controller they are indexed by
// slot, on obj_upgrade_list by kind. The sprites depend on the current car and are looked up again
// by scr_car_wear_update_for_car.
constexpr int kKinds = 6;
// The position in this array is the kind's number, and kOverlays uses the same order. A new kind
// needs an entry in both and a larger kKinds.
constexpr const char* kNames[kKinds] = {"dirt", "duct_tape", "dust", "scratches", "rust", "mud"};
constexpr int kOverlays[kKinds] = {1, 7, 2, 4, 2, 2};

CValue Stats(const CScriptFrame& f) { return Obj(f, "obj_stats_controller"); }
CValue Upgrades(const CScriptFrame& f) { return Obj(f, "obj_upgrade_list"); }
int Slots(const CScriptFrame& f) { return int(Num(Read(f, "obj_stats_controller", cv_car_wears))); }

// Gives -1 when the kind has no slot, which callers must check before indexing. Slots past
// car_wears are not searched, as they may hold leftovers.
int SlotOf(const CScriptFrame& f, const CValue& kind) {
  const CValue kinds = Read(f, "obj_stats_controller", cv_car_wear);
  int slot = -1;
  for (int s = 0; s < Slots(f); ++s) {
    if (Same(At(kinds, s), kind)) slot = s;
  }
  return slot;
}

// The kind's overlay count on the upgrade list.
double Overlays(const CScriptFrame& f, const CValue& kind) {
  // A kind that is not a number falls back to index -1.
  return Num(ReadAt(f, "obj_upgrade_list", cv_car_wear_sprites, int32_t(Num(kind, -1))));
}

// Does not look for an existing slot, so the caller must have checked with SlotOf, as
// scr_car_wear_inc does. A second call for the same kind would append a duplicate.
void Add(const CScriptFrame& f, const CValue& kind) {
  const double k = Num(kind, -1);
  // Rejects -1, 6 and 2.5 alike before the kind is used as an index.
  if (k < 0 || k >= kKinds || k != std::floor(k)) {
    f.Call(cfn_show_debug_message, {CValue("scr_car_wear_add: not a wear kind, ignored")});
    return;
  }
  const double overlays = Overlays(f, kind);
  QXL_WITH(w, f, Stats(f)) {
    const int n = int(Num(car_kit::Mine(w, cv_car_wears)));
    w.Self(cv_car_wear)[n] = kind;
    w.Self(cv_car_wear_sprites)[n] = CValue(overlays);
    // The whole part of this position is the overlay being filled. Kind 0 starts at 0.9, which
    // still truncates to overlay 0.
    w.Self(cv_car_wear_alpha_current)[n] = CValue(Num(kind, -1) == 0 ? 0.9 : 0);
    // Remove lowers the count without clearing the arrays, so a reused slot may hold old alphas
    // and has to be zeroed.
    for (int j = 0; j < int(overlays); ++j) w.Self(cv_car_wear_alpha)[n][j] = CValue(0);
    w.Self(cv_car_wears) = CValue(n + 1);
  }
}

// Closes gaps in place while keeping the order: with kinds 2, 4, 5, removing 4 copies 5 from slot
// 2 to slot 1 and sets the count to 2. kept never passes s, so no slot is overwritten before it
// has been read.
void Remove(const CScriptFrame& f, const CValue& kind) {
  QXL_WITH(w, f, Stats(f)) {
    const int n = int(Num(car_kit::Mine(w, cv_car_wears)));
    int kept = 0;
    for (int s = 0; s < n; ++s) {
      const CValue k = At(car_kit::Mine(w, cv_car_wear), s);
      if (Same(k, kind)) continue;
      if (kept != s) {
        w.Self(cv_car_wear)[kept] = k;
        w.Self(cv_car_wear_sprites)[kept] = At(car_kit::Mine(w, cv_car_wear_sprites), s);
        w.Self(cv_car_wear_alpha_current)[kept] = At(car_kit::Mine(w, cv_car_wear_alpha_current), s);
        w.Self(cv_car_wear_alpha)[kept] = At(car_kit::Mine(w, cv_car_wear_alpha), s);
      }
      ++kept;
    }
    w.Self(cv_car_wears) = CValue(kept);
  }
}

}  // namespace car_wear

// Compares the text with the kind names on obj_upgrade_list. With no match, or an argument that is
// not text, the result is 0, the same as for the first kind.
QXL_SCRIPT(scr_car_wear_get_id) {
  using namespace car_kit;
  const CValue names = Read(f, "obj_upgrade_list", cv_car_wear);
  const int kinds = int(Num(Read(f, "obj_upgrade_list", cv_car_wears)));
  int id = 0;
  for (int k = 0; k < kinds; ++k) {
    const CValue name = At(names, k);
    if (name.Text() != nullptr && f.Arg(0).Text() != nullptr && std::strcmp(name.Text(), f.Arg(0).Text()) == 0) id = k;
  }
  f.Return(CValue(id));
}

QXL_SCRIPT(scr_car_wear_add) { car_wear::Add(f, f.Arg(0)); }

QXL_SCRIPT(scr_car_wear_remove) { car_wear::Remove(f, f.Arg(0)); }

QXL_SCRIPT(scr_car_wear_get_slot) { f.Return(CValue(car_wear::SlotOf(f, f.Arg(0)))); }

QXL_SCRIPT(scr_car_wear_inc) {
  using namespace car_kit;
  const CValue kind = f.Arg(0);
  const int s = car_wear::SlotOf(f, kind);
  // The first raise only creates the slot; the amount is not applied until the next call.
  if (s < 0) {
    car_wear::Add(f, kind);
    return;
  }
  const double amount = Num(f.Arg(1));
  QXL_WITH(w, f, car_wear::Stats(f)) {
    const double c = AtNum(car_kit::Mine(w, cv_car_wear_alpha_current), s);
    // A position at or past the overlay count means that all overlays are full, so the raise is
    // dropped. This also keeps j within the slot's alphas.
    if (c == -1 || c >= AtNum(car_kit::Mine(w, cv_car_wear_sprites), s)) continue;
    const int j = int(std::trunc(c));
    const double alpha = AtNum(At(car_kit::Mine(w, cv_car_wear_alpha), s), j) + amount;
    w.Self(cv_car_wear_alpha)[s][j] = CValue(alpha);
    // Reaching 1 moves on to the next overlay: at position 1, 0.75 + 0.25 gives 1 and the position
    // becomes 2. Any excess stays in the finished overlay and is not carried over.
    if (Ge(alpha, 1)) w.Self(cv_car_wear_alpha_current)[s] = CValue(c + 1);
  }
}

QXL_SCRIPT(scr_car_wear_dec) {
  using namespace car_kit;
  const CValue kind = f.Arg(0);
  const int s = car_wear::SlotOf(f, kind);
  if (s < 0) return;
  const double amount = Num(f.Arg(1));
  bool gone = false;
  QXL_WITH(w, f, car_wear::Stats(f)) {
    const double current = AtNum(car_kit::Mine(w, cv_car_wear_alpha_current), s);
    // A full slot's position lies past its last overlay: with 4 overlays and position 4, the
    // minimum is 3, so the last alpha is lowered.
    const double c = std::min(current, AtNum(car_kit::Mine(w, cv_car_wear_sprites), s) - 1);
    const int j = int(std::trunc(c));
    const double alpha = AtNum(At(car_kit::Mine(w, cv_car_wear_alpha), s), j) - amount;
    w.Self(cv_car_wear_alpha)[s][j] = CValue(alpha);
    // An emptied overlay is held at 0 and the position steps back. At position 1, 0.3 - 0.5 gives
    // -0.2, stored as 0, and the position becomes 0; the remaining 0.2 is not taken from overlay
    // 0.
    if (CValue(alpha) <= CValue(0)) {
      w.Self(cv_car_wear_alpha)[s][j] = CValue(0);
      const double next = current - 1;
      w.Self(cv_car_wear_alpha_current)[s] = CValue(next < 0 ? 0 : next);
      gone = next < 0;
    }
  }
  // Removal waits until the block above has ended, because Remove walks and compacts the same
  // slots itself.
  if (gone) car_wear::Remove(f, kind);
}

QXL_SCRIPT(scr_car_wear_update_for_car) {
  using namespace car_kit;
  // Reads the global rather than an argument, so CURRENT_CAR must be set before the call, as
  // scr_change_car_id does. With any other value the previous sprites stay.
  const double car = GNum(cv_CURRENT_CAR, -1);
  if (car != 0 && car != 1 && car != 2) return;
  // The cast matters: to_string on a double would put "1.000000" into the asset name.
  const std::string stem = "spr_wear_" + std::to_string(int(car)) + "_";
  QXL_WITH(w, f, car_wear::Upgrades(f)) {
    for (int k = 0; k < car_wear::kKinds; ++k) {
      for (int j = 0; j < car_wear::kOverlays[k]; ++j) {
        // Car 1, kind 5 and overlay 1 give spr_wear_1_mud_1.
        const std::string name = stem + car_wear::kNames[k] + "_" + std::to_string(j);
        w.Self(cv_car_wear_sprite)[k][j] = Asset(f, name.c_str());
      }
    }
  }
}

inline CVariableBinding cbind_scr_car_wear_get_id{"scr_car_wear_get_id"};
inline CVariableBinding cbind_scr_car_wear_add{"scr_car_wear_add"};
inline CVariableBinding cbind_scr_car_wear_remove{"scr_car_wear_remove"};
inline CVariableBinding cbind_scr_car_wear_get_slot{"scr_car_wear_get_slot"};
inline CVariableBinding cbind_scr_car_wear_inc{"scr_car_wear_inc"};
inline CVariableBinding cbind_scr_car_wear_dec{"scr_car_wear_dec"};
inline CVariableBinding cbind_scr_car_wear_update_for_car{"scr_car_wear_update_for_car"};
// Makes the seven scripts reachable by global name; each needs its binding above and its
// assignment here.
QXL_GLOBAL_SCRIPT(car_wear_scripts) {
  Global(cbind_scr_car_wear_get_id) = CValue::Method(&qxl_Script_scr_car_wear_get_id, nullptr);
  Global(cbind_scr_car_wear_add) = CValue::Method(&qxl_Script_scr_car_wear_add, nullptr);
  Global(cbind_scr_car_wear_remove) = CValue::Method(&qxl_Script_scr_car_wear_remove, nullptr);
  Global(cbind_scr_car_wear_get_slot) = CValue::Method(&qxl_Script_scr_car_wear_get_slot, nullptr);
  Global(cbind_scr_car_wear_inc) = CValue::Method(&qxl_Script_scr_car_wear_inc, nullptr);
  Global(cbind_scr_car_wear_dec) = CValue::Method(&qxl_Script_scr_car_wear_dec, nullptr);
  Global(cbind_scr_car_wear_update_for_car) = CValue::Method(&qxl_Script_scr_car_wear_update_for_car, nullptr);
}
