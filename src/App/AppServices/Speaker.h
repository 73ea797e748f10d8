#pragma once
// The application's speech and sound output. Main thread only.

#include <optional>
#include <string>

namespace kqtyping {
class SpeechGate;
}

namespace appservices {

class Speaker {
public:
    virtual ~Speaker() = default;
    // Plays the recorded clip when there is one, else speaks the text; returns its length in
    // seconds.
    virtual double phrase(const std::optional<std::string> &clip, const std::string &text,
                          const std::string &voice, double rate) = 0;
    // A named sound effect: "correct" or "wrong".
    virtual void sfx(const std::string &name) = 0;
    virtual void click() = 0;
    // Stops the clip player and the speech synthesizer and clears the active playback.
    virtual void stopPlayerAndSynth() = 0;
    // The gate that waits for the end of the speaker's speech.
    virtual kqtyping::SpeechGate &speechGate() = 0;
};

} // namespace appservices
