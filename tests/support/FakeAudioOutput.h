// An audio output that only records what it was asked to play; the test decides when each
// buffer has played back.
#pragma once

#include <memory>
#include <vector>

#include "Platform/Audio/AudioOutput.h"

namespace testsupport {

// Channels write into their owner's lists: an id indexes stops, and scheduled holds the buffers of
// all channels in the order they were asked for. Each channel keeps a plain pointer to the output,
// which must outlive its use.
struct FakeAudioOutput : platform::AudioOutput {
    struct Scheduled {
        int channel;
        platform::Pcm pcm;
        float volume;
        platform::AudioChannel::Played played;
    };
    struct Channel : platform::AudioChannel {
        FakeAudioOutput *out;
        int id;
        float vol = 1.0f;
        int volumeSets = 0;
        Channel(FakeAudioOutput *o, int i) : out(o), id(i) {}
        void setVolume(float v) override {
            vol = v;
            ++volumeSets;
        }
        float volume() const override { return vol; }
        void schedule(platform::Pcm pcm, Played played, Started started) override {
            // Stores the volume of this moment; a later setVolume() doesn't change the entry.
            out->scheduled.push_back({id, std::move(pcm), vol, std::move(played)});
            // The start is reported before schedule() returns.
            if (started)
                started();
        }
        void stop() override { ++out->stops[static_cast<std::size_t>(id)]; }
    };

    bool running = false;
    bool deviceThere = true;
    int starts = 0;
    std::vector<std::shared_ptr<Channel>> channels;
    std::vector<int> stops;
    std::vector<Scheduled> scheduled;

    bool isRunning() const override { return running; }
    bool start() override {
        ++starts;
        running = deviceThere;
        return running;
    }
    std::shared_ptr<platform::AudioChannel> openChannel() override {
        // The id is the count before the push, so the first channel gets 0, and stops grows along
        // with it.
        channels.push_back(std::make_shared<Channel>(this, static_cast<int>(channels.size())));
        stops.push_back(0);
        return channels.back();
    }
    // Reports the n-th scheduled buffer as played back.
    void finish(std::size_t n, bool played = true) {
        // The callback is taken out before it runs: each buffer reports once, and a callback that
        // schedules more may regrow the vector.
        if (scheduled.at(n).played)
            std::exchange(scheduled.at(n).played, nullptr)(played);
    }
};

} // namespace testsupport
