/*
 * Passes non-empty picture data to the media library, and gives a null image without it.
 */
#include "Platform/Audio/HeifImage.h"

#include "Platform/Audio/MediaLibrary.h"

namespace platform {

QImage decodeHeif(const QByteArray &data) {
    if (data.isEmpty())
        return {};
    const MediaSound *media = mediaSound();
    return media ? media->decodeHeif(data) : QImage();
}

} // namespace platform
