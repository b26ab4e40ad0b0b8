// Audio inputs: the name table's 1,024-byte limit, a refresh that keeps the
// list while the set of names holds, opening a name the renderer does not
// know, handle reuse, the entry points' checks in order, data flowing from
// a scripted endpoint through the tick to a read, and the output format.
#include <gtest/gtest.h>

#include "engine/audio/AudioInput.h"
#include "engine/audio/CaptureDevice.h"
#include "engine/platform/CaptureEndpoint.h"
#include "library_fixture.h"

namespace input_test {

namespace {

// Drives the audio input entry points against a scripted capture system, so packets arrive and
// failures happen exactly when a test says so. The base fixture starts the library first, and the
// capture system is then handed to the library state, which owns it while the test keeps a raw
// pointer for scripting. Data takes one path: a packet queued under a device name, an input
// started by list index, a tick that moves the bytes, then a query or read by handle. List indices
// and handles are numbered separately.
const AudioEndpointFormat kMono16{16000, 1, 16, false};

class InputTest : public LibraryFixture {
 protected:
  // The base constructor has already run ZqrAL_Init, so this swaps the capture system on a running
  // library. The reset takes ownership, so a test must not delete m_system.
  InputTest() {
    m_system = new CScriptedCaptureSystem();
    State().captureSystem.reset(m_system);
  }
  // Only the scripted system changes here. The library's own list follows when an entry point next
  // looks, which is why a test can set new devices and then see the old order.
  void Devices(std::initializer_list<const char*> names) {
    m_system->ClearDevices();
    for (const char* name : names) m_system->AddDevice(name, kMono16);
  }
  // Uses EXPECT because a gtest ASSERT expands to a bare return, which does not compile in a
  // function that returns a value.
  std::string Name(int32_t index) {
    std::string name;
    EXPECT_EQ(ZqrAL_InputGetName(index, &name), kAudioOk) << index;
    return name;
  }
  int32_t Start(int32_t index) {
    int32_t handle = -1;
    EXPECT_EQ(ZqrAL_InputStart(index, &handle), kAudioOk) << ZqrAL_GetLastErrorText();
    return handle;
  }
  // Compares whole lines, so the text must include the trailing newline.
  bool Logged(const std::string& text) {
    for (const std::string& line : LogTexts()) {
      if (line == text) return true;
    }
    return false;
  }
  CScriptedCaptureSystem* m_system = nullptr;
};

TEST_F(InputTest, TheNameTableHoldsWhatFitsInItsBytes) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    names.push_back(std::string(99, char('a' + i)));  // 100 bytes with the NUL
    m_system->AddDevice(names.back(), kMono16);
  }
  int32_t count = 0;
  EXPECT_EQ(ZqrAL_InputGetCount(&count), kAudioOk);
  // Ten names take 1,000 of the 1,024 bytes. The eleventh, index 10, would need 1,100, so the
  // count stops at 10 although the system holds 12 devices.
  EXPECT_EQ(count, 10);
  EXPECT_TRUE(Logged("out of space for device string 10\n"));
  EXPECT_EQ(Name(9), names[9]);
  // The tenth name's endpoint is the tenth device.
  m_system->QueuePacket(names[9], std::vector<uint8_t>{1, 0}, 1);
  const int32_t handle = Start(9);
  ZqrAL_Tick();
  int32_t bytes = 0;
  EXPECT_EQ(ZqrAL_InputGetAvailable(handle, &bytes), kAudioOk);
  // One mono 16-bit frame is 1 channel times 2 bytes.
  EXPECT_EQ(bytes, 2);
  EXPECT_TRUE(m_system->IsCapturing(names[9]));
}

TEST_F(InputTest, ARefreshKeepsTheListWhileTheSetOfNamesHolds) {
  Devices({"b", "c", "a"});
  int32_t count = 0;
  ZqrAL_InputGetCount(&count);
  EXPECT_EQ(count, 3);
  // The same three names in another order: the list is not rebuilt, so index 0 is still "b" and
  // indices a caller holds keep their meaning.
  Devices({"a", "b", "c"});
  EXPECT_EQ(Name(0), "b");
  EXPECT_EQ(Name(2), "a");
  // A fourth name changes the set, so the list is taken again in the system's order.
  Devices({"0", "b", "c", "a"});
  EXPECT_EQ(Name(0), "0");
  EXPECT_EQ(Name(3), "a");
  // A failed enumeration empties the list instead of keeping the last good one.
  m_system->SetFailEnumerate(true);
  ZqrAL_InputGetCount(&count);
  EXPECT_EQ(count, 0);
  std::string name;
  EXPECT_EQ(ZqrAL_InputGetName(-1, &name), kAudioNotFound);
  EXPECT_STREQ(ZqrAL_GetLastErrorText(), "Index did not map to an existing audio input device\n");
}

TEST_F(InputTest, AnUnknownNameLeavesARecordWithoutDevice) {
  Devices({"a"});
  int32_t count = 0;
  ZqrAL_InputGetCount(&count);
  // Built directly, not through ZqrAL_InputStart, so the record can be inspected after its open
  // failed. Its device stays null, and starting a capture on it must return false.
  AudioInputDevice input("nope");
  EXPECT_EQ(input.device, nullptr);
  EXPECT_FALSE(input.capturing);
  EXPECT_TRUE(Logged("could not find device nope\n"));
  EXPECT_TRUE(Logged("Error: Unable to open audio input device 'nope'\n"));
  EXPECT_FALSE(AudioInput_StartCapture(&input));
  EXPECT_TRUE(Logged("Error: Unable to capture from audio input device 'nope'\n"));
}

TEST_F(InputTest, HandlesAreReusedOldestFreedFirst) {
  Devices({"A", "B"});
  EXPECT_EQ(Start(0), 0);
  EXPECT_EQ(Start(1), 1);
  EXPECT_EQ(ZqrAL_InputStop(0), kAudioOk);
  EXPECT_FALSE(m_system->IsCapturing("A"));
  // Handle 1 is still in use and 0 has been freed, so the next start gets 0 again and not 2.
  EXPECT_EQ(Start(0), 0);
  int32_t active = 0;
  EXPECT_EQ(ZqrAL_InputGetActiveCount(&active), kAudioOk);
  EXPECT_EQ(active, 2);
}

TEST_F(InputTest, EntryPointsCheckInOrder) {
  Devices({"A", "broken"});
  // Devices adds only names that open, so "broken" is taken out and added again as one that does
  // not, still at index 1.
  m_system->RemoveDevice("broken");
  m_system->AddDevice("broken", kMono16, false);
  const int32_t a = Start(0);
  int32_t handle = -1;
  int16_t buffer[4] = {};
  // The rows run in order on shared state, with index 0 active as handle a throughout. Some break
  // two rules at once to show which check comes first: a null out pointer on the active index 0
  // reports the missing argument, and size 3 with unknown handle 77 reports the size. Size -2 is
  // even, so it passes the multiple-of-2 check and reaches the negative one.
  const struct {
    const char* what;
    std::function<int32_t()> call;
    int32_t result;
    const char* text;
  } kCases[] = {
      {"start an active device", [&] { return ZqrAL_InputStart(0, &handle); }, kAudioInvalidOperation,
       "Audio input device is already active\n"},
      {"start past the list", [&] { return ZqrAL_InputStart(2, &handle); }, kAudioNotFound,
       "Index does not map to an existing audio input device\n"},
      {"start without out", [&] { return ZqrAL_InputStart(0, nullptr); }, kAudioMissingArgument,
       "A given parameter was nullptr\n"},
      {"start a device that does not open", [&] { return ZqrAL_InputStart(1, &handle); }, kAudioFailed,
       "Failed to open audio input device\n"},
      {"odd size before the handle", [&] { return ZqrAL_InputRead(77, buffer, 3); }, kAudioInvalidValue,
       "Requested audio input data size must be a multiple of 2\n"},
      {"negative size", [&] { return ZqrAL_InputRead(a, buffer, -2); }, kAudioInvalidValue,
       "Requested audio input data size cannot be less than 0\n"},
      {"read without destination", [&] { return ZqrAL_InputRead(a, nullptr, 2); }, kAudioMissingArgument,
       "A given parameter was nullptr\n"},
      {"read an unknown handle", [&] { return ZqrAL_InputRead(77, buffer, 2); }, kAudioNotFound,
       "Handle did not map to an active audio input\n"},
      {"available of an unknown handle", [&] { return ZqrAL_InputGetAvailable(77, &handle); }, kAudioNotFound,
       "Handle did not map to an active audio input\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_STREQ(ZqrAL_GetLastErrorText(), c.text) << c.what;
  }
  EXPECT_EQ(ZqrAL_InputRead(a, buffer, 0), kAudioOk);
  // The failed open left nothing and gave its handle back.
  int32_t active = 0;
  ZqrAL_InputGetActiveCount(&active);
  EXPECT_EQ(active, 1);
  EXPECT_EQ(ZqrAL_InputStop(a), kAudioOk);
  EXPECT_EQ(ZqrAL_InputStop(a), kAudioNotFound);
  // The failed open freed handle 1 before the stop freed handle 0, so the oldest freed handle is
  // 1.
  EXPECT_EQ(Start(0), 1);
}

TEST_F(InputTest, CapturedDataReachesAReadThroughTheTick) {
  Devices({"mic"});
  const int32_t handle = Start(0);
  m_system->QueuePacket("mic", std::vector<uint8_t>{1, 0, 2, 0, 3, 0}, 3);
  int32_t bytes = -1;
  EXPECT_EQ(ZqrAL_InputGetAvailable(handle, &bytes), kAudioOk);
  EXPECT_EQ(bytes, 0);  // nothing before the tick
  ZqrAL_Tick();
  EXPECT_EQ(ZqrAL_InputGetAvailable(handle, &bytes), kAudioOk);
  EXPECT_EQ(bytes, 6);
  // The -1 filling shows which samples were written: 8 bytes are asked for and 6 wait, so the
  // fourth sample must stay -1 and the short read still succeeds.
  int16_t out[4] = {-1, -1, -1, -1};
  EXPECT_EQ(ZqrAL_InputRead(handle, out, 8), kAudioOk);  // more than waits
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], -1);
}

TEST_F(InputTest, ShutdownClosesEveryCapturingInput) {
  Devices({"A", "B"});
  Start(0);
  Start(1);
  EXPECT_EQ(m_system->OpenEndpoints(), 2);
  // The capture system outlives the shutdown, so it can still be asked for its open endpoints. The
  // fixture's destructor calls ZqrAL_Quit a second time.
  ZqrAL_Quit();
  EXPECT_EQ(m_system->OpenEndpoints(), 0);
  EXPECT_TRUE(State().inputs.empty());
}

TEST_F(InputTest, OutputFormatPacksChannelsAboveTheRate) {
  // The channel count sits in the upper 32 bits and the rate in the lower. The cast comes first
  // because shifting a 32-bit int by 32 is undefined.
  EXPECT_EQ(Audio_GetOutputFormat(), (uint64_t(2) << 32) + 48000);
}

}  // namespace

}  // namespace input_test
