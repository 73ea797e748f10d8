#pragma once

// Speed and accuracy of a round, and the summary records the screens show.

#include <string>
#include <vector>

#include "Learner/AppTypes/Skill.h"
#include "Learner/MasteryV2/Date.h"

namespace apptypes {

using masteryv2::Date;

struct Measure {
    long long ok = 0;    // correctly typed keys
    long long total = 0; // all typed keys
    double ms = 0;       // active typing time in milliseconds

    // Words (five correct keys) per minute; 0 for 1.8 s or less.
    long long wpm() const;
    // Percent of keys typed correctly; 100 when nothing was typed.
    long long acc() const;
};

// A speed of 0 in an `Attempt`, a `DayStat` or a `StatRow` was not measured: `wpm()` gives 0 for
// 1.8 s of typing or less, and a group of rounds gives 0 when none of them was measured.
constexpr bool speedMeasured(long long wpm) {
    return wpm > 0;
}

struct DayStat {
    std::string day; // "yyyy-MM-dd"; the record's identity
    double minutes = 0;
    long long wpm = 0;
    long long acc = 0;

    const std::string &id() const { return day; }
    bool operator==(const DayStat &) const = default;
};

struct StatRow {
    std::string id;
    std::string title;
    long long done = 0;
    long long total = 0;
    long long tries = 0;
    long long wpm = 0;
    long long acc = 0;

    bool operator==(const StatRow &) const = default;
};

struct Recall {
    long long ok = 0;
    long long total = 0;
    long long hint = 0;
    std::vector<std::string> refs;
    std::vector<std::string> missed;
    long long newly = 0;
    long long retried = 0;
    std::vector<std::string> passed;

    bool operator==(const Recall &) const = default;
};

struct ReviewConfig {
    Skill skill = Skill::vocab;
    ReviewFocus focus = ReviewFocus::due;
    long long limit = 0;
    long long hintMode = 0;

    bool operator==(const ReviewConfig &) const = default;
};

// `date` relative to `now` for use inside a sentence ("hôm qua", "3 ngày trước"), in the
// interface language, with its first character lower-cased.
std::string inSentence(Date date, Date now = Date::now());
// Lower-cases the first character of `text` and leaves the rest unchanged.
std::string lowercasingFirst(const std::string &text);

} // namespace apptypes
