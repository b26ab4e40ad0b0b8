// Speaker set-up: the panned speakers of a device's format, in increasing
// angle, and the 512-direction panning table built from them. Every row
// spreads unit power over the two speakers around its direction (cos and
// sin of the position between them); the low-frequency speaker is never
// panned. The "layout" option may move speakers; the list stays sorted.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/ALCdevice.h"
#include "engine/audio/AudioFormat.h"

namespace {

constexpr float kSpeakerPi = 3.1415927f;

// Degrees run from -180 to 180 with 0 straight ahead, negative to the left and positive to the
// right.
struct SpeakerAt {
  int32_t speaker;
  int32_t degrees;
};

struct SpeakerName {
  const char* longName;
  const char* shortName;
  int32_t speaker;
};

const SpeakerName kSpeakerNames[] = {
    {"front-left", "fl", kSpeakerFrontLeft},     {"front-right", "fr", kSpeakerFrontRight},
    {"front-center", "fc", kSpeakerFrontCenter}, {"back-left", "bl", kSpeakerBackLeft},
    {"back-right", "br", kSpeakerBackRight},     {"back-center", "bc", kSpeakerBackCenter},
    {"side-left", "sl", kSpeakerSideLeft},       {"side-right", "sr", kSpeakerSideRight},
};

// Lists the panned speakers for a channel count and returns how many there are, which is below the
// channel count when a low-frequency speaker is present: 6 channels give 5. The tables are static,
// so the pointer stays valid after the return. An unlisted count gives null and 0.
int32_t PannedSpeakers(int32_t channels, const SpeakerAt** out) {
  static const SpeakerAt mono[] = {{kSpeakerFrontCenter, 0}};
  static const SpeakerAt stereo[] = {{kSpeakerFrontLeft, -90}, {kSpeakerFrontRight, 90}};
  static const SpeakerAt quad[] = {
      {kSpeakerBackLeft, -135}, {kSpeakerFrontLeft, -45}, {kSpeakerFrontRight, 45}, {kSpeakerBackRight, 135}};
  static const SpeakerAt s51[] = {{kSpeakerBackLeft, -110},
                                  {kSpeakerFrontLeft, -30},
                                  {kSpeakerFrontCenter, 0},
                                  {kSpeakerFrontRight, 30},
                                  {kSpeakerBackRight, 110}};
  static const SpeakerAt s61[] = {{kSpeakerSideLeft, -90},  {kSpeakerFrontLeft, -30}, {kSpeakerFrontCenter, 0},
                                  {kSpeakerFrontRight, 30}, {kSpeakerSideRight, 90},  {kSpeakerBackCenter, 180}};
  static const SpeakerAt s71[] = {{kSpeakerBackLeft, -150}, {kSpeakerSideLeft, -90},  {kSpeakerFrontLeft, -30},
                                  {kSpeakerFrontCenter, 0}, {kSpeakerFrontRight, 30}, {kSpeakerSideRight, 90},
                                  {kSpeakerBackRight, 150}};
  switch (channels) {
    case 1:
      *out = mono;
      return 1;
    case 2:
      *out = stereo;
      return 2;
    case 4:
      *out = quad;
      return 4;
    case 6:
      *out = s51;
      return 5;
    case 7:
      *out = s61;
      return 6;
    case 8:
      *out = s71;
      return 7;
    default:
      *out = nullptr;
      return 0;
  }
}

float DegreesToRadians(long degrees) { return float(degrees) * kSpeakerPi / 180.0f; }

// Direction of a table row in radians, from -pi up to just below pi. The rows form four quarters
// of 128, and each takes the arctangent of the steps done over the steps left: row 64 is
// atan(64/64), 45 degrees, row 192 is 135, row 256 is -180 and row 448 is -45. The divisor is at
// least 1 for r below 512.
float RowDirection(int32_t r) {
  if (r < 128) return std::atan(float(r) / float(128 - r));
  if (r < 256) return kSpeakerPi / 2.0f + std::atan(float(r - 128) / float(256 - r));
  if (r < 384) return std::atan(float(r - 256) / float(384 - r)) - kSpeakerPi;
  return std::atan(float(r - 384) / float(512 - r)) - kSpeakerPi / 2.0f;
}

std::string TrimSpaces(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

// Orders the first count entries by angle, keeping the order of speakers at equal angles. The
// panning loop depends on this, since it treats list neighbours as neighbours around the listener.
void SortPanned(ALCdevice_struct* device, int32_t count) {
  std::stable_sort(device->channelOrder, device->channelOrder + count,
                   [device](int32_t a, int32_t b) { return device->speakerAngle[a] < device->speakerAngle[b]; });
}

}  // namespace

// Both lookups ignore the option name and hand back the caller's default.
const char* ZqrOpenAL_GetConfigString(const char*, const char* defaultValue) { return defaultValue; }
int32_t ZqrOpenAL_GetConfigInt(const char*, int32_t defaultValue) { return defaultValue; }

// Reads comma-separated name=degrees entries such as "fl=-45, fr=45". A bad entry is logged and
// skipped while the others still apply. The first pannedCount entries of channelOrder must already
// hold the panned speakers.
void ZqrOpenAL_ParseSpeakerLayout(ALCdevice_struct* device, int32_t pannedCount, const char* optionName,
                                  const char* text) {
  if (!device || !text) return;
  const std::string all(text);
  size_t begin = 0;
  while (begin <= all.size()) {
    size_t end = all.find(',', begin);
    if (end == std::string::npos) end = all.size();
    const std::string entry = TrimSpaces(all.substr(begin, end - begin));
    begin = end + 1;
    if (entry.empty()) continue;
    const size_t eq = entry.find('=');
    const std::string name = TrimSpaces(entry.substr(0, eq == std::string::npos ? entry.size() : eq));
    const SpeakerName* found = nullptr;
    for (const SpeakerName& n : kSpeakerNames) {
      if (name == n.longName || name == n.shortName) found = &n;
    }
    if (!found || eq == std::string::npos) {
      Audio_Log(kAudioLogWarning, "Unknown speaker for %s: \"%s\"\n", optionName ? optionName : "", entry.c_str());
      continue;
    }
    const std::string value = TrimSpaces(entry.substr(eq + 1));
    char* stop = nullptr;
    errno = 0;
    const long degrees = std::strtol(value.c_str(), &stop, 10);
    // The number must fill the value, so "30x" is refused. An empty value needs its own test
    // because strtol would stop on the terminator there too, and errno catches numbers too large
    // for a long.
    const bool whole = !value.empty() && stop && *stop == '\0' && errno == 0;
    if (!whole || degrees < -180 || degrees > 180) {
      Audio_Log(kAudioLogWarning, "Invalid angle for speaker \"%s\": %ld\n", name.c_str(), degrees);
      continue;
    }
    // A known speaker that this format does not pan is passed over silently, such as "bc=180" on
    // stereo.
    if (std::find(device->channelOrder, device->channelOrder + pannedCount, found->speaker) !=
        device->channelOrder + pannedCount) {
      device->speakerAngle[found->speaker] = DegreesToRadians(degrees);
    }
  }
  SortPanned(device, pannedCount);
}

void ZqrOpenAL_SetupSpeakers(ALCdevice_struct* device) {
  if (!device) return;
  device->channels = Format_Channels(device->format);
  const SpeakerAt* speakers = nullptr;
  const int32_t count = PannedSpeakers(device->channels, &speakers);
  std::fill(std::begin(device->speakerAngle), std::end(device->speakerAngle), 0.0f);
  // channelOrder is indexed by position in the panned list, speakerAngle by speaker.
  for (int32_t i = 0; i < count; ++i) {
    device->channelOrder[i] = speakers[i].speaker;
    device->speakerAngle[speakers[i].speaker] = DegreesToRadians(speakers[i].degrees);
  }
  const char* layout = ZqrOpenAL_GetConfigString("layout", "");
  if (layout && *layout) ZqrOpenAL_ParseSpeakerLayout(device, count, "layout", layout);

  const float* angle = device->speakerAngle;
  const int32_t* order = device->channelOrder;
  for (int32_t r = 0; r < kPanDirections; ++r) {
    float* gains = device->panning[r];
    std::fill(gains, gains + kSpeakerCount, 0.0f);
    // Without panned speakers the row stays all zero.
    if (count == 0) continue;
    if (count == 1) {
      gains[order[0]] = 1.0f;
      continue;
    }
    const float theta = RowDirection(r);
    bool placed = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
      const float a0 = angle[order[i]];
      const float a1 = angle[order[i + 1]];
      // The range is half open, so a direction exactly on a speaker belongs to the pair that
      // starts there and gives that speaker full gain. Passing the test also means a1 > a0, so the
      // division below cannot be by zero.
      if (a0 <= theta && theta < a1) {
        // Scales the position between the two speakers to 0 to pi/2, where the squares of cos and
        // sin add up to 1. On stereo, row 64 points to 45 degrees: 135 of the 180 degrees from
        // left to right, so alpha is 67.5 degrees and the gains are about 0.38 left and 0.92
        // right.
        const float alpha = (theta - a0) * (kSpeakerPi / 2.0f) / (a1 - a0);
        gains[order[i]] = std::cos(alpha);
        gains[order[i + 1]] = std::sin(alpha);
        placed = true;
        break;
      }
    }
    // The direction lies on the arc that runs behind the listener from the last speaker round to
    // the first. On quad, row 256 at -180 is below the first angle, -135, and wraps to 180; the
    // span is -135 + 360 - 135 = 90, alpha is 45 degrees and both back speakers get about 0.71.
    if (!placed) {
      const float first = angle[order[0]];
      const float last = angle[order[count - 1]];
      const float twoPi = 2.0f * kSpeakerPi;
      const float wrapped = theta < first ? theta + twoPi : theta;
      const float span = first + twoPi - last;
      // Two speakers at one angle leave no arc to spread over: all to the last.
      const float alpha = span > 0.0f ? (wrapped - last) * (kSpeakerPi / 2.0f) / span : 0.0f;
      gains[order[count - 1]] = std::cos(alpha);
      gains[order[0]] = std::sin(alpha);
    }
  }
  // The rows above read the panned speakers through channelOrder, so this call has to wait until
  // the table is complete.
  device->SetDefaultChannelOrder();
}
