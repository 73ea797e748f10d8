#include "support/NullSinkRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace testsupport {

NullSinkRecorder::NullSinkRecorder() {
    name_ = "qwtest_" + QByteArray::number(QCoreApplication::applicationPid()) + "_" +
            QByteArray::number(reinterpret_cast<quintptr>(this) & 0xffffff);
    QProcess pactl;
    pactl.start("pactl", {"load-module", "module-null-sink", "sink_name=" + QString(name_),
                          "rate=44100", "channels=1", "format=float32le"});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return;
    module_ = pactl.readAllStandardOutput().trimmed();
}

NullSinkRecorder::~NullSinkRecorder() {
    if (parec_.state() != QProcess::NotRunning) {
        parec_.kill();
        parec_.waitForFinished(2000);
    }
    if (!module_.isEmpty())
        QProcess::execute("pactl", {"unload-module", QString(module_)});
}

bool NullSinkRecorder::start() {
    parec_.start("parec", {"-d", QString(name_ + ".monitor"), "--format=float32le", "--rate=44100",
                           "--channels=1", "--raw", "--latency-msec=5"});
    if (!parec_.waitForStarted(5000))
        return false;
    // parec writes as soon as its stream runs; silence counts.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000 && parec_.bytesAvailable() == 0)
        parec_.waitForReadyRead(100);
    return parec_.bytesAvailable() > 0;
}

std::vector<float> NullSinkRecorder::stop() {
    QByteArray bytes = parec_.readAllStandardOutput();
    parec_.terminate();
    parec_.waitForFinished(3000);
    bytes += parec_.readAllStandardOutput();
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
    for (std::size_t i = samples.size(); i-- > 0;)
        if (std::abs(samples[i]) >= threshold)
            return static_cast<long long>(i + 1);
    return -1;
}

double bestCorrelation(const std::vector<float> &heardRaw, const std::vector<float> &wanted) {
    if (wanted.empty() || heardRaw.empty())
        return 0;
    // Silence on both sides, so that every lag near the onsets compares whole lengths.
    constexpr long long kSearch = 512;
    std::vector<float> heard(kSearch, 0.0f);
    heard.insert(heard.end(), heardRaw.begin(), heardRaw.end());
    heard.insert(heard.end(), wanted.size() + kSearch, 0.0f);
    double wantedEnergy = 0;
    for (float w : wanted)
        wantedEnergy += static_cast<double>(w) * w;
    const long long onset = firstSound(heard) - firstSound(wanted);
    const long long from = std::max(0LL, onset - kSearch);
    const long long to =
        std::min<long long>(onset + kSearch, static_cast<long long>(heard.size() - wanted.size()));
    double best = 0;
    for (long long lag = from; lag <= to; ++lag) {
        double dot = 0, energy = 0;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            dot += static_cast<double>(heard[lag + i]) * wanted[i];
            energy += static_cast<double>(heard[lag + i]) * heard[lag + i];
        }
        if (energy > 0)
            best = std::max(best, dot / std::sqrt(energy * wantedEnergy));
    }
    return best;
}

} // namespace testsupport
