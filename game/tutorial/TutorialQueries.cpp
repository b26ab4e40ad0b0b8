// What the running tutorials ask of the rest of the game: whether one holds
// the player's attention, whether one waits for a named action, and the report
// that the action was done.
// Invariant: each query visits every tutorial (the parent object and all its
// children) in instance order, and with no tutorial answers false.
#include <functional>

#include "game/frame/FrameNames.h"
#include "game/frame/TextTables.h"

namespace tutorial_queries {

inline CVariableBinding tq_step{"step"};
inline CVariableBinding tq_current_step{"current_step"};
inline CVariableBinding tq_action_done{"action_done"};
inline CVariableBinding tq_active{"active"};
inline CFunctionBinding tq_variable_instance_exists{"variable_instance_exists"};

// Visits the tutorials until `visit` answers true; answers whether one did.
bool AnyTutorial(const CScriptFrame& f, const std::function<bool(const CValue&)>& visit) {
  const CValue tutorial = Game_ObjectIndex(f, "obj_tutorial");
  if (tutorial.Real() < 0 || !f.Call(fn_instance_exists, {tutorial}).Bool()) return false;
  const int32_t count = f.Call(fn_instance_number, {tutorial}).Int();
  for (int32_t i = 0; i < count; ++i) {
    if (visit(f.Call(fn_instance_find, {tutorial, CValue(i)}))) return true;
  }
  return false;
}

// The name of the row being played; undefined while the table has no such row.
CValue CurrentStep(const CScriptFrame& f, const CValue& t) {
  if (!f.Call(tq_variable_instance_exists, {t, CValue("step")}).Bool()) return CValue();
  const CValue steps = f.Of(t, tq_step);
  const int32_t row = f.Of(t, tq_current_step).Int();
  if (steps.Kind() != VALUE_ARRAY || row < 0 || row >= steps.Length()) return CValue();
  return steps[row];
}

}  // namespace tutorial_queries

QXL_SCRIPT(scr_tutorial_action_done) {
  using namespace tutorial_queries;
  // Every tutorial waiting for it hears it, whatever its mode.
  AnyTutorial(f, [&](const CValue& t) {
    if (CurrentStep(f, t) == f.Arg(0)) f.Of(t, tq_action_done) = CValue(true);
    return false;
  });
}
GAME_BIND_SCRIPT(scr_tutorial_action_done)

QXL_SCRIPT(scr_tutorial_current_action) {
  using namespace tutorial_queries;
  f.Return(CValue(AnyTutorial(f, [&](const CValue& t) { return CurrentStep(f, t) == f.Arg(0); })));
}
GAME_BIND_SCRIPT(scr_tutorial_current_action)

QXL_SCRIPT(scr_waiting_for_tutorial) {
  using namespace tutorial_queries;
  f.Return(CValue(AnyTutorial(f, [&](const CValue& t) { return f.Of(t, tq_active).Bool(); })));
}
GAME_BIND_SCRIPT(scr_waiting_for_tutorial)
