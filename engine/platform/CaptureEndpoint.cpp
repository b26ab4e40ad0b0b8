// The scripted capture system. A device's packets live in the device, so a
// test may queue them before or after the endpoint opens; an endpoint holds
// its device alive, so removing a device from the list never leaves an
// open endpoint dangling.
#include "engine/platform/CaptureEndpoint.h"

#include <algorithm>
#include <mutex>

#include "engine/platform/Backend.h"

// Plays queued packets back through the capture interface. Enumerate takes a snapshot of the
// device list, and OpenEndpoint wraps one entry of it in an endpoint that shares the Device with
// the system, so QueuePacket on one side and GetPacket on the other meet in the same queue. The
// device's mutex guards that queue and the open and started flags; the system's own lists have no
// lock. Packets come out in the order they were queued, and only while the device is started.
struct CScriptedCaptureSystem::Device {
  struct Packet {
    std::vector<uint8_t> bytes;
    int32_t frames = 0;
    bool silent = false;
  };
  std::string name;
  AudioEndpointFormat format;
  bool openable = true;
  bool open = false;
  bool started = false;
  std::mutex lock;
  std::deque<Packet> packets;
};

namespace {

class CScriptedCaptureEndpoint final : public CCaptureEndpoint {
 public:
  using Device = CScriptedCaptureSystem::Device;
  CScriptedCaptureEndpoint(std::shared_ptr<Device> device, bool threaded)
      : m_device(std::move(device)), m_threaded(threaded) {}
  ~CScriptedCaptureEndpoint() override {
    std::lock_guard<std::mutex> guard(m_device->lock);
    m_device->open = m_device->started = false;
  }

  // The desired format is ignored: packets come in the format the device was added with, which the
  // caller learns through `actual`. A device already marked open is refused.
  bool Open(const AudioEndpointFormat&, AudioEndpointFormat* actual) override {
    std::lock_guard<std::mutex> guard(m_device->lock);
    if (!m_device->openable || m_device->open) return false;
    m_device->open = true;
    if (actual) *actual = m_device->format;
    return true;
  }
  bool Start() override {
    std::lock_guard<std::mutex> guard(m_device->lock);
    // Copies the open flag, so starting a device that is not open returns false.
    m_device->started = m_device->open;
    return m_device->started;
  }
  void Stop() override {
    std::lock_guard<std::mutex> guard(m_device->lock);
    // The queue is kept, so packets still waiting can be handed over after the next Start.
    m_device->started = false;
  }
  int32_t NextPacketFrames() override {
    std::lock_guard<std::mutex> guard(m_device->lock);
    return m_device->started && !m_device->packets.empty() ? m_device->packets.front().frames : 0;
  }
  bool GetPacket(CapturePacket* packet) override {
    std::lock_guard<std::mutex> guard(m_device->lock);
    if (!m_device->started || m_device->packets.empty()) return false;
    // Moving the packet out of the queue keeps its bytes valid after the lock is released, even
    // while QueuePacket adds more. They last until ReleasePacket or the next successful GetPacket
    // replaces m_held.
    m_held = std::move(m_device->packets.front());
    m_device->packets.pop_front();
    // data() of an empty vector need not be null, so a packet without bytes gets an explicit null.
    packet->data = m_held.bytes.empty() ? nullptr : m_held.bytes.data();
    packet->frames = m_held.frames;
    packet->silent = m_held.silent;
    return true;
  }
  void ReleasePacket() override { m_held = Device::Packet(); }
  bool IsPumped() const override { return !m_threaded; }

 private:
  std::shared_ptr<Device> m_device;
  bool m_threaded;
  Device::Packet m_held;
};

}  // namespace

CCaptureEndpoint::~CCaptureEndpoint() = default;
CCaptureSystem::~CCaptureSystem() = default;
CScriptedCaptureSystem::~CScriptedCaptureSystem() = default;

bool CScriptedCaptureSystem::Enumerate(std::vector<std::string>* names) {
  // A failure leaves both `names` and the previous snapshot as they were, so earlier indices still
  // work.
  if (m_failEnumerate) return false;
  // OpenEndpoint indexes this copy, not the live list: with A and B listed and A then removed,
  // index 1 still opens B.
  m_listed = m_devices;
  names->clear();
  for (const auto& device : m_listed) names->push_back(device->name);
  return true;
}

CCaptureEndpoint* CScriptedCaptureSystem::OpenEndpoint(size_t index) {
  if (index >= m_listed.size()) return nullptr;
  return new CScriptedCaptureEndpoint(m_listed[index], m_threaded);
}

void CScriptedCaptureSystem::AddDevice(const std::string& name, const AudioEndpointFormat& format, bool openable) {
  auto device = std::make_shared<Device>();
  device->name = name;
  device->format = format;
  device->openable = openable;
  m_devices.push_back(std::move(device));
}

// Drops every device of this name from the live list. The last snapshot still holds them, so they
// can be opened until the next successful Enumerate.
void CScriptedCaptureSystem::RemoveDevice(const std::string& name) {
  m_devices.erase(std::remove_if(m_devices.begin(), m_devices.end(), [&](const auto& d) { return d->name == name; }),
                  m_devices.end());
}

void CScriptedCaptureSystem::ClearDevices() { m_devices.clear(); }

// Among devices sharing a name, the one added first is found.
std::shared_ptr<CScriptedCaptureSystem::Device> CScriptedCaptureSystem::Find(const std::string& name) const {
  for (const auto& device : m_devices) {
    if (device->name == name) return device;
  }
  return nullptr;
}

void CScriptedCaptureSystem::QueuePacket(const std::string& name, std::vector<uint8_t> bytes, int32_t frames,
                                         bool silent) {
  std::shared_ptr<Device> device = Find(name);
  // A packet for an unknown name is dropped silently.
  if (!device) return;
  std::lock_guard<std::mutex> guard(device->lock);
  device->packets.push_back({std::move(bytes), frames, silent});
}

bool CScriptedCaptureSystem::IsCapturing(const std::string& name) const {
  std::shared_ptr<Device> device = Find(name);
  if (!device) return false;
  std::lock_guard<std::mutex> guard(device->lock);
  return device->started;
}

// Counts over the live list, so an endpoint still open on a removed device is not included.
int32_t CScriptedCaptureSystem::OpenEndpoints() const {
  int32_t open = 0;
  for (const auto& device : m_devices) {
    std::lock_guard<std::mutex> guard(device->lock);
    open += device->open ? 1 : 0;
  }
  return open;
}

CCaptureSystem* CaptureSystem_CreateDefault() {
  if (Platform_Backend() == PlatformBackend::Desktop) {
    if (CCaptureSystem* sdl = CaptureSystem_CreateSdl()) return sdl;
  }
  return new CScriptedCaptureSystem();
}
