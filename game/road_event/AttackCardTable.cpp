// The attack card table object: every attack card of event_cards.tmr as
// parallel arrays by card id, with the split requirement tags. A
// description's "§amnt" and "§st" take the amount (without its sign) and the
// stat the record holds when the description line is read.
// Invariants: the table is built once, at Create; record n is filled at
// index `cards` and counted at its "}"; a number that cannot be read keeps
// its default and is reported once.
#include <cmath>
#include <string>

#include "game/frame/FrameScripts.h"
#include "game/road_event/RoadEventKit.h"
#include "game/road_event/RoadEventScripts.h"
#include "game/road_event/RoadEventStepNames.h"

namespace attack_card_table {

using namespace re_kit;

void Defaults(const CScriptFrame&, ZqrObjectBase* list, int32_t n) {
  const std::string noname = "noname" + std::to_string(n), desc = "desc " + std::to_string(n);
  Var(list, re_card)[n] = CValue(noname.c_str());
  Var(list, re_card_name)[n] = CValue(noname.c_str());
  Var(list, rq_card_effect_type)[n] = CValue("none");
  Var(list, re_card_type)[n] = CValue("special");
  Var(list, re_card_stat)[n] = CValue("error");
  Var(list, rq_card_ailment)[n] = CValue("error");
  Var(list, rq_card_status)[n] = CValue("none");
  Var(list, re_card_amount)[n] = CValue(1);
  Var(list, re_card_desc)[n] = CValue(desc.c_str());
  Var(list, rq_card_req_string)[n] = CValue("none");
  Var(list, re_card_rarity)[n] = CValue(4);
  Var(list, re_card_level)[n] = CValue(1);
}

// The description with its placeholders filled from the record as it stands.
void StoreDesc(const CScriptFrame& f, ZqrObjectBase* list, int32_t n, const CValue& value) {
  std::string text = Text(value);
  const CValue amount = CValue(std::fabs(Number(At(Var(list, re_card_amount).Get(), n), 1)));
  Text_ReplaceAll(&text,
                  "\xC2\xA7"
                  "amnt",
                  Text(f.Call(refn_string, {amount})));
  Text_ReplaceAll(&text,
                  "\xC2\xA7"
                  "st",
                  Text(At(Var(list, re_card_stat).Get(), n)));
  Var(list, re_card_desc)[n] = CValue(text.c_str());
}

void Derive(const CScriptFrame& f, ZqrObjectBase* list) {
  const int32_t cards = int32_t(Number(Var(list, re_cards).Get()));
  for (int32_t i = 0; i < cards; ++i) {
    const CValue tags = f.Call(qxl_Script_scr_string_get_tags_arr, {At(Var(list, rq_card_req_string).Get(), i)});
    Var(list, re_card_req)[i] = tags.Kind() == VALUE_ARRAY ? tags : CValue(0);
    Var(list, re_card_reqs)[i] = CValue(tags.Kind() == VALUE_ARRAY ? tags.Length() : 0);
  }
}

constexpr uint32_t kClean = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;
using C = TextTableConv;

const TextTableDesc kCards{
    "event_cards.tmr",
    &re_cards,
    true,
    {
        {"dev_name:", &re_card, kClean, C::Text},
        {"name:", &re_card_name, kClean, C::Text},
        {"effect:", &rq_card_effect_type, kClean, C::Text},
        {"type:", &re_card_type, kClean, C::Text},
        {"stat:", &re_card_stat, kClean, C::Text},
        {"ailment:", &rq_card_ailment, kClean, C::Text},
        {"status:", &rq_card_status, kClean, C::Text},
        {"amount:", &re_card_amount, kClean, C::Number, 1},
        {"desc:", nullptr, kClean, C::Text, 0, nullptr, &StoreDesc},
        {"reqs:", &rq_card_req_string, kClean, C::Text},
        {"rarity:", &re_card_rarity, kClean, C::Number, 4},
        {"level:", &re_card_level, kClean, C::Number, 1},
    },
    &Defaults,
    nullptr,
    &Derive,
};

}  // namespace attack_card_table

QXL_EVENT(obj_road_event_card_list, Create, 0) {
  using namespace attack_card_table;
  TextTable_Read(f, f.self, kCards);
}
