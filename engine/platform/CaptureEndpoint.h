// Sound capture endpoints: the one place the audio library meets the
// system's sound input. A capture system lists its endpoints by name; the
// endpoint at position i of the last list is the one OpenEndpoint(i) opens,
// so names and endpoints stay aligned by construction (an endpoint the
// system cannot name is listed under its id or left out of both). An open
// endpoint hands over packets of whole frames in the format it reported;
// a packet stays valid until it is released. The scripted system serves
// tests and headless runs: its endpoints deliver what the test queued and
// only when the library pumps them, so runs are deterministic.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/AudioEndpoint.h"

struct CapturePacket {
  const uint8_t* data = nullptr;
  int32_t frames = 0;
  bool silent = false;  // the system says the packet is silence
};

class CCaptureEndpoint {
 public:
  virtual ~CCaptureEndpoint();
  // Asks for `desired`; fills `actual` with the format packets come in.
  virtual bool Open(const AudioEndpointFormat& desired, AudioEndpointFormat* actual) = 0;
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  // Frames of the next packet, 0 when none waits.
  virtual int32_t NextPacketFrames() = 0;
  // False when no packet waits.
  virtual bool GetPacket(CapturePacket* packet) = 0;
  virtual void ReleasePacket() = 0;
  // True when packets move only as the library pumps (no capture thread).
  virtual bool IsPumped() const { return false; }
};

class CCaptureSystem {
 public:
  virtual ~CCaptureSystem();
  // The active capture endpoints' names in the system's order; false when
  // the system cannot list them.
  virtual bool Enumerate(std::vector<std::string>* names) = 0;
  // Endpoint `index` of the last Enumerate, or null.
  virtual CCaptureEndpoint* OpenEndpoint(size_t index) = 0;
};

// Named devices, each with the format its packets come in and a queue of
// packets that its open endpoint hands over when pumped.
class CScriptedCaptureSystem final : public CCaptureSystem {
 public:
  struct Device;

  ~CScriptedCaptureSystem() override;
  bool Enumerate(std::vector<std::string>* names) override;
  CCaptureEndpoint* OpenEndpoint(size_t index) override;

  // Appends a device; `openable` false makes its opens fail.
  void AddDevice(const std::string& name, const AudioEndpointFormat& format, bool openable = true);
  void RemoveDevice(const std::string& name);
  void ClearDevices();
  // `bytes` holds `frames` frames of the device's format (or is empty for
  // a silent packet).
  void QueuePacket(const std::string& name, std::vector<uint8_t> bytes, int32_t frames, bool silent = false);
  // Endpoints opened afterwards hand over packets to a capture thread of
  // the library's rather than when pumped.
  void SetThreaded(bool threaded) { m_threaded = threaded; }
  // Whether Enumerate fails.
  void SetFailEnumerate(bool fail) { m_failEnumerate = fail; }
  // Whether the named device's endpoint is open and started.
  bool IsCapturing(const std::string& name) const;
  int32_t OpenEndpoints() const;

 private:
  std::shared_ptr<Device> Find(const std::string& name) const;
  std::vector<std::shared_ptr<Device>> m_devices;
  std::vector<std::shared_ptr<Device>> m_listed;
  bool m_failEnumerate = false;
  bool m_threaded = false;
};

// The SDL2 capture system, or null when the build has no SDL2.
CCaptureSystem* CaptureSystem_CreateSdl();
// The scripted system (empty) on the headless backend, SDL2 on the desktop
// (the scripted one when the build has no SDL2).
CCaptureSystem* CaptureSystem_CreateDefault();
