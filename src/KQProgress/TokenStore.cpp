/*
 * Keeps the signed-in session in the secret store and falls back to memory when the store cannot
 * take it. The `onlyHere` flag, shared by all copies of a `TokenStore` along with the memory
 * session, decides which of the two a load uses. Both `load` and `loadLater` pass the store's
 * answer through `loaded`, which also updates the notes in the settings. Those notes tell whether
 * the keyring holds a session, and under which name, without opening it.
 */
#include "KQProgress/TokenStore.h"

#include "Foundation/JsonWrite.h"
#include "Platform/SecretStore.h"

#include <QSettings>
#include <QtGlobal>

#include <algorithm>

namespace kqprogress {

using platform::SecretStore;

namespace {
QString noteKey(const QString &service) {
    return QStringLiteral("qw.keyringHoldsSession.") + service;
}

QString nameKey(const QString &service) {
    return QStringLiteral("qw.keyringSessionName.") + service;
}

// A name is a short line of text.
constexpr qsizetype kMaxNameLength = 64;
} // namespace

TokenStore::TokenStore(platform::SecretStore *store, QString service, QSettings *notes)
    : store_(store), service_(std::move(service)), notes_(notes),
      memory_(std::make_shared<Memory>()) {}

// `unknown` means that no note was ever written or that there are no settings, which differs from
// a noted absence.
TokenStore::Held TokenStore::held() const {
    if (!notes_)
        return Held::unknown;
    const QVariant value = notes_->value(noteKey(service_));
    if (!value.isValid())
        return Held::unknown;
    return value.toBool() ? Held::session : Held::none;
}

// The name goes with the session, so a later session cannot show the former one's name.
void TokenStore::note(bool held) const {
    if (!notes_)
        return;
    notes_->setValue(noteKey(service_), held);
    if (!held)
        notes_->remove(nameKey(service_));
}

QString TokenStore::heldName() const {
    if (!notes_ || held() != Held::session)
        return {};
    const QVariant name = notes_->value(nameKey(service_));
    // The settings can be edited by hand, so the value is checked before it is shown: another
    // type, control or format characters, or more than 64 characters give an empty name.
    if (name.typeId() != QMetaType::QString)
        return {};
    const QString text = name.toString();
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
    return plain && text.size() <= kMaxNameLength ? text : QString();
}

void TokenStore::noteName(const QString &name) const {
    if (!notes_)
        return;
    const QString key = nameKey(service_);
    if (name.isEmpty()) {
        if (notes_->contains(key))
            notes_->remove(key);
        return;
    }
    const QString kept = name.left(kMaxNameLength);
    // Stored only beside a noted session, so `save` or a successful load must come first; an
    // unchanged name causes no write.
    if (held() == Held::session && notes_->value(key) != kept)
        notes_->setValue(key, kept);
}

void TokenStore::findService() const {
    if (!store_ || !store_->present())
        memory_->onlyHere = true;
}

// A test run gets its own service name and so leaves the user's stored session alone.
QString TokenStore::serviceFor(const QString &applicationId) {
    const bool testHost = qEnvironmentVariableIsSet("XCTestConfigurationFilePath");
    return applicationId + (testHost ? QStringLiteral(".test-host") : QStringLiteral(".session"));
}

std::optional<TokenStore::Saved> TokenStore::load() const {
    if (memory_->onlyHere)
        return memory_->saved;
    // Without a store the answer is treated as `Unavailable`, which makes `loaded` switch to
    // memory.
    const auto lookup = store_ ? store_->read(service_, QString::fromLatin1(kAccount))
                               : SecretStore::Lookup{SecretStore::Status::Unavailable, {}, {}};
    return loaded(lookup.data, int(lookup.status)).session;
}

void TokenStore::loadLater(QObject *context, std::function<void(Loaded)> done) const {
    // Here `done` runs before this method returns; on the other path it runs when the store
    // answers.
    if (memory_->onlyHere || !store_) {
        SecretStore::Lookup none{SecretStore::Status::Unavailable, {}, {}};
        done(memory_->onlyHere ? Loaded{memory_->saved, !memory_->saved}
                               : loaded(none.data, int(none.status)));
        return;
    }
    // Copies share the memory, so this one may end before the answer comes.
    store_->readLater(service_, QString::fromLatin1(kAccount), context,
                      [self = *this, done = std::move(done)](SecretStore::Lookup lookup) {
                          done(self.loaded(lookup.data, int(lookup.status)));
                      });
}

TokenStore::Loaded TokenStore::loaded(const QByteArray &data, int status) const {
    switch (SecretStore::Status(status)) {
    case SecretStore::Status::Ok:
        break;
    case SecretStore::Status::NotFound: // in an open keyring
        note(false);
        return {};
    case SecretStore::Status::Unavailable:
        memory_->onlyHere = true; // known before a sign-in, so the screens can say so
        return {std::nullopt, true};
    // The keyring may still hold a session, so neither the note nor `onlyHere` changes and the
    // next load asks the store again.
    case SecretStore::Status::Locked:
    case SecretStore::Status::Failed:
        return {std::nullopt, true};
    }
    // Data that cannot be decoded counts as no session, but the note stays as it was.
    auto saved = foundation::json::decodeText<Saved>(data.toStdString());
    if (!saved)
        return {};
    note(true);
    return {*saved, false};
}

void TokenStore::save(const Saved &saved) const {
    const QByteArray data = QByteArray::fromStdString(foundation::json::write(saved).dump());
    const auto status = store_ ? store_->write(service_, QString::fromLatin1(kAccount), data)
                               : SecretStore::Status::Unavailable;
    // A session the Secret Service could not take is not read from it at the next start.
    note(status == SecretStore::Status::Ok);
    if (status == SecretStore::Status::Ok) {
        // From here on the store is the one source, so the copy in memory is dropped and loads go
        // to the store again, even after an earlier failure.
        memory_->saved.reset();
        memory_->onlyHere = false;
        return;
    }
    // The session lasts as long as the program: loads by any copy now return it without asking the
    // store.
    memory_->saved = saved;
    memory_->onlyHere = true;
}

// `onlyHere` keeps its value: if it was set, the next load finds the empty memory and reports no
// session.
void TokenStore::clear() const {
    note(false);
    memory_->saved.reset();
    if (store_)
        store_->remove(service_, QString::fromLatin1(kAccount));
}

} // namespace kqprogress
