#pragma once
// The coordinator's navigation values: the top-level screen, the main window's pane, and the
// requests that present the start and review sheets. Values compared field by field.

#include <array>
#include <optional>
#include <string>

#include "App/Coordinator/AuthPage.h"
#include "Learner/AppTypes/Skill.h"

namespace app {

struct Screen {
    enum class Kind { placement, typing, speaking, result, welcome, trial, main, race };

    Kind kind = Kind::main;
    std::string unit;                               // typing, speaking, result
    apptypes::Skill skill = apptypes::Skill::vocab; // typing, result
    int wpm = 0;                                    // placement
    int acc = 0;                                    // placement

    static Screen main() { return {Kind::main, {}, apptypes::Skill::vocab, 0, 0}; }
    static Screen welcome() { return {Kind::welcome, {}, apptypes::Skill::vocab, 0, 0}; }
    static Screen trial() { return {Kind::trial, {}, apptypes::Skill::vocab, 0, 0}; }
    static Screen race() { return {Kind::race, {}, apptypes::Skill::vocab, 0, 0}; }
    static Screen typing(std::string unit, apptypes::Skill skill) {
        return {Kind::typing, std::move(unit), skill, 0, 0};
    }
    static Screen speaking(std::string unit) {
        return {Kind::speaking, std::move(unit), apptypes::Skill::vocab, 0, 0};
    }
    static Screen result(std::string unit, apptypes::Skill skill) {
        return {Kind::result, std::move(unit), skill, 0, 0};
    }
    static Screen placement(int wpm, int acc) {
        return {Kind::placement, {}, apptypes::Skill::vocab, wpm, acc};
    }

    bool operator==(const Screen &) const = default;
};

struct Pane {
    enum class Kind { skill, home, compete, stats, theme, account, settings };

    Kind kind = Kind::home;
    apptypes::Skill skill = apptypes::Skill::vocab; // skill pane only

    bool operator==(const Pane &) const = default;
};

enum class StatsTab { overview, garden };

// The sidebar's shortcuts, Ctrl with a digit, wherever they work: the pane each opens, and the
// tab the statistics pane opens on.
struct PaneShortcut {
    int digit;
    Pane pane;
    std::optional<StatsTab> tab;
};

inline const std::array<PaneShortcut, 4> &paneShortcuts() {
    static const std::array<PaneShortcut, 4> keys{{
        {1, Pane{Pane::Kind::home}, std::nullopt},
        {2, Pane{Pane::Kind::compete}, std::nullopt},
        {3, Pane{Pane::Kind::stats}, StatsTab::overview},
        {4, Pane{Pane::Kind::theme}, std::nullopt},
    }};
    return keys;
}

struct StartRequest {
    std::string unit;
    apptypes::Skill skill = apptypes::Skill::vocab;

    // "vocab:U03-v-u1"
    std::string id() const { return std::string(skill.rawValue()) + ":" + unit; }
    bool operator==(const StartRequest &) const = default;
};

struct ReviewRequest {
    apptypes::Skill skill = apptypes::Skill::vocab;
    apptypes::ReviewFocus focus = apptypes::ReviewFocus::due;

    // "reading:weak"
    std::string id() const {
        return std::string(skill.rawValue()) + ":" + std::string(focus.rawValue());
    }
    bool operator==(const ReviewRequest &) const = default;
};

} // namespace app
