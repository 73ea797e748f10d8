// The main window's scale: the desktop's text size (read again when the program becomes active)
// and the learner's preference, kept on the coordinator for the settings window.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <functional>

#include "Features/Settings/SettingsView.h"
#include "Features/Settings/SettingsWindow.h"
#include "HQXThemeKit/ThemeContext.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/SettingsEntry.h"
#include "ShellFixture.h"

namespace {

struct MainWindowScaleTest : shelltest::ShellFixture {};

TEST_F(MainWindowScaleTest, TheDesktopsTextSizeIsReadAgainOnReturnAndEveryWindowFollows) {
    double body = 13;
    context.systemBodySize = [&] { return body; };
    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    settings::SettingsWindow *settingsWindow =
        settings::SettingsWindow::open(shell::settingsContext(context));
    const auto settingsScale = [&] {
        return hqxthemekit::ThemeContext::of(settingsWindow->view())->uiScale();
    };
    const hqxthemekit::ThemeContext *scene = window.sceneHost()->context();

    const struct {
        const char *step;
        std::function<void()> change;
        double scale;
    } steps[] = {
        {"start", [] {}, 1.0},
        // Raised in the desktop's settings while the program is in the background.
        {"desktop text 15.6 pt", [&] { body = 15.6; }, 1.0},
        {"program active again",
         [&] { emit qGuiApp->applicationStateChanged(Qt::ApplicationActive); }, 1.2},
        {"learner's 125 %",
         [&] { app->update([](apptypes::SaveData &s) { s.prefs.scale = 125; }); }, 1.5},
        {"desktop text back, inactive",
         [&] {
             body = 13;
             emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
         },
         1.5},
        {"active again", [&] { emit qGuiApp->applicationStateChanged(Qt::ApplicationActive); },
         1.25},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        EXPECT_DOUBLE_EQ(app->effectiveScale(), s.scale);
        EXPECT_DOUBLE_EQ(scene->uiScale(), s.scale);
        EXPECT_DOUBLE_EQ(settingsScale(), s.scale);
    }
    settingsWindow->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// On a screen smaller than the window's least size (the offscreen screen is 800 points wide, as a
// 1200-pixel screen is at Qt's scale factor 1.5), the window and its minimum give way to the
// screen's available area: nothing of the window lies off screen.
TEST_F(MainWindowScaleTest, TheWindowNeverOpensLargerThanTheScreen) {
    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    const QRect area = window.screen()->availableGeometry();
    ASSERT_FALSE(area.contains(QRect(area.topLeft(), QSize(960, 640))))
        << "a screen too small for the least size: " << area.width() << "x" << area.height();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    EXPECT_LE(window.minimumHeight(), area.height());
    EXPECT_LE(window.minimumWidth(), area.width());
}

// The card that says a lesson loads or a round is being saved grows with the interface size.
TEST_F(MainWindowScaleTest, TheLoadingCardsTextFollowsTheInterfaceSize) {
    context.systemBodySize = [] { return 13.0; };
    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    auto *card = window.findChild<QWidget *>(QStringLiteral("LoadingCard"));
    ASSERT_NE(card, nullptr);
    auto *label = card->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    const auto size = [label] {
        const QFont f = label->font();
        return f.pixelSize() > 0 ? double(f.pixelSize()) : f.pointSizeF();
    };
    const double at100 = size();
    app->update([](apptypes::SaveData &s) { s.prefs.scale = 150; });
    EXPECT_NEAR(size() / at100, 1.5, 0.1);
}

} // namespace
