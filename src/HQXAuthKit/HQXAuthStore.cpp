/*
 * Keeps the store's observable state and runs its email and password flows. Each of those flows
 * hands flow() a lambda that captures the transport and the user's input; flow() adds the
 * configuration and runs it under the busy wrapper, and the lambda makes a single transport call.
 * The message and summary setters signal only real changes, so views can write the same value
 * again without causing updates.
 */
#include "HQXAuthKit/HQXAuthStore.h"

#include "HQXAuthKit/AuthLocalization.h"
#include "HQXAuthKit/HQXAuthStoreFlow.h"
#include "HQXAuthKit/HTTPAuthTransport.h"

#include <QNetworkAccessManager>
#include <QSettings>

namespace hqxauthkit {

namespace {

// toStdString encodes as UTF-8, so Vietnamese and other non-ASCII input keeps its characters in
// the payload.
std::string utf8(const QString &text) {
    return text.toStdString();
}

} // namespace

HQXAuthStore::HQXAuthStore(std::shared_ptr<AuthTransport> transport,
                           std::unique_ptr<NativeAuthCoordinator> coordinator, QSettings *defaults,
                           QObject *parent)
    : AuthSheetStore(parent), transport_(std::move(transport)),
      coordinator_(std::move(coordinator)), defaults_(defaults) {
    // The transport has no fallback here, unlike the coordinator and the settings below.
    Q_ASSERT(transport_);
    if (!coordinator_)
        coordinator_ = makePlatformAuthCoordinator();
    // The store works through defaults_ in both cases; ownDefaults_ only keeps the fallback alive.
    // Settings passed in by the caller must therefore outlive the store.
    if (!defaults_) {
        ownDefaults_ = std::make_unique<QSettings>();
        defaults_ = ownDefaults_.get();
    }
}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
HQXAuthStore::~HQXAuthStore() = default;

HQXAuthStore &HQXAuthStore::shared() {
    // Process-wide and never freed, like the application object's own services.
    static auto *store = [] {
        auto *session = new QNetworkAccessManager();
        // Needed only while the endpoint is read. That happens once, when the store is made, so
        // later changes to these settings do not alter the endpoint handed to the transport.
        const QSettings settings;
        auto transport = std::make_shared<HTTPAuthTransport>(
            session, GoogleTokenEndpoint::fromSettings(settings));
        return new HQXAuthStore(std::move(transport), nullptr, nullptr);
    }();
    return *store;
}

void HQXAuthStore::configure(HQXAuthConfiguration configuration,
                             std::shared_ptr<AuthTransport> transport) {
    // Has to come before the next line, which moves the configuration away. The signal is emitted
    // last, so its receivers already see the new language, configuration and transport.
    AuthLocalization::setIsEnglishProvider(configuration.isEnglish());
    configuration_ = std::move(configuration);
    if (transport)
        transport_ = std::move(transport);
    emit configurationChanged();
}

void HQXAuthStore::setErrorMessage(std::optional<QString> message) {
    if (errorMessage_ == message)
        return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void HQXAuthStore::setInfoMessage(std::optional<QString> message) {
    if (infoMessage_ == message)
        return;
    infoMessage_ = std::move(message);
    emit infoMessageChanged();
}

void HQXAuthStore::setMethodsSummary(std::optional<HQXAuthMethodsSummary> summary) {
    if (methodsSummary_ == summary)
        return;
    methodsSummary_ = std::move(summary);
    emit methodsSummaryChanged();
}

// Counts instead of using a flag because flows can overlap. Two overlapping flows take the count
// through 0, 1, 2, 1, 0, and busyChanged is emitted twice, at the first step and the last.
void HQXAuthStore::raiseBusy() {
    if (busy_++ == 0)
        emit busyChanged();
}

void HQXAuthStore::lowerBusy() {
    // The first test keeps a surplus call from taking the count below zero, which would make the
    // next raiseBusy miss its signal.
    if (busy_ > 0 && --busy_ == 0)
        emit busyChanged();
}

bool HQXAuthStore::appleAvailable() const {
    return coordinator_->appleAvailable();
}

bool HQXAuthStore::passkeysAvailable() const {
    return coordinator_->passkeysAvailable();
}

QString HQXAuthStore::messageOf(const foundation::Error &error) {
    if (const auto kit = HQXAuthError::of(error))
        return kit->errorDescription();
    return QString::fromStdString(error.text);
}

bool HQXAuthStore::isCancellation(const foundation::Error &error) {
    // An error without a kit detail gives an empty optional, which never equals a value, so it
    // counts as a real failure. The status is compared too and must be 0.
    return HQXAuthError::of(error) == HQXAuthError::cancelled();
}

AuthFuture<void> HQXAuthStore::sendEmailOTP(const QString &email) {
    // runBusy emits signals before it calls this lambda. The captured copy keeps the request on
    // the transport that was current at the start, even if a receiver calls configure in between.
    return flow<void>([transport = transport_, email](const HQXAuthConfiguration &configuration) {
        return transport->sendEmailOTP(configuration.baseURL(), email);
    });
}

AuthFuture<HQXAuthSession> HQXAuthStore::verifyEmailOTP(const QString &email, const QString &code,
                                                        const Token &linkToToken) {
    return flow<HQXAuthSession>([transport = transport_, email, code,
                                 linkToToken](const HQXAuthConfiguration &configuration) {
        // The link token is passed beside the payload, not in it. Platform and consent version are
        // sent because the user has no separate step for them in this flow.
        const AuthPayload payload{{"email", utf8(email)},
                                  {"code", utf8(code)},
                                  {"platform", utf8(configuration.platform())},
                                  {"consent", utf8(configuration.consentVersion())}};
        return transport->verifyEmailOTP(configuration.baseURL(), payload, linkToToken);
    });
}

AuthFuture<HQXAuthSession> HQXAuthStore::loginWithPassword(const QString &email,
                                                           const QString &password) {
    return flow<HQXAuthSession>(
        [transport = transport_, email, password](const HQXAuthConfiguration &configuration) {
            const AuthPayload payload{{"email", utf8(email)}, {"password", utf8(password)}};
            return transport->loginPassword(configuration.baseURL(), payload);
        });
}

AuthFuture<HQXAuthSession> HQXAuthStore::registerWithPassword(const QString &email,
                                                              const QString &password) {
    return flow<HQXAuthSession>(
        [transport = transport_, email, password](const HQXAuthConfiguration &configuration) {
            // Unlike loginWithPassword, registration also sends the consent version and the
            // platform, both from the configuration this flow started with.
            const AuthPayload payload{{"email", utf8(email)},
                                      {"password", utf8(password)},
                                      {"consent", utf8(configuration.consentVersion())},
                                      {"platform", utf8(configuration.platform())}};
            return transport->registerPassword(configuration.baseURL(), payload);
        });
}

AuthFuture<void> HQXAuthStore::sendResetCode(const QString &email) {
    return flow<void>([transport = transport_, email](const HQXAuthConfiguration &configuration) {
        return transport->sendResetCode(configuration.baseURL(), email);
    });
}

AuthFuture<HQXAuthSession> HQXAuthStore::resetPassword(const QString &email, const QString &code,
                                                       const QString &password) {
    return flow<HQXAuthSession>(
        [transport = transport_, email, code, password](const HQXAuthConfiguration &configuration) {
            // The address is sent again with the code, as the store remembers nothing from
            // sendResetCode.
            const AuthPayload payload{
                {"email", utf8(email)}, {"code", utf8(code)}, {"password", utf8(password)}};
            return transport->resetPassword(configuration.baseURL(), payload);
        });
}

} // namespace hqxauthkit
