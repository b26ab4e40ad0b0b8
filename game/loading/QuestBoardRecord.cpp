// A quest board's record: its slots by quest-table index with the taken
// flag, the objective and quest destinations and the papers' places. The
// board kind follows the option kind's name; hover state starts afresh.
// Invariant: an empty slot, or one whose quest the table no longer holds
// (said on the console), loads as taken, -1, at (0, 0) with the empty-slot
// sprite, and the objective count always comes from the quest table.
#include <string>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "game/loading/RestoreKit.h"
#include "game/loading/RestoreNames.h"
#include "game/loading/RestoreScripts.h"

namespace quest_board_record {
using namespace restore_kit;

// The board's kind by the option kind's name: bars are pubs, cafes cafes, the rest parks.
const char* BoardType(const std::string& name) {
  for (const char* bar : {"bar", "bar_city", "bar_forest", "bar_desert"}) {
    if (name == bar) return "pub";
  }
  for (const char* cafe : {"cafe_town_country", "cafe_city", "cafe_desert", "cafe_forest"}) {
    if (name == cafe) return "cafe";
  }
  return "park";
}

// The sprite the board's creation gives an empty slot.
constexpr const char* kEmptySlot = "spr_quest_board_empty";

void Empty(const CWith& w, const CScriptFrame& f, int i) {
  w.Self(rs_quest_id)[i] = CValue(-1);
  w.Self(rs_quest_objectives)[i] = CValue(0);
  w.Self(rs_quest_dest)[i] = CValue(-1);
  w.Self(rs_quest_taken)[i] = CValue(true);
  w.Self(rs_quest_x)[i] = CValue(0);
  w.Self(rs_quest_y)[i] = CValue(0);
  w.Self(rs_quest_sprite)[i] = f.Call(rsfn_asset_get_index, {CValue(kEmptySlot)});
}

}  // namespace quest_board_record

QXL_SCRIPT(scr_save_quest_board) {
  using namespace restore_kit;
  const CValue board = f.Arg(0);
  const int n = Whole(f.Arg(1), 0);
  if (!Live(f, board)) return;
  QXL_WITH(w, f, board) {
    const char* s = "dest";
    save_kit::Real(f, s, Key("qb_quests_", n), w.Self(rs_quests));
    for (int i = 0; i < Num(w.Self(rs_quests), 0); ++i) {
      const CValue id = At(w.Self(rs_quest_id).Get(), i);
      save_kit::Real(f, s, Key("qb_quest_id_", n, i), id);
      save_kit::Real(f, s, Key("qb_quest_taken_", n, i), At(w.Self(rs_quest_taken).Get(), i));
      if (Num(id, -1) != -1) {
        for (int j = 0; j < Num(At(w.Self(rs_quest_objectives).Get(), i), 0); ++j) {
          save_kit::Real(f, s, Key("qb_quest_obj_dest_", n, i) + "_" + std::to_string(j),
                         At(w.Self(rs_quest_obj_dest).Get(), i, j));
        }
      }
      save_kit::Real(f, s, Key("qb_quest_dest_", n, i), At(w.Self(rs_quest_dest).Get(), i));
      save_kit::Real(f, s, Key("qb_quest_x_", n, i), At(w.Self(rs_quest_x).Get(), i));
      save_kit::Real(f, s, Key("qb_quest_y_", n, i), At(w.Self(rs_quest_y).Get(), i));
    }
  }
}

// As the road controller: the board of option n.
QXL_SCRIPT(scr_load_quest_board) {
  using namespace restore_kit;
  using namespace quest_board_record;
  const int n = Whole(f.Arg(0), 0);
  const CValue kind = At(f.Self(rs_next_dest_option).Get(), n);
  const CValue board = Call(f, rscall_scr_create_quest_board, {CValue(BoardType(Str(f, kind)))});
  const char* s = "dest";
  const CValue list = Obj(f, "obj_quest_list");
  const int known = Exists(f, "obj_quest_list") ? FirstField(f, "obj_quest_list", rs_quest_sprite).Length() : 0;
  QXL_WITH(w, f, Live(f, board) ? board : CValue(kNoone)) {
    const int quests = N(f, s, Key("qb_quests_", n), 0);
    w.Self(rs_quests) = CValue(quests);
    for (int i = 0; i < quests; ++i) {
      const double id = R(f, s, Key("qb_quest_id_", n, i), -1);
      w.Self(rs_quest_scale)[i] = CValue(1);
      w.Self(rs_quest_x_offset)[i] = CValue(0);
      w.Self(rs_quest_y_offset)[i] = CValue(0);
      const bool inTable = id == int(id) && id >= 0 && id < known;
      if (!inTable) {
        if (id != -1)
          Say(f,
              "board " + std::to_string(n) + " slot " + std::to_string(i) + " emptied: no quest " + Str(f, CValue(id)));
        Empty(w, f, i);
        continue;
      }
      w.Self(rs_quest_id)[i] = CValue(id);
      w.Self(rs_quest_taken)[i] = CValue(R(f, s, Key("qb_quest_taken_", n, i), 1));
      const int objectives = Whole(Call(f, rscall_scr_quest_get_objectives, {CValue(id)}), 0);
      w.Self(rs_quest_objectives)[i] = CValue(objectives);
      for (int j = 0; j < objectives; ++j) {
        w.Self(rs_quest_obj_dest)[i][j] = CValue(R(f, s, Key("qb_quest_obj_dest_", n, i) + "_" + std::to_string(j), 0));
      }
      w.Self(rs_quest_dest)[i] = CValue(R(f, s, Key("qb_quest_dest_", n, i), 0));
      w.Self(rs_quest_x)[i] = CValue(R(f, s, Key("qb_quest_x_", n, i), 0));
      w.Self(rs_quest_y)[i] = CValue(R(f, s, Key("qb_quest_y_", n, i), 0));
      w.Self(rs_quest_sprite)[i] = At(FirstField(f, "obj_quest_list", rs_quest_sprite), int(id));
    }
  }
  f.Return(board);
}

RESTORE_BIND_SCRIPT(scr_save_quest_board)
RESTORE_BIND_SCRIPT(scr_load_quest_board)
