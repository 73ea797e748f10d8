// The program's sound output: a Mixer fed to a PulseAudio playback stream from the connection's
// own thread, with a server buffer of a few milliseconds so a new sound is heard at once. A
// buffer's completion is reported once the samples handed to the server ahead of its end have
// had time to play.
#pragma once

#include <QByteArray>

#include <memory>

#include "Platform/Audio/AudioOutput.h"

namespace platform {

class SinkAudioOutput final : public AudioOutput {
public:
    // An empty id is the desktop's default output; otherwise the device with that id (a
    // PulseAudio sink name). Create it on the main thread: completions are posted there.
    explicit SinkAudioOutput(QByteArray deviceId = {});
    ~SinkAudioOutput() override;
    SinkAudioOutput(const SinkAudioOutput &) = delete;
    SinkAudioOutput &operator=(const SinkAudioOutput &) = delete;

    bool isRunning() const override;
    // The first open, and one after close(), happens at once; after a failed one the next is
    // tried on a thread of its own a few seconds later, and start() gives false meanwhile.
    bool start() override;
    std::shared_ptr<AudioChannel> openChannel() override;
    // Closes the device and the connection to the sound server; start() opens them again.
    void close();
    // Closes the device for good; nothing plays afterwards.
    void stop();

    struct Shared;

private:
    static void watchTheEndOfTheRun(SinkAudioOutput *output);

    std::shared_ptr<Shared> shared_;
};

// Whether the sound server offers an output device with this id (a PulseAudio sink name).
bool outputDeviceExists(const QByteArray &id);

} // namespace platform
