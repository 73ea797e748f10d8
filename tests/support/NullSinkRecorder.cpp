/*
 * Loads a PulseAudio null sink through pactl, records its monitor with parec, and compares such
 * recordings with the sound expected. The sink lives from the constructor to the destructor; in
 * between, start() launches the recorder and stop() ends it and turns its raw bytes into samples.
 * The free functions work on sample vectors alone: they cut out long silences, find where sound
 * begins and ends, and score likeness, bestCorrelation() taking its first lag from firstSound().
 */
#include "support/NullSinkRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace testsupport {

NullSinkRecorder::NullSinkRecorder() {
    // The process id keeps apart the sinks of test processes running at once; the low 24 bits of
    // the address help to tell recorders within one process apart.
    name_ = "qwtest_" + QByteArray::number(QCoreApplication::applicationPid()) + "_" +
            QByteArray::number(reinterpret_cast<quintptr>(this) & 0xffffff);
    // Without rewinds: where the output under test runs dry on a loaded machine, the server
    // rewinds the sink as its data comes back, and the monitor then loses the start of it (the
    // part it had already handed to the recording as silence).
    QProcess pactl;
    pactl.start("pactl", {"load-module", "module-null-sink", "sink_name=" + QString(name_),
                          "rate=44100", "channels=1", "format=float32le", "norewinds=1"});
    // On failure module_ stays empty, which makes available() false and the destructor skip the
    // unloading.
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return;
    // pactl prints the index of the loaded module; without its newline it can go to unload-module
    // as it is.
    module_ = pactl.readAllStandardOutput().trimmed();
}

NullSinkRecorder::~NullSinkRecorder() {
    // The recorder ends first, as it reads the monitor of the sink unloaded below.
    if (parec_.state() != QProcess::NotRunning) {
        parec_.kill();
        parec_.waitForFinished(2000);
    }
    if (!module_.isEmpty())
        QProcess::execute("pactl", {"unload-module", QString(module_)});
}

bool NullSinkRecorder::start() {
    parec_.start("parec", {"-d", QString(name_ + ".monitor"), "--format=float32le", "--rate=44100",
                           "--channels=1", "--raw", "--latency-msec=100"});
    if (!parec_.waitForStarted(5000))
        return false;
    // parec writes as soon as its stream runs; silence counts.
    QElapsedTimer clock;
    clock.start();
    // The bytes are only waited for, not read, so they stay buffered and stop() returns them too.
    while (clock.elapsed() < 5000 && parec_.bytesAvailable() == 0)
        parec_.waitForReadyRead(100);
    return parec_.bytesAvailable() > 0;
}

std::vector<float> NullSinkRecorder::stop() {
    QByteArray bytes = parec_.readAllStandardOutput();
    parec_.terminate();
    parec_.waitForFinished(3000);
    // Picks up what parec still wrote between the first read and its end.
    bytes += parec_.readAllStandardOutput();
    // The division drops an incomplete last sample: 4098 bytes give 1024 samples.
    std::vector<float> samples(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

std::vector<float> closeGaps(const std::vector<float> &samples) {
    constexpr std::size_t kRun = 16;
    std::vector<float> out;
    std::size_t zeros = 0;
    for (float s : samples) {
        if (s == 0.0f) {
            ++zeros;
            continue;
        }
        // A run of zeros is written back only once a sound follows it and it is short: 15 zeros
        // between two sounds stay, 16 vanish. Zeros at the very end are dropped whatever their
        // number.
        if (zeros > 0 && zeros < kRun)
            out.insert(out.end(), zeros, 0.0f);
        zeros = 0;
        out.push_back(s);
    }
    return out;
}

long long firstSound(const std::vector<float> &samples, float threshold) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) >= threshold)
            return static_cast<long long>(i);
    return -1;
}

long long lastSound(const std::vector<float> &samples, float threshold) {
    // Decrementing inside the condition lets the unsigned index reach 0 without wrapping: size 3
    // visits 2, 1, 0.
    for (std::size_t i = samples.size(); i-- > 0;)
        if (std::abs(samples[i]) >= threshold)
            return static_cast<long long>(i + 1);
    return -1;
}

double bestCorrelation(const std::vector<float> &heard, const std::vector<float> &wanted) {
    // Window by window, each at its own lag near the last one's: on a loaded machine the
    // recording itself can lose a few samples, which would shift everything after them.
    constexpr std::size_t kWindow = 2205;
    constexpr long long kSearch = 1024;
    if (wanted.empty() || heard.empty())
        return 0;
    // A sound starting at 500 in `heard` and at 100 in `wanted` gives 400, so wanted[0] is
    // compared with heard[400].
    long long lag = firstSound(heard) - firstSound(wanted);
    std::vector<double> scores;
    for (std::size_t start = 0; start < wanted.size(); start += kWindow) {
        const std::size_t len = std::min(kWindow, wanted.size() - start);
        double wantedEnergy = 0;
        for (std::size_t i = 0; i < len; ++i)
            wantedEnergy += static_cast<double>(wanted[start + i]) * wanted[start + i];
        // A window with a mean square below 1e-6 (an amplitude of about 0.001) adds no score and
        // leaves the lag as it was.
        if (wantedEnergy < 1e-6 * static_cast<double>(len))
            continue; // silence says nothing
        double best = 0;
        long long bestLag = lag;
        for (long long l = lag - kSearch; l <= lag + kSearch; ++l) {
            double dot = 0, energy = 0;
            for (std::size_t i = 0; i < len; ++i) {
                const long long at = static_cast<long long>(start + i) + l;
                // Positions outside the recording count as silence, so a lag reaching past either
                // end lowers the score instead of reading out of bounds.
                const double h = at >= 0 && at < static_cast<long long>(heard.size())
                                     ? heard[static_cast<std::size_t>(at)]
                                     : 0.0;
                dot += h * wanted[start + i];
                energy += h * h;
            }
            const double score = energy > 0 ? dot / std::sqrt(energy * wantedEnergy) : 0;
            // As `best` starts at 0, a window that matches nowhere scores 0 and keeps the previous
            // lag for the next one.
            if (score > best) {
                best = score;
                bestLag = l;
            }
        }
        scores.push_back(best);
        lag = bestLag;
    }
    if (scores.empty())
        return 0;
    std::sort(scores.begin(), scores.end());
    // The median keeps a few spoilt windows from deciding the result; of an even count it takes
    // the upper middle, index 2 of 4.
    return scores[scores.size() / 2];
}

} // namespace testsupport
