#pragma once
// Plays very short sounds (key clicks, feedback effects, theme sounds) with low latency on a
// small pool of mixer channels that overlap. Each sound is a decoded buffer in the output's one
// format; a new sound goes to a free channel, or behind what the least recently used one holds,
// so no sound is dropped and no caller waits. Main thread only.

#include <QString>

#include <map>
#include <memory>
#include <vector>

#include "Platform/Audio/AudioOutput.h"

namespace studyviews {

class KeyClickPlayer {
public:
    // Pool sizes below 1 give 1.
    explicit KeyClickPlayer(int poolSize, std::shared_ptr<platform::AudioOutput> output = nullptr);
    ~KeyClickPlayer();
    KeyClickPlayer(const KeyClickPlayer &) = delete;
    KeyClickPlayer &operator=(const KeyClickPlayer &) = delete;

    // The decoded file, cached by path; null when it cannot be read or decoded (tried again on
    // the next call).
    platform::Pcm cachedBuffer(const QString &path);
    void play(const platform::Pcm &buffer, float volume, bool countAsKeyClick);
    // Null for no samples.
    static platform::Pcm makeBuffer(std::vector<float> samples);

    int poolSize() const { return static_cast<int>(inFlight_.size()); }
    const std::vector<int> &inFlight() const { return inFlight_; }
    const std::vector<long long> &lastUsed() const { return lastUsed_; }
    long long scheduled() const { return scheduled_; }

private:
    bool ensureRunning();
    std::size_t chooseNode() const;

    std::shared_ptr<platform::AudioOutput> output_;
    std::vector<std::shared_ptr<platform::AudioChannel>> nodes_;
    std::vector<int> inFlight_;
    std::vector<long long> lastUsed_;
    long long seq_ = 0;
    bool graphBuilt_ = false;
    std::map<QString, platform::Pcm> bufferCache_;
    long long scheduled_ = 0;
    // Completions reach the player only while it exists.
    std::shared_ptr<KeyClickPlayer *> self_;
};

} // namespace studyviews
