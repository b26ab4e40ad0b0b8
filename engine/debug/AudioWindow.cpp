// The Audio window: each mixer slot's last output block as one line per
// channel, and a table of the voices that are playing or about to. The y
// range of the plots is the running extent of every sample ever plotted, so
// it only widens. The blocks come from the mixer's snapshot as copies, so
// the window never reads memory the device thread is writing.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/debug/DebugWindows.h"
#include "engine/debug/Plot.h"
#include "engine/debug/ToolWindows.h"
#include "engine/script/builtins/MiscBuiltins.h"

// Draws the mixer's recent output and the voice list in one debug window. On each Draw the window
// asks DebugTool_Hooks for the captures and voices, and a hook that is null just leaves its part
// empty. AudioWindow_MixCaptures turns the mixer's snapshot into the capture form that the plots
// read. The plot range is shared state in DebugWindows_AudioPlot, reset by the window's
// constructor and widened while drawing.
DebugToolHooks DebugTool_Hooks = {};

namespace {

// Voice state to text colour (GUI packed form).
const uint32_t kAudioStateColours[6] = {0, 0xffff00ffu, 0xffffffffu, 0xff00ffffu, 0xffffff00u, 0xff0000ffu};

// Samples are interleaved by channel: with 2 channels of 2 bytes, frame 10 of channel 1 starts at
// (10 * 2 + 1) * 2 = 42. A position outside the data, or a sample size other than 2 or 4 bytes,
// reads as silence.
float AudioSampleAt(const DebugMixCapture& capture, int32_t frame, int32_t channel) {
  const int64_t bps = capture.bytesPerSample;
  const int64_t offset = (int64_t(frame) * capture.channels + channel) * bps;
  // A count that claims more than the copy holds reads only the copy.
  const int64_t size = std::min(int64_t(capture.sampleCount) * bps, int64_t(capture.samples.size()));
  if (offset < 0 || offset + bps > size || (bps != 2 && bps != 4)) return 0.0f;
  const unsigned char* bytes = capture.samples.data() + offset;
  if (bps == 2) {
    int16_t s;
    std::memcpy(&s, bytes, sizeof s);
    // Scales 16-bit samples to the range of float ones: -32768 gives -1.0 and 16384 gives 0.5.
    return float(s) / 32768.0f;
  }
  float f;
  // Copied bytewise because the byte buffer promises no alignment for a float.
  std::memcpy(&f, bytes, sizeof f);
  return f;
}

void AudioDrawCapture(int32_t slot, const DebugMixCapture& capture) {
  char label[32];
  std::snprintf(label, sizeof label, "mix%d", slot);
  // A folded header returns before any sample is read, so that slot does not widen the shared
  // range meanwhile.
  if (!ImGui::CollapsingHeader(label, ImGuiTreeNodeFlags_DefaultOpen)) return;
  std::snprintf(label, sizeof label, "##mix%d", slot);
  if (!DebugPlot_Begin(label, -1.0f, 200.0f)) return;
  DebugAudioPlotRange& range = DebugWindows_AudioPlot;
  DebugPlot_SetupAxes(nullptr, nullptr, 0, 0);
  // The limits are set before this block is scanned, so a new peak found below affects the next
  // plot drawn, not this one.
  DebugPlot_SetupAxisLimits(kDebugPlotY, double(range.minimum), double(range.maximum));
  DebugPlot_SetNextFillAlpha(0.5f);
  const int32_t channels = capture.channels;
  // Drops an incomplete last frame (1025 samples in 2 channels give 512 points) and avoids
  // dividing by zero when there are no channels.
  const int32_t points = channels > 0 ? capture.sampleCount / channels : 0;
  // One buffer serves all channels in turn; each line is handed over before the next channel
  // overwrites it.
  std::vector<float> ys(size_t(points > 0 ? points : 0));
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t k = 0; k < points; ++k) {
      const float y = AudioSampleAt(capture, k, c);
      ys[size_t(k)] = y;
      if (y < range.minimum) range.minimum = y;
      if (y > range.maximum) range.maximum = y;
    }
    std::snprintf(label, sizeof label, "ch%d", c);
    DebugPlot_LineFloats(label, ys.data(), points, 0.0);
  }
  DebugPlot_End();
}

void AudioDrawVoices() {
  if (!ImGui::BeginTable("##AudioTable", 8)) return;
  const char* names[] = {"source", "buffer", "syncSource", "numQueued", "gain", "name", "pos"};
  const float widths[] = {50, 50, 50, 50, 50, 0, 100};
  for (int i = 0; i < 7; ++i) ImGui::TableSetupColumn(names[i], ImGuiTableColumnFlags_WidthFixed, widths[i]);
  ImGui::TableHeadersRow();
  std::vector<ZqrALSourceDebugInfo> voices;
  if (DebugTool_Hooks.voices != nullptr) voices = DebugTool_Hooks.voices();
  for (const ZqrALSourceDebugInfo& v : voices) {
    // Also guards the colour lookup below, which has six entries. Skipping before the style push
    // keeps push and pop paired.
    if (v.state < 1 || v.state > 5) continue;
    ImGui::TableNextRow();
    ImGui::PushStyleColor(ImGuiCol_Text, kAudioStateColours[v.state]);
    ImGui::TableNextColumn();
    ImGui::Text("%d", v.sourceId);
    ImGui::TableNextColumn();
    ImGui::Text("%d", v.bufferId);
    ImGui::TableNextColumn();
    ImGui::Text("%d", v.parent);
    ImGui::TableNextColumn();
    ImGui::Text("%d", v.queued);
    ImGui::TableNextColumn();
    ImGui::Text("%d", v.gain);
    ImGui::TableNextColumn();
    // A null name must not reach %s, so it prints as blank.
    ImGui::Text("%-10s", v.bufferName != nullptr ? v.bufferName : "");
    ImGui::TableNextColumn();
    ImGui::Text("%08x", unsigned(v.offset));
    ImGui::PopStyleColor();
  }
  ImGui::EndTable();
}

}  // namespace

KvgAudioWindow::KvgAudioWindow() : KvgDebugWindowBase("Audio", DEBUG_WINDOW_AUDIO) {
  DebugWindows_AudioPlot.minimum = FLT_MAX;
  DebugWindows_AudioPlot.maximum = FLT_MIN;
}

void KvgAudioWindow::Draw() {
  ImGui::SetNextWindowSize(ImVec2(500.0f, 400.0f), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Audio", &open)) {
    ImGui::BeginChild("##Audio");
    std::vector<DebugMixCapture> captures;
    // Without captures the voice table is still drawn.
    if (DebugTool_Hooks.mixCaptures != nullptr && DebugTool_Hooks.mixCaptures(&captures)) {
      for (size_t i = 0; i < captures.size(); ++i) AudioDrawCapture(int32_t(i), captures[i]);
    }
    AudioDrawVoices();
    ImGui::EndChild();
  }
  StoreCollapsed();
  // ImGui needs End after every Begin, even when Begin returned false, so this stays outside the
  // if.
  ImGui::End();
}

KvgAudioWindow* AudioWindow_Create() { return new KvgAudioWindow(); }

// Replaces the contents of out, which must not be null. With no blocks it leaves out empty and
// still returns true.
bool AudioWindow_MixCaptures(std::vector<DebugMixCapture>* out) {
  std::vector<MixSnapshotBlock> blocks;
  Mixer_CopySnapshot(&blocks);
  out->resize(blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    MixSnapshotBlock& block = blocks[i];
    DebugMixCapture& capture = (*out)[i];
    // The snapshot is local to this call, so its bytes can be swapped out instead of copied a
    // second time.
    capture.samples.swap(block.bytes);
    // Counts samples over all channels, so 512 frames in 2 channels give 1024; AudioDrawCapture
    // divides by the channels again.
    capture.sampleCount = block.frames * block.channels;
    capture.channels = block.channels;
    capture.bytesPerSample = block.bytesPerSample;
  }
  return true;
}
