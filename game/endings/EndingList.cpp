// The ending table: obj_ending_list reads "endings.tmr" into parallel arrays
// by ending id and holds the set-unlock list; small lookups answer by name,
// by id and from the lasting progress which endings and unlocks are had.
// Invariants: the record being filled is always number `endings` ("{" only
// resets its text count, unlock and music); an id that names no record reads
// as -1 does, so outside data never indexes past the table.
#include "game/endings/EndingKit.h"

namespace ending_list {

using namespace ending_kit;

// Entry i is earned once i + 1 different endings have been reached.
constexpr const char* kSetUnlock[] = {"car_truck",           "none", "car_muscle", "none", "harder", "none",
                                      "veteran_start_trait", "none", "true_ending"};

void Open(const CScriptFrame&, ZqrObjectBase* list, int32_t record) {
  Var(list, env_ending_texts)[record] = CValue(0);
  Var(list, env_ending_unlock)[record] = CValue("none");
  Var(list, env_ending_music)[record] = CValue("none");
}

// A "text:" line goes after the record's lines so far.
void StoreText(const CScriptFrame&, ZqrObjectBase* list, int32_t record, const CValue& value) {
  const CValue counts = Var(list, env_ending_texts).Get();
  const int32_t n = int32_t(Num(At(counts, record)));
  Var(list, env_ending_text)[record][n] = value;
  Var(list, env_ending_texts)[record] = CValue(n + 1);
}

void After(const CScriptFrame&, ZqrObjectBase* list) {
  Var(list, env_set_unlocks) = CValue(9);
  for (int i = 0; i < 9; ++i) Var(list, env_set_unlock)[i] = CValue(kSetUnlock[i]);
}

const TextTableDesc& Desc() {
  constexpr uint32_t kValue = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;
  static const TextTableDesc desc{
      "endings.tmr",
      &env_endings,
      true,
      {
          {"name:", &env_ending, kValue, TextTableConv::Text},
          {"title:", &env_ending_title, kValue, TextTableConv::Text},
          {"unlock:", &env_ending_unlock, kValue, TextTableConv::Text},
          {"text:", &env_ending_text, TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS, TextTableConv::Text, 0, nullptr,
           &StoreText},
          {"music:", &env_ending_music, kValue, TextTableConv::Text},
      },
      &Open,
      nullptr,
      &After,
  };
  return desc;
}

// A record's field, or undefined for an id that names no record.
CValue Record(const CScriptFrame& f, const CValue& id, const CVariableBinding& field) {
  const double i = Num(id, -1);
  if (i < 0 || i >= Endings(f) || i != std::floor(i)) return CValue();
  return At(Read(f, "obj_ending_list", field), int32_t(i));
}

CValue Meta(const CScriptFrame& f, const CVariableBinding& b) { return Read(f, "obj_meta_save_controller", b); }

// The position of the id among the endings reached, -1 when it is not there.
int MetaNumber(const CScriptFrame& f, const CValue& id) {
  const int done = int(Num(Meta(f, env_endings_done)));
  const CValue list = Meta(f, env_ending_done);
  for (int i = 0; i < done; ++i) {
    if (Same(At(list, i), id)) return i;
  }
  return -1;
}

CValue TextOr(const CValue& v, const char* fallback) { return v.Text() != nullptr ? v : CValue(fallback); }

}  // namespace ending_list

QXL_EVENT(obj_ending_list, Create, 0) { TextTable_Read(f, f.self, ending_list::Desc()); }

QXL_SCRIPT(scr_ending_get_id) {
  using namespace ending_kit;
  const CValue list = Read(f, "obj_ending_list", env_ending);
  const int n = Endings(f);
  for (int i = 0; i < n; ++i) {
    if (Same(At(list, i), f.Arg(0))) {
      f.Return(CValue(i));
      return;
    }
  }
  f.Return(CValue(-1));
}

QXL_SCRIPT(scr_ending_get_devname) {
  f.Return(ending_list::TextOr(ending_list::Record(f, f.Arg(0), env_ending), "error"));
}

QXL_SCRIPT(scr_ending_get_title) {
  f.Return(ending_list::TextOr(ending_list::Record(f, f.Arg(0), env_ending_title), "error"));
}

QXL_SCRIPT(scr_ending_get_text) {
  using namespace ending_kit;
  const double id = Num(f.Arg(0), -1);
  if (id < 0 || id >= Endings(f) || id != std::floor(id)) {
    f.Return(CValue("ERROR: no ending text found. Maybe a monkey stole it?"));
    return;
  }
  f.Return(ending_list::Record(f, f.Arg(0), env_ending_text));
}

QXL_SCRIPT(scr_ending_get_unlock) {
  f.Return(ending_list::TextOr(ending_list::Record(f, f.Arg(0), env_ending_unlock), "none"));
}

QXL_SCRIPT(scr_ending_got) { f.Return(CValue(ending_list::MetaNumber(f, f.Arg(0)) != -1)); }

QXL_SCRIPT(scr_ending_get_meta_number) { f.Return(CValue(ending_list::MetaNumber(f, f.Arg(0)))); }

QXL_SCRIPT(scr_ending_unlock_get_id) {
  using namespace ending_kit;
  const int n = int(Num(ending_list::Meta(f, env_unlocks)));
  const CValue names = ending_list::Meta(f, env_unlock);
  for (int i = 0; i < n; ++i) {
    if (Same(At(names, i), f.Arg(0))) {
      f.Return(CValue(i));
      return;
    }
  }
  f.Return(CValue(-1));
}

QXL_SCRIPT(scr_ending_unlock_got) {
  using namespace ending_kit;
  const double id = Num(f.Arg(0), -1);
  const int n = int(Num(ending_list::Meta(f, env_unlocks)));
  // An id outside the unlock list (outside data) is had by no one.
  if (id < 0 || id >= n || id != std::floor(id)) {
    f.Return(CValue(false));
    return;
  }
  f.Return(CValue(Flag(At(ending_list::Meta(f, env_unlock_got), int32_t(id)))));
}

EN_BIND(scr_ending_get_id)
EN_BIND(scr_ending_get_devname)
EN_BIND(scr_ending_get_title)
EN_BIND(scr_ending_get_text)
EN_BIND(scr_ending_get_unlock)
EN_BIND(scr_ending_got)
EN_BIND(scr_ending_get_meta_number)
EN_BIND(scr_ending_unlock_get_id)
EN_BIND(scr_ending_unlock_got)
