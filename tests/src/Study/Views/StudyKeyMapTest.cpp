/*
 * Checks how a key press, the kind of the current step and the answered flag together become at
 * most one event for the session. A table runs each combination through StudyKeyMap::event and
 * compares the optional result, which is empty where the map has no use for the key. A second test
 * covers how KeyPress finds a digit in its text or its key code.
 */
#include "Study/Views/Pad/StudyKeyMap.h"

#include <gtest/gtest.h>

using namespace studyviews;
using qwcore::InputEvent;
using qwcore::StepKind;
using Cmd = qwcore::ShortcutCmd::Type;

namespace {

constexpr auto Ctrl = Qt::ControlModifier; // the table's Command
constexpr auto Alt = Qt::AltModifier;      // the table's Control
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto None = Qt::NoModifier;

// Returns an optional so that the result fits the expected column directly. The value is narrowed
// to the 8 bits that the command holds.
std::optional<InputEvent> cmd(Cmd type, int value = 0) {
    return InputEvent::command({type, static_cast<std::uint8_t>(value)});
}
std::optional<InputEvent> ch(const char *text) {
    return InputEvent::character(text);
}
// A default-constructed event is the commit, so the rows that expect it depend on the default type
// of InputEvent.
const std::optional<InputEvent> commit = InputEvent{};
const std::optional<InputEvent> backspace = InputEvent{InputEvent::Type::backspace, {}, {}};
// The empty optional: the press maps to no event.
const std::optional<InputEvent> absent;

// An empty step means that the session is between steps; the table expects typing keys to work
// there as well.
struct Case {
    const char *name;
    KeyPress press;
    std::optional<StepKind> step;
    bool answered;
    std::optional<InputEvent> expected;
};

} // namespace

// Rows that differ in one input show what decides. With Alt and Ctrl held, 2 sets mastery just as
// Alt+2 does, but 0 gives hint 0, because Alt+0 alone maps to nothing. Ctrl takes 0 to 3 and lets
// 4 through. Space in a quiz gives nothing until answered is true, then it commits.
TEST(StudyKeyMap, MapsEachKeyPressToAtMostOneEvent) {
    const auto typeEn = StepKind::typeEn;
    const auto quiz = StepKind::quiz;
    const auto listen = StepKind::listen;
    const auto rate = StepKind::selfRate;
    // Typed characters come from the text, not from the key code, as the Key_unknown rows show.
    // What counts is one visible character: "e" with a combining acute is two code points and
    // passes whole, while "ab" is refused. Deleting works from either side: the DEL text gives a
    // backspace under Key_Delete, and Key_Backspace gives one with empty text.
    const Case cases[] = {
        {"Escape with Ctrl in an unanswered quiz",
         {Qt::Key_Escape, Ctrl, "\x1b"},
         quiz,
         false,
         cmd(Cmd::exit)},
        {"Tab", {Qt::Key_Tab, None, "\t"}, rate, false, cmd(Cmd::listen)},
        {"Shift+Tab", {Qt::Key_Backtab, Shift, ""}, typeEn, false, cmd(Cmd::listen)},
        {"Shift+Return skips", {Qt::Key_Return, Shift, "\r"}, typeEn, false, cmd(Cmd::skip)},
        {"Ctrl+Return commits", {Qt::Key_Return, Ctrl, "\r"}, typeEn, false, commit},
        {"keypad Enter commits", {Qt::Key_Enter, Qt::KeypadModifier, "\r"}, quiz, false, commit},
        {"Alt+2 sets mastery", {Qt::Key_2, Alt, ""}, typeEn, false, cmd(Cmd::manualMastery, 2)},
        {"Alt+Ctrl+2: Alt wins",
         {Qt::Key_2, Alt | Ctrl, ""},
         typeEn,
         false,
         cmd(Cmd::manualMastery, 2)},
        {"Alt+Ctrl+0: hint 0", {Qt::Key_0, Alt | Ctrl, ""}, typeEn, false, cmd(Cmd::hint, 0)},
        {"Ctrl+0: hint 0", {Qt::Key_0, Ctrl, ""}, typeEn, false, cmd(Cmd::hint, 0)},
        {"Ctrl+3: hint 3", {Qt::Key_3, Ctrl, ""}, quiz, true, cmd(Cmd::hint, 3)},
        {"Ctrl+4 goes to the menus", {Qt::Key_4, Ctrl, ""}, typeEn, false, absent},
        {"Ctrl+A goes to the menus", {Qt::Key_A, Ctrl, "\x01"}, typeEn, false, absent},
        {"Alt+6 is no key", {Qt::Key_6, Alt, ""}, typeEn, false, absent},
        {"Alt+0 is no key", {Qt::Key_0, Alt, ""}, typeEn, false, absent},
        {"Alt+letter is no key", {Qt::Key_A, Alt, "a"}, typeEn, false, absent},
        {"listen: Space commits", {Qt::Key_Space, None, " "}, listen, false, commit},
        {"listen: a letter is no key", {Qt::Key_A, None, "a"}, listen, false, absent},
        {"typing: Space is a character", {Qt::Key_Space, None, " "}, typeEn, false, ch(" ")},
        {"self-rating: 0", {Qt::Key_0, None, "0"}, rate, false, absent},
        {"self-rating: 6", {Qt::Key_6, None, "6"}, rate, false, absent},
        {"self-rating: 5", {Qt::Key_5, None, "5"}, rate, false, cmd(Cmd::choose, 5)},
        {"self-rating: a letter", {Qt::Key_A, None, "a"}, rate, false, absent},
        {"quiz before answering: Space", {Qt::Key_Space, None, " "}, quiz, false, absent},
        {"quiz after answering: Space", {Qt::Key_Space, None, " "}, quiz, true, commit},
        {"quiz: 0", {Qt::Key_0, None, "0"}, quiz, false, absent},
        {"quiz: 9 before answering", {Qt::Key_9, None, "9"}, quiz, false, cmd(Cmd::choose, 9)},
        {"quiz: 9 after answering", {Qt::Key_9, None, "9"}, quiz, true, cmd(Cmd::choose, 9)},
        {"quiz: Backspace", {Qt::Key_Backspace, None, "\b"}, quiz, false, absent},
        {"typing: a digit is a character", {Qt::Key_7, None, "7"}, typeEn, false, ch("7")},
        {"typing: a modifier alone", {Qt::Key_Shift, Shift, ""}, typeEn, false, absent},
        {"typing: two characters", {Qt::Key_unknown, None, "ab"}, typeEn, false, absent},
        {"typing: e and a combining acute",
         {Qt::Key_unknown, None, "e\u0301"},
         StepKind::typeVi,
         false,
         ch("e\u0301")},
        {"typing: Vietnamese letter",
         {Qt::Key_unknown, None, "ơ"},
         StepKind::typeVi,
         false,
         ch("ơ")},
        {"typing: Shift+letter", {Qt::Key_A, Shift, "A"}, typeEn, false, ch("A")},
        {"typing: Backspace", {Qt::Key_Backspace, None, "\b"}, typeEn, false, backspace},
        {"typing: DEL text",
         {Qt::Key_Delete, None, "\x7f"},
         StepKind::typeBilingual,
         false,
         backspace},
        {"no step: a letter", {Qt::Key_K, None, "k"}, std::nullopt, false, ch("k")},
        {"no step: Backspace", {Qt::Key_Backspace, None, ""}, std::nullopt, false, backspace},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the optionals checks presence and content at once, so a row that expects
        // nothing fails on whatever event comes back.
        EXPECT_EQ(StudyKeyMap::event(c.press, c.step, c.answered), c.expected);
    }
}

// Key presses with a modifier may carry no text, so the key code has to serve there. The reverse
// also occurs: an unknown key with the text "8" gives 8. Key_Exclam with "!" is no digit by either
// route.
TEST(StudyKeyMap, DigitComesFromTheKeyCodeWhenTheTextIsEmpty) {
    // The extra parentheses keep the macro from reading the commas inside the braces as separators
    // between its arguments.
    EXPECT_EQ((KeyPress{Qt::Key_4, Ctrl, ""}.digit()), 4);
    EXPECT_EQ((KeyPress{Qt::Key_unknown, None, "8"}.digit()), 8);
    EXPECT_EQ((KeyPress{Qt::Key_Exclam, Shift, "!"}.digit()), std::nullopt);
    EXPECT_EQ((KeyPress{Qt::Key_unknown, None, ""}.digit()), std::nullopt);
}
