// The player's path: the GL device on an SDL2 window's context, one frame
// rendered, presented and read back from the window. The fixture starts its
// own virtual X server (Xvfb picks a free display and reports it) and stops
// it again; a machine without Xvfb fails here with the reason, since the
// setup script installs it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/platform/gpu/GpuGL.h"
#include "tests/gl/gl_fixture.h"

namespace gl_window_test {

// Starts a private X server as a child process, opens a 32x32 SDL window on it, draws through the
// GL device and reads the window's pixels back through Xlib. FindProgram supplies the server's
// path, or an empty string that makes SetUp fail with a reason. SetUp then runs in a fixed order:
// server, display number from a pipe, environment, SDL, window. The test body creates the device,
// which stays in the fixture so that TearDown can undo the steps in reverse, even after a SetUp
// that stopped halfway.
std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The test is <= so that a trailing empty entry is still tried: for "/bin:" the second pass
  // starts at 5, the string's size. An empty PATH likewise gets one pass.
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty entry means the current directory, as it does to a POSIX shell.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

class GLWindow : public testing::Test {
 protected:
  static constexpr int kSize = 32;

  void SetUp() override {
    const std::string xvfb = FindProgram("Xvfb");
    ASSERT_FALSE(xvfb.empty()) << "Xvfb is not installed (scripts/setup.sh installs the xvfb package)";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    m_server = fork();
    ASSERT_GE(m_server, 0);
    if (m_server == 0) {
      close(fds[0]);
      // The pipe's write end stays open across exec, so the server can be given its number.
      const std::string fd = std::to_string(fds[1]);
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "64x64x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      // Reached only when exec fails. _exit skips the exit handlers and buffered output copied
      // from the test process.
      _exit(127);
    }
    // With the parent's copy closed, a server that dies gives end of file on the pipe at once
    // instead of running into the timeout.
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    // The 20 second limit applies to each byte, not to the whole number. A timeout, end of file or
    // newline ends the loop.
    pollfd wait{fds[0], POLLIN, 0};
    char c;
    while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not report a display";
    if (const char* old = std::getenv("DISPLAY")) m_oldDisplay = old;
    // SDL reads both variables when its video subsystem starts, so they are set before that call.
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // At 0,0 the window lies wholly on the 64x64 screen, which XGetImage needs to read all of it.
    m_window = SDL_CreateWindow("gl window test", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    ASSERT_NE(m_window, nullptr) << SDL_GetError();
  }

  void TearDown() override {
    // The device goes before the window whose context it uses.
    device.reset();
    GpuGL_UseWindow(nullptr);
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    // SDL closes its X connection before the server is stopped; Xlib ends the process when a
    // connection breaks under it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
    if (m_oldDisplay.empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", m_oldDisplay.c_str(), 1);
    }
    // The field is still -1 if nothing was forked, and kill(-1) would signal every process the
    // user may signal.
    if (m_server > 0) {
      kill(m_server, SIGTERM);
      // Reaps the child so that no zombie is left.
      waitpid(m_server, nullptr, 0);
    }
  }

  std::unique_ptr<GpuDevice> device;
  SDL_Window* m_window = nullptr;
  pid_t m_server = -1;
  std::string m_oldDisplay;
};

TEST_F(GLWindow, OneFrameIsPresentedAndReadBackFromTheWindow) {
  GpuGL_UseWindow(m_window);
  ASSERT_EQ(GpuGL_CreateDevice(kGpuDriverHardware, 0, nullptr, 0, &device, nullptr), kGpuOk);
  GpuDevice* dev = device.get();
  GpuSwapChainDesc desc;
  desc.width = desc.height = kSize;
  // The swap chain is handed the SDL_Window pointer, not the X11 window id.
  desc.window = reinterpret_cast<uintptr_t>(m_window);
  GpuSwapChain chain;
  ASSERT_EQ(dev->CreateSwapChain(desc, &chain), kGpuOk);
  GpuTexture2D buffer;
  ASSERT_EQ(dev->GetBuffer(chain, 0, &buffer), kGpuOk);
  GpuRenderTargetView view;
  ASSERT_EQ(dev->CreateRenderTargetView(buffer, nullptr, &view), kGpuOk);
  const float blue[4] = {0, 0, 1, 1};
  ASSERT_EQ(dev->ClearRenderTargetView(view, blue), kGpuOk);
  // The top-left quarter red, drawn with the pass-through pair: it must
  // reach the window's top-left corner, not its bottom.
  const std::vector<uint8_t> vs = GLTest_PassVertexCode(), ps = GLTest_PassPixelCode();
  GpuVertexShader vertex;
  GpuPixelShader pixel;
  GpuInputLayout layout;
  ASSERT_EQ(dev->CreateVertexShader(vs.data(), vs.size(), &vertex), kGpuOk);
  ASSERT_EQ(dev->CreatePixelShader(ps.data(), ps.size(), &pixel), kGpuOk);
  // Position takes bytes 0 to 15 as four floats, and colour starts at 16.
  const GpuInputElement elements[] = {{"POSITION", 0, kGpuFormatR32G32B32A32Float, 0, 0},
                                      {"COLOR", 0, kGpuFormatR32G32B32A32Float, 0, 16}};
  ASSERT_EQ(dev->CreateInputLayout(elements, 2, vs.data(), vs.size(), &layout), kGpuOk);
  // Two triangles over clip space x -1..0 and y 0..1, which in a 32 pixel viewport is columns 0 to
  // 15 and the top 16 rows.
  const GLTestVertex quad[] = {{-1, 1, 0.5f, 1, 1, 0, 0, 1}, {0, 1, 0.5f, 1, 1, 0, 0, 1},  {0, 0, 0.5f, 1, 1, 0, 0, 1},
                               {-1, 1, 0.5f, 1, 1, 0, 0, 1}, {0, 0, 0.5f, 1, 1, 0, 0, 1},  {-1, 0, 0.5f, 1, 1, 0, 0, 1}};
  GpuBufferDesc bufferDesc;
  bufferDesc.byteWidth = sizeof quad;
  bufferDesc.bindFlags = kGpuBindVertexBuffer;
  GpuSubresourceData init;
  init.data = quad;
  GpuBuffer vertices;
  ASSERT_EQ(dev->CreateBuffer(bufferDesc, &init, &vertices), kGpuOk);
  GpuRasterizerDesc raster;
  // Without culling the result does not depend on the triangles' winding.
  raster.cullMode = kGpuCullNone;
  GpuRasterizerState state;
  ASSERT_EQ(dev->CreateRasterizerState(raster, &state), kGpuOk);
  GpuViewport viewport;
  viewport.width = viewport.height = kSize;
  ASSERT_EQ(dev->OMSetRenderTargets(1, &view, {}), kGpuOk);
  ASSERT_EQ(dev->RSSetViewports(1, &viewport), kGpuOk);
  ASSERT_EQ(dev->RSSetState(state), kGpuOk);
  ASSERT_EQ(dev->IASetInputLayout(layout), kGpuOk);
  ASSERT_EQ(dev->IASetVertexBuffer(vertices, sizeof(GLTestVertex), 0), kGpuOk);
  ASSERT_EQ(dev->IASetPrimitiveTopology(kGpuTopologyTriangleList), kGpuOk);
  ASSERT_EQ(dev->VSSetShader(vertex), kGpuOk);
  ASSERT_EQ(dev->PSSetShader(pixel), kGpuOk);
  ASSERT_EQ(dev->Draw(6, 0), kGpuOk);
  ASSERT_EQ(dev->Present(chain, 0, 0), kGpuOk);

  // What the X server shows in the window.
  SDL_SysWMinfo info;
  // SDL checks this version before it fills the struct, so it must be set first.
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(m_window, &info)) << SDL_GetError();
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  // Waits until the server has handled the requests sent on this connection; False keeps queued
  // events.
  XSync(info.info.x11.display, False);
  XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, kSize, kSize, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  auto at = [&](int x, int y) {
    const unsigned long p = XGetPixel(image, x, y);
    return std::vector<int>{int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
  };
  // A vertically flipped frame would show blue here and red at (2, 29), so the first and third
  // checks catch it. The second shows that the red stops before the right edge.
  EXPECT_EQ(at(2, 2), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(at(kSize - 3, 2), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(at(2, kSize - 3), (std::vector<int>{0, 0, 255}));
  XDestroyImage(image);
}

}  // namespace gl_window_test
