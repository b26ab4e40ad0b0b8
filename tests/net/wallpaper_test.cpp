// The live-wallpaper link against a fake host on a loopback listener, on a
// virtual clock with live-wallpaper mode switched on for the test: settings
// definitions, the host's packets however the bytes are cut, the packets
// the game sends back and in what order, subscriptions and the connection's
// keep-alive, loss and refusal of lying lengths.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "engine/net/Wallpaper.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectType.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/ObjectBase.h"
#include "tests/net/socket_fixture.h"
#include "tests/support/error_text.h"

namespace wallpaper_test {

using sockettest::Readable;

// The clock counts microseconds and moves only when a test adds to it, so ten seconds of waiting
// cost no real time and limits can be hit exactly.
int64_t g_clock = 0;
int64_t VirtualNow() { return g_clock; }
std::vector<int32_t>& Fired() {
  static std::vector<int32_t> fired;
  return fired;
}
// An event of another type is recorded as -1 instead of being ignored, so it makes the comparison
// with the expected numbers fail.
void RecordEvent(int32_t type, int32_t number) { Fired().push_back(type == EVENT_OTHER ? number : -1); }

// A value parsed from JSON text, released at the end of its scope.
struct Parsed {
  // The value is set to undefined before parsing so that the destructor has something valid to
  // free even when the text does not parse. A constructor cannot use ASSERT_TRUE, which returns
  // from the function, so a failure here is reported and the test goes on.
  explicit Parsed(const char* text) {
    RValue_InitUndefined(&v);
    EXPECT_TRUE(Json_Parse(&v, text)) << text;
  }
  ~Parsed() { RValue_Free(&v); }
  RValue v{};
};

// Returns the text of the error the call raises, and tests compare it with "" for success. The
// parsed value has to outlive the call, which only gets a pointer to it.
std::string SetConfig(const char* definition) {
  Parsed p(definition);
  RValue result{};
  RValue_InitUndefined(&result);
  return MessageOf([&] { F_WallpaperSetConfig(&result, nullptr, nullptr, 1, &p.v); }, "");
}

std::string SetSubscriptions(const char* names) {
  Parsed p(names);
  RValue result{};
  RValue_InitUndefined(&result);
  return MessageOf([&] { F_WallpaperSetSubscriptions(&result, nullptr, nullptr, 1, &p.v); }, "");
}

// Equal JSON whatever the member order: a struct's members come out in the
// order of their variable ids, which names made by other tests shift.
bool SameJson(const std::string& text, const char* expected) {
  // Text that does not parse gives a null pointer and counts as different. The JSON text "null"
  // does so too, so an unset variable has to be compared as plain text.
  json_object* a = json_tokener_parse(text.c_str());
  json_object* b = json_tokener_parse(expected);
  const bool same = a != nullptr && b != nullptr && json_object_equal(a, b) != 0;
  json_object_put(a);
  json_object_put(b);
  return same;
}

// The compact JSON text of a built-in variable's value ("null" when unset).
std::string VariableText(const char* name) {
  RValue v{};
  RValue_InitUndefined(&v);
  // The getters themselves: the test process registers no variables.
  if (std::string(name) == "wallpaper_config") {
    Wallpaper_GetConfig(nullptr, 0, &v);
  } else {
    Wallpaper_GetSubscriptionData(nullptr, 0, &v);
  }
  json_object* o = Json_FromRValue("", &v);
  // The text belongs to the JSON object, so it is copied into the string before the object is
  // released.
  std::string text = json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN);
  json_object_put(o);
  RValue_Free(&v);
  return text;
}

// Puts a four-byte length, lowest byte first, before the text. The ping text has 16 characters, so
// its packet begins with 10 00 00 00 in hex and is 20 bytes long, the number the tests read for
// it.
std::string Packet(const std::string& text) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char(uint32_t(text.size()) >> (8 * i));
  return out + text;
}

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

class WallpaperTest : public sockettest::SocketTest {
 protected:
  // The base fixture comes first, then the event hook is replaced so that events are recorded
  // instead of being performed on instances.
  void SetUp() override {
    SocketTest::SetUp();
    Fired().clear();
    Wallpaper_PerformEvent = &RecordEvent;
    g_clock = 100000000;
  }
  // The manager goes first, while the rest of the state is still in place. The mode flag and the
  // event hook are globals, so leaving them changed would carry over into later tests. The base
  // fixture is torn down last.
  void TearDown() override {
    Wallpaper_SetManager(nullptr);
    Wallpaper_Reset();
    Options_WallpaperMode = false;
    Wallpaper_PerformEvent = &PerformEvent_AllInstances;
    SocketTest::TearDown();
  }
  // Live-wallpaper mode with a manager aimed at a fake host; the first
  // pass connects and pings, and the host's end of the connection is kept.
  void StartLink() {
    int port = 0;
    listener_ = Keep(sockettest::LoopbackSocket(SOCK_STREAM, &port));
    StartManager(port);
    manager_->Process();
    ASSERT_NE(manager_->socket, nullptr);
    ASSERT_TRUE(Readable(listener_));
    host_ = Keep(::accept(listener_, nullptr, nullptr));
    EXPECT_EQ(ReadN(host_, 20), Packet("{\"type\": \"ping\"}"));
  }
  void StartManager(int port) {
    Options_WallpaperMode = true;
    auto manager = std::make_unique<NetworkManager>();
    manager->port = port;
    manager->now = &VirtualNow;
    // The raw pointer is taken before ownership moves away. It is only for looking at the manager,
    // and it must not be used once Wallpaper_SetManager has replaced that manager.
    manager_ = manager.get();
    Wallpaper_SetManager(std::move(manager));
  }
  // Passes until done() holds (at most 20 s).
  template <class Done>
  bool ProcessUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      Wallpaper_ProcessNetwork();
      if (done()) return true;
      pollfd none{-1, 0, 0};
      ::poll(&none, 1, 1);
    }
    return done();
  }
  // The next packet the host receives, without its length.
  std::string HostReads() {
    const std::string head = ReadN(host_, 4);
    if (head.size() != 4) return "(nothing)";
    // The bytes are read as unsigned, since a plain char of 0x80 or more could be extended with
    // its sign and spoil the length.
    const auto* b = reinterpret_cast<const uint8_t*>(head.data());
    const uint32_t n = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return WithoutBlanks(ReadN(host_, n));
  }

  NetworkManager* manager_ = nullptr;
  int listener_ = -1;
  int host_ = -1;
};

TEST_F(WallpaperTest, DefinitionsBecomeTheSettings) {
  // Null settings mark a definition that must be refused, with the error text to expect. Otherwise
  // the settings show the rules: a section nests its children, booleans become 1 and 0, and
  // entries that lack a name, a value or children are skipped.
  struct DefinitionCase {
    const char* definition;
    const char* settings;  // wallpaper_config afterwards
    const char* error;
  };
  const DefinitionCase cases[] = {
      {R"([{"type": "section", "name": "look", "children": [{"name": "speed", "value": 3}]}])",
       R"({"look":{"speed":3}})", ""},
      {R"([{"name": "on", "value": true}, {"name": "off", "value": false}, {"name": "t", "value": "x"}])",
       R"({"on":1,"off":0,"t":"x"})", ""},
      {R"([{"name": "nameless value missing"}, {"value": 4}, {"type": "section", "name": "empty"}])", "{}", ""},
      {R"([{"name": "bad", "value": [1]}])", nullptr,
       "Error in LiveWallpaper config definition. Unsupported value of property 'bad' of kind '2'."},
      {R"([{"type": "section", "name": "s", "children": 4}])", nullptr,
       "Error in LiveWallpaper config definition. Expected array in children property in section."},
      {R"([3])", nullptr, "Error in LiveWallpaper config definition. Array members should be objects."},
      {R"({"a": 1})", nullptr, "Error in LiveWallpaper config definition. Expected array."},
  };
  for (const DefinitionCase& c : cases) {
    SCOPED_TRACE(c.definition);
    // Settings of the case before would otherwise remain, and a refused definition could not be
    // seen to leave the variable unset.
    Wallpaper_Reset();
    Fired().clear();
    EXPECT_EQ(SetConfig(c.definition), c.error);
    if (c.settings != nullptr) {
      EXPECT_TRUE(SameJson(VariableText("wallpaper_config"), c.settings)) << VariableText("wallpaper_config");
      EXPECT_EQ(Fired(), std::vector<int32_t>{kWallpaperSettingsEvent});
    } else {
      EXPECT_EQ(VariableText("wallpaper_config"), "null") << "a bad definition changes nothing";
      EXPECT_TRUE(Fired().empty());
    }
  }
}

TEST_F(WallpaperTest, HostPacketsAreHandledWholeAndInOrder) {
  ASSERT_EQ(SetConfig(R"([{"name": "speed", "value": 3}])"), "");
  StartLink();
  ASSERT_EQ(SetSubscriptions(R"(["desktop_mouse"])"), "");
  // The definition was set before the link existed, yet the first packet after the ping is this
  // one. The definition goes to the host only when the host says "connected", at the end of this
  // test.
  EXPECT_EQ(HostReads(),
            R"({"type":"subscriptions","value":{"subscriber":"win_runner","subscriptions":["desktop_mouse"]}})");
  Fired().clear();

  const std::string update = Packet(R"({"type": "config_update", "value": {"speed": 7}})");
  // Nine bytes are the four of the length and five of the JSON text, so the size is known but the
  // packet is incomplete. The passes that follow must keep the bytes without raising an event.
  Send(host_, update.substr(0, 9));
  for (int i = 0; i < 20; ++i) Wallpaper_ProcessNetwork();
  EXPECT_TRUE(Fired().empty()) << "half a packet waits";
  Send(host_, update.substr(9));
  ASSERT_TRUE(ProcessUntil([] { return !Fired().empty(); }));
  EXPECT_EQ(VariableText("wallpaper_config"), R"({"speed":7})");

  Fired().clear();
  // All three packets go out in one write. The unknown type in the middle raises no event and must
  // not stop the one behind it, so exactly two events arrive, in sending order.
  Send(host_, Packet(R"({"type": "subscription_data", "value": {"x": 1}})") + Packet(R"({"type": "unknown"})") +
                  Packet(R"({"type": "config_update", "value": {"speed": 8}})"));
  ASSERT_TRUE(ProcessUntil([] { return Fired().size() == 2; }));
  EXPECT_EQ(Fired(), (std::vector<int32_t>{kWallpaperDataEvent, kWallpaperSettingsEvent}));
  EXPECT_EQ(VariableText("wallpaper_subscription_data"), R"({"x":1})");

  Fired().clear();
  Send(host_, Packet(R"({"type": "config_reset"})"));
  ASSERT_TRUE(ProcessUntil([] { return !Fired().empty(); }));
  // The host had changed the speed to 7 and then 8; a reset returns to 3, the value in the
  // definition. The settings are then sent back, while the updates were not echoed, since this is
  // the next packet the host reads.
  EXPECT_EQ(VariableText("wallpaper_config"), R"({"speed":3})");
  EXPECT_EQ(HostReads(), R"({"type":"config","value":{"speed":3}})");

  Send(host_, Packet(R"({"type": "connected"})"));
  const std::vector<std::string> expected = {
      R"({"type":"config_definition","value":[{"name":"speed","value":3}]})",
      R"({"type":"config","value":{"speed":3}})",
      R"({"type":"subscriptions","value":{"subscriber":"win_runner","subscriptions":["desktop_mouse"]}})"};
  ASSERT_TRUE(ProcessUntil([this] { return Readable(host_, 0); }));
  for (const std::string& e : expected) {
    const std::string read = HostReads();
    EXPECT_TRUE(SameJson(read, e.c_str())) << read;
  }
}

TEST_F(WallpaperTest, SubscriptionsSwitchTheDesktopMouseOnlyInWallpaperMode) {
  EXPECT_EQ(SetSubscriptions(R"(["desktop_mouse"])"), "");
  EXPECT_FALSE(Wallpaper_DesktopMouseHook) << "outside live-wallpaper mode the call does nothing";
  EXPECT_EQ(VariableText("wallpaper_subscription_data"), "null");
  Options_WallpaperMode = true;
  EXPECT_EQ(SetSubscriptions(R"(["weather", "desktop_mouse"])"), "");
  EXPECT_TRUE(Wallpaper_DesktopMouseHook);
  // Subscribing turns the data from unset into an empty struct, before the host has sent any.
  EXPECT_EQ(VariableText("wallpaper_subscription_data"), "{}");
  // A new list replaces the old one, so leaving out desktop_mouse switches the hook off again.
  EXPECT_EQ(SetSubscriptions(R"(["weather"])"), "");
  EXPECT_FALSE(Wallpaper_DesktopMouseHook);
  EXPECT_EQ(SetSubscriptions(R"([1])"),
            "Error in LiveWallpaper subscriptions definition. Array members should be strings.");
}

TEST_F(WallpaperTest, PingsKeepTheLinkAliveAndLostLinksComeBack) {
  StartLink();
  // The first ping went out at the starting time. Half of the ten seconds must not bring another,
  // and the second half, which reaches exactly ten, must.
  g_clock += 5000000;
  Wallpaper_ProcessNetwork();
  EXPECT_FALSE(Readable(host_, 50)) << "no ping before 10 s";
  g_clock += 5000000;
  Wallpaper_ProcessNetwork();
  EXPECT_EQ(ReadN(host_, 20), Packet("{\"type\": \"ping\"}"));

  // Four ff bytes read as a signed length are -1. The link has to be closed, because no amount of
  // further data could complete such a packet.
  Send(host_, "\xff\xff\xff\xff{}");
  ASSERT_TRUE(ProcessUntil([this] { return manager_->socket == nullptr; })) << "a negative length closes";
}

TEST_F(WallpaperTest, AFailedPingDropsTheSocketAndReconnectsTenSecondsLater) {
  const int port = sockettest::ClosedPort();
  StartManager(port);
  const std::string connecting = "Connecting to 127.0.0.1:" + std::to_string(port) + "...\n";
  log.Clear();
  Wallpaper_ProcessNetwork();
  EXPECT_EQ(manager_->socket, nullptr);
  EXPECT_NE(log.Text().find(connecting), std::string::npos) << log.Text();
  log.Clear();
  // One microsecond short of ten seconds nothing may be logged, and the single one added below
  // makes the wait exactly ten. The comparison therefore includes the limit itself.
  g_clock += 9999999;
  Wallpaper_ProcessNetwork();
  EXPECT_EQ(log.Text(), "");
  g_clock += 1;
  Wallpaper_ProcessNetwork();
  EXPECT_NE(log.Text().find(connecting), std::string::npos) << log.Text();
}

}  // namespace wallpaper_test
