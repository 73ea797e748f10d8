#include "App/Coordinator/AppCoordinator.h"

#include <any>
#include <chrono>
#include <cmath>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#include "App/Coordinator/ContentIds.h"
#include "App/Coordinator/DesktopReminders.h"
#include "App/Coordinator/LearnerOverrides.h"
#include "App/Coordinator/LessonSource.h"
#include "App/Coordinator/SaveWriter.h"
#include "App/Coordinator/SideFileFormat.h"
#include "App/Coordinator/SideFileReader.h"
#include "App/Speaker/Speaker.h"
#include "Foundation/PrivateFiles.h"
#include "KQContent/ContentResult.h"
#include "KQProgress/PlatformName.h"
#include "KQProgress/ServiceSettings.h"
#include "Learner/AppTypes/ProgressMerge.h"
#include "Learner/LocalDB/LocalDB.h"
#include "Localization/Localization.h"
#include "Platform/Notifications/DBusNotificationCenter.h"

namespace app {

using apptypes::SaveData;
using apptypes::Skill;

namespace {

constexpr const char *kStoreFile = "vocab.sqlite";
constexpr const char *kLegacyFile = "save.json";
constexpr const char *kMigratedFile = "save.json.migrated";
constexpr const char *kAutoFullscreenFlag = "qw.autoFullscreenDefaultOffV1";
constexpr const char *kTestHostVariable = "XCTestConfigurationFilePath";
constexpr const char *kAppVersion = "0.3.0";

bool underTestHost() {
    return qEnvironmentVariableIsSet(kTestHostVariable);
}

std::optional<QByteArray> readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

std::shared_ptr<AppCoordinator> AppCoordinator::create(Options options) {
    auto app = std::make_shared<AppCoordinator>(Private{}, std::move(options));
    return app;
}

AppCoordinator::AppCoordinator(Private, Options options) {
    start(options);
}

AppCoordinator::~AppCoordinator() {
    if (loader_)
        loader_->wait(); // its store closes with it
    if (sideReader_) {
        *sideStop_ = true; // it gives up at its next line
        sideReader_->wait();
    }
    writer_.reset(); // writes what waits
}

double AppCoordinator::now() const {
    return clock_ ? clock_() : double(QDateTime::currentMSecsSinceEpoch());
}

void AppCoordinator::start(Options &options) {
    clock_ = std::move(options.clock);
    defaults_ = options.defaults;
    if (!defaults_) {
        ownDefaults_ = std::make_unique<QSettings>();
        defaults_ = ownDefaults_.get();
    }
    network_ = options.network;
    testHost_ = underTestHost();
    dirGiven_ = options.dir.has_value();
    writeRetryMs_ = options.writeRetryMs;
    storeBusyTimeoutMs_ = options.storeBusyTimeoutMs;
    // Side files go where the data folder's disk is not needed: the runtime folder first, which
    // the session's end removes.
    const QStringList sideFolders =
        options.sideFolders
            ? *options.sideFolders
            : QStringList{QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                          QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
    for (qsizetype i = 0; i < sideFolders.size(); ++i) {
        const QString &folder = sideFolders[i];
        if (folder.isEmpty())
            continue;
        sideFolders_.push_back((options.sideFolders
                                    ? folder
                                    : QDir(folder).filePath(QStringLiteral("Quenwick/unsaved")))
                                   .toStdString());
        if (i == 0)
            sessionFolder_ = sideFolders_.back();
    }
    if (options.keepRoom && !sideFolders_.empty())
        roomFolder_ = sideFolders_.back(); // the config folder's: cleaners leave it alone
    roomBytes_ = options.roomBytes;

    dataDir_ = options.dir
                   ? *options.dir
                   : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                         .filePath(QStringLiteral("Quenwick"));
    foundation::makePrivateFolder(dataDir_); // a failure shows in the steps that follow

    // The store is read on a thread of its own while the rest starts; with `loadLater` the
    // state comes in after the start (`loaded`), else before `create` returns.
    const QString storePath = QDir(dataDir_).filePath(QString::fromLatin1(kStoreFile));
    const QString legacyPath = QDir(dataDir_).filePath(QString::fromLatin1(kLegacyFile));
    // Until then home shows that it loads; a learner with no file yet is new.
    const bool newLearner = !QFileInfo::exists(storePath) && !QFileInfo::exists(legacyPath);
    screen_ = newLearner ? Screen::welcome() : Screen::main();
    storeRead_ = std::make_unique<StoreRead>();
    loader_.reset(
        QThread::create([read = storeRead_.get(), store = storePath.toStdString(),
                         legacy = legacyPath.toStdString(), busyMs = options.storeBusyTimeoutMs] {
            *read = readStore(store, legacy, busyMs);
        }));
    holdLoaded_ = options.loadLater && options.holdLoaded;
    connect(loader_.get(), &QThread::finished, this, [this] {
        loaderDone_ = true;
        if (!holdLoaded_)
            finishLoading();
    });
    if (!holdLoaded_)
        startLoader();

    const std::optional<QByteArray> flow = readFile(QStringLiteral(":/study-flow.json"));
    studyFlow_ = flow ? kqtyping::StudyFlowConfig::load(flow->toStdString())
                      : kqtyping::StudyFlowConfig::defaultConfig();

    remoteConfig_ = std::make_unique<RemoteStudyConfig>(dataDir_);
    settings_ = std::make_unique<LearnerOverrides>(save_);
    reminders_ = std::make_unique<DesktopReminders>(
        *this, std::make_unique<platformnotify::DBusNotificationCenter>(QStringLiteral("Quenwick")),
        [this] { return now(); }, options.scheduler);

    selfRateFile_ = QDir(dataDir_).filePath(QStringLiteral("self-rate.jsonl"));
    sample_ = kqcontent::SampleDatasetV2::load();

    startAccount(options);
    setUpContent(options);
    speaker::Speaker::Services sound;
    sound.warmUpAtOnce = !options.warmUpLater;
    auto speaker = std::make_shared<speaker::Speaker>(std::move(sound));
    if (downloads_)
        speaker->downloads = std::make_shared<const kqcontent::PackStore>(*downloads_);
    speaker_ = speaker;
    contentReady_ = true;
    if (!options.loadLater)
        waitUntilLoaded();
}

AppCoordinator::StoreRead AppCoordinator::readStore(const std::string &storePath,
                                                    const std::string &legacyPath, int busyMs) {
    using Failure = localdb::LocalDB::Failure;
    StoreRead out;
    // A failure to read is the file's only when the file says so (damaged, not a database, a
    // schema it cannot read); else the folder or the disk refused, and the file may be intact.
    const auto problemOf = [&](int code) {
        if (QFileInfo(QString::fromStdString(storePath)).isDir())
            return SaveProblem::Kind::unreadable;
        switch (localdb::LocalDB::failureOf(code)) {
        case Failure::unreadable:
            return SaveProblem::Kind::unreadable;
        case Failure::cannotWrite:
            return SaveProblem::Kind::readOnlyAtStart;
        default:
            return SaveProblem::Kind::diskAtStart;
        }
    };
    if (auto opened = localdb::LocalDB::open(storePath, busyMs)) {
        out.db = std::move(*opened);
    } else {
        out.failed = true;
        out.message = opened.error().text; // logged by the store
        const auto *error = std::any_cast<localdb::OpenError>(&opened.error().detail);
        out.problem = problemOf(error ? error->status : 0);
    }

    if (out.db) {
        localdb::LocalDB::Loaded result = out.db->load();
        out.saveUnreadable = result.saveUnreadable;
        if (const int code = out.db->diskProblem()) {
            // The disk refused to set the store up for writing: the learner's state as read, and
            // the run saved once the disk allows; unread, nothing of the run goes over it.
            out.problem = localdb::LocalDB::failureOf(code) == Failure::diskFull
                              ? SaveProblem::Kind::diskFull
                              : SaveProblem::Kind::writeFailed;
            if (result.ok && !out.db->newer()) {
                out.diskCode = code;
                out.save = std::move(result.save);
                out.message = "the disk does not let the store be written yet";
            } else {
                out.failed = true;
                out.problem = SaveProblem::Kind::diskAtStart;
                out.message = "the disk does not let the store be read";
                qWarning("LocalDB: %s; progress is not saved in this run", out.message.c_str());
                out.db.reset();
            }
        } else if (result.ok && out.db->readOnly()) {
            // A newer program's file, or a folder that cannot be written: read, never written.
            out.failed = true;
            out.problem =
                out.db->newer() ? SaveProblem::Kind::newer : SaveProblem::Kind::readOnlyAtStart;
            out.message = out.db->newer() ? "the store comes from a newer version of the program"
                                          : "the store cannot be written";
            qWarning("LocalDB: %s; progress is not saved in this run", out.message.c_str());
            out.save = std::move(result.save);
            out.db.reset();
        } else if (!result.ok) {
            // The file may still hold the learner's progress (a full disk, a read-only mount):
            // nothing is written over it in this run.
            out.failed = true;
            out.problem = problemOf(out.db->lastCode());
            out.message = "the store could not be read";
            qWarning("LocalDB: %s; progress is not saved in this run", out.message.c_str());
            out.db.reset();
        } else {
            out.save = std::move(result.save);
        }
    }

    // Side batches of earlier runs are read after the store; those it took already go.
    const bool writes = out.db && (!out.db->readOnly() || out.diskCode);
    if (writes)
        out.batches = out.db->batches();
    if (out.diskCode)
        out.db.reset(); // only read: the writer opens it again

    out.fresh = !out.save;
    if (writes && out.save)
        out.written = localdb::WrittenState::of(*out.save);
    if (!out.save) {
        std::optional<std::string> bytes;
        if (const auto raw = readFile(QString::fromStdString(legacyPath)))
            bytes = raw->toStdString();
        out.save = SaveData::load(bytes, [&](std::string_view) {
            out.legacyUnreadable = true;
            qWarning("LocalDB: the legacy save \"%s\" does not read; it stays in place",
                     legacyPath.c_str());
            return legacyPath;
        });
    }
    return out;
}

void AppCoordinator::waitUntilLoaded() {
    finishLoading();
}

// Reads the side files of earlier runs on a thread of their own: neither a change nor a quit
// waits for them. `applied`: the batches the store took.
void AppCoordinator::readSideFiles(std::set<std::string> applied) {
    sideStop_ = std::make_shared<std::atomic<bool>>(false);
    sideFiles_ = std::make_shared<SideFiles>();
    const std::string storePath =
        QDir(dataDir_).filePath(QString::fromLatin1(kStoreFile)).toStdString();
    SideReading reading{
        sideFolders_, sessionFolder_, storePath,
        [applied = std::move(applied)](const std::string &id) { return applied.count(id) > 0; },
        [stop = sideStop_] { return stop->load(); }};
    sideReader_.reset(QThread::create(
        [out = sideFiles_, reading = std::move(reading)] { *out = app::readSideFiles(reading); }));
    connect(sideReader_.get(), &QThread::finished, this, &AppCoordinator::takeSideFiles);
    sideReader_->start();
}

namespace {

// What laying `patch` by `layBatch` may change.
SaveTouch touchedBy(const localdb::SavePatch &patch) {
    SaveTouch touched;
    touched.document = touched.history = true; // the merge may order or round them anew
    touched.outbox = patch.outbox || !patch.outboxAdded.empty() || patch.outboxDropped;
    touched.allMemory = patch.allMemory.has_value();
    for (const auto &entry : patch.memory)
        touched.memory.insert(entry.first);
    touched.allMasteryHistory = patch.allMasteryHistory.has_value();
    for (const auto &entry : patch.masteryHistory)
        touched.masteryHistory.insert(entry.first);
    return touched;
}

// Lays a side batch's patch over `state` as a sync merge lays the server's progress: rounds and
// items of both sides, each item's record (and its mastery history) from the side that saw it
// last; the rest as the patch has it.
void layBatch(SaveData &state, localdb::SavePatch patch) {
    const SaveTouch touched = touchedBy(patch);
    const apptypes::Progress before = state.progress;
    std::map<std::string, std::vector<apptypes::MasteryLogEntry>> logsBefore;
    if (touched.allMasteryHistory)
        logsBefore = state.masteryHistory;
    else
        for (const std::string &ref : touched.masteryHistory)
            if (const auto it = state.masteryHistory.find(ref); it != state.masteryHistory.end())
                logsBefore.insert(*it);
    std::move(patch).applyTo(state);
    apptypes::Progress merged = apptypes::merge(state.progress, before);
    const auto keptBefore = [&](const std::string &ref) {
        const auto was = before.memory.find(ref);
        const auto now = state.progress.memory.find(ref);
        return was != before.memory.end() && now != state.progress.memory.end() &&
               !(now->second == was->second) && merged.memory.at(ref) == was->second;
    };
    const auto restoreLog = [&](const std::string &ref) {
        if (!keptBefore(ref))
            return;
        if (const auto it = logsBefore.find(ref); it != logsBefore.end())
            state.masteryHistory[ref] = it->second;
        else
            state.masteryHistory.erase(ref);
    };
    if (touched.allMasteryHistory) {
        for (const auto &entry : merged.memory)
            restoreLog(entry.first);
    } else {
        for (const std::string &ref : touched.masteryHistory)
            restoreLog(ref);
    }
    state.progress = std::move(merged);
}

} // namespace

// The side batches read: each laid over the state as a sync merge would, its turns and its id
// to the writer with the change; what did not read is said.
void AppCoordinator::takeSideFiles() {
    if (!sideReader_ || sideFilesRead_)
        return;
    sideReader_->wait(); // `finished` comes just before the thread ends
    SideFiles read = std::move(*sideFiles_);
    sideFiles_.reset();
    if (!writer_ || *sideStop_)
        return; // the store is closed: the files stay for the next start
    for (SideBatch &batch : read.batches) {
        if (!batch.patch.empty()) {
            localdb::SavePatch patch = std::move(batch.patch);
            batch.patch = localdb::SavePatch{};
            const SaveTouch touched = touchedBy(patch);
            update([&](SaveData &s) { layBatch(s, std::move(patch)); }, touched);
        }
        writer_->carry(std::move(batch));
    }
    if (read.lost)
        reportLostTurns(read.uncounted ? 0 : read.lostTurns, read.keptIn);
    removeSideFiles(read.told); // told now
    sideFilesRead_ = true;
    emit sideFilesReadChanged();
}

void AppCoordinator::startLoader() {
    if (loaderStarted_ || !loader_)
        return;
    loaderStarted_ = true;
    loader_->start();
}

void AppCoordinator::takeLoaded() {
    holdLoaded_ = false;
    startLoader();
    if (loaderDone_)
        finishLoading();
}

void AppCoordinator::finishLoading() {
    if (loaded_ || !loader_)
        return;
    // `finished` comes just before the thread ends: this wait is at most that short moment,
    // unless the read was held back and starts only now.
    startLoader();
    loader_->wait();
    loaded_ = true;
    StoreRead read = std::move(*storeRead_);
    storeRead_.reset();
    storeFailed_ = read.failed;
    storeMessage_ = std::move(read.message);
    const QString storePath = QDir(dataDir_).filePath(QString::fromLatin1(kStoreFile));
    if (read.failed)
        saveProblem_ = SaveProblem{read.problem, QDir::toNativeSeparators(storePath).toStdString()};
    stateReset_ = read.saveUnreadable;
    save_ = std::move(*read.save); // nothing changed the blank state: update waits for this
    bool fresh = read.fresh;

    if (!dirGiven_ && !testHost_ && !defaults_->value(kAutoFullscreenFlag).toBool()) {
        defaults_->setValue(kAutoFullscreenFlag, true);
        if (save_.prefs.autoFullscreen) {
            save_.prefs.autoFullscreen = false;
            fresh = true; // written with the state below
        }
    }

    if (read.db || read.diskCode) {
        SaveWriter::Options writing;
        writing.retryMs = writeRetryMs_;
        writing.storePath = storePath.toStdString();
        writing.sideFolders = sideFolders_;
        writing.sessionFolder = sessionFolder_;
        writing.roomFolder = roomFolder_;
        writing.roomBytes = roomBytes_;
        if (read.diskCode) {
            writing.startCode = read.diskCode;
            writing.reopen = [path = storePath.toStdString(),
                              busyMs = storeBusyTimeoutMs_](int &code) {
                std::unique_ptr<localdb::LocalDB> db;
                if (auto opened = localdb::LocalDB::open(path, busyMs)) {
                    db = std::move(*opened);
                } else {
                    const auto *e = std::any_cast<localdb::OpenError>(&opened.error().detail);
                    code = e && e->status ? e->status : code;
                    return db;
                }
                if (db->diskProblem() || db->readOnly()) {
                    code = db->diskProblem() ? db->diskProblem() : SQLITE_READONLY;
                    db.reset();
                }
                return db;
            };
        }
        writing.setAsidePath =
            QDir(dataDir_).filePath(QString::fromLatin1(SaveWriter::kSetAsideFile)).toStdString();
        // Told on the writer's thread; followed on this one (dropped once the coordinator went).
        writing.failingChanged = [this](bool) {
            QMetaObject::invokeMethod(this, &AppCoordinator::followWriter, Qt::QueuedConnection);
        };
        writer_ = std::make_unique<SaveWriter>(
            std::move(read.db), fresh ? std::nullopt : std::move(read.written), std::move(writing));
        patches_.reset(save_);
        const QString legacyPath = QDir(dataDir_).filePath(QString::fromLatin1(kLegacyFile));
        if (fresh) {
            // Written on the writer's thread: a new learner's home does not wait for the disk.
            // Only a legacy file waits for the write, to be moved once its state is in the store.
            writer_->submit(localdb::SavePatch::whole(save_));
            if (!read.legacyUnreadable && QFileInfo::exists(legacyPath) && writer_->flush()) {
                const QString migrated =
                    QDir(dataDir_).filePath(QString::fromLatin1(kMigratedFile));
                QFile::remove(migrated);
                QFile::rename(legacyPath, migrated); // a failed move is ignored
            }
        }
    }

    // Records are sent only where the "telemetryURL" setting names the service.
    funnel_ = std::make_unique<kqprogress::FunnelTracker>(
        QString::fromStdString(save_.deviceID), dataDir_,
        QString::fromLatin1(kqprogress::kPlatformName), QString::fromLatin1(kAppVersion),
        kqprogress::ServiceSettings::telemetryEndpoint(*defaults_), network(), false);
    if (!testHost_)
        funnel_->track(kqprogress::FunnelEvent::session_start, {},
                       QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(now()))));
    // A route chosen meanwhile stays; else a learner not onboarded starts at the welcome.
    if (!screenChosen_)
        setScreen(save_.onboarded ? Screen::main() : Screen::welcome());
    if (contentReady_)
        absorbKnown();
    refreshDone();
    emit saveChanged();
    if (storeFailed_)
        emit storeFailedChanged();
    if (saveProblem_)
        emit saveProblemChanged();
    if (stateReset_)
        emit stateResetChanged();
    followWriter(); // the first write may have failed already
    if (writer_)
        readSideFiles(std::move(read.batches));
    emit loadedChanged();
    if (save_.dirty || account_)
        scheduleSync(1);
}

void AppCoordinator::setUpContent(const Options &options) {
    packKeyPending_ = options.secretsLater && !options.packKey;
    if (options.packKey)
        downloads_.emplace(QDir(dataDir_).filePath(QStringLiteral("packs")), *options.packKey);
    packsFolder_ = options.packs ? *options.packs : QStringLiteral(":/packs");
    readContent();
}

void AppCoordinator::setPackKey(std::optional<kqcontent::SymmetricKey> key) {
    const bool waited = packKeyPending_;
    packKeyPending_ = false;
    if (key && !downloads_) {
        downloads_.emplace(QDir(dataDir_).filePath(QStringLiteral("packs")), *key);
        // The downloaded packs come first: read the catalogs and known items again.
        catalog_.reset();
        skillCatalogs_.clear();
        promptBilingual_.clear();
        items_.clear();
        itemLevels_.clear();
        absorbedLessons_.clear();
        packCache_.clear();
        unitRefsCache_.clear();
        readContent();
        emit itemsChanged();
        if (auto live = std::dynamic_pointer_cast<speaker::Speaker>(speaker_))
            live->downloads = std::make_shared<const kqcontent::PackStore>(*downloads_);
    }
    if (waited)
        emit waitingForKeyringChanged();
    if (auto waiting = std::exchange(waitingOpen_, std::nullopt);
        waiting && loadingUnit_ == waiting->unit) {
        setLoadingUnit(std::nullopt);
        open(waiting->unit, waiting->skill, true);
    }
    if (auto refresh = std::exchange(waitingRefresh_, std::nullopt))
        refreshPacks(std::move(refresh->client), std::move(refresh->done));
}

void AppCoordinator::readContent() {
    readers_ = kqcontent::ContentStore::appReaders(downloads_, QString(), packsFolder_);
    store_ = kqcontent::ContentStore::compose(readers_);

    for (const auto &read : readers_) {
        auto prompts = kqcontent::capture([&] {
            return kqcontent::SampleDatasetV2::loadPromptBilingual(read("prompt-bilingual.json"));
        });
        if (prompts && !prompts->empty()) { // else the next reader may have it
            promptBilingual_ = std::move(*prompts);
            break;
        }
    }

    // A catalog that is not there or does not read is left out.
    const auto readCatalog = [&](const char *name) -> std::optional<kqcontent::Catalog> {
        auto catalog =
            kqcontent::capture([&] { return store_->catalog(QString::fromLatin1(name)); });
        return catalog ? std::optional(std::move(*catalog)) : std::nullopt;
    };
    const auto absorbCatalog = [&](const kqcontent::Catalog &catalog) {
        for (const auto &lesson : catalog.lessons)
            if (const auto pack = findPack(lesson.id.toStdString(), std::nullopt, readers_))
                for (const auto &unit : pack->units)
                    for (const auto &item : unit.segs)
                        putItem(item, lesson.level);
    };

    if (store_) {
        catalog_ = readCatalog("catalog");
        if (auto c = readCatalog("catalog-reading"))
            skillCatalogs_.emplace(Skill::reading, std::move(*c));
        if (auto c = readCatalog("catalog-listening"))
            skillCatalogs_.emplace(Skill::listening, std::move(*c));
        if (auto c = readCatalog("catalog-prompt"))
            skillCatalogs_.emplace(Skill::prompt, std::move(*c));
    }
    if (sample_)
        skillCatalogs_.emplace(Skill::grammar, sample_->grammarCatalog());
    if (store_) {
        if (auto c = readCatalog("catalog-writing")) {
            if (catalog_)
                c->lessons.insert(c->lessons.end(), catalog_->lessons.begin(),
                                  catalog_->lessons.end());
            skillCatalogs_.emplace(Skill::writing, std::move(*c));
        }
        if (catalog_)
            absorbCatalog(*catalog_);
    }
    if (sample_)
        for (const auto &item : sample_->allPackItems())
            putItem(item, QString::fromStdString(sample_->unitLevel));
    if (!store_)
        return;
    if (const auto prompt = skillCatalogs_.find(Skill::prompt); prompt != skillCatalogs_.end())
        absorbCatalog(prompt->second);
    absorbKnown();
}

// Absorbs the lessons of the items the learner has met.
void AppCoordinator::absorbKnown() {
    if (!store_)
        return;
    std::vector<std::string> lessonIDs;
    std::set<std::string> listed;
    for (const auto &[ref, stat] : save_.progress.memory)
        for (auto &id : lessonsOf(ref))
            if (listed.insert(id).second)
                lessonIDs.push_back(std::move(id));
    for (const auto &id : lessonIDs)
        absorb(id);
}

// The caller tells the item table's observers once its items are in (`itemsChanged`): a lesson
// of hundreds of items is one change to them, not hundreds.
void AppCoordinator::putItem(const kqcontent::LessonPack::Item &item, const QString &level) {
    const std::string ref = item.ref.toStdString();
    unitRefsCache_.clear();
    items_[ref] = item;
    if (!level.isEmpty())
        itemLevels_[ref] = level.toStdString();
}

// ---- Saved state

void AppCoordinator::update(const std::function<void(SaveData &)> &change) {
    update(change, SaveTouch::everything());
}

void AppCoordinator::update(const std::function<void(SaveData &)> &change,
                            const SaveTouch &touched) {
    waitUntilLoaded(); // a change is made to the learner's state, never to the blank one
    const std::size_t before = save_.progress.memory.size();
    if (touched.document || touched.history || touched.allMemory || !touched.memory.empty())
        ++progressEdits_;
    change(save_);
    emit saveChanged();
    if (save_.progress.memory.size() != before) {
        std::vector<std::string> refs;
        refs.reserve(save_.progress.memory.size());
        for (const auto &[ref, stat] : save_.progress.memory)
            refs.push_back(ref);
        absorbMissing(refs);
    }
    submit(touched);
}

void AppCoordinator::submit(const SaveTouch &touched) {
    if (writer_)
        writer_->submit(patches_.make(save_, touched));
}

void AppCoordinator::appendTurn(const apptypes::AttemptRecord &turn) {
    waitUntilLoaded();
    if (writer_)
        writer_->append(turn);
}

bool AppCoordinator::flush() {
    waitUntilLoaded();
    const bool written = writer_ && writer_->flush();
    followWriter();
    return written;
}

std::string AppCoordinator::closeStore() {
    waitUntilLoaded();
    if (sideStop_)
        *sideStop_ = true; // unread side files stay for the next start
    if (sideReader_)
        sideReader_->wait(); // at once: it stops inside a line; its files are the writer's now
    if (!writer_)
        return {};
    std::string kept = writer_->close();
    writer_.reset();
    return kept;
}

bool AppCoordinator::saveFailing() const {
    return writer_ && writer_->failing();
}

std::size_t AppCoordinator::unsavedTurns() const {
    return writer_ ? writer_->unsavedTurns() : 0;
}

// Shows a finished round's result once the round is written, or the writer tried and failed
// (the notice says why); meanwhile the event loop runs and the window shows that it saves.
void AppCoordinator::roundWritten(std::function<void()> show) {
    // A write that takes no longer than a frame shows nothing of the wait.
    constexpr std::chrono::milliseconds kFrame{16};
    if (!writer_ || writer_->flushFor(kFrame)) {
        followWriter();
        show();
        return;
    }
    savingRound_ = true;
    emit savingRoundChanged();
    writer_->whenWritten([this, show = std::move(show)](bool) {
        QMetaObject::invokeMethod(this, [this, show] {
            savingRound_ = false;
            followWriter();
            show();
            emit savingRoundChanged();
        });
    });
}

void AppCoordinator::followWriter() {
    if (!writer_)
        return;
    const int code = writer_->failing() ? writer_->failureCode() : 0;
    if (!code && !writer_->failing()) {
        setSaveProblem(std::nullopt);
        return;
    }
    SaveProblem problem;
    switch (localdb::LocalDB::failureOf(code)) {
    case localdb::LocalDB::Failure::diskFull:
        problem.kind = SaveProblem::Kind::diskFull;
        break;
    case localdb::LocalDB::Failure::busy:
        problem.kind = SaveProblem::Kind::busy;
        break;
    default:
        problem.kind = SaveProblem::Kind::writeFailed;
        break;
    }
    problem.path =
        QDir::toNativeSeparators(QDir(dataDir_).filePath(QString::fromLatin1(kStoreFile)))
            .toStdString();
    setSaveProblem(std::move(problem));
}

void AppCoordinator::setSaveProblem(std::optional<SaveProblem> problem) {
    if (saveProblem_ == problem)
        return;
    saveProblem_ = std::move(problem);
    emit saveProblemChanged();
}

void AppCoordinator::reportLostTurns(std::size_t turns, const std::string &keptIn) {
    LostTurns lost = lostTurns_.value_or(LostTurns{});
    // Once some of them cannot be counted, neither can the sum; nor a sum past what the side
    // files of a run could hold.
    const bool uncounted = turns == 0 || (lostTurns_ && lostTurns_->turns == 0) ||
                           turns > sidefile::kMaxTurns || lost.turns + turns > sidefile::kMaxTurns;
    lost.turns = uncounted ? 0 : lost.turns + turns;
    if (lost.keptIn.empty())
        lost.keptIn = keptIn;
    if (lostTurns_ == lost)
        return;
    lostTurns_ = std::move(lost);
    emit lostTurnsChanged();
}

void AppCoordinator::dismissLostTurns() {
    if (!lostTurns_)
        return;
    lostTurns_.reset();
    emit lostTurnsChanged();
}

void AppCoordinator::dismissStateReset() {
    if (!stateReset_)
        return;
    stateReset_ = false;
    emit stateResetChanged();
}

// ---- Navigation state

void AppCoordinator::setScreen(Screen screen) {
    screenChosen_ = true;
    if (screen_ == screen)
        return;
    screen_ = std::move(screen);
    emit screenChanged();
}

void AppCoordinator::setSection(Pane pane) {
    if (section_ == pane)
        return;
    section_ = pane;
    emit sectionChanged();
}

void AppCoordinator::setLockedUnit(std::optional<std::string> unit) {
    if (lockedUnit_ == unit)
        return;
    lockedUnit_ = std::move(unit);
    emit lockedUnitChanged();
}

void AppCoordinator::setShowShortcuts(bool shown) {
    if (showShortcuts_ == shown)
        return;
    showShortcuts_ = shown;
    emit showShortcutsChanged();
}

void AppCoordinator::setShowLessonConfig(bool shown) {
    if (showLessonConfig_ == shown)
        return;
    showLessonConfig_ = shown;
    emit showLessonConfigChanged();
}

void AppCoordinator::setLessonConfigSkill(std::string key) {
    if (lessonConfigSkill_ == key)
        return;
    lessonConfigSkill_ = std::move(key);
    emit lessonConfigSkillChanged();
}

void AppCoordinator::setShowHintLevels(bool shown) {
    if (showHintLevels_ == shown)
        return;
    showHintLevels_ = shown;
    emit showHintLevelsChanged();
}

void AppCoordinator::setShowFeedback(bool shown) {
    if (showFeedback_ == shown)
        return;
    showFeedback_ = shown;
    emit showFeedbackChanged();
}

void AppCoordinator::setSurveyRequest(std::optional<std::string> id) {
    if (surveyRequest_ == id)
        return;
    surveyRequest_ = std::move(id);
    emit surveyRequestChanged();
}

void AppCoordinator::setLoadingUnit(std::optional<std::string> unit) {
    if (loadingUnit_ == unit)
        return;
    loadingUnit_ = std::move(unit);
    emit loadingUnitChanged();
}

void AppCoordinator::setLastLoadError(std::optional<std::string> message) {
    if (lastLoadError_ == message)
        return;
    lastLoadError_ = std::move(message);
    emit lastLoadErrorChanged();
}

void AppCoordinator::setPending(std::optional<appservices::Pending> pending) {
    pending_ = std::move(pending);
    emit pendingChanged(); // no equality: every assignment notifies
}

void AppCoordinator::setActiveNewBatchUnit(std::optional<std::string> unit) {
    if (batchUnit_ == unit)
        return;
    batchUnit_ = std::move(unit);
    emit activeNewBatchChanged();
}

void AppCoordinator::setActiveNewBatchSkill(std::optional<Skill> skill) {
    if (batchSkill_ == skill)
        return;
    batchSkill_ = skill;
    emit activeNewBatchChanged();
}

void AppCoordinator::setActiveNewBatchRefs(std::set<std::string> refs) {
    if (batchRefs_ == refs)
        return;
    batchRefs_ = std::move(refs);
    unitRefsCache_.clear();
    emit activeNewBatchChanged();
}

void AppCoordinator::setActiveReview(apptypes::ReviewConfig review) {
    if (activeReview_ == review)
        return;
    activeReview_ = review;
    emit activeReviewChanged();
}

void AppCoordinator::setSingleReviewRef(std::optional<std::string> ref) {
    if (singleReviewRef_ == ref)
        return;
    singleReviewRef_ = std::move(ref);
    emit singleReviewRefChanged();
}

void AppCoordinator::setLastResult(std::optional<apptypes::Attempt> attempt) {
    if (lastResult_ == attempt)
        return;
    lastResult_ = std::move(attempt);
    emit lastResultChanged();
}

void AppCoordinator::refreshDone() {
    std::set<std::string> done;
    for (const auto &a : save_.progress.history)
        if (a.done)
            done.insert(std::string(a.skill.rawValue()) + ":" + a.unit);
    if (done == doneSet_)
        return;
    doneSet_ = std::move(done);
    emit doneSetChanged();
}

// ---- Services not built yet

appservices::RemoteConfigService &AppCoordinator::remoteConfig() {
    return *remoteConfig_;
}

kqprogress::RemoteConfigService &AppCoordinator::remoteConfigService() {
    return remoteConfig_->service();
}

appservices::SettingsStore &AppCoordinator::settings() {
    return *settings_;
}

appservices::Reminders &AppCoordinator::reminders() {
    return *reminders_;
}

kqprogress::Reminders &AppCoordinator::reminderService() {
    return static_cast<DesktopReminders &>(*reminders_).service();
}

} // namespace app
