/*
 * Turns a snapshot of the round's inputs into the texts, tones and actions that the result screen
 * shows, without touching widgets or the coordinator. `buildResultViewModel` is the entry point
 * and assembles the parts from the smaller builders, which keep no state between calls. An
 * optional left empty tells the view to leave that part out. `selectedRef` is shared by the
 * changes card and the keyboard's quick fix, so both aim at the same phrase.
 */
#include "Features/Study/Results/ResultViewModel.h"

#include <algorithm>
#include <cmath>

#include "Features/Views/NotMeasured.h"
#include "Learner/AppTypes/Measure.h"
#include "Localization/Localization.h"

namespace studyresults {

using apptypes::speedMeasured;
using l10n::tr;

namespace {

// The limit for one group of phrases; the rest are shown as a count.
constexpr size_t kChipsShown = 12;

// A review round carries this fixed id in place of a unit's, the same one the view opens for
// another review.
bool isReview(const ResultInputs &in) {
    return in.unitID == "review";
}

bool isSpeaking(const ResultInputs &in) {
    return in.skill == Skill::speaking;
}

// Phrases that kept their level count neither here nor in `downCount`.
int upCount(const std::vector<masteryv2::RoundMasteryChange> &changes) {
    return int(std::count_if(changes.begin(), changes.end(),
                             [](const auto &c) { return c.fromLevel < c.toLevel; }));
}

int downCount(const std::vector<masteryv2::RoundMasteryChange> &changes) {
    return int(std::count_if(changes.begin(), changes.end(),
                             [](const auto &c) { return c.toLevel < c.fromLevel; }));
}

// Fifteen phrases give twelve chips and "+3"; exactly twelve give no extra text.
PhraseGroup phraseGroup(const std::vector<std::string> &phrases, std::string title, Tone tint,
                        std::string icon) {
    PhraseGroup g;
    g.title = std::move(title);
    g.tint = tint;
    g.icon = std::move(icon);
    const size_t shown = std::min(phrases.size(), kChipsShown);
    g.chips.assign(phrases.begin(), phrases.begin() + std::ptrdiff_t(shown));
    if (phrases.size() > kChipsShown)
        g.more = "+" + std::to_string(phrases.size() - kChipsShown);
    return g;
}

} // namespace

// Builds the cards even without a result, from a default attempt, so the row of figures keeps its
// shape.
std::array<KpiCard, 4> kpiCards(const ResultInputs &in) {
    const apptypes::Attempt zero;
    // Both branches are lvalues of the same type, so `r` refers to one of them without a copy;
    // `zero` has to live as long as `r`.
    const apptypes::Attempt &r = in.last ? *in.last : zero;
    const bool speaking = isSpeaking(in);

    KpiCard speed;
    speed.title = speaking ? tr("Tốc độ nói") : tr("Tốc độ");
    const bool measured = !in.last || speedMeasured(in.last->wpm); // no result shows zero figures
    speed.value = !measured  ? appviews::kNotMeasured
                  : speaking ? tr("%lld từ/phút", {r.wpm})
                             : std::to_string(r.wpm) + " WPM";
    // A comparison needs a measured speed on both sides. 42 after 38 gives "+4", equal speeds give
    // "+0", and a negative difference brings its own minus sign. Widening before the subtraction
    // keeps it from overflowing.
    if (measured && in.last && in.previous && speedMeasured(in.previous->wpm)) {
        const long long diff = (long long)in.last->wpm - in.previous->wpm;
        speed.sub = (diff >= 0 ? "+" : "") + std::to_string(diff) + " so với lần trước";
    }

    KpiCard accuracy;
    accuracy.title = speaking ? tr("Phát âm") : tr("Chính xác");
    accuracy.value = std::to_string(r.acc) + "%";
    // With both present the ids decide; with just one present this is false. When both are missing
    // it is true, and the count below has the last word.
    const bool sameAsBest = in.best && in.last ? in.best->id == in.last->id
                                               : !in.best.has_value() && !in.last.has_value();
    // A first measured attempt is trivially the best one, so the record is announced from the
    // second on.
    if (sameAsBest && in.measuredAttemptsOfUnit >= 2)
        accuracy.sub = tr("Kỷ lục mới");

    KpiCard time;
    // A round of 135 seconds reads as 2 minutes 15 seconds. The wording for less than a second
    // needs a real result, so an empty screen shows zeros.
    time.title = tr("Thời gian");
    // Whole seconds, truncated: a round typed in under one is not "0 minutes 0 seconds".
    time.value = in.last && r.seconds < 1
                     ? tr("Dưới 1 giây")
                     : tr("%lld phút %lld giây", {r.seconds / 60, r.seconds % 60});

    KpiCard growth;
    growth.title = tr("Cây lớn lên");
    growth.value = tr("%lld cụm lên mức", {upCount(in.changes)});
    const int down = downCount(in.changes);
    growth.sub = down == 0 ? tr("Không có cụm xuống mức") : tr("%lld cụm xuống mức", {down});
    growth.positive = true;

    return {speed, accuracy, time, growth};
}

// An explicit choice wins, and an empty string counts as no choice. Otherwise the first change is
// taken, or none if there are no changes. The choice is returned as it is, without being looked up
// in `changes`.
std::optional<std::string> selectedRef(const std::optional<std::string> &selected,
                                       const std::vector<masteryv2::RoundMasteryChange> &changes) {
    if (selected && !selected->empty())
        return selected;
    if (changes.empty())
        return std::nullopt;
    return changes.front().ref;
}

// Gives none for a round without changes, and the view then shows the summary alone.
std::optional<ChangesCard> changesCard(const ResultInputs &in) {
    if (in.changes.empty())
        return std::nullopt;
    const std::optional<std::string> selected = selectedRef(in.selectedRef, in.changes);
    ChangesCard card;
    card.header = tr("Mức thuộc từng cụm sau lượt này");
    card.hint = tr("Bấm 1 cụm rồi Alt+1–5 để sửa");
    card.showReason = in.showMasteryReason;
    for (const auto &c : in.changes) {
        ChangeRow row;
        row.ref = c.ref;
        row.title = c.title;
        row.level = c.toLevel;
        // Level 3 to 3 reads as kept in the plain tone, 2 to 3 is positive and 3 to 2 a warning.
        if (c.toLevel == c.fromLevel) {
            row.levelText = tr("Giữ mức %lld", {c.toLevel});
            row.levelTone = Tone::text;
        } else {
            row.levelText = tr("Mức %lld → %lld", {c.fromLevel, c.toLevel});
            row.levelTone = c.toLevel > c.fromLevel ? Tone::positive : Tone::warning;
        }
        row.reason = c.reason;
        row.nextReviewText = c.nextReviewText;
        row.selected = selected && *selected == c.ref;
        card.rows.push_back(std::move(row));
    }
    // The list is not empty here, so some phrase is selected and the manual mastery setting
    // decides. The labels run from 1 to 5, the digits `quickFix` accepts.
    if (selected && in.allowManualMastery) {
        card.quickFixLabel = tr("Sửa nhanh mức thuộc:");
        for (int n = 1; n <= 5; ++n)
            card.quickFixButtons.push_back(tr("Alt+%lld", {n}));
    }
    return card;
}

SummaryColumn summaryColumn(const ResultInputs &in) {
    SummaryColumn column;
    // One point makes no line, so the chart needs at least two.
    if (in.series.size() >= 2) {
        SpeedChartModel chart;
        chart.title = tr("Tốc độ từng cụm qua lượt học");
        chart.series = in.series;
        // The earlier round's speed is added as a reference only when it was measured.
        if (in.previous && speedMeasured(in.previous->wpm)) {
            chart.previous = in.previous->wpm;
            chart.previousLabel = tr("Lần trước %lld WPM", {in.previous->wpm});
        }
        chart.xLabel = tr("Cụm");
        chart.yLabel = "WPM";
        column.chart = std::move(chart);
    }
    column.nextReviewTitle = tr("Lần ôn tới");
    // Without a known date the sentence starts at the due count instead of showing an empty one.
    column.nextReviewLine =
        in.nextReview ? tr("Dự kiến %@ · %lld cụm tới hạn · %lld cụm mức 1–2 cần củng cố.",
                           {*in.nextReview, in.due, in.weak})
                      : tr("%lld cụm tới hạn · %lld cụm mức 1–2 cần củng cố.", {in.due, in.weak});
    return column;
}

// Counts five characters as one word: 300 a minute give 60, and 212 give 42.4, rounded to 42.
// Values that are not finite or lie beyond 1e15 give none, because `llround` has no defined result
// for numbers that do not fit.
std::optional<long long> baselineWpm(double cpm) {
    const double wpm = cpm / 5.0;
    if (!std::isfinite(wpm) || std::fabs(wpm) > 1e15)
        return std::nullopt;
    return std::llround(wpm);
}

// Describes how well the phrases were recalled. Missing recall data is treated as an empty record,
// so the summary is still written and the optional lines stay out.
Outcome outcome(const ResultInputs &in) {
    Outcome o;
    const apptypes::Recall recall = in.recall.value_or(apptypes::Recall{});
    // "of this unit": a round may hold only a batch of the unit's items.
    const std::vector<std::string> &counted = in.unitRefs.empty() ? recall.refs : in.unitRefs;
    // A phrase counts as learned at memory level 4, and one without a stored level does not. Three
    // such phrases among ten counted read as 3/10.
    const long long learned =
        std::count_if(counted.begin(), counted.end(), [&](const std::string &ref) {
            const auto it = in.memoryLevels.find(ref);
            return it != in.memoryLevels.end() && it->second == 4;
        });
    o.summary = tr("Đã thuộc %lld/%lld cụm của unit này.", {learned, (long long)counted.size()});
    if (recall.newly >= 1)
        o.newly = tr("Vừa thuộc thêm %lld cụm.", {recall.newly});
    o.tooltip = tr("Gợi ý càng ít, nhớ càng sâu. Cụm gõ đúng ở mức Nghĩa hoặc Không gợi ý hai lần "
                   "cách nhau 2 ngày mới tính là thuộc.");
    // Empty groups are left out, and phrases to review come before correct ones. The titles give
    // the full counts even when the chips are cut short.
    if (!recall.missed.empty())
        o.groups.push_back(phraseGroup(
            recall.missed, tr("Cần ôn (%lld) · sẽ nhắc lại", {(long long)recall.missed.size()}),
            Tone::warning, "arrow.counterclockwise"));
    if (!recall.passed.empty())
        o.groups.push_back(phraseGroup(recall.passed,
                                       tr("Gõ đúng (%lld)", {(long long)recall.passed.size()}),
                                       Tone::positive, "checkmark"));
    if (recall.retried >= 1)
        o.retried = tr("Đã nhắc lại %lld cụm sai/khựng ở cuối vòng.", {recall.retried});
    // The baseline line needs both the adaptive hint setting and a speed that can be shown.
    if (in.adaptiveHint)
        if (const auto wpm = baselineWpm(in.baselineCpm))
            o.baseline = tr("Tốc độ nền cá nhân: %lld WPM (tự điều chỉnh độ khó lần sau).", {*wpm});
    if (in.nextReview)
        o.nextReview = tr("Lần ôn tới: %@", {*in.nextReview});
    return o;
}

// Each path puts exactly one primary button in the row, and puts it first; that is the one Return
// runs. Statistics closes the row in both kinds of round.
std::vector<ActionButton> actionRow(const ResultInputs &in) {
    std::vector<ActionButton> row;
    const std::string skillTitle = in.skill.title();
    if (isReview(in)) {
        if (in.due > 0) {
            // The label promises no more than one session holds: 30 due with a limit of 20 shows
            // 20. A limit below 1 means no cap, so it shows 30.
            const long long n =
                in.reviewLimit >= 1 ? std::min<long long>(in.due, in.reviewLimit) : in.due;
            row.push_back(
                {tr("Ôn tiếp %@ (%lld cụm) (Enter)", {skillTitle, n}), Action::reviewAgain, true});
            if (in.learnNewBatch)
                row.push_back({tr("Học mới (%lld)", {*in.learnNewBatch}), Action::learnNew, false});
        } else if (in.learnNewBatch) {
            row.push_back({tr("Học tiếp lô mới (%lld) (Enter)", {*in.learnNewBatch}),
                           Action::learnNew, true});
        } else {
            row.push_back({tr("Về trang chủ (Enter)"), Action::goHome, true});
        }
    } else {
        // A waiting batch of new phrases comes before the next unit, and going home is left for
        // when there is neither.
        if (in.learnNewBatch)
            row.push_back({tr("Học tiếp lô mới (%lld) (Enter)", {*in.learnNewBatch}),
                           Action::learnNew, true});
        else if (in.nextUnit)
            row.push_back(
                {tr("Học tiếp: %@ (Enter)", {in.nextUnit->second}), Action::openNext, true});
        else
            row.push_back({tr("Về trang chủ (Enter)"), Action::goHome, true});
        row.push_back({isSpeaking(in) ? tr("Đọc lại") : tr("Gõ lại"), Action::repeat, false});
    }
    row.push_back({tr("Thống kê"), Action::stats, false});
    return row;
}

// Needs Alt, the manual mastery setting, a target phrase and a digit from 1 to 5; otherwise it
// gives none and the caller leaves the key alone. Alt+3 with no row chosen returns the first
// change with level 3, while Alt+0 and Alt+6 give none.
std::optional<std::pair<std::string, int>>
quickFix(bool alt, std::optional<int> digit, bool allowManualMastery,
         const std::optional<std::string> &selected,
         const std::vector<masteryv2::RoundMasteryChange> &changes) {
    if (!alt || !allowManualMastery)
        return std::nullopt;
    const std::optional<std::string> target = selectedRef(selected, changes);
    if (!target)
        return std::nullopt;
    if (!digit || *digit < 1 || *digit > 5)
        return std::nullopt;
    return std::pair{*target, *digit};
}

ResultViewModel buildResultViewModel(const ResultInputs &in) {
    ResultViewModel m;
    m.title = isReview(in) ? tr("Hoàn thành ôn tập") : tr("Hoàn thành unit");
    m.subtitle = in.skill.title() + " · " + in.unitTitle;
    m.kpis = kpiCards(in);
    m.changes = changesCard(in);
    m.summary = summaryColumn(in);
    // Speaking rounds have no recall lines, even when recall data is present.
    if (in.recall && !isSpeaking(in))
        m.outcome = outcome(in);
    m.actions = actionRow(in);
    // Mirrors the conditions under which `actionRow` offers the next unit, so that button has an
    // id to open. Change the two together.
    if (!isReview(in) && !in.learnNewBatch && in.nextUnit)
        m.nextUnitID = in.nextUnit->first;
    if (in.last)
        m.shareTitle = tr("Chia sẻ");
    // Both texts are set together, which lets the view test `guestText` alone before using the
    // button's title.
    if (in.guest) {
        m.guestText = tr("Bạn đang học với tư cách khách. Đăng ký miễn phí để lưu tiến độ lên tài "
                         "khoản và mở mọi unit.");
        m.guestButton = tr("Đăng ký miễn phí");
    }
    return m;
}

} // namespace studyresults
