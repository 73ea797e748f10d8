/*
 * Handles what happens around a typed segment: waiting for speech, bounding its rate and duration,
 * choosing the next transition and comparing a typed meaning word by word. SpeechGate holds one
 * wait at a time, and its active token decides whether a report, the safety timer or a cancel may
 * end it; all three go through finish. The transition asks Meaning::words whether a meaning has
 * anything to type, and Meaning::check splits both texts with that same function.
 */
#include "KQTyping/SegmentFlow.h"

#include <algorithm>
#include <cmath>

#include "KQTyping/UnicodeText.h"

namespace kqtyping {

SpeechGate::SpeechGate(std::shared_ptr<foundation::Scheduler> scheduler)
    : scheduler_(std::move(scheduler)) {}

SpeechGate::~SpeechGate() = default;

void SpeechGate::wait(double safetyTimeout, const std::function<bool(const QUuid &)> &start,
                      std::function<void(bool)> done) {
    if (!activeToken_.isNull())
        finish(activeToken_, false);
    const QUuid token = QUuid::createUuid();
    // Set before start runs, so that a finish called from inside start matches. No continuation is
    // stored yet at that point, so the check after start reports the false.
    activeToken_ = token;
    if (!start(token)) {
        // start may itself have begun a newer wait, whose token must stay.
        if (activeToken_ == token)
            activeToken_ = QUuid();
        done(true);
        return;
    }
    if (activeToken_ != token) { // finished or superseded while starting
        done(false);
        return;
    }
    continuation_ = std::move(done);
    // The handle lives in this gate, so the timer never outlives it.
    safetyTask_ =
        scheduler_->schedule(safetyTimeout * 1000, [this, token] { finish(token, true); });
}

void SpeechGate::finish(const QUuid &token, bool completed) {
    if (token.isNull() || token != activeToken_)
        return;
    // All state is cleared before the waiter runs, so the waiter can begin a new wait without
    // losing it. The token parameter may refer to activeToken_ itself, so it must not be read from
    // here on.
    activeToken_ = QUuid();
    safetyTask_.reset();
    auto waiter = std::move(continuation_);
    continuation_ = nullptr;
    if (waiter)
        waiter(completed);
}

void SpeechGate::cancel() {
    if (!activeToken_.isNull())
        finish(activeToken_, false);
}

namespace SpeechRatePolicy {
namespace {
float clampRate(double x) {
    // NaN fails both comparisons and would otherwise pass through unclamped.
    if (std::isnan(x) || x < 0.35)
        return 0.35f;
    if (x > 0.75)
        return 0.75f;
    return float(x);
}
} // namespace

float englishRate(double multiplier) {
    return clampRate(multiplier * 0.52);
}
float vietnameseRate(double multiplier) {
    return clampRate(multiplier * 0.56);
}

// Ten words at multiplier 1 give 0.65 * 10 + 2.2 = 8.7 seconds. Multipliers below 0.5, zero and
// NaN included, just double the time, which avoids dividing by a tiny number. One word gives 2.85,
// raised to the floor of 4.
double safetyCeiling(std::string_view text, double multiplier) {
    int words = 0;
    bool inWord = false;
    for (const std::string &ch : unicode::graphemes(text)) {
        const bool space = unicode::isWhiteSpaceChar(ch);
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    double c = 0.65 * std::max(words, 1) + 2.2;
    c = multiplier >= 0.5 ? c / multiplier : c * 2;
    return std::isnan(c) ? 4.0 : std::max(c, 4.0);
}
} // namespace SpeechRatePolicy

SegmentTransition SegmentTransition::next(bool skipped, bool typeMeaning,
                                          const std::optional<std::string> &meaningVi,
                                          bool autoPlay) {
    // Skipping wins over everything else. A meaning without words falls through to the speech or
    // pause choice, as there would be nothing to type.
    if (skipped)
        return pause(0);
    if (typeMeaning && meaningVi && !Meaning::words(*meaningVi).empty())
        return SegmentTransition::typeMeaning(*meaningVi);
    if (autoPlay)
        return waitSpeech();
    return pause(0.4);
}

namespace Meaning {
namespace {
bool isTone(char32_t c) {
    return c == 0x300 || c == 0x301 || c == 0x303 || c == 0x309 || c == 0x323;
}
} // namespace

std::vector<std::string> words(std::string_view text) {
    const std::u32string s = unicode::scalars(unicode::nfd(unicode::lower(text)));
    std::vector<std::string> out;
    std::u32string word;
    auto flush = [&] {
        if (word.empty())
            return;
        // Stable, so the letters keep their order: "hòa" and "hoà" both become h, o, a, U+0300.
        // Other marks, such as the circumflex, stay beside their vowel.
        std::stable_partition(word.begin(), word.end(), [](char32_t c) { return !isTone(c); });
        out.push_back(unicode::fromScalars(word));
        word.clear();
    };
    for (char32_t c : s) {
        if (unicode::isLetterOrMark(c) || unicode::isDecimalDigit(c))
            word.push_back(c);
        else
            flush();
    }
    flush();
    return out;
}

Check check(std::string_view typed, std::string_view target) {
    std::vector<std::string> t = words(typed);
    const std::vector<std::string> g = words(target);
    if (t == g)
        return {true, true};
    // For the target "xin chào", typing "xin ch" drops "ch" and compares only "xin", so it is ok
    // but not done. With a blank after "ch" the word counts as finished and fails.
    const auto chars = unicode::graphemes(typed);
    if (!chars.empty() && !t.empty() &&
        (unicode::isLetterChar(chars.back()) || unicode::isNumberChar(chars.back())))
        t.pop_back();
    // The std::equal below reads as many words from g as t holds, so t must not be longer.
    if (g.size() < t.size())
        return {false, false};
    return {false, std::equal(t.begin(), t.end(), g.begin())};
}
} // namespace Meaning

} // namespace kqtyping
