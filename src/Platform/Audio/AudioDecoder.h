// Stands in for the macOS audio file reader and format converter: sound files (WAV effects,
// M4A voice clips) decoded with FFmpeg's libraries and converted to the program's one format,
// mono float at 44.1 kHz.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

#include "Platform/Audio/AudioOutput.h"

namespace platform {

// The decoded samples, or null when the data is not a sound FFmpeg can read or holds no
// samples.
Pcm decodeAudio(const QByteArray &data);
// Null as well when the file cannot be read.
Pcm decodeAudioFile(const QString &path);
// Mono 16-bit samples at `rate` converted to the program's format; null for none.
Pcm convertPcm16(const std::vector<std::int16_t> &samples, int rate);

} // namespace platform
