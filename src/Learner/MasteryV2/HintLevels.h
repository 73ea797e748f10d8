#pragma once

// Hint levels (0 to 3: what the learner sees of the target while typing it) and the per-stage
// lesson step tables of a skill.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace masteryv2 {

struct HintLevelConfig {
    int level = 0; // 0 to 3; the record's identity
    std::string name;
    bool showText = false;
    bool showFirstLetter = false;
    bool showWordLength = false;
    bool highlightNextKey = false;

    int id() const { return level; }
    bool operator==(const HintLevelConfig &) const = default;

    // The four default levels in the order 3, 2, 1, 0. Their names are plain text.
    static const std::vector<HintLevelConfig> &defaults();
    // Display name of a level, looked up in the interface language at each call.
    static std::string nameFor(int level);
    // The typing session's six-step hint (0 to 5) as a hint level, and back.
    static int fromLegacySessionHint(int sessionHint);
    static int toLegacySessionHint(int level);

    // `sample` as this level would show it (used by the hint-level editor).
    std::string previewText(std::string_view sample) const;
};

struct LessonStepRow {
    int mastery = 1;   // stage 1 to 5; the record's identity
    int hintLevel = 0; // 0 to 3
    bool readWord = false;
    bool typeMeaning = false;
    bool quiz = false;
    int reps = 1;

    int id() const { return mastery; }
    bool operator==(const LessonStepRow &) const = default;

    // The default table of a skill, chosen by its raw value (matched exactly): "writing",
    // "reading" and "listening" share one, "grammar" has its own, everything else the third.
    static std::vector<LessonStepRow> defaultTable(std::string_view skill);
};

// The member lists for foundation::json, here so that every reader and writer sees them.
template <class Io> void jsonFields(Io &io, HintLevelConfig &c) {
    io.required("level", c.level);
    io.required("name", c.name);
    io.required("showText", c.showText);
    io.required("showFirstLetter", c.showFirstLetter);
    io.required("showWordLength", c.showWordLength);
    io.required("highlightNextKey", c.highlightNextKey);
}

template <class Io> void jsonFields(Io &io, LessonStepRow &r) {
    io.required("mastery", r.mastery);
    io.required("hintLevel", r.hintLevel);
    io.required("readWord", r.readWord);
    io.required("typeMeaning", r.typeMeaning);
    io.required("quiz", r.quiz);
    io.required("reps", r.reps);
}

// JSON forms: written with the keys in field order; on reading every key is required and other
// keys are ignored (throws JsonReadError).
void to_json(nlohmann::ordered_json &j, const HintLevelConfig &c);
void from_json(const nlohmann::json &j, HintLevelConfig &c);
void to_json(nlohmann::ordered_json &j, const LessonStepRow &r);
void from_json(const nlohmann::json &j, LessonStepRow &r);

} // namespace masteryv2
