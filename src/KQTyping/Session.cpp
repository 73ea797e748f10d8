/*
 * Runs the typing of a lesson: each key is compared with the character under the cursor, and
 * counters and timings are kept for the run and for each segment. The position is i_ and pos_;
 * every move to another segment goes through autoFill, which passes characters that need no typing
 * and marks a used-up segment done. A key that completes a segment leaves the cursor there until
 * the caller calls next. Display cells and metrics are computed on demand from this state without
 * changing it.
 */
#include "KQTyping/Session.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "KQTyping/TypeText.h"
#include "KQTyping/UnicodeText.h"

namespace kqtyping {

namespace detail {
std::int64_t roundToInt(double value) {
    if (!std::isfinite(value))
        return 0;
    const double r = std::round(value);
    // The limit lies just under 2^63, about 9.223e18, so the cast below cannot overflow; larger
    // values saturate.
    if (r >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(r);
}
} // namespace detail

// t reads the member seg, not the moved-from parameter. This relies on seg being declared before
// t.
SegState::SegState(Seg segment) : seg(std::move(segment)), t(unicode::graphemes(seg.en)) {}

Session::Session(Lesson lesson, int hintLevel) : hint(hintLevel), lesson_(std::move(lesson)) {
    for (const auto &para : lesson_.paras)
        for (const Seg &s : para)
            segs_.emplace_back(s);
    if (segs_.empty())
        done_ = true;
    else
        settle();
}

int Session::activeHint() const {
    auto it = segHints.find(i_);
    return it != segHints.end() ? it->second : hint;
}

int Session::primaryCount() const {
    return int(
        std::count_if(segs_.begin(), segs_.end(), [](const SegState &s) { return !s.isRetry; }));
}

// Moves pos_ over characters that are neither isLD nor a blank, and returns true once the segment
// is used up. In "Hi, you" at hint 4 the cursor goes from the comma at 2 to the blank at 3; at
// hint 5 the comma must be typed. An empty segment is done at any level.
bool Session::autoFill() {
    SegState &s = segs_[std::size_t(i_)];
    if (activeHint() <= 4)
        while (pos_ < int(s.t.size()) && !TypeText::isLD(s.t[std::size_t(pos_)]) &&
               s.t[std::size_t(pos_)] != " ")
            ++pos_;
    if (pos_ >= int(s.t.size())) {
        s.done = true;
        return true;
    }
    return false;
}

void Session::advance() {
    for (;;) {
        // At the end i_ stays on the last segment, so it remains a valid index after the run is
        // done.
        if (!validIndex(i_ + 1)) {
            done_ = true;
            return;
        }
        ++i_;
        pos_ = 0;
        if (!autoFill())
            return;
    }
}

void Session::settle() {
    pos_ = 0;
    if (autoFill())
        advance();
}

Step Session::type(std::string_view ch, double now) {
    if (done_ || !validIndex(i_))
        return Step::ignored();
    SegState &s = segs_[std::size_t(i_)];
    if (s.done || s.skipped)
        return Step::ignored();
    if (pos_ == 0 && ch == " ")
        return Step::ignored();

    // A pause of 8000 ms adds only 5000. A last of 0 means that no gap is open, as at the start or
    // after rest or prev.
    if (stats_.last != 0)
        stats_.active += std::min(now - stats_.last, idle);
    stats_.last = now;
    ++stats_.keys;

    if (!s.firstKeyAt) {
        s.firstKeyAt = now;
        if (s.shownAt)
            s.firstKeyMs = std::max(now - *s.shownAt, 0.0);
    }
    if (s.lastKeyAt) {
        const double g = std::clamp(now - *s.lastKeyAt, 0.0, idle);
        s.typingMs += g;
        s.maxGapMs = std::max(s.maxGapMs, g);
    }
    s.lastKeyAt = now;

    // pos_ is inside t here, because a used-up segment is marked done and was turned away above.
    const std::string &expected = s.t[std::size_t(pos_)];
    const std::string want = TypeText::norm(expected), got = TypeText::norm(ch);
    if (want == got) {
        ++stats_.ok;
        ++pos_;
        if (pos_ >= int(s.t.size())) {
            s.done = true;
            return Step::ok(std::nullopt, true);
        }
        std::optional<std::string> word;
        // Must be tested before autoFill moves pos_ past punctuation that follows the word.
        if (TypeText::wordEnds(s.t, pos_))
            word = TypeText::lastWord(s.t, pos_);
        const bool segDone = autoFill();
        return Step::ok(std::move(word), segDone);
    }
    // The cursor stays put after a wrong key. Three wrong keys at one position add three to errs
    // but one entry to bad.
    ++stats_.errs;
    ++s.errs;
    s.bad.insert(pos_);
    if (TypeText::isLD(expected) && TypeText::isLD(ch))
        s.wrongPairs.push_back(want + "\u2192" + got);
    return Step::bad();
}

void Session::next() {
    advance();
}

void Session::skip() {
    if (done_ || !validIndex(i_))
        return;
    segs_[std::size_t(i_)].skipped = true;
    advance();
}

bool Session::prev() {
    if (i_ <= 0)
        return false;
    for (;;) {
        --i_;
        SegState &s = segs_[std::size_t(i_)];
        s.done = false;
        s.skipped = false;
        s.bad.clear();
        s.errs = 0;
        s.shownAt.reset();
        s.firstKeyAt.reset();
        s.lastKeyAt.reset();
        pos_ = 0;
        // Segments that fill themselves offer nothing to type, so the search goes on backwards
        // past them.
        if (!autoFill()) {
            done_ = false;
            stats_.last = 0;
            return true;
        }
        if (i_ == 0)
            return false;
    }
}

// A retry cannot be requeued itself. The copy starts with a fresh record and its own hint level.
// Appending may reallocate segs_, so a reference obtained from seg() does not survive this call.
bool Session::requeueCurrent(int level, std::optional<int> at) {
    const int k = at.value_or(i_);
    if (!validIndex(k) || segs_[std::size_t(k)].isRetry)
        return false;
    SegState retry(segs_[std::size_t(k)].seg);
    retry.isRetry = true;
    segs_.push_back(std::move(retry));
    const int index = int(segs_.size()) - 1;
    segHints[index] = std::clamp(level, 0, 5);
    // A finished run resumes at the retry. The hint is stored first because settle reads it
    // through autoFill.
    if (done_) {
        done_ = false;
        i_ = index;
        settle();
    }
    return true;
}

// Closes both the run's gap and the segment's, so the time until the next key counts in neither.
void Session::rest() {
    stats_.last = 0;
    if (validIndex(i_))
        segs_[std::size_t(i_)].lastKeyAt.reset();
}

void Session::markShown(double now) {
    if (!done_ && validIndex(i_) && !segs_[std::size_t(i_)].shownAt)
        segs_[std::size_t(i_)].shownAt = now;
}

void Session::setHintForCurrent(int level) {
    level = std::clamp(level, 0, 5);
    // Also becomes the default for segments that have no entry of their own in segHints.
    hint = level;
    if (validIndex(i_))
        segHints[i_] = level;
}

void Session::applySegHints(std::map<int, int> levels) {
    segHints = std::move(levels);
    // A lower level may let leading punctuation fill at once, but only a segment not yet begun is
    // adjusted.
    if (!done_ && pos_ == 0 && validIndex(i_) && autoFill())
        advance();
}

std::vector<Char> Session::chars() const {
    std::vector<Char> out;
    if (!validIndex(i_))
        return out;
    const SegState &s = segs_[std::size_t(i_)];
    const int h = activeHint();
    const int n = int(s.t.size());
    std::vector<bool> marked(std::size_t(n), false);
    if (s.seg.marks)
        for (const auto &m : *s.seg.marks) {
            // A mark is a half-open range clipped to the text: {-2, 3} marks 0, 1 and 2, while a
            // reversed pair such as {5, 2} marks nothing.
            if (m.size() != 2)
                continue;
            const std::int64_t from = std::max<std::int64_t>(m[0], 0);
            const std::int64_t to = std::min<std::int64_t>(std::max(m[0], m[1]), n);
            for (std::int64_t p = from; p < to; ++p)
                marked[std::size_t(p)] = true;
        }
    auto joined = [](std::initializer_list<std::string_view> parts) {
        std::string cls;
        for (std::string_view p : parts)
            if (!p.empty()) {
                if (!cls.empty())
                    cls += ' ';
                cls += p;
            }
        return cls;
    };
    for (int p = 0; p < n; ++p) {
        const std::string &c = s.t[std::size_t(p)];
        const std::string_view markCls = h >= 5 && marked[std::size_t(p)] ? "col" : "";
        const bool bad = s.bad.count(p) > 0;
        // The order of the cases matters: passed cells show whether they were ever wrong, then a
        // wrong key at the cursor overrides marks and masking, and only untyped cells below hint 5
        // are masked.
        if (s.done || s.skipped || p < pos_) {
            out.push_back({c, joined({bad ? "fix" : "ok", markCls})});
        } else if (p == pos_ && bad) {
            out.push_back({c, "cur bad"});
        } else if (h >= 5) {
            out.push_back({c, joined({p == pos_ ? "cur" : "", markCls})});
        } else {
            auto [shown, hintCls] = TypeText::mask(s.t, p, h);
            out.push_back({shown, joined({p == pos_ ? "cur" : "", hintCls, markCls})});
        }
    }
    return out;
}

Calc Session::calc(double now) const {
    // Counts the time since the last key, up to the idle cap, so the figures move between keys.
    const double pending =
        stats_.last != 0 && !done_ ? std::clamp(now - stats_.last, 0.0, idle) : 0.0;
    Calc c;
    c.ms = stats_.active + pending;
    const double minutes = c.ms / 60000;
    // Five right characters make one word: 100 in 60000 ms give 20. Up to 0.03 minutes, or 1.8
    // seconds, the speed stays 0, since so short a time would give wild values.
    c.wpm = minutes > 0.03 ? detail::roundToInt(double(stats_.ok) / 5 / minutes) : 0;
    c.acc =
        stats_.keys > 0 ? detail::roundToInt(double(stats_.ok) * 100 / double(stats_.keys)) : 100;
    c.errs = stats_.errs;
    return c;
}

} // namespace kqtyping
