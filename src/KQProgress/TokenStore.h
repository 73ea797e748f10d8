// Keeps the signed-in session across launches as one item of the desktop's Secret Service:
// service `service`, account "session", the data the session's JSON text.
//
// Saving replaces the item in one write; there is never a moment without an item. Where the
// Secret Service cannot keep it, the session is kept in memory for this run only (never in a
// file) and `memoryOnly()` says so. Copies share that memory. Nothing here logs the token.
//
// Beside the item the store keeps a note, in the program's settings, of whether the Secret
// Service holds a session (never the session itself): a start that finds "none" there leaves
// the Secret Service alone, so a guest never meets the desktop's keyring dialog. Only a clear, a
// save the service refused, or a lookup that finds no item in an open keyring notes "none"; a
// keyring that did not open this time leaves the note, so the next start asks again.
#pragma once

#include "Foundation/HeaderText.h"
#include "KQProgress/AccountRecords.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QSettings;

namespace platform {
class SecretStore;
}

namespace kqprogress {

class TokenStore {
public:
    struct Saved {
        QString token;
        AccountUser user;

        bool operator==(const Saved &) const = default;
    };

    static constexpr const char *kAccount = "session";

    // What the note says of the Secret Service.
    enum class Held {
        none,    // no session stored there
        session, // a session stored there
        unknown, // no note yet (a session stored by a version that kept none)
    };

    // `store` and `notes` must outlive the token store and every copy of it. Without `notes`
    // nothing is noted and `held()` is always unknown.
    TokenStore(platform::SecretStore *store, QString service, QSettings *notes = nullptr);

    // The service name for an application id: id + ".session", or id + ".test-host" when the
    // variable "XCTestConfigurationFilePath" is set.
    static QString serviceFor(const QString &applicationId);

    const QString &service() const { return service_; }
    // Whether the Secret Service holds a session, as noted by the last save, clear or load; asks
    // nothing.
    Held held() const;

    // What a load found.
    struct Loaded {
        std::optional<Saved> session;
        // The Secret Service did not open this time (its unlock dismissed, refused or failed, a
        // call timed out, or no service): not "no session". The note stays as it was.
        bool notNow = false;
    };

    // The stored session; none when there is no item or it does not read as a session.
    std::optional<Saved> load() const;
    // The same without waiting on the Secret Service: `done` runs on `context`'s thread once the
    // service answers; never when it does not.
    void loadLater(QObject *context, std::function<void(Loaded)> done) const;
    void save(const Saved &saved) const;
    void clear() const;

    // The account's name to greet the learner by while the Secret Service has not given the
    // session, noted beside the note for a session it holds (never the session itself); empty
    // when none was noted. An empty name removes the note, which the caller does as soon as no
    // greeting needs it; a name is noted only while the note says a session is held, and written
    // only when it changes.
    QString heldName() const;
    void noteName(const QString &name) const;

    // True once a load or a save could not reach the Secret Service, or findService() found none:
    // a session lasts for this run only. No store at all counts as no Secret Service.
    bool memoryOnly() const { return memory_->onlyHere; }
    // Asks whether a Secret Service is there, without asking it anything.
    void findService() const;

private:
    Loaded loaded(const QByteArray &data, int status) const;
    void note(bool held) const;

    struct Memory {
        std::optional<Saved> saved;
        bool onlyHere = false;
    };

    platform::SecretStore *store_;
    QString service_;
    QSettings *notes_;
    std::shared_ptr<Memory> memory_;
};

template <class Io> void jsonFields(Io &io, TokenStore::Saved &r) {
    io.required("token", r.token);
    foundation::header::check(io, "token", r.token, foundation::header::kToken68);
    io.required("user", r.user);
}

} // namespace kqprogress
