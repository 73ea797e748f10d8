// The signed-in account's sign-in methods and its deletion; each call takes the account's token.
#include "HQXAuthKit/HQXAuthStore.h"
#include "HQXAuthKit/HQXAuthStoreFlow.h"

namespace hqxauthkit {

QFuture<void> HQXAuthStore::refreshMethods(const QString &token) {
    // Shared because QPromise can only be moved, while the callback must keep it alive until the
    // reply. If the callback is dropped unrun, destroying the unfinished promise cancels the
    // future.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> out = promise->future();
    // Finishes normally, as a failed fetch does too. The future therefore does not tell a caller
    // whether the summary was loaded.
    if (!configuration_) {
        promise->finish();
        return out;
    }
    // Not a busy flow: a failure keeps the summary it had and shows nothing.
    whenFinished<HQXAuthMethodsSummary>(
        transport_->fetchMethods(configuration_->baseURL(), token), this,
        [this, promise](foundation::Result<HQXAuthMethodsSummary> summary) {
            if (summary)
                setMethodsSummary(std::move(*summary));
            promise->finish();
        });
    return out;
}

AuthFuture<void> HQXAuthStore::sendDeleteOTP(const QString &token) {
    return flow<void>([transport = transport_, token](const HQXAuthConfiguration &configuration) {
        return transport->sendDeleteOTP(configuration.baseURL(), token);
    });
}

AuthFuture<void> HQXAuthStore::deleteAccount(const QString &token,
                                             const std::optional<QString> &password,
                                             const std::optional<QString> &code,
                                             bool confirmAnonymous) {
    AuthPayload payload;
    // Absent and empty proofs are both left out. An empty password with code "123456" and no
    // anonymous confirmation gives a payload holding only "code".
    if (password && !password->isEmpty())
        payload["password"] = password->toStdString();
    if (code && !code->isEmpty())
        payload["code"] = code->toStdString();
    if (confirmAnonymous)
        payload["confirm_anonymous"] = true;
    auto deletion = flow<void>(
        [transport = transport_, token, payload](const HQXAuthConfiguration &configuration) {
            return transport->deleteAccount(configuration.baseURL(), payload, token);
        });
    // Runs only after a successful deletion, so a failed one keeps the summary. By then runBusy
    // has already lowered the busy count for this flow.
    return andThen<void>(deletion, this, [this] {
        setMethodsSummary(std::nullopt);
        return readyFuture<void>({});
    });
}

} // namespace hqxauthkit
