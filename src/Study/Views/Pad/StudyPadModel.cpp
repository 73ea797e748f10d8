/*
 * Stateless functions that turn the engine's phase, display, typing and quiz records into what the
 * widgets show. An empty optional means that there is nothing to show, so the caller can hide the
 * line or clear the lit key. The step functions read the kind through stepKind(), which also
 * covers a phase without a step; the quiz functions treat a quiz without a chosen option as
 * unanswered.
 */
#include "Study/Views/Pad/StudyPadModel.h"

#include <algorithm>

#include "KQTyping/TypeText.h"
#include "Localization/Localization.h"

namespace studyviews {

using qwcore::StepKind;

std::optional<StepKind> stepKind(const qwcore::PhaseState &phase) {
    if (!phase.step)
        return std::nullopt;
    return phase.step->kind;
}

bool quizAnswered(const qwcore::PhaseState &phase) {
    return phase.quiz && phase.quiz->chosen;
}

std::optional<std::string> headerBadge(const qwcore::PhaseState &phase) {
    if (phase.step && phase.step->inserted)
        return l10n::tr("Gõ lại đáp án đúng một lần");
    if (phase.inWrongClear)
        return l10n::tr("Ôn lại cụm vừa sai");
    return std::nullopt;
}

std::optional<std::string> roundText(const qwcore::PhaseState &phase) {
    if (!phase.step || phase.stepCount <= 1)
        return std::nullopt;
    // stepIndex counts from 0, so index 1 of 5 reads 2/5. The cap keeps an index that has reached
    // the count at 5/5 instead of 6/5.
    const long long step = std::min<long long>(phase.stepIndex + 1LL, phase.stepCount);
    std::string text = l10n::tr("Lượt %lld/%lld", {step, (long long)phase.stepCount});
    // round also counts from 0: the first pass adds nothing, and round 1 is shown as 2.
    if (phase.step->round > 0)
        text += " · " + l10n::tr("lần %lld", {phase.step->round + 1LL});
    return text;
}

std::optional<std::string> ipaLine(const StudyPadStyle &style, const qwcore::PhaseState &phase,
                                   const qwcore::DisplayState &display) {
    if (!style.showIPA || !(display.showText || display.hint >= 2))
        return std::nullopt;
    if (!phase.ipa || phase.ipa->empty() || stepKind(phase) != StepKind::typeEn)
        return std::nullopt;
    // Strips the slashes at both ends before adding one pair, so a text stored with or without
    // them looks the same. The view only borrows from phase.ipa; the return builds a new string.
    std::string_view ipa = *phase.ipa;
    while (!ipa.empty() && ipa.front() == '/')
        ipa.remove_prefix(1);
    while (!ipa.empty() && ipa.back() == '/')
        ipa.remove_suffix(1);
    return "/" + std::string(ipa) + "/";
}

std::optional<PromptLine> promptLine(const qwcore::PhaseState &phase,
                                     const qwcore::DisplayState &display) {
    const auto kind = stepKind(phase);
    if (kind == StepKind::typeVi)
        return PromptLine{phase.en, 16};
    // An empty meaning gives no line at all, rather than a blank one that takes up room.
    if (kind == StepKind::typeEn && display.showMeaning && !phase.vi.empty())
        return PromptLine{phase.vi, 17};
    return std::nullopt;
}

std::string footerHint(std::optional<StepKind> step) {
    // An empty optional never equals quiz, so a phase without a step gets the general hints.
    if (step == StepKind::quiz)
        return l10n::tr("1–4 chọn · Tab nghe · ⇧Enter bỏ qua · F6 tới nút · Esc thoát");
    return l10n::tr("Tab nghe · ⇧Enter bỏ qua · Ctrl+0–3 đổi gợi ý · Alt+1–5 sửa mức thuộc · "
                    "F6 tới nút · Esc thoát");
}

std::optional<std::string> highlightedKey(const qwcore::DisplayState &display,
                                          const qwcore::PhaseState &phase,
                                          const qwcore::TypingDelta &typing) {
    const auto kind = stepKind(phase);
    // The test of kind must stand before *kind, which may not be read when there is no step.
    if (!display.highlightNextKey || !kind || !qwcore::isTyping(*kind))
        return std::nullopt;
    if (typing.done || typing.nextKey.empty())
        return std::nullopt;
    return typing.nextKey;
}

QuizResult quizResult(const qwcore::QuizView &quiz) {
    if (!quiz.chosen)
        return QuizResult::unanswered;
    const auto chosen = std::find_if(quiz.options.begin(), quiz.options.end(),
                                     [&](const auto &o) { return o.id == *quiz.chosen; });
    // A chosen id that matches no option counts as wrong, and so does an option whose isCorrect is
    // unset.
    const bool correct = chosen != quiz.options.end() && chosen->isCorrect.value_or(false);
    return correct ? QuizResult::correct : QuizResult::wrong;
}

QuizOutline quizOutline(const qwcore::QuizView &quiz, const qwcore::QuizOptionView &option) {
    if (!quiz.chosen)
        return {};
    // Comes before the test of the chosen id, so a right choice is outlined as positive. After a
    // wrong choice two options stand out: the right one in positive and the chosen one in danger.
    if (option.isCorrect.value_or(false))
        return {OutlineColor::positive, 2.0};
    if (option.id == *quiz.chosen)
        return {OutlineColor::danger, 2.0};
    return {};
}

std::string quizResultText(QuizResult result) {
    switch (result) {
    case QuizResult::correct:
        return l10n::tr("Chính xác!");
    case QuizResult::wrong:
        return l10n::tr("Chưa đúng · Gõ lại đáp án đúng một lần");
    case QuizResult::unanswered:
        break;
    }
    return {};
}

// Only next is normalised here, so cap must already be in the form that norm() gives.
bool keyCapHighlighted(const std::optional<std::string> &next, const std::string &cap) {
    return next && kqtyping::TypeText::norm(*next) == cap;
}

double keyCapRadius(const hqxthemekit::AppThemeDefinition &theme, double uiScale) {
    // The limit applies before scaling: at scale 1.5 a chip radius of 14 gives 15, and one of 6
    // gives 9.
    return std::min(10.0, theme.radius.chip) * uiScale;
}

double keyCapOutlineWidth(const hqxthemekit::AppThemeDefinition &theme) {
    // A border of 2 gives 1.4; one of 1 would give 0.7 and is raised to 0.8.
    return std::max(0.8, 0.7 * theme.border.width);
}

} // namespace studyviews
