#include "Platform/ChartKit.h"

#include "Foundation/OwnLibrary.h"

#include <QtGlobal>

namespace platform::charts {
namespace {

foundation::OwnLibrary &library() {
    static foundation::OwnLibrary charts(QW_CHARTS_LIBRARY_NAME, QW_CHARTS_LIBRARY,
                                         "chart library", "charts are left out");
    return charts;
}

const ChartKit *loadKit() {
    void *const entry = library().symbol("qw_charts_kit");
    const ChartKit *kit = foundation::tableAt<ChartKit>(entry, kChartKitVersion);
    if (entry && !kit)
        qWarning("chart library of another version: charts are left out");
    return kit;
}

} // namespace

const ChartKit *chartKit() {
    static const ChartKit *const kit = loadKit();
    return kit;
}

bool chartLibraryOpen() {
    return library().opened();
}

} // namespace platform::charts
