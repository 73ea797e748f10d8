#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Home/HomePage.h"
#include "support/EventLoop.h"

namespace {

// Home shows its loading state until the learner's state is in; its busy bar and note appear only
// when that takes a while, so that a short load goes from the empty page straight to the page.
TEST(HomePageLoading, TheBusyBarShowsOnlyWhenTheLoadTakesAWhile) {
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("defaults.ini"), QSettings::IniFormat);
    app::AppCoordinator::Options o;
    o.dir = dir.filePath("data");
    o.defaults = &defaults;
    o.loadLater = true;
    o.holdLoaded = true; // the load waits until the test lets it go
    auto app = app::AppCoordinator::create(o);
    home::HomePage page(app, nullptr);
    page.resize(900, 700);
    page.show();
    auto *busy = page.loadingState()->findChild<QProgressBar *>();
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(page.loadingState()->isVisible());
    EXPECT_FALSE(page.view()->isVisible());
    EXPECT_FALSE(busy->isVisible()) << "shown before the load took a while";
    EXPECT_TRUE(testsupport::waitUntil([&] { return busy->isVisible(); }));
    EXPECT_FALSE(busy->accessibleName().isEmpty());

    app->takeLoaded();
    EXPECT_TRUE(testsupport::waitUntil([&] { return page.view()->isVisible(); }));
    EXPECT_FALSE(page.loadingState()->isVisible());
}

} // namespace
