// The main window's feedback and survey sheets: the sidebar's feedback entry sets the
// coordinator's flag and the home banner's survey button its survey request; the sheet host
// presents one window-modal sheet (after any other sheet already up), and closing it clears the
// flag or the request.
#include <QDialog>
#include <QFile>

#include "Features/Feedback/QuenwickFeedbackBridge.h"
#include "Features/Feedback/QuenwickHomeFeedbackBanner.h"
#include "HQXFeedbackKit/FeedbackStore.h"
#include "HQXFeedbackKit/FeedbackView.h"
#include "HQXFeedbackKit/SurveyPromptBanner.h"
#include "HQXFeedbackKit/SurveyView.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/SheetHost.h"
#include "Program/Shell/Sidebar.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"
#include "support/FeedbackServer.h"
#include "support/TestServer.h"

namespace {

// Each test sets the main screen on the fixture's coordinator, then builds a real window from the
// fixture's context. The guard is declared before the window, so it is destroyed after it.
struct FeedbackSheetTest : shelltest::ShellFixture {};

TEST_F(FeedbackSheetTest, SidebarEntryOpensOneSheetAndClosingClearsTheFlag) {
    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.show();
    auto *main = window.findChild<shell::MainView *>();
    ASSERT_NE(main, nullptr);
    // The signal is emitted directly, with no simulated click. The flag must be set by the time
    // the emit returns, while the sheet itself is waited for below.
    emit main->sidebar()->feedbackRequested();
    EXPECT_TRUE(app->showFeedback());
    QDialog *sheet = nullptr;
    // The lookup runs again on every poll because the dialog may not exist at first; the pointer
    // it leaves in sheet serves the checks that follow.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        sheet = window.findChild<QDialog *>(QStringLiteral("FeedbackSheet"));
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_NE(sheet->findChild<hqxfeedbackkit::FeedbackView *>(), nullptr);
    // A second request arrives while the flag is already true. Events are left to run before
    // counting, so a duplicate sheet would have had time to appear.
    emit main->sidebar()->feedbackRequested();
    testsupport::settle(100);
    EXPECT_EQ(window.findChildren<QDialog *>(QStringLiteral("FeedbackSheet")).size(), 1);
    sheet->close();
    // Read with no wait: the flag has to be cleared within close() itself.
    EXPECT_FALSE(app->showFeedback());
}

TEST_F(FeedbackSheetTest, WaitsForTheSheetAlreadyUp) {
    using Kind = shell::SheetHost::Kind;
    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.show();
    shell::SheetHost &host = *window.root()->sheets();
    app->setShowShortcuts(true);
    // Feedback is requested only once the shortcuts sheet is the current one; otherwise both
    // requests could be pending together and nothing would be "already up".
    ASSERT_TRUE(testsupport::waitUntil([&] { return host.kind() == Kind::shortcuts; }));
    QDialog *shortcuts = host.sheet();

    app->setShowFeedback(true);
    // Nothing is expected to change, so there is no condition to poll for; a fixed pause gives a
    // wrong sheet its chance to show.
    testsupport::settle(100);
    EXPECT_EQ(host.kind(), Kind::shortcuts);
    EXPECT_EQ(window.findChild<QDialog *>(QStringLiteral("FeedbackSheet")), nullptr);
    // Counts dialogs of any name, so a second sheet under another object name would fail here too.
    EXPECT_EQ(window.findChildren<QDialog *>().size(), 1);

    shortcuts->close();
    // Closing clears only the closed sheet's own flag. The feedback flag stays true, and that
    // pending request is what brings up the next sheet.
    EXPECT_FALSE(app->showShortcuts());
    EXPECT_TRUE(app->showFeedback());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return host.kind() == Kind::feedback && host.sheet()->isVisible(); }));
    EXPECT_EQ(host.sheet()->objectName(), "FeedbackSheet");
    EXPECT_EQ(host.sheet()->windowModality(), Qt::WindowModal);

    // Clearing the flag elsewhere closes it.
    app->setShowFeedback(false);
    EXPECT_EQ(host.sheet(), nullptr);
}

TEST_F(FeedbackSheetTest, SurveyFromTheHomeBannerWaitsForTheSheetAlreadyUp) {
    using Kind = shell::SheetHost::Kind;
    QFile feed(qEnvironmentVariable("QW_SOURCE_DIR") +
               "/tests/src/HQXFeedbackKit/data/views-feed.json");
    ASSERT_TRUE(feed.open(QIODevice::ReadOnly));
    testsupport::TestServer server;
    ASSERT_TRUE(server.start());
    testsupport::FeedbackServer service(server, feed.readAll());
    features::feedback::QuenwickFeedbackBridge::configure(*app);
    auto config = features::feedback::QuenwickFeedbackBridge::makeConfiguration(*app);
    // The address is replaced before configure() receives the configuration, so the refresh below
    // fetches the feed from the local server.
    config.baseURL = service.base();
    hqxfeedbackkit::FeedbackStore &store = hqxfeedbackkit::FeedbackStore::shared();
    store.configure(config);
    testsupport::await(store.refreshSurveys(true));
    ASSERT_FALSE(store.surveys().empty());

    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.show();
    shell::SheetHost &host = *window.root()->sheets();
    app->setShowShortcuts(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return host.kind() == Kind::shortcuts; }));
    QDialog *shortcuts = host.sheet();

    // The banner's button asks the host instead of opening a sheet of its own.
    features::feedback::QuenwickHomeFeedbackBanner banner(*app);
    // Checked first because the button has a survey to open only while the banner is in its survey
    // state.
    ASSERT_TRUE(banner.banner()->viewModel().kind ==
                hqxfeedbackkit::SurveyPromptBannerViewModel::Kind::survey);
    banner.banner()->openSurvey();
    // A missing request becomes an empty string, so the next assertion catches both no request and
    // an empty id. The copy is compared later with the survey on the sheet.
    const std::string id = app->surveyRequest().value_or("");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(banner.banner()->sheet(), nullptr);
    testsupport::settle(100);
    EXPECT_EQ(host.kind(), Kind::shortcuts);
    EXPECT_EQ(window.findChildren<QDialog *>().size(), 1);

    shortcuts->close();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return host.kind() == Kind::survey && host.sheet()->isVisible(); }));
    EXPECT_EQ(host.sheet()->windowModality(), Qt::WindowModal);
    // Stops the test here if the view is absent, since the next line dereferences the same lookup.
    ASSERT_NE(host.sheet()->findChild<hqxfeedbackkit::SurveyView *>(), nullptr);
    EXPECT_EQ(host.sheet()->findChild<hqxfeedbackkit::SurveyView *>()->survey().id,
              QString::fromStdString(id));
    host.sheet()->close();
    EXPECT_EQ(app->surveyRequest(), std::nullopt);

    // A survey the store does not hold ends its request without a sheet.
    app->setSurveyRequest("no-such-survey");
    // The request goes from set to empty with no dialog to close, so its end is polled for rather
    // than read at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !app->surveyRequest(); }));
    EXPECT_EQ(host.sheet(), nullptr);
}

} // namespace
