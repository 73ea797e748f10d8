// The main window's feedback sheet: the sidebar's feedback entry sets the coordinator's flag, the
// sheet host presents one window-modal sheet (after any other sheet already up), and closing it
// clears the flag.
#include <QDialog>

#include "HQXFeedbackKit/FeedbackView.h"
#include "Shell/MainView.h"
#include "Shell/MainWindow.h"
#include "Shell/QuitGuard.h"
#include "Shell/RootView.h"
#include "Shell/SheetHost.h"
#include "Shell/Sidebar.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"

namespace {

// Adds nothing to the shared fixture, which supplies the app and context used below; the separate
// type only gives these tests their own suite name.
struct FeedbackSheetTest : shelltest::ShellFixture {};

TEST_F(FeedbackSheetTest, SidebarEntryOpensOneSheetAndClosingClearsTheFlag) {
    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.show();
    auto *main = window.findChild<shell::MainView *>();
    ASSERT_NE(main, nullptr);
    // Emitting the sidebar's signal directly takes the place of a click. The flag is checked on
    // the very next line, so it has to be set within the emit, while the sheet itself may appear
    // later and is waited for.
    emit main->sidebar()->feedbackRequested();
    EXPECT_TRUE(app->showFeedback());
    QDialog *sheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        sheet = window.findChild<QDialog *>(QStringLiteral("FeedbackSheet"));
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_NE(sheet->findChild<hqxfeedbackkit::FeedbackView *>(), nullptr);
    // A second request while the sheet is up must not stack another. Settling first gives a late
    // duplicate time to appear before the count.
    emit main->sidebar()->feedbackRequested();
    testsupport::settle(100);
    EXPECT_EQ(window.findChildren<QDialog *>(QStringLiteral("FeedbackSheet")).size(), 1);
    sheet->close();
    // Checked with no event loop turn in between, so the close itself has to clear the flag.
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
    ASSERT_TRUE(testsupport::waitUntil([&] { return host.kind() == Kind::shortcuts; }));
    QDialog *shortcuts = host.sheet();

    // The flag is raised while the shortcuts sheet holds the host, so the request has to stay
    // pending rather than replace or join that sheet.
    app->setShowFeedback(true);
    testsupport::settle(100);
    EXPECT_EQ(host.kind(), Kind::shortcuts);
    EXPECT_EQ(window.findChild<QDialog *>(QStringLiteral("FeedbackSheet")), nullptr);
    // Counts dialogs of every name, so an extra sheet that is not called FeedbackSheet would be
    // noticed too.
    EXPECT_EQ(window.findChildren<QDialog *>().size(), 1);

    // Closing clears only the closed sheet's own flag. The feedback flag survives, and that is
    // what brings up the next sheet.
    shortcuts->close();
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

} // namespace
