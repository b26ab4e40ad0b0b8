// The live-wallpaper link: the two built-ins that declare the game's
// settings and its subscriptions, the two read-only variables holding the
// current settings and the latest subscription data, and the connection to
// the wallpaper host (length-prefixed JSON packets over loopback TCP, kept
// alive with pings). Invariants: the held settings and data structs stay
// reachable for the collector while held; a length from the host is never
// trusted beyond kWallpaperMaxPacket; bytes of an incomplete packet are kept
// for the next pass; nothing is sent outside live-wallpaper mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/value/RValue.h"

class zqrSocket;

constexpr int32_t kWallpaperPort = 38183;
constexpr int32_t kWallpaperMaxPacket = 16 * 1024 * 1024;
constexpr int32_t kWallpaperSettingsEvent = 79;  // Other event: settings changed
constexpr int32_t kWallpaperDataEvent = 81;      // Other event: subscription data arrived

// The desktop mouse input the "desktop_mouse" subscription asks for. This
// build has no desktop to hook: the request is only recorded.
extern bool Wallpaper_DesktopMouseHook;
// Fires the settings and data events on every instance; tests replace it.
extern void (*Wallpaper_PerformEvent)(int32_t type, int32_t number);

class NetworkManager {
 public:
  NetworkManager();
  ~NetworkManager();
  NetworkManager(const NetworkManager&) = delete;
  NetworkManager& operator=(const NetworkManager&) = delete;

  // Opens the connection unless there is one; does not wait for it.
  void Connect();
  // End of each update phase: the ping when due (reconnecting first), then
  // every whole packet that arrived.
  void Process();
  // One length-prefixed packet: the send's result, -1 without a socket.
  int64_t Send(const char* text, int32_t length);
  void DropSocket();

  std::unique_ptr<zqrSocket> socket;
  int32_t receiveChunk = 65536;
  int64_t lastPingTime = 0;
  std::string host = "127.0.0.1";
  int32_t port = kWallpaperPort;
  int64_t pingInterval = 10000000;
  std::string pending;  // bytes of packets not yet whole
  // The clock in microseconds; null: Timing_Microseconds.
  int64_t (*now)() = nullptr;
};

// The manager of live-wallpaper mode (null outside it).
NetworkManager* Wallpaper_Manager();
// Makes the manager and connects (start-up in live-wallpaper mode).
void Wallpaper_StartNetwork();
// The frame's call at the end of the update phase.
void Wallpaper_ProcessNetwork();
// Replaces the manager (tests; null removes it).
void Wallpaper_SetManager(std::unique_ptr<NetworkManager> manager);

// Takes whole packets from the front of pending, handing each text on.
// False when a length is negative or above kWallpaperMaxPacket: the
// connection cannot be trusted and must close. Incomplete bytes stay.
template <class Handle>
bool Wallpaper_TakePackets(std::string* pending, Handle handle) {
  while (pending->size() >= 4) {
    const auto* b = reinterpret_cast<const uint8_t*>(pending->data());
    const int32_t n = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    if (n < 0 || n > kWallpaperMaxPacket) return false;
    if (pending->size() - 4 < size_t(n)) return true;
    std::string text = pending->substr(4, size_t(n));
    pending->erase(0, size_t(n) + 4);
    handle(text);
  }
  return true;
}

// One packet from the host (raises script errors for bad JSON).
void Wallpaper_HandlePacket(const std::string& text);

// The two built-ins, as the "Networking.." list ends with them.
void F_WallpaperSetConfig(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_WallpaperSetSubscriptions(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// wallpaper_config, then wallpaper_subscription_data.
void Wallpaper_RegisterVariables();
// Their getters: the held struct, or undefined.
bool Wallpaper_GetConfig(CInstance* self, int32_t arrayIndex, RValue* out);
bool Wallpaper_GetSubscriptionData(CInstance* self, int32_t arrayIndex, RValue* out);
// Everything held forgotten (game end, tests).
void Wallpaper_Reset();
