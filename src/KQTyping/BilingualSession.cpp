/*
 * Drives an exercise as a flat list of steps, where stepIndex_ marks the active one and done_ ends
 * it. A key enters at type(), which sends it to the shared English session or to the chunk's own
 * Vietnamese state, and a finished chunk leads through advance() and passOverComplete() to the
 * next open step. Chunk k is also segment k of the English session, so that session has to move on
 * in step with the list. Vietnamese keys and time are counted apart in viStats_, and calc() joins
 * them with the English figures.
 */
#include "KQTyping/BilingualSession.h"

#include <algorithm>

#include "Foundation/JsonRead.h"
#include "KQTyping/TypeText.h"
#include "KQTyping/UnicodeText.h"

namespace kqtyping {

void to_json(nlohmann::json &j, const BilingualChunkInput &c) {
    j = {{"vi", c.vi}, {"en", c.en}, {"punctAfter", c.punctAfter}};
}

template <class Io> void jsonFields(Io &io, BilingualChunkInput &r) {
    io.required("vi", r.vi);
    io.required("en", r.en);
    io.required("punctAfter", r.punctAfter);
}

void from_json(const nlohmann::json &j, BilingualChunkInput &c) {
    c = foundation::json::read<BilingualChunkInput>(j);
}

std::string_view rawValue(BilingualOrder order) {
    return order == BilingualOrder::viFirst ? "viFirst" : "enFirst";
}

// Matches the exact spelling, case included; other text gives nullopt, which leaves the caller to
// decide on the failure.
std::optional<BilingualOrder> bilingualOrderFromRaw(std::string_view raw) {
    if (raw == "viFirst")
        return BilingualOrder::viFirst;
    if (raw == "enFirst")
        return BilingualOrder::enFirst;
    return std::nullopt;
}

void to_json(nlohmann::json &j, BilingualOrder order) {
    j = std::string(rawValue(order));
}

void from_json(const nlohmann::json &j, BilingualOrder &order) {
    order = foundation::json::readEnumWith(j, bilingualOrderFromRaw);
}

namespace HintScaleV2 {
// Out-of-range levels fall to the nearest end: -1 gives 0 and 7 gives 5. Session levels 1 and 4
// are never produced.
int toSessionHint(int level) {
    if (level <= 0)
        return 0;
    if (level == 1)
        return 2;
    if (level == 2)
        return 3;
    return 5;
}

// Undoes toSessionHint for 0..3, for example 2 to 3 and back to 2. The two session levels without
// a counterpart fold in: 1 becomes 0 and 4 becomes 3, so 4 comes back as 5 after a round trip.
int fromSessionHint(int level) {
    if (level == 4 || level == 5)
        return 3;
    if (level == 3)
        return 2;
    if (level == 2)
        return 1;
    return 0;
}
} // namespace HintScaleV2

namespace {

// Mastery 5 overrides the chosen hint, so at that level a learner gets session hint 0 even with
// hintV2 at 3.
int sessionHintFor(int mastery, int hintV2) {
    return mastery == 5 ? 0 : HintScaleV2::toSessionHint(hintV2);
}

Session englishSession(const std::string &id, const std::vector<BilingualChunkInput> &chunks,
                       int hint) {
    // One paragraph with one segment per chunk keeps segment index and chunk index equal;
    // englishOn(), passOverComplete() and chars() index by that.
    Lesson lesson{Lesson::Kind::items, id, {}};
    for (const BilingualChunkInput &c : chunks)
        lesson.paras.push_back({Seg{c.en, c.vi, std::nullopt, std::nullopt, id}});
    return Session(std::move(lesson), hint);
}

} // namespace

BilingualSession::BilingualSession(std::string id, std::vector<BilingualChunkInput> chunks,
                                   int mastery, int hintV2, VietnameseInputMethod method,
                                   Session en)
    : viMethod(method), exerciseID_(std::move(id)), chunks_(std::move(chunks)), hintV2_(hintV2),
      mastery_(mastery), enSession_(std::move(en)) {}

// The id and chunks are copied, not moved, into the private constructor: they are read again for
// englishSession(), and the order in which arguments are evaluated is not fixed. Both levels are
// clamped in each place so that the session and the members agree.
BilingualSession::BilingualSession(std::string id, std::vector<BilingualChunkInput> chunks,
                                   bool bilingualEnabled, BilingualOrder order, int mastery,
                                   int hintV2, VietnameseInputMethod method)
    : BilingualSession(
          id, chunks, std::clamp(mastery, 1, 5), std::clamp(hintV2, 0, 3), method,
          englishSession(id, chunks,
                         sessionHintFor(std::clamp(mastery, 1, 5), std::clamp(hintV2, 0, 3)))) {
    for (int k = 0; k < int(chunks_.size()); ++k) {
        const BilingualChunkInput &c = chunks_[std::size_t(k)];
        // With bilingual typing off, or at mastery 5, the chunk is asked in English alone and gets
        // no Vietnamese state.
        if (!bilingualEnabled || mastery_ == 5) {
            steps_.push_back({k, true, c.en, c.punctAfter});
            continue;
        }
        viStates_.emplace(k, VietnameseChunkState(c.vi));
        // The punctuation goes with the later step of the pair, so it appears once per chunk.
        if (order == BilingualOrder::enFirst) {
            steps_.push_back({k, true, c.en, ""});
            steps_.push_back({k, false, c.vi, c.punctAfter});
        } else {
            steps_.push_back({k, false, c.vi, ""});
            steps_.push_back({k, true, c.en, c.punctAfter});
        }
    }
    if (steps_.empty())
        done_ = true;
    else
        passOverComplete();
}

// Here the English session has no segments and exists just to fill the member. The single step is
// Vietnamese, and done_ is copied from its state, so a text that starts out complete ends the
// exercise at once.
BilingualSession::BilingualSession(std::string_view text, VietnameseInputMethod method)
    : BilingualSession("vi-meaning", {BilingualChunkInput{std::string(text), "", ""}}, 1, 3, method,
                       Session(Lesson{Lesson::Kind::items, "vi-meaning", {}}, 5)) {
    steps_.push_back({0, false, std::string(text), ""});
    auto [it, inserted] = viStates_.emplace(0, VietnameseChunkState(text));
    done_ = it->second.done;
}

// Returns a copy, so type() can go on using its step after advance() has changed stepIndex_.
std::optional<BilingualStep> BilingualSession::activeStep() const {
    if (done_ || !validStep(stepIndex_))
        return std::nullopt;
    return steps_[std::size_t(stepIndex_)];
}

int BilingualSession::effectiveSessionHint() const {
    return sessionHintFor(mastery_, hintV2_);
}

bool BilingualSession::englishOn(int chunk) const {
    return !enSession_.done() && enSession_.i() == chunk;
}

// Moves stepIndex_ past steps whose text is already complete and ends the exercise when the list
// runs out. It stops at the first incomplete step, including a Vietnamese step with no state.
void BilingualSession::passOverComplete() {
    while (validStep(stepIndex_)) {
        const BilingualStep &step = steps_[std::size_t(stepIndex_)];
        bool complete = false;
        if (step.isEnglish) {
            const auto &segs = enSession_.segs();
            complete = step.chunkIdx >= 0 && step.chunkIdx < int(segs.size()) &&
                       segs[std::size_t(step.chunkIdx)].done;
            // The English session must leave the completed segment too, or it would stay behind
            // the step list and englishOn() would fail for the next English step.
            if (complete && englishOn(step.chunkIdx))
                enSession_.next();
        } else {
            auto it = viStates_.find(step.chunkIdx);
            complete = it != viStates_.end() && it->second.done;
        }
        if (!complete)
            return;
        ++stepIndex_;
    }
    done_ = true;
}

// Leaves the current step whether or not it is complete. After the last step stepIndex_ stays
// where it is and done_ alone marks the end.
void BilingualSession::advance(double now) {
    if (!validStep(stepIndex_ + 1)) {
        done_ = true;
        return;
    }
    ++stepIndex_;
    passOverComplete();
    if (auto step = activeStep(); step && step->isEnglish)
        enSession_.markShown(now);
}

Step BilingualSession::type(std::string_view ch, double now) {
    const auto step = activeStep();
    if (!step)
        return Step::ignored();
    if (step->isEnglish) {
        viStats_.last = 0; // time in English is not Vietnamese time
        // When the English session is not on this chunk the key has nothing to match, so the step
        // is passed over and the key is dropped.
        if (!englishOn(step->chunkIdx)) {
            pendingEnglishBackspace_ = false;
            advance(now);
            return Step::ignored();
        }
        std::string key(ch);
        // After a backspace, the next key may be an input method's rewritten letter, so it is
        // translated against the expected character. The flag is cleared first and so covers a
        // single key; if no translation comes back, the key is used as typed.
        if (pendingEnglishBackspace_) {
            pendingEnglishBackspace_ = false;
            const SegState &seg = enSession_.seg();
            if (enSession_.pos() < int(seg.t.size()))
                if (auto k = VietnameseComposer::englishKeyFromIME(
                        ch, seg.t[std::size_t(enSession_.pos())]))
                    key = *k;
        }
        const Step r = enSession_.type(key, now);
        if (r.kind != Step::Kind::ok || !r.segDone)
            return r;
        // The session moves to its next segment before advance() looks at the following step; in
        // the other order an English step after this one would find the session still on the old
        // segment.
        enSession_.next();
        advance(now);
        // Passes done_, so the end is reported when the whole exercise is finished, not at each
        // chunk.
        return Step::ok(r.word, done_);
    }

    pendingEnglishBackspace_ = false;
    enSession_.rest();
    auto it = viStates_.find(step->chunkIdx);
    if (it == viStates_.end()) {
        advance(now);
        return Step::ignored();
    }
    // Zero in last means no earlier key to measure from, so the first key adds no time. Later gaps
    // are cut to 0..Session::idle, which keeps long pauses and a clock that runs backwards from
    // distorting the active time.
    if (viStats_.last != 0)
        viStats_.active += std::clamp(now - viStats_.last, 0.0, Session::idle);
    viStats_.last = now;
    ++viStats_.keys;
    const Step r = it->second.type(ch, viMethod);
    switch (r.kind) {
    case Step::Kind::ignored:
        // Takes back the count made before the call, so keys stays equal to ok plus errs. The time
        // up to an ignored key remains counted.
        viStats_.keys = std::max<std::int64_t>(viStats_.keys - 1, 0);
        return r;
    case Step::Kind::bad:
        ++viStats_.errs;
        return r;
    case Step::Kind::ok:
        break;
    }
    ++viStats_.ok;
    if (it->second.done) {
        advance(now);
        return Step::ok(r.word, done_);
    }
    return Step::ok(r.word, false);
}

void BilingualSession::backspace() {
    const auto step = activeStep();
    if (!step)
        return;
    if (step->isEnglish) {
        // Nothing is deleted in English; the backspace is just remembered for the next key in
        // type(). Several in a row act as one.
        pendingEnglishBackspace_ = true;
    } else if (auto it = viStates_.find(step->chunkIdx); it != viStates_.end()) {
        it->second.deleteBackward();
    }
}

// Applies the backspaces first, then types the composed text one grapheme at a time, so a commit
// may run over from one step into the next. Composing to NFC first turns a letter followed by a
// separate accent into the single form. The end of the exercise returns at once and drops the
// rest; otherwise one bad character makes the result bad, even if others were accepted.
Step BilingualSession::typeNative(std::string_view text, int backspaces, double now) {
    for (int k = 0; k < backspaces; ++k)
        backspace();
    std::optional<Step> lastOk;
    bool anyBad = false;
    for (const std::string &c : unicode::graphemes(unicode::nfc(text))) {
        if (c == "\n" || c == "\r" || c == "\t" || c == "\r\n")
            continue;
        const Step r = type(c, now);
        if (r.kind == Step::Kind::ok) {
            if (r.segDone)
                return r;
            lastOk = r;
        } else if (r.kind == Step::Kind::bad) {
            anyBad = true;
        }
    }
    if (anyBad)
        return Step::bad();
    return lastOk.value_or(Step::ignored());
}

void BilingualSession::deleteBackward() {
    backspace();
}

// stepIndex_ is left alone; done_ is enough to make activeStep() empty and so have later keys
// ignored.
void BilingualSession::skipExercise() {
    done_ = true;
    enSession_.rest();
    viStats_.last = 0;
}

void BilingualSession::setHintV2(int level) {
    hintV2_ = std::clamp(level, 0, 3);
    // Goes through effectiveSessionHint(), so at mastery 5 the new level is stored but the session
    // still gets 0.
    enSession_.setHintForCurrent(effectiveSessionHint());
}

void BilingualSession::markShown(double now) {
    if (auto step = activeStep(); step && step->isEnglish)
        enSession_.markShown(now);
}

// Empty when there is nothing to type: the exercise is over, the English session is on another
// chunk, or the text has no character at the cursor.
std::string BilingualSession::expectedCharForCurrent() const {
    const auto step = activeStep();
    if (!step)
        return {};
    if (step->isEnglish) {
        if (!englishOn(step->chunkIdx))
            return {};
        const SegState &seg = enSession_.seg();
        const int pos = enSession_.pos();
        return pos < int(seg.t.size()) ? seg.t[std::size_t(pos)] : std::string();
    }
    auto it = viStates_.find(step->chunkIdx);
    if (it == viStates_.end() || it->second.chars.empty())
        return {};
    return it->second.chars[std::size_t(it->second.cursorCharIndex())];
}

std::optional<std::string> BilingualSession::nextKey(bool highlightEnabled) const {
    const auto step = activeStep();
    if (!highlightEnabled || !step)
        return std::nullopt;
    if (step->isEnglish) {
        std::string c = expectedCharForCurrent();
        return c.empty() ? std::nullopt : std::optional<std::string>(std::move(c));
    }
    auto it = viStates_.find(step->chunkIdx);
    // In Vietnamese the key to press depends on the input method, so the chunk state works it out
    // instead of returning the expected letter.
    return it == viStates_.end() ? std::nullopt : it->second.nextKeyHint(viMethod);
}

std::vector<Char> BilingualSession::chars(int k) const {
    std::vector<Char> out;
    if (!validStep(k))
        return out;
    const BilingualStep &step = steps_[std::size_t(k)];
    const bool behind = done_ || k < stepIndex_;
    if (step.isEnglish) {
        // The active English step is drawn by the session itself. Steps left behind are rebuilt
        // from their segment, with positions in bad shown as "fix", and steps ahead show veiled
        // text under the current hint.
        if (k == stepIndex_ && !done_ && englishOn(step.chunkIdx))
            return enSession_.chars();
        const auto &segs = enSession_.segs();
        if (behind && step.chunkIdx < int(segs.size())) {
            const SegState &seg = segs[std::size_t(step.chunkIdx)];
            for (int p = 0; p < int(seg.t.size()); ++p)
                out.push_back({seg.t[std::size_t(p)], seg.bad.count(p) ? "fix" : "ok"});
            return out;
        }
        for (const std::string &c :
             unicode::graphemes(TypeText::veil(step.text, effectiveSessionHint())))
            out.push_back({c, "hid"});
        return out;
    }
    auto it = viStates_.find(step.chunkIdx);
    if ((behind || k == stepIndex_) && it != viStates_.end())
        return it->second.renderedChars();
    // A Vietnamese step still ahead gives its full text marked "hid"; unlike English it is not
    // veiled here.
    for (const std::string &c : unicode::graphemes(step.text))
        out.push_back({c, "hid"});
    return out;
}

std::int64_t BilingualSession::totalErrors() const {
    std::int64_t total = 0;
    for (const SegState &s : enSession_.segs())
        total += s.errs;
    for (const auto &[k, state] : viStates_)
        total += state.errs;
    return total;
}

std::int64_t BilingualSession::totalOkKeys() const {
    return enSession_.stats().ok + viStats_.ok;
}

std::int64_t BilingualSession::totalKeys() const {
    return enSession_.stats().keys + viStats_.keys;
}

Calc BilingualSession::calc(double now) const {
    Calc c = enSession_.calc(now);
    // Adds the time since the last Vietnamese key without storing it, so the clock runs on between
    // keys; type() books the same gap when the next key comes.
    const double pending =
        viStats_.last != 0 && !done_ ? std::clamp(now - viStats_.last, 0.0, Session::idle) : 0.0;
    c.ms += pending + viStats_.active;
    const double minutes = c.ms / 60000;
    const std::int64_t ok = totalOkKeys(), keys = totalKeys();
    // Five accepted keys count as one word: 100 in 60000 ms give 100 / 5 / 1 = 20. Up to 0.03
    // minutes (1.8 s) the speed stays 0, as so short a time would give wild values.
    c.wpm = minutes > 0.03 ? detail::roundToInt(double(ok) / 5 / minutes) : 0;
    // Accuracy is the rounded share of accepted keys, 45 of 50 giving 90, and 100 before any key.
    c.acc = keys > 0 ? detail::roundToInt(double(ok) * 100 / double(keys)) : 100;
    c.errs = totalErrors();
    return c;
}

} // namespace kqtyping
