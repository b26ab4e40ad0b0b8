// Writes a tiny clip for the media-library source's tests, made on the spot
// with the libraries' own encoders: a lossless 16 x 8 picture stream whose
// frame f is filled with VideoClipColour(f), and a 16-bit stereo 8 kHz
// stream whose sample values are VideoClipTone(n, channel), so a reader can
// check both exactly. Test-only: the engine never writes video.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace video_clip_fixture {

// Encodes a short Matroska clip whose pixels and samples come from two formulas, so a test can
// compute each expected value. VideoClipWrite opens the encoders as streams of one container,
// writes the header, sends the pictures and then the sound, drains the encoders and writes the
// trailer. One ok flag links the steps: after a failure the remaining writes are skipped, but the
// cleanup still runs. FFV1 and PCM are both lossless, which makes exact comparison possible.
constexpr int32_t kClipWidth = 16;
constexpr int32_t kClipHeight = 8;
constexpr int32_t kClipFrames = 3;
constexpr int32_t kClipFps = 10;
constexpr int32_t kClipRate = 8000;
constexpr int32_t kClipAudioFrame = 1600;  // 6,400 bytes: more than one ring buffer
// 2 x 1600 samples at 8 kHz last 400 ms, while 3 pictures at 10 fps last 300 ms, so the sound
// outlasts the picture.
constexpr int32_t kClipAudioFrames = 2;

// B, G, R of frame f.
inline void VideoClipColour(int32_t f, uint8_t bgr[3]) {
  // Frames 0 to 2 give blue 40, 100, 160, green 200, 150, 100 and red 10, 110, 210. A fourth frame
  // would wrap red from 310 to 54.
  bgr[0] = uint8_t(40 + 60 * f);
  bgr[1] = uint8_t(200 - 50 * f);
  bgr[2] = uint8_t(10 + 100 * f);
}
inline int16_t VideoClipTone(int32_t n, int32_t channel) {
  // A triangle wave, the right channel inverted.
  const int32_t phase = n % 40;
  // Climbs from -10000 at phase 0 through 0 at 10 to 10000 at 20, then falls back, repeating every
  // 40 samples.
  const int32_t v = (phase < 20 ? phase : 40 - phase) * 1000 - 10000;
  return int16_t(channel == 0 ? v : -v);
}

// The codec context is freed by VideoClipWrite; the stream belongs to the format context and goes
// with it.
struct ClipEncoder {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
};

// A null frame tells the encoder that no more input follows, and the loop then fetches what it
// still holds.
inline bool VideoClipWritePackets(AVFormatContext* out, ClipEncoder& e, AVFrame* frame) {
  if (avcodec_send_frame(e.codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  bool ok = true;
  for (;;) {
    const int result = avcodec_receive_packet(e.codec, packet);
    // Both are normal ends: the encoder wants more input, or it is fully drained.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) break;
    if (result < 0) {
      ok = false;
      break;
    }
    // Writing the header may replace the stream's time base, so the encoder's timestamps have to
    // be converted to whatever it is now.
    av_packet_rescale_ts(packet, e.codec->time_base, e.stream->time_base);
    packet->stream_index = e.stream->index;
    if (av_interleaved_write_frame(out, packet) < 0) ok = false;
  }
  av_packet_free(&packet);
  return ok;
}

inline bool VideoClipOpenEncoder(AVFormatContext* out, ClipEncoder& e, AVCodecID id) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (!codec) return false;
  // Stored in e before the check, so the caller can free the codec context even when this fails.
  e.stream = avformat_new_stream(out, nullptr);
  e.codec = avcodec_alloc_context3(codec);
  if (!e.stream || !e.codec) return false;
  if (id == AV_CODEC_ID_FFV1) {
    e.codec->width = kClipWidth;
    e.codec->height = kClipHeight;
    e.codec->pix_fmt = AV_PIX_FMT_0RGB32;
    // One tick per frame, so a picture's pts is just its index; the sound's time base below makes
    // its pts a sample count.
    e.codec->time_base = AVRational{1, kClipFps};
    e.codec->framerate = AVRational{kClipFps, 1};
  } else {
    e.codec->sample_fmt = AV_SAMPLE_FMT_S16;
    e.codec->sample_rate = kClipRate;
    av_channel_layout_default(&e.codec->ch_layout, 2);
    e.codec->time_base = AVRational{1, kClipRate};
  }
  // Has to be set before avcodec_open2, which is when the encoder produces its header data.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e.codec, codec, nullptr) < 0) return false;
  e.stream->time_base = e.codec->time_base;
  return avcodec_parameters_from_context(e.stream->codecpar, e.codec) >= 0;
}

// Writes the clip (with or without its sound) to `path`; false on any failure.
inline bool VideoClipWrite(const std::string& path, bool withSound) {
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) < 0) return false;
  ClipEncoder video, audio;
  AVFrame* frame = av_frame_alloc();
  bool ok = frame && VideoClipOpenEncoder(out, video, AV_CODEC_ID_FFV1) &&
            (!withSound || VideoClipOpenEncoder(out, audio, AV_CODEC_ID_PCM_S16LE)) &&
            avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
  for (int32_t f = 0; ok && f < kClipFrames; ++f) {
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_0RGB32;
    frame->width = kClipWidth;
    frame->height = kClipHeight;
    ok = av_frame_get_buffer(frame, 0) >= 0;
    uint8_t bgr[3];
    VideoClipColour(f, bgr);
    for (int32_t y = 0; ok && y < kClipHeight; ++y) {
      // Rows are linesize apart, which may be more than the 64 bytes of 16 pixels.
      uint8_t* row = frame->data[0] + y * frame->linesize[0];
      for (int32_t x = 0; x < kClipWidth; ++x) {
        row[4 * x] = bgr[0];
        row[4 * x + 1] = bgr[1];
        row[4 * x + 2] = bgr[2];
        row[4 * x + 3] = 0;
      }
    }
    frame->pts = f;
    ok = ok && VideoClipWritePackets(out, video, frame);
  }
  for (int32_t a = 0; ok && withSound && a < kClipAudioFrames; ++a) {
    av_frame_unref(frame);
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = kClipRate;
    av_channel_layout_default(&frame->ch_layout, 2);
    frame->nb_samples = kClipAudioFrame;
    ok = av_frame_get_buffer(frame, 0) >= 0;
    auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
    for (int32_t i = 0; ok && i < kClipAudioFrame; ++i) {
      samples[2 * i] = VideoClipTone(a * kClipAudioFrame + i, 0);
      samples[2 * i + 1] = VideoClipTone(a * kClipAudioFrame + i, 1);
    }
    frame->pts = a * kClipAudioFrame;
    ok = ok && VideoClipWritePackets(out, audio, frame);
  }
  // The encoders must be drained before the trailer, or packets they still hold would be lost.
  ok = ok && VideoClipWritePackets(out, video, nullptr) && (!withSound || VideoClipWritePackets(out, audio, nullptr));
  ok = ok && av_write_trailer(out) >= 0;
  av_frame_free(&frame);
  avcodec_free_context(&video.codec);
  avcodec_free_context(&audio.codec);
  if (out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  return ok;
}

}  // namespace video_clip_fixture
