/*
 * Opens the media library through one shared object and looks up its function tables by name.
 */
#include "Platform/Audio/MediaLibrary.h"

#include "Foundation/OwnLibrary.h"

namespace platform {
namespace {

foundation::OwnLibrary &library() {
    static foundation::OwnLibrary media(QW_MEDIA_LIBRARY_NAME, QW_MEDIA_LIBRARY, "media library",
                                        "sounds, pictures and speech stay silent");
    return media;
}

} // namespace

void *mediaSymbol(const char *name) {
    return library().symbol(name);
}

bool mediaLibraryOpen() {
    return library().opened();
}

const MediaSound *mediaSound() {
    // Looked up once per process: a null result is kept too, so a failed lookup is not tried
    // again.
    static const MediaSound *const table = mediaTable<MediaSound>("qw_media_sound");
    return table;
}

} // namespace platform
