// The ambience table on the ambience list: one record per looping background
// ambience (its name, its sound and whether it is heard indoors), read once
// from "ambience.tmr" by the list's Create.
// Invariants: records are entries 0 .. `ambiences` - 1 in file order; the
// first two entries hold the café loop, outdoors, until the file's records
// overwrite them, so a lookup that falls back to entry 0 always finds an
// asset and an indoor flag, even with an empty file.
#include "game/sound/SoundKit.h"

namespace ambience_table {

using namespace sound_kit;

constexpr int kCafeLoop = 79;

void OpenRecord(const CScriptFrame&, ZqrObjectBase* list, int32_t record) {
  Var(list, mu_ambience_inside)[record] = CValue(false);
}

// Values keep inner spaces (a name may hold two words); the first space after the key goes.
constexpr uint32_t kClean = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;

const TextTableDesc& Desc() {
  static const TextTableDesc desc = {
      "ambience.tmr",
      &mu_ambiences,
      true,
      {
          {"name:", &mu_ambience, kClean, TextTableConv::Text},
          {"inside:", &mu_ambience_inside, kClean, TextTableConv::Number},
          {"asset:", &mu_ambience_asset, kClean, TextTableConv::Asset},
      },
      &OpenRecord,
  };
  return desc;
}

}  // namespace ambience_table

QXL_EVENT(obj_sound_list, Create, 0) {
  using namespace ambience_table;
  for (int i : {0, 1}) {
    f.Self(mu_ambience)[i] = CValue("cafe");
    f.Self(mu_ambience_asset)[i] = CValue(kCafeLoop);
    f.Self(mu_ambience_inside)[i] = CValue(false);
  }
  TextTable_Read(f, f.self, Desc());
}
