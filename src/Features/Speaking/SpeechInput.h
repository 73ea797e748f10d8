#pragma once
// The recogniser as the speaking screen uses it: permission, a reading's start and stop, and the
// microphone level. The program's one is pocketsphinx on this machine; tests script their own.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Result.h"
#include "KQSpeaking/SpeechGrader.h"

namespace kqspeaking {
class Recognizer;
}

namespace speaking {

using HeardWords = std::vector<kqspeaking::SpeechGrader::Heard>;

// Whether recognition can run here: it needs the English speech model and an input device.
enum class SpeechReadiness { ready, noModel, noMicrophone };

class SpeechInput {
public:
    virtual ~SpeechInput() = default;
    virtual SpeechReadiness authorize() = 0;
    // Fails when recording cannot start.
    virtual foundation::Result<void> start(const std::string &hint) = 0;
    // `done` gets the reading's words on the main thread.
    virtual void stop(std::function<void(HeardWords)> done) = 0;
    // Levels (0..1) while recording, on the main thread.
    virtual void setLevelHandler(std::function<void(double)> handler) = 0;
};

// pocketsphinx's en-US model and the default microphone.
class RecognizerInput : public SpeechInput {
public:
    RecognizerInput();
    ~RecognizerInput() override;
    SpeechReadiness authorize() override;
    foundation::Result<void> start(const std::string &hint) override;
    void stop(std::function<void(HeardWords)> done) override;
    void setLevelHandler(std::function<void(double)> handler) override;

private:
    std::unique_ptr<kqspeaking::Recognizer> recognizer_;
};

} // namespace speaking
