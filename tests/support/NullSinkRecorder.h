// A PulseAudio null sink of the test's own (so tests running side by side do not hear each
// other) and a recording of its monitor with parec, as mono float samples at 44.1 kHz.
#pragma once

#include <QByteArray>
#include <QProcess>

#include <vector>

namespace testsupport {

class NullSinkRecorder {
public:
    NullSinkRecorder();
    ~NullSinkRecorder();
    NullSinkRecorder(const NullSinkRecorder &) = delete;
    NullSinkRecorder &operator=(const NullSinkRecorder &) = delete;

    // False when no PulseAudio server answers.
    bool available() const { return !module_.isEmpty(); }
    // The sink's name, which is also its Qt audio device id.
    const QByteArray &sinkName() const { return name_; }

    // Starts parec and returns once it records.
    bool start();
    // Stops the recording and returns what it heard.
    std::vector<float> stop();

private:
    QByteArray name_;
    QByteArray module_;
    QProcess parec_;
};

// What a recording (its gaps closed) may differ by from the sound played: on a loaded machine
// the output can be late inside a short sound; an unrelated sound scores far below.
inline constexpr double kHeardLengthSlack = 44100 * 0.05;
inline constexpr double kHeardCorrelation = 0.9;

// The recording with every run of 16 or more exact zeros removed: the silence the server
// inserted where the output was late, and the silence before and after the sound.
std::vector<float> closeGaps(const std::vector<float> &samples);

// Index of the first sample whose magnitude reaches `threshold`, or -1.
long long firstSound(const std::vector<float> &samples, float threshold = 1e-3f);
// Index just past the last such sample, or -1.
long long lastSound(const std::vector<float> &samples, float threshold = 1e-3f);
// How alike `heard` is to `wanted`: the median over 50 ms windows of the best normalised
// correlation at lags near their onsets (1 for the same sound).
double bestCorrelation(const std::vector<float> &heard, const std::vector<float> &wanted);

} // namespace testsupport
