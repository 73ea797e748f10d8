// Stands in for the macOS audio engine with its player nodes: one small mixer of our own that
// plays mono PCM buffers on a few channels through the desktop's sound output. Tests swap in a
// fake; the program uses SinkAudioOutput. Without a sound device nothing plays and nothing fails.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Every sound of the program is mono, 32-bit float, at this rate.
inline constexpr int kSampleRate = 44100;

// A ready sound, shared between the caches and the mixer without copying.
using Pcm = std::shared_ptr<const std::vector<float>>;

// One voice of the mixer: plays its scheduled buffers one after another at its volume.
class AudioChannel {
public:
    // Runs on the main thread with true once the buffer has been played back, or with false
    // when stop() dropped it first.
    using Played = std::function<void(bool played)>;
    // Runs on the audio thread when the buffer's first samples are handed to the device.
    using Started = std::function<void()>;

    virtual ~AudioChannel() = default;
    virtual void setVolume(float volume) = 0;
    virtual float volume() const = 0;
    // Queues the buffer behind what the channel already holds; it starts at once when idle.
    virtual void schedule(Pcm pcm, Played played = {}, Started started = {}) = 0;
    // Drops what is playing and queued.
    virtual void stop() = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual bool isRunning() const = 0;
    // Opens the device when it is not running (again after the device went away); false
    // without a usable device.
    virtual bool start() = 0;
    virtual std::shared_ptr<AudioChannel> openChannel() = 0;
};

// The process-wide output on the desktop's default sound device, created on first use.
std::shared_ptr<AudioOutput> defaultAudioOutput();

} // namespace platform
