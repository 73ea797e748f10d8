#include "Features/Speaking/SpeechInput.h"

#include "KQSpeaking/Recognizer.h"

namespace speaking {

RecognizerInput::RecognizerInput() : recognizer_(std::make_unique<kqspeaking::Recognizer>()) {}

RecognizerInput::~RecognizerInput() = default;

bool RecognizerInput::authorize() {
    return kqspeaking::Recognizer::authorize();
}

foundation::Result<void> RecognizerInput::start(const std::string &hint) {
    return recognizer_->start(hint);
}

void RecognizerInput::stop(std::function<void(HeardWords)> done) {
    recognizer_->stop(std::move(done));
}

bool RecognizerInput::onDevice() const {
    return recognizer_->onDevice();
}

void RecognizerInput::setLevelHandler(std::function<void(double)> handler) {
    recognizer_->onLevel = std::move(handler);
}

} // namespace speaking
