// The SDL2 controller backend. Devices SDL's game-controller API knows go to
// the standard slots; every other joystick (and a fifth known controller)
// to the pool slots through the joystick API. Devices are matched by SDL's
// instance id, which never repeats, so a device that leaves and comes back
// is a new arrival. Main thread only.
#include "engine/platform/PlatformGamepad.h"

#ifdef ENGINE_HAVE_SDL2
#include <SDL.h>

#include <algorithm>

namespace {

// Keeps a list of open SDL devices, each bound to one slot, and brings it up to date on every
// poll: departures are dropped, new devices are opened, then each open device is read into its
// slot. Start must succeed before a poll does anything, and Stop closes the devices before it
// shuts the subsystem down. The caller owns the slot array and passes it in each time; this side
// remembers only slot numbers. The SDL instance id tells a known device from an arrival.
struct SdlOpenPad {
  SDL_JoystickID id;
  SDL_GameController* controller;  // null: a plain joystick
  SDL_Joystick* joystick;
  int slot;
};

class CSdlGamepads final : public CPlatformGamepads {
 public:
  ~CSdlGamepads() override { Stop(); }

  // Repeated calls are harmless: SDL counts subsystem starts, and m_started keeps this object to
  // one start and one matching quit.
  bool Start() override {
    if (m_started) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    m_started = true;
    return true;
  }

  void Stop() override {
    for (const SdlOpenPad& p : m_open) Close(p);
    m_open.clear();
    if (m_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_started = false;
  }

  // The order matters: SDL refreshes its state, departures free their entries, arrivals fill
  // slots, and only then is everything read, so a new device has values in the same poll.
  void Poll(PlatformPadSlot* slots, int count) override {
    if (!m_started) return;
    count = std::min(count, kPlatformPadMaxSlots);
    SDL_GameControllerUpdate();
    // Taken before any removal, so a slot emptied below still counts as occupied. If the pad in
    // slot 1 leaves while another arrives, the newcomer cannot take slot 1 until the next poll.
    bool freeBefore[kPlatformPadMaxSlots];
    std::fill(freeBefore, freeBefore + kPlatformPadMaxSlots, true);
    for (const SdlOpenPad& p : m_open) freeBefore[p.slot] = false;
    // Removals first; their slots wait for the next poll.
    for (size_t i = 0; i < m_open.size();) {
      const SdlOpenPad& p = m_open[i];
      const bool attached = p.controller != nullptr ? SDL_GameControllerGetAttached(p.controller) == SDL_TRUE
                                                    : SDL_JoystickGetAttached(p.joystick) == SDL_TRUE;
      // A device whose slot lies beyond a smaller count is closed as well, which keeps the final
      // read loop inside the caller's array.
      if (attached && p.slot < count) {
        ++i;
        continue;
      }
      if (p.slot < count) slots[p.slot] = PlatformPadSlot{};
      Close(p);
      // The index stays put because erase moves the next entry into its place.
      m_open.erase(m_open.begin() + std::ptrdiff_t(i));
    }
    const int devices = SDL_NumJoysticks();
    for (int device = 0; device < devices; ++device) {
      const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
      // A negative id means SDL could not name the device. Known ids are skipped so that nothing
      // is opened twice.
      if (id < 0 || std::any_of(m_open.begin(), m_open.end(), [id](const SdlOpenPad& p) { return p.id == id; }))
        continue;
      Arrive(device, id, slots, count, freeBefore);
    }
    for (const SdlOpenPad& p : m_open) Read(p, &slots[p.slot]);
  }

  void SetVibration(int slot, float left, float right) override {
    for (const SdlOpenPad& p : m_open) {
      if (p.slot != slot || p.controller == nullptr) continue;
      // Clamping comes before the cast because an out-of-range float to integer conversion is
      // undefined; 0.5 becomes 32767.
      const auto level = [](float v) { return Uint16(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
      // Sent every step: a short duration stops the motors when the game stops sending.
      SDL_GameControllerRumble(p.controller, level(left), level(right), 100);
    }
  }

 private:
  // A controller handle owns the joystick obtained from it, so only the controller is closed in
  // that case.
  static void Close(const SdlOpenPad& p) {
    if (p.controller != nullptr) {
      SDL_GameControllerClose(p.controller);
    } else if (p.joystick != nullptr) {
      SDL_JoystickClose(p.joystick);
    }
  }

  // Searches first up to but not including last. A slot must have been free when the poll began
  // and must not have been taken by an earlier arrival in the same poll; -1 means none is left.
  int FreeSlot(int first, int last, const bool* freeBefore) const {
    for (int slot = first; slot < last; ++slot) {
      if (!freeBefore[slot]) continue;
      if (std::none_of(m_open.begin(), m_open.end(), [slot](const SdlOpenPad& p) { return p.slot == slot; }))
        return slot;
    }
    return -1;
  }

  // A known controller tries slots 0 to 3 first; if those are taken it goes on to the pool and is
  // opened as a plain joystick. The device is added to m_open only when it is open and its slot is
  // prepared.
  void Arrive(int device, SDL_JoystickID id, PlatformPadSlot* slots, int count, const bool* freeBefore) {
    SdlOpenPad pad{id, nullptr, nullptr, -1};
    if (SDL_IsGameController(device) == SDL_TRUE) {
      pad.slot = FreeSlot(0, std::min(count, kPlatformPadStandardSlots), freeBefore);
      if (pad.slot >= 0) {
        pad.controller = SDL_GameControllerOpen(device);
        pad.joystick = pad.controller != nullptr ? SDL_GameControllerGetJoystick(pad.controller) : nullptr;
        // A device that fails to open is not recorded, so the next poll tries it again.
        if (pad.controller == nullptr) return;
      }
    }
    if (pad.slot < 0) {
      pad.slot = FreeSlot(kPlatformPadStandardSlots, count, freeBefore);
      if (pad.slot < 0) return;  // no slot: the device is not read
      pad.joystick = SDL_JoystickOpen(device);
      if (pad.joystick == nullptr) return;
    }
    PlatformPadSlot& s = slots[pad.slot];
    s = PlatformPadSlot{};
    s.connected = true;
    const char* name = pad.controller != nullptr ? SDL_GameControllerName(pad.controller) : SDL_JoystickName(pad.joystick);
    s.name = name != nullptr ? name : "";
    if (pad.controller != nullptr) {
      s.buttons.assign(16, 0.0f);
      s.axes.assign(4, 0.0f);
    } else {
      s.hasGuid = true;
      PlatformPad_GuidOf(SDL_JoystickGetVendor(pad.joystick), SDL_JoystickGetProduct(pad.joystick), s.guid);
      // SDL reports an error as a negative count, which the clamp turns into an empty array. These
      // sizes also bound the loops in Read.
      s.buttons.assign(size_t(std::clamp(SDL_JoystickNumButtons(pad.joystick), 0, kPlatformPadMaxButtons)), 0.0f);
      s.axes.assign(size_t(std::clamp(SDL_JoystickNumAxes(pad.joystick), 0, kPlatformPadMaxAxes)), 0.0f);
      s.hats.assign(size_t(std::clamp(SDL_JoystickNumHats(pad.joystick), 0, kPlatformPadMaxHats)), 0);
    }
    m_open.push_back(pad);
  }

  static void Read(const SdlOpenPad& p, PlatformPadSlot* s) {
    if (p.controller != nullptr) {
      PlatformControllerReading r{};
      // The casts rely on SDL numbering its buttons and axes in the order that
      // PlatformControllerReading lists them.
      for (int b = 0; b < 15; ++b)
        r.buttons[b] = SDL_GameControllerGetButton(p.controller, SDL_GameControllerButton(b)) != 0;
      for (int a = 0; a < 6; ++a) r.axes[a] = SDL_GameControllerGetAxis(p.controller, SDL_GameControllerAxis(a));
      s->buttons.resize(16);
      s->axes.resize(4);
      PlatformPad_StandardLayout(r, s->buttons.data(), s->axes.data());
      return;
    }
    for (size_t b = 0; b < s->buttons.size(); ++b)
      s->buttons[b] = SDL_JoystickGetButton(p.joystick, int(b)) != 0 ? 1.0f : 0.0f;
    // Dividing by 32767 takes -32768 slightly below -1, which the clamp brings back.
    for (size_t a = 0; a < s->axes.size(); ++a)
      s->axes[a] = std::clamp(float(SDL_JoystickGetAxis(p.joystick, int(a))) / 32767.0f, -1.0f, 1.0f);
    // SDL's hat bits are the same four directions.
    for (size_t h = 0; h < s->hats.size(); ++h) s->hats[h] = int32_t(SDL_JoystickGetHat(p.joystick, int(h)) & 15);
  }

  bool m_started = false;
  std::vector<SdlOpenPad> m_open;
};

}  // namespace

// The instance is made on the first call and shared by later ones; creating it does not start SDL,
// which waits for Start.
CPlatformGamepads* PlatformGamepads_Desktop() {
  // Never destroyed: SDL may be gone by the time static objects are.
  static CSdlGamepads* const pads = new CSdlGamepads();
  return pads;
}

#else

CPlatformGamepads* PlatformGamepads_Desktop() { return nullptr; }

#endif
