#pragma once
// What the study pad shows, derived from the store's records: the texts already localised,
// which lines appear, the quiz's outlines and the key to light up. No widgets here.

#include <optional>
#include <string>

#include "HQXThemeKit/ThemeDefinition.h"
#include "QWCore/Records.h"

namespace studyviews {

// Display settings of the pad; lengths in points before the UI scale.
struct StudyPadStyle {
    double fontSize = 36;   // the typed text; the bilingual rows use 0.8 of it
    double lineWidth = 950; // widest typing column
    bool showKeyboard = true;
    bool showIPA = true;
    bool showFooter = true;
    bool operator==(const StudyPadStyle &) const = default;
};

std::optional<qwcore::StepKind> stepKind(const qwcore::PhaseState &phase);
// True only when the phase has a quiz with a chosen option.
bool quizAnswered(const qwcore::PhaseState &phase);

// The warning badge above the step: a retype step first, then a wrong-clear round.
std::optional<std::string> headerBadge(const qwcore::PhaseState &phase);

// Where the item is in its plan, shown beside the hint: "Lượt 2/5" (the step of the item's
// steps), with " · lần 2" on a repeated round of a step. None without a step, or when the item
// has a single step.
std::optional<std::string> roundText(const qwcore::PhaseState &phase);

// "/ipa/" under an English typing step when the text or a hint of level 2 or more shows.
std::optional<std::string> ipaLine(const StudyPadStyle &style, const qwcore::PhaseState &phase,
                                   const qwcore::DisplayState &display);

// The English being translated (typeVi) or the meaning (typeEn when asked for).
struct PromptLine {
    std::string text;
    double fontSize = 0;
    bool operator==(const PromptLine &) const = default;
};
std::optional<PromptLine> promptLine(const qwcore::PhaseState &phase,
                                     const qwcore::DisplayState &display);

// The key hints of the footer for the current step.
std::string footerHint(std::optional<qwcore::StepKind> step);

// The key for the on-screen keyboard to light up, if any.
std::optional<std::string> highlightedKey(const qwcore::DisplayState &display,
                                          const qwcore::PhaseState &phase,
                                          const qwcore::TypingDelta &typing);

// ---- Quiz card ----
enum class QuizResult { unanswered, correct, wrong };
QuizResult quizResult(const qwcore::QuizView &quiz);

enum class OutlineColor { border, positive, danger };
struct QuizOutline {
    OutlineColor color = OutlineColor::border;
    double width = 1.2; // unscaled
    bool operator==(const QuizOutline &) const = default;
};
QuizOutline quizOutline(const qwcore::QuizView &quiz, const qwcore::QuizOptionView &option);
std::string quizResultText(QuizResult result);

// ---- On-screen keyboard ----
bool keyCapHighlighted(const std::optional<std::string> &next, const std::string &cap);
// Corner radius of a cap in pixels.
double keyCapRadius(const hqxthemekit::AppThemeDefinition &theme, double uiScale);
// Outline width of a cap, unscaled.
double keyCapOutlineWidth(const hqxthemekit::AppThemeDefinition &theme);

} // namespace studyviews
