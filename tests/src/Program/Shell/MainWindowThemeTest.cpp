// The main window's theme beyond its content: the application's palette follows it, so the menu
// bar and the settings window's scroll bars under its tabs' style sheet take the theme's colours,
// in the light and the dark appearance.
#include <QApplication>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include "Features/Settings/SettingsView.h"
#include "Features/Settings/SettingsWindow.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/SettingsEntry.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"

namespace {

struct MainWindowThemeTest : shelltest::ShellFixture {};

TEST_F(MainWindowThemeTest, MenuBarAndSettingsScrollBarsFollowTheAppearance) {
    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.show();
    settings::SettingsWindow *settingsWindow =
        settings::SettingsWindow::open(shell::settingsContext(context));
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        theme->setAppearanceMode(dark ? hqxthemekit::ThemeAppearanceMode::dark
                                      : hqxthemekit::ThemeAppearanceMode::light);
        testsupport::settle(20);
        const hqxthemekit::ThemeColorTokens &colors = window.sceneHost()->context()->theme().color;
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), colors.bgColor());
        EXPECT_EQ(window.menuBar()->palette().color(QPalette::Window), colors.bgColor());
        EXPECT_EQ(window.menuBar()->palette().color(QPalette::ButtonText), colors.textColor());
        const auto bars = settingsWindow->view()->tabs()->findChildren<QScrollBar *>();
        ASSERT_FALSE(bars.isEmpty());
        for (QScrollBar *bar : bars) {
            EXPECT_EQ(bar->palette().color(QPalette::Button), colors.surfaceAltColor());
            EXPECT_EQ(bar->palette().color(QPalette::Window), colors.bgColor());
        }
    }
    settingsWindow->close();
    testsupport::settle(20);
}

} // namespace
