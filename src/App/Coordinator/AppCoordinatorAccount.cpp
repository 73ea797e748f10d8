// The coordinator's account side: the signed-in session, the debounced synchronisation pass
// (pull, merge, push, store, then the outbox in batches), sign-out, account deletion, the local
// reset and the nickname.
#include "App/Coordinator/AppCoordinator.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>

#include <chrono>

#include <nlohmann/json.hpp>

#include "App/Coordinator/SaveWriter.h"
#include "App/Coordinator/SyncSteps.h"
#include "Foundation/FutureWatch.h"
#include "KQContent/PackStore.h"
#include "KQProgress/FutureWatch.h"
#include "KQProgress/ProgressSync.h"
#include "KQProgress/ServiceSettings.h"
#include "Learner/AppTypes/ProgressMerge.h"
#include "Learner/AppTypes/ProgressWire.h"
#include "Localization/Localization.h"

namespace app {

using apptypes::Progress;
using apptypes::SaveData;
using foundation::Error;
using foundation::Result;

namespace {

constexpr const char *kExpiredMessage = "Phiên đăng nhập đã hết. Hãy đăng nhập lại.";
constexpr const char *kFailedMessage = "Chưa đồng bộ được. App sẽ thử lại sau.";
constexpr const char *kMemoryOnlyMessage =
    "Máy này không có dịch vụ lưu khoá bí mật: đăng nhập chỉ được giữ đến khi thoát app.";

// The pass's documents are shared rather than copied: the copy sent, the server's and the merge
// are each made once, off the main thread where they are large.
using SharedProgress = std::shared_ptr<Progress>;

kqprogress::DocumentCoding<SharedProgress> progressCoding() {
    kqprogress::DocumentCoding<SharedProgress> coding;
    coding.encode = [](const SharedProgress &p) -> Result<QByteArray> {
        try {
            return apptypes::progressBytes(*p);
        } catch (const nlohmann::json::exception &e) {
            return foundation::fail(foundation::ErrorKind::Invalid,
                                    std::string("progress: ") + e.what());
        }
    };
    coding.decode = [](const std::string &text,
                       const simdjson::dom::document *parsed) -> Result<SharedProgress> {
        try {
            if (parsed)
                return std::make_shared<Progress>(apptypes::progressFromParsedText(*parsed, text));
            // The pull leaves room after the text for the reader to look past its end.
            const bool padded = text.capacity() - text.size() >= apptypes::kTextPadding;
            return std::make_shared<Progress>(padded ? apptypes::progressFromPaddedText(text)
                                                     : apptypes::progressFromText(text));
        } catch (const std::exception &e) {
            return foundation::fail(foundation::ErrorKind::Invalid,
                                    std::string("server progress: ") + e.what());
        }
    };
    // The progress reader walks every object of the reading and refuses a repeated key there.
    coding.decodeRefusesRepeatedKeys = true;
    return coding;
}

// Runs `then` on the context's thread once `future` has finished, however it finished.
void afterFinished(const QFuture<void> &future, QObject *context, std::function<void()> then) {
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, then = std::move(then)] {
                         watcher->deleteLater();
                         then();
                     });
    watcher->setFuture(future);
}

// Frees a large value on a pool thread. The task holds the only reference: were this thread to
// keep one too, it would free the value itself whenever the task ran first.
template <class T> void freeElsewhere(T &&value) {
    auto doomed = std::make_shared<std::decay_t<T>>(std::move(value));
    QThreadPool::globalInstance()->start(
        [doomed = std::move(doomed)]() mutable { doomed.reset(); });
}

} // namespace

// The compacted copy a pass sent, with what the compaction cut: together they tell what taking
// the pushed progress changes in the saved one.
struct AppCoordinator::SentCopy {
    SharedProgress local;
    std::vector<bool> trimmed; // per item record in key order: sightings were cut
    bool historyTrimmed = false;
    std::optional<apptypes::Compaction> making; // while the copy is being made
};

struct AppCoordinator::AccountSide {
    std::optional<kqprogress::TokenStore> tokens;
    std::optional<kqprogress::AccountAPI> api;
    std::shared_ptr<foundation::Scheduler> scheduler;
    std::unique_ptr<foundation::Scheduler::Handle> syncTimer; // the debounced task's wait
    std::shared_ptr<SyncPass> syncTask;                       // and its pass
    double copySliceMs = 1.5;
};

// One synchronisation pass. Cancelling it aborts the request it waits for, or the next one it
// would start; it then ends as a failed pass.
struct AppCoordinator::SyncPass {
    QString token;
    std::uint64_t era = 0;         // the save's era it started in
    std::uint64_t editsAtCopy = 0; // the coordinator's progress edits when the copy was taken
    bool cancelled = false;
    QFuture<void> waiting;
    QPromise<void> done;

    SyncPass() { done.start(); }

    void cancel() {
        cancelled = true;
        waiting.cancel();
    }
};

void AppCoordinator::startAccount(Options &options) {
    auto side = std::make_shared<AccountSide>();
    side->tokens =
        options.tokens ? std::move(options.tokens) : kqprogress::TokenStore(nullptr, QString());
    side->api = options.api ? std::move(options.api)
                            : kqprogress::AccountAPI(
                                  kqprogress::ServiceSettings::accountBase(*defaults_), network());
    side->scheduler =
        options.scheduler ? std::move(options.scheduler) : foundation::eventLoopScheduler();
    side->copySliceMs = options.syncCopySliceMs;
    accountSide_ = std::move(side);
    connect(this, &AppCoordinator::saveChanged, this, &AppCoordinator::followHeldName);
    if (options.account) {
        account_ = std::move(options.account);
    } else if (options.secretsLater) {
        accountPending_ = true; // loadSecrets reads it
        // The note says so without asking the keyring: the learner is not a guest meanwhile.
        if (accountSide_->tokens->held() == kqprogress::TokenStore::Held::session)
            storedSession_ = StoredSession::asking;
    } else {
        account_ = accountSide_->tokens->load();
    }
}

void AppCoordinator::loadSecrets(platform::SecretStore *secrets,
                                 const std::optional<QString> &packService) {
    findSecretService();
    if (accountPending_)
        readStoredAccount();
    if (!packKeyPending_)
        return;
    if (secrets && packService)
        kqcontent::PackKey::loadLater(*secrets, *packService, this,
                                      [this](auto key) { setPackKey(key); });
    else
        setPackKey(std::nullopt);
}

void AppCoordinator::readStoredAccount() {
    using Held = kqprogress::TokenStore::Held;
    const kqprogress::TokenStore &tokens = *accountSide_->tokens;
    const Held held = tokens.held();
    if (held == Held::unknown && !loaded_) {
        // Whether this learner ever had an account shows in their state.
        connect(
            this, &AppCoordinator::loadedChanged, this, [this] { readStoredAccount(); },
            Qt::SingleShotConnection);
        return;
    }
    // The keyring only for a session it holds: a guest never meets its dialog. Without a note
    // (a session stored before notes were kept), a learner who has synchronised or has turns
    // waiting to be sent had an account.
    const bool ask = held == Held::session ||
                     (held == Held::unknown && (save_.lastSync || !save_.outbox.empty()));
    if (!ask) {
        takeStoredAccount({});
        return;
    }
    if (!accountDecided_)
        setStoredSession(StoredSession::asking);
    tokens.loadLater(
        this, [this](const kqprogress::TokenStore::Loaded &stored) { takeStoredAccount(stored); });
}

void AppCoordinator::takeStoredAccount(const kqprogress::TokenStore::Loaded &stored) {
    accountPending_ = false;
    // A sign-in or sign-out while the keyring was asking wins over what it held.
    if (accountDecided_)
        return;
    if (stored.notNow) {
        setStoredSession(StoredSession::notOpened);
        return;
    }
    if (stored.session) {
        setAccount(stored.session);
        scheduleSync(1);
    }
    setStoredSession(StoredSession::settled);
}

void AppCoordinator::openStoredSession() {
    if (storedSession_ != StoredSession::notOpened || accountDecided_)
        return;
    accountPending_ = true;
    readStoredAccount();
}

void AppCoordinator::setStoredSession(StoredSession state) {
    if (storedSession_ == state)
        return;
    storedSession_ = state;
    emit storedSessionChanged();
}

bool AppCoordinator::sessionMemoryOnly() const {
    return accountSide_->tokens->memoryOnly();
}

void AppCoordinator::findSecretService() {
    accountSide_->tokens->findService();
}

std::string AppCoordinator::memoryOnlyNotice() {
    return l10n::tr(kMemoryOnlyMessage);
}

void AppCoordinator::setAccount(std::optional<AccountSession> account) {
    accountDecided_ = true;
    setStoredSession(StoredSession::settled);
    const bool changed = account_ != account;
    if (changed)
        newSaveEra();
    account_ = std::move(account);
    followHeldName();
    if (changed)
        emit accountChanged();
}

// The account's name is noted for a start whose keyring does not open only while the greeting
// would use it: for a signed-in learner without a nickname.
void AppCoordinator::followHeldName() {
    if (!loaded_)
        return; // the nickname is not known yet
    if (save_.progress.nickname)
        accountSide_->tokens->noteName({});
    else if (account_)
        accountSide_->tokens->noteName(
            QString::fromStdString(appqueries::accountName(account_->user.email.toStdString())));
    // Else the keyring may not have answered yet: the note stays for the greeting meanwhile.
}

void AppCoordinator::setSyncState(SyncState state) {
    if (syncState_ == state)
        return;
    syncState_ = std::move(state);
    emit syncStateChanged();
}

void AppCoordinator::setShowAuth(bool shown) {
    if (showAuth_ == shown)
        return;
    showAuth_ = shown;
    emit showAuthChanged();
}

void AppCoordinator::setAuthPage(AuthPage page) {
    if (authPage_ == page)
        return;
    authPage_ = page;
    emit authPageChanged();
}

void AppCoordinator::setAccountNote(std::optional<std::string> note) {
    if (accountNote_ == note)
        return;
    accountNote_ = std::move(note);
    emit accountNoteChanged();
}

kqprogress::AccountAPI &AppCoordinator::api() {
    return *accountSide_->api;
}

// ---- Sign-in and the debounced pass

void AppCoordinator::signIn(const kqprogress::AuthResult &result) {
    AccountSession session{result.token, result.user};
    accountSide_->tokens->save(session);
    setAccount(std::move(session));
    setShowAuth(false);
    SaveTouch touched;
    touched.document = true;
    update([](SaveData &s) { s.dirty = true; }, touched);
    scheduleSync(0);
}

void AppCoordinator::scheduleSync(double seconds) {
    if (!account_)
        return;
    AccountSide &side = *accountSide_;
    side.syncTimer.reset();
    if (side.syncTask)
        side.syncTask->cancel();
    auto pass = std::make_shared<SyncPass>();
    side.syncTask = pass;
    QPointer<AppCoordinator> self(this);
    side.syncTimer = side.scheduler->schedule(seconds * 1000.0, [self, pass] {
        if (self && !pass->cancelled)
            self->runPass(pass);
    });
}

QFuture<void> AppCoordinator::sync() {
    auto pass = std::make_shared<SyncPass>();
    runPass(pass);
    return pass->done.future();
}

// ---- The pass

void AppCoordinator::runPass(std::shared_ptr<SyncPass> pass) {
    waitUntilLoaded(); // never a pass over the blank state
    if (!account_) {
        pass->done.finish();
        return;
    }
    pass->token = account_->token;
    pass->era = saveEra_;
    setSyncState(SyncState::syncing());
    if (pass->cancelled) {
        const Error cancelled = kqprogress::APIError::network().toError();
        return endPass(pass, &cancelled);
    }

    pass->editsAtCopy = progressEdits_;
    auto sent = std::make_shared<SentCopy>();
    sent->making.emplace(save_.progress);
    copyForPass(std::move(pass), std::move(sent));
}

// The copy to send is made on the main thread, where the saved state lives, a piece at a time:
// the event loop turns between pieces. A change saved meanwhile counts as a change during the
// pass, so the pushed progress is then merged into the saved one and nothing is lost.
void AppCoordinator::copyForPass(std::shared_ptr<SyncPass> pass, std::shared_ptr<SentCopy> sent) {
    if (endIfVoid(pass))
        return;
    if (pass->cancelled) {
        const Error cancelled = kqprogress::APIError::network().toError();
        return endPass(pass, &cancelled);
    }
    constexpr std::size_t kPiece = 256;
    const auto slice = std::chrono::duration<double, std::milli>(accountSide_->copySliceMs);
    const auto start = std::chrono::steady_clock::now();
    bool done = false;
    while (!(done = sent->making->step(save_.progress, *this, kPiece)) &&
           std::chrono::steady_clock::now() - start < slice) {
    }
    if (!done) {
        QTimer::singleShot(0, this, [this, pass = std::move(pass), sent = std::move(sent)] {
            copyForPass(pass, sent);
        });
        return;
    }
    sent->local = std::make_shared<Progress>(std::move(sent->making->copy));
    sent->trimmed = std::move(sent->making->trimmed);
    sent->historyTrimmed = sent->making->historyTrimmed;
    sent->making.reset();
    exchange(std::move(pass), std::move(sent));
}

void AppCoordinator::exchange(std::shared_ptr<SyncPass> pass, std::shared_ptr<SentCopy> sent) {
    auto run = kqprogress::ProgressSync::run(
        *accountSide_->api, pass->token, sent->local,
        [](const SharedProgress &local, const SharedProgress &server) {
            // The server's copy was read for this merge alone: its records are moved.
            return std::make_shared<Progress>(apptypes::merge(*local, std::move(*server)));
        },
        progressCoding());
    pass->waiting = QFuture<void>(run);
    kqprogress::whenFinished<SharedProgress>(run, this,
                                             [this, pass, sent](Result<SharedProgress> pushed) {
                                                 if (endIfVoid(pass))
                                                     return;
                                                 if (!pushed)
                                                     return endPass(pass, &pushed.error());
                                                 storePushed(pass, sent, std::move(*pushed));
                                             });
}

// The pushed progress replaces the saved one. What it changes is found on a pool thread; the main
// thread then only moves the changed records in and hands their copies to the store's writer.
// When the progress was edited while the pass was out, the two are merged instead.
void AppCoordinator::storePushed(std::shared_ptr<SyncPass> pass, std::shared_ptr<SentCopy> sent,
                                 SharedProgress pushed) {
    const auto mergeIn = [this, pass](SharedProgress pushed) {
        sync::storePushed(*this, std::move(*pushed), true, masteryv2::Date::fromUnixMs(now()));
        std::vector<std::string> refs;
        refs.reserve(save_.progress.memory.size());
        for (const auto &[ref, stat] : save_.progress.memory)
            refs.push_back(ref);
        absorbMissing(refs);
        sendOutbox(pass);
    };
    if (progressEdits_ != pass->editsAtCopy)
        return mergeIn(std::move(pushed));

    using Change = std::shared_ptr<sync::PushedChange>;
    auto promise = std::make_shared<QPromise<Result<Change>>>();
    promise->start();
    const QFuture<Result<Change>> found = promise->future();
    kqprogress::syncWorker().start([promise, sent, pushed] {
        auto change = std::make_shared<sync::PushedChange>(
            sync::pushedChange(*sent->local, sent->trimmed, sent->historyTrimmed, *pushed));
        if (sent->local != pushed) {
            Progress gone = std::move(*sent->local); // freed here, not on the main thread
        }
        promise->addResult(Result<Change>(std::move(change)));
        promise->finish();
    });
    foundation::whenFinished<Change>(
        found, this, kqprogress::APIError::network().toError(),
        [this, pass, pushed, mergeIn](Result<Change> change) {
            if (endIfVoid(pass))
                return;
            if (!change || progressEdits_ != pass->editsAtCopy)
                return mergeIn(pushed);
            waitUntilLoaded();
            ++progressEdits_;
            const std::vector<std::string> added =
                sync::takePushed(save_, *pushed, **change, masteryv2::Date::fromUnixMs(now()));
            freeElsewhere(std::move(*pushed)); // the values the pushed ones replaced
            emit saveChanged();
            absorbMissing(added);
            if (writer_) {
                // The document laid over the records' patch: the parts are apart, and the records
                // move whole instead of one by one.
                SaveTouch touched;
                touched.document = true;
                localdb::SavePatch patch = std::move((*change)->patch);
                patch.merge(patches_.make(save_, touched));
                writer_->submit(std::move(patch));
            }
            sendOutbox(pass);
        });
}

void AppCoordinator::sendOutbox(std::shared_ptr<SyncPass> pass) {
    if (endIfVoid(pass))
        return;
    if (save_.outbox.empty())
        return endPass(pass, nullptr);
    if (pass->cancelled) {
        const Error cancelled = kqprogress::APIError::network().toError();
        return endPass(pass, &cancelled);
    }
    const std::vector<apptypes::AttemptEvent> batch = sync::nextBatch(save_.outbox);
    std::set<std::string> sent;
    for (const auto &e : batch)
        sent.insert(e.id);

    auto answer = accountSide_->api->sendEvents<kqtyping::Stat>(pass->token, batch);
    pass->waiting = QFuture<void>(answer);
    using Stats = std::map<std::string, kqtyping::Stat>;
    kqprogress::whenFinished<Stats>(answer, this, [this, pass, sent](Result<Stats> stats) {
        if (endIfVoid(pass))
            return;
        if (!stats)
            return endPass(pass, &stats.error());
        SaveTouch touched;
        touched.outbox = true;
        for (const auto &[ref, stat] : *stats)
            touched.memory.insert(ref);
        update([&](SaveData &s) { sync::takeEventsAnswer(s, sent, *stats); }, touched);
        sendOutbox(pass);
    });
}

void AppCoordinator::endPass(const std::shared_ptr<SyncPass> &pass, const Error *error) {
    if (!error) {
        refreshDone();
        setSyncState(SyncState::ok());
    } else {
        qWarning("sync: the pass failed: %s", error->describe().c_str());
        const auto api = kqprogress::APIError::of(*error);
        if (api && api->status == 401 && account_ && account_->token == pass->token) {
            // The session expired: signed out, while the outbox and the dirty flag wait for
            // the next sign-in.
            accountSide_->tokens->clear();
            setAccount(std::nullopt);
            setSyncState(SyncState::failed(l10n::tr(kExpiredMessage)));
        } else {
            setSyncState(SyncState::failed(l10n::tr(kFailedMessage)));
        }
    }
    pass->done.finish();
}

// The pass's account and save are still those it started with.
bool AppCoordinator::passHolds(const SyncPass &pass) const {
    return account_ && account_->token == pass.token && saveEra_ == pass.era;
}

// A pass whose account or save went meanwhile ends without a trace: its answer is void, and the
// state it would report is no longer the learner's.
bool AppCoordinator::endIfVoid(const std::shared_ptr<SyncPass> &pass) {
    if (passHolds(*pass))
        return false;
    qWarning("sync: the pass's account or save went meanwhile; its answer is dropped");
    pass->cancel();
    pass->done.finish();
    return true;
}

// Passes under way end without landing, and the debounced one is dropped.
void AppCoordinator::newSaveEra() {
    ++saveEra_;
    if (syncState_.kind == SyncState::Kind::syncing)
        setSyncState(SyncState::idle());
    AccountSide &side = *accountSide_;
    side.syncTimer.reset();
    if (side.syncTask) {
        side.syncTask->cancel();
        side.syncTask.reset();
    }
}

void AppCoordinator::setShowDeleteAccount(bool shown) {
    if (showDeleteAccount_ == shown)
        return;
    showDeleteAccount_ = shown;
    emit showDeleteAccountChanged();
}

// ---- Sign-out, deletion, reset, nickname

QFuture<void> AppCoordinator::signOut(bool everywhere) {
    newSaveEra();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto finishLocally = [this, promise] {
        accountSide_->tokens->clear();
        setAccount(std::nullopt);
        setSyncState(SyncState::idle());
        SaveTouch touched;
        touched.outbox = true;
        update([](SaveData &s) { s.outbox.clear(); }, touched);
        promise->finish();
    };
    const QFuture<void> done = promise->future();
    if (!account_) {
        finishLocally();
        return done;
    }
    afterFinished(accountSide_->api->logout(account_->token, everywhere), this,
                  std::move(finishLocally));
    return done;
}

QFuture<Result<void>> AppCoordinator::deleteAccount(const QString &password) {
    if (!account_) {
        QPromise<Result<void>> promise;
        promise.start();
        promise.addResult(Result<void>{});
        promise.finish();
        return promise.future();
    }
    return accountSide_->api->deleteAccount(account_->token, password)
        .then(this, [this](Result<void> deleted) {
            if (deleted)
                completeAccountDeletion();
            return deleted;
        });
}

void AppCoordinator::completeAccountDeletion() {
    newSaveEra();
    accountSide_->tokens->clear();
    setAccount(std::nullopt);
    SaveTouch touched;
    touched.document = touched.outbox = true;
    update(
        [](SaveData &s) {
            s.lastSync.reset();
            s.outbox.clear();
        },
        touched);
}

void AppCoordinator::resetLocal() {
    newSaveEra();
    update([](SaveData &s) { s = sync::freshRecord(s.prefs); });
    refreshDone();
    setScreen(Screen::welcome());
}

void AppCoordinator::setNickname(const std::string &text) {
    SaveTouch touched;
    touched.document = true;
    update(
        [name = sync::nickname(text)](SaveData &s) {
            s.progress.nickname = name;
            s.dirty = true;
        },
        touched);
}

} // namespace app
