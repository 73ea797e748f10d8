#pragma once
// The synthesized sounds of a visual theme: the key click and the feedback sounds, rendered
// from short note lists, mixed with an optional echo, faded out and normalised to a loudness
// target. Everything runs at 44,100 samples per second. Each voice and event is rendered once
// per process; main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Audio/AudioOutput.h"

namespace studyviews {
class KeyClickPlayer;
}

namespace designsystem {
namespace ThemeSound {

enum class Wave { glass, pad, zap, stab, pluck, beep, drop, bar, pulse, tri, click };

// A theme's sound character: `id` selects the note tables, `tone` is the waveform of its
// melodic notes, `echo` is in seconds (0: none).
struct Voice {
    std::string id;
    Wave tone = Wave::glass;
    double echo = 0;
    bool operator==(const Voice &) const = default;
};

struct Note {
    double f0 = 0;  // Hz, start
    double f1 = 0;  // Hz, end of a glide
    double at = 0;  // s, onset
    double dur = 0; // s, rendered length
    Wave wave = Wave::glass;
    double amp = 1;
    double noise = 0;   // share of filtered noise, click only
    double cut = 4000;  // Hz, noise low-pass, click only
    int hold = 1;       // samples each noise value is held, click only
    double duty = 0.25; // pulse only
    std::uint64_t seed = 1;
    double level = -16; // dBFS loudness target; the first note's counts
    bool operator==(const Note &) const = default;
};

inline constexpr int kRate = 44100;

// Equal-tempered pitch of a note name such as "C4", "F#5" (A4 = 440 Hz); 0 for a bad name.
double pitch(const std::string &name);

// The notes of an event ("key", "correct", "wrong", "timeout", "round-end"; any other gives
// the default round end); `variant` (0..3) matters for "key" only.
std::vector<Note> notes(const Voice &voice, const std::string &event, int variant = 0);
// The raw samples of one note.
std::vector<double> render(const Note &note);
// Mixed, echoed, faded and normalised samples of a note list.
std::vector<float> pcmSamples(const Voice &voice, const std::vector<Note> &notes);
// The highest 50 ms RMS after a 280 Hz high-pass, 0 for no samples.
double loudness(const std::vector<double> &samples);

// The ready buffers of a voice and event, one per variant (four for "key"), built on first use.
const std::vector<platform::Pcm> &buffers(const Voice &voice, const std::string &event);
// Plays a variant other than the one played last for this voice and event.
void play(const Voice &voice, const std::string &event, float volume,
          studyviews::KeyClickPlayer &player);

} // namespace ThemeSound
} // namespace designsystem
