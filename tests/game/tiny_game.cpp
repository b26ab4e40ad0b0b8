// The compiled events of tests/data/tiny.toml's objects. They keep their
// state in game globals only, so each run of the tiny game starts clean.
#include <string>

#include "engine/script/CompiledScript.h"
#include "engine/script/authoring/ScriptAuthoring.h"

namespace tiny_game {

QXL_BUILTIN(room_goto);
QXL_BUILTIN(file_exists);
QXL_VAR(tiny_steps);
QXL_VAR(tiny_start_file);
QXL_VAR(tiny_keys);
QXL_VAR(tiny_order);
QXL_VAR(tiny_keeper_creates);
QXL_VAR(tiny_visitor_creates);
QXL_VAR(tiny_paints);
QXL_VAR(tiny_constructed);
QXL_VAR(tiny_static_count);
QXL_VAR(tiny_news);

// A global no event has written yet reads as unset.
bool Fresh(const CValue& v) { return v.IsUndefined() || v.Kind() == VALUE_UNSET; }

void Count(const CVariableBinding& name) {
  const CValue n = Global(name);
  Global(name) = CValue(Fresh(n) ? 1.0 : n.Real() + 1.0);
}

// The order in which objects step, recorded in the first step only.
void Record(const char* who) {
  if (!Fresh(Global(var_tiny_steps))) return;
  const CValue log = Global(var_tiny_order);
  const std::string text = Fresh(log) ? std::string(who) : std::string(log.Text()) + " " + who;
  Global(var_tiny_order) = CValue(text.c_str());
}

QXL_EVENT(obj_tiny_zeta, Step, 0) { Record("zeta"); }
QXL_EVENT(obj_tiny_alpha, Step, 0) { Record("alpha"); }

// The flow: room 0, then 1 after step 2, 2 after step 4 and 1 again after step 6.
QXL_EVENT(obj_tiny_flow, Step, 2) {
  Count(var_tiny_steps);
  const int steps = CValue(Global(var_tiny_steps)).Int();
  if (steps == 2 || steps == 6) f.Call(fn_room_goto, {CValue(1)});
  if (steps == 4) f.Call(fn_room_goto, {CValue(2)});
}

// A constructor runs only through `new`, which asks the data file's script
// entry whether the script is one. Its static count starts again with each
// run of the game, so a repeated run in one process dumps the same 1.
QXL_CONSTRUCTOR(scr_tiny_thing) {
  Count(var_tiny_constructed);
  ZqrObjectBase* statics = Function_GetStaticStruct(qxl_id_scr_tiny_thing.id);
  if (statics == nullptr) return;
  const CValue n = Var(statics, var_tiny_news).Get();
  Var(statics, var_tiny_news) = CValue(Fresh(n) ? 1.0 : n.Real() + 1.0);
  Global(var_tiny_static_count) = Var(statics, var_tiny_news).Get();
}

// What the scenario put in the save area, the scripted key it presses, and
// one construction.
QXL_EVENT(obj_tiny_flow, Create, 0) {
  Global(var_tiny_start_file) = f.Call(fn_file_exists, {CValue("tiny_start.txt")});
  f.New(qxl_id_scr_tiny_thing);
}
QXL_EVENT(obj_tiny_flow, KeyPress, 65) { Count(var_tiny_keys); }

QXL_EVENT(obj_tiny_keeper, Create, 0) { Count(var_tiny_keeper_creates); }
QXL_EVENT(obj_tiny_visitor, Create, 0) { Count(var_tiny_visitor_creates); }
QXL_EVENT(obj_tiny_painter, Draw, 0) { Count(var_tiny_paints); }

}  // namespace tiny_game
