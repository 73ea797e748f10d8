#include "Platform/Audio/MediaLibrary.h"

#include "Foundation/OwnLibrary.h"


#include <atomic>

#include <dlfcn.h>

namespace platform {
namespace {

std::atomic<bool> opened{false};

} // namespace

void *mediaSymbol(const char *name) {
    // Kept open to the end of the process: its tables and objects are in use until then.
    static void *const handle = [] {
        void *const opening = foundation::openOwnLibrary(
            QW_MEDIA_LIBRARY_NAME, QW_MEDIA_LIBRARY, "media library",
            "sounds, pictures and speech stay silent");
        opened = opening != nullptr;
        return opening;
    }();
    return handle ? dlsym(handle, name) : nullptr;
}

bool mediaLibraryOpen() {
    return opened;
}

const MediaSound *mediaSound() {
    static const MediaSound *const table = mediaTable<MediaSound>("qw_media_sound");
    return table;
}

} // namespace platform
