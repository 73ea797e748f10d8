// Arbitrary bytes through the text and Vietnamese functions: defined, well-formed results.

#include <random>

#include <gtest/gtest.h>

#include "qw/text.h"
#include "qw/vi.h"

namespace {

// Strict check, independent of the functions under test: it decodes each character and refuses
// stray or missing continuation bytes, overlong forms, surrogates and values above 10FFFF. Empty
// text is well formed.
bool well_formed_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The number of continuation bytes the lead byte asks for. C0 and C1 could only start
        // overlong forms, and F5 and up would pass 10FFFF, so they get -1 like a stray
        // continuation byte.
        int n = b < 0x80                 ? 0
                : b >= 0xC2 && b <= 0xDF ? 1
                : b >= 0xE0 && b <= 0xEF ? 2
                : b >= 0xF0 && b <= 0xF4 ? 3
                                         : -1;
        // i + n is the index of the character's last byte. The test for -1 comes first, so a
        // negative n is not cast.
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size())
            return false;
        // Keeps the payload bits of the lead byte: 5, 4 or 3 for n = 1, 2 or 3. For "ư" (C6 B0),
        // C6 gives 6, and 6 << 6 | 30 hex is U+01B0.
        char32_t c = n == 0 ? b : b & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        // The smallest value that needs each length. E0 80 AF decodes to 2F, below 800, and is
        // refused as overlong.
        const char32_t min[] = {0, 0x80, 0x800, 0x10000};
        if (c < min[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string random_text(std::mt19937 &rng) {
    // Mix of raw bytes and pieces that matter: marks, Vietnamese letters, emoji, spaces.
    static const char *pieces[] = {"a",
                                   "Đ",
                                   "\xcc\x81",
                                   "\xcc\xa3",
                                   "ư",
                                   "ệ",
                                   " ",
                                   "\u00a0",
                                   "'",
                                   "\u2019",
                                   "-",
                                   "\xf0\x9f\x91\x8d",
                                   "\xe2\x80\x8d",
                                   "9",
                                   ",",
                                   "\r\n",
                                   "\xff",
                                   "\xe1\xbb",
                                   "\xed\xa0\x80",
                                   "\xc0\xaf"};
    std::string s;
    // Zero pieces are allowed, so empty text is tried as well.
    const int n = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < n; ++i) {
        if (rng() % 3 == 0)
            s.push_back(static_cast<char>(rng() & 0xFF));
        else
            s += pieces[rng() % std::size(pieces)];
    }
    return s;
}

} // namespace

TEST(BadInput, AnyBytesGiveWellFormedText) {
    using namespace qw;
    // The fixed seed makes a failing round come up again with the same standard library.
    std::mt19937 rng(20261216);
    const ViMethod methods[] = {ViMethod::Telex, ViMethod::Vni, ViMethod::WithoutTones};
    for (int round = 0; round < 3000; ++round) {
        const std::string s = random_text(rng), t = random_text(rng);
        const text::Chars cs = text::graphemes(s);
        std::string joined;
        for (const auto &c : cs) {
            EXPECT_FALSE(c.empty());
            joined += c;
        }
        // Splitting into graphemes may repair and compose the text, but must lose nothing compared
        // with nfc.
        EXPECT_EQ(joined, text::nfc(s));
        for (const std::string &out : {text::nfc(s), text::straighten(s), text::strip_marks(s),
                                       text::norm(s, false), text::slug(s), joined})
            EXPECT_TRUE(well_formed_utf8(out)) << s;
        for (const auto &w : text::word_ranges(cs)) {
            EXPECT_LT(w.start, w.end);
            EXPECT_LE(w.end, cs.size());
        }
        // Runs one past the end on purpose: a position outside the text must be harmless. The
        // result of word_ends is not checked, just that the call returns.
        for (std::size_t i = 0; i <= cs.size() + 1; ++i) {
            text::word_ends(cs, i);
            if (auto w = text::last_word(cs, i)) {
                EXPECT_TRUE(well_formed_utf8(*w));
            }
        }
        const ViMethod m = methods[round % 3];
        // Covers the whole range up to 10FFFF, surrogates included, which no well-formed output
        // may contain.
        const char32_t key = static_cast<char32_t>(rng() % 0x110000);
        EXPECT_TRUE(well_formed_utf8(vi::apply_key(s, key, m))) << s;
        EXPECT_TRUE(well_formed_utf8(vi::strip_diacritics(s)));
        if (auto r = vi::feed_toward_target(s, t, key, m)) {
            EXPECT_TRUE(well_formed_utf8(*r));
        }
        // These answers have no text to check; the calls must simply cope with the input.
        vi::is_word_complete(s, t, m);
        vi::next_key_hint(s, t, m);
        vi::english_key_from_ime(key, t);
    }
}
