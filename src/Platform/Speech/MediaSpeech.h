// The speech recognition part of the media library (Platform/Audio/MediaLibrary.h), under
// "qw_media_speech".
#pragma once

#include <memory>
#include <string>

#include "Foundation/Result.h"
#include "Platform/Audio/MediaLibrary.h"
#include "Platform/Speech/SpeechDecoder.h"

namespace platform {

struct MediaSpeech {
    int version = kMediaVersion;
    // A pocketsphinx decoder on the en-US model in `modelDir`.
    foundation::Result<std::unique_ptr<SpeechDecoder>> (*openPocketsphinx)(
        const std::string &modelDir);
};

} // namespace platform
