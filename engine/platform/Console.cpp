// Console writes and captures. One mutex guards the capture chain, the
// captured text and the stream writes, so a capture never sees half a write
// and a capture ending on one thread never races a write on another.
#include "engine/platform/Console.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Sends text for each of three console slots either to the newest capture on that slot or to a
// stdio stream. The printf-style calls build the whole string first, outside the lock, and then
// pass through Platform_ConsoleWriteBytes, where the destination is picked. Each slot has its own
// linked list of captures, headed in g_capture and chained through m_previous, so one capture
// object can sit in several lists at once.
constexpr int kConsoleCount = 3;

std::mutex g_consoleMutex;
CConsoleCapture* g_capture[kConsoleCount] = {};

// The result is both an array slot and a bit position in a capture's mask: Debug gives slot 1, so
// its mask is 2.
int Index(PlatformConsole console) {
  switch (console) {
    case PlatformConsole::Output: return 0;
    case PlatformConsole::Debug: return 1;
    case PlatformConsole::Error: return 2;
  }
  // A value outside the enum lands in the Error slot, which keeps the index within g_capture.
  return 2;
}

std::FILE* Stream(int index) { return index == 0 ? stdout : stderr; }

}  // namespace

void Platform_ConsoleWrite(PlatformConsole console, const char* text) {
  if (text == nullptr) return;
  Platform_ConsoleWriteBytes(console, text, std::strlen(text));
}

void Platform_ConsoleWriteBytes(PlatformConsole console, const char* text, std::size_t length) {
  if (text == nullptr || length == 0) return;
  const int index = Index(console);
  std::lock_guard<std::mutex> lock(g_consoleMutex);
  // Only the head of the list gets the text; captures further down the chain receive nothing until
  // they are the head again.
  if (CConsoleCapture* capture = g_capture[index]) {
    capture->m_text.append(text, length);
    return;
  }
  std::FILE* stream = Stream(index);
  std::fwrite(text, 1, length, stream);
  std::fflush(stream);
}

std::string Platform_FormatV(const char* format, va_list args) {
  if (format == nullptr) return std::string();
  char small[1024];
  va_list again;
  // The first vsnprintf uses up args, so a second pass needs its own copy, taken beforehand.
  va_copy(again, args);
  const int needed = std::vsnprintf(small, sizeof small, format, args);
  if (needed < 0) {
    va_end(again);
    return std::string();
  }
  // The count leaves out the terminator, hence the strict comparison: 1023 characters fit in the
  // buffer, while 1024 would lose the last one.
  if (static_cast<std::size_t>(needed) < sizeof small) {
    va_end(again);
    return std::string(small, static_cast<std::size_t>(needed));
  }
  std::string large(static_cast<std::size_t>(needed) + 1, '\0');
  std::vsnprintf(large.data(), large.size(), format, again);
  va_end(again);
  // Drops the extra byte that gave vsnprintf room for its terminator.
  large.resize(static_cast<std::size_t>(needed));
  return large;
}

std::string Platform_Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Platform_FormatV(format, args);
  va_end(args);
  return text;
}

void Platform_ConsoleVPrintf(PlatformConsole console, const char* format, va_list args) {
  const std::string text = Platform_FormatV(format, args);
  Platform_ConsoleWriteBytes(console, text.data(), text.size());
}

void Platform_ConsolePrintf(PlatformConsole console, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Platform_ConsoleVPrintf(console, format, args);
  va_end(args);
}

CConsoleCapture::CConsoleCapture() { Install(0x7u); }

CConsoleCapture::CConsoleCapture(PlatformConsole console) { Install(1u << Index(console)); }

void CConsoleCapture::Install(unsigned mask) {
  std::lock_guard<std::mutex> lock(g_consoleMutex);
  m_mask = mask;
  for (int i = 0; i < kConsoleCount; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    m_previous[i] = g_capture[i];
    g_capture[i] = this;
  }
}

CConsoleCapture::~CConsoleCapture() {
  std::lock_guard<std::mutex> lock(g_consoleMutex);
  for (int i = 0; i < kConsoleCount; ++i) {
    if ((m_mask & (1u << i)) == 0) continue;
    // Out-of-order ends must not leave a dangling capture installed.
    if (g_capture[i] == this) {
      g_capture[i] = m_previous[i];
    } else {
      // Finds the newer capture that links to this one and makes it skip over. If A starts, then
      // B, and A ends first, B's link becomes A's predecessor, so B's own end does not reinstall a
      // destroyed A.
      for (CConsoleCapture* c = g_capture[i]; c != nullptr; c = c->m_previous[i]) {
        if (c->m_previous[i] == this) {
          c->m_previous[i] = m_previous[i];
          break;
        }
      }
    }
  }
}

std::string CConsoleCapture::Text() const {
  std::lock_guard<std::mutex> lock(g_consoleMutex);
  return m_text;
}

void CConsoleCapture::Clear() {
  std::lock_guard<std::mutex> lock(g_consoleMutex);
  m_text.clear();
}
