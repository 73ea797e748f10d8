#pragma once
// The program's side of the sign-in kit: the kit's configuration, built once per process from
// the settings and the account client, and the hand-over of every session the kit makes to the
// coordinator, which keeps it and synchronises.
//
// The sign-in service and the account service are one server: the kit talks to the account
// client's address unless "accountURL" names another. Passkeys stay off where the platform has
// none, so neither the silent passkey sign-in nor the offer to save one reaches the server.

#include <QString>
#include <QUrl>

#include <memory>

#include "HQXAuthKit/HQXAuthConfiguration.h"

class QSettings;

namespace shell {
struct AuthLaunchKit;
}

namespace app {
class AppCoordinator;
}
namespace hqxauthkit {
class AuthSheetStore;
struct HQXAuthSession;
} // namespace hqxauthkit

namespace shell::QuenwickAuthBridge {

// The sign-in service's address when it is not the account client's (an http(s) address).
inline const QString accountURLKey = QStringLiteral("accountURL");
// Google's OAuth client id of the program; blank turns Google sign-in off.
inline const QString googleClientIDKey = QStringLiteral("googleClientID");
// The passkeys' relying party when the service's address has no host.
inline const QString relyingPartyHostKey = QStringLiteral("authRelyingPartyHost");

inline const QString defaultGoogleClientID =
    QStringLiteral("quenwick-grove-desktop.apps.googleusercontent.com");
inline const QString defaultRelyingPartyHost = QStringLiteral("account.quenwick.invalid");

inline const char *const benefitSummaryVi = "Mở mọi unit, lưu tiến độ lên mây và giữ điểm thi đấu.";
inline const char *const benefitSummaryEn =
    "Unlock all units, sync progress to the cloud, and join the weekly leaderboard.";

// The kit's configuration: the service at "accountURL" (else `accountBase`), its host as relying
// party, the Google client id, the account client's consent version, the benefit line, the
// interface language, and the three passkey switches set to `passkeysAvailable`.
hqxauthkit::HQXAuthConfiguration
makeConfiguration(const QUrl &accountBase, const QSettings &defaults, bool passkeysAvailable);

// Configures the program's sign-in store (HQXAuthStore::shared()) the first time; later calls do
// nothing, whatever the settings say by then. `defaults` none: the application's settings. Main
// thread only.
void configure(app::AppCoordinator &app, QSettings *defaults = nullptr);
bool isConfigured();

// Signs the coordinator in with `session` (which stores it, closes the sign-in sheet and
// starts a synchronisation), then refreshes the account's sign-in methods in `store` without
// waiting for it. Without a store: the program's. Main thread only.
void applySession(const hqxauthkit::HQXAuthSession &session, app::AppCoordinator &app);
void applySession(const hqxauthkit::HQXAuthSession &session, app::AppCoordinator &app,
                  hqxauthkit::AuthSheetStore &store);

// The launch step's view of the program's store: `configure` with `app` and the application's
// settings, and the silent passkey sign-in, never forced.
AuthLaunchKit launchKit(const std::weak_ptr<app::AppCoordinator> &app);

} // namespace shell::QuenwickAuthBridge
