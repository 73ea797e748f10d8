/*
 * Checks the input and passes it to the decoders in the media library, giving null when the input
 * is empty or the library's table is unavailable.
 */
#include "Platform/Audio/AudioDecoder.h"

#include <QFile>

#include "Platform/Audio/MediaLibrary.h"

namespace platform {

Pcm decodeAudio(const QByteArray &data) {
    if (data.isEmpty())
        return nullptr;
    const MediaSound *media = mediaSound();
    return media ? media->decodeAudio(data) : nullptr;
}

// A rate of zero or less is refused here, before the library is asked for.
Pcm convertPcm16(const std::vector<std::int16_t> &samples, int rate) {
    if (samples.empty() || rate <= 0)
        return nullptr;
    const MediaSound *media = mediaSound();
    return media ? media->convertPcm16(samples, rate) : nullptr;
}

Pcm decodeAudioFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return decodeAudio(file.readAll());
}

} // namespace platform
