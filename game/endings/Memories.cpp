// The memory table and the run's memory list. obj_memory_list reads
// "memories.tmr" once (record i's name and text land at index i); the run
// keeps at most `memories_max` names on obj_stats_controller.
// Invariants of the run list after every add: no name twice, every name one
// of the table's, at most `memories_max` entries, and the first entry (the
// run's opening memory) is never the one the cap removes.
#include "game/endings/EndingKit.h"

namespace memory_list {

using namespace ending_kit;

const TextTableDesc& Desc() {
  constexpr uint32_t kValue = TABLE_CLEAN_FIRST_SPACE | TABLE_CLEAN_QUOTES | TABLE_CLEAN_TABS;
  static const TextTableDesc desc{
      "memories.tmr",
      &env_memories,
      true,
      {
          {"memory_name:", &env_memory, kValue, TextTableConv::Text},
          {"memory_text:", &env_memory_text, kValue, TextTableConv::Text},
      },
  };
  return desc;
}

int TableId(const CScriptFrame& f, const CValue& name) {
  const int n = int(ReadNum(f, "obj_memory_list", env_memories));
  const CValue names = Read(f, "obj_memory_list", env_memory);
  for (int i = 0; i < n; ++i) {
    if (Same(At(names, i), name)) return i;
  }
  return -1;
}

bool Got(const CScriptFrame& f, const CValue& name) {
  const int n = int(ReadNum(f, "obj_stats_controller", env_memories));
  const CValue names = Read(f, "obj_stats_controller", env_memory);
  for (int i = 0; i < n; ++i) {
    if (Same(At(names, i), name)) return true;
  }
  return false;
}

}  // namespace memory_list

QXL_EVENT(obj_memory_list, Create, 0) { TextTable_Read(f, f.self, memory_list::Desc()); }

QXL_SCRIPT(scr_memory_get_id) { f.Return(CValue(memory_list::TableId(f, f.Arg(0)))); }

QXL_SCRIPT(scr_memory_got) { f.Return(CValue(memory_list::Got(f, f.Arg(0)))); }

QXL_SCRIPT(scr_memory_add) {
  using namespace ending_kit;
  const CValue name = f.Arg(0);
  if (memory_list::TableId(f, name) == -1 || memory_list::Got(f, name)) return;
  if (!Exists(f, "obj_stats_controller")) return;
  const CValue stats = Inst(f, "obj_stats_controller");
  const int n = int(Num(FieldOf(stats, env_memories)));
  f.Of(stats, env_memory)[n] = name;
  const double cap = Num(FieldOf(stats, env_memories_max), 5);
  if (n + 1 > cap) {
    // The second-oldest leaves: the run's first memory stays to its end.
    f.Call(enfn_array_delete, {FieldOf(stats, env_memory), CValue(1), CValue(1)});
    f.Of(stats, env_memories) = CValue(cap);
  } else {
    f.Of(stats, env_memories) = CValue(n + 1);
  }
}

EN_BIND(scr_memory_get_id)
EN_BIND(scr_memory_got)
EN_BIND(scr_memory_add)
