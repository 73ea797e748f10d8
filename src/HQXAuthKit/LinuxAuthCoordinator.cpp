/*
 * Runs Google sign-in through the system browser and answers the Apple and passkey requests with
 * fixed results. performGoogleSignIn starts a loopback listener, opens the authorization page and
 * returns a future; takeRedirect turns the browser's return into the payload. `google_` holds the
 * state of the one sign-in under way, and its presence is what marks the coordinator as busy.
 * Success, failure, cancelling and destruction all end that wait through finishGoogle, which
 * clears `google_` before it reports.
 */
#include "HQXAuthKit/LinuxAuthCoordinator.h"

#include "HQXAuthKit/AuthFutureWatch.h"
#include "HQXAuthKit/AuthLocalization.h"
#include "HQXAuthKit/BrowserWaitDialog.h"
#include "HQXAuthKit/LoopbackRedirectListener.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QPromise>
#include <QSettings>
#include <QUrlQuery>

namespace hqxauthkit {

namespace {

const QString kRedirectPath = QStringLiteral("/oauth2redirect");

// The future is already finished when returned; status 0 stands for an error that came from no
// HTTP reply.
template <class T> AuthFuture<T> failed(const char *code) {
    return readyFuture<T>(tl::unexpected(HQXAuthError{0, QString::fromLatin1(code)}.toError()));
}

// The page the browser shows once it has brought the user back.
QByteArray returnPage() {
    const QString text = AuthLocalization::text(
        "Đã nhận phản hồi đăng nhập. Bạn có thể đóng thẻ này và quay lại ứng dụng.");
    // The three values go in with one arg() call, so a "%1" inside a translated text is not taken
    // for a placeholder.
    const QString html =
        QStringLiteral("<!doctype html><html lang=\"%1\"><head><meta charset=\"utf-8\"><title>%2"
                       "</title></head><body><p>%3</p></body></html>")
            .arg(AuthLocalization::isEnglish() ? "en" : "vi",
                 AuthLocalization::text("Đăng nhập bằng Google").toHtmlEscaped(),
                 text.toHtmlEscaped());
    return html.toUtf8();
}

// With a repeated name the first value counts: "state=a&state=b" gives "a". The listener's check
// and takeRedirect both use this, so they judge the same value. An item present but empty gives
// empty text, not a missing value.
std::optional<QString> firstItem(const QList<std::pair<QString, QString>> &items,
                                 const QString &name) {
    for (const auto &[key, value] : items) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

} // namespace

struct LinuxAuthCoordinator::GoogleWait {
    QPromise<foundation::Result<GoogleAuthorizationPayload>> promise;
    // A child of the coordinator; finishGoogle closes it and schedules its deletion.
    LoopbackRedirectListener *listener = nullptr;
    // Guarded, because the dialog's parent window can delete it at any time.
    QPointer<BrowserWaitDialog> dialog;
    QString clientID;
    QString redirectURI;
    // Stays here until the code arrives: the browser only gets its S256 challenge, and the code
    // exchange needs the original.
    QString codeVerifier;
    QString state;
    QString nonce;
};

QUrl LinuxAuthCoordinator::authorizationEndpoint() {
    const QUrl configured(QSettings().value(kAuthorizationURLKey).toString());
    // A configured address is used only if it is https and has a host; anything else, including an
    // unset key, falls back to Google's. Its own query, if any, is replaced in
    // performGoogleSignIn.
    if (configured.isValid() && configured.scheme() == QLatin1String("https") &&
        !configured.host().isEmpty())
        return configured;
    return QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
}

LinuxAuthCoordinator::LinuxAuthCoordinator(URLOpener openURL,
                                           AuthCryptoHelpers::RandomSource random)
    : openURL_(openURL ? std::move(openURL) : URLOpener(&QDesktopServices::openUrl)),
      random_(random ? std::move(random) : AuthCryptoHelpers::systemRandom()) {}

LinuxAuthCoordinator::~LinuxAuthCoordinator() {
    // Whoever still holds the future gets "cancelled" instead of a future that ends without a
    // result.
    finishGoogle(tl::unexpected(HQXAuthError::cancelled().toError()));
}

AuthFuture<AppleAuthorizationPayload> LinuxAuthCoordinator::performAppleSignIn() {
    return failed<AppleAuthorizationPayload>("unavailable");
}

AuthFuture<GoogleAuthorizationPayload>
LinuxAuthCoordinator::performGoogleSignIn(const QString &clientID, const QString &,
                                          const QString &) {
    // One browser sign-in at a time; the one already waiting goes on undisturbed.
    if (google_)
        return readyFuture<GoogleAuthorizationPayload>(
            tl::unexpected(HQXAuthError::cancelled().toError()));

    const auto codeVerifier = AuthCryptoHelpers::randomURLSafeString(48, random_);
    const auto state = AuthCryptoHelpers::randomURLSafeString(16, random_);
    const auto nonce = AuthCryptoHelpers::randomURLSafeString(16, random_);
    // Tested before the listener exists, so there is nothing to undo.
    if (!codeVerifier || !state || !nonce)
        return failed<GoogleAuthorizationPayload>("random_unavailable");

    // Only a return with the state sent ends the wait; any other gets 400.
    const QString sentState = *state;
    auto *listener = new LoopbackRedirectListener(
        kRedirectPath, returnPage(),
        [sentState](const QUrl &url) {
            return firstItem(QUrlQuery(url).queryItems(QUrl::FullyDecoded),
                             QStringLiteral("state")) == sentState;
        },
        this);
    if (!listener->listen()) {
        // Not connected to anything yet and not inside one of its signals, so it can be deleted
        // directly.
        delete listener;
        return failed<GoogleAuthorizationPayload>("invalid_google_code");
    }
    google_ = std::make_unique<GoogleWait>();
    google_->listener = listener;
    google_->clientID = clientID;
    // Kept as text because the same URI goes to the browser and into the payload: OAuth requires
    // the code exchange to repeat the redirect_uri of the authorization request exactly.
    google_->redirectURI = listener->redirectURI().toString();
    google_->codeVerifier = *codeVerifier;
    google_->state = *state;
    google_->nonce = *nonce;
    google_->promise.start();
    // Taken now because finishGoogle, which a failed opener triggers below, destroys the promise
    // along with `google_`.
    auto future = google_->promise.future();
    connect(listener, &LoopbackRedirectListener::redirected, this,
            &LinuxAuthCoordinator::takeRedirect);

    // Values fully percent-encoded, so that a "+" or "&" in one reads back as itself.
    const std::pair<const char *, QString> items[] = {
        {"client_id", clientID},
        {"redirect_uri", google_->redirectURI},
        {"response_type", QStringLiteral("code")},
        {"scope", QStringLiteral("openid email profile")},
        {"code_challenge", AuthCryptoHelpers::pkceChallenge(*codeVerifier)},
        {"code_challenge_method", QStringLiteral("S256")},
        {"state", *state},
        {"nonce", *nonce},
        {"prompt", QStringLiteral("select_account")},
    };
    QUrlQuery query;
    for (const auto &[name, value] : items)
        query.addQueryItem(QString::fromLatin1(name),
                           QString::fromLatin1(QUrl::toPercentEncoding(value)));
    QUrl url = authorizationEndpoint();
    url.setQuery(query);

    if (!openURL_(url)) {
        finishGoogle(
            tl::unexpected(HQXAuthError{0, QStringLiteral("invalid_google_code")}.toError()));
        return future;
    }
    // Widgets need a QApplication; without one the wait simply has no dialog.
    if (google_ && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The opener is a function passed in and may have ended the wait before returning, which
        // is why `google_` is tested again before it is used here.
        auto *dialog = new BrowserWaitDialog(QApplication::activeWindow());
        google_->dialog = dialog;
        // May run more than once, as finishGoogle does nothing when no wait is left.
        const auto cancel = [this] {
            finishGoogle(tl::unexpected(HQXAuthError::cancelled().toError()));
        };
        connect(dialog, &QDialog::rejected, this, cancel);
        // Gone with its window: nothing could cancel the wait any more.
        connect(dialog, &QObject::destroyed, this, [this, cancel] {
            // Cleared first, so that finishGoogle does not call into a dialog that is being
            // destroyed.
            if (google_)
                google_->dialog = nullptr;
            cancel();
        });
        // open() returns at once, unlike exec(), so the future gets back to the caller while the
        // dialog is showing.
        dialog->open();
    }
    return future;
}

void LinuxAuthCoordinator::takeRedirect(const QUrl &url) {
    if (!google_)
        return;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const auto state = firstItem(items, QStringLiteral("state"));
    const auto code = firstItem(items, QStringLiteral("code"));
    // A user who refuses comes back with the right state and an "error" item but no code, and ends
    // here as "invalid_google_code".
    if (!state || state->isEmpty() || *state != google_->state || !code || code->isEmpty()) {
        finishGoogle(
            tl::unexpected(HQXAuthError{0, QStringLiteral("invalid_google_code")}.toError()));
        return;
    }
    // The payload copies its values out of `google_` before finishGoogle clears it.
    finishGoogle(GoogleAuthorizationPayload{*code, google_->codeVerifier, google_->redirectURI,
                                            google_->clientID, google_->nonce});
}

void LinuxAuthCoordinator::finishGoogle(foundation::Result<GoogleAuthorizationPayload> result) {
    // Cleared first, so that whoever hears of the result may start the next sign-in.
    const std::unique_ptr<GoogleWait> wait = std::move(google_);
    // The first result wins; a later cancel, redirect or destructor call finds no wait and changes
    // nothing.
    if (!wait)
        return;
    wait->listener->disconnect(this);
    wait->listener->close();
    // Not deleted at once: this may run inside the listener's own signal.
    wait->listener->deleteLater();
    if (wait->dialog) {
        // Closing a dialog emits rejected, so the connections go first; otherwise a successful
        // sign-in would run the cancel handler too.
        wait->dialog->disconnect(this);
        wait->dialog->close();
        wait->dialog->deleteLater();
    }
    // Comes last, with listener and dialog already shut. From here on only the local `wait` is
    // touched, not the coordinator's members.
    wait->promise.addResult(std::move(result));
    wait->promise.finish();
}

AuthFuture<PasskeyRegistrationPayload>
LinuxAuthCoordinator::registerPasskey(const QString &, const QString &challengeB64U,
                                      const QByteArray &, const QString &) {
    // A malformed challenge is reported as such even though a well-formed one only gets
    // "unavailable".
    if (!AuthCryptoHelpers::decodeChallenge(challengeB64U))
        return failed<PasskeyRegistrationPayload>("invalid_challenge");
    return failed<PasskeyRegistrationPayload>("unavailable");
}

AuthFuture<std::optional<PasskeyAssertionPayload>>
LinuxAuthCoordinator::authenticatePasskey(const QString &, const QString &challengeB64U,
                                          bool preferImmediate) {
    using Result = std::optional<PasskeyAssertionPayload>;
    if (!AuthCryptoHelpers::decodeChallenge(challengeB64U))
        return failed<Result>("invalid_challenge");
    // An immediate request succeeds with an empty value, meaning no passkey was offered, so the
    // caller need not treat it as an error.
    if (preferImmediate)
        return readyFuture<Result>(Result{});
    return failed<Result>("unavailable");
}

QDialog *LinuxAuthCoordinator::waitingDialog() const {
    // Null both when nothing is waiting and when the wait runs without a dialog.
    return google_ ? google_->dialog.data() : nullptr;
}

std::unique_ptr<NativeAuthCoordinator> makePlatformAuthCoordinator() {
    return std::make_unique<LinuxAuthCoordinator>();
}

} // namespace hqxauthkit
