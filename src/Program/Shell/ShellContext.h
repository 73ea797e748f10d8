#pragma once
// What every page factory of the shell is given: the program's one coordinator, its theme
// engine, the desktop's colour scheme, the user defaults and the self-updater. Owned by the program
// for the whole run; pages keep what they need.

#include <functional>
#include <memory>

class QSettings;

namespace app {
class AppCoordinator;
class ContentService;
} // namespace app
namespace kqprogress {
class AppUpdater;
}
namespace hqxauthkit {
class AuthSheetStore;
}
namespace hqxthemekit {
class SystemColorScheme;
class SystemReduceMotion;
class ThemeEngine;
} // namespace hqxthemekit

namespace shell {

class RouteNotice;

struct ShellContext {
    std::shared_ptr<app::AppCoordinator> app;
    // The pictures of study items; none: no pictures.
    std::shared_ptr<app::ContentService> content;
    hqxthemekit::ThemeEngine *theme = nullptr;
    hqxthemekit::SystemColorScheme *colorScheme = nullptr;
    QSettings *defaults = nullptr;
    kqprogress::AppUpdater *updater = nullptr; // the self-updater, whose state the screens show
    // The sign-in kit's store the sign-in sheets use; none: a store that is not configured.
    hqxauthkit::AuthSheetStore *authStore = nullptr;
    // The desktop's body text size in points, read again each time the program becomes active;
    // none: the desktop's general font.
    std::function<double()> systemBodySize;
    // The desktop's reduce-motion setting; none: motion as usual.
    hqxthemekit::SystemReduceMotion *reduceMotion = nullptr;
    // What home says about a launch route that did not open; none: nothing is said.
    RouteNotice *routeNotice = nullptr;
};

} // namespace shell
