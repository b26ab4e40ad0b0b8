// Time sources: timers for scripts, in trees under three built-in roots
// (real time 0, game 1, deferred calls 2). Each step the roots hand their
// time down the trees and every source whose period has passed calls its
// callback.
// Invariants: a source is in exactly one parent's child list; the registry
// maps the identifier of every source made by time_source_create (and the
// roots 0 and 1) to it, and never holds a deleted source; a source that is
// firing is never deleted by a callback, only marked, and the firing walk
// deletes it as it unwinds; identifiers are never reused.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/value/ObjectBase.h"

constexpr uint32_t REFTYPE_TIME_SOURCE = 0x8000005;

enum TimeSourceKind : uint32_t {
  TIME_SOURCE_ROOT = 0,
  TIME_SOURCE_STATEFUL_ROOT = 1,
  TIME_SOURCE_CONFIGURABLE = 2,
  TIME_SOURCE_SELF_DESTRUCTING = 3,
};

enum TimeSourceState : uint32_t {
  TIME_SOURCE_INITIAL = 0,
  TIME_SOURCE_ACTIVE = 1,
  TIME_SOURCE_PAUSED = 2,
  TIME_SOURCE_STOPPED = 3,
};

enum TimeSourceUnits : uint32_t { TIME_SOURCE_SECONDS = 0, TIME_SOURCE_FRAMES = 1 };

class CStatefulTimeSource;
class CConfigurableTimeSource;

class CTimeSource {
 public:
  CTimeSource(uint32_t kind, uint32_t id);
  virtual ~CTimeSource();
  CTimeSource(const CTimeSource&) = delete;
  CTimeSource& operator=(const CTimeSource&) = delete;

  virtual void DestroyChild(CTimeSource* source);
  virtual CTimeSource* GetParent() { return this; }
  virtual void Tick(int64_t delta) { m_pending += delta; }
  virtual CTimeSource* FindFiring();
  virtual void MarkForDestruction(bool recursive);
  virtual void Start() {}
  virtual void Fire() {}

  virtual CStatefulTimeSource* AsStateful() { return nullptr; }
  virtual CConfigurableTimeSource* AsConfigurable() { return nullptr; }

  void Propagate();
  void ProcessFiring();
  // Depth first, the source itself first.
  CTimeSource* FindById(uint32_t id);
  bool HasChild(const CTimeSource* child) const;
  void RemoveChild(CTimeSource* child);

  int64_t m_pending = 0;
  std::vector<CTimeSource*> m_children;
  uint32_t m_kind;
  uint32_t m_id;
};

class CStatefulTimeSource : public CTimeSource {
 public:
  CStatefulTimeSource(uint32_t kind, uint32_t id) : CTimeSource(kind, id) {}
  void Start() override;
  CStatefulTimeSource* AsStateful() override { return this; }

  uint32_t m_state = TIME_SOURCE_INITIAL;
};

class TSCallback_GCProxy;

class CConfigurableTimeSource : public CStatefulTimeSource {
 public:
  explicit CConfigurableTimeSource(CTimeSource* parent);
  ~CConfigurableTimeSource() override;

  void DestroyChild(CTimeSource* source) override;
  CTimeSource* GetParent() override { return m_parent; }
  void Tick(int64_t delta) override;
  CTimeSource* FindFiring() override;
  void MarkForDestruction(bool recursive) override;
  void Start() override;
  void Fire() override;
  CConfigurableTimeSource* AsConfigurable() override { return this; }

  // Raises a script error for a bad unit, callback, argument array,
  // repetition count or expiry type, before changing anything (false then,
  // when errors are suppressed).
  bool Configure(double period, uint32_t units, const RValue* callback, const RValue* arguments, int64_t repetitions,
                 uint32_t expiry);
  void SetCallback(const RValue* callback);
  // Whether the source expires now (the firing test of the walk).
  bool Due() const;

  int64_t m_elapsed = 0;
  int64_t m_period = 0;
  bool m_markedForDestruction = false;
  CTimeSource* m_parent;
  TSCallback_GCProxy* m_proxy = nullptr;
  RValue m_callback;
  CountedArray* m_arguments = nullptr;
  RValue** m_argumentPointers = nullptr;
  int32_t m_argumentCount = 0;
  uint32_t m_units = TIME_SOURCE_SECONDS;
  int64_t m_repetitions = 1;
  int64_t m_remaining = 1;
  uint64_t m_completed = 0;
  uint32_t m_expiry = 1;
  bool m_firing = false;

 protected:
  void FinishFire(bool last);
  void RunCallback();
};

class CSelfDestructingTimeSource : public CConfigurableTimeSource {
 public:
  using CConfigurableTimeSource::CConfigurableTimeSource;
  void Fire() override;
};

// Keeps a callback's method object alive while only a time source holds it.
class TSCallback_GCProxy : public ZqrObjectBase {
 public:
  explicit TSCallback_GCProxy(ZqrObjectBase* method);
  bool GCMark(uint32_t* bitmap, int32_t bitmapWords) override;
  void ReleaseObject(bool keepMap) override;
  void ReleaseObjectOnGCThread(bool keepMap, GCDeferredList* deferred) override;

  ZqrObjectBase* m_method;
};

// The roots.
CTimeSource* TimeSource_RealTimeRoot();
CStatefulTimeSource* TimeSource_GameRoot();
CTimeSource* TimeSource_DeferredRoot();

// The per-step update: the roots hand on their time, then every tree fires.
void Dispatch_TimeSources(int64_t stepMicros);
// The frame loop's real time for the real-time and deferred-call roots.
void TimeSource_AdvanceRealTime(int64_t micros);
// Game end: every pending deferred call is deleted.
void TimeSource_ResetDeferred();
void TimeSource_DestroyAll();
int32_t TimeSource_Count();
bool TimeSource_Exists(uint32_t id);
CTimeSource* TimeSource_Find(uint32_t id);

// The operations behind the built-ins; a missing or refusing source prints
// its line on the debug console and changes nothing.
int64_t TimeSource_Create(uint32_t parent, double period, uint32_t units, const RValue* callback,
                          const RValue* arguments, int64_t repetitions, uint32_t expiry);
void TimeSource_Start(uint32_t id);
void TimeSource_Pause(uint32_t id);
void TimeSource_Resume(uint32_t id);
void TimeSource_Stop(uint32_t id);
void TimeSource_Reset(uint32_t id);
void TimeSource_Reconfigure(uint32_t id, double period, uint32_t units, const RValue* callback, const RValue* arguments,
                            int64_t repetitions, uint32_t expiry);
void TimeSource_Destroy(uint32_t id);
void TimeSource_DestroyTree(uint32_t id);
int64_t TimeSource_CallLater(double period, uint32_t units, const RValue* callback, bool loop);
void TimeSource_CallCancel(uint32_t id);

// The "Time.." group's list, in its order.
void Function_Time_Register();
