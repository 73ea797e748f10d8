#pragma once

// The only input of a study session: one event per key press or equivalent.
//
// JSON form: {"type":"Char","value":"a"}, {"type":"Backspace"}, {"type":"Insert","value":"ồ"},
// {"type":"Composing","value":"o"}, {"type":"Commit"},
// {"type":"Shortcut","value":{"type":"Hint","value":2}},
// {"type":"Shortcut","value":{"type":"Exit"}}.

#include "qw/json.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qw {

// A command from a key combination or a button.
struct ShortcutCmd {
    enum class Type : std::uint8_t {
        Listen,        // hear the item again (Tab)
        Skip,          // skip the current step (Shift+Enter)
        Exit,          // leave the session (Esc)
        Hint,          // set the hint level 0..3 of the current step
        ManualMastery, // set the item's stage 1..5 by hand (Control+1..5)
        Choose,        // choose quiz option 1..N or rating 1..5 (digits)
        ToggleMeaning, // show or hide the meaning for the current step
    };

    Type type = Type::Listen;
    std::uint8_t value = 0; // payload of Hint, ManualMastery and Choose; 0 otherwise

    static ShortcutCmd listen() { return {Type::Listen, 0}; }
    static ShortcutCmd skip() { return {Type::Skip, 0}; }
    static ShortcutCmd exit() { return {Type::Exit, 0}; }
    static ShortcutCmd hint(std::uint8_t level) { return {Type::Hint, level}; }
    static ShortcutCmd manual_mastery(std::uint8_t stage) { return {Type::ManualMastery, stage}; }
    static ShortcutCmd choose(std::uint8_t n) { return {Type::Choose, n}; }
    static ShortcutCmd toggle_meaning() { return {Type::ToggleMeaning, 0}; }

    bool has_payload() const {
        return type == Type::Hint || type == Type::ManualMastery || type == Type::Choose;
    }

    friend bool operator==(const ShortcutCmd &, const ShortcutCmd &) = default;
};

template <> struct EnumNames<ShortcutCmd::Type> {
    static constexpr std::array<std::string_view, 7> names{
        "Listen", "Skip", "Exit", "Hint", "ManualMastery", "Choose", "ToggleMeaning"};
};

struct InputEvent {
    enum class Type : std::uint8_t {
        Char,      // one grapheme cluster from an ordinary key
        Backspace, // take back the last composing character
        Insert,    // several characters at once (input-method commit, paste)
        Composing, // the uncommitted text of an input method
        Commit,    // commit the composing text, or Enter
        Shortcut,  // a command
    };

    Type type = Type::Commit;
    std::string text;     // payload of Char, Insert and Composing
    ShortcutCmd shortcut; // payload of Shortcut

    static InputEvent character(std::string s) { return {Type::Char, std::move(s), {}}; }
    static InputEvent backspace() { return {Type::Backspace, {}, {}}; }
    static InputEvent insert(std::string s) { return {Type::Insert, std::move(s), {}}; }
    static InputEvent composing(std::string s) { return {Type::Composing, std::move(s), {}}; }
    static InputEvent commit() { return {Type::Commit, {}, {}}; }
    static InputEvent command(ShortcutCmd c) { return {Type::Shortcut, {}, c}; }

    bool has_text() const {
        return type == Type::Char || type == Type::Insert || type == Type::Composing;
    }

    friend bool operator==(const InputEvent &, const InputEvent &) = default;
};

template <> struct EnumNames<InputEvent::Type> {
    static constexpr std::array<std::string_view, 6> names{"Char",      "Backspace", "Insert",
                                                           "Composing", "Commit",    "Shortcut"};
};

QW_JSON_RECORD(ShortcutCmd)
QW_JSON_RECORD(InputEvent)

} // namespace qw
