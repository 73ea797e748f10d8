#pragma once
// The one place the program's object graph is built. `makeModel` configures the theme engine,
// chooses the data folder (a fresh one under a test host) and takes its single-instance lock,
// creates the one `AppCoordinator` and configures the sign-in kit for it, opens the start pane and
// gives the speaker its theme voice. It never calls the desktop's secret store: the content-pack
// key and the stored session are read once the main window is up (`loadSecrets`), since a keyring
// may ask for a password first, and only when needed (packs to open or seal, a session the token
// store notes as stored). Saved window frames are cleared once after the first paint, so that no
// setting is written before it.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "Foundation/Result.h"
#include "Program/InstanceLock.h"
#include "Program/LaunchHandoff.h"
#include "Program/Shell/LaunchRoute.h"

class QSettings;

namespace app {
class AppCoordinator;
}
namespace hqxthemekit {
class ThemeEngine;
}
namespace platform {
class SecretStore;
}

namespace program {

// The application id: the desktop entry's name and the base of the secret store's services.
inline constexpr const char *kApplicationId = "org.quenwick.Grove";
// The colour scheme the desktop portal stated on the last run, kept for the next first paint.
inline constexpr const char *kDesktopColorSchemeKey = "qw.desktopColorScheme";

struct Model {
    std::shared_ptr<app::AppCoordinator> app;
    std::unique_ptr<InstanceLock> lock; // held until the last write
    // Takes later copies' launches from the moment the lock is held.
    std::unique_ptr<LaunchHandoff> handoff;
    QString dataDir;
    platform::SecretStore *secrets = nullptr;
    // None: no pack key this run (a test host, no secret store, no packs to open or seal).
    std::optional<QString> packService;
    // What home says about the start route when it did not open.
    std::unique_ptr<shell::RouteNotice> routeNotice;
    QSettings *defaults = nullptr;
};

// What waits for the first paint: the window frames' clean-up (no setting is written before it),
// reading the pack key and the stored session (each takes effect when it comes) and opening the
// sound device.
void afterFirstPaint(const Model &model);

struct ModelInputs {
    hqxthemekit::ThemeEngine *theme = nullptr;
    QSettings *defaults = nullptr;
    platform::SecretStore *secrets = nullptr; // none: no pack key and no stored session
    // The route opened at start (the "pane" launch argument or setting); none: the coordinator's
    // own start.
    std::optional<QString> pane;
    // How long to wait for another copy to let the data folder go (a copy started by the
    // self-updater while the old one quits).
    int lockWaitMs = 0;
};

// The data folder: "dataDir" when set, else "Quenwick" in the user's data folder.
QString dataFolder(QSettings &defaults);
// The names of the files and folders the program makes directly in the data folder.
QStringList ownDataFiles();
// Removes the saved window frames once per installation, setting the flag first.
void cleanUpWindowFrames(QSettings &defaults);

// Main thread only; Closed when another copy of the program holds the data folder.
foundation::Result<Model> makeModel(const ModelInputs &inputs);

} // namespace program
