// The decoders and speech engines (FFmpeg, libheif, espeak-ng, pocketsphinx and the libraries
// they pull in) live in a library of their own, "quenwick-media.so", opened on first use: the
// program starts and paints without loading them. Each part of the library hands out a table
// of functions under one C name; a missing library or table leaves that feature silent.
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/OwnLibrary.h"
#include "Platform/Audio/AudioOutput.h"

namespace platform {

// Raised whenever a table changes shape, so that a stale library is refused.
inline constexpr int kMediaVersion = 1;

// The sound and picture part, under "qw_media_sound".
struct MediaSound {
    int version = kMediaVersion;
    Pcm (*decodeAudio)(const QByteArray &data);
    Pcm (*convertPcm16)(const std::vector<std::int16_t> &samples, int rate);
    QImage (*decodeHeif)(const QByteArray &data);
    // Text spoken by espeak-ng in `language` ("en-us", "vi", ...) at `wordsPerMinute`; null
    // when nothing came out. One thread at a time.
    Pcm (*speak)(const std::string &text, const std::string &language, int wordsPerMinute);
};

// The address of the C name `name` in the media library, opening the library on the first
// call (thread-safe); null when the library or the name cannot be found.
void *mediaSymbol(const char *name);
// Whether this process has opened the media library.
bool mediaLibraryOpen();

// The table `Table` handed out under the C name `name`; null without the library, or when the
// library's table is of another version.
template <class Table> const Table *mediaTable(const char *name) {
    return foundation::tableAt<Table>(mediaSymbol(name), kMediaVersion);
}

// The sound table; null without the library.
const MediaSound *mediaSound();

} // namespace platform
