#pragma once
// A speaker that says nothing, for runs without the audio service: every phrase ends at once.

#include <memory>

#include "AppServices/Speaker.h"
#include "KQTyping/SegmentFlow.h"

namespace app {

class SilentSpeaker final : public appservices::Speaker {
public:
    double phrase(const std::optional<std::string> &, const std::string &, const std::string &,
                  double) override {
        return 0;
    }
    void sfx(const std::string &) override {}
    void click() override {}
    void stopPlayerAndSynth() override {}
    kqtyping::SpeechGate &speechGate() override { return gate_; }

private:
    kqtyping::SpeechGate gate_;
};

} // namespace app
