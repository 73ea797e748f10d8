/*
 * Runs tables of short UTF-8 strings through the qw::text functions and compares the results with
 * literal expectations. The functions that work on a line take grapheme clusters, so g splits each
 * line first, and every position in those tables counts clusters, not bytes. The tests share no
 * state, and a row can be added without touching the others. Ill-formed bytes sit next to ordinary
 * Vietnamese text, because the functions are expected to return a defined result for them too.
 */
#include "qw/text.h"

#include <gtest/gtest.h>

using namespace qw;
using namespace qw::text;

namespace {

Chars g(std::string_view s) {
    return graphemes(s);
}

// Puts a bar after every cluster, the last one included: {"a", "b"} gives "a|b|", while no
// clusters give "". An empty cluster would therefore show up as an extra bar.
std::string cat(const Chars &cs) {
    std::string out;
    for (const auto &c : cs)
        out += c + "|";
    return out;
}

} // namespace

TEST(Text, NormalFormsAndGraphemes) {
    // Decomposed input comes back composed; grapheme clusters keep their marks.
    EXPECT_EQ(nfc("Vie\xcc\xa3\xcc\x82t"), "Việt");
    // The ệ carries two marks, a circumflex and a dot below, and both must go.
    EXPECT_EQ(strip_marks("Việt"), "Viet");
    // The e with acute and dot below keeps two code points in one cluster: normalisation puts the
    // dot first and composes ẹ, and no single character holds the acute as well. The truncated
    // pair gives one U+FFFD, but the surrogate gives three, since 0xED may not be followed by
    // 0xA0.
    struct Case {
        std::string in, clusters;
    } cases[] = {
        {"", ""},
        {"ab", "a|b|"},
        {"Vie\xcc\xa3\xcc\x82t", "V|i|ệ|t|"},
        {"a\r\nb", "a|\r\n|b|"},
        {"ệ\r\nạ\r", "ệ|\r\n|ạ|\r|"},
        {"Đà\u00a9\u00ae", "Đ|à|\u00a9|\u00ae|"},
        {"e\u0301\u0323", "ẹ\u0301|"},
        {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd!",
         "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd|!|"}, // thumbs up + skin tone
        {"\xf0\x9f\x87\xbb\xf0\x9f\x87\xb3", "\xf0\x9f\x87\xbb\xf0\x9f\x87\xb3|"}, // flag VN
        {"\xcc\x81x", "\xcc\x81|x|"}, // lone mark first
        {"a\xff"
         "b",
         "a|\xef\xbf\xbd|b|"},                                       // invalid byte
        {"\xe1\xbb", "\xef\xbf\xbd|"},                               // truncated sequence
        {"\xed\xa0\x80", "\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbd|"}, // surrogate
    };
    for (const auto &c : cases)
        EXPECT_EQ(cat(g(c.in)), c.clusters) << c.in;
}

TEST(Text, StraightenNormSlug) {
    EXPECT_EQ(straighten("\u201cHi\u201d \u2013 it\u2019s\u00a0\u201aok\u201b \u201e\u201f"),
              "\"Hi\" - it's 'ok' \"\"");
    // Đ has no canonical decomposition, so dropping combining marks alone would leave it as it is;
    // D has to come from a mapping of its own. A lone mark normalises to an empty string.
    struct Case {
        std::string in;
        bool keep_case;
        std::string out;
    } norms[] = {
        {"Café", false, "cafe"}, {"Đ", true, "D"},
        {"Đ", false, "d"},       {"\u2019", false, "'"},
        {"\u2014", false, "-"},  {"É", true, "E"},
        {"H", false, "h"},       {"H", true, "H"},
        {"\xcc\x81", false, ""}, {"\xff", false, "\xef\xbf\xbd"},
    };
    for (const auto &c : norms)
        EXPECT_EQ(norm(c.in, c.keep_case), c.out) << c.in;

    // Each character that has no place in a slug becomes its own underscore, so the apostrophe,
    // the space and the "!" give "don_t_stop_". ß counts as such a character and is not spelled
    // out.
    struct SlugCase {
        std::string in, out;
    } slugs[] = {
        {"Don\u2019t Stop!", "don_t_stop_"},
        {"Đà Nẵng", "da_nang"},
        {"e-mail", "e-mail"},
        {"naïve", "naive"},
        {"Straße", "stra_e"},
        {"", ""},
        {"a\xff", "a_"},
    };
    for (const auto &c : slugs)
        EXPECT_EQ(slug(c.in), c.out) << c.in;
}

TEST(Text, Classes) {
    struct Case {
        std::string c;
        bool letter, digit, join, space;
    } cases[] = {
        {"a", true, false, false, false},         {"đ", true, false, false, false},
        {"ệ", true, false, false, false},         {"9", false, true, false, false},
        {"\u2019", false, false, true, false},    {"'", false, false, true, false},
        {"-", false, false, true, false},         {"\u2013", false, false, false, false},
        {" ", false, false, false, true},         {"\u00a0", false, false, false, true},
        {"\u3000", false, false, false, true},    {"\t", false, false, false, true},
        {"", false, false, false, false},         {"\u00aa", true, false, false, false},
        {"\xcc\x81", false, false, false, false}, {"\xf0\x9f\x91\x8d", false, false, false, false},
        {"\u0660", false, false, false, false}, // Arabic-Indic digit: not ASCII
    };
    for (const auto &c : cases) {
        EXPECT_EQ(is_letter(c.c), c.letter) << c.c;
        EXPECT_EQ(is_digit(c.c), c.digit) << c.c;
        EXPECT_EQ(is_ld(c.c), c.letter || c.digit) << c.c;
        EXPECT_EQ(is_join(c.c), c.join) << c.c;
        EXPECT_EQ(is_space(c.c), c.space) << c.c;
    }
    // The whole cluster has to be white space, not only its first character.
    EXPECT_FALSE(is_space(" a"));
    EXPECT_TRUE(is_space("\r\n"));
}

TEST(Text, WordRanges) {
    // Ranges are half open. A join character belongs to a word only between two letters:
    // "don't-stop" is one range, "a--b" is two, and the outer hyphens of "-abc-" are left out.
    // Digits end a word, so "abc123def" gives 0 to 3 and 6 to 9.
    struct Case {
        std::string line;
        std::vector<WordRange> words;
    } cases[] = {
        {"don't-stop now", {{0, 10, "don't-stop"}, {11, 14, "now"}}},
        {"a--b", {{0, 1, "a"}, {3, 4, "b"}}},
        {"abc123def", {{0, 3, "abc"}, {6, 9, "def"}}},
        {"-abc-", {{1, 4, "abc"}}},
        {"12 34", {}},
        {"Việt Nam", {{0, 4, "Việt"}, {5, 8, "Nam"}}},
        {"Vie\xcc\xa3\xcc\x82t", {{0, 4, "Việt"}}},
        {"it\u2019s", {{0, 4, "it\u2019s"}}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(word_ranges(g(c.line)), c.words) << c.line;
}

TEST(Text, WordEndsAndLastWord) {
    // i is the position just after a character. In "e-mail" the word goes on past position 1
    // because a letter follows the hyphen; in "a- b" it ends there. A position past the end gives
    // false.
    struct Ends {
        std::string line;
        std::size_t i;
        bool ends;
    } ends[] = {
        {"ab cd", 2, true},   {"ab cd", 5, true}, {"ab cd", 0, false}, {"ab cd", 1, false},
        {"e-mail", 1, false}, {"a- b", 1, true},  {"ab", 9, false},    {"", 0, false},
    };
    for (const auto &c : ends)
        EXPECT_EQ(word_ends(g(c.line), c.i), c.ends) << c.line << " @" << c.i;

    // Looks back from i over punctuation, but a space directly before i means no word: "hello,"
    // gives "hello" and "hello, " gives nothing. Unlike word_ends, a position past the end is
    // accepted.
    struct Last {
        std::string line;
        std::size_t i;
        std::optional<std::string> word;
    } lasts[] = {
        {"hello,", 6, "hello"},
        {"hello, ", 7, std::nullopt},
        {"x 42", 4, std::nullopt},
        {"well-known.", 11, "well-known"},
        {"-abc", 4, "abc"},
        {"-abc", 0, std::nullopt},
        {"hi", 99, "hi"},
        {"...", 3, std::nullopt},
        {"'a", 2, "a"},
    };
    for (const auto &c : lasts)
        EXPECT_EQ(last_word(g(c.line), c.i), c.word) << c.line << " @" << c.i;
}
TEST(Text, MaskAndVeil) {
    using S = SemanticCharState;
    // Hint 0 hides punctuation as well but leaves spaces readable. In "hi-fi" the second f stays
    // masked at hint 2, since the hyphen keeps it inside the same word.
    struct Case {
        std::string line;
        HintLevel hint;
        std::vector<std::pair<std::string, S>> cells;
    } cases[] = {
        {"hi-fi",
         HintLevel{2},
         {{"h", S::HintFirstLetter},
          {"_", S::HintMasked},
          {"-", S::Untyped},
          {"_", S::HintMasked},
          {"_", S::HintMasked}}},
        {"a b", HintLevel{0}, {{"_", S::Hidden}, {" ", S::Hidden}, {"_", S::Hidden}}},
        {"a.b", HintLevel{0}, {{"_", S::Hidden}, {"_", S::Hidden}, {"_", S::Hidden}}},
        {"a 1", HintLevel{1}, {{"_", S::HintMasked}, {" ", S::Untyped}, {"_", S::HintMasked}}},
        {"Ok", HintLevel{3}, {{"O", S::Untyped}, {"k", S::Untyped}}},
    };
    for (const auto &c : cases) {
        const Chars cs = g(c.line);
        // Must stop the test on a mismatch, as the loop below indexes c.cells by the size of cs.
        ASSERT_EQ(cs.size(), c.cells.size()) << c.line;
        for (std::size_t i = 0; i < cs.size(); ++i)
            EXPECT_EQ(mask(cs, i, c.hint), c.cells[i]) << c.line << " @" << i;
    }

    struct Veil {
        HintLevel hint;
        std::string out;
    } veils[] = {
        {HintLevel{0}, "\u2026"},
        {HintLevel{1}, "__, ___!"},
        {HintLevel{2}, "H_, y__!"},
        {HintLevel{3}, "Hi, you!"},
    };
    for (const auto &v : veils)
        EXPECT_EQ(veil("Hi, you!", v.hint), v.out);
    // Three underscores for "iệt": one per cluster, not per byte.
    EXPECT_EQ(veil("Việt", HintLevel{2}), "V___");
    EXPECT_EQ(veil("", HintLevel{1}), "");
}
