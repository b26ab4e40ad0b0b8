// The dialogs drawn with the GUI. A modal dialog makes its context, then
// loops: window events (a key or button change is applied alone, first in
// its frame, so a press and its release never fall into one GUI frame),
// one GUI frame, the last game frame with the dialog over it presented,
// until it has an answer. A modeless dialog draws one GUI frame at the end
// of every graphics frame, fed from the engine's committed input state; keys
// and buttons already down when it opened count only after their release.
// Passwords live in the dialog's own buffer, are wiped when it closes and
// are never printed.
#include "engine/debug/DialogGui.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugOverlayGui.h"
#include "engine/debug/DebugTiming.h"
#include "engine/debug/ImGuiAdapter.h"
#include "engine/graphics/Display.h"
#include "engine/graphics/GPUTexture.h"
#include "engine/graphics/GraphicsHooks.h"
#include "engine/graphics/Transforms.h"
#include "engine/graphics/VertexBatcher.h"
#include "engine/graphics/View.h"
#include "engine/platform/Backend.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Console.h"
#include "engine/platform/Directory.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/IO.h"
#include "engine/run/InputEvents.h"
#include "engine/run/Window.h"
#include "engine/run/WindowControl.h"
#include "engine/value/ClockUtil.h"

DialogGuiTestHooks DialogGui_TestHooks = {};

namespace {

// The input dialog's buffers: 4,096 characters of up to two bytes and the
// terminator; the file name's 260 and the terminator.
constexpr size_t kDialogGuiTextBytes = 8194;
constexpr size_t kDialogGuiNameBytes = 261;
// A dialog takes no input before it has been laid out and its field has
// taken the focus.
constexpr int32_t kDialogGuiSettleFrames = 2;
// A headless modal dialog whose input has run dry answers Cancel after
// this many pumps in a row without an event: nothing else could answer it.
constexpr int32_t kDialogGuiIdleFrames = 3;
// The desktop loop's pace between frames without input.
constexpr int64_t kDialogGuiIdleSleepMicros = 15000;

// ---- the shared font atlas and its texture ----------------------------------------------------

ImFontAtlas* g_dialogAtlas = nullptr;
GPUTexture* g_dialogFontTexture = nullptr;
int32_t g_dialogFontUsers = 0;

ImFontAtlas* DialogAtlas() {
  if (g_dialogAtlas == nullptr) {
    g_dialogAtlas = new ImFontAtlas();
    g_dialogAtlas->AddFontDefault();
    g_dialogAtlas->Build();
  }
  return g_dialogAtlas;
}

void AcquireDialogFont() {
  if (g_dialogFontUsers++ > 0) return;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  DialogAtlas()->GetTexDataAsRGBA32(&pixels, &width, &height);
  GPUTextureInfo info;
  g_dialogFontTexture =
      GR_Texture_CreateFromPixels(pixels, uint32_t(width) * uint32_t(height) * 4, width, height, &info, kGPUKind_RGBA8);
  DialogAtlas()->SetTexID(g_dialogFontTexture);
}

void ReleaseDialogFont() {
  if (g_dialogFontUsers <= 0 || --g_dialogFontUsers > 0) return;
  if (g_dialogFontTexture != nullptr) FreeD3DTexture(g_dialogFontTexture);
  g_dialogFontTexture = nullptr;
  DialogAtlas()->SetTexID(nullptr);
}

bool DialogGuiCanDraw() { return GR_Device() != nullptr; }

// ---- widgets seen in the last frame (tests) --------------------------------------------------

std::map<std::string, ImVec2>& WidgetCentres() {
  static std::map<std::string, ImVec2> centres;
  return centres;
}

void NoteWidget(const char* label) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  WidgetCentres()[label] = ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

bool DialogButton(const char* label) {
  const bool pressed = ImGui::Button(label, ImVec2(80.0f, 0.0f));
  NoteWidget(label);
  return pressed;
}

// ---- one dialog -------------------------------------------------------------------------------

void WipeBuffer(std::vector<char>* buffer) {
  volatile char* p = buffer->data();
  for (size_t i = 0; i < buffer->size(); ++i) p[i] = 0;
}

void FillBuffer(std::vector<char>* buffer, const std::string& text) {
  const size_t n = std::min(text.size(), buffer->size() - 1);
  std::memcpy(buffer->data(), text.data(), n);
  (*buffer)[n] = '\0';
}

class CDialogGuiView {
 public:
  CDialogGuiView(const DialogRequest& request, int32_t serial)
      : m_request(request), m_text(kDialogGuiTextBytes, '\0'), m_second(kDialogGuiTextBytes, '\0') {
    std::snprintf(m_windowId, sizeof m_windowId, "###dialog%d", serial);
    m_title = request.title;
    if (m_request.kind == DialogKind::Login) m_title = "Login";
    if (IsFileDialog() && m_title.empty()) m_title = m_request.kind == DialogKind::SaveFile ? "Save As" : "Open";
    if (IsFileDialog()) {
      m_text.assign(kDialogGuiNameBytes, '\0');
      m_folder = DialogGui_StartFolder(request);
      // A name whose folder became the start folder shows without it.
      const size_t slash = request.text.find_last_of('/');
      const bool folderGiven = !request.folder.empty() && Directory_Exists(request.folder.c_str());
      const bool nameFolderUsed =
          !folderGiven && slash != std::string::npos &&
          m_folder == DialogGui_ResolvePath(Directory_GetCurrent(), slash == 0 ? "/" : request.text.substr(0, slash));
      FillBuffer(&m_text, nameFolderUsed ? request.text.substr(slash + 1) : request.text);
      m_filters = DialogGui_ParseFilter(request.filter);
      Relist();
    } else {
      FillBuffer(&m_text, request.text);
      FillBuffer(&m_second, request.second);
    }
  }
  ~CDialogGuiView() {
    WipeBuffer(&m_text);
    WipeBuffer(&m_second);
  }
  CDialogGuiView(const CDialogGuiView&) = delete;
  CDialogGuiView& operator=(const CDialogGuiView&) = delete;

  // One frame of the dialog's window; true once it has its answer.
  bool Draw() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (IsFileDialog()) {
      ImGui::SetNextWindowSize(ImVec2(std::min(560.0f, display.x), std::min(380.0f, display.y)), ImGuiCond_Appearing);
    } else {
      flags |= ImGuiWindowFlags_AlwaysAutoResize;
    }
    if (m_frames == 0) ImGui::SetNextWindowFocus();
    const std::string name = m_title + m_windowId;
    if (ImGui::Begin(name.c_str(), nullptr, flags)) {
      m_focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
      const bool enter = m_focused && m_frames > 0 && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
      const bool escape = m_focused && m_frames > 0 && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
      switch (m_request.kind) {
        case DialogKind::Input:
          DrawInput(enter, escape);
          break;
        case DialogKind::Login:
          DrawLogin(enter, escape);
          break;
        case DialogKind::Question:
          DrawQuestion(enter);
          break;
        case DialogKind::OpenFile:
        case DialogKind::SaveFile:
          DrawFiles(enter, escape);
          break;
        default:
          DrawMessage(enter);
          break;
      }
    }
    ImGui::End();
    ++m_frames;
    return m_done;
  }

  const DialogAnswer& Answer() const { return m_answer; }
  bool Focused() const { return m_focused; }
  int32_t Frames() const { return m_frames; }

 private:
  bool IsFileDialog() const { return m_request.kind == DialogKind::OpenFile || m_request.kind == DialogKind::SaveFile; }

  void Finish(bool ok, const std::string& text = std::string(), const std::string& second = std::string()) {
    m_answer.ok = ok;
    m_answer.text = text;
    m_answer.second = second;
    m_done = true;
  }

  void Prompt() {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f);
    ImGui::TextUnformatted(m_request.prompt.c_str());
    ImGui::PopTextWrapPos();
  }

  // OK and Cancel at the right; which one was pressed (0 none, 1 OK, 2 Cancel).
  int32_t OkCancel(const char* ok = "OK", const char* cancel = "Cancel") {
    ImGui::Spacing();
    const float width = 80.0f * 2.0f + ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
    const bool pressedOk = DialogButton(ok);
    ImGui::SameLine();
    const bool pressedCancel = DialogButton(cancel);
    return pressedOk ? 1 : pressedCancel ? 2 : 0;
  }

  void DrawInput(bool enter, bool escape) {
    Prompt();
    if (m_frames == 0) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(420.0f);
    ImGui::InputText("##answer", m_text.data(), m_text.size());
    const int32_t pressed = OkCancel();
    if (pressed == 1 || enter) {
      Finish(true, m_text.data());
    } else if (pressed == 2 || escape) {
      Finish(false);
    }
  }

  void DrawLogin(bool enter, bool escape) {
    const float labelWidth = ImGui::CalcTextSize("Password").x + ImGui::GetStyle().ItemSpacing.x * 2.0f;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Username");
    ImGui::SameLine(labelWidth);
    if (m_frames == 0) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(240.0f);
    ImGui::InputText("##username", m_text.data(), m_text.size());
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Password");
    ImGui::SameLine(labelWidth);
    ImGui::SetNextItemWidth(240.0f);
    ImGui::InputText("##password", m_second.data(), m_second.size(), ImGuiInputTextFlags_Password);
    NoteWidget("##password");
    const int32_t pressed = OkCancel();
    if (pressed == 1 || enter) {
      Finish(true, m_text.data(), m_second.data());
    } else if (pressed == 2 || escape) {
      Finish(false);
    }
  }

  // The question and the message ignore Escape, as their system dialogs do.
  void DrawQuestion(bool enter) {
    Prompt();
    const int32_t pressed = OkCancel("Yes", "No");
    if (pressed == 1 || enter) {
      Finish(true);
    } else if (pressed == 2) {
      Finish(false);
    }
  }

  void DrawMessage(bool enter) {
    Prompt();
    ImGui::Spacing();
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - 80.0f));
    if (DialogButton("OK") || enter) Finish(true);
  }

  // ---- the file dialogs ----

  void Relist() {
    const DialogFileFilter* filter =
        m_filterIndex < int32_t(m_filters.size()) ? &m_filters[size_t(m_filterIndex)] : nullptr;
    if (!DialogGui_ListFolder(m_folder, filter, &m_entries)) m_entries.clear();
    m_selected = -1;
  }

  void EnterFolder(const std::string& folder) {
    m_folder = folder;
    m_status.clear();
    Relist();
  }

  // The save dialog's default extension goes on a name that has none.
  std::string WithDefaultExtension(const std::string& name) const {
    const std::string& ext = m_request.defaultExtension;
    if (m_request.kind != DialogKind::SaveFile || ext.empty() || ext.find_first_of("*?") != std::string::npos)
      return name;
    if (!Filename_GetExtension(Filename_GetName(name.c_str()).c_str()).empty()) return name;
    return name + "." + ext;
  }

  // OK with the typed name: a folder is entered; an open needs an existing
  // file; a save needs an existing folder and asks before replacing a file.
  void AcceptTyped() {
    const std::string typed = m_text.data();
    if (typed.empty()) return;
    const std::string path = DialogGui_ResolvePath(m_folder, typed);
    if (Directory_Exists(path.c_str())) {
      FillBuffer(&m_text, "");
      EnterFolder(path);
      return;
    }
    if (m_request.kind == DialogKind::OpenFile) {
      if (File_Exists(path.c_str())) {
        Finish(true, path);
      } else {
        m_status = "File not found.";
      }
      return;
    }
    const std::string target = WithDefaultExtension(path);
    const size_t slash = target.find_last_of('/');
    const std::string parent = slash == std::string::npos ? m_folder : slash == 0 ? "/" : target.substr(0, slash);
    if (!Directory_Exists(parent.c_str())) {
      m_status = "The folder does not exist.";
    } else if (File_Exists(target.c_str())) {
      m_replace = target;
    } else {
      Finish(true, target);
    }
  }

  void DrawFiles(bool enter, bool escape) {
    if (!m_replace.empty()) {
      DrawReplaceQuestion(enter, escape);
      return;
    }
    if (DialogButton("Up")) {
      const size_t slash = m_folder.find_last_of('/');
      if (slash != std::string::npos) EnterFolder(slash == 0 ? std::string("/") : m_folder.substr(0, slash));
    }
    ImGui::SameLine();
    ImGui::TextUnformatted(m_folder.c_str());
    const float footer = ImGui::GetFrameHeightWithSpacing() * 3.0f + ImGui::GetTextLineHeightWithSpacing();
    ImGui::BeginChild("##files", ImVec2(0.0f, -footer), true);
    std::string enterFolder, acceptFile;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      const DialogFileEntry& e = m_entries[i];
      const std::string label = e.folder ? e.name + "/" : e.name;
      if (ImGui::Selectable(label.c_str(), m_selected == int32_t(i), ImGuiSelectableFlags_AllowDoubleClick)) {
        m_selected = int32_t(i);
        if (!e.folder) FillBuffer(&m_text, e.name);
        if (ImGui::IsMouseDoubleClicked(0)) (e.folder ? enterFolder : acceptFile) = e.name;
      }
      NoteWidget(label.c_str());
    }
    ImGui::EndChild();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("File name:");
    ImGui::SameLine(90.0f);
    ImGui::SetNextItemWidth(-1.0f);
    if (m_frames == 0) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##name", m_text.data(), m_text.size());
    if (!m_filters.empty()) {
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted("Type:");
      ImGui::SameLine(90.0f);
      ImGui::SetNextItemWidth(-1.0f);
      if (ImGui::BeginCombo("##type", m_filters[size_t(m_filterIndex)].label.c_str())) {
        for (size_t i = 0; i < m_filters.size(); ++i) {
          if (ImGui::Selectable(m_filters[i].label.c_str(), int32_t(i) == m_filterIndex)) {
            m_filterIndex = int32_t(i);
            Relist();
          }
        }
        ImGui::EndCombo();
      }
    }
    ImGui::TextUnformatted(m_status.c_str());
    const int32_t pressed = OkCancel(m_request.kind == DialogKind::SaveFile ? "Save" : "Open");
    if (!enterFolder.empty()) {
      EnterFolder(DialogGui_ResolvePath(m_folder, enterFolder));
    } else if (!acceptFile.empty()) {
      FillBuffer(&m_text, acceptFile);
      AcceptTyped();
    } else if (pressed == 1 || enter) {
      AcceptTyped();
    } else if (pressed == 2 || escape) {
      Finish(false);
    }
  }

  void DrawReplaceQuestion(bool enter, bool escape) {
    const std::string question = Filename_GetName(m_replace.c_str()) + " already exists.\nDo you want to replace it?";
    ImGui::TextUnformatted(question.c_str());
    const int32_t pressed = OkCancel("Yes", "No");
    if (pressed == 1 || enter) {
      Finish(true, m_replace);
    } else if (pressed == 2 || escape) {
      m_replace.clear();
    }
  }

  DialogRequest m_request;
  std::string m_title;
  char m_windowId[32] = {};
  std::vector<char> m_text;    // the answer; the user name; the file name
  std::vector<char> m_second;  // the password
  int32_t m_frames = 0;
  bool m_done = false;
  bool m_focused = false;
  DialogAnswer m_answer;
  // The file dialogs.
  std::string m_folder;
  std::vector<DialogFileFilter> m_filters;
  int32_t m_filterIndex = 0;
  std::vector<DialogFileEntry> m_entries;
  int32_t m_selected = -1;
  std::string m_status;
  std::string m_replace;  // the existing file a save asks to replace
};

// ---- a dialog's GUI context ---------------------------------------------------------------------

int32_t g_dialogSerial = 0;

// Makes a context sharing the dialog atlas; the previous context is current
// again when the scope ends.
class CDialogGuiContext {
 public:
  CDialogGuiContext() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    AcquireDialogFont();
    m_context = ImGui::CreateContext(DialogAtlas());
    ImGui::SetCurrentContext(m_context);
    ImGui::StyleColorsDark();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    DebugGui_MapNamedKeys(io);
    m_lastTime = Timing_Microseconds();
    ImGui::SetCurrentContext(previous);
  }
  ~CDialogGuiContext() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::DestroyContext(m_context);
    if (previous != m_context) ImGui::SetCurrentContext(previous);
    ReleaseDialogFont();
  }
  CDialogGuiContext(const CDialogGuiContext&) = delete;
  CDialogGuiContext& operator=(const CDialogGuiContext&) = delete;

  ImGuiContext* Get() const { return m_context; }

  // The display size and the frame's time step.
  void PrepareFrame() {
    ImGuiIO& io = ImGui::GetIO();
    int32_t w = 0, h = 0;
    DebugRender_ClientSize(&w, &h);
    io.DisplaySize = ImVec2(float(std::max(w, 1)), float(std::max(h, 1)));
    const int64_t now = Timing_Microseconds();
    io.DeltaTime = float(std::max<int64_t>(now - m_lastTime, 1)) / 1000000.0f;
    m_lastTime = now;
  }

 private:
  ImGuiContext* m_context = nullptr;
  int64_t m_lastTime = 0;
};

class CDialogGuiCurrent {
 public:
  explicit CDialogGuiCurrent(ImGuiContext* context) : m_previous(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~CDialogGuiCurrent() { ImGui::SetCurrentContext(m_previous); }
  CDialogGuiCurrent(const CDialogGuiCurrent&) = delete;
  CDialogGuiCurrent& operator=(const CDialogGuiCurrent&) = delete;

 private:
  ImGuiContext* m_previous;
};

// One GUI frame of the view; true once it has its answer.
bool DrawDialogFrame(CDialogGuiContext* context, CDialogGuiView* view) {
  context->PrepareFrame();
  WidgetCentres().clear();
  ImGui::NewFrame();
  const bool done = view->Draw();
  ImGui::Render();
  return done;
}

// ---- the modal loop -----------------------------------------------------------------------------

struct ModalInput {
  bool keys[256] = {};
  bool buttons[3] = {};
  float x = -FLT_MAX, y = -FLT_MAX;  // the GUI's "no mouse"
  float wheel = 0.0f;
  bool hasHeld = false;
  WindowEvent held{};
};

bool IsPressEvent(WindowEventKind kind) {
  return kind == WindowEventKind::KeyDown || kind == WindowEventKind::KeyUp || kind == WindowEventKind::MouseDown ||
         kind == WindowEventKind::MouseUp;
}

// Takes the window's events for one GUI frame; the number taken.
int32_t PumpModalEvents(ModalInput* in) {
  CPlatformWindow& window = PlatformWindow_Get();
  int32_t taken = 0;
  while (!Window_QuitPosted()) {
    WindowEvent e{};
    if (in->hasHeld) {
      e = in->held;
      in->hasHeld = false;
    } else if (!window.Poll(Frame_Timing.framesRun, &e)) {
      break;
    }
    const bool press = IsPressEvent(e.kind);
    if (press && taken > 0) {
      in->held = e;
      in->hasHeld = true;
      break;
    }
    ++taken;
    switch (e.kind) {
      case WindowEventKind::KeyDown:
      case WindowEventKind::KeyUp:
        if (e.key >= 0 && e.key < 256) in->keys[e.key] = e.kind == WindowEventKind::KeyDown;
        break;
      case WindowEventKind::Char:
        ImGui::GetIO().AddInputCharacterUTF16(ImWchar16(e.key));
        break;
      case WindowEventKind::MouseMove:
        in->x = float(e.x);
        in->y = float(e.y);
        break;
      case WindowEventKind::MouseDown:
      case WindowEventKind::MouseUp:
        in->x = float(e.x);
        in->y = float(e.y);
        if (e.key >= 1 && e.key <= 3) in->buttons[e.key - 1] = e.kind == WindowEventKind::MouseDown;
        break;
      case WindowEventKind::MouseWheel:
        in->wheel += float(e.y) / 120.0f;
        break;
      case WindowEventKind::TouchDown:
      case WindowEventKind::TouchMove:
      case WindowEventKind::TouchUp:
        break;
      default:
        // Focus, size, close, devices: the window keeps handling them.
        Window_HandleEvent(e);
        break;
    }
    if (press) break;
  }
  ImGuiIO& io = ImGui::GetIO();
  DebugGui_PostMouse(io, in->x, in->y, in->buttons, 0.0f, in->wheel);
  in->wheel = 0.0f;
  const bool* k = in->keys;
  DebugGui_PostModifiers(io, k[17] || k[162] || k[163], k[16] || k[160] || k[161], k[18] || k[164] || k[165],
                         k[91] || k[92]);
  for (int32_t code = 0; code < 256; ++code)
    if (DebugOverlayPlatform_GuiKey(code) != kGuiKey_None) DebugGui_PostKey(io, code, in->keys[code]);
  return taken;
}

// Draws the GUI's draw data over the last game frame (a cleared screen
// before the first) on the back buffer and presents it; the game's target,
// viewport, scissor and matrices come back.
void PresentModalFrame(ImDrawData* data) {
  GR_DisplayModule& display = GR_Display();
  if (!display.device) return;
  VertexBuilder_Flush();
  int32_t vx = 0, vy = 0, vw = 0, vh = 0, sx = 0, sy = 0, sw = 0, sh = 0;
  GR_GetViewport(&vx, &vy, &vw, &vh);
  GR_GetScissor(&sx, &sy, &sw, &sh);
  float world[16], view[16], projection[16];
  GR_GetMatrix(kMatrix_View, view);
  GR_GetMatrix(kMatrix_Projection, projection);
  GR_GetMatrix(kMatrix_World, world);
  // Before the game's first frame there is no last frame: a cleared screen.
  const bool lastFrame = VertexBuilder_Hooks.screenTexture && VertexBuilder_Hooks.screenTexture() != nullptr;
  if (lastFrame) GR_BlitScreenToBackBuffer();
  GR_PushRenderTargets();
  for (int32_t slot = 0; slot < kGR_ColourTargets; ++slot) GR_SetRenderTarget(slot, nullptr, nullptr);
  if (!lastFrame) GR_ClearTargets(0xFF000000u, 1.0f, 0, kClear_Colour);
  DebugOverlayGfx_RenderDrawData(data);
  VertexBuilder_Flush();
  GR_PopRenderTargets();
  // A window still hidden (nothing presented yet) shows with the dialog.
  if (!display.windowShown && GR_Hooks.showWindow) GR_Hooks.showWindow();
  display.device->Present(display.swapChain, 1, 0);
  GR_SetMatrices(world, view, projection);
  GR_D3D_SetViewport(vx, vy, vw, vh);
  GR_D3D_SetScissor(sx, sy, sw, sh);
}

int32_t g_lastModalFrames = 0;

// ---- the modeless dialog ------------------------------------------------------------------------

struct ModelessDialog {
  int32_t tag = -1;
  DialogAnsweredFn answered = nullptr;
  std::unique_ptr<CDialogGuiContext> context;
  std::unique_ptr<CDialogGuiView> view;
  // Keys and buttons down when it opened, ignored until released.
  bool keyLatched[256] = {};
  bool buttonLatched[3] = {};
  // Typed before the dialog could take text; handed to it once it can.
  std::vector<ImWchar16> earlyChars;
};
// Not a static object: one left open when the game quits must not be torn
// down after the graphics device is gone.
ModelessDialog* g_modeless = nullptr;

void DestroyModeless() {
  delete g_modeless;
  g_modeless = nullptr;
}

void FeedModelessInput(ModelessDialog* d) {
  ImGuiIO& io = ImGui::GetIO();
  bool buttons[3];
  for (int32_t b = 0; b < 3; ++b) {
    const bool down = IO_MouseButtonDown(b + 1, 0);
    if (!down) d->buttonLatched[b] = false;
    buttons[b] = down && !d->buttonLatched[b];
  }
  DebugGui_PostMouse(io, float(Window_GetMouseX()), float(Window_GetMouseY()), buttons, IO_GetWheelAmountX(0),
                     IO_GetWheelAmountY(0));
  DebugGui_PostModifiers(io, IO_KeyDown(17), IO_KeyDown(16), IO_KeyDown(18), IO_KeyDown(91) || IO_KeyDown(92));
  for (int32_t code = 0; code < 256; ++code) {
    if (DebugOverlayPlatform_GuiKey(code) == kGuiKey_None) continue;
    const bool down = IO_KeyDown(code);
    if (!down) d->keyLatched[code] = false;
    DebugGui_PostKey(io, code, down && !d->keyLatched[code]);
  }
}

// The previous holders of the hooks the modeless dialog goes in front of.
void (*g_nextFrameEnd)() = nullptr;
bool (*g_nextWantsKeyboard)() = nullptr;
bool (*g_nextWantsMouse)() = nullptr;
void (*g_nextChar)(int32_t) = nullptr;

}  // namespace

bool DialogGui_RunModal(const DialogRequest& request, DialogAnswer* answer) {
  if (!DialogGuiCanDraw()) return false;
  const bool headless = Platform_Backend() == PlatformBackend::Headless;
  CDialogGuiContext context;
  CDialogGuiCurrent current(context.Get());
  CDialogGuiView view(request, ++g_dialogSerial);
  ModalInput input;
  int32_t idle = 0;
  int32_t frame = 0;
  bool done = false;
  while (!done) {
    const bool settled = frame >= kDialogGuiSettleFrames;
    const int32_t taken = settled ? PumpModalEvents(&input) : 0;
    if (Window_QuitPosted()) {
      // The player closed the window: the dialog gives way, the game ends.
      *answer = DialogAnswer();
      break;
    }
    if (settled) idle = taken > 0 ? 0 : idle + 1;
    if (headless && idle >= kDialogGuiIdleFrames) {
      Platform_ConsolePrintf(PlatformConsole::Debug, "The %s dialog has no more input; it answers Cancel\n",
                             Dialog_KindName(request.kind));
      *answer = DialogAnswer();
      break;
    }
    done = DrawDialogFrame(&context, &view);
    PresentModalFrame(ImGui::GetDrawData());
    if (DialogGui_TestHooks.afterModalFrame) DialogGui_TestHooks.afterModalFrame(frame);
    ++frame;
    if (done) {
      *answer = view.Answer();
      break;
    }
    if (!headless && taken == 0) Platform_ClockSleep(kDialogGuiIdleSleepMicros);
  }
  // An event held back for the next frame belongs to the window now.
  if (input.hasHeld) Window_HandleEvent(input.held);
  g_lastModalFrames = frame;
  return true;
}

bool DialogGui_OpenModeless(const DialogRequest& request, int32_t tag, DialogAnsweredFn answered) {
  if (!DialogGuiCanDraw() || g_modeless) return false;
  auto d = std::make_unique<ModelessDialog>();
  d->tag = tag;
  d->answered = answered;
  d->context = std::make_unique<CDialogGuiContext>();
  d->view = std::make_unique<CDialogGuiView>(request, ++g_dialogSerial);
  for (int32_t code = 0; code < 256; ++code) d->keyLatched[code] = IO_KeyDown(code);
  for (int32_t b = 0; b < 3; ++b) d->buttonLatched[b] = IO_MouseButtonDown(b + 1, 0);
  g_modeless = d.release();
  return true;
}

void DialogGui_CloseModeless(int32_t tag) {
  if (g_modeless && g_modeless->tag == tag) DestroyModeless();
}

void DialogGui_FrameEnd() {
  if (!g_modeless || !DialogGuiCanDraw()) return;
  ModelessDialog* d = g_modeless;
  bool done = false;
  {
    CDialogGuiCurrent current(d->context->Get());
    FeedModelessInput(d);
    if (d->view->Frames() >= kDialogGuiSettleFrames) {
      for (const ImWchar16 c : d->earlyChars) ImGui::GetIO().AddInputCharacterUTF16(c);
      d->earlyChars.clear();
    }
    done = DrawDialogFrame(d->context.get(), d->view.get());
    DebugOverlayGfx_RenderDrawData(ImGui::GetDrawData());
  }
  if (!done) return;
  // Closed before the answer goes on: the answer may open the next dialog.
  const int32_t tag = d->tag;
  const DialogAnsweredFn answered = d->answered;
  const DialogAnswer answer = d->view->Answer();
  DestroyModeless();
  if (answered) answered(tag, answer);
}

int32_t DialogGui_ModelessTag() { return g_modeless ? g_modeless->tag : -1; }

bool DialogGui_WantsKeyboard() { return g_modeless && g_modeless->view->Focused(); }

bool DialogGui_WantsMouse() {
  if (!g_modeless) return false;
  CDialogGuiCurrent current(g_modeless->context->Get());
  return ImGui::GetIO().WantCaptureMouse;
}

bool DialogGui_AddChar(int32_t code) {
  if (!g_modeless || code <= 0) return false;
  if (g_modeless->view->Frames() < kDialogGuiSettleFrames || !g_modeless->earlyChars.empty()) {
    g_modeless->earlyChars.push_back(ImWchar16(code));
    return true;
  }
  if (!g_modeless->view->Focused()) return false;
  CDialogGuiCurrent current(g_modeless->context->Get());
  ImGui::GetIO().AddInputCharacterUTF16(ImWchar16(code));
  return true;
}

void DialogGui_Install() {
  DialogGui_Hooks.run = &DialogGui_RunModal;
  DialogGui_Hooks.open = &DialogGui_OpenModeless;
  DialogGui_Hooks.close = &DialogGui_CloseModeless;
}

void DialogGui_Uninstall() {
  DestroyModeless();
  DialogGui_Hooks = {};
}

void DialogGui_FillFrameHooks() {
  static bool filled = false;
  if (filled) return;
  filled = true;
  g_nextFrameEnd = GR_Hooks.overlayFrameEnd;
  g_nextWantsKeyboard = InputEvent_Hooks.overlayWantsKeyboard;
  g_nextWantsMouse = InputEvent_Hooks.overlayWantsMouse;
  g_nextChar = IO_Hooks.overlayChar;
  GR_Hooks.overlayFrameEnd = [] {
    if (g_nextFrameEnd) g_nextFrameEnd();
    DialogGui_FrameEnd();
  };
  InputEvent_Hooks.overlayWantsKeyboard = [] {
    return DialogGui_WantsKeyboard() || (g_nextWantsKeyboard && g_nextWantsKeyboard());
  };
  InputEvent_Hooks.overlayWantsMouse = [] {
    return DialogGui_WantsMouse() || (g_nextWantsMouse && g_nextWantsMouse());
  };
  IO_Hooks.overlayChar = [](int32_t code) {
    if (!DialogGui_AddChar(code) && g_nextChar) g_nextChar(code);
  };
}

bool DialogGui_WidgetCentre(const char* label, int32_t* x, int32_t* y) {
  const auto it = WidgetCentres().find(label);
  if (it == WidgetCentres().end()) return false;
  *x = int32_t(it->second.x);
  *y = int32_t(it->second.y);
  return true;
}

int32_t DialogGui_LastModalFrames() { return g_lastModalFrames; }
