/*
 * Turns preferences, engine state and lesson records into the values the study screen shows. The
 * functions keep no state and touch no widget, so each result follows from its arguments and the
 * current language. Some build on others: useGlossView() first asks glossMode() and then counts
 * words, and contextCard() needs a heading from contextHeading(). A part with nothing to show
 * comes back as nullopt or SideVisual::none, so the caller can leave it out without checking the
 * texts.
 */
#include "Features/Study/StudyScreenModel.h"

#include <algorithm>

#include "Features/Study/WordGlossModel.h"
#include "KQTyping/TypeText.h"
#include "Learner/MasteryV2/HintLevels.h"
#include "Localization/Localization.h"

namespace studyscreen {

using apptypes::Skill;

studyviews::StudyPadStyle padStyle(const apptypes::Prefs &prefs) {
    static constexpr double fontSizes[] = {28, 36, 46, 58};
    static constexpr double lineWidths[] = {700, 950, 1250};
    studyviews::StudyPadStyle style;
    // Saved steps outside the table are pulled to its ends, so the index is always valid: step 7
    // gives 58 points and step -1 gives 28.
    style.fontSize = fontSizes[std::clamp(prefs.fontSize, 0, 3)];
    style.lineWidth = lineWidths[std::clamp(prefs.lineWidth, 0, 2)];
    style.showKeyboard = prefs.showKeyboard;
    style.showIPA = prefs.showIPA;
    style.showFooter = true;
    return style;
}

ExitChoice exitChoice(bool hasSession, bool finished, int keysTyped) {
    if (!hasSession)
        return ExitChoice::toMain;
    // A finished round is left without a question however many keys were typed; an unfinished one
    // needs at least one key before the learner is asked.
    if (finished || keysTyped <= 0)
        return ExitChoice::leave;
    return ExitChoice::confirm;
}

FailureContent failureContent(const std::string &unitID,
                              const std::optional<std::string> &lastLoadError) {
    FailureContent c;
    c.title = l10n::tr("Không mở được bài học");
    // An empty review is not a load failure: it offers no retry and ignores lastLoadError, even
    // when one is set.
    if (unitID == "review") {
        c.message = l10n::tr("Chưa có cụm nào tới hạn ôn.");
        return c;
    }
    c.retry = true;
    c.message = lastLoadError ? *lastLoadError : l10n::tr("Gói nội dung thiếu unit %@.", {unitID});
    return c;
}

// The review number counts only for the unit "review". Other units always end in 0, so a new
// review number does not change the identity of an ordinary lesson.
std::string lessonIdentity(Skill skill, const std::string &unitID, long long reviewSessionID) {
    return std::string(skill.rawValue()) + ":" + unitID + ":" +
           std::to_string(unitID == "review" ? reviewSessionID : 0);
}

std::string topBarTitle(const std::string &unitID, Skill skill, const std::string &unitTitle,
                        const std::string &reviewFocusTitle) {
    if (unitID == "review")
        return l10n::tr("%@ · Ôn tập (%@)", {skill.title(), reviewFocusTitle});
    return l10n::tr("%@ · %@", {skill.title(), unitTitle});
}

std::optional<std::string> hintBadge(int stage, int hint) {
    // Stage 4 still has a badge; it disappears from stage 5 on.
    if (stage > 4)
        return std::nullopt;
    return l10n::tr("Gợi ý %lld · %@", {hint, masteryv2::HintLevelConfig::nameFor(hint)});
}

ProgressValues progressValues(const qwcore::PhaseState &phase) {
    ProgressValues p;
    // An empty phase counts as one item, so the total is never 0 for whoever divides by it.
    p.total = phase.itemCount == 0 ? 1 : phase.itemCount;
    const long long index = phase.itemIndex;
    // itemIndex starts at 0, so the running item is shown as index + 1 while only the items before
    // it are filled. With 10 items and index 3 this gives position 4 and filled 3; once finished,
    // filled is 10. Both are capped at the total.
    p.position = std::min(phase.finished ? index : index + 1, p.total);
    p.filled = phase.finished ? p.total : std::min(index, p.total);
    return p;
}

std::string progressText(const ProgressValues &p) {
    return std::to_string(p.position) + "/" + std::to_string(p.total);
}

std::string speedText(const qwcore::MetricsSnapshot &metrics) {
    if (!metrics.speedMeasured())
        return l10n::tr("— WPM · %lld%", {metrics.acc});
    return l10n::tr("%lld WPM · %lld%", {metrics.wpm, metrics.acc});
}

int ringLevel(int stage) {
    return stage == 0 ? 1 : stage;
}

SideVisual sideVisual(Skill skill, const qwcore::DisplayState &display,
                      const apptypes::Prefs &prefs, bool hasPicture, int stage,
                      bool hasGrammarExercise) {
    switch (skill.value()) {
    case Skill::vocab:
    case Skill::writing:
        // The item's display state and the learner's preference must both allow pictures. The
        // empty frame is considered only after that, when the item has no picture.
        if (!display.showImage || !prefs.showImage)
            return SideVisual::none;
        if (hasPicture)
            return SideVisual::picture;
        return prefs.keepEmptyImageFrame ? SideVisual::emptyFrame : SideVisual::none;
    case Skill::grammar:
        // The rule card does not depend on the picture settings, only on an exercise being there
        // and the stage being below 4.
        return stage < 4 && hasGrammarExercise ? SideVisual::ruleCard : SideVisual::none;
    default:
        return SideVisual::none;
    }
}

ListenButtons listenButtons(const qwcore::DisplayState &display, const std::string &vi) {
    const auto &b = display.audioButtons;
    const auto has = [&b](const char *s) { return std::find(b.begin(), b.end(), s) != b.end(); };
    // "slow" alone also brings the normal English button: {"slow"} gives en and slow. An empty
    // list gives only en, and {"vi"} with an empty text gives no button at all.
    return {b.empty() || has("en") || has("normal") || has("slow"), has("slow"),
            has("vi") && !vi.empty()};
}

bool glossMode(Skill skill, const qwcore::PhaseState &phase) {
    return (skill == Skill::vocab || skill == Skill::grammar) && phase.step &&
           phase.step->kind == qwcore::StepKind::typeEn;
}

int wordCount(const std::vector<qwcore::CharCell> &cells) {
    return int(kqtyping::TypeText::wordRanges(cellChars(cells)).size());
}

bool useGlossView(Skill skill, const qwcore::PhaseState &phase,
                  const std::vector<qwcore::CharCell> &cells,
                  const std::vector<kqcontent::WordGloss> &glosses) {
    if (!glossMode(skill, phase))
        return false;
    // From stage 4 on the gloss view is used even when the glosses do not suffice for the words;
    // below that, hasSufficientGloss() decides.
    return phase.stage >= 4 || hasSufficientGloss(wordCount(cells), glosses);
}

std::optional<std::string> contextHeading(Skill skill) {
    switch (skill.value()) {
    case Skill::writing:
        return l10n::tr("Đề");
    case Skill::reading:
        return l10n::tr("Đoạn văn · Ngữ cảnh");
    case Skill::listening:
        return l10n::tr("Ngữ cảnh nghe · Transcript");
    case Skill::prompt:
        return l10n::tr("Mẫu prompt · Tình huống");
    default:
        return std::nullopt;
    }
}

std::optional<ContextCard> contextCard(Skill skill, const kqtyping::Seg *seg) {
    const auto heading = contextHeading(skill);
    if (!heading || !seg || !seg->q)
        return std::nullopt;
    const std::string &q = *seg->q;
    // A text of nothing but whitespace gives no card. Otherwise the text is passed on untrimmed,
    // with its line breaks.
    if (q.find_first_not_of(" \t\n\r\v\f") == std::string::npos)
        return std::nullopt;
    return ContextCard{*heading, q};
}

std::optional<std::string> speakerLine(Skill skill, const kqtyping::Seg *seg) {
    if (skill != Skill::listening || !seg || !seg->sp)
        return std::nullopt;
    if (*seg->sp == "M")
        return l10n::tr("Người nói: nam");
    if (*seg->sp == "W")
        return l10n::tr("Người nói: nữ");
    // A speaker other than "M" or "W" is shown as the record has it.
    return l10n::tr("Người nói: %@", {*seg->sp});
}

std::optional<ExampleLines> exampleLines(Skill skill, const qwcore::DisplayState &display,
                                         const kqcontent::VocabRichMeta *meta) {
    if (skill != Skill::vocab || !display.showExample || !meta || meta->exampleEn.empty())
        return std::nullopt;
    // The English sentence is required and the Vietnamese one optional: an empty translation stays
    // nullopt rather than becoming an empty line.
    ExampleLines lines{meta->exampleEn, std::nullopt};
    if (!meta->exampleVi.empty())
        lines.vi = meta->exampleVi;
    return lines;
}

} // namespace studyscreen
