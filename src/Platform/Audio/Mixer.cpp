/*
 * Mixes the queued buffers of several channels into one block of samples. schedule() appends to a
 * channel's queue, render() plays from its front, and stop() empties it. Callbacks are not run
 * here: render() and stop() hand them back, so the caller chooses when and on which thread they
 * run.
 */
#include "Platform/Audio/Mixer.h"

#include <algorithm>

namespace platform {

int Mixer::addChannel() {
    // Closed slots are reused and none is erased, so the numbers of the other channels stay valid.
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (!channels_[i].open) {
            channels_[i] = Channel{true, 1.0f, {}};
            return static_cast<int>(i);
        }
    channels_.push_back(Channel{true, 1.0f, {}});
    return static_cast<int>(channels_.size() - 1);
}

void Mixer::removeChannel(int channel) {
    // Drops the queue without handing back its callbacks; call stop() first if they must still
    // run.
    channels_.at(channel) = Channel{};
}

void Mixer::setVolume(int channel, float volume) {
    channels_.at(channel).volume = volume;
}

float Mixer::volume(int channel) const {
    return channels_.at(channel).volume;
}

void Mixer::schedule(int channel, Pcm pcm, AudioChannel::Played played,
                     AudioChannel::Started started) {
    channels_.at(channel).queue.push_back(
        Entry{std::move(pcm), 0, std::move(played), std::move(started)});
}

std::vector<AudioChannel::Played> Mixer::stop(int channel) {
    std::vector<AudioChannel::Played> dropped;
    for (Entry &e : channels_.at(channel).queue)
        if (e.played)
            dropped.push_back(std::move(e.played));
    channels_.at(channel).queue.clear();
    return dropped;
}

void Mixer::render(float *out, std::size_t frames, Events &events) {
    std::fill(out, out + frames, 0.0f);
    for (Channel &ch : channels_) {
        std::size_t written = 0;
        while (!ch.queue.empty()) {
            Entry &e = ch.queue.front();
            const std::size_t size = e.pcm ? e.pcm->size() : 0;
            // Tested before the block-full check, so a buffer that ends exactly with the block is
            // reported in this call. A null or empty buffer finishes here without having started.
            if (e.pos >= size) {
                if (e.played)
                    events.finished.push_back(std::move(e.played));
                ch.queue.pop_front();
                continue;
            }
            if (written == frames)
                break;
            if (e.pos == 0 && e.started)
                events.started.push_back(std::move(e.started));
            // With 512 frames and 100 samples left, the next buffer begins at frame 100 of the
            // same block, without a gap.
            const std::size_t n = std::min(frames - written, size - e.pos);
            const float *src = e.pcm->data() + e.pos;
            for (std::size_t i = 0; i < n; ++i)
                out[written + i] += src[i] * ch.volume;
            written += n;
            e.pos += n;
        }
    }
    // Channels are added together, so two at 0.7 reach 1.4 and are cut to 1.0. Clamping waits
    // until all are summed, since a later channel may bring the sum back into range.
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

bool Mixer::idle() const {
    return std::all_of(channels_.begin(), channels_.end(),
                       [](const Channel &c) { return c.queue.empty(); });
}

} // namespace platform
