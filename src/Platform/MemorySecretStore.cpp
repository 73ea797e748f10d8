/*
 * Keeps secrets in a map in memory, keyed by service and account, and can be made to fail. read,
 * write and remove each count the call first and then return the injected failure if one is set,
 * leaving the items untouched.
 */
#include "Platform/SecretStore.h"

namespace platform {

SecretStore::Lookup MemorySecretStore::read(const QString &service, const QString &account) {
    ++calls_;
    if (readFailure_)
        return {*readFailure_, {}, QStringLiteral("injected failure")};
    auto it = items_.constFind({service, account});
    if (it == items_.constEnd())
        return {Status::NotFound, {}, {}};
    return {Status::Ok, *it, {}};
}

SecretStore::Status MemorySecretStore::write(const QString &service, const QString &account,
                                             const QByteArray &data) {
    ++calls_;
    if (writeFailure_)
        return *writeFailure_;
    items_.insert({service, account}, data);
    // Counts only writes that were stored, while calls_ includes failed ones.
    ++writes_;
    return Status::Ok;
}

SecretStore::Status MemorySecretStore::remove(const QString &service, const QString &account) {
    ++calls_;
    if (removeFailure_)
        return *removeFailure_;
    // Removing an item that does not exist is also Ok.
    items_.remove({service, account});
    return Status::Ok;
}

// Looks at the map directly: no call is counted and injected failures do not apply.
std::optional<QByteArray> MemorySecretStore::item(const QString &service,
                                                  const QString &account) const {
    auto it = items_.constFind({service, account});
    if (it == items_.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace platform
