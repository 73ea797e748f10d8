#include "Platform/Audio/MediaLibrary.h"

#include <QtGlobal>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <dlfcn.h>

namespace platform {
namespace {

std::atomic<bool> opened{false};

// Beside the executable first (the installed program and the build tree's `quenwick`), then
// where the build put it (tests and benchmarks), then the loader's own search path.
void *openLibrary() {
    std::vector<std::string> candidates;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        candidates.push_back((exe.parent_path() / QW_MEDIA_LIBRARY_NAME).string());
        candidates.push_back(
            (exe.parent_path().parent_path() / "lib" / "quenwick" / QW_MEDIA_LIBRARY_NAME)
                .string());
    }
    candidates.push_back(QW_MEDIA_LIBRARY);
    candidates.push_back(QW_MEDIA_LIBRARY_NAME);
    for (const std::string &path : candidates) {
        if (path.find('/') != std::string::npos && !std::filesystem::exists(path, ec))
            continue;
        if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            opened = true;
            return handle;
        }
        qWarning("media library %s: %s", path.c_str(), dlerror());
    }
    qWarning("no media library: sounds, pictures and speech stay silent");
    return nullptr;
}

} // namespace

void *mediaSymbol(const char *name) {
    // Kept open to the end of the process: its tables and objects are in use until then.
    static void *const handle = openLibrary();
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
