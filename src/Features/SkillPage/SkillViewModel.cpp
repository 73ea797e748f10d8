/*
 * Turns plain inputs into the value the skill page shows, keeping no state between calls.
 * buildSkillViewModel fills the title row first, then the blocks speaking goes without, then the
 * lesson sections. Each lesson kept for the chosen track goes through lessonBlock, which looks up
 * the facts of its units and passes them to unitRow; the sample unit takes the same road through
 * unitRow. One opening rule, mayOpen, decides both how a row looks and what pressing it asks for.
 */
#include "Features/SkillPage/SkillViewModel.h"

#include <algorithm>

#include "KQContent/Catalog.h"
#include "Learner/AppTypes/Measure.h"
#include "Localization/Localization.h"

namespace skillpage {

using l10n::tr;

namespace {

// The size test has to come first: with a string shorter than the tail the unsigned subtraction
// would wrap, and compare would throw for a position past the end.
bool endsWith(const std::string &s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string unitNoun(Skill skill) {
    if (skill == Skill::vocab || skill == Skill::speaking)
        return "cụm";
    if (skill == Skill::prompt)
        return "mẫu";
    return "câu";
}

// Speaking is tested before the speed, so its text gives accuracy alone even when a speed was
// measured.
std::string bestText(const apptypes::Attempt &best, Skill skill) {
    if (skill == Skill::speaking)
        return tr("%lld%% phát âm", {best.acc});
    // The best round has no measured speed when no round of the unit had one.
    if (!apptypes::speedMeasured(best.wpm))
        return tr("— WPM · %lld%%", {best.acc});
    return tr("%lld WPM · %lld%%", {best.wpm, best.acc});
}

LessonBlock lessonBlock(const kqcontent::Catalog::LessonInfo &lesson, const SkillInputs &in,
                        const std::optional<std::string> &nextID) {
    LessonBlock block;
    block.level = lesson.level.toStdString();
    block.title = lesson.title.toStdString();
    int all = 0;
    for (const auto &unit : lesson.units) {
        const std::string id = unit.id.toStdString();
        // Calling an empty std::function throws, so without a facts source the unit counts as 0
        // seen of 0.
        const UnitFacts facts = in.facts ? in.facts(id) : UnitFacts{};
        block.done += facts.seen;
        all += facts.total;
        block.rows.push_back(unitRow(id, unit.title.toStdString(), unit.count, facts, in.skill,
                                     in.signedIn, nextID && *nextID == id));
    }
    // A lesson whose units report no items reads 0/1 instead of 0/0.
    block.shownAll = std::max(all, 1);
    block.countText = tr("%lld/%lld đã học", {block.done, block.shownAll});
    return block;
}

} // namespace

// The tail includes the dash, so "a-u1" opens for everyone but "a-u11" does not. rfind from
// position 0 can match only at the start, which makes it a prefix test; both tests are
// case-sensitive.
bool mayOpen(const std::string &unitID, bool signedIn) {
    return unitID == "review" || signedIn || endsWith(unitID, "-u1") ||
           unitID.rfind("U03-", 0) == 0;
}

RowAction rowAction(const std::string &unitID, bool signedIn) {
    return mayOpen(unitID, signedIn) ? RowAction::start : RowAction::locked;
}

apptypes::ReviewConfig dueReview(Skill skill, int limit, bool adaptiveHint, int hint) {
    // The explicit Skill gives both arms of the conditional the same type.
    const Skill s = skill == Skill::speaking ? Skill(Skill::vocab) : skill;
    return apptypes::ReviewConfig{s, apptypes::ReviewFocus::due, limit, adaptiveHint ? -1 : hint};
}

UnitRow unitRow(const std::string &unitID, const std::string &title, long long count,
                const UnitFacts &facts, Skill skill, bool signedIn, bool isNext) {
    UnitRow row;
    row.unitID = unitID;
    row.title = title;
    row.canOpen = mayOpen(unitID, signedIn);
    // Without the test for a total above 0, a unit with no items would count as complete, since 0
    // >= 0.
    row.complete = facts.total > 0 && facts.seen >= facts.total;
    // A locked unit never carries the marker, even when it is the one proposed next.
    row.next = isNext && row.canOpen;
    // The order matters: the lock wins over progress, so a signed-out learner sees it even on a
    // unit already finished.
    if (!row.canOpen) {
        row.statusIcon = "lock.fill";
        row.statusTone = Tone::secondary;
    } else if (row.complete) {
        row.statusIcon = "checkmark.circle.fill";
        row.statusTone = Tone::positive;
    } else if (facts.seen >= 1) {
        row.statusIcon = "circle.lefthalf.filled";
        row.statusTone = Tone::accent;
    } else {
        row.statusIcon = "circle";
        row.statusTone = Tone::secondary;
    }
    // The larger of the catalog count and the known total is shown, so with a count of 10 and 12
    // of 12 items seen the text says 12/12, not 12/10.
    row.progressText = tr("%lld/%lld %@ đã học",
                          {facts.seen, std::max<long long>(count, facts.total), unitNoun(skill)});
    row.progressAccent = facts.seen >= 1;
    // With 11 stages the strip takes the first 8 and the rest become "+3"; with 8 or fewer `more`
    // stays unset.
    const size_t shown = std::min<size_t>(facts.stages.size(), 8);
    row.strip.assign(facts.stages.begin(), facts.stages.begin() + long(shown));
    if (facts.stages.size() > 8)
        row.more = "+" + std::to_string(facts.stages.size() - 8);
    // Counts over all stages, not just the eight in the strip: 4 fives among 11 give 4/11. With
    // none at 5 the text stays unset.
    const long long fruit = std::count(facts.stages.begin(), facts.stages.end(), 5);
    if (!facts.stages.empty() && fruit > 0)
        row.fruitText = tr("%lld/%lld mức 5", {fruit, facts.stages.size()});
    if (facts.best)
        row.bestText = bestText(*facts.best, skill);
    return row;
}

SkillViewModel buildSkillViewModel(const SkillInputs &in) {
    SkillViewModel vm;
    const Skill skill = in.skill;
    const bool speaking = skill == Skill::speaking;
    vm.title = skill.title();
    vm.icon = skillIcon(skill);
    // The number on the button stops at 15, so 40 due items still read (15).
    if (!speaking && in.due >= 1)
        vm.reviewButton = tr("Ôn tập (%lld)", {std::min(in.due, 15)});
    // New items come before continuing. Speaking skips this branch even if a unit for new items is
    // given, and can only get the continue button.
    if (!speaking && in.learnNewUnitID)
        vm.startButton = StartButton{tr("Học mới (%lld) (Enter)", {in.learnNewBatch}), true, {}};
    else if (in.nextUnitID)
        vm.startButton =
            StartButton{tr("Học tiếp: %@ (Enter)", {in.nextUnitTitle}), false, *in.nextUnitID};
    vm.blurb = skill.blurb();

    // The unit for new items also wins the marker in the lessons; with neither id set, no row is
    // marked.
    const std::optional<std::string> nextID = in.learnNewUnitID ? in.learnNewUnitID : in.nextUnitID;

    vm.skillBlock = !speaking;
    // For speaking these fields keep their defaults: no track row, no sample, no review card, and
    // difficulty -1.
    if (vm.skillBlock) {
        vm.stepLine = tr("Bước học của %@: %@", {skill.title(), stepsText(in.stepRow)});
        vm.trackRow = supportsTwoTracks(skill);
        vm.track = in.track;
        // Grammar never shows the sample. A skill with two tracks hides it on the exam track,
        // because there it stands under the foundation heading.
        if (in.sample && skill != Skill::grammar &&
            (!supportsTwoTracks(skill) || in.track != CurriculumTrack::exam)) {
            vm.sampleHeading = supportsTwoTracks(skill) ? tr("Lộ trình Nền tảng · CEFR")
                                                        : tr("Dữ liệu mẫu Wireframe v2");
            vm.sampleLevel = in.sample->level;
            const UnitFacts facts = in.facts ? in.facts(in.sample->unitID) : UnitFacts{};
            // The sample row is never marked as next, whatever nextID holds.
            vm.sampleRow = unitRow(in.sample->unitID, in.sample->title + " · " + in.sample->topic,
                                   in.sample->refCount, facts, skill, in.signedIn, false);
        }
        // The card needs only one item met, so it can appear with nothing due; its due button is
        // then left unset. That button stops at 20, not at 15 as in the title row.
        vm.reviewCard = in.total >= 1;
        if (vm.reviewCard) {
            vm.reviewHeading = tr("Ôn tập %@", {skill.title()});
            vm.reviewCounts = tr("%lld tới hạn · %lld cần củng cố · %lld đang nhớ · %lld đã gặp",
                                 {in.due, in.weak, in.growing, in.total});
            if (in.due >= 1)
                vm.reviewDueButton = tr("Ôn %lld cụm tới hạn", {std::min(in.due, 20)});
        }
        vm.difficulty = in.adaptiveHint ? -1 : in.hint;
        vm.modeLine = in.adaptiveHint
                          ? tr("Linh động theo trí nhớ từng từ: từ mới bắt đầu dễ, gõ nhanh và "
                               "trôi sẽ tự nâng độ khó ở các lần sau.")
                          : roundsText(skill, in.hint);
    }

    // Without a catalog the model is still complete apart from its sections, which stay empty.
    if (!in.catalog)
        return vm;
    if (!supportsTwoTracks(skill)) {
        LessonSection section;
        for (const auto &lesson : in.catalog->lessons)
            section.blocks.push_back(lessonBlock(lesson, in, nextID));
        vm.sections.push_back(std::move(section));
        return vm;
    }
    LessonSection foundation{tr("Lộ trình Nền tảng · CEFR"), {}};
    LessonSection exam{tr("Lộ trình Luyện thi · Chuẩn kỳ thi (TOEIC · IELTS · VSTEP · Cambridge)"),
                       {}};
    for (const auto &lesson : in.catalog->lessons) {
        const bool isExam = isExamLevel(lesson.level.toStdString());
        // Each track drops the other's lessons. CurriculumTrack::all matches neither test, so both
        // groups fill, each in catalog order.
        if (isExam ? in.track == CurriculumTrack::foundation : in.track == CurriculumTrack::exam)
            continue;
        (isExam ? exam : foundation).blocks.push_back(lessonBlock(lesson, in, nextID));
    }
    // An empty group is left out, so no heading stands above nothing.
    if (!foundation.blocks.empty())
        vm.sections.push_back(std::move(foundation));
    if (!exam.blocks.empty())
        vm.sections.push_back(std::move(exam));
    return vm;
}

} // namespace skillpage
