// Stands in for the macOS speech synthesizer: text spoken in English or Vietnamese by
// libespeak-ng in process, rendered to samples that the program plays through its own mixer,
// so the end of speech is known exactly. Synthesis runs on a worker thread, one text at a time.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "Platform/Audio/AudioOutput.h"

namespace platform {

class SpeechSynthesizer {
public:
    struct Request {
        std::string text;
        std::string language; // "en-US", "en-GB", "vi-VN"
        // The platform's speech rate: 0.5 is the normal pace; the program uses 0.35..0.75.
        float rate = 0.5f;
    };
    // Runs on the thread of the context given to synthesize; null when nothing came out.
    using Done = std::function<void(Pcm)>;

    virtual ~SpeechSynthesizer() = default;
    // `done` is dropped when `context` is gone first.
    virtual void synthesize(Request request, QObject *context, Done done) = 0;
};

// The process-wide espeak-ng synthesizer.
std::shared_ptr<SpeechSynthesizer> espeakSynthesizer();

// Words per minute for a platform speech rate: 175 at 0.5, in proportion, within 80..450.
int wordsPerMinute(float rate);

} // namespace platform
