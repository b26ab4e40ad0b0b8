// An exploration's record: every cell's terrain values, the specials with
// the placement of their objects, and the decoration props, which belong to
// no option (every exploration writes and loads the whole list).
// Invariant: a loaded exploration has its layout set, so the menu never
// generates one over the restored grid; a prop sprite name that is no
// sprite takes the default prop sprite (said on the console).
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"
#include "game/loading/RestoreScripts.h"

namespace explore_record {
using namespace restore_kit;

// Used twice on load: as the default when the record holds no sprite name, and as the replacement
// when the name it holds resolves to no sprite.
constexpr const char* kDefaultProp = "spr_16_square_bottom_left";
// The looks of a dog and of muggers once the player has dealt with them.
constexpr const char* kDogDone = "spr_explore_dog_done";
// Looked up by name in Special, and only for a special whose done flag is set.
constexpr const char* kMuggersDone = "spr_explore_muggers_done";

// Adds the column as a third index to the key of prefix, option and row, so a key for column 4
// ends in "_4". Saving and loading both build their cell keys here, so a change to the form also
// changes which stored keys can be found again.
std::string Cell(const char* prefix, int n, int i, int j) { return Key(prefix, n, i) + "_" + std::to_string(j); }

// Pairs a key prefix with the grid field stored under it.
struct CellKey {
  const char* prefix;
  const CVariableBinding* field;
};
// Read by both SaveGrid and scr_load_explore, so a row added here is written and restored without
// further code. A cell value the record does not hold loads as 0. The prefixes are part of the
// save format: renaming one makes existing records load that grid as zeros.
const CellKey kCells[] = {{"explore_", &rs_grid_empty},
                          {"exp_grid_cave_", &rs_grid_cave},
                          {"exp_grid_cave_dir_", &rs_grid_cave_dir},
                          {"exp_grid_height_", &rs_grid_height},
                          {"exp_grid_height_dir_", &rs_grid_height_dir},
                          {"exp_grid_special_", &rs_grid_special}};

// Runs with the exploration as self. A cell gets its table values first, and only a cell flagged
// as special gets the further keys. The option index n is part of each key, which keeps the grids
// of two options apart.
void SaveGrid(const CWith& w, const CScriptFrame& f, int n) {
  const char* s = "dest";
  for (int i = 0; i < Num(w.Self(rs_x_squares), 0); ++i) {
    for (int j = 0; j < Num(w.Self(rs_y_squares), 0); ++j) {
      for (const CellKey& c : kCells) save_kit::Real(f, s, Cell(c.prefix, n, i, j), At(w.Self(*c.field).Get(), i, j));
      // The load tests the same flag before it asks for the special keys, so both sides must agree
      // on this condition.
      if (!Flag(At(w.Self(rs_grid_special).Get(), i, j))) continue;
      save_kit::Real(f, s, Cell("grid_special_done_", n, i, j), At(w.Self(rs_grid_special_done).Get(), i, j));
      save_kit::Real(f, s, Cell("grid_special_dir_", n, i, j), At(w.Self(rs_grid_special_dir).Get(), i, j));
      const CValue type = At(w.Self(rs_grid_special_type).Get(), i, j);
      save_kit::Text(f, s, Cell("grid_special_type_", n, i, j), type);
      save_kit::Real(f, s, Cell("grid_special_id_", n, i, j), At(w.Self(rs_grid_special_id).Get(), i, j));
      // Only a door stores a twin cell. For other types the load falls back to the cell itself, so
      // a special at (3, 5) that is no door gets the twin (3, 5).
      if (save_kit::IsText(type, "door")) {
        save_kit::Real(f, s, Cell("grid_special_twin_x_", n, i, j), At(w.Self(rs_grid_special_twin_x).Get(), i, j));
        save_kit::Real(f, s, Cell("grid_special_twin_y_", n, i, j), At(w.Self(rs_grid_special_twin_y).Get(), i, j));
      }
      const CValue object = At(w.Self(rs_grid_special_object).Get(), i, j);
      // Without a live object the placement keys are not written, and the load then uses the cell
      // indices as position and 0 as rotation.
      if (!Live(f, object)) continue;
      save_kit::Real(f, s, Cell("grid_special_object_x_", n, i, j), save_kit::Builtin(f, object, "x"));
      save_kit::Real(f, s, Cell("grid_special_object_y_", n, i, j), save_kit::Builtin(f, object, "y"));
      save_kit::Real(f, s, Cell("grid_special_object_zrot_", n, i, j), f.Of(object, rs_zrot).Get());
    }
  }
}

void SaveProps(const CScriptFrame& f) {
  const char* s = "dest";
  const bool any = Game_ObjectIndex(f, "obj_explore_prop").Real() >= 0;
  const CValue kind = Obj(f, "obj_explore_prop");
  const int count = any ? Whole(f.Call(rsfn_instance_number, {kind})) : 0;
  save_kit::Real(f, s, "exp_props", CValue(count));
  for (int k = 0; k < count; ++k) {
    const CValue p = f.Call(rsfn_instance_find, {kind, CValue(k)});
    if (!Flag(f.Of(p, rs_just_a_prop).Get())) continue;
    save_kit::Real(f, s, Key("exp_prop_x_", k), save_kit::Builtin(f, p, "x"));
    save_kit::Real(f, s, Key("exp_prop_y_", k), save_kit::Builtin(f, p, "y"));
    save_kit::Real(f, s, Key("exp_prop_zrot_", k), f.Of(p, rs_zrot).Get());
    save_kit::Real(f, s, Key("exp_prop_ii_", k), f.Of(p, rs_ii).Get());
    // Stored by name, not by index; LoadProps turns the name back into a sprite.
    save_kit::Text(f, s, Key("exp_prop_sprite_", k), SpriteName(f, f.Of(p, rs_sprite).Get()));
  }
}

// The object of the special at cell (i, j), its look from the place and its state.
void Special(const CWith& w, const CScriptFrame& f, int n, int i, int j) {
  const char* s = "dest";
  // The record's values go into the grid before the object is made, because the place id and the
  // done flag are read back from the grid further down.
  w.Self(rs_grid_special_done)[i][j] = CValue(R(f, s, Cell("grid_special_done_", n, i, j), 0));
  w.Self(rs_grid_special_dir)[i][j] = CValue(R(f, s, Cell("grid_special_dir_", n, i, j), 0));
  w.Self(rs_grid_special_type)[i][j] = T(f, s, Cell("grid_special_type_", n, i, j), "none");
  w.Self(rs_grid_special_id)[i][j] = CValue(R(f, s, Cell("grid_special_id_", n, i, j), 0));
  w.Self(rs_grid_special_twin_x)[i][j] = CValue(R(f, s, Cell("grid_special_twin_x_", n, i, j), i));
  w.Self(rs_grid_special_twin_y)[i][j] = CValue(R(f, s, Cell("grid_special_twin_y_", n, i, j), j));
  const double ox = R(f, s, Cell("grid_special_object_x_", n, i, j), i);
  const double oy = R(f, s, Cell("grid_special_object_y_", n, i, j), j);
  const double oz = R(f, s, Cell("grid_special_object_zrot_", n, i, j), 0);
  const CValue o = Make(f, "obj_explore_prop", ox, oy);
  // Stored before the check, so the cell holds whatever Make gave, even when that is no live
  // instance.
  w.Self(rs_grid_special_object)[i][j] = o;
  if (!Live(f, o)) return;
  f.Of(o, rs_zrot) = CValue(oz);
  const int place = Whole(At(w.Self(rs_grid_special_id).Get(), i, j), -1);
  // The sprite follows from the place id and is therefore not in the record. It must be set before
  // the dog and muggers case below, which replaces it once they are done.
  f.Of(o, rs_sprite) = Call(f, rscall_scr_explore_place_get_sprite, {CValue(place)});
  const bool done = Truth(Num(At(w.Self(rs_grid_special_done).Get(), i, j), 0));
  // A finished special shows frame 1; an unfinished one keeps the frame it was made with.
  if (done) f.Of(o, rs_ii) = CValue(1);
  const CValue name = At(FirstField(f, "obj_explore_list", rs_ep), place);
  // These two are also animated and carry a flag of their own. A finished dog thus ends with frame
  // 1, its flag set and the sprite kDogDone instead of the place's sprite.
  if (save_kit::IsText(name, "dog") || save_kit::IsText(name, "muggers")) {
    const bool dog = save_kit::IsText(name, "dog");
    f.Of(o, rs_animate) = CValue(true);
    f.Of(o, dog ? rs_dog : rs_muggers) = CValue(true);
    if (done) f.Of(o, rs_sprite) = f.Call(rsfn_asset_get_index, {CValue(dog ? kDogDone : kMuggersDone)});
  }
}

void LoadProps(const CScriptFrame& f) {
  const char* s = "dest";
  const int count = N(f, s, "exp_props", 0);
  for (int k = 0; k < count; ++k) {
    const CValue p = Make(f, "obj_explore_prop", R(f, s, Key("exp_prop_x_", k), 0), R(f, s, Key("exp_prop_y_", k), 0));
    // Ends the whole loop, not just this prop: the props after it are not made either.
    if (!Live(f, p)) return;
    // SaveProps writes the details only of instances with this flag, so without it a restored prop
    // would lose them at the next save.
    f.Of(p, rs_just_a_prop) = CValue(true);
    f.Of(p, rs_zrot) = CValue(R(f, s, Key("exp_prop_zrot_", k), 0));
    f.Of(p, rs_ii) = CValue(R(f, s, Key("exp_prop_ii_", k), 0));
    const CValue name = T(f, s, Key("exp_prop_sprite_", k), kDefaultProp);
    CValue sprite = SpriteNamed(f, name);
    if (sprite.Real() < 0) {
      Say(f, "explore prop " + std::to_string(k) + ": no sprite \"" + Str(f, name) + "\"");
      sprite = f.Call(rsfn_asset_get_index, {CValue(kDefaultProp)});
    }
    f.Of(p, rs_sprite) = sprite;
  }
}

}  // namespace explore_record

QXL_SCRIPT(scr_save_explore) {
  using namespace restore_kit;
  const CValue explore = f.Arg(0);
  const int n = Whole(f.Arg(1), 0);
  // A missing exploration skips only the grid; the props are still written below, as they do not
  // depend on it.
  if (Live(f, explore)) {
    QXL_WITH(w, f, explore) explore_record::SaveGrid(w, f, n);
  }
  explore_record::SaveProps(f);
}

QXL_SCRIPT(scr_load_explore) {
  using namespace restore_kit;
  const int n = Whole(f.Arg(0), 0);
  // The destination comes from the "world" section, while the cells are read from "dest". Its type
  // is the argument the new exploration is created with.
  const int dest = Whole(CValue(R(f, "world", "dest_id", 0)), 0);
  const CValue env = At(FirstField(f, "obj_destination_list", rs_dest_type), dest);
  const CValue explore = Call(f, rscall_scr_create_explore, {env});
  // If creation failed, noone leaves the block without an instance to run on, and the props are
  // still loaded. The grid size is that of the new exploration, not a value from the record.
  QXL_WITH(w, f, Live(f, explore) ? explore : CValue(kNoone)) {
    for (int i = 0; i < Num(w.Self(rs_x_squares), 0); ++i) {
      for (int j = 0; j < Num(w.Self(rs_y_squares), 0); ++j) {
        for (const auto& c : explore_record::kCells) {
          w.Self(*c.field)[i][j] = CValue(R(f, "dest", explore_record::Cell(c.prefix, n, i, j), 0));
        }
        // Reads the flag the loop above has just restored, so it has to come after the table
        // values of this cell.
        if (Truth(Num(At(w.Self(rs_grid_special).Get(), i, j), 0))) explore_record::Special(w, f, n, i, j);
      }
    }
    w.Self(rs_layout_set) = CValue(true);
  }
  explore_record::LoadProps(f);
  f.Return(explore);
}

RESTORE_BIND_SCRIPT(scr_save_explore)
RESTORE_BIND_SCRIPT(scr_load_explore)
