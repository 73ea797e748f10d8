/*
 * Works out what a learner can study next and how far along a unit is, and also finds the best
 * round and the name to show. Progress rests on one test, met, which unitProgress and unseenRefs
 * share, so the seen count and the unseen list agree for the same references. nextUnit goes by
 * finished units, whereas nextLearnNewTarget goes by unseen items, so the two can point to
 * different units. Which units are open is decided by the caller through mayOpen.
 */
#include "App/Queries/UnitChoice.h"

#include <algorithm>

#include "App/AppServices/Mastery.h"
#include "App/Queries/Review.h"
#include "HQXAuthKit/AuthServiceConstants.h"

namespace appqueries {

namespace {

constexpr int kSmallBatch = 3; // writing, reading, listening
constexpr int kBatch = 5;

bool met(const apptypes::SaveData &save, const std::string &ref) {
    return appservices::masteryStageIn(save, ref) != masteryv2::MasteryStage::unseen;
}

std::string doneKey(Skill skill, const QString &unitID) {
    return std::string(skill.rawValue()) + ":" + unitID.toStdString();
}

} // namespace

// References come out in text order with repeats kept, so an item that appears twice counts twice
// if the list goes to unitProgress.
std::vector<std::string> lessonRefs(const kqtyping::Lesson &lesson) {
    std::vector<std::string> refs;
    for (const auto &para : lesson.paras)
        for (const auto &seg : para)
            if (seg.ref)
                refs.push_back(*seg.ref);
    return refs;
}

int newBatchSize(const apptypes::Prefs &prefs, Skill skill) {
    if (prefs.newBatchSize > 0)
        return prefs.newBatchSize;
    const bool small =
        skill == Skill::writing || skill == Skill::reading || skill == Skill::listening;
    return small ? kSmallBatch : kBatch;
}

UnitProgress unitProgress(const apptypes::SaveData &save, const std::vector<std::string> &refs,
                          long long catalogCount) {
    // Without references nothing can be tested as seen, so the catalog's count stands in as the
    // total; a negative count becomes 0.
    if (refs.empty())
        return {0, static_cast<int>(std::max(0LL, catalogCount))};
    const auto seen = std::count_if(refs.begin(), refs.end(),
                                    [&](const std::string &ref) { return met(save, ref); });
    return {static_cast<int>(seen), static_cast<int>(refs.size())};
}

std::vector<std::string> unseenRefs(const apptypes::SaveData &save,
                                    const std::vector<std::string> &refs) {
    std::vector<std::string> out;
    for (const auto &ref : refs)
        if (!met(save, ref))
            out.push_back(ref);
    return out;
}

std::optional<kqcontent::Catalog::Position> nextUnit(const StudyData &data, Skill skill,
                                                     const std::set<std::string> &done,
                                                     const MayOpen &mayOpen) {
    const kqcontent::Catalog *catalog = data.catalogOf(skill);
    if (!catalog)
        return std::nullopt;
    // Units that may not be opened join the finished ones, so the catalog's search handles both
    // the same way. mayOpen is asked only about units not already done.
    QSet<QString> finished;
    for (const auto &lesson : catalog->lessons)
        for (const auto &unit : lesson.units)
            if (done.contains(doneKey(skill, unit.id)) || !mayOpen(unit.id.toStdString()))
                finished.insert(unit.id);
    std::optional<QString> from;
    const bool levelled =
        skill == Skill::vocab || skill == Skill::reading || skill == Skill::speaking;
    if (levelled && data.save.progress.startLevel)
        from = QString::fromStdString(*data.save.progress.startLevel);
    return catalog->nextUnit(finished, from);
}

std::optional<LearnNewTarget> nextLearnNewTarget(const StudyData &data, Skill skill,
                                                 const MayOpen &mayOpen,
                                                 const UnitRefsOf &unitRefs) {
    struct Candidate {
        std::string lessonTitle;
        std::string unitID;
        std::string unitTitle;
        long long count = 0;
    };
    std::vector<Candidate> candidates;
    if (const kqcontent::Catalog *catalog = data.catalogOf(skill)) {
        std::vector<const kqcontent::Catalog::LessonInfo *> lessons;
        for (const auto &lesson : catalog->lessons)
            lessons.push_back(&lesson);
        const auto &level = data.save.progress.startLevel;
        if (level && (skill == Skill::vocab || skill == Skill::speaking)) {
            const QString wanted = QString::fromStdString(*level);
            const auto first = std::find_if(lessons.begin(), lessons.end(),
                                            [&](const auto *l) { return l->level == wanted; });
            // Puts the first lesson of the start level in front and moves the earlier ones to the
            // end, so none is lost: A, B, C with C matching becomes C, A, B. With no match `first`
            // is the end and the order stays as it was.
            std::rotate(lessons.begin(), first, lessons.end());
        }
        for (const auto *lesson : lessons)
            for (const auto &unit : lesson->units) {
                const std::string id = unit.id.toStdString();
                // A unit with the id "review" is taken without asking mayOpen.
                if (id == "review" || mayOpen(id))
                    candidates.push_back(
                        {lesson->title.toStdString(), id, unit.title.toStdString(), unit.count});
            }
    }
    // Added last, so among units in the same state the catalog's come before the sample.
    if (skill != Skill::grammar)
        if (const auto sampleUnit = sampleUnitID(data.sample, skill))
            candidates.push_back(
                {data.sample->unitTitle, *sampleUnit,
                 data.sample->unitTitle + " · " + data.sample->unitTopic,
                 static_cast<long long>(data.sample->unitRefs(*sampleUnit).size())});

    const int batch = newBatchSize(data.save.prefs, skill);
    // Holds the first unit with nothing seen as a fallback while the search goes on for a started
    // one. With A at 0 of 10 and B at 4 of 10, B wins with 6 unseen and, at a batch of 5, 5 to
    // learn.
    std::optional<LearnNewTarget> untouched;
    for (const Candidate &c : candidates) {
        const std::vector<std::string> refs = unitRefs(c.unitID, skill);
        const UnitProgress progress = unitProgress(data.save, refs, c.count);
        if (progress.total < 1)
            continue;
        const int unseen = progress.total - progress.seen;
        if (unseen <= 0)
            continue;
        LearnNewTarget target{skill,          c.lessonTitle,          c.unitID,
                              c.unitTitle,    progress.seen,          unseen,
                              progress.total, std::min(unseen, batch)};
        if (progress.seen > 0)
            return target;
        if (!untouched)
            untouched = std::move(target);
    }
    return untouched;
}

std::optional<apptypes::Attempt> best(const std::vector<apptypes::Attempt> &history,
                                      const std::string &unit, Skill skill) {
    const apptypes::Attempt *top = nullptr;
    // The strict comparison keeps the earliest round in the history when speeds are equal.
    for (const auto &a : history)
        if (a.done && a.unit == unit && a.skill == skill && (!top || a.wpm > top->wpm))
            top = &a;
    if (!top)
        return std::nullopt;
    return *top;
}

std::string accountName(const std::string &email) {
    const std::string placeholder = "@" + hqxauthkit::kPasskeyPlaceholderDomain.toStdString();
    if (email.ends_with(placeholder))
        return {};
    // Without an "@" find gives npos, so the whole text is kept.
    return email.substr(0, email.find('@'));
}

std::string displayName(const apptypes::SaveData &save, const std::optional<std::string> &email) {
    // A stored nickname wins even when it is empty. A placeholder email gives an empty name below
    // and so falls through to the guest name.
    if (save.progress.nickname)
        return *save.progress.nickname;
    if (email) {
        if (std::string name = accountName(*email); !name.empty())
            return name;
    }
    return save.prefs.guestName;
}

} // namespace appqueries
