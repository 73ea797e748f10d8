/*
 * Checks the text helpers behind typing practice: splitting a line into words, telling when a word
 * has just been finished, hiding text by hint level, and reducing text to a plain form. Positions
 * count graphemes, not bytes, so the word functions are given the output of graphemes. Word ranges
 * include their start and exclude their end.
 */
#include "KQTyping/TypeText.h"

#include <gtest/gtest.h>

#include "KQTyping/UnicodeText.h"

namespace TT = kqtyping::TypeText;
using kqtyping::unicode::graphemes;

TEST(TypeText, CharacterClasses) {
    struct Case {
        const char *ch;
        bool ld, join;
    };
    // Passing isLD does not make a character a Latin letter: the digit 9 and the multiplication
    // sign pass, while đ and ệ do not. An accent as a separate code point gives the same answer as
    // é, but on a digit it does not pass.
    const Case cases[] = {
        {"", false, false},  {"9", true, false},  {"\u00D7", true, false},
        {"đ", false, false}, {"é", true, false},  {"e\u0301", true, false},
        {"ệ", false, false}, {"-", false, true},  {"\u2019", false, true},
        {"'", false, true},  {" ", false, false}, {"9\u0301", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(TT::isLD(c.ch), c.ld);
        EXPECT_EQ(TT::isJoin(c.ch), c.join);
    }
}

TEST(TypeText, WordRanges) {
    using W = TT::WordRange;
    struct Case {
        const char *text;
        std::vector<W> words;
    };
    // A joiner belongs to a word when it has a letter on both sides, so "don't-stop" is one word
    // from 0 to 10, while a double dash splits and outer dashes drop out. Digits split words too,
    // and so does ệ, which leaves "vi" and "t".
    const Case cases[] = {
        {"don't-stop now", {W{0, 10, "don't-stop"}, W{11, 14, "now"}}},
        {"a--b", {W{0, 1, "a"}, W{3, 4, "b"}}},
        {"abc123def", {W{0, 3, "abc"}, W{6, 9, "def"}}},
        {"-abc-", {W{1, 4, "abc"}}},
        {"12 34", {}},
        {"café", {W{0, 4, "café"}}},
        {"vi\u1EC7t", {W{0, 2, "vi"}, W{3, 4, "t"}}},
        {"Đà Nẵng", {W{1, 2, "à"}, W{3, 4, "N"}, W{5, 7, "ng"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TT::wordRanges(graphemes(c.text)), c.words);
    }
}

TEST(TypeText, WordEndsAndLastWord) {
    struct Ends {
        const char *text;
        int i;
        bool ends;
    };
    // The index is the position just after the last character typed: 2 ends "ab", and 5, the
    // length of the text, ends "cd". A hyphen after the word prevents the end when a letter
    // follows it. An index past the text is no end.
    for (const Ends &c : {Ends{"ab cd", 2, true}, Ends{"ab cd", 1, false}, Ends{"ab cd", 5, true},
                          Ends{"ab cd", 0, false}, Ends{"e-mail", 1, false}, Ends{"a- ", 1, true},
                          Ends{"ab", 9, false}}) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.i));
        EXPECT_EQ(TT::wordEnds(graphemes(c.text), c.i), c.ends);
    }
    struct Last {
        const char *text;
        int i;
        const char *word;
    };
    // Looks back from the index over punctuation but not over a blank, so "hello," gives the word
    // and "hello, " gives nothing. An index past the text is treated as its end, unlike in
    // wordEnds.
    for (const Last &c : {Last{"hello,", 6, "hello"}, Last{"hello, ", 7, ""}, Last{"x 42", 4, ""},
                          Last{"x 42", 0, ""}, Last{"well-known.", 11, "well-known"},
                          Last{"-ab", 3, "ab"}, Last{"a--b", 4, "b"}, Last{"hi", 50, "hi"}}) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.i));
        EXPECT_EQ(TT::lastWord(graphemes(c.text), c.i), c.word);
    }
}

TEST(TypeText, MaskAndVeil) {
    using P = std::pair<std::string, std::string>;
    const auto ab = graphemes("ab");
    // Level 3 uncovers the first letter of a word and leaves the rest masked. A letter after a
    // hyphen is not a first letter, as "x-y" shows below.
    EXPECT_EQ(TT::mask(ab, 0, 3), (P{"a", ""}));
    EXPECT_EQ(TT::mask(ab, 1, 3), (P{"_", "m"}));
    const auto spaced = graphemes("a b,");
    EXPECT_EQ(TT::mask(spaced, 0, 1), (P{"_", "hid"}));
    EXPECT_EQ(TT::mask(spaced, 1, 1), (P{" ", "hid"}));
    EXPECT_EQ(TT::mask(spaced, 3, 0), (P{"_", "hid"}));
    EXPECT_EQ(TT::mask(spaced, 3, 2), (P{",", ""}));
    EXPECT_EQ(TT::mask(graphemes("x-y"), 2, 4), (P{"_", "m"}));

    struct Case {
        const char *text;
        int hint;
        const char *shown;
    };
    for (const Case &c :
         {Case{"Hi, you!", 0, "…"}, Case{"Hi, you!", 1, "…"}, Case{"Hi, you!", 2, "__, ___!"},
          Case{"Hi, you!", 3, "H_, y__!"}, Case{"Hi, you!", 4, "H_, y__!"},
          Case{"Hi, you!", 5, "Hi, you!"}, Case{"", 2, ""}}) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.hint));
        EXPECT_EQ(TT::veil(c.text, c.hint), c.shown);
    }
}

TEST(TypeText, SlugAndNorm) {
    struct Case {
        const char *in, *out;
    };
    // Accents are dropped, but đ has no canonical decomposition into d and a mark, so slug
    // replaces it with an underscore and norm keeps it.
    for (const Case &c :
         {Case{"Don\u2019t Stop!", "don_t_stop_"}, Case{"Café", "cafe"}, Case{"e-mail", "e-mail"},
          Case{"Đà Nẵng", "_a_nang"}, Case{"a\r\nb", "a_b"}, Case{"A1 b2", "a1_b2"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TT::slug(c.in), c.out);
    }
    for (const Case &c :
         {Case{"É", "e"}, Case{"\u2019", "'"}, Case{"\u2018", "'"}, Case{"\u201C", "\""},
          Case{"\u201D", "\""}, Case{"\u2014", "-"}, Case{"\u2013", "-"}, Case{"\u00A0", " "},
          Case{"\u0301", ""}, Case{"Ấ", "a"}, Case{"đ", "đ"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TT::norm(c.in), c.out);
    }
}
