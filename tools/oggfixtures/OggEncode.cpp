// The shared Ogg Vorbis encoder (see OggEncode.h).
#include "tools/oggfixtures/OggEncode.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>

namespace {

// Moves finished pages from the stream to the file. ogg_stream_pageout yields a page only once
// enough data has gathered, while ogg_stream_flush also forces out a partly filled one, so flush
// is for the points where nothing may stay behind.
void WritePages(ogg_stream_state& os, std::FILE* out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
    std::fwrite(page.header, 1, size_t(page.header_len), out);
    std::fwrite(page.body, 1, size_t(page.body_len), out);
  }
}

}  // namespace

bool OggEncode_File(int channels, int rate, long frames, const std::function<float(int, long)>& sample, int serial,
                    const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // A channel count or rate that libvorbis has no mode for ends here with false.
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.2f) != 0) {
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
  // Flushing here closes the header pages, so the first audio packet begins on a fresh page, as
  // Vorbis in Ogg requires.
  WritePages(os, out, true);

  const long block = 1024;
  // The <= allows a last pass with n == 0, which marks the end: 2048 frames take passes of 1024,
  // 1024 and 0, and 0 frames take just the last.
  for (long done = 0; done <= frames;) {
    const long n = std::min(block, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, int(n));
      for (long i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) buffer[c][i] = sample(c, done + i);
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
  // fclose writes out what stdio still buffers, so its result counts towards success.
  return std::fclose(out) == 0;
}

