// The scripted capture system: the endpoint at a position of the last
// listing is that listing's device even after the list changes, a device
// opens once at a time, packets move only while the endpoint is started and
// in the order queued, and an endpoint outlives its device's removal.
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/CaptureEndpoint.h"

namespace capture_endpoint_test {

namespace {

const AudioEndpointFormat kMonoFloat{48000, 1, 32, true};

TEST(ScriptedCaptureTest, EndpointsFollowTheLastListing) {
  CScriptedCaptureSystem system;
  system.AddDevice("a", kMonoFloat);
  system.AddDevice("b", {16000, 1, 16, false});
  std::vector<std::string> names;
  ASSERT_TRUE(system.Enumerate(&names));
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  system.RemoveDevice("a");  // not listed again yet
  std::unique_ptr<CCaptureEndpoint> endpoint(system.OpenEndpoint(1));
  ASSERT_NE(endpoint, nullptr);
  AudioEndpointFormat actual;
  ASSERT_TRUE(endpoint->Open(kMonoFloat, &actual));
  EXPECT_EQ(actual.rate, 16000);
  EXPECT_EQ(actual.bitsPerSample, 16);
  EXPECT_EQ(system.OpenEndpoint(2), nullptr);

  std::unique_ptr<CCaptureEndpoint> again(system.OpenEndpoint(1));
  EXPECT_FALSE(again->Open(kMonoFloat, &actual));  // open once at a time
  system.SetFailEnumerate(true);
  EXPECT_FALSE(system.Enumerate(&names));
}

TEST(ScriptedCaptureTest, PacketsMoveOnlyWhileStartedInOrder) {
  CScriptedCaptureSystem system;
  system.AddDevice("mic", kMonoFloat);
  system.AddDevice("dead", kMonoFloat, false);
  std::vector<std::string> names;
  system.Enumerate(&names);
  std::unique_ptr<CCaptureEndpoint> dead(system.OpenEndpoint(1));
  AudioEndpointFormat actual;
  EXPECT_FALSE(dead->Open(kMonoFloat, &actual));

  std::unique_ptr<CCaptureEndpoint> mic(system.OpenEndpoint(0));
  system.QueuePacket("mic", std::vector<uint8_t>(8, 1), 2);
  ASSERT_TRUE(mic->Open(kMonoFloat, &actual));
  EXPECT_TRUE(mic->IsPumped());
  EXPECT_EQ(mic->NextPacketFrames(), 0);  // not started
  ASSERT_TRUE(mic->Start());
  EXPECT_TRUE(system.IsCapturing("mic"));
  system.QueuePacket("mic", {}, 5, true);
  CapturePacket packet;
  EXPECT_EQ(mic->NextPacketFrames(), 2);
  ASSERT_TRUE(mic->GetPacket(&packet));
  EXPECT_EQ(packet.frames, 2);
  EXPECT_EQ(packet.data[7], 1);
  mic->ReleasePacket();
  system.RemoveDevice("mic");  // the open endpoint keeps its device
  ASSERT_TRUE(mic->GetPacket(&packet));
  EXPECT_EQ(packet.frames, 5);
  EXPECT_TRUE(packet.silent);
  EXPECT_EQ(packet.data, nullptr);
  mic->ReleasePacket();
  EXPECT_FALSE(mic->GetPacket(&packet));
  mic->Stop();
  EXPECT_EQ(system.OpenEndpoints(), 0);  // only listed devices count
}

}  // namespace

}  // namespace capture_endpoint_test
