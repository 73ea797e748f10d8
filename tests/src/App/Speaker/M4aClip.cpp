/*
 * Encodes mono float samples to AAC and stores them in an MP4-type file through FFmpeg. Setup
 * opens the encoder, the output file and the container header in that order; then samples go in
 * frame by frame while finished packets are drained to the file. A flush and the trailer complete
 * the clip, and all paths past setup share one cleanup.
 */
#include "M4aClip.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace testsupport {

bool writeM4a(const QString &path, const std::vector<float> &samples) {
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return false;
    const QByteArray file = path.toLocal8Bit();
    AVFormatContext *fmt = nullptr;
    // "ipod" is FFmpeg's name for its .m4a variant of the MP4 muxer.
    if (avformat_alloc_output_context2(&fmt, nullptr, "ipod", file.constData()) < 0)
        return false;
    AVCodecContext *enc = avcodec_alloc_context3(codec);
    AVStream *stream = avformat_new_stream(fmt, nullptr);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool ok = enc && stream && packet && frame;
    if (ok) {
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc->sample_rate = 44100;
        enc->bit_rate = 96000;
        av_channel_layout_default(&enc->ch_layout, 1);
        enc->time_base = {1, 44100};
        // MP4 keeps the codec setup in the file header rather than in the packets. The flag only
        // works if set before the encoder is opened.
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(enc, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, enc) >= 0 &&
             avio_open(&fmt->pb, file.constData(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(fmt, nullptr) >= 0;
        stream->time_base = enc->time_base;
    }
    // Writes every packet the encoder has ready and stops when it wants more input or has ended,
    // so one frame may yield no packet or several.
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) >= 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(fmt, packet);
        }
    };
    if (ok) {
        const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
        for (std::size_t at = 0; ok && at < samples.size(); at += frameSize) {
            const int n = static_cast<int>(std::min<std::size_t>(frameSize, samples.size() - at));
            // Drops the previous buffer, which the encoder may still reference, so each round
            // fills a fresh one.
            av_frame_unref(frame);
            frame->nb_samples = frameSize;
            frame->format = enc->sample_fmt;
            frame->sample_rate = 44100;
            av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            if (!ok)
                break;
            auto *dst = reinterpret_cast<float *>(frame->data[0]);
            std::fill(dst, dst + frameSize, 0.0f);
            std::memcpy(dst, samples.data() + at, sizeof(float) * static_cast<std::size_t>(n));
            // Only the last frame may be short: 2500 samples in frames of 1024 start at 0, 1024
            // and 2048, and the third carries 452.
            frame->nb_samples = n < frameSize && at + n >= samples.size() ? n : frameSize;
            // Counted in samples, matching the time base of 1/44100.
            frame->pts = static_cast<int64_t>(at);
            ok = avcodec_send_frame(enc, frame) >= 0;
            drain();
        }
        // A null frame tells the encoder that the input is over; without it the packets it still
        // holds back would be lost.
        avcodec_send_frame(enc, nullptr);
        drain();
        // The trailer writes the MP4 index, without which players cannot read the file.
        ok = ok && av_write_trailer(fmt) >= 0;
    }
    // Freeing the format context does not close the file, so this has to come first.
    if (fmt && fmt->pb)
        avio_closep(&fmt->pb);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&enc);
    avformat_free_context(fmt);
    return ok;
}

} // namespace testsupport
