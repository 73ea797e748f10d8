/*
 * Spreads overlapping sounds over a fixed set of output channels. play() makes sure the output
 * runs, picks a channel, raises its count of pending buffers and schedules the sound; the
 * completion callback lowers that count again. The vectors for channels, counts and last use share
 * one index.
 */
#include "DesignSystem/KeyClickPlayer.h"

#include <algorithm>
#include <cmath>

#include "Platform/Audio/AudioDecoder.h"

namespace studyviews {

KeyClickPlayer::KeyClickPlayer(int poolSize, std::shared_ptr<platform::AudioOutput> output)
    : output_(output ? std::move(output) : platform::defaultAudioOutput()),
      inFlight_(static_cast<std::size_t>(std::max(poolSize, 1)), 0), lastUsed_(inFlight_.size(), 0),
      self_(std::make_shared<KeyClickPlayer *>(this)) {}

KeyClickPlayer::~KeyClickPlayer() {
    *self_ = nullptr;
}

platform::Pcm KeyClickPlayer::cachedBuffer(const QString &path) {
    if (const auto it = bufferCache_.find(path); it != bufferCache_.end())
        return it->second;
    // A failed decode is returned but not stored, so a file that appears later can still be
    // loaded.
    platform::Pcm pcm = platform::decodeAudioFile(path);
    if (pcm)
        bufferCache_.emplace(path, pcm);
    return pcm;
}

platform::Pcm KeyClickPlayer::makeBuffer(std::vector<float> samples) {
    if (samples.empty())
        return nullptr;
    return std::make_shared<const std::vector<float>>(std::move(samples));
}

bool KeyClickPlayer::ensureRunning() {
    if (!graphBuilt_) {
        // Channels are opened on the first play, one for each count, and are kept across restarts
        // of the output.
        for (std::size_t i = 0; i < inFlight_.size(); ++i)
            nodes_.push_back(output_->openChannel());
        graphBuilt_ = true;
    }
    if (!output_->isRunning()) {
        // Completions of a stopped output never arrive.
        std::fill(inFlight_.begin(), inFlight_.end(), 0);
        if (!output_->start())
            return false;
    }
    return output_->isRunning();
}

std::size_t KeyClickPlayer::chooseNode() const {
    for (std::size_t i = 0; i < inFlight_.size(); ++i)
        if (inFlight_[i] == 0)
            return i;
    // Every channel is busy, so take the one with the smallest sequence number: last uses of 7, 5
    // and 6 choose index 1.
    return static_cast<std::size_t>(std::min_element(lastUsed_.begin(), lastUsed_.end()) -
                                    lastUsed_.begin());
}

void KeyClickPlayer::play(const platform::Pcm &buffer, float volume, bool countAsKeyClick) {
    if (!buffer || !ensureRunning())
        return;
    // Chosen after ensureRunning(), which may have reset the counts and creates the nodes used
    // next.
    const std::size_t i = chooseNode();
    platform::AudioChannel &node = *nodes_[i];
    if (std::abs(node.volume() - volume) > 0.001f)
        node.setVolume(volume);
    ++seq_;
    lastUsed_[i] = seq_;
    ++inFlight_[i];
    if (countAsKeyClick)
        ++scheduled_;
    // The callback holds only a weak reference, so it neither keeps the player alive nor touches
    // it once destroyed. Its test for a positive count keeps a count that was reset to 0 from
    // going negative.
    std::weak_ptr<KeyClickPlayer *> weak = self_;
    node.schedule(buffer, [weak, i](bool) {
        const auto self = weak.lock();
        if (self && *self && (*self)->inFlight_[i] > 0)
            --(*self)->inFlight_[i];
    });
}

} // namespace studyviews
