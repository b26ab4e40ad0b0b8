// Timelines: lists of moments (a step with one action: an event of
// compiled code or a script added at run time), the table of timelines with
// their names, the TMLN loader, the per-step running of moments and the
// timeline built-ins.
// Invariants: a timeline's times never decrease (the loader refuses a record
// whose moments are out of order, and insertion keeps the order), so the
// moment searches may bisect; times and actions always have the same count;
// an action word is 0 (none), odd (script id n stored as 2n + 1, never
// deleted) or a CEvent the timeline owns; a name is freed only when its
// owned flag says it is a block of its own.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class CEvent;

constexpr uint32_t REFTYPE_TIMELINE = 0x1000007;

class CTimeLine {
 public:
  CTimeLine() : m_self(this) {}
  virtual ~CTimeLine();
  CTimeLine(const CTimeLine&) = delete;
  CTimeLine& operator=(const CTimeLine&) = delete;

  int32_t GetMomentCount() const { return int32_t(m_times.size()); }
  int32_t GetMomentTime(int32_t i) const;
  // The action word of moment i; 0 out of range.
  uintptr_t GetAction(int32_t i) const;
  int32_t FindMomentAtOrAfter(double t) const;
  int32_t FindMomentAtOrBefore(double t) const;
  int32_t FindMoment(int32_t step) const;
  void Clear();
  void AddScript(int32_t step, int32_t script);
  void ClearMoment(int32_t step);
  // Appends a moment owning its event (loading; times must not decrease).
  void AppendEvent(int32_t step, CEvent* event);

  CTimeLine* m_self;
  std::vector<uintptr_t> m_actions;
  std::vector<int32_t> m_times;
};

// The action word of moment i of a timeline (0 for none).
uintptr_t EventArray_Get(const CTimeLine* timeline, int32_t i);

void TimeLine_Init();
bool TimeLine_Load(uint8_t* chunk, uint32_t size, uint8_t* image);
bool TimeLine_Prepare();
CTimeLine* TimeLine_Get(int32_t index);
bool TimeLine_Exists(int32_t index);
const char* TimeLine_GetName(int32_t index);
int32_t TimeLine_Find(const char* name);
int32_t TimeLine_Count();
int32_t TimeLine_CountExisting();
std::vector<int32_t> TimeLine_GetIndices();
int32_t TimeLine_Add();
bool TimeLine_Delete(int32_t index);
void TimeLine_FreeAll();

// Runs moment i of a timeline on self (event type 100000, the timeline as
// the event object, the moment's step as the event number).
void PerformEvent_TimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
// The per-step pass over the room's instances with running timelines.
void Dispatch_TimeLineMoments();

// The Resource group's timeline bodies, bound over its placeholders.
void TimeLine_BindBuiltins();
// Fills the data-file, frame-loop and asset-lookup hooks for timelines.
void TimeLine_InstallHooks();
