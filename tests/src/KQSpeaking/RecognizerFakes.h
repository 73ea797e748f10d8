// A microphone the test speaks into and a scripted decoder, for the recogniser's tests.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Speech/Microphone.h"
#include "Platform/Speech/SpeechDecoder.h"

namespace kqspeaking::testing {

class FakeMicrophone final : public platform::Microphone {
public:
    bool device = true;
    std::optional<foundation::Error> failure;
    Samples running;

    bool hasDevice() const override { return device; }
    foundation::Result<void> start(Samples samples) override {
        if (failure)
            return tl::unexpected(*failure);
        running = std::move(samples);
        return {};
    }
    void stop() override { running = nullptr; }

    // Delivers the samples in buffers of 1024, as the microphone would.
    void speak(const std::vector<float> &samples) {
        for (std::size_t at = 0; at < samples.size() && running; at += 1024) {
            const std::size_t n = std::min<std::size_t>(1024, samples.size() - at);
            running(std::span<const float>(samples.data() + at, n));
        }
    }
};

// Utterance n hears "partialn" while open and "finaln" at its end, after `finishDelay`.
// Each buffer takes `feedDelayMs` to decode, and none is decoded while `held`.
class ScriptedDecoder final : public platform::SpeechDecoder {
public:
    std::atomic<int> finishDelayMs{0};
    std::atomic<int> feedDelayMs{0};
    std::atomic<bool> held{false};
    std::atomic<int> utterances{0};
    std::atomic<int> fed{0};
    // The samples decoded, as seen from outside: it outlives the decoder.
    std::shared_ptr<std::atomic<int>> fedSoFar = std::make_shared<std::atomic<int>>(0);

    void begin() override { ++utterances; }
    void feed(std::span<const std::int16_t> samples) override {
        while (held)
            QThread::msleep(5);
        QThread::msleep(static_cast<unsigned long>(feedDelayMs.load()));
        fed += int(samples.size());
        *fedSoFar += int(samples.size());
    }
    std::vector<platform::RecognizedWord> partial() override {
        return {{"partial" + std::to_string(utterances), 0.1, 0.2}};
    }
    std::vector<platform::RecognizedWord> finish() override {
        QThread::msleep(static_cast<unsigned long>(finishDelayMs.load()));
        return {{"final" + std::to_string(utterances), 0.1, 0.3}};
    }
};

// Runs the event loop until `done` holds or `limit` passes; returns the time taken.
inline std::chrono::milliseconds runUntil(const std::function<bool()> &done,
                                          std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return std::chrono::milliseconds(clock.elapsed());
}

} // namespace kqspeaking::testing
