/*
 * Drives a one-language typing session key by key and checks its steps, cells, counters and
 * timing. A lesson is cut into segments; type works on the current one, and the caller must call
 * next or skip to leave it when it is done. The hint level, 0 to 5, decides what is filled in and
 * what is shown, so the same text needs different keys at different levels. Times are passed in by
 * the caller, which makes the timing exact.
 */
#include "KQTyping/Session.h"

#include <gtest/gtest.h>

#include "TestPrinters.h"

using namespace kqtyping;

namespace {

// Puts each text in a paragraph of its own with a single segment, so text number n is segment n.
Lesson items(std::vector<std::string> texts) {
    Lesson l{Lesson::Kind::items, "unit", {}};
    for (auto &t : texts)
        l.paras.push_back({Seg{t}});
    return l;
}

// Types each character of `keys`, one key per `gap` ms starting at `start`; returns the steps.
std::vector<Step> typeAll(Session &s, const std::vector<std::string> &keys, double start = 1000,
                          double gap = 100) {
    std::vector<Step> out;
    for (const auto &k : keys) {
        out.push_back(s.type(k, start));
        start += gap;
    }
    return out;
}

} // namespace

TEST(TypingSession, PunctuationIsFilledBelowTheFullHint) {
    // Below hint 5 punctuation is filled in by the session. A segment made of nothing else is
    // complete before a key is typed.
    Session filled(items({"..."}), 3);
    EXPECT_TRUE(filled.done());
    EXPECT_TRUE(filled.segs()[0].done);

    Session full(items({"..."}), 5);
    EXPECT_FALSE(full.done());
    EXPECT_EQ(typeAll(full, {".", "."}),
              (std::vector<Step>{Step::ok({}, false), Step::ok({}, false)}));
    EXPECT_EQ(full.type(".", 2000), Step::ok({}, true));

    // Two empty paragraphs give no segments; every query must still answer, with accuracy 100 for
    // no keys.
    Session none(Lesson{Lesson::Kind::passage, "p", {{}, {}}}, 0);
    EXPECT_TRUE(none.done());
    EXPECT_TRUE(none.chars().empty());
    EXPECT_EQ(none.type("a", 1), Step::ignored());
    EXPECT_EQ(none.calc(10), (Calc{0, 100, 0, 0}));
}

TEST(TypingSession, WalksWordsBlanksAndPunctuation) {
    Session s(items({"Hi, you", "ok"}), 3);
    // A blank before the first letter is ignored and does not count as a key.
    EXPECT_EQ(s.type(" ", 900), Step::ignored());
    EXPECT_EQ(s.stats().keys, 0);
    // The comma has no key here because hint 3 fills it, but the blank after it must be typed. A
    // finished word is returned with its original capital, "Hi"; the key that ends the segment
    // returns the done flag with no word.
    const std::vector<Step> steps = typeAll(s, {"h", "i", " ", "y", "o", "u"});
    EXPECT_EQ(steps,
              (std::vector<Step>{Step::ok({}, false), Step::ok("Hi", false), Step::ok({}, false),
                                 Step::ok({}, false), Step::ok({}, false), Step::ok({}, true)}));
    // A finished segment takes no more keys, so the o is not carried into the next text.
    EXPECT_EQ(s.type("o", 5000), Step::ignored());
    EXPECT_EQ(s.i(), 0);
    s.next();
    EXPECT_EQ(s.i(), 1);
    EXPECT_EQ(s.type("o", 5100), Step::ok({}, false));
    EXPECT_EQ(s.type("k", 5200), Step::ok({}, true));
    s.next();
    EXPECT_TRUE(s.done());
}

TEST(TypingSession, WrongKeysAreCountedAndFolded) {
    Session s(items({"a b’s"}), 5);
    EXPECT_EQ(s.type("s", 1000), Step::bad());
    EXPECT_EQ(s.seg().errs, 1);
    EXPECT_EQ(s.seg().bad, (std::set<int>{0}));
    // A pair records the expected letter and then the typed one. The two misses at the blank below
    // add none, so the size stays 1.
    EXPECT_EQ(s.seg().wrongPairs, (std::vector<std::string>{"a\u2192s"}));
    EXPECT_EQ(s.chars()[0], (Char{"a", "cur bad"}));
    // Case is folded in both directions: A is accepted for a, and the word is reported as the text
    // has it.
    EXPECT_EQ(s.type("A", 1100), Step::ok("a", false));
    EXPECT_EQ(s.type("b", 1200), Step::bad()); // a blank is expected
    EXPECT_EQ(s.type("-", 1250), Step::bad());
    EXPECT_EQ(s.seg().wrongPairs.size(), 1u);
    EXPECT_EQ(s.type(" ", 1300), Step::ok({}, false));
    EXPECT_EQ(s.type("B", 1400), Step::ok({}, false));
    EXPECT_EQ(s.type("'", 1500), Step::ok({}, false)); // typographic apostrophe folded
    EXPECT_EQ(s.chars()[0], (Char{"a", "fix"}));
    EXPECT_EQ(s.chars()[1], (Char{" ", "fix"}));
    EXPECT_EQ(s.chars()[2], (Char{"b", "ok"}));
    EXPECT_EQ(s.chars()[4], (Char{"s", "cur"}));
    // The keys are s, A, b, -, blank, B and the apostrophe. The wrong ones count as keys too,
    // three of the seven.
    EXPECT_EQ(s.stats().keys, 7);
    EXPECT_EQ(s.stats().errs, 3);
}

TEST(TypingSession, GapsAreCappedAndMetricsRounded) {
    Session s(items({"abcdefghijklmnop"}), 5);
    s.markShown(400);
    s.type("a", 1000);
    s.type("b", 13000);
    // The 12 seconds between the keys are cut to 5. The 600 ms from display to first key are kept
    // apart in firstKeyMs and do not enter the active time.
    EXPECT_EQ(s.stats().active, 5000);
    EXPECT_EQ(s.seg().typingMs, 5000);
    EXPECT_EQ(s.seg().maxGapMs, 5000);
    EXPECT_EQ(s.seg().firstKeyMs, 600);

    Session m(items({"abcdefghijklmnop"}), 5);
    double t = 1000;
    for (char c = 'a'; c < 'a' + 10; ++c) {
        m.type(std::string(1, c), t);
        // The gap after a is 1200 ms and the eight after it are 600 each, 6000 in all. Ten letters
        // count as two words of five, and two words in a tenth of a minute make 20 wpm.
        t += c == 'a' ? 1200 : 600;
    }
    const double last = t - 600;
    EXPECT_EQ(m.calc(last), (Calc{20, 100, 0, 6000}));
    EXPECT_EQ(m.calc(last + 9000).ms, 11000); // pending gap capped at the idle limit
    // Drops the pending gap, so a pause after this call adds nothing to the time.
    m.rest();
    EXPECT_EQ(m.calc(last + 9000).ms, 6000);

    struct Acc {
        int right, wrong;
        std::int64_t acc;
    };
    // 2 of 3 is 66.7, rounded to 67, and 1 of 8 is 12.5, rounded up to 13. No keys at all give
    // 100.
    for (const Acc &a : {Acc{2, 1, 67}, Acc{1, 7, 13}, Acc{0, 0, 100}}) {
        Session s2(items({"abc"}), 5);
        for (int k = 0; k < a.wrong; ++k)
            s2.type("x", 1000 + k);
        for (int k = 0; k < a.right; ++k)
            s2.type(std::string(1, char('a' + k)), 2000 + k);
        EXPECT_EQ(s2.calc(2000).acc, a.acc) << a.right << "/" << a.right + a.wrong;
        EXPECT_EQ(s2.calc(2000).wpm, 0);
    }
}

TEST(TypingSession, RetriesPrevAndSkip) {
    Session s(items({"ab", "cd"}), 2);
    EXPECT_FALSE(s.prev());
    EXPECT_FALSE(s.requeueCurrent(3, 5));
    typeAll(s, {"a", "b"});
    s.next();
    s.skip();
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(s.segs()[1].skipped);

    // Adds a retry of the skipped segment at the end, which reopens a finished session. The hint 9
    // is limited to 5 and holds for the retry, not for the session's own hint of 2.
    EXPECT_TRUE(s.requeueCurrent(9));
    EXPECT_FALSE(s.done());
    EXPECT_EQ(s.i(), 2);
    EXPECT_TRUE(s.seg().isRetry);
    EXPECT_EQ(s.activeHint(), 5);
    // Retries are left out of this count, although the session now has three segments.
    EXPECT_EQ(s.primaryCount(), 2);
    // A retry cannot itself be queued again.
    EXPECT_FALSE(s.requeueCurrent(1));

    EXPECT_TRUE(s.prev());
    EXPECT_EQ(s.i(), 1);
    // Going back clears the skip and starts the segment from its first letter, so it can be done
    // properly.
    EXPECT_FALSE(s.seg().skipped);
    EXPECT_EQ(s.pos(), 0);
}

TEST(TypingSession, PrevPassesSegmentsCompleteByFill) {
    Session s(items({"ab", "--", "cd"}), 2);
    typeAll(s, {"a", "b"});
    s.next();
    // "--" is filled at hint 2, so next steps over it, and prev does the same on the way back.
    EXPECT_EQ(s.i(), 2);
    EXPECT_TRUE(s.prev());
    EXPECT_EQ(s.i(), 0);

    Session t(items({"!", "ab"}), 2);
    EXPECT_EQ(t.i(), 1);
    // No segment before this one needs typing, so prev answers false, though the index does move
    // to 0.
    EXPECT_FALSE(t.prev());
    EXPECT_EQ(t.i(), 0);
}

TEST(TypingSession, HintsChangeFillAndCells) {
    Session s(items({"ab", "?!", "cd"}), 5);
    typeAll(s, {"a", "b"});
    s.next();
    EXPECT_EQ(s.i(), 1);
    // Lowering segment 1 to hint 2 fills its punctuation. The session then has nothing to type
    // there and moves on to segment 2 by itself.
    s.applySegHints({{1, 2}});
    EXPECT_EQ(s.i(), 2);
    s.setHintForCurrent(9);
    EXPECT_EQ(s.hint, 5);
    EXPECT_EQ(s.segHints.at(2), 5);

    Session hidden(items({"Hi, you"}), 3);
    // At hint 3 the first letter of a word is shown and the other letters become "_". Punctuation
    // is shown as it is.
    const std::vector<Char> cells = hidden.chars();
    EXPECT_EQ(cells[0], (Char{"H", "cur"}));
    EXPECT_EQ(cells[1], (Char{"_", "m"}));
    EXPECT_EQ(cells[2], (Char{",", ""}));
    EXPECT_EQ(cells[4], (Char{"y", ""}));
    hidden.setHintForCurrent(0);
    EXPECT_EQ(hidden.chars()[3], (Char{" ", "hid"}));
}

TEST(TypingSession, MarksHighlightOnlyAtFullHint) {
    struct Case {
        std::vector<std::vector<std::int64_t>> marks;
        int hint;
        std::vector<std::string> classes;
    };
    // A mark is a start and an end that is not included, cut to the text: {2, 10} colours cells 2
    // and 3 of "abcd", and {-2, 1} colours cell 0. Marks past the text, with one number or with
    // the end before the start are passed over.
    const Case cases[] = {
        {{{2, 10}}, 5, {"cur", "", "col", "col"}},
        {{{2, 10}}, 4, {"cur", "m", "m", "m"}},
        {{{7, 9}}, 5, {"cur", "", "", ""}},
        {{{1}, {3, 1}, {-2, 1}}, 5, {"cur col", "", "", ""}},
    };
    for (const Case &c : cases) {
        Lesson l = items({"abcd"});
        l.paras[0][0].marks = c.marks;
        Session s(l, c.hint);
        std::vector<std::string> got;
        for (const Char &ch : s.chars())
            got.push_back(ch.cls);
        EXPECT_EQ(got, c.classes);
    }
    Lesson l = items({"abcd"});
    l.paras[0][0].marks = {{{0, 2}}};
    Session s(l, 5);
    s.type("a", 1);
    // The highlight is added to the typing state and does not replace it, so a typed letter keeps
    // both classes.
    EXPECT_EQ(s.chars()[0], (Char{"a", "ok col"}));
}
