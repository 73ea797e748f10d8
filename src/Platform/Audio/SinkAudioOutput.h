// The program's sound output: a Mixer fed to a Qt Multimedia QAudioSink in push mode from a
// thread of its own, with a sink buffer of a few milliseconds so a new sound is heard at once.
// A buffer's completion is reported once the samples handed to the device ahead of its end
// have had time to play.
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
    bool start() override;
    std::shared_ptr<AudioChannel> openChannel() override;
    // Closes the device and waits until it is closed; start() opens it again.
    void close();
    // Closes the device and ends the output's thread; nothing plays afterwards.
    void stop();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace platform
