/*
 * Follows a learner typing a Vietnamese phrase key by key and checks the state after it: the step
 * returned, the word buffer, the errors and the class given to each character on screen. A phrase
 * is handled as word tokens with blanks between them; letters build up in the buffer until the
 * word matches, which moves the state to the next token. Because the state carries over, the order
 * of the calls within a test matters.
 */
#include "KQTyping/VietnameseChunk.h"

#include <gtest/gtest.h>

#include "TestPrinters.h"

#include "KQTyping/UnicodeText.h"

using namespace kqtyping;
using M = VietnameseInputMethod;

namespace {

// Types every character of `keys` and returns the last step.
Step typeKeys(VietnameseChunkState &s, std::string_view keys, M method = M::telex) {
    Step last;
    for (const std::string &k : unicode::graphemes(keys))
        last = s.type(k, method);
    return last;
}

std::string classes(const VietnameseChunkState &s) {
    std::string out;
    for (const Char &c : s.renderedChars())
        out += "[" + c.c + ":" + c.cls + "]";
    return out;
}

} // namespace

TEST(VietnameseChunk, StartAndEnd) {
    struct Case {
        const char *text;
        bool done;
        int cursor;
    };
    // Punctuation standing alone is passed over at the start, so "…" is done at once. The blank
    // after a leading dash still has to be typed, which puts the cursor at 1.
    for (const Case &c : {Case{"", true, 0}, Case{"…", true, 0}, Case{"- -", false, 1},
                          Case{" xin", false, 1}, Case{"- xin", false, 1}, Case{"xin", false, 0}}) {
        SCOPED_TRACE(c.text);
        VietnameseChunkState s(c.text);
        EXPECT_EQ(s.done, c.done);
        if (!c.done) {
            EXPECT_EQ(s.cursorCharIndex(), c.cursor);
        }
    }
    VietnameseChunkState dashes("- -");
    EXPECT_EQ(dashes.nextKeyHint(M::telex), " ");
    // The last dash needs no key, so this blank finishes the phrase.
    EXPECT_EQ(dashes.type(" ", M::telex), Step::ok({}, true));
    EXPECT_EQ(dashes.type("a", M::telex), Step::ignored());
}

TEST(VietnameseChunk, WordsCompleteWithTheirWholeToken) {
    VietnameseChunkState s("xin việt, bạn");
    // A blank before the first letter of a word is ignored and not counted as an error.
    EXPECT_EQ(s.type(" ", M::telex), Step::ignored());
    EXPECT_EQ(typeKeys(s, "xi"), Step::ok({}, false));
    EXPECT_EQ(s.type("n", M::telex), Step::ok("xin", false));
    EXPECT_EQ(s.type("x", M::telex), Step::bad()); // a blank is expected
    EXPECT_EQ(s.errs, 1);
    EXPECT_EQ(s.type(" ", M::telex), Step::ok({}, false));
    EXPECT_EQ(typeKeys(s, "vieejt"), Step::ok({}, false));
    // The buffer already equals "việt" here, but the word is reported once its comma is typed as
    // well.
    EXPECT_EQ(s.type(",", M::telex), Step::ok("việt,", false));
    EXPECT_EQ(typeKeys(s, " banj"), Step::ok("bạn", true));
    EXPECT_TRUE(s.done);
    // The wrong x was typed where this blank belongs, so it stays marked as corrected after the
    // right key.
    EXPECT_EQ(s.renderedChars()[3], (Char{" ", "fix"}));
    EXPECT_EQ(s.renderedChars()[2], (Char{"n", "ok"}));
}

TEST(VietnameseChunk, BlankMayStandForTrailingPunctuation) {
    VietnameseChunkState s("chào, bạn");
    typeKeys(s, "chaof");
    EXPECT_EQ(s.wordBuffer, "chào");
    // One blank stands for the comma and for the gap after it, which is why the index goes from 0
    // straight to 2.
    EXPECT_EQ(s.type(" ", M::telex), Step::ok("chào", false));
    EXPECT_EQ(s.tokenIdx, 2);
    EXPECT_EQ(s.type("b", M::telex), Step::ok({}, false));

    VietnameseChunkState inner("xin chào");
    typeKeys(inner, "xin ch");
    EXPECT_EQ(inner.type(" ", M::telex), Step::bad());
    // Positions count from the start of the phrase: six characters precede the à. It shows as bad,
    // then as the half-made a under the cursor, and ends as "fix" because it was once wrong.
    EXPECT_EQ(inner.bad, (std::set<int>{6}));
    EXPECT_EQ(classes(inner), "[x:ok][i:ok][n:ok][ :ok][c:ok][h:ok][à:cur bad][o:]");
    EXPECT_EQ(inner.type("a", M::telex), Step::ok({}, false));
    EXPECT_EQ(classes(inner), "[x:ok][i:ok][n:ok][ :ok][c:ok][h:ok][a:cur][o:]");
    EXPECT_EQ(inner.type("f", M::telex), Step::ok({}, false));
    EXPECT_EQ(classes(inner), "[x:ok][i:ok][n:ok][ :ok][c:ok][h:ok][à:fix][o:cur]");
}

TEST(VietnameseChunk, NextKeyHintsAndCursor) {
    struct Case {
        const char *buffer;
        M method;
        std::optional<std::string> hint;
    };
    // The hint is the key for the first thing still lacking: "viet" needs its circumflex before
    // the tone, and without tones it lacks nothing.
    const Case cases[] = {
        {"viet", M::telex, "e"}, {"viet", M::vni, "6"},         {"viêt", M::telex, "j"},
        {"viêt", M::vni, "5"},   {"viet", M::withoutTones, {}}, {"vi", M::telex, "e"},
        {"", M::vni, "v"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buffer);
        VietnameseChunkState s("Việt");
        s.wordBuffer = c.buffer;
        EXPECT_EQ(s.nextKeyHint(c.method), c.hint);
    }
    VietnameseChunkState s("Việt");
    s.wordBuffer = "viet";
    // The cursor goes back to the first letter that differs from the target, while the t after it
    // already counts as right.
    EXPECT_EQ(s.cursorCharIndex(), 2);
    EXPECT_EQ(classes(s), "[V:ok][i:ok][e:cur][t:ok]");
    s.wordBuffer = "Vi";
    EXPECT_EQ(s.cursorCharIndex(), 2);
    EXPECT_EQ(VietnameseChunkState("đi").nextKeyHint(M::telex), "d");
}

TEST(VietnameseChunk, DeleteBackwardStaysInsideTheWord) {
    VietnameseChunkState s("ba bốn");
    typeKeys(s, "ba");
    s.deleteBackward(); // the word is complete: nothing to reopen
    EXPECT_EQ(s.tokenIdx, 1);
    typeKeys(s, " bo");
    s.type("x", M::telex);
    EXPECT_TRUE(s.lastWasBad);
    // The wrong x did not enter the buffer, so deleting takes the o before it.
    s.deleteBackward();
    EXPECT_EQ(s.wordBuffer, "b");
    EXPECT_FALSE(s.lastWasBad);
    EXPECT_EQ(typeKeys(s, "oons", M::telex), Step::ok("bốn", true));
}

TEST(VietnameseChunk, WithoutTonesAndVni) {
    VietnameseChunkState plain("Đường dài");
    // Plain letters are enough here, yet the step reports the word in the spelling of the target.
    EXPECT_EQ(typeKeys(plain, "duong dai", M::withoutTones), Step::ok("dài", true));
    EXPECT_EQ(plain.errs, 0);
    VietnameseChunkState vni("người");
    // The horn key comes after the i and still reaches back to both u and o.
    EXPECT_EQ(typeKeys(vni, "nguoi7", M::vni), Step::ok({}, false));
    EXPECT_EQ(vni.wordBuffer, "ngươi");
    EXPECT_EQ(vni.type("2", M::vni), Step::ok("người", true));
}
