// Pinch and rotate gestures over pairs of touch tracks. A pair may carry a
// pinch and a rotation at once; a two-finger gesture that holds one finger
// of a pair keeps any other two-finger gesture off that pair. The rotation
// walk reads at most the 63 samples each ring holds.
#include <cmath>

#include "engine/data/DsMap.h"
#include "engine/run/Gesture.h"
#include "engine/run/GuiLayer.h"
#include "engine/run/ViewMapping.h"

namespace {

// Watches every pair of held touch tracks and starts a pinch when fingers move along the line
// between them, or a rotation when that line keeps turning. The detectors only append a gesture in
// state 0; its next Update picks the target instances, raises the start event and fixes the centre
// for the rest of the gesture. After that, each pass compares the newest samples with the values
// stored last time and raises a change, until a lifted finger ends it. Gestures hold track ids and
// look the tracks up on each use, because a track is freed one pass after its release.
constexpr float kPinchPi = 3.14159265f;
constexpr float kPinchDegreesPerRadian = 57.295776f;
constexpr float kPinchRadiansPerDegree = 0.017453292f;

struct PinchVector {
  float x, y;
};

PinchVector PinchInches(const TouchSample* a, const TouchSample* b) {
  // A missing sample gives the zero vector, which the callers treat as no movement or no
  // direction.
  if (a == nullptr || b == nullptr) return {0.0f, 0.0f};
  return {b->inchX - a->inchX, b->inchY - a->inchY};
}

float PinchLength(PinchVector v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The angle of a vector from the downward y axis, 0 .. 2 pi.
float PinchAngleOf(PinchVector v, float length) {
  // The length must be above zero. The clamp is needed because rounding can push the quotient
  // slightly past 1, where acos returns NaN.
  float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, v.y / length)));
  // acos alone cannot tell left from right. A vector pointing right gives 90 degrees; one pointing
  // left also gives 90 and is turned into 270 here.
  if (v.x < 0.0f) angle = 2.0f * kPinchPi - angle;
  return angle;
}

// An angle difference brought into (-pi, pi].
float PinchWrap(float step) {
  // One correction is enough because both angles lie between 0 and 2 pi. Going from 350 to 10
  // degrees gives -340, which becomes +20 and not a nearly full turn back.
  if (step > kPinchPi) step -= 2.0f * kPinchPi;
  if (step <= -kPinchPi) step += 2.0f * kPinchPi;
  return step;
}

// Whether some active gesture blocks the pair for a gesture of this kind.
bool PinchPairBlocked(int32_t kind, int32_t a, int32_t b) {
  for (const auto& g : Gesture_ActiveList()) {
    // One-finger gestures answer false for both tracks and so never block. Gestures appended
    // earlier in the same detection do count: once fingers A and B pinch, the pairs A-C and B-C
    // are refused.
    const bool usesA = g->UsesTouch(a), usesB = g->UsesTouch(b);
    if (g->kind == kind && usesA && usesB) return true;
    if (g->FingerCount() >= 2 && usesA != usesB) return true;
  }
  return false;
}

class CTwoFingerGesture : public CGesture {
 public:
  bool UsesDevice(int32_t device) const override {
    const TouchTrack* a = TouchTrack_Find(first);
    const TouchTrack* b = TouchTrack_Find(second);
    return (a != nullptr && a->device == device) || (b != nullptr && b->device == device);
  }
  bool UsesTouch(int32_t track) const override { return track == first || track == second; }
  int32_t FingerCount() const override { return 2; }

  // True when a track is gone or lifted: the gesture ends.
  bool Ended() const {
    const TouchTrack* a = TouchTrack_Find(first);
    const TouchTrack* b = TouchTrack_Find(second);
    // A lifted track is still findable in the pass of its release, so the end event can report the
    // last positions.
    return a == nullptr || b == nullptr || a->released || b->released;
  }

  // The 15 keys both kinds share, then the centre's six, then two values.
  int32_t BuildMap(const char* const keys[8], float cx, float cy, double value1, double value2) const {
    const TouchTrack* tracks[2] = {TouchTrack_Find(first), TouchTrack_Find(second)};
    double touch[2], room[2][2], raw[2][2], gui[2][2];
    for (int i = 0; i < 2; ++i) {
      const TouchSample* s = TouchTrack_Latest(tracks[i]);
      // This is the device number, not the track id. A missing track is reported as -1 with all
      // its positions at 0.
      touch[i] = tracks[i] != nullptr ? tracks[i]->device : -1;
      float rx = 0, ry = 0, gx = 0, gy = 0;
      const float wx = s != nullptr ? float(s->x) : 0.0f, wy = s != nullptr ? float(s->y) : 0.0f;
      if (s != nullptr) {
        Gesture_ToRoom(view, wx, wy, &rx, &ry);
        GUI_TransformPoint(wx, wy, &gx, &gy);
      }
      room[i][0] = rx, room[i][1] = ry, raw[i][0] = wx, raw[i][1] = wy, gui[i][0] = gx, gui[i][1] = gy;
    }
    float crx = 0, cry = 0, cgx = 0, cgy = 0;
    Gesture_ToRoom(view, cx, cy, &crx, &cry);
    GUI_TransformPoint(cx, cy, &cgx, &cgy);
    // The 23 must match the triples that follow, 15 + 6 + 2. The keys array has to be ordered as
    // room, window and GUI centre, then the relative and absolute value.
    return DsMap_CreateWithValues(
        23, "gesture", double(id), nullptr, "touch1", touch[0], nullptr, "touch2", touch[1], nullptr, "posX1",
        room[0][0], nullptr, "posY1", room[0][1], nullptr, "rawposX1", raw[0][0], nullptr, "rawposY1", raw[0][1],
        nullptr, "guiposX1", gui[0][0], nullptr, "guiposY1", gui[0][1], nullptr, "posX2", room[1][0], nullptr,
        "posY2", room[1][1], nullptr, "rawposX2", raw[1][0], nullptr, "rawposY2", raw[1][1], nullptr, "guiposX2",
        gui[1][0], nullptr, "guiposY2", gui[1][1], nullptr, keys[0], double(crx), nullptr, keys[1], double(cry),
        nullptr, keys[2], double(cx), nullptr, keys[3], double(cy), nullptr, keys[4], double(cgx), nullptr, keys[5],
        double(cgy), nullptr, keys[6], value1, nullptr, keys[7], value2, nullptr);
  }

  // The average of the two newest window positions.
  void Centre(float* cx, float* cy) const {
    const TouchSample* a = TouchTrack_Latest(TouchTrack_Find(first));
    const TouchSample* b = TouchTrack_Latest(TouchTrack_Find(second));
    const float ax = a != nullptr ? float(a->x) : 0.0f, ay = a != nullptr ? float(a->y) : 0.0f;
    const float bx = b != nullptr ? float(b->x) : 0.0f, by = b != nullptr ? float(b->y) : 0.0f;
    *cx = (ax + bx) * 0.5f;
    *cy = (ay + by) * 0.5f;
  }

  int32_t first = -1, second = -1;
  int32_t view = -1;
};

const char* const kPinchKeys[8] = {"midpointX",    "midpointY",    "rawmidpointX",  "rawmidpointY",
                                   "guimidpointX", "guimidpointY", "relativescale", "absolutescale"};
const char* const kRotateKeys[8] = {"pivotX",    "pivotY",    "rawpivotX",     "rawpivotY",
                                    "guipivotX", "guipivotY", "relativeangle", "absoluteangle"};

class CGesturePinch : public CTwoFingerGesture {
 public:
  CGesturePinch() { kind = 4; }

  float Distance() const {
    const TouchSample* a = TouchTrack_Latest(TouchTrack_Find(first));
    const TouchSample* b = TouchTrack_Latest(TouchTrack_Find(second));
    if (a == nullptr || b == nullptr) return 0.0f;
    return Gesture_DistanceInches(b->x - a->x, b->y - a->y);
  }

  void Update(int64_t) override {
    if (state == 0) {
      Centre(&midX, &midY);
      // Instances under the midpoint are gathered for all four pinch events now, since later
      // events reuse this list wherever the fingers go.
      Gesture_CollectInstances(7, midX, midY, &instances, false);
      for (int32_t n : {8, 6, 9}) Gesture_CollectInstances(n, midX, midY, &instances, true);
      initialDistance = lastDistance = Distance();
      // The view must be set before BuildMap, which converts the positions through it.
      view = Window_ViewUnderPoint(int32_t(midX), int32_t(midY));
      Gesture_Raise(6, BuildMap(kPinchKeys, midX, midY, 1.0, 1.0), instances);
      state = 1;
      return;
    }
    if (Ended()) {
      Gesture_Raise(9, BuildMap(kPinchKeys, midX, midY, 1.0, 1.0), instances);
      state = -1;
      return;
    }
    // If neither finger moved since the previous sample, the distance is unchanged and no event is
    // due.
    if (!Moved(first) && !Moved(second)) return;
    const float d = Distance();
    if (!(lastDistance > 0.0f)) return;
    const float relative = d / lastDistance;
    // The relative scale compares with the last pass that got this far, the absolute one with the
    // start. With a start of 2.0 inches, a last distance of 2.5 and now 3.0, they are 1.2 and 1.5,
    // and event 8 is raised.
    const float absolute = initialDistance > 0.0f ? d / initialDistance : 1.0f;
    lastDistance = d;
    if (relative > 1.0f) {
      Gesture_Raise(8, BuildMap(kPinchKeys, midX, midY, relative, absolute), instances);
    } else if (relative < 1.0f) {
      // Fingers moving in parallel can leave the ratio at exactly 1, which raises neither event.
      Gesture_Raise(7, BuildMap(kPinchKeys, midX, midY, relative, absolute), instances);
    }
  }

  static bool Moved(int32_t track) {
    const TouchTrack* t = TouchTrack_Find(track);
    const TouchSample* newest = TouchTrack_Latest(t);
    const TouchSample* previous = TouchTrack_Previous(t);
    return newest != nullptr && previous != nullptr && (newest->x != previous->x || newest->y != previous->y);
  }

  float midX = 0, midY = 0;
  float initialDistance = 0, lastDistance = 0;
};

// The angle between the newest samples of two tracks; false when they coincide.
bool RotateAngleNow(int32_t first, int32_t second, float* angle) {
  const PinchVector v = PinchInches(TouchTrack_Latest(TouchTrack_Find(first)),
                                    TouchTrack_Latest(TouchTrack_Find(second)));
  const float length = PinchLength(v);
  // Two fingers on the same point have no direction. The caller's angle is then left untouched.
  if (!(length > 0.0f)) return false;
  *angle = PinchAngleOf(v, length);
  return true;
}

class CGestureRotate : public CTwoFingerGesture {
 public:
  CGestureRotate() { kind = 5; }

  void Update(int64_t) override {
    float angle = 0.0f;
    if (state == 0) {
      Centre(&pivotX, &pivotY);
      // As with the pinch, the pivot and the targets of all three rotation events are fixed here.
      Gesture_CollectInstances(11, pivotX, pivotY, &instances, false);
      for (int32_t n : {10, 12}) Gesture_CollectInstances(n, pivotX, pivotY, &instances, true);
      if (RotateAngleNow(first, second, &angle)) initialAngle = lastAngle = angle;
      view = Window_ViewUnderPoint(int32_t(pivotX), int32_t(pivotY));
      Gesture_Raise(10, BuildMap(kRotateKeys, pivotX, pivotY, 0.0, 0.0), instances);
      state = 1;
      return;
    }
    if (Ended()) {
      // The end event reports no relative turn, but it repeats the whole turn made since the start
      // event.
      Gesture_Raise(12, BuildMap(kRotateKeys, pivotX, pivotY, 0.0, double(total * kPinchDegreesPerRadian)),
                    instances);
      state = -1;
      return;
    }
    if (!RotateAngleNow(first, second, &angle) || angle == lastAngle) return;
    const float diff = PinchWrap(angle - lastAngle);
    // Adding wrapped steps lets the total run past a full turn: 50 steps of 10 degrees report 500,
    // not 140. The turn that triggered detection is not included.
    total += diff;
    lastAngle = angle;
    Gesture_Raise(11,
                  BuildMap(kRotateKeys, pivotX, pivotY, double(diff * kPinchDegreesPerRadian),
                           double(total * kPinchDegreesPerRadian)),
                  instances);
  }

  float pivotX = 0, pivotY = 0;
  float initialAngle = 0, lastAngle = 0, total = 0;
};

// The index before i in a track's ring, or -1 at the oldest sample.
int32_t RotateStepBack(const TouchTrack* t, int32_t i) {
  // The caller stops at -1, because slots before the oldest sample hold no valid history.
  return i == t->oldestIndex ? -1 : (i + kTouchRingSize - 1) % kTouchRingSize;
}

// Whether the pair has turned one way by more than the rotate angle over at
// least the rotate time, walking both histories back from their newest samples.
bool RotateHistoryTurned(const TouchTrack* a, const TouchTrack* b, int64_t now) {
  const TouchSample* newestA = TouchTrack_Latest(a);
  const TouchSample* newestB = TouchTrack_Latest(b);
  if (newestA == nullptr || newestB == nullptr) return false;
  int32_t ia = int32_t(newestA - a->samples), ib = int32_t(newestB - b->samples);
  // With the default of 160 ms and passes 16 ms apart, the walk adds the 10 steps back to exactly
  // 160 ms and stops at the sample before. A turn of 1 degree a pass gives 10 degrees, above the
  // default of 5. The ring holds 62 steps, about 992 ms at that rate, so a longer rotate time
  // could not be met.
  const int64_t limit = now - Gesture_Settings.rotateTime;
  float g = 0.0f, h = 0.0f;
  bool firstStep = true;
  int64_t f = INT64_MAX;
  for (;;) {
    const TouchSample& sa = a->samples[ia];
    const TouchSample& sb = b->samples[ib];
    f = sa.time < sb.time ? sa.time : sb.time;
    // The walk goes on until both samples are older than the limit, so f is then below it and the
    // time condition holds.
    if (sa.time < limit && sb.time < limit) break;
    const PinchVector v = PinchInches(&sa, &sb);
    const float length = PinchLength(v);
    if (length > 0.0f) {
      const float angle = PinchAngleOf(v, length);
      if (!firstStep) {
        const float step = PinchWrap(angle - h);
        // A small wobble against the turn is accepted as long as the sum keeps its sign. A
        // reversal that takes it past zero stops the walk, and the result is false if that happens
        // at a time later than the limit.
        if ((g + step) * g < 0.0f) break;
        g += step;
      }
      firstStep = false;
      h = angle;
    }
    // If the times differ, only the newer sample steps back, which brings the two histories into
    // line before angles are compared again.
    if (sa.time != sb.time) {
      int32_t& later = sa.time > sb.time ? ia : ib;
      later = RotateStepBack(sa.time > sb.time ? a : b, later);
      if (later < 0) break;
    } else {
      ia = RotateStepBack(a, ia);
      ib = RotateStepBack(b, ib);
      if (ia < 0 || ib < 0) break;
    }
  }
  // The walk runs back in time, so g has the opposite sign to the real turn; only its size matters
  // here.
  return f <= limit && std::fabs(g) > Gesture_Settings.rotateAngle * kPinchRadiansPerDegree;
}

}  // namespace

void Gesture_DetectPinch(int64_t now) {
  const auto& tracks = TouchTrack_List();
  const GestureSettings& s = Gesture_Settings;
  // Directions are compared through dot products of unit vectors, so each angle limit becomes a
  // cosine: within 45 degrees means a dot product above about 0.707.
  const float cT = std::cos(s.pinchAngleTowards * kPinchRadiansPerDegree);
  const float cA = std::cos(s.pinchAngleAway * kPinchRadiansPerDegree);
  const float cO = std::cos(s.pinchOpposedAngle * kPinchRadiansPerDegree);
  for (size_t i = 0; i < tracks.size(); ++i) {
    for (size_t j = i + 1; j < tracks.size(); ++j) {
      const TouchTrack* a = tracks[i].get();
      const TouchTrack* b = tracks[j].get();
      if (a->released || b->released || PinchPairBlocked(4, a->id, b->id)) continue;
      const TouchSample* newestA = TouchTrack_Latest(a);
      const TouchSample* newestB = TouchTrack_Latest(b);
      // Movement is measured from the press point, not from the last pass, so a slow pinch builds
      // up until it passes the distance limit.
      const PinchVector dA = PinchInches(newestA != nullptr ? &a->first : nullptr, newestA);
      const PinchVector dB = PinchInches(newestB != nullptr ? &b->first : nullptr, newestB);
      const float lenA = PinchLength(dA), lenB = PinchLength(dB);
      const float limit = s.pinchDistance * s.pinchDistance;
      // One finger beyond the pinch distance is enough; the other may rest.
      if (!(lenA * lenA > limit) && !(lenB * lenB > limit)) continue;
      PinchVector u = PinchInches(newestA, newestB);
      const float lenU = PinchLength(u);
      u = lenU > 0.0f ? PinchVector{u.x / lenU, u.y / lenU} : PinchVector{0.0f, 0.0f};
      // Below a thousandth of an inch a finger counts as resting, which also avoids dividing by a
      // length near zero.
      const bool movedA = lenA >= 0.001f, movedB = lenB >= 0.001f;
      const PinchVector nA = movedA ? PinchVector{dA.x / lenA, dA.y / lenA} : PinchVector{0.0f, 0.0f};
      const PinchVector nB = movedB ? PinchVector{dB.x / lenB, dB.y / lenB} : PinchVector{0.0f, 0.0f};
      // u points from A to B, so the sign is flipped for B. For both fingers a value near 1 means
      // moving towards the other, and near -1 moving away.
      const float iB = -(nB.x * u.x + nB.y * u.y);
      const float kA = nA.x * u.x + nA.y * u.y;
      const bool bPinches = movedB && (iB > cT || iB < -cA);
      const bool aPinches = movedA && (kA > cT || kA < -cA);
      bool start = false;
      if (movedB && !movedA) {
        start = bPinches;
      } else if (movedA && !movedB) {
        start = aPinches;
      } else if (movedA && movedB) {
        // When both move, their directions must be nearly opposite, more than 135 degrees apart
        // with the default, so two fingers swiping together do not pinch. If A moves 0.2 inch
        // straight at a resting B, kA is 1 and the one-finger case above starts it; at right
        // angles kA is 0 and nothing starts.
        start = nA.x * nB.x + nA.y * nB.y < -cO && (aPinches || bPinches);
      }
      if (!start) continue;
      auto pinch = std::make_unique<CGesturePinch>();
      pinch->first = a->id;
      pinch->second = b->id;
      pinch->state = 0;
      pinch->startTime = pinch->lastUpdateTime = now;
      Gesture_Append(std::move(pinch));
    }
  }
}

// This runs after the pinch detection, so a pinch just started on one pair already keeps rotations
// off pairs that share only one of its fingers. The same pair may still start both.
void Gesture_DetectRotate(int64_t now) {
  const auto& tracks = TouchTrack_List();
  for (size_t i = 0; i < tracks.size(); ++i) {
    for (size_t j = i + 1; j < tracks.size(); ++j) {
      const TouchTrack* a = tracks[i].get();
      const TouchTrack* b = tracks[j].get();
      if (a->released || b->released || PinchPairBlocked(5, a->id, b->id)) continue;
      if (!RotateHistoryTurned(a, b, now)) continue;
      auto rotate = std::make_unique<CGestureRotate>();
      rotate->first = a->id;
      rotate->second = b->id;
      rotate->state = 0;
      rotate->startTime = rotate->lastUpdateTime = now;
      Gesture_Append(std::move(rotate));
    }
  }
}
