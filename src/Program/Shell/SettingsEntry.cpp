/*
 * Translates the shell's context into the one the settings views take, opens the settings window
 * with it, and can bring the main window back to its default size. That last function also travels
 * inside the context as a callback, so the settings can call it without knowing the shell.
 */
#include "Program/Shell/SettingsEntry.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

#include "App/AppServices/UILanguage.h"
#include "Features/Settings/SettingsWindow.h"
#include "Program/Shell/ShellContext.h"
#include "Program/Shell/WindowSize.h"

namespace shell {

settings::SettingsContext settingsContext(ShellContext &context) {
    settings::SettingsContext s;
    s.app = context.app;
    s.theme = context.theme;
    s.colorScheme = context.colorScheme;
    s.defaults = context.defaults;
    s.relaunch = [] { appservices::UILanguage::relaunch(); };
    s.updater = context.updater;
    s.resetMainWindowSize = resetMainWindowSize;
    return s;
}

void openSettingsWindow(ShellContext &context) {
    settings::SettingsWindow::open(settingsContext(context));
}

void resetMainWindowSize() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<QMainWindow *>(w);
        // Hidden main windows and top-level widgets of other types are passed over.
        if (!window || !window->isVisible())
            continue;
        const QScreen *screen = window->screen();
        // Without a screen the area stays unset, and without a native window handle the frame
        // counts as zero.
        const auto area = screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
        const QMargins frame =
            window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
        window->resize(
            fitWindowSizes(defaultWindowSize(area), kMinimumWindowSize, area, frame).size);
        return;
    }
}

} // namespace shell
