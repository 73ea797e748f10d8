/*
 * Turns a key press into at most one engine event by checks that return at once, so their order
 * decides. Exit, listen, skip and Return come first and work in each step, then digits with a
 * modifier, then what the current step accepts. Nothing is remembered between calls: the caller
 * passes the step and whether its quiz is answered.
 */
#include "Study/Views/Pad/StudyKeyMap.h"

#include <QKeyEvent>
#include <QTextBoundaryFinder>

namespace studyviews {

using qwcore::InputEvent;
using qwcore::StepKind;
using Cmd = qwcore::ShortcutCmd::Type;

KeyPress KeyPress::from(const QKeyEvent &event) {
    return {event.key(), event.modifiers(), event.text()};
}

std::optional<int> KeyPress::digit() const {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    if (characters.isEmpty())
        return std::nullopt;
    // digitValue() is -1 for a character that is no digit.
    const int value = characters.front().digitValue();
    return value >= 0 ? std::optional<int>(value) : std::nullopt;
}

namespace {

InputEvent command(Cmd type, int value = 0) {
    return InputEvent::command({type, static_cast<std::uint8_t>(value)});
}

bool inRange(std::optional<int> digit, int low, int high) {
    return digit && *digit >= low && *digit <= high;
}

// A letter with its combining marks counts as one, while "ab" has its first boundary at 1 of 2 and
// is refused.
bool isOneGrapheme(const QString &text) {
    if (text.isEmpty())
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    return finder.toNextBoundary() == text.size();
}

} // namespace

namespace StudyKeyMap {

std::optional<InputEvent> event(const KeyPress &press, std::optional<StepKind> step,
                                bool quizAnswered) {
    const int key = press.key;
    if (key == Qt::Key_Escape)
        return command(Cmd::exit);
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return command(Cmd::listen);
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (isReturn && press.shift())
        return command(Cmd::skip);
    if (isReturn)
        return InputEvent{};
    const std::optional<int> digit = press.digit();
    // Tested before Ctrl, so Ctrl+Alt+2 gives manualMastery 2 and not hint 2.
    if (press.control() && inRange(digit, 1, 5))
        return command(Cmd::manualMastery, *digit);
    if (press.command()) {
        if (inRange(digit, 0, 3))
            return command(Cmd::hint, *digit);
        // Other Ctrl presses end here, so Ctrl+7 is not typed as a 7.
        return std::nullopt;
    }
    if (press.control())
        return std::nullopt;

    const bool space = key == Qt::Key_Space;
    // Without a step the keys are read as in typeEn.
    switch (step.value_or(StepKind::typeEn)) {
    case StepKind::listen:
        return space ? std::optional<InputEvent>(InputEvent{}) : std::nullopt;
    case StepKind::selfRate:
        return inRange(digit, 1, 5) ? std::optional(command(Cmd::choose, *digit)) : std::nullopt;
    case StepKind::quiz:
        if (quizAnswered && space)
            return InputEvent{};
        return inRange(digit, 1, 9) ? std::optional(command(Cmd::choose, *digit)) : std::nullopt;
    case StepKind::typeEn:
    case StepKind::typeVi:
    case StepKind::typeBilingual:
        break;
    }
    const QString &text = press.characters;
    // Must come before the grapheme test, which would pass these control characters on as typed
    // text.
    if (key == Qt::Key_Backspace || text == QStringLiteral("\x7f") || text == QStringLiteral("\b"))
        return InputEvent{InputEvent::Type::backspace, {}, {}};
    if (isOneGrapheme(text))
        return InputEvent::character(text.toStdString());
    return std::nullopt;
}

} // namespace StudyKeyMap

} // namespace studyviews
