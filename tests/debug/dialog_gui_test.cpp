// The dialog GUI on the recording device, driven by real input: modal
// dialogs through window events queued on the headless window (typing,
// Enter, Escape, clicks on the buttons and the file list), the modeless
// dialog through the engine's input state over frames, and the answers
// reaching the asynchronous Dialog event. Also the file dialogs' folder
// model on a temporary folder.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/Async.h"
#include "engine/debug/DialogGui.h"
#include "engine/platform/Console.h"
#include "engine/platform/Directory.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/run/Dialogs.h"
#include "engine/run/FrameLoop.h"
#include "engine/run/IO.h"
#include "engine/run/InputEvents.h"
#include "engine/run/Window.h"
#include "tests/data/async_fixture.h"
#include "tests/debug/debug_fixture.h"

namespace dialog_gui_test {

// What a test does after each modal frame (frame 0 first).
std::function<void(int32_t)>& Step() {
  static std::function<void(int32_t)> step;
  return step;
}

void Push(WindowEventKind kind, int32_t key = 0, int32_t x = 0, int32_t y = 0) {
  HeadlessWindow_Get().Push({kind, 0, key, x, y});
}
void Type(const std::string& text) {
  for (const char c : text) Push(WindowEventKind::Char, static_cast<unsigned char>(c));
}
void Key(int32_t code) {
  Push(WindowEventKind::KeyDown, code);
  Push(WindowEventKind::KeyUp, code);
}
// A click on the widget with that label in the frame just drawn.
void ClickWidget(const char* label) {
  int32_t x = 0, y = 0;
  ASSERT_TRUE(DialogGui_WidgetCentre(label, &x, &y)) << label;
  Push(WindowEventKind::MouseMove, 0, x, y);
  Push(WindowEventKind::MouseDown, 1, x, y);
  Push(WindowEventKind::MouseUp, 1, x, y);
}

// Two clicks in a row on the widget with that label.
void DoubleClickWidget(const char* label) {
  int32_t x = 0, y = 0;
  ASSERT_TRUE(DialogGui_WidgetCentre(label, &x, &y)) << label;
  Push(WindowEventKind::MouseMove, 0, x, y);
  for (int i = 0; i < 2; ++i) {
    Push(WindowEventKind::MouseDown, 1, x, y);
    Push(WindowEventKind::MouseUp, 1, x, y);
  }
}

// A hash of the frame's vertices (positions, texture coordinates, colours).
uint64_t DrawHash() {
  uint64_t h = 1469598103934665603ull;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int n = 0; data != nullptr && n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    const auto* bytes = reinterpret_cast<const unsigned char*>(list->VtxBuffer.Data);
    for (size_t i = 0; i < size_t(list->VtxBuffer.Size) * sizeof(ImDrawVert); ++i)
      h = (h ^ bytes[i]) * 1099511628211ull;
  }
  return h;
}

class DialogGuiTest : public DebugFixture {
 protected:
  void SetUp() override {
    DebugFixture::SetUp();
    HeadlessWindow_Get().Reset();
    m_saved = DialogGui_Hooks;
    DialogGui_Install();
    DialogGui_TestHooks.afterModalFrame = [](int32_t frame) {
      // A copy: the step may put the next one in its place.
      const std::function<void(int32_t)> step = Step();
      if (step) step(frame);
    };
    IO_ResetAll();
  }
  void TearDown() override {
    Step() = nullptr;
    DialogGui_TestHooks = {};
    DialogGui_Uninstall();
    DialogGui_Hooks = m_saved;
    HeadlessWindow_Get().Reset();
    IO_ResetAll();
    DebugFixture::TearDown();
  }

  // One graphics frame's overlay start and end, the dialog GUI after it.
  static void Frame() {
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
    DialogGui_FrameEnd();
  }

  DialogGuiHooks m_saved{};
};

DialogRequest Request(DialogKind kind, const std::string& prompt = "Fuel?", const std::string& text = "12") {
  DialogRequest r;
  r.kind = kind;
  r.title = "Road Trip";
  r.prompt = prompt;
  r.text = text;
  return r;
}

uint32_t Presents() {
  GpuSwapChainInfo info;
  const auto* recorder = static_cast<const CGpuRecordingDevice*>(GR_Device());
  return recorder->SwapChainInfo(GR_Display().swapChain, &info) ? info.presents : 0;
}

// Runs the modal dialog with `input` queued once it is laid out (its
// second frame).
DialogAnswer RunModal(const DialogRequest& request, const std::function<void()>& input) {
  // What the last dialog left queued (its closing key's release) is not this one's.
  HeadlessWindow_Get().Reset();
  Step() = [&input](int32_t frame) {
    if (frame == 1) input();
  };
  DialogAnswer answer = Platform_RunDialog(request);
  Step() = nullptr;
  return answer;
}

TEST_F(DialogGuiTest, TheModalInputDialogAnswersFromTheKeyboardAndItsButtons) {
  const struct Case {
    const char* name;
    std::function<void()> input;
    bool ok;
    const char* text;
  } cases[] = {
      // The focused field starts with its default selected: typing replaces it.
      {"typed then Enter",
       [] {
         Type("250");
         Key(13);
       },
       true, "250"},
      {"End, typed, Enter",
       [] {
         Key(35);
         Type("5");
         Key(13);
       },
       true, "125"},
      {"Escape",
       [] {
         Type("9");
         Key(27);
       },
       false, ""},
      {"OK clicked", [] { ClickWidget("OK"); }, true, "12"},
      {"Cancel clicked", [] { ClickWidget("Cancel"); }, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t framesRun = Frame_Timing.framesRun;
    const uint32_t presents = Presents();
    const DialogAnswer answer = RunModal(Request(DialogKind::Input), c.input);
    EXPECT_EQ(answer.ok, c.ok);
    EXPECT_EQ(answer.text, c.text);
    // The dialog drew and presented frames of its own; the game ran none.
    EXPECT_EQ(Frame_Timing.framesRun, framesRun);
    EXPECT_GT(DialogGui_LastModalFrames(), 1);
    EXPECT_EQ(Presents(), presents + uint32_t(DialogGui_LastModalFrames()));
  }
}

TEST_F(DialogGuiTest, AHeadlessModalDialogWithoutInputAnswersCancel) {
  CConsoleCapture debug(PlatformConsole::Debug);
  const DialogAnswer answer = RunModal(Request(DialogKind::Input), [] {});
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(debug.Text().find("no more input"), std::string::npos) << debug.Text();
}

TEST_F(DialogGuiTest, ClosingTheWindowCancelsTheDialogAndEndsTheGame) {
  CConsoleCapture output(PlatformConsole::Output);
  const DialogAnswer answer = RunModal(Request(DialogKind::Input), [] { Push(WindowEventKind::Close); });
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(Window_QuitPosted());
  // The main loop's next pump takes the quit.
  EXPECT_FALSE(Window_Pump());
}

TEST_F(DialogGuiTest, TheLoginMasksThePasswordAndKeepsItOutOfTheConsoles) {
  CConsoleCapture debug(PlatformConsole::Debug);
  // The same input but the password: identical frames, as the field shows
  // only masks; a different user name does change them.
  auto login = [](const char* user, const char* password, uint64_t* hash) {
    Step() = [=](int32_t frame) {
      if (frame == 1) {
        Type(user);
        ClickWidget("##password");
        Type(password);
      }
      if (frame == 6) {
        *hash = DrawHash();
        Key(13);
      }
    };
    HeadlessWindow_Get().Reset();
    DialogAnswer answer = Platform_RunDialog(Request(DialogKind::Login, "", ""));
    Step() = nullptr;
    return answer;
  };
  uint64_t first = 0, second = 0, other = 0;
  const DialogAnswer a = login("ann", "s3cret", &first);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, "ann");
  EXPECT_EQ(a.second, "s3cret");
  const DialogAnswer b = login("ann", "hunter", &second);
  EXPECT_EQ(b.second, "hunter");
  login("bob", "s3cret", &other);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
  EXPECT_EQ(debug.Text().find("s3cret"), std::string::npos);
  // Escape cancels with both texts empty.
  const DialogAnswer cancelled = RunModal(Request(DialogKind::Login, "", "ann"), [] { Key(27); });
  EXPECT_FALSE(cancelled.ok);
  EXPECT_EQ(cancelled.text, "");
  EXPECT_EQ(cancelled.second, "");
}

// A temporary folder with a sub-folder, files of two kinds and a hidden one.
class DialogGuiFileTest : public DialogGuiTest {
 protected:
  void SetUp() override {
    DialogGuiTest::SetUp();
    char pattern[] = "/tmp/dialog_gui_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    std::filesystem::create_directory(m_root + "/saves");
    for (const char* name : {"a.sav", "b.txt", "C.SAV", ".hidden.sav"}) std::ofstream(m_root + "/" + name) << "x";
  }
  void TearDown() override {
    std::filesystem::remove_all(m_root);
    DialogGuiTest::TearDown();
  }
  DialogRequest FileRequest(DialogKind kind, const std::string& name) const {
    DialogRequest r;
    r.kind = kind;
    r.filter = "Saves (*.sav)|*.sav|Everything|*.*";
    r.folder = m_root;
    r.text = name;
    if (kind == DialogKind::SaveFile) r.defaultExtension = FileDialog_DefaultExtension(r.filter.c_str());
    return r;
  }
  std::string m_root;
};

TEST_F(DialogGuiFileTest, TheListingPutsFoldersFirstAndTheFilterHidesOtherFiles) {
  const std::vector<DialogFileFilter> filters = DialogGui_ParseFilter("Saves (*.sav)|*.sav|Text|*.txt; *.md|Odd");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[1].label, "Text");
  EXPECT_EQ(filters[1].patterns, (std::vector<std::string>{"*.txt", "*.md"}));
  std::vector<DialogFileEntry> entries;
  ASSERT_TRUE(DialogGui_ListFolder(m_root, &filters[0], &entries));
  std::vector<std::string> names;
  for (const DialogFileEntry& e : entries) names.push_back(e.folder ? e.name + "/" : e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"saves/", "a.sav", "C.SAV"}));
  ASSERT_TRUE(DialogGui_ListFolder(m_root, nullptr, &entries));
  EXPECT_EQ(entries.size(), 4u);
  EXPECT_FALSE(DialogGui_ListFolder(m_root + "/none", nullptr, &entries));

  // The dialog shows the same: what the filter hides is not drawn.
  std::vector<std::string> drawn;
  Step() = [&drawn](int32_t frame) {
    if (frame != 2) return;
    int32_t x = 0, y = 0;
    for (const char* label : {"saves/", "a.sav", "C.SAV", "b.txt", ".hidden.sav"})
      if (DialogGui_WidgetCentre(label, &x, &y)) drawn.push_back(label);
    Key(27);
  };
  EXPECT_FALSE(Platform_RunDialog(FileRequest(DialogKind::OpenFile, "")).ok);
  EXPECT_EQ(drawn, (std::vector<std::string>{"saves/", "a.sav", "C.SAV"}));
}

TEST_F(DialogGuiFileTest, OpenTakesAnExistingFileOnly) {
  // A click on a file puts its name in the field; Open takes it.
  const DialogAnswer picked = RunModal(FileRequest(DialogKind::OpenFile, ""), [] {
    ClickWidget("a.sav");
    Step() = [](int32_t frame) {
      if (frame == 4) ClickWidget("Open");
    };
  });
  EXPECT_TRUE(picked.ok);
  EXPECT_EQ(picked.text, m_root + "/a.sav");
  // A typed folder is entered; a missing file keeps the dialog open.
  const DialogAnswer typed = RunModal(FileRequest(DialogKind::OpenFile, ""), [] {
    Type("saves");
    Key(13);
    Type("nothing.sav");
    Key(13);
    Key(27);
  });
  EXPECT_FALSE(typed.ok);
  const DialogAnswer nested = RunModal(FileRequest(DialogKind::OpenFile, "saves/../b.txt"), [] { Key(13); });
  EXPECT_TRUE(nested.ok);
  EXPECT_EQ(nested.text, m_root + "/b.txt");
}

TEST_F(DialogGuiFileTest, ADoubleClickEntersAFolderAndTakesAFile) {
  std::ofstream(m_root + "/saves/deep.sav") << "x";
  const DialogAnswer answer = RunModal(FileRequest(DialogKind::OpenFile, ""), [] {
    DoubleClickWidget("saves/");
    Step() = [](int32_t frame) {
      // Later than a double-click's time: not a third click of the first.
      if (frame != 8) return;
      Platform_ClockSleep(400000);
      DoubleClickWidget("deep.sav");
    };
  });
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, m_root + "/saves/deep.sav");
}

TEST_F(DialogGuiFileTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  const DialogAnswer fresh = RunModal(FileRequest(DialogKind::SaveFile, "quicksave"), [] { Key(13); });
  EXPECT_TRUE(fresh.ok);
  EXPECT_EQ(fresh.text, m_root + "/quicksave.sav");
  // "a" becomes a.sav, which exists: No goes back to the listing, Yes takes it.
  const DialogAnswer replaced = RunModal(FileRequest(DialogKind::SaveFile, "a"), [] {
    Key(13);
    Step() = [](int32_t frame) {
      if (frame == 3) ClickWidget("No");
      if (frame == 7) Key(13);
      if (frame == 10) ClickWidget("Yes");
    };
  });
  EXPECT_TRUE(replaced.ok);
  EXPECT_EQ(replaced.text, m_root + "/a.sav");
  // A name in a folder that does not exist is refused.
  const DialogAnswer missing = RunModal(FileRequest(DialogKind::SaveFile, "none/x"), [] {
    Key(13);
    Key(27);
  });
  EXPECT_FALSE(missing.ok);
}

TEST_F(DialogGuiFileTest, TheStartFolderIsTheFolderElseTheNamesFolderElseTheCurrentOne) {
  const std::string current = Directory_GetCurrent();
  const struct Case {
    std::string folder, name, start;
  } cases[] = {
      {m_root + "/saves", m_root + "/x.sav", m_root + "/saves"},
      {m_root + "/none", m_root + "/saves/x.sav", m_root + "/saves"},
      {"", "x.sav", current},
      {m_root + "/", "", m_root},
  };
  for (const Case& c : cases) {
    DialogRequest r;
    r.folder = c.folder;
    r.text = c.name;
    EXPECT_EQ(DialogGui_StartFolder(r), c.start) << c.folder << " " << c.name;
  }
  EXPECT_EQ(DialogGui_ResolvePath("/a/b", "../c/./d/"), "/a/c/d");
  EXPECT_EQ(DialogGui_ResolvePath("/a/b", "/x"), "/x");
  EXPECT_EQ(DialogGui_ResolvePath("/a", ".."), "/");
}

// ---- modeless ----

struct ModelessAnswer {
  int32_t tag = -1;
  DialogAnswer answer;
  int32_t calls = 0;
};
ModelessAnswer& Answered() {
  static ModelessAnswer a;
  return a;
}
void NoteAnswer(int32_t tag, const DialogAnswer& answer) {
  Answered().tag = tag;
  Answered().answer = answer;
  ++Answered().calls;
}

// Engine input for the next step, committed as the frame loop does.
void Commit(const std::function<void()>& input) {
  input();
  IO_Update();
}

TEST_F(DialogGuiTest, TheModelessDialogTakesTypingOverFramesAndAnswersOnce) {
  Answered() = {};
  // Enter is down as the dialog opens (the key that asked for it): it counts
  // only after its release.
  Commit([] { IO_OnKeyDown(13, 0, 0); });
  ASSERT_TRUE(DialogGui_OpenModeless(Request(DialogKind::Input), 5, &NoteAnswer));
  EXPECT_FALSE(DialogGui_OpenModeless(Request(DialogKind::Input), 6, &NoteAnswer));
  Frame();
  Frame();
  EXPECT_EQ(Answered().calls, 0);
  // The game's keyboard events are skipped while the dialog has the focus.
  EXPECT_TRUE(DialogGui_WantsKeyboard());
  ASSERT_NE(InputEvent_Hooks.overlayWantsKeyboard, nullptr);
  EXPECT_TRUE(InputEvent_Hooks.overlayWantsKeyboard());
  Commit([] { IO_OnKeyUp(13, 0); });
  Frame();
  for (const char c : std::string("80")) {
    IO_OnChar(c);
    Frame();
  }
  EXPECT_EQ(Answered().calls, 0);
  Commit([] { IO_OnKeyDown(13, 0, 0); });
  Frame();
  EXPECT_EQ(Answered().calls, 1);
  EXPECT_EQ(Answered().tag, 5);
  EXPECT_TRUE(Answered().answer.ok);
  EXPECT_EQ(Answered().answer.text, "80");
  EXPECT_EQ(DialogGui_ModelessTag(), -1);
  EXPECT_FALSE(DialogGui_WantsKeyboard());
  EXPECT_FALSE(InputEvent_Hooks.overlayWantsKeyboard());
  Frame();
  EXPECT_EQ(Answered().calls, 1);
}

TEST_F(DialogGuiTest, AModalDialogOverAModelessOneLeavesItOpenAndUnanswered) {
  Answered() = {};
  ASSERT_TRUE(DialogGui_OpenModeless(Request(DialogKind::Input, "Async?", "7"), 9, &NoteAnswer));
  Frame();
  const DialogAnswer modal = RunModal(Request(DialogKind::Input, "Modal?", "3"), [] { Key(13); });
  EXPECT_TRUE(modal.ok);
  EXPECT_EQ(modal.text, "3");
  EXPECT_EQ(DialogGui_ModelessTag(), 9);
  EXPECT_EQ(Answered().calls, 0);
  // The modeless one still answers for itself.
  Frame();
  Commit([] { IO_OnKeyDown(13, 0, 0); });
  Frame();
  EXPECT_EQ(Answered().calls, 1);
  EXPECT_EQ(Answered().answer.text, "7");
  // Closing an unanswered one takes it away without an answer.
  ASSERT_TRUE(DialogGui_OpenModeless(Request(DialogKind::Message), 11, &NoteAnswer));
  DialogGui_CloseModeless(11);
  EXPECT_EQ(DialogGui_ModelessTag(), -1);
  EXPECT_EQ(Answered().calls, 1);
}

// The asynchronous requests through the GUI: one dialog at a time, each
// answer reaching the Dialog event in the asynchronous pass.
class DialogGuiAsyncTest : public DialogGuiTest {
 protected:
  void SetUp() override {
    DialogGuiTest::SetUp();
    m_async = Async_Hooks;
    Async_Hooks = {};
    Async_Hooks.dispatchEvent = [](int32_t number) {
      Events().push_back({number, asynctest::MapContent(Async_CurrentMap())});
    };
    Events().clear();
    DialogQueue_Reset();
  }
  void TearDown() override {
    DialogQueue_Reset();
    Async_ForgetRequests();
    Async_Hooks = m_async;
    DialogGuiTest::TearDown();
  }
  struct Event {
    int32_t number;
    std::map<std::string, std::string> content;
  };
  static std::vector<Event>& Events() {
    static std::vector<Event> events;
    return events;
  }
  AsyncHooks m_async{};
};

TEST_F(DialogGuiAsyncTest, QueuedRequestsShowOneAtATimeAndAnswerThroughTheEvent) {
  CConsoleCapture quiet(PlatformConsole::Debug);
  const int32_t login = DialogAsync_Start(DIALOG_LOGIN, "ann", "pw", nullptr);
  const int32_t question = DialogAsync_Start(DIALOG_QUESTION, "Road Trip", "Go on?", nullptr);
  EXPECT_EQ(DialogGui_ModelessTag(), login);
  Frame();
  // The user name field has the focus: its default is replaced.
  for (const char c : std::string("bob")) {
    IO_OnChar(c);
    Frame();
  }
  Commit([] { IO_OnKeyDown(13, 0, 0); });
  Frame();
  Commit([] { IO_OnKeyUp(13, 0); });
  // Answered, but the next one shows only after the answer is delivered.
  EXPECT_EQ(DialogGui_ModelessTag(), -1);
  Async_ProcessRequests();
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].number, ASYNC_EVENT_DIALOG);
  EXPECT_EQ(Events()[0].content,
            (std::map<std::string, std::string>{
                {"id", std::to_string(login)}, {"username", "\"bob\""}, {"password", "\"pw\""}, {"status", "1"}}));
  EXPECT_EQ(DialogGui_ModelessTag(), question);
  Frame();
  Frame();
  int32_t x = 0, y = 0;
  ASSERT_TRUE(DialogGui_WidgetCentre("No", &x, &y));
  // Escape does nothing to a question; a click on No answers it.
  Commit([] { IO_OnKeyDown(27, 0, 0); });
  Frame();
  Commit([] { IO_OnKeyUp(27, 0); });
  Frame();
  EXPECT_EQ(DialogGui_ModelessTag(), question);
  Commit([=] { IO_OnMouseMove(x, y); });
  Frame();
  EXPECT_TRUE(DialogGui_WantsMouse());
  Commit([=] { IO_OnMouseDown(1, x, y); });
  Frame();
  Commit([=] { IO_OnMouseUp(1, x, y); });
  Frame();
  Async_ProcessRequests();
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[1].content,
            (std::map<std::string, std::string>{
                {"id", std::to_string(question)}, {"result", "\"\""}, {"value", "0"}, {"status", "0"}}));
  EXPECT_EQ(DialogQueue_Count(), 0);
}

}  // namespace dialog_gui_test
