// Opening and closing the journal, and the enlarged skill picture.
// Invariants: at most one of the left-half screens is open, so opening
// closes the others first (an open journal too, with its closing sound and
// save); closing always leaves the journal on its skills page at
// `y_skill_tree` with no cross-fade running and its hitchhiker button off.
#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/frame/FrameNames.h"
#include "game/journal/JournalKit.h"
#include "game/journal/JournalNames.h"

namespace journal_open {

// An instance that does not exist counts as inactive, and the existence test comes first so that
// `active` is not read from a missing object.
bool Active(const CScriptFrame& f, const char* object) {
  return journal::Exists(f, object) && f.Of(journal::Obj(f, object), jn_active).Bool();
}

std::string RoadMode(const CScriptFrame& f) {
  return journal::Text(journal::FieldOf(f, "obj_road_controller", jn_mode));
}

}  // namespace journal_open

QXL_SCRIPT(scr_journal_open) {
  using journal::Call;
  using journal_open::Active;
  journal::Sfx(f, CValue(338));
  if (Active(f, "obj_inventory")) Call(f, jnc_scr_inventory_close);
  if (Active(f, "obj_calendar")) Call(f, jnc_scr_calendar_close);
  if (Active(f, "obj_journal")) Call(f, jnc_scr_journal_close);
  if (Active(f, "obj_music_menu")) Call(f, jnc_scr_music_menu_close);

  const CValue stats = journal::Obj(f, "obj_stats_controller");
  if (journal::Exists(f, "obj_stats_controller")) {
    const CValue counter = f.Of(stats, jn_counter).Get();
    // The length is tested before entry 41 is read. An array that is too short counts as not done,
    // so the tutorial is created then as well.
    const bool done = counter.Length() > 41 && counter[41].Bool();
    if (!done)
      f.Call(fn_instance_create_depth, {CValue(0), CValue(0), CValue(0), journal::Obj(f, "obj_journal_tutorial")});
  }
  if (!journal::Exists(f, "obj_journal")) return;
  const CValue j = journal::Journal(f);
  f.Of(j, jn_active) = CValue(true);
  journal::ButtonSet(f, f.Of(j, jn_hh_button).Get(), jn_active, CValue(true));

  // The default stays for any environment text other than the four tested below, including when
  // the text comes back empty.
  int backdrop = 3228;
  const std::string env = journal::Text(journal::FieldOf(f, "obj_road_controller", jn_road_env));
  if (env == "city") backdrop = 3532;
  if (env == "desert") backdrop = 3533;
  if (env == "forest") backdrop = 3534;
  if (env == "mountain") backdrop = 3535;
  f.Of(j, jn_env_bg_sprite) = CValue(backdrop);
  // The journal's Step reads this stored flag and not the road mode itself, so it has to be set on
  // each opening.
  f.Of(j, jn_driving) = CValue(journal_open::RoadMode(f) == "road");

  Call(f, jnc_scr_top_close_button_left_activate, {CValue("journal")});
  Call(f, jnc_scr_skill_point_frame_tween_in);
  QXL_WITH(w, f, j) {
    // The skills page rests at `y_equip`. Opening places it there at once, while coming back from
    // the traits page slides it there through the Step's tween.
    journal::SetOwn(w.Self(), "y", w.Self(jn_y_equip).Real());
    Call(f, jnc_scr_skill_ui_open_manage);
  }
}
JN_BIND_SCRIPT(scr_journal_open)

QXL_SCRIPT(scr_journal_close) {
  using journal::Call;
  if (journal::Exists(f, "obj_journal")) {
    QXL_WITH(w, f, journal::Journal(f)) {
      journal::Sfx(f, CValue(337));
      // This must run before `current_mode` is set to 0 below, which would make the test true on
      // every page. From the traits page no outro is needed here, because switching to that page
      // already started it.
      if (w.Self(jn_current_mode).Int() == 0 && journal::Exists(f, "obj_skill_ui")) {
        f.Of(journal::Obj(f, "obj_skill_ui"), jn_outro_tween) = CValue(true);
      }
      w.Self(jn_active) = CValue(false);
      w.Self(jn_current_mode) = CValue(0);
      journal::SetOwn(w.Self(), "y", w.Self(jn_y_skill_tree).Real());
      w.Self(jn_surf_curr_alpha) = CValue(1);
      w.Self(jn_surf_old_alpha) = CValue(0);
      journal::ButtonSet(f, w.Self(jn_hh_button).Get(), jn_active, CValue(false));
      // The freed surfaces are made again on demand by the Step's EnsureSurface. The existence
      // test keeps a surface that is already gone from being freed twice.
      for (const CVariableBinding* s : {&jn_surf_curr, &jn_surf_old}) {
        const CValue surface = w.Self(*s).Get();
        if (f.Call(fn_surface_exists, {surface}).Bool()) f.Call(fn_surface_free, {surface});
      }
    }
  }
  Call(f, jnc_scr_skill_point_frame_tween_out);
  if (journal::Exists(f, "obj_skill_focus")) f.Call(fn_instance_destroy, {journal::Obj(f, "obj_skill_focus")});
  // This stands outside the journal's block, so the save in "destination" mode happens even when
  // no journal instance exists.
  if (journal_open::RoadMode(f) == "destination") Call(f, jnc_scr_save_game);
}
JN_BIND_SCRIPT(scr_journal_close)

QXL_SCRIPT(scr_journal_skill_focus) {
  if (!journal::Exists(f, "obj_journal")) return;
  const CValue j = journal::Journal(f);
  f.Of(j, jn_skill_focused) = f.Arg(0);
  f.Of(j, jn_skill_focus_sprite) = journal::Call(f, jnc_scr_skill_get_sprite, {f.Arg(0)});
}
JN_BIND_SCRIPT(scr_journal_skill_focus)
