/*
 * Turns encoded audio held in memory, or raw 16-bit mono samples, into mono float samples at
 * kSampleRate. In decodeAudio, MemoryReader serves the bytes to the demuxer, packets of the chosen
 * stream go to the decoder, and convert resamples each decoded frame onto the end of one growing
 * vector. After the last packet the decoder is flushed first and the resampler second, since both
 * can hold samples back. convertPcm16 needs only the resampler. The closer structs release the
 * library objects on early returns too.
 */
#include "Platform/Media/MediaParts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace platform::media {
namespace {

constexpr int kIoBufferSize = 16 * 1024;

struct MemoryReader {
    const QByteArray *data = nullptr;
    qsizetype pos = 0;

    // Hands out at most what is left: with 1000 bytes and pos at 990, a request for 16384 copies
    // 10, and the next call finds n = 0 and reports end of file.
    static int read(void *opaque, uint8_t *buf, int size) {
        auto *r = static_cast<MemoryReader *>(opaque);
        const qsizetype n = std::min<qsizetype>(size, r->data->size() - r->pos);
        if (n <= 0)
            return AVERROR_EOF;
        std::memcpy(buf, r->data->constData() + r->pos, static_cast<std::size_t>(n));
        r->pos += n;
        return static_cast<int>(n);
    }
    static int64_t seek(void *opaque, int64_t offset, int whence) {
        auto *r = static_cast<MemoryReader *>(opaque);
        const qsizetype size = r->data->size();
        // A size query, not a move: it is answered before pos can change.
        if (whence & AVSEEK_SIZE)
            return size;
        qsizetype target = 0;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = r->pos + offset;
            break;
        case SEEK_END:
            target = size + offset;
            break;
        default:
            return -1;
        }
        // A target equal to size is allowed, and the next read then reports end of file. A refused
        // seek leaves pos where it was.
        if (target < 0 || target > size)
            return -1;
        r->pos = target;
        return target;
    }
};

struct FormatCloser {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
// Frees the buffer through the context, not through the pointer first allocated, because
// libavformat may have replaced it. avio_context_free does not free the buffer, so that has to go
// first.
struct IoCloser {
    void operator()(AVIOContext *c) const {
        av_freep(&c->buffer);
        avio_context_free(&c);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct SwrCloser {
    void operator()(SwrContext *c) const { swr_free(&c); }
};
struct FrameCloser {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// Converts one decoded frame (or, with null, what the resampler still holds) and appends it.
bool convert(SwrContext *swr, const AVFrame *frame, std::vector<float> &out) {
    const int inSamples = frame ? frame->nb_samples : 0;
    // The bound covers samples still inside the resampler as well as the new ones. out grows to
    // this worst case and is then cut back to what was written, or to its former length if the
    // call fails.
    const int capacity = swr_get_out_samples(swr, inSamples) + 64;
    if (capacity <= 0)
        return true;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(capacity));
    uint8_t *dst = reinterpret_cast<uint8_t *>(out.data() + at);
    const int n = swr_convert(swr, &dst, capacity,
                              frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                              inSamples);
    out.resize(at + static_cast<std::size_t>(std::max(n, 0)));
    return n >= 0;
}

} // namespace

Pcm decodeAudio(const QByteArray &data) {
    if (data.isEmpty())
        return nullptr;
    MemoryReader reader{&data, 0};
    auto *ioBuffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
    if (!ioBuffer)
        return nullptr;
    std::unique_ptr<AVIOContext, IoCloser> io(avio_alloc_context(
        ioBuffer, kIoBufferSize, 0, &reader, &MemoryReader::read, nullptr, &MemoryReader::seek));
    // Without a context nothing else owns ioBuffer, so this path frees it by hand.
    if (!io) {
        av_free(ioBuffer);
        return nullptr;
    }
    AVFormatContext *raw = avformat_alloc_context();
    if (!raw)
        return nullptr;
    raw->pb = io.get();
    // Keeps avformat_close_input from closing pb, which belongs to io. io is declared before
    // format and so destroyed after it, which keeps the input alive while the demuxer closes.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&raw, nullptr, nullptr, nullptr) < 0)
        return nullptr; // frees raw
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return nullptr;
    const AVCodec *codec = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return nullptr;
    std::unique_ptr<AVCodecContext, CodecCloser> dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(dec.get(), codec, nullptr) < 0)
        return nullptr;
    if (dec->ch_layout.nb_channels <= 0 || dec->sample_rate <= 0)
        return nullptr;

    SwrContext *swrRaw = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&swrRaw, &mono, AV_SAMPLE_FMT_FLT, kSampleRate, &dec->ch_layout,
                            dec->sample_fmt, dec->sample_rate, 0, nullptr) < 0)
        return nullptr;
    std::unique_ptr<SwrContext, SwrCloser> swr(swrRaw);
    // Mono is the mean of the channels (the default mix would weight them by 1/sqrt 2).
    const int channels = dec->ch_layout.nb_channels;
    // One output row with one weight per input channel: stereo gets 0.5 and 0.5, so 0.8 and 0.4
    // mix to 0.6. It has to be set before swr_init, which builds the mix from it.
    const std::vector<double> matrix(static_cast<std::size_t>(channels), 1.0 / channels);
    if (swr_set_matrix(swr.get(), matrix.data(), channels) < 0 || swr_init(swr.get()) < 0)
        return nullptr;

    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    if (!packet || !frame)
        return nullptr;
    std::vector<float> samples;
    // Takes frames until the decoder wants more input (EAGAIN) or is finished (EOF); both count as
    // success. One packet may yield no frame or several.
    auto drain = [&]() -> bool {
        for (;;) {
            const int r = avcodec_receive_frame(dec.get(), frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            const bool ok = convert(swr.get(), frame.get(), samples);
            av_frame_unref(frame.get());
            if (!ok)
                return false;
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream) {
            const int sent = avcodec_send_packet(dec.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                return nullptr;
            if (!drain())
                return nullptr;
        } else {
            av_packet_unref(packet.get());
        }
    }
    // A null packet puts the decoder into draining, so the next drain collects its delayed frames.
    // Those still have to pass through the resampler, which is why its own flush comes last.
    avcodec_send_packet(dec.get(), nullptr);
    if (!drain() || !convert(swr.get(), nullptr, samples))
        return nullptr;
    if (samples.empty())
        return nullptr;
    return std::make_shared<const std::vector<float>>(std::move(samples));
}

Pcm convertPcm16(const std::vector<std::int16_t> &samples, int rate) {
    if (samples.empty() || rate <= 0)
        return nullptr;
    SwrContext *swrRaw = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&swrRaw, &mono, AV_SAMPLE_FMT_FLT, kSampleRate, &mono,
                            AV_SAMPLE_FMT_S16, rate, 0, nullptr) < 0)
        return nullptr;
    std::unique_ptr<SwrContext, SwrCloser> swr(swrRaw);
    if (swr_init(swr.get()) < 0)
        return nullptr;
    const auto count = static_cast<int>(samples.size());
    // Room for the converted input and the tail the resampler holds back, since both calls below
    // write into this one buffer.
    std::vector<float> out(static_cast<std::size_t>(swr_get_out_samples(swr.get(), count) + 64));
    uint8_t *dst = reinterpret_cast<uint8_t *>(out.data());
    const uint8_t *src = reinterpret_cast<const uint8_t *>(samples.data());
    int n = swr_convert(swr.get(), &dst, static_cast<int>(out.size()), &src, count);
    if (n < 0)
        return nullptr;
    std::size_t total = static_cast<std::size_t>(n);
    // The tail goes right behind the first n samples; if flushing it fails, nothing is added and
    // the samples already converted are kept.
    dst = reinterpret_cast<uint8_t *>(out.data() + total);
    n = swr_convert(swr.get(), &dst, static_cast<int>(out.size() - total), nullptr, 0);
    total += static_cast<std::size_t>(std::max(n, 0));
    out.resize(total);
    if (out.empty())
        return nullptr;
    return std::make_shared<const std::vector<float>>(std::move(out));
}

} // namespace platform::media
