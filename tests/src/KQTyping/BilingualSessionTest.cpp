/*
 * Checks how a bilingual typing session turns phrase pairs into a row of one-language steps and
 * carries keys through them. Most cases build a session from chunks, type with a hand-advanced
 * millisecond clock, and compare the returned Step with the session's index, cells and totals.
 * Finishing a step moves the session to the next one by itself, so later keys in a test depend on
 * where the earlier ones left it. The last case covers the JSON form of chunks and of the language
 * order.
 */
#include "KQTyping/BilingualSession.h"

#include <gtest/gtest.h>

#include "KQTyping/UnicodeText.h"
#include "TestPrinters.h"

using namespace kqtyping;
using M = VietnameseInputMethod;

namespace {

// Fields run Vietnamese, English, then the punctuation that follows the chunk. Two chunks are
// enough to show both the order inside a chunk and the move to the next one.
const std::vector<BilingualChunkInput> twoChunks = {{"xin chào", "hello", ","},
                                                    {"bạn", "friend", "!"}};

// Flattens the steps into one string so that a whole plan compares at once. An English step of
// chunk 0 followed by a comma becomes EN0',' and a step without punctuation shows empty quotes, as
// in VI0''.
std::string describe(const std::vector<BilingualStep> &steps) {
    std::string out;
    for (const BilingualStep &s : steps)
        out += std::string(s.isEnglish ? "EN" : "VI") + std::to_string(s.chunkIdx) + "'" +
               s.punctAfter + "' ";
    return out;
}

// Splits by grapheme, so an accented letter would go in as one key. The clock is taken by
// reference and moves 100 ms before each key, so successive calls continue one timeline. Just the
// last Step is returned; an error in the middle of the keys shows up in the session's totals
// instead.
Step typeKeys(BilingualSession &s, std::string_view keys, double &now) {
    Step last;
    for (const std::string &k : unicode::graphemes(keys))
        last = s.type(k, now += 100);
    return last;
}

} // namespace

TEST(BilingualSession, StepOrderAndHints) {
    struct Case {
        bool bilingual;
        BilingualOrder order;
        int mastery, hintV2;
        std::string steps;
        int mastered, hint, sessionHint;
    };
    // The punctuation sits on the last step of its chunk, whichever language that is. Mastery 5
    // drops the Vietnamese steps even in bilingual mode and gives session hint 0, although hintV2
    // stays 2. The last two rows show the limits: mastery 0 becomes 1, hint 7 becomes 3 and hint
    // -1 becomes 0.
    const Case cases[] = {
        {true, BilingualOrder::viFirst, 3, 1, "VI0'' EN0',' VI1'' EN1'!' ", 3, 1, 2},
        {true, BilingualOrder::enFirst, 3, 2, "EN0'' VI0',' EN1'' VI1'!' ", 3, 2, 3},
        {true, BilingualOrder::enFirst, 5, 2, "EN0',' EN1'!' ", 5, 2, 0},
        {false, BilingualOrder::viFirst, 0, 7, "EN0',' EN1'!' ", 1, 3, 5},
        {false, BilingualOrder::viFirst, 2, -1, "EN0',' EN1'!' ", 2, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        BilingualSession s("ex", twoChunks, c.bilingual, c.order, c.mastery, c.hintV2, M::telex);
        EXPECT_EQ(describe(s.steps()), c.steps);
        EXPECT_EQ(s.mastery(), c.mastered);
        EXPECT_EQ(s.hintV2(), c.hint);
        EXPECT_EQ(s.effectiveSessionHint(), c.sessionHint);
    }
    // The two scales have different sizes: 0 to 3 here, 0 to 5 in a session. Values outside the
    // range are clamped on the way in, so 9 gives 5.
    for (auto [v, s] : {std::pair{-1, 0}, {0, 0}, {1, 2}, {2, 3}, {3, 5}, {9, 5}})
        EXPECT_EQ(HintScaleV2::toSessionHint(v), s);
    // The way back is not an exact inverse: session hints 4 and 5 both give 3, and 6, which is out
    // of range, gives 0.
    for (auto [s, v] : {std::pair{5, 3}, {4, 3}, {3, 2}, {2, 1}, {1, 0}, {0, 0}, {6, 0}})
        EXPECT_EQ(HintScaleV2::fromSessionHint(s), v);
}

TEST(BilingualSession, TypesBothLanguagesInOrder) {
    BilingualSession s("ex", twoChunks, true, BilingualOrder::viFirst, 3, 3, M::telex);
    double now = 1000;
    EXPECT_EQ(s.expectedCharForCurrent(), "x");
    // Cells of a step that has not been reached are readable, but marked hidden.
    EXPECT_EQ(s.chars(1).front(), (Char{"h", "hid"}));
    // The Telex tone key f comes after the vowels, so the word is complete at the ninth key, not
    // at the eighth.
    EXPECT_EQ(typeKeys(s, "xin chaof", now), Step::ok("chào", false));
    EXPECT_EQ(s.stepIndex(), 1);
    EXPECT_EQ(s.nextKey(true), "h");
    EXPECT_EQ(s.nextKey(false), std::nullopt);
    EXPECT_EQ(typeKeys(s, "hello", now), Step::ok({}, false));
    EXPECT_EQ(s.stepIndex(), 2);
    EXPECT_EQ(s.nextKey(true), "b");
    EXPECT_EQ(s.chars(1).back(), (Char{"o", "ok"}));
    EXPECT_EQ(typeKeys(s, "banj", now), Step::ok("bạn", false));
    // A wrong key leaves the position unchanged, so "friend" can still be typed from its first
    // letter.
    EXPECT_EQ(s.type("q", now += 100), Step::bad());
    EXPECT_EQ(typeKeys(s, "friend", now), Step::ok({}, true));
    EXPECT_TRUE(s.done());
    EXPECT_EQ(s.type("x", now), Step::ignored());
    EXPECT_EQ(s.expectedCharForCurrent(), "");
    EXPECT_EQ(s.totalErrors(), 1);
    // 9 keys for "xin chaof", 5 for "hello", 4 for "banj" and 6 for "friend" make 24. The wrong q
    // brings the total to 25, and 24/25 is the 96 percent below. The x typed after the end is
    // counted nowhere.
    EXPECT_EQ(s.totalOkKeys(), 24);
    EXPECT_EQ(s.totalKeys(), 25);
    // The f was missed once before it was typed correctly, so its cell is "fix" rather than "ok".
    EXPECT_EQ(s.chars(3)[0], (Char{"f", "fix"}));
    const Calc c = s.calc(now);
    EXPECT_EQ(c.acc, 96);
    EXPECT_EQ(c.errs, 1);
}

TEST(BilingualSession, PunctuationChunkIsPassedOver) {
    // The first chunk has nothing but a dash, so the session opens at step 1, the word "yes".
    BilingualSession s("ex", {{"—", "\u2014", ""}, {"có", "yes", "."}}, false,
                       BilingualOrder::viFirst, 2, 1, M::telex);
    EXPECT_EQ(s.stepIndex(), 1);
    EXPECT_FALSE(s.done());
    BilingualSession none("ex", {}, true, BilingualOrder::enFirst, 3, 1, M::telex);
    EXPECT_TRUE(none.done());
    // With no keys typed, accuracy is 100 and not a division by zero, even at a late clock value.
    EXPECT_EQ(none.calc(1e6), (Calc{0, 100, 0, 0}));
}

TEST(BilingualSession, BackspaceThenInputMethodLetterCountsAsItsKey) {
    BilingualSession s("ex", {{"tôi", "wow", ""}, {"mát", "cool", ""}}, false,
                       BilingualOrder::viFirst, 2, 3, M::telex);
    double now = 0;
    EXPECT_EQ(s.type("w", now += 100), Step::ok({}, false));
    EXPECT_EQ(s.type("o", now += 100), Step::ok({}, false));
    EXPECT_EQ(s.type("ơ", now += 100), Step::bad()); // ơ without a backspace before it
    s.deleteBackward();
    // The backspace reopens nothing that was typed correctly: w is still expected, and "wo"
    // stands.
    EXPECT_EQ(s.expectedCharForCurrent(), "w");
    EXPECT_EQ(s.type("ơ", now += 100), Step::ok({}, false)); // read as its horn key w
    EXPECT_EQ(s.stepIndex(), 1);
    EXPECT_EQ(s.typeNative("co", 0, now += 100), Step::ok({}, false));
    // The second argument is the number of characters the input method takes back. It replaces the
    // "o" of "co" with "ô", which here stands for a second o key, giving "coo".
    EXPECT_EQ(s.typeNative("ô", 1, now += 100), Step::ok({}, false)); // ô read as o
    EXPECT_EQ(s.type("l", now += 100), Step::ok({}, true));
    EXPECT_EQ(s.totalErrors(), 1);
}

TEST(BilingualSession, NativeInput) {
    BilingualSession s("ex", {{"xin chào", "ab", ""}}, true, BilingualOrder::enFirst, 2, 3,
                       M::telex);
    // The newline at the end is not counted as a wrong key.
    EXPECT_EQ(s.typeNative("a\n", 0, 100), Step::ok({}, false));
    EXPECT_EQ(s.typeNative("bz", 0, 200), Step::bad()); // z goes on to the Vietnamese step
    EXPECT_EQ(s.stepIndex(), 1);
    EXPECT_EQ(s.totalErrors(), 1);
    EXPECT_EQ(s.typeNative("xq", 0, 300), Step::bad());
    EXPECT_EQ(s.typeNative("in", 0, 400), Step::ok("xin", false));
    EXPECT_EQ(s.typeNative(" ch", 0, 500), Step::ok({}, false));
    // A pure deletion reports ignored. It takes back "ch", which is why c is the current cell
    // again and the whole "chào" is accepted afterwards.
    EXPECT_EQ(s.typeNative("", 2, 600), Step::ignored());
    EXPECT_EQ(s.chars(1)[4], (Char{"c", "cur"}));
    EXPECT_EQ(s.typeNative("chào", 0, 700), Step::ok("chào", true));
    EXPECT_TRUE(s.done());
}

TEST(BilingualSession, VietnameseOnlyForm) {
    // A text without words has nothing to type and is finished at once.
    BilingualSession dots("…", M::vni);
    EXPECT_TRUE(dots.done());
    BilingualSession s("xin chào", M::vni);
    EXPECT_EQ(s.exerciseID(), "vi-meaning");
    EXPECT_EQ(describe(s.steps()), "VI0'' ");
    EXPECT_FALSE(s.done());
    EXPECT_EQ(s.mastery(), 1);
    EXPECT_EQ(s.hintV2(), 3);
    double now = 0;
    // In VNI the digit 2 is the falling tone, so it plays the part that f plays in Telex.
    EXPECT_EQ(typeKeys(s, "xin chao2", now), Step::ok("chào", true));
}

TEST(BilingualSession, LanguageSwitchDoesNotCountTheGap) {
    BilingualSession s("ex", {{"có", "yes", ""}}, true, BilingualOrder::viFirst, 2, 3, M::telex);
    double now = 1000;
    typeKeys(s, "cos", now);
    EXPECT_EQ(s.stepIndex(), 1);
    const double viTime = s.calc(now).ms;
    // The keys fall at 1100, 1200 and 1300, so two gaps of 100 ms count; the time before the first
    // key does not.
    EXPECT_EQ(viTime, 200);
    // Restarts the timing at the switch. Without it the 30 seconds before y would enter as a gap;
    // with it just the 100 ms from y to e are added.
    s.markShown(now);
    EXPECT_EQ(s.type("y", now + 30000), Step::ok({}, false));
    EXPECT_EQ(s.type("e", now + 30100), Step::ok({}, false));
    EXPECT_EQ(s.calc(now + 30100).ms, viTime + 100);
    s.skipExercise();
    EXPECT_TRUE(s.done());
    // After the skip the clock no longer adds a pending gap, so the time stays at 300 ms.
    EXPECT_EQ(s.calc(now + 90000).ms, viTime + 100);
}

TEST(BilingualJson, ChunkAndOrder) {
    // The unknown member x is passed over, whereas punctAfter must be present, even if a chunk has
    // no punctuation.
    const BilingualChunkInput c =
        nlohmann::json::parse(R"({"vi":"xin chào","en":"hello","punctAfter":",","x":1})")
            .get<BilingualChunkInput>();
    EXPECT_EQ(c, (BilingualChunkInput{"xin chào", "hello", ","}));
    EXPECT_EQ(nlohmann::json(c).get<BilingualChunkInput>(), c);
    EXPECT_THROW(nlohmann::json::parse(R"({"vi":"a","en":"b"})").get<BilingualChunkInput>(),
                 nlohmann::json::exception);
    EXPECT_EQ(bilingualOrderFromRaw("enFirst"), BilingualOrder::enFirst);
    EXPECT_EQ(bilingualOrderFromRaw("en_first"), std::nullopt);
    EXPECT_EQ(nlohmann::json(BilingualOrder::viFirst), "viFirst");
}
