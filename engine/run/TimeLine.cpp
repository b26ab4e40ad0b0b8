// Timelines: moments and their searches, the table and its names, the TMLN
// loader, the moment pass of each step and the timeline built-ins.
// Invariants: see TimeLine.h; besides, deleting a timeline moves every
// later timeline and its name down one index in step, so a name always
// belongs to the timeline at its index.
#include "engine/run/TimeLine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectHooks.h"
#include "engine/object/ObjectType.h"
#include "engine/run/FrameLoop.h"
#include "engine/script/ArgGetters.h"
#include "engine/script/AssetLookup.h"
#include "engine/script/BuiltinGroups.h"
#include "engine/script/BuiltinTable.h"
#include "engine/script/CodeExecution.h"
#include "engine/script/builtins/CoreGroup.h"
#include "engine/script/datafile/CodeEntries.h"
#include "engine/script/datafile/CodeEntriesError.h"
#include "engine/script/datafile/DataFile.h"
#include "engine/value/Error.h"
#include "engine/value/FunctionObject.h"
#include "engine/value/Instance.h"

namespace {

// An action word holds one of two things: with the low bit set it is a script index shifted left
// by one, otherwise it is the address of a CEvent, or 0 for no action. This works because the
// address of a heap-allocated CEvent is even.
bool TlIsScript(uintptr_t word) { return (word & 1u) != 0; }

// A moment owns its CEvent, while a script word owns nothing. The word itself is left as it was,
// so the caller must overwrite or remove it before anything can drop it again.
void TlDropAction(uintptr_t word) {
  if (word != 0 && !TlIsScript(word)) delete reinterpret_cast<CEvent*>(word);
}

// Loaded names point into the file image and added ones are heap copies; the flag tells TlFreeName
// which of them to delete.
struct TimeLineName {
  const char* text = nullptr;
  bool owned = false;  // a block of its own, not text inside the data file
};

// The position in this vector is the timeline's index. A slot is null when its record was empty or
// refused, or when a deletion left it vacant, so users must check it. Both vectors change together
// and keep the same length.
std::vector<CTimeLine*> g_timelines;
std::vector<TimeLineName> g_timelineNames;

// Resetting the entry afterwards makes a second call on it harmless.
void TlFreeName(TimeLineName* name) {
  if (name->owned) delete[] name->text;
  *name = TimeLineName{};
}

// The extra byte carries the terminating zero. The block comes from new[], which matches the
// delete[] in TlFreeName.
const char* TlOwnedCopy(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// Moments

CTimeLine::~CTimeLine() { Clear(); }

// An index out of range gives 0, which is also a valid step, so a caller that must tell the two
// apart has to check the count first.
int32_t CTimeLine::GetMomentTime(int32_t i) const { return i >= 0 && i < GetMomentCount() ? m_times[size_t(i)] : 0; }

uintptr_t CTimeLine::GetAction(int32_t i) const { return i >= 0 && i < GetMomentCount() ? m_actions[size_t(i)] : 0; }

uintptr_t EventArray_Get(const CTimeLine* timeline, int32_t i) { return timeline ? timeline->GetAction(i) : 0; }

// Binary search that relies on m_times being ascending. The result runs from 0 to the moment
// count, where the count means that no such moment exists. With times 0, 10, 20, t = 10 gives 1,
// 10.5 gives 2 and 21 gives 3.
int32_t CTimeLine::FindMomentAtOrAfter(double t) const {
  if (m_times.empty()) return 0;
  const auto it = std::lower_bound(m_times.begin(), m_times.end(), t,
                                   [](int32_t time, double value) { return double(time) < value; });
  return int32_t(it - m_times.begin());
}

// Takes the first moment later than t and steps back one, so -1 means that none is early enough.
// With times 0, 10, 20, t = 9.5 gives 0, 10 gives 1 and -1 gives -1. Among equal times it picks
// the last, where FindMomentAtOrAfter picks the first.
int32_t CTimeLine::FindMomentAtOrBefore(double t) const {
  const auto it = std::upper_bound(m_times.begin(), m_times.end(), t,
                                   [](double value, int32_t time) { return value < double(time); });
  return int32_t(it - m_times.begin()) - 1;
}

int32_t CTimeLine::FindMoment(int32_t step) const {
  const int32_t i = FindMomentAtOrAfter(step);
  return i < GetMomentCount() && m_times[size_t(i)] == step ? i : -1;
}

// The events must be deleted while their words are still in the list. Times and actions are
// emptied together, since one index addresses both.
void CTimeLine::Clear() {
  for (uintptr_t word : m_actions) TlDropAction(word);
  m_actions.clear();
  m_times.clear();
}

void CTimeLine::AddScript(int32_t step, int32_t script) {
  // The detour through uint32_t keeps a negative index from spreading its sign into the upper
  // bits. Script 5 becomes 11, which PerformEvent_TimelineMoment shifts back to 5.
  const uintptr_t word = (uintptr_t(uint32_t(script)) << 1) | 1u;
  const int32_t existing = FindMoment(step);
  // A step that already has a moment gets its action replaced, so adding a script does not create
  // a second moment at the same step.
  if (existing >= 0) {
    TlDropAction(m_actions[size_t(existing)]);
    m_actions[size_t(existing)] = word;
    return;
  }
  // Inserting behind the last earlier moment keeps the times sorted, as the searches need. With
  // times 0, 10, 20 and step 15 the search gives 1 and the new moment goes in at 2; an empty list
  // gives -1 and so position 0.
  const int32_t at = FindMomentAtOrBefore(step) + 1;
  m_times.insert(m_times.begin() + at, step);
  m_actions.insert(m_actions.begin() + at, word);
}

void CTimeLine::ClearMoment(int32_t step) {
  const int32_t n = GetMomentCount();
  if (n == 0) return;
  int32_t j = FindMomentAtOrAfter(step);
  // A step past the last moment would index beyond the end. The clamp makes the comparison below
  // look at the last time instead, which then differs from step and ends the call.
  if (j >= n) j = n - 1;
  if (m_times[size_t(j)] != step) return;
  // The event has to go before the shift below overwrites its word.
  TlDropAction(m_actions[size_t(j)]);
  // Later moments move down; the last keeps its old time with no action.
  for (int32_t k = j; k + 1 < n; ++k) {
    m_actions[size_t(k)] = m_actions[size_t(k) + 1];
    m_times[size_t(k)] = m_times[size_t(k) + 1];
  }
  // After the shift the last two slots hold the same word, and clearing one keeps an event from
  // being deleted twice. Clearing step 10 of 0, 10, 20 leaves the times 0, 20, 20, with the action
  // of step 20 in the middle slot and none in the last.
  m_actions[size_t(n) - 1] = 0;
}

// Takes ownership of the event. Nothing is searched or sorted here, so steps must arrive in
// ascending order; TimeLine_Load checks this before it appends.
void CTimeLine::AppendEvent(int32_t step, CEvent* event) {
  m_times.push_back(step);
  m_actions.push_back(reinterpret_cast<uintptr_t>(event));
}

// ---------------------------------------------------------------------------
// The table

void TimeLine_FreeAll() {
  for (CTimeLine* t : g_timelines) delete t;
  for (TimeLineName& n : g_timelineNames) TlFreeName(&n);
  // Swapping with an empty vector also gives the storage back, which clear() need not do.
  std::vector<CTimeLine*>().swap(g_timelines);
  std::vector<TimeLineName>().swap(g_timelineNames);
}

void TimeLine_Init() { TimeLine_FreeAll(); }

// Gives null both for an index out of range and for an empty slot, so callers need a single check.
CTimeLine* TimeLine_Get(int32_t index) {
  if (index < 0 || index >= TimeLine_Count()) return nullptr;
  return g_timelines[size_t(index)];
}

bool TimeLine_Exists(int32_t index) { return TimeLine_Get(index) != nullptr; }

// The result is not null: a missing timeline gives "<undefined>", and one without a name gives an
// empty text.
const char* TimeLine_GetName(int32_t index) {
  if (!TimeLine_Exists(index)) return "<undefined>";
  const char* name = g_timelineNames[size_t(index)].text;
  return name ? name : "";
}

// Linear and case-sensitive; the lowest index wins if two timelines share a name. Empty slots and
// nameless timelines cannot match.
int32_t TimeLine_Find(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < TimeLine_Count(); ++i) {
    const char* n = g_timelineNames[size_t(i)].text;
    if (g_timelines[size_t(i)] && n && std::strcmp(n, name) == 0) return i;
  }
  return -1;
}

// Counts slots, empty ones included, so it bounds the indices; TimeLine_CountExisting leaves the
// empty ones out.
int32_t TimeLine_Count() { return int32_t(g_timelines.size()); }

int32_t TimeLine_CountExisting() {
  return int32_t(std::count_if(g_timelines.begin(), g_timelines.end(), [](CTimeLine* t) { return t != nullptr; }));
}

std::vector<int32_t> TimeLine_GetIndices() {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < TimeLine_Count(); ++i) {
    if (g_timelines[size_t(i)]) out.push_back(i);
  }
  return out;
}

// The new timeline goes to the end and empty slots are not reused. With three slots, one of them
// vacated by a deletion, the new index is 3 and the name "__newtimeline3".
int32_t TimeLine_Add() {
  const int32_t k = TimeLine_Count();
  char text[32];
  std::snprintf(text, sizeof text, "__newtimeline%d", k);
  g_timelineNames.push_back(TimeLineName{TlOwnedCopy(text), true});
  g_timelines.push_back(new CTimeLine());
  return k;
}

bool TimeLine_Delete(int32_t index) {
  if (!TimeLine_Exists(index)) return false;
  delete g_timelines[size_t(index)];
  TlFreeName(&g_timelineNames[size_t(index)]);
  for (size_t k = size_t(index); k + 1 < g_timelines.size(); ++k) {
    g_timelines[k] = g_timelines[k + 1];
    g_timelineNames[k] = g_timelineNames[k + 1];
  }
  // The table keeps its length, so deleting index 0 of A, B, C leaves B, C and an empty slot. The
  // last entries were copied down, pointers included, and must be cleared here or they would be
  // freed twice.
  g_timelines.back() = nullptr;
  g_timelineNames.back() = TimeLineName{};
  return true;
}

// ---------------------------------------------------------------------------
// TMLN

bool TimeLine_Load(uint8_t* chunk, uint32_t size, uint8_t* image) {
  DataFileChunk c(chunk, size, image);
  if (!c.Valid()) return false;
  uint32_t count = 0;
  if (!c.U32(0, &count) || !c.Table(4, count, "timeline offsets")) return false;
  // The old tables are dropped only after the header has passed its checks, so a chunk refused
  // above leaves them untouched.
  TimeLine_FreeAll();
  // Every slot exists from the start, so a skipped or refused record leaves a null at its own
  // index and the later timelines keep theirs.
  g_timelines.assign(count, nullptr);
  g_timelineNames.assign(count, TimeLineName{});
  const int32_t functions = Code_CompiledFunctionCount();
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 0;
    c.U32(4 + 4 * i, &record);
    // Offset 0 marks an unused slot and does not count as a failure.
    if (record == 0) continue;
    if (!c.InImage(record, 8)) {
      c.RefuseRecord(i, record, "timeline record lies outside the file");
      ok = false;
      continue;
    }
    // A record starts with the name offset and the moment count, followed by eight bytes for each
    // moment: its step and the offset of its action list.
    const uint32_t nameAt = DataFile_GetU32(image + record);
    const int32_t moments = int32_t(DataFile_GetU32(image + record + 4));
    // The size is worked out in 64 bits because 536870912 moments of 8 bytes would wrap to 0 in 32
    // bits and pass the check.
    if (moments < 0 || !c.InImage(uint64_t(record) + 8, uint64_t(moments) * 8)) {
      c.RefuseRecord(i, record, "%d moments run past the end of the file", moments);
      ok = false;
      continue;
    }
    const char* name = nullptr;
    if (nameAt != 0) {
      if (!c.Terminated(nameAt)) {
        c.RefuseRecord(i, record, "name at offset %u is not a text inside the file", nameAt);
        ok = false;
        continue;
      }
      name = reinterpret_cast<const char*>(image + nameAt);
      if (!c.ChargeText(name, record)) {
        ok = false;
        continue;
      }
    }
    // Every moment is checked before anything is made.
    std::vector<int32_t> steps(static_cast<size_t>(moments));
    // A moment whose action list is empty keeps the -1 and later gets an event without code.
    std::vector<int32_t> codes(static_cast<size_t>(moments), -1);
    bool good = true;
    for (int32_t m = 0; m < moments && good; ++m) {
      const uint32_t at = record + 8 + 8 * uint32_t(m);
      steps[size_t(m)] = int32_t(DataFile_GetU32(image + at));
      const uint32_t list = DataFile_GetU32(image + at + 4);
      // Equal steps are accepted, but a falling one is refused because the binary searches need
      // sorted times.
      if (m > 0 && steps[size_t(m)] < steps[size_t(m) - 1]) {
        c.RefuseRecord(i, record, "moment %d at step %d comes before the step %d of the moment before it", m,
                       steps[size_t(m)], steps[size_t(m) - 1]);
        good = false;
        break;
      }
      if (!c.InImage(list, 8)) {
        c.RefuseRecord(i, record, "action list of moment %d at offset %u lies outside the file", m, list);
        good = false;
        break;
      }
      const uint32_t actions = DataFile_GetU32(image + list);
      if (actions == 0) continue;
      // Just the first action of the list is read, whatever its count says; from that action the
      // loader needs the four bytes at offset 32, the code index.
      const uint32_t action = DataFile_GetU32(image + list + 4);
      if (!c.InImage(uint64_t(action) + 32, 4)) {
        c.RefuseRecord(i, record, "action of moment %d at offset %u lies outside the file", m, action);
        good = false;
        break;
      }
      const int32_t code = int32_t(DataFile_GetU32(image + action + 32));
      // -1 stands for no code. The upper limit is checked only when the function count is not
      // negative.
      if (code < -1 || (code >= 0 && functions >= 0 && code >= functions)) {
        c.RefuseRecord(i, record, "moment %d names code index %d, which is not a code entry of this program", m, code);
        good = false;
        break;
      }
      codes[size_t(m)] = code;
    }
    if (!good) {
      ok = false;
      continue;
    }
    auto* timeline = new CTimeLine();
    for (int32_t m = 0; m < moments; ++m) {
      const int32_t code = codes[size_t(m)];
      CCode* entry = code == -1 ? nullptr : Code_Get(Code_Add(code, 0));
      timeline->AppendEvent(steps[size_t(m)], new CEvent(entry, int32_t(i)));
    }
    g_timelines[i] = timeline;
    // The text stays inside the image, so it is marked as not owned, and the image must outlive
    // this table.
    g_timelineNames[i] = TimeLineName{name, false};
  }
  // False means that at least one record was refused; the others are loaded and usable all the
  // same.
  return ok;
}

bool TimeLine_Prepare() {
  // Compiled code needs no preparation; each moment's context is set as it
  // would be for an error report while it runs.
  return true;
}

// ---------------------------------------------------------------------------
// Running moments

namespace {

// Saves the event state and the error context, and restores both on every
// way out.
class TlMomentScope {
 public:
  // The initialisers save both states before the body overwrites them. The timeline name is
  // borrowed from the table, not copied.
  TlMomentScope(int32_t timeline, int32_t step) : m_event(Event_Current), m_context(Error_Context) {
    Event_Current = EventState{EVENT_TYPE_TIMELINE, step, timeline};
    Error_Context.kind = ErrorContextKind::TimelineMoment;
    Error_Context.timeStep = step;
    Error_Context.timelineName = TimeLine_GetName(timeline);
  }
  ~TlMomentScope() {
    Event_Current = m_event;
    Error_Context = m_context;
  }
  TlMomentScope(const TlMomentScope&) = delete;
  TlMomentScope& operator=(const TlMomentScope&) = delete;

 private:
  EventState m_event;
  ErrorContext m_context;
};

}  // namespace

void PerformEvent_TimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
  // Once a room change is pending, the remaining moments of the pass do nothing.
  if (Run_NewRoom != ROOM_NONE) return;
  // Looked up again on each call, because an earlier moment of the same pass may have deleted or
  // shortened the timeline.
  const CTimeLine* t = TimeLine_Get(timeline);
  if (!t || moment < 0 || moment >= t->GetMomentCount()) return;
  const uintptr_t word = t->GetAction(moment);
  if (word == 0) return;
  TlMomentScope scope(timeline, t->GetMomentTime(moment));
  if (TlIsScript(word)) {
    int32_t id = int32_t(uint32_t(word >> 1));
    // Script indices up to 99999 are moved into the range that starts at 100000, so 5 becomes
    // 100005, while 100005 stays as it is.
    if (id <= 99999) id += 100000;
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    Script_Run(id, self, other, 0, &result, nullptr);
    RValue_Free(&result);
  } else {
    reinterpret_cast<const CEvent*>(word)->Execute(self, other);
  }
}

void Dispatch_TimeLineMoments() {
  RoomFields room;
  if (!ObjectRoom_Current(&room)) return;
  // The value before the increment numbers this pass, and an instance with a higher m_creationPass
  // is left out of it.
  const int64_t pass = DispatchCounter++;
  CInstance* next = nullptr;
  for (CInstance* in = room.firstInstance; in; in = next) {
    // Read before any moment runs, since a moment can change the instance list.
    next = in->m_roomNext;
    if ((in->m_instanceFlags & INSTANCE_FLAGS_NOT_LIVE) || in->m_creationPass > pass) continue;
    if (!(in->m_instanceFlags & INSTANCE_TIMELINE_RUNNING) || !in->m_pathState) continue;
    CPathAndTimeline* st = in->m_pathState;
    const int32_t index = st->timelineIndex;
    const CTimeLine* t = TimeLine_Get(index);
    if (index < 0 || !t || t->GetMomentCount() == 0) continue;
    // Position, speed and previous position are copied so that a moment that changes them does not
    // disturb the range already chosen or the advance below.
    const float p = st->timelinePosition;
    const float s = st->timelineSpeed;
    const float q = st->timelinePositionPrevious;
    int32_t from, to, step;
    if (s > 0.0f) {
      // Forward movement covers the moments from p up to but not including p + s. With times 0,
      // 10, 20, p = 9 and s = 1 run nothing, and the next step, at p = 10, runs the moment at 10.
      // Each moment is thus met once.
      from = t->FindMomentAtOrAfter(p);
      to = t->FindMomentAtOrAfter(double(p) + double(s)) - 1;
      step = 1;
    } else if (s < 0.0f) {
      from = t->FindMomentAtOrBefore(p);
      to = t->FindMomentAtOrAfter(double(p) + double(s)) + 1;
      step = -1;
    } else {
      // At speed 0 the moments jumped over since the last pass still run: with q = 5 and p = 15
      // the moment at 10 does. If the position has not moved, the range is empty.
      from = t->FindMomentAtOrAfter(q);
      to = t->FindMomentAtOrAfter(p) - 1;
      step = 1;
    }
    try {
      for (int32_t i = from; step > 0 ? i <= to : i >= to; i += step) {
        PerformEvent_TimelineMoment(in, in, index, i);
      }
    } catch (ZqrQXLException& e) {
      // The moment's scope has already been unwound, so the handler sees the outer event state and
      // error context. The exception ends this instance's remaining moments, but its position is
      // still updated below.
      PerformEvent_OnUnhandled(&e);
    }
    // A position that differs from p was set by one of the moments and is kept; otherwise the
    // timeline advances by its speed.
    if (st->timelinePosition == p) in->SetTimelinePosition(p + s);
    in->SetTimelinePositionPrevious(p);
    if (in->m_instanceFlags & INSTANCE_TIMELINE_LOOP) {
      // Fetched anew because a moment may have deleted or emptied the timeline, which would leave
      // t unusable.
      const CTimeLine* now = TimeLine_Get(index);
      if (!now || now->GetMomentCount() == 0) continue;
      const float last = float(now->GetMomentTime(now->GetMomentCount() - 1));
      // The comparison is strict so that the last moment gets its turn: with the last one at 20,
      // position 20 stays for the next pass, and 21 wraps to 0.
      if (s >= 0.0f && st->timelinePosition > last) in->SetTimelinePosition(0.0f);
      if (s < 0.0f && st->timelinePosition < 0.0f) in->SetTimelinePosition(last);
    }
  }
}

// ---------------------------------------------------------------------------
// Built-ins

namespace {

int32_t TlArg(const RValue* args, int32_t n) {
  return ZqrGRefRanged(args, n, REFTYPE_TIMELINE, TimeLine_Count(), nullptr, false, false);
}

void F_TimelineExists(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int32_t index = ZqrGRefRanged(args, 0, REFTYPE_TIMELINE, TimeLine_Count(), nullptr, true, true);
  RValue_SetReal(result, TimeLine_Exists(index) ? 1 : 0);
}

void F_TimelineGetName(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const int32_t index = ZqrGRefRanged(args, 0, REFTYPE_TIMELINE, TimeLine_Count(), nullptr, true, false);
  RValue_AssignString(result, TimeLine_GetName(index));
}

void F_TimelineAdd(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(result);
  // Scripts receive a timeline reference, not a plain number.
  RValue_InitRef(result, REFTYPE_TIMELINE, TimeLine_Add());
}

void F_TimelineDelete(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  // Set before the check so that the result is defined even when the error is raised.
  RValue_SetReal(result, 0);
  const int32_t index = TlArg(args, 0);
  if (!TimeLine_Exists(index)) {
    Error_Raise("Trying to delete non-existing timeline.");
    return;
  }
  RValue_SetReal(result, TimeLine_Delete(index) ? 1 : 0);
}

void F_TimelineMomentClear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 2)) return;
  CTimeLine* t = TimeLine_Get(TlArg(args, 0));
  const int32_t step = ZqrGI32(args, 1);
  if (t) t->ClearMoment(step);
}

void F_TimelineClear(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  if (CTimeLine* t = TimeLine_Get(TlArg(args, 0))) t->Clear();
}

void F_TimelineMomentAddScript(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 3)) return;
  CTimeLine* t = TimeLine_Get(TlArg(args, 0));
  const int32_t step = ZqrGI32(args, 1);
  // A callable object is resolved to its function index; anything else is read as a number.
  const int32_t script = JS_IsCallable(&args[2]) && RValue_Kind(&args[2]) == VALUE_OBJECT
                             ? Method_GetFunctionIndex(&args[2])
                             : ZqrGI32(args, 2);
  if (t) t->AddScript(step, script);
}

void F_TimelineSize(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const CTimeLine* t = TimeLine_Get(TlArg(args, 0));
  // -1 means no such timeline and 0 an empty one. A slot emptied by ClearMoment still counts.
  RValue_SetReal(result, t ? t->GetMomentCount() : -1);
}

void F_TimelineMaxMoment(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!BuiltinFunction_NeedArgs(argc, 1)) return;
  const CTimeLine* t = TimeLine_Get(TlArg(args, 0));
  if (!t) {
    RValue_SetReal(result, -1);
    return;
  }
  // The times are sorted, so the last is the greatest. It stays in place when its moment is
  // cleared: after clearing 20 in 0, 10, 20 the answer is still 20.
  RValue_SetReal(result, t->GetMomentCount() > 0 ? t->GetMomentTime(t->GetMomentCount() - 1) : 0);
}

// The number in each entry matches the argument count its body asks for.
const BuiltinListEntry kTimelineBodies[] = {
    {"timeline_exists", &F_TimelineExists, 1},
    {"timeline_get_name", &F_TimelineGetName, 1},
    {"timeline_add", &F_TimelineAdd, 0},
    {"timeline_delete", &F_TimelineDelete, 1},
    {"timeline_moment_clear", &F_TimelineMomentClear, 2},
    {"timeline_clear", &F_TimelineClear, 1},
    {"timeline_moment_add_script", &F_TimelineMomentAddScript, 3},
    {"timeline_size", &F_TimelineSize, 1},
    {"timeline_max_moment", &F_TimelineMaxMoment, 1},
};

}  // namespace

void TimeLine_BindBuiltins() {
  for (const BuiltinListEntry& e : kTimelineBodies) {
    // Names absent from the built-in table are passed over, so the table must be filled before
    // this call for the bodies to take effect.
    if (BuiltinFunction_IndexOf(e.name) >= 0) BuiltinFunction_Replace(e.name, e.function);
  }
}

void TimeLine_InstallHooks() {
  DataFile_SetChunkLoader(DataFile_Tag("TMLN"), &TimeLine_Load);
  GameData_Hooks.timeLineInit = &TimeLine_Init;
  GameData_Hooks.timeLinePrepare = &TimeLine_Prepare;
  GameData_Hooks.timeLineFree = &TimeLine_FreeAll;
  Run_Hooks.timelineMoments = &Dispatch_TimeLineMoments;
  AssetKindHooks& kind = Asset_Hooks.kinds[ASSET_TIMELINE];
  kind.find = &TimeLine_Find;
  kind.exists = &TimeLine_Exists;
  // Gives null for a missing timeline, where TimeLine_GetName would give the text "<undefined>".
  kind.name = [](int32_t index) -> const char* { return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr; };
  kind.collectIds = [](int32_t** list, int32_t* count, int32_t* capacity) {
    for (int32_t id : TimeLine_GetIndices()) AssetIdList_Append(list, count, capacity, id);
  };
}
