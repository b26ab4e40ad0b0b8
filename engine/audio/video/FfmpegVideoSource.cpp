// The media-library video source. Invariants: every decoded frame is scaled
// into a fresh buffer of exactly height x width x 4 bytes, so the player's
// stride checks always hold for it; an audio frame is resampled into a
// buffer sized from the resampler's own bound and handed out in pieces of at
// most 4,096 bytes; every library object is freed by the destructor, whatever
// step an open stopped at.
#include "engine/audio/video/FfmpegVideoSource.h"

#include <algorithm>
#include <cstring>
#include <deque>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// Decodes a media file into video frames and pieces of 16-bit sound, which the caller pulls one
// sample at a time. Open needs a video stream it can decode and takes a sound stream if one works.
// ReadSample hands out the front of m_ready and calls Pump while that queue is empty; Pump sends
// one packet to its decoder, Receive collects the finished frames, and TakeVideo or TakeAudio
// converts them into the queue. Samples leave in the order they were decoded, and times are in
// units of 100 nanoseconds. After the last one each read reports the end until a Seek.
constexpr size_t kFfmpegAudioPiece = 4096;
// Bounds the buffer one frame needs: 8192 x 8192 x 4 is 268,435,456 bytes. It also keeps width x 4
// well within an int.
constexpr int32_t kFfmpegMaxSide = 8192;

// Callers see fixed stream numbers, 0 for video and 1 for sound, whatever indices the container
// uses.
class CFfmpegVideoSource final : public CVideoSource {
 public:
  // The FFmpeg free functions accept null, so members that Open never reached need no test.
  ~CFfmpegVideoSource() override {
    sws_freeContext(m_scaler);
    swr_free(&m_resampler);
    avcodec_free_context(&m_videoCodec);
    avcodec_free_context(&m_audioCodec);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avformat_close_input(&m_format);
  }

  int32_t Open(const char* path, const char** step) override {
    *step = "Failed to create media file source.";
    int32_t result = avformat_open_input(&m_format, path, nullptr, nullptr);
    if (result < 0) return result;
    *step = "Failed to read the stream information.";
    if ((result = avformat_find_stream_info(m_format, nullptr)) < 0) return result;
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet) return AVERROR(ENOMEM);
    *step = "Failed to open the video decoder.";
    m_videoIndex = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_videoIndex < 0) return m_videoIndex;
    if ((result = OpenDecoder(m_videoIndex, &m_videoCodec)) < 0) return result;
    const int32_t width = m_videoCodec->width, height = m_videoCodec->height;
    // Checked once here, because the stride and the buffer sizes are later computed from these
    // numbers without a test.
    if (width <= 0 || height <= 0 || width > kFfmpegMaxSide || height > kFfmpegMaxSide) return AVERROR_INVALIDDATA;
    const AVRational rate = av_guess_frame_rate(m_format, m_format->streams[m_videoIndex], nullptr);
    // At 25 frames a second this is 400,000 and at 30000/1001 it is 333,667. An unknown rate gives
    // 0.
    m_frameDuration = rate.num > 0 && rate.den > 0 ? av_rescale(10000000, rate.den, rate.num) : 0;
    // A clip whose sound cannot be decoded still plays, silently.
    m_audioIndex = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // The resampler is tried only after the decoder opened, as it reads the decoder's format. On
    // failure m_audioCodec returns to null, which is how Stream, Seek and Pump know there is no
    // sound.
    if (m_audioIndex >= 0 && (OpenDecoder(m_audioIndex, &m_audioCodec) < 0 || !OpenResampler())) {
      avcodec_free_context(&m_audioCodec);
      swr_free(&m_resampler);
      m_audioIndex = -1;
    }
    return 0;
  }

  int32_t Stream(int32_t index, VideoStreamDesc* out) override {
    if (!m_videoCodec) return -1;
    if (index == 0) {
      out->audio = false;
      out->width = m_videoCodec->width;
      out->height = m_videoCodec->height;
      out->defaultStride = m_videoCodec->width * 4;
      return 0;
    }
    // A clip without usable sound answers kVideoSourceNoSuchStream for index 1, just as for any
    // higher index.
    if (index == 1 && m_audioCodec) {
      out->audio = true;
      const uint16_t channels = uint16_t(m_outChannels);
      const uint32_t rate = uint32_t(m_audioCodec->sample_rate);
      // Stereo at 44,100 gives 4 bytes per sample frame and 176,400 bytes per second.
      const uint16_t align = uint16_t(channels * 2);
      const uint32_t perSecond = rate * align;
      uint8_t* w = out->waveFormat;
      // Writes byte by byte, low byte first, so the layout does not depend on the host's byte
      // order or on struct padding.
      const auto put16 = [&](int at, uint16_t v) { w[at] = uint8_t(v), w[at + 1] = uint8_t(v >> 8); };
      const auto put32 = [&](int at, uint32_t v) { put16(at, uint16_t(v)), put16(at + 2, uint16_t(v >> 16)); };
      put16(0, 1);  // PCM
      put16(2, channels);
      put32(4, rate);
      put32(8, perSecond);
      put16(12, align);
      put16(14, 16);
      return 0;
    }
    return kVideoSourceNoSuchStream;
  }

  int32_t ReadSample(VideoSample* out) override {
    *out = VideoSample();
    // One Pump may add nothing, for instance when the decoder wants more packets or the packet
    // belongs to another stream, so it is repeated until a sample, the end or an error comes.
    while (m_ready.empty()) {
      if (m_ended) {
        out->flags = kVideoSampleEndOfStream;
        return 0;
      }
      const int32_t result = Pump();
      if (result < 0) return result;
    }
    *out = std::move(m_ready.front());
    m_ready.pop_front();
    return 0;
  }

  // With the backward flag the file is positioned at or before the time asked for, so the first
  // samples can be earlier than that time.
  int32_t Seek(int64_t position) override {
    // Our positions are 100-nanosecond units; the container's are microseconds.
    const int32_t result = av_seek_frame(m_format, -1, position / 10, AVSEEK_FLAG_BACKWARD);
    if (result < 0) return result;
    // The decoders still hold frames from the old position, and a drained decoder takes no packets
    // until it is flushed. A failed seek returns above and leaves queue and flags as they were.
    if (m_videoCodec) avcodec_flush_buffers(m_videoCodec);
    if (m_audioCodec) avcodec_flush_buffers(m_audioCodec);
    m_ready.clear();
    m_ended = m_draining = false;
    return 0;
  }

  int64_t Duration() override {
    // Microseconds to 100-nanosecond units: 2 seconds is 2,000,000 there and 20,000,000 here. An
    // unknown length gives 0.
    return m_format && m_format->duration != AV_NOPTS_VALUE ? m_format->duration * 10 : 0;
  }
  bool CanSeek() override { return m_format && m_format->pb && (m_format->pb->seekable & AVIO_SEEKABLE_NORMAL); }
  int32_t CurrentStride() override { return m_videoCodec ? m_videoCodec->width * 4 : 0; }

 private:
  int32_t OpenDecoder(int32_t index, AVCodecContext** context) {
    const AVStream* stream = m_format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return AVERROR_DECODER_NOT_FOUND;
    *context = avcodec_alloc_context3(codec);
    if (!*context) return AVERROR(ENOMEM);
    // The context is already stored with the caller at this point, so a failure from here on
    // leaves it to be freed there.
    int32_t result = avcodec_parameters_to_context(*context, stream->codecpar);
    if (result < 0) return result;
    (*context)->pkt_timebase = stream->time_base;
    return avcodec_open2(*context, codec, nullptr);
  }

  bool OpenResampler() {
    const int32_t channels = m_audioCodec->ch_layout.nb_channels;
    if (channels <= 0 || m_audioCodec->sample_rate <= 0) return false;
    // Mono stays mono and anything wider is mixed to stereo, so six channels become two. The rate
    // is kept, so only sample format and channel layout change.
    m_outChannels = channels > 1 ? 2 : 1;
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, m_outChannels);
    const int32_t result =
        swr_alloc_set_opts2(&m_resampler, &outLayout, AV_SAMPLE_FMT_S16, m_audioCodec->sample_rate,
                            &m_audioCodec->ch_layout, m_audioCodec->sample_fmt, m_audioCodec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    return result >= 0 && swr_init(m_resampler) >= 0;
  }

  int64_t FrameTime(const AVFrame* frame, int32_t index) const {
    const int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return 0;
    const AVRational base = m_format->streams[index]->time_base;
    // With a time base of 1/90000, a timestamp of 90,000 becomes 10,000,000, one second. A frame
    // without a timestamp counts as time 0.
    return av_rescale_q(pts, base, AVRational{1, 10000000});
  }

  // One packet read and decoded (or, past the end, the decoders drained).
  int32_t Pump() {
    if (!m_draining) {
      const int32_t result = av_read_frame(m_format, m_packet);
      if (result == AVERROR_EOF) {
        m_draining = true;
        // A null packet tells the decoder that no more input follows, so it gives up the frames it
        // was holding back. Control then falls through to the draining code below in the same
        // call.
        if (m_videoCodec) avcodec_send_packet(m_videoCodec, nullptr);
        if (m_audioCodec) avcodec_send_packet(m_audioCodec, nullptr);
      } else if (result < 0) {
        return result;
      } else {
        // Packets of other streams, such as subtitles, find no decoder and are dropped. With sound
        // disabled m_audioIndex is -1, which no packet carries.
        AVCodecContext* codec = m_packet->stream_index == m_videoIndex   ? m_videoCodec
                                : m_packet->stream_index == m_audioIndex ? m_audioCodec
                                                                         : nullptr;
        const int32_t sent = codec ? avcodec_send_packet(codec, m_packet) : 0;
        av_packet_unref(m_packet);
        // A damaged packet is skipped; the next one may decode.
        if (sent < 0 && sent != AVERROR(EAGAIN)) return 0;
        // Taking all finished frames after every packet leaves the decoder with room for the next
        // one.
        if (codec) return Receive(codec);
        return 0;
      }
    }
    int32_t result = m_videoCodec ? Receive(m_videoCodec) : 0;
    if (result >= 0 && m_audioCodec) result = Receive(m_audioCodec);
    if (result < 0) return result;
    // Frames found while draining have to be read first. The Pump after that finds nothing more
    // and sets the flag.
    if (m_ready.empty()) m_ended = true;
    return 0;
  }

  int32_t Receive(AVCodecContext* codec) {
    for (;;) {
      const int32_t result = avcodec_receive_frame(codec, m_frame);
      // Neither code is a failure: one means the decoder needs another packet, the other that it
      // is fully drained.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
      if (result < 0) return result;
      const int32_t converted = codec == m_videoCodec ? TakeVideo() : TakeAudio();
      // Comes before the error check, so m_frame is released on both paths and can be used again.
      av_frame_unref(m_frame);
      if (converted < 0) return converted;
    }
  }

  int32_t TakeVideo() {
    const int32_t width = m_videoCodec->width, height = m_videoCodec->height;
    // A frame whose size changed mid-stream is dropped: the player's frame size is fixed at open.
    if (m_frame->width != width || m_frame->height != height) return 0;
    // The context is reused while the pixel format stays the same. Source and target sizes are
    // equal, so only the pixel layout changes.
    m_scaler = sws_getCachedContext(m_scaler, width, height, AVPixelFormat(m_frame->format), width, height,
                                    AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
    if (!m_scaler) return AVERROR(EINVAL);
    VideoSample sample;
    sample.stream = 0;
    sample.present = true;
    sample.time = FrameTime(m_frame, m_videoIndex);
    sample.duration = m_frameDuration;
    sample.bytes.resize(size_t(width) * size_t(height) * 4);
    uint8_t* planes[4] = {sample.bytes.data(), nullptr, nullptr, nullptr};
    int lines[4] = {width * 4, 0, 0, 0};
    if (sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, height, planes, lines) != height) {
      return AVERROR(EINVAL);
    }
    m_ready.push_back(std::move(sample));
    return 0;
  }

  int32_t TakeAudio() {
    // An upper bound that includes samples the resampler still holds; swr_convert may make fewer,
    // so the buffer is cut to the real count afterwards.
    const int32_t room = swr_get_out_samples(m_resampler, m_frame->nb_samples);
    if (room < 0) return room;
    std::vector<uint8_t> pcm(size_t(room) * size_t(m_outChannels) * 2);
    uint8_t* planes[1] = {pcm.data()};
    const int32_t made =
        swr_convert(m_resampler, planes, room, const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples);
    if (made < 0) return made;
    pcm.resize(size_t(made) * size_t(m_outChannels) * 2);
    const int64_t start = FrameTime(m_frame, m_audioIndex);
    const size_t frameBytes = size_t(m_outChannels) * 2;
    // Rounded down to whole sample frames so that no piece splits a left and right pair; at 2 or 4
    // bytes a frame it stays 4,096.
    const size_t piece = kFfmpegAudioPiece / frameBytes * frameBytes;
    for (size_t at = 0; at < pcm.size(); at += piece) {
      VideoSample sample;
      sample.stream = 1;
      sample.present = true;
      const size_t bytes = std::min(piece, pcm.size() - at);
      // Counted from the start of the frame for every piece, so rounding does not add up. In
      // stereo at 48,000 the second piece begins at byte 4,096, which is sample frame 1,024 and
      // 213,333 units after the start.
      sample.time = start + av_rescale(int64_t(at / frameBytes), 10000000, m_audioCodec->sample_rate);
      sample.duration = av_rescale(int64_t(bytes / frameBytes), 10000000, m_audioCodec->sample_rate);
      sample.bytes.assign(pcm.begin() + ptrdiff_t(at), pcm.begin() + ptrdiff_t(at + bytes));
      m_ready.push_back(std::move(sample));
    }
    return 0;
  }

  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_videoCodec = nullptr;
  AVCodecContext* m_audioCodec = nullptr;
  SwsContext* m_scaler = nullptr;
  SwrContext* m_resampler = nullptr;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  int32_t m_videoIndex = -1;
  int32_t m_audioIndex = -1;
  int32_t m_outChannels = 0;
  int64_t m_frameDuration = 0;
  // Set at the end of the file, when only the decoders have frames left; m_ended follows once
  // those are used up as well.
  bool m_draining = false;
  bool m_ended = false;
  std::deque<VideoSample> m_ready;
};

}  // namespace

// The caller owns the returned source, and Open must succeed on it before samples are read.
CVideoSource* FfmpegVideoSource_Create() { return new CFfmpegVideoSource(); }
