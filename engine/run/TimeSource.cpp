// Time sources: the source classes, the three roots and the registry, the
// per-step dispatch and the operations behind the time_source_ built-ins.
// Invariants: the roots are made in the order 1, 0, 2, so the first
// script-made source gets identifier 3; the firing walk works on a snapshot
// of each child list and skips a child that left the list, so callbacks may
// make and destroy sources freely; a source is deleted only by its parent's
// list operations, never while its own callback runs.
#include "engine/run/TimeSource.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/script/CompiledScript.h"
#include "engine/script/ScriptError.h"
#include "engine/value/CountedArray.h"
#include "engine/value/Error.h"
#include "engine/value/GC.h"
#include "engine/value/GCHolders.h"
#include "engine/value/Variable.h"

namespace {

// The identifier the next script-made source takes. It stands at 0 until TsWorld() builds the
// roots, so a source must be constructed only after a TsWorld() call; TimeSource_Create and
// TimeSource_CallLater both reach it first.
uint32_t g_timeSourceNextId = 0;

struct TimeSourceWorld {
  // Declaration order is construction order: identifiers 1, 0, 2.
  CStatefulTimeSource game{TIME_SOURCE_STATEFUL_ROOT, 1};
  // Moving this member or its neighbours changes the counter: the three constructors leave it at
  // 2, then 1, then 3.
  CTimeSource real{TIME_SOURCE_ROOT, 0};
  CTimeSource deferred{TIME_SOURCE_ROOT, 2};
  std::unordered_map<uint32_t, CTimeSource*> registry;

  TimeSourceWorld() {
    // The game root counts as running from the start. Propagate does not look at this state;
    // pausing the root works through the states of its descendants.
    game.m_state = TIME_SOURCE_ACTIVE;
    // The deferred root is left out, so neither identifier 2 nor a pending call_later source can
    // be found through the registry.
    registry = {{0, &real}, {1, &game}};
  }
};

// Built on first use, which also sets the identifier counter.
TimeSourceWorld& TsWorld() {
  static TimeSourceWorld world;
  return world;
}

// The identifier is printed signed, so a handle of -1, held as 4294967295, reads as -1.
void TsMissing(uint32_t id) {
  DebugConsole_Printf("Error: Index %d does not correspond to an existing time source\n", int32_t(id));
}

// Applies f to the source and every descendant.
template <class F>
void TsEachInTree(CTimeSource* source, F f) {
  // f runs on a parent before its children and must not change a child list, because the loop
  // below is iterating it.
  f(source);
  for (CTimeSource* child : source->m_children) TsEachInTree(child, f);
}

// Leaves the source itself alone; callers set its own state. Descendants get the new state
// whatever theirs was before.
void TsSetDescendantsState(CTimeSource* source, uint32_t state) {
  for (CTimeSource* child : source->m_children) {
    TsEachInTree(child, [state](CTimeSource* s) {
      if (CStatefulTimeSource* st = s->AsStateful()) st->m_state = state;
    });
  }
}

// Deleting a source does not touch the registry, so this must run over the subtree before the
// delete, or lookups would return freed sources.
void TsUnregister(CTimeSource* source) {
  for (CTimeSource* child : source->m_children) TsUnregister(child);
  // Identifiers 0 and 1 stay registered, so the roots can still be found after
  // TimeSource_DestroyAll.
  if (source->m_id >= 2) TsWorld().registry.erase(source->m_id);
}

}  // namespace

// ---------------------------------------------------------------------------
// The base and the stateful root

CTimeSource::CTimeSource(uint32_t kind, uint32_t id) : m_kind(kind), m_id(id) {
  // Only a root moves the counter here; a configurable source has already taken its identifier
  // from it with the post-increment.
  if (kind != TIME_SOURCE_CONFIGURABLE && kind != TIME_SOURCE_SELF_DESTRUCTING) g_timeSourceNextId = id + 1;
}

// A parent owns its children, so deleting a source deletes its whole subtree.
CTimeSource::~CTimeSource() {
  for (CTimeSource* child : m_children) delete child;
}

// Passing the source itself means "delete all children". Roots need this: their GetParent returns
// the root, so s->GetParent()->DestroyChild(s) empties a root instead of deleting it.
void CTimeSource::DestroyChild(CTimeSource* source) {
  if (source == this) {
    std::vector<CTimeSource*> children;
    // The list is emptied before the deletes, so it holds no freed pointers while the destructors
    // run.
    children.swap(m_children);
    for (CTimeSource* child : children) delete child;
    return;
  }
  RemoveChild(source);
  delete source;
}

// Searches descendants only and gives the first one whose callback is running, or null. The
// configurable override tests itself first.
CTimeSource* CTimeSource::FindFiring() {
  for (CTimeSource* child : m_children) {
    if (CTimeSource* firing = child->FindFiring()) return firing;
  }
  return nullptr;
}

// A root has no mark of its own, so a non-recursive call on it does nothing.
void CTimeSource::MarkForDestruction(bool recursive) {
  if (!recursive) return;
  for (CTimeSource* child : m_children) child->MarkForDestruction(true);
}

// Hands the time gathered since the last step to the children as one Tick. It ticks them even when
// the pending time is 0, because frame-based sources count ticks, not time.
void CTimeSource::Propagate() {
  for (CTimeSource* child : m_children) child->Tick(m_pending);
  m_pending = 0;
}

// Walks the tree, so it also finds sources that the registry does not hold, such as deferred
// calls.
CTimeSource* CTimeSource::FindById(uint32_t id) {
  if (m_id == id) return this;
  for (CTimeSource* child : m_children) {
    if (CTimeSource* found = child->FindById(id)) return found;
  }
  return nullptr;
}

bool CTimeSource::HasChild(const CTimeSource* child) const {
  return std::find(m_children.begin(), m_children.end(), child) != m_children.end();
}

// An absent child is ignored. The others keep their order, which is the order they fire in.
void CTimeSource::RemoveChild(CTimeSource* child) {
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it != m_children.end()) m_children.erase(it);
}

void CTimeSource::ProcessFiring() {
  // A source added to this list by a callback is not in the copy and waits for the next step.
  const std::vector<CTimeSource*> snapshot = m_children;
  for (CTimeSource* s : snapshot) {
    // Only the pointer is compared, so a deleted source is not read. This test must come before
    // any use of s.
    if (!HasChild(s)) continue;  // a callback destroyed it
    CConfigurableTimeSource* c = s->AsConfigurable();
    // Marked before its turn, for example by a sibling's callback that destroyed the whole tree:
    // it goes without firing. A marked sibling that the walk has already passed is deleted here on
    // the next step.
    if (c && c->m_markedForDestruction) {
      RemoveChild(s);
      delete s;
      continue;
    }
    // Tested once per walk, so a source fires at most once a step however far it has run over.
    if (c && c->m_state == TIME_SOURCE_ACTIVE && c->Due()) c->Fire();
    // Children follow their parent and are visited even when it is paused or stopped; their own
    // state decides whether they fire.
    s->ProcessFiring();
    // By now neither the callback of s nor those of its descendants are running, so a source
    // marked during them can be deleted.
    if (c && c->m_markedForDestruction && HasChild(s)) {
      RemoveChild(s);
      delete s;
    }
  }
}

void CStatefulTimeSource::Start() {
  m_state = TIME_SOURCE_ACTIVE;
  TsSetDescendantsState(this, TIME_SOURCE_ACTIVE);
}

// ---------------------------------------------------------------------------
// The callback proxy

TSCallback_GCProxy::TSCallback_GCProxy(ZqrObjectBase* method) : ZqrObjectBase(0, VALUE_UNSET), m_method(method) {
  m_kind = OBJECT_KIND_CONTAINER;
  GC_RegisterObject(this);
  GC_WriteBarrier(this, method);
  // Undone by the ObjectContainer_Remove call in SetCallback.
  GlobalContainer_Add(this);
}

bool TSCallback_GCProxy::GCMark(uint32_t* bitmap, int32_t bitmapWords) {
  // A false from the base ends the marking here, and the method is not visited.
  if (!ZqrObjectBase::GCMark(bitmap, bitmapWords)) return false;
  if (m_method) {
    // A temporary value around the raw pointer, since RValue_MarkRefs takes a value. It is not
    // freed afterwards, as it holds no reference of its own.
    RValue held;
    held.flags = 0;
    held.obj = m_method;
    held.kind = VALUE_OBJECT;
    RValue_MarkRefs(&held, this);
  }
  return true;
}

// The proxy deletes itself, so the caller must not use it afterwards. m_method is left alone, as
// the proxy only marks it and does not own it.
void TSCallback_GCProxy::ReleaseObject(bool keepMap) {
  ReleaseVariables(keepMap, nullptr);
  delete this;
}

void TSCallback_GCProxy::ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) {
  ReleaseVariables(keepMap, deferred);
  delete this;
}

// ---------------------------------------------------------------------------
// Configurable sources

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parent)
    : CStatefulTimeSource(TIME_SOURCE_CONFIGURABLE, g_timeSourceNextId++), m_parent(parent) {
  // SetCallback frees or overwrites this value, and the destructor calls it even if Configure
  // refused, so it must be valid from the start. The constructor does not link the source into the
  // parent's list; the creating function does that once Configure succeeds.
  m_callback.flags = 0;
  RValue_InitUndefined(&m_callback);
}

CConfigurableTimeSource::~CConfigurableTimeSource() {
  // Drops the proxy or frees the stored value. The pointer array below owns only its pointers; the
  // items belong to m_arguments.
  SetCallback(nullptr);
  delete[] m_argumentPointers;
  if (m_arguments) ObjectContainer_Remove(m_arguments->holder);
}

// No "delete all" case here: a configurable source's parent is another object, so it is not passed
// to itself.
void CConfigurableTimeSource::DestroyChild(CTimeSource* source) {
  RemoveChild(source);
  delete source;
}

void CConfigurableTimeSource::Tick(int64_t delta) {
  // Stored, not added as in the base: Due reads it as the length of the last step.
  m_pending = delta;
  // Seconds-based sources add microseconds, frame-based ones add 1 per tick. A source that is not
  // active stands still.
  if (m_state == TIME_SOURCE_ACTIVE) m_elapsed += m_units == TIME_SOURCE_SECONDS ? delta : 1;
  // Children are ticked even when this source is not active.
  for (CTimeSource* child : m_children) child->Tick(delta);
}

CTimeSource* CConfigurableTimeSource::FindFiring() { return m_firing ? this : CTimeSource::FindFiring(); }

void CConfigurableTimeSource::MarkForDestruction(bool recursive) {
  m_markedForDestruction = true;
  CTimeSource::MarkForDestruction(recursive);
}

// Only a finished source is refilled. With 3 repetitions and 1 done, a stopped source starts again
// with 2 left; an endless one stays at -1 and is not refilled. m_completed keeps counting across
// starts.
void CConfigurableTimeSource::Start() {
  if (m_remaining == 0) {
    m_remaining = m_repetitions;
    m_elapsed = 0;
  }
  CStatefulTimeSource::Start();
}

bool CConfigurableTimeSource::Due() const {
  if (m_elapsed >= m_period) return true;
  if (m_expiry != 0 || m_units != TIME_SOURCE_SECONDS) return false;
  // Early when firing now is nearer the exact expiry than one step later
  // (taking the next step to be as long as the last).
  const int64_t r = m_period - m_elapsed;
  // With a period of 50000, 48000 elapsed and a step of 16000, r is 2000 and the overshoot would
  // be 14000, so it fires now. With a period of 40000 and 32000 elapsed both are 8000, and a tie
  // waits.
  const int64_t d = m_pending;
  return r <= d && r < m_elapsed + d - m_period;
}

void CConfigurableTimeSource::FinishFire(bool last) {
  if (last) {
    // Leaves the time remaining at 0 once the source has finished.
    m_elapsed = m_period;
  } else if (m_elapsed < m_period) {
    // Firing at 48000 of 50000 leaves -2000, so the next expiry needs 52000 and the average period
    // holds.
    m_elapsed -= m_period;  // an early expiry carries the deficit
  } else if (m_period > 0) {
    // 130000 elapsed with a period of 50000 leaves 30000 and counts as one repetition. The test
    // above keeps a zero period out of the modulo.
    m_elapsed %= m_period;  // several whole periods collapse into one expiry
  }
}

void CConfigurableTimeSource::RunCallback() {
  // Clears the flag on every way out, including an exception. A flag left set would make later
  // destroys only mark the source.
  struct FiringGuard {
    bool* flag;
    ~FiringGuard() { *flag = false; }
  } guard{&m_firing};
  // While this is set, TsDelete and TimeSource_DestroyTree mark the source instead of deleting it
  // under its own callback.
  m_firing = true;
  RValue result;
  result.flags = 0;
  RValue_InitUndefined(&result);
  CInstance* global = Script_Instance(GlobalStruct);
  Method_Call(global, global, &result, m_argumentCount, &m_callback, m_argumentPointers);
  RValue_Free(&result);
}

// The counts, state and elapsed time are settled before the callback runs, so it reads current
// values and may restart the source: starting from the last callback refills the repetitions, and
// nothing here overwrites that afterwards.
void CConfigurableTimeSource::Fire() {
  ++m_completed;
  // Endless sources hold -1, which is never counted down and so never reaches 0.
  if (m_remaining > 0) --m_remaining;
  const bool last = m_remaining == 0;
  if (last) m_state = TIME_SOURCE_STOPPED;
  FinishFire(last);
  RunCallback();
}

void CSelfDestructingTimeSource::Fire() {
  ++m_completed;
  if (m_remaining > 0) --m_remaining;
  const bool last = m_remaining == 0;
  // Marks where the base class stops; ProcessFiring deletes the source after the callback returns.
  if (last) m_markedForDestruction = true;
  FinishFire(last);
  RunCallback();
}

void CConfigurableTimeSource::SetCallback(const RValue* callback) {
  if (m_proxy) {
    ObjectContainer_Remove(m_proxy);
    m_proxy = nullptr;
    // With a proxy, m_callback is a bare copy of the pointer, so it is overwritten, not freed.
    // Without one it was filled by RValue_Assign and must be freed.
    RValue_InitUndefined(&m_callback);
  } else {
    RValue_Free(&m_callback);
  }
  if (!callback) return;
  if (RValue_Kind(callback) == VALUE_OBJECT && callback->obj) {
    m_proxy = new TSCallback_GCProxy(callback->obj);
    // Copied by hand instead of with RValue_Assign; the proxy stands for the method in the
    // collector.
    m_callback.obj = callback->obj;
    m_callback.kind = VALUE_OBJECT;
    return;
  }
  RValue_Assign(&m_callback, callback);
}

bool CConfigurableTimeSource::Configure(double period, uint32_t units, const RValue* callback, const RValue* arguments,
                                        int64_t repetitions, uint32_t expiry) {
  // The checks down to the expiry test come before the first write to a member, so a refused call
  // leaves the old configuration whole.
  if (units != TIME_SOURCE_SECONDS && units != TIME_SOURCE_FRAMES) {
    Error_Raise("Illegal time source unit type: %d", int32_t(units));
    DebugConsole_Printf("Error: Time source units were invalid and so the period could not be validated.\n");
    Error_Raise("Illegal time source unit type: %d", int32_t(units));
    return false;
  }
  if (units == TIME_SOURCE_SECONDS) {
    if (period < 1e-6)
      DebugConsole_Printf("Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
  } else if (period < 1.0) {
    DebugConsole_Printf("Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
  } else if (period != std::trunc(period)) {
    DebugConsole_Printf(
        "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
  }
  if (!callback || !RValue_IsCallable(callback)) {
    Error_Raise("Time source callback must be a method or function");
    return false;
  }
  if (arguments && (RValue_Kind(arguments) != VALUE_ARRAY ||
                    (arguments->arr && !arguments->arr->items && arguments->arr->length > 0))) {
    Error_Raise("Time source callback arguments must be an array");
    return false;
  }
  // -1 repeats without end; 0 and other negatives are refused.
  if (repetitions == 0 || repetitions < -1) {
    Error_Raise("Illegal time source repetition value: %d", int32_t(repetitions));
    return false;
  }
  if (expiry != 0 && expiry != 1) {
    Error_Raise("Illegal time source expiry type: %d", int32_t(expiry));
    return false;
  }
  // Seconds become microseconds, so 0.25 gives 250000; frames lose their fraction, so 2.7 gives 2.
  // fmax also turns a NaN period into the minimum.
  const double scaled = units == TIME_SOURCE_SECONDS ? std::fmax(period, 1e-6) * 1000000.0 : std::fmax(period, 1.0);
  // Converting a double of 2^63 or more to int64_t is undefined, so such periods, infinity
  // included, take the largest double below 2^63.
  m_period = scaled > 9.223372036854775e18 ? int64_t(0x7FFFFFFFFFFFFC00) : int64_t(scaled);
  m_units = units;
  m_repetitions = repetitions;
  m_expiry = expiry;
  SetCallback(callback);

  // The pointers lead into the old argument array, so they go before it does.
  delete[] m_argumentPointers;
  m_argumentPointers = nullptr;
  m_argumentCount = 0;
  if (m_arguments) {
    ObjectContainer_Remove(m_arguments->holder);
    m_arguments = nullptr;
  }
  if (arguments && arguments->arr) {
    CountedArray* source = arguments->arr;
    m_arguments = Array_CopyRange(source, ArrayOwnerContext, 0, ARRAY_COPY_WHOLE);
    // The copy is the source's own; the caller's value still holds its array.
    if (m_arguments && ArrayCopyOnWriteEnabled) ++source->count;
    if (m_arguments) {
      // Paired with the ObjectContainer_Remove calls above and in the destructor.
      GlobalContainer_Add(m_arguments->holder);
      m_argumentCount = m_arguments->length;
      if (m_argumentCount > 0) {
        m_argumentPointers = new RValue*[size_t(m_argumentCount)];
        // Method_Call gets its arguments as pointers into the copied array, so its items must not
        // move while they are in use.
        for (int32_t i = 0; i < m_argumentCount; ++i) m_argumentPointers[i] = &m_arguments->items[i];
      }
    }
  }
  // Configuring also returns a running source to the initial state; it needs a new start.
  m_state = TIME_SOURCE_INITIAL;
  TsSetDescendantsState(this, TIME_SOURCE_INITIAL);
  m_elapsed = 0;
  m_completed = 0;
  m_remaining = repetitions;
  return true;
}

// ---------------------------------------------------------------------------
// The roots, the registry and the dispatch

CTimeSource* TimeSource_RealTimeRoot() { return &TsWorld().real; }
CStatefulTimeSource* TimeSource_GameRoot() { return &TsWorld().game; }
CTimeSource* TimeSource_DeferredRoot() { return &TsWorld().deferred; }

// All three trees take their time before any callback runs, so a callback cannot change how much
// time another tree receives this step. Only the game root is given stepMicros; the others use
// what TimeSource_AdvanceRealTime has gathered.
void Dispatch_TimeSources(int64_t stepMicros) {
  TimeSourceWorld& w = TsWorld();
  w.real.Propagate();
  w.deferred.Propagate();
  w.game.m_pending += stepMicros;
  w.game.Propagate();
  w.real.ProcessFiring();
  w.deferred.ProcessFiring();
  w.game.ProcessFiring();
}

// On a root Tick only adds to the pending time, so several calls between steps add up and nothing
// fires here.
void TimeSource_AdvanceRealTime(int64_t micros) {
  TimeSourceWorld& w = TsWorld();
  w.real.Tick(micros);
  w.deferred.Tick(micros);
}

void TimeSource_ResetDeferred() {
  CTimeSource& d = TsWorld().deferred;
  // Empties the root and keeps it. Deferred calls are not registered, so there is nothing to
  // unregister.
  d.DestroyChild(&d);
}

void TimeSource_DestroyAll() {
  TimeSourceWorld& w = TsWorld();
  for (CTimeSource* root : {static_cast<CTimeSource*>(&w.real), static_cast<CTimeSource*>(&w.game), &w.deferred}) {
    // Must precede the deletes, as it walks the trees to find the identifiers.
    TsUnregister(root);
    root->DestroyChild(root);
  }
}

int32_t TimeSource_Count() {
  TimeSourceWorld& w = TsWorld();
  // The 2 are the registered roots. With 3 created sources and 1 pending call: 1 + 5 - 2 = 4.
  return int32_t(w.deferred.m_children.size() + w.registry.size()) - 2;
}

CTimeSource* TimeSource_Find(uint32_t id) {
  TimeSourceWorld& w = TsWorld();
  auto it = w.registry.find(id);
  return it == w.registry.end() ? nullptr : it->second;
}

bool TimeSource_Exists(uint32_t id) { return TimeSource_Find(id) != nullptr; }

// ---------------------------------------------------------------------------
// Operations

namespace {

// The registered source, or null after the "does not correspond" line.
CTimeSource* TsLookup(uint32_t id) {
  CTimeSource* s = TimeSource_Find(id);
  if (!s) TsMissing(id);
  return s;
}

bool TsConfigurableKind(const CTimeSource* s) {
  return s->m_kind == TIME_SOURCE_CONFIGURABLE || s->m_kind == TIME_SOURCE_SELF_DESTRUCTING;
}

// Kinds 1 and 2 may change state; the others print the refusal.
CTimeSource* TsStateful(uint32_t id) {
  CTimeSource* s = TsLookup(id);
  if (s && s->m_kind != TIME_SOURCE_STATEFUL_ROOT && s->m_kind != TIME_SOURCE_CONFIGURABLE) {
    DebugConsole_Printf("Error: Cannot change the state of a stateless built-in time source\n");
    return nullptr;
  }
  return s;
}

// Refuses the roots with the caller's own line; otherwise the result is a configurable source and
// not null.
CConfigurableTimeSource* TsUser(uint32_t id, const char* refusal) {
  CTimeSource* s = TsLookup(id);
  if (!s) return nullptr;
  if (!TsConfigurableKind(s)) {
    DebugConsole_Printf("%s", refusal);
    return nullptr;
  }
  return s->AsConfigurable();
}

// Meant for a source without children: it checks only whether s itself is firing, not a
// descendant. TimeSource_Destroy tests for children first, and deferred calls have none.
void TsDelete(CTimeSource* s) {
  if (s->FindFiring() == s) {
    s->MarkForDestruction(false);
  } else {
    s->GetParent()->DestroyChild(s);
  }
}

}  // namespace

int64_t TimeSource_Create(uint32_t parent, double period, uint32_t units, const RValue* callback,
                          const RValue* arguments, int64_t repetitions, uint32_t expiry) {
  CTimeSource* p = TsLookup(parent);
  if (!p) return -1;
  // The unique_ptr deletes the source if Configure refuses. Its identifier is used up all the
  // same, leaving a gap.
  std::unique_ptr<CConfigurableTimeSource> s(new CConfigurableTimeSource(p));
  if (!s->Configure(period, units, callback, arguments, repetitions, expiry)) return -1;
  const uint32_t id = s->m_id;
  // Linked and registered only once configured, and still in the initial state, so it does not run
  // before a start.
  p->m_children.push_back(s.get());
  TsWorld().registry[id] = s.release();
  return id;
}

void TimeSource_Start(uint32_t id) {
  if (CTimeSource* s = TsStateful(id)) s->Start();
}

void TimeSource_Pause(uint32_t id) {
  if (CTimeSource* s = TsStateful(id)) {
    TsEachInTree(s, [](CTimeSource* t) {
      CStatefulTimeSource* st = t->AsStateful();
      // Only active sources are paused, so a resume does not start ones that were initial or
      // stopped. The elapsed time is kept.
      if (st && st->m_state == TIME_SOURCE_ACTIVE) st->m_state = TIME_SOURCE_PAUSED;
    });
  }
}

void TimeSource_Resume(uint32_t id) {
  if (CTimeSource* s = TsStateful(id)) {
    TsEachInTree(s, [](CTimeSource* t) {
      CStatefulTimeSource* st = t->AsStateful();
      // This also wakes descendants that had been paused on their own earlier.
      if (st && st->m_state == TIME_SOURCE_PAUSED) st->m_state = TIME_SOURCE_ACTIVE;
    });
  }
}

void TimeSource_Stop(uint32_t id) {
  if (CConfigurableTimeSource* s = TsUser(id, "Error: Cannot stop a built-in time source\n")) {
    TsEachInTree(s, [](CTimeSource* t) {
      CConfigurableTimeSource* c = t->AsConfigurable();
      // Unstarted and finished sources are skipped, so a finished one keeps its elapsed time at
      // the full period. The repetitions left are kept for a later start.
      if (c && c->m_state != TIME_SOURCE_INITIAL && c->m_remaining != 0) {
        c->m_state = TIME_SOURCE_STOPPED;
        c->m_elapsed = 0;
      }
    });
  }
}

void TimeSource_Reset(uint32_t id) {
  if (CConfigurableTimeSource* s = TsUser(id, "Error: Cannot reset a built-in time source\n")) {
    s->m_state = TIME_SOURCE_INITIAL;
    // Descendants change state only; their elapsed time and counts stay as they were.
    TsSetDescendantsState(s, TIME_SOURCE_INITIAL);
    s->m_remaining = s->m_repetitions;
    s->m_elapsed = 0;
    s->m_completed = 0;
  }
}

void TimeSource_Reconfigure(uint32_t id, double period, uint32_t units, const RValue* callback, const RValue* arguments,
                            int64_t repetitions, uint32_t expiry) {
  if (CConfigurableTimeSource* s = TsUser(id, "Error: Cannot reset a built-in time source\n")) {
    // On a refusal the source keeps its old settings and state.
    s->Configure(period, units, callback, arguments, repetitions, expiry);
  }
}

void TimeSource_Destroy(uint32_t id) {
  CTimeSource* s = TsLookup(id);
  if (!s) return;
  if (!TsConfigurableKind(s)) {
    DebugConsole_Printf("Error: Cannot destroy a built-in time source\n");
    return;
  }
  if (!s->m_children.empty()) {
    DebugConsole_Printf("Error: Cannot destroy the time source (index %d) until its children have been destroyed\n",
                        int32_t(id));
    return;
  }
  // The identifier is gone at once, even when TsDelete only marks the source because its callback
  // is running.
  TsUnregister(s);
  TsDelete(s);
}

void TimeSource_DestroyTree(uint32_t id) {
  CTimeSource* s = TsLookup(id);
  if (!s) return;
  TsUnregister(s);
  // One firing source anywhere in the tree defers the whole deletion: everything is marked and
  // ProcessFiring deletes it. For a root, the other branch deletes its children and keeps the
  // root.
  if (s->FindFiring()) {
    s->MarkForDestruction(true);
  } else {
    s->GetParent()->DestroyChild(s);
  }
}

int64_t TimeSource_CallLater(double period, uint32_t units, const RValue* callback, bool loop) {
  CTimeSource& root = TsWorld().deferred;
  std::unique_ptr<CSelfDestructingTimeSource> s(new CSelfDestructingTimeSource(&root));
  if (!s->Configure(period, units, callback, nullptr, loop ? -1 : 1, 1)) return -1;
  // The inherited constructor sets the configurable kind, so it is corrected here.
  s->m_kind = TIME_SOURCE_SELF_DESTRUCTING;
  // Runs without a start call. It is not registered either, so only TimeSource_CallCancel reaches
  // it by identifier.
  s->m_state = TIME_SOURCE_ACTIVE;
  const uint32_t id = s->m_id;
  root.m_children.push_back(s.release());
  return id;
}

void TimeSource_CallCancel(uint32_t id) {
  CTimeSource& root = TsWorld().deferred;
  // The search includes the root itself, so identifier 2 gets the built-in refusal below, while 0
  // and 1 are reported as missing.
  CTimeSource* s = root.FindById(id);
  if (!s) {
    TsMissing(id);
    return;
  }
  if (s->m_kind == TIME_SOURCE_ROOT || s->m_kind == TIME_SOURCE_STATEFUL_ROOT) {
    DebugConsole_Printf("Error: Cannot destroy a built-in time source\n");
    return;
  }
  TsDelete(s);
}
