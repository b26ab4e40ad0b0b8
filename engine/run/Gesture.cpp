// The gesture pass, the touch tracks, the one-finger gestures, the raised
// events with their dispatch, and the settings built-ins. Everything runs
// on the main thread inside the frame; only map destruction takes the
// data-structure lock.
#include "engine/run/Gesture.h"

#include <cmath>

#include "engine/data/DsMap.h"
#include "engine/object/Collision.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/OsInfo.h"
#include "engine/run/GuiLayer.h"
#include "engine/run/IO.h"
#include "engine/run/ViewMapping.h"
#include "engine/script/ArgGetters.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/Instance.h"
#include "engine/value/Variable.h"

// Each frame, Gesture_ProcessFrame destroys the maps of the last pass, samples the held devices
// into tracks, updates the active gestures and dispatches what they raised; only then does it
// remove finished gestures and start new ones. A press begins as a CGestureUnknown and turns into
// a tap or a drag by appending a successor to the same list and setting its own state to -1.
// Gestures queue their events in g_raised, and g_eventData exposes one entry's map while that
// entry is dispatched. Settings are read live from this global, so a change also reaches gestures
// already under way.
GestureSettings Gesture_Settings;

namespace {

// Instances in this collision tree are hit-tested in GUI coordinates, not room coordinates.
constexpr int32_t kGestureGuiTree = 2;

// One queued event, which owns its map until FreeRaisedGestures. It keeps instance ids instead of
// pointers because an earlier handler may destroy an instance before its turn comes.
struct RaisedGesture {
  int32_t kind;
  int32_t map;
  std::vector<int32_t> instances;
};

std::vector<std::unique_ptr<TouchTrack>> g_tracks;
// This list grows while it is walked, since an Update may append. Holding pointers keeps the
// running gesture at its address when the vector reallocates.
std::vector<std::unique_ptr<CGesture>> g_gestures;
std::vector<RaisedGesture> g_raised;
// The value -1 means not counted yet; after the first pass the count stays fixed until
// Gesture_ResetAll.
int32_t g_gestureObjectCount = -1;
int32_t g_nextGestureId = 0;
int32_t g_nextTrackId = 0;
int32_t g_eventData = -1;

bool GestureDeviceHeld(int32_t device) { return IO_MouseButtonDown(1, device); }

// The caller passes one clock value for the whole pass, so samples of different tracks taken
// together carry equal times. RotateHistoryTurned pairs samples by that time.
TouchSample GestureSampleNow(int32_t device, int64_t now) {
  TouchSample s{};
  s.time = now;
  s.x = IO_GetDeviceX(device);
  s.y = IO_GetDeviceY(device);
  s.inchX = float(s.x) / float(OsInfo_DpiX());
  s.inchY = float(s.y) / float(OsInfo_DpiY());
  return s;
}

void TouchTrackAddSample(TouchTrack* t, const TouchSample& s) {
  t->samples[t->writeIndex] = s;
  t->writeIndex = (t->writeIndex + 1) % kTouchRingSize;
  // The write index meeting the oldest index would read as empty, so the oldest sample is given up
  // first. The 64th sample moves writeIndex from 63 to 0 and oldestIndex from 0 to 1, leaving 63
  // samples.
  if (t->writeIndex == t->oldestIndex) t->oldestIndex = (t->oldestIndex + 1) % kTouchRingSize;
}

void TouchTrack_UpdateAll(int64_t now) {
  std::vector<std::unique_ptr<TouchTrack>> kept;
  // A track released in the last pass is dropped only now. It stays findable for the whole pass of
  // its release, which lets two-finger gestures see the lift and read the final positions.
  for (auto& t : g_tracks)
    if (!t->released) kept.push_back(std::move(t));
  g_tracks = std::move(kept);
  for (auto& t : g_tracks) {
    if (GestureDeviceHeld(t->device)) {
      TouchTrackAddSample(t.get(), GestureSampleNow(t->device, now));
    } else {
      // No sample is added on release, so the newest one remains the last position while held.
      t->released = true;
      t->releaseTime = now;
    }
  }
  for (int32_t device = 0; device < kIO_Devices; ++device) {
    if (!GestureDeviceHeld(device)) continue;
    bool tracked = false;
    for (const auto& t : g_tracks) tracked = tracked || t->device == device;
    if (tracked) continue;
    auto track = std::make_unique<TouchTrack>();
    *track = TouchTrack{};
    track->device = device;
    track->id = g_nextTrackId++;
    track->releaseTime = -1;
    TouchTrackAddSample(track.get(), GestureSampleNow(device, now));
    // The first sample is copied out because the ring overwrites slot 0 on a long press, while
    // pinch detection measures movement from the press point.
    track->first = track->samples[0];
    g_tracks.push_back(std::move(track));
  }
}

// An object counts once for each gesture event it has, so this is not a number of distinct
// objects; the pass only tests it against zero. Both the plain numbers 0 to 12 and the global ones
// 64 to 76 are included.
int32_t CountGestureObjects() {
  int32_t count = 0;
  for (int32_t n = 0; n <= 12; ++n) {
    for (int32_t number : {n, kGestureGlobalBase + n}) {
      const std::vector<int32_t>* list = ObjectLists_Get(kGestureEventType, number);
      if (list != nullptr) count += int32_t(list->size());
    }
  }
  return count;
}

template <typename Visit>
void ForEachGestureListed(int32_t number, Visit visit) {
  const std::vector<int32_t>* list = ObjectLists_Get(kGestureEventType, number);
  if (list == nullptr) return;
  for (size_t k = 0; k < list->size(); ++k) {
    CObjectType* object = Object_Get((*list)[k]);
    if (object == nullptr) continue;
    ObjectInstanceNode* next = nullptr;
    for (ObjectInstanceNode* node = object->m_ownInstances.head; node != nullptr; node = next) {
      // The next node is read before the visit, because the visit may run an event that unlinks
      // the current one.
      next = node->next;
      if (Instance_IsLive(node->instance)) visit(node->instance);
    }
  }
}

void Gesture_DispatchEvents() {
  for (const RaisedGesture& e : g_raised) {
    // Each event takes its own pass number, and instances with a higher m_creationPass are
    // skipped, so an instance created by a handler does not receive the event that created it.
    const int64_t pass = DispatchCounter++;
    g_eventData = e.map;
    for (int32_t id : e.instances) {
      if (id < 0 || Variable_Hooks.lookupId == nullptr) continue;
      auto* instance = reinterpret_cast<CInstance*>(Variable_Hooks.lookupId(id));
      if (instance == nullptr || !Instance_IsLive(instance) || instance->m_creationPass > pass) continue;
      // The id list can hold instances gathered for related events, such as all four drag events,
      // so each one is checked for this exact kind.
      if (!Object_HasEvent(instance->m_object, kGestureEventType, e.kind)) continue;
      PerformEvent_Guarded(instance, instance, kGestureEventType, e.kind);
    }
    // The global form follows the targeted one and ignores position: a tap (0) goes to every live
    // instance of the objects listed under 64.
    const int32_t global = kGestureGlobalBase + e.kind;
    ForEachGestureListed(global, [&](CInstance* instance) {
      if (instance->m_creationPass <= pass) PerformEvent_Guarded(instance, instance, kGestureEventType, global);
    });
    g_eventData = -1;
  }
}

// This runs at the start of the next pass, not after dispatch, which keeps each map alive for the
// rest of its frame.
void FreeRaisedGestures() {
  for (const RaisedGesture& e : g_raised)
    if (e.map >= 0) DsMap_DestroyIndex(e.map);
  g_raised.clear();
}

// ---- one-finger gestures ----

class CSingleFingerGesture : public CGesture {
 public:
  bool UsesDevice(int32_t d) const override { return d == device; }
  // One-finger gestures follow devices, not tracks. Answering false here means they do not block a
  // pinch or rotation on the same finger.
  bool UsesTouch(int32_t) const override { return false; }
  int32_t FingerCount() const override { return 1; }

  virtual void UpdatePosition(int64_t) {
    // After release everything stays as the last held pass left it, so x - px is still the final
    // movement, which the drag needs for its flick speed.
    if (!GestureDeviceHeld(device)) return;
    px = x;
    py = y;
    x = IO_GetDeviceX(device);
    y = IO_GetDeviceY(device);
    dx = x - px;
    dy = y - py;
    // The view is picked once and then kept, so a drag that leaves its view still converts through
    // it where that view maps the point.
    if (view == -1) view = Window_ViewUnderPoint(x, y);
  }

  // The 20 one-finger keys for the point (x, y) against (px, py).
  virtual int32_t BuildEventMap(int32_t ax, int32_t ay, int32_t bx, int32_t by, int64_t) {
    float roomX = 0, roomY = 0, roomPX = 0, roomPY = 0, roomSX = 0, roomSY = 0;
    Gesture_ToRoom(view, float(ax), float(ay), &roomX, &roomY);
    Gesture_ToRoom(view, float(bx), float(by), &roomPX, &roomPY);
    Gesture_ToRoom(view, float(sx), float(sy), &roomSX, &roomSY);
    float guiX = 0, guiY = 0, guiPX = 0, guiPY = 0, guiSX = 0, guiSY = 0;
    GUI_TransformPoint(float(ax), float(ay), &guiX, &guiY);
    GUI_TransformPoint(float(bx), float(by), &guiPX, &guiPY);
    GUI_TransformPoint(float(sx), float(sy), &guiSX, &guiSY);
    // The leading 20 must equal the number of key, number, string triples that follow. The casts
    // to double matter because variadic arguments are not converted to the type the callee reads.
    return DsMap_CreateWithValues(
        20, "gesture", double(id), nullptr, "touch", double(device), nullptr, "posX", double(roomX), nullptr, "posY",
        double(roomY), nullptr, "rawposX", double(ax), nullptr, "rawposY", double(ay), nullptr, "guiposX",
        double(guiX), nullptr, "guiposY", double(guiY), nullptr, "diffX", double(roomX - roomPX), nullptr, "diffY",
        double(roomY - roomPY), nullptr, "rawdiffX", double(ax) - double(bx), nullptr, "rawdiffY",
        double(ay) - double(by), nullptr, "guidiffX", double(guiX - guiPX), nullptr, "guidiffY",
        double(guiY - guiPY), nullptr, "rawstartposX", double(sx), nullptr, "rawstartposY", double(sy), nullptr,
        "guistartposX", double(guiSX), nullptr, "guistartposY", double(guiSY), nullptr, "viewstartposX",
        double(roomSX), nullptr, "viewstartposY", double(roomSY), nullptr);
  }

  // Still undecided between a tap and a drag.
  bool Undecided(int64_t now) const {
    // dx and dy are the move of the latest pass, not the distance from the start. With the
    // defaults at 100 DPI, a jump of 11 pixels in one pass (0.11 inch) decides at once, while
    // slower motion waits for the 160 ms to run out.
    return now - startTime <= Gesture_Settings.dragTime &&
           Gesture_DistanceInches(dx, dy) <= Gesture_Settings.dragDistance;
  }

  int32_t device = 0;
  int32_t view = -1;
  int32_t x = 0, y = 0, px = 0, py = 0, sx = 0, sy = 0, dx = 0, dy = 0;
};

// A new one-finger gesture of the device, started now.
template <typename T>
T* AppendSingle(int32_t device, int64_t now, int32_t x, int32_t y, int32_t sx, int32_t sy) {
  // The list owns the gesture and the returned pointer is only borrowed. When this is called from
  // an Update, the new gesture is itself updated later in the same pass, because the walk rereads
  // the list size.
  auto gesture = std::make_unique<T>();
  T* raw = gesture.get();
  raw->device = device;
  raw->state = 0;
  raw->startTime = raw->lastUpdateTime = now;
  raw->x = x;
  raw->y = y;
  raw->sx = sx;
  raw->sy = sy;
  Gesture_Append(std::move(gesture));
  return raw;
}

class CGestureDrag : public CSingleFingerGesture {
 public:
  CGestureDrag() { kind = 3; }
  void Update(int64_t now) override {
    UpdatePosition(now);
    if (state == 0) {
      // Targets are fixed at the press point, so a drag keeps its instances after the finger
      // leaves them. Those of events 3 to 5 are added now because the later events reuse this
      // list.
      Gesture_CollectInstances(2, float(sx), float(sy), &instances, false);
      for (int32_t n : {3, 4, 5}) Gesture_CollectInstances(n, float(sx), float(sy), &instances, true);
      // The start point is passed as both points, which makes every diff value zero.
      Gesture_Raise(2, BuildEventMap(sx, sy, sx, sy, now), instances);
      state = 1;
      return;
    }
    if (GestureDeviceHeld(device)) {
      if (x != px || y != py) Gesture_Raise(3, BuildEventMap(x, y, px, py, now), instances);
      return;
    }
    // lastUpdateTime still holds the previous pass here, since Gesture_ProcessFrame sets it after
    // Update. The speed is therefore the last held movement over the time since that pass: 10
    // pixels over 20 ms is 500 pixels a second, or 5 inches a second at 100 DPI. A finger resting
    // in its last held pass gives 0.
    const double t = double(now - lastUpdateTime) / 1000000.0;
    float speed = 0.0f;
    if (t != 0.0) {
      const double vx = std::trunc(double(x - px) / t), vy = std::trunc(double(y - py) / t);
      // Converting a double outside the int32 range is undefined, and a tiny time step can produce
      // one, so the speed is clamped.
      auto whole = [](double v) { return v > 2147483647.0 ? INT32_MAX : v < -2147483648.0 ? INT32_MIN : int32_t(v); };
      speed = Gesture_DistanceInches(whole(vx), whole(vy));
    }
    const bool flick = speed > Gesture_Settings.flickSpeed;
    const int32_t map = BuildEventMap(x, y, px, py, now);
    DsMap_AddRealChecked(map, "isflick", flick ? 1.0 : 0.0);
    Gesture_Raise(4, map, instances);
    if (flick) {
      // A flick also reaches instances under the release point. The drag end queued above is
      // unaffected because Gesture_Raise copied the list.
      Gesture_CollectInstances(5, float(x), float(y), &instances, true);
      Gesture_Raise(5, BuildEventMap(x, y, px, py, now), instances);
    }
    state = -1;
  }
};

class CGestureTap : public CSingleFingerGesture {
 public:
  CGestureTap() { kind = 1; }
  void Update(int64_t now) override;

  int32_t tapCount = 0;

 protected:
  void RaiseTap(int32_t count, int64_t now) {
    Gesture_CollectInstances(0, float(x), float(y), &instances, false);
    const int32_t map = BuildEventMap(x, y, px, py, now);
    DsMap_AddRealChecked(map, "tapcount", double(count));
    Gesture_Raise(0, map, instances);
  }
};

// It watches the second press of a possible double tap. With tapCount on, it runs beside the
// CGestureTap that started it; with tapCount off, that tap has already ended and this gesture
// carries on alone.
class CGestureDoubleTap : public CGestureTap {
 public:
  CGestureDoubleTap() { kind = 2; }
  void Update(int64_t now) override {
    UpdatePosition(now);
    if (GestureDeviceHeld(device)) {
      if (Undecided(now)) return;
      // With tapCount on, the parallel CGestureTap starts the drag, so doing it here as well would
      // raise two.
      if (!Gesture_Settings.tapCount) {
        AppendSingle<CGestureDrag>(device, now, sx, sy, sx, sy);
        // The tap held back for this double tap is owed after all.
        Gesture_CollectInstances(0, float(sx), float(sy), &instances, false);
        const int32_t map = BuildEventMap(sx, sy, px, py, now);
        DsMap_AddRealChecked(map, "tapcount", 1.0);
        Gesture_Raise(0, map, instances);
      }
      state = -1;
      return;
    }
    Gesture_CollectInstances(1, float(x), float(y), &instances, false);
    Gesture_Raise(1, BuildEventMap(x, y, px, py, now), instances);
    state = -1;
  }
};

// With tapCount off, a single tap is held back until doubleTapTime shows that no second press is
// coming. With it on, each tap is raised at once with a running count, and state moves between 1
// (waiting for a press) and 2 (press under way).
void CGestureTap::Update(int64_t now) {
  UpdatePosition(now);
  const GestureSettings& s = Gesture_Settings;
  const bool held = GestureDeviceHeld(device);
  if (!s.tapCount) {
    // startTime is the release of the first tap, so with the default of 100 ms a press seen after
    // 80 ms can pair, while after 120 ms the tap is raised alone.
    if (now - startTime > s.doubleTapTime) {
      RaiseTap(1, now);
      state = -1;
    } else if (held) {
      if (Gesture_DistanceInches(x - sx, y - sy) < s.doubleTapDistance) {
        AppendSingle<CGestureDoubleTap>(device, now, x, y, x, y);
      } else {
        RaiseTap(1, now);
      }
      state = -1;
    }
    return;
  }
  if (state == 0) {
    tapCount = 1;
    RaiseTap(1, now);
    // The waiting time restarts at each tap, so a long series continues as long as each gap is
    // short enough.
    startTime = now;
    state = 1;
  } else if (state == 1) {
    if (now - startTime > s.doubleTapTime) {
      state = -1;
    } else if (held) {
      if (Gesture_DistanceInches(x - sx, y - sy) < s.doubleTapDistance) {
        state = 2;
        startTime = now;
        // Only the second press gets a double tap gesture; a third or later one raises just a tap
        // with its higher count.
        if (tapCount == 1) AppendSingle<CGestureDoubleTap>(device, now, x, y, x, y);
      } else {
        state = -1;
      }
    }
  } else if (state == 2) {
    if (held) {
      if (Undecided(now)) return;
      AppendSingle<CGestureDrag>(device, now, sx, sy, sx, sy);
      state = -1;
    } else {
      ++tapCount;
      RaiseTap(tapCount, now);
      startTime = now;
      state = 1;
    }
  }
}

// The first stage of each press. It raises nothing itself, so its id does not appear in an event
// map.
class CGestureUnknown : public CSingleFingerGesture {
 public:
  CGestureUnknown() { kind = 0; }
  void Update(int64_t now) override {
    UpdatePosition(now);
    if (GestureDeviceHeld(device)) {
      // Time is only tested while the device is held, so a release seen before that test has
      // failed still becomes a tap.
      if (Undecided(now)) return;
      AppendSingle<CGestureDrag>(device, now, sx, sy, sx, sy);
    } else {
      CGestureTap* tap = AppendSingle<CGestureTap>(device, now, x, y, sx, sy);
      tap->tapCount = 0;
    }
    state = -1;
  }
};

}  // namespace

CGesture::CGesture() : id(g_nextGestureId++) {}
CGesture::~CGesture() = default;

// ---- tracks -----------------------------------------------------------------------------------

const TouchSample* TouchTrack_Latest(const TouchTrack* t) {
  // Equal indexes mean an empty ring. Adding 63 instead of subtracting 1 keeps the index from
  // going negative: writeIndex 0 gives slot 63.
  if (t == nullptr || t->writeIndex == t->oldestIndex) return nullptr;
  return &t->samples[(t->writeIndex + kTouchRingSize - 1) % kTouchRingSize];
}

const TouchSample* TouchTrack_Previous(const TouchTrack* t) {
  const TouchSample* latest = TouchTrack_Latest(t);
  if (latest == nullptr) return nullptr;
  const int32_t index = int32_t(latest - t->samples);
  // With a single sample the newest is also the oldest, and the slot before it holds no valid
  // data.
  if (index == t->oldestIndex) return nullptr;
  return &t->samples[(index + kTouchRingSize - 1) % kTouchRingSize];
}

TouchTrack* TouchTrack_Find(int32_t id) {
  for (const auto& t : g_tracks)
    if (t->id == id) return t.get();
  return nullptr;
}

const std::vector<std::unique_ptr<TouchTrack>>& TouchTrack_List() { return g_tracks; }

// ---- shared services -----------------------------------------------------------------------------

void Gesture_Append(std::unique_ptr<CGesture> gesture) { g_gestures.push_back(std::move(gesture)); }

const std::vector<std::unique_ptr<CGesture>>& Gesture_ActiveList() { return g_gestures; }

float Gesture_DistanceInches(int32_t dx, int32_t dy) {
  const float x = float(dx) / float(OsInfo_DpiX());
  const float y = float(dy) / float(OsInfo_DpiY());
  return std::sqrt(x * x + y * y);
}

void Gesture_ToRoom(int32_t view, float x, float y, float* roomX, float* roomY) {
  // Converting a float outside the int32 range is undefined. The bound 2147483520 is the largest
  // float below 2^31.
  auto whole = [](float v) { return v >= 2147483520.0f ? INT32_MAX : v <= -2147483520.0f ? INT32_MIN : int32_t(v); };
  const int32_t wx = whole(x), wy = whole(y);
  int32_t rx = 0, ry = 0;
  if (view < 0 || !Window_WindowToView(view, wx, wy, &rx, &ry)) Window_MouseToRoom(wx, wy, &rx, &ry);
  *roomX = float(rx);
  *roomY = float(ry);
}

void Gesture_CollectInstances(int32_t n, float x, float y, std::vector<int32_t>* list, bool append) {
  if (!append) list->clear();
  float roomX = 0, roomY = 0;
  // The hit test goes through the view under the point, not through a gesture's stored view.
  Gesture_ToRoom(-1, x, y, &roomX, &roomY);
  const int64_t pass = DispatchCounter++;
  ForEachGestureListed(n, [&](CInstance* instance) {
    if (instance->m_creationPass > pass) return;
    float px = roomX, py = roomY;
    if (Collision_TreeIndex(instance) == kGestureGuiTree) {
      px = GUI_TransformX(x, y);
      py = GUI_TransformY(x, y);
    }
    if (!instance->CollisionPoint(px, py, true)) return;
    // The repeat check keeps an instance that has several related events from being called twice
    // for one of them.
    if (append)
      for (int32_t id : *list)
        if (id == instance->m_id) return;
    list->push_back(instance->m_id);
  });
}

void Gesture_Raise(int32_t kind, int32_t map, const std::vector<int32_t>& instances) {
  // Ownership of the map passes to this call in either case, so a refused kind must still destroy
  // it.
  if (kind < 0 || kind > 12) {
    if (map >= 0) DsMap_DestroyIndex(map);
    return;
  }
  g_raised.push_back({kind, map, instances});
}

// ---- the pass ----------------------------------------------------------------------------------

void Gesture_ProcessFrame() {
  if (g_gestureObjectCount < 0) g_gestureObjectCount = CountGestureObjects();
  if (g_gestureObjectCount == 0) return;
  FreeRaisedGestures();
  const int64_t now = Timing_Microseconds();
  TouchTrack_UpdateAll(now);
  std::vector<size_t> finished;
  // Walking by index with a fresh size check copes with appends: on release an unknown gesture
  // adds a tap, and that tap is updated in this same pass.
  for (size_t i = 0; i < g_gestures.size(); ++i) {
    g_gestures[i]->Update(now);
    g_gestures[i]->lastUpdateTime = now;
    if (g_gestures[i]->state == -1) finished.push_back(i);
  }
  Gesture_DispatchEvents();
  // Indexes were gathered in ascending order, so erasing from the back keeps the remaining ones
  // valid. It has to happen before the device check below, or an ended gesture would still claim
  // its device.
  for (size_t k = finished.size(); k-- > 0;) g_gestures.erase(g_gestures.begin() + std::ptrdiff_t(finished[k]));
  for (int32_t device = 0; device < kIO_Devices; ++device) {
    if (!GestureDeviceHeld(device)) continue;
    bool used = false;
    // Two-finger gestures claim both devices, so a finger still held in a pinch does not start a
    // new press.
    for (const auto& g : g_gestures) used = used || g->UsesDevice(device);
    if (used) continue;
    const int32_t x = IO_GetDeviceX(device), y = IO_GetDeviceY(device);
    AppendSingle<CGestureUnknown>(device, now, x, y, x, y);
  }
  // Detection runs after the walk, so a new pinch or rotation raises its start event in the next
  // pass.
  Gesture_DetectPinch(now);
  Gesture_DetectRotate(now);
}

void Gesture_Shutdown() {
  g_gestures.clear();
  FreeRaisedGestures();
}

int32_t Gesture_EventData() { return g_eventData; }

void Gesture_ResetAll() {
  Gesture_Shutdown();
  g_tracks.clear();
  g_gestureObjectCount = -1;
  g_nextGestureId = 0;
  g_nextTrackId = 0;
  g_eventData = -1;
  Gesture_Settings = GestureSettings{};
}

// ---- built-ins ----------------------------------------------------------------------------------

namespace {

int64_t GestureMicros(RValue* args) {
  const double micros = ZqrGR(args, 0) * 1000000.0;
  // The negated comparison also catches NaN, which becomes 0. Values beyond about 9.2e18 go to the
  // int64 limits because that cast would be undefined; 0.25 seconds becomes 250000.
  if (!(micros > -9.2e18)) return micros != micros ? 0 : INT64_MIN;
  return micros < 9.2e18 ? int64_t(micros) : INT64_MAX;
}

}  // namespace

void F_GestureDragTime(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Gesture_Settings.dragTime = GestureMicros(args);
}
void F_GestureDoubleTapTime(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Gesture_Settings.doubleTapTime = GestureMicros(args);
}
void F_GestureRotateTime(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Gesture_Settings.rotateTime = GestureMicros(args);
}
void F_GestureDragDistance(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Gesture_Settings.dragDistance = ZqrGF(args, 0);
}
void F_GestureFlickSpeed(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Gesture_Settings.flickSpeed = ZqrGF(args, 0);
}
// The comparison is strictly less, so a distance of 0 turns double taps off.
void F_GestureDoubleTapDistance(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Gesture_Settings.doubleTapDistance = ZqrGF(args, 0);
}
// The distance is squared when compared, so its sign has no effect.
void F_GesturePinchDistance(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Gesture_Settings.pinchDistance = ZqrGF(args, 0);
}
// The angle is kept in degrees and converted to radians at each detection.
void F_GesturePinchAngleTowards(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Gesture_Settings.pinchAngleTowards = ZqrGF(args, 0);
}
void F_GesturePinchAngleAway(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Gesture_Settings.pinchAngleAway = ZqrGF(args, 0);
}
void F_GestureRotateAngle(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Gesture_Settings.rotateAngle = ZqrGF(args, 0);
}
void F_GestureTapCount(RValue*, CInstance*, CInstance*, int32_t, RValue* args) {
  Gesture_Settings.tapCount = ZqrGB(args, 0);
}

void F_GestureGetDragTime(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, double(Gesture_Settings.dragTime) / 1000000.0);
}
void F_GestureGetDoubleTapTime(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, double(Gesture_Settings.doubleTapTime) / 1000000.0);
}
void F_GestureGetRotateTime(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, double(Gesture_Settings.rotateTime) / 1000000.0);
}
void F_GestureGetDragDistance(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, Gesture_Settings.dragDistance);
}
void F_GestureGetFlickSpeed(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, Gesture_Settings.flickSpeed);
}
void F_GestureGetDoubleTapDistance(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, Gesture_Settings.doubleTapDistance);
}
void F_GestureGetPinchDistance(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, Gesture_Settings.pinchDistance);
}
void F_GestureGetPinchAngleTowards(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, Gesture_Settings.pinchAngleTowards);
}
void F_GestureGetPinchAngleAway(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, Gesture_Settings.pinchAngleAway);
}
void F_GestureGetRotateAngle(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, Gesture_Settings.rotateAngle);
}
void F_GestureGetTapCount(RValue* result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(result, Gesture_Settings.tapCount ? 1.0 : 0.0);
}
