#pragma once
// What the settings window and its tabs are given by the shell: the program's coordinator, theme
// engine, colour scheme, user defaults, relaunch, self-updater and the main window's resize.

#include <functional>
#include <memory>

class QSettings;

namespace app {
class AppCoordinator;
}
namespace kqprogress {
class AppUpdater;
}
namespace hqxthemekit {
class SystemColorScheme;
class ThemeEngine;
} // namespace hqxthemekit

namespace settings {

struct SettingsContext {
    std::shared_ptr<app::AppCoordinator> app;
    hqxthemekit::ThemeEngine *theme = nullptr;
    hqxthemekit::SystemColorScheme *colorScheme = nullptr;
    QSettings *defaults = nullptr;
    std::function<void()> relaunch;
    kqprogress::AppUpdater *updater = nullptr; // none: the update section shows no control
    // Puts a visible main window back to its default size; none: there is no main window.
    std::function<void()> resetMainWindowSize;
    // Whether the desktop has a notification service; none: the coordinator's reminders ask.
    std::function<bool()> notificationsAvailable;
};

} // namespace settings
