// The window in force and the headless window model. The model answers the
// system queries (key states, cursor, NumLock, the input-method context) from
// the events it has delivered, so a scripted run sees the same system state
// every time. Invariant: the model changes only through Poll, Create,
// Destroy and the setters, never on its own.
#include <fstream>
#include <sstream>

#include "engine/platform/Backend.h"
#include "engine/platform/PlatformWindow.h"

#include "engine/platform/PlatformFile.h"

// Chooses which window the engine talks to and supplies a simulated one driven by queued events.
// Events come from two sources, a pushed queue and a script keyed by frame, and Poll hands them
// out one at a time. Each delivered event is also applied to the model, so queries answer as of
// the last event taken and not the last one queued. The setters write to the same model directly,
// without producing an event.
CPlatformWindow::~CPlatformWindow() = default;

namespace {

// Not owned: whoever installs a window must keep it alive until it is replaced.
CPlatformWindow* g_installedWindow = nullptr;

}  // namespace

CHeadlessWindow& HeadlessWindow_Get() {
  static CHeadlessWindow window;
  return window;
}

// An installed window comes first, then SDL's when the desktop backend is chosen and has an
// instance, then the headless one, so a reference can always be returned. The choice is made again
// on each call.
CPlatformWindow& PlatformWindow_Get() {
  if (g_installedWindow != nullptr) return *g_installedWindow;
  if (Platform_Backend() == PlatformBackend::Desktop) {
    if (CPlatformWindow* sdl = PlatformWindow_SdlInstance()) return *sdl;
  }
  return HeadlessWindow_Get();
}

// Returns the earlier window so that a caller can put it back afterwards; null returns the choice
// to the backend.
CPlatformWindow* PlatformWindow_Install(CPlatformWindow* window) {
  CPlatformWindow* previous = g_installedWindow;
  g_installedWindow = window;
  return previous;
}

// ---- headless ----------------------------------------------------------------------

bool CHeadlessWindow::Create(const PlatformWindowDesc& desc) {
  m_model.desc = desc;
  m_model.exists = true;
  m_model.shown = !desc.hidden;
  return true;
}

// Only existence, visibility and capture are dropped. The description, cursor and key states stay
// readable until Create or Reset.
void CHeadlessWindow::Destroy() {
  m_model.exists = false;
  m_model.shown = false;
  m_model.captured = false;
}

void CHeadlessWindow::ScreenSize(int32_t* width, int32_t* height) {
  *width = m_model.screenWidth;
  *height = m_model.screenHeight;
}

void CHeadlessWindow::GetClientSize(int32_t* width, int32_t* height) {
  *width = m_model.desc.width;
  *height = m_model.desc.height;
}

void CHeadlessWindow::GetPosition(int32_t* x, int32_t* y) {
  *x = m_model.desc.x;
  *y = m_model.desc.y;
}

namespace {

// A decorated window adds its caption above the client area (no side frame).
int32_t HeadlessCaption(const HeadlessWindowModel& m) {
  return m.desc.borderless || m.desc.fullScreen ? 0 : m.captionHeight;
}

}  // namespace

// The mouse position is kept relative to the client area, so the caption is added to y. With
// desc.y 100, a caption of 30 and mouseY 5, the result is 135.
void CHeadlessWindow::CursorScreenPosition(int32_t* x, int32_t* y) {
  *x = m_model.desc.x + m_model.mouseX;
  *y = m_model.desc.y + HeadlessCaption(m_model) + m_model.mouseY;
}

// The stored position is that of the outer frame, so the client area lands lower by the caption
// height.
void CHeadlessWindow::MoveOuter(int32_t x, int32_t y) {
  m_model.desc.x = x;
  m_model.desc.y = y;
}

void CHeadlessWindow::GetOuterSize(int32_t* width, int32_t* height) {
  *width = m_model.desc.width;
  *height = m_model.desc.height + HeadlessCaption(m_model);
}

void CHeadlessWindow::GetClientScreenPosition(int32_t* x, int32_t* y) {
  *x = m_model.desc.x;
  *y = m_model.desc.y + HeadlessCaption(m_model);
}

void CHeadlessWindow::SetClientSize(int32_t width, int32_t height) {
  m_model.desc.width = width;
  m_model.desc.height = height;
}

// Moves the model's cursor at once and queues no MouseMove; the counter is the only trace that a
// warp took place.
void CHeadlessWindow::WarpCursor(int32_t clientX, int32_t clientY) {
  m_model.mouseX = clientX;
  m_model.mouseY = clientY;
  ++m_model.warps;
}

// Only queues the key: the key state changes when Poll delivers the event. Codes outside 0 to 255
// are dropped, matching the range Poll records.
void CHeadlessWindow::SendKey(int32_t key, bool down) {
  if (key < 0 || key > 255) return;
  Push({down ? WindowEventKind::KeyDown : WindowEventKind::KeyUp, 0, key, 0, 0});
}

void CHeadlessWindow::Push(const WindowEvent& event) { m_pushed.push_back(event); }

// Replaces the whole script and starts again at its first event.
void CPlatformWindow::SetScript(std::vector<InputScriptEvent> events) {
  m_script = std::move(events);
  m_next = 0;
}

void CPlatformWindow::ClearScript() {
  m_script.clear();
  m_next = 0;
}

// Hands out at most one event whose frame has been reached, so callers repeat until false. Events
// of skipped frames still arrive late, in order. Only the next entry is examined, so an entry with
// a later frame holds back those behind it.
bool CPlatformWindow::NextScripted(uint64_t frame, WindowEvent* out) {
  if (m_next >= m_script.size() || m_script[m_next].frame > frame) return false;
  *out = m_script[m_next++].event;
  return true;
}

// Returns the model to its defaults and drops both event sources, so nothing queued earlier can
// reach the next run.
void CHeadlessWindow::Reset() {
  m_model = HeadlessWindowModel();
  ClearScript();
  m_pushed.clear();
  m_pushedNext = 0;
}

// An unset variable counts as success and leaves the current script alone. A read or parse failure
// does too, since SetScript runs only after the whole text has parsed.
bool CPlatformWindow::LoadScriptFromEnvironment(std::string* error) {
  std::string path, text;
  if (!PlatformFile_ReadNamedByEnvironment("ENGINE_INPUT_SCRIPT", &path, &text, error)) return false;
  if (path.empty()) return true;
  std::vector<InputScriptEvent> events;
  if (!InputScript_Parse(text, path.c_str(), &events, error)) return false;
  SetScript(std::move(events));
  return true;
}

namespace {

// The side code a generic modifier also holds in the system's key state.
int32_t HeadlessSideKey(const WindowEvent& e) {
  const bool right = (e.flags & kWindowEventRight) != 0;
  switch (e.key) {
    case 16:
      return right ? 161 : 160;
    case 17:
      return right ? 163 : 162;
    case 18:
      return right ? 165 : 164;
    default:
      return -1;
  }
}

}  // namespace

bool CHeadlessWindow::Poll(uint64_t frame, WindowEvent* out) {
  // Pushed events go ahead of scripted ones, whatever the frame. Delivered entries are passed over
  // by index, and the storage is cleared only once the queue is drained.
  if (m_pushedNext < m_pushed.size()) {
    *out = m_pushed[m_pushedNext++];
    if (m_pushedNext == m_pushed.size()) {
      m_pushed.clear();
      m_pushedNext = 0;
    }
  } else if (!NextScripted(frame, out)) {
    return false;
  }
  // The system state follows what was delivered.
  const WindowEvent& e = *out;
  switch (e.kind) {
    case WindowEventKind::KeyDown:
    case WindowEventKind::KeyUp: {
      const bool down = e.kind == WindowEventKind::KeyDown;
      if (e.key >= 0 && e.key < 256) m_model.keys[e.key] = down;
      // A modifier is recorded under two codes: key 16 with the right flag sets both keys[16] and
      // keys[161]. Other keys give -1 and touch one entry.
      const int32_t side = HeadlessSideKey(e);
      if (side >= 0) m_model.keys[side] = down;
      // NumLock toggles on each press, as the system's lock does.
      if (down && e.key == 144 && (e.flags & kWindowEventRepeat) == 0) m_model.numLock = !m_model.numLock;
      break;
    }
    case WindowEventKind::MouseMove:
    case WindowEventKind::MouseDown:
    case WindowEventKind::MouseUp:
      m_model.mouseX = e.x;
      m_model.mouseY = e.y;
      break;
    // For a resize, x and y carry the new client width and height, which GetClientSize then
    // reports.
    case WindowEventKind::Resize:
      m_model.desc.width = e.x;
      m_model.desc.height = e.y;
      break;
    default:
      break;
  }
  return true;
}
