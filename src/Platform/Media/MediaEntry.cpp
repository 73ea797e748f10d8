// The library's only exported names: one table of functions per part.
#include "Platform/Audio/MediaLibrary.h"
#include "Platform/Media/MediaParts.h"
#include "Platform/Speech/MediaSpeech.h"

// The table is built on the first call and lives in static storage, so callers get the same
// pointer each time and must not free it. The initializers are positional and must follow the
// field order of MediaSound.
extern "C" __attribute__((visibility("default"))) const platform::MediaSound *qw_media_sound() {
    static const platform::MediaSound table{platform::kMediaVersion, &platform::media::decodeAudio,
                                            &platform::media::convertPcm16,
                                            &platform::media::decodeHeif, &platform::media::speak};
    return &table;
}

extern "C" __attribute__((visibility("default"))) const platform::MediaSpeech *qw_media_speech() {
    static const platform::MediaSpeech table{platform::kMediaVersion,
                                             &platform::media::openPocketsphinx};
    return &table;
}
