// Pictures of the feedback screens where the program shows them, in the light and the dark
// appearance: the home page's survey banner and the feedback sheet over the main window, and the
// settings window's feedback tab, with the shared store fed by a local feedback service. Runs
// only when QW_SCREENSHOT_DIR names a folder.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "Features/Feedback/QuenwickFeedbackBridge.h"
#include "Features/Settings/SettingsView.h"
#include "Features/Settings/SettingsWindow.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/SettingsEntry.h"
#include "Program/Shell/SheetHost.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"
#include "support/FeedbackServer.h"
#include "support/TestServer.h"

namespace {

using features::feedback::QuenwickFeedbackBridge;
using hqxfeedbackkit::FeedbackStore;

struct FeedbackScreenshots : shelltest::ShellFixture {};

TEST_F(FeedbackScreenshots, BannerSheetAndHubInTheProgram) {
    const QString out = qEnvironmentVariable("QW_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "QW_SCREENSHOT_DIR is not set";
    QDir().mkpath(out);

    QFile feed(qEnvironmentVariable("QW_SOURCE_DIR") +
               "/tests/src/HQXFeedbackKit/data/views-feed.json");
    ASSERT_TRUE(feed.open(QIODevice::ReadOnly));
    testsupport::TestServer server;
    ASSERT_TRUE(server.start());
    testsupport::FeedbackServer service(server, feed.readAll());
    // The program's configuration, pointed at the local service.
    QuenwickFeedbackBridge::configure(*app);
    auto config = QuenwickFeedbackBridge::makeConfiguration(*app);
    config.baseURL = service.base();
    FeedbackStore &store = FeedbackStore::shared();
    store.configure(config);
    testsupport::await(store.refreshSurveys(true));
    ASSERT_FALSE(store.surveys().empty());
    // One answered survey, so that the hub shows a balance and its history.
    testsupport::await(store.submitSurvey(
        store.surveys().front(), {{"q-single", hqxfeedbackkit::SurveyAnswerValue::choice("a")}}));
    testsupport::await(store.refreshCredits());

    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.resize(1200, 820);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const bool dark : {false, true}) {
        const QString look = dark ? "dark" : "light";
        theme->setAppearanceMode(dark ? hqxthemekit::ThemeAppearanceMode::dark
                                      : hqxthemekit::ThemeAppearanceMode::light);
        QTest::qWait(100);
        window.grab().save(QDir(out).filePath(QStringLiteral("program-home-%1.png").arg(look)));

        app->setShowFeedback(true);
        shell::SheetHost &host = *window.root()->sheets();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return host.kind() == shell::SheetHost::Kind::feedback && host.sheet()->isVisible();
        }));
        QTest::qWait(100);
        host.sheet()->grab().save(
            QDir(out).filePath(QStringLiteral("program-feedback-sheet-%1.png").arg(look)));
        app->setShowFeedback(false);

        settings::SettingsWindow *settingsWindow =
            settings::SettingsWindow::open(shell::settingsContext(context));
        settingsWindow->view()->tabs()->setCurrentIndex(settingsWindow->view()->tabs()->count() -
                                                        1);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(settingsWindow));
        QTest::qWait(200);
        settingsWindow->grab().save(
            QDir(out).filePath(QStringLiteral("program-settings-feedback-%1.png").arg(look)));
        // Scrolled to the end: the credit history.
        auto *hub = settingsWindow->findChild<QWidget *>(QStringLiteral("FeedbackHubView"));
        ASSERT_NE(hub, nullptr);
        QScrollBar *bar = hub->findChild<QScrollArea *>()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTest::qWait(50);
        settingsWindow->grab().save(QDir(out).filePath(
            QStringLiteral("program-settings-feedback-history-%1.png").arg(look)));
        settingsWindow->close();
        testsupport::settle(50);
    }
}

} // namespace
