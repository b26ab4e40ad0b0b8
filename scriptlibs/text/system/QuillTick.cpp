// The per-frame tick: the library frame counter, the re-armed animation
// uploads after a pause change, and the ageing of the caches a few entries
// at a time. Each of the four lists has its own cursor that walks it
// backwards, wrapping, and persists from tick to tick, so a full pass takes
// about sqrt(n) frames and a frame costs about sqrt(n) examinations.
// Invariant: an examined entry is deleted alone and in place (the two
// buffer lists together, entry for entry); a cursor never passes the
// length its list had when its walk began.
#include <algorithm>
#include <cmath>

#include "engine/script/authoring/ScriptAuthoringOps.h"
#include "scriptlibs/text/system/TextLib.h"
#include "scriptlibs/text/system/TextStatics.h"

namespace quill_tick {

// Statics, in the order the first call sets them.
QXL_VAR(_quill_state);
QXL_VAR(_cache_state);
QXL_VAR(_ecache_list_index);
QXL_VAR(_ecache_name_index);
QXL_VAR(_ecache_array);
QXL_VAR(_ecache_dict);
QXL_VAR(_ecache_name_array);
QXL_VAR(_mcache_name_index);
QXL_VAR(_mcache_dict);
QXL_VAR(_mcache_name_array);
QXL_VAR(_vbuff_index);
QXL_VAR(_gc_vbuff_refs);
QXL_VAR(_gc_vbuff_ids);
QXL_VAR(_os_is_paused);

QXL_VAR(__frames);
QXL_VAR(__standard_anim_desync);
QXL_VAR(__standard_anim_desync_to_default);
QXL_VAR(__msdf_anim_desync);
QXL_VAR(__msdf_anim_desync_to_default);
QXL_VAR(__ecache_array);
QXL_VAR(__ecache_dict);
QXL_VAR(__ecache_name_array);
QXL_VAR(__mcache_dict);
QXL_VAR(__mcache_name_array);
QXL_VAR(__gc_vbuff_refs);
QXL_VAR(__gc_vbuff_ids);
QXL_VAR(__last_drawn);
QXL_VAR(__cache_name);
QXL_VAR(__quill_tick);

QXL_BUILTIN(os_is_paused);
QXL_BUILTIN(array_delete);
QXL_BUILTIN(variable_struct_get);
QXL_BUILTIN(variable_struct_remove);
QXL_BUILTIN(weak_ref_alive);
QXL_BUILTIN(vertex_delete_buffer);

// An element not drawn for more than this many frames leaves the cache.
constexpr double kUndrawnFrames = 10;

// Examines max(3, ceil(sqrt(n))) entries of the array backwards from the
// cursor; examine(i) may delete entry i, and the walk then goes on with
// the entry before it.
template <class Examine>
void Walk(const CValue& array, CVarRef cursor, Examine examine) {
  const int32_t size = array.Length();
  int32_t at = std::min(cursor.Int(), size);
  const int32_t count = std::max(3, int32_t(std::ceil(std::sqrt(double(size)))));
  for (int32_t n = 0; n < count; ++n) {
    --at;
    if (at < 0) {
      at += array.Length();
      if (at < 0) {
        at = 0;
        break;
      }
    }
    examine(at);
  }
  cursor = at;
}

void FirstCall(const CScriptFrame& f, ZqrObjectBase* statics) {
  const CValue state = f.Call(qxl_Script___quill_get_state);
  const CValue cache = f.Call(qxl_Script___quill_get_cache_state);
  Var(statics, var__quill_state) = state;
  Var(statics, var__cache_state) = cache;
  Var(statics, var__ecache_list_index) = 0;
  Var(statics, var__ecache_name_index) = 0;
  Var(statics, var__ecache_array) = Var(cache, var___ecache_array).Get();
  Var(statics, var__ecache_dict) = Var(cache, var___ecache_dict).Get();
  Var(statics, var__ecache_name_array) = Var(cache, var___ecache_name_array).Get();
  Var(statics, var__mcache_name_index) = 0;
  Var(statics, var__mcache_dict) = Var(cache, var___mcache_dict).Get();
  Var(statics, var__mcache_name_array) = Var(cache, var___mcache_name_array).Get();
  Var(statics, var__vbuff_index) = 0;
  Var(statics, var__gc_vbuff_refs) = Var(cache, var___gc_vbuff_refs).Get();
  Var(statics, var__gc_vbuff_ids) = Var(cache, var___gc_vbuff_ids).Get();
  Var(statics, var__os_is_paused) = CValue();
}

// A name whose dictionary entry is gone or dead leaves the dictionary and
// its name list.
void ScanNames(const CScriptFrame& f, ZqrObjectBase* statics, const CVariableBinding& names,
               const CVariableBinding& dict, const CVariableBinding& index) {
  const CValue list = Var(statics, names).Get();
  const CValue map = Var(statics, dict).Get();
  Walk(list, Var(statics, index), [&](int32_t i) {
    const CValue name = list[i];
    const CValue weak = f.Call(fn_variable_struct_get, {map, name});
    if (!weak.IsUndefined() && f.Call(fn_weak_ref_alive, {weak}).Bool()) return;
    f.Call(fn_variable_struct_remove, {map, name});
    f.Call(fn_array_delete, {list, i, 1});
  });
}

}  // namespace quill_tick

namespace qtk = quill_tick;

QXL_SCRIPT(__quill_tick) {
  ZqrObjectBase* statics = TextStatics_Of(qxl_id___quill_tick);
  if (statics->FindOwnVariable(qtk::var__quill_state.m_binding.id) == nullptr) qtk::FirstCall(f, statics);

  const CValue state = Var(statics, qtk::var__quill_state).Get();
  CVarRef counter = Var(state, qtk::var___frames);
  counter = counter.Get() + 1;
  const CValue frames = counter.Get();

  // The previous state starts undefined, so the first tick always re-arms.
  const CValue paused = f.Call(qtk::fn_os_is_paused);
  CVarRef seen = Var(statics, qtk::var__os_is_paused);
  if (seen.Get().IsUndefined() || paused != seen.Get()) {
    seen = paused;
    for (const CVariableBinding* flag : {&qtk::var___standard_anim_desync, &qtk::var___standard_anim_desync_to_default,
                                         &qtk::var___msdf_anim_desync, &qtk::var___msdf_anim_desync_to_default})
      Var(state, *flag) = true;
  }

  // Elements: taken out of the cache (not flushed) once undrawn too long.
  const CValue elements = Var(statics, qtk::var__ecache_array).Get();
  const CValue elementDict = Var(statics, qtk::var__ecache_dict).Get();
  qtk::Walk(elements, Var(statics, qtk::var__ecache_list_index), [&](int32_t i) {
    const CValue element = elements[i];
    if (!(Var(element, qtk::var___last_drawn).Get() + qtk::kUndrawnFrames < frames)) return;
    f.Call(qtk::fn_array_delete, {elements, i, 1});
    f.Call(qtk::fn_variable_struct_remove, {elementDict, Var(element, qtk::var___cache_name).Get()});
  });

  qtk::ScanNames(f, statics, qtk::var__ecache_name_array, qtk::var__ecache_dict, qtk::var__ecache_name_index);
  qtk::ScanNames(f, statics, qtk::var__mcache_name_array, qtk::var__mcache_dict, qtk::var__mcache_name_index);

  // Vertex buffers of freed pages.
  const CValue refs = Var(statics, qtk::var__gc_vbuff_refs).Get();
  const CValue ids = Var(statics, qtk::var__gc_vbuff_ids).Get();
  qtk::Walk(refs, Var(statics, qtk::var__vbuff_index), [&](int32_t i) {
    if (f.Call(qtk::fn_weak_ref_alive, {refs[i]}).Bool()) return;
    f.Call(qtk::fn_vertex_delete_buffer, {ids[i]});
    f.Call(qtk::fn_array_delete, {refs, i, 1});
    f.Call(qtk::fn_array_delete, {ids, i, 1});
  });
}

QXL_GLOBAL_SCRIPT(__quill_tick) { Global(qtk::var___quill_tick) = CValue::Method(&qxl_Script___quill_tick, nullptr); }
