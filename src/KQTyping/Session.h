#pragma once
// The typing kit's own typing run over a lesson: a cursor walks the segments character by
// character, keys are compared under a lenient folding, punctuation is filled in below the full
// hint level, and the run yields display cells and metrics. Times are milliseconds from the
// caller's clock, which never runs backwards.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "KQTyping/Lesson.h"

namespace kqtyping {

// The record of one segment of a run, read by the memory recorders once it is over.
struct SegState {
    Seg seg;
    std::vector<std::string> t; // characters of seg.en
    std::int64_t errs = 0;
    std::set<int> bad; // positions of t where a wrong key was typed
    bool skipped = false;
    bool done = false;
    bool isRetry = false;
    std::optional<double> shownAt;
    std::optional<double> firstKeyAt;
    std::optional<double> lastKeyAt;
    double typingMs = 0;   // sum of capped gaps between keys
    double firstKeyMs = 0; // shown to first key
    double maxGapMs = 0;
    std::vector<std::string> wrongPairs; // "expected→typed", folded

    explicit SegState(Seg segment);
};

// The result of one key.
struct Step {
    enum class Kind { ok, ignored, bad };
    Kind kind = Kind::ignored;
    std::optional<std::string> word; // ok: the word this key completed
    bool segDone = false;            // ok: the segment is now complete

    static Step ok(std::optional<std::string> word, bool segDone) {
        return {Kind::ok, std::move(word), segDone};
    }
    static Step ignored() { return {}; }
    static Step bad() { return {Kind::bad, std::nullopt, false}; }
    bool operator==(const Step &) const = default;
};

// One display cell: a character and its classes, separated by single blanks.
struct Char {
    std::string c;
    std::string cls;
    bool operator==(const Char &) const = default;
};

struct Stats {
    std::int64_t keys = 0;
    std::int64_t ok = 0;
    std::int64_t errs = 0;
    double active = 0; // ms
    double last = 0;   // time of the latest counted key, 0 when none
};

struct Calc {
    std::int64_t wpm = 0;
    std::int64_t acc = 100;
    std::int64_t errs = 0;
    double ms = 0;
    bool operator==(const Calc &) const = default;
};

class Session {
public:
    static constexpr double idle = 5000; // cap on one gap between keys, ms

    Session(Lesson lesson, int hint);

    const std::vector<SegState> &segs() const { return segs_; }
    int i() const { return i_; }
    int pos() const { return pos_; }
    bool done() const { return done_; }
    const Stats &stats() const { return stats_; }
    const Lesson &lesson() const { return lesson_; }

    int hint;                    // the run's default hint level 0..5
    std::map<int, int> segHints; // per segment index, over `hint`

    Step type(std::string_view ch, double now);
    void next();
    void skip();
    bool prev();
    // Appends a retry of the segment at `at` (default: the current one).
    bool requeueCurrent(int hint, std::optional<int> at = std::nullopt);
    void rest();
    void markShown(double now);
    void setHintForCurrent(int level);
    void applySegHints(std::map<int, int> levels);

    std::vector<Char> chars() const;
    Calc calc(double now) const;

    // Only valid while i() is a valid index of segs().
    const SegState &seg() const { return segs_[std::size_t(i_)]; }
    int activeHint() const;
    int primaryCount() const;

private:
    bool validIndex(int k) const { return k >= 0 && k < int(segs_.size()); }
    bool autoFill();
    void advance();
    void settle();

    Lesson lesson_;
    std::vector<SegState> segs_;
    int i_ = 0;
    int pos_ = 0;
    bool done_ = false;
    Stats stats_;
};

namespace detail {
std::int64_t roundToInt(double value); // half away from zero; 0 for non-finite values
}

} // namespace kqtyping
