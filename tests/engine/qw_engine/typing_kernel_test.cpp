/*
 * Feeds short key sequences to TypingKernel and checks the outcomes, cursor, counters, displayed
 * cells and timing. The en and vi helpers build policies, type turns a string into key presses and
 * returns one letter per outcome, and render flattens the cells, so that one table row can
 * describe a whole typing session. After the last key of a segment the kernel waits for the caller
 * to call advance(), which the tests do by hand. Times are plain millisecond values passed in by
 * the caller, so the results do not depend on a real clock.
 */
#include "qw/typing_kernel.h"

#include <gtest/gtest.h>

using namespace qw;
using Kind = KeyOutcome::Kind;

namespace {

// With the default fill, punctuation has to be typed at hint 3 and is filled below it. Case and
// stray leading spaces are left at the TypingPolicy defaults, which the tables below show to be
// lenient.
TypingPolicy en(OnWrongChar w = OnWrongChar::BlockCursor, AutoFill f = AutoFill::BelowFullHint) {
    TypingPolicy p;
    p.lang = Lang::En;
    p.onWrongChar = w;
    p.autoFillPunctuation = f;
    return p;
}

// Punctuation is filled at every hint here, so the key strings of the Vietnamese cases leave it
// out: "a, 2" is typed as "a 2".
TypingPolicy vi(OnWrongChar w = OnWrongChar::BlockCursor, ViMethod m = ViMethod::Telex) {
    TypingPolicy p;
    p.lang = Lang::Vi;
    p.onWrongChar = w;
    p.autoFillPunctuation = AutoFill::Always;
    p.viMethod = m;
    return p;
}

// Has no default label, so a compiler with switch warnings can point out a Kind that was added
// without a letter.
char kind_code(Kind k) {
    switch (k) {
    case Kind::Accepted:
        return 'A';
    case Kind::Ignored:
        return 'I';
    case Kind::Wrong:
        return 'W';
    case Kind::Edited:
        return 'E';
    }
    return '?';
}

// One key per byte of `keys` ('<' is a backspace), 100 ms apart; the outcomes as letters.
std::string type(TypingKernel &k, std::string_view keys, double &now) {
    // Each byte is sent as a key of its own, so only ASCII keys can go through here; tests with
    // other characters call key() directly. The clock is the caller's variable and keeps its value
    // between calls, which lets a test mix this helper with single keys.
    std::string out;
    for (char c : keys) {
        now += 100;
        const KeyOutcome o = c == '<' ? k.backspace() : k.key(std::string(1, c), now);
        out.push_back(kind_code(o.kind));
    }
    return out;
}

// For tests where time does not matter: the first key comes at 1100.
std::string type(TypingKernel &k, std::string_view keys) {
    double now = 1000;
    return type(k, keys, now);
}

// Cells as two strings: the characters and one state letter each.
std::pair<std::string, std::string> render(const TypingKernel &k) {
    std::string chars, states;
    for (const CharCell &c : k.cells()) {
        chars += c.ch;
        // The enum value indexes the string, so the letters must follow the order of
        // SemanticCharState. In the tables below, o is typed right, f passed with an error, c the
        // cursor, w a wrong key at the cursor, p a word still being composed, h hidden and u
        // untyped.
        states.push_back("ofcwp1mhu"[static_cast<int>(c.state)]);
    }
    return {chars, states};
}

} // namespace

TEST(TypingKernel, EnglishKeys) {
    struct Case {
        const char *name;
        std::string text;
        TypingPolicy policy;
        // One outcome letter per key, so both strings have the same length.
        std::string keys, outcomes;
        std::size_t cursor;
        // Ignored keys do not count, wrong ones do. The stray space in " H" leaves keys at 1;
        // under strictSpace the same space is wrong, giving 2 keys with 1 ok.
        std::uint32_t keys_counted, ok;
    } cases[] = {
        {"stray leading space", "Hello", en(), " H", "IA", 1, 1, 1},
        {"strict leading space", "Hello",
         [] {
             auto p = en();
             p.strictSpace = true;
             return p;
         }(),
         " H", "WA", 1, 2, 1},
        {"segment that starts with a space", " hi", en(), " h", "AA", 2, 2, 2},
        {"case ignored", "Hello", en(), "hELLO", "AAAAA", 5, 5, 5},
        {"case sensitive", "Hello",
         [] {
             auto p = en();
             p.caseSensitive = true;
             return p;
         }(),
         "hH", "WA", 1, 2, 1},
        {"accents, quotes and dashes", "é\u2019\u2014",
         en(OnWrongChar::BlockCursor, AutoFill::Never), "e'-", "AAA", 3, 3, 3},
        {"spaces are typed", "a b", en(OnWrongChar::BlockCursor, AutoFill::Always), "ab b", "AWAA",
         3, 4, 3},
        {"backspace takes nothing back", "ab", en(), "a<", "AI", 1, 1, 1},
        {"keys after the end are ignored", "ab", en(), "abc", "AAI", 2, 2, 2},
    };
    for (const auto &c : cases) {
        TypingKernel k = TypingKernel::single(c.text, c.policy, HintLevel{3});
        EXPECT_EQ(type(k, c.keys), c.outcomes) << c.name;
        EXPECT_EQ(k.cursor, c.cursor) << c.name;
        EXPECT_EQ(k.keys, c.keys_counted) << c.name;
        EXPECT_EQ(k.ok, c.ok) << c.name;
    }
}

TEST(TypingKernel, AutoFillPunctuation) {
    TypingKernel k = TypingKernel::single(
        "Hello, world!", en(OnWrongChar::BlockCursor, AutoFill::Always), HintLevel{3});
    double now = 0;
    EXPECT_EQ(type(k, "Hell", now), "AAAA");
    // The cursor goes from 4 to 5 with the o, which completes the word, and the filled comma takes
    // it to 6. The flag is false because the segment goes on.
    const KeyOutcome o = k.key("o", now += 100);
    EXPECT_EQ(o, KeyOutcome::accepted("Hello", false));
    EXPECT_EQ(k.cursor, 6u); // the comma is passed, the space waits
    EXPECT_EQ(type(k, " worl", now), "AAAAA");
    // True although a "!" follows the d: the mark is filled within the same key press, and that
    // ends the segment.
    EXPECT_EQ(k.key("d", now += 100), KeyOutcome::accepted("world", true));
    EXPECT_TRUE(k.seg().done);
    k.advance();
    EXPECT_TRUE(k.finished);

    struct Case {
        AutoFill fill;
        int hint;
        // 5 means that the comma waits to be typed, 6 that it was filled.
        std::size_t cursor_after_hello;
    } cases[] = {
        {AutoFill::BelowFullHint, 3, 5},
        {AutoFill::BelowFullHint, 2, 6},
        {AutoFill::Never, 0, 5},
        {AutoFill::Always, 3, 6},
    };
    for (const auto &c : cases) {
        TypingKernel h = TypingKernel::single("Hello, world!", en(OnWrongChar::BlockCursor, c.fill),
                                              HintLevel{c.hint});
        type(h, "Hello");
        EXPECT_EQ(h.cursor, c.cursor_after_hello) << c.hint;
    }

    // Segments of fillable punctuation only are passed at once.
    TypingKernel dots({SegInput("\u2026"), SegInput("...")},
                      en(OnWrongChar::BlockCursor, AutoFill::Always), HintLevel{0});
    // Finished by the constructor alone, without a call to advance().
    EXPECT_TRUE(dots.finished);
    TypingKernel mid({SegInput("Hi"), SegInput("\u2026"), SegInput("yo")}, en(), HintLevel{0});
    type(mid, "Hi");
    mid.advance();
    // One advance goes from segment 0 to 2, because the ellipsis between them fills itself and
    // leaves nothing to type.
    EXPECT_EQ(mid.seg_index, 2u);
    EXPECT_FALSE(mid.finished);
    // Raising the hint to show-text at the start stops the filling; lowering it fills again.
    TypingKernel q = TypingKernel::single("\"Hi\"", en(), HintLevel{3});
    EXPECT_EQ(q.cursor, 0u);
    q.set_hint(HintLevel{1});
    EXPECT_EQ(q.cursor, 1u);
}

TEST(TypingKernel, WrongKeyPolicies) {
    struct Case {
        const char *name;
        std::string text;
        TypingPolicy policy;
        // Under AdvanceMarkBad a wrong key still reports A, so errs and the f cell are what give
        // it away here.
        std::string keys, outcomes;
        // Where the key after "wo" leaves the cursor when x is typed for r: block stays at 2,
        // advance goes to 3, reset returns to the word start. In "hi world" that start is 3, so
        // the finished first word is kept.
        std::size_t cursor;
        // The characters are those of the target, not the wrong key. Under the block policy the
        // cell turns from w to f once the right key follows, so the error stays visible; a reset
        // clears the cells of the word.
        std::string chars, states;
        // Counters are not rolled back by a reset: "wox" leaves ok at 2 although the cursor is at
        // 0 again. Keys are counted, not letters: "kuowcj" has 5 right keys and 1 wrong one for
        // the four letters of "được".
        std::uint32_t ok, errs;
    } cases[] = {
        {"block: expected shown at the cursor", "world", en(OnWrongChar::BlockCursor), "wox", "AAW",
         2, "world", "oowuu", 2, 1},
        {"block: fixed after the right key", "world", en(OnWrongChar::BlockCursor), "woxr", "AAWA",
         3, "world", "oofcu", 3, 1},
        {"block: repeated wrong keys all count", "world", en(OnWrongChar::BlockCursor), "wxx",
         "AWW", 1, "world", "owuuu", 1, 2},
        {"advance: moves on, marks bad", "world", en(OnWrongChar::AdvanceMarkBad), "wox", "AAA", 3,
         "world", "oofcu", 2, 1},
        {"advance: last character ends the segment", "ab", en(OnWrongChar::AdvanceMarkBad), "ax",
         "AA", 2, "ab", "of", 1, 1},
        {"reset: back to the word start", "world", en(OnWrongChar::ResetWord), "wox", "AAW", 0,
         "world", "cuuuu", 2, 1},
        {"reset: second word", "hi world", en(OnWrongChar::ResetWord), "hi wox", "AAAAAW", 3,
         "hi world", "ooocuuuu", 5, 1},
        {"vi block: wrong first key", "được", vi(OnWrongChar::BlockCursor), "k", "W", 0, "được",
         "wuuu", 0, 1},
        {"vi advance: right text so far kept", "được", vi(OnWrongChar::AdvanceMarkBad), "kuowcj",
         "AAAAAA", 4, "được", "fooo", 5, 1},
        {"vi reset: word composed again", "được", vi(OnWrongChar::ResetWord), "dduk", "AAAW", 0,
         "được", "cuuu", 3, 1},
    };
    for (const auto &c : cases) {
        TypingKernel k = TypingKernel::single(c.text, c.policy, HintLevel{3});
        EXPECT_EQ(type(k, c.keys), c.outcomes) << c.name;
        EXPECT_EQ(k.cursor, c.cursor) << c.name;
        EXPECT_EQ(render(k), std::make_pair(c.chars, c.states)) << c.name;
        EXPECT_EQ(k.ok, c.ok) << c.name;
        EXPECT_EQ(k.errs, c.errs) << c.name;
        // There is one segment only, so its error count must equal the kernel's total.
        EXPECT_EQ(k.seg().errs, c.errs) << c.name;
    }
}

TEST(TypingKernel, AdvanceMarkBadTellsTheWrongKeyApart) {
    struct Case {
        const char *name;
        std::string text;
        TypingPolicy policy;
        std::string keys;
        // One flag per key. Since the kind is Accepted either way, wrong_key is the only field
        // that lets a caller treat the key as an error. In "kuo" the k uses up the place of đ, and
        // u and o then match the letters after it.
        std::vector<bool> wrong;
    } cases[] = {
        {"English", "world", en(OnWrongChar::AdvanceMarkBad), "woxl", {false, false, true, false}},
        {"English last character", "ab", en(OnWrongChar::AdvanceMarkBad), "ax", {false, true}},
        {"Vietnamese inside the word",
         "được",
         vi(OnWrongChar::AdvanceMarkBad),
         "kuo",
         {true, false, false}},
        {"Vietnamese word end", "đi", vi(OnWrongChar::AdvanceMarkBad), "ddk", {false, false, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TypingKernel k = TypingKernel::single(c.text, c.policy, HintLevel{3});
        double now = 1000;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            const KeyOutcome o = k.key(std::string(1, c.keys[i]), now += 100);
            EXPECT_EQ(o.kind, Kind::Accepted) << "key " << i;
            EXPECT_EQ(o.wrong_key, c.wrong[i]) << "key " << i;
        }
    }
}

TEST(TypingKernel, VietnameseWords) {
    struct Case {
        const char *name;
        std::string text;
        TypingPolicy policy;
        std::string keys, outcomes;
        // Counts letters of the composed word, not keys, and does not prove that the word is
        // complete: "dduowc" puts it at 4 while the tone is still missing.
        std::size_t cursor;
        // The buffer holds the word composed so far and is emptied when it matches the target.
        // Until then the typed cells show the buffer, not the target: after a single d, "đi" is
        // drawn as "di". Backspace takes the last letter off the buffer, so "dduo" becomes "đu"
        // and the cells after it show the target again.
        std::string buffer, chars, states;
    } cases[] = {
        {"d", "đi", vi(), "d", "A", 1, "d", "di", "pc"},
        {"dd", "đi", vi(), "dd", "AA", 1, "đ", "đi", "pc"},
        {"ddi", "đi", vi(), "ddi", "AAA", 2, "", "đi", "oo"},
        {"tone after the last letter", "được", vi(), "dduowc", "AAAAAA", 4, "đươc", "đươc", "pppp"},
        {"complete", "được", vi(), "dduowcj", "AAAAAAA", 4, "", "được", "oooo"},
        {"backspace", "được", vi(), "dduo<", "AAAAE", 2, "đu", "đuợc", "ppcu"},
        {"backspace with nothing composed", "đi", vi(), "<", "I", 0, "", "đi", "cu"},
        {"space between words", "xin chào", vi(), "xin chaof", "AAAAAAAAA", 8, "", "xin chào",
         "oooooooo"},
        {"punctuation and digits compared plainly", "a, 2", vi(), "a 2", "AAA", 4, "", "a, 2",
         "oooo"},
        {"vni", "việt", vi(OnWrongChar::BlockCursor, ViMethod::Vni), "vie65t", "AAAAAA", 4, "",
         "việt", "oooo"},
        {"without tones", "người", vi(OnWrongChar::BlockCursor, ViMethod::WithoutTones), "nguoi",
         "AAAAA", 5, "", "người", "ooooo"},
    };
    for (const auto &c : cases) {
        TypingKernel k = TypingKernel::single(c.text, c.policy, HintLevel{3});
        EXPECT_EQ(type(k, c.keys), c.outcomes) << c.name;
        EXPECT_EQ(k.cursor, c.cursor) << c.name;
        EXPECT_EQ(k.word_buffer, c.buffer) << c.name;
        EXPECT_EQ(render(k), std::make_pair(c.chars, c.states)) << c.name;
    }

    TypingKernel k = TypingKernel::single("đi", vi(), HintLevel{3});
    type(k, "dd");
    // The key that completes the word carries the whole word, not only its own letter.
    EXPECT_EQ(k.key("i", 5000), KeyOutcome::accepted("đi", true));
}

TEST(TypingKernel, UnusualTexts) {
    struct Case {
        const char *name;
        // A literal is split after a hex escape when the next character is itself a hex digit, as
        // "\xffb" would be read as one escape.
        std::string text;
        AutoFill fill;
        std::vector<std::string> keys;
        // Counts clusters, filled ones included: thumbs up with its skin tone is one, so "👍🏽 ok"
        // ends at 4 after three keys.
        std::size_t cursor;
        bool done;
    } cases[] = {
        {"emoji cluster filled",
         "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd ok",
         AutoFill::Always,
         {" ", "o", "k"},
         4,
         true},
        {"emoji cluster typed",
         "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd!",
         AutoFill::Never,
         {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", "!"},
         2,
         true},
        {"ill-formed byte read as U+FFFD",
         "a\xff"
         "b",
         AutoFill::Never,
         {"a", "\xef\xbf\xbd", "b"},
         3,
         true},
        {"lone mark at the start",
         "\xcc\x81"
         "a",
         AutoFill::Always,
         {"a"},
         2,
         true},
        {"decomposed text typed plainly",
         "Vie\xcc\xa3\xcc\x82t",
         AutoFill::Always,
         {"v", "i", "e", "t"},
         4,
         true},
        {"empty text", "", AutoFill::Never, {"a"}, 0, true},
    };
    for (const auto &c : cases) {
        TypingKernel k =
            TypingKernel::single(c.text, en(OnWrongChar::BlockCursor, c.fill), HintLevel{0});
        double now = 0;
        for (const auto &g : c.keys)
            k.key(g, now += 100);
        EXPECT_EQ(k.cursor, c.cursor) << c.name;
        EXPECT_EQ(k.seg().done, c.done) << c.name;
        // Holds for the empty text as well, where the key arrives after the end and is ignored
        // instead of being counted as wrong.
        EXPECT_EQ(k.errs, 0u) << c.name;
    }
}

TEST(TypingKernel, ComposingText) {
    TypingKernel k = TypingKernel::single("việt", vi(), HintLevel{0});
    // Composing text is a preview: its cells are drawn as being composed, but no key is judged or
    // counted yet.
    EXPECT_EQ(k.set_composing("vie").kind, Kind::Edited);
    EXPECT_EQ(render(k), std::make_pair(std::string("vie_"), std::string("ppph")));
    // While there is composing text, backspace shortens that and leaves the word buffer alone.
    EXPECT_EQ(k.backspace().kind, Kind::Edited);
    EXPECT_EQ(k.composing, "vi");
    k.set_composing("vieej");
    const auto outcomes = k.commit(100);
    // Commit plays the text as single keys, v i e e j, hence five outcomes for the three letters
    // "việ".
    ASSERT_EQ(outcomes.size(), 5u);
    for (const auto &o : outcomes)
        EXPECT_EQ(o.kind, Kind::Accepted);
    EXPECT_TRUE(k.composing.empty());
    EXPECT_EQ(k.word_buffer, "việ");
    // Only the committed keys count; the earlier "vie" and the backspace left no trace.
    EXPECT_EQ(k.keys, 5u);
    EXPECT_EQ(k.key("t", 200), KeyOutcome::accepted("việt", true));

    // A native keyboard's precomposed letters go in one insert.
    TypingKernel n = TypingKernel::single("được", vi(), HintLevel{0});
    // Đ, ư and ợ are accepted as they are, although the policy is Telex and the same word would
    // take seven keys.
    const auto all = n.insert("được", 100);
    EXPECT_EQ(all.back(), KeyOutcome::accepted("được", true));
}

TEST(TypingKernel, Timing) {
    TypingKernel k = TypingKernel::single("abc", en(), HintLevel{3});
    k.key("a", 500); // before the segment was shown
    k.mark_shown(1000);
    // No delay can be measured for a key that came before the segment was shown, so the value
    // stays 0.
    EXPECT_EQ(k.seg().first_key_ms, 0);
    k.key("b", 20500); // 20 s later: counts 5 s
    k.key("c", 21500);
    // The gap from a to b counts 5000 of its 20000 ms, and b to c adds 1000.
    EXPECT_EQ(k.seg().typing_ms, 6000);
    EXPECT_EQ(k.seg().max_gap_ms, 5000);
    EXPECT_EQ(k.active_ms, 6000);
    // 6000 plus the time since the last key, which is capped at 5000 like any other gap.
    EXPECT_EQ(k.metrics(99999).active_ms, 11000); // the open gap counts until finished
    k.advance();
    // Finishing drops the open gap, so a late query no longer adds idle time.
    EXPECT_EQ(k.metrics(99999).active_ms, 6000);

    TypingKernel s = TypingKernel::single("abcd", en(), HintLevel{3});
    s.mark_shown(1000);
    s.mark_shown(2000); // the first showing counts
    s.key("a", 3500);
    // 3500 minus the first showing at 1000; the second showing would have given 1500.
    EXPECT_EQ(s.seg().first_key_ms, 2500);
    s.key("b", 3000); // back in time: no gap
    s.rest();
    s.key("c", 9000); // after a rest: no gap
    // Three keys but no measured gap: a opens the timing, b lies before it, and rest() cuts the
    // link between b and c.
    EXPECT_EQ(s.active_ms, 0);
    EXPECT_EQ(s.seg().typing_ms, 0);
    // From c at 9000 to the query at 10000; c starts a new gap even though it closed none.
    EXPECT_EQ(s.metrics(10000).active_ms, 1000); // the open gap counts while typing
    EXPECT_EQ(s.metrics(10000).keys, 3);
}

TEST(TypingKernel, MetricsThreshold) {
    struct Case {
        double second_key_at;
        // Five characters count as a word, so two keys in 2000 ms make 0.4 words in a thirtieth of
        // a minute: 12. At exactly 1800 ms the speed is still reported as 0; it appears only above
        // that.
        std::int32_t wpm;
    } cases[] = {{1800, 0}, {1801, 13}, {2000, 12}};
    for (const auto &c : cases) {
        TypingKernel k = TypingKernel::single("abc", en(), HintLevel{3});
        k.key("a", 0.001);
        k.key("b", 0.001 + c.second_key_at);
        const MetricsSnapshot m = k.metrics(0.001 + c.second_key_at);
        EXPECT_EQ(m.wpm, c.wpm) << c.second_key_at;
        // Equal to wpm because no key was wrong.
        EXPECT_EQ(m.raw_wpm, c.wpm) << c.second_key_at;
        EXPECT_EQ(m.acc, 100);
    }
}

TEST(TypingKernel, NextKeyAndMarks) {
    struct Case {
        std::string text;
        TypingPolicy policy;
        // The key to press, not the letter to show: é asks for e, and H becomes h when case is
        // ignored. A Vietnamese word may be completed late: after "duoc" the stroke of đ is asked
        // for first, after "dduoc" the horn, and after "dduowc" the tone. VNI asks for 7 where
        // Telex asks for w.
        std::string keys, next;
    } cases[] = {
        {"Hi", en(), "", "h"},
        {"Hi",
         [] {
             auto p = en();
             p.caseSensitive = true;
             return p;
         }(),
         "", "H"},
        {"é", en(), "", "e"},
        {"được", vi(), "", "d"},
        {"được", vi(), "d", "u"},
        {"được", vi(), "duoc", "d"},
        {"được", vi(), "dduoc", "w"},
        {"được", vi(OnWrongChar::BlockCursor, ViMethod::Vni), "d9uoc", "7"},
        {"được", vi(), "dduowc", "j"},
        {"a b", vi(), "a", " "},
        {"ab", en(), "ab", ""},
    };
    for (const auto &c : cases) {
        TypingKernel k = TypingKernel::single(c.text, c.policy, HintLevel{2});
        type(k, c.keys);
        EXPECT_EQ(k.next_key(), c.next) << c.text << " after " << c.keys;
    }

    // A span is a start and an exclusive end: {2, 5} marks "big". {7, 99} is cut off at the end of
    // the text, and {8, 3} ends before it starts and adds nothing.
    TypingKernel m({SegInput("a big cat", {{2, 5}, {8, 3}, {7, 99}})}, en(), HintLevel{3});
    std::string marked;
    for (const CharCell &c : m.cells())
        marked.push_back(c.marked ? 'x' : '.');
    EXPECT_EQ(marked, "..xxx..xx");
    // The marks are kept back once the text is no longer fully shown.
    m.set_hint(HintLevel{2});
    for (const CharCell &c : m.cells())
        EXPECT_FALSE(c.marked);

    // With no segments there is no current one to read, so queries and keys must all return a
    // neutral result; accuracy without any keys is 100.
    TypingKernel none({}, en(), HintLevel{0});
    EXPECT_TRUE(none.finished);
    EXPECT_TRUE(none.cells().empty());
    EXPECT_EQ(none.next_key(), "");
    EXPECT_EQ(none.key("a", 1).kind, Kind::Ignored);
    EXPECT_EQ(none.backspace().kind, Kind::Ignored);
    EXPECT_EQ(none.metrics(5).acc, 100);
}

TEST(TypingKernel, SkipAndSegments) {
    TypingKernel k({SegInput("ab"), SegInput("cd")}, en(), HintLevel{3});
    k.skip();
    // Unlike typing to the end, skip() moves on by itself, with no call to advance().
    EXPECT_EQ(k.seg_index, 1u);
    EXPECT_TRUE(k.segs[0].skipped);
    EXPECT_EQ(type(k, "cd"), "AA");
    // The last segment is done but the kernel is not finished until advance() is called; in
    // between it takes no more keys.
    EXPECT_TRUE(k.blocked());
    k.advance();
    EXPECT_TRUE(k.finished);
    // A finished kernel still shows its last segment.
    EXPECT_EQ(render(k), std::make_pair(std::string("cd"), std::string("oo")));
    EXPECT_EQ(k.key("x", 1).kind, Kind::Ignored);
}

TEST(TypingKernel, ImeReplace) {
    struct Case {
        // The text that an input method put in place of the pressed key. The English kernel
        // accepts it when a key that could have produced it is the expected one: ư can come from
        // w, which fits "was" but not "ant".
        std::string text, typed;
        Kind kind;
        std::size_t cursor;
    } cases[] = {
        {"was", "ư", Kind::Accepted, 1},  // the w turned into ư
        {"sun", "á", Kind::Accepted, 1},  // the s read as a tone
        {"ant", "â", Kind::Accepted, 1},  // aa gave â
        {"ant", "ư", Kind::Wrong, 0},     // nothing behind ư matches a
        {"café", "c", Kind::Accepted, 1}, // plain keys pass through
        {"é", "é", Kind::Accepted, 1},    // the expected letter itself
    };
    for (const auto &c : cases) {
        TypingKernel k = TypingKernel::single(c.text, en(), HintLevel{3});
        EXPECT_EQ(k.ime_replace(c.typed, 10).kind, c.kind) << c.text << " " << c.typed;
        EXPECT_EQ(k.cursor, c.cursor) << c.text << " " << c.typed;
    }
    TypingKernel v = TypingKernel::single("đi", vi(), HintLevel{3});
    // One replacement may bring a whole word, and it completes the word just as single keys would.
    EXPECT_EQ(v.ime_replace("đi", 10), KeyOutcome::accepted("đi", true));
}
