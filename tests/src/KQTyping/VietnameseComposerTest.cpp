/*
 * Checks how keys turn into Vietnamese letters, first without and then with a known target word.
 * Composing applies one key to the word so far: it changes a letter, moves a tone, or adds the key
 * as it is when it has no effect. The matching tests add a target, which decides whether a word is
 * complete, whether it can still grow into the target, and what a key should give on the way
 * there. Input methods differ in their keys, so the cases name the method they use.
 */
#include "KQTyping/VietnameseComposer.h"
#include "KQTyping/UnicodeText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kqtyping;
using namespace kqtyping::VietnameseComposer;
using M = VietnameseInputMethod;

namespace {
struct KeyCase {
    const char *word, *key, *result;
};
} // namespace

TEST(VietnameseComposer, TelexKeys) {
    // A tone belongs to the whole syllable, not to the last letter: "hòa" with s loses the grave
    // on o and gets an acute on a. The u of "qu" and the i of "gi" do not take it, hence "quả" and
    // "già". A key with nothing to change is added as a letter, so a repeated tone gives "ás", and
    // z without a tone to remove gives "baz".
    const KeyCase cases[] = {
        {"a", "s", "á"},
        {"á", "s", "ás"},
        {"hoa", "f", "hoà"},
        {"mua", "s", "múa"},
        {"toan", "s", "toán"},
        {"thuy", "r", "thuỷ"},
        {"khuyu", "r", "khuỷu"},
        {"qua", "r", "quả"},
        {"gia", "f", "già"},
        {"nguoi", "w", "ngươi"},
        {"ngươi", "f", "người"},
        {"thua", "w", "thưa"},
        {"qua", "w", "quă"},
        {"do", "d", "đo"},
        {"Do", "d", "Đo"},
        {"tie", "e", "tiê"},
        {"â", "a", "âa"},
        {"ư", "w", "ưw"},
        {"ba", "z", "baz"},
        {"bá", "z", "ba"},
        {"Hoa", "F", "Hoà"},
        {"tôi", "j", "tội"},
        {"đươc", "j", "được"},
        {"ho\u0300a", "s", "hoá"},
        {"", "s", "s"},
        {"ngh", "x", "nghx"},
        {"HOA", "J", "HOẠ"},
        // After q the u belongs to the consonant: the horn goes on the o alone.
        {"quo", "w", "quơ"},
        {"QUO", "W", "QUƠ"},
        {"duo", "w", "dươ"},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(std::string(c.word) + " + " + c.key);
        EXPECT_EQ(applyKey(c.word, c.key, M::telex), c.result);
    }
}

TEST(VietnameseComposer, VniAndWithoutTonesKeys) {
    // The horn does not fit an a, so 7 stays a digit there, just as 0 does without a tone to
    // remove. Key 5 adds its tone and nothing more: "viet" becomes "viẹt", without a guessed
    // circumflex.
    const KeyCase vni[] = {
        {"hoa", "2", "hoà"}, {"tu", "7", "tư"},     {"a", "8", "ă"},     {"a", "7", "a7"},
        {"d", "9", "đ"},     {"toa", "6", "toâ"},   {"tuo", "7", "tươ"}, {"bá", "0", "ba"},
        {"ba", "0", "ba0"},  {"viet", "5", "viẹt"}, {"ba", "s", "bas"},  {"quo", "7", "quơ"},
    };
    for (const KeyCase &c : vni) {
        SCOPED_TRACE(std::string(c.word) + " + " + c.key);
        EXPECT_EQ(applyKey(c.word, c.key, M::vni), c.result);
    }
    // This method composes nothing, so each key is added as typed.
    for (const KeyCase &c : {KeyCase{"hoa", "f", "hoaf"}, KeyCase{"tu", "7", "tu7"}}) {
        SCOPED_TRACE(std::string(c.word) + " + " + c.key);
        EXPECT_EQ(applyKey(c.word, c.key, M::withoutTones), c.result);
    }
}

TEST(VietnameseComposer, DecomposeAndCompose) {
    struct Case {
        const char *ch;
        Parts parts;
    };
    // Accents as separate code points give the same parts as composed letters. Of a longer text
    // the first character counts, so "Ba" reads as B. Upper is false for characters without case.
    const Case cases[] = {
        {"Ấ", {"a", Shape::circumflex, Tone::acute, true}},
        {"a\u0301", {"a", Shape::plain, Tone::acute, false}},
        {"B", {"b", Shape::plain, Tone::none, true}},
        {"7", {"7", Shape::plain, Tone::none, false}},
        {"Đ", {"d", Shape::stroke, Tone::none, true}},
        {"ự", {"u", Shape::horn, Tone::dot, false}},
        {"Ba", {"b", Shape::plain, Tone::none, true}},
        {"", {"", Shape::plain, Tone::none, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(decompose(c.ch), c.parts);
    }
    // Every ASCII character is its own base, lower-cased as the full case mapping does.
    for (int b = 1; b < 0x80; ++b) {
        const std::string ch(1, char(b));
        SCOPED_TRACE(b);
        const Parts p = decompose(ch);
        EXPECT_EQ(p.base, kqtyping::unicode::lower(ch));
        EXPECT_EQ(p.upper, b >= 'A' && b <= 'Z');
        EXPECT_EQ(p.shape, Shape::plain);
        EXPECT_EQ(p.tone, Tone::none);
    }
    EXPECT_EQ(compose("a", Shape::circumflex, Tone::acute, true), "Ấ");
    // No value comes back when the letter cannot carry the mark, so a caller must test the result
    // before using it.
    EXPECT_EQ(compose("b", Shape::plain, Tone::acute, false), std::nullopt);
    EXPECT_EQ(compose("b", Shape::plain, Tone::none, true), "B");
    EXPECT_EQ(compose("d", Shape::stroke, Tone::none, false), "đ");
    EXPECT_EQ(compose("i", Shape::horn, Tone::none, false), std::nullopt);
    EXPECT_TRUE(isVietnameseVowel("Ư"));
    EXPECT_FALSE(isVietnameseVowel("đ"));
}

TEST(VietnameseInputMethod, RawValuesAndLabels) {
    EXPECT_EQ(vietnameseInputMethodFromRaw("telex"), M::telex);
    EXPECT_EQ(vietnameseInputMethodFromRaw("withoutTones"), M::withoutTones);
    // Names have to match exactly, including case. An unknown name gives no value here, while
    // reading it from JSON throws.
    EXPECT_EQ(vietnameseInputMethodFromRaw("Telex"), std::nullopt);
    EXPECT_EQ(vietnameseInputMethodFromRaw("without_tones"), std::nullopt);
    EXPECT_EQ(label(M::withoutTones), "Không dấu");
    EXPECT_EQ(nlohmann::json(M::vni), "vni");
    EXPECT_EQ(nlohmann::json("withoutTones").get<M>(), M::withoutTones);
    EXPECT_THROW(nlohmann::json("VNI").get<M>(), nlohmann::json::exception);
}

TEST(VietnameseMatching, StripDiacritics) {
    // Removes the marks of Vietnamese letters and no others, so the ç in "façade" stays. Two marks
    // on one letter both go.
    for (auto [in, out] : {std::pair{"Đường", "Duong"}, std::pair{"Cây lớn", "Cay lon"},
                           std::pair{"hello, world", "hello, world"}, std::pair{"Ă\u0301", "A"},
                           std::pair{"façade", "façade"}}) {
        SCOPED_TRACE(in);
        EXPECT_EQ(stripDiacritics(in), out);
    }
}

TEST(VietnameseMatching, CompleteWordAndCompatiblePrefix) {
    struct Case {
        const char *word, *target;
        M method;
        bool result;
    };
    // Case and the two customary places of a tone do not matter, so "hòa" completes "hoà". Marks
    // must agree in both directions, and a tone the target lacks fails too. Without tones the
    // marks are ignored on both sides.
    const Case complete[] = {
        {"hòa", "hoà", M::telex, true},        {"HOÀ", "hoà", M::telex, true},
        {"hoa", "hoà", M::withoutTones, true}, {"hoa", "hoà", M::telex, false},
        {"hóa", "hoà", M::telex, false},       {"thúy", "thuý", M::vni, true},
        {"hoà", "hoa", M::telex, false},       {"đi", "di", M::withoutTones, true},
    };
    for (const Case &c : complete) {
        SCOPED_TRACE(std::string(c.word) + " / " + c.target);
        EXPECT_EQ(isWordComplete(c.word, c.target, c.method), c.result);
    }
    // A prefix may lack marks of the target but must not carry others. "hò" fits "hoà" because the
    // tone can still move to the a, whereas "hó" has the wrong tone and "hô" a circumflex the
    // target does not have. Two tones in one word fail, as does anything longer than the target.
    const Case prefix[] = {
        {"ho", "hoà", M::telex, true},         {"hò", "hoà", M::telex, true},
        {"hô", "hoà", M::telex, false},        {"hó", "hoà", M::telex, false},
        {"d", "đi", M::telex, true},           {"đ", "di", M::telex, false},
        {"hoàa", "hoà", M::telex, false},      {"hoâ", "hoà", M::telex, false},
        {"hoâ", "hoà", M::withoutTones, true}, {"", "hoà", M::vni, true},
        {"hòà", "hoàà", M::telex, false},
    };
    for (const Case &c : prefix) {
        SCOPED_TRACE(std::string(c.word) + " / " + c.target);
        EXPECT_EQ(isCompatiblePrefix(c.word, c.target, c.method), c.result);
    }
    // Marks can be added but not taken away or exchanged: â gains a tone to become ấ, while ă
    // would first have to lose its breve.
    EXPECT_TRUE(canTransform("a", "ấ"));
    EXPECT_TRUE(canTransform("â", "ấ"));
    EXPECT_FALSE(canTransform("ă", "ấ"));
    EXPECT_FALSE(canTransform("á", "ầ"));
    EXPECT_TRUE(canTransform("d", "đ"));
}

TEST(VietnameseMatching, FeedTowardTarget) {
    struct Case {
        const char *buffer, *target, *key;
        M method;
        std::optional<std::string> result;
    };
    // The target settles what a key means: the first e in "việt" adds a letter and the second puts
    // the circumflex on it. In Telex w gives ư with no u typed, in the case of the target, but the
    // VNI 7 needs a letter to act on. Without tones d yields the target's own đ. A key that leads
    // away from the target gives no value, so x is refused after "việ".
    const Case cases[] = {
        {"vi", "việt", "e", M::telex, "vie"},
        {"vie", "việt", "e", M::telex, "viê"},
        {"viê", "việt", "j", M::telex, "việ"},
        {"việ", "việt", "t", M::telex, "việt"},
        {"việ", "việt", "x", M::telex, std::nullopt},
        {"", "ư", "w", M::telex, "ư"},
        {"ng", "người", "w", M::telex, "ngư"},
        {"", "Ư", "w", M::telex, "Ư"},
        {"", "ư", "7", M::vni, std::nullopt},
        {"t", "tư", "u", M::vni, "tu"},
        {"tu", "tư", "7", M::vni, "tư"},
        {"", "đi", "d", M::withoutTones, "đ"},
        {"đ", "đi", "i", M::withoutTones, "đi"},
        {"", "đi", "e", M::withoutTones, std::nullopt},
        {"ho", "hoà", "a", M::telex, "hoa"},
        {"hoa", "hoà", "f", M::telex, "hoà"},
        {"hoà", "hoà", "a", M::telex, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.buffer) + " -> " + c.target + " + " + c.key);
        EXPECT_EQ(feedTowardTarget(c.buffer, c.target, c.key, c.method), c.result);
    }
}

TEST(VietnameseMatching, HornKeyGivesTheTargetsSpelling) {
    // "-" where the key leads nowhere (the word stays).
    struct Case {
        const char *target, *keys;
        M method;
        std::vector<std::string> steps;
    };
    // After "thuo" the horn goes on the o alone because "thuở" wants it there. A tone typed first
    // rests on the u, as in "thủo", and moves when the horn arrives. A key may also reach far
    // back: the last d of "HDNDd" changes the second letter. When the word is complete it takes
    // the spelling of the target, so "HUO" ends as "huơ".
    const Case cases[] = {
        {"thuở", "thuowr", M::telex, {"t", "th", "thu", "thuo", "thuơ", "thuở"}},
        {"thuở", "thuorw", M::telex, {"t", "th", "thu", "thuo", "thủo", "thuở"}},
        {"Thuở", "Thuo73", M::vni, {"T", "Th", "Thu", "Thuo", "Thuơ", "Thuở"}},
        {"quơ", "quow", M::telex, {"q", "qu", "quo", "quơ"}},
        {"quờ", "quo72", M::vni, {"q", "qu", "quo", "quơ", "quờ"}},
        {"huơ", "HUOW", M::telex, {"H", "HU", "HUO", "huơ"}},
        {"uơ", "uow", M::telex, {"u", "uo", "uơ"}},
        {"hưu", "huuw", M::telex, {"h", "hu", "huu", "hưu"}},
        {"người", "nguoiwf", M::telex, {"n", "ng", "ngu", "nguo", "nguoi", "ngươi", "người"}},
        {"được", "duoc957", M::vni, {"d", "du", "duo", "duoc", "đuoc", "đuọc", "được"}},
        {"thương", "thuong7", M::vni, {"t", "th", "thu", "thuo", "thuon", "thuong", "thương"}},
        {"thuê", "thuw", M::telex, {"t", "th", "thu", "-"}},
        {"thuở", "thuo8", M::vni, {"t", "th", "thu", "thuo", "-"}},
        // The breve a horn-or-breve key also gives
        {"quoắt", "quoawts", M::telex, {"q", "qu", "quo", "quoa", "quoă", "quoăt", "quoắt"}},
        {"quoắt", "quoa8t1", M::vni, {"q", "qu", "quo", "quoa", "quoă", "quoăt", "quoắt"}},
        {"quoắt", "quoa7", M::vni, {"q", "qu", "quo", "quoa", "-"}},
        {"HĐND", "HDNDd", M::telex, {"H", "HD", "HDN", "HDND", "HĐND"}},
        {"ôtô", "otoo", M::telex, {"o", "ot", "oto", "otô"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.keys);
        // The keys are plain ASCII, so the number of bytes is the number of keys and each has one
        // expected step.
        ASSERT_EQ(std::string(c.keys).size(), c.steps.size());
        std::string buffer;
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            const auto r = feedTowardTarget(buffer, c.target, std::string(1, c.keys[k]), c.method);
            if (c.steps[k] == "-") {
                EXPECT_EQ(r, std::nullopt) << "key " << k;
                continue;
            }
            ASSERT_TRUE(r) << "key " << k;
            EXPECT_EQ(*r, c.steps[k]) << "key " << k;
            // The next key builds on this result; after a refused key the buffer is left as it
            // was.
            buffer = *r;
        }
    }
    // Composing without a target keeps the usual rule: the horn on both letters.
    EXPECT_EQ(applyKey("thuo", "w", M::telex), "thươ");
}

TEST(VietnameseMatching, EnglishKeyFromIME) {
    struct Case {
        const char *replaced, *expected;
        std::optional<std::string> key;
    };
    // The second column is the key the caller expects, and it comes back in lower case if it could
    // have taken part in making the replaced letter. For ấ that holds for s, a and 6. The r is a
    // tone that ơ does not carry, and a plain a shows no sign of composing, so both give no value.
    const Case cases[] = {
        {"ư", "w", "w"},          {"ư", "7", "7"}, {"ấ", "s", "s"}, {"ấ", "a", "a"},
        {"Ấ", "A", "a"},          {"ấ", "6", "6"}, {"đ", "d", "d"}, {"ơ", "r", std::nullopt},
        {"a", "a", std::nullopt}, {"ặ", "8", "8"}, {"ã", "x", "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.replaced) + " expecting " + c.expected);
        EXPECT_EQ(englishKeyFromIME(c.replaced, c.expected), c.key);
    }
}
