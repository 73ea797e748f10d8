// The mixing of the program's sound output: channels of queued mono buffers summed into one
// stream at each channel's volume. Plain C++; the caller locks it.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "Platform/Audio/AudioOutput.h"

namespace platform {

class Mixer {
public:
    // What one render call finished and started, for the caller to report outside its lock.
    struct Events {
        std::vector<AudioChannel::Played> finished;
        std::vector<AudioChannel::Started> started;
        void clear() {
            finished.clear();
            started.clear();
        }
    };

    int addChannel();
    void removeChannel(int channel);
    void setVolume(int channel, float volume);
    float volume(int channel) const;
    void schedule(int channel, Pcm pcm, AudioChannel::Played played, AudioChannel::Started started);
    // Empties the channel; returns the completions of what it dropped.
    std::vector<AudioChannel::Played> stop(int channel);
    // Writes `frames` samples of the mix into `out`, limited to -1..1.
    void render(float *out, std::size_t frames, Events &events);
    bool idle() const;

private:
    struct Entry {
        Pcm pcm;
        std::size_t pos = 0;
        AudioChannel::Played played;
        AudioChannel::Started started;
    };
    struct Channel {
        bool open = false;
        float volume = 1.0f;
        std::deque<Entry> queue;
    };
    std::vector<Channel> channels_;
};

} // namespace platform
