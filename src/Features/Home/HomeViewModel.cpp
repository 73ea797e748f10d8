/*
 * Turns a HomeInputs value into the finished texts, numbers and flags of the home page.
 * buildHomeViewModel has learnNewCard and reviewCard fill the two cards, then derives the tiles,
 * the garden and the skill cards itself from the stage counts and unit counts. The functions keep
 * no state between calls: they read their arguments and return new values. unitCounts yields the
 * UnitCounts that the skill cards take through skillUnits.
 */
#include "Features/Home/HomeViewModel.h"

#include <algorithm>
#include <cmath>

#include "KQContent/Catalog.h"
#include "Localization/Localization.h"
#include "Learner/MasteryV2/MasteryStage.h"
#include "Features/SkillPage/SkillTexts.h"

namespace home {

using l10n::tr;
using skillpage::skillIcon;

long long roundHalfAway(double value) {
    // std::llround ignores the current rounding mode: 2.5 gives 3 and -2.5 gives -3.
    return std::llround(value);
}

UnitCounts unitCounts(const kqcontent::Catalog *catalog, Skill skill,
                      const std::set<std::string> &doneSet) {
    UnitCounts counts;
    if (!catalog)
        return counts;
    // The skill is part of the key, so a unit finished under one skill does not count as done for
    // another that uses the same unit id.
    const std::string prefix = std::string(skill.rawValue()) + ":";
    for (const auto &lesson : catalog->lessons)
        for (const auto &unit : lesson.units) {
            ++counts.all;
            counts.done += doneSet.count(prefix + unit.id.toStdString()) ? 1 : 0;
        }
    return counts;
}

apptypes::ReviewConfig dueChipReview(Skill skill, bool adaptiveHint, int hint) {
    const Skill s = skill == Skill::speaking ? Skill(Skill::vocab) : skill;
    return apptypes::ReviewConfig{s, apptypes::ReviewFocus::due, 15, adaptiveHint ? -1 : hint};
}

namespace {

bool isReviewable(Skill skill) {
    return std::find(kReviewableSkills.begin(), kReviewableSkills.end(), skill.value()) !=
           kReviewableSkills.end();
}

LearnNewCard learnNewCard(const HomeInputs &in) {
    LearnNewCard card;
    // The last skill may be speaking, which is not in kReviewableSkills; vocab is then tried
    // first.
    const Skill preferred =
        isReviewable(in.lastLearnNewSkill) ? in.lastLearnNewSkill : Skill(Skill::vocab);
    std::optional<LearnNewOffer> offer;
    if (auto it = in.offers.find(preferred); it != in.offers.end())
        offer = it->second;
    // Fallback when the preferred skill has no offer: the first offer in the array's order wins.
    // With writing preferred and offers only for reading and grammar, grammar is taken, as it
    // stands earlier in the array.
    for (Skill::Value s : kReviewableSkills) {
        if (offer)
            break;
        if (auto it = in.offers.find(s); it != in.offers.end())
            offer = it->second;
    }
    // No offer has two meanings, told apart by the catalog: loaded means nothing new is left, not
    // loaded means there is nothing to read. Both return early, so offer, chips and buttonTitle
    // stay empty.
    if (!offer) {
        if (in.hasCatalog) {
            card.kind = LearnNewCard::Kind::allSeen;
            card.title = tr("Bạn đã gặp toàn bộ cụm mới hiện có.");
            card.detail = tr("Chuyển sang thẻ Ôn tập bên cạnh để nâng các cụm lên mức 5.");
        } else {
            card.kind = LearnNewCard::Kind::noContent;
            card.title = tr("Không đọc được gói nội dung.");
        }
        return card;
    }
    card.kind = LearnNewCard::Kind::offer;
    card.offer = offer;
    card.title = tr("%@ · %@", {offer->skill.title(), offer->unitTitle});
    card.detail = tr("%lld/%lld đã học · lô %lld mới (bỏ qua cụm đã gặp)",
                     {offer->seenCount, offer->totalCount, offer->batchCount});
    // One chip per offer, including the skill already proposed above. Walking the array instead of
    // the map keeps the card's own order.
    for (Skill::Value s : kReviewableSkills)
        if (auto it = in.offers.find(s); it != in.offers.end())
            card.chips.push_back(
                {s, skillIcon(s), tr("%@ · %lld mới", {Skill(s).title(), it->second.batchCount})});
    card.buttonTitle = tr("Học mới %@ (%lld) (Enter)", {offer->skill.title(), offer->batchCount});
    return card;
}

ReviewCard reviewCard(const HomeInputs &in) {
    ReviewCard card;
    // The total takes in every entry of the list, speaking too.
    for (const auto &[skill, count] : in.dueBySkill)
        card.dueTotal += count;
    // Kept apart from dueTotal: it sums the review totals of the six reviewable skills, due or
    // not, and only decides whether flexible review is enabled. A total stored for speaking alone
    // leaves it disabled.
    int reviewableTotal = 0;
    for (Skill::Value s : kReviewableSkills)
        if (auto it = in.reviewTotals.find(s); it != in.reviewTotals.end())
            reviewableTotal += it->second;

    card.heading =
        card.dueTotal < 1 ? tr("Chưa có cụm tới hạn") : tr("%lld cụm tới hạn", {card.dueTotal});
    if (card.dueTotal == 0 && in.nextReviewInSentence)
        card.nextReviewLine = tr("Lần ôn tới: %@", {*in.nextReviewInSentence});
    // The list decides here, not the total, so exactly one of chips and explanation is filled.
    if (!in.dueBySkill.empty()) {
        card.chipsIntro = tr("Chọn từng nhóm để ôn riêng, gợi ý tự chỉnh theo mức độ nhớ:");
        for (const auto &[skill, count] : in.dueBySkill) {
            // The chip shows the original skill, but its hint is looked up under the skill that
            // will really be reviewed, so speaking uses the hint of vocab.
            const Skill s = skill == Skill::speaking ? Skill(Skill::vocab) : skill;
            const auto hint = in.hints.find(s);
            // The label is capped at 15, the limit of the review it starts: with 40 due the chip
            // says 15 while the heading counts all 40.
            card.chips.push_back(
                {skill, skillIcon(skill), tr("%@ · %lld", {skill.title(), std::min(count, 15)}),
                 dueChipReview(skill, in.adaptiveHint, hint != in.hints.end() ? hint->second : 5)});
        }
    } else {
        card.explanation = tr("Ôn linh hoạt theo mức độ nhớ (Cần củng cố, Đang nhớ), tách riêng "
                              "từng kỹ năng.");
    }
    card.flexibleEnabled = reviewableTotal > 0;
    card.outlined = card.dueTotal >= 1;
    return card;
}

// A stage missing from the map counts as zero items.
int stageCount(const std::map<int, int> &counts, int stage) {
    const auto it = counts.find(stage);
    return it != counts.end() ? it->second : 0;
}

} // namespace

HomeViewModel buildHomeViewModel(const HomeInputs &in) {
    HomeViewModel vm;
    vm.greeting = tr("Chào %@", {in.displayName});
    vm.learnNew = learnNewCard(in);
    vm.review = reviewCard(in);

    // Only stages 1 to 5 count as learned; other keys in the map are ignored. With {0: 9, 1: 4, 3:
    // 2, 5: 1} learned is 7 and the last tile shows "1/7".
    int learned = 0;
    for (int stage = 1; stage <= 5; ++stage)
        learned += stageCount(in.stageCounts, stage);
    vm.tiles = {{
        {tr("Chuỗi ngày"), "flame", tr("%lld ngày", {in.streak})},
        {tr("Hôm nay"), "clock",
         tr("%lld/%lld phút", {roundHalfAway(in.todayMinutes), in.goalMinutes})},
        {tr("Cụm đã học"), "sparkles", tr("%lld cụm", {learned})},
        {tr("Đạt mức 5"), "leaf.fill",
         std::to_string(stageCount(in.stageCounts, 5)) + "/" + std::to_string(learned)},
    }};

    for (int stage = 1; stage <= 5; ++stage) {
        // The cast does not check its value; the loop bounds keep it within 1 to 5.
        const masteryv2::MasteryStage named(static_cast<masteryv2::MasteryStage::Value>(stage));
        vm.garden.push_back({stage, tr("%lld cụm", {stageCount(in.stageCounts, stage)}),
                             tr("Mức %lld · %@", {stage, named.name()})});
    }

    for (Skill::Value s : Skill::allCases) {
        const Skill skill(s);
        const auto it = in.skillUnits.find(skill);
        const UnitCounts units = it != in.skillUnits.end() ? it->second : UnitCounts{};
        // At least 1, so that the division below is defined. A skill without units reads 0/0 in
        // its text, 0% beside it, and has an empty bar.
        const int barTotal = std::max(units.all, 1);
        // The conversion to double comes before the division, which would otherwise drop the
        // fraction: 1 of 8 units is 12.5, shown as 13%.
        const long long percent = roundHalfAway(double(units.done) / barTotal * 100);
        vm.skills.push_back({skill, skill.title(), skillIcon(skill), skill.blurb(), units.done,
                             barTotal, tr("%lld/%lld unit", {units.done, units.all}),
                             std::to_string(percent) + "%"});
    }
    return vm;
}

} // namespace home
