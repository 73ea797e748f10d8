// Random keys against random segments and policies: the kernel's invariants hold after every
// operation, whatever the text (marks, emoji, ill-formed bytes) or the times.

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "qw/live_metrics.h"
#include "qw/typing_kernel.h"

using namespace qw;

namespace {

// Pieces are joined without separators, so they also form clusters that none of them holds alone:
// the lone acute after "world" lands on the d. The ill-formed pieces stay ill-formed whatever
// follows, as no piece begins with a continuation byte.
const char *const kPieces[] = {
    "Hello", ", ",       "world",     "!",          "được",
    " ",     "người",    "\u2026",    "don\u2019t", "e-mail",
    "42",    "Việt",     "x\xcc\x83", "\xcc\x81",   "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd",
    "\xff",  "\xe1\xbb", "\u00a0",    "\"",         "qua",
    "gì",    "—",        "\r\n",      "",
};

const char *const kKeys[] = {"a", "d", "w", "o", "u", "s", "f", "j",    "z", "6", "7",        "9",
                             " ", ",", "!", "'", "-", "H", "e", "\xff", "ư", "á", "\xcc\x81", "x"};

// Zero to four pieces, so an empty text is a regular case.
std::string random_text(std::mt19937 &rng) {
    std::string s;
    const int n = static_cast<int>(rng() % 5);
    for (int i = 0; i < n; ++i)
        s += kPieces[rng() % std::size(kPieces)];
    return s;
}

// The casts assume that each enum has valid values 0 to 2; adding or removing an enumerator means
// changing the modulus. A Vietnamese policy keeps the default viMethod one time in four. An extra
// draw here shifts all later random choices, and with them the totals tested at the end.
TypingPolicy random_policy(std::mt19937 &rng) {
    TypingPolicy p;
    p.lang = rng() % 2 ? Lang::Vi : Lang::En;
    p.onWrongChar = static_cast<OnWrongChar>(rng() % 3);
    p.autoFillPunctuation = static_cast<AutoFill>(rng() % 3);
    p.caseSensitive = rng() % 2;
    p.strictSpace = rng() % 2;
    if (p.lang == Lang::Vi && rng() % 4)
        p.viMethod = static_cast<ViMethod>(rng() % 3);
    return p;
}

bool well_formed(std::string_view s) {
    // Every byte sequence the kernel shows must be UTF-8 without replacement-worthy bytes.
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Length announced by the lead byte: 0xE1 >> 4 is 14, so three bytes. A stray continuation
        // byte such as 0xBB matches no pattern and gives 0.
        const int n = b < 0x80         ? 1
                      : (b >> 5) == 6  ? 2
                      : (b >> 4) == 14 ? 3
                      : (b >> 3) == 30 ? 4
                                       : 0;
        // Tested before the inner loop, which would otherwise read past the end of a truncated
        // sequence.
        if (n == 0 || i + n > s.size())
            return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

void check(const TypingKernel &k, double now, const std::string &where) {
    SCOPED_TRACE(where);
    // Ignored keys and edits are in none of the three counters.
    EXPECT_EQ(k.keys, k.ok + k.errs);
    if (k.segs.empty()) {
        // Without segments there is nothing to index, so the checks below must not run.
        EXPECT_TRUE(k.finished);
        EXPECT_TRUE(k.cells().empty());
        return;
    }
    // Holds for a finished kernel too: the index stays on a real segment instead of moving one
    // past the end.
    ASSERT_LT(k.seg_index, k.segs.size());
    const SegState &s = k.seg();
    EXPECT_LE(k.cursor, s.char_count());
    const auto cells = k.cells();
    ASSERT_EQ(cells.size(), s.char_count());
    for (const CharCell &c : cells) {
        EXPECT_FALSE(c.ch.empty());
        EXPECT_TRUE(well_formed(c.ch));
    }
    EXPECT_TRUE(well_formed(k.next_key()));
    std::uint32_t seg_errs = 0;
    double typing = 0;
    for (const SegState &x : k.segs) {
        seg_errs += x.errs;
        typing += x.typing_ms;
        for (std::size_t p : x.wrong_positions)
            EXPECT_LT(p, x.char_count());
        EXPECT_GE(x.first_key_ms, 0);
        EXPECT_GE(x.max_gap_ms, 0);
        EXPECT_LE(x.max_gap_ms, kMaxKeyGapMs);
    }
    EXPECT_EQ(seg_errs, k.errs);
    // Both sides are sums of doubles built up separately, hence the small tolerance.
    EXPECT_LE(typing, k.active_ms + 1e-6);
    EXPECT_TRUE(!k.finished || k.blocked());
    EXPECT_TRUE(k.word_buffer.empty() || k.policy.lang == Lang::Vi);
    const MetricsSnapshot m = k.metrics(now);
    // These bounds must hold even when now is NaN or earlier than the last key.
    EXPECT_GE(m.acc, 0);
    EXPECT_LE(m.acc, 100);
    EXPECT_GE(m.wpm, 0);
}

} // namespace

TEST(TypingKernelFuzz, InvariantsHold) {
    std::mt19937 rng(4242);
    int finished = 0, vi_words = 0;
    for (int round = 0; round < 400; ++round) {
        // With zero segments, about one round in four, the kernel is finished from the start. The
        // mark span is drawn without regard to the text, so it may end before it starts or lie
        // beyond the last character.
        std::vector<SegInput> segs;
        const int nseg = static_cast<int>(rng() % 4);
        for (int i = 0; i < nseg; ++i)
            segs.emplace_back(random_text(rng), std::vector<MarkSpan>{{rng() % 6, rng() % 9}});
        TypingKernel k(segs, random_policy(rng), HintLevel{static_cast<int>(rng() % 4)});
        double now = static_cast<double>(rng() % 1000);
        check(k, now, "new");
        for (int op = 0; op < 80; ++op) {
            const unsigned r = rng() % 100;
            // One step in ten goes back by 500 ms. Once now has become NaN, it stays NaN for the
            // rest of the round, since every later sum is NaN as well.
            now += (rng() % 10 == 0) ? -500.0 : static_cast<double>(rng() % 7000);
            if (rng() % 200 == 0)
                now = std::nan("");
            // Fresh for each operation, so that a completed word is not counted again by a later
            // skip or hint.
            KeyOutcome o;
            std::string what;
            if (r < 45) {
                // Mostly the key the kernel suggests, so typing gets somewhere.
                std::string g = k.next_key();
                if (g.empty() || rng() % 3 == 0)
                    g = kKeys[rng() % std::size(kKeys)];
                what = "key " + g;
                o = k.key(g, now);
            } else if (r < 55) {
                what = "backspace";
                o = k.backspace();
            } else if (r < 62) {
                what = "insert";
                // Random text may be empty and then yield no outcome; otherwise only the last
                // outcome is kept.
                const auto all = k.insert(random_text(rng), now);
                if (!all.empty())
                    o = all.back();
            } else if (r < 70) {
                what = "composing";
                o = k.set_composing(kKeys[rng() % std::size(kKeys)]);
            } else if (r < 76) {
                what = "commit";
                const auto all = k.commit(now);
                if (!all.empty())
                    o = all.back();
            } else if (r < 80) {
                what = "skip";
                k.skip();
            } else if (r < 85) {
                what = "hint";
                k.set_hint(HintLevel{static_cast<int>(rng() % 4)});
            } else if (r < 88) {
                what = "rest";
                k.rest();
            } else if (r < 92) {
                what = "shown";
                k.mark_shown(now);
            } else {
                what = "ime";
                o = k.ime_replace(kKeys[rng() % std::size(kKeys)], now);
            }
            // The runner moves on once a segment is done.
            if (!k.finished && !k.segs.empty() && k.seg().done)
                k.advance();
            // Runs after a possible advance, so the move to the next segment is checked along with
            // the operation itself.
            check(k, now,
                  "round " + std::to_string(round) + " op " + std::to_string(op) + " " + what);
            // Later states would follow from the broken one, so the first failing operation ends
            // the run.
            if (::testing::Test::HasFailure())
                return;
            if (o.word && k.policy.lang == Lang::Vi)
                ++vi_words;
        }
        finished += k.finished;
    }
    // The run reaches the interesting states, not only wrong keys.
    EXPECT_GT(finished, 100);
    // Guards the test itself: if changed keys or policies stopped completing Vietnamese words, the
    // invariants would still pass but prove little.
    EXPECT_GT(vi_words, 20);
}
