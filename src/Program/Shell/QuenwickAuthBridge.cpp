/*
 * Turns stored settings and the coordinator's account address into the sign-in kit's
 * configuration, once per process, and passes finished sessions on to the account feature. The
 * other functions work on the kit's shared store unless the caller hands over another. The launch
 * step gets that store wrapped in callbacks, so configuring and the silent sign-in run when it
 * calls them, in that order.
 */
#include "Program/Shell/QuenwickAuthBridge.h"

#include <QSettings>

#include "App/AppServices/UILanguage.h"
#include "App/Coordinator/AppCoordinator.h"
#include "Features/Account/AuthSheet.h"
#include "HQXAuthKit/AuthSheetStore.h"
#include "HQXAuthKit/HQXAuthStore.h"
#include "KQProgress/AccountAPI.h"
#include "Localization/Localization.h"
#include "Program/Shell/QuenwickAuthPopup.h"

namespace shell::QuenwickAuthBridge {

namespace {

// Set by the first `configure`; read and set on the main thread only.
bool configured = false;

// Gives the address only when it parses strictly, has a host and uses http or https. A bare host
// name without a scheme parses as a path, so its host is empty and it is refused; a missing key
// gives an empty address and is refused too.
std::optional<QUrl> serviceAddress(const QSettings &defaults) {
    const QUrl url(defaults.value(accountURLKey).toString(), QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        return url;
    return std::nullopt;
}

} // namespace

hqxauthkit::HQXAuthConfiguration
makeConfiguration(const QUrl &accountBase, const QSettings &defaults, bool passkeysAvailable) {
    const QUrl base = serviceAddress(defaults).value_or(accountBase);
    QString relyingParty = base.host();
    if (relyingParty.isEmpty())
        relyingParty = defaults.value(relyingPartyHostKey, defaultRelyingPartyHost).toString();
    // A stored blank is a valid value and stays blank; the default id applies only when the key is
    // absent.
    const QVariant clientID = defaults.value(googleClientIDKey);
    return hqxauthkit::HQXAuthConfiguration(
        QStringLiteral("Quenwick Grove"), base, relyingParty,
        clientID.isValid() ? clientID.toString() : defaultGoogleClientID,
        QString::fromLatin1(kqprogress::AccountAPI::consentVersion), std::nullopt,
        QString::fromStdString(l10n::tr(benefitSummaryVi)), QString::fromUtf8(benefitSummaryEn),
        passkeysAvailable, passkeysAvailable, passkeysAvailable,
        &appservices::UILanguage::isEnglish);
}

void configure(app::AppCoordinator &app, QSettings *defaults) {
    if (configured)
        return;
    configured = true;
    // Declared outside the branch because the pointer set below must stay valid until the store is
    // configured.
    std::optional<QSettings> own;
    if (!defaults)
        defaults = &own.emplace();
    auto &store = hqxauthkit::HQXAuthStore::shared();
    // The kit keeps the transport it was made with.
    store.configure(makeConfiguration(app.api().base(), *defaults, store.passkeysAvailable()));
}

bool isConfigured() {
    return configured;
}

void applySession(const hqxauthkit::HQXAuthSession &session, app::AppCoordinator &app,
                  hqxauthkit::AuthSheetStore &store) {
    features::account::applySession(session, app, store);
}

void applySession(const hqxauthkit::HQXAuthSession &session, app::AppCoordinator &app) {
    applySession(session, app, hqxauthkit::HQXAuthStore::shared());
}

AuthLaunchKit launchKit(const std::weak_ptr<app::AppCoordinator> &app) {
    auto &store = hqxauthkit::HQXAuthStore::shared();
    return {&store,
            [app] {
                // The weak pointer keeps the kit from holding the coordinator alive. If the
                // coordinator is gone, nothing is configured and the once-only flag stays unset.
                if (const auto live = app.lock())
                    configure(*live);
            },
            [&store] { return store.tryAutoPasskeySignIn(false); }};
}

} // namespace shell::QuenwickAuthBridge
