/*
 * Runs a typing exercise over a list of segments, checking each key against the text at the cursor
 * and keeping counts and times. A key is first counted, then compared as one cluster, or in
 * Vietnamese mode composed into word_buffer until the whole word is complete; errors go through
 * bad, and finished steps through after_advance. Typing the last cluster only marks the segment
 * done, and further keys are ignored until advance is called. The cursor, word_buffer and
 * composing text are reset for each segment, while the key, error and active time totals run
 * across all of them.
 */
#include "qw/typing_kernel.h"

#include <algorithm>

#include "qw/live_metrics.h"
#include "qw/saturating.h"
#include "qw/vi.h"
#include "unicode.h"

namespace qw {

namespace {

SegState make_seg(const SegInput &in) {
    SegState s;
    // Normalizing must come first, because words, marks and the cursor all index the clusters of
    // this normalized text.
    s.text = text::nfc(in.text);
    s.graphemes = uni::grapheme_clusters(s.text);
    s.marks = in.marks;
    s.words = text::word_ranges(s.graphemes);
    return s;
}

} // namespace

TypingKernel::TypingKernel(std::vector<SegInput> inputs, TypingPolicy p, HintLevel h)
    : policy(p), hint(h) {
    segs.reserve(inputs.size());
    for (const SegInput &in : inputs)
        segs.push_back(make_seg(in));
    if (segs.empty()) {
        finished = true;
        return;
    }
    // A segment that is empty, or holds only punctuation that gets filled, is done before any key,
    // so the kernel moves straight on.
    if (start(0))
        advance();
}

TypingKernel TypingKernel::single(std::string_view text, TypingPolicy p, HintLevel h) {
    return TypingKernel({SegInput(std::string(text))}, p, h);
}

const SegState &TypingKernel::seg() const {
    // An empty list has no element to refer to, so a shared blank state stands in and callers can
    // still hold a reference.
    static const SegState none;
    return segs.empty() ? none : segs[seg_index];
}

bool TypingKernel::blocked() const {
    if (finished || segs.empty())
        return true;
    const SegState &s = seg();
    return s.done || s.skipped;
}

const text::WordRange *TypingKernel::word_containing(std::size_t p) const {
    // Ranges are half-open: for a word at 0 to 5, position 5 is already outside it.
    for (const text::WordRange &w : seg().words)
        if (w.start <= p && p < w.end)
            return &w;
    return nullptr;
}

// Returns true when the segment is already complete and there is nothing to type in it.
bool TypingKernel::start(std::size_t i) {
    seg_index = i;
    cursor = 0;
    word_buffer.clear();
    composing.clear();
    return auto_fill();
}

void TypingKernel::advance() {
    for (;;) {
        // seg_index stays on the last segment when the run finishes, so seg() remains valid for
        // drawing.
        if (seg_index + 1 >= segs.size()) {
            finished = true;
            return;
        }
        if (!start(seg_index + 1))
            return;
    }
}

bool TypingKernel::auto_fill() {
    SegState &s = cur();
    const bool fill = policy.autoFillPunctuation == AutoFill::Always ||
                      (policy.autoFillPunctuation == AutoFill::BelowFullHint && hint.value() != 3);
    const std::size_t n = s.char_count();
    if (fill) {
        // Spaces are never filled: the learner types them.
        while (cursor < n && !text::is_ld(s.graphemes[cursor]) &&
               !text::is_space(s.graphemes[cursor]))
            ++cursor;
    }
    if (cursor >= n) {
        s.done = true;
        return true;
    }
    return false;
}

KeyOutcome TypingKernel::after_advance() {
    SegState &s = cur();
    std::optional<std::string> word;
    // The word has to be read before auto_fill moves the cursor. In "Hi!" position 2 ends the word
    // "Hi", but after the fill position 3 follows '!' and no word would be reported.
    if (text::word_ends(s.graphemes, cursor))
        word = text::last_word(s.graphemes, cursor);
    bool seg_done;
    if (cursor < s.char_count()) {
        seg_done = auto_fill();
    } else {
        s.done = true;
        seg_done = true;
    }
    return KeyOutcome::accepted(std::move(word), seg_done);
}

KeyOutcome TypingKernel::accept_one() {
    ++cursor;
    return after_advance();
}

KeyOutcome TypingKernel::advance_past_bad(std::size_t p) {
    SegState &s = cur();
    if (vietnamese()) {
        if (const text::WordRange *w = word_containing(p)) {
            cursor = p + 1;
            // Inside a word the buffer is rebuilt from the expected text, not from what was typed.
            // For "nam" with an error at 1 it becomes "na" and the cursor 2. An error on the last
            // letter ends the word instead.
            if (p + 1 < w->end) {
                // Keep composing from the right text so far.
                word_buffer.clear();
                for (std::size_t k = w->start; k <= p; ++k)
                    word_buffer += s.graphemes[k];
                return KeyOutcome::accepted(std::nullopt, false);
            }
            word_buffer.clear();
            return after_advance();
        }
    }
    word_buffer.clear();
    cursor = p;
    return accept_one();
}

// Counts the error, then applies the policy. Repeated errors at one place each raise errs, but
// wrong_positions holds that place once. The position is clamped to the last cluster so that it
// can be drawn.
KeyOutcome TypingKernel::bad(std::size_t p) {
    SegState &s = cur();
    errs = sat_add(errs, 1u);
    s.errs = sat_add(s.errs, 1u);
    if (s.char_count() > 0 && p >= s.char_count())
        p = s.char_count() - 1;
    s.wrong_positions.insert(p);
    switch (policy.onWrongChar) {
    case OnWrongChar::BlockCursor:
        return KeyOutcome::wrong();
    case OnWrongChar::AdvanceMarkBad: {
        // The outcome still carries any finished word and segment completion, but is flagged as
        // wrong, and ok is not raised.
        KeyOutcome o = advance_past_bad(p);
        o.wrong_key = true;
        return o;
    }
    case OnWrongChar::ResetWord:
        // Outside a word there is nothing to go back to, so the cursor stays and only the buffer
        // is cleared.
        if (const text::WordRange *w = word_containing(p))
            cursor = w->start;
        word_buffer.clear();
        return KeyOutcome::wrong();
    }
    return KeyOutcome::wrong();
}

void TypingKernel::count_key(double now) {
    // Zero means no gap is running, as before the first key or after rest(), so that idle time is
    // not counted.
    if (last_key_at != 0)
        active_ms += counted_gap(now, last_key_at);
    last_key_at = now;
    keys = sat_add(keys, 1u);
    SegState &s = cur();
    if (!s.first_key_at) {
        s.first_key_at = now;
        if (s.shown_at) {
            const double d = now - *s.shown_at;
            s.first_key_ms = d > 0 ? d : 0; // also 0 when a time is not a number
        }
    }
    // Segment typing time covers only gaps between keys of the same segment, while active_ms also
    // takes in the gap between one segment's last key and the next one's first.
    if (s.last_key_at) {
        const double g = counted_gap(now, *s.last_key_at);
        s.typing_ms += g;
        s.max_gap_ms = std::max(s.max_gap_ms, g);
    }
    s.last_key_at = now;
}

// Ignored keys return before count_key, so they affect neither totals nor timing.
KeyOutcome TypingKernel::key(std::string_view g, double now) {
    if (blocked() || g.empty())
        return KeyOutcome::ignored();
    const SegState &s = seg();
    // graphemes[0] exists here because a segment with no clusters is marked done at its start and
    // is caught by blocked().
    if (cursor == 0 && word_buffer.empty() && !policy.strictSpace && text::is_space(g) &&
        !text::is_space(s.graphemes[0]))
        return KeyOutcome::ignored(); // a stray leading space
    if (cursor >= s.char_count() && word_buffer.empty())
        return KeyOutcome::ignored(); // nothing left to compare with
    count_key(now);
    if (!vietnamese())
        return key_english(g, policy.caseSensitive);
    // Between words Vietnamese mode compares clusters directly, ignoring case whatever the policy
    // says. The check above ensures that the cursor is in range when the buffer is empty.
    if (word_buffer.empty() && !text::is_letter(s.graphemes[cursor]))
        return key_english(g, false);
    return key_vietnamese(g);
}

KeyOutcome TypingKernel::key_english(std::string_view g, bool keep_case) {
    const std::string &expected = seg().graphemes[cursor];
    // norm drops marks and straightens quotes on both sides, so a plain e is accepted for é and a
    // straight apostrophe for a curly one.
    if (text::norm(g, keep_case) != text::norm(expected, keep_case))
        return bad(cursor);
    ok = sat_add(ok, 1u);
    return accept_one();
}

KeyOutcome TypingKernel::key_vietnamese(std::string_view g) {
    // With text in the buffer the cursor sits after the composed part, possibly at the word's end.
    // For a word at 0 to 3 and cursor 3, looking up 2 finds the word where 3 would not.
    const std::size_t at = word_buffer.empty() ? cursor : (cursor == 0 ? 0 : cursor - 1);
    const text::WordRange *w = (word_buffer.empty() || cursor > 0) ? word_containing(at) : nullptr;
    if (!w)
        return bad(cursor);
    const ViMethod m = method();
    const std::string target = text::straighten(w->text);
    // Work on a copy, so that a cluster of several scalars is taken whole or not at all.
    std::string candidate = word_buffer;
    for (char32_t k : uni::decode(text::straighten(g))) {
        auto next = vi::feed_toward_target(candidate, target, k, m);
        // The cursor can equal w->end while the word is still incomplete, so the error is placed
        // on the last letter instead.
        if (!next)
            return bad(std::min(w->end - 1, cursor));
        candidate = std::move(*next);
    }
    ok = sat_add(ok, 1u);
    // Completion is decided by the composed text rather than its length, and the cursor jumps to
    // the word's end whatever the cluster count.
    if (vi::is_word_complete(candidate, target, m)) {
        word_buffer.clear();
        cursor = w->end;
        return after_advance();
    }
    // A word with marks that do not compose can count fewer characters than its scalars.
    cursor = std::min(w->start + uni::grapheme_clusters(candidate).size(), w->end);
    word_buffer = std::move(candidate);
    return KeyOutcome::accepted(std::nullopt, false);
}

// Feeds the text one cluster at a time and returns one outcome for each. Once a cluster completes
// the segment, the ones after it are ignored rather than carried into the next segment.
std::vector<KeyOutcome> TypingKernel::insert(std::string_view t, double now) {
    composing.clear();
    std::vector<KeyOutcome> out;
    for (const std::string &g : text::graphemes(t))
        out.push_back(key(g, now));
    return out;
}

// Uncommitted text is only stored for display: it is neither compared nor counted until commit.
KeyOutcome TypingKernel::set_composing(std::string_view t) {
    composing = text::nfc(t);
    return KeyOutcome::edited();
}

std::vector<KeyOutcome> TypingKernel::commit(double now) {
    const std::string t = std::move(composing);
    // A moved-from string has unspecified content, so it is cleared explicitly.
    composing.clear();
    return insert(t, now);
}

// Uncommitted text loses one scalar, while the word buffer loses a whole cluster and the cursor
// steps back with it: "na" at cursor 2 becomes "n" at cursor 1. Key and error counts are not
// undone.
KeyOutcome TypingKernel::backspace() {
    if (blocked())
        return KeyOutcome::ignored();
    if (!composing.empty()) {
        std::u32string u = uni::decode(composing);
        u.pop_back();
        composing = uni::encode(u);
        return KeyOutcome::edited();
    }
    if (word_buffer.empty())
        return KeyOutcome::ignored(); // typed characters are never taken back
    text::Chars cs = uni::grapheme_clusters(word_buffer);
    cs.pop_back();
    word_buffer.clear();
    for (const std::string &c : cs)
        word_buffer += c;
    if (cursor > 0)
        --cursor;
    return KeyOutcome::edited();
}

void TypingKernel::skip() {
    if (finished || segs.empty())
        return;
    cur().skipped = true;
    advance();
}

void TypingKernel::set_hint(HintLevel h) {
    hint = h;
    // Filling is repeated only while nothing is typed, since start ran it under the old level.
    // Punctuation already filled has moved the cursor, so raising the hint doesn't take it back.
    if (finished || segs.empty() || cursor != 0 || !word_buffer.empty())
        return;
    if (auto_fill())
        advance();
}

void TypingKernel::mark_shown(double now) {
    if (finished || segs.empty())
        return;
    // Only the first call counts, so showing the segment again doesn't shorten first_key_ms.
    if (!cur().shown_at)
        cur().shown_at = now;
}

// Drops both gap marks, so the pause before the next key adds nothing to the total or to the
// segment.
void TypingKernel::rest() {
    last_key_at = 0;
    if (!segs.empty())
        cur().last_key_at.reset();
}

std::vector<CharCell> TypingKernel::cells() const {
    std::vector<CharCell> out;
    if (segs.empty())
        return out;
    const SegState &s = seg();
    const text::Chars bg = uni::grapheme_clusters(word_buffer);
    // The composed clusters are the last ones before the cursor: with cursor 6 and two of them,
    // they cover 4 and 5.
    const std::size_t word_start = cursor > bg.size() ? cursor - bg.size() : 0;
    const text::Chars cg = uni::grapheme_clusters(composing);
    const std::size_t n = s.char_count();
    const bool full_hint = hint.value() == 3;
    out.reserve(n);
    for (std::size_t p = 0; p < n; ++p) {
        CharCell c;
        const std::string &ch = s.graphemes[p];
        if (s.done || s.skipped || p < cursor) {
            if (!bg.empty() && word_start <= p && p < cursor && p - word_start < bg.size()) {
                c.ch = bg[p - word_start];
                c.state = SemanticCharState::Composing;
            } else {
                c.ch = ch;
                c.state = s.wrong_positions.count(p) ? SemanticCharState::TypedFixed
                                                     : SemanticCharState::TypedOk;
            }
        } else if (p < cursor + cg.size()) {
            c.ch = cg[p - cursor];
            c.state = SemanticCharState::Composing;
        } else if (p == cursor && s.wrong_positions.count(p)) {
            c.ch = ch; // the expected character is revealed
            c.state = SemanticCharState::Wrong;
        } else {
            auto [shown, state] = text::mask(s.graphemes, p, hint);
            c.ch = std::move(shown);
            // The cursor state replaces only the state from mask; the character shown is still the
            // masked one.
            c.state = p == cursor ? SemanticCharState::Cursor : state;
        }
        if (full_hint) {
            for (const MarkSpan &m : s.marks) {
                const std::size_t lo = std::min(m.first, n);
                // Spans are clamped to the text, and a reversed one such as (5, 3) becomes empty.
                const std::size_t hi = std::min(std::max(m.first, m.second), n);
                if (lo <= p && p < hi) {
                    c.marked = true;
                    break;
                }
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::string TypingKernel::next_key() const {
    if (segs.empty() || blocked())
        return {};
    const SegState &s = seg();
    if (vietnamese()) {
        const text::WordRange *w = nullptr;
        // As in key_vietnamese, a word in progress is looked up one place before the cursor.
        if (!word_buffer.empty())
            w = cursor > 0 ? word_containing(cursor - 1) : nullptr;
        else
            w = word_containing(cursor);
        if (w) {
            std::string out;
            if (auto k = vi::next_key_hint(word_buffer, w->text, method()))
                uni::append(out, *k);
            return out;
        }
    }
    if (cursor < s.char_count())
        return text::norm(s.graphemes[cursor], policy.caseSensitive);
    return {};
}

MetricsSnapshot TypingKernel::metrics(double now) const {
    double active = active_ms;
    // The gap since the last key is added to a local copy, so asking for metrics doesn't change
    // the stored time.
    if (last_key_at != 0 && !finished)
        active += counted_gap(now, last_key_at);
    return metrics_snapshot(active, keys, ok, errs);
}

KeyOutcome TypingKernel::ime_replace(std::string_view t, double now) {
    if (blocked() || vietnamese()) {
        std::vector<KeyOutcome> all = insert(t, now);
        // Several clusters may have been fed, but only the last outcome is returned.
        return all.empty() ? KeyOutcome::ignored() : all.back();
    }
    if (cursor >= seg().char_count())
        return key(t, now);
    const std::string &expected = seg().graphemes[cursor];
    const char32_t c = t.empty() ? U' ' : uni::first_scalar(t);
    // The key is remapped only when the text doesn't already match with case ignored; otherwise it
    // goes through unchanged, so case is still judged by key.
    if (auto k = vi::english_key_from_ime(c, expected);
        k && text::norm(t, false) != text::norm(expected, false)) {
        std::string ks;
        uni::append(ks, *k);
        return key(ks, now);
    }
    return key(t, now);
}

} // namespace qw
