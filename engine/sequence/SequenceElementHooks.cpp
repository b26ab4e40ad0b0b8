// The room's sequence element services answered from the sequence manager.
// Invariant: every entry looks its instance or sequence up by id on each
// call, so that a destroyed instance or removed sequence simply answers
// "none" and nothing is kept between calls.
#include "engine/room/SequenceElement.h"
#include "engine/sequence/SequenceElements.h"
#include "engine/sequence/SequenceEvents.h"
#include "engine/sequence/SequenceManager.h"

namespace {

// Fills the room's hook table with functions that reach sequence instances and sequences through
// the manager. Playback state crosses as a copy: getInstance fills a SequenceInstanceState, and
// changes to it reach the instance only when setInstance writes them back. Pausing, resuming and
// events act on the instance directly.
bool ElementInstanceState(int32_t id, SequenceInstanceState* out) {
  const CSequenceInstance* instance = SequenceManager.GetInstance(id);
  if (!instance) return false;
  out->sequence = instance->sequence;
  out->headPosition = instance->headPosition;
  out->lastHeadPosition = instance->lastHeadPosition;
  out->headDirection = instance->headDirection;
  out->speedScale = instance->speedScale;
  out->paused = instance->paused;
  out->finished = instance->finished;
  return true;
}

// Leaves out sequence and paused, so edits to those two in the copy are dropped; pausing goes
// through the pause and resume hooks.
void StoreElementInstanceState(int32_t id, const SequenceInstanceState* state) {
  CSequenceInstance* instance = SequenceManager.GetInstance(id);
  if (!instance) return;
  instance->headPosition = state->headPosition;
  instance->lastHeadPosition = state->lastHeadPosition;
  instance->headDirection = state->headDirection;
  instance->speedScale = state->speedScale;
  instance->finished = state->finished;
}

}  // namespace

void SequenceElements_InstallHooks() {
  SequenceElementDraw_InstallHooks();
  SequenceElementHooks& h = SequenceElement_Hooks;
  h.getInstance = &ElementInstanceState;
  h.setInstance = &StoreElementInstanceState;
  h.pause = [](int32_t id) {
    if (CSequenceInstance* instance = SequenceManager.GetInstance(id)) instance->Pause();
  };
  h.resume = [](int32_t id) {
    if (CSequenceInstance* instance = SequenceManager.GetInstance(id)) instance->Resume();
  };
  // The number is fixed at 0, so event 3 runs event_step, not its begin or end variant. Types
  // other than 0, 1, 3 and 12 do nothing.
  h.performEvent = [](int32_t id, int32_t event) {
    if (CSequenceInstance* instance = SequenceManager.GetInstance(id))
      CSequenceManager_PerformInstanceEvent(instance, event, 0);
  };
  // On false, length is left unwritten, so callers must test the result first.
  h.getSequence = [](int32_t index, float* length) {
    const CSequence* sequence = SequenceManager.GetSequence(index);
    if (!sequence) return false;
    *length = sequence->length;
    return true;
  };
  h.instanceObject = [](int32_t id) -> ZqrObjectBase* { return SequenceManager.GetInstance(id); };
  h.sequenceObject = [](int32_t index) -> ZqrObjectBase* { return SequenceManager.GetSequence(index); };
  h.sequenceIndex = [](ZqrObjectBase* object) {
    // The kind check must precede the downcast, which does no checking itself.
    if (!object || object->m_kind != OBJECT_KIND_SEQ_SEQUENCE) return -1;
    const auto* sequence = static_cast<const CSequence*>(object);
    // A sequence object the manager does not hold gives -1, whatever its index field says.
    return SequenceManager.ContainsSequence(sequence) ? sequence->index : -1;
  };
}
