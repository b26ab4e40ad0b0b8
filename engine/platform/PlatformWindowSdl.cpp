// The SDL2 window. SDL's scancodes go through one table to the engine's
// virtual-key codes; Control and Alt arrive as their generic code with the
// side in the event's flags, Shift only as 16 (the side is read from the key
// state). Typed text becomes UTF-16 units; Backspace, Tab and Return also
// arrive as the characters 8, 9 and 13. Touch fingers become pointers with
// ids from 1 up (0 is the mouse's id). NumLock changes only SDL's modifier
// state: SDL cannot set the keyboard's light. An input script plays here as
// on the headless window, keyed by frame, before the player's own events.
// Invariant: only the main thread calls in (SDL's video functions require it).
#include "engine/platform/PlatformWindow.h"

#ifdef ENGINE_HAVE_SDL2
#include <SDL.h>

#include <deque>
#include <unordered_map>

namespace {

// Turns a physical key position into a virtual-key code, so the result does not depend on the
// keyboard layout; -1 means the key has no code and Translate drops it. right is set for the
// right-hand Shift, Control and Alt and cleared for every other key. Several positions may share a
// code: Return and keypad Enter both give 13, so the mapping cannot be reversed by a simple
// lookup.
int32_t SdlScancodeToKey(SDL_Scancode code, bool* right) {
  *right = false;
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'A' + (code - SDL_SCANCODE_A);
  // SDL numbers the digit row 1 to 9 and then 0, while the character codes start at '0'. That is
  // why 0 is left out of this range and handled in the switch; the keypad range below is split the
  // same way, with 97 to 105 here and 96 for its 0.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return '1' + (code - SDL_SCANCODE_1);
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return 112 + (code - SDL_SCANCODE_F1);
  // SDL's F13 to F24 do not follow directly after F12, so they need a range of their own, although
  // the resulting codes do run on: F12 gives 123 and F13 gives 124.
  if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) return 124 + (code - SDL_SCANCODE_F13);
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return 97 + (code - SDL_SCANCODE_KP_1);
  switch (code) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_RETURN:
      return 13;
    case SDL_SCANCODE_ESCAPE:
      return 27;
    case SDL_SCANCODE_BACKSPACE:
      return 8;
    case SDL_SCANCODE_TAB:
      return 9;
    case SDL_SCANCODE_SPACE:
      return 32;
    case SDL_SCANCODE_MINUS:
      return 189;
    case SDL_SCANCODE_EQUALS:
      return 187;
    case SDL_SCANCODE_LEFTBRACKET:
      return 219;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 221;
    case SDL_SCANCODE_BACKSLASH:
      return 220;
    case SDL_SCANCODE_NONUSHASH:
      return 220;
    case SDL_SCANCODE_SEMICOLON:
      return 186;
    case SDL_SCANCODE_APOSTROPHE:
      return 222;
    case SDL_SCANCODE_GRAVE:
      return 192;
    case SDL_SCANCODE_COMMA:
      return 188;
    case SDL_SCANCODE_PERIOD:
      return 190;
    case SDL_SCANCODE_SLASH:
      return 191;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return 226;
    case SDL_SCANCODE_CAPSLOCK:
      return 20;
    case SDL_SCANCODE_PRINTSCREEN:
      return 44;
    case SDL_SCANCODE_SCROLLLOCK:
      return 145;
    case SDL_SCANCODE_PAUSE:
      return 19;
    case SDL_SCANCODE_INSERT:
      return 45;
    case SDL_SCANCODE_HOME:
      return 36;
    case SDL_SCANCODE_PAGEUP:
      return 33;
    case SDL_SCANCODE_DELETE:
      return 46;
    case SDL_SCANCODE_END:
      return 35;
    case SDL_SCANCODE_PAGEDOWN:
      return 34;
    case SDL_SCANCODE_RIGHT:
      return 39;
    case SDL_SCANCODE_LEFT:
      return 37;
    case SDL_SCANCODE_DOWN:
      return 40;
    case SDL_SCANCODE_UP:
      return 38;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return 144;
    case SDL_SCANCODE_KP_DIVIDE:
      return 111;
    case SDL_SCANCODE_KP_MULTIPLY:
      return 106;
    case SDL_SCANCODE_KP_MINUS:
      return 109;
    case SDL_SCANCODE_KP_PLUS:
      return 107;
    case SDL_SCANCODE_KP_ENTER:
      return 13;
    case SDL_SCANCODE_KP_0:
      return 96;
    case SDL_SCANCODE_KP_PERIOD:
      return 110;
    case SDL_SCANCODE_APPLICATION:
      return 93;
    case SDL_SCANCODE_LGUI:
      return 91;
    case SDL_SCANCODE_RGUI:
      return 92;
    case SDL_SCANCODE_LSHIFT:
      return 16;
    case SDL_SCANCODE_RSHIFT:
      *right = true;
      return 16;
    case SDL_SCANCODE_LCTRL:
      return 17;
    case SDL_SCANCODE_RCTRL:
      *right = true;
      return 17;
    case SDL_SCANCODE_LALT:
      return 18;
    case SDL_SCANCODE_RALT:
      *right = true;
      return 18;
    default:
      return -1;
  }
}

// The system key state of a code, side codes included.
bool SdlKeyStateOf(const Uint8* state, int32_t count, int32_t key) {
  // The bound is tested before the array is read, because SDL reports the length of its state
  // array at run time.
  auto down = [&](SDL_Scancode s) { return int32_t(s) < count && state[s] != 0; };
  // SdlScancodeToKey gives Shift, Control and Alt only as 16, 17 and 18, so the scan below could
  // never match a side code. Codes 160 to 165 therefore go straight to their one physical key.
  switch (key) {
    case 160:
      return down(SDL_SCANCODE_LSHIFT);
    case 161:
      return down(SDL_SCANCODE_RSHIFT);
    case 162:
      return down(SDL_SCANCODE_LCTRL);
    case 163:
      return down(SDL_SCANCODE_RCTRL);
    case 164:
      return down(SDL_SCANCODE_LALT);
    case 165:
      return down(SDL_SCANCODE_RALT);
    default:
      break;
  }
  // Each pressed key is translated and compared, so a code is down while any of its positions is
  // held: 17 is true for either Control key. The caller must not pass -1, since every pressed key
  // without a code would match it; KeyIsDown refuses negative codes first.
  for (int32_t s = 0; s < count; ++s) {
    bool right = false;
    if (state[s] != 0 && SdlScancodeToKey(SDL_Scancode(s), &right) == key) return true;
  }
  return false;
}

// SDL events and synthetic keys meet in m_queue, which Poll empties from the front. Translate does
// the conversion and may add no event, one, or several for a single SDL event. The video subsystem
// starts with the first call that needs it, so screen, monitor and clipboard queries work before
// Create; Destroy stops it again.
class CSdlWindow final : public CPlatformWindow {
 public:
  ~CSdlWindow() override { Destroy(); }

  // Returns false when video cannot start or SDL refuses the window. In the second case the video
  // subsystem stays up until Destroy or the destructor releases it.
  bool Create(const PlatformWindowDesc& desc) override {
    if (!InitVideo()) return false;
    Uint32 flags = 0;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.borderless) flags |= SDL_WINDOW_BORDERLESS;
    // The desktop kind of full screen covers the display at its current mode instead of switching
    // the resolution.
    if (desc.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= desc.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (desc.openGL) {
      // The pixel format is fixed when the window is made: the GL device's
      // 3.3 core context with depth and stencil needs these asked for first.
      flags |= SDL_WINDOW_OPENGL;
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
      SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    }
    m_window = SDL_CreateWindow(desc.caption.c_str(), desc.x, desc.y, desc.width, desc.height, flags);
    if (m_window == nullptr) return false;
    // System cursors need the video subsystem, so they are made here and not in the constructor. A
    // slot whose cursor cannot be made stays null, which SetCursorSlot and Destroy both allow for.
    for (int32_t i = 0; i < kWindowCursorSlots; ++i) m_cursors[i] = SDL_CreateSystemCursor(CursorOfSlot(i));
    // SDL sends SDL_TEXTINPUT only while text input is active; without this call typed text would
    // yield no Char events. It also means ImeAttached starts out true for a new window.
    SDL_StartTextInput();
    return true;
  }

  // Cursors and window go before the video subsystem that owns their system resources. Each handle
  // and flag is reset once released, so a second call, such as the destructor's after an explicit
  // Destroy, releases nothing twice. Events still queued are dropped.
  void Destroy() override {
    for (SDL_Cursor*& cursor : m_cursors) {
      if (cursor != nullptr) SDL_FreeCursor(cursor);
      cursor = nullptr;
    }
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    m_window = nullptr;
    m_queue.clear();
    m_fingers.clear();
    if (m_videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_videoReady = false;
  }

  bool Exists() const override { return m_window != nullptr; }
  uintptr_t NativeHandle() const override { return reinterpret_cast<uintptr_t>(m_window); }

  // Reports the desktop mode of display 0. The fallback keeps both outputs set when video cannot
  // start or the mode cannot be read.
  void ScreenSize(int32_t* width, int32_t* height) override {
    SDL_DisplayMode mode;
    if (InitVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      *width = mode.w;
      *height = mode.h;
    } else {
      *width = 1920;
      *height = 1080;
    }
  }

  int32_t CaptionHeight() override {
    int top = 0, bottom = 0;
    if (m_window != nullptr && SDL_GetWindowBordersSize(m_window, &top, nullptr, &bottom, nullptr) == 0)
      return top + bottom;
    // Before a window exists the decoration is not known; a usual title bar.
    return 30;
  }

  void SetCaption(const char* text) override {
    if (m_window != nullptr) SDL_SetWindowTitle(m_window, text != nullptr ? text : "");
  }

  // Slots outside 0 to 15 hide the cursor too, and returning early keeps them from indexing
  // m_cursors. A visible slot with no cursor object, as before Create, shows whatever cursor SDL
  // has current.
  void SetCursorSlot(int32_t slot) override {
    if (slot == 1 || slot == 15 || slot < 0 || slot >= kWindowCursorSlots) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    if (m_cursors[slot] != nullptr) SDL_SetCursor(m_cursors[slot]);
  }

  void GetClientSize(int32_t* width, int32_t* height) override {
    *width = *height = 0;
    if (m_window != nullptr) SDL_GetWindowSize(m_window, width, height);
  }

  void GetPosition(int32_t* x, int32_t* y) override {
    *x = *y = 0;
    if (m_window != nullptr) SDL_GetWindowPosition(m_window, x, y);
  }

  void Show() override {
    if (m_window != nullptr) SDL_ShowWindow(m_window);
  }

  void CaptureMouse(bool capture) override { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }

  // With a left border of 8 and a top border of 31, moving to (100, 50) puts the client area at
  // (108, 81). The borders start at 0, so when their size is not known the client corner goes to
  // (x, y) itself.
  void MoveOuter(int32_t x, int32_t y) override {
    if (m_window == nullptr) return;
    int top = 0, left = 0;
    SDL_GetWindowBordersSize(m_window, &top, &left, nullptr, nullptr);
    // SDL places the client area.
    SDL_SetWindowPosition(m_window, x + left, y + top);
  }

  // A 640 by 480 client with side borders of 8, a top of 31 and a bottom of 8 gives 656 by 519.
  // Without known borders the result is the client size, and without a window it is 0 by 0.
  void GetOuterSize(int32_t* width, int32_t* height) override {
    GetClientSize(width, height);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (m_window != nullptr && SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) == 0) {
      *width += left + right;
      *height += top + bottom;
    }
  }

  // SDL's window position is already that of the client area, so no border is added here, unlike
  // in MoveOuter.
  void GetClientScreenPosition(int32_t* x, int32_t* y) override { GetPosition(x, y); }

  void SetClientSize(int32_t width, int32_t height) override {
    if (m_window != nullptr) SDL_SetWindowSize(m_window, width, height);
  }

  void SetBordered(bool bordered) override {
    if (m_window != nullptr) SDL_SetWindowBordered(m_window, bordered ? SDL_TRUE : SDL_FALSE);
  }

  void SetMinimised(bool minimised) override {
    if (m_window == nullptr) return;
    if (minimised) {
      SDL_MinimizeWindow(m_window);
    } else {
      SDL_RestoreWindow(m_window);
    }
  }

  // SDL gives a corner and a size, which become exclusive edges: a 1920 by 1080 display at x =
  // 1920 is stored as left 1920, right 3840. A display whose bounds cannot be read is left out, so
  // an index in out can differ from SDL's, and a failed count leaves the list empty.
  void Monitors(std::vector<PlatformMonitor>* out) override {
    out->clear();
    if (!InitVideo()) return;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayBounds(i, &r) == 0) out->push_back({r.x, r.y, r.x + r.w, r.y + r.h});
    }
  }

  bool ClipboardHasText() override { return InitVideo() && SDL_HasClipboardText() == SDL_TRUE; }

  std::string ClipboardText() override {
    if (!InitVideo()) return std::string();
    // SDL allocates this string and the caller owns it, so it is copied before SDL_free. SDL_free
    // accepts null.
    char* text = SDL_GetClipboardText();
    std::string out = text != nullptr ? text : "";
    SDL_free(text);
    return out;
  }

  void SetClipboardText(const std::string& text) override {
    if (InitVideo()) SDL_SetClipboardText(text.c_str());
  }

  bool Poll(uint64_t frame, WindowEvent* out) override {
    // A scripted run (ENGINE_INPUT_SCRIPT) plays its lines ahead of the
    // player's events; a scripted key is held as a synthetic one.
    if (NextScripted(frame, out)) {
      // Recording the key keeps KeyIsDown in step with the scripted events: it stays down until a
      // KeyUp for the same code arrives from the script or from SendKey. The range test guards the
      // array, as a script could carry any number.
      const bool key = out->kind == WindowEventKind::KeyDown || out->kind == WindowEventKind::KeyUp;
      if (key && out->key >= 0 && out->key < 256) m_synthetic[out->key] = out->kind == WindowEventKind::KeyDown;
      return true;
    }
    // SDL is asked for one event at a time, and only when the queue is empty, so everything made
    // from one SDL event is delivered before the next is read. The loop is needed because
    // Translate may ignore an event; returning then would report an empty queue while SDL still
    // had more.
    while (m_queue.empty()) {
      SDL_Event e;
      if (!SDL_PollEvent(&e)) return false;
      Translate(e);
    }
    *out = m_queue.front();
    m_queue.pop_front();
    return true;
  }

  // A key is down if either source holds it, so releasing a synthetic key does not hide one the
  // player is pressing. SDL's array changes only as events are pumped, which Poll does when it
  // calls SDL_PollEvent.
  bool KeyIsDown(int32_t key) override {
    if (key < 0 || key > 255) return false;
    if (m_synthetic[key]) return true;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    return state != nullptr && SdlKeyStateOf(state, count, key);
  }

  void CursorScreenPosition(int32_t* x, int32_t* y) override { SDL_GetGlobalMouseState(x, y); }

  void WarpCursor(int32_t clientX, int32_t clientY) override {
    if (m_window != nullptr) SDL_WarpMouseInWindow(m_window, clientX, clientY);
  }

  // The state changes at once, but the event waits behind those already in m_queue, so KeyIsDown
  // can show the key before Poll delivers it.
  void SendKey(int32_t key, bool down) override {
    if (key < 0 || key > 255) return;
    m_synthetic[key] = down;
    m_queue.push_back({down ? WindowEventKind::KeyDown : WindowEventKind::KeyUp, 0, key, 0, 0});
  }

  bool NumLockOn() override { return (SDL_GetModState() & KMOD_NUM) != 0; }

  void SetNumLock(bool on) override {
    const SDL_Keymod mods = SDL_GetModState();
    SDL_SetModState(SDL_Keymod(on ? (mods | KMOD_NUM) : (mods & ~KMOD_NUM)));
  }

  bool ImeAttached() override { return SDL_IsTextInputActive() == SDL_TRUE; }

  // While detached, typed text stops arriving as Char events, but key events continue, as do the
  // characters 8, 9 and 13, which Translate makes from key presses.
  void SetImeAttached(bool attached) override {
    if (attached) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  }

 private:
  // slot must be within 0 to 15, which the loop in Create ensures. The arrows at 1 and 15 only
  // fill the table, since SetCursorSlot hides the cursor for those two.
  static SDL_SystemCursor CursorOfSlot(int32_t slot) {
    static const SDL_SystemCursor kSlots[kWindowCursorSlots] = {
        SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_SIZENESW,  SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_WAIT,   SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_SIZEALL,   SDL_SYSTEM_CURSOR_ARROW};
    return kSlots[slot];
  }

  // Success is remembered, so the subsystem is started once and matches the single
  // SDL_QuitSubSystem in Destroy. A failure is not remembered, so the next call tries again.
  bool InitVideo() {
    if (!m_videoReady) m_videoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return m_videoReady;
  }

  void PushCharUnit(int32_t unit) { m_queue.push_back({WindowEventKind::Char, 0, unit, 0, 0}); }

  // UTF-8 text as UTF-16 units, as the system hands characters over.
  void PushText(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
      uint32_t c = *p++;
      // The lead byte tells how many bytes follow, and the mask then strips its length bits: 0x1F,
      // 0x0F or 0x07 for one, two or three. The bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9.
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (extra > 0) c &= 0x3F >> extra;
      // A byte that is not a continuation ends the sequence early. The closing zero is such a
      // byte, so text cut off in mid-character is never read past its end.
      for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3F);
      // Values above 0xFFFF need two units. 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
      // give 0xD83D and lower bits 0x200 give 0xDE00. The high unit must be queued first.
      if (c > 0xFFFF) {
        c -= 0x10000;
        PushCharUnit(int32_t(0xD800 + (c >> 10)));
        PushCharUnit(int32_t(0xDC00 + (c & 0x3FF)));
      } else {
        PushCharUnit(int32_t(c));
      }
    }
  }

  // SDL reports a finger as a fraction of the window, so 0.5 across a 640 wide client is 320. The
  // size is read for each event because the window may have been resized.
  int32_t ClientX(float normalised) const {
    int w = 0, h = 0;
    if (m_window != nullptr) SDL_GetWindowSize(m_window, &w, &h);
    return int32_t(normalised * float(w));
  }
  int32_t ClientY(float normalised) const {
    int w = 0, h = 0;
    if (m_window != nullptr) SDL_GetWindowSize(m_window, &w, &h);
    return int32_t(normalised * float(h));
  }

  // Gives a finger a small id on first sight and keeps it until release. Ids count upward and are
  // not handed back: with fingers 1 and 2 down, lifting the first and touching again gives 3. On
  // release the id is read before the entry goes, so TouchUp carries the same id as its TouchDown.
  int32_t FingerId(SDL_FingerID finger, bool release) {
    auto it = m_fingers.find(finger);
    int32_t id;
    if (it == m_fingers.end()) {
      id = m_nextFinger++;
      if (m_nextFinger <= 0) m_nextFinger = 1;
      m_fingers[finger] = id;
    } else {
      id = it->second;
    }
    if (release) m_fingers.erase(finger);
    return id;
  }

  // SDL numbers the middle button 2 and the right 3; the engine has them the other way round. 0
  // marks a button without an engine number, which Translate drops.
  static int32_t ButtonOf(Uint8 button) {
    switch (button) {
      case SDL_BUTTON_LEFT:
        return 1;
      case SDL_BUTTON_RIGHT:
        return 2;
      case SDL_BUTTON_MIDDLE:
        return 3;
      case SDL_BUTTON_X1:
        return 4;
      case SDL_BUTTON_X2:
        return 5;
      default:
        return 0;
    }
  }

  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        m_queue.push_back({WindowEventKind::Close, 0, 0, 0, 0});
        break;
      case SDL_JOYDEVICEADDED:
      case SDL_JOYDEVICEREMOVED:
        m_queue.push_back({WindowEventKind::DeviceChange, 0, 0, 0, 0});
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            m_queue.push_back({WindowEventKind::Close, 0, 0, 0, 0});
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_queue.push_back({WindowEventKind::FocusGained, 0, 0, 0, 0});
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            m_queue.push_back({WindowEventKind::FocusLost, 0, 0, 0, 0});
            break;
          // SDL sends this for every size change, including those made through SetClientSize,
          // whereas SDL_WINDOWEVENT_RESIZED covers only changes from outside the program.
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            m_queue.push_back({WindowEventKind::Resize, 0, 0, e.window.data1, e.window.data2});
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool right = false;
        const int32_t key = SdlScancodeToKey(e.key.keysym.scancode, &right);
        if (key < 0) break;
        const bool down = e.type == SDL_KEYDOWN;
        uint32_t flags = right ? kWindowEventRight : 0;
        if (down && e.key.repeat != 0) flags |= kWindowEventRepeat;
        if ((e.key.keysym.mod & KMOD_ALT) != 0) flags |= kWindowEventAlt;
        m_queue.push_back({down ? WindowEventKind::KeyDown : WindowEventKind::KeyUp, flags, key, 0, 0});
        // Text input carries no control characters; these three are typed.
        if (down && (key == 8 || key == 9 || key == 13)) PushCharUnit(key);
        break;
      }
      case SDL_TEXTINPUT:
        PushText(e.text.text);
        break;
      case SDL_MOUSEMOTION:
        // SDL also imitates a mouse from touches. Those copies are skipped here and for buttons
        // and wheel, or one tap would arrive both as touch and as mouse input.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        m_queue.push_back({WindowEventKind::MouseMove, 0, 0, e.motion.x, e.motion.y});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const int32_t button = ButtonOf(e.button.button);
        if (button == 0) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        m_queue.push_back(
            {down ? WindowEventKind::MouseDown : WindowEventKind::MouseUp, 0, button, e.button.x, e.button.y});
        break;
      }
      case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        int32_t notches = e.wheel.y;
        // A flipped wheel reports the opposite sign, so it is turned back to keep positive meaning
        // away from the user: a flipped -1 becomes 120. A purely sideways scroll has y = 0 and
        // makes no event.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches != 0) m_queue.push_back({WindowEventKind::MouseWheel, 0, 0, 0, notches * 120});
        break;
      }
      case SDL_FINGERDOWN:
        m_queue.push_back({WindowEventKind::TouchDown, 0, FingerId(e.tfinger.fingerId, false), ClientX(e.tfinger.x),
                           ClientY(e.tfinger.y)});
        break;
      case SDL_FINGERMOTION:
        m_queue.push_back({WindowEventKind::TouchMove, 0, FingerId(e.tfinger.fingerId, false), ClientX(e.tfinger.x),
                           ClientY(e.tfinger.y)});
        break;
      case SDL_FINGERUP:
        m_queue.push_back({WindowEventKind::TouchUp, 0, FingerId(e.tfinger.fingerId, true), ClientX(e.tfinger.x),
                           ClientY(e.tfinger.y)});
        break;
      default:
        break;
    }
  }

  SDL_Window* m_window = nullptr;
  SDL_Cursor* m_cursors[kWindowCursorSlots] = {};
  bool m_videoReady = false;
  // Keys held by the script or SendKey, indexed by virtual-key code and kept apart from SDL's own
  // keyboard state.
  bool m_synthetic[256] = {};
  std::deque<WindowEvent> m_queue;
  std::unordered_map<SDL_FingerID, int32_t> m_fingers;
  // Starts at 1 because 0 is taken by the mouse. Destroy clears the finger map but not this
  // counter.
  int32_t m_nextFinger = 1;
};

}  // namespace

CPlatformWindow* PlatformWindow_SdlInstance() {
  // Built on the first call, without touching SDL until a method needs it. Its destructor runs at
  // process exit and releases whatever is still open.
  static CSdlWindow window;
  return &window;
}

#else

CPlatformWindow* PlatformWindow_SdlInstance() { return nullptr; }

#endif
