// The coordinator's review, mastery, unit and statistics questions: thin wrappers over the free
// functions of Queries, given the saved state, the items, the catalogs and the current time.

#include "App/Coordinator/AppCoordinator.h"

#include "App/Coordinator/ContentIds.h"
#include "App/Queries/Confusions.h"
#include "App/Queries/RoundQueries.h"
#include "App/Queries/StatRows.h"

namespace app {

using apptypes::Skill;

namespace {

// The done keys are kept as std::string while the queries take a set of QString, so lessonStats
// and skillStats each convert the whole set anew on every call.
appqueries::DoneSet doneSetOf(const std::set<std::string> &done) {
    appqueries::DoneSet out;
    for (const auto &key : done)
        out.insert(QString::fromStdString(key));
    return out;
}

} // namespace

// Bundles what most queries here read. The catalog and sample pointers aim at objects the
// coordinator holds and are null while those are absent, so use the bundle at once and do not keep
// it past a change of either.
appqueries::StudyData AppCoordinator::studyData() const {
    return {save_, items_, skillCatalogs_, catalog_ ? &*catalog_ : nullptr,
            sample_ ? &*sample_ : nullptr};
}

std::optional<Skill> AppCoordinator::skillOf(std::string_view itemRef) const {
    return appqueries::skillOf(studyData(), itemRef);
}

std::optional<double> AppCoordinator::dueAt(const std::string &itemRef) const {
    return appqueries::dueAt(save_, itemRef);
}

// The caller supplies the time here, whereas dueBySkill, reviewSummary and dueRefs read now()
// themselves.
std::vector<std::string> AppCoordinator::reviewRefs(Skill skill, apptypes::ReviewFocus focus,
                                                    double nowMs) const {
    return appqueries::reviewRefs(studyData(), skill, focus, nowMs);
}

std::vector<appqueries::SkillCount> AppCoordinator::dueBySkill() const {
    return appqueries::dueBySkill(studyData(), now());
}

appqueries::ReviewSummary AppCoordinator::reviewSummary(Skill skill) const {
    return appqueries::reviewSummary(studyData(), skill, now());
}

std::vector<std::string> AppCoordinator::dueRefs() const {
    return appqueries::dueRefs(studyData(), now());
}

// No current time goes in, unlike the due queries above; both filters are optional and passed on
// as given.
std::optional<masteryv2::Date>
AppCoordinator::nextReview(const std::optional<std::vector<std::string>> &refs,
                           std::optional<Skill> skill) const {
    return appqueries::nextReview(studyData(), refs, skill);
}

std::vector<std::pair<kqcontent::LessonPack::Item, kqtyping::Stat>>
AppCoordinator::hardest(std::optional<Skill> skill) const {
    return appqueries::hardest(studyData(), skill);
}

appqueries::MemoryHealth AppCoordinator::memoryHealth(std::optional<Skill> skill) const {
    return appqueries::memoryHealth(studyData(), skill);
}

std::vector<std::pair<std::string, std::int64_t>> AppCoordinator::topConfusions() const {
    return appqueries::topConfusions(save_.progress.keyConfusions);
}

std::map<int, int> AppCoordinator::masteryCounts(std::optional<Skill> skill) const {
    return appqueries::masteryCounts(studyData(), skill);
}

// Needs only the sample, so it skips the bundle and passes null when no sample is loaded.
std::optional<std::string> AppCoordinator::sampleUnitID(Skill skill) const {
    return appqueries::sampleUnitID(sample_ ? &*sample_ : nullptr, skill);
}

// Answers from the cheapest source first: the sample's own references, then the cache, and only
// then a lesson built for the purpose. The sample ignores the skill, and its answer is never
// cached.
std::vector<std::string> AppCoordinator::unitRefs(const std::string &unitID, Skill skill) {
    if (sample_)
        if (auto refs = sample_->unitRefs(unitID); !refs.empty())
            return refs;
    // Building the review lesson would consume the one-item review.
    if (unitID == kReviewUnit)
        return {};
    // The lesson is built from both unit and skill, so the cache needs both in its key; the unit
    // alone would mix the references of two skills.
    const auto key = std::make_pair(unitID, skill);
    if (const auto it = unitRefsCache_.find(key); it != unitRefsCache_.end())
        return it->second;
    const auto built = lesson(unitID, skill, std::nullopt, std::nullopt, false);
    auto refs = built ? appqueries::lessonRefs(*built) : std::vector<std::string>{};
    // An empty list is stored as well, so a unit that gave no lesson is not built again while its
    // entry stays.
    unitRefsCache_.emplace(key, refs);
    return refs;
}

// Offers only units the learner may open. Signed in, every id passes; a guest is limited by
// guestMayOpen, so "L1-u1" passes and "L1-u2" does not. The flag is copied into the filter, which
// therefore needs no access to the coordinator.
std::optional<kqcontent::Catalog::Position> AppCoordinator::next(Skill skill) const {
    const bool signedIn = account_.has_value();
    return appqueries::nextUnit(studyData(), skill, doneSet_, [signedIn](const std::string &id) {
        return signedIn || guestMayOpen(id);
    });
}

// Applies the same guest filter as next, but also needs each candidate's references. Those come
// through unitRefs, which may build lessons and fill the cache, and that is why this method is not
// const.
std::optional<AppCoordinator::LearnNewTarget> AppCoordinator::nextLearnNewTarget(Skill skill) {
    const bool signedIn = account_.has_value();
    return appqueries::nextLearnNewTarget(
        studyData(), skill,
        [signedIn](const std::string &id) { return signedIn || guestMayOpen(id); },
        [this](const std::string &unit, Skill s) { return unitRefs(unit, s); });
}

// The unit's listed count is looked up only when no references are known, so a unit that cannot be
// built yet still has a size to report against. With references present the count stays 0, and so
// it does when unitInfo finds nothing.
appqueries::UnitProgress AppCoordinator::unitProgress(const std::string &unitID, Skill skill) {
    const std::vector<std::string> refs = unitRefs(unitID, skill);
    long long count = 0;
    if (refs.empty())
        if (const auto info = unitInfo(unitID))
            count = info->unit.count;
    return appqueries::unitProgress(save_, refs, count);
}

// Goes through unitRefs, so the first call for a unit may build its lesson.
std::vector<std::string> AppCoordinator::unseenRefs(const std::string &unitID, Skill skill) {
    return appqueries::unseenRefs(save_, unitRefs(unitID, skill));
}

std::optional<apptypes::Attempt> AppCoordinator::best(const std::string &unitID,
                                                      Skill skill) const {
    return appqueries::best(save_.progress.history, unitID, skill);
}

std::string AppCoordinator::displayName() const {
    // While the keyring keeps the session, the account's own name rather than a guest's.
    if (!account_ && storedSession_ != StoredSession::settled && !save_.progress.nickname) {
        // Reached only without an account, with the stored session not yet settled and no nickname
        // chosen. An empty held name falls through to the general rule below.
        const QString held = accountSide_->tokens->heldName();
        if (!held.isEmpty())
            return held.toStdString();
    }
    // Stays unset for a guest, so the query can tell a missing account from an account with an
    // empty address.
    std::optional<std::string> email;
    if (account_)
        email = account_->user.email.toStdString();
    return appqueries::displayName(save_, email);
}

// ---- Statistics

std::map<std::string, apptypes::DayStat> AppCoordinator::days(std::optional<Skill> skill) const {
    return appqueries::days(save_.progress.history, skill);
}

// "Today" is taken from now() on each call, here and in streak, so both move on to the next day
// without any state to reset.
double AppCoordinator::todayMinutes() const {
    return appqueries::todayMinutes(save_.progress.history, masteryv2::Date::fromUnixMs(now()));
}

int AppCoordinator::streak() const {
    return appqueries::streak(save_.progress.history, masteryv2::Date::fromUnixMs(now()));
}

std::optional<apptypes::Attempt> AppCoordinator::previous(const std::string &unitID,
                                                          Skill skill) const {
    return appqueries::previous(save_.progress.history, unitID, skill, lastResult_);
}

std::string AppCoordinator::shareText(const apptypes::Attempt &attempt) {
    return appqueries::shareText(attempt, unitTitle(attempt.unit));
}

// The temporary bundle lives until the whole call expression ends, so whatever catalogOf returns
// from it can still be used inside lessonStats.
std::vector<apptypes::StatRow> AppCoordinator::lessonStats(Skill skill) const {
    return appqueries::lessonStats(save_.progress.history, skill, studyData().catalogOf(skill),
                                   doneSetOf(doneSet_));
}

std::vector<apptypes::StatRow> AppCoordinator::skillStats() const {
    // Held in a local because the callback below refers to it for each skill it is asked about;
    // the callback must not outlive this call.
    const appqueries::StudyData data = studyData();
    return appqueries::skillStats(
        save_.progress.history, [&](Skill s) { return data.catalogOf(s); }, doneSetOf(doneSet_));
}

} // namespace app
