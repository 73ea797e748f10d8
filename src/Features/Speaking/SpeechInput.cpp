/*
 * Adapts kqspeaking::Recognizer to the SpeechInput interface by forwarding the screen's calls to
 * it.
 */
#include "Features/Speaking/SpeechInput.h"

#include "KQSpeaking/Recognizer.h"

namespace speaking {

RecognizerInput::RecognizerInput() : recognizer_(std::make_unique<kqspeaking::Recognizer>()) {}

// Defined here because unique_ptr needs the complete Recognizer to delete it, and the header only
// declares that class.
RecognizerInput::~RecognizerInput() = default;

SpeechReadiness RecognizerInput::authorize() {
    // Checked first, so a machine lacking both model and microphone reports noModel.
    if (!kqspeaking::Recognizer::modelInstalled())
        return SpeechReadiness::noModel;
    return kqspeaking::Recognizer::authorize() ? SpeechReadiness::ready
                                               : SpeechReadiness::noMicrophone;
}

foundation::Result<void> RecognizerInput::start(const std::string &hint) {
    return recognizer_->start(hint);
}

void RecognizerInput::stop(std::function<void(HeardWords)> done) {
    recognizer_->stop(std::move(done));
}

void RecognizerInput::setLevelHandler(std::function<void(double)> handler) {
    recognizer_->onLevel = std::move(handler);
}

} // namespace speaking
