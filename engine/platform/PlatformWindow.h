// The one top-level window and the system's keyboard and mouse, behind one
// interface with two backends: a headless window model fed by a scripted
// event file (tests, CI, deterministic runs) and SDL2 for players (which
// plays the same script ahead of the player's events when one is given).
// Invariants: events come out in the order they happened and each exactly
// once; key codes are already the engine's virtual-key codes (0..255), so
// nothing above this layer knows a backend's own numbering; positions are
// client pixels unless a name says screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PlatformBackend;

enum class WindowEventKind : uint8_t {
  KeyDown,      // key; flags: repeat, right (extended), alt (system key)
  KeyUp,        // key; flags: right, alt
  Char,         // key = one UTF-16 unit
  MouseMove,    // x, y
  MouseDown,    // key = button 1..5; x, y
  MouseUp,      // key = button 1..5; x, y
  MouseWheel,   // y = delta in units of 120, positive away from the user
  TouchDown,    // key = pointer id; x, y
  TouchMove,    // key = pointer id; x, y
  TouchUp,      // key = pointer id; x, y
  FocusGained,  // the window took the keyboard focus (and the application became active)
  FocusLost,
  Close,   // the player asked to close the window
  Resize,  // x, y = the new client width and height
  // Scripted gamepads (headless): key = slot; x = button or axis index;
  // y = value in thousandths (buttons 0..1000, axes -1000..1000).
  PadConnect,
  PadDisconnect,
  PadButton,
  PadAxis,
  DeviceChange,  // a game controller arrived or left
};

constexpr uint32_t kWindowEventRepeat = 1u << 0;
constexpr uint32_t kWindowEventRight = 1u << 1;  // the right-hand key of a pair (Control, Alt)
constexpr uint32_t kWindowEventAlt = 1u << 2;    // sent as a system key (Alt held)

struct WindowEvent {
  WindowEventKind kind;
  uint32_t flags;
  int32_t key;
  int32_t x;
  int32_t y;
};

struct PlatformWindowDesc {
  int32_t x = 0;  // outer top-left in screen pixels
  int32_t y = 0;
  int32_t width = 640;  // client size
  int32_t height = 480;
  bool resizable = false;
  bool borderless = false;
  bool fullScreen = false;
  bool hidden = false;
  // The window will carry an OpenGL context (the GL device creates it on
  // the native window).
  bool openGL = false;
  std::string caption;
};

// A display's rectangle on the desktop (right and bottom exclusive).
struct PlatformMonitor {
  int32_t left, top, right, bottom;
};

// Cursor slots of the window's cursor table; 1 and 15 show no cursor.
constexpr int32_t kWindowCursorSlots = 16;

// One line of an input script, as parsed.
struct InputScriptEvent {
  uint64_t frame;
  WindowEvent event;
};

// Parses the scripted event format (see InputScript.cpp); on a bad line
// returns false with "<name>:<line>: <reason>" in error.
bool InputScript_Parse(const std::string& text, const char* name, std::vector<InputScriptEvent>* out,
                       std::string* error);

class CPlatformWindow {
 public:
  virtual ~CPlatformWindow();

  // ---- the window ----
  virtual bool Create(const PlatformWindowDesc& desc) = 0;
  virtual void Destroy() = 0;
  virtual bool Exists() const = 0;
  // The backend's own window: SDL_Window* under SDL2 (for the GL device),
  // a non-zero token for the headless model, 0 without a window.
  virtual uintptr_t NativeHandle() const = 0;
  // The primary screen's size in pixels.
  virtual void ScreenSize(int32_t* width, int32_t* height) = 0;
  // Title bar plus twice the frame: what a decorated window adds in height.
  virtual int32_t CaptionHeight() = 0;
  virtual void SetCaption(const char* text) = 0;
  virtual void SetCursorSlot(int32_t slot) = 0;
  virtual void GetClientSize(int32_t* width, int32_t* height) = 0;
  virtual void GetPosition(int32_t* x, int32_t* y) = 0;
  virtual void Show() = 0;
  virtual void CaptureMouse(bool capture) = 0;

  // ---- window control ----
  // Moves the window so that its outer top-left corner is at (x, y).
  virtual void MoveOuter(int32_t x, int32_t y) = 0;
  virtual void GetOuterSize(int32_t* width, int32_t* height) = 0;
  // The client area's top-left corner in screen pixels.
  virtual void GetClientScreenPosition(int32_t* x, int32_t* y) = 0;
  virtual void SetClientSize(int32_t width, int32_t height) = 0;
  virtual void SetBordered(bool bordered) = 0;
  virtual void SetMinimised(bool minimised) = 0;
  // The displays of the desktop, in the system's order.
  virtual void Monitors(std::vector<PlatformMonitor>* out) = 0;
  virtual bool ClipboardHasText() = 0;
  virtual std::string ClipboardText() = 0;
  // An empty text empties the clipboard.
  virtual void SetClipboardText(const std::string& text) = 0;

  // ---- messages ----
  // Takes the next event due by frame (the headless script is keyed by the
  // frame number; the desktop ignores it). False when none is queued.
  virtual bool Poll(uint64_t frame, WindowEvent* out) = 0;

  // ---- the system's keyboard and mouse ----
  // The asynchronous state of a virtual key (0..255).
  virtual bool KeyIsDown(int32_t key) = 0;
  virtual void CursorScreenPosition(int32_t* x, int32_t* y) = 0;
  virtual void WarpCursor(int32_t clientX, int32_t clientY) = 0;
  // A synthetic key: it is seen by KeyIsDown and arrives as an event.
  virtual void SendKey(int32_t key, bool down) = 0;
  virtual bool NumLockOn() = 0;
  virtual void SetNumLock(bool on) = 0;
  // The input-method context: detached while the virtual keyboard is hidden.
  virtual bool ImeAttached() = 0;
  virtual void SetImeAttached(bool attached) = 0;

  // ---- scripted input (either backend) ----
  // Loads the script named by ENGINE_INPUT_SCRIPT (nothing when unset);
  // false with the reason when it cannot be read or a line is bad.
  bool LoadScriptFromEnvironment(std::string* error);
  void SetScript(std::vector<InputScriptEvent> events);

 protected:
  // Takes the next scripted event due by frame; false when none is due.
  bool NextScripted(uint64_t frame, WindowEvent* out);
  void ClearScript();

 private:
  std::vector<InputScriptEvent> m_script;
  size_t m_next = 0;
};

// The window in force: the installed one, else the backend's (headless or
// SDL2, created on first use; headless when SDL2 is not built in).
CPlatformWindow& PlatformWindow_Get();
// Installs a window for the whole process (nullptr returns to the backend's)
// and gives back what was installed before.
CPlatformWindow* PlatformWindow_Install(CPlatformWindow* window);
// The SDL2 window (one per process); null when SDL2 is not built in.
CPlatformWindow* PlatformWindow_SdlInstance();

// ---- the headless window model ----

struct HeadlessWindowModel {
  bool exists = false;
  PlatformWindowDesc desc;
  int32_t screenWidth = 1920;
  int32_t screenHeight = 1080;
  int32_t captionHeight = 30;
  int32_t cursorSlot = 0;
  int32_t mouseX = 0;  // client position of the cursor
  int32_t mouseY = 0;
  bool captured = false;
  bool shown = false;
  bool numLock = false;
  bool minimised = false;
  std::vector<PlatformMonitor> monitors{{0, 0, 1920, 1080}};
  bool clipboardHasText = false;
  std::string clipboard;
  bool imeAttached = true;
  bool keys[256] = {};
  int32_t warps = 0;  // cursor warps asked for
};

class CHeadlessWindow final : public CPlatformWindow {
 public:
  bool Create(const PlatformWindowDesc& desc) override;
  void Destroy() override;
  bool Exists() const override { return m_model.exists; }
  uintptr_t NativeHandle() const override { return m_model.exists ? 1 : 0; }
  void ScreenSize(int32_t* width, int32_t* height) override;
  int32_t CaptionHeight() override { return m_model.captionHeight; }
  void SetCaption(const char* text) override { m_model.desc.caption = text != nullptr ? text : ""; }
  void SetCursorSlot(int32_t slot) override { m_model.cursorSlot = slot; }
  void GetClientSize(int32_t* width, int32_t* height) override;
  void GetPosition(int32_t* x, int32_t* y) override;
  void Show() override { m_model.shown = true; }
  void CaptureMouse(bool capture) override { m_model.captured = capture; }
  void MoveOuter(int32_t x, int32_t y) override;
  void GetOuterSize(int32_t* width, int32_t* height) override;
  void GetClientScreenPosition(int32_t* x, int32_t* y) override;
  void SetClientSize(int32_t width, int32_t height) override;
  void SetBordered(bool bordered) override { m_model.desc.borderless = !bordered; }
  void SetMinimised(bool minimised) override { m_model.minimised = minimised; }
  void Monitors(std::vector<PlatformMonitor>* out) override { *out = m_model.monitors; }
  bool ClipboardHasText() override { return m_model.clipboardHasText; }
  std::string ClipboardText() override { return m_model.clipboardHasText ? m_model.clipboard : std::string(); }
  void SetClipboardText(const std::string& text) override {
    m_model.clipboard = text;
    m_model.clipboardHasText = !text.empty();
  }
  bool Poll(uint64_t frame, WindowEvent* out) override;
  bool KeyIsDown(int32_t key) override { return key >= 0 && key < 256 && m_model.keys[key]; }
  void CursorScreenPosition(int32_t* x, int32_t* y) override;
  void WarpCursor(int32_t clientX, int32_t clientY) override;
  void SendKey(int32_t key, bool down) override;
  bool NumLockOn() override { return m_model.numLock; }
  void SetNumLock(bool on) override { m_model.numLock = on; }
  bool ImeAttached() override { return m_model.imeAttached; }
  void SetImeAttached(bool attached) override { m_model.imeAttached = attached; }

  // Queues an event for the next poll, ahead of the script's later frames.
  void Push(const WindowEvent& event);
  HeadlessWindowModel& Model() { return m_model; }
  // Back to a fresh model with no script.
  void Reset();

 private:
  HeadlessWindowModel m_model;
  std::vector<WindowEvent> m_pushed;
  size_t m_pushedNext = 0;
};

// The process's headless window (the backend's when headless).
CHeadlessWindow& HeadlessWindow_Get();
