#include "KQProgress/TokenStore.h"

#include "Foundation/JsonWrite.h"
#include "Platform/SecretStore.h"

#include <QSettings>
#include <QtGlobal>

namespace kqprogress {

using platform::SecretStore;

namespace {
QString noteKey(const QString &service) {
    return QStringLiteral("qw.keyringHoldsSession.") + service;
}
} // namespace

TokenStore::TokenStore(platform::SecretStore *store, QString service, QSettings *notes)
    : store_(store), service_(std::move(service)), notes_(notes),
      memory_(std::make_shared<Memory>()) {}

TokenStore::Held TokenStore::held() const {
    if (!notes_)
        return Held::unknown;
    const QVariant value = notes_->value(noteKey(service_));
    if (!value.isValid())
        return Held::unknown;
    return value.toBool() ? Held::session : Held::none;
}

void TokenStore::note(bool held) const {
    if (notes_)
        notes_->setValue(noteKey(service_), held);
}

QString TokenStore::serviceFor(const QString &applicationId) {
    const bool testHost = qEnvironmentVariableIsSet("XCTestConfigurationFilePath");
    return applicationId + (testHost ? QStringLiteral(".test-host") : QStringLiteral(".session"));
}

std::optional<TokenStore::Saved> TokenStore::load() const {
    if (memory_->onlyHere)
        return memory_->saved;
    const auto lookup = store_ ? store_->read(service_, QString::fromLatin1(kAccount))
                               : SecretStore::Lookup{SecretStore::Status::Unavailable, {}, {}};
    return loaded(lookup.data, int(lookup.status));
}

void TokenStore::loadLater(QObject *context, std::function<void(std::optional<Saved>)> done) const {
    if (memory_->onlyHere || !store_) {
        SecretStore::Lookup none{SecretStore::Status::Unavailable, {}, {}};
        done(memory_->onlyHere ? memory_->saved : loaded(none.data, int(none.status)));
        return;
    }
    // Copies share the memory, so this one may end before the answer comes.
    store_->readLater(service_, QString::fromLatin1(kAccount), context,
                      [self = *this, done = std::move(done)](SecretStore::Lookup lookup) {
                          done(self.loaded(lookup.data, int(lookup.status)));
                      });
}

std::optional<TokenStore::Saved> TokenStore::loaded(const QByteArray &data, int status) const {
    if (SecretStore::Status(status) == SecretStore::Status::Unavailable)
        memory_->onlyHere = true; // known before a sign-in, so the screens can say so
    if (SecretStore::Status(status) == SecretStore::Status::NotFound)
        note(false);
    if (SecretStore::Status(status) != SecretStore::Status::Ok)
        return std::nullopt;
    auto saved = foundation::json::decodeText<Saved>(data.toStdString());
    if (!saved)
        return std::nullopt;
    note(true);
    return *saved;
}

void TokenStore::save(const Saved &saved) const {
    const QByteArray data = QByteArray::fromStdString(foundation::json::write(saved).dump());
    const auto status = store_ ? store_->write(service_, QString::fromLatin1(kAccount), data)
                               : SecretStore::Status::Unavailable;
    // A session the Secret Service could not take is not read from it at the next start.
    note(status == SecretStore::Status::Ok);
    if (status == SecretStore::Status::Ok) {
        memory_->saved.reset();
        memory_->onlyHere = false;
        return;
    }
    memory_->saved = saved;
    memory_->onlyHere = true;
}

void TokenStore::clear() const {
    note(false);
    memory_->saved.reset();
    if (store_)
        store_->remove(service_, QString::fromLatin1(kAccount));
}

} // namespace kqprogress
