/*
 * Checks the word glosses of SampleDatasetV2 and the small records around them. A fixed lexicon
 * maps lower-case words to glosses, glossWords looks up each word of a sentence in it, and
 * joinWordIPA makes one pronunciation line from the glosses found. The last tests cover the raw
 * names of exercise kinds, the hashing of glosses and the defaults of an exercise.
 */
#include "KQContent/SampleDataset.h"

#include <gtest/gtest.h>

#include <unordered_set>

using kqcontent::BilingualExercise;
using kqcontent::GlossLookup;
using kqcontent::SampleDatasetV2;
using kqcontent::WordGloss;

namespace {

const GlossLookup &lexicon() {
    return SampleDatasetV2::builtinGrammarLexicon();
}

// Keys are lower case while the gloss keeps its own spelling, so the key she leads to She. The
// slash check on each pronunciation matters because joinWordIPA takes those slashes off.
TEST(BuiltinLexicon, HoldsThirtyWordsUnderLowerCaseKeys) {
    ASSERT_EQ(lexicon().size(), 30u);
    for (const auto &[key, gloss] : lexicon()) {
        EXPECT_FALSE(gloss.pos.empty()) << key;
        EXPECT_FALSE(gloss.meaningVi.empty()) << key;
        EXPECT_TRUE(gloss.ipa.starts_with("/") && gloss.ipa.ends_with("/")) << key;
    }
    EXPECT_EQ(lexicon().at("she"), (WordGloss{"She", "Pron", "cô ấy", "/ʃiː/"}));
    EXPECT_EQ(lexicon().at("it"), (WordGloss{"It", "Pron", "trời, nó", "/ɪt/"}));
    EXPECT_EQ(lexicon().at("does"), (WordGloss{"does", "Aux", "(trợ ĐT)", "/dʌz/"}));
    EXPECT_EQ(lexicon().at("family"), (WordGloss{"family", "Noun", "gia đình", "/ˈfæməli/"}));
    // Equal addresses show that each call returns the same table and not a new copy, so a
    // reference to it can be kept.
    EXPECT_EQ(&lexicon(), &SampleDatasetV2::builtinGrammarLexicon());
}

struct GlossCase {
    const char *name;
    std::string text;
    std::vector<WordGloss> expected;
};

class GlossWords : public ::testing::TestWithParam<GlossCase> {};

// The result has one gloss per word in sentence order, and words without an entry are kept, so it
// can be lined up with the text.
TEST_P(GlossWords, GlossesEachWord) {
    EXPECT_EQ(SampleDatasetV2::glossWords(GetParam().text, lexicon()), GetParam().expected);
}

// An unknown word such as teeth gets a gloss with its other fields empty, and the full stop is not
// part of it. Lookup ignores case, but the result shows the word as written: SHE stays SHE. Digits
// and signs alone give no words.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlossWords,
    ::testing::Values(GlossCase{"SentenceWithUnknownWordAndFullStop",
                                "She always brushes her teeth.",
                                {{"She", "Pron", "cô ấy", "/ʃiː/"},
                                 {"always", "Adv", "luôn luôn", "/ˈɔːlweɪz/"},
                                 {"brushes", "Verb", "đánh, chải", "/ˈbrʌʃɪz/"},
                                 {"her", "Det", "của cô ấy", "/hɜːr/"},
                                 {"teeth", "", "", ""}}},
                      GlossCase{
                          "CapitalsKeptAsWritten", "SHE", {{"SHE", "Pron", "cô ấy", "/ʃiː/"}}},
                      GlossCase{"Empty", "", {}}, GlossCase{"NoLetters", "12, 34 — !", {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct IpaCase {
    const char *name;
    std::vector<std::string> ipas;
    std::optional<std::string> expected;
};

class JoinWordIPA : public ::testing::TestWithParam<IpaCase> {};

// Only the pronunciation differs between the glosses; the word w is filler.
TEST_P(JoinWordIPA, JoinsWithoutSlashes) {
    std::vector<WordGloss> words;
    for (const std::string &ipa : GetParam().ipas)
        words.push_back(WordGloss{"w", "", "", ipa});
    EXPECT_EQ(SampleDatasetV2::joinWordIPA(words), GetParam().expected);
}

// Outer spaces and slashes are removed and inner ones kept, so /a/b/ with a space before it and a
// line end after it gives a/b. Parts left empty are dropped before joining, which avoids double
// spaces, and when none remain the result is nullopt, not an empty string. The no-break space
// counts as a space here.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinWordIPA,
    ::testing::Values(IpaCase{"TwoWords", {"/ʃiː/", "/ˈbrʌʃɪz/"}, "ʃiː ˈbrʌʃɪz"},
                      IpaCase{"EmptyOnesDropped", {"", "/ɪt/", " / ", "/reɪnz/"}, "ɪt reɪnz"},
                      IpaCase{"InnerSlashKept", {" /a/b/\n"}, "a/b"},
                      IpaCase{"NoSlashes", {"kæt"}, "kæt"},
                      IpaCase{"AllEmpty", {"", ""}, std::nullopt},
                      IpaCase{"OnlySlashesAndSpaces", {"//", " \u00A0/ "}, std::nullopt},
                      IpaCase{"NoWords", {}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SampleRecords, ExerciseKindRawValuesAreExact) {
    using Kind = BilingualExercise::Kind;
    // The round trip proves that each kind has a raw value of its own, since two sharing one could
    // not both come back.
    for (Kind kind : {Kind::writing, Kind::reading, Kind::listening, Kind::prompt})
        EXPECT_EQ(BilingualExercise::kindFromRaw(BilingualExercise::rawValue(kind)), kind);
    EXPECT_EQ(BilingualExercise::rawValue(Kind::listening), "listening");
    for (const char *bad : {"Writing", "READING", "", "speaking", " prompt"})
        EXPECT_EQ(BilingualExercise::kindFromRaw(bad), std::nullopt) << bad;
}

TEST(SampleRecords, GlossesDifferingInAnyFieldAreDistinctKeys) {
    std::unordered_set<WordGloss> set{{"go", "Verb", "đi", "/ɡəʊ/"},
                                      {"go", "Noun", "đi", "/ɡəʊ/"},
                                      {"go", "Verb", "đi", ""},
                                      {"go", "Verb", "đi", "/ɡəʊ/"}};
    // Four glosses go in and the last repeats the first, so three remain; the other two differ
    // from it only in pos or only in ipa.
    EXPECT_EQ(set.size(), 3u);
}

TEST(SampleRecords, ExerciseMadeWithRequiredFieldsOnlyHasNoMedia) {
    BilingualExercise ex;
    ex.id = ex.code = "p:1";
    ex.kind = BilingualExercise::Kind::prompt;
    ex.promptEn = "Say hello";
    // This tests whether the optionals hold a value, so an empty string or a duration of 0 would
    // also count as media.
    EXPECT_FALSE(ex.passage || ex.transcript || ex.audioPath || ex.durationSec);
}

} // namespace
