#include "Platform/ChartKit.h"

#include <QtGlobal>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include <dlfcn.h>

namespace platform::charts {
namespace {

std::atomic<bool> opened{false};

// Beside the executable first (the installed program and the build tree's `quenwick`), then
// where the build put it (tests), then the loader's own search path.
void *openLibrary() {
    std::vector<std::string> candidates;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        candidates.push_back((exe.parent_path() / QW_CHARTS_LIBRARY_NAME).string());
        candidates.push_back(
            (exe.parent_path().parent_path() / "lib" / "quenwick" / QW_CHARTS_LIBRARY_NAME)
                .string());
    }
    candidates.push_back(QW_CHARTS_LIBRARY);
    candidates.push_back(QW_CHARTS_LIBRARY_NAME);
    for (const std::string &path : candidates) {
        if (path.find('/') != std::string::npos && !std::filesystem::exists(path, ec))
            continue;
        if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            opened = true;
            return handle;
        }
        qWarning("chart library %s: %s", path.c_str(), dlerror());
    }
    qWarning("no chart library: charts are left out");
    return nullptr;
}

const ChartKit *loadKit() {
    // Kept open to the end of the process: its widgets live until then.
    void *const handle = openLibrary();
    using Entry = const ChartKit *();
    auto *entry = handle ? reinterpret_cast<Entry *>(dlsym(handle, "qw_charts_kit")) : nullptr;
    const ChartKit *kit = entry ? entry() : nullptr;
    if (kit && kit->version != kChartKitVersion) {
        qWarning("chart library of another version: charts are left out");
        return nullptr;
    }
    return kit;
}

} // namespace

const ChartKit *chartKit() {
    static const ChartKit *const kit = loadKit();
    return kit;
}

bool chartLibraryOpen() {
    return opened;
}

} // namespace platform::charts
