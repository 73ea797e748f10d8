// The coordinator's content side: lessons of units and reviews, the index of known items, unit
// names, item images, and downloads of missing and upcoming packs and media.

#include "App/Coordinator/AppCoordinator.h"

#include <QFuture>
#include <QNetworkAccessManager>
#include <QSettings>

#include "App/Coordinator/ContentIds.h"
#include "App/Coordinator/LessonSource.h"
#include "App/Coordinator/LoadErrors.h"
#include "KQContent/CatalogClient.h"
#include "KQContent/ContentResult.h"
#include "KQContent/ContentSettings.h"
#include "KQContent/MediaBundle.h"
#include "Localization/Localization.h"

namespace app {

using apptypes::Skill;

namespace {

// Look-ahead horizon in seconds that refreshPacks() gives to upcomingLessons() and
// upcomingUnits(), so five minutes of typing.
constexpr double kPrefetchSeconds = 300;
// Turns a unit's item count into a rough amount of typing for the prefetch plan: a unit of 20
// items counts as 20 * 14 = 280 characters.
constexpr qint64 kCharsPerItem = 14;
// Speed assumed for planning until the history holds a vocab session with a speed above zero.
constexpr qint64 kDefaultWpm = 25;

// Filter given to CatalogClient::refresh(). Names under "lessons/" are turned down here because
// lesson files are requested one at a time through ensure(), when a unit is opened or comes up
// soon.
bool eager(const QString &name) {
    return !name.startsWith(QStringLiteral("lessons/"));
}

// Key for comparing phrases when an image is borrowed from another item. "Wash my hands " becomes
// "wash your hands". The spaces in the pattern keep "my" inside a longer word untouched, and also
// leave it alone at the very start or end of the phrase.
std::string normalisedPhrase(const QString &text) {
    QString s = text.trimmed().toLower();
    s.replace(QStringLiteral(" my "), QStringLiteral(" your "));
    return s.toStdString();
}

} // namespace

std::vector<std::string> AppCoordinator::lessons(std::string_view itemRef) const {
    return lessonsOf(itemRef);
}

// ---- Lessons

std::optional<kqtyping::Lesson> AppCoordinator::lesson(const std::string &unitID,
                                                       std::optional<Skill> skill,
                                                       std::optional<apptypes::ReviewFocus> focus,
                                                       std::optional<int> limit,
                                                       bool applyNewBatchFilter) {
    // The review is not stored in any pack: it is put together here from items_, one paragraph per
    // item.
    if (unitID == kReviewUnit) {
        // A one-item review is used up by the first call that finds its item, and later calls
        // build the ordinary list. open() does not call lesson() for the review unit, so the
        // reference is still there when the review is first asked for.
        if (singleReviewRef_) {
            if (const auto it = items_.find(*singleReviewRef_); it != items_.end()) {
                setSingleReviewRef(std::nullopt);
                return kqtyping::Lesson{kqtyping::Lesson::Kind::items,
                                        std::string(kReviewUnit),
                                        {{segmentOf(it->second)}}};
            }
        }
        // Speaking has no review: the review's own skill when it has items to show, else the
        // first skill with due items.
        const double nowMs = now();
        // Arguments from the caller win over activeReview_, for the focus here as for the skill
        // and limit below.
        const apptypes::ReviewFocus chosenFocus = focus.value_or(activeReview_.focus);
        Skill chosen = activeReview_.skill;
        // A skill asked for by the caller is kept even if it has nothing to review. Only the skill
        // taken from activeReview_ is swapped for the first due one, when it is speaking or has no
        // references under the chosen focus.
        if (skill && *skill != Skill::speaking) {
            chosen = *skill;
        } else if (activeReview_.skill == Skill::speaking ||
                   reviewRefs(activeReview_.skill, chosenFocus, nowMs).empty()) {
            if (const auto due = dueBySkill(); !due.empty())
                chosen = due.front().skill;
        }
        std::vector<std::string> refs = reviewRefs(chosen, chosenFocus, nowMs);
        // Zero or a negative limit means no cap. With 35 references, a limit of 20 keeps the first
        // 20 and a limit of 0 keeps all 35.
        const int most = limit.value_or(activeReview_.limit);
        if (most > 0 && refs.size() > static_cast<std::size_t>(most))
            refs.resize(static_cast<std::size_t>(most));
        kqtyping::Lesson review{kqtyping::Lesson::Kind::items, std::string(kReviewUnit), {}};
        // References with no entry in items_ are skipped. This happens after the cut, so a review
        // can be shorter than its limit.
        for (const auto &ref : refs)
            if (const auto it = items_.find(ref); it != items_.end())
                review.paras.push_back({segmentOf(it->second)});
        // An empty review is reported as no lesson, so a caller that gets a review can count on at
        // least one paragraph.
        if (review.paras.empty())
            return std::nullopt;
        return review;
    }

    std::optional<kqtyping::Lesson> lesson;
    if (sample_)
        lesson = sample_->lesson(unitID);
    // The sample is asked first and its units skip the id check. Other ids must pass isSafeId()
    // before they are used to look up a pack.
    if (!lesson) {
        if (!isSafeId(unitID))
            return std::nullopt;
        const auto pack = packCache_.find(lessonIdOf(unitID), unitID, readers_);
        if (!pack)
            return std::nullopt;
        lesson = pack->lesson(QString::fromStdString(unitID));
        if (!lesson)
            return std::nullopt;
    }
    // The lesson is cut down to the current batch only if the caller wants that and the batch
    // belongs to this very unit. An empty batch leaves the lesson whole instead of emptying it.
    if (applyNewBatchFilter && batchUnit_ == unitID && !batchRefs_.empty())
        return narrowToBatch(*lesson, batchRefs_);
    return lesson;
}

std::optional<std::vector<kqcontent::BilingualExercise>>
AppCoordinator::bilingualExercises(const std::string &unitID, Skill skill,
                                   bool applyNewBatchFilter) {
    std::optional<std::vector<kqcontent::BilingualExercise>> list;
    // Prompt exercises come only from promptBilingual_, with no fall back to the sample. For other
    // skills the sample is the only source, and the skill plays no part in that lookup. No value
    // means there is no list for the unit.
    if (skill == Skill::prompt) {
        if (const auto it = promptBilingual_.find(unitID); it != promptBilingual_.end())
            list = it->second;
    } else if (sample_) {
        list = sample_->bilingualExercises(unitID);
    }
    if (list && applyNewBatchFilter && batchUnit_ == unitID && !batchRefs_.empty())
        return narrowToBatch(*list, batchRefs_);
    return list;
}

// ---- Known items

void AppCoordinator::absorb(const std::string &lessonID) {
    // A lesson is absorbed after every download: what the readers give may have changed.
    packCache_.clear();
    // Must be dropped together with the packs, before the lookup below, so that nothing computed
    // from the earlier content is served again.
    unitRefsCache_.clear();
    // Marked before the pack is looked up, so a lesson without a readable pack counts as absorbed
    // too. absorbMissing() then leaves it alone, while a direct call, as after a download, still
    // tries again.
    absorbedLessons_.insert(lessonID);
    // Without a unit id the lookup is for the lesson's pack as a whole, since the items of all its
    // units are taken in.
    const auto pack = packCache_.find(lessonID, std::nullopt, readers_);
    if (!pack)
        return;
    // Remembers whether anything was stored, so listeners get one signal for the whole lesson and
    // none for a pack without items.
    bool put = false;
    for (const auto &unit : pack->units)
        for (const auto &item : unit.segs) {
            putItem(item, pack->level);
            put = true;
        }
    if (put)
        emit itemsChanged();
}

void AppCoordinator::absorbMissing(const std::vector<std::string> &refs) {
    if (readers_.empty())
        return;
    for (const auto &ref : refs) {
        // Checked afresh for each reference: absorbing a lesson for one item often brings in its
        // neighbours, and those then need no further work.
        if (items_.contains(ref))
            continue;
        for (const auto &id : lessonsOf(ref))
            if (!absorbedLessons_.contains(id))
                absorb(id);
    }
}

// ---- Names and images

std::optional<kqcontent::Catalog::Position>
AppCoordinator::unitInfo(const std::string &unitID) const {
    const QString id = QString::fromStdString(unitID);
    // The sample has no catalogue of its own, so a position is made up for its five units. They
    // share one title, and the lesson built around the unit lists that unit alone.
    if (sample_) {
        // The number of references serves as the unit's item count below.
        const auto refs = sample_->unitRefs(unitID);
        for (const auto sampleID :
             {kqcontent::SampleDatasetV2::vocabUnitID, kqcontent::SampleDatasetV2::grammarUnitID,
              kqcontent::SampleDatasetV2::writingUnitID, kqcontent::SampleDatasetV2::readingUnitID,
              kqcontent::SampleDatasetV2::listeningUnitID}) {
            if (sampleID != unitID)
                continue;
            const QString title = QString::fromStdString(sample_->unitTitle);
            kqcontent::Catalog::UnitInfo unit{id, title, static_cast<qint64>(refs.size())};
            // The code is passed as pointer and length, so it does not depend on a terminating
            // zero. The lesson title joins the unit title and the topic with a middle dot.
            kqcontent::Catalog::LessonInfo lesson{
                QString::fromLatin1(kqcontent::SampleDatasetV2::unitCode.data(),
                                    kqcontent::SampleDatasetV2::unitCode.size()),
                QString::fromStdString(sample_->unitLevel),
                title + QStringLiteral(" · ") + QString::fromStdString(sample_->unitTopic),
                {unit}};
            return kqcontent::Catalog::Position{lesson, unit};
        }
    }
    const auto search =
        [&](const kqcontent::Catalog &c) -> std::optional<kqcontent::Catalog::Position> {
        for (const auto &lesson : c.lessons)
            for (const auto &unit : lesson.units)
                if (unit.id == id)
                    return kqcontent::Catalog::Position{lesson, unit};
        return std::nullopt;
    };
    // The main catalogue goes before the skill catalogues, and the first match wins if an id
    // occurs in more than one.
    if (catalog_)
        if (auto found = search(*catalog_))
            return found;
    for (const auto &[skill, c] : skillCatalogs_)
        if (auto found = search(c))
            return found;
    return std::nullopt;
}

std::string AppCoordinator::unitTitle(const std::string &unitID) {
    if (unitID == kReviewUnit)
        return l10n::tr("Ôn tập");
    // An id that neither the sample nor a catalogue knows is returned as its own title, so callers
    // have some text to show.
    if (const auto info = unitInfo(unitID))
        return info->unit.title.toStdString();
    return unitID;
}

std::optional<std::string> AppCoordinator::media(const std::string &itemRef) {
    return image(itemRef);
}

// Finds an image name without extension by trying sources from the most to the least specific: the
// reference itself, the item's own image, a number in the reference, then another item with the
// same phrase. The order matters, because an item's own image must beat a borrowed one.
std::optional<std::string> AppCoordinator::image(const std::optional<std::string> &itemRef) const {
    if (!itemRef)
        return std::nullopt;
    const std::string &ref = *itemRef;
    if (ref.starts_with("t"))
        return ref;
    const auto withoutExtension = [](const QString &name) {
        // The dot must come after the last slash and not be the first character. "a/b.png" gives
        // "a/b", while "a.b/c" and ".png" stay as they are.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        return (dot > slash && dot > 0 ? name.left(dot) : name).toStdString();
    };
    const auto item = items_.find(ref);
    if (item != items_.end() && item->second.image)
        return withoutExtension(*item->second.image);
    // The number after "c:" is padded to four digits: "c:7" gives "0007" and "c:12345" gives
    // "12345".
    if (ref.starts_with("c:")) {
        bool ok = false;
        const qlonglong n = QString::fromStdString(ref.substr(2)).toLongLong(&ok);
        // toLongLong() also accepts leading spaces and a sign, so the first character is checked
        // as well. "c:+7" is turned down here and goes on to the phrase search.
        if (ok && n > 0 && ref.size() > 2 && ref[2] >= '0' && ref[2] <= '9')
            return QString::asprintf("%04lld", n).toStdString();
    }
    std::optional<QString> phrase;
    // A known item supplies its own phrase. The sample's vocabulary is consulted only for
    // references missing from items_.
    if (item != items_.end())
        phrase = item->second.en;
    else if (sample_)
        if (const auto rich = sample_->vocabByRef.find(ref); rich != sample_->vocabByRef.end())
            phrase = QString::fromStdString(rich->second.phrase);
    if (!phrase)
        return std::nullopt;
    const std::string wanted = normalisedPhrase(*phrase);
    // Scans all the items, so this is the costly last resort. The item itself cannot match, since
    // it would have returned its own image above.
    for (const auto &[otherRef, other] : items_)
        if (other.image && normalisedPhrase(other.en) == wanted)
            return withoutExtension(*other.image);
    return std::nullopt;
}

// ---- Opening a unit

void AppCoordinator::switchTo(const std::string &unitID, Skill skill) {
    setScreen(skill == Skill::speaking ? Screen::speaking(unitID) : Screen::typing(unitID, skill));
}

QNetworkAccessManager *AppCoordinator::network() {
    // Created on first use and then shared by all clients. The coordinator is its Qt parent and
    // deletes it.
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    return network_;
}

std::shared_ptr<kqcontent::CatalogClient> AppCoordinator::makeClient() {
    std::optional<QString> token;
    // The token is read when the client is made. A client kept across a sign-in or sign-out does
    // not follow the change, so make a new one.
    if (account_)
        token = account_->token;
    return std::make_shared<kqcontent::CatalogClient>(kqcontent::ContentSettings::base(*defaults_),
                                                      network(), token);
}

// Refusals come first and leave the batch, the review and the last error untouched. After them the
// old state is reset, and the unit is shown at once if its lesson can be read, or else after a
// download.
void AppCoordinator::open(const std::string &unitID, Skill skill, bool keepNewBatch) {
    const bool review = unitID == kReviewUnit;
    if (!review && !isSafeId(unitID)) {
        qWarning("coordinator: refused unit id \"%s\"", unitID.c_str());
        return;
    }
    // A guest who may not open the unit stays on the current screen; only the locked unit is
    // recorded.
    if (!review && !account_ && !guestMayOpen(unitID)) {
        setLockedUnit(unitID);
        return;
    }
    setLastLoadError(std::nullopt);
    // openLearnNew() sets a batch just before calling and passes true to keep it. On any other
    // opening a leftover batch would narrow the lesson, so it is cleared.
    if (!keepNewBatch) {
        setActiveNewBatchUnit(std::nullopt);
        setActiveNewBatchSkill(std::nullopt);
        setActiveNewBatchRefs({});
    }
    // Only the skill is replaced; focus, limit and hint mode stay as the caller set them
    // beforehand. The counter goes up even when the configuration is unchanged, so repeating the
    // same review still counts as a new session.
    if (review && skill != Skill::speaking) {
        apptypes::ReviewConfig r = activeReview_;
        r.skill = skill;
        setActiveReview(r);
        ++reviewSessionID_;
        emit reviewSessionIDChanged();
    }
    if (!downloads_) {
        // Only one opening can wait: a later one replaces it. A unit that can already be read does
        // not wait.
        if (packKeyPending_ && !review &&
            !lesson(unitID, std::nullopt, std::nullopt, std::nullopt, true)) {
            // The pack may be among the downloaded ones: wait for the keyring.
            waitingOpen_ = WaitingOpen{unitID, skill};
            setLoadingUnit(unitID);
            return;
        }
        switchTo(unitID, skill);
        return;
    }
    const auto client = makeClient();
    const std::weak_ptr<AppCoordinator> weak = weak_from_this();
    const std::string bundle = unitID + "-" + save_.prefs.imageStyle;
    // Images are fetched alongside the lesson under the unit id and image style, such as "u1-flat"
    // for unit "u1" and style "flat". Opening does not wait for them and their failure is dropped.
    // The continuation holds the client so that it lives until the download ends.
    if (isSafeId(bundle)) {
        auto media = client->media(QString::fromStdString(bundle), *downloads_);
        media.then(this, [client](QFuture<void> f) { (void)kqcontent::resultOf(f); }); // ignored
    }
    if (!review && !lesson(unitID, std::nullopt, std::nullopt, std::nullopt, true)) {
        setLoadingUnit(unitID);
        const std::string lessonID = lessonIdOf(unitID);
        const QString file = QString::fromStdString(lessonFile(lessonID, account_.has_value()));
        // Runs once the download has succeeded or failed. The lesson is absorbed either way, but
        // the screen changes only if loadingUnit_ still names this unit, so a finished download
        // does not pull the learner away from a unit being loaded since.
        const auto finish = [this, weak, unitID, lessonID,
                             skill](std::optional<foundation::Error> error) {
            const auto self = weak.lock();
            if (!self)
                return;
            if (error)
                setLastLoadError(friendlyLoadError(*error, unitID));
            absorb(lessonID);
            if (loadingUnit_ == unitID) {
                setLoadingUnit(std::nullopt);
                switchTo(unitID, skill);
            }
        };
        const kqcontent::PackStore store = *downloads_;
        // The store is refreshed before the lesson file is requested, and a failed refresh ends
        // the attempt with its error. Both continuations hold the client, which has no other owner
        // once open() has returned.
        client->refresh(store, eager)
            .then(this, [client, store, file, finish, this](QFuture<QStringList> refreshed) {
                if (auto done = kqcontent::resultOf(refreshed); !done) {
                    finish(done.error());
                    return;
                }
                client->ensure(file, store).then(this, [client, finish](QFuture<void> ensured) {
                    auto done = kqcontent::resultOf(ensured);
                    finish(done ? std::nullopt : std::optional(done.error()));
                });
            });
        return;
    }
    switchTo(unitID, skill);
}

// ---- Looking ahead

std::vector<std::string> AppCoordinator::upcomingUnits(double seconds) const {
    if (!catalog_)
        return {};
    QSet<QString> done;
    // Keys look like "vocab:u3"; dropping the six characters of the prefix leaves the unit id
    // "u3". Entries of other skills do not count as done here.
    for (const auto &key : doneSet_)
        if (key.starts_with("vocab:"))
            done.insert(QString::fromStdString(key.substr(6)));
    std::optional<QString> level;
    if (save_.progress.startLevel)
        level = QString::fromStdString(*save_.progress.startLevel);
    const auto next = catalog_->nextUnit(done, level);
    if (!next)
        return {};
    std::vector<kqcontent::PrefetchItem> items;
    bool started = false;
    const auto positions = catalog_->positions();
    // Planning starts at the next unit and runs to the end of the catalogue. With units A, B, C
    // and next unit B it covers B and C. If the next unit is not among the positions, all of them
    // are taken, since waiting for it would leave the plan empty.
    const bool listed = std::any_of(positions.begin(), positions.end(),
                                    [&](const auto &p) { return p.unit.id == next->unit.id; });
    for (const auto &p : positions) {
        started = started || !listed || p.unit.id == next->unit.id;
        if (started)
            items.push_back({p.unit.id, p.unit.count * kCharsPerItem});
    }
    qint64 wpm = kDefaultWpm;
    // Walks back from the end of the history to the last vocab session with a usable speed.
    // Sessions with zero speed are passed over, as they would say nothing about how far the
    // learner gets.
    const auto &history = save_.progress.history;
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (it->skill == Skill::vocab && it->wpm > 0) {
            wpm = it->wpm;
            break;
        }
    std::vector<std::string> out;
    for (const QString &id : kqcontent::Prefetcher::plan(items, wpm, seconds))
        out.push_back(id.toStdString());
    return out;
}

std::vector<std::string> AppCoordinator::upcomingLessons(double seconds) const {
    std::vector<std::string> out;
    for (const auto &unit : upcomingUnits(seconds)) {
        std::string id = lessonIdOf(unit);
        // Units of one lesson give the same lesson id. The linear search drops repeats while
        // keeping study order, which a set would lose.
        if (std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(std::move(id));
    }
    return out;
}

// Runs a chain: study configuration, store refresh, lesson packs, then image bundles, and finally
// done. Errors are logged and not passed to done, so done means the chain has ended, not that
// everything arrived.
void AppCoordinator::refreshPacks(std::shared_ptr<kqcontent::CatalogClient> client,
                                  std::function<void()> done) {
    if (!downloads_) {
        // The request is parked with its callback until the key is known; a second one replaces
        // the first.
        if (packKeyPending_) {
            waitingRefresh_ = WaitingRefresh{std::move(client), std::move(done)};
            return;
        }
        if (done)
            done();
        return;
    }
    if (!client)
        client = makeClient();
    const kqcontent::PackStore store = *downloads_;
    // Needs the coordinator to be held by a shared_ptr. Otherwise this pointer is empty and the
    // steps below stop at their first check without calling done.
    const std::weak_ptr<AppCoordinator> weak = weak_from_this();

    // Each step runs the next one when it ends; the first failure of a step ends that step.
    struct Run {
        std::vector<std::string> lessons;
        std::vector<std::string> units;
        // Index of the next entry, used for the lessons first and then the units, so it is set
        // back to zero before each list.
        std::size_t next = 0;
    };
    auto run = std::make_shared<Run>();
    // Shared because several continuations carry a copy of the ending, and all must reach the same
    // callback. An empty callback is allowed.
    auto finished = std::make_shared<std::function<void()>>(std::move(done));
    const auto end = [finished] {
        if (*finished)
            (*finished)();
    };

    // The step refers to itself through a weak pointer, as a strong one would form a cycle and
    // never be freed. During a request the continuation holds the strong pointer that keeps the
    // step alive.
    auto mediaStep = std::make_shared<std::function<void()>>();
    *mediaStep = [this, weak, client, store, run, self = std::weak_ptr(mediaStep), end] {
        if (!weak.lock())
            return;
        // Units whose bundle id is not accepted are passed over, so one odd id does not end the
        // run.
        while (run->next < run->units.size() &&
               !isSafeId(run->units[run->next] + "-" + save_.prefs.imageStyle))
            ++run->next;
        if (run->next >= run->units.size()) {
            end();
            return;
        }
        // The index moves on before the request starts, so the next step takes the following unit.
        const std::string id = run->units[run->next++] + "-" + save_.prefs.imageStyle;
        client->media(QString::fromStdString(id), store)
            .then(this, [step = self.lock(), end](QFuture<void> f) {
                if (auto done = kqcontent::resultOf(f); !done) {
                    qWarning("media: %s", done.error().describe().c_str());
                    end();
                    return;
                }
                (*step)();
            });
    };
    const auto startMedia = [this, run, mediaStep] {
        // Worked out when the media step begins, not at the start of the run, so it reflects
        // progress made during the downloads.
        run->units = upcomingUnits(kPrefetchSeconds);
        run->next = 0;
        (*mediaStep)();
    };

    auto packStep = std::make_shared<std::function<void()>>();
    *packStep = [this, weak, client, store, run, self = std::weak_ptr(packStep), startMedia] {
        if (!weak.lock())
            return;
        if (run->next >= run->lessons.size()) {
            startMedia();
            return;
        }
        const std::string lessonID = run->lessons[run->next++];
        if (!isSafeId(lessonID)) {
            (*self.lock())();
            return;
        }
        const QString file = QString::fromStdString(lessonFile(lessonID, account_.has_value()));
        client->ensure(file, store)
            .then(this, [this, lessonID, step = self.lock(), startMedia](QFuture<void> f) {
                // A failed pack gives up the remaining packs but still goes on to the images, and
                // through them to done.
                if (auto done = kqcontent::resultOf(f); !done) {
                    qWarning("packs: %s", done.error().describe().c_str());
                    startMedia();
                    return;
                }
                // Each pack is absorbed as soon as it arrives, so its items are usable before the
                // rest are there.
                absorb(lessonID);
                (*step)();
            });
    };

    const auto refreshStore = [this, client, store, run, packStep, startMedia] {
        client->refresh(store, eager)
            .then(this, [this, run, packStep, startMedia](QFuture<QStringList> f) {
                if (auto done = kqcontent::resultOf(f); !done) {
                    qWarning("packs: %s", done.error().describe().c_str());
                    startMedia();
                    return;
                }
                // Chosen only after a successful refresh. When the refresh fails, packs are
                // skipped and the run goes straight to the images.
                run->lessons = upcomingLessons(kPrefetchSeconds);
                run->next = 0;
                (*packStep)();
            });
    };
    // The study configuration first; its refresh never fails and says nothing.
    remoteConfig_->service()
        .refresh(client->base(), network())
        .then(this, [refreshStore](QFuture<void>) { refreshStore(); });
}

} // namespace app
