/*
 * Tests a refresh that gathers several asks into one run, and a helper that empties a layout. The
 * refresh cases are strings of steps played one character at a time against a fresh owner, with
 * posted events delivered only at an 'e', so the test decides when a turn ends. The layout test
 * watches its objects through QPointer, which turns null once an object is destroyed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "DesignSystem/CoalescedRefresh.h"
#include "DesignSystem/ViewHelpers.h"

namespace {

using designsystem::CoalescedRefresh;

// The steps: 's' asks for a refresh, 'r' refreshes directly (as an owner's refresh does, which
// cancels first), 'e' runs the posted events, 'd' destroys the owner.
TEST(CoalescedRefresh, RunsOncePerTurnForAnyNumberOfAsks) {
    int argc = 0;
    QApplication app(argc, nullptr);
    struct Case {
        const char *name;
        std::string steps;
        int queuedRuns;
    };
    // In "sesse" the first ask runs at the first 'e' and the next two share the second, giving 2.
    // In "srse" the cancel drops the first ask, so only the later one runs, giving 1. An 'r' adds
    // nothing to the count, since it only cancels.
    const Case cases[] = {
        {"nothing asked", "e", 0},
        {"one ask", "se", 1},
        {"three asks share one run", "ssse", 1},
        {"asks after a run queue the next one", "sesse", 2},
        {"a direct refresh stands for the queued one", "sre", 0},
        {"an ask after a direct refresh queues again", "srse", 1},
        {"the queued run goes with its owner", "sde", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_unique<QObject>();
        int runs = 0;
        // The callback holds a reference to runs, which is declared earlier and so outlives the
        // refresh.
        auto refresh = std::make_unique<CoalescedRefresh>(owner.get(), [&runs] { ++runs; });
        for (char step : c.steps) {
            switch (step) {
            case 's':
                refresh->schedule();
                break;
            case 'r':
                refresh->cancel();
                break;
            case 'e':
                QCoreApplication::sendPostedEvents();
                break;
            case 'd':
                // The refresh goes first because it was built on a raw pointer to the owner. The
                // 'e' that follows must find nothing left to run.
                refresh.reset();
                owner.reset();
                break;
            }
        }
        EXPECT_EQ(runs, c.queuedRuns);
        if (refresh) {
            EXPECT_FALSE(refresh->pending());
        }
    }
}

TEST(ClearLayout, DeletesTheWidgetsAndNestedLayouts) {
    int argc = 0;
    QApplication app(argc, nullptr);
    QWidget host;
    auto *box = new QVBoxLayout(&host);
    QPointer<QLabel> top = new QLabel(QStringLiteral("top"));
    box->addWidget(top);
    auto *row = new QHBoxLayout;
    QPointer<QLayout> nested = row;
    QPointer<QLabel> inner = new QLabel(QStringLiteral("inner"));
    row->addWidget(inner);
    // The stretch and the spacing below are layout items without a widget, so clearing has to cope
    // with those too.
    row->addStretch();
    box->addLayout(row);
    box->addSpacing(12);

    designsystem::clearLayout(box);
    EXPECT_EQ(box->count(), 0);
    // No events are processed since the call, so the widgets must be deleted at once; a
    // deleteLater would still leave these pointers set.
    EXPECT_TRUE(top.isNull());
    EXPECT_TRUE(inner.isNull());
    EXPECT_TRUE(nested.isNull());
    EXPECT_TRUE(host.findChildren<QLabel *>().isEmpty());

    // The layout is used again at once, as a rebuild does.
    box->addWidget(new QLabel(QStringLiteral("again")));
    EXPECT_EQ(box->count(), 1);
}

} // namespace
