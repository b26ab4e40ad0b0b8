// Keyboard and mouse events. Local mouse events test the mouse against each
// instance's shape (room position, or the GUI position for instances on a
// GUI layer); global ones reach every instance of the objects that have them.
#include "engine/run/InputEvents.h"

#include "engine/object/Collision.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/InstanceLifecycle.h"
#include "engine/object/ObjectType.h"
#include "engine/run/IO.h"
#include "engine/value/Instance.h"

// Turns the step's committed input into object events. Dispatch_KeyboardEvents and HandleMouse
// read the frame state and hand event numbers to the dispatchers: Dispatch_EventToAll makes no
// position test, while Dispatch_MouseEventAtPointer also asks whether the mouse is on the
// instance. Both walk the instances through ForEachListedInstance and take a number from
// DispatchCounter to pass over instances stamped after the pass began.
InputEventHooks InputEvent_Hooks = {};

namespace {

constexpr int32_t kEventMouse = 6;
constexpr int32_t kEventKeyboard = 5;
constexpr int32_t kEventKeyPress = 9;
constexpr int32_t kEventKeyRelease = 10;
constexpr int32_t kGuiTree = 2;

template <typename Visit>
void ForEachListedInstance(int32_t type, int32_t number, Visit visit) {
  const std::vector<int32_t>* list = ObjectLists_Get(type, number);
  if (list == nullptr) return;
  for (size_t k = 0; k < list->size(); ++k) {
    CObjectType* object = Object_Get((*list)[k]);
    if (object == nullptr) continue;
    ObjectInstanceNode* next = nullptr;
    for (ObjectInstanceNode* node = object->m_ownInstances.head; node != nullptr; node = next) {
      // Fetched before the visit, because a handler may unlink the node being visited.
      next = node->next;
      if (Instance_IsLive(node->instance)) visit(node->instance);
    }
  }
}

struct MousePoint {
  float roomX, roomY;
  float guiX, guiY;
};

// Converts device 0's window position into both spaces. Callers do this once before their loop, so
// a handler that moves the view cannot shift the point for later instances of the same pass.
MousePoint CurrentMousePoint() {
  MousePoint p{};
  const float windowX = float(IO_Frame.deviceX[0]);
  const float windowY = float(IO_Frame.deviceY[0]);
  p.roomX = windowX;
  p.roomY = windowY;
  if (InputEvent_Hooks.mouseRoomPosition) InputEvent_Hooks.mouseRoomPosition(0, &p.roomX, &p.roomY);
  p.guiX = windowX;
  p.guiY = windowY;
  if (InputEvent_Hooks.guiTransform) InputEvent_Hooks.guiTransform(&p.guiX, &p.guiY);
  return p;
}

bool MouseIsOn(CInstance* instance, const MousePoint& p) {
  if (Collision_TreeIndex(instance) == kGuiTree) return instance->CollisionPoint(p.guiX, p.guiY, true);
  return instance->CollisionPoint(p.roomX, p.roomY, true);
}

}  // namespace

int32_t& Instance_MouseState(CInstance* instance) { return instance->m_reserved; }

void Dispatch_EventToAll(int32_t type, int32_t number) {
  // With the counter at 40 this pass is 40 and the counter becomes 41, so an instance stamped 41
  // by a handler fails the test below.
  const int64_t pass = DispatchCounter++;
  ForEachListedInstance(type, number, [&](CInstance* instance) {
    if (instance->m_creationPass <= pass) PerformEvent_Guarded(instance, instance, type, number);
  });
}

void Dispatch_KeyboardEvents() {
  if (InputEvent_Hooks.overlayWantsKeyboard && InputEvent_Hooks.overlayWantsKeyboard()) return;
  const IOFrameState& f = IO_Frame;
  bool anyHeld = f.replayedAnyKey != 0 || f.replayedAnyKeyPress != 0;
  bool anyPressed = f.replayedAnyKeyPress != 0;
  bool anyReleased = f.replayedAnyKeyRelease != 0;
  for (int32_t key = 8; key < kIO_Keys; ++key) {
    // Read before the Keyboard handlers run, so they cannot suppress the Key Press event. A key
    // tapped within one step can be pressed without being held and still gets its Keyboard event.
    const bool pressed = IO_KeyPressed(key);
    if (IO_KeyDown(key) || pressed) {
      Dispatch_EventToAll(kEventKeyboard, key);
      anyHeld = true;
      if (pressed) {
        Dispatch_EventToAll(kEventKeyPress, key);
        anyPressed = true;
      }
    }
    if (IO_KeyReleased(key)) {
      Dispatch_EventToAll(kEventKeyRelease, key);
      anyReleased = true;
    }
  }
  // Numbers 0 and 1 mean no key and any key; each event type gets one of the two, after the single
  // keys.
  Dispatch_EventToAll(kEventKeyboard, anyHeld ? 1 : 0);
  Dispatch_EventToAll(kEventKeyPress, anyPressed ? 1 : 0);
  Dispatch_EventToAll(kEventKeyRelease, anyReleased ? 1 : 0);
}

void Dispatch_MouseEventAtPointer(int32_t number) {
  const int64_t pass = DispatchCounter++;
  const MousePoint p = CurrentMousePoint();
  ForEachListedInstance(kEventMouse, number, [&](CInstance* instance) {
    if (instance->m_creationPass > pass) return;
    if (MouseIsOn(instance, p)) PerformEvent_Guarded(instance, instance, kEventMouse, number);
  });
}

void Dispatch_MouseEnterLeave() {
  const MousePoint p = CurrentMousePoint();
  const int64_t tested = DispatchCounter++;
  for (int32_t number : {10, 11}) {
    ForEachListedInstance(kEventMouse, number, [&](CInstance* instance) {
      if (instance->m_creationPass >= tested) return;
      // Stamped so an instance with both events is tested once.
      instance->m_creationPass = tested;
      // From off (2) to on: 2 ^ 1 = 3, shifted to 12, with 1 gives 13, and 13 & 5 = 5 raises
      // enter. Staying on gives 1, with no change bits. Moving off gives 14, and 14 & 10 = 10
      // raises leave. A second test in the same step would wipe the change bits.
      const int32_t s = MouseIsOn(instance, p) ? 1 : 2;
      int32_t& state = Instance_MouseState(instance);
      state = (((state & 3) ^ s) << 2) | s;
    });
  }
  const int64_t enter = DispatchCounter++;
  ForEachListedInstance(kEventMouse, 10, [&](CInstance* instance) {
    if (instance->m_creationPass <= enter && (Instance_MouseState(instance) & 5) == 5)
      PerformEvent_Guarded(instance, instance, kEventMouse, 10);
  });
  const int64_t leave = DispatchCounter++;
  ForEachListedInstance(kEventMouse, 11, [&](CInstance* instance) {
    if (instance->m_creationPass <= leave && (Instance_MouseState(instance) & 10) == 10)
      PerformEvent_Guarded(instance, instance, kEventMouse, 11);
  });
}

void HandleMouse() {
  const InputEventHooks& h = InputEvent_Hooks;
  // Returning here also skips the enter and leave test, so the next full run compares against the
  // last state tested before the pause.
  if (h.windowVisible && !h.windowVisible()) return;
  if (h.overlayWantsMouse && h.overlayWantsMouse()) return;
  if (h.gestureProcessFrame) h.gestureProcessFrame();
  for (int32_t b = 1; b <= 3; ++b) {
    if (!IO_MouseButtonPressed(b, 0)) continue;
    Dispatch_MouseEventAtPointer(3 + b);
    Dispatch_EventToAll(kEventMouse, 52 + b);
  }
  bool any = false;
  for (int32_t b = 1; b <= 3; ++b) {
    if (!IO_MouseButtonDown(b, 0) && !IO_MouseButtonPressed(b, 0)) continue;
    any = true;
    Dispatch_MouseEventAtPointer(b - 1);
    Dispatch_EventToAll(kEventMouse, 49 + b);
  }
  // A button that was only released this step does not count as held, so event 3 comes before its
  // release event.
  if (!any) Dispatch_MouseEventAtPointer(3);
  for (int32_t b = 1; b <= 3; ++b) {
    if (!IO_MouseButtonReleased(b, 0)) continue;
    Dispatch_MouseEventAtPointer(6 + b);
    Dispatch_EventToAll(kEventMouse, 55 + b);
  }
  Dispatch_MouseEnterLeave();
  if (IO_MouseWheelUp(0)) Dispatch_EventToAll(kEventMouse, 60);
  if (IO_MouseWheelDown(0)) Dispatch_EventToAll(kEventMouse, 61);
}
