/*
 * Runs tables of words and keys through the Vietnamese typing functions, from single letters up to
 * whole words. Letters are split and rebuilt, keys are applied with no target in view, typed text
 * is compared with a target, and then keys are fed toward a target and the next key is hinted. The
 * feeding tests carry state: the word returned for one key is the input for the next, and a
 * refused key leaves it alone. Results are compared as exact text, so "hoà" and "hòa" count as
 * different outputs even where the matching functions treat them as equal.
 */
#include "qw/vi.h"

#include <gtest/gtest.h>

using namespace qw;
using namespace qw::vi;

namespace {

// Folds the keys through apply_key from an empty word, with no target. Each byte is one key, so
// keys must be ASCII; going through unsigned char keeps a high byte from turning negative before
// it widens to char32_t.
std::string type(std::string_view keys, ViMethod m) {
    std::string w;
    for (unsigned char k : keys)
        w = apply_key(w, k, m);
    return w;
}

// Makes an optional key comparable with table text. The cast to char keeps ASCII keys intact, and
// "none" cannot clash with a real key because those give one character.
std::string key_text(std::optional<char32_t> k) {
    if (!k)
        return "none";
    return std::string(1, static_cast<char>(*k));
}

} // namespace

TEST(Vi, DecomposeCompose) {
    struct Case {
        char32_t c;
        Letter l;
    } cases[] = {
        {U'ệ', {U'e', false, Modifier::Circumflex, 5}}, {U'Đ', {U'd', true, Modifier::Stroke, 0}},
        {U'Ử', {U'u', true, Modifier::Horn, 3}},        {U'b', {U'b', false, Modifier::None, 0}},
        {U'B', {U'b', true, Modifier::None, 0}},        {U'7', {U'7', false, Modifier::None, 0}},
    };
    for (const auto &c : cases) {
        // Both directions are checked from one row. The base is lower case with the case held
        // apart, so Ử splits into u, upper, horn and tone 3, and those four parts must build Ử
        // again. A character with no marks, even the digit 7, comes back as its own base with tone
        // 0.
        EXPECT_EQ(decompose(c.c), c.l);
        EXPECT_EQ(compose(c.l.base, c.l.modifier, c.l.tone, c.l.upper), c.c);
    }
    // Parts that form no letter give nullopt: đ carries no tone, b takes no horn, and 6 is past
    // the last tone number.
    EXPECT_EQ(compose(U'd', Modifier::Stroke, 1, false), std::nullopt);
    EXPECT_EQ(compose(U'b', Modifier::Horn, 0, false), std::nullopt);
    EXPECT_EQ(compose(U'a', Modifier::None, 6, false), std::nullopt);
    EXPECT_EQ(strip_diacritics("Đường"), "Duong");
}

// A key either changes a letter or is appended as text. A mark that is already there is not
// toggled off: "á" plus s gives "ás". Telex z removes a tone if there is one ("bá" to "ba") and is
// otherwise a plain letter ("baz"). A new tone replaces the old one and is placed afresh, so "hóa"
// plus f gives "hoà". An invalid byte such as 0xFF turns into U+FFFD, while a lone combining
// accent is kept and the key follows it.
TEST(Vi, ApplyKey) {
    struct Case {
        std::string word;
        char32_t key;
        ViMethod m;
        std::string out;
    } cases[] = {
        // Telex letters
        {"a", U'a', ViMethod::Telex, "â"},
        {"D", U'd', ViMethod::Telex, "Đ"},
        {"duo", U'w', ViMethod::Telex, "dươ"},
        {"mua", U'w', ViMethod::Telex, "mưa"},
        {"qua", U'w', ViMethod::Telex, "quă"},
        {"ba", U'z', ViMethod::Telex, "baz"},
        {"á", U's', ViMethod::Telex, "ás"},
        {"ơ", U'w', ViMethod::Telex, "ơw"},
        {"â", U'a', ViMethod::Telex, "âa"},
        {"A", U'A', ViMethod::Telex, "Â"},
        {"bá", U'z', ViMethod::Telex, "ba"},
        {"", U's', ViMethod::Telex, "s"},
        // Tone placement
        {"hoa", U'f', ViMethod::Telex, "hoà"},
        {"hoan", U'f', ViMethod::Telex, "hoàn"},
        {"mua", U'f', ViMethod::Telex, "mùa"},
        {"qua", U's', ViMethod::Telex, "quá"},
        {"gia", U'f', ViMethod::Telex, "già"},
        {"gi", U'f', ViMethod::Telex, "gì"},
        {"nguyên", U'x', ViMethod::Telex, "nguyễn"},
        {"thuy", U'r', ViMethod::Telex, "thuỷ"},
        {"hóa", U'f', ViMethod::Telex, "hoà"},
        {"Hoa", U'j', ViMethod::Telex, "Hoạ"},
        {"khuyên", U's', ViMethod::Telex, "khuyến"},
        // After q the u belongs to the consonant: the horn goes on the o alone
        {"quo", U'w', ViMethod::Telex, "quơ"},
        {"QUO", U'W', ViMethod::Telex, "QUƠ"},
        {"quo", U'7', ViMethod::Vni, "quơ"},
        {"duo", U'w', ViMethod::Telex, "dươ"},
        // VNI
        {"a", U'6', ViMethod::Vni, "â"},
        {"o", U'7', ViMethod::Vni, "ơ"},
        {"a", U'8', ViMethod::Vni, "ă"},
        {"a", U'7', ViMethod::Vni, "a7"},
        {"d", U'9', ViMethod::Vni, "đ"},
        {"a", U'1', ViMethod::Vni, "á"},
        {"a", U'0', ViMethod::Vni, "a0"},
        {"as", U's', ViMethod::Vni, "ass"},
        // Without tones: keys are appended
        {"a", U's', ViMethod::WithoutTones, "as"},
        {"a", U'a', ViMethod::WithoutTones, "aa"},
        // Bad input stays defined
        {"\xff", U'a', ViMethod::Telex,
         "\xef\xbf\xbd"
         "a"},
        {"\xcc\x81", U's', ViMethod::Telex, "\xcc\x81s"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(apply_key(c.word, c.key, c.m), c.out) << c.word << " + " << char(c.key);
    // Marks may be typed after the whole word: w turns "nguoi" into "ngươi", then f puts the grave
    // on the ơ.
    EXPECT_EQ(type("nguoiwf", ViMethod::Telex), "người");
    EXPECT_EQ(type("tieengs", ViMethod::Telex), "tiếng");
    EXPECT_EQ(type("vie65t", ViMethod::Vni), "việt");
}

// A prefix may still lack marks that later keys can add, but must not hold a wrong one: "đươc" can
// become "được", while "đước" already has another tone. Being longer than the target also fails,
// and so does "dd", since its second letter is compared with ư.
TEST(Vi, PrefixAndCompletion) {
    struct Prefix {
        std::string typed, target;
        ViMethod m;
        bool ok;
    } prefixes[] = {
        {"d", "được", ViMethod::Telex, true},
        {"đư", "được", ViMethod::Telex, true},
        {"đươc", "được", ViMethod::Telex, true},
        {"đước", "được", ViMethod::Telex, false},
        {"đượcc", "được", ViMethod::Telex, false},
        {"", "được", ViMethod::Telex, true},
        {"hoà", "hòa", ViMethod::Telex, true},
        {"dd", "được", ViMethod::Telex, false},
        {"nguoi", "người", ViMethod::WithoutTones, true},
        {"nguoz", "người", ViMethod::WithoutTones, false},
    };
    for (const auto &c : prefixes)
        EXPECT_EQ(is_compatible_prefix(c.typed, c.target, c.m), c.ok) << c.typed << " " << c.target;

    // Completion needs every mark in Telex and VNI, but just the base letters without tones.
    // Letter case and the place of the tone within the vowels do not count.
    struct Complete {
        std::string typed, target;
        ViMethod m;
        bool ok;
    } completes[] = {
        {"nguoi", "người", ViMethod::WithoutTones, true},
        {"nguoi", "người", ViMethod::Telex, false},
        {"hòa", "hoà", ViMethod::Telex, true},
        {"Được", "được", ViMethod::Vni, true},
        {"đươc", "được", ViMethod::Telex, false},
    };
    for (const auto &c : completes)
        EXPECT_EQ(is_word_complete(c.typed, c.target, c.m), c.ok) << c.typed << " " << c.target;
    // Once the word is complete the target's own spelling is returned, so "hòa" becomes "hoà"; an
    // unfinished word comes back as typed.
    EXPECT_EQ(canonical_if_complete("hòa", "hoà", ViMethod::Telex), "hoà");
    EXPECT_EQ(canonical_if_complete("ho", "hoà", ViMethod::Telex), "ho");
}

// The target settles what a key means. Without tones, a plain o takes the target's letter and
// yields "ngườ". In "hofa" the tone first sits on the o and moves to the a when that arrives,
// because the target is spelled that way.
TEST(Vi, FeedTowardTarget) {
    struct Case {
        std::string target;
        ViMethod m;
        std::string keys;
        std::vector<std::string> steps; // "-" where the key leads nowhere (the word stays)
    } cases[] = {
        {"được", ViMethod::Telex, "dduowcj", {"d", "đ", "đu", "đuo", "đươ", "đươc", "được"}},
        {"được", ViMethod::Telex, "k", {"-"}},
        {"tư", ViMethod::Telex, "tw", {"t", "tư"}},
        {"được", ViMethod::Vni, "d9uo7c5", {"d", "đ", "đu", "đuo", "đươ", "đươc", "được"}},
        {"người", ViMethod::WithoutTones, "nguoi", {"n", "ng", "ngư", "ngườ", "người"}},
        {"Hà", ViMethod::Telex, "Haf", {"H", "Ha", "Hà"}},
        {"hoà", ViMethod::Telex, "hofa", {"h", "ho", "hò", "hoà"}},
        {"đi", ViMethod::Telex, "dsi", {"d", "-", "di"}},
    };
    for (const auto &c : cases) {
        std::string cur;
        // The steps are indexed by key, so a row of unequal lengths must stop here before it reads
        // past the end.
        ASSERT_EQ(c.keys.size(), c.steps.size());
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            const auto r = feed_toward_target(cur, c.target, c.keys[i], c.m);
            if (c.steps[i] == "-") {
                EXPECT_FALSE(r) << c.target << " key " << i;
                // The word is deliberately not updated: in "dsi" the s is refused, and the i then
                // extends "d" to "di".
                continue;
            }
            // A fatal check, because reading the value of an empty optional below would be
            // undefined.
            ASSERT_TRUE(r) << c.target << " key " << i;
            EXPECT_EQ(*r, c.steps[i]) << c.target << " key " << i;
            cur = *r;
        }
    }
}

// With "uo" typed, the horn key could mark one letter or both, and the target decides: "thuo"
// becomes "thuơ" for "thuở", but "thuong" becomes "thương". Typed case is kept until the word is
// complete, so "HUO" plus w ends as "huơ". Telex w also serves as the breve, while VNI splits the
// two, so 7 is refused where "quoắt" needs 8. A late d in "HDND" reaches back to the D that needs
// the stroke.
TEST(Vi, HornKeyGivesTheTargetsSpelling) {
    // "-" where the key leads nowhere (the word stays).
    struct Case {
        const char *target, *keys;
        ViMethod m;
        std::vector<std::string> steps;
    } cases[] = {
        {"thuở", "thuowr", ViMethod::Telex, {"t", "th", "thu", "thuo", "thuơ", "thuở"}},
        {"thuở", "thuorw", ViMethod::Telex, {"t", "th", "thu", "thuo", "thủo", "thuở"}},
        {"Thuở", "Thuo73", ViMethod::Vni, {"T", "Th", "Thu", "Thuo", "Thuơ", "Thuở"}},
        {"quơ", "quow", ViMethod::Telex, {"q", "qu", "quo", "quơ"}},
        {"quờ", "quo72", ViMethod::Vni, {"q", "qu", "quo", "quơ", "quờ"}},
        {"huơ", "HUOW", ViMethod::Telex, {"H", "HU", "HUO", "huơ"}},
        {"uơ", "uow", ViMethod::Telex, {"u", "uo", "uơ"}},
        {"hưu", "huuw", ViMethod::Telex, {"h", "hu", "huu", "hưu"}},
        {"người",
         "nguoiwf",
         ViMethod::Telex,
         {"n", "ng", "ngu", "nguo", "nguoi", "ngươi", "người"}},
        {"được", "duoc957", ViMethod::Vni, {"d", "du", "duo", "duoc", "đuoc", "đuọc", "được"}},
        {"thương",
         "thuong7",
         ViMethod::Vni,
         {"t", "th", "thu", "thuo", "thuon", "thuong", "thương"}},
        {"thuê", "thuw", ViMethod::Telex, {"t", "th", "thu", "-"}},
        {"thuở", "thuo8", ViMethod::Vni, {"t", "th", "thu", "thuo", "-"}},
        // The breve a horn-or-breve key also gives
        {"quoắt", "quoawts", ViMethod::Telex, {"q", "qu", "quo", "quoa", "quoă", "quoăt", "quoắt"}},
        {"quoắt", "quoa8t1", ViMethod::Vni, {"q", "qu", "quo", "quoa", "quoă", "quoăt", "quoắt"}},
        {"quoắt", "quoa7", ViMethod::Vni, {"q", "qu", "quo", "quoa", "-"}},
        {"HĐND", "HDNDd", ViMethod::Telex, {"H", "HD", "HDN", "HDND", "HĐND"}},
        {"ôtô", "otoo", ViMethod::Telex, {"o", "ot", "oto", "otô"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.keys);
        ASSERT_EQ(std::string(c.keys).size(), c.steps.size());
        std::string cur;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto r = feed_toward_target(cur, c.target, static_cast<char32_t>(c.keys[i]), c.m);
            if (c.steps[i] == "-") {
                EXPECT_FALSE(r) << "key " << i;
                continue;
            }
            ASSERT_TRUE(r) << "key " << i;
            EXPECT_EQ(*r, c.steps[i]) << "key " << i;
            cur = *r;
        }
    }
    // Composing without a target keeps the usual rule: the horn on both letters.
    EXPECT_EQ(apply_key("thuo", U'w', ViMethod::Telex), "thươ");
}

// Rows share the target "được". A missing letter mark is hinted before the tone: "đuoc" asks for
// w, and "đươc" then asks for j. A finished word has no hint, and without tones "đuoc" is already
// finished.
TEST(Vi, Hints) {
    struct Case {
        std::string current;
        ViMethod m;
        std::string key;
    } cases[] = {
        {"đu", ViMethod::Telex, "o"},
        {"đuoc", ViMethod::Telex, "w"},
        {"đuoc", ViMethod::Vni, "7"},
        {"đươc", ViMethod::Telex, "j"},
        {"đươc", ViMethod::Vni, "5"},
        {"được", ViMethod::Telex, "none"},
        {"duoc", ViMethod::Telex, "d"},
        {"", ViMethod::Telex, "d"},
        {"đuoc", ViMethod::WithoutTones, "none"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(key_text(next_key_hint(c.current, "được", c.m)), c.key) << c.current;
    EXPECT_EQ(key_text(next_key_hint("tiêng", "tiếng", ViMethod::Telex)), "s");
    EXPECT_EQ(key_text(next_key_hint("tieng", "tiếng", ViMethod::Telex)), "e");

    // Covers a system input method that has already composed the letter. The expected key is given
    // back if it could have made that letter, as w for ư or either mark of ấ; a plain "a" has
    // nothing to recover, and a key that does not fit gives none.
    struct Ime {
        char32_t c;
        std::string expected, key;
    } imes[] = {
        {U'ư', "w", "w"}, {U'á', "s", "s"}, {U'â', "a", "a"},    {U'a', "a", "none"},
        {U'ấ', "a", "a"}, {U'đ', "9", "9"}, {U'ơ', "x", "none"}, {U'ệ', "\u2019", "none"},
    };
    for (const auto &c : imes)
        EXPECT_EQ(key_text(english_key_from_ime(c.c, c.expected)), c.key) << c.expected;
}
