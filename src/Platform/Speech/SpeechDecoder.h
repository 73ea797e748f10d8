// Stands in for the platform's speech recogniser for American English: one utterance at a time,
// decoded by pocketsphinx with its general en-US language model, so any English words can be
// heard, not only the phrase the learner was asked to read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Result.h"

namespace platform {

// One recognised word; times in seconds from the start of the utterance.
struct RecognizedWord {
    std::string text;
    double at = 0;
    double dur = 0;
    bool operator==(const RecognizedWord &) const = default;
};

// Fed 16 kHz mono 16-bit samples. Not thread-safe: one thread at a time.
class SpeechDecoder {
public:
    static constexpr int sampleRate = 16000;

    virtual ~SpeechDecoder() = default;
    // Starts an utterance; one still open is ended and dropped.
    virtual void begin() = 0;
    virtual void feed(std::span<const std::int16_t> samples) = 0;
    // The words heard so far in the open utterance.
    virtual std::vector<RecognizedWord> partial() = 0;
    // Ends the utterance and returns its final words; empty when none is open.
    virtual std::vector<RecognizedWord> finish() = 0;
};

// Whether the en-US model is installed.
bool pocketsphinxInstalled();
// Loads the en-US model (a fraction of a second); fails when it is missing or unreadable.
foundation::Result<std::unique_ptr<SpeechDecoder>> pocketsphinxDecoder();

} // namespace platform
