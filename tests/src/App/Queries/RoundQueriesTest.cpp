/*
 * Checks how an earlier round is picked to compare a new speed with, and how a result is worded
 * for sharing. One small builder makes the rounds for both groups. The cases for the earlier round
 * all search one history, so their expected ids depend on its order. The sharing tests choose a
 * language before they call anything, because the text function takes only a round and a unit
 * title.
 */
#include "App/Queries/RoundQueries.h"

#include "Localization/Localization.h"
#include "QueryFixture.h"

namespace {

using namespace appqueries;
using apptypes::Attempt;
using apptypes::Skill;

// The default speed of 30 makes a round count as measured; a test passes 0 to make it unmeasured.
Attempt attempt(const std::string &id, const std::string &unit, Skill skill, bool done,
                int wpm = 30) {
    Attempt a;
    a.id = id;
    a.unit = unit;
    a.skill = skill;
    a.done = done;
    a.wpm = wpm;
    return a;
}

// The round a speed is compared with, passing over rounds whose speed was not measured (0).
TEST(Previous, MeasuredFinishedRoundBeforeTheLastOne) {
    // Oldest round first. Ids are the index plus one, so history[5] below is the round with id
    // "6".
    const std::vector<Attempt> history{
        attempt("1", "u1", Skill::vocab, true),    attempt("2", "u1", Skill::vocab, true),
        attempt("3", "u1", Skill::grammar, true),  attempt("4", "u2", Skill::vocab, true),
        attempt("5", "u1", Skill::vocab, false),   attempt("6", "u1", Skill::vocab, true),
        attempt("7", "u1", Skill::vocab, true, 0), attempt("8", "u3", Skill::vocab, true, 0),
    };
    struct Case {
        const char *name;
        std::string unit;
        Skill skill;
        std::optional<Attempt> lastResult;
        std::optional<std::string> expected;
    };
    // With round 6 as the last result, the search goes back past 5 (unfinished), 4 (other unit)
    // and 3 (other skill) to 2. Without a last result, 7 is passed over for its speed of 0 and 6
    // is found. A last result from another unit changes nothing, but u2 finds nothing because its
    // single round is the last result itself.
    const Case cases[] = {
        {"right after a round", "u1", Skill::vocab, history[5], "2"},
        {"right after an unmeasured round", "u1", Skill::vocab, history[6], "6"},
        {"no last result", "u1", Skill::vocab, std::nullopt, "6"},
        {"only unmeasured rounds", "u3", Skill::vocab, std::nullopt, std::nullopt},
        {"last result of another unit", "u1", Skill::vocab, history[3], "6"},
        {"only one finished round", "u2", Skill::vocab, history[3], std::nullopt},
        {"other skill", "u1", Skill::grammar, history[5], "3"},
        {"unknown unit", "u9", Skill::vocab, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = previous(history, c.unit, c.skill, c.lastResult);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.expected);
    }
    EXPECT_FALSE(previous({}, "u1", Skill::vocab, std::nullopt));
}

TEST(ShareText, ResultPartBySkill) {
    // The expected texts are Vietnamese, so the language has to be set before shareText runs.
    l10n::setLanguage("vi");
    Attempt speaking = attempt("1", "u1", Skill::speaking, true);
    // A speed is set here on purpose: the speaking text must leave it out and give only the
    // accuracy.
    speaking.wpm = 12;
    speaking.acc = 88;
    Attempt vocab = attempt("2", "u1", Skill::vocab, true);
    vocab.wpm = 42;
    vocab.acc = 97;
    // Only the speed differs from the vocab round, so the WPM part alone must vanish while 97%
    // stays.
    Attempt unmeasured = vocab;
    unmeasured.wpm = 0;
    struct Case {
        const char *name;
        Attempt attempt;
        std::string expected;
    };
    const Case cases[] = {
        {"speaking", speaking,
         "Mình vừa xong Chào hỏi (" + Skill(Skill::speaking).title() +
             ") trên Quenwick Grove: phát âm đúng 88%."},
        {"vocab", vocab, "Mình vừa xong Chào hỏi (Từ vựng) trên Quenwick Grove: 42 WPM, đúng 97%."},
        {"speed not measured", unmeasured,
         "Mình vừa xong Chào hỏi (Từ vựng) trên Quenwick Grove: đúng 97%."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shareText(c.attempt, "Chào hỏi"), c.expected);
    }
}

TEST(ShareText, EnglishTable) {
    l10n::setLanguage("en");
    Attempt vocab = attempt("2", "u1", Skill::vocab, true);
    vocab.wpm = 42;
    vocab.acc = 97;
    EXPECT_EQ(shareText(vocab, "Greetings"),
              "I just finished Greetings (Vocabulary) on Quenwick Grove: 42 WPM, 97% correct.");
    vocab.wpm = 0;
    EXPECT_EQ(shareText(vocab, "Greetings"),
              "I just finished Greetings (Vocabulary) on Quenwick Grove: 97% correct.");
    // Sets Vietnamese again so that later tests in the same process do not run in English.
    l10n::setLanguage("vi");
}

} // namespace
