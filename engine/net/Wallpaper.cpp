// The live-wallpaper link. Settings and subscription data are engine structs
// held in the global container while they are current, so the collector
// keeps them; packet texts are built with json-c from those values. The
// host's packets arrive as a signed 4-byte length and JSON text; a length
// the host could not honestly send closes the connection (the next ping
// reconnects) instead of making us wait for or allocate it.
#include "engine/net/Wallpaper.h"

#include <json-c/json.h>
#include <sys/socket.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "engine/data/Json.h"
#include "engine/net/NetAddress.h"
#include "engine/net/Socket.h"
#include "engine/net/SocketTable.h"
#include "engine/object/EventDispatch.h"
#include "engine/object/ObjectType.h"
#include "engine/platform/Console.h"
#include "engine/script/CompiledScript.h"
#include "engine/script/datafile/GameOptions.h"
#include "engine/value/ClockUtil.h"
#include "engine/value/Error.h"
#include "engine/value/GCHolders.h"
#include "engine/value/ObjectBase.h"
#include "engine/value/Variable.h"

bool Wallpaper_DesktopMouseHook = false;
void (*Wallpaper_PerformEvent)(int32_t type, int32_t number) = &PerformEvent_AllInstances;

namespace {

// The definition and subscription texts are kept after they are sent, because a "connected" packet
// makes Wallpaper_HandlePacket send them again. WpSend skips one that is still unset.
std::optional<std::string> g_wpDefinitionText;
// The settings as F_WallpaperSetConfig first built them, kept as text so that later changes to the
// held struct cannot reach them. "config_reset" parses a fresh struct from this text.
std::optional<std::string> g_wpInitialSettingsText;
std::optional<std::string> g_wpSubscriptionsText;
ZqrObjectBase* g_wpSettings = nullptr;  // the settings holder's value; null: no holder
ZqrObjectBase* g_wpData = nullptr;      // the subscription-data holder's value
std::unique_ptr<NetworkManager> g_wpManager;

// Keeps *slot's struct reachable while it is held, releasing the old one.
void WpHold(ZqrObjectBase** slot, ZqrObjectBase* object) {
  // Removal needs the container to exist; without it the holder is still cleared or replaced.
  if (*slot != nullptr && GlobalObjectContainer != nullptr) ObjectContainer_Remove(*slot);
  *slot = object;
  if (object != nullptr) GlobalContainer_Add(object);
}

ZqrObjectBase* WpNewStruct() {
  ZqrObjectBase* o = ZqrObjectBase_NewPooled(ScriptSlotHint, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
  Struct_InitPlainObject(o);
  o->m_className = "___struct___";
  return o;
}

// A null pointer counts as no struct, and so does an object of another kind.
bool WpIsStruct(const RValue* v) {
  return v != nullptr && RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr &&
         ZqrObjectBase_GetKind(v->obj) == OBJECT_KIND_STRUCT;
}

// A member that exists but is unset counts as missing, so callers need only one null test.
const RValue* WpMember(ZqrObjectBase* o, const char* name) {
  const RValue* v = o->FindNamedVariable(name);
  return v != nullptr && RValue_Kind(v) != VALUE_UNSET ? v : nullptr;
}

// Consumes the caller's reference: the put releases the tree once its text is written, so o must
// not be used afterwards.
std::string WpText(json_object* o) {
  std::string text = Json_Write(o, false);
  json_object_put(o);
  return text;
}

// {"type": type, "value": value} as text.
std::string WpPacketText(const char* type, json_object* value) {
  // json_object_object_add takes over the reference to value, so callers must not release it; the
  // put in WpText then frees the whole packet.
  json_object* o = json_object_new_object();
  json_object_object_add(o, "type", json_object_new_string(type));
  json_object_object_add(o, "value", value);
  return WpText(o);
}

json_object* WpStructJson(ZqrObjectBase* o) {
  RValue v{};
  RValue_InitObject(&v, o);
  return Json_FromRValue("", &v);
}

// Turns the definition array into a settings struct, one level of nesting per call. For example, a
// section named "a" whose children hold "b" with value 3, followed by a plain entry "c" with value
// true, gives {a: {b: 3}, c: 1}.
bool WpBuildConfig(ZqrObjectBase* target, const RValue* entries) {
  const CountedArray* array = entries->arr;
  const int32_t count = array != nullptr ? array->length : 0;
  for (int32_t i = 0; i < count; ++i) {
    const RValue* entry = &array->items[i];
    if (!WpIsStruct(entry)) {
      Error_Raise("Error in LiveWallpaper config definition. Array members should be objects.");
      return false;
    }
    const RValue* type = WpMember(entry->obj, "type");
    const char* typeText = type != nullptr ? RValue_StringText(type) : nullptr;
    const bool section = typeText != nullptr && std::string(typeText) == "section";
    const RValue* nameValue = WpMember(entry->obj, "name");
    const char* name = nameValue != nullptr ? RValue_StringText(nameValue) : nullptr;
    const RValue* value = WpMember(entry->obj, "value");
    const RValue* children = WpMember(entry->obj, "children");
    // A section without children falls through and is handled as a plain entry, which needs a name
    // and a value of its own.
    if (section && children != nullptr) {
      if (RValue_Kind(children) != VALUE_ARRAY) {
        Error_Raise("Error in LiveWallpaper config definition. Expected array in children property in section.");
        return false;
      }
      ZqrObjectBase* child = WpNewStruct();
      RValue childValue{};
      RValue_InitObject(&childValue, child);
      if (!WpBuildConfig(child, children)) return false;
      // A section with no name is still walked, so errors among its children are reported, but its
      // struct is then dropped.
      if (name != nullptr) target->SetNamedValue(name, &childValue, RVALUE_FLAG_ALL_PROPERTIES);
      continue;
    }
    // An entry lacking a name or a value adds nothing and is not an error.
    if (name == nullptr || value == nullptr) continue;
    switch (RValue_Kind(value)) {
      case VALUE_REAL:
      case VALUE_STRING:
      case VALUE_INT32:
      case VALUE_INT64:
        target->SetNamedValue(name, value, RVALUE_FLAG_ALL_PROPERTIES);
        break;
      case VALUE_BOOL: {
        RValue real{};
        // Booleans are stored as the real 1 or 0. A nonzero value in either member counts as true.
        RValue_InitReal(&real, value->real != 0 || value->i32 != 0 ? 1.0 : 0.0);
        target->SetNamedValue(name, &real, RVALUE_FLAG_ALL_PROPERTIES);
        break;
      }
      default:
        Error_Raise("Error in LiveWallpaper config definition. Unsupported value of property '%s' of kind '%i'.", name,
                    int(RValue_Kind(value)));
        // The false passes up through each enclosing section to F_WallpaperSetConfig, which then
        // leaves the earlier settings in place.
        return false;
    }
  }
  return true;
}

// Live-wallpaper mode with a manager: the packet goes out.
void WpSend(const std::optional<std::string>& text) {
  // The mode test stands here, so built-ins and packet handling can call this freely outside
  // live-wallpaper mode. The result of Send is ignored; a connection that no longer takes data is
  // dropped when the ping in Process fails.
  if (!Options_WallpaperMode || g_wpManager == nullptr || !text) return;
  g_wpManager->Send(text->data(), int32_t(text->size()));
}

void WpSendSettings() {
  if (g_wpSettings == nullptr) return;
  WpSend(WpPacketText("config", WpStructJson(g_wpSettings)));
}

// A received value replaces the held struct and fires the event.
void WpApply(ZqrObjectBase** holder, const RValue* value, int32_t event) {
  // Without a holder the packet is ignored: settings need an earlier F_WallpaperSetConfig,
  // subscription data an earlier F_WallpaperSetSubscriptions.
  if (*holder == nullptr) return;
  if (!WpIsStruct(value)) {
    Error_Raise("Error in LiveWallpaper config update. Expected object as argument.");
    return;
  }
  // The new struct is held before the event fires, so handlers that read the variable see the new
  // value. Holding it also keeps it reachable after the packet it came from is freed.
  WpHold(holder, value->obj);
  Wallpaper_PerformEvent(EVENT_OTHER, event);
}

int64_t WpNow(const NetworkManager* m) { return m->now != nullptr ? m->now() : Timing_Microseconds(); }

}  // namespace

void F_WallpaperSetConfig(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, 0);
  if (argc < 1 || RValue_Kind(&args[0]) != VALUE_ARRAY) {
    Error_Raise("Error in LiveWallpaper config definition. Expected array.");
    return;
  }
  // The struct is built completely before any global changes, so a bad definition leaves the
  // earlier settings and texts untouched.
  ZqrObjectBase* built = WpNewStruct();
  if (!WpBuildConfig(built, &args[0])) {
    Error_Raise("Error parsing LiveWallpaper initial config.");
    return;
  }
  g_wpDefinitionText = WpPacketText("config_definition", Json_FromRValue("", &args[0]));
  WpHold(&g_wpSettings, built);
  // The snapshot is taken before the event, because a handler may change the struct and
  // "config_reset" must return to the values declared here.
  g_wpInitialSettingsText = WpText(WpStructJson(built));
  Wallpaper_PerformEvent(EVENT_OTHER, kWallpaperSettingsEvent);
  WpSend(g_wpDefinitionText);
  // Reads the holder again after the event, so changes made by its handlers are part of what is
  // sent.
  WpSendSettings();
}

void F_WallpaperSetSubscriptions(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(result, 0);
  if (!Options_WallpaperMode) return;
  json_object* names = json_object_new_array();
  bool mouse = false;
  // A missing or non-array argument counts as an empty list, which is still sent and replaces the
  // earlier subscriptions.
  const CountedArray* array = argc >= 1 && RValue_Kind(&args[0]) == VALUE_ARRAY ? args[0].arr : nullptr;
  const int32_t count = array != nullptr ? array->length : 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = RValue_Kind(&array->items[i]) == VALUE_STRING ? RValue_StringText(&array->items[i]) : nullptr;
    if (name == nullptr) {
      // Nothing else owns the array yet, so it must be released by hand here. Further down, value
      // takes it over.
      json_object_put(names);
      Error_Raise("Error in LiveWallpaper subscriptions definition. Array members should be strings.");
      return;
    }
    if (std::string(name) == "desktop_mouse") {
      mouse = true;
      Wallpaper_DesktopMouseHook = true;
    }
    json_object_array_add(names, json_object_new_string(name));
  }
  // Cleared only after the whole list was read without finding the name, so an earlier request
  // ends when a new list omits it.
  if (!mouse) Wallpaper_DesktopMouseHook = false;
  json_object* value = json_object_new_object();
  json_object_object_add(value, "subscriber", json_object_new_string("win_runner"));
  json_object_object_add(value, "subscriptions", names);
  g_wpSubscriptionsText = WpPacketText("subscriptions", value);
  // An empty struct creates the holder that WpApply requires before it accepts
  // "subscription_data", and discards data of earlier subscriptions.
  WpHold(&g_wpData, WpNewStruct());
  WpSend(g_wpSubscriptionsText);
}

void Wallpaper_HandlePacket(const std::string& text) {
  RValue packet{};
  RValue_InitUndefined(&packet);
  if (!Json_Parse(&packet, text.c_str())) {
    RValue_Free(&packet);
    Error_Raise("JSON parse error of packet.");
    return;
  }
  if (!WpIsStruct(&packet)) {
    RValue_Free(&packet);
    Error_Raise("Unsupported structure of packet.");
    return;
  }
  // The looked-up values belong to the packet, so the packet is freed only after the last use of
  // them.
  const RValue* typeValue = WpMember(packet.obj, "type");
  const char* typeText = typeValue != nullptr && RValue_Kind(typeValue) == VALUE_STRING ? RValue_StringText(typeValue)
                                                                                       : nullptr;
  const RValue* value = WpMember(packet.obj, "value");
  const std::string type = typeText != nullptr ? typeText : "";
  // A packet whose type is missing or not a string is ignored, as is one with an unknown type;
  // neither raises an error.
  if (typeText == nullptr) {
  } else if (type == "config_update") {
    if (value != nullptr) WpApply(&g_wpSettings, value, kWallpaperSettingsEvent);
  } else if (type == "subscription_data") {
    if (value != nullptr) WpApply(&g_wpData, value, kWallpaperDataEvent);
  } else if (type == "config_reset") {
    RValue initial{};
    RValue_InitUndefined(&initial);
    // Each reset parses the text anew, so the struct handed to the game is never the one from an
    // earlier reset. With no settings declared yet there is no text, and the error is raised.
    if (!g_wpInitialSettingsText || !Json_Parse(&initial, g_wpInitialSettingsText->c_str())) {
      RValue_Free(&initial);
      RValue_Free(&packet);
      Error_Raise("JSON parse error of LiveWallpaper config update.");
      return;
    }
    WpApply(&g_wpSettings, &initial, kWallpaperSettingsEvent);
    RValue_Free(&initial);
    // The host does not know the restored values, so they are sent back to it.
    WpSendSettings();
  } else if (type == "connected") {
    // Values from the host are applied first, so the settings sent two steps below already contain
    // them. The definition goes out ahead of the settings it describes.
    if (value != nullptr) WpApply(&g_wpSettings, value, kWallpaperSettingsEvent);
    WpSend(g_wpDefinitionText);
    WpSendSettings();
    WpSend(g_wpSubscriptionsText);
  }
  RValue_Free(&packet);
}

bool Wallpaper_GetConfig(CInstance*, int32_t, RValue* out) {
  // The previous content of out is released before it is overwritten.
  RValue_Free(out);
  out->flags = 0;
  if (g_wpSettings != nullptr) {
    RValue_InitObject(out, g_wpSettings);
  } else {
    RValue_InitUndefined(out);
  }
  return true;
}

bool Wallpaper_GetSubscriptionData(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  out->flags = 0;
  if (g_wpData != nullptr) {
    RValue_InitObject(out, g_wpData);
  } else {
    RValue_InitUndefined(out);
  }
  return true;
}

void Wallpaper_RegisterVariables() {
  BuiltinVariable_Register("wallpaper_config", &Wallpaper_GetConfig, nullptr, false);
  BuiltinVariable_Register("wallpaper_subscription_data", &Wallpaper_GetSubscriptionData, nullptr, false);
}

// Only the held values and texts go; the manager and its connection stay. Packets with settings or
// data are then ignored until the built-ins create the holders again.
void Wallpaper_Reset() {
  WpHold(&g_wpSettings, nullptr);
  WpHold(&g_wpData, nullptr);
  g_wpDefinitionText.reset();
  g_wpInitialSettingsText.reset();
  g_wpSubscriptionsText.reset();
  Wallpaper_DesktopMouseHook = false;
}

// ---- the connection ------------------------------------------------------------

NetworkManager::NetworkManager() = default;
// Defined here because the header only declares zqrSocket, and unique_ptr needs the complete type
// to delete it.
NetworkManager::~NetworkManager() = default;

// The buffered bytes must go with the socket: half a packet from the old stream would otherwise be
// joined to the new one, and its length misread.
void NetworkManager::DropSocket() {
  socket.reset();
  pending.clear();
}

void NetworkManager::Connect() {
  if (socket != nullptr) return;
  socket = std::make_unique<zqrSocket>(eSocketType_tcp);
  Network_StartWinsock();
  socket->AllocReceiveBuffer(receiveChunk);
  socket->CreateHandle();
  Platform_ConsolePrintf(PlatformConsole::Output, "Connecting to %s:%i...\n", host.c_str(), port);
  const bool savedAsync = g_network_async_connect;
  // The process-wide flag is switched only for this call, so the frame does not wait for the host,
  // and then put back for the game's own sockets.
  g_network_async_connect = true;
  const int32_t rc = socket->Connect(host.c_str(), port);
  g_network_async_connect = savedAsync;
  if (rc < 0) {
    Platform_ConsolePrintf(PlatformConsole::Output, "Error connecting socket to %s:%i. Error code: %i, errno: %i!\n",
                           host.c_str(), port, rc, errno);
    // Without a socket, the next due ping calls Connect again.
    DropSocket();
  }
}

int64_t NetworkManager::Send(const char* text, int32_t length) {
  if (socket == nullptr) return -1;
  std::string packet(4, '\0');
  // The length goes out lowest byte first and does not count itself: 300 is sent as 2C 01 00 00,
  // followed by 300 bytes of text.
  for (int i = 0; i < 4; ++i) packet[size_t(i)] = char(uint32_t(length) >> (8 * i));
  packet.append(text, size_t(length));
  const int64_t rc = socket->SendBytes(packet.data(), int64_t(packet.size()));
  if (rc < 0) Platform_ConsolePrintf(PlatformConsole::Output, "Error sending packet. Error code: %i!\n", int(rc));
  return rc;
}

void NetworkManager::Process() {
  const int64_t t = WpNow(this);
  if (t - lastPingTime >= pingInterval) {
    // Set before connecting, so a failed attempt also waits a full interval. At the default of
    // 10,000,000 microseconds, a ping at 30,000,000 makes the next one due at 40,000,000.
    lastPingTime = t;
    Connect();
    if (socket == nullptr) return;
    static const char kPing[] = "{\"type\": \"ping\"}";
    // The terminating zero is left out: 16 characters are sent behind the 4-byte length.
    if (Send(kPing, int32_t(sizeof kPing - 1)) < 0) {
      DropSocket();
      return;
    }
  }
  if (socket == nullptr || socket->BytesAvailable() <= 0) return;
  std::vector<uint8_t> chunk(static_cast<size_t>(receiveChunk));
  for (;;) {
    // MSG_DONTWAIT keeps the frame from blocking once the arrived bytes are used up; the read that
    // finds nothing more ends the loop.
    const int64_t n = socket->ReadBytes(chunk.data(), receiveChunk, MSG_DONTWAIT);
    if (n <= 0) break;
    Platform_ConsolePrintf(PlatformConsole::Output, "NetworkManager::Process, read %i bytes.\n", int(n));
    // A packet may span several reads. One of 4 + 10 bytes that arrives as 6 and then 8 stays in
    // pending after the first read and is taken after the second.
    pending.append(reinterpret_cast<const char*>(chunk.data()), size_t(n));
    // Handling may raise a script error: each packet leaves pending first.
    const bool sound = Wallpaper_TakePackets(&pending, [](const std::string& text) {
      Platform_ConsolePrintf(PlatformConsole::Output, "NetworkManager::Process, processing message of %i bytes: %s.\n",
                             int(text.size()), text.c_str());
      Wallpaper_HandlePacket(text);
    });
    // After a bad length the start of the next packet cannot be found, so the stream is given up
    // as a whole.
    if (!sound) {
      DropSocket();
      return;
    }
  }
}

NetworkManager* Wallpaper_Manager() { return g_wpManager.get(); }

void Wallpaper_StartNetwork() {
  g_wpManager = std::make_unique<NetworkManager>();
  g_wpManager->Connect();
}

void Wallpaper_ProcessNetwork() {
  if (g_wpManager != nullptr) g_wpManager->Process();
}

void Wallpaper_SetManager(std::unique_ptr<NetworkManager> manager) { g_wpManager = std::move(manager); }
