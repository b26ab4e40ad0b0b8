// Writes the Ogg Vorbis sounds the audio tests decode: sines and clicks of
// known length, mono and stereo, 22,050 to 48,000 Hz, a stream without
// frames and a long stream that spans many pages. The encoder it links
// defines the same symbols as the engine's decoder, so this program is never
// linked with the engine; the tests find its files through OGG_FIXTURE_DIR.
// The final granule position of each file is its exact frame count.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Fixture {
  const char* name;
  int channels;
  int rate;
  long frames;
  // Sample of channel c at frame i, in [-1, 1].
  float (*sample)(int c, long i, int rate);
};

float Sine(int c, long i, int rate) {
  const double hz = c == 0 ? 440.0 : 660.0;
  return float(0.5 * std::sin(2.0 * M_PI * hz * double(i) / double(rate)));
}

// A full-scale click every tenth of a second, silence between.
float Click(int, long i, int rate) { return i % (rate / 10) < 4 ? 0.9f : 0.0f; }

const Fixture kFixtures[] = {
    {"sine_mono_22050.ogg", 1, 22050, 22050, Sine},       {"sine_stereo_44100.ogg", 2, 44100, 88200, Sine},
    {"click_mono_48000.ogg", 1, 48000, 48000, Click},     {"click_stereo_32000.ogg", 2, 32000, 16000, Click},
    {"long_stereo_48000.ogg", 2, 48000, 48000 * 6, Sine}, {"empty_mono_44100.ogg", 1, 44100, 0, Sine},
};

void WritePages(ogg_stream_state& os, std::FILE* out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
    std::fwrite(page.header, 1, size_t(page.header_len), out);
    std::fwrite(page.body, 1, size_t(page.body_len), out);
  }
}

// Each file has its own serial number, so two of them chain into one stream.
bool Write(const Fixture& f, int serial, const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, f.channels, f.rate, 0.2f) != 0) {
    std::fclose(out);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  WritePages(os, out, true);

  const long block = 1024;
  for (long done = 0; done <= f.frames;) {
    const long n = std::min(block, f.frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, int(n));
      for (long i = 0; i < n; ++i) {
        for (int c = 0; c < f.channels; ++c) buffer[c][i] = f.sample(c, done + i, f.rate);
      }
    }
    vorbis_analysis_wrote(&vd, int(n));  // 0 ends the stream
    done += n;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        WritePages(os, out, false);
      }
    }
    if (n == 0) break;
  }
  WritePages(os, out, true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  int serial = 1000;
  for (const Fixture& f : kFixtures) {
    const std::string path = std::string(argv[1]) + "/" + f.name;
    if (!Write(f, ++serial, path)) {
      std::fprintf(stderr, "ogg fixtures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
