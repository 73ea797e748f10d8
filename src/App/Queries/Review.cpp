/*
 * Works out what to review, and how well items are held, from the memory records, without changing
 * them. Tests on a single record (isWeak, isGrowing, isAutomatic, dueAt) and skillOf on its
 * reference decide where it belongs, and the lists and counts build on these. The review lists go
 * through forKnown, which drops records of unknown items, whereas memoryHealth and masteryCounts
 * walk the memory themselves and keep them. Times are Unix milliseconds held as doubles.
 */
#include "App/Queries/Review.h"

#include <algorithm>
#include <limits>

#include "App/AppServices/Mastery.h"

namespace appqueries {

using kqtyping::Stat;

namespace {

constexpr double kWeakDifficulty = 0.45;
constexpr double kAutomaticDifficulty = 0.25;
constexpr double kAutomaticFluency = 0.7;
constexpr double kUnknownFluency = 0.5;
constexpr std::size_t kHardestCount = 8;

bool struggled(const Stat &s) {
    return s.lastGrade && *s.lastGrade == "struggle";
}

bool isWordRecord(std::string_view ref) {
    return ref.starts_with("w:");
}

// Whether the first lesson code of a "t" reference names a lesson of the writing catalog.
bool inWritingCatalog(const StudyData &data, std::string_view ref) {
    // For "t-12-3" the t and the dashes after it go, the code up to the next dash is "12", and the
    // lesson looked for is "W12".
    std::string_view rest = ref.substr(1);
    while (rest.starts_with('-'))
        rest.remove_prefix(1);
    const std::string_view code = rest.substr(0, rest.find('-'));
    if (code.empty())
        return false;
    const auto writing = data.skillCatalogs.find(Skill::writing);
    if (writing == data.skillCatalogs.end())
        return false;
    const QString wanted = QStringLiteral("W") + QString::fromUtf8(code.data(), code.size());
    return std::any_of(writing->second.lessons.begin(), writing->second.lessons.end(),
                       [&](const auto &lesson) { return lesson.id == wanted; });
}

// The known items of `skill` (every known item when none) that have a memory record. Both maps
// are in key order: unless the memory is small beside the item table, they are walked side by
// side rather than the table searched once per record.
template <class Visit>
void forKnown(const StudyData &data, std::optional<Skill> skill, bool needSkill, Visit visit) {
    const auto &memory = data.save.progress.memory;
    // The walk may step over the whole item table, so it is taken only when the records number at
    // least a sixteenth of the items: with 1000 items, 63 records (1008) walk and 62 (992) search.
    const bool walk = memory.size() * 16 >= data.items.size();
    auto item = data.items.begin();
    for (const auto &[ref, stat] : memory) {
        if (walk) {
            // The item iterator only moves forward, which works because both maps sort their keys
            // the same way; once it reaches the end, no later record can match.
            while (item != data.items.end() && item->first < ref)
                ++item;
            if (item == data.items.end())
                break;
            if (item->first != ref)
                continue;
        } else if (!data.items.contains(ref)) {
            continue;
        }
        if (needSkill && skillOf(data, ref) != skill)
            continue;
        visit(ref, stat);
    }
}

} // namespace

bool isWeak(const Stat &s) {
    return s.m < 2 || s.d >= kWeakDifficulty || struggled(s);
}

bool isGrowing(const Stat &s) {
    return (s.m == 2 || s.m == 3) && s.d < kWeakDifficulty && !struggled(s);
}

// A missing fluency does not count against the record. The last grade is not looked at, so a
// record can be automatic and weak at once, and a caller must choose which to test first.
bool isAutomatic(const Stat &s) {
    return s.m >= 3 && s.d < kAutomaticDifficulty &&
           (!s.fluency || *s.fluency >= kAutomaticFluency);
}

// Only m from 1 to 3 has a due time, which also bounds the index into kReviewGap. A stored nextAt
// wins; otherwise the gap for m is added to the last sighting, or to time 0 when there are no
// sightings.
std::optional<double> dueAt(const Stat &s) {
    if (s.m < 1 || s.m > 3)
        return std::nullopt;
    if (s.nextAt)
        return *s.nextAt;
    const double last = s.h.empty() ? 0.0 : s.h.back().at;
    return last + kReviewGap[static_cast<std::size_t>(s.m)];
}

std::optional<double> dueAt(const apptypes::SaveData &save, const std::string &ref) {
    const auto it = save.progress.memory.find(ref);
    if (it == save.progress.memory.end())
        return std::nullopt;
    return dueAt(it->second);
}

// Known prefixes decide first, and "w:" words belong to no skill. A reference that starts with t
// is writing when its item has a non-empty q or its lesson is in the writing catalog, and
// listening otherwise.
std::optional<Skill> skillOf(const StudyData &data, std::string_view ref) {
    static const std::pair<std::string_view, std::optional<Skill>> prefixes[] = {
        {"w:", std::nullopt},   {"c:", Skill::vocab},         {"u03:v:", Skill::vocab},
        {"g:", Skill::grammar}, {"u03:w:", Skill::writing},   {"u03:r:", Skill::reading},
        {"r:", Skill::reading}, {"u03:l:", Skill::listening}, {"p:", Skill::prompt},
    };
    for (const auto &[prefix, skill] : prefixes)
        if (ref.starts_with(prefix))
            return skill;
    if (!ref.starts_with('t'))
        return std::nullopt;
    if (const auto item = data.items.find(std::string(ref));
        item != data.items.end() && item->second.q && !item->second.q->isEmpty())
        return Skill::writing;
    return inWritingCatalog(data, ref) ? Skill::writing : Skill::listening;
}

// Candidates point into the saved memory instead of copying records, so the data must stay
// unchanged until the references are copied out at the end.
std::vector<std::string> reviewRefs(const StudyData &data, Skill skill, ReviewFocus focus,
                                    double nowMs) {
    if (skill == Skill::speaking)
        return {};
    struct Candidate {
        const std::string *ref;
        const Stat *stat;
        std::optional<double> due;
        bool isDue;
        bool weak;
    };
    std::vector<Candidate> list;
    forKnown(data, skill, true, [&](const std::string &ref, const Stat &stat) {
        const std::optional<double> due = dueAt(stat);
        const bool isDue = due && nowMs >= *due;
        const bool weak = isWeak(stat);
        bool keep = true;
        switch (focus.value()) {
        case ReviewFocus::due:
            keep = isDue;
            break;
        case ReviewFocus::weak:
            keep = weak;
            break;
        case ReviewFocus::growing:
            keep = isGrowing(stat);
            break;
        case ReviewFocus::all:
            break;
        }
        if (keep)
            list.push_back({&ref, &stat, due, isDue, weak});
    });
    static constexpr double later = std::numeric_limits<double>::infinity();
    // Due records come first, then weak ones, then low m, high d, low fluency and the earliest due
    // time. An unknown fluency ranks as 0.5, between 0.4 and 0.6. The reference settles the
    // remaining ties, so the order is fixed even though std::sort is not stable.
    std::sort(list.begin(), list.end(), [](const Candidate &a, const Candidate &b) {
        if (a.isDue != b.isDue)
            return a.isDue;
        if (a.weak != b.weak)
            return a.weak;
        if (a.stat->m != b.stat->m)
            return a.stat->m < b.stat->m;
        if (a.stat->d != b.stat->d)
            return a.stat->d > b.stat->d;
        const double fa = a.stat->fluency.value_or(kUnknownFluency);
        const double fb = b.stat->fluency.value_or(kUnknownFluency);
        if (fa != fb)
            return fa < fb;
        const double da = a.due.value_or(later);
        const double db = b.due.value_or(later);
        if (da != db)
            return da < db;
        return *a.ref < *b.ref;
    });
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const Candidate &c : list)
        out.push_back(*c.ref);
    return out;
}

std::vector<SkillCount> dueBySkill(const StudyData &data, double nowMs) {
    // One pass over the known items, each counted under its skill.
    std::map<Skill, int> counts;
    forKnown(data, std::nullopt, false, [&](const std::string &ref, const Stat &stat) {
        // The due test reads just the record, so it runs before skillOf, which may search the item
        // table and the catalog. Due words have no skill and are not counted.
        if (const auto due = dueAt(stat); due && nowMs >= *due)
            if (const auto skill = skillOf(data, ref))
                ++counts[*skill];
    });
    std::vector<SkillCount> out;
    for (const Skill skill : kReviewableSkills)
        if (const auto it = counts.find(skill); it != counts.end())
            out.push_back({skill, it->second});
    return out;
}

ReviewSummary reviewSummary(const StudyData &data, Skill skill, double nowMs) {
    ReviewSummary s;
    if (skill == Skill::speaking)
        return s;
    forKnown(data, skill, true, [&](const std::string &, const Stat &stat) {
        ++s.total;
        if (const auto due = dueAt(stat); due && nowMs >= *due)
            ++s.due;
        // A record that is not weak already has m of at least 2, d below 0.45 and no struggle, so
        // m below 4 is the last condition of isGrowing. Records with m 4 that are not weak add to
        // the total alone.
        if (isWeak(stat))
            ++s.weak;
        else if (stat.m < 4)
            ++s.growing;
    });
    return s;
}

// Highest d first, with ties left in key order by the stable sort. No skill filter applies, so
// known words that are due are included, unlike in reviewRefs.
std::vector<std::string> dueRefs(const StudyData &data, double nowMs) {
    std::vector<std::pair<double, std::string>> due;
    forKnown(data, std::nullopt, false, [&](const std::string &ref, const Stat &stat) {
        if (const auto at = dueAt(stat); at && nowMs >= *at)
            due.emplace_back(stat.d, ref);
    });
    std::stable_sort(due.begin(), due.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<std::string> out;
    out.reserve(due.size());
    for (auto &[d, ref] : due)
        out.push_back(std::move(ref));
    return out;
}

// When refs is given, skill is ignored, and an empty list gives none. The earliest due time is
// returned even if it has already passed; references without a record or a due time are skipped.
std::optional<masteryv2::Date> nextReview(const StudyData &data,
                                          const std::optional<std::vector<std::string>> &refs,
                                          std::optional<Skill> skill) {
    std::optional<double> earliest;
    const auto consider = [&](std::optional<double> at) {
        if (at && (!earliest || *at < *earliest))
            earliest = at;
    };
    if (refs) {
        for (const auto &ref : *refs)
            consider(dueAt(data.save, ref));
    } else {
        forKnown(data, skill, skill.has_value(),
                 [&](const std::string &, const Stat &stat) { consider(dueAt(stat)); });
    }
    if (!earliest)
        return std::nullopt;
    return masteryv2::Date::fromUnixMs(*earliest);
}

std::vector<std::pair<kqcontent::LessonPack::Item, Stat>> hardest(const StudyData &data,
                                                                  std::optional<Skill> skill) {
    std::vector<std::pair<const std::string *, const Stat *>> list;
    forKnown(data, skill, skill.has_value(), [&](const std::string &ref, const Stat &stat) {
        if (stat.d > 0 && !isWordRecord(ref))
            list.emplace_back(&ref, &stat);
    });
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        if (a.second->d != b.second->d)
            return a.second->d > b.second->d;
        return a.second->n > b.second->n;
    });
    if (list.size() > kHardestCount)
        list.resize(kHardestCount);
    std::vector<std::pair<kqcontent::LessonPack::Item, Stat>> out;
    out.reserve(list.size());
    // The lookup finds its item because forKnown visits only references that are in the table.
    for (const auto &[ref, stat] : list)
        out.emplace_back(data.items.at(*ref), *stat);
    return out;
}

MemoryHealth memoryHealth(const StudyData &data, std::optional<Skill> skill) {
    MemoryHealth h;
    for (const auto &[ref, stat] : data.save.progress.memory) {
        if (isWordRecord(ref) || (skill && skillOf(data, ref) != skill))
            continue;
        ++h.total;
        // Automatic is tested first because it can overlap with weak: m 3, d 0.1, no fluency and a
        // last grade of struggle meets both tests and counts as automatic.
        if (isAutomatic(stat))
            ++h.automatic;
        else if (isWeak(stat))
            ++h.weak;
        else
            ++h.growing;
    }
    return h;
}

masteryv2::MasteryStage masteryStage(const apptypes::SaveData &save,
                                     const std::optional<std::string> &ref) {
    if (!ref)
        return masteryv2::MasteryStage::unseen;
    return appservices::masteryStageIn(save, *ref);
}

std::map<int, int> masteryCounts(const StudyData &data, std::optional<Skill> skill) {
    std::array<int, 6> counts{};
    // The remembered items and the hand-set stages, both in key order, walked side by side:
    // each reference once, with no list of references built.
    const auto &memory = data.save.progress.memory;
    const auto &manual = data.save.manualMastery;
    auto m = memory.begin();
    auto h = manual.begin();
    while (m != memory.end() || h != manual.end()) {
        // Below 0 the reference is only in the memory, above 0 only hand-set, and 0 means both.
        // With memory a, c and hand-set b, c the loop takes a, b, then c once with both values.
        const int order = m == memory.end()   ? 1
                          : h == manual.end() ? -1
                                              : m->first.compare(h->first);
        const std::string &ref = order <= 0 ? m->first : h->first;
        const Stat *stat = order <= 0 ? &m->second : nullptr;
        const std::optional<long long> hand =
            order >= 0 ? std::optional<long long>(h->second) : std::nullopt;
        if (order <= 0)
            ++m;
        if (order >= 0)
            ++h;
        // A word is counted only when it has a hand-set stage.
        if (!hand && isWordRecord(ref))
            continue;
        if (skill && skillOf(data, ref) != skill)
            continue;
        // Stage 0 is left out; the array has six slots so that stages 1 to 5 index it directly.
        if (const int stage = masteryv2::MasteryStage::from(stat, hand).rawValue(); stage > 0)
            ++counts[std::size_t(stage)];
    }
    return {{1, counts[1]}, {2, counts[2]}, {3, counts[3]}, {4, counts[4]}, {5, counts[5]}};
}

std::optional<std::string> sampleUnitID(const kqcontent::SampleDatasetV2 *sample, Skill skill) {
    if (!sample)
        return std::nullopt;
    using Sample = kqcontent::SampleDatasetV2;
    switch (skill.value()) {
    case Skill::vocab:
        return std::string(Sample::vocabUnitID);
    case Skill::grammar:
        return std::string(Sample::grammarUnitID);
    case Skill::writing:
        return std::string(Sample::writingUnitID);
    case Skill::reading:
        return std::string(Sample::readingUnitID);
    case Skill::listening:
        return std::string(Sample::listeningUnitID);
    case Skill::speaking:
    case Skill::prompt:
        break;
    }
    return std::nullopt;
}

} // namespace appqueries
