// What the media library does, each behind the table its loader reads
// (Platform/Audio/MediaLibrary.h, Platform/Speech/MediaSpeech.h).
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Result.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Speech/SpeechDecoder.h"

namespace platform::media {

// Sound files FFmpeg can read, as the program's mono float at 44.1 kHz; null when the data
// holds no sound.
Pcm decodeAudio(const QByteArray &data);
Pcm convertPcm16(const std::vector<std::int16_t> &samples, int rate);
// The primary picture of HEIF/HEIC data; null when the data is not one.
QImage decodeHeif(const QByteArray &data);
Pcm speak(const std::string &text, const std::string &language, int wordsPerMinute);
foundation::Result<std::unique_ptr<SpeechDecoder>> openPocketsphinx(const std::string &modelDir);

} // namespace platform::media
