#include "Platform/ChartKit.h"

#include "Foundation/OwnLibrary.h"

#include <QtGlobal>

#include <atomic>

#include <dlfcn.h>

namespace platform::charts {
namespace {

std::atomic<bool> opened{false};

const ChartKit *loadKit() {
    // Kept open to the end of the process: its widgets live until then.
    void *const handle = foundation::openOwnLibrary(QW_CHARTS_LIBRARY_NAME, QW_CHARTS_LIBRARY,
                                                    "chart library", "charts are left out");
    opened = handle != nullptr;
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
