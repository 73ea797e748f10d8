/*
 * Turns the sheet's choice and the coordinator's counts into the texts, options and states that
 * the review sheet shows. buildReviewSheet does the work from its inputs alone and reads no
 * preferences or coordinator, so equal inputs in the same language give equal models, which lets
 * the sheet skip needless updates. ReviewChoice::from supplies the starting choice, and
 * reviewSkills the skills on offer.
 */
#include "Features/Study/Sheets/ReviewSheetModel.h"

#include <algorithm>

#include "Features/SkillPage/SkillTexts.h"
#include "Localization/Localization.h"

namespace studysheets {

using appqueries::ReviewSummary;
using apptypes::ReviewFocus;
using apptypes::Skill;
using l10n::tr;

namespace {

// A value outside the four groups gives an empty name and not null, since the result is stored in
// a std::string.
const char *focusIcon(ReviewFocus focus) {
    switch (focus.value()) {
    case ReviewFocus::due:
        return "clock.badge.exclamationmark";
    case ReviewFocus::weak:
        return "exclamationmark.triangle";
    case ReviewFocus::growing:
        return "leaf";
    case ReviewFocus::all:
        return "tray.full";
    }
    return "";
}

// The groups map to separate counters; the card for all phrases uses the total and not a sum of
// the other three, which need not cover every phrase.
int focusCount(ReviewFocus focus, const ReviewSummary &s) {
    switch (focus.value()) {
    case ReviewFocus::due:
        return s.due;
    case ReviewFocus::weak:
        return s.weak;
    case ReviewFocus::growing:
        return s.growing;
    case ReviewFocus::all:
        return s.total;
    }
    return 0;
}

} // namespace

// Adaptive hints are encoded as -1, which leaves 0 and up for the fixed level the preferences hold
// for this skill.
ReviewChoice ReviewChoice::from(Skill skill, ReviewFocus focus, const apptypes::Prefs &prefs,
                                long long lastLimit) {
    return {skill, focus, prefs.adaptiveHint ? -1 : prefs.hint(skill), lastLimit};
}

const std::vector<Skill> &reviewSkills() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<Skill> skills = {Skill::vocab,   Skill::grammar,   Skill::writing,
                                              Skill::reading, Skill::listening, Skill::prompt};
    return skills;
}

ReviewSheetViewModel buildReviewSheet(const ReviewSheetInputs &in) {
    const ReviewChoice &c = in.choice;
    // A skill without an entry counts as all zero, so the sheet can build a model before it has
    // any summaries.
    const auto summaryOf = [&](Skill skill) {
        const auto it = in.summaries.find(skill);
        return it == in.summaries.end() ? ReviewSummary{} : it->second;
    };
    const ReviewSummary summary = summaryOf(c.skill);

    ReviewSheetViewModel m;
    m.title = tr("Ôn tập theo nhóm & mức độ nhớ");
    m.subtitle = tr("Mỗi kỹ năng được ôn riêng để giữ đúng ngữ cảnh gõ, nghe, đọc hoặc viết.");
    // The cards follow ReviewFocus::allCases whatever the counts are; the sheet relies on this
    // fixed order to match them to its buttons.
    for (const auto value : ReviewFocus::allCases) {
        const ReviewFocus focus(value);
        const int count = focusCount(focus, summary);
        m.cards.push_back({focus, focusIcon(focus), tr("%lld", {count}), focus.title(),
                           tr("%@, %lld", {focus.title(), count}), focus == c.focus});
    }
    m.focusDetail = c.focus.detail();

    for (const Skill skill : reviewSkills()) {
        const ReviewSummary s = summaryOf(skill);
        // Phrases that are due take precedence over the total: 3 due of 40 shows 3 with the due
        // wording, and 0 due shows 40.
        m.skills.push_back({skill, s.due >= 1 ? tr("%@ (%lld tới hạn)", {skill.title(), s.due})
                                              : tr("%@ (%lld)", {skill.title(), s.total})});
    }
    m.skill = selectionIn(m.skills, c.skill);
    for (const auto &[value, label] : skillpage::difficultyOptions())
        m.hints.push_back({value, label});
    m.hint = selectionIn(m.hints, c.hintMode);
    m.hintExplanation = c.hintMode < 0
                            ? tr("Cụm hay sai gợi ý nhiều hơn, cụm sắp thuộc ít gợi ý hơn.")
                            : tr("Giữ cố định mức gợi ý này cho cả lượt ôn.");
    // The value 0 stands for no limit. A limit outside these four still counts in the round size
    // below.
    m.limits = {{10, tr("10 cụm")}, {20, tr("20 cụm")}, {30, tr("30 cụm")}, {0, tr("Tất cả")}};
    m.limit = selectionIn(m.limits, c.limit);
    m.retryMissedInRound = in.retryMissedInRound;

    if (in.matchCount == 0)
        m.emptyNotice =
            tr("Chưa có cụm nào thuộc nhóm %@ · %@. Hãy học thêm hoặc chọn mức độ khác.",
               {c.skill.title(), c.focus.title()});
    // With a limit of 20, 45 matches give a round of 20 and 13 matches a round of 13; limit 0
    // keeps all 45. The comparison runs in long long, and the result never exceeds matchCount, so
    // it fits an int.
    m.roundSize = c.limit >= 1 ? int(std::min<long long>(in.matchCount, c.limit)) : in.matchCount;
    m.startTitle = tr("Ôn %lld cụm %@ (Enter)", {m.roundSize, c.skill.title()});
    m.startEnabled = in.matchCount > 0;
    return m;
}

} // namespace studysheets
