// Value axes of the charts: round ticks over the values, and labels that tell every tick apart,
// under one as well as in the hundreds.
#include "Platform/ChartKit.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::charts::Axis;
using platform::charts::niceValueAxis;

QStringList labelsOf(const Axis &axis) {
    QStringList labels;
    for (int i = 0; i < axis.tickCount; ++i) {
        const double at = axis.min + (axis.max - axis.min) * i / (axis.tickCount - 1);
        labels << QString::asprintf(axis.labelFormat.toLatin1().constData(), at);
    }
    return labels;
}

TEST(ChartAxis, EveryTickReadsDifferentlyAndTheValuesFit) {
    struct Case {
        double low, high, minStep;
        QStringList labels; // empty: not checked beyond being distinct
    };
    const Case cases[] = {
        // Three quarters of a minute: tenths, not four ticks of "0".
        {0, 0.75, 0, {"0.0", "0.2", "0.4", "0.6", "0.8"}},
        {0, 1.0 / 60, 0, {}},
        {0, 0.3, 0, {}},
        {0, 1, 0, {}},
        {0, 7.5, 0, {"0", "2", "4", "6", "8"}},
        {0, 95, 0, {}},
        {0, 1234, 0, {}},
        // Whole-number values never get fractional ticks, even with nothing above 0.
        {0, 1, 1, {"0", "1"}},
        {0, 3, 1, {"0", "1", "2", "3"}},
        {37, 63, 1, {"30", "40", "50", "60", "70"}},
        {0, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " step>=" << c.minStep);
        const Axis axis = niceValueAxis(c.low, c.high, c.minStep);
        EXPECT_LE(axis.min, c.low);
        EXPECT_GE(axis.max, c.high);
        ASSERT_GE(axis.tickCount, 2);
        EXPECT_LE(axis.tickCount, 11);
        const QStringList labels = labelsOf(axis);
        EXPECT_EQ(std::set<QString>(labels.begin(), labels.end()).size(), labels.size())
            << labels.join(' ').toStdString();
        if (!c.labels.isEmpty()) {
            EXPECT_EQ(labels, c.labels);
        }
    }
}

} // namespace
