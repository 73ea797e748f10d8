#pragma once
// A speaker that says nothing, for runs without the audio service: every phrase ends at once.

#include <memory>

#include "KQTyping/SegmentFlow.h"
#include "StudyHost/Speaker.h"

namespace app {

class SilentSpeaker final : public studyhost::Speaker {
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
