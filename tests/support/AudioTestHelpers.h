// Sounds made by tests: sine tones and WAV files written by hand, and waiting for a sound
// device to appear.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "Platform/Audio/SinkAudioOutput.h"
#include "support/EventLoop.h"

namespace testsupport {

inline std::vector<float> sine(double hz, double seconds, double amplitude = 0.5,
                               int rate = 44100) {
    std::vector<float> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
    return s;
}

// A 16-bit PCM WAV file of interleaved samples.
inline QByteArray wav16(const std::vector<float> &interleaved, int rate, int channels) {
    QByteArray out;
    auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char *>(&v), 2); };
    const auto dataBytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    out.append("RIFF");
    u32(36 + dataBytes);
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out.append("data");
    u32(dataBytes);
    for (float f : interleaved)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(f * 32767))));
    return out;
}

// A sink loaded a moment ago may not be offered yet.
inline bool waitForOutputDevice(const QByteArray &id) {
    return waitUntil([&] { return platform::outputDeviceExists(id); });
}

// How many connections this process holds to the sound server; -1 when pactl does not answer.
inline int soundServerConnections() {
    QProcess pactl;
    pactl.start("pactl", {"list", "clients"});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return -1;
    const QByteArray mine = "application.process.id = \"" +
                            QByteArray::number(QCoreApplication::applicationPid()) + "\"";
    return static_cast<int>(pactl.readAllStandardOutput().count(mine));
}

} // namespace testsupport
