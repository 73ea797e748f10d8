#pragma once
// What every page factory of the shell is given: the program's one coordinator, its theme
// engine, the desktop's colour scheme and the user defaults. Owned by the program for the whole
// run; pages keep what they need.

#include <functional>
#include <memory>

class QSettings;

namespace app {
class AppCoordinator;
}
namespace hqxthemekit {
class SystemColorScheme;
class ThemeEngine;
} // namespace hqxthemekit

namespace shell {

struct ShellContext {
    std::shared_ptr<app::AppCoordinator> app;
    hqxthemekit::ThemeEngine *theme = nullptr;
    hqxthemekit::SystemColorScheme *colorScheme = nullptr;
    QSettings *defaults = nullptr;
    std::function<void()> relaunch; // quits and starts again (a new interface language)
};

} // namespace shell
